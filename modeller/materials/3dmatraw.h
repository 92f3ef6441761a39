/* The modal "Material Properties" window over the scene's materials, its
   "Replace Material On Objects" window, and the "*.mat" material library
   files (a plain sequence of "rawmat3d" chunks). */
#ifndef MAT3DRAW_H
#define MAT3DRAW_H

#include <stdio.h>

#include "3dmat.h"
#include "graphobj.h"
#include "list.h"
#include "raster.h"

/* Runs the window with the material current (the first of the sorted list
   when it is not in the scene's list); returns the material current when
   it closes. Materials are edited in place; the two default materials
   (ids 0 and 1) are refused every change with a message. */
rawMaterialDef *rawMaterialWinOpen(rawMaterialDef *material);
/* Swaps one material for another on the faces of the chosen objects. */
void replaceMatWinOpen(void);

/* 1 for the default materials. */
int rawMaterialProtected(const rawMaterialDef *material);
/* A field value 0 .. 1 as the byte it stands for: limited, then x 255
   truncated. */
unsigned char rawMaterialUnitByte(float value);
/* 1 + the greatest id of the scene's materials. */
int rawMaterialNextId(void);
/* A copy of the material (with its modeller part) under the next id and
   the name "material %03d" of id + 1, added to the scene's list. */
rawMaterialDef *rawMaterialNew(const rawMaterialDef *from);
/* Faces of every object with a material of that id; 1 when any. */
int rawMaterialUsed(int id);
/* Gives the faces of the material's id the default material of its
   smoothing (flat for group 0), removes it from the list and frees it;
   returns that default. Protected materials: null, nothing done. */
rawMaterialDef *rawMaterialDelete(rawMaterialDef *material);
/* On the listed objects (editObj3dDef), faces with a's id get b. */
void rawMaterialReplace(const rawMaterialDef *a, rawMaterialDef *b, listDef *objects);

/* Reads a whole material library: every "rawmat3d" chunk becomes a new
   material of *out (in file order; other tags are skipped). A chunk
   without a name gets "material". Bad or truncated data anywhere, or more
   materials than one block of their records holds, refuses the whole
   file: 0, *out empty. */
int readMaterialLibrary(FILE *file, listDef **out);
/* Merges a library file into the scene: a material named like a listed one
   is dropped when its values are all equal, else added under its name
   followed by its new id; others are added under new ids. Returns the
   count added, or -1 (nothing changed) when the file cannot be read. */
int rawMaterialLoadFile(const char *path);
/* Writes every listed material but the defaults, in list order, through
   the safe writer: 1, or 0 with the old file whole. */
int rawMaterialSaveFile(const char *path);

/* The window's records, for callers that drive them without a display:
   Prepare fills them for the material and the scene, Release frees what
   Prepare made. The current material and the field records. */
void rawMaterialWinPrepare(rawMaterialDef *material);
void rawMaterialWinRelease(void);
rawMaterialDef *rawMaterialWinCurrent(void);
/* Selects the list's position and shows that material. */
void rawMaterialWinSelect(int position);

/* The controls: each refuses a protected material with the message. */
int rawMaterialNameCallback(grObjDef *object);
int rawMaterialAmbientCallback(grObjDef *object);
int rawMaterialDiffuseCallback(grObjDef *object);
int rawMaterialSpecularCallback(grObjDef *object);
int rawMaterialProceduralCallback(grObjDef *object);
/* What the procedural button does, filled by the program at start-up
   (the texture generators live above this library): edits or chooses the
   material's procedural texture; 1 when the material changed. Null: the
   button does nothing. */
extern int (*rawMaterialProceduralHook)(rawMaterialDef *material);
int rawMaterialFieldCallback(grObjDef *object);
int rawMaterialNewCallback(grObjDef *object);
int rawMaterialDelCallback(grObjDef *object);
int rawMaterialReplaceCallback(grObjDef *object);
int rawMaterialLoadCallback(grObjDef *object);
int rawMaterialSaveCallback(grObjDef *object);
int rawMaterialOkCallback(grObjDef *object);
/* The field records the callbacks read: 0 name, 1 shininess, 2
   transparency, 3 reflexivity, 4 smooth group, 5 "No shading". */
grObjDef *rawMaterialWinField(int which);
/* The image of the diffuse swatch button (the window owns it). */
const rasterDef *rawMaterialWinDiffuseSwatch(void);

#endif
