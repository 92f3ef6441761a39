/* Colour palette objects: the colour ramp, its 256-entry table, lookup at a
   fractional position, the "palobj  " chunk and ".pal" files. */
#include "palwin.h"

#include <stdint.h>
#include <string.h>

#include "palramp.h"
#include "safefile.h"
#include "wholefile.h"
#include "zkmem.h"

// Interpolates red, green and blue separately between reference colours, either for a whole table
// or for one position, and stores the references as big-endian integers. The table builder steps
// in fixed point while the single lookup uses floats, so their rounding can differ. Reading a file
// goes from opening through the header test to the payload checks, and a heap record is made once
// those succeed. Each palette owns its colors array, so copies get their own and freePaletteObj
// releases both parts.
#define palMalloc(size) gDebugMalloc((size), "palwin", __LINE__)
#define palMallocArray(count, size) gDebugArrayMalloc((count), (size), 0, "palwin", __LINE__)
#define palFree(ptr) gDebugFree((ptr), "palwin", __LINE__)

// Sets the header fields and leaves the colors unfilled; the caller has to write all count
// entries.
static paletteObjDef *newPaletteRecord(int count) {
  paletteObjDef *palette = (paletteObjDef *)palMalloc(sizeof *palette);
  palette->count = count;
  palette->selected = 0;
  palette->colors = (paletteColorDef *)palMallocArray(count, sizeof(paletteColorDef));
  return palette;
}

paletteObjDef *newPaletteObj(void) {
  paletteObjDef *palette = newPaletteRecord(2);
  palette->colors[0].color = 0x000000;
  palette->colors[0].position = 0;
  palette->colors[1].color = 0xFFFFFF;
  palette->colors[1].position = 255;
  return palette;
}

paletteObjDef *dupPaletteObj(const paletteObjDef *palette) {
  if (!palette) return NULL;
  paletteObjDef *copy = newPaletteRecord(palette->count);
  copy->selected = palette->selected;
  memcpy(copy->colors, palette->colors, (size_t)palette->count * sizeof(paletteColorDef));
  return copy;
}

void freePaletteObj(paletteObjDef *palette) {
  if (!palette) return;
  if (palette->colors) palFree(palette->colors);
  palFree(palette);
}

int *paletteObjToPalette(const paletteObjDef *palette) {
  if (!palette || palette->count < 1) return NULL;
  int *table = (int *)palMalloc(256 * 4);
  const paletteColorDef *ref = palette->colors;
  int n = palette->count;
  // Gives entries outside the references the nearest end colour; those between are overwritten
  // pair by pair below.
  for (int j = 0; j < 256; j++) table[j] = j < ref[0].position ? ref[0].color : ref[n - 1].color;
  for (int i = 0; i + 1 < n; i++) {
    int p0 = ref[i].position, p1 = ref[i + 1].position;
    int c0 = ref[i].color, c1 = ref[i + 1].color;
    if (p1 < p0) continue;
    int value[3], delta[3];
    for (int k = 0; k < 3; k++) {
      // Shifts 16, 8 and 0 pick red, green and blue. Each channel steps on its own, because a step
      // on the packed colour would carry from one channel into the next.
      int shift = 16 - 8 * k;
      value[k] = ((c0 >> shift) & 0xFF) * 4096;
      /* Two references on one position (only a hand-made palette has them)
         give that entry the first colour and no slope. */
      delta[k] = p1 > p0 ? (((c1 >> shift) & 0xFF) - ((c0 >> shift) & 0xFF)) * 4096 / (p1 - p0) : 0;
    }
    // From 0x000000 at 0 to 0xFF8000 at 255 the steps are 4096 for red and 128 * 4096 / 255 = 2056
    // for green. Entry 100 is then red 100 and green 205600 >> 12 = 50, which packs to 0x643200.
    for (int j = p0; j <= p1; j++) {
      table[j] = (value[0] >> 12) << 16 | (value[1] >> 12) << 8 | (value[2] >> 12);
      for (int k = 0; k < 3; k++) value[k] += delta[k];
    }
  }
  return table;
}

