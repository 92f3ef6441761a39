/* Blob polygonizers (grid, cube tracing, mesh) and the blob object constructor. */
#include "blobpoly.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "3dface.h"
#include "edit3d.h"
#include "objnew.h"
#include "zkmem.h"

// Corner v keeps its x, y and z offsets in the bits worth 4, 2 and 1, so corner 5 is (1, 0, 1).
// The edge tables below, the values of a cell and blobCornerKey all rely on this numbering.
const int blobLatticeVertex[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1},
                                     {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
// The four edges of a face stand in cyclic order, each sharing a corner with the next, because
// blobTraceCube walks round a face by moving one place forward or back modulo 4. Face 0 lists
// edges 1, 2, 7, 11, which run through corners 2-0-4-6-2.
const int blobFaceEdge[6][4] = {{1, 2, 7, 11}, {7, 6, 5, 10}, {5, 3, 4, 9}, {4, 0, 1, 8}, {8, 11, 10, 9}, {2, 6, 3, 0}};
// The ends differ in one axis and the lower corner comes first, so all cells sharing a grid edge
// ask for its vertex with the same two keys in the same order.
const int blobEdgeVertex[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 5}, {1, 3}, {5, 7},
                                   {4, 5}, {4, 6}, {2, 3}, {3, 7}, {6, 7}, {2, 6}};
// The two faces that meet at an edge; the tracer leaves a face through an edge by switching to the
// other entry.
const int blobEdgeFace[12][2] = {{3, 5}, {0, 3}, {0, 5}, {2, 5}, {2, 3}, {1, 2},
                                 {1, 5}, {0, 1}, {3, 4}, {2, 4}, {1, 4}, {0, 4}};
// Selects the starting face when the first end of the edge is inside; the other face is taken when
// the second end is. With corner 0 or corner 1 alone inside, edge 0 starts on face 3 or face 5,
// and both polygons wind the same way round their inside corner.
const int blobEdgeScanFace[12] = {0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0};

static void blobCornerPosition(const blobCellDef *cell, int v, vector3d *out) {
  out->x = cell->origin.x + (float)blobLatticeVertex[v][0] * cell->step.x;
  out->y = cell->origin.y + (float)blobLatticeVertex[v][1] * cell->step.y;
  out->z = cell->origin.z + (float)blobLatticeVertex[v][2] * cell->step.z;
}

static int blobCornerKey(const blobCellDef *cell, int v) {
  // Same layout as the values array of blobPolygonizeGrid, x slowest and z fastest, so a corner
  // has one key whichever cell names it.
  return cell->index + blobLatticeVertex[v][0] * cell->nyz + blobLatticeVertex[v][1] * cell->nz +
         blobLatticeVertex[v][2];
}

/* The vertex on edge e of the cell, made once per grid edge. */
static int blobEdgeVertexIndex(const blobCellDef *cell, const blobDef *blob, blobVertexTableDef *table, int e) {
  int a = blobEdgeVertex[e][0], b = blobEdgeVertex[e][1], index;
  // A nonzero result means the entry is new and its position is still to be filled in; later cells
  // on this edge only get the index. The field value handed to blobConverge must be the one at the
  // first point, hence corner a for both.
  if (blobAddVertex(table, blobCornerKey(cell, a), blobCornerKey(cell, b), &index)) {
    vector3d pa, pb;
    blobCornerPosition(cell, a, &pa);
    blobCornerPosition(cell, b, &pb);
    blobConverge(&table->vertices[index].position, &pa, &pb, cell->values[a], blob);
  }
  return index;
}

