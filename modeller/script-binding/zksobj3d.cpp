/* The script libraries of faces, edges and mesh objects: reading and
   changing the scene's meshes in place, faces made by scripts, and new
   mesh objects built from a script's points and faces. */
#include "zksobj3d.h"

#include <string.h>

#include "3dmat.h"
#include "edit3d.h"
#include "keyframe.h"
#include "meshface.h"
#include "objops.h"
#include "zkmbind.h"
#include "zkmem.h"
#include "zkmscene.h"
#include "zkslist.h"
#include "zksrst.h"

/* Construction kinds the object library tells apart. */
enum {
  KIND_LAST_BUILT = 18, /* kinds 0..18 are the script's object types */
  // This 19 is a construction kind and is not the script's type 19: zkmObjectGetId reports it as
  // TYPE_MESH, which happens to have the same number.
  KIND_SDS = 19,
  KIND_CONVERTED_SDS = 20,
  // The three symmetric kinds must stay consecutive, because zkmObjectIsSymetric tests them as one
  // range from 64 to 66.
  KIND_SYM = 64,
  KIND_SYM_SDS = 65,
  KIND_SYM_CONVERTED_SDS = 66,
  KIND_DUMMY = 255
};
/* The script's object types beyond the construction kinds. */
enum { TYPE_MESH = 19, TYPE_DUMMY = 20 };

/* ---- faces ---- */

/* A script's face goes with its index arrays. */
static void finalizeFace(regMachineDef *, void *object) { freeFace3d((face3dDef *)object); }

// Makes a face that belongs to the script. The record lies in the machine's object, while its
// index arrays are separate allocations that finalizeFace releases. A count that is negative or
// above ZKM_FACE_MAX_VERTICES gives 0.
uint32_t zksFace3dNew(scriptMachineDef *m, int32_t numVertices) {
  if (numVertices < 0 || numVertices > ZKM_FACE_MAX_VERTICES) return 0;
  uint32_t h = 0;
  face3dDef *face = (face3dDef *)zksNewObject(m, (int32_t)sizeof(face3dDef), RM_KIND_ZKM_NEWFACE, finalizeFace, &h);
  if (!face) return 0;
  // A temporary face supplies the default values. After the copy only its outer record is freed,
  // not its contents through freeFace3d, since any pointers in it now belong to the new face.
  face3dDef *defaults = newFace3d(1);
  *face = *defaults;
  gFree(defaults);
  face->nbPoints = numVertices;
  // A face may start without corners and get them later through zksFace3dAddVertex.
  if (numVertices > 0) {
    face->points = (int *)gMallocArray(numVertices, sizeof(int));
    memset(face->points, 0, (size_t)numVertices * sizeof(int));
  }
  return h;
}

void zksFace3dFree(scriptMachineDef *m, uint32_t face) {
  // Only faces made by zksFace3dNew pass this kind test. A mesh face is a record inside its
  // object's array and cannot be released by itself.
  if (zksObject(m, face, RM_KIND_ZKM_NEWFACE)) zksFreeObject(m, face, RM_KIND_ZKM_NEWFACE);
}

int32_t zksFace3dGetNumVertices(scriptMachineDef *m, uint32_t face) {
  face3dDef *f = zkmFace(m, face);
  return f ? f->nbPoints : 0;
}

/* Iterators over a face's index arrays find the face again at every call:
   the arrays move when corners are added, and a mesh face goes with its
   object. */
static void locateVertexIndexes(scriptMachineDef *m, void *owner, scriptIteratorDef *it) {
  face3dDef *f = (face3dDef *)owner;
  // The face may be gone by now, so nothing is read through f until its handle is found to be a
  // script's face or a scene object is found to own it.
  int live = zksObject(m, it->owner, RM_KIND_ZKM_NEWFACE) || zkmFaceOwner(f);
  it->data = live ? f->points : NULL;
  it->countRef = live && f->points ? &f->nbPoints : NULL;
  // With countRef null this zero is the count that remains, so an iterator over a vanished face
  // walks nothing.
  it->count = 0;
}

static void locateNormalIndexes(scriptMachineDef *m, void *owner, scriptIteratorDef *it) {
  face3dDef *f = (face3dDef *)owner;
  int live = zksObject(m, it->owner, RM_KIND_ZKM_NEWFACE) || zkmFaceOwner(f);
  it->data = live ? f->normals : NULL;
  // Normals are kept one per corner, so they share nbPoints as their count. A face without normals
  // gives an empty walk.
  it->countRef = live && f->normals ? &f->nbPoints : NULL;
  it->count = 0;
}

