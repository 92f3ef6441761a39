/* The handles, texts and registration helpers that the modeller's script
   libraries share. */
#include "zkmbind.h"

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "edit3d.h"
#include "zkmem.h"
#include "zkslist.h"
#include "zksrst.h"

/* ---- scene records ---- */

int zkmObjectInScene(const editObj3dDef *object) {
  if (!object) return 0;
  // The pointer is only compared, not followed, so it may be the address of a record that no
  // longer exists.
  for (listDef *n = edit3d.objects; n; n = n->next)
    if (n->element == object) return 1;
  return 0;
}

/* Whether p is the start of a record of the given size inside the array
   of count records, at the given offset within the record. */
static int inRecords(const void *p, const void *array, int count, size_t size, size_t offset) {
  if (!array || count <= 0) return 0;
  uintptr_t a = (uintptr_t)p, base = (uintptr_t)array + offset;
  // For 3 records of 40 bytes at address 1000 and an offset of 8, base is 1008 and the end 1120.
  // An address of 1048 passes, as 40 % 40 is 0; 1050 lies between two fields and fails. The lower
  // bound must be tested first, or the unsigned subtraction below would wrap around.
  if (a < base || a >= (uintptr_t)array + (size_t)count * size) return 0;
  return (a - base) % size == 0;
}

editObj3dDef *zkmFaceOwner(const face3dDef *face) {
  if (!face) return NULL;
  // The address alone tells the owner: the object whose face array spans it.
  for (listDef *n = edit3d.objects; n; n = n->next) {
    editObj3dDef *o = (editObj3dDef *)n->element;
    if (inRecords(face, o->mesh.faces, o->mesh.nbFaces, sizeof(face3dDef), 0)) return o;
  }
  return NULL;
}

editObj3dDef *zkmObject(scriptMachineDef *m, uint32_t h) {
  editObj3dDef *o = (editObj3dDef *)zksObject(m, h, RM_KIND_ZKM_OBJECT);
  if (!o) return NULL;
  if (zkmObjectInScene(o)) return o;
  // Dropping the stale entry lets the next lookup of this handle fail without another walk through
  // the scene.
  zksForgetHost(m, o);
  return NULL;
}

uint32_t zkmObjectHandle(scriptMachineDef *m, editObj3dDef *object) {
  return object ? zksHostHandle(m, object, RM_KIND_ZKM_OBJECT) : 0;
}

face3dDef *zkmFace(scriptMachineDef *m, uint32_t h) {
  // Faces made by a script are tried first: they belong to the script's heap, so the handle table
  // alone vouches for them. A mesh face must also still lie in the face array of some scene
  // object.
  face3dDef *f = (face3dDef *)zksObject(m, h, RM_KIND_ZKM_NEWFACE);
  if (f) return f;
  f = (face3dDef *)zksObject(m, h, RM_KIND_ZKM_FACE);
  if (!f) return NULL;
  if (zkmFaceOwner(f)) return f;
  zksForgetHost(m, f);
  return NULL;
}

uint32_t zkmFaceHandle(scriptMachineDef *m, face3dDef *face) {
  return face ? zksHostHandle(m, face, RM_KIND_ZKM_FACE) : 0;
}

segmentDef *zkmEdge(scriptMachineDef *m, uint32_t h) {
  segmentDef *e = (segmentDef *)zksObject(m, h, RM_KIND_ZKM_EDGE);
  if (!e) return NULL;
  for (listDef *n = edit3d.objects; n; n = n->next) {
    const obj3dDef *mesh = &((editObj3dDef *)n->element)->mesh;
    if (inRecords(e, mesh->segments, mesh->nbSegments, sizeof(segmentDef), 0)) return e;
  }
  zksForgetHost(m, e);
  return NULL;
}

uint32_t zkmEdgeHandle(scriptMachineDef *m, segmentDef *edge) {
  return edge ? zksHostHandle(m, edge, RM_KIND_ZKM_EDGE) : 0;
}

/* ---- points, vectors and matrices ---- */

/* The points of scene objects handed out by reference: centres, maximum
   corners, pivots, vertices, vertex normals and face normals. */
static int scenePoint(scriptMachineDef *, const void *p) {
  for (listDef *n = edit3d.objects; n; n = n->next) {
    const editObj3dDef *o = (const editObj3dDef *)n->element;
    if (p == &o->center || p == &o->pivot || p == &o->max) return 1;
    const obj3dDef *mesh = &o->mesh;
    // In the two point arrays the record is the point itself, hence offset 0; the face normals sit
    // inside larger records, so their offset within face3dDef is given.
    if (inRecords(p, mesh->points, mesh->nbPoints, sizeof(point3dDef), 0) ||
        inRecords(p, mesh->normals, mesh->nbNormals, sizeof(point3dDef), 0) ||
        inRecords(p, mesh->faces, mesh->nbFaces, sizeof(face3dDef), offsetof(face3dDef, normal)))
      return 1;
  }
  return 0;
}