// Follows the surface from face to face, adding a vertex at each crossed edge until it is back at
// the start. With only corner 0 inside, it starts at edge 0 on face 3, reaches edge 1, then edge 2
// through face 0, and returns to edge 0 through face 5: one triangle on edges 0, 1, 2.
void blobTraceCube(const blobCellDef *cell, const blobDef *blob, blobVertexTableDef *table, blobPolygonFunc emit,
                   void *context) {
  int inside[8], used = 0;
  for (int v = 0; v < 8; v++) inside[v] = cell->values[v] > blob->threshold;
  for (int start = 0; start < 12; start++) {
    int a = blobEdgeVertex[start][0], b = blobEdgeVertex[start][1];
    // Only an edge with one end inside is crossed, and a crossed edge belongs to one polygon, so
    // those already traced are not started from again.
    if (inside[a] == inside[b] || (used & 1 << start)) continue;
    int s = blobEdgeScanFace[start];
    int face = inside[a] ? blobEdgeFace[start][s] : blobEdgeFace[start][1 - s];
    int c = inside[a] ? a : b, e = start, polygon[12], m = 0;
    /* each step reaches a new crossing edge of the same cycle: at most 12 */
    while (m < 12) {
      int p = 0;
      while (p < 3 && blobFaceEdge[face][p] != e) p++;
      int next = blobFaceEdge[face][(p + 1) % 4];
      // c is the inside end of e. If the next edge of the face also touches c, the walk goes
      // backwards (+3 modulo 4), so that it sets out over the outside end.
      int dir = blobEdgeVertex[next][0] == c || blobEdgeVertex[next][1] == c ? 3 : 1;
      polygon[m++] = blobEdgeVertexIndex(cell, blob, table, e);
      used |= 1 << e;
      // Stopping at the first inside corner settles a face whose diagonal corners are inside: each
      // outside corner is cut off separately. The choice depends on the four corners alone, so the
      // neighbouring cube draws the same lines on the shared face.
      c = blobEdgeVertex[e][0] == c ? blobEdgeVertex[e][1] : blobEdgeVertex[e][0];
      /* round the face over outside corners; an inside corner is met within four edges */
      for (int k = 0; k < 4 && !inside[c]; k++) {
        p = (p + dir) % 4;
        e = blobFaceEdge[face][p];
        c = blobEdgeVertex[e][0] == c ? blobEdgeVertex[e][1] : blobEdgeVertex[e][0];
      }
      face = blobEdgeFace[e][0] == face ? blobEdgeFace[e][1] : blobEdgeFace[e][0];
      if (e == start) break;
    }
    emit(context, polygon, m);
  }
}

int blobGridSize(const vector3d *min, const vector3d *max, float step, int quick, int counts[3]) {
  double size[3] = {(double)max->x - min->x, (double)max->y - min->y, (double)max->z - min->z};
  double h = step;
  int coarsened = 0;
  for (;;) {
    for (int k = 0; k < 3; k++) {
      // A size of 10 at step 0.5 gives 21 samples, that is 20 cells. A zero or negative step, or a
      // quotient that is not finite, falls back to 5.
      double n = h > 0.0 && isfinite(size[k] / h) ? size[k] / h + 1.0 : 5.0;
      // The upper clamp comes before the cast, so a huge quotient never reaches int. At least four
      // samples remain, which keeps the later divisions by n - 1 away from zero.
      counts[k] = n <= 4.0 ? 5 : n > (double)BLOB_MAX_SAMPLES ? BLOB_MAX_SAMPLES : (int)n;
      if (quick && counts[k] > BLOB_QUICK_SAMPLES) counts[k] = BLOB_QUICK_SAMPLES;
    }
    int64_t total = (int64_t)counts[0] * counts[1] * counts[2];
    if (total <= BLOB_MAX_SAMPLES) return coarsened;
    // Eight times too many samples doubles the step; the extra 0.1 percent makes sure it grows
    // even when the total is barely over. Quick counts pass at once, since 25 cubed is far below
    // the limit.
    h *= cbrt((double)total / BLOB_MAX_SAMPLES) * 1.001;
    coarsened = 1;
  }
}

/* The polygons of one polygonization, in creation order. */
typedef struct {
  int full;
  int nbFaces, faceCapacity;
  int *faceStart; /* first index in points, nbFaces + 1 entries */
  int nbPoints, pointCapacity;
  int *points;
} blobFaceListDef;

