// A one-face object placed directly in screen space, and a fixture holding
// the renderer's state with an 8-bit canvas and a 32-bit raster target, for
// the rasteriser tests: corners are given as pixel positions and a depth,
// so the expected pixels follow from the scan rules alone.
#pragma once
#include <gtest/gtest.h>
#include <string.h>

#include <array>
#include <string>
#include <vector>

#include "3d.h"
#include "3dface.h"
#include "3drender.h"
#include "color.h"
#include "fixed.h"
#include "midmap.h"
#include "zkmem.h"

struct Corner {
  float x, y, z;  // pixel column, pixel row, depth
};

class Face3dTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 16;
  static constexpr unsigned char kCanvasBack = 1;
  static constexpr int kRasterBack = 0x123456;

  canvasDef *canvas = nullptr;
  rasterDef *raster = nullptr;
  obj3dDef *object = nullptr;
  light3dDef light{};

  void SetUp() override {
    initFixed();
    initColorVar();
    lib3dInit(nullptr);
    time3dInit();
    canvas = newCanvas(kSize, kSize);
    memset(canvas->pixels, kCanvasBack, canvas->size);
    raster = newRaster(kSize, kSize, kRasterBack);
    light.intensity = 1.0f;
    light.red = light.green = light.blue = 255;
  }

  void TearDown() override {
    freeObj3d(object);
    lib3dClean();
    freeCanvas(canvas);
    freeRaster(raster);
  }

  void useCanvas() { lib3dSetCanvas(canvas); }
  void useRaster(int depth = 1024 * 4096) {
    lib3dSetRaster(raster);
    for (int i = 0; i < lib3d.zBufferSize; i++) lib3d.zBuffer[i] = depth;
  }

  // One face over the given corners, screen positions turned back into the
  // projected view offsets the rasterisers expect, facing the viewer with a
  // light straight ahead.
  face3dDef *makeFace(const std::vector<Corner> &corners, int width = kSize, int height = kSize) {
    freeObj3d(object);
    object = (obj3dDef *)gMalloc(sizeof(obj3dDef));
    memset(object, 0, sizeof *object);
    int n = (int)corners.size();
    object->nbPoints = n;
    object->points = (point3dDef *)gMalloc(n * (int)sizeof(point3dDef));
    memset(object->points, 0, n * sizeof(point3dDef));
    for (int i = 0; i < n; i++) {
      object->points[i].view.x = corners[i].x - (float)(width / 2);
      object->points[i].view.y = (float)(height / 2) - corners[i].y;
      object->points[i].view.z = corners[i].z;
    }
    object->nbFaces = 1;
    object->faces = newFace3d(1);
    face3dDef *face = &object->faces[0];
    face->nbPoints = n;
    face->points = (int *)gMalloc(n * (int)sizeof(int));
    for (int i = 0; i < n; i++) face->points[i] = i;
    face->normal.view = {0, 0, -1};
    face->normal.local = {0, 0, -1};
    face->light = &light;
    face->fog = 1.0f;
    object->light = &light;
    object->fog = 1.0f;
    object->lightDir.view = {0, 0, -1};
    object->lightDir.local = {0, 0, -1};
    return face;
  }

  // Texture positions for the face's corners and a one-entry texture list.
  void setTexture(face3dDef *face, midmapDef *map, const std::vector<std::pair<int, int>> &pos) {
    face->texture = 0;
    face->texturePos = (texturePosDef *)gMalloc(face->nbPoints * (int)sizeof(texturePosDef));
    for (int i = 0; i < face->nbPoints; i++) face->texturePos[i] = {pos[i].first, pos[i].second};
    if (!object->textures) {
      object->textures = (midmapDef **)gMalloc(2 * (int)sizeof(midmapDef *));
      object->textures[1] = nullptr;
    }
    object->textures[0] = map;
    object->nbTextures = 1;
  }

  // Rows of the canvas as strings: '.' untouched, '#' drawn.
  std::vector<std::string> canvasMask() const {
    std::vector<std::string> rows;
    for (int r = 0; r < canvas->height; r++) {
      std::string s;
      for (int x = 0; x < canvas->width; x++) s += canvas->lines[r][x] == kCanvasBack ? '.' : '#';
      rows.push_back(s);
    }
    return rows;
  }
  std::vector<std::string> rasterMask() const {
    std::vector<std::string> rows;
    for (int r = 0; r < raster->height; r++) {
      std::string s;
      for (int x = 0; x < raster->width; x++) s += raster->pixels[r * raster->width + x] == kRasterBack ? '.' : '#';
      rows.push_back(s);
    }
    return rows;
  }
  int rasterAt(int x, int y) const { return raster->pixels[y * raster->width + x]; }

  // Row 4 after a face at depth 14 (the no-shading rasteriser in the colour
  // 0x010203, columns 1 to 12) and then, over it, a face sloping from depth
  // 10 at column 2 to 18 at column 10, one unit a column, set up by prepare
  // and drawn by draw: 'o' where the level face shows, '#' where the
  // sloping one does with its depth in the depth buffer ('?' without), '.'
  // where neither drew. The sloping face is nearer up to column 5, level
  // with the other at column 6 and behind it from there.
  template <typename Prepare>
  std::string slopeOverLevelFace(draw3dFaceFunc draw, Prepare prepare) {
    static rawMaterialDef level = defaultMat;
    level.diffuseColor[0] = 1;
    level.diffuseColor[1] = 2;
    level.diffuseColor[2] = 3;
    useRaster();
    fillRaster(raster, kRasterBack);
    face3dDef *face = makeFace({{1, 1, 14}, {12, 1, 14}, {12, 8, 14}, {1, 8, 14}});
    face->material = &level;
    draw3dFaceNoShadingRgb(face, object);
    face = makeFace({{2, 2, 10}, {10, 2, 18}, {10, 6, 18}, {2, 6, 10}});
    prepare(face);
    draw(face, object);
    std::string row;
    for (int x = 0; x < raster->width; x++) {
      int pixel = rasterAt(x, 4);
      row += pixel == kRasterBack ? '.' : pixel == 0x010203 ? 'o' : depthAt(x, 4) == (8 + x) * 4096 ? '#' : '?';
    }
    return row;
  }
  std::string slopeOverLevelFace(draw3dFaceFunc draw) {
    return slopeOverLevelFace(draw, [](face3dDef *) {});
  }
  int depthAt(int x, int y) const { return lib3d.zBuffer[y * raster->width + x]; }
};

// Rows of a mask built from inclusive column ranges per row (-1: none).
inline std::vector<std::string> maskOf(int size, const std::vector<std::array<int, 3>> &spans) {
  std::vector<std::string> rows(size, std::string(size, '.'));
  for (const auto &s : spans)
    for (int x = s[1]; x <= s[2]; x++) rows[s[0]][x] = '#';
  return rows;
}
