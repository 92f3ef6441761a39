/* Procedural textures: the generator interface, the built-in wood, marble
   and brick generators with the Perlin colour changes, the scripted
   generator that runs a material script, the generated-texture records and
   their list, the "txtgendp" chunk, and the texturing of faces and objects
   by sampling a generator over each face.

   Ownership: a record owns its name, its parameter list and, when its
   script was not found as the document was read, the raw chunk it came
   from (written back unchanged). A list owns its records. Texturing puts
   new mip-map chains into the object's texture table; the table's old
   chains belong to the scene and are never freed here. Free routines
   accept null. Logic thread only. */
#ifndef TXTGEN3D_H
#define TXTGEN3D_H

#include <stdint.h>
#include <stdio.h>

#include "3d.h"
#include "structs.h"

struct modelerScriptDef;

/* What a generator gives for one sample point. */
typedef struct {
  int color;               /* 0x00RRGGBB */
  unsigned char glossFlag; /* 1: the generator makes gloss */
  unsigned char gloss;     /* 0..255; 255 without gloss */
  unsigned char bumpFlag;  /* 1: the generator makes bumps */
  unsigned char bump;      /* 0..255; 128 without bumps */
  unsigned char failed;    /* 1: the generator could not run (script stopped) */
} textureSampleDef;

typedef void (*textureGenFunc)(const point3d *point, const vector3d *normal, valueStructDef *params,
                               textureSampleDef *out);

typedef struct textureGenDispDef {
  char *name;             /* none: a record whose script was not found */
  valueStructDef *params; /* owned */
  textureGenFunc generator;
  unsigned char *raw; /* the unresolved "txtgendp" payload, or none */
  int rawLength;
} textureGenDispDef;

typedef struct textureGenArrayDef {
  int count;
  textureGenDispDef **records; /* owned */
} textureGenArrayDef;

/* --- built-in generators --- */

void genTextureWood(const point3d *point, const vector3d *normal, valueStructDef *params, textureSampleDef *out);
void genTextureMarble(const point3d *point, const vector3d *normal, valueStructDef *params, textureSampleDef *out);
void genTextureBrick(const point3d *point, const vector3d *normal, valueStructDef *params, textureSampleDef *out);
/* New records of the built-in generators: "Wood Texture", "Marble
   Texture" and "Brick Texture" with their default parameters. */
textureGenDispDef *newWoodTextureGen(void);
textureGenDispDef *newMarbleTextureGen(void);
textureGenDispDef *newBrickTextureGen(void);

/* Perlin colour changes; amplitude in channel steps. */
int perlinPerturbColor(int color, float amplitude, const point3d *point, float frequency);
int perlinLighterColor(int color, float amplitude, const point3d *point, float frequency);
int perlinDarkerColor(int color, float amplitude, const point3d *point, float frequency);
/* The palette lookup of wood and marble: entry e of the table, blended
   with the next entry, the entry weighing the fraction of e and the next
   one the rest (so the colour jumps at every whole value of e). */
int paletteBlend(const int *table, float e);

/* --- scripted generators --- */

/* Runs the material script of the list's script identity. Without list or
   script the colour is 0; a run that is stopped (fault or instruction
   budget) sets failed. */
void genTextureScripted(const point3d *point, const vector3d *normal, valueStructDef *params, textureSampleDef *out);
/* Instructions one sample of a material script may take (a runaway
   zkmGenerateTexture is stopped there). */
extern int64_t textureGenSampleBudget;
/* The loaded script the list mirrors, or none: found by its registration
   serial (which a reload keeps), else by identifier and author (a list
   read from a document), whose match then gives the serial. */
struct modelerScriptDef *valueStructScript(valueStructDef *list);
/* A new record for a material script: its parameter list from the script's
   "params" array, named by its string resource or its file name. None for
   none. */
textureGenDispDef *scriptParamsToValueStruct(struct modelerScriptDef *script);
/* The record's list now mirrors the script (none: no script). */
textureGenDispDef *setScriptedTextureGen(textureGenDispDef *record, struct modelerScriptDef *script);
/* Writes the list's values into its script's "params": 1, or 0 when there
   is no script, the counts differ or a kind does not match (entries before
   the mismatch stay written). */
int updateScriptParamsFromValueStruct(valueStructDef *list);

/* --- records --- */

textureGenDispDef *textureGenDispDup(const textureGenDispDef *record);
void freeTextureGenDisp(textureGenDispDef *record);
textureGenArrayDef *newTextureGenArray(void);
textureGenArrayDef *textureGenArrayDup(const textureGenArrayDef *list);
void freeTextureGenArray(textureGenArrayDef *list);
/* Takes the record over, at the end. */
textureGenArrayDef *textureGenArrayAdd(textureGenArrayDef *list, textureGenDispDef *record);

/* "txtgendp": the parameter list, the script's "moscript" identity, the
   name. A record read without a loaded script keeps the payload and writes
   it back unchanged; it has no name and no generator. Readers fill a zeroed
   record and return 0 on bad data (the record then holds nothing). */
int textureGenDisplayChunkSize(const textureGenDispDef *record);
int writeTextureGenDisplayChunk(FILE *file, const textureGenDispDef *record);
int readTextureGenDisplayChunk(FILE *file, const chunkDef *header, textureGenDispDef *record);
/* Lends the scene the record operations above, so its materials copy,
   free, write and read their generators and make their previews
   (textureGenOps). */
void lendTextureGenOpsToScene(void);

/* --- texturing faces --- */

/* Largest side of one face's image, in texels. */
#define TEXTURE_GEN_MAX_SIDE 4096

/* Textures one face: a colour image (and a gloss image when the generator
   makes gloss) sampled over the face's plane at density texels per unit.
   Nothing for a bad index, no generator, a density that is not above 0, a
   degenerate face, an image above TEXTURE_GEN_MAX_SIDE on a side, or an
   object whose texture table or the face's positions would pass one
   block; 0 when
   the generator failed (the face is then unchanged), else 1. */
int genTexture3dFace(obj3dDef *object, int face, float density, textureGenFunc generator, valueStructDef *params);
/* Empties the texture table (the chains are not freed) and takes every
   face's textures off, textures every face, then packs all textures into
   one atlas. Stops at the first failing
   face: 0 then, with the faces done so far textured and packed. */
int genTexture3dObj(obj3dDef *object, float density, textureGenFunc generator, valueStructDef *params);
/* A new raster of the generator on a square about 100 texels wide; none
   when the generator failed or the density is not above 0. */
rasterDef *genTexture3dSample(float density, textureGenFunc generator, valueStructDef *params);
/* A material's preview: the record's sample at density 10 resampled to
   50 x 50 (a new raster); none when the generator failed. */
rasterDef *materialPreview(const textureGenDispDef *record);

#endif
