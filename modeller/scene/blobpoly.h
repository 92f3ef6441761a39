/* Blob polygonizers: sample a blob's field on a regular grid spanning its
   box and trace, cube by cube, the polygons where the field crosses the
   threshold. The full variant makes triangles with smooth normals, the
   quick preview one flat polygon per crossing without normals.

   Both return a new mesh owned by the caller (freeObj3d); an empty mesh
   (no vertices, no faces) when nothing crosses. A corner is inside when its
   value is greater than the threshold and outside otherwise, in every test;
   every crossing polygon of a cube is traced, so the full mesh of a closed
   surface has no holes. */
#ifndef BLOBPOLY_H
#define BLOBPOLY_H

#include "3d.h"
#include "blob3d.h"

/* Most samples of a full polygonization; beyond, the step grows to fit. */
#define BLOB_MAX_SAMPLES (1 << 24)
/* Most samples per axis of the quick variant. */
#define BLOB_QUICK_SAMPLES 25

/* What one cube's tracer is given by the grid walk. */
typedef struct {
  int index;           /* grid index of corner 0 */
  vector3d origin;     /* position of corner 0 */
  float values[8];     /* field at the corners */
  vector3d step;       /* cell size */
  int nx, ny, nz, nyz; /* samples per axis; ny * nz */
} blobCellDef;

/* The corner offsets and the edge tables of a cube. */
extern const int blobLatticeVertex[8][3];
extern const int blobFaceEdge[6][4];
extern const int blobEdgeVertex[12][2];
extern const int blobEdgeFace[12][2];
extern const int blobEdgeScanFace[12];

/* Traces the polygons of one cube: each polygon's vertex indexes go to
   polygon (at most 12 per polygon), and emit is called with them. */
typedef void (*blobPolygonFunc)(void *context, const int *vertices, int count);
void blobTraceCube(const blobCellDef *cell, const blobDef *blob, blobVertexTableDef *table, blobPolygonFunc emit,
                   void *context);

/* Sample counts of a polygonization of the box at step; quick caps each
   axis at BLOB_QUICK_SAMPLES, full keeps the total within BLOB_MAX_SAMPLES.
   Returns 1 when the full variant had to coarsen the step. */
int blobGridSize(const vector3d *min, const vector3d *max, float step, int quick, int counts[3]);

/* The final mesh: triangles (p0, p(k+1), pk), normals from blobNormal.
   Warns through the edit state's warning when the step had to grow. */
obj3dDef *blobPolygonize(blobDef *blob, float step);
/* The preview: one polygon per crossing, listed backwards, no normals. */
obj3dDef *blobQuickPolygonize(blobDef *blob, float step);

#endif
