// The ray tracer's show scene, shared by its test and its benchmark: a
// smooth sphere over a checkered floor grid, a mirror panel behind them, two
// white point lights and a camera looking down at the sphere. Sizes are
// chosen by the caller; the benchmark's counts make exactly 10,000
// triangles. Also the meshes the scene is made of, usable alone.
#pragma once
#include <math.h>
#include <string.h>

#include <vector>

#include "3d.h"
#include "midmap.h"
#include "raytrace.h"
#include "zkmem.h"

// A mesh of the given corners per face (all faces as given), with the
// vertex normals and texture positions when given (one per vertex, used by
// every corner at that vertex), face planes and bounding sphere computed.
inline obj3dDef *traceMesh(const std::vector<vector3d> &points, const std::vector<std::vector<int>> &faces,
                           const std::vector<vector3d> &normals = {}, const std::vector<texturePosDef> &uv = {}) {
  obj3dDef *o = (obj3dDef *)gMalloc(sizeof(obj3dDef));
  memset(o, 0, sizeof *o);
  o->nbPoints = (int)points.size();
  o->points = (point3dDef *)gMalloc(o->nbPoints * (int)sizeof(point3dDef));
  memset(o->points, 0, points.size() * sizeof(point3dDef));
  for (size_t i = 0; i < points.size(); i++) o->points[i].local = points[i];
  if (!normals.empty()) {
    o->nbNormals = (int)normals.size();
    o->normals = (point3dDef *)gMalloc(o->nbNormals * (int)sizeof(point3dDef));
    memset(o->normals, 0, normals.size() * sizeof(point3dDef));
    for (size_t i = 0; i < normals.size(); i++) o->normals[i].local = normals[i];
  }
  o->nbFaces = (int)faces.size();
  o->faces = newFace3d(o->nbFaces);
  for (size_t f = 0; f < faces.size(); f++) {
    face3dDef *face = &o->faces[f];
    face->nbPoints = (int)faces[f].size();
    face->points = (int *)gMalloc(face->nbPoints * (int)sizeof(int));
    for (int k = 0; k < face->nbPoints; k++) face->points[k] = faces[f][k];
    if (!normals.empty()) {
      face->normals = (int *)gMalloc(face->nbPoints * (int)sizeof(int));
      for (int k = 0; k < face->nbPoints; k++) face->normals[k] = faces[f][k];
    }
    if (!uv.empty()) {
      face->texture = 0;
      face->texturePos = (texturePosDef *)gMalloc(face->nbPoints * (int)sizeof(texturePosDef));
      for (int k = 0; k < face->nbPoints; k++) face->texturePos[k] = uv[faces[f][k]];
    }
  }
  initObj3d(o);
  return o;
}

