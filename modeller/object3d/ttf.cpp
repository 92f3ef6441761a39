/* The TrueType reader and the glyph polygons, shapes, extrusions and shape sets. */
#include "ttf.h"

#include <math.h>
#include <string.h>

#include "2dcurve.h"
#include "2dshapfc.h"
#include "3dproject.h"
#include "wholefile.h"
#include "zkmem.h"

const uint16_t ttfMacRomanUnicode[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

/* ---- big-endian fields of a block whose bounds the caller has checked ---- */

static inline unsigned u16(const unsigned char *p) { return (unsigned)p[0] << 8 | p[1]; }
static inline int s16(const unsigned char *p) { return (int16_t)u16(p); }
static inline uint32_t u32(const unsigned char *p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

/* 1 when length bytes from offset lie within size bytes. */
static inline int within(uint64_t size, uint64_t offset, uint64_t length) {
  return offset <= size && length <= size - offset;
}

/* A table of the file: its bytes, or none. */
typedef struct {
  const unsigned char *data;
  uint32_t length;
} ttfTableDef;

enum { HEAD, MAXP, NAME, LOCA, HHEA, HMTX, CMAP, GLYF, KERN, TABLE_COUNT };
static const char tableTags[TABLE_COUNT][5] = {"head", "maxp", "name", "loca", "hhea", "hmtx", "cmap", "glyf", "kern"};

/* The tables the reader uses, the first directory entry of each tag; 0 when
   the directory or a table runs past the file. */
static int findTables(const unsigned char *data, size_t size, ttfTableDef tables[TABLE_COUNT]) {
  memset(tables, 0, sizeof(ttfTableDef) * TABLE_COUNT);
  if (size < 12) return 0;
  unsigned numTables = u16(data + 4);
  if (!within(size, 12, 16 * (uint64_t)numTables)) return 0;
  for (unsigned i = 0; i < numTables; i++) {
    const unsigned char *entry = data + 12 + 16 * i;
    for (int t = 0; t < TABLE_COUNT; t++) {
      if (memcmp(entry, tableTags[t], 4) != 0 || tables[t].data) continue;
      uint32_t offset = u32(entry + 8), length = u32(entry + 12);
      if (!within(size, offset, length)) return 0;
      tables[t].data = data + offset;
      tables[t].length = length;
    }
  }
  return 1;
}

/* ---- glyphs ---- */

static void freeContours(ttfGlyphDef *glyph) {
  for (int c = 0; c < glyph->nbContours; c++)
    if (glyph->contours[c].points) gFree(glyph->contours[c].points);
  if (glyph->contours) gFree(glyph->contours);
  glyph->contours = NULL;
  glyph->nbContours = 0;
}

/* One coordinate of every point: flag bit shortBit for a one-byte delta
   whose sign sameBit gives, sameBit alone for a repeat of the previous
   value, neither for a signed 16-bit delta. 0 when the glyph ends first. */
static int readCoordinates(const unsigned char *g, size_t span, size_t *at, const unsigned char *flags, int nbPoints,
                           int shortBit, int sameBit, int *values) {
  int value = 0;
  for (int i = 0; i < nbPoints; i++) {
    if (flags[i] & shortBit) {
      if (!within(span, *at, 1)) return 0;
      value += flags[i] & sameBit ? g[*at] : -(int)g[*at];
      *at += 1;
    } else if (!(flags[i] & sameBit)) {
      if (!within(span, *at, 2)) return 0;
      value += s16(g + *at);
      *at += 2;
    }
    values[i] = value;
  }
  return 1;
}

/* The points of the contour of points first..last once the implied
   on-curve point is inserted between every two control points in a row
   (the last point followed by the first). */
static int contourPoints(const unsigned char *flags, int first, int last) {
  int n = last - first + 1, extra = 0;
  for (int i = 0; i < n; i++) extra += !(flags[first + i] & 1) && !(flags[first + (i + 1) % n] & 1);
  return n + extra;
}

/* The contour of points first..last with those implied points inserted. */
static void makeContour(ttfContourDef *contour, const int *xs, const int *ys, const unsigned char *flags, int first,
                        int last) {
  int n = last - first + 1;
  contour->nbPoints = contourPoints(flags, first, last);
  contour->points = (ttfPointDef *)gMallocArray(contour->nbPoints, sizeof(ttfPointDef));
  ttfPointDef *out = contour->points;
  for (int i = 0; i < n; i++) {
    int a = first + i, b = first + (i + 1) % n;
    *out++ = {(int16_t)xs[a], (int16_t)ys[a], (uint16_t)(flags[a] & 1)};
    if (!(flags[a] & 1) && !(flags[b] & 1))
      *out++ = {(int16_t)((xs[a] + xs[b]) / 2), (int16_t)((ys[a] + ys[b]) / 2), 1};
  }
}

/* The bytes the contours ending at ends take in memory. */
static uint64_t outlineBytes(const unsigned char *ends, int nbContours, const unsigned char *flags) {
  uint64_t bytes = (uint64_t)nbContours * sizeof(ttfContourDef);
  for (int c = 0, first = 0; c < nbContours; c++) {
    int end = (int)u16(ends + 2 * c);
    bytes += (uint64_t)contourPoints(flags, first, end) * sizeof(ttfPointDef);
    first = end + 1;
  }
  return bytes;
}

/* Reads the glyph of span bytes at g, whose contours may take at most
   *room bytes (less what they take on return). Composite glyphs keep no
   contours. 0 when the glyph is damaged or its contours do not fit. */
static int readGlyph(const unsigned char *g, size_t span, ttfGlyphDef *glyph, uint64_t *room) {
  if (span < 10) return 0;
  int nbContours = s16(g);
  glyph->xMin = (int16_t)s16(g + 2);
  glyph->yMin = (int16_t)s16(g + 4);
  glyph->xMax = (int16_t)s16(g + 6);
  glyph->yMax = (int16_t)s16(g + 8);
  if (nbContours <= 0) return 1;
  size_t at = 10;
  if (!within(span, at, 2 * (uint64_t)nbContours + 2)) return 0;
  int last = -1;
  for (int c = 0; c < nbContours; c++) {
    int end = (int)u16(g + at + 2 * c);
    if (end <= last) return 0; /* contours end in increasing order */
    last = end;
  }
  const unsigned char *ends = g + at;
  at += 2 * (size_t)nbContours;
  at += 2 + u16(g + at); /* the instructions are skipped */
  int nbPoints = last + 1;
  /* No bound on the flags here: a repeated flag covers many points with two bytes. */
  unsigned char *flags = (unsigned char *)gMalloc(nbPoints);
  int *xs = (int *)gMallocArray((long long)2 * nbPoints, sizeof(int)), *ys = xs + nbPoints;
  int ok = 1;
  for (int i = 0; ok && i < nbPoints;) {
    if (!within(span, at, 1)) {
      ok = 0;
      break;
    }
    unsigned char f = g[at++];
    flags[i++] = f;
    if (f & 8) {
      if (!within(span, at, 1) || i + g[at] > nbPoints) {
        ok = 0; /* a repeat that runs past the last point */
        break;
      }
      for (int r = g[at++]; r > 0; r--) flags[i++] = f;
    }
  }
  ok = ok && readCoordinates(g, span, &at, flags, nbPoints, 0x02, 0x10, xs) &&
       readCoordinates(g, span, &at, flags, nbPoints, 0x04, 0x20, ys);
  if (ok) {
    uint64_t bytes = outlineBytes(ends, nbContours, flags);
    ok = bytes <= *room;
    if (ok) *room -= bytes;
  }
  if (ok) {
    glyph->nbContours = (int16_t)nbContours;
    glyph->contours = (ttfContourDef *)gMallocArray(nbContours, sizeof(ttfContourDef));
    for (int c = 0, first = 0; c < nbContours; c++) {
      int end = (int)u16(ends + 2 * c);
      makeContour(&glyph->contours[c], xs, ys, flags, first, end);
      first = end + 1;
    }
  }
  gFree(xs);
  gFree(flags);
  return ok;
}

static int readGlyphs(ttfFontDef *font, const ttfTableDef *t, int longOffsets) {
  const ttfTableDef *loca = &t[LOCA], *glyf = &t[GLYF];
  int n = font->numGlyphs;
  if (!within(loca->length, 0, (uint64_t)(n + 1) * (longOffsets ? 4 : 2))) return 0;
  uint64_t room = (uint64_t)(gBlockBytes() < TTF_MAX_OUTLINE_BYTES ? gBlockBytes() : TTF_MAX_OUTLINE_BYTES);
  uint32_t previous = 0;
  for (int i = 0; i <= n; i++) {
    uint32_t offset = longOffsets ? u32(loca->data + 4 * i) : 2 * u16(loca->data + 2 * i);
    if (offset > glyf->length || (i > 0 && offset < previous)) return 0;
    if (i > 0 && offset > previous && !readGlyph(glyf->data + previous, offset - previous, &font->glyphs[i - 1], &room))
      return 0;
    previous = offset;
  }
  return 1;
}

/* ---- metrics and kerning ---- */

/* Advances and left side bearings: numberOfHMetrics pairs, then (when the
   table holds them) the bearings of the later glyphs, which keep the last
   advance. An outline whose xMin differs from its bearing is moved to it:
   the bearing places the glyph. */
static int readMetrics(ttfFontDef *font, const ttfTableDef *t) {
  if (t[HHEA].length < 36) return 0;
  unsigned count = u16(t[HHEA].data + 34);
  const ttfTableDef *hmtx = &t[HMTX];
  if (count == 0 || !within(hmtx->length, 0, 4 * (uint64_t)count)) return 0;
  int advance = 0;
  for (int i = 0; i < font->numGlyphs; i++) {
    ttfGlyphDef *g = &font->glyphs[i];
    uint64_t bearing = (unsigned)i < count ? 4 * (uint64_t)i + 2 : 4 * (uint64_t)count + 2 * (i - count);
    if ((unsigned)i < count) advance = s16(hmtx->data + 4 * i);
    g->advance = (int16_t)advance;
    g->lsb = within(hmtx->length, bearing, 2) ? (int16_t)s16(hmtx->data + bearing) : g->xMin;
    int shift = g->lsb - g->xMin;
    if (g->nbContours == 0 || shift == 0) continue;
    for (int c = 0; c < g->nbContours; c++)
      for (int k = 0; k < g->contours[c].nbPoints; k++) g->contours[c].points[k].x += shift;
    g->xMin = (int16_t)(g->xMin + shift);
    g->xMax = (int16_t)(g->xMax + shift);
  }
  return 1;
}

/* The first horizontal, non-minimum format-0 subtable becomes the kerning;
   a table of another version has none. 0 when a subtable runs past the
   table. */
static int readKerning(ttfFontDef *font, const ttfTableDef *kern) {
  if (!kern->data) return 1;
  if (kern->length < 4) return 0;
  if (u16(kern->data) != 0) return 1;
  unsigned nbTables = u16(kern->data + 2);
  uint64_t at = 4;
  for (unsigned i = 0; i < nbTables; i++) {
    if (!within(kern->length, at, 6)) return 0;
    unsigned length = u16(kern->data + at + 2), coverage = u16(kern->data + at + 4);
    if ((coverage & 1) && !(coverage & 2) && (coverage >> 8) == 0) {
      if (!within(kern->length, at + 6, 8)) return 0;
      unsigned nbPairs = u16(kern->data + at + 6);
      /* The pairs are bounded by the table: a subtable's 16-bit length
         cannot count a long pair list. */
      if (!within(kern->length, at + 14, 6 * (uint64_t)nbPairs)) return 0;
      font->kerning = (ttfKernDef *)gMalloc((int)sizeof(ttfKernDef));
      font->kerning->nbPairs = (uint16_t)nbPairs;
      font->kerning->pairs = nbPairs ? (ttfKernPairDef *)gMallocArray(nbPairs, sizeof(ttfKernPairDef)) : NULL;
      for (unsigned k = 0; k < nbPairs; k++) {
        const unsigned char *p = kern->data + at + 14 + 6 * k;
        font->kerning->pairs[k] = {(uint16_t)u16(p), (uint16_t)u16(p + 2), (int16_t)s16(p + 4)};
      }
      return 1;
    }
    if (length < 6) return 0;
    at += length;
  }
  return 1;
}

/* ---- character maps ---- */

/* The glyph of Unicode code point u in a format-4 subtable of size bytes;
   -1 when the subtable is damaged. */
static int format4Glyph(const unsigned char *s, uint64_t size, unsigned u) {
  unsigned segments = u16(s + 6) / 2;
  if (!within(size, 0, 16 + 8 * (uint64_t)segments)) return -1;
  const unsigned char *ends = s + 14, *starts = ends + 2 * segments + 2;
  const unsigned char *deltas = starts + 2 * segments, *ranges = deltas + 2 * segments;
  for (unsigned i = 0; i < segments; i++) {
    if (u16(ends + 2 * i) < u) continue;
    unsigned start = u16(starts + 2 * i), delta = u16(deltas + 2 * i), range = u16(ranges + 2 * i);
    if (start > u) return 0;
    if (range == 0) return (int)((u + delta) & 0xFFFF);
    uint64_t at = (uint64_t)(ranges + 2 * i - s) + range + 2 * (uint64_t)(u - start);
    if (!within(size, at, 2)) return -1;
    unsigned glyph = u16(s + at);
    return glyph ? (int)((glyph + delta) & 0xFFFF) : 0;
  }
  return 0;
}

/* Fills the map from the subtable at offset; 0 when it runs past the
   table, -1 when its format is not one of those wanted. */
static int readMapSubtable(const ttfTableDef *cmap, uint32_t offset, int unicode, uint16_t *glyphs) {
  if (!within(cmap->length, offset, 6)) return 0;
  const unsigned char *s = cmap->data + offset;
  uint64_t size = cmap->length - offset;
  unsigned format = u16(s);
  if (unicode) {
    if (format != 4) return -1;
    if (size < 14) return 0;
    for (int c = 0; c < 256; c++) {
      int glyph = format4Glyph(s, size, c < 128 ? (unsigned)c : ttfMacRomanUnicode[c - 128]);
      if (glyph < 0) return 0;
      glyphs[c] = (uint16_t)glyph;
    }
  } else if (format == 0) {
    if (!within(size, 6, 256)) return 0;
    for (int c = 0; c < 256; c++) glyphs[c] = s[6 + c];
  } else if (format == 6) {
    if (size < 10) return 0;
    unsigned first = u16(s + 6), count = u16(s + 8);
    if (!within(size, 10, 2 * (uint64_t)count)) return 0;
    for (unsigned k = 0; k < count && first + k < 256; k++) glyphs[first + k] = (uint16_t)u16(s + 10 + 2 * k);
  } else {
    return -1;
  }
  return 1;
}

/* The Macintosh (1,0) map of format 0 or 6, else the Unicode (3,1) map of
   format 4; none when neither is there. 0 when a table runs past its bounds. */
static int readCharMap(ttfFontDef *font, const ttfTableDef *cmap) {
  if (cmap->length < 4) return 0;
  unsigned nbRecords = u16(cmap->data + 2);
  if (!within(cmap->length, 4, 8 * (uint64_t)nbRecords)) return 0;
  uint16_t glyphs[256];
  for (int unicode = 0; unicode < 2; unicode++) {
    for (unsigned i = 0; i < nbRecords; i++) {
      const unsigned char *r = cmap->data + 4 + 8 * i;
      if (u16(r) != (unicode ? 3u : 1u) || u16(r + 2) != (unicode ? 1u : 0u)) continue;
      memset(glyphs, 0, sizeof glyphs);
      int read = readMapSubtable(cmap, u32(r + 4), unicode, glyphs);
      if (read == 0) return 0;
      if (read > 0) {
        font->charMap = (ttfCharMapDef *)gMalloc((int)sizeof(ttfCharMapDef));
        font->charMap->nbSegments = 1;
        font->charMap->firstCode = 0;
        font->charMap->lastCode = 255;
        memcpy(font->charMap->glyphs, glyphs, sizeof glyphs);
        return 1;
      }
      break; /* only the first record of a platform and encoding counts */
    }
  }
  return 1;
}

/* ---- the font ---- */

static ttfFontDef *parseFont(const unsigned char *data, size_t size) {
  ttfTableDef t[TABLE_COUNT];
  if (!findTables(data, size, t)) return NULL;
  for (int i = 0; i < KERN; i++)
    if (!t[i].data) return NULL;
  if (t[HEAD].length < 52 || u32(t[HEAD].data + 12) != 0x5F0F3CF5) return NULL; /* read up to indexToLocFormat */
  int longOffsets = s16(t[HEAD].data + 50) != 0;
  if (t[MAXP].length < 6 || t[NAME].length < 6) return NULL;
  if (!within(t[NAME].length, 6, 12 * (uint64_t)u16(t[NAME].data + 2))) return NULL;
  unsigned numGlyphs = u16(t[MAXP].data + 4);
  if (numGlyphs == 0) return NULL;

  ttfFontDef *font = (ttfFontDef *)gMalloc((int)sizeof(ttfFontDef));
  memset(font, 0, sizeof *font);
  font->numGlyphs = (uint16_t)numGlyphs;
  font->glyphs = (ttfGlyphDef *)gMallocArray((int)numGlyphs, sizeof(ttfGlyphDef));
  memset(font->glyphs, 0, sizeof(ttfGlyphDef) * numGlyphs);
  if (!readGlyphs(font, t, longOffsets) || !readMetrics(font, t) || !readKerning(font, &t[KERN]) ||
      !readCharMap(font, &t[CMAP])) {
    freeTtfFont(font);
    return NULL;
  }
  return font;
}

ttfFontDef *readTtfFile(const char *path) {
  size_t size;
  unsigned char *data = loadWholeFile(path, &size);
  if (!data) return NULL;
  ttfFontDef *font = parseFont(data, size);
  gFree(data);
  return font;
}

void freeTtfFont(ttfFontDef *font) {
  if (!font) return;
  if (font->glyphs) {
    for (int i = 0; i < font->numGlyphs; i++) freeContours(&font->glyphs[i]);
    gFree(font->glyphs);
  }
  if (font->charMap) gFree(font->charMap);
  if (font->kerning) {
    if (font->kerning->pairs) gFree(font->kerning->pairs);
    gFree(font->kerning);
  }
  gFree(font);
}

int ttfGetNumGlyph(const ttfFontDef *font, int code) {
  if (!font || !font->charMap) return 0;
  return font->charMap->glyphs[code & 0xFF];
}

static const ttfGlyphDef *glyphOf(const ttfFontDef *font, int glyph) {
  return font && glyph >= 0 && glyph < font->numGlyphs ? &font->glyphs[glyph] : NULL;
}

float ttfGetGlyphAdvance(const ttfFontDef *font, int glyph) {
  const ttfGlyphDef *g = glyphOf(font, glyph);
  return g ? g->advance : 0;
}

int ttfGetKerning(const ttfFontDef *font, int left, int right) {
  if (!font || !font->kerning || left == 0) return 0;
  for (int i = 0; i < font->kerning->nbPairs; i++) {
    const ttfKernPairDef *p = &font->kerning->pairs[i];
    if (p->left == left && p->right == right) return p->value;
  }
  return 0;
}

/* ---- glyph objects ---- */

/* The glyph's record when it has contours, else none. */
static const ttfGlyphDef *outlined(const ttfFontDef *font, int glyph) {
  const ttfGlyphDef *g = glyphOf(font, glyph);
  return g && g->nbContours > 0 ? g : NULL;
}

/* Point t of the quadratic arc a, b, c. */
static point2dDef bezierPoint(const ttfPointDef *a, const ttfPointDef *b, const ttfPointDef *c, float t) {
  float u = 1 - t;
  point2dDef p = {u * u * a->x + 2 * t * u * b->x + t * t * c->x, u * u * a->y + 2 * t * u * b->y + t * t * c->y};
  return p;
}

/* The flattened contour into out (when not null); returns its point count. */
static int flattenContour(const ttfContourDef *contour, int steps, point2dDef *out) {
  int n = contour->nbPoints, count = 0;
  const ttfPointDef *p = contour->points;
  for (int j = 0; j < n; j++) {
    const ttfPointDef *here = &p[j], *next = &p[(j + 1) % n];
    if (here->onCurve && next->onCurve) {
      if (out) out[count] = {(float)here->x, (float)here->y};
      count++;
      continue;
    }
    /* The first half of the arc from an on-curve point, or the second half
       of the arc through a control point. */
    const ttfPointDef *a = here->onCurve ? here : &p[(j + n - 1) % n];
    const ttfPointDef *b = here->onCurve ? next : here;
    const ttfPointDef *c = here->onCurve ? &p[(j + 2) % n] : next;
    for (int k = 0; k < steps; k++, count++)
      if (out) out[count] = bezierPoint(a, b, c, (float)k / (2 * steps) + (here->onCurve ? 0 : 0.5f));
  }
  return count;
}

/* ---- what glyph objects take ---- */

/* The points flattenContour gives the contour: one for each straight
   stretch, steps for each half of an arc. */
static long long flatPoints(const ttfContourDef *contour, int steps) {
  int n = contour->nbPoints;
  long long straight = 0;
  for (int j = 0; j < n; j++) straight += contour->points[j].onCurve && contour->points[(j + 1) % n].onCurve;
  return straight + (long long)steps * (n - straight);
}

/* The points of all the glyph's contours flattened; 0 without outline. */
static long long glyphFlatPoints(const ttfGlyphDef *g, int steps) {
  long long points = 0;
  for (int c = 0; g && c < g->nbContours; c++) points += flatPoints(&g->contours[c], steps);
  return points;
}

static long long glyphPolygonBytes(const ttfGlyphDef *g, int steps) {
  if (!g) return 0;
  return (long long)sizeof(polygon2dArrayDef) + (long long)g->nbContours * (long long)sizeof(polygon2dDef) +
         glyphFlatPoints(g, steps) * (long long)sizeof(point2dDef);
}

static long long glyphShapeBytes(const ttfGlyphDef *g) {
  if (!g) return 0;
  long long bytes = (long long)sizeof(shape2dDef);
  for (int c = 0; c < g->nbContours; c++)
    bytes += (long long)(sizeof(curve2dDef *) + sizeof(curve2dDef)) +
             (long long)g->contours[c].nbPoints * (long long)sizeof(curve2dPtDef);
  return bytes;
}

/* The faces and points of the glyphs extruded and their caps cut into
   convex pieces: n flattened points give 2n points, n sides and two caps of
   at most n + 2 per contour corners (the bridges to the holes), each cut
   into at most its corners less two pieces. */
static int facesFit(long long flat, long long contours) {
  return gArrayFits(3 * flat + 4 * contours, sizeof(face3dDef)) && gArrayFits(2 * flat, sizeof(point3dDef));
}

int ttfStringFits(long long bytes) { return bytes >= 0 && bytes <= TTF_MAX_STRING_BYTES && bytes <= gBlockBytes(); }

/* A sum over the string's characters that stops growing once far past any
   limit, so that no length of string or number of steps wraps it. */
static const long long FAR_PAST = 1LL << 60;

long long ttfStringPolygonBytes(const ttfFontDef *font, const char *string, int steps) {
  if (steps < 1) steps = 1;
  long long bytes = 0;
  for (const unsigned char *c = (const unsigned char *)string; c && *c && bytes < FAR_PAST; c++)
    bytes += glyphPolygonBytes(outlined(font, ttfGetNumGlyph(font, *c)), steps);
  return bytes;
}

long long ttfStringShapeBytes(const ttfFontDef *font, const char *string) {
  long long bytes = 0;
  for (const unsigned char *c = (const unsigned char *)string; c && *c && bytes < FAR_PAST; c++)
    bytes += glyphShapeBytes(outlined(font, ttfGetNumGlyph(font, *c)));
  return bytes;
}

int ttfStringFacesFit(const ttfFontDef *font, const char *string, int steps) {
  if (steps < 1) steps = 1;
  long long flat = 0, contours = 0;
  for (const unsigned char *c = (const unsigned char *)string; c && *c && flat < FAR_PAST; c++) {
    const ttfGlyphDef *g = outlined(font, ttfGetNumGlyph(font, *c));
    if (!g) continue;
    if (!ttfStringFits(glyphPolygonBytes(g, steps))) return 0; /* each glyph is flattened whole */
    flat += glyphFlatPoints(g, steps);
    contours += g->nbContours;
  }
  return facesFit(flat, contours);
}

polygon2dArrayDef *ttfGetGlyphPolygons(const ttfFontDef *font, int glyph, int steps) {
  const ttfGlyphDef *g = outlined(font, glyph);
  if (!g) return NULL;
  if (steps < 1) steps = 1;
  if (!ttfStringFits(glyphPolygonBytes(g, steps))) return NULL;
  polygon2dArrayDef *array = newPolygon2dArray();
  array->nbPolygons = g->nbContours;
  array->polygons = (polygon2dDef *)gMallocArray(g->nbContours, sizeof(polygon2dDef));
  for (int c = 0; c < g->nbContours; c++) {
    polygon2dDef *polygon = &array->polygons[c];
    polygon->nbPoints = flattenContour(&g->contours[c], steps, NULL);
    polygon->points = polygon->nbPoints ? (point2dDef *)gMallocArray(polygon->nbPoints, sizeof(point2dDef)) : NULL;
    flattenContour(&g->contours[c], steps, polygon->points);
  }
  return array;
}

shape2dDef *ttfGetGlyphShape(const ttfFontDef *font, int glyph) {
  const ttfGlyphDef *g = outlined(font, glyph);
  if (!g || !ttfStringFits(glyphShapeBytes(g))) return NULL;
  shape2dDef *shape = newShape2d();
  for (int c = 0; c < g->nbContours; c++) {
    const ttfContourDef *contour = &g->contours[c];
    int n = contour->nbPoints, first = 0;
    /* A curve starts at an on-curve point; every contour has one once the
       implied points are in. */
    while (first < n && !contour->points[first].onCurve) first++;
    if (first == n) continue;
    curve2dDef *curve = newCurve2d(n);
    for (int k = 0; k < n; k++) {
      const ttfPointDef *p = &contour->points[(first + k) % n];
      curve2dPtDef *item = &curve->points[k];
      item->x = p->x;
      item->y = p->y;
      item->onCurve = p->onCurve ? 1 : 0;
      item->visible = 1;
    }
    curve->closed = 1;
    curve->orientation = 0;
    shape2dAdd(shape, curve2dUpdate(curve));
  }
  return shape;
}

obj3dDef *ttfGetGlyphFaces(const ttfFontDef *font, int glyph, int steps, float depth) {
  const ttfGlyphDef *g = outlined(font, glyph);
  if (!g || !facesFit(glyphFlatPoints(g, steps < 1 ? 1 : steps), g->nbContours)) return NULL;
  polygon2dArrayDef *polygons = ttfGetGlyphPolygons(font, glyph, steps);
  if (!polygons) return NULL;
  /* The flattened contours as straight closed curves of a shape, which
     sorts outlines from holes and bridges them. */
  shape2dDef *shape = newShape2d();
  for (int c = 0; c < polygons->nbPolygons; c++) {
    if (polygons->polygons[c].nbPoints < 3) continue; /* bounds no area */
    shape2dAdd(shape, curve2dUpdate(curve2dFromPolygon2d(&polygons->polygons[c], 1, 0)));
  }
  obj3dDef *object = shapeToExtrudeObj(shape, 1, depth);
  if (object) {
    matrix3d front;
    matrixSetUnit(&front);
    front.m[2][3] = fabsf(depth) / 2;
    transformObject(object, &front);
  }
  freeShape2d(shape);
  freePolygon2dArray(polygons);
  return object;
}

void ttfPenStart(ttfPenDef *pen, const ttfFontDef *font, const char *string) {
  pen->font = font;
  pen->next = (const unsigned char *)string;
  pen->previous = -1;
  pen->x = 0;
}

int ttfPenNext(ttfPenDef *pen, float *x) {
  while (pen->next && *pen->next) {
    int glyph = ttfGetNumGlyph(pen->font, *pen->next++);
    int hasOutline = outlined(pen->font, glyph) != NULL;
    if (pen->previous < 0) {
      if (!hasOutline) continue; /* nothing before the first outline counts */
      pen->x = 0;
    } else {
      pen->x += ttfGetGlyphAdvance(pen->font, pen->previous) + ttfGetKerning(pen->font, pen->previous, glyph);
    }
    pen->previous = glyph;
    if (hasOutline) {
      *x = pen->x;
      return glyph;
    }
  }
  return -1;
}

shape2dSetDef *ttfGetGlyphShapeSet(const ttfFontDef *font, const char *string, float scale) {
  if (!font || !string || !*string || !ttfStringFits(ttfStringShapeBytes(font, string))) return NULL;
  shape2dSetDef *set = newShape2dSet();
  ttfPenDef pen;
  ttfPenStart(&pen, font, string);
  float x;
  for (int glyph; (glyph = ttfPenNext(&pen, &x)) >= 0;) {
    shape2dDef *shape = ttfGetGlyphShape(font, glyph);
    shape2dMove(shape, x, 0);
    shape2dSetAdd(set, shape);
  }
  for (int i = 0; i < set->nbShapes; i++) shape2dScale(set->shapes[i], scale, scale);
  return set;
}
