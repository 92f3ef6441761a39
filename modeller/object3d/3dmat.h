/* Raw materials: the renderer's description of a surface, shared by
   reference between the faces that use it, with the two built-in materials
   every new face starts from, the "rawmat3d" chunk, and the three ways a
   mesh gets its vertex normals (flat, crease angle, smoothing groups). */
#ifndef ZK3DMAT_H
#define ZK3DMAT_H

#include <stdio.h>

#include "chunk.h"
#include "list.h"

struct obj3dDef;

typedef struct rawMaterialDef {
  int id; /* 0 and 1 belong to the built-in materials */
  char *name;
  unsigned char ambientColor[3]; /* R, G, B */
  unsigned char diffuseColor[3];
  unsigned char specularColor[3];
  unsigned char shininess;    /* specular exponent */
  unsigned char transparency; /* 0..255 */
  unsigned char reflexivity;  /* 0..255 */
  /* 0: faces stay flat; -1: smooth with every face at a vertex; other
     values: smooth with the faces whose material has the same group. */
  signed char smoothGroup;
  char noShading;        /* faces are drawn with the no-shading rasteriser */
  char exported;         /* scratch flag of the exporters */
  void *modelerMaterial; /* the scene material owning this record; never copied */
} rawMaterialDef;

/* "default.flat" and "default.smooth": never freed. */
extern rawMaterialDef defaultMat;
extern rawMaterialDef defaultSmoothMat;

rawMaterialDef *rawMaterialDupDebug(const rawMaterialDef *material, const char *file, int line);
#define rawMaterialDup(material) rawMaterialDupDebug((material), __FILE__, __LINE__)
/* Null and the two built-in materials are ignored. */
void freeRawMaterial(rawMaterialDef *material);
/* Frees a list of materials (such as the object chunk reader returns) and
   every material in it. */
void freeRawMaterialList(listDef **list);

int material3dChunkSize(const rawMaterialDef *material);
/* 1 when the whole chunk was written. */
int write3dMaterialChunk(FILE *file, const rawMaterialDef *material);
/* Clears the record and reads the payload and its children; 1 on success.
   On bad data returns 0 with the record cleared (name none). */
int read3dMaterialChunk(FILE *file, const chunkDef *header, rawMaterialDef *material);

/* Drops every vertex normal: all faces flat. */
struct obj3dDef *flatObj3d(struct obj3dDef *object);
/* Vertex normals shared across edges whose faces differ by less than
   angle degrees; needs the object's edges. */
void phongObj3d(struct obj3dDef *object, int angle);
/* Vertex normals by the smoothing groups of the faces' materials: 1, or 0
   with the object as it was when its corners are more than one block of
   normals could hold. */
int matSmoothObj3d(struct obj3dDef *object);

#endif
