/* Monochrome palette objects: the grey ramp, its 256-level table, lookup at
   a fractional position, the "mpalobj " chunk and ".mpal" files. */
#include "mpalwin.h"

#include <stdint.h>
#include <string.h>

#include "palramp.h"
#include "safefile.h"
#include "wholefile.h"
#include "zkmem.h"

// Expands a short list of grey references into a full ramp and moves such lists to and from disk.
// The table builder and the single lookup both interpolate between neighbouring references, so
// they rely on positions that rise through the array. The file functions open and close the stream
// and leave the byte layout to the chunk functions. Each palette owns its levels array, which
// freeMPaletteObj releases along with the record.
#define mpalMalloc(size) gDebugMalloc((size), "mpalwin", __LINE__)
#define mpalMallocArray(count, size) gDebugArrayMalloc((count), (size), 0, "mpalwin", __LINE__)
#define mpalFree(ptr) gDebugFree((ptr), "mpalwin", __LINE__)

// The levels are left unfilled, so a caller must write all count entries before the palette is
// used.
static mPaletteObjDef *newMPaletteRecord(int count) {
  mPaletteObjDef *palette = (mPaletteObjDef *)mpalMalloc(sizeof *palette);
  palette->count = count;
  palette->selected = 0;
  palette->levels = (paletteLevelDef *)mpalMallocArray(count, sizeof(paletteLevelDef));
  return palette;
}

// Level equals position at both ends, so the table step is 255 * 4096 / 255 = 4096 and entry j
// holds j.
mPaletteObjDef *newMPaletteObj(void) {
  mPaletteObjDef *palette = newMPaletteRecord(2);
  palette->levels[0].level = 0;
  palette->levels[0].position = 0;
  palette->levels[1].level = 255;
  palette->levels[1].position = 255;
  return palette;
}

mPaletteObjDef *dupMPaletteObj(const mPaletteObjDef *palette) {
  if (!palette) return NULL;
  mPaletteObjDef *copy = newMPaletteRecord(palette->count);
  copy->selected = palette->selected;
  memcpy(copy->levels, palette->levels, (size_t)palette->count * sizeof(paletteLevelDef));
  return copy;
}

void freeMPaletteObj(mPaletteObjDef *palette) {
  if (!palette) return;
  if (palette->levels) mpalFree(palette->levels);
  mpalFree(palette);
}

unsigned char *mPaletteObjToPalette(const mPaletteObjDef *palette) {
  if (!palette || palette->count < 1) return NULL;
  unsigned char *table = (unsigned char *)mpalMalloc(256);
  const paletteLevelDef *ref = palette->levels;
  int n = palette->count;
  // Prefills what lies outside the references: with positions 10 and 200, entries 0 to 9 keep the
  // first level and 201 to 255 the last. The loop below overwrites 10 to 200.
  for (int j = 0; j < 256; j++) table[j] = j < ref[0].position ? ref[0].level : ref[n - 1].level;
  for (int i = 0; i + 1 < n; i++) {
    int p0 = ref[i].position, p1 = ref[i + 1].position;
    if (p1 < p0) continue;
    // Levels run in 12-bit fixed point. From 0 to 100 over 3 positions the step is 409600 / 3 =
    // 136533, giving 0, 33, 66. The division truncates toward zero, so the running value cannot
    // pass the next level or leave 0 to 255.
    int value = ref[i].level * 4096;
    /* Two references on one position (only a hand-made palette has them)
       give that entry the first level and no slope. */
    int delta = p1 > p0 ? (ref[i + 1].level - ref[i].level) * 4096 / (p1 - p0) : 0;
    // The end is included, and the following pair starts on the same entry and rewrites it with
    // its exact level.
    for (int j = p0; j <= p1; j++, value += delta) table[j] = (unsigned char)(value >> 12);
  }
  return table;
}

