// Meshes and judges for the modelling tests: hand-built solids (tetrahedron,
// octahedron, a cube of any size and place, and the UV sphere of
// uvsphere.h), the topology of a mesh (closed, oriented, Euler
// characteristic), face areas, the agreement of the edge list with the
// faces, and the STL file that admesh reads with the figures admesh reports
// about it; and a scoped lower limit on what one new array of a mesh edit
// may take.
#pragma once
#include <math.h>
#include <stdio.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "mesh3d_fixture.h"
#include "zkmem.h"
#include "blocklimit.h"
#include "peer.h"
#include "tempdir.h"
#include "uvsphere.h"

inline obj3dDef *withEdges(obj3dDef *o) {
  initSegObj3d(o, nullptr);
  return o;
}

// The solids face outwards (corners counter-clockwise seen from outside).
inline obj3dDef *tetrahedron() {
  return meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}});
}

// Vertices +x, -x, +y, -y, +z, -z.
inline obj3dDef *octahedron() {
  return meshOf({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
                {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}});
}

// The cube of the given side whose lowest corner is at (x, y, z), vertex
// order and faces as unitCube's.
inline obj3dDef *cubeAt(float side, float x, float y, float z) {
  obj3dDef *o = unitCube();
  for (int i = 0; i < o->nbPoints; i++) {
    vector3d &p = o->points[i].local;
    p = {x + side * p.x, y + side * p.y, z + side * p.z};
  }
  initObj3d(o);
  return o;
}

struct Topology {
  int vertices = 0, edges = 0, faces = 0;
  bool closed = true;    // every edge used by exactly two faces
  bool oriented = true;  // ... once in each direction
  int euler() const { return vertices - edges + faces; }
};

inline Topology topologyOf(const obj3dDef *o) {
  Topology t;
  std::map<std::pair<int, int>, std::pair<int, int>> uses;  // pair -> (runs low to high, high to low)
  std::set<int> used;
  for (int f = 0; f < o->nbFaces; f++) {
    const face3dDef &face = o->faces[f];
    for (int k = 0; k < face.nbPoints; k++) {
      int a = face.points[k], b = face.points[(k + 1) % face.nbPoints];
      used.insert(a);
      if (a < b)
        uses[{a, b}].first++;
      else
        uses[{b, a}].second++;
    }
  }
  for (const auto &u : uses) {
    if (u.second.first + u.second.second != 2) t.closed = false;
    if (u.second.first != 1 || u.second.second != 1) t.oriented = false;
  }
  t.vertices = (int)used.size();
  t.edges = (int)uses.size();
  t.faces = o->nbFaces;
  return t;
}

// Newell area vector of a face, half its length being the area.
inline double faceArea(const obj3dDef *o, int f) {
  const face3dDef &face = o->faces[f];
  double x = 0, y = 0, z = 0;
  for (int k = 0; k < face.nbPoints; k++) {
    const vector3d &c = o->points[face.points[k]].local;
    const vector3d &d = o->points[face.points[(k + 1) % face.nbPoints]].local;
    x += (double)(c.y - d.y) * (c.z + d.z);
    y += (double)(c.z - d.z) * (c.x + d.x);
    z += (double)(c.x - d.x) * (c.y + d.y);
  }
  return sqrt(x * x + y * y + z * z) / 2;
}

inline double meshArea(const obj3dDef *o) {
  double a = 0;
  for (int f = 0; f < o->nbFaces; f++) a += faceArea(o, f);
  return a;
}

inline int faceIndexOf(const obj3dDef *o, const face3dDef *face) { return int(face - o->faces); }

// What is wrong with the edge list against the faces: one record per
// distinct pair of neighbouring corners, smaller vertex first, naming faces
// of the mesh that hold that pair (the same face twice exactly when one
// face uses the pair). Empty when nothing is.
inline std::string edgeProblems(const obj3dDef *o) {
  std::map<std::pair<int, int>, std::set<int>> owners;
  for (int f = 0; f < o->nbFaces; f++) {
    const face3dDef &face = o->faces[f];
    for (int k = 0; k < face.nbPoints; k++) {
      int a = face.points[k], b = face.points[(k + 1) % face.nbPoints];
      owners[{std::min(a, b), std::max(a, b)}].insert(f);
    }
  }
  std::set<std::pair<int, int>> seen;
  std::ostringstream out;
  for (int s = 0; s < o->nbSegments; s++) {
    const segmentDef &e = o->segments[s];
    int f1 = faceIndexOf(o, e.face1), f2 = faceIndexOf(o, e.face2);
    std::pair<int, int> key = {e.p1, e.p2};
    if (e.p1 >= e.p2) out << "edge " << s << " (" << e.p1 << ", " << e.p2 << ") not in order; ";
    if (!seen.insert(key).second) out << "edge (" << e.p1 << ", " << e.p2 << ") twice; ";
    auto it = owners.find(key);
    if (it == owners.end()) {
      out << "edge (" << e.p1 << ", " << e.p2 << ") of no face; ";
      continue;
    }
    if (f1 < 0 || f1 >= o->nbFaces || f2 < 0 || f2 >= o->nbFaces || !it->second.count(f1) || !it->second.count(f2))
      out << "edge (" << e.p1 << ", " << e.p2 << ") names faces " << f1 << ", " << f2 << "; ";
    else if ((f1 == f2) != (it->second.size() == 1))
      out << "edge (" << e.p1 << ", " << e.p2 << ") border flag wrong; ";
  }
  for (const auto &own : owners)
    if (!seen.count(own.first)) out << "pair (" << own.first.first << ", " << own.first.second << ") has no edge; ";
  return out.str();
}

