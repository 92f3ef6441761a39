/* TrueType fonts for the text tools: the reader of the subset they need
   (outlines, advances, a character map for the 256 byte codes and the
   horizontal kerning pairs) and the glyph objects built from it: flattened
   polygons, editable 2D shapes, extruded glyphs and shape sets of strings.
   The extruded string, which joins meshes with the modelling operations,
   lives in ttftext.h.

   The reader checks every table offset, length, count and glyph span
   against the file and refuses a damaged font whole. The font and every
   result belong to the caller; results are new. Characters are byte codes
   (code & 0xFF) looked up in the font's Macintosh Roman map: a (1,0) map of
   format 0 or 6, else the Unicode (3,1) map of format 4 read through the
   Macintosh Roman table. */
#ifndef TTF_H
#define TTF_H

#include <stdint.h>

#include "2dpoly.h"
#include "2dshape.h"
#include "3d.h"

typedef struct {
  int16_t x, y;     /* absolute font units */
  uint16_t onCurve; /* 1 on the outline, 0 a quadratic control point */
} ttfPointDef;

/* No two control points follow each other (the last point followed by the
   first): the implied on-curve points between them are present. */
typedef struct {
  int nbPoints;
  ttfPointDef *points; /* null when nbPoints is 0 */
} ttfContourDef;

typedef struct {
  int16_t advance; /* font units */
  int16_t lsb;
  int16_t xMin, yMin, xMax, yMax;
  int16_t nbContours;      /* 0 for an empty or composite glyph */
  ttfContourDef *contours; /* null when nbContours is 0 */
} ttfGlyphDef;

/* One segment of codes 0..255. */
typedef struct {
  int nbSegments; /* 1 */
  int firstCode;  /* 0 */
  int lastCode;   /* 255 */
  uint16_t glyphs[256];
} ttfCharMapDef;

typedef struct {
  uint16_t left, right;
  int16_t value; /* font units */
} ttfKernPairDef;

typedef struct {
  uint16_t nbPairs;
  ttfKernPairDef *pairs;
} ttfKernDef;

typedef struct {
  uint16_t numGlyphs;
  ttfGlyphDef *glyphs;
  ttfCharMapDef *charMap; /* null: every character maps to glyph 0 */
  ttfKernDef *kerning;    /* null: no pairs */
} ttfFontDef;

/* Unicode code points of the Macintosh Roman codes 128..255. */
extern const uint16_t ttfMacRomanUnicode[128];

/* The most bytes a font's outlines (every glyph's contours and points) may
   take in memory; a lowered block limit (gBlockLimit) lowers it. Repeated
   flags let a few bytes of a file stand for thousands of points, so the
   file's length alone does not bound them. */
#define TTF_MAX_OUTLINE_BYTES (256LL << 20)

/* The font of a file; null when it cannot be read, a required table
   ('head', 'maxp', 'name', 'loca', 'hhea', 'hmtx', 'cmap', 'glyf') is
   missing, any table is damaged, or its outlines would take more than
   TTF_MAX_OUTLINE_BYTES. Composite glyphs are read as empty. */
ttfFontDef *readTtfFile(const char *path);
/* Frees the contours, glyphs, map, kerning and record; null accepted. */
void freeTtfFont(ttfFontDef *font);

/* The map's glyph for code & 0xFF; 0 without a font or a map. */
int ttfGetNumGlyph(const ttfFontDef *font, int code);
/* The glyph's advance in font units; 0 without a font or for a glyph
   outside 0 .. numGlyphs - 1. */
float ttfGetGlyphAdvance(const ttfFontDef *font, int glyph);
/* The value of the first kerning pair (left, right); 0 without kerning or
   when left is glyph 0. */
int ttfGetKerning(const ttfFontDef *font, int left, int right);

/* What a string's glyph objects take, asked before they are made: a few
   bytes of a font stand for 131,072 points of a glyph, each arc half of
   which the polygons flatten into up to steps points, and a typed string
   repeats a glyph at will. The polygons or the shapes of one string (its
   characters' summed, as the window's preview and the text tool hold them)
   may take at most TTF_MAX_STRING_BYTES, and no more than one block may
   (gBlockBytes, which tests lower). Counted in 64 bits without making
   anything; a character without outline counts 0, steps below 1 as 1. */
#define TTF_MAX_STRING_BYTES (256LL << 20)
/* 1 when bytes of a string's polygons or shapes may be made. */
int ttfStringFits(long long bytes);
/* The bytes of the polygons (records and points) of the string's
   characters at steps per arc half. */
long long ttfStringPolygonBytes(const ttfFontDef *font, const char *string, int steps);
/* The bytes of the shapes (records, curves and items) of its characters. */
long long ttfStringShapeBytes(const ttfFontDef *font, const char *string);
/* 1 when the string's characters extruded at steps per arc half can be
   made and joined in one mesh: each one's polygons fit (ttfStringFits) and
   the mesh's points and faces, counted as if every cap were cut into
   triangles, each fit in one block (gArrayFits). */
int ttfStringFacesFit(const ttfFontDef *font, const char *string, int steps);

/* One closed polygon per contour, in font units: straight stretches give
   their start point, each quadratic arc steps points per half (steps below
   1 count as 1). None for a glyph outside the font or without contours, or
   whose polygons do not fit (ttfStringFits). */
polygon2dArrayDef *ttfGetGlyphPolygons(const ttfFontDef *font, int glyph, int steps);
/* One closed curve per contour with one item per contour point (on-curve
   points and handles, all visible), started at an on-curve point; the shape
   orients the curves and finds the holes. None as for the polygons. */
shape2dDef *ttfGetGlyphShape(const ttfFontDef *font, int glyph);
/* The glyph's polygons extruded from z = 0 to z = |depth|: caps facing -z
   at z = 0 and +z at z = |depth| (each outline with its holes joined in by
   bridges; a hole that cannot be bridged stays uncut) and one side
   quadrilateral per contour edge. None as for the polygons, or when its
   mesh would not fit (ttfStringFacesFit of the glyph alone). */
obj3dDef *ttfGetGlyphFaces(const ttfFontDef *font, int glyph, int steps, float depth);
/* The pen's walk along a string: characters before the first one whose
   glyph has an outline are skipped, that one stands at x = 0, and after a
   character of glyph p the next one of glyph g stands at the pen position
   plus advance(p) + kerning(p, g). */
typedef struct {
  const ttfFontDef *font;
  const unsigned char *next; /* the next character */
  int previous;              /* glyph of the last character walked; -1 before the first outline */
  float x;                   /* the pen position of that character */
} ttfPenDef;

void ttfPenStart(ttfPenDef *pen, const ttfFontDef *font, const char *string);
/* The glyph of the next character that has an outline, its pen position in
 *x; characters without outline only move the pen. -1 at the end. */
int ttfPenNext(ttfPenDef *pen, float *x);

/* One shape per outlined character of the string, moved to the character's
   pen position (advances plus kerning, the first outlined character at
   x = 0), then every shape scaled by scale in x and y. None without a font
   or a string, for an empty string, or when the shapes would not fit
   (ttfStringShapeBytes, ttfStringFits). */
shape2dSetDef *ttfGetGlyphShapeSet(const ttfFontDef *font, const char *string, float scale);

#endif