// Creates an empty iterator and leaves array and count to locate.
static uint32_t faceIterator(scriptMachineDef *m, uint32_t face, zksIterLocateFunc locate) {
  face3dDef *f = zkmFace(m, face);
  if (!f) return 0;
  uint32_t it = zksDWordIteratorNew(m, NULL, 0, NULL);
  // zkmFace accepts handles of both kinds, but the owner must be registered under the kind its
  // handle really has, so that is worked out here.
  int kind = zksObject(m, face, RM_KIND_ZKM_NEWFACE) ? RM_KIND_ZKM_NEWFACE : RM_KIND_ZKM_FACE;
  zksIteratorSetOwner(m, it, face, kind, locate);
  return it;
}

uint32_t zksFace3dGetVertexIndexes(scriptMachineDef *m, uint32_t face) {
  return faceIterator(m, face, locateVertexIndexes);
}

uint32_t zksFace3dGetNormalIndexes(scriptMachineDef *m, uint32_t face) {
  return faceIterator(m, face, locateNormalIndexes);
}

/* The mesh of a scene face, null for a script's face. Numbers stored into
   a scene face must name its mesh's vertices (normals). */
static const obj3dDef *sceneMesh(scriptMachineDef *m, uint32_t face, face3dDef *f) {
  // Null tells the callers to skip the range checks. A script's face has no mesh yet to check
  // against; facesValid does it when zkmObjectNew uses the face.
  if (zksObject(m, face, RM_KIND_ZKM_NEWFACE)) return NULL;
  editObj3dDef *owner = zkmFaceOwner(f);
  return owner ? &owner->mesh : NULL;
}

// Mind the names: index is the value to store, a vertex number in the mesh, while vertexNum is the
// corner of the face that receives it. For a scene face of a mesh with 8 vertices, index must be 0
// to 7.
void zksFace3dSetNthVertexIndex(scriptMachineDef *m, uint32_t face, int32_t index, int32_t vertexNum) {
  face3dDef *f = zkmFace(m, face);
  if (!f || vertexNum < 0 || vertexNum >= f->nbPoints) return;
  const obj3dDef *mesh = sceneMesh(m, face, f);
  if (mesh && (index < 0 || index >= mesh->nbPoints)) return;
  f->points[vertexNum] = index;
}

uint32_t zksFace3dGetFaceNormal(scriptMachineDef *m, uint32_t face) {
  face3dDef *f = zkmFace(m, face);
  // The reference leads to the normal inside the face, not to a copy.
  return f ? zkmPointRef(m, &f->normal) : 0;
}

float zksFace3dGetFaceD(scriptMachineDef *m, uint32_t face) {
  face3dDef *f = zkmFace(m, face);
  return f ? f->D : 0;
}

/* A copy of the array of count records one record longer, with the
   record at pos inserted. */
static void *insertRecord(const void *array, int count, int pos, const void *record, size_t size) {
  // Builds a new array and leaves the old one for the caller to free. With {4, 7, 9}, pos 1 and
  // record 5 the result is {4, 5, 7, 9}. The array may be null when count is 0, because both
  // copies from it are then skipped.
  char *grown = (char *)gMallocArray((size_t)(count + 1), size);
  if (pos > 0) memcpy(grown, array, (size_t)pos * size);
  memcpy(grown + (size_t)pos * size, record, size);
  if (count > pos)
    memcpy(grown + (size_t)(pos + 1) * size, (const char *)array + (size_t)pos * size, (size_t)(count - pos) * size);
  return grown;
}

// All checks come before the first change, so a refused call leaves the face untouched. Inserting
// at pos equal to nbPoints appends.
void zksFace3dAddVertex(scriptMachineDef *m, uint32_t face, int32_t pos, int32_t vertexIndex, int32_t normalIndex) {
  face3dDef *f = zkmFace(m, face);
  if (!f || pos < 0 || pos > f->nbPoints || f->nbPoints >= ZKM_FACE_MAX_VERTICES) return;
  const obj3dDef *mesh = sceneMesh(m, face, f);
  if (mesh && (vertexIndex < 0 || vertexIndex >= mesh->nbPoints)) return;
  // The normal index matters only if the face has normals; without them it is neither checked nor
  // stored.
  if (mesh && f->normals && (normalIndex < 0 || normalIndex >= mesh->nbNormals)) return;
  // The old count is kept for all three insertions, since each array still has n records when its
  // turn comes.
  int n = f->nbPoints;
  int *points = (int *)insertRecord(f->points, n, pos, &vertexIndex, sizeof(int));
  gFree(f->points);
  f->points = points;
  if (f->normals) {
    int *normals = (int *)insertRecord(f->normals, n, pos, &normalIndex, sizeof(int));
    gFree(f->normals);
    f->normals = normals;
  }
  /* A textured face keeps one texture position per corner: the new corner
     takes its neighbour's. */
  if (f->texturePos) {
    // At pos 2 the new corner copies the texture position of corner 1; at pos 0 it copies the old
    // first corner. A face without corners has no neighbour, so it gets 0, 0.
    texturePosDef at = n > 0 ? f->texturePos[pos > 0 ? pos - 1 : 0] : texturePosDef{0, 0};
    texturePosDef *positions = (texturePosDef *)insertRecord(f->texturePos, n, pos, &at, sizeof(texturePosDef));
    gFree(f->texturePos);
    f->texturePos = positions;
  }
  // Raised only now, when every array the face has holds n + 1 records.
  f->nbPoints = n + 1;
}