// The corners of a face as a vector, for comparisons.
inline std::vector<int> cornersOf(const obj3dDef *o, int f) {
  return std::vector<int>(o->faces[f].points, o->faces[f].points + o->faces[f].nbPoints);
}

// Every vertex and every face's corners, to compare meshes exactly.
inline std::vector<std::vector<float>> meshShapeOf(const obj3dDef *m) {
  std::vector<std::vector<float>> out;
  for (int i = 0; i < m->nbPoints; i++)
    out.push_back({m->points[i].local.x, m->points[i].local.y, m->points[i].local.z});
  for (int f = 0; f < m->nbFaces; f++) {
    std::vector<int> c = cornersOf(m, f);
    out.emplace_back(c.begin(), c.end());
  }
  return out;
}

// Writes the mesh as an ASCII STL file, each face fanned from its first
// corner (exact for convex faces).
inline void writeStl(const obj3dDef *o, const std::string &path) {
  FILE *file = fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr) << path;
  fprintf(file, "solid mesh\n");
  for (int f = 0; f < o->nbFaces; f++) {
    const face3dDef &face = o->faces[f];
    for (int l = 1; l + 1 < face.nbPoints; l++) {
      fprintf(file, "facet normal 0 0 0\nouter loop\n");
      for (int c : {0, l, l + 1}) {
        const vector3d &p = o->points[face.points[c]].local;
        fprintf(file, "vertex %.9g %.9g %.9g\n", (double)p.x, (double)p.y, (double)p.z);
      }
      fprintf(file, "endloop\nendfacet\n");
    }
  }
  fprintf(file, "endsolid mesh\n");
  ASSERT_EQ(fclose(file), 0);
}

// The figures admesh prints about an STL file (the original ones where it
// prints the file's and its repaired mesh's).
struct AdmeshReport {
  int facets = -1;
  int disconnectedFacets = -1;  // facets with an edge no other facet shares
  int parts = -1;
  int backwardsEdges = -1;
  int facetsReversed = -1;  // turned to make the volume positive
  double volume = 0;
  std::string text;
};

inline AdmeshReport admeshReport(const obj3dDef *o) {
  AdmeshReport report;
  testsupport::TempDir dir;
  std::string path = dir.file("mesh.stl");
  writeStl(o, path);
  report.text = testsupport::runOutput("admesh " + testsupport::shellQuote(path) + " 2>&1");
  std::istringstream lines(report.text);
  std::string line;
  auto figure = [&](const std::string &label, int *out) {
    size_t at = line.find(label);
    if (at == std::string::npos) return;
    size_t colon = line.find(':', at);
    if (colon != std::string::npos) *out = atoi(line.c_str() + colon + 1);
  };
  while (std::getline(lines, line)) {
    figure("Number of facets", &report.facets);
    figure("Total disconnected facets", &report.disconnectedFacets);
    figure("Number of parts", &report.parts);
    figure("Backwards edges", &report.backwardsEdges);
    figure("Facets reversed", &report.facetsReversed);
    size_t at = line.find("Volume");
    if (at != std::string::npos) report.volume = atof(line.c_str() + line.find(':', at) + 1);
  }
  return report;
}

// admesh's judgement of a closed mesh facing outwards, in one part.
#define EXPECT_ADMESH_CLOSED_OUTWARDS(report)                   \
  do {                                                          \
    EXPECT_EQ((report).disconnectedFacets, 0) << (report).text; \
    EXPECT_EQ((report).backwardsEdges, 0) << (report).text;     \
    EXPECT_EQ((report).facetsReversed, 0) << (report).text;     \
    EXPECT_EQ((report).parts, 1) << (report).text;              \
  } while (0)

class ModellingTest : public Mesh3dTest {};
