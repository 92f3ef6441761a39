/* The edit state: scene lights and cameras, selection entries and the
   routines over the selection, face colours, progress callbacks, the
   program hooks and the forgetting of objects that leave the scene. */
#include "edit3d.h"

#include <stdint.h>
#include <string.h>

#include "anim3d.h"
#include "blob3d.h"
#include "color.h"
#include "texelem.h"
#include "txtproj.h"
#include "zkmem.h"

// Keeps one shared edit state consistent while objects are selected, coloured, replaced and freed.
// The measuring, face-remapping, colouring and copy-freeing routines work on the global edit3d,
// while emptying the selection, forgetting or replacing objects and freeing the scene take the
// state as an argument. Lights, cameras and selection entries hold plain pointers to objects they
// do not own, so an object must pass through edit3dForgetObj or edit3dReplaceObj while it is still
// alive. Calls out to the program go through edit3dHooks, where an unset hook is skipped.
edit3dDef edit3d;
resourceTableDef *edit3dResource;
int unselectedColor = 5;
int selectedPartColor = 30;
// Static storage starts all hooks at null, so the wrappers below work before the program has
// installed any.
edit3dHooksDef edit3dHooks;

/* --- hooks --- */

int modelerChangeAction(void) { return edit3dHooks.changeActionCallback ? edit3dHooks.changeActionCallback() : 1; }

void modelerUpdate(void) {
  if (edit3dHooks.modeler3dUpdate) edit3dHooks.modeler3dUpdate();
}

void edit3dFirstFunc(void) {
  if (edit3dHooks.edit3dFirstFunc) edit3dHooks.edit3dFirstFunc();
}

void modelerRedraw(void) {
  if (edit3dHooks.modeler3dRedraw) edit3dHooks.modeler3dRedraw();
}

void modelerSetCursor(int cursor) {
  if (edit3dHooks.setCursor) edit3dHooks.setCursor(cursor);
}

void modelerVertexBevelPercent(float percent) {
  if (edit3dHooks.vertexBevelPercent) edit3dHooks.vertexBevelPercent(percent);
}

// Without a hook no message is shown and the answer is 0, so callers must be able to take 0 as a
// reply.
int modelerWarning(const char *title, const char *text, const char *button1, const char *button2, const char *button3) {
  if (!edit3dHooks.displayWarningMsg) return 0;
  return edit3dHooks.displayWarningMsg(title, text, button1, button2, button3);
}

/* --- lights and cameras --- */

modelerLightDef *newModelerLight(void) {
  modelerLightDef *light = (modelerLightDef *)gMalloc((int)sizeof(modelerLightDef));
  // Zeroing leaves the name, animation and followed object null, so a new light aims at its own
  // target until it is given an object.
  memset(light, 0, sizeof *light);
  light->lightDef.intensity = 1.0f;
  light->lightDef.red = light->lightDef.green = light->lightDef.blue = 255;
  return light;
}

// Releases the name and the animation with the light. The followed object belongs to the scene and
// is left alone.
void freeModelerLight(modelerLightDef *light) {
  if (!light) return;
  if (light->name) gFree(light->name);
  freeAnimObj(light->anim);
  gFree(light);
}

modelerCameraDef *newModelerCamera(void) {
  modelerCameraDef *camera = (modelerCameraDef *)gMalloc((int)sizeof(modelerCameraDef));
  memset(camera, 0, sizeof *camera);
  return camera;
}

void freeModelerCamera(modelerCameraDef *camera) {
  if (!camera) return;
  if (camera->name) gFree(camera->name);
  freeAnimObj(camera->anim);
  gFree(camera);
}

/* The target of a follower: the followed vertex (or the object's centre
   for a vertex out of range) plus the offset. Nothing without an object. */
static void followTarget(editObj3dDef *obj, int vertex, const point3dDef *offset, point3dDef *target) {
  // Leaving target untouched is what gives a light or camera without an object a fixed target.
  if (!obj) return;
  const vector3d *point =
      vertex >= 0 && vertex < obj->mesh.nbPoints ? &obj->mesh.points[vertex].local : &obj->center.local;
  vectorAdd(&target->local, point, &offset->local);
}

/* Unit vector from position to target (zero when they coincide). */
static void aim(const point3dDef *position, const point3dDef *target, point3dDef *direction) {
  vectorSub(&direction->local, &target->local, &position->local);
  vectorNorm(&direction->local);
}