void zksFace3dRmVertex(scriptMachineDef *m, uint32_t face, int32_t pos) {
  face3dDef *f = zkmFace(m, face);
  if (!f || pos < 0 || pos >= f->nbPoints) return;
  // A scene face keeps at least three corners. A script's own face may shrink to none, and
  // facesValid refuses it later if it is still too small.
  if (sceneMesh(m, face, f) && f->nbPoints <= 3) return;
  // The number of corners behind the removed one: with five corners and pos 1, three move down.
  // The arrays keep their size and only the count falls; the next insertion copies just the
  // counted records.
  int after = f->nbPoints - pos - 1;
  memmove(f->points + pos, f->points + pos + 1, (size_t)after * sizeof(int));
  if (f->normals) memmove(f->normals + pos, f->normals + pos + 1, (size_t)after * sizeof(int));
  if (f->texturePos) memmove(f->texturePos + pos, f->texturePos + pos + 1, (size_t)after * sizeof(texturePosDef));
  f->nbPoints--;
}

uint32_t zksFace3dGetMaterial(scriptMachineDef *m, uint32_t face) {
  face3dDef *f = zkmFace(m, face);
  return f ? zkmMaterialHandle(m, f->material) : 0;
}

void zksFace3dSetMaterial(scriptMachineDef *m, uint32_t face, uint32_t material) {
  face3dDef *f = zkmFace(m, face);
  rawMaterialDef *mat = zkmMaterial(m, material);
  // The face stores a pointer to the material itself, and both handles have to resolve before
  // anything changes.
  if (f && mat) f->material = mat;
}

void zksFace3dFlip(scriptMachineDef *m, uint32_t face) {
  face3dDef *f = zkmFace(m, face);
  if (f) obj3dFlipFace(f);
}

/* ---- edges ---- */

int32_t zkmEdgeGetVertex1(scriptMachineDef *m, uint32_t edge) {
  segmentDef *e = zkmEdge(m, edge);
  // A missing edge gives -1, because 0 is a valid vertex index.
  return e ? e->p1 : -1;
}

int32_t zkmEdgeGetVertex2(scriptMachineDef *m, uint32_t edge) {
  segmentDef *e = zkmEdge(m, edge);
  return e ? e->p2 : -1;
}

uint32_t zkmEdgeGetFace1(scriptMachineDef *m, uint32_t edge) {
  segmentDef *e = zkmEdge(m, edge);
  return e ? zkmFaceHandle(m, e->face1) : 0;
}

uint32_t zkmEdgeGetFace2(scriptMachineDef *m, uint32_t edge) {
  segmentDef *e = zkmEdge(m, edge);
  return e ? zkmFaceHandle(m, e->face2) : 0;
}

float zkmEdgeGetWeight(scriptMachineDef *m, uint32_t edge) {
  segmentDef *e = zkmEdge(m, edge);
  // Weights are stored in a byte, so 255 reads as 1 and 128 as about 0.502.
  return e ? e->weight / 255.0f : 0;
}

// Clamps to 0 to 1 before narrowing to the byte. The conversion truncates: 0.5 becomes 127.5, is
// stored as 127 and reads back as about 0.498.
void zkmEdgeSetWeight(scriptMachineDef *m, uint32_t edge, float weight) {
  segmentDef *e = zkmEdge(m, edge);
  if (!e) return;
  if (weight > 1)
    e->weight = 255;
  else if (weight > 0)
    e->weight = (unsigned char)(weight * 255);
  else
    e->weight = 0; /* also not-a-number */
}

/* ---- objects ---- */

/* The faces of the array as vertex counts and index arrays, checked
   against the vertex count: 0 when one has fewer than three corners or
   names a missing vertex. */
static int facesValid(scriptMachineDef *m, const scriptArrayDef *faces, int nbVertices) {
  for (int32_t i = 0; i < faces->count; i++) {
    // A zero element is no error: it stands for a triangle with all corners at vertex 0, the same
    // face zkmObjectNew builds for it. It therefore needs at least one vertex.
    uint32_t h = (uint32_t)faces->elements[i];
    if (!h) {
      if (nbVertices < 1) return 0; /* the triangle 0, 0, 0 */
      continue;
    }
    const face3dDef *f = zkmFace(m, h);
    // A nonzero handle that no longer resolves makes the whole list invalid, and no object is
    // made.
    if (!f || f->nbPoints < 3 || !f->points) return 0;
    for (int k = 0; k < f->nbPoints; k++)
      if (f->points[k] < 0 || f->points[k] >= nbVertices) return 0;
  }
  return 1;
}

