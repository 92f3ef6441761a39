/* The scene's texture elements and the modeller part of its materials. A
   texture element is a named image with its mip-map chain, in colour or
   monochrome; the faces of every object point at the chains (a mesh never
   owns a chain that belongs to an element). A material with a modeller
   part is "extended": its textures are generated per face by a material
   script. Also the chunks "texture ", "extmat  " and "modmat  ", the
   assignment of a material to the selection and the removal of generated
   textures no face uses.

   Ownership: an element owns its raster, chain and name; a modeller part
   owns its generator and preview. Free routines accept null. Readers are
   called after the chunk's header, check every child against the payload
   and return 0 on bad data, the record then holding nothing (freed). */
#ifndef TEXELEM_H
#define TEXELEM_H

#include <stdio.h>

#include "3d.h"
#include "chunk.h"
#include "midmap.h"
#include "monoraster.h"
#include "raster.h"

struct edit3dDef;
struct textureGenDispDef;

/* Kinds of an element: the storage type of its chain. */
#define TEXTURE_ELEM_COLOR MIDMAP_RASTER
#define TEXTURE_ELEM_MONO MIDMAP_MONO

typedef struct textureElemDef {
  rasterDef *raster; /* the image (grey for a monochrome element) */
  int kind;          /* TEXTURE_ELEM_COLOR or TEXTURE_ELEM_MONO */
  midmapDef *midmap; /* its address never changes while the element lives */
  char *name;
  unsigned char generated; /* made by a procedural material */
  unsigned char inUse;     /* scratch of textureListRemoveUnused */
} textureElemDef;

typedef struct modelerMaterialDef {
  struct textureGenDispDef *textureGen; /* generator of the material script */
  float density;                        /* texels per unit length (10) */
  rasterDef *preview;
} modelerMaterialDef;

/* --- elements --- */

/* Takes the raster over and builds its colour chain; copies the name. */
textureElemDef *newTextureElem(const char *name, rasterDef *raster);
/* A monochrome element of a grey image (the mono raster is freed). */
textureElemDef *newMonoTextureElem(const char *name, monoRasterDef *mono);
void freeTextureElem(textureElemDef *elem);
/* Rebuilds the chain from the changed raster in place, so that every mesh
   pointing at the chain shows the new image. */
void textureElemRecompute(textureElemDef *elem);

int textureElemChunkSize(const textureElemDef *elem);
int writeTextureElemChunk(FILE *file, const textureElemDef *elem);
/* Fills a zeroed element: "raster  ", "string  ", "byte    " (generated)
   and the "mtexture" marker; the chain is built when an image came. */
int readTextureElemChunk(FILE *file, const chunkDef *header, textureElemDef *elem);

/* --- materials --- */

/* A material's generator belongs to the script layer above the scene,
   which lends the scene these operations at start-up. Until then (and in
   programs without scripts) generators are neither copied nor written and
   "txtgendp" is skipped when read. */
typedef struct textureGenOpsDef {
  struct textureGenDispDef *(*dup)(const struct textureGenDispDef *record);
  void (*free)(struct textureGenDispDef *record);
  /* 1 when the record can be found again after a reload: its script's
     identity is known, or it is a payload kept from a document. */
  int (*storable)(const struct textureGenDispDef *record);
  /* The "txtgendp" payload length, the whole chunk's writer, and a reader
     giving a new record (null on bad data). */
  int (*chunkSize)(const struct textureGenDispDef *record);
  int (*write)(FILE *file, const struct textureGenDispDef *record);
  struct textureGenDispDef *(*read)(FILE *file, const chunkDef *header);
  /* Generation: the generator's values written back into its script;
     one face's images (1, or 0 when the generator failed); the textures of
     the faces of one material packed together. */
  void (*prepare)(struct textureGenDispDef *record);
  int (*faceTexture)(obj3dDef *mesh, int face, float density, struct textureGenDispDef *record);
  void (*group)(obj3dDef *mesh, const rawMaterialDef *material);
  /* A material's preview: a new raster of the generator's sample at
     density 10, resampled to 50 x 50; null when the generator failed. */
  rasterDef *(*preview)(const struct textureGenDispDef *record);
} textureGenOpsDef;
extern textureGenOpsDef textureGenOps;

modelerMaterialDef *newModelerMaterial(void);
void freeModelerMaterial(modelerMaterialDef *part);
modelerMaterialDef *modelerMaterialDup(const modelerMaterialDef *part);
/* Frees the modeller part, then the material (never the built-in ones). */
void freeExtendedMaterial(rawMaterialDef *material);
rawMaterialDef *extendedMaterialDup(const rawMaterialDef *material);

/* A material whose modeller part has a storable generator is written as
   "extmat  " (its "rawmat3d" and "modmat  "), any other as the plain
   "rawmat3d". */
int extendedMaterialChunkSize(const rawMaterialDef *material);
int writeExtendedMaterialChunk(FILE *file, const rawMaterialDef *material);
/* "rawmat3d": the plain material; "extmat  ": its "rawmat3d" and "modmat  "
   children, a modeller part without generator being dropped. */
int readExtendedMaterialChunk(FILE *file, const chunkDef *header, rawMaterialDef *material);
/* "modmat  ": "txtgendp", "float   " (density) and "raster  " (preview);
   the reader fills a zeroed part, a preview without generator being
   freed. */
int modelerMaterialChunkSize(const modelerMaterialDef *part);
int writeModelerMaterialChunk(FILE *file, const modelerMaterialDef *part);
int readModelerMaterialChunk(FILE *file, const chunkDef *header, modelerMaterialDef *part);

/* --- the scene's elements (the global edit state) --- */

/* A name for a new element of the scene: base itself when no element has
   it, else base followed by "_2", "_3" ... (the first free one). New text. */
char *textureElemUniqueName(const struct edit3dDef *scene, const char *base);
/* The element whose node in the scene's list has that id; null when none. */
textureElemDef *edit3dGetTextureElem(int id);
/* 1 when some object's mesh points at the element's chain. */
int edit3dTextureElemUsed(const textureElemDef *elem);
/* The first element of the scene whose chain is map; null when none. */
textureElemDef *textureElemOfMidmap(const struct edit3dDef *scene, const midmapDef *map);
/* The first element of the scene of that name; null when none. */
textureElemDef *textureElemOfName(const struct edit3dDef *scene, const char *name);

/* Assigns the material to the faces of the selection (every face of the
   first selected object, or the selected faces); a plain material takes
   the textures off the faces it is given to. Then frees the generated
   elements no face uses. */
void modelerSetMaterial(rawMaterialDef *material, void (*progress)(int, int));
/* Generates the textures of every face of the scene that uses the
   procedural material (nothing without a generator, a selection or the
   lent operations), packs them per object and registers each object's
   first colour and gloss images as generated elements "object_material"
   and "object_material_gloss". progress gets (faces done, total) and
   (-1, -1) at the end. */
void modelerSetTextureMaterial(rawMaterialDef *material, void (*progress)(int, int));
/* Frees the elements made by procedural materials that no face uses;
   elements the user loaded stay. */
void textureListRemoveUnused(void);
/* Progress of texture generation in the main window's state bar. */
void modelerMaterialProgress(int i, int n);

#endif
