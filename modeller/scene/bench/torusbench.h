// What the subdivision benchmarks share: a torus cage of n x m quads, made
// into one of our meshes (with its edges) or into an OpenMesh mesh for the
// peer's Catmull-Clark (its header wants the mesh's first, so both come
// from here).
#pragma once
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Subdivider/Uniform/CatmullClarkT.hh>
#include <math.h>
#include <string.h>

#include <vector>

#include "3d.h"
#include "3dmat.h"
#include "zkmem.h"

namespace torusbench {

struct Cage {
  std::vector<vector3d> points;
  std::vector<std::vector<int>> faces;
};

// n x m quads around a torus of radii 3 and 1.
inline Cage torus(int n, int m) {
  Cage c;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < m; j++) {
      double u = 2 * M_PI * i / n, v = 2 * M_PI * j / m;
      c.points.push_back({float((3 + cos(v)) * cos(u)), float((3 + cos(v)) * sin(u)), float(sin(v))});
      c.faces.push_back({i * m + j, ((i + 1) % n) * m + j, ((i + 1) % n) * m + (j + 1) % m, i * m + (j + 1) % m});
    }
  return c;
}

// The cage as our mesh, every face of the given material (null: none).
inline obj3dDef *meshOf(const Cage &c, rawMaterialDef *material = nullptr) {
  obj3dDef *o = (obj3dDef *)gMalloc(sizeof(obj3dDef));
  memset(o, 0, sizeof *o);
  o->nbPoints = (int)c.points.size();
  o->points = (point3dDef *)gMalloc(o->nbPoints * (int)sizeof(point3dDef));
  memset(o->points, 0, c.points.size() * sizeof(point3dDef));
  for (size_t i = 0; i < c.points.size(); i++) o->points[i].local = c.points[i];
  o->nbFaces = (int)c.faces.size();
  o->faces = newFace3d(o->nbFaces);
  for (size_t f = 0; f < c.faces.size(); f++) {
    o->faces[f].nbPoints = 4;
    o->faces[f].material = material;
    o->faces[f].points = (int *)gMalloc(4 * (int)sizeof(int));
    for (int k = 0; k < 4; k++) o->faces[f].points[k] = c.faces[f][k];
  }
  initObj3d(o);
  initSegObj3d(o, nullptr);
  return o;
}

typedef OpenMesh::PolyMesh_ArrayKernelT<> PolyMesh;

// The cage as the peer's mesh, into an empty one.
inline void openMeshOf(const Cage &c, PolyMesh &mesh) {
  std::vector<PolyMesh::VertexHandle> h;
  for (const vector3d &p : c.points) h.push_back(mesh.add_vertex(PolyMesh::Point(p.x, p.y, p.z)));
  for (const auto &f : c.faces) mesh.add_face({h[f[0]], h[f[1]], h[f[2]], h[f[3]]});
}

}  // namespace torusbench