/* A mesh the script asked for that cannot be held: the script's error, and
   what was made of the mesh goes, the scene left as it was. */
static uint32_t refuseMesh(scriptMachineDef *m, obj3dDef *mesh) {
  // Works on a half-built mesh because zkmObjectNew clears the record first, leaving arrays not
  // yet allocated as null. The zero returned below lets callers return this function's result
  // directly.
  freeObj3d(mesh);
  regMachineError(&m->cpu, "No memory left for the object's mesh");
  return 0;
}

// Resolves and checks all input before allocating anything. Bad input quietly gives 0, whereas a
// lack of memory also raises an error in the script. Points and corner indexes are copied, so the
// script's arrays stay its own.
uint32_t zkmObjectNew(scriptMachineDef *m, uint32_t name, uint32_t vertexArray, uint32_t faceArray, bool smooth) {
  const char *text = zksStrText(m, name);
  scriptArrayDef *vertices = zksArray(m, vertexArray), *faces = zksArray(m, faceArray);
  if (!text || !vertices || !faces) return 0;
  if (!facesValid(m, faces, vertices->count)) return 0;

  obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(mesh, 0, sizeof *mesh);
  /* The script's arrays hold handles, one vector or face may stand many
     times: the mesh's records are far larger, each array is asked for in
     the refusing form. */
  if (vertices->count > 0) {
    // The count is set only after the allocation has succeeded, so a refused mesh does not claim
    // points it lacks.
    mesh->points = (point3dDef *)gTryMallocArray(vertices->count, sizeof(point3dDef));
    if (!mesh->points) return refuseMesh(m, mesh);
    mesh->nbPoints = vertices->count;
    for (int i = 0; i < mesh->nbPoints; i++) {
      // An element without a vector becomes a cleared point instead of being skipped. Skipping it
      // would shift the later vertices and make the face indexes wrong.
      const point3dDef *p = zkmVector(m, (uint32_t)vertices->elements[i]);
      if (p)
        mesh->points[i] = *p;
      else
        memset(&mesh->points[i], 0, sizeof(point3dDef));
    }
  }
  // The size is tested beforehand because the faces come from newFace3d and not from
  // gTryMallocArray.
  if (!gArrayFits(faces->count, sizeof(face3dDef))) return refuseMesh(m, mesh);
  mesh->faces = newFace3d(faces->count);
  // Set before the corner arrays are allocated, so that freeObj3d knows of every face if one of
  // those allocations is refused.
  mesh->nbFaces = faces->count;
  for (int i = 0; i < mesh->nbFaces; i++) {
    // Null can only mean a zero element here, as facesValid has turned down every other handle
    // without a face. Such an element gets three corners at vertex 0.
    const face3dDef *src = zkmFace(m, (uint32_t)faces->elements[i]);
    face3dDef *dst = &mesh->faces[i];
    int corners = src ? src->nbPoints : 3;
    dst->points = (int *)gTryMallocArray(corners, sizeof(int));
    if (!dst->points) return refuseMesh(m, mesh);
    dst->nbPoints = corners;
    // Only the corner indexes are taken over. Normals, texture positions and material of the
    // script's face are not copied; the new face keeps what newFace3d gave it.
    if (src)
      memcpy(dst->points, src->points, (size_t)corners * sizeof(int));
    else
      memset(dst->points, 0, 3 * sizeof(int));
  }
  // Runs once points and faces are complete, and ahead of the optional smoothing.
  initObj3d(mesh);
  if (smooth && !matSmoothObj3d(mesh)) return refuseMesh(m, mesh);
  // The mesh joins the scene only at this last step, after everything that can be refused for lack
  // of memory.
  return zkmObjectHandle(m, modelerNewObj3d(&edit3d, 128, text, mesh));
}

// Maps construction kinds to the script's enumeration: 3 stays 3 (zkmSphere), 19 and 64 both give
// 19 (zkmMesh), 255 gives 20 (zkmDummy). Without an object the result is 0, zkmUndefined.
int32_t zkmObjectGetId(scriptMachineDef *m, uint32_t object) {
  editObj3dDef *o = zkmObject(m, object);
  if (!o) return 0;
  int kind = o->csg3d.id;
  if (kind >= 0 && kind <= KIND_LAST_BUILT) return kind;
  return kind == KIND_DUMMY ? TYPE_DUMMY : TYPE_MESH;
}

// Looks at the plain and the symmetric kind, so a symmetric subdivision surface answers true here
// and in zkmObjectIsSymetric as well.
bool zkmObjectIsSds(scriptMachineDef *m, uint32_t object) {
  editObj3dDef *o = zkmObject(m, object);
  return o && (o->csg3d.id == KIND_SDS || o->csg3d.id == KIND_SYM_SDS);
}

bool zkmObjectIsConvertedSds(scriptMachineDef *m, uint32_t object) {
  editObj3dDef *o = zkmObject(m, object);
  return o && (o->csg3d.id == KIND_CONVERTED_SDS || o->csg3d.id == KIND_SYM_CONVERTED_SDS);
}