// The target must be refreshed before the direction is taken from it. Call this again after the
// followed object or the light has moved, since nothing here tracks changes.
void updateModelerLight(modelerLightDef *light) {
  if (!light) return;
  followTarget(light->pointedObj, light->pointedVertex, &light->pointOffset, &light->target);
  aim(&light->lightDef.position, &light->target, &light->lightDef.direction);
}

// Refreshes target and direction as for a light, then makes up a unit vector at right angles to
// the direction, staying as close to the old up as possible.
void updateModelerCamera(modelerCameraDef *camera) {
  if (!camera) return;
  followTarget(camera->pointedObj, camera->pointedVertex, &camera->pointOffset, &camera->target);
  camera3dDef *c = &camera->cameraDef;
  aim(&c->position, &camera->target, &c->direction);
  vector3d *up = &c->up.local, *dir = &c->direction.local;
  // An almost zero up holds no usable orientation, so one is derived from the direction before the
  // projection.
  if (vectorLen(up) < 0.01f) vectorOrtho(dir, up);
  vector3d along = *dir;
  // Removes the part of up that runs along the direction. With direction (0,0,1) and up (0,1,1)
  // the dot product is 1, along becomes (0,0,1) and up becomes (0,1,0).
  vectorScale(&along, vectorDot(up, dir));
  vectorSub(up, up, &along);
  // If up was nearly parallel to the direction, hardly anything is left after the subtraction, and
  // normalising it would amplify rounding noise; a fresh perpendicular is taken instead.
  if (vectorLen(up) < 0.001f) vectorOrtho(dir, up);
  vectorNorm(up);
}

/* --- selection entries --- */

selected3dDef *newSelected3d(editObj3dDef *obj) {
  selected3dDef *entry = (selected3dDef *)gMalloc((int)sizeof(selected3dDef));
  memset(entry, 0, sizeof *entry);
  entry->obj = obj;
  // The entry starts on the first face, or on none for an empty mesh. The pointer goes into the
  // mesh's face array, so it needs selectedFaceUpdate when that array is replaced.
  if (obj && obj->mesh.nbFaces > 0) entry->face = &obj->mesh.faces[0];
  return entry;
}

// Frees the entry alone; the object and face it points to belong to the scene.
void freeSelectedElem(void *entry) { gFree(entry); }

int objInSelected(listDef *selection, const editObj3dDef *obj) {
  for (listDef *n = selection; n; n = n->next)
    if (((selected3dDef *)n->element)->obj == obj) return 1;
  return 0;
}

int boneInSelected(listDef *selection, const struct bone3dDef *bone) {
  for (listDef *n = selection; n; n = n->next)
    if (((selected3dDef *)n->element)->bone == bone) return 1;
  return 0;
}

void edit3dEmptySelection(edit3dDef *edit) { freeListAndElems(&edit->selection, freeSelectedElem); }

// Looks at the head of the list only, and can return null even with a selection if that entry has
// no object.
editObj3dDef *edit3dFirstSelectedObject(const edit3dDef *edit) {
  if (edit->selectKind != selKindObject || !edit->selection) return NULL;
  return ((selected3dDef *)edit->selection->element)->obj;
}

/* --- the selection --- */

/* The point of an object for the barycentre: its centre, projected onto
   its mirror plane for the mirrored kinds (whose plane vertices must lie in
   the mesh; a stale plane leaves the centre). */
static void selectionPoint(const editObj3dDef *obj, vector3d *out) {
  *out = obj->center.local;
  int kind = obj->csg3d.id;
  if (kind != CSG_SYMMETRICAL && kind != CSG_SYMMETRICAL_SDS) return;
  const int *ip = obj->csg3d.intParams;
  // All three plane vertices are checked before any is read, because editing the mesh can leave
  // these stored indexes beyond its points.
  for (int k = 13; k <= 15; k++)
    if (ip[k] < 0 || ip[k] >= obj->mesh.nbPoints) return;
  const vector3d *a = &obj->mesh.points[ip[13]].local, *b = &obj->mesh.points[ip[14]].local,
                 *c = &obj->mesh.points[ip[15]].local;
  vector3d ba, bc, n;
  vectorSub(&ba, b, a);
  vectorSub(&bc, b, c);
  // Three points on one line give a zero normal; d and the shift are then zero too and the centre
  // is kept.
  vectorNorm(vectorCross(&n, &ba, &bc));
  float d = vectorDot(&n, b);
  vector3d shift = n;
  // Moves the point along the normal by its signed distance to the plane. For the plane x = 2 and
  // the centre (5,1,0), the distance is 5 - 2 = 3 and the result (2,1,0). A normal facing the
  // other way flips both signs and gives the same point.
  vectorScale(&shift, vectorDot(&n, out) - d);
  vectorSub(out, out, &shift);
}