int mPaletteObjGetLevel(const mPaletteObjDef *palette, float position) {
  if (!palette || palette->count < 1) return 0;
  float x = wrapPalettePosition(position);
  int c = (int)x;
  const paletteLevelDef *ref = palette->levels;
  if (c < ref[0].position) return ref[0].level;
  for (int i = 0; i + 1 < palette->count; i++) {
    int p0 = ref[i].position, p1 = ref[i + 1].position;
    // The half-open test sends a shared position to the later pair and guarantees p1 > p0, so the
    // division cannot be by zero. The fraction of x still counts: between 0 at 0 and 100 at 10,
    // position 2.5 gives 25.
    if (p0 <= c && c < p1) {
      float t = (x - (float)p0) / (float)(p1 - p0);
      int a = ref[i].level, b = ref[i + 1].level;
      return (int)((float)a + (float)(b - a) * t) & 0xFF;
    }
  }
  return ref[palette->count - 1].level;
}

int mPaletteObjChunkSize(const mPaletteObjDef *palette) { return 4 + 2 * palette->count; }

int writeMPaletteObjChunk(FILE *file, const mPaletteObjDef *palette) {
  if (!writeChunkHeader(file, "mpalobj ", mPaletteObjChunkSize(palette)) || !writeBigInt32(file, palette->count))
    return 0;
  for (int i = 0; i < palette->count; i++) {
    // Level comes before position; the reader takes even bytes as levels and odd bytes as
    // positions.
    unsigned char pair[2] = {palette->levels[i].level, palette->levels[i].position};
    if (fwrite(pair, 1, 2, file) != 2) return 0;
  }
  return 1;
}

int readMPaletteObjChunk(FILE *file, const chunkDef *header, mPaletteObjDef *palette) {
  /* A saved palette always passes these checks; a damaged or hand-made
     chunk is refused rather than read into a ramp whose positions are out
     of order, out of range or more than the 256 there can be. */
  int32_t count;
  // The count is bounded before it is used in the length sum and as the size of the read into the
  // fixed buffer.
  if (!readBigInt32(file, &count) || count < 2 || count > 256 || header->length != 4 + 2 * count) return 0;
  unsigned char bytes[256 * 2];
  if (fread(bytes, 2, (size_t)count, file) != (size_t)count) return 0;
  for (int i = 1; i < count; i++)
    if (bytes[2 * i + 1] <= bytes[2 * i - 1]) return 0;
  // Allocated after the last check, so no failure path has to release it. The palette's previous
  // array is overwritten, not freed.
  paletteLevelDef *levels = (paletteLevelDef *)mpalMallocArray(count, sizeof(paletteLevelDef));
  for (int i = 0; i < count; i++) {
    levels[i].level = bytes[2 * i];
    levels[i].position = bytes[2 * i + 1];
  }
  palette->count = count;
  palette->selected = 0;
  palette->levels = levels;
  return 1;
}

mPaletteObjDef *readMPaletteObjFile(const char *name) {
  FILE *file = openRegularFile(name, NULL);
  if (!file) return NULL;
  chunkDef header;
  mPaletteObjDef *palette = NULL;
  if (readChunkHeader(file, &header) && chunkIs(&header, "mpalobj ")) {
    // A stack record receives the result, and its levels pointer passes to the heap record by the
    // struct copy, so the array has one owner.
    mPaletteObjDef fresh;
    if (readMPaletteObjChunk(file, &header, &fresh)) {
      palette = (mPaletteObjDef *)mpalMalloc(sizeof *palette);
      *palette = fresh;
    }
  }
  fclose(file);
  return palette;
}

int writeMPaletteObjFile(const mPaletteObjDef *palette, const char *name) {
  if (!palette) return 0;
  safeFileDef sf;
  FILE *file = safeFileOpen(&sf, name, "wb");
  if (!file) return 0;
  // A failed chunk is marked before closing, since the result returned comes from safeFileClose.
  if (!writeMPaletteObjChunk(file, palette)) safeFileFail(&sf);
  return safeFileClose(&sf);
}