bool zkmObjectIsSymetric(scriptMachineDef *m, uint32_t object) {
  editObj3dDef *o = zkmObject(m, object);
  return o && o->csg3d.id >= KIND_SYM && o->csg3d.id <= KIND_SYM_CONVERTED_SDS;
}

uint32_t zkmObjectGetName(scriptMachineDef *m, uint32_t object) {
  editObj3dDef *o = zkmObject(m, object);
  // Without an object, zkmTextCopy is still called, with a null text, so its answer to null
  // decides what the script receives.
  return zkmTextCopy(m, o ? o->csg3d.name : NULL);
}

void zkmObjectSetName(scriptMachineDef *m, uint32_t object, uint32_t name) {
  editObj3dDef *o = zkmObject(m, object);
  if (o) zkmTextSet(m, &o->csg3d.name, name);
}

uint32_t zkmObjectGetCenter(scriptMachineDef *m, uint32_t object) {
  editObj3dDef *o = zkmObject(m, object);
  // Hands out the object's own center, so what a script changes through this reference changes the
  // object.
  return o ? zkmPointRef(m, &o->center) : 0;
}

void zkmObjectSetCenter(scriptMachineDef *m, uint32_t object, uint32_t center) {
  editObj3dDef *o = zkmObject(m, object);
  const point3dDef *p = zkmVector(m, center);
  // Copies the whole point record, so later changes to the script's vector do not reach the
  // object. The mesh's vertices are not moved along.
  if (o && p) o->center = *p;
}

uint32_t zkmObjectGetPivot(scriptMachineDef *m, uint32_t object) {
  editObj3dDef *o = zkmObject(m, object);
  return o ? zkmPointRef(m, &o->pivot) : 0;
}

void zkmObjectSetPivot(scriptMachineDef *m, uint32_t object, uint32_t pivot) {
  editObj3dDef *o = zkmObject(m, object);
  const point3dDef *p = zkmVector(m, pivot);
  if (o && p) o->pivot = *p;
}

bool zkmObjectGetVisible(scriptMachineDef *m, uint32_t object) {
  editObj3dDef *o = zkmObject(m, object);
  // The field is an integer and only the value 1 counts as visible.
  return o && o->visible == 1;
}

void zkmObjectSetVisible(scriptMachineDef *m, uint32_t object, int32_t visible) {
  editObj3dDef *o = zkmObject(m, object);
  if (o) o->visible = visible;
}

/* Iterators over a mesh's arrays find the object again at every call and
   walk nothing once it has left the scene; the arrays may have moved. */
static editObj3dDef *liveOwner(void *owner) {
  editObj3dDef *o = (editObj3dDef *)owner;
  // The object may have been deleted since the iterator was made, so the scene is asked about the
  // pointer before anything is read through it.
  return zkmObjectInScene(o) ? o : NULL;
}

/* Points the iterator at one of the live mesh's arrays and its count. */
template <typename T, T *obj3dDef::*array, int obj3dDef::*count>
static void locateMeshArray(scriptMachineDef *, void *owner, scriptIteratorDef *it) {
  editObj3dDef *o = liveOwner(owner);
  // The template arguments pick the mesh array and its count. For an object that has left the
  // scene both pointers are null, which leaves nothing to walk.
  it->data = o ? o->mesh.*array : NULL;
  it->countRef = o ? &(o->mesh.*count) : NULL;
}

static void locateSequences(scriptMachineDef *, void *owner, scriptIteratorDef *it) {
  editObj3dDef *o = liveOwner(owner);
  sequences3dDef *s = o ? o->sequences : NULL;
  // Sequences are held as an array of pointers, so they go into pointers, where the mesh arrays of
  // whole records use data.
  it->pointers = s ? (void **)s->sequences : NULL;
  it->countRef = s && s->sequences ? &s->nbSequences : NULL;
}

/* An iterator of elements of elemKind over one of the object's mesh arrays;
   0 when the handle is no object. */
template <typename T, T *obj3dDef::*array, int obj3dDef::*count>
static uint32_t meshIterator(scriptMachineDef *m, uint32_t object, int elemKind) {
  // Starts with no array and no count; locateMeshArray supplies them from the live object. The
  // size of T is the step from one element to the next, so T must be the array's real record type.
  if (!zkmObject(m, object)) return 0;
  uint32_t it = zksArrayIteratorNew(m, NULL, 0, (int32_t)sizeof(T), NULL, elemKind);
  zksIteratorSetOwner(m, it, object, RM_KIND_ZKM_OBJECT, locateMeshArray<T, array, count>);
  return it;
}

uint32_t zkmObjectGetVerticesIterator(scriptMachineDef *m, uint32_t object) {
  return meshIterator<point3dDef, &obj3dDef::points, &obj3dDef::nbPoints>(m, object, RM_KIND_ZKM_POINTREF);
}

