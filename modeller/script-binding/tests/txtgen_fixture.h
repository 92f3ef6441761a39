// Helpers of the generated-texture tests: the port's program entry, chunk bytes to and from streams,
// small meshes, and a typed parameter list holding one value of each kind.
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "3d.h"
#include "structs.h"
#include "zkmem.h"

// The port layer's program entry, which these tests never start (each
// test program includes this header once).
int mainApp(int, char **) { return 0; }

// Bytes written by a chunk writer.
template <typename Write>
inline std::string chunkBytes(Write write) {
  FILE *f = tmpfile();
  EXPECT_EQ(write(f), 1);
  fflush(f);
  std::string out((size_t)ftell(f), '\0');
  rewind(f);
  EXPECT_EQ(fread(&out[0], 1, out.size(), f), out.size());
  fclose(f);
  return out;
}

// A stream holding the bytes with the chunk's header read: at the payload.
inline FILE *payloadOf(const std::string &bytes, chunkDef *header) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  EXPECT_EQ(readChunkHeader(f, header), 1);
  return f;
}

inline uint32_t bigAt(const std::string &bytes, size_t at) {
  return getBigUint32((const unsigned char *)bytes.data() + at);
}

inline obj3dDef *meshOf(const std::vector<vector3d> &points, const std::vector<std::vector<int>> &faces) {
  obj3dDef *o = (obj3dDef *)gMalloc(sizeof(obj3dDef));
  memset(o, 0, sizeof *o);
  o->nbPoints = (int)points.size();
  o->points = (point3dDef *)gMalloc(o->nbPoints * (int)sizeof(point3dDef));
  memset(o->points, 0, points.size() * sizeof(point3dDef));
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

// Frees the mesh with the chains of its texture table.
inline void freeMeshAndTextures(obj3dDef *o) {
  for (int i = 0; i < o->nbTextures; i++) freeMidmap(o->textures[i]);
  if (o->textures) gFree(o->textures);
  o->textures = NULL;
  o->nbTextures = 0;
  freeObj3d(o);
}

// One value of every kind, with options on the choice and the combo.
inline valueStructDef *everyKindList() {
  valueStructDef *list = newValueStruct("Every kind");
  valueStructAdd(list, VALUE_BOOL, "bool")->intValue = 1;
  displayValueDef *i = valueStructAdd(list, VALUE_INT, "int");
  i->intValue = -42;
  i->limits = VALUE_LIMIT_MIN | VALUE_LIMIT_MAX;
  i->maximum = 100;
  valueStructAdd(list, VALUE_FLOAT, "float")->floatValue = 2.5f;
  valueStructAdd(list, VALUE_STRING, "text")->textValue = gStrdup("hello");
  displayValueDef *choice = valueStructAdd(list, VALUE_CHOICE, "choice");
  choice->intValue = 2;
  for (const char *o : {"x", "y", "z"}) displayValueAddOption(choice, o);
  displayValueDef *combo = valueStructAdd(list, VALUE_COMBO, "combo");
  combo->intValue = 1;
  for (const char *o : {"one", ""}) displayValueAddOption(combo, o);
  valueStructAdd(list, VALUE_COLOR, "colour")->color = 0x123456;
  displayValueDef *palette = valueStructAdd(list, VALUE_PALETTE, "palette");
  palette->palette = newPaletteObj();
  palette->palette->colors[0].color = 0xFF0000;
  valueStructAdd(list, VALUE_MPALETTE, "mono")->mPalette = newMPaletteObj();
  displayValueDef *vector = valueStructAdd(list, VALUE_VECTOR, "vector");
  vector->vector = {1.5f, -2, 3};
  return list;
}
