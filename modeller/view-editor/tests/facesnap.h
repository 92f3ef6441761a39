// Meshes and selections for the tool tests: a cube centred on the origin,
// snapshots of meshes compared exactly, the face selection read and set by
// face indices and the vertex or edge selection read by index.
#pragma once
#include <vector>

#include "3dedfacs.h"
#include "edit3d.h"
#include "mesh3d_fixture.h"

// A cube of half-size h centred on the origin, its faces outward.
inline obj3dDef *centredCube(float h) {
  obj3dDef *cube = unitCube();
  for (int v = 0; v < cube->nbPoints; v++) {
    vector3d &p = cube->points[v].local;
    p = {(2 * p.x - 1) * h, (2 * p.y - 1) * h, (2 * p.z - 1) * h};
  }
  initObj3d(cube);
  return cube;
}

// A mesh's geometry and faces, for exact comparisons.
struct MeshSnapshot {
  std::vector<std::vector<float>> points;
  std::vector<std::vector<int>> faces;
  int segments = 0;
  bool operator==(const MeshSnapshot &o) const {
    return points == o.points && faces == o.faces && segments == o.segments;
  }
};

inline MeshSnapshot snapshotOf(const obj3dDef *mesh) {
  MeshSnapshot s;
  for (int i = 0; i < mesh->nbPoints; i++) {
    const vector3d &p = mesh->points[i].local;
    s.points.push_back({p.x, p.y, p.z});
  }
  for (int f = 0; f < mesh->nbFaces; f++)
    s.faces.push_back(std::vector<int>(mesh->faces[f].points, mesh->faces[f].points + mesh->faces[f].nbPoints));
  s.segments = mesh->nbSegments;
  return s;
}

// The indices of the faces the selection names, in list order.
inline std::vector<int> selectedFaces() {
  std::vector<int> out;
  for (listDef *n = edit3d.selection; n; n = n->next) out.push_back(ed3dFaceIndexOf((selected3dDef *)n->element));
  return out;
}

// Selects faces of the object (face selection), the first given first in
// the list.
inline void selectFaces(editObj3dDef *obj, const std::vector<int> &faces) {
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindFace;
  for (auto it = faces.rbegin(); it != faces.rend(); ++it) {
    selected3dDef *entry = newSelected3d(obj);
    entry->face = &obj->mesh.faces[*it];
    addElem(&edit3d.selection, entry);
  }
}

// The indexes the selection's entries name, in list order.
inline std::vector<int> selectedIndexes() {
  std::vector<int> out;
  for (listDef *n = edit3d.selection; n; n = n->next) out.push_back(((selected3dDef *)n->element)->index);
  return out;
}