uint32_t zkmObjectGetNormalsIterator(scriptMachineDef *m, uint32_t object) {
  return meshIterator<point3dDef, &obj3dDef::normals, &obj3dDef::nbNormals>(m, object, RM_KIND_ZKM_POINTREF);
}

uint32_t zkmObjectGetEdgesIterator(scriptMachineDef *m, uint32_t object) {
  return meshIterator<segmentDef, &obj3dDef::segments, &obj3dDef::nbSegments>(m, object, RM_KIND_ZKM_EDGE);
}

uint32_t zkmObjectGetFacesIterator(scriptMachineDef *m, uint32_t object) {
  return meshIterator<face3dDef, &obj3dDef::faces, &obj3dDef::nbFaces>(m, object, RM_KIND_ZKM_FACE);
}

uint32_t zkmObjectGetRootBone(scriptMachineDef *m, uint32_t object) {
  editObj3dDef *o = zkmObject(m, object);
  return o ? zkmBoneHandle(m, o->bones) : 0;
}

// An object without sequences still yields an iterator, just an empty one; 0 is returned only when
// the handle is no object.
uint32_t zkmObjectGetSequences(scriptMachineDef *m, uint32_t object) {
  if (!zkmObject(m, object)) return 0;
  uint32_t it = zksArrayPtrIteratorNew(m, NULL, 0, NULL, RM_KIND_ZKM_SEQUENCE);
  zksIteratorSetOwner(m, it, object, RM_KIND_ZKM_OBJECT, locateSequences);
  return it;
}

// The face functions change corners without touching the stored normal or plane distance, so a
// script calls this when its edits are done. The mesh's normals and bounding sphere are renewed
// first, then editObj3dCenterMax is run on the object that holds the mesh.
void zkmObjectReinitFaceNormals(scriptMachineDef *m, uint32_t object) {
  editObj3dDef *o = zkmObject(m, object);
  if (!o) return;
  initObj3dNormal(&o->mesh);
  initObj3dBoundingSphere(&o->mesh);
  editObj3dCenterMax(o);
}

/* ---- registration ---- */

static char *displayFace(scriptMachineDef *m, const char *name, int value) {
  face3dDef *f = zkmFace(m, (uint32_t)value);
  if (!f) return zkmDisplayText(name, 0, "");
  // Both formats take the same arguments and differ only in the last line; a negative texture
  // number means none. The normal count is the corner count or 0, as normals come one per corner.
  return zkmDisplayText(name, value,
                        f->texture < 0 ? "%s\n  #vertices = %d\n  #normals = %d\n  No texture"
                                       : "%s\n  #vertices = %d\n  #normals = %d\n  Textured",
                        name, f->nbPoints, f->normals ? f->nbPoints : 0);
}

static char *displayEdge(scriptMachineDef *m, const char *name, int value) {
  segmentDef *e = zkmEdge(m, (uint32_t)value);
  return zkmDisplayText(name, e ? value : 0, "%s\n  v1 = %d\n v2 = %d", name, e ? e->p1 : 0, e ? e->p2 : 0);
}

static char *displayObject(scriptMachineDef *m, const char *name, int value) {
  editObj3dDef *o = zkmObject(m, (uint32_t)value);
  // Leaving early lets the long argument list below read the object without a test in each place.
  if (!o) return zkmDisplayText(name, 0, "");
  return zkmDisplayText(
      name, value, "%s\n  name = \"%s\"\n  #vertices = %d\n  #normals = %d\n  #faces = %d\n  #edges = %d", name,
      o->csg3d.name ? o->csg3d.name : "", o->mesh.nbPoints, o->mesh.nbNormals, o->mesh.nbFaces, o->mesh.nbSegments);
}