// A square grid of cols x rows cells (two triangles each) in the plane
// y = height, centred on the origin, facing +y; texture positions spread
// the map once over the whole grid when a map is given.
inline obj3dDef *traceGrid(int cols, int rows, float size, float height, midmapDef *map) {
  std::vector<vector3d> points;
  std::vector<texturePosDef> uv;
  for (int j = 0; j <= rows; j++)
    for (int i = 0; i <= cols; i++) {
      points.push_back({size * ((float)i / cols - 0.5f), height, size * ((float)j / rows - 0.5f)});
      if (map) uv.push_back({i * (map->width - 1) / cols, j * (map->height - 1) / rows});
    }
  std::vector<std::vector<int>> faces;
  auto at = [&](int i, int j) { return j * (cols + 1) + i; };
  for (int j = 0; j < rows; j++)
    for (int i = 0; i < cols; i++) {
      faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
      faces.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  obj3dDef *o = traceMesh(points, faces, {}, uv);
  if (map) {
    o->nbTextures = 1;
    o->textures = (midmapDef **)gMalloc((int)sizeof(midmapDef *));
    o->textures[0] = map;
  }
  return o;
}

// A UV sphere of triangles with smooth vertex normals: 2 x slices x
// (stacks - 1) faces, facing outwards.
inline obj3dDef *traceSphere(vector3d centre, float r, int slices, int stacks) {
  std::vector<vector3d> points, normals;
  auto add = [&](double theta, double phi) {
    vector3d n = {float(sin(theta) * cos(phi)), float(cos(theta)), float(sin(theta) * sin(phi))};
    normals.push_back(n);
    points.push_back({centre.x + r * n.x, centre.y + r * n.y, centre.z + r * n.z});
  };
  add(0, 0);
  for (int i = 1; i < stacks; i++)
    for (int j = 0; j < slices; j++) add(M_PI * i / stacks, 2 * M_PI * j / slices);
  add(M_PI, 0);
  int bottom = (int)points.size() - 1;
  auto at = [&](int i, int j) { return 1 + (i - 1) * slices + (j % slices); };
  std::vector<std::vector<int>> faces;
  for (int j = 0; j < slices; j++) faces.push_back({0, at(1, j + 1), at(1, j)});
  for (int i = 1; i + 1 < stacks; i++)
    for (int j = 0; j < slices; j++) {
      faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
      faces.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  for (int j = 0; j < slices; j++) faces.push_back({bottom, at(stacks - 1, j), at(stacks - 1, j + 1)});
  return traceMesh(points, faces, normals);
}

// A vertical panel in the plane z = depth facing -z, cols x rows cells of
// two triangles, spanning x in [-w/2, w/2] and y in [bottom, bottom + h].
inline obj3dDef *tracePanel(int cols, int rows, float w, float h, float bottom, float depth) {
  std::vector<vector3d> points;
  for (int j = 0; j <= rows; j++)
    for (int i = 0; i <= cols; i++) points.push_back({w * ((float)i / cols - 0.5f), bottom + h * j / rows, depth});
  std::vector<std::vector<int>> faces;
  auto at = [&](int i, int j) { return j * (cols + 1) + i; };
  for (int j = 0; j < rows; j++)
    for (int i = 0; i < cols; i++) {
      faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
      faces.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  return traceMesh(points, faces);
}

inline void setMaterial(obj3dDef *o, rawMaterialDef *m) {
  for (int f = 0; f < o->nbFaces; f++) o->faces[f].material = m;
}

inline rawMaterialDef material(unsigned char ambient, const unsigned char diffuse[3], unsigned char specular,
                               unsigned char shininess, unsigned char reflexivity, unsigned char transparency) {
  rawMaterialDef m = defaultMat;
  for (int c = 0; c < 3; c++) {
    m.ambientColor[c] = (unsigned char)(ambient * diffuse[c] / 255);
    m.diffuseColor[c] = diffuse[c];
    m.specularColor[c] = specular;
  }
  m.shininess = shininess;
  m.reflexivity = reflexivity;
  m.transparency = transparency;
  return m;
}

inline light3dDef pointLight(float x, float y, float z, float intensity) {
  light3dDef l;
  memset(&l, 0, sizeof l);
  l.position.local = {x, y, z};
  l.intensity = intensity;
  l.red = l.green = l.blue = 255;
  l.fallOffStart = l.fallOffEnd = -1;
  return l;
}

// The show scene: grid cells, sphere slices and stacks, mirror cells.
struct ShowScene {
  int gridCols, gridRows, sphereSlices, sphereStacks, mirrorCols, mirrorRows;
  midmapDef *checker = nullptr;
  obj3dDef *floor = nullptr, *ball = nullptr, *mirror = nullptr;
  rawMaterialDef floorMat, ballMat, mirrorMat;
  light3dDef lights[2];
  camera3dDef camera;
  rayTraceDef *job = nullptr;

  ShowScene(int width, int height, int gc, int gr, int ss, int st, int mc, int mr)
      : gridCols(gc), gridRows(gr), sphereSlices(ss), sphereStacks(st), mirrorCols(mc), mirrorRows(mr) {
    rasterDef *image = newRaster(128, 128, 0);
    for (int y = 0; y < 128; y++)
      for (int x = 0; x < 128; x++) image->pixels[y * 128 + x] = ((x / 16 + y / 16) & 1) ? 0xE8E0D0 : 0x305090;
    checker = newMidmap(image, MIDMAP_RASTER);
    freeRaster(image);
    static const unsigned char grey[3] = {230, 230, 230}, red[3] = {220, 40, 30};
    static const unsigned char silver[3] = {200, 210, 220};
    floorMat = material(60, grey, 0, 1, 0, 0);
    ballMat = material(50, red, 255, 40, 0, 0);
    mirrorMat = material(20, silver, 128, 60, 200, 0);
    floor = traceGrid(gridCols, gridRows, 8, 0, checker);
    setMaterial(floor, &floorMat);
    ball = traceSphere({0, 1.2f, 0}, 1.2f, sphereSlices, sphereStacks);
    setMaterial(ball, &ballMat);
    mirror = tracePanel(mirrorCols, mirrorRows, 6, 3.5f, 0, 2.5f);
    setMaterial(mirror, &mirrorMat);
    lights[0] = pointLight(-4, 6, -3, 1.0f);
    lights[1] = pointLight(5, 4, -5, 0.6f);
    memset(&camera, 0, sizeof camera);
    camera.position.local = {1.5f, 3.2f, -7.5f};
    vector3d aim = {0, 1.0f, 0}, dir;
    vectorSub(&dir, &aim, &camera.position.local);
    vectorNorm(&dir);
    camera.direction.local = dir;
    vector3d y = {0, 1, 0}, side, up;
    vectorCross(&side, &y, &dir);
    vectorCross(&up, &dir, &side);
    vectorNorm(&up);
    camera.up.local = up;

    job = newRayTrace();
    job->nbObjects = 3;
    job->objects = (obj3dDef **)gMalloc(3 * (int)sizeof(obj3dDef *));
    job->objects[0] = floor;
    job->objects[1] = ball;
    job->objects[2] = mirror;
    job->nbLights = 2;
    job->lights = (light3dDef **)gMalloc(2 * (int)sizeof(light3dDef *));
    job->lights[0] = &lights[0];
    job->lights[1] = &lights[1];
    job->camera = &camera;
    job->focal = 1.2f;
    job->maxDepth = 5;
    job->backgroundMode = RAY_BACKGROUND_COLOR;
    job->backgroundColor = 0x6080B0;
    job->raster = newRaster(width, height, 0);
    job->progress = rayEmptyFunc;
  }
  ~ShowScene() {
    freeRayTrace(job);
    freeObj3d(floor);
    freeObj3d(ball);
    freeObj3d(mirror);
    freeMidmap(checker);
  }
  ShowScene(const ShowScene &) = delete;
  ShowScene &operator=(const ShowScene &) = delete;
};