static void blobAddFace(blobFaceListDef *list, const int *vertices, int count) {
  // Two entries are about to be used, the start of this face and the end mark after it, so room
  // for nbFaces + 2 is needed.
  if (list->nbFaces + 1 >= list->faceCapacity) {
    list->faceCapacity = list->faceCapacity ? 2 * list->faceCapacity : 1024;
    list->faceStart = (int *)gReallocArray(list->faceStart, list->faceCapacity, sizeof(int));
  }
  if (list->nbPoints + count > list->pointCapacity) {
    while (list->nbPoints + count > list->pointCapacity)
      list->pointCapacity = list->pointCapacity ? 2 * list->pointCapacity : 4096;
    list->points = (int *)gReallocArray(list->points, list->pointCapacity, sizeof(int));
  }
  list->faceStart[list->nbFaces] = list->nbPoints;
  memcpy(list->points + list->nbPoints, vertices, sizeof(int) * (size_t)count);
  list->nbPoints += count;
  list->faceStart[++list->nbFaces] = list->nbPoints;
}

/* Triangles fanned from p0 for the full mesh; the polygon backwards for the
   preview; fewer than three vertices give nothing. */
static void blobEmitPolygon(void *context, const int *p, int m) {
  blobFaceListDef *list = (blobFaceListDef *)context;
  if (m < 3) return;
  if (list->full) {
    for (int k = 1; k <= m - 2; k++) {
      // A quad gives (p0, p2, p1) and (p0, p3, p2), the same reversed winding as the preview
      // polygon below.
      int tri[3] = {p[0], p[k + 1], p[k]};
      blobAddFace(list, tri, 3);
    }
  } else {
    // Twelve is enough because blobTraceCube adds at most one vertex per cube edge.
    int back[12];
    for (int k = 0; k < m; k++) back[k] = p[m - 1 - k];
    blobAddFace(list, back, m);
  }
}

