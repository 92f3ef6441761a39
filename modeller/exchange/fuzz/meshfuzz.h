// What the mesh reader fuzz targets share: the bytes as a text with its
// zero byte, and the check that every corner of a read mesh is a vertex.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "3d.h"

inline std::vector<char> fuzzText(const uint8_t *data, size_t size) {
  std::vector<char> text(size + 1, 0);
  if (size) memcpy(text.data(), data, size);
  return text;
}

inline void fuzzCheckMesh(const obj3dDef *mesh) {
  for (int f = 0; f < mesh->nbFaces; f++) {
    const face3dDef *face = &mesh->faces[f];
    for (int k = 0; k < face->nbPoints; k++)
      if (face->points[k] < 0 || face->points[k] >= mesh->nbPoints) __builtin_trap();
    for (int k = 0; face->normals && k < face->nbPoints; k++)
      if (face->normals[k] < 0 || face->normals[k] >= mesh->nbNormals) __builtin_trap();
    if (face->texture >= mesh->nbTextures) __builtin_trap();
  }
}