/* The normals of the faces a script made and has not freed. */
static int newFacePoint(scriptMachineDef *m, const void *p) {
  const regHeapDef *heap = &m->cpu.heap;
  for (int32_t s = 0; s < heap->nbSlots; s++) {
    const regSlotDef *slot = &heap->slots[s];
    // The pointer is tested first because the address of the normal is formed from it; freed and
    // foreign slots are passed over.
    if (slot->ptr && slot->kind == RM_KIND_ZKM_NEWFACE && p == &((const face3dDef *)slot->ptr)->normal) return 1;
  }
  return 0;
}

/* The checks of the libraries, after the scene's; the scan of the script's
   faces comes last, as it walks the machine's whole handle table. */
#define MAX_OWNER_CHECKS 16
// scenePoint takes the first place from the start, which leaves room for 15 more.
static zkmPointOwnerCheck ownerChecks[MAX_OWNER_CHECKS] = {scenePoint};
static int nbOwnerChecks = 1;

void zkmAddPointOwnerCheck(zkmPointOwnerCheck check) {
  if (!check) return;
  for (int i = 0; i < nbOwnerChecks; i++)
    if (ownerChecks[i] == check) return;
  // With the table full the check is not added, and points that it alone knows do not resolve.
  if (nbOwnerChecks < MAX_OWNER_CHECKS) ownerChecks[nbOwnerChecks++] = check;
}

point3dDef *zkmVector(scriptMachineDef *m, uint32_t h) {
  point3dDef *p = (point3dDef *)zksObject(m, h, RM_KIND_ZKM_VECTOR);
  if (p) return p;
  p = (point3dDef *)zksObject(m, h, RM_KIND_ZKM_POINTREF);
  if (!p) return NULL;
  // One check that claims the address is enough. If none does, the reference is stale and is
  // forgotten like an object's handle.
  for (int i = 0; i < nbOwnerChecks; i++)
    if (ownerChecks[i](m, p)) return p;
  if (newFacePoint(m, p)) return p;
  zksForgetHost(m, p);
  return NULL;
}

uint32_t zkmVectorNew(scriptMachineDef *m, const point3dDef *init) {
  uint32_t h = 0;
  point3dDef *p = (point3dDef *)zksNewObject(m, (int32_t)sizeof(point3dDef), RM_KIND_ZKM_VECTOR, NULL, &h);
  if (p && init) *p = *init;
  return h;
}

uint32_t zkmPointRef(scriptMachineDef *m, point3dDef *p) { return p ? zksHostHandle(m, p, RM_KIND_ZKM_POINTREF) : 0; }

matrix3d *zkmMatrix(scriptMachineDef *m, uint32_t h) { return (matrix3d *)zksObject(m, h, RM_KIND_ZKM_MATRIX); }

uint32_t zkmMatrixNew(scriptMachineDef *m, const matrix3d *init) {
  uint32_t h = 0;
  matrix3d *p = (matrix3d *)zksNewObject(m, (int32_t)sizeof(matrix3d), RM_KIND_ZKM_MATRIX, NULL, &h);
  // Unlike zkmVectorNew, a missing init is filled in here, since the identity is not all zeros.
  if (p) *p = init ? *init : matrixUnit;
  return h;
}

/* ---- texts ---- */

uint32_t zkmTextCopy(scriptMachineDef *m, const char *text) { return zksStrNewFromStr(m, text ? text : ""); }

void zkmTextSet(scriptMachineDef *m, char **field, uint32_t s) {
  const char *text = zksStrText(m, s);
  if (!field || !text || !text[0]) return;
  char *copy = gStrdup(text);
  // The old text is freed only once its copy exists; a field that was null has nothing to free.
  if (*field) gFree(*field);
  *field = copy;
}

/* ---- registration helpers ---- */

int zkmRegisterFuncs(scriptMachineDef *m, const zkmFuncDef *funcs, int count) {
  int result = 1;
  for (int i = 0; i < count; i++) result = zkScriptRegisterFunc(m, funcs[i].f, funcs[i].declaration, funcs[i].doc);
  return result;
}

void zkmDocSection(scriptMachineDef *m, const char *anchor, const char *title) { zksDocHeading(m, 3, anchor, title); }

int zkmRegisterContainers(scriptMachineDef *m, const char *type) {
  zkscriptSetTypedListLib(m, type);
  zkscriptSetTypedArrayLib(m, type);
  return zkscriptSetArrayIteratorLib(m, type);
}

char *zkmDisplayText(const char *name, int value, const char *format, ...) {
  if (!name) name = "";
  if (value == 0) {
    // sizeof counts the closing zero of the literal, so it adds 8: a name of one letter needs 9
    // bytes.
    size_t size = strlen(name) + sizeof " = NULL";
    char *text = (char *)gMalloc((int)size);
    snprintf(text, size, "%s = NULL", name);
    return text;
  }
  va_list args, again;
  va_start(args, format);
  // The first vsnprintf only measures and uses up args, so the second one, which writes, needs a
  // list of its own. The extra byte allocated is for the closing zero.
  va_copy(again, args);
  int length = vsnprintf(NULL, 0, format, args);
  va_end(args);
  char *text = (char *)gMalloc(length + 1);
  vsnprintf(text, (size_t)length + 1, format, again);
  va_end(again);
  return text;
}
