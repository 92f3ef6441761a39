/* Object constructors: a parametric kind's mesh made by its builder either
   becomes a new object, named by the kind's base name and the scene's
   shared object counter ("%s%03d": "Box 000", "Box 001" ...), or replaces
   the mesh of an existing object of that kind, which keeps its name,
   history, pivot and every transform applied to it since (its accumulated
   matrix is applied to the new mesh). Either way the object is then the
   only selection. Constructors store their parameters and sources in the
   object's history record.

   The constructors of the primitives, thick objects, faces, pyramids,
   extrusions, skins and lathes are in objprim.h. */
#ifndef OBJNEW_H
#define OBJNEW_H

#include "csg3d.h"
#include "edit3d.h"
#include "highfild.h"

/* What every constructor does with its built mesh (consumed): with object
   null, a new object of the kind named baseName and the next number of the
   counter; else the object's mesh is replaced, its centre and maximum
   corner recomputed and transformed by its matrix. Returns the object. */
editObj3dDef *modelerObjFromMesh(edit3dDef *edit, editObj3dDef *object, int kind, const char *baseName, obj3dDef *mesh);

/* A terrain of the height field (copied into the object) with the given
   spacing; rebuilding gives the new mesh's textures elements of their own
   made from the field's texture. */
void modelerNewTerrain(edit3dDef *edit, const heightfieldDef *field, float scale, editObj3dDef *object);

struct lsystemDef;
/* A plant built from the L-system with tubes of the edit state's splineRes
   sides; the object keeps a copy of the L-system in its history (the old
   copy is freed unless it is ls itself, which stays the caller's). Nothing
   when the L-system gives no plant (no axiom, an empty or too long text). */
void modelerNewPlant(edit3dDef *edit, struct lsystemDef *ls, editObj3dDef *object);

struct blobDef;
/* A blob object polygonized at the grid step; the object keeps a copy of
   the blob in its history (the old copy is freed unless it is blob itself,
   which stays the caller's). Returns the object; NULL and nothing changed
   when the blob gives no vertices (a new object's number is used up). */
editObj3dDef *modelerNewBolb(edit3dDef *edit, struct blobDef *blob, float step, editObj3dDef *object);

/* Does nothing: beams have no construction. */
void modelerNewBeam(edit3dDef *edit);

#endif
