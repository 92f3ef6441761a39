/* The renderer's state, its targets and scene lists, and the render loops:
   sphere culling, transform and projection of the visible objects, then the
   canvas painter (faces sorted back to front) or the raster pass (object
   order against the depth buffer). */
#include <math.h>
#include <string.h>

#include <algorithm>
#include <functional>

#include "3dface.h"
#include "3dproject.h"
#include "3drender.h"
#include "fixed.h"
#include "zkmem.h"
#include "zksys.h"

lib3dDef lib3d;

#define OBJECTS_STEP 32
#define LIGHTS_STEP 8
#define DRAW_FACES_STEP 512

typedef draw3dFaceFunc (*chooseFunc)(face3dDef *face);

/* Grows a tracked array from count to count + step elements of size. */
static void *growArray(void *array, int count, int step, int size) {
  void *grown = gMallocArray((count + step), size);
  if (count > 0) memcpy(grown, array, (size_t)count * size);
  if (array) gFree(array);
  return grown;
}

lib3dDef *lib3dInit(canvasDef *canvas) {
  lib3d.fogStart = lib3d.fogEnd = 1024.0f;
  lib3dSetCanvas(canvas);
  lib3d.fov = 256.0f;
  lib3d.isoScale = 5.0f;
  lib3d.tmpCanvas = newCanvas(16, 16);
  matrixSetUnit(&lib3d.worldToView);
  lib3d.nbObjects = 0;
  lib3d.maxObjects = OBJECTS_STEP;
  lib3d.objects = (lib3dObjectDef *)gMallocArray(OBJECTS_STEP, sizeof(lib3dObjectDef));
  lib3d.nbLights = 0;
  lib3d.maxLights = LIGHTS_STEP;
  lib3d.lights = (light3dDef *)gMallocArray(LIGHTS_STEP, sizeof(light3dDef));
  lib3d.nbDrawFaces = lib3d.maxDrawFaces = 0;
  lib3d.drawFaces = NULL;
  lib3d.drawOrder = NULL;
  obj3dAllocDrawFace();
  lib3d.zBuffer = NULL;
  lib3d.zBufferSize = lib3d.zBufferMax = 0;
  return &lib3d;
}

void lib3dClean(void) {
  if (lib3d.tmpCanvas) freeCanvas(lib3d.tmpCanvas);
  gFreeAny(lib3d.objects);
  gFreeAny(lib3d.lights);
  gFreeAny(lib3d.drawFaces);
  gFreeAny(lib3d.drawOrder);
  gFreeAny(lib3d.zBuffer);
  gFreeAny(lib3d.clipPoints);
  gFreeAny(lib3d.clipWork);
  gFreeAny(lib3d.leftEdges);
  gFreeAny(lib3d.rightEdges);
  lib3d = lib3dDef();
}

/* Fog distances are held where depth x 4096 still fits an int. */
static float depthLimit(float d) {
  if (d != d || d > LIB3D_MAX_DEPTH) return LIB3D_MAX_DEPTH;
  return d < -LIB3D_MAX_DEPTH ? -LIB3D_MAX_DEPTH : d;
}

void lib3dSetFog(float start, float end) {
  lib3d.fogStart = depthLimit(start);
  lib3d.fogEnd = depthLimit(end);
}

/* Centre, bounds and edge tables for a target of width x height. */
static void setTargetSize(int width, int height) {
  lib3d.centerX = (float)(width / 2);
  lib3d.centerY = (float)(height / 2);
  lib3d.maxX = (float)(width - 1);
  lib3d.maxY = (float)(height - 1);
  if (height > lib3d.maxEdges) {
    int bytes = height * (int)sizeof(edge3dDef);
    gFreeAny(lib3d.leftEdges);
    gFreeAny(lib3d.rightEdges);
    lib3d.leftEdges = (edge3dDef *)gMalloc(bytes);
    lib3d.rightEdges = (edge3dDef *)gMalloc(bytes);
    memset(lib3d.leftEdges, 0, bytes);
    memset(lib3d.rightEdges, 0, bytes);
    lib3d.maxEdges = height;
  }
}

void lib3dSetCanvas(canvasDef *canvas) {
  if (canvas)
    setTargetSize(canvas->width, canvas->height);
  else
    lib3d.centerX = lib3d.centerY = lib3d.maxX = lib3d.maxY = 0.0f;
  lib3d.canvas = canvas;
}

