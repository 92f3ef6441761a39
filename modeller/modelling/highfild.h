/* Height fields: a rectangular grid of float heights from which terrain
   objects are built. The generators and edits (random spline terrain,
   sample-wise arithmetic, a 5x5 filter, a random perturbation, a radial
   brush, an erosion step), the colour texture painted from the heights with
   an optional sea, the triangle mesh with its texture positions and edge
   list, and the "highfild" chunk. A field owns its samples, its texture and
   its palette. Every operation given a null field does nothing (the
   constructors return null); two-field operations do nothing when the sizes
   differ. Random terrain draws from the shared generator (zkRand);
   the perturbation and the texture's disturbance seed it from the clock. */
#ifndef HIGHFILD_H
#define HIGHFILD_H

#include <stdio.h>

#include "2dpoly.h"
#include "3d.h"
#include "chunk.h"
#include "palwin.h"
#include "raster.h"

typedef struct {
  int width;              /* samples per row */
  int height;             /* rows */
  float *samples;         /* sample (x, y) at y x width + x; null when empty */
  int textureScale;       /* texture pixels per sample along each axis */
  paletteObjDef *palette; /* colours of the texture, or none */
  int seaColor;           /* 0x00RRGGBB */
  float seaLevel;
  rasterDef *texture; /* width x scale by height x scale pixels, or none */
} heightfieldDef;

/* A field of zero samples, no texture or palette, scale 0, sea 0. Null for
   a negative size or one whose samples the allocator cannot hold. */
heightfieldDef *newDebugHeightfield(int width, int height, const char *file, int line);
#define newHeightfield(width, height) newDebugHeightfield((width), (height), __FILE__, __LINE__)
void freeHeightfield(heightfieldDef *field); /* null accepted */
heightfieldDef *dupHeightfield(const heightfieldDef *field);
/* Smallest and largest sample; 0 and 0 for a null or empty field. */
void heightfieldExtent(const heightfieldDef *field, float *min, float *max);

/* Every sample replaced by Catmull-Rom spline terrain through random knot
   values between min and max, knots about frequency samples apart (at least
   3 per row and column; a frequency below 1 counts as 1). A seed other than
   0 reseeds the shared generator first. */
void heightfieldSet(heightfieldDef *field, float min, float max, int frequency, int seed);
void heightfieldAdd(heightfieldDef *field, const heightfieldDef *other);
void heightfieldMult(heightfieldDef *field, const heightfieldDef *other);
/* Adds the other's sample where the sample is at least threshold. */
void heightfieldAddIfHigher(heightfieldDef *field, const heightfieldDef *other, float threshold);
void heightfieldInc(heightfieldDef *field, float value);
void heightfieldScale(heightfieldDef *field, float factor);
/* 5x5 convolution: 25 weights row by row and a divisor (0 counts as 1);
   neighbours outside the field are the nearest samples inside. */
void heightfieldFilter(heightfieldDef *field, const int kernel[26]);
/* Each sample taken from a neighbour up to amplitude samples away, the
   offsets being two spline terrains between -amplitude and amplitude. */
void heightfieldPertub(heightfieldDef *field, int amplitude);
/* Adds the radial profile (points of distance x and height y, in the order
   of increasing distance) around sample (cx, cy), out to the profile's
   extent. A profile of fewer than two points changes nothing; a stretch of
   two points at the same distance is skipped. */
void heightfieldDraw(heightfieldDef *field, const polygon2dDef *profile, int cx, int cy);
/* One erosion step: material flows down from each sample to its lowest
   neighbour chain; samples nothing flows out of rise by amount. */
void heightfieldErode(heightfieldDef *field, float amount);

/* Replaces the texture by one painted from the heights through the 256
   colours (index 0 at or below min, 255 at or above max), scale pixels per
   sample (below 2 counts as 1, and becomes textureScale), blended between
   samples, with added noise softened, and shifted about by disturbance
   pixels when it is not 0. */
void heightfieldTexture(heightfieldDef *field, float min, float max, const int colors[256], int scale, int disturbance);
/* Paints the colour into the texture wherever the (interpolated) height is
   at or below level; nothing without a texture of the field's size. */
void heightfieldSeaTexture(heightfieldDef *field, float level, int color);
/* heightfieldSeaTexture, then every sample at or below level set to it;
   nothing at all without a texture. */
void heightfieldSea(heightfieldDef *field, float level, int color);

/* A new mesh of width x height vertices spacing apart in x and y, centred on
   the origin, z the sample less the middle of the extent; two triangles
   per cell; the complete edge list. With a texture, the mesh's one map is
   a new 8-bit map made from a copy of it, with texture positions into it;
   like the mesh, the map is the caller's (freeObj3d does not free maps).
   A field under 2 x 2 samples gives no faces or edges. None for none, and
   none when the vertices, faces or edges would be more than one block
   holds (past some 12.78 million faces, a field of some 2530 x 2530). */
obj3dDef *build3dHighField(const heightfieldDef *field, float spacing);

/* The "highfild" chunk: width, height, the samples row by row, sea colour,
   sea level and texture scale, then a "raster  " chunk with the texture
   and a "palobj  " chunk with the palette when present. The size is the
   payload's, -1 when it would not fit in a chunk length; the writer
   returns 1 when the whole chunk was written. The reader, given the
   header, fills a field the caller allocated and zeroed and returns 1; on
   a payload whose counts and lengths disagree, a texture not of the size
   the field and its scale give, a bad child chunk or an early end of file
   it returns 0 with the field left zeroed. Children of other tags are
   skipped. */
int heightfieldChunkSize(const heightfieldDef *field);
int writeHeightfieldChunk(FILE *file, const heightfieldDef *field);
int readHeightfieldChunk(FILE *file, const chunkDef *header, heightfieldDef *field);

#endif
