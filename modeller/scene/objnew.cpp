/* Object constructors: creating or rebuilding parametric objects. */
#include "objnew.h"

#include <stdio.h>
#include <string.h>

#include "objops.h"
#include "texelem.h"
#include "zkmem.h"

// Turns a freshly built mesh into a scene object, or puts it in place of an existing object's
// mesh. Terrain takes the same route: textures are prepared on the mesh first, modelerObjFromMesh
// then consumes it, and a copy of the source field is stored in the object last. The object
// counter moves only when a new object is made.
editObj3dDef *modelerObjFromMesh(edit3dDef *edit, editObj3dDef *object, int kind, const char *baseName,
                                 obj3dDef *mesh) {
  if (!object) {
    int size = (int)strlen(baseName) + 16;
    char *name = (char *)gMalloc(size);
    snprintf(name, (size_t)size, "%s%03d", baseName, edit->objectCounter++);
    object = modelerNewObj3d(edit, kind, name, mesh);
    gFree(name);
    return object;
  }
  obj3dMoveInto(&object->mesh, mesh);
  // The extent is measured in the mesh's own space, because editObj3dUpdate then carries mesh,
  // centre and max through the object's matrix together.
  vector3d min, max;
  obj3dExtent(&object->mesh, &min, &max);
  object->center.local = {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
  object->max.local = max;
  editObj3dUpdate(object);
  edit3dEmptySelection(edit);
  addElem(&edit->selection, newSelected3d(object));
  edit->selectKind = selKindObject;
  return object;
}

/* The rebuilt terrain's textures: elements of their own made from the
   field's texture, named after the object ("%s%d"). */
static void terrainTextures(edit3dDef *edit, obj3dDef *mesh, const char *name, const heightfieldDef *field) {
  for (int i = 0; i < mesh->nbTextures && mesh->textures; i++) {
    char *base = numberedName(name, i);
    char *unique = textureElemUniqueName(edit, base);
    textureElemDef *elem = newTextureElem(unique, dupRaster(field->texture));
    gFree(base);
    gFree(unique);
    addElem(&edit->textures, elem);
    // The mesh is about to share the new element's midmap, so the one it was built with goes
    // first.
    if (mesh->textures[i]) freeMidmap(mesh->textures[i]);
    mesh->textures[i] = elem->midmap;
  }
}

void modelerNewTerrain(edit3dDef *edit, const heightfieldDef *field, float scale, editObj3dDef *object) {
  if (!field) return;
  obj3dDef *mesh = build3dHighField(field, scale);
  if (!mesh) return;
  if (object) terrainTextures(edit, mesh, object->csg3d.name, field);
  object = modelerObjFromMesh(edit, object, CSG_HEIGHT_FIELD, "HeighField ", mesh);
  // Copied before the old field is freed; when field is the object's own record, it is not freed
  // here.
  heightfieldDef *copy = dupHeightfield(field);
  if (object->csg3d.heightfield != field) freeHeightfield(object->csg3d.heightfield);
  object->csg3d.heightfield = copy;
}

void modelerNewBeam(edit3dDef *edit) { (void)edit; }