void lib3dSetRaster(rasterDef *raster) {
  if (raster) {
    setTargetSize(raster->width, raster->height);
    int count = raster->width * raster->height;
    if (count > lib3d.zBufferMax) {
      gFreeAny(lib3d.zBuffer);
      lib3d.zBuffer = (int *)gMallocArray(count, sizeof(int));
      lib3d.zBufferMax = count;
    }
    lib3d.zBufferSize = count;
  } else {
    lib3d.centerX = lib3d.centerY = lib3d.maxX = lib3d.maxY = 0.0f;
  }
  lib3d.raster = raster;
}

canvasDef *lib3dGetCanvas(void) { return lib3d.canvas; }
void lib3dSetWorldToView(const matrix3d *m) { matrixCopy(&lib3d.worldToView, m); }
float lib3dGetFov(void) { return lib3d.fov; }
void lib3dSetFov(float fov) { lib3d.fov = fov; }
float lib3dGetIsoScale(void) { return lib3d.isoScale; }
void lib3dSetIsoScale(float scale) { lib3d.isoScale = scale; }

light3dDef *lib3dCameraLight(void) {
  static light3dDef light;
  light = light3dDef();
  light.intensity = 1.0f;
  light.red = light.green = light.blue = 255;
  return &light;
}

void lib3dAddObject(obj3dDef *object, const matrix3d *localToWorld) {
  if (!object) return;
  if (lib3d.nbObjects >= lib3d.maxObjects) {
    lib3d.objects =
        (lib3dObjectDef *)growArray(lib3d.objects, lib3d.maxObjects, OBJECTS_STEP, (int)sizeof(lib3dObjectDef));
    lib3d.maxObjects += OBJECTS_STEP;
  }
  lib3dObjectDef *entry = &lib3d.objects[lib3d.nbObjects++];
  entry->object = object;
  matrixCopy(&entry->localToWorld, localToWorld ? localToWorld : &matrixUnit);
  entry->visible = 0;
}

void lib3dRemoveObjects(void) { lib3d.nbObjects = 0; }

void lib3dAddLight(const light3dDef *light) {
  if (!light) return;
  if (lib3d.nbLights >= lib3d.maxLights) {
    lib3d.lights = (light3dDef *)growArray(lib3d.lights, lib3d.maxLights, LIGHTS_STEP, (int)sizeof(light3dDef));
    lib3d.maxLights += LIGHTS_STEP;
  }
  lib3d.lights[lib3d.nbLights++] = *light;
}

void lib3dRemoveLights(void) { lib3d.nbLights = 0; }

/* Face-rasteriser choice. */

draw3dFaceFunc face3dChooseDrawFunc(const face3dDef *face, int bytesPerPixel) {
  int mode = face->material && face->material->noShading ? 0 : face->normals ? 2 : 1;
  /* A texture index without texture positions is no texture. */
  if (face->texture >= 0 && face->texturePos) mode += 3;
  return bytesPerPixel == 4 ? draw3dFaceFuncListRgb[mode] : draw3dFaceFuncList[mode];
}

static draw3dFaceFunc face3dDrawFace(face3dDef *face) { return face3dChooseDrawFunc(face, 1); }
static draw3dFaceFunc face3dDrawFlat(face3dDef *) { return draw3dFaceFlat; }
static draw3dFaceFunc face3dDrawBorder(face3dDef *) { return draw3dFaceBorder; }
static draw3dFaceFunc face3dDrawFaceRgb(face3dDef *face) { return face3dChooseDrawFunc(face, 4); }
static draw3dFaceFunc face3dDrawFlatRgb(face3dDef *) { return draw3dFaceFlatRgb; }
static draw3dFaceFunc face3dDrawBorderRgb(face3dDef *) { return draw3dFaceBorderRgb; }
static draw3dFaceFunc face3dDrawCartoonRgb(face3dDef *) { return draw3dFaceCartoonRgb; }

void obj3dSetDrawFuncs(obj3dDef *object, int bytesPerPixel) {
  if (!object) return;
  for (int i = 0; i < object->nbFaces; i++)
    object->faces[i].drawFunc = face3dChooseDrawFunc(&object->faces[i], bytesPerPixel);
}

static int funcIndex(draw3dFaceFunc func, const draw3dFaceFunc *table) {
  for (int i = 0; i < DRAW3D_FACE_MODES; i++)
    if (table[i] == func) return i;
  return -1;
}

