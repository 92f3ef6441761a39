/* Skeletal model files (".mdl", magic "IDST", version 10): the bone tree,
   the 8-bit palettised textures and every model of every body part, each
   model a mesh with its own copy of the skeleton. */
#ifndef MDL3D_H
#define MDL3D_H

#include <stddef.h>

#include "3d.h"
#include "bone3d.h"

struct edit3dDef;
struct editObj3dDef;

/* One model read: its name, mesh and skeleton (holding only this mesh's
   vertices). */
typedef struct {
  char name[65];
  obj3dDef *mesh;
  bone3dDef *skeleton;
} hlMdlModelDef;

/* Reads the bytes: 1 with *models (a new array the caller frees with
   freeHlMdlModels) and *count set, 0 when the data is refused: wrong magic
   or version, no bone, a bone whose parent does not come before it, a
   second root, a table, offset, count or index outside the data, or no
   model with vertices. Triangle commands past the counts the meshes
   announce are dropped. Each mesh owns its texture maps (one per texture
   of the file). */
int readHlMdlData(const unsigned char *data, size_t size, hlMdlModelDef **models, int *count);
/* Frees the models with their meshes, maps and skeletons. */
void freeHlMdlModels(hlMdlModelDef *models, int count);

/* Reads the file and adds each model to the scene as an edited mesh named
   after it, holding its skeleton; the last one ends selected. Returns the
   last object made, or null (nothing added) when the file cannot be read
   or is refused. */
struct editObj3dDef *modelerImportHlMdl(struct edit3dDef *scene, const char *path);

#endif
