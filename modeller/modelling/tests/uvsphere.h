// A UV sphere made by hand for the tests and benchmarks (until the
// primitive builders exist): triangle fans at the poles and quadrangles
// between the rings, all facing outwards, with face planes and bounding
// sphere computed and no edge list.
#pragma once
#include <math.h>
#include <string.h>

#include <initializer_list>

#include "3d.h"
#include "zkmem.h"

// 2 segments + (rings - 2) segments faces, 2 + (rings - 1) segments vertices.
inline obj3dDef *uvSphere(float radius, int rings, int segments) {
  obj3dDef *o = (obj3dDef *)gMalloc(sizeof(obj3dDef));
  memset(o, 0, sizeof *o);
  o->nbPoints = 2 + (rings - 1) * segments;
  o->points = (point3dDef *)gMalloc(o->nbPoints * (int)sizeof(point3dDef));
  memset(o->points, 0, (size_t)o->nbPoints * sizeof(point3dDef));
  o->points[0].local = {0, 0, radius};
  for (int i = 1; i < rings; i++) {
    double theta = M_PI * i / rings;
    for (int j = 0; j < segments; j++) {
      double phi = 2 * M_PI * j / segments;
      o->points[1 + (i - 1) * segments + j].local = {float(radius * sin(theta) * cos(phi)),
                                                     float(radius * sin(theta) * sin(phi)), float(radius * cos(theta))};
    }
  }
  int bottom = o->nbPoints - 1;
  o->points[bottom].local = {0, 0, -radius};
  auto at = [&](int ring, int j) { return 1 + (ring - 1) * segments + (j % segments); };
  o->nbFaces = 2 * segments + (rings - 2) * segments;
  o->faces = newFace3d(o->nbFaces);
  int f = 0;
  auto face = [&](std::initializer_list<int> corners) {
    face3dDef *out = &o->faces[f++];
    out->nbPoints = (int)corners.size();
    out->points = (int *)gMalloc(out->nbPoints * (int)sizeof(int));
    int k = 0;
    for (int c : corners) out->points[k++] = c;
  };
  for (int j = 0; j < segments; j++) face({0, at(1, j), at(1, j + 1)});
  for (int i = 1; i < rings - 1; i++)
    for (int j = 0; j < segments; j++) face({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
  for (int j = 0; j < segments; j++) face({bottom, at(rings - 1, j + 1), at(rings - 1, j)});
  initObj3d(o);
  return o;
}
