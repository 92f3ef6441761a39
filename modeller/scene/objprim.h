/* Constructors of the parametric objects made by the mesh builders
   (primitives and their thick versions, flat faces, pyramids, extrusions,
   skins, lathes) and the guides of the duplicate tools.

   Every constructor runs the shared create-or-rebuild path of objnew.h:
   with object null it adds a new object named by the kind's base name and
   the shared counter ("Box 000" ...) that becomes the only selection; with
   an object of that kind it rebuilds its mesh in place, keeping its name,
   history, pivot and accumulated transform. The parameters are stored in
   the object's history record (intParams, floatParams) as a rebuild reads
   them back.

   Ownership: the shapes and paths given to the face, pyramid, extrude,
   skin and lathe constructors are taken over in every case: kept by the
   object when one is built, freed otherwise (a source that is already the
   object's own is never freed twice); a rebuild frees the object's old
   source it replaces. When a builder gives no mesh (absent shape or path,
   a shape without faces, a mesh too large) nothing is created or changed.
   Guides belong to the caller (freeDrawObj3d). */
#ifndef OBJPRIM_H
#define OBJPRIM_H

#include "2dshape.h"
#include "3dcurve.h"
#include "csg3d.h"
#include "edit3d.h"

/* --- primitives (kinds 1, 2, 3, 9, 17, 18) --- */

void modelerNewCube(edit3dDef *edit, const vector3d *size, int nx, int ny, int nz, editObj3dDef *object);
void modelerNewGrid(edit3dDef *edit, float sizeX, float sizeY, int verticesX, int verticesY, int twoSided,
                    editObj3dDef *object);
void modelerNewCylinder(edit3dDef *edit, float radius, float height, int bands, int sides, int cap1, int cap2,
                        editObj3dDef *object);
void modelerNewSphere(edit3dDef *edit, float radius, int meridians, int parallels, editObj3dDef *object);
void modelerNewCone(edit3dDef *edit, float radius, float height, int sides, int base, editObj3dDef *object);
void modelerNewTorus(edit3dDef *edit, float major, float minor, int steps, int subdivision, editObj3dDef *object);

/* --- thick objects (kinds 21 to 25): the outer mesh and the inner one
   turned inside out (every face flipped) in one mesh --- */

/* Inner box of outer - thickness. */
void modelerNewThickCube(edit3dDef *edit, const vector3d *outer, const vector3d *thickness, int nx, int ny, int nz,
                         editObj3dDef *object);
/* Inner cylinder of radius - radiusThickness, height - heightThickness. */
void modelerNewThickCylinder(edit3dDef *edit, float radius, float height, float radiusThickness, float heightThickness,
                             int bands, int sides, int cap1, int cap2, editObj3dDef *object);
/* Inner sphere of radius - thickness. */
void modelerNewThickSphere(edit3dDef *edit, float radius, float thickness, int meridians, int parallels,
                           editObj3dDef *object);
/* Inner cone of radius - wall and height - 2 base, raised by base. */
void modelerNewThickCone(edit3dDef *edit, float radius, float height, float wall, float base, int sides, int flag,
                         editObj3dDef *object);
/* Inner torus of minor - thickness. */
void modelerNewThickTorus(edit3dDef *edit, float major, float minor, float thickness, int steps, int subdivision,
                          editObj3dDef *object);

/* --- objects of a shape and a path (the sources are taken over) --- */

/* Two-sided (intParams[1] 0) and one-sided (1) flat faces of the shape. */
void modelerNewBiface(edit3dDef *edit, editObj3dDef *object, shape2dDef *shape, int steps);
void modelerNewSingleface(edit3dDef *edit, editObj3dDef *object, shape2dDef *shape, int steps);
/* A pyramid of apex height 10 over the shape. */
void modelerNewPyramid(edit3dDef *edit, editObj3dDef *object, shape2dDef *shape, int steps);
/* The shape's faces carried along the path; convex splits the end faces
   into convex ones. */
void modelerNewExtrude(edit3dDef *edit, int convex, editObj3dDef *object, shape2dDef *shape, int steps1,
                       curve3dDef *path, int steps2);
/* The skin of the shape along the path, flagA and flagB asking the start
   and the end cap. */
void modelerNewSkin(edit3dDef *edit, int flagA, int flagB, editObj3dDef *object, shape2dDef *shape, int steps1,
                    curve3dDef *path, int steps2);
/* The lathe of the shape's first curve about the axis (x, y). */
void modelerNewRotate(edit3dDef *edit, editObj3dDef *object, const point2dDef *axis, shape2dDef *shape, int steps1,
                      int steps2);
/* The closed lathe of the shape's first curve about z. */
void modelerNewClosedRotate(edit3dDef *edit, editObj3dDef *object, shape2dDef *shape, int steps1, int steps2);

/* --- guides of the duplicate tools --- */

/* A two-sided disc of radius 1 (6 steps per stretch), handles (0, 0, 0),
   (0.5, 0, 0), (1, 1, 0), its matrix scaled by 10 in x and y. */
drawObj3dDef *ellipseDrawObj3d(void);
/* A two-sided 1 x 1 square (1 step), handles (0, 0, 0), (0.5, 0, 0),
   (0.5, 0.5, 0), its matrix scaled by 10 in x and y. */
drawObj3dDef *rectangleDrawObj3d(void);

#endif
