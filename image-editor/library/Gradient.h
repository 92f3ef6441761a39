// A named colour gradient of up to twenty control points, turned into a
// table of 1,025 colours, stored one per file in the gradient folder.
//
// Gradient file (little-endian, no header): int32 last, then for each
// point i = 0 ... last: float32 position, float32 mid, int32 kind, and the
// colour as red, green, blue, alpha bytes (16 bytes a point).
//
// Loading refuses (and leaves the gradient as it was) a missing or short
// file, anything but a regular file (a FIFO there is never waited on), a
// `last` outside 1 ... 19 and a name holding "/" or ".."; positions and mids
// are clamped to 0 ... 1. Saving replaces the file whole through a safe save
// (SafeSave.h): a save that fails - a full disk, the file-size limit - keeps
// the old file as it was.
#pragma once

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <string>

class KorvaneCommon;

enum { GRADIENT_MAX_POINTS = 20, GRADIENT_TABLE_SIZE = 1025 };

class Gradient {
 public:
  // The default gradient "New Gradient": the foreground colour at 0, the
  // background colour at 1.
  explicit Gradient(KorvaneCommon* common);
  // The named gradient from the gradient folder; the default gradient when
  // it cannot be loaded (InitCheck then tells why).
  Gradient(char* name, KorvaneCommon* common);
  Gradient(const Gradient& other, KorvaneCommon* common);
  ~Gradient();
  Gradient& operator=(const Gradient&) = delete;

  // B_OK, or the failure of the last load or save.
  status_t InitCheck() const { return fStatus; }

  // Loads the gradient that the current-gradient settings file names;
  // nothing changes when that cannot be read.
  void SetCurrent();
  void Save();
  // Renames (a name with "/" or ".." is refused), then writes.
  void Save(char* name);
  void Calc();
  rgb_color GetColor(float where) const;

  // Loads a gradient file from any path; the name becomes the path's leaf.
  status_t LoadFile(const char* path);

  KorvaneCommon* common;
  char name[256];
  int32 last;
  float mid[GRADIENT_MAX_POINTS];
  float position[GRADIENT_MAX_POINTS];
  rgb_color color[GRADIENT_MAX_POINTS];
  rgb_color table[GRADIENT_TABLE_SIZE];
  int32 kind[GRADIENT_MAX_POINTS];

 private:
  status_t fStatus;
};

// The folder of gradient files, ending in "/": "Data/Gradients/" in the
// folder of the running program, unless set (an empty path goes back).
std::string GradientFolder();
void SetGradientFolder(const char* path);

// Decodes a gradient file's bytes into the gradient's points (the table is
// not touched). B_BAD_VALUE for a file shorter than its points or a `last`
// outside 1 ... 19; positions and mids are clamped to 0 ... 1.
status_t ReadGradientData(const uint8* data, size_t size, Gradient* gradient);
