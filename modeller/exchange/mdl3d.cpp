/* The MDL reader: every table bounds-checked against the file, the bones
   placed parent first, textures turned from palette indexes to rasters, and
   each model's strips and fans into faces. */
#include "mdl3d.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "3dface.h"
#include "csg3d.h"
#include "edit3d.h"
#include "meshxchg.h"
#include "midmap.h"
#include "raster.h"
#include "wholefile.h"
#include "zkmem.h"

enum {
  MDL_HEADER = 212, /* the last field used ends here */
  MDL_BONE = 112,
  MDL_TEXTURE = 80,
  MDL_BODYPART = 76,
  MDL_MODEL = 112,
  MDL_MESH = 20,
  MDL_MAX_SIDE = 4096
};

typedef struct {
  const unsigned char *data;
  size_t size;
  memPoolDef *corners;   /* the faces' corner arrays */
  int64_t texturePixels; /* of all the textures, which every model copies */
  int64_t budget;        /* what the models may still make, counted as their file bytes */
} mdlDataDef;

/* Body parts may all name one model table, so that each part builds the
   same large mesh again (and each model copies every texture): what the
   whole file builds is bounded by its length. A model is counted as the
   bytes its records take in a file, 12 a vertex or normal, 8 a triangle and
   1 a texture pixel, so that a file of distinct models spends at most its
   own length; sixteen times that leaves room for tables and textures named
   by several models, and small files are never short of it. */
static int64_t mdlBudget(size_t size) {
  const int64_t floor = (int64_t)16 << 20;
  return (int64_t)size > floor / 16 ? (int64_t)size * 16 : floor;
}

