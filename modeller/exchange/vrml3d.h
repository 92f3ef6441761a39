/* VRML files: the reader takes the geometry of a VRML 1.0 file (each
   IndexedFaceSet one mesh), the writer makes a VRML 2.0 file of meshes with
   their materials and textures. */
#ifndef VRML3D_H
#define VRML3D_H

#include <stddef.h>

#include "3d.h"
#include "list.h"

/* Reads the first top-level Separator: each IndexedFaceSet becomes a new
   mesh on the current Coordinate3 points (taken as they stand), named by
   the DEF before it ("" without one); meshes and names come in the reverse
   of their order in the file, faces too, each listing its corners in the
   reverse of the file's order. Commas between numbers are skipped, alone
   or joined to them, skipped nodes end at their matching brace, runs of
   fewer than three corners and runs with a corner outside the points make
   no face. Free the meshes with
   xchgFreeMeshes and the names with xchgFreeNames. Returns 1 (the lists
   may be empty); 0 with both lists empty when the file cannot be read or
   does not begin with "#VRML V". */
int loadVrml3dObjects(const char *path, listDef **meshesOut, listDef **namesOut);
/* The same on a text in memory (text[size] a zero byte). */
int readVrml3dText(const char *text, size_t size, listDef **meshesOut, listDef **namesOut);

/* Writes a VRML 2.0 file: a light, navigation information and per mesh a
   Transform (positions /100 with z negated) with one Shape per material and
   texture, named by names (a parallel list, may be shorter or hold nulls:
   "obj_%02d") made valid identifiers. Texture images are written beside
   the file as "<name>-<texture>.jpg". Returns 1 when everything was
   written, 0 otherwise. */
int saveVrml3dObjects(const char *path, listDef *meshes, listDef *names);

#endif
