/* The beam ribbon mesh (3dbeam.h). */
#include "3dbeam.h"

#include <string.h>

#include "zkmem.h"

// Turns the segment from vertex 0 to vertex 1 into an elongated hexagon: a triangular cap at each
// end and a quad between. An orientation is built from the first row of the viewing matrix and the
// normal of the plane through the beam and the eye, then used once at each end. Vertices come
// first, then faces with their normals, then the segments, as each stage reads the one before.
obj3dDef *beamObj3dToObj3d(const obj3dDef *beam, float h, const matrix3d *view) {
  if (!beam || beam->nbPoints < 2 || !beam->points) return NULL;
  const vector3d &p0 = beam->points[0].local, &p1 = beam->points[1].local;
  vector3d d, e, n, u = {view->m[0][0], view->m[0][1], view->m[0][2]}, v, w;
  vector3d eye = {view->m[0][3], view->m[1][3], view->m[2][3]};
  vectorSub(&d, &p0, &p1);
  vectorSub(&e, &eye, &p0);
  vectorCross(&n, &d, &e);
  vectorCross(&v, &u, &n);
  vectorNorm(&v);
  vectorCross(&w, &u, &v);
  matrix3d m0 = {{{u.x, u.y, u.z, p0.x}, {v.x, v.y, v.z, p0.y}, {w.x, w.y, w.z, p0.z}}};
  matrix3d m1 = m0;
  m1.m[0][3] = p1.x;
  m1.m[1][3] = p1.y;
  m1.m[2][3] = p1.z;
  // The first three offsets are placed at vertex 0 and the last three at vertex 1, so the caps
  // reach h beyond the ends.
  const vector3d offsets[6] = {{0, h, 0}, {-h, 0, 0}, {h, 0, 0}, {-h, 0, 0}, {h, 0, 0}, {0, -h, 0}};

  obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(mesh, 0, sizeof *mesh);
  mesh->fog = 1.0f;
  mesh->nbPoints = 6;
  mesh->points = (point3dDef *)gMallocArray(6, sizeof(point3dDef));
  memset(mesh->points, 0, sizeof(point3dDef) * 6);
  for (int i = 0; i < 6; i++) pointTransform(&mesh->points[i].local, &offsets[i], i < 3 ? &m0 : &m1);
  // A -1 marks a triangle. Neighbours run their shared edge in opposite directions (1 to 2, then 2
  // to 1), which keeps the winding consistent.
  static const int corners[3][4] = {{0, 1, 2, -1}, {2, 1, 3, 4}, {4, 3, 5, -1}};
  mesh->nbFaces = 3;
  mesh->faces = newFace3d(3);
  for (int f = 0; f < 3; f++) {
    face3dDef *face = &mesh->faces[f];
    face->nbPoints = corners[f][3] < 0 ? 3 : 4;
    face->points = (int *)gMallocArray(face->nbPoints, sizeof(int));
    memcpy(face->points, corners[f], sizeof(int) * (size_t)face->nbPoints);
    initFace3dNormal(mesh, face);
  }
  initSegObj3d(mesh, NULL);
  mesh->light = beam->light;
  mesh->nbSpheres = beam->nbSpheres;
  memcpy(mesh->sphereCentres, beam->sphereCentres, sizeof mesh->sphereCentres);
  memcpy(mesh->sphereRadii, beam->sphereRadii, sizeof mesh->sphereRadii);
  return mesh;
}