// Averages the selection points with equal weight, whatever the objects' sizes. The result is the
// zero vector outside object selection or when no entry has an object.
void computeBarycenter(vector3d *out) {
  vectorZero(out);
  if (edit3d.selectKind != selKindObject) return;
  int count = 0;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    const selected3dDef *entry = (selected3dDef *)n->element;
    if (!entry->obj) continue;
    vector3d p;
    selectionPoint(entry->obj, &p);
    vectorAdd(out, out, &p);
    count++;
  }
  // Entries without an object are not in count, and the test also keeps a count of zero from
  // dividing.
  if (count > 1) vectorIntDiv(out, count);
}

void computeMax(vector3d *out, const vector3d *start) {
  *out = *start;
  if (edit3d.selectKind != selKindObject) return;
  int first = 1;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    const selected3dDef *entry = (selected3dDef *)n->element;
    if (!entry->obj) continue;
    // The first object replaces start instead of being merged with it, so start matters only when
    // no object is selected. With start (9,9,9) and maxima (1,5,2) and (3,4,2) the result is
    // (3,5,2).
    if (first)
      *out = entry->obj->max.local;
    else
      vectorMax(out, out, &entry->obj->max.local);
    first = 0;
  }
}

void computeSize(vector3d *out) {
  vectorZero(out);
  if (edit3d.selectKind != selKindObject || !edit3d.selection) return;
  vector3d min, max;
  int count = 0;
  for (listDef *n = edit3d.selection; n; n = n->next) count += ((selected3dDef *)n->element)->obj != NULL;
  if (count == 0) return;
  // A single object is measured from its mesh points; several are combined from their stored
  // centres and maxima.
  if (count == 1) {
    for (listDef *n = edit3d.selection; n; n = n->next)
      if (((selected3dDef *)n->element)->obj) obj3dExtent(&((selected3dDef *)n->element)->obj->mesh, &min, &max);
  } else {
    int first = 1;
    for (listDef *n = edit3d.selection; n; n = n->next) {
      const editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
      if (!obj) continue;
      // Rebuilds the low corner by mirroring the maximum through the centre: centre 3 and maximum
      // 5 give 2 * 3 - 5 = 1. This relies on center being the middle of the object's box.
      vector3d low = obj->center.local;
      vectorScale(&low, 2);
      vectorSub(&low, &low, &obj->max.local);
      if (first) {
        min = low;
        max = obj->max.local;
        first = 0;
      } else {
        vectorMin(&min, &min, &low);
        vectorMax(&max, &max, &obj->max.local);
      }
    }
  }
  vectorSub(out, &max, &min);
}

// Moves selected face pointers over to a rebuilt face array. Call it once the mesh holds its new
// faces and nbFaces; oldFaces is the start of the previous array and serves only to turn pointers
// into indexes.
void selectedFaceUpdate(const face3dDef *oldFaces, int shift, int after) {
  if (edit3d.selectKind != selKindFace) return;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    if (!entry->obj || !entry->face) continue;
    intptr_t i = entry->face - oldFaces;
    // Faces up to after keep their index and later ones move by shift: with after 3 and shift 2,
    // face 3 stays and face 5 becomes 7. An index outside the new array clears the entry's face
    // but keeps the entry.
    if (i > after) i += shift;
    entry->face = i >= 0 && i < entry->obj->mesh.nbFaces ? &entry->obj->mesh.faces[i] : NULL;
  }
}

/* --- face colours --- */

/* The mesh the views draw for an object. */
static obj3dDef *drawnMesh(editObj3dDef *obj) {
  // A derived mesh counts only for these three kinds; an object of another kind is drawn from its
  // own mesh even if it holds one.
  int kind = obj->csg3d.id;
  if (obj->derivedMesh && (kind == CSG_SDS || kind == CSG_SYMMETRICAL || kind == CSG_SYMMETRICAL_SDS))
    return obj->derivedMesh;
  return &obj->mesh;
}

