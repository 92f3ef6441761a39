// What the 3DS tests share: chunk bytes built by hand, and a small scene
// (a textured grid, a box with a plain material, a light, a camera) to
// export.
#pragma once
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "3ds3d.h"
#include "edit3d.h"
#include "meshfile_fixture.h"
#include "midmap.h"
#include "raster.h"
#include "zkmem.h"

inline std::string le16(unsigned v) { return std::string{char(v & 255), char(v >> 8 & 255)}; }
inline std::string le32(uint32_t v) {
  return std::string{char(v & 255), char(v >> 8 & 255), char(v >> 16 & 255), char(v >> 24 & 255)};
}
inline std::string f32(float f) {
  uint32_t bits;
  memcpy(&bits, &f, 4);
  return le32(bits);
}
inline std::string cstr(const std::string &s) { return s + std::string(1, '\0'); }
// A chunk: id, length counting the header, payload.
inline std::string chunk(unsigned id, const std::string &payload) {
  return le16(id) + le32(uint32_t(6 + payload.size())) + payload;
}

// A scene to export; the meshes own what they point at.
struct Scene3ds {
  rawMaterialDef skin{}, stone{};
  std::vector<obj3dDef *> meshes;
  modelerLightDef light{};
  modelerCameraDef camera{};
  listDef *meshList = nullptr, *nameList = nullptr, *lights = nullptr, *cameras = nullptr;

  // A grid of 2 x 1 quads in z = 0 textured with a 5 x 3 map (corner (x, y)
  // at texel (2x, 2y)), and the unit cube moved to (3, 0, 0) in "stone".
  Scene3ds() {
    skin = defaultMat;
    skin.name = (char *)"skin";
    stone = defaultMat;
    stone.name = (char *)"stone";
    const unsigned char amb[3] = {10, 20, 30}, dif[3] = {204, 100, 0};
    memcpy(stone.ambientColor, amb, 3);
    memcpy(stone.diffuseColor, dif, 3);
    stone.shininess = 37;
    stone.transparency = 128;
    obj3dDef *grid =
        meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, {{0, 1, 4, 3}, {1, 2, 5, 4}});
    rasterDef *raster = newRaster(5, 3, 0x336699);
    grid->nbTextures = 1;
    grid->textures = (midmapDef **)gMalloc(sizeof(midmapDef *));
    grid->textures[0] = newMidmap(raster, MIDMAP_RASTER);
    freeRaster(raster);
    for (int f = 0; f < grid->nbFaces; f++) {
      face3dDef *face = &grid->faces[f];
      face->material = &skin;
      face->texture = 0;
      face->texturePos = (texturePosDef *)gMalloc(4 * sizeof(texturePosDef));
      for (int k = 0; k < 4; k++) {
        const vector3d &p = grid->points[face->points[k]].local;
        face->texturePos[k] = {int(2 * p.x), int(2 * p.y)};
      }
    }
    initSegObj3d(grid, nullptr);
    obj3dDef *box = unitCube();
    for (int v = 0; v < box->nbPoints; v++) box->points[v].local.x += 3;
    for (int f = 0; f < box->nbFaces; f++) box->faces[f].material = &stone;
    initObj3d(box);
    initSegObj3d(box, nullptr);
    meshes = {grid, box};
    addElemAtEnd(&meshList, grid);
    addElemAtEnd(&nameList, (void *)"grid");
    addElemAtEnd(&meshList, box);
    addElemAtEnd(&nameList, (void *)"box");
    light.name = (char *)"sun";
    light.lightDef.intensity = 2.0f;
    light.lightDef.red = 255;
    light.lightDef.green = 128;
    light.lightDef.position.local = {1, 2, 3};
    addElem(&lights, &light);
    camera.name = (char *)"cam";
    camera.fov = 60;
    camera.cameraDef.position.local = {0, -5, 1};
    addElem(&cameras, &camera);
  }
  ~Scene3ds() {
    freeList(&meshList);
    freeList(&nameList);
    freeList(&lights);
    freeList(&cameras);
    freeMidmap(meshes[0]->textures[0]);
    for (obj3dDef *m : meshes) freeObj3d(m);
  }
};
