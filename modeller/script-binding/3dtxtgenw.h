/* The windows of procedural textures: the parameter dialog, which edits a
   typed parameter list with one labelled widget per value under the
   caller's own widgets, and the generator window built on it, which shows
   a live sample of the generator and asks for the texture density.

   Both are modal and not re-entrant; they edit the list in place, so
   callers pass a copy. The widgets are made at each opening and freed at
   its end; the caller's extra widgets stay the caller's. */
#ifndef TXTGENW3D_H
#define TXTGENW3D_H

#include "3dtxtgen.h"
#include "3dmat.h"
#include "graphobj.h"
#include "list.h"
#include "structs.h"

/* Lays out the caller's widgets (a list of grObjDef, may be empty), then
   one row per value, then "Ok" and "Cancel"; calls change with the list
   once at opening and after every edit. 1 for "Ok", 0 for "Cancel" and at
   once without a list. */
int displayValueWindow(const char *title, valueStructDef *list, listDef *extra, void (*change)(valueStructDef *list));

/* The generator window on the record's parameter list: a 100 x 100
   sample and the density field (a density not above 0 shows 10). The
   density chosen with "Ok", 0 for "Cancel" or without a record. */
float textureGenValueWindow(textureGenDispDef *record, float density);

/* The procedural button of "Material Properties": edits the material's
   procedural texture on a copy (kept on "Ok"), or lets the user choose one
   of the scene's generated textures ("Procedural textures") and edit it
   for a new modeller part. The preview becomes 32 x 32 texels of the
   sample. 1 when the material changed. */
int materialProceduralEdit(rawMaterialDef *material);

/* The size of the last dialog opened, for the live tests' layout checks. */
extern int displayValueWindowWidth, displayValueWindowHeight;

#endif
