/* The undo ring: pushing, undoing, listing and freeing steps, and the
   compact copies of objects the steps hold. */
#include "undo3d.h"

#include <stdint.h>
#include <string.h>

#include "blob3d.h"
#include "blobpoly.h"
#include "modlog.h"
#include "zkmem.h"

/* --- compact copies --- */

/* A copy of the array, or null for an empty one. */
static void *copyArray(const void *src, int count, size_t size) {
  if (!src || count <= 0) return NULL;
  void *copy = gMallocArray((size_t)count, size);
  memcpy(copy, src, (size_t)count * size);
  return copy;
}

/* The ints of a face's arrays: corners, per-corner normals, texture
   positions (two each). */
static int64_t faceInts(const face3dDef *face) {
  int64_t n = face->nbPoints > 0 ? face->nbPoints : 0;
  return (face->points ? n : 0) + (face->normals ? n : 0) + (face->texture >= 0 && face->texturePos ? 2 * n : 0);
}

/* Copies n records of width ints into the block at *at, which moves past
   them; the copy, or null for none. */
static void *packInts(int **at, const void *src, int n, int width) {
  if (!src || n <= 0) return NULL;
  void *copy = *at;
  memcpy(copy, src, (size_t)n * (size_t)width * sizeof(int));
  *at += n * width;
  return copy;
}

/* A copy of the object whose mesh keeps every face's arrays in one block
   (*pack): as many bytes as the arrays themselves, and a handful of
   allocations whatever the size of the mesh. */
static editObj3dDef *packedCopy(const editObj3dDef *obj, void **pack) {
  editObj3dDef *copy = dupEditObj3dWithoutMesh(obj);
  const obj3dDef *m = &obj->mesh;
  obj3dDef *c = &copy->mesh;
  *c = *m;
  c->points = (point3dDef *)copyArray(m->points, m->nbPoints, sizeof(point3dDef));
  c->normals = (point3dDef *)copyArray(m->normals, m->nbNormals, sizeof(point3dDef));
  c->textures = (midmapDef **)copyArray(m->textures, m->nbTextures, sizeof(midmapDef *));
  c->faces = (face3dDef *)copyArray(m->faces, m->nbFaces, sizeof(face3dDef));
  c->light = NULL;
  int64_t total = 0;
  for (int i = 0; i < m->nbFaces; i++) total += faceInts(&m->faces[i]);
  int *ints = total > 0 ? (int *)gMallocArray(total, (int64_t)sizeof(int)) : NULL;
  *pack = ints;
  for (int i = 0; i < m->nbFaces; i++) {
    const face3dDef *src = &m->faces[i];
    face3dDef *dst = &c->faces[i];
    dst->points = (int *)packInts(&ints, src->points, src->nbPoints, 1);
    dst->normals = (int *)packInts(&ints, src->normals, src->nbPoints, 1);
    dst->texturePos = (texturePosDef *)packInts(&ints, src->texture >= 0 ? src->texturePos : NULL, src->nbPoints, 2);
  }
  c->segments = (segmentDef *)copyArray(m->segments, m->nbSegments, sizeof(segmentDef));
  for (int i = 0; i < c->nbSegments; i++) {
    c->segments[i].face1 = c->faces + (m->segments[i].face1 - m->faces);
    c->segments[i].face2 = c->faces + (m->segments[i].face2 - m->faces);
  }
  return copy;
}

/* Gives every face of a packed copy arrays of its own, as any mesh of the
   scene has, and frees the block. */
static void unpack(editObj3dDef *copy, void *pack) {
  obj3dDef *mesh = &copy->mesh;
  for (int i = 0; i < mesh->nbFaces; i++) {
    face3dDef *face = &mesh->faces[i];
    face->points = (int *)copyArray(face->points, face->nbPoints, sizeof(int));
    face->normals = (int *)copyArray(face->normals, face->nbPoints, sizeof(int));
    face->texturePos = (texturePosDef *)copyArray(face->texturePos, face->nbPoints, sizeof(texturePosDef));
  }
  if (pack) gFree(pack);
}

