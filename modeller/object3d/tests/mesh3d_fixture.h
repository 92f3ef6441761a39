// Meshes for the object, material and chunk tests: any mesh from positions
// and corner lists, a stack of faces along z, a unit cube with outward faces, and chunk bytes taken
// from and given to streams.
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "3d.h"
#include "fixed.h"
#include "zkmem.h"

inline obj3dDef *meshOf(const std::vector<vector3d> &points, const std::vector<std::vector<int>> &faces) {
  obj3dDef *o = (obj3dDef *)gMalloc(sizeof(obj3dDef));
  memset(o, 0, sizeof *o);
  o->nbPoints = (int)points.size();
  o->points = (point3dDef *)gMalloc(o->nbPoints * (int)sizeof(point3dDef));
  if (o->points) memset(o->points, 0, points.size() * sizeof(point3dDef));
  for (size_t i = 0; i < points.size(); i++) o->points[i].local = points[i];
  o->nbFaces = (int)faces.size();
  o->faces = newFace3d(o->nbFaces);
  for (size_t f = 0; f < faces.size(); f++) {
    face3dDef *face = &o->faces[f];
    face->nbPoints = (int)faces[f].size();
    face->points = (int *)gMalloc(face->nbPoints * (int)sizeof(int));
    for (int k = 0; k < face->nbPoints; k++) face->points[k] = faces[f][k];
  }
  initObj3d(o);
  return o;
}

// One face of the outline's corners (x, y) at each depth z, in order: a
// stack of faces one behind the other along z.
inline obj3dDef *stackOf(const std::vector<std::pair<float, float>> &outline, const std::vector<float> &zs) {
  std::vector<vector3d> points;
  std::vector<std::vector<int>> faces;
  for (float z : zs) {
    faces.emplace_back();
    for (const auto &corner : outline) {
      faces.back().push_back((int)points.size());
      points.push_back({corner.first, corner.second, z});
    }
  }
  return meshOf(points, faces);
}

// The unit cube [0,1]^3: vertex i has x = bit 0, y = bit 1, z = bit 2;
// faces counter-clockwise seen from outside: -z, +z, -y, +y, -x, +x.
inline obj3dDef *unitCube() {
  std::vector<vector3d> p;
  for (int i = 0; i < 8; i++) p.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
  return meshOf(p, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
}

// Everything written to the stream so far, read back from its start.
inline std::string bytesOf(FILE *f) {
  fflush(f);
  std::string out((size_t)ftell(f), '\0');
  rewind(f);
  EXPECT_EQ(fread(&out[0], 1, out.size(), f), out.size());
  return out;
}

// A temporary stream holding the bytes, at its start.
inline FILE *streamOf(const std::string &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

class Mesh3dTest : public ::testing::Test {
 protected:
  void SetUp() override { initFixed(); }
};
