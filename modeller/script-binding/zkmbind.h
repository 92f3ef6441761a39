/* What the modeller's script libraries share: handles of points, vectors,
   matrices, scene objects, faces and edges, made and resolved safely; the
   texts, documentation sections, tables of host functions and typed
   containers every library registers the same way; the parameter record
   of scripts; and zkscriptSetTrelliantLib, which registers the whole
   library on a machine.

   Handles (kinds in regcpu.h): a script never holds a host address. A
   handle of a scene record resolves to null once the record has left the
   scene (the resolvers check the scene, not only the handle table), and a
   handle of the wrong kind resolves to null. Resolvers never fail loudly:
   null is the answer for null, stale, forged and foreign handles. All of
   this runs on the modeller's logic thread, on the global scene edit3d. */
#ifndef ZKMBIND_H
#define ZKMBIND_H

#include <stdint.h>

#include "3d.h"
#include "csg3d.h"
#include "zkscript.h"

/* --- points, vectors and matrices --- */

/* The point record of a vector3d or point3d handle: one a script made
   (RM_KIND_ZKM_VECTOR) or a reference into a host record
   (RM_KIND_ZKM_POINTREF) whose owner is still alive. Null otherwise. */
point3dDef *zkmVector(scriptMachineDef *m, uint32_t h);
/* A new script-owned point record (the script frees it with
   vector3dFree): a copy of all ten words of init, zeroed for null. 0 when
   the script heap is full. */
uint32_t zkmVectorNew(scriptMachineDef *m, const point3dDef *init);
/* The reference handle of a point record inside a host record: the same
   handle for the same address. The script may read and write through it
   but not free it. Null gives 0. The record holding p must be known to
   an owner check (below) or the handle resolves to null. A point at offset
   0 of a record that has a handle of its own would make the two handles
   replace each other: key such a record's handle by another field. */
uint32_t zkmPointRef(scriptMachineDef *m, point3dDef *p);

/* Says whether p is the address of a point record inside a live host
   record that a library hands out by reference. The libraries add theirs
   when they register (adding one twice keeps one); the objects' centres,
   pivots, vertices, normals and face normals are known from the start. */
typedef int (*zkmPointOwnerCheck)(scriptMachineDef *m, const void *p);
void zkmAddPointOwnerCheck(zkmPointOwnerCheck check);

/* The twelve elements of a matrix3d handle (row by row, three rows of
   rotation and translation), or null. */
matrix3d *zkmMatrix(scriptMachineDef *m, uint32_t h);
/* A new script-owned matrix: a copy of init, the identity for null. 0
   when the script heap is full. */
uint32_t zkmMatrixNew(scriptMachineDef *m, const matrix3d *init);

/* --- scene objects, faces and edges --- */

/* 1 when the object is one of the scene's objects. */
int zkmObjectInScene(const editObj3dDef *object);
/* The object of a handle while it is in the scene, else null (a handle of
   an object that left the scene is forgotten). */
editObj3dDef *zkmObject(scriptMachineDef *m, uint32_t h);
/* The handle of a scene object; 0 for null. */
uint32_t zkmObjectHandle(scriptMachineDef *m, editObj3dDef *object);

/* The face of a handle: a face of a scene object's mesh, or one a script
   made with zkmFaceNew and has not freed. Null otherwise. */
face3dDef *zkmFace(scriptMachineDef *m, uint32_t h);
/* The handle of a face of a scene object's mesh; 0 for null. */
uint32_t zkmFaceHandle(scriptMachineDef *m, face3dDef *face);
/* The scene object whose mesh holds the face, or null. */
editObj3dDef *zkmFaceOwner(const face3dDef *face);

/* The edge of a handle while it is in a scene object's mesh, or null. */
segmentDef *zkmEdge(scriptMachineDef *m, uint32_t h);
uint32_t zkmEdgeHandle(scriptMachineDef *m, segmentDef *edge);

/* --- texts --- */

/* A new script string holding a copy of the text ("" for null). */
uint32_t zkmTextCopy(scriptMachineDef *m, const char *text);
/* Replaces *field (a tracked text, or null) by a copy of the script
   string's text; does nothing when the string, its text or its first
   character is missing. */
void zkmTextSet(scriptMachineDef *m, char **field, uint32_t s);

/* --- registration --- */

/* One host function of a library's table. */
typedef struct {
  regHostFunc f;
  const char *declaration; /* "extern funcdef ...;" */
  const char *doc;
} zkmFuncDef;

/* Registers the table in order; the last registration's result. */
int zkmRegisterFuncs(scriptMachineDef *m, const zkmFuncDef *funcs, int count);
#define ZKM_REGISTER_FUNCS(m, table) zkmRegisterFuncs((m), (table), (int)(sizeof(table) / sizeof((table)[0])))

/* A library's documentation section: an H3 heading with its anchor and
   title, opening the block that zksDocClose ends. */
void zkmDocSection(scriptMachineDef *m, const char *anchor, const char *title);

/* The list, dynamic-array and iterator types of a host type, in that
   order; the last registration's result. */
int zkmRegisterContainers(scriptMachineDef *m, const char *type);

/* The debugger's text of a handle: "<name> = NULL" for 0, otherwise the
   format with its arguments (the caller passes the name among them). A new tracked text (the debugger frees it). */
char *zkmDisplayText(const char *name, int value, const char *format, ...);

/* --- the parameter record --- */

/* zkmParamDef as it lies in a script's data memory: twelve words. Strings,
   palettes and the vector are handles; the colour is 0x00RRGGBB. */
typedef struct {
  int32_t type; /* zkmParamTypeDef: which value member holds the value */
  uint32_t name;
  uint32_t selectOptions; /* options of a choice or combo, one per line */
  int32_t boolValue;
  int32_t intValue;
  float floatValue;
  uint32_t stringValue;
  int32_t selectedValue; /* index from 0 of the chosen option */
  int32_t colorValue;
  uint32_t paletteObject;
  uint32_t monoPaletteObject;
  uint32_t vectorObject;
} zkmParamDef;

/* --- the whole library --- */

/* Registers the modeller's script library on a machine being compiled:
   the entry points' documentation, the script kinds, the fifteen object
   libraries, the parameter kinds and record, and the host globals, in the
   order their declarations depend on. 1 when every registration was
   accepted, else 0. */
int zkscriptSetTrelliantLib(scriptMachineDef *m);

#endif