/* Frees a packed copy. */
static void freePacked(editObj3dDef *copy, void *pack) {
  obj3dDef *mesh = &copy->mesh;
  void *arrays[6] = {mesh->points, mesh->normals, mesh->textures, mesh->faces, mesh->segments, pack};
  for (int k = 0; k < 6; k++)
    if (arrays[k]) gFree(arrays[k]);
  memset(mesh, 0, sizeof *mesh);
  freeEditObj3d(copy);
}

/* --- the ring --- */

static int isObjectKind(edit3dSelectKind kind) {
  return kind == selKindObject || kind == selKindFace || kind == selKindVertex || kind == selKindEdge;
}

static int undoableKind(edit3dSelectKind kind) {
  return isObjectKind(kind) || kind == selKindCurve3dPoint || kind == selKindShape || kind == selKindShapePoint ||
         kind == selKindBlob;
}

/* The step kind of the selection kind's family (the shape, curve and blob
   families); -1 for the object family. */
static int familyKind(edit3dSelectKind kind) {
  if (kind == selKindShape || kind == selKindShapePoint) return UNDO_SHAPES;
  if (kind == selKindCurve3dPoint) return UNDO_CURVE;
  if (kind == selKindBlob) return UNDO_BLOB;
  return -1;
}

static void freeStep(edit3dUndoDef *step) {
  if (step->label) gFree(step->label);
  step->label = NULL;
  for (int i = 0; i < step->nbCopies; i++)
    if (step->copies[i].obj) freePacked(step->copies[i].obj, step->copies[i].pack);
  if (step->copies) gFree(step->copies);
  step->copies = NULL;
  step->nbCopies = 0;
  freeShape2dSet(step->shapeSetCopy);
  step->shapeSetCopy = NULL;
  step->curShapeCopy = NULL;
  freeCurve3d(step->curveCopy);
  step->curveCopy = NULL;
  freeBlob(step->blobCopy);
  step->blobCopy = NULL;
}

void edit3dUndoFree(int position) { freeStep(&edit3d.undoRing[position % UNDO_LEVELS]); }

void undo3dEmptyRing(edit3dDef *edit) {
  for (int k = 0; k < edit->undoCount; k++) freeStep(&edit->undoRing[(edit->undoFirst + k) % UNDO_LEVELS]);
  edit->undoCount = 0;
  edit->undoFirst = 0;
}

void edit3dUndoEmpty(void) { undo3dEmptyRing(&edit3d); }

