// What the mesh file tests share: texts and bytes given to the readers,
// meshes summed up as plain values, a unit cube written by a writer, the
// peers' counts, and the run over every truncated prefix of a fixture.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mesh3d_fixture.h"
#include "meshxchg.h"
#include "peer.h"
#include "tempdir.h"

// A mesh as values: positions and the corners of each face.
struct MeshShape {
  std::vector<std::vector<float>> points;
  std::vector<std::vector<int>> faces;
};

inline MeshShape shapeOf(const obj3dDef *mesh) {
  MeshShape s;
  for (int i = 0; i < mesh->nbPoints; i++)
    s.points.push_back({mesh->points[i].local.x, mesh->points[i].local.y, mesh->points[i].local.z});
  for (int f = 0; f < mesh->nbFaces; f++)
    s.faces.emplace_back(mesh->faces[f].points, mesh->faces[f].points + mesh->faces[f].nbPoints);
  return s;
}

// The elements of a list in order.
template <typename T>
std::vector<T *> elementsOf(listDef *list) {
  std::vector<T *> out;
  for (listDef *n = list; n; n = n->next) out.push_back((T *)n->element);
  return out;
}

// A writable copy of text with the zero byte the text readers want after it.
inline std::vector<char> textOf(const std::string &text) {
  std::vector<char> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// Runs read on every prefix of bytes (the whole included): it must neither
// crash nor hang under the sanitizers, and frees what it made itself.
inline void forEveryPrefix(const std::string &bytes, const std::function<void(const std::string &)> &read) {
  for (size_t n = 0; n <= bytes.size(); n++) read(bytes.substr(0, n));
}

// A unit cube written to path by a writer of mesh lists: its result.
inline int saveUnitCube(int (*save)(const char *path, listDef *meshes, listDef *names), const std::string &path) {
  listDef *meshes = nullptr;
  addElem(&meshes, unitCube());
  int result = save(path.c_str(), meshes, nullptr);
  xchgFreeMeshes(&meshes);
  return result;
}

// "assimp info" of a file: the value printed after "label:" (-1 when absent
// or when assimp failed).
inline long assimpCount(const std::string &path, const std::string &label, bool raw = false) {
  int status = 0;
  std::string out =
      testsupport::runOutput("assimp info " + testsupport::shellQuote(path) + (raw ? " --raw" : "") + " 2>&1", &status);
  if (status != 0) return -1;
  size_t at = out.find(label + ":");
  if (at == std::string::npos) return -1;
  return strtol(out.c_str() + at + label.size() + 1, nullptr, 10);
}

// A Mesh3dTest that also owns a temporary folder.
class MeshFileTest : public Mesh3dTest {
 protected:
  testsupport::TempDir dir;
  std::string file(const std::string &name) { return dir.file(name); }
};