static int32_t i32(const mdlDataDef *d, size_t at) {
  const unsigned char *p = d->data + at;
  return (int32_t)(p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

static int i16(const mdlDataDef *d, size_t at) { return (int16_t)(d->data[at] | d->data[at + 1] << 8); }

static float f32(const mdlDataDef *d, size_t at) {
  uint32_t bits = (uint32_t)i32(d, at);
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

/* 1 when count records of size bytes from offset lie in the data. */
static int inside(const mdlDataDef *d, int32_t offset, int32_t count, size_t size) {
  return offset >= 0 && count >= 0 && (uint64_t)offset + (uint64_t)count * size <= d->size;
}

/* Radians to whole degrees 0..359. */
static int mdlDegrees(float radians) {
  double degrees = (double)radians * 360.0 / 6.283185307179586;
  if (!(degrees > -1e9 && degrees < 1e9)) return 0;
  int a = (int)degrees % 360;
  return a < 0 ? a + 360 : a;
}

/* The file's bones with their placed matrices. */
typedef struct {
  int count;
  int32_t table;
  matrix3d *world; /* per bone */
} mdlBonesDef;

/* Checks the bone table (parents before their bones, one root first) and
   places every bone: 0 when refused. */
static int mdlBones(const mdlDataDef *d, mdlBonesDef *b) {
  b->count = i32(d, 140);
  b->table = i32(d, 144);
  if (b->count < 1 || b->count > 100000 || !inside(d, b->table, b->count, MDL_BONE)) return 0;
  b->world = (matrix3d *)gMallocArray(b->count, sizeof(matrix3d));
  for (int i = 0; i < b->count; i++) {
    size_t at = (size_t)b->table + (size_t)i * MDL_BONE;
    int32_t parent = i32(d, at + 32);
    if (i == 0 ? parent != -1 : parent < 0 || parent >= i) {
      gFree(b->world);
      return 0;
    }
    matrix3d own;
    matrixSetUnit(&own);
    int rx = mdlDegrees(f32(d, at + 76)), ry = mdlDegrees(f32(d, at + 80)), rz = mdlDegrees(f32(d, at + 84));
    makeRotateMatrix(&own, (360 - rz) % 360, rx, ry);
    own.m[0][3] = f32(d, at + 64);
    own.m[1][3] = f32(d, at + 68);
    own.m[2][3] = f32(d, at + 72);
    if (i == 0)
      b->world[i] = own;
    else
      matrix4x4Mul(&b->world[i], &own, &b->world[parent]); /* own first, then the parent */
  }
  return 1;
}

/* A new skeleton of the file's bones in their placed frames; bones[i] is
   bone i. */
static bone3dDef *mdlSkeleton(const mdlDataDef *d, const mdlBonesDef *b, bone3dDef **bones) {
  /* Each bone's sons are counted first, so that its array is made once at
     its size: grown by one son at a time, a root of many sons cost a copy of
     the whole array per son. */
  int *sons = (int *)gMallocArray(b->count, sizeof(int));
  memset(sons, 0, (size_t)b->count * sizeof(int));
  for (int i = 1; i < b->count; i++) sons[i32(d, (size_t)b->table + (size_t)i * MDL_BONE + 32)]++;
  for (int i = 0; i < b->count; i++) {
    size_t at = (size_t)b->table + (size_t)i * MDL_BONE;
    bone3dDef *bone = (bone3dDef *)gMalloc((int)sizeof(bone3dDef));
    memset(bone, 0, sizeof *bone);
    char name[33];
    memcpy(name, d->data + at, 32);
    name[32] = 0;
    bone->name = gStrdup(name);
    bone->id = i;
    const vector3d a = {0, 1, 0}, c = {0, 0, 1}, dir = {1, 0, 0}, origin = {0, 0, 0};
    vectorTransform(&bone->xAxis.local, &a, &b->world[i]);
    vectorTransform(&bone->yAxis.local, &c, &b->world[i]);
    vectorTransform(&bone->zAxis.local, &dir, &b->world[i]);
    pointTransform(&bone->center.local, &origin, &b->world[i]);
    bone->length = 10.0f;
    bone->joint = i ? JOINT_ROTATION : JOINT_FIXED;
    bone->minXRot = bone->minYRot = bone->minZRot = -180.0f;
    bone->maxXRot = bone->maxYRot = bone->maxZRot = 180.0f;
    /* The pose starts at rest: the axes, the start and the vertices are
       already placed by the bone's frame, and a placed pose would move them
       a second time. */
    matrixSetUnit(&bone->matrix);
    bones[i] = bone;
    if (i) {
      const int32_t parent = i32(d, at + 32);
      bone3dDef *father = bones[parent];
      if (!father->sons) father->sons = (bone3dDef **)gMallocArray(sons[parent], sizeof(bone3dDef *));
      father->sons[father->nbSons++] = bone;
      bone->father = father;
    }
  }
  gFree(sons);
  return bones[0];
}

/* The file's textures as rasters (count 0 without a table); 0 when a
   texture lies outside the data. */
static int mdlTextures(const mdlDataDef *d, rasterDef ***rasters, int *count) {
  *rasters = NULL;
  *count = 0;
  int32_t n = i32(d, 180), table = i32(d, 184);
  if (table == 0 || n == 0) return 1;
  if (n < 0 || n > 4096 || !inside(d, table, n, MDL_TEXTURE)) return 0;
  *rasters = (rasterDef **)gMallocArray(n, sizeof(rasterDef *));
  for (int i = 0; i < n; i++) {
    size_t at = (size_t)table + (size_t)i * MDL_TEXTURE;
    int32_t w = i32(d, at + 68), h = i32(d, at + 72), offset = i32(d, at + 76);
    if (w < 1 || h < 1 || w > MDL_MAX_SIDE || h > MDL_MAX_SIDE || !inside(d, offset, w * h + 768, 1)) {
      for (int j = 0; j < i; j++) freeRaster((*rasters)[j]);
      gFree(*rasters);
      *rasters = NULL;
      *count = 0;
      return 0;
    }
    rasterDef *r = newRaster(w, h, 0);
    const unsigned char *pixels = d->data + offset, *palette = pixels + (size_t)w * h;
    for (int k = 0; k < w * h; k++) {
      const unsigned char *rgb = palette + 3 * pixels[k];
      r->pixels[k] = rgb[0] << 16 | rgb[1] << 8 | rgb[2];
    }
    (*rasters)[i] = r;
    *count = i + 1;
  }
  return 1;
}

/* Adds the triangle of corners a, b, c (file offsets of corner records)
   as face *next when there is room. */
static void mdlTriangle(const mdlDataDef *d, obj3dDef *mesh, int *next, size_t a, size_t b, size_t c, int texture) {
  if (*next >= mesh->nbFaces) return;
  face3dDef *face = &mesh->faces[(*next)++];
  const size_t corners[3] = {a, b, c};
  face->nbPoints = 3;
  face->points = (int *)xchgNewCorners(d->corners, 3, (int)sizeof(int));
  if (mesh->nbNormals > 0) face->normals = (int *)xchgNewCorners(d->corners, 3, (int)sizeof(int));
  if (texture >= 0) {
    face->texture = texture;
    face->texturePos = (texturePosDef *)xchgNewCorners(d->corners, 3, (int)sizeof(texturePosDef));
    face->drawFunc = draw3dFaceTexture;
  }
  for (int k = 0; k < 3; k++) {
    face->points[k] = i16(d, corners[k]);
    if (face->normals) face->normals[k] = i16(d, corners[k] + 2);
    if (texture >= 0) {
      face->texturePos[k].u = i16(d, corners[k] + 4);
      face->texturePos[k].v = i16(d, corners[k] + 6);
    }
  }
}

/* The faces of one mesh record's commands: 0 when a command runs past the
   data or names a vertex or normal the model lacks. */
static int mdlCommands(const mdlDataDef *d, obj3dDef *mesh, int *next, int32_t offset, int texture) {
  if (offset < 0) return 0;
  size_t at = (size_t)offset;
  for (;;) {
    if (at + 2 > d->size) return 0;
    int n = i16(d, at);
    at += 2;
    if (n == 0) return 1;
    int fan = n < 0;
    int corners = fan ? -n : n;
    if (at + (size_t)corners * 8 > d->size) return 0;
    for (int k = 0; k < corners; k++) {
      size_t c = at + (size_t)k * 8;
      int v = i16(d, c), nr = i16(d, c + 2);
      if (v < 0 || v >= mesh->nbPoints || (mesh->nbNormals > 0 && (nr < 0 || nr >= mesh->nbNormals))) return 0;
    }
    for (int k = 2; k < corners; k++) {
      size_t c0 = at, prev = at + (size_t)(k - 1) * 8, cur = at + (size_t)k * 8;
      if (fan)
        mdlTriangle(d, mesh, next, prev, c0, cur, texture);
      else if (k % 2 == 0)
        mdlTriangle(d, mesh, next, prev, at + (size_t)(k - 2) * 8, cur, texture);
      else
        mdlTriangle(d, mesh, next, at + (size_t)(k - 2) * 8, prev, cur, texture);
    }
    at += (size_t)corners * 8;
  }
}

/* One model: 0 when refused. The mesh and skeleton go to *out. */
static int mdlModel(mdlDataDef *d, size_t at, const mdlBonesDef *b, rasterDef **rasters, int nbRasters,
                    hlMdlModelDef *out) {
  memcpy(out->name, d->data + at, 64);
  out->name[64] = 0;
  int32_t nbMeshes = i32(d, at + 72), meshTable = i32(d, at + 76), nbVertices = i32(d, at + 80);
  int32_t vertexBones = i32(d, at + 84), vertices = i32(d, at + 88), nbNormals = i32(d, at + 92);
  int32_t normalBones = i32(d, at + 96), normals = i32(d, at + 100);
  if (!inside(d, meshTable, nbMeshes, MDL_MESH) || !inside(d, vertexBones, nbVertices, 1) ||
      !inside(d, vertices, nbVertices, 12) || !inside(d, normalBones, nbNormals, 1) ||
      !inside(d, normals, nbNormals, 12))
    return 0;
  int64_t triangles = 0;
  for (int32_t m = 0; m < nbMeshes; m++) {
    int32_t t = i32(d, (size_t)meshTable + (size_t)m * MDL_MESH);
    if (t < 0) return 0;
    triangles += t;
  }
  /* Each triangle takes a corner of 8 bytes: more than the data can hold
     are never made. */
  if (triangles > (int64_t)(d->size / 8)) triangles = (int64_t)(d->size / 8);
  const int shown = nbVertices >= 1 && triangles >= 1;
  /* The file takes 12 bytes a vertex or normal and 8 a triangle, memory
     several times that: counts the file holds may still pass one block.
     Refused before the tables are read. */
  if (shown && (!gArrayFits(nbVertices, sizeof(point3dDef)) || !gArrayFits(nbNormals, sizeof(point3dDef)) ||
                !gArrayFits(triangles, sizeof(face3dDef))))
    return 0;
  const int64_t cost = 12 * ((int64_t)nbVertices + nbNormals) + 8 * triangles + d->texturePixels;
  if (shown && cost > d->budget) return 0;
  for (int32_t v = 0; v < nbVertices; v++)
    if (d->data[vertexBones + v] >= b->count) return 0;
  for (int32_t n = 0; n < nbNormals; n++)
    if (d->data[normalBones + n] >= b->count) return 0;
  if (!shown) return 1; /* nothing to show */
  d->budget -= cost;
  face3dDef *faces = xchgNewFaces(triangles);
  point3dDef *points = (point3dDef *)gTryMallocArray(nbVertices, sizeof(point3dDef));
  point3dDef *normalArray = nbNormals > 0 ? (point3dDef *)gTryMallocArray(nbNormals, sizeof(point3dDef)) : NULL;
  if (!faces || !points || (nbNormals > 0 && !normalArray)) {
    gFreeAny(faces);
    gFreeAny(points);
    gFreeAny(normalArray);
    return 0;
  }

  bone3dDef **bones = (bone3dDef **)gMallocArray(b->count, sizeof(bone3dDef *));
  out->skeleton = mdlSkeleton(d, b, bones);
  obj3dDef *mesh = xchgNewMesh();
  out->mesh = mesh;
  mesh->nbPoints = nbVertices;
  mesh->points = points;
  memset(mesh->points, 0, (size_t)nbVertices * sizeof(point3dDef));
  for (int32_t v = 0; v < nbVertices; v++) {
    int bone = d->data[vertexBones + v];
    const size_t p = (size_t)vertices + (size_t)v * 12;
    const vector3d pos = {f32(d, p), f32(d, p + 4), f32(d, p + 8)};
    pointTransform(&mesh->points[v].local, &pos, &b->world[bone]);
    bone3dAttachVertex(bones[bone], v);
  }
  if (nbNormals > 0) {
    mesh->nbNormals = nbNormals;
    mesh->normals = normalArray;
    memset(mesh->normals, 0, (size_t)nbNormals * sizeof(point3dDef));
    for (int32_t n = 0; n < nbNormals; n++) {
      const size_t p = (size_t)normals + (size_t)n * 12;
      const vector3d dir = {f32(d, p), f32(d, p + 4), f32(d, p + 8)};
      vectorTransform(&mesh->normals[n].local, &dir, &b->world[d->data[normalBones + n]]);
    }
  }
  gFree(bones);
  mesh->nbFaces = (int)triangles;
  mesh->faces = faces;
  int next = 0;
  for (int32_t m = 0; m < nbMeshes; m++) {
    size_t rec = (size_t)meshTable + (size_t)m * MDL_MESH;
    int32_t texture = i32(d, rec + 8);
    if (!mdlCommands(d, mesh, &next, i32(d, rec + 4), texture >= 0 && texture < nbRasters ? texture : -1)) return 0;
  }
  /* Fewer triangles than announced: the rest of the faces go unused. */
  for (int f = next; f < mesh->nbFaces; f++) freeFace3d(&mesh->faces[f]);
  mesh->nbFaces = next;
  if (nbRasters > 0) {
    mesh->nbTextures = nbRasters;
    mesh->textures = (midmapDef **)gMallocArray(nbRasters, sizeof(midmapDef *));
    for (int t = 0; t < nbRasters; t++) mesh->textures[t] = newMidmap(rasters[t], MIDMAP_RASTER);
  }
  initObj3d(mesh);
  return 1;
}

void freeHlMdlModels(hlMdlModelDef *models, int count) {
  for (int i = 0; i < count; i++) {
    if (models[i].mesh) xchgFreeMesh(models[i].mesh);
    freeBone3d(models[i].skeleton);
  }
  if (models) gFree(models);
}

int readHlMdlData(const unsigned char *data, size_t size, hlMdlModelDef **models, int *count) {
  *models = NULL;
  *count = 0;
  mdlDataDef d = {data, size, NULL, 0, mdlBudget(size)};
  /* Other versions and other files lay their tables out otherwise: read
     with this layout they would give shapes made of unrelated numbers. */
  if (size < MDL_HEADER || memcmp(data, "IDST", 4) != 0 || i32(&d, 4) != 10) return 0;
  mdlBonesDef bones;
  if (!mdlBones(&d, &bones)) return 0;
  d.corners = gPoolOpen();
  rasterDef **rasters = NULL;
  int nbRasters = 0;
  int ok = mdlTextures(&d, &rasters, &nbRasters);
  for (int t = 0; t < nbRasters; t++) d.texturePixels += (int64_t)rasters[t]->width * rasters[t]->height;
  int32_t nbParts = i32(&d, 204), parts = i32(&d, 208);
  if (ok && !inside(&d, parts, nbParts, MDL_BODYPART)) ok = 0;
  hlMdlModelDef *out = NULL;
  int n = 0;
  for (int32_t p = 0; ok && p < nbParts; p++) {
    size_t at = (size_t)parts + (size_t)p * MDL_BODYPART;
    int32_t nbModels = i32(&d, at + 64), table = i32(&d, at + 72);
    if (!inside(&d, table, nbModels, MDL_MODEL)) ok = 0;
    for (int32_t m = 0; ok && m < nbModels; m++) {
      hlMdlModelDef model;
      memset(&model, 0, sizeof model);
      ok = mdlModel(&d, (size_t)table + (size_t)m * MDL_MODEL, &bones, rasters, nbRasters, &model);
      hlMdlModelDef *grown = NULL;
      if (model.mesh && ok && model.mesh->nbFaces > 0 &&
          !(grown = (hlMdlModelDef *)gTryReallocArray(out, (long long)n + 1, sizeof(hlMdlModelDef))))
        ok = 0;
      if (grown) {
        out = grown;
        out[n++] = model;
      } else {
        if (model.mesh) xchgFreeMesh(model.mesh);
        freeBone3d(model.skeleton);
      }
    }
  }
  gPoolClose(d.corners);
  for (int i = 0; i < nbRasters; i++) freeRaster(rasters[i]);
  if (rasters) gFree(rasters);
  gFree(bones.world);
  if (!ok || n == 0) {
    freeHlMdlModels(out, n);
    return 0;
  }
  *models = out;
  *count = n;
  return 1;
}

editObj3dDef *modelerImportHlMdl(edit3dDef *scene, const char *path) {
  size_t size = 0;
  unsigned char *data = loadWholeFile(path, &size);
  if (!data) return NULL;
  hlMdlModelDef *models = NULL;
  int count = 0;
  int ok = readHlMdlData(data, size, &models, &count);
  gFree(data);
  if (!ok) return NULL;
  editObj3dDef *last = NULL;
  for (int i = 0; i < count; i++) {
    last = modelerNewObj3d(scene, CSG_MESH, models[i].name, models[i].mesh);
    last->bones = models[i].skeleton;
  }
  gFree(models);
  return last;
}