void obj3dSwitchDrawFuncs(obj3dDef *object, int bytesPerPixel) {
  if (!object) return;
  int toRgb = bytesPerPixel == 4;
  const draw3dFaceFunc *from = toRgb ? draw3dFaceFuncList : draw3dFaceFuncListRgb;
  const draw3dFaceFunc *to = toRgb ? draw3dFaceFuncListRgb : draw3dFaceFuncList;
  for (int i = 0; i < object->nbFaces; i++) {
    face3dDef *face = &object->faces[i];
    /* A face already drawn for the target keeps its function: switching to
       the same target twice must not flatten every shaded face. */
    if (funcIndex(face->drawFunc, to) >= 0) continue;
    int mode = funcIndex(face->drawFunc, from);
    face->drawFunc = mode >= 0 ? to[mode] : toRgb ? draw3dFaceFlatRgb : draw3dFaceFlat;
  }
}

/* Draw records. */

float zsortFace3d(const face3dDef *face, const point3dDef *vertices) {
  if (face->nbPoints <= 0) return 0.0f;
  float sum = 0.0f;
  for (int i = 0; i < face->nbPoints; i++) sum += vertices[face->points[i]].view.z;
  return sum / (float)face->nbPoints;
}

/* Grows the pool (and its sort keys) to size records. */
static void growDrawFaces(int size) {
  lib3d.drawFaces = (drawFace3dDef *)growArray(lib3d.drawFaces, lib3d.maxDrawFaces, size - lib3d.maxDrawFaces,
                                               (int)sizeof(drawFace3dDef));
  gFreeAny(lib3d.drawOrder);
  lib3d.drawOrder = (uint64_t *)gMallocArray(size, sizeof(uint64_t));
  lib3d.maxDrawFaces = size;
}

drawFace3dDef *obj3dAllocDrawFace(void) {
  growDrawFaces(lib3d.maxDrawFaces + DRAW_FACES_STEP);
  return lib3d.drawFaces;
}

/* Room for n records at once: the size that growing by 512 whenever the
   pool fills would reach, without copying the pool at every step. */
static void reserveDrawFaces(int n) {
  if (n >= lib3d.maxDrawFaces) growDrawFaces((n / DRAW_FACES_STEP + 1) * DRAW_FACES_STEP);
}

int countDrawFace3d(void) { return lib3d.nbDrawFaces; }

/* Appends a draw record for the face (room reserved beforehand). */
static void addDrawFace(face3dDef *face, obj3dDef *object, draw3dFaceFunc func) {
  drawFace3dDef *record = &lib3d.drawFaces[lib3d.nbDrawFaces++];
  record->face = face;
  record->object = object;
  record->drawFunc = func;
  record->depth = zsortFace3d(face, object->points);
  time3d.nbPolygons++;
}

/* An unsigned key that orders floats as their values: equal depths (0 and
   -0 too) get equal keys; a depth that is not a number sorts below all. */
