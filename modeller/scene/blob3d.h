/* Blobs (metaballs): a threshold and a set of sphere, ellipse, face (a
   field around a mesh) and spline (tube) components, each with its field and its nine operations; the whole-blob
   field, box, root finding and normal used by the polygonizers; the shared
   vertex table of a polygonization; the ".blb" text import and the
   "blob3d  " chunk with its component chunks.

   A blob owns its component array and its components (freeBlob); a
   component belongs to the blob it was added to. freeBlob and blobDup
   accept NULL. Readers check every count and length against the payload
   and return 0 on bad data, the blob then holding only what was read. */
#ifndef BLOB3D_H
#define BLOB3D_H

#include <stdint.h>
#include <stdio.h>

#include "2dshape.h"
#include "3d.h"
#include "3dcurve.h"
#include "3dmath.h"
#include "chunk.h"

typedef enum { blobKindSphere = 0, blobKindFace = 1, blobKindSpline = 2, blobKindEllipse = 3 } blobComponentKind;

struct blobComponentDef;
typedef struct blobComponentDef blobComponentDef;

/* The head of every component: its kind, its nine operations in this order,
   and the box last written by blobExtent. */
struct blobComponentDef {
  int kind;
  void (*extent)(blobComponentDef *component, vector3d *min, vector3d *max);
  float (*eval)(blobComponentDef *component, const vector3d *point);
  void (*push)(blobComponentDef *component);
  void (*pop)(blobComponentDef *component);
  void (*translate)(blobComponentDef *component, const vector3d *v);
  void (*scale)(blobComponentDef *component, const matrix3d *m);
  void (*rotate)(blobComponentDef *component, const matrix3d *m);
  void (*free)(blobComponentDef *component);
  blobComponentDef *(*dup)(blobComponentDef *component);
  vector3d boxMin, boxMax;
};

typedef struct {
  blobComponentDef head;
  vector3d center, savedCenter;
  float radius, savedRadius;
  float radius2; /* radius squared */
  float strength;
} blobSphereDef;

typedef struct {
  blobComponentDef head;
  vector3d center, savedCenter;
  float radii[3], savedRadii[3];
  float invRadii[3]; /* 1 / radius, 0 for a zero radius */
  matrix3d matrix;   /* orientation, translation 0 */
  matrix3d savedMatrix;
  matrix3d invMatrix; /* transpose of matrix */
  float strength;
} blobEllipseDef;

/* A field around a mesh: full strength behind every face of a closed mesh,
   falling off in the squared distance to the nearest face up to radius.
   With shapes (the mesh drawn as a flat outline) every face counts on both
   sides. Between push and pop each vertex keeps its saved position in its
   world coordinates. matrix is the transform applied since the component
   was made, stored but not used by the field. */
typedef struct {
  blobComponentDef head;
  obj3dDef *mesh;        /* owned; NULL until attached */
  shape2dSetDef *shapes; /* owned; NULL for a solid mesh */
  matrix3d matrix, savedMatrix;
  float radius, radius2; /* radius2 = radius squared */
  float strength;
} blobFaceDef;

/* A tube along a 3D curve: radius k at the k-th on-curve point, varying
   linearly (radiusMode 1) or smoothly (0) along Bezier stretches. radii has
   one entry per path point (the entries past the on-curve count are kept
   but unused); the saved arrays exist between push and the end of a drag. */
typedef struct {
  blobComponentDef head;
  curve3dDef *path;      /* owned */
  vector3d *savedPoints; /* nbSaved entries; NULL before the first push */
  float *radii;          /* radiiCount entries, path->nbPoints once fitted; owned */
  int radiiCount;
  float *savedRadii; /* nbSaved entries */
  int nbSaved;
  int radiusMode; /* 0 "Smooth", 1 "Linear" */
  float strength;
} blobSplineDef;

typedef struct blobDef {
  int nbComponents;
  blobComponentDef **components;
  float threshold; /* inside: summed field greater than threshold */
} blobDef;

/* A vertex shared by the cubes of a polygonization: the grid indexes of the
   two corners of its grid edge, its number and its position. */
typedef struct {
  int key0, key1;
  int index;
  vector3d position;
} blobVertexDef;

