// Judges for the edge tools, bevels and patches: edges by their ends,
// points compared within a tolerance, faces by their cycle of corners,
// orientation and borders of open meshes, and the weld that joins
// coincident vertices of meshes whose parts do not share them.
#pragma once
#include <math.h>

#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "meshtest.h"

inline int edgeIndex(const obj3dDef *o, int a, int b) {
  for (int s = 0; s < o->nbSegments; s++)
    if ((o->segments[s].p1 == a && o->segments[s].p2 == b) || (o->segments[s].p1 == b && o->segments[s].p2 == a))
      return s;
  return -1;
}

inline bool near3(const vector3d &p, const vector3d &q, float tolerance = 1e-5f) {
  return fabsf(p.x - q.x) <= tolerance && fabsf(p.y - q.y) <= tolerance && fabsf(p.z - q.z) <= tolerance;
}

// The face whose corners are exactly these, in this cyclic order; -1 when
// none.
inline int faceWithCycle(const obj3dDef *o, const std::vector<int> &cycle) {
  for (int f = 0; f < o->nbFaces; f++) {
    std::vector<int> c = cornersOf(o, f);
    if (c.size() != cycle.size()) continue;
    for (size_t r = 0; r < c.size(); r++) {
      bool same = true;
      for (size_t k = 0; k < c.size() && same; k++) same = c[(r + k) % c.size()] == cycle[k];
      if (same) return f;
    }
  }
  return -1;
}

// No two faces run along an edge in the same direction (open meshes
// included, where topologyOf finds borders unoriented).
inline bool consistentlyOriented(const obj3dDef *o) {
  std::set<std::pair<int, int>> runs;
  for (int f = 0; f < o->nbFaces; f++)
    for (int k = 0; k < o->faces[f].nbPoints; k++)
      if (!runs.insert({o->faces[f].points[k], o->faces[f].points[(k + 1) % o->faces[f].nbPoints]}).second)
        return false;
  return true;
}

inline int borderEdges(const obj3dDef *o) {
  int count = 0;
  for (int s = 0; s < o->nbSegments; s++) count += o->segments[s].face1 == o->segments[s].face2;
  return count;
}

// The mesh with coincident vertices joined: vertices in one cell of a grid
// of the given step become the first of them. Faces left with a repeated
// corner drop it; faces left under three corners go. A new mesh with no
// edge list.
inline obj3dDef *weldedMesh(const obj3dDef *o, float step = 1e-4f) {
  std::map<std::tuple<long, long, long>, int> cells;
  std::vector<int> number(o->nbPoints);
  std::vector<vector3d> points;
  for (int i = 0; i < o->nbPoints; i++) {
    const vector3d &p = o->points[i].local;
    auto key = std::make_tuple(lroundf(p.x / step), lroundf(p.y / step), lroundf(p.z / step));
    auto found = cells.find(key);
    if (found != cells.end()) {
      number[i] = found->second;
    } else {
      number[i] = cells[key] = (int)points.size();
      points.push_back(p);
    }
  }
  std::vector<std::vector<int>> faces;
  for (int f = 0; f < o->nbFaces; f++) {
    std::vector<int> c;
    for (int k = 0; k < o->faces[f].nbPoints; k++) {
      int v = number[o->faces[f].points[k]];
      if (c.empty() || c.back() != v) c.push_back(v);
    }
    while (c.size() > 1 && c.front() == c.back()) c.pop_back();
    if (c.size() >= 3) faces.push_back(c);
  }
  return meshOf(points, faces);
}

inline Topology weldedTopology(const obj3dDef *o) {
  obj3dDef *welded = weldedMesh(o);
  Topology t = topologyOf(welded);
  freeObj3d(welded);
  return t;
}