static inline uint32_t depthKey(float depth) {
  if (depth != depth) return 0;
  depth += 0.0f;
  uint32_t bits;
  memcpy(&bits, &depth, sizeof bits);
  return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

/* Sorts the records into painter's order: decreasing depth, and among
   equal depths the later record first. */
static void sortPainter(void) {
  int n = lib3d.nbDrawFaces;
  uint64_t *order = lib3d.drawOrder;
  for (int i = 0; i < n; i++) order[i] = ((uint64_t)depthKey(lib3d.drawFaces[i].depth) << 32) | (uint32_t)i;
  std::sort(order, order + n, std::greater<uint64_t>());
}

/* Faces come in depth order, scattered over memory: fetch records, faces
   and corner positions a few faces ahead of the rasteriser. */
static void drawSorted(void) {
  int n = lib3d.nbDrawFaces;
  const uint64_t *order = lib3d.drawOrder;
  drawFace3dDef *records = lib3d.drawFaces;
  for (int i = 0; i < n; i++) {
    /* Each step needs what the step before it fetched. */
    if (i + 24 < n) __builtin_prefetch(&records[(uint32_t)order[i + 24]]);
    if (i + 16 < n) __builtin_prefetch(records[(uint32_t)order[i + 16]].face);
    if (i + 12 < n) {
      const face3dDef *face = records[(uint32_t)order[i + 12]].face;
      __builtin_prefetch(face->points);
      if (face->normals) __builtin_prefetch(face->normals);
    }
    if (i + 8 < n) {
      const drawFace3dDef *ahead = &records[(uint32_t)order[i + 8]];
      const face3dDef *face = ahead->face;
      const obj3dDef *object = ahead->object;
      for (int k = 0; k < face->nbPoints && k < 4; k++) {
        if ((unsigned)face->points[k] < (unsigned)object->nbPoints)
          __builtin_prefetch(&object->points[face->points[k]].view);
        if (face->normals && (unsigned)face->normals[k] < (unsigned)object->nbNormals)
          __builtin_prefetch(&object->normals[face->normals[k]].view);
      }
    }
    drawFace3dDef *record = &records[(uint32_t)order[i]];
    if (record->drawFunc) record->drawFunc(record->face, record->object);
  }
}

/* Sorts the records collected since start and draws them: the collection
   and the sort are timed as sort, the drawing as totalDraw. */
static void paintSorted(int start) {
  sortPainter();
  time3d.sort += time3dSince(start);
  start = getTime();
  drawSorted();
  time3d.totalDraw += time3dSince(start);
}

/* Render loops. */

/* Bounding-sphere test of one entry, its local-to-view matrix computed; the
   iso mode tests the parallel projection. */
static int entryVisible(lib3dObjectDef *entry) {
  obj3dDef *object = entry->object;
  matrix4x4Mul(&entry->localToView, &entry->localToWorld, &lib3d.worldToView);
  int spheres = object->nbSpheres > 3 ? 3 : object->nbSpheres;
  /* An object without a sphere cannot be culled. */
  int visible = 1;
  for (int i = 0; i < spheres; i++) {
    point3dDef *centre = &object->sphereCentres[i];
    pointLVTransform(centre, &entry->localToView);
    const vector3d *c = &centre->view;
    if (lib3d.isoMode) {
      /* A parallel projection: scaled, not divided by the depth. */
      float e = lib3d.isoScale, r = e * object->sphereRadii[i];
      float sx = e * c->x + lib3d.centerX, sy = lib3d.centerY - e * c->y;
      visible = !(sx + r < 0.0f || sx - r > lib3d.maxX || sy + r < 0.0f || sy - r > lib3d.maxY ||
                  c->z - object->sphereRadii[i] > lib3d.fogEnd);
      continue;
    }
    if (c->z == 0.0f) {
      visible = 1;
      continue;
    }
    float e = lib3d.fov / c->z;
    float sx = e * c->x + lib3d.centerX, sy = lib3d.centerY - e * c->y;
    float r = e * object->sphereRadii[i], len = vectorLen(c);
    visible = !(sx + r < 0.0f || sx - r > lib3d.maxX || sy + r < 0.0f || sy - r > lib3d.maxY || len + r < 1.0f ||
                len - r > lib3d.fogEnd);
  }
  return visible;
}

/* Culls, lights and projects; returns the number of visible entries. */
static int prepareFrame(void) {
  for (int i = 0; i < lib3d.nbObjects; i++) lib3d.objects[i].visible = entryVisible(&lib3d.objects[i]);
  for (int i = 0; i < lib3d.nbLights; i++) {
    light3dDef *light = &lib3d.lights[i];
    pointLVTransform(&light->position, &lib3d.worldToView);
    if (light->spot) vectorLVTransform(&light->direction, &lib3d.worldToView);
  }
  /* Only the first light lights the scene. */
  light3dDef *light = lib3d.nbLights > 0 ? &lib3d.lights[0] : lib3dCameraLight();
  int count = 0;
  for (int i = 0; i < lib3d.nbObjects; i++) {
    lib3dObjectDef *entry = &lib3d.objects[i];
    if (!entry->visible) continue;
    count++;
    object3dToView(entry->object, &entry->localToView);
    if (lib3d.isoMode)
      projectIsoObject3d(entry->object, light);
    else
      projectObject3d(entry->object, light);
  }
  return count;
}

static int lib3dProcessLoop(chooseFunc choose) {
  if (!lib3d.canvas) {
    lib3d.nbObjects = 0;
    return 0;
  }
  int count = prepareFrame();
  int start = getTime();
  lib3d.nbDrawFaces = 0;
  int faces = 0;
  for (int pass = 0; pass < 2; pass++) {
    if (pass) reserveDrawFaces(faces);
    for (int i = 0; i < lib3d.nbObjects; i++) {
      lib3dObjectDef *entry = &lib3d.objects[i];
      if (!entry->visible) continue;
      obj3dDef *object = entry->object;
      for (int f = 0; f < object->nbFaces; f++) {
        face3dDef *face = &object->faces[f];
        if (!face->visible || face->hidden) continue;
        if (pass)
          addDrawFace(face, object, choose(face));
        else
          faces++;
      }
    }
  }
  lib3d.nbObjects = 0;
  if (lib3d.nbDrawFaces == 0) {
    time3d.sort += time3dSince(start);
    return 0;
  }
  paintSorted(start);
  return count;
}

static void clearZBuffer(void) {
  int z = floatToFixed(depthLimit(lib3d.fogEnd));
  int *p = lib3d.zBuffer;
  for (int i = 0; i < lib3d.zBufferSize; i++) p[i] = z;
}

/* Silhouettes: edges between a visible and a hidden face, and border edges
   of visible faces. */
static void drawSilhouettes(int color) {
  for (int i = 0; i < lib3d.nbObjects; i++) {
    lib3dObjectDef *entry = &lib3d.objects[i];
    if (!entry->visible) continue;
    obj3dDef *object = entry->object;
    for (int s = 0; s < object->nbSegments; s++) {
      segmentDef *segment = &object->segments[s];
      if (!segment->face1 || !segment->face2) continue;
      if (segment->face1->visible != segment->face2->visible ||
          (segment->face1 == segment->face2 && segment->face1->visible))
        draw3dEdgeRgb(segment, object, color);
    }
  }
}

static int lib3dProcessLoopRgb(chooseFunc choose, int silhouettes, int color) {
  if (!lib3d.raster) {
    lib3d.nbObjects = 0;
    return 0;
  }
  int count = prepareFrame();
  int start = getTime();
  lib3d.nbDrawFaces = 0;
  for (int i = 0; i < lib3d.nbObjects; i++) {
    lib3dObjectDef *entry = &lib3d.objects[i];
    if (!entry->visible) continue;
    obj3dDef *object = entry->object;
    for (int f = 0; f < object->nbFaces; f++) {
      face3dDef *face = &object->faces[f];
      if (!face->visible || face->hidden) continue;
      choose(face)(face, object);
      lib3d.nbDrawFaces++;
    }
  }
  time3d.totalDraw += time3dSince(start);
  if (silhouettes) drawSilhouettes(color);
  lib3d.nbObjects = 0;
  return count;
}

int lib3dProcess(void) {
  lib3d.isoMode = 0;
  return lib3dProcessLoop(face3dDrawFace);
}

int lib3dProcessFlat(void) {
  lib3d.isoMode = 0;
  return lib3dProcessLoop(face3dDrawFlat);
}

int lib3dProcessBorder(int back, int outline, int iso) {
  lib3d.borderColor = (unsigned char)back;
  lib3d.borderColor2 = (unsigned char)outline;
  lib3d.isoMode = iso;
  return lib3dProcessLoop(face3dDrawBorder);
}

int lib3dProcessRgb(void) {
  lib3d.isoMode = 0;
  clearZBuffer();
  return lib3dProcessLoopRgb(face3dDrawFaceRgb, 0, 0);
}

int lib3dProcessFlatRgb(void) {
  lib3d.isoMode = 0;
  clearZBuffer();
  return lib3dProcessLoopRgb(face3dDrawFlatRgb, 0, 0);
}

int lib3dProcessBorderRgb(int fill, int outline, int iso) {
  lib3d.borderRgb = fill;
  lib3d.lineRgb = outline;
  lib3d.isoMode = iso;
  return lib3dProcessLoopRgb(face3dDrawBorderRgb, 0, 0);
}

int lib3dProcessCartoonRgb(int edge) {
  lib3d.lineRgb = edge;
  lib3d.isoMode = 0;
  clearZBuffer();
  return lib3dProcessLoopRgb(face3dDrawCartoonRgb, 1, edge);
}

void drawObj3d(canvasDef *canvas, listDef *list) {
  lib3dSetCanvas(canvas);
  if (!canvas) return;
  int start = getTime();
  lib3d.nbDrawFaces = 0;
  int faces = 0;
  for (int pass = 0; pass < 2; pass++) {
    if (pass) reserveDrawFaces(faces);
    for (listDef *node = list; node; node = node->next) {
      obj3dDef *object = (obj3dDef *)node->element;
      for (int f = 0; object && f < object->nbFaces; f++) {
        face3dDef *face = &object->faces[f];
        if (!face->visible) continue;
        if (pass)
          addDrawFace(face, object, face->drawFunc);
        else
          faces++;
      }
    }
  }
  paintSorted(start);
}