static void colorFaces(obj3dDef *mesh, int color) {
  for (int i = 0; i < mesh->nbFaces; i++) mesh->faces[i].color = (unsigned char)color;
}

void edit3dColorSelectedfaces(void) {
  edit3dSelectKind kind = edit3d.selectKind;
  if ((kind != selKindObject && kind != selKindFace && kind != selKindVertex) || !edit3d.selection) return;
  // Every object is reset first so that marks of an earlier selection disappear; the selection is
  // then painted on top.
  for (listDef *n = edit3d.objects; n; n = n->next) colorFaces(drawnMesh((editObj3dDef *)n->element), unselectedColor);
  selected3dDef *first = (selected3dDef *)edit3d.selection->element;
  if (kind == selKindObject) {
    for (listDef *n = edit3d.selection; n; n = n->next)
      if (((selected3dDef *)n->element)->obj) colorFaces(drawnMesh(((selected3dDef *)n->element)->obj), 215);
    return;
  }
  if (!first->obj) return;
  if (kind == selKindVertex) {
    colorFaces(&first->obj->mesh, 215);
    return;
  }
  obj3dDef *drawn = drawnMesh(first->obj);
  colorFaces(drawn, 215);
  /* a derived mesh marks its faces by the source faces once derived meshes
     carry their source-face indexes */
  if (drawn != &first->obj->mesh) return;
  // Comes after the whole mesh was coloured, or that pass would wipe the marks. The entries point
  // into source meshes, so they can be coloured directly here.
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    if (entry->face) entry->face->color = (unsigned char)selectedPartColor;
  }
}

// Replaces selection marks by the palette index of each face's own RGB colour. It depends on the
// selection kind only, so it also works with an empty selection, and it touches source meshes, not
// derived ones.
void edit3dRgbToColorFaces(void) {
  edit3dSelectKind kind = edit3d.selectKind;
  if (kind != selKindObject && kind != selKindFace && kind != selKindVertex) return;
  for (listDef *n = edit3d.objects; n; n = n->next) {
    obj3dDef *mesh = &((editObj3dDef *)n->element)->mesh;
    for (int i = 0; i < mesh->nbFaces; i++) {
      face3dDef *f = &mesh->faces[i];
      f->color = (unsigned char)RGBToColor(f->red, f->green, f->blue);
    }
  }
}

// Each pointer is cleared after its release so that a later call cannot free the same copy twice.
void edit3dFreeCopy(void) {
  freeShape2dSet(edit3d.copyShapes);
  edit3d.copyShapes = NULL;
  freeCurve3d(edit3d.copyCurve);
  edit3d.copyCurve = NULL;
  freeEditObj3dPrivateMaterials(edit3d.copyObj);
  edit3d.copyObj = NULL;
}

/* --- progress --- */

/* Shows i of n when the whole per cent changed since the last call. */
static void progressStep(const char *label, int i, int n, int *last) {
  // Also protects the divisions below from a zero n.
  if (n <= 0) return;
  int current = i < n ? i : n;
  // The product is taken in 64 bits because current * 100 overflows an int above about 21 million.
  // With n = 1000 and last = 10, step 19 is still 1 per cent and stays silent, while step 20 is
  // shown.
  if ((int64_t)current * 100 / n == (int64_t)*last * 100 / n) return;
  *last = current;
  if (edit3dHooks.stateBarProgress) edit3dHooks.stateBarProgress(label, current, n);
}

void progress3dLoad(int i, int n) {
  // Each kind of progress keeps its own last step between calls, so alternating operations do not
  // disturb one another.
  static int last;
  progressStep("Load :", i, n, &last);
}

void progress3dSeg(int i, int n) {
  static int last;
  progressStep("Update edges :", i, n, &last);
}

void progress3dSimplify(int i, int n) {
  static int last;
  progressStep("Merge Faces :", i, n, &last);
}

/* --- objects leaving the scene --- */

/* Drops the polygon drawing on a face of the object's mesh. */
static void forgetPolyFace(edit3dDef *edit, const editObj3dDef *obj) {
  // polyFaceMesh is the address of the mesh inside the object, so comparing addresses is enough to
  // tell whose face is being drawn on.
  if (!obj || edit->polyFaceMesh != &obj->mesh) return;
  freeObj3d(edit->polyFaceSave);
  edit->polyFaceSave = NULL;
  edit->polyFaceMesh = NULL;
  edit->polyFace = NULL;
}