static int newestPosition(void) { return (edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS; }

void edit3dUndoRemove(void) {
  if (edit3d.undoCount <= 0) return;
  edit3dUndoFree(newestPosition());
  edit3d.undoCount--;
}

/* The node of objects holding the object; null when it is not there. */
static listDef *nodeOfObject(const editObj3dDef *obj) {
  for (listDef *n = edit3d.objects; n; n = n->next)
    if (n->element == obj) return n;
  return NULL;
}

static listDef *nodeOfId(int id) {
  for (listDef *n = edit3d.objects; n; n = n->next)
    if (n->id == id) return n;
  return NULL;
}

/* Copies of the selected objects in selection order (only the first one
   outside the object selection, where every entry lies on one object). */
static void copySelection(edit3dUndoDef *step) {
  int count = nbElem(edit3d.selection);
  if (count == 0) return;
  step->copies = (edit3dUndoObjDef *)gMallocArray(count, sizeof(edit3dUndoObjDef));
  for (listDef *n = edit3d.selection; n; n = n->next) {
    editObj3dDef *obj = ((selected3dDef *)n->element)->obj;
    listDef *node = obj ? nodeOfObject(obj) : NULL;
    if (!node) continue;
    int copied = 0;
    for (int i = 0; i < step->nbCopies && !copied; i++) copied = step->copies[i].id == node->id;
    if (copied) continue;
    edit3dUndoObjDef *entry = &step->copies[step->nbCopies++];
    entry->obj = packedCopy(obj, &entry->pack);
    entry->id = node->id;
    if (edit3d.selectKind != selKindObject) break;
  }
}

void edit3dAddUndo(int kind, const char *label, int undoAction) {
  edit3dSelectKind selectKind = edit3d.selectKind;
  if (!undoableKind(selectKind)) return;
  int position;
  if (edit3d.undoCount == UNDO_LEVELS) {
    edit3dUndoFree(edit3d.undoFirst);
    position = edit3d.undoFirst;
    edit3d.undoFirst = (edit3d.undoFirst + 1) % UNDO_LEVELS;
  } else {
    position = (edit3d.undoFirst + edit3d.undoCount) % UNDO_LEVELS;
    edit3d.undoCount++;
  }
  edit3dUndoDef *step = &edit3d.undoRing[position];
  memset(step, 0, sizeof *step);
  step->kind = kind;
  step->label = label ? gStrdup(label) : NULL;
  step->undoAction = undoAction;
  step->undoPendingAction = edit3d.pendingAction;
  int family = familyKind(selectKind);
  if (family >= 0) step->kind = family;
  if (family == UNDO_SHAPES) {
    step->shapeSetCopy = edit3d.shapeSet ? shape2dSetDup(edit3d.shapeSet) : NULL;
    for (int i = 0; step->shapeSetCopy && i < edit3d.shapeSet->nbShapes; i++)
      if (edit3d.shapeSet->shapes[i] == edit3d.currentShape) step->curShapeCopy = step->shapeSetCopy->shapes[i];
  } else if (family == UNDO_CURVE) {
    step->curveCopy = edit3d.curve3d ? curve3dDup(edit3d.curve3d) : NULL;
  } else if (family == UNDO_BLOB) {
    step->blobCopy = blobDup(edit3d.blob);
  } else if (family < 0) {
    copySelection(step);
  }
}

static void undoAdded(edit3dUndoDef *step) {
  for (int i = 0; i < step->nbCopies; i++) {
    listDef *node = nodeOfId(step->copies[i].id);
    if (!node) continue;
    editObj3dDef *obj = (editObj3dDef *)node->element;
    edit3dForgetObj(&edit3d, obj);
    delElem(&edit3d.objects, obj);
    freeEditObj3d(obj);
  }
}

static void undoChanged(edit3dUndoDef *step) {
  for (int i = 0; i < step->nbCopies; i++) {
    edit3dUndoObjDef *entry = &step->copies[i];
    listDef *node = nodeOfId(entry->id);
    if (!node) continue;
    editObj3dDef *current = (editObj3dDef *)node->element, *copy = entry->obj;
    unpack(copy, entry->pack);
    for (listDef *n = edit3d.selection; n; n = n->next) {
      selected3dDef *sel = (selected3dDef *)n->element;
      if (sel->obj != current) continue;
      sel->obj = copy;
      sel->face = copy->mesh.nbFaces > 0 ? &copy->mesh.faces[0] : NULL;
      sel->index = 0;
    }
    edit3dReplaceObj(&edit3d, current, copy);
    freeEditObj3d(current);
    node->element = copy;
    entry->obj = NULL;
    entry->pack = NULL;
  }
}

/* The older steps that name an object by the id of a node it no longer
   has name it by its new node's. */
static void renameInOlderSteps(int oldId, int newId) {
  for (int k = 0; k < edit3d.undoCount - 1; k++) {
    edit3dUndoDef *step = &edit3d.undoRing[(edit3d.undoFirst + k) % UNDO_LEVELS];
    for (int i = 0; i < step->nbCopies; i++)
      if (step->copies[i].id == oldId) step->copies[i].id = newId;
  }
}

static void undoDeleted(edit3dUndoDef *step) {
  edit3dEmptySelection(&edit3d);
  for (int i = 0; i < step->nbCopies; i++) {
    edit3dUndoObjDef *entry = &step->copies[i];
    if (!entry->obj) continue;
    unpack(entry->obj, entry->pack);
    /* the object comes back in a new node: the steps before this one
       follow it there */
    renameInOlderSteps(entry->id, addElem(&edit3d.objects, entry->obj));
    addElem(&edit3d.selection, newSelected3d(entry->obj));
    entry->obj = NULL;
    entry->pack = NULL;
  }
}

static void undoShapes(edit3dUndoDef *step) {
  edit3dEmptySelection(&edit3d);
  freeShape2dSet(edit3d.shapeSet);
  edit3d.shapeSet = step->shapeSetCopy;
  edit3d.currentShape = step->curShapeCopy;
  step->shapeSetCopy = NULL;
  step->curShapeCopy = NULL;
}

/* The blob back, its preview rebuilt while shown. */
static void undoBlob(edit3dUndoDef *step) {
  edit3dEmptySelection(&edit3d);
  freeBlob(edit3d.blob);
  edit3d.blob = step->blobCopy;
  step->blobCopy = NULL;
  if (edit3d.blobPreview) {
    freeObj3d(edit3d.blobPreviewObj);
    edit3d.blobPreviewObj = edit3d.blob ? blobQuickPolygonize(edit3d.blob, edit3d.blobStep) : NULL;
  }
}

static void undoCurve(edit3dUndoDef *step) {
  edit3dEmptySelection(&edit3d);
  freeCurve3d(edit3d.curve3d);
  edit3d.curve3d = step->curveCopy;
  step->curveCopy = NULL;
}

void edit3dUndo(int n) {
  edit3dSelectKind selectKind = edit3d.selectKind;
  if (!undoableKind(selectKind)) return;
  if (n > edit3d.undoCount) n = edit3d.undoCount;
  if (n <= 0) return;
  /* The current tool first lets go of what it holds: its clean-up may
     point into objects that the undo frees. */
  if (edit3d.allocatedSet && edit3d.allocatedFree) {
    void (*cleanUp)(void) = edit3d.allocatedFree;
    edit3d.allocatedSet = 0;
    edit3d.allocatedFree = NULL;
    cleanUp();
  }
  addIntModelerLogFile("undo: %d back", n);
  int done = 0, changed = 0, family = familyKind(selectKind);
  while (done < n && edit3d.undoCount > 0) {
    edit3dUndoDef *step = &edit3d.undoRing[newestPosition()];
    if (family >= 0 && step->kind != family) break;
    if (family < 0 && step->kind > UNDO_DELETED) {
      /* a step of another family met in object mode is dropped */
      edit3dUndoRemove();
      changed = 1;
      continue;
    }
    switch (step->kind) {
      case UNDO_ADDED: undoAdded(step); break;
      case UNDO_CHANGED: undoChanged(step); break;
      case UNDO_DELETED: undoDeleted(step); break;
      case UNDO_SHAPES: undoShapes(step); break;
      case UNDO_CURVE: undoCurve(step); break;
      case UNDO_BLOB: undoBlob(step); break;
      default: edit3dEmptySelection(&edit3d); break;
    }
    edit3d.action = step->undoAction;
    edit3d.pendingAction = step->undoPendingAction;
    edit3dUndoRemove();
    done++;
    changed = 1;
  }
  if (!changed) return;
  modelerChangeAction();
  modelerUpdate();
}

void edit3dUndoAskLevel(void) {
  edit3dSelectKind selectKind = edit3d.selectKind;
  if (!undoableKind(selectKind)) return;
  if (edit3d.undoCount == 0) {
    modelerWarning("Undo", "Nothing to Undo", "Ok", NULL, NULL);
    return;
  }
  int family = familyKind(selectKind);
  listDef *texts = NULL;
  addElemAtEnd(&texts, (void *)"undo nothing");
  int listed = 0;
  for (int k = edit3d.undoCount - 1; k >= 0; k--) {
    const edit3dUndoDef *step = &edit3d.undoRing[(edit3d.undoFirst + k) % UNDO_LEVELS];
    if (family >= 0 && step->kind != family) break;
    if (family < 0 && step->kind > UNDO_DELETED) continue;
    addElemAtEnd(&texts, step->label ? step->label : (char *)"");
    listed++;
  }
  addElemAtEnd(&texts, (void *)"undo all");
  int chosen = edit3dHooks.selectWinOpen ? edit3dHooks.selectWinOpen("Undo", "Ok", "Cancel", texts) : -1;
  freeList(&texts);
  if (chosen > listed) chosen = listed;
  if (chosen > 0) edit3dUndo(chosen);
}