// Arguments must match the host functions in order and type. Scripts call these with the prefix
// zkmFace in place of zksFace3d, and index in zkmFaceSetNthVertexIndex is the vertex number to
// store.
static const zkmFuncDef faceFuncs[] = {
    {ZKS_HOST(zksFace3dNew), "extern funcdef zkmFace zkmFaceNew(int numVertices);",
     "Creates a face of numVertices vertices (indexes 0)."},
    {ZKS_HOST(zksFace3dFree), "extern funcdef void zkmFaceFree(zkmFace face);",
     "Frees a face created by zkmFaceNew (faces of objects are not freed)."},
    {ZKS_HOST(zksFace3dGetNumVertices), "extern funcdef int zkmFaceGetNumVertices(zkmFace face);",
     "Returns the number of vertices of the face."},
    {ZKS_HOST(zksFace3dGetVertexIndexes), "extern funcdef intIterator zkmFaceGetVertexIndexes(zkmFace face);",
     "Returns an iterator on the vertex indexes of the face."},
    {ZKS_HOST(zksFace3dSetNthVertexIndex),
     "extern funcdef void zkmFaceSetNthVertexIndex(zkmFace face, int index, int vertexNum);",
     "Sets the vertex index of the vertexNum-th vertex of the face."},
    {ZKS_HOST(zksFace3dGetNormalIndexes), "extern funcdef intIterator zkmFaceGetNormalIndexes(zkmFace face);",
     "Returns an iterator on the normal indexes of the face."},
    {ZKS_HOST(zksFace3dGetFaceNormal), "extern funcdef vector3d zkmFaceGetFaceNormal(zkmFace face);",
     "Returns the normal of the face (must not be freed)."},
    {ZKS_HOST(zksFace3dGetFaceD), "extern funcdef float zkmFaceGetFaceD(zkmFace face);",
     "Returns the D component of face's plane eqation: n.x*x+n.y*y+n.z*z=D, where n is the face's normal."},
    {ZKS_HOST(zksFace3dAddVertex),
     "extern funcdef void zkmFaceAddVertex(zkmFace face, int pos, int vertexIndex, int normalIndex);",
     "Inserts a vertex in the face at the position pos."},
    {ZKS_HOST(zksFace3dRmVertex), "extern funcdef void zkmFaceRmVertex(zkmFace face, int pos);",
     "Removes the vertex at the position pos from the face."},
    {ZKS_HOST(zksFace3dGetMaterial), "extern funcdef zkmMaterial zkmFaceGetMaterial(zkmFace face);",
     "Returns the material of the face."},
    {ZKS_HOST(zksFace3dSetMaterial), "extern funcdef void zkmFaceSetMaterial(zkmFace face, zkmMaterial mat);",
     "Sets the material of the face."},
    {ZKS_HOST(zksFace3dFlip), "extern funcdef void zkmFaceFlip(zkmFace face);", "Reverses the face."},
};

static const zkmFuncDef edgeFuncs[] = {
    {ZKS_HOST(zkmEdgeGetVertex1), "extern funcdef int zkmEdgeGetVertex1(zkmEdge edge);",
     "Returns the index of the first vertex of the edge."},
    {ZKS_HOST(zkmEdgeGetVertex2), "extern funcdef int zkmEdgeGetVertex2(zkmEdge edge);",
     "Returns the index of the second vertex of the edge."},
    {ZKS_HOST(zkmEdgeGetFace1), "extern funcdef zkmFace zkmEdgeGetFace1(zkmEdge edge);",
     "Returns the first face of the edge."},
    {ZKS_HOST(zkmEdgeGetFace2), "extern funcdef zkmFace zkmEdgeGetFace2(zkmEdge edge);",
     "Returns the second face of the edge (the first one on a border)."},
    {ZKS_HOST(zkmEdgeGetWeight), "extern funcdef float zkmEdgeGetWeight(zkmEdge edge);",
     "Returns the weight of the edge (for sds objects)."},
    {ZKS_HOST(zkmEdgeSetWeight), "extern funcdef void zkmEdgeSetWeight(zkmEdge edge, float weight);",
     "Sets the weight [0, 1] of the edge (for sds objects)."},
};

