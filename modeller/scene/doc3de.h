/* The ".3de" document: one "edit3d  " chunk holding the scene icon, the
   materials, the objects (each with its construction history, mesh,
   bookkeeping points and texture projectors), the texture elements, the
   lights, the cameras and the camera of the view. Meshes refer to their
   textures by element name in the file; lights and cameras refer to the
   object they follow by the object's identifier (1 to n in list order).

   Saving goes through a temporary file: a failed save returns 0 and leaves
   the old document whole. Loading reads into a fresh edit state and takes
   its place only when the whole file is sound (every count fits what
   remains of its payload, every child its parent's budget, every index its
   array); a file that is not a document, or a damaged one, returns 0 and
   leaves the scene as it was (not 1: the caller would then take the file's
   name for a scene it never read, and the next save would overwrite it). Lists come back in the reverse of the order
   they were written (new elements go to the front); loaded objects are
   visible.

   The triples below take (file, record) to write, the record to size and
   (file, header, record) to read a payload whose header was read; sizes
   are payload bytes, -1 when a record would not fit a chunk; writers
   return 1 when everything was written; readers return 1, or 0 on bad
   data with nothing kept. */
#ifndef DOC3DE_H
#define DOC3DE_H

#include <stdint.h>
#include <stdio.h>

#include "chunk.h"
#include "edit3d.h"

/* Writes the scene of edit to path; 1 on success. */
int save3dEdit(edit3dDef *edit, const char *path);
/* Replaces the scene of edit by the document at path; 1 on success. After
   a document with exactly one object that object is selected, and a
   document without cameras gets the camera "Camera00". The undo ring of
   edit is emptied (its copies refer to the replaced materials). */
int load3dEdit(edit3dDef *edit, const char *path);
/* A digest of the document edit would be saved as, the view's camera left
   out: equal digests mean nothing to save. 0 when it cannot be made. */
uint64_t edit3dDocumentDigest(edit3dDef *edit);
/* Fills preview with the document's icon scaled to fit, centred on grey;
   1 when an icon was shown, else 0 with preview black. */
int preview3DEFileFunc(const char *path, rasterDef *preview);

/* The names of a mesh's textures in the scene's elements (an empty name
   for a map no element holds): a new table ended by null, or null for a
   mesh without textures. */
char **buildTextureNames(const edit3dDef *edit, const obj3dDef *mesh);
void freeTextureNames(char **names);

/* names: one texture-names table (or null) per object, in list order. */
int edit3dChunkSize(const edit3dDef *edit, listDef *names);
int write3dEditChunk(FILE *file, const edit3dDef *edit, listDef *names);
/* Reads the root's children into a zeroed edit state whose material list
   holds the two built-in materials; *names gets the objects' tables in the
   order of the objects. Followed objects are resolved, objects made
   visible. */
int read3dEditChunk(FILE *file, const chunkDef *header, edit3dDef *edit, listDef **names);

int editObj3dChunkSize(const editObj3dDef *obj, char **names);
int writeEditObj3dChunk(FILE *file, const editObj3dDef *obj, char **names);
/* The object must be zeroed; the mesh's materials are merged into edit's. */
int readEditObj3dChunk(FILE *file, const chunkDef *header, edit3dDef *edit, editObj3dDef *obj, char ***names);

/* History records write the names table held in their textureNames. */
int csg3dChunkSize(const csg3dDef *record);
int writeCsg3dChunk(FILE *file, const csg3dDef *record);
/* The record must be zeroed; histories nest at most CSG3D_MAX_DEPTH deep. */
int readCsg3dChunk(FILE *file, const chunkDef *header, edit3dDef *edit, csg3dDef *record);

int csg3dParamsChunkSize(const csg3dDef *record);
int writeCsg3dParamsChunk(FILE *file, const csg3dDef *record);
int readCsg3dParamsChunk(FILE *file, const chunkDef *header, csg3dDef *record);
int csg3dCtrlPointsChunkSize(const csg3dDef *record);
int writeCsg3dCtrlPointsChunk(FILE *file, const csg3dDef *record);
int readCsg3dCtrlPointsChunk(FILE *file, const chunkDef *header, csg3dDef *record);
/* Older documents: a smoothing flag and a "poly2d  " ("poly3d  ") chunk,
   turned into the record's shape (path) once the record is read. */
int readCsg3dPoly2dChunk(FILE *file, const chunkDef *header, int *smooth, polygon2dDef **polygon);
int readCsg3dPoly3dChunk(FILE *file, const chunkDef *header, int *smooth, polygon3dDef **polygon);

/* A light or camera following an object is written with the object's
   identifier held in its pointedId (save3dEdit sets it); without one, with
   its fixed target. */
int modelerLightChunkSize(const modelerLightDef *light);
int writeModelerLightChunk(FILE *file, const modelerLightDef *light);
int readModelerLightChunk(FILE *file, const chunkDef *header, modelerLightDef *light);
int modelerCameraChunkSize(const modelerCameraDef *camera);
int writeModelerCameraChunk(FILE *file, const modelerCameraDef *camera);
int readModelerCameraChunk(FILE *file, const chunkDef *header, modelerCameraDef *camera);

#endif
