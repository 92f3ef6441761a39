// Sprite sheets (a rectangle and raw 8-bit pixels), the frame sequences cut
// from them, and the animation scripts (XSheets) that pick frames.
#pragma once

#include <Bitmap.h>
#include <Rect.h>
#include <View.h>
#include <SupportDefs.h>

// The type the game gives its data files (sheets, animation scripts and
// level files) as it reads them.
extern const char* const dataMIME;
// Gives the regular file at path the type dataMIME when it has none or
// another one; a file that cannot take a type keeps what it has.
void StampDataType(const char* path);

// The folder every data file is looked up in, ending in "/"; set once by the
// application before any data is read. False (and no folder kept) when the
// folder is longer than the 1023 bytes kept.
bool SetAppFolder(const char* folder);
const char* AppFolder();

// Reads one sheet file. Every failure is reported through DisplayFatalError
// ("BitmapGrabber $ Cannot open target file '...'.", "... Cannot inspect
// target file length." (no length, or none), "... Cannot allocate buffer
// for file input." (no memory, or more than the largest sheet), "... Cannot
// read file header." (short or not a sheet's rectangle), "... Cannot read
// file data." (fewer bytes than the file's length)); the loader is still
// made and holds no data (HasData() false). Owns its buffer and bitmap.
class BitmapGrabber {
 public:
  // name is put behind AppFolder() when inAppFolder is set.
  BitmapGrabber(const char* name, bool inAppFolder);
  // A sheet already in memory (same format as the file, same reports).
  BitmapGrabber(const uint8* data, size_t size);
  virtual ~BitmapGrabber();
  BitmapGrabber(const BitmapGrabber&) = delete;
  BitmapGrabber& operator=(const BitmapGrabber&) = delete;

  bool HasData() const { return fBuffer != nullptr && fCount > 0; }
  bool DisposeBuffer();
  void DisposeBitmap();
  // A B_CMAP8 bitmap of the sheet, or null when there are no pixels or
  // fewer than the rectangle needs (a truncated sheet). Owned by the loader.
  BBitmap* CreateBitmap(bool disposeBuffer);
  BBitmap* Bitmap() const { return fBitmap; }

 private:
  void Read(int fd);
  // Keeps the rectangle of a 16-byte header; false (reported) when it is
  // not a sheet's.
  bool TakeHeader(const uint8* header);
  void Parse(const uint8* data, size_t size);

  BRect fFileRect;
  uint8* fBuffer;
  int32 fCount;
  BRect fBitmapRect;
  BBitmap* fBitmap;
};

// A run of equal frames; each frame a B_CMAP8 bitmap width x height.
class FrameSequence {
 public:
  FrameSequence(int width, int height, int count, int id);
  ~FrameSequence();
  FrameSequence(const FrameSequence&) = delete;
  FrameSequence& operator=(const FrameSequence&) = delete;

  // The frame's bitmap, or null when index is out of range.
  const BBitmap* GetBitImage(int index) const;
  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  int Count() const { return fCount; }
  int Id() const { return fId; }
  // Draws every frame into view at the cursor (x, y), which moves right by
  // the frame width and, once x reaches the view's right edge, back to 0
  // and down by the frame height; under the view's window lock, then
  // synchronised. Nothing is drawn when the window cannot be locked.
  void BlastSequence(BView* view, int& x, int& y) const;

 private:
  friend FrameSequence* GrabSequence(BitmapGrabber&, int, int, int, int, int&, int&, bool);
  BBitmap** fFrames;
  int32 fWidth;
  int32 fHeight;
  int32 fCount;
  int32 fId;
};

// Cuts count frames from the loader's bitmap at the shared cursor (x, y),
// left to right, wrapping to x = 0 and the next frame row once x reaches
// the sheet's right coordinate. With transparent, bytes 255 and 63 become
// B_TRANSPARENT_8_BIT. Null (after "BitmapGrabber $ Sheet too small for
// sequence %d." through DisplayFatalError) when a frame would reach past
// the sheet; null without a report when the loader has no bitmap.
FrameSequence* GrabSequence(BitmapGrabber& grabber, int id, int count, int width, int height,
                            int& x, int& y, bool transparent);

// The thirteen sequences cut at start, in cutting order. Side 0 means the
// sprite side of the layout.
struct SequenceInfo {
  const char* name;
  int32 id;
  int32 count;
  int32 width;  // 0: the sprite side
  int32 height;
  bool transparent;
};
enum { kSequenceCount = 13, kLCDSequence = 12, kPiecesSequence = 11 };
extern const SequenceInfo kSequences[kSequenceCount];

// The sequences in memory, indexed as kSequences; all null until LoadFrames.
struct FrameSet {
  FrameSequence* seq[kSequenceCount];
};
// Cuts all thirteen from the loader at side sprSide starting at (0, 0), then
// releases the loader's bitmap. False (set emptied) on any failure.
bool LoadFrames(BitmapGrabber& grabber, int16 sprSide, FrameSet* set);
void FreeFrames(FrameSet* set);

// An animation script "Pelk Anim/XSheet N".
struct XSheetPair {
  int16 main;     // frame of the main sequence, -1 draws nothing
  int16 overlay;  // frame of the overlay sequence, -1 draws nothing
};
struct XSheet {
  uint32 mainKind;     // 'ghsb', 'frub', 'pelk', 'pntb', 'eyeb'
  uint32 overlayKind;  // same codes, or 0
  int32 mainId;
  int16 unused1;
  int32 overlayId;
  int16 unused2[3];
  int16 fps;  // at least 1
  int16 count;
  XSheetPair pairs[1];  // count of them
};
enum { kXSheetCount = 74, kXSheetFirst = 128 };

// The frame count of the sequence a kind and id name, or -1 when they name
// none.
int32 SequenceLength(uint32 kind, int32 id);

// Parses a script from memory into a new block (free with FreeXSheet). Null
// when it is short, has fps <= 0 or a negative count, names an unknown
// sequence, or a frame index below -1 or beyond its sequence.
XSheet* ParseXSheet(const uint8* data, size_t size);
void FreeXSheet(XSheet* sheet);

// Loads all 74 scripts from AppFolder() "Pelk Anim/" into table; reports
// "<reporter> $ Cannot access '<path>'." or "... Cannot properly read
// '<path>'." and returns false at the first bad one (the loaded ones stay).
bool LoadXSheets(const char* reporter, XSheet* table[kXSheetCount]);