/* The vertices of one polygonization, looked up by their two keys through
   a hash table; numbered from 0 in creation order. */
typedef struct {
  int nbVertices, capacity;
  blobVertexDef *vertices; /* in index order */
  int *buckets;            /* first vertex of each bucket, -1 none */
  int *next;               /* next vertex of the same bucket */
  int nbBuckets;           /* a power of two */
} blobVertexTableDef;

blobDef *newBlob(float threshold);
void freeBlob(blobDef *blob);
blobDef *blobDup(const blobDef *blob);
/* The blob owns the component from then on. */
blobDef *blobAddComponent(blobDef *blob, blobComponentDef *component);
/* A bad index changes nothing. */
blobDef *blobDelComponent(blobDef *blob, int n);

blobComponentDef *newBlobSphere(const vector3d *center, float radius, float strength);
blobComponentDef *newBlobEllipse(const vector3d *center, float radius, float strength);
/* No mesh and no shapes (the caller attaches them), matrix identity. */
blobComponentDef *newBlobFace(float radius, float strength);
/* A tube from (0, 0, -10), radius 10, to (0, 0, 10), radius 20, linear. */
blobComponentDef *newBlobSpline(float strength);
/* On-curve points of a spline's path; 0 for NULL, another kind or no path. */
int blobGetNumRads(const blobComponentDef *component);
/* The radius index of path point n (on-curve points before it); -1 for
   NULL, another kind or n outside the path. */
int blobGetNumOn(const blobComponentDef *component, int n);
/* Sets the spline's radii to one entry per path point: extra entries are
   dropped, new ones take the last radius (10 for none). */
void blobSplineFitRadii(blobSplineDef *spline);

/* Box of the whole blob; fills every component's cached box. Both corners
   0 for a blob without components. */
void blobExtent(blobDef *blob, vector3d *min, vector3d *max);
/* Summed field; needs blobExtent since the last change of a component. */
float blobFunction(const vector3d *point, const blobDef *blob);
/* The threshold crossing on p1-p2 by bisection: the 11th midpoint, at most
   10 field evaluations. The end whose value is greater than the threshold
   is the inside one (an end exactly at the threshold is outside). */
void blobConverge(vector3d *out, const vector3d *p1, const vector3d *p2, float valueAtP1, const blobDef *blob);
/* Unit normal pointing from high field to low; zero where the field is flat. */
void blobNormal(vector3d *out, const vector3d *point, const blobDef *blob, float step);

void blobInitVertexTable(blobVertexTableDef *table);
void blobFreeVertexTable(blobVertexTableDef *table);
/* Finds the vertex of the keys (1 into *index: 0 found, 1 made); a new
   vertex gets the next number and a zero position the caller fills in. */
int blobAddVertex(blobVertexTableDef *table, int key0, int key1, int *index);

/* ".blb" text import: the threshold line, then lines "x y z strength
   radius", ";" lines are comments; a line with fewer than five numbers is
   skipped. 0 (blob unchanged) when the file cannot be read, its threshold
   is 0 or missing. */
int readBlobFile(blobDef *blob, const char *path);
/* The same from text in memory. */
int readBlobText(blobDef *blob, const char *text, size_t length);

/* Chunks: sizes are payload sizes, writers write header and payload and
   return 1 on success. */
int blob3dChunkSize(const blobDef *blob);
int write3dBlobChunk(FILE *file, const blobDef *blob);
/* Reads a "blob3d  " payload into a new blob (*blob, NULL on failure). The
   blob has the components read: a count larger than the children present
   shrinks; unknown children are skipped. A face component's mesh comes back
   with the built-in material on its faces and without texture maps (the
   field uses neither). */
int read3dBlobChunk(FILE *file, const chunkDef *header, blobDef **blob);
int blob3dComponentChunkSize(const blobComponentDef *component);
int write3dBlobComponentChunk(FILE *file, const blobComponentDef *component);
/* 1 when the tag is a component read into *component; 0 for an unknown tag
   (nothing read, *component NULL); -1 on bad data. */
int read3dBlobComponentChunk(FILE *file, const chunkDef *header, blobComponentDef **component);

#endif