static obj3dDef *blobPolygonizeGrid(blobDef *blob, float step, int full) {
  vector3d min, max;
  int n[3];
  blobExtent(blob, &min, &max);
  if (blobGridSize(&min, &max, step, !full, n))
    modelerWarning("Warning", "The blob is too large for this step: it is polygonized with a coarser one.", "Ok", NULL,
                   NULL);
  // The step is stretched to fit a whole number of cells, so the last sample falls on the far side
  // of the box.
  vector3d cellSize = {(max.x - min.x) / (float)(n[0] - 1), (max.y - min.y) / (float)(n[1] - 1),
                       (max.z - min.z) / (float)(n[2] - 1)};
  int nyz = n[1] * n[2];
  float *values = (float *)gMallocArray((long long)n[0] * nyz, sizeof(float));
  float *coords[3];
  const float mins[3] = {min.x, min.y, min.z}, steps[3] = {cellSize.x, cellSize.y, cellSize.z};
  for (int k = 0; k < 3; k++) {
    coords[k] = (float *)gMallocArray(n[k], sizeof(float));
    for (int i = 0; i < n[k]; i++) coords[k][i] = mins[k] + (float)i * steps[k];
  }
  for (int i = 0, o = 0; i < n[0]; i++)
    for (int j = 0; j < n[1]; j++)
      for (int k = 0; k < n[2]; k++, o++) {
        vector3d p = {coords[0][i], coords[1][j], coords[2][k]};
        values[o] = blobFunction(&p, blob);
      }

  blobVertexTableDef table;
  blobInitVertexTable(&table);
  blobFaceListDef list;
  memset(&list, 0, sizeof(list));
  list.full = full;
  blobCellDef cell;
  cell.step = cellSize;
  cell.nx = n[0];
  cell.ny = n[1];
  cell.nz = n[2];
  cell.nyz = nyz;
  for (int i = 0; i < n[0] - 1; i++)
    for (int j = 0; j < n[1] - 1; j++)
      for (int k = 0; k < n[2] - 1; k++) {
        cell.index = i * nyz + j * n[2] + k;
        cell.origin = {coords[0][i], coords[1][j], coords[2][k]};
        int inside = 0;
        for (int v = 0; v < 8; v++) {
          cell.values[v] = values[cell.index + blobLatticeVertex[v][0] * nyz + blobLatticeVertex[v][1] * n[2] +
                                  blobLatticeVertex[v][2]];
          inside += cell.values[v] > blob->threshold;
        }
        // A cube with all corners on one side has no crossed edge, so it is skipped before any
        // tracing.
        if (inside > 0 && inside < 8) blobTraceCube(&cell, blob, &table, blobEmitPolygon, &list);
      }

  obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(mesh, 0, sizeof(obj3dDef));
  mesh->fog = 1.0f;
  mesh->nbPoints = table.nbVertices;
  if (mesh->nbPoints > 0) {
    mesh->points = (point3dDef *)gMallocArray(mesh->nbPoints, sizeof(point3dDef));
    memset(mesh->points, 0, sizeof(point3dDef) * (size_t)mesh->nbPoints);
    for (int i = 0; i < mesh->nbPoints; i++) mesh->points[i].local = mesh->points[i].world = table.vertices[i].position;
  }
  if (full && mesh->nbPoints > 0) {
    mesh->nbNormals = mesh->nbPoints;
    mesh->normals = (point3dDef *)gMallocArray(mesh->nbNormals, sizeof(point3dDef));
    memset(mesh->normals, 0, sizeof(point3dDef) * (size_t)mesh->nbNormals);
    for (int i = 0; i < mesh->nbNormals; i++) blobNormal(&mesh->normals[i].local, &mesh->points[i].local, blob, 0.01f);
  }
  mesh->nbFaces = list.nbFaces;
  mesh->faces = newFace3d(list.nbFaces);
  /* newest first, as taken from the front of a list */
  for (int f = 0; f < list.nbFaces; f++) {
    int src = list.nbFaces - 1 - f, count = list.faceStart[src + 1] - list.faceStart[src];
    face3dDef *face = &mesh->faces[f];
    face->nbPoints = count;
    face->points = (int *)gMallocArray(count, sizeof(int));
    memcpy(face->points, list.points + list.faceStart[src], sizeof(int) * (size_t)count);
    if (full) {
      face->normals = (int *)gMallocArray(count, sizeof(int));
      // Normals were made one per vertex in the same order, so the point indexes serve as normal
      // indexes too.
      memcpy(face->normals, face->points, sizeof(int) * (size_t)count);
      face->drawFunc = draw3dFacePhong;
    }
  }
  initObj3d(mesh);
  initSegObj3d(mesh, NULL);

  if (list.faceStart) gFree(list.faceStart);
  if (list.points) gFree(list.points);
  blobFreeVertexTable(&table);
  for (int k = 0; k < 3; k++) gFree(coords[k]);
  gFree(values);
  return mesh;
}

obj3dDef *blobPolygonize(blobDef *blob, float step) { return blobPolygonizeGrid(blob, step, 1); }

obj3dDef *blobQuickPolygonize(blobDef *blob, float step) { return blobPolygonizeGrid(blob, step, 0); }

editObj3dDef *modelerNewBolb(edit3dDef *edit, blobDef *blob, float step, editObj3dDef *object) {
  if (!blob) return NULL;
  obj3dDef *mesh = blobPolygonize(blob, step);
  // Nothing crossed the threshold: the passed object is left as it was, and without one the object
  // counter still moves on.
  if (mesh->nbPoints == 0) {
    freeObj3d(mesh);
    if (!object) edit->objectCounter++;
    return NULL;
  }
  object = modelerObjFromMesh(edit, object, CSG_BLOB, "Blob ", mesh);
  // The copy is taken before the old blob is freed. When the object already holds the very blob
  // passed in, that one is not freed and the caller can go on using it.
  blobDef *copy = blobDup(blob);
  if (object->csg3d.blob != blob) freeBlob(object->csg3d.blob);
  object->csg3d.blob = copy;
  return object;
}