// Some script names differ from the host names: zkmObjectGetId appears as zkmObjectGetType, and
// zkmObjectReinitFaceNormals as zkmObjectComputeFaceNormals. The numbers the former returns are
// read by scripts as zkmObjectType values.
static const zkmFuncDef objectFuncs[] = {
    {ZKS_HOST(zkmObjectNew),
     "extern funcdef zkmObject zkmObjectNew(string name, point3dDArray vertexArray, zkmFaceDArray faceArray, "
     "bool smooth);",
     "Creates a new object made of the vertices of vertexArray and the faces of faceArray. The script must free "
     "the faces and vertices of both arrays itself if needed."},
    {ZKS_HOST(zkmObjectGetId), "extern funcdef zkmObjectType zkmObjectGetType(zkmObject obj);",
     "Returns the type of the object."},
    {ZKS_HOST(zkmObjectIsSds), "extern funcdef bool zkmObjectIsSds(zkmObject obj);",
     "Returns true for a subdivision surface object."},
    {ZKS_HOST(zkmObjectIsConvertedSds), "extern funcdef bool zkmObjectIsConvertedSds(zkmObject obj);",
     "Returns true for an object converted from a subdivision surface."},
    {ZKS_HOST(zkmObjectIsSymetric), "extern funcdef bool zkmObjectIsSymetric(zkmObject obj);",
     "Returns true for a symmetric object."},
    {ZKS_HOST(zkmObjectGetName), "extern funcdef string zkmObjectGetName(zkmObject obj);",
     "Returns a copy of the name of the object."},
    {ZKS_HOST(zkmObjectSetName), "extern funcdef void zkmObjectSetName(zkmObject obj, string name);",
     "Sets the name of the object."},
    {ZKS_HOST(zkmObjectGetCenter), "extern funcdef point3d zkmObjectGetCenter(zkmObject obj);",
     "Returns the center of the object (must not be freed)."},
    {ZKS_HOST(zkmObjectSetCenter), "extern funcdef void zkmObjectSetCenter(zkmObject obj, point3d center);",
     "Sets the center of the object."},
    {ZKS_HOST(zkmObjectGetPivot), "extern funcdef point3d zkmObjectGetPivot(zkmObject obj);",
     "Returns the pivot of the object (must not be freed)."},
    {ZKS_HOST(zkmObjectSetPivot), "extern funcdef void zkmObjectSetPivot(zkmObject obj, point3d center);",
     "Sets the pivot of the object."},
    {ZKS_HOST(zkmObjectGetVisible), "extern funcdef bool zkmObjectGetVisible(zkmObject obj);",
     "Returns true when the object is visible."},
    {ZKS_HOST(zkmObjectSetVisible), "extern funcdef void zkmObjectSetVisible(zkmObject obj, bool visible);",
     "Shows or hides the object."},
    {ZKS_HOST(zkmObjectGetVerticesIterator), "extern funcdef point3dIterator zkmObjectGetVertices(zkmObject obj);",
     "Returns an iterator on the vertices of the object."},
    {ZKS_HOST(zkmObjectGetNormalsIterator), "extern funcdef vector3dIterator zkmObjectGetNormals(zkmObject obj);",
     "Returns an iterator on the normals of the object."},
    {ZKS_HOST(zkmObjectGetEdgesIterator), "extern funcdef zkmEdgeIterator zkmObjectGetEdges(zkmObject obj);",
     "Returns an iterator on the edges of the object."},
    {ZKS_HOST(zkmObjectGetFacesIterator), "extern funcdef zkmFaceIterator zkmObjectGetFaces(zkmObject obj);",
     "Returns an iterator on the faces of the object."},
    {ZKS_HOST(zkmObjectGetRootBone), "extern funcdef zkmBone zkmObjectGetRootBone(zkmObject obj);",
     "Returns the root bone of the object's skeleton."},
    {ZKS_HOST(zkmObjectGetSequences), "extern funcdef zkmSequenceIterator zkmObjectGetSequences(zkmObject obj);",
     "Returns an iterator on the animation sequences of the object."},
    {ZKS_HOST(zkmObjectReinitFaceNormals), "extern funcdef void zkmObjectComputeFaceNormals(zkmObject obj);",
     "Computes the faces' normals so that the object is displayed properly."},
};

// The type is registered ahead of the functions whose declarations use it. They also name
// zkmMaterial, vector3d and intIterator, which are not registered here.
int zkscriptSetZkFaceLib(scriptMachineDef *m) {
  zkmDocSection(m, "zkmFace", " Faces");
  zkScriptRegisterType(m, "extern typedef zkmFace;", "Defines 3D Object's Faces", displayFace);
  ZKM_REGISTER_FUNCS(m, faceFuncs);
  int result = zkmRegisterContainers(m, "zkmFace");
  zksDocClose(m);
  return result;
}

// The edge functions return zkmFace handles, so the zkmFace type registered by
// zkscriptSetZkFaceLib is needed as well.
int zkscriptSetZkEdgeLib(scriptMachineDef *m) {
  zkmDocSection(m, "zkmEdge", " Edges");
  zkScriptRegisterType(m, "extern typedef zkmEdge;", "Defines 3D Objects' edge", displayEdge);
  ZKM_REGISTER_FUNCS(m, edgeFuncs);
  int result = zkmRegisterContainers(m, "zkmEdge");
  zksDocClose(m);
  return result;
}

// The declarations use zkmFaceDArray, zkmFaceIterator and zkmEdgeIterator, so this library builds
// on the face and edge libraries.
int zkscriptSetZkObjectLib(scriptMachineDef *m) {
  zkmDocSection(m, "zkmObject", " Meshes");
  zkScriptRegisterType(m, "extern typedef zkmObject;", "Defines 3D Objects", displayObject);
  // The order of the names is fixed by zkmObjectGetId, which returns plain numbers: counting from
  // 0, zkmTorus is 18, zkmMesh 19 and zkmDummy 20. A name inserted in the middle would shift all
  // those behind it away from the construction kinds.
  zkScriptRegisterType(m,
                       "typedef zkmObjectType enum = { zkmUndefined, zkmCube, zkmCylinder, zkmSphere, zkmLath, "
                       "zkmExtrude, zkmPyramid, zkmPolygon, zkmBlob, zkmGrid, zkmTerrain, zkmPatch, zkmPlant, "
                       "zkmCloseLath, zkmTexturedPolygon, zkmSurface, zkmSkin, zkmCone, zkmTorus, zkmMesh, "
                       "zkmDummy };",
                       "Defines the possible object types.", NULL);
  ZKM_REGISTER_FUNCS(m, objectFuncs);
  int result = zkmRegisterContainers(m, "zkmObject");
  zksDocClose(m);
  return result;
}