int paletteObjGetColor(const paletteObjDef *palette, float position) {
  if (!palette || palette->count < 1) return 0;
  float x = wrapPalettePosition(position);
  int c = (int)x;
  const paletteColorDef *ref = palette->colors;
  if (c < ref[0].position) return ref[0].color;
  for (int i = 0; i + 1 < palette->count; i++) {
    int p0 = ref[i].position, p1 = ref[i + 1].position;
    // The whole part of the position picks the pair and the full value sets the blend. Because c
    // lies in [p0, p1), the divisor is at least 1; a position at or after the last reference falls
    // through to the final return.
    if (p0 <= c && c < p1) {
      float t = (x - (float)p0) / (float)(p1 - p0);
      int result = 0;
      // With 0x000000 at 0 and 0x204060 at 16, position 260 wraps to 4, t is 0.25 and the result
      // is 0x081018.
      for (int shift = 16; shift >= 0; shift -= 8) {
        int a = (ref[i].color >> shift) & 0xFF, b = (ref[i + 1].color >> shift) & 0xFF;
        result |= (int)((float)a + (float)(b - a) * t) << shift;
      }
      return result;
    }
  }
  return ref[palette->count - 1].color;
}

// Payload bytes without the header: a 4-byte count, then 4 for the colour and 4 for the position
// of each reference, so two references take 20.
int paletteObjChunkSize(const paletteObjDef *palette) { return 4 + 8 * palette->count; }

int writePaletteObjChunk(FILE *file, const paletteObjDef *palette) {
  if (!writeChunkHeader(file, "palobj  ", paletteObjChunkSize(palette)) || !writeBigInt32(file, palette->count))
    return 0;
  for (int i = 0; i < palette->count; i++)
    if (!writeBigInt32(file, palette->colors[i].color) || !writeBigInt32(file, palette->colors[i].position)) return 0;
  return 1;
}

int readPaletteObjChunk(FILE *file, const chunkDef *header, paletteObjDef *palette) {
  /* A saved palette always passes these checks; a damaged or hand-made
     chunk is refused rather than read into a ramp whose positions are out
     of order, out of range or more than the 256 there can be. */
  int32_t count;
  // Limiting count to 256 first keeps 8 * count from overflowing and the read inside the buffer.
  if (!readBigInt32(file, &count) || count < 2 || count > 256 || header->length != 4 + 8 * count) return 0;
  unsigned char bytes[256 * 8];
  if (fread(bytes, 8, (size_t)count, file) != (size_t)count) return 0;
  // Starting at -1 lets the first position be 0 while a repeated position is still refused.
  int previous = -1;
  for (int i = 0; i < count; i++) {
    const unsigned char *b = bytes + 8 * i + 4;
    // Read as unsigned, so a stored negative number appears as a huge one and fails the range test
    // before the cast to int.
    uint32_t position = getBigUint32(b);
    if (position > 255 || (int)position <= previous) return 0;
    previous = (int)position;
  }
  paletteColorDef *colors = (paletteColorDef *)palMallocArray(count, sizeof(paletteColorDef));
  for (int i = 0; i < count; i++) {
    const unsigned char *b = bytes + 8 * i;
    colors[i].color = getBigInt(b);
    // The last byte of the big-endian position is enough, as the loop above has proved the value
    // is at most 255.
    colors[i].position = b[7];
  }
  // The record is changed after all checks have passed. The selection is not stored in the chunk,
  // so it restarts at the first reference.
  palette->count = count;
  palette->selected = 0;
  palette->colors = colors;
  return 1;
}

paletteObjDef *readPaletteObjFile(const char *name) {
  FILE *file = openRegularFile(name, NULL);
  if (!file) return NULL;
  chunkDef header;
  paletteObjDef *palette = NULL;
  if (readChunkHeader(file, &header) && chunkIs(&header, "palobj  ")) {
    // Uninitialised until the chunk reader succeeds, and copied just in that case; the heap record
    // then takes over the colors array.
    paletteObjDef fresh;
    if (readPaletteObjChunk(file, &header, &fresh)) {
      palette = (paletteObjDef *)palMalloc(sizeof *palette);
      *palette = fresh;
    }
  }
  fclose(file);
  return palette;
}

int writePaletteObjFile(const paletteObjDef *palette, const char *name) {
  if (!palette) return 0;
  safeFileDef sf;
  FILE *file = safeFileOpen(&sf, name, "wb");
  if (!file) return 0;
  // Closing is still needed after a failure, and its result is what the caller receives.
  if (!writePaletteObjChunk(file, palette)) safeFileFail(&sf);
  return safeFileClose(&sf);
}