/* Removes the entries of the object from a selection list. */
static void dropEntries(listDef **list, const editObj3dDef *obj) {
  listDef **link = list;
  while (*link) {
    selected3dDef *entry = (selected3dDef *)(*link)->element;
    if (entry->obj == obj) {
      // Unlinking makes *link the following node, so link must not advance here or that node would
      // be skipped.
      delElem(link, entry);
      freeSelectedElem(entry);
    } else {
      link = &(*link)->next;
    }
  }
}

// Clears all references to the object but does not free it; the caller does that afterwards.
void edit3dForgetObj(edit3dDef *edit, const editObj3dDef *obj) {
  edit3dReplaceObj(edit, obj, NULL);
  dropEntries(&edit->selection, obj);
  dropEntries(&edit->savedSelection, obj);
}

// Hands every reference to old over to by, or clears it when by is null. Selection entries are not
// touched, and old must still be readable because its projectors are searched.
void edit3dReplaceObj(edit3dDef *edit, const editObj3dDef *old, editObj3dDef *by) {
  for (listDef *n = edit->lights; n; n = n->next) {
    modelerLightDef *light = (modelerLightDef *)n->element;
    // A light that loses its object keeps the last computed target, so it goes on pointing at the
    // same place.
    if (light->pointedObj == old) light->pointedObj = by;
  }
  for (listDef *n = edit->cameras; n; n = n->next) {
    modelerCameraDef *camera = (modelerCameraDef *)n->element;
    if (camera->pointedObj == old) camera->pointedObj = by;
  }
  if (edit->animObj == old) {
    edit->animObj = by;
    // The keyframe is dropped even when there is a replacement, since the pointer was chosen for
    // the old object.
    edit->keyframe = NULL;
  }
  if (edit->morphObj == old) {
    edit->morphObj = by;
    edit->morphTarget = NULL;
  }
  if (edit->projObj == old) {
    /* the same projector of the replacement, by its place in the array */
    textureProjectionDef *projector = NULL;
    // If the current projector is at index 2 of old, the one at index 2 of by is taken; with only
    // two projectors in by, or no by, the result is null.
    for (int i = 0; by && i < old->nbTextureProjections; i++)
      if (old->textureProjections[i] == edit->projection && i < by->nbTextureProjections)
        projector = by->textureProjections[i];
    edit->projObj = by;
    edit->projection = projector;
  }
  if (edit->editedObj == old) {
    edit->editedObj = by;
    // A replaced object stays under edit; only its disappearance ends the editing of an existing
    // one.
    if (!by) edit->editExisting = 0;
  }
  forgetPolyFace(edit, old);
}

// These adapters give the typed release functions the void pointer signature that freeListAndElems
// expects.
static void freeObjectElem(void *obj) { freeEditObj3d((editObj3dDef *)obj); }
static void freeLightElem(void *light) { freeModelerLight((modelerLightDef *)light); }
static void freeCameraElem(void *camera) { freeModelerCamera((modelerCameraDef *)camera); }
static void freeTextureElemElem(void *elem) { freeTextureElem((textureElemDef *)elem); }
static void freeMaterialElem(void *material) { freeExtendedMaterial((rawMaterialDef *)material); }

void edit3dFreeScene(edit3dDef *edit) {
  // References are dropped while all objects are still alive, because edit3dReplaceObj reads the
  // old object. Freeing the lists first would leave it following dead pointers.
  for (listDef *n = edit->objects; n; n = n->next) edit3dReplaceObj(edit, (editObj3dDef *)n->element, NULL);
  edit3dEmptySelection(edit);
  freeListAndElems(&edit->savedSelection, freeSelectedElem);
  freeListAndElems(&edit->objects, freeObjectElem);
  freeListAndElems(&edit->lights, freeLightElem);
  freeListAndElems(&edit->cameras, freeCameraElem);
  freeListAndElems(&edit->textures, freeTextureElemElem);
  freeListAndElems(&edit->materials, freeMaterialElem);
  freeRaster(edit->icon);
  edit->icon = NULL;
  freeBlob(edit->blob);
  edit->blob = NULL;
  // Cleared together with the blob so that no component stays current once the blob is gone.
  edit->blobComponent = NULL;
  freeObj3d(edit->blobPreviewObj);
  edit->blobPreviewObj = NULL;
}
