// Meshes and a renderer set-up shared by the renderer's tests: a cube and a
// UV sphere with outward faces (built with meshOf), and a fixture that
// starts and cleans the renderer.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "3d.h"
#include "3drender.h"
#include "color.h"
#include "fixed.h"
#include "mesh3d_fixture.h"

// Cube of half side h around the origin, faces counter-clockwise from outside.
inline obj3dDef *makeCube(float h) {
  std::vector<vector3d> p;
  for (int i = 0; i < 8; i++) p.push_back({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h});
  // Index bits: x = 1, y = 2, z = 4.
  return meshOf(p, {{4, 5, 7, 6}, {0, 2, 3, 1}, {1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}});
}

// UV sphere of radius r: triangles at the poles, quads between.
inline obj3dDef *makeSphere(float r, int slices, int stacks) {
  std::vector<vector3d> p;
  p.push_back({0, r, 0});
  for (int i = 1; i < stacks; i++)
    for (int j = 0; j < slices; j++) {
      double t = M_PI * i / stacks, f = 2 * M_PI * j / slices;
      p.push_back({float(r * sin(t) * cos(f)), float(r * cos(t)), float(r * sin(t) * sin(f))});
    }
  p.push_back({0, -r, 0});
  int bottom = (int)p.size() - 1;
  auto at = [&](int i, int j) { return 1 + (i - 1) * slices + (j % slices); };
  std::vector<std::vector<int>> faces;
  for (int j = 0; j < slices; j++) faces.push_back({0, at(1, j + 1), at(1, j)});
  for (int i = 1; i + 1 < stacks; i++)
    for (int j = 0; j < slices; j++) faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
  for (int j = 0; j < slices; j++) faces.push_back({bottom, at(stacks - 1, j), at(stacks - 1, j + 1)});
  return meshOf(p, faces);
}

inline matrix3d translation(float x, float y, float z) {
  matrix3d m;
  matrixSetUnit(&m);
  m.m[0][3] = x;
  m.m[1][3] = y;
  m.m[2][3] = z;
  return m;
}

class Renderer3dTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initFixed();
    initColorVar();
    lib3dInit(nullptr);
    time3dInit();
  }
  void TearDown() override { lib3dClean(); }
};
