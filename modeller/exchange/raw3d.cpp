/* Raw triangle lists: nine numbers a line, corners merged through the
   vertex pool. */
#include "raw3d.h"

#include <stdlib.h>
#include <string.h>

#include "meshxchg.h"
#include "zkmem.h"

// Turns text lines of nine numbers into a triangle mesh. readRaw3dText cuts the text into lines,
// merges corners through a point pool and collects three pool indices per triangle; buildMesh then
// makes the faces once the count is known. loadRaw3dObject adds the reading of the file around
// this. The number parser returns its start position when it finds no number, so the remaining
// values of a short line become 0 too.
const char *stringToFloat(const char *text, float *value) {
  char *after = NULL;
  double number = strtod(text, &after);
  if (after == text) {
    *value = 0;
    return text;
  }
  *value = (float)number;
  return after;
}

/* Fills mesh from the pool and the triangles (three indices each, in line
   order); 0 when the faces cannot be held. */
static int buildMesh(obj3dDef *mesh, xchgPointPoolDef *pool, const int *triangles, int count) {
  face3dDef *faces = NULL;
  // The one failure is met before mesh is touched, so a 0 leaves the caller's record as it was.
  if (count > 0 && !(faces = xchgNewFaces(count))) return 0;
  memPoolDef *corners = gPoolOpen();
  for (int i = 0; i < count; i++) {
    face3dDef *face = &faces[count - 1 - i];
    face->nbPoints = 3;
    face->points = (int *)xchgNewCorners(corners, 3, (int)sizeof(int));
    face->points[0] = triangles[3 * i + 2];
    face->points[1] = triangles[3 * i + 1];
    face->points[2] = triangles[3 * i];
  }
  gPoolClose(corners);
  memset(mesh, 0, sizeof *mesh);
  mesh->points = xchgPoolTake(pool, &mesh->nbPoints);
  mesh->faces = faces;
  mesh->nbFaces = count;
  initObj3d(mesh);
  return 1;
}

int readRaw3dText(char *text, size_t size, obj3dDef *mesh, progress3dFunc progress) {
  xchgPointPoolDef pool;
  xchgPoolInit(&pool);
  int *triangles = NULL;
  int capacity = 0, count = 0, ok = 1;
  xchgLinesDef lines;
  xchgLinesInit(&lines, text, size);
  for (char *line; ok && (line = xchgNextLine(&lines));) {
    if (progress) progress((int)xchgLinesDone(&lines, text), (int)size);
    const char *p = xchgSkipBlanks(line);
    if (*p != '-' && (*p < '0' || *p > '9')) continue;
    float v[9];
    for (int k = 0; k < 9; k++) p = stringToFloat(xchgSkipBlanks((char *)p), &v[k]);
    // Room for the three indices is made before they are stored: the third triangle (count 2)
    // needs 9.
    if (!xchgGrow((void **)&triangles, &capacity, 3LL * count + 3, (int)sizeof(int))) {
      ok = 0;
      break;
    }
    for (int k = 0; k < 3 && ok; k++) {
      int index = xchgPoolAdd(&pool, v[3 * k], v[3 * k + 1], v[3 * k + 2]);
      if (index < 0) ok = 0;
      triangles[3 * count + k] = index;
    }
    count++;
  }
  if (ok) ok = buildMesh(mesh, &pool, triangles, count);
  if (triangles) gFree(triangles);
  xchgPoolFree(&pool);
  return ok;
}

int loadRaw3dObject(const char *path, obj3dDef *mesh, progress3dFunc progress) {
  size_t size = 0;
  char *text = xchgLoadText(path, &size);
  if (!text) return 0;
  int ok = readRaw3dText(text, size, mesh, progress);
  gFree(text);
  return ok;
}
