// The plane cut on arbitrary meshes and planes: whatever the faces (repeated
// corners, loops that touch or cross, faces in the plane), the cut ends and
// keeps nothing behind the plane; the edge-restricted cut ends too.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "3d.h"
#include "3dplane.h"
#include "zkmem.h"

namespace {

// Reads bytes in order; zero once they run out.
struct Bytes {
  const uint8_t *data;
  size_t size, at = 0;
  bool more() const { return at < size; }
  int next() { return at < size ? data[at++] : 0; }
  // coarse steps, so that vertices often lie on the plane or on each other
  float coordinate() { return float(next() % 17 - 8) / 4; }
};

}  // namespace

// Bytes: vertex count, the vertices (three bytes each), the plane (normal
// and d, four bytes), then faces (a corner count, then corners) to the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Bytes in = {data, size};
  int nbPoints = 3 + in.next() % 30;
  obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(mesh, 0, sizeof *mesh);
  mesh->nbPoints = nbPoints;
  mesh->points = (point3dDef *)gMalloc(nbPoints * (int)sizeof(point3dDef));
  memset(mesh->points, 0, sizeof(point3dDef) * (size_t)nbPoints);
  for (int v = 0; v < nbPoints; v++) mesh->points[v].local = {in.coordinate(), in.coordinate(), in.coordinate()};
  plane3dDef plane;
  memset(&plane, 0, sizeof plane);
  plane.normal.local = {in.coordinate(), in.coordinate(), in.coordinate()};
  plane.d = in.coordinate();
  if (vectorLen(&plane.normal.local) < 0.1f) plane.normal.local = {0, 0, 1};
  vectorNorm(&plane.normal.local);
  std::vector<std::vector<int>> faces;
  while (in.more() && faces.size() < 64) {
    std::vector<int> face(3 + in.next() % 4);
    for (int &corner : face) corner = in.next() % nbPoints;
    faces.push_back(face);
  }
  mesh->nbFaces = (int)faces.size();
  mesh->faces = newFace3d(mesh->nbFaces > 0 ? mesh->nbFaces : 1);
  for (int f = 0; f < mesh->nbFaces; f++) {
    face3dDef *face = &mesh->faces[f];
    face->nbPoints = (int)faces[f].size();
    face->points = (int *)gMalloc(face->nbPoints * (int)sizeof(int));
    memcpy(face->points, faces[f].data(), sizeof(int) * faces[f].size());
  }
  initObj3d(mesh);
  initSegObj3d(mesh, NULL);

  obj3dDef *cut = obj3dPlaneCut(mesh, &plane);
  for (int v = 0; v < cut->nbPoints; v++)
    if (vectorDot(&plane.normal.local, &cut->points[v].local) - plane.d < -2 * PLANE_CUT_TOLERANCE)
      __builtin_trap(); /* nothing behind the plane is kept */
  freeObj3d(cut);
  listDef *edges = NULL;
  for (int s = 0; s < mesh->nbSegments; s += 2) addElem(&edges, &mesh->segments[s]);
  freeObj3d(segListPlaneCut(mesh, edges, &plane));
  freeList(&edges);
  freeObj3d(mesh);
  return 0;
}
