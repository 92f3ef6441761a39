/* The scene queries of scripts (iterators over the scene's lists, the
   selection as arrays of indices) and the handles of the scene's records. */
#include "zkmscene.h"

#include <stddef.h>

#include <algorithm>
#include <vector>

#include "edit3d.h"
#include "keyframe.h"
#include "texelem.h"
#include "zkmbind.h"
#include "zkmsceneint.h"
#include "zkslist.h"

/* ---- membership in the scene ---- */

static int inList(const listDef *list, const void *record) {
  // Membership is decided by comparing addresses, so record is never dereferenced and may point at
  // memory that has since been freed. An empty list gives 0.
  for (const listDef *node = list; node; node = node->next)
    if (node->element == record) return 1;
  return 0;
}

// Depth-first search by address; bone itself is never read. The depth limit ends the recursion
// even if the sons formed a cycle, and a bone nested deeper than BONE3D_MAX_DEPTH levels below the
// root counts as absent.
static int boneInTree(const bone3dDef *root, const bone3dDef *bone, int depth) {
  if (!root || depth > BONE3D_MAX_DEPTH) return 0;
  if (root == bone) return 1;
  for (int i = 0; i < root->nbSons; i++)
    if (boneInTree(root->sons[i], bone, depth + 1)) return 1;
  return 0;
}

int zkmBoneInScene(const void *bone) {
  // Each object's skeleton is searched from its root at depth 0. An object without bones passes a
  // null root, which boneInTree answers with 0, so it needs no test here.
  for (listDef *node = edit3d.objects; node; node = node->next)
    if (boneInTree(((editObj3dDef *)node->element)->bones, (const bone3dDef *)bone, 0)) return 1;
  return 0;
}

/* Calls visit on every keyframe of every sequence of the scene's objects
   until it answers non-zero; returns that answer. */
template <typename F>
static int eachKeyframe(F visit) {
  for (listDef *node = edit3d.objects; node; node = node->next) {
    // An object may have no sequence set; the null test sits in the loop condition below, so such
    // an object is passed over and the walk goes on.
    sequences3dDef *set = ((editObj3dDef *)node->element)->sequences;
    for (int s = 0; set && s < set->nbSequences; s++) {
      sequence3dDef *seq = set->sequences[s];
      for (int k = 0; seq && k < seq->nbKeyframes; k++)
        if (int r = visit(seq, seq->keyframes[k])) return r;
      // A sequence without keyframes is still visited once, with a null keyframe. Without this
      // call zkmSequenceInScene would miss empty sequences and their handles would be forgotten.
      // It also means that each visitor must accept a null keyframe.
      if (seq && seq->nbKeyframes == 0)
        if (int r = visit(seq, (keyframeDef *)NULL)) return r;
    }
  }
  return 0;
}

int zkmSequenceInScene(const void *sequence) {
  // A sequence with several keyframes is compared once per keyframe, which is harmless since the
  // first match ends the walk.
  return eachKeyframe([sequence](sequence3dDef *s, keyframeDef *) { return s == sequence; });
}

int zkmKeyframeInScene(const void *keyframe) {
  // The test of k keeps the null keyframe of an empty sequence from matching a null argument.
  return eachKeyframe([keyframe](sequence3dDef *, keyframeDef *k) { return k && k == keyframe; });
}

int zkmJointInScene(const void *joint) {
  return eachKeyframe([joint](sequence3dDef *, keyframeDef *k) {
    // The null keyframe of an empty sequence falls straight through to 0, so the walk continues
    // with the next sequence.
    for (int j = 0; k && j < k->nbJoints; j++)
      if (k->joints[j] == joint) return 1;
    return 0;
  });
}

static int materialInScene(const void *material) {
  return material == &defaultMat || material == &defaultSmoothMat || inList(edit3d.materials, material);
}

/* ---- handles ---- */

/* The record of a handle keyed at offset bytes into it, when it is still
   in the scene; the handle is forgotten otherwise. */
static void *resolve(scriptMachineDef *m, uint32_t h, int kind, size_t offset, int (*inScene)(const void *)) {
  // A handle that zksObject doesn't resolve to an object of this kind ends here, with nothing to
  // forget. Otherwise key is the address the handle was made from, which for cameras and lights
  // lies inside the record.
  char *key = (char *)zksObject(m, h, kind);
  if (!key) return NULL;
  void *record = key - offset;
  // The list or tree is consulted before the record is handed out, because the machine may still
  // hold a key for a record the editor has removed. The test works on the address alone, so a
  // removed record is not read.
  if (inScene(record)) return record;
  // Forgetting takes the key and not the record, since the handle was registered under the key;
  // the two differ when offset is not 0.
  zksForgetHost(m, key);
  return NULL;
}

static int cameraInScene(const void *camera) { return inList(edit3d.cameras, camera); }
static int lightInScene(const void *light) { return inList(edit3d.lights, light); }
static int textureInScene(const void *texture) { return inList(edit3d.textures, texture); }

modelerCameraDef *zkmCamera(scriptMachineDef *m, uint32_t h) {
  return (modelerCameraDef *)resolve(m, h, RM_KIND_ZKM_CAMERA, offsetof(modelerCameraDef, name), cameraInScene);
}
// The key registered here must be the one zkmCamera undoes: if name lay 12 bytes into the record,
// the handle would stand for record + 12 and resolve would subtract 12 again. Changing the key
// field means changing both functions and keyOffsetOf together. Only null is refused here;
// membership in the scene is tested when the handle is resolved.
uint32_t zkmCameraHandle(scriptMachineDef *m, modelerCameraDef *camera) {
  return camera ? zksHostHandle(m, &camera->name, RM_KIND_ZKM_CAMERA) : 0;
}
modelerLightDef *zkmLight(scriptMachineDef *m, uint32_t h) {
  return (modelerLightDef *)resolve(m, h, RM_KIND_ZKM_LIGHT, offsetof(modelerLightDef, name), lightInScene);
}
uint32_t zkmLightHandle(scriptMachineDef *m, modelerLightDef *light) {
  return light ? zksHostHandle(m, &light->name, RM_KIND_ZKM_LIGHT) : 0;
}
rawMaterialDef *zkmMaterial(scriptMachineDef *m, uint32_t h) {
  return (rawMaterialDef *)resolve(m, h, RM_KIND_ZKM_MATERIAL, 0, materialInScene);
}
uint32_t zkmMaterialHandle(scriptMachineDef *m, rawMaterialDef *material) {
  return material ? zksHostHandle(m, material, RM_KIND_ZKM_MATERIAL) : 0;
}
textureElemDef *zkmTexture(scriptMachineDef *m, uint32_t h) {
  return (textureElemDef *)resolve(m, h, RM_KIND_ZKM_TEXTURE, 0, textureInScene);
}
uint32_t zkmTextureHandle(scriptMachineDef *m, textureElemDef *texture) {
  return texture ? zksHostHandle(m, texture, RM_KIND_ZKM_TEXTURE) : 0;
}
bone3dDef *zkmBone(scriptMachineDef *m, uint32_t h) {
  return (bone3dDef *)resolve(m, h, RM_KIND_ZKM_BONE, 0, zkmBoneInScene);
}
uint32_t zkmBoneHandle(scriptMachineDef *m, bone3dDef *bone) {
  return bone ? zksHostHandle(m, bone, RM_KIND_ZKM_BONE) : 0;
}
void *zkmJoint(scriptMachineDef *m, uint32_t h) { return resolve(m, h, RM_KIND_ZKM_JOINT, 0, zkmJointInScene); }
keyframeDef *zkmKeyframe(scriptMachineDef *m, uint32_t h) {
  return (keyframeDef *)resolve(m, h, RM_KIND_ZKM_KEYFRAME, 0, zkmKeyframeInScene);
}
void *zkmSequence(scriptMachineDef *m, uint32_t h) {
  return resolve(m, h, RM_KIND_ZKM_SEQUENCE, 0, zkmSequenceInScene);
}
uint32_t zkmSequenceHandle(scriptMachineDef *m, void *sequence) {
  return sequence ? zksHostHandle(m, sequence, RM_KIND_ZKM_SEQUENCE) : 0;
}

/* ---- iterators over the scene's lists ---- */

/* An iterator over a list whose head is *head, found anew at every call.
   Records keyed at their start are walked in place; records keyed at a
   field (keyOffset) are walked through an array of their keys, rebuilt at
   every call in a heap block the iterator keeps in its data field. */
static void locateList(scriptMachineDef *, void *owner, scriptIteratorDef *it) { it->first = *(listDef **)owner; }

// Gives the distance from a record's start to its key, and so also selects the kind of iterator in
// sceneListIterator: 0 means that the list elements are themselves the keys. The offsets must
// equal those used by the resolvers and handle makers above, or the iterator would yield addresses
// that don't resolve to their records.
static size_t keyOffsetOf(int kind) {
  return kind == RM_KIND_ZKM_CAMERA  ? offsetof(modelerCameraDef, name)
         : kind == RM_KIND_ZKM_LIGHT ? offsetof(modelerLightDef, name)
                                     : 0;
}

static void locateKeys(scriptMachineDef *m, void *owner, scriptIteratorDef *it) {
  size_t offset = keyOffsetOf(it->elemKind);
  int32_t n = 0;
  // The nodes are counted first because the block must be large enough before any key is written
  // to it.
  for (listDef *node = *(listDef **)owner; node; node = node->next) n++;
  void **keys = (void **)it->data;
  // Slot 0 holds the number of keys the block has room for, not the number in use. A block made
  // for 3 keys is replaced when the list has grown to 5; if the list then shrinks to 2, the block
  // is kept, slot 0 stays 5 and count becomes 2.
  if (!keys || (intptr_t)keys[0] < n) {
    if (keys) zksFree(m, keys);
    // One slot more than the number of keys, for the capacity in front: 5 cameras take 6 pointers.
    // An empty list still gets a block of one slot.
    keys = (void **)zksMalloc(m, (int32_t)((n + 1) * sizeof(void *)));
    // Stored before the test for failure, so that after a failed allocation data is null and no
    // longer points at the block just freed. The iterator is then empty, and the next call tries
    // to allocate again.
    it->data = keys;
    if (!keys) {
      it->pointers = NULL;
      it->count = 0;
      return;
    }
    keys[0] = (void *)(intptr_t)n;
  }
  int32_t i = 1;
  for (listDef *node = *(listDef **)owner; node; node = node->next) keys[i++] = (char *)node->element + offset;
  // The iterator sees the array from slot 1 on, so the capacity in slot 0 is never taken for an
  // element.
  it->pointers = keys + 1;
  it->count = n;
}

static uint32_t sceneListIterator(scriptMachineDef *m, listDef **head, int kind) {
  // The owner is the address of the list's head field in edit3d, not the first node. That field
  // stays in place while nodes come and go, so the locate functions can read the current head
  // through it.
  uint32_t owner = zksHostHandle(m, head, RM_KIND_HOST);
  uint32_t it;
  if (keyOffsetOf(kind)) {
    // Created with no array and a count of 0; locateKeys supplies both once it is set as the
    // owner's locate function.
    it = zksArrayPtrIteratorNew(m, NULL, 0, NULL, kind);
    zksIteratorSetOwner(m, it, owner, RM_KIND_HOST, locateKeys);
  } else {
    it = zksListIteratorNew(m, *head, kind);
    zksIteratorSetOwner(m, it, owner, RM_KIND_HOST, locateList);
  }
  return it;
}

uint32_t zkmModelerGetObjects(scriptMachineDef *m) { return sceneListIterator(m, &edit3d.objects, RM_KIND_ZKM_OBJECT); }
uint32_t zkmModelerGetLights(scriptMachineDef *m) { return sceneListIterator(m, &edit3d.lights, RM_KIND_ZKM_LIGHT); }
uint32_t zkmModelerGetCameras(scriptMachineDef *m) { return sceneListIterator(m, &edit3d.cameras, RM_KIND_ZKM_CAMERA); }
uint32_t zkmModelerGetMaterials(scriptMachineDef *m) {
  return sceneListIterator(m, &edit3d.materials, RM_KIND_ZKM_MATERIAL);
}
uint32_t zkmModelerGetTextures(scriptMachineDef *m) {
  return sceneListIterator(m, &edit3d.textures, RM_KIND_ZKM_TEXTURE);
}

/* ---- the selection ---- */

int32_t zkmModelerGetSelectionType(scriptMachineDef *) {
  // The editor's kinds are translated case by case, so the script's numbers don't depend on the
  // order of the selKind constants. Kinds not named here are reported as undefined.
  switch (edit3d.selectKind) {
    case selKindObject: return ZKM_SEL_OBJECT;
    case selKindFace: return ZKM_SEL_FACE;
    case selKindVertex: return ZKM_SEL_VERTEX;
    case selKindLight: return ZKM_SEL_LIGHT;
    case selKindCamera: return ZKM_SEL_CAMERA;
    case selKindEdge: return ZKM_SEL_EDGE;
    default: return ZKM_SEL_UNDEFINED;
  }
}

static selected3dDef *entryOf(const listDef *node) { return (selected3dDef *)node->element; }

/* The first entry's object while it is in the scene, else null. */
static editObj3dDef *currentObject(void) {
  // An empty selection has no first entry to read. Callers must still check selectKind, because
  // this function doesn't tell which kind of selection the entry belongs to.
  if (!edit3d.selection) return NULL;
  editObj3dDef *obj = entryOf(edit3d.selection)->obj;
  return zkmObjectInScene(obj) ? obj : NULL;
}

// Copies the values into a new script array in the same order. An empty vector yields an array of
// length 0 rather than a null handle, so scripts can loop over the result without a test.
static uint32_t arrayOf(scriptMachineDef *m, const std::vector<int32_t> &values) {
  uint32_t a = zksNewArray(m, (int32_t)values.size());
  for (size_t i = 0; i < values.size(); i++) zksArraySetNthElem(m, a, (int32_t)i, values[i]);
  return a;
}

// Gives 0 to n - 1, so 3 yields 0, 1, 2. A zero or negative n yields an empty vector; the clamp
// prevents a negative count from turning into a huge size_t.
static std::vector<int32_t> range(int32_t n) {
  std::vector<int32_t> v((size_t)(n > 0 ? n : 0));
  for (int32_t i = 0; i < n; i++) v[(size_t)i] = i;
  return v;
}

/* The gathering of distinct values: each new one goes in front. */
static void gatherFront(std::vector<int32_t> &gathered, int32_t value) {
  // New values are appended, and fromFront reverses the whole once at the end, which gives the
  // same order as inserting each in front. Gathering 4, 7, 4, 2 stores 4, 7, 2 and returns 2, 7,
  // 4. A repeated value keeps its first place.
  if (std::find(gathered.begin(), gathered.end(), value) == gathered.end()) gathered.push_back(value);
}
// To be called once, after the last gatherFront; values gathered later would land at the wrong
// end.
static std::vector<int32_t> fromFront(std::vector<int32_t> gathered) {
  std::reverse(gathered.begin(), gathered.end());
  return gathered;
}

// Turns a face pointer into its index in the object's face array, or -1 for null and for a pointer
// outside that array. With 12 faces, faces + 11 gives 11 and faces + 12 gives -1. A result of 0 or
// more therefore also tells callers that the pointer may be read.
static int32_t faceIndex(const editObj3dDef *obj, const face3dDef *face) {
  if (!obj || !face || face < obj->mesh.faces || face >= obj->mesh.faces + obj->mesh.nbFaces) return -1;
  return (int32_t)(face - obj->mesh.faces);
}

uint32_t zkmModelerGetSelectedObjects(scriptMachineDef *m) {
  std::vector<int32_t> v;
  switch (edit3d.selectKind) {
    case selKindObject:
      // Entries whose object has left the scene are skipped, and the others keep the order of the
      // selection list. The array holds handles, stored as int32_t.
      for (listDef *node = edit3d.selection; node; node = node->next)
        if (zkmObjectInScene(entryOf(node)->obj)) v.push_back((int32_t)zkmObjectHandle(m, entryOf(node)->obj));
      break;
    case selKindFace:
    case selKindVertex:
    case selKindEdge:
      // In these modes the entries stand for parts of an object, so the result is at most one
      // handle, taken from the first entry, however many parts are selected.
      if (editObj3dDef *obj = currentObject()) v.push_back((int32_t)zkmObjectHandle(m, obj));
      break;
    default: break;
  }
  return arrayOf(m, v);
}

uint32_t zkmModelerGetSelectedFaces(scriptMachineDef *m) {
  editObj3dDef *obj = currentObject();
  std::vector<int32_t> v;
  // With several objects selected, the faces are those of the first entry's object alone.
  if (obj && edit3d.selectKind == selKindObject) v = range(obj->mesh.nbFaces);
  if (obj && edit3d.selectKind == selKindFace)
    for (listDef *node = edit3d.selection; node; node = node->next) {
      int32_t i = faceIndex(obj, entryOf(node)->face);
      // Entries with a null face, or with a face outside the current object's array, give -1 and
      // are left out.
      if (i >= 0) v.push_back(i);
    }
  return arrayOf(m, v);
}

uint32_t zkmModelerGetSelectedEdges(scriptMachineDef *m) {
  editObj3dDef *obj = currentObject();
  std::vector<int32_t> v;
  if (!obj) return arrayOf(m, v);
  if (edit3d.selectKind == selKindObject) v = range(obj->mesh.nbSegments);
  if (edit3d.selectKind == selKindFace) {
    for (listDef *node = edit3d.selection; node; node = node->next) {
      const selected3dDef *entry = entryOf(node);
      // currentObject vouches for the first entry's object alone, so each entry's own object is
      // tested before its mesh is read.
      if (!zkmObjectInScene(entry->obj) || !entry->face) continue;
      const obj3dDef *mesh = &entry->obj->mesh;
      // Edges are found from their two adjoining faces by scanning all segments for each selected
      // face. An edge shared by two selected faces is met twice but listed once: faces with edges
      // 0, 1, 2 and 2, 3, 4 gather 0, 1, 2, 3, 4 and return 4, 3, 2, 1, 0.
      for (int32_t e = 0; e < mesh->nbSegments; e++)
        if (mesh->segments[e].face1 == entry->face || mesh->segments[e].face2 == entry->face) gatherFront(v, e);
    }
    v = fromFront(v);
  }
  // Edge entries already carry their index, so they keep the order of the selection list and are
  // not reversed.
  if (edit3d.selectKind == selKindEdge)
    for (listDef *node = edit3d.selection; node; node = node->next) v.push_back(entryOf(node)->index);
  return arrayOf(m, v);
}

uint32_t zkmModelerGetSelectedVertices(scriptMachineDef *m) {
  editObj3dDef *obj = currentObject();
  std::vector<int32_t> v;
  if (!obj) return arrayOf(m, v);
  switch (edit3d.selectKind) {
    case selKindObject: v = range(obj->mesh.nbPoints); break;
    case selKindFace:
      for (listDef *node = edit3d.selection; node; node = node->next) {
        const face3dDef *face = entryOf(node)->face;
        // The object is tested first because faceIndex reads its mesh, and faceIndex must succeed
        // before the loop below reads the face.
        if (!zkmObjectInScene(entryOf(node)->obj) || faceIndex(entryOf(node)->obj, face) < 0) continue;
        // Corners shared by selected faces are listed once: triangles 0, 1, 2 and 2, 1, 3 gather
        // 0, 1, 2, 3 and return 3, 2, 1, 0.
        for (int i = 0; i < face->nbPoints; i++) gatherFront(v, face->points[i]);
      }
      v = fromFront(v);
      break;
    case selKindVertex:
      for (listDef *node = edit3d.selection; node; node = node->next) v.push_back(entryOf(node)->index);
      break;
    case selKindEdge:
      for (listDef *node = edit3d.selection; node; node = node->next) {
        const selected3dDef *entry = entryOf(node);
        // The index is checked against the entry's own mesh before it is used to address a
        // segment.
        if (!zkmObjectInScene(entry->obj) || entry->index < 0 || entry->index >= entry->obj->mesh.nbSegments) continue;
        const segmentDef *edge = &entry->obj->mesh.segments[entry->index];
        // Edges that meet share a vertex, which is kept once: edges 0-1 and 1-2 gather 0, 1, 2 and
        // return 2, 1, 0.
        gatherFront(v, edge->p1);
        gatherFront(v, edge->p2);
      }
      v = fromFront(v);
      break;
    default: break;
  }
  return arrayOf(m, v);
}

uint32_t zkmModelerGetSelectedCamera(scriptMachineDef *m) {
  if (edit3d.selectKind != selKindCamera || !edit3d.selection) return 0;
  modelerCameraDef *camera = entryOf(edit3d.selection)->camera;
  // The selection may still name a camera that is no longer in the list; the script then gets null
  // instead of a handle that would not resolve.
  return cameraInScene(camera) ? zkmCameraHandle(m, camera) : 0;
}

uint32_t zkmModelerGetSelectedLight(scriptMachineDef *m) {
  if (edit3d.selectKind != selKindLight || !edit3d.selection) return 0;
  modelerLightDef *light = entryOf(edit3d.selection)->light;
  return lightInScene(light) ? zkmLightHandle(m, light) : 0;
}

/* ---- registration ---- */

static const zkmFuncDef iteratorFuncs[] = {
    {ZKS_HOST(zkmModelerGetObjects), "extern funcdef zkmObjectIterator zkmGetObjects(void);",
     "Returns an iterator over the scene's objects."},
    {ZKS_HOST(zkmModelerGetLights), "extern funcdef zkmLightIterator zkmGetLights(void);",
     "Returns an iterator over the scene's lights."},
    {ZKS_HOST(zkmModelerGetCameras), "extern funcdef zkmCameraIterator zkmGetCameras(void);",
     "Returns an iterator over the scene's cameras."},
    {ZKS_HOST(zkmModelerGetMaterials), "extern funcdef zkmMaterialIterator zkmGetMaterials(void);",
     "Returns an iterator over the scene's materials."},
    {ZKS_HOST(zkmModelerGetTextures), "extern funcdef zkmTextureIterator zkmGetTextures(void);",
     "Returns an iterator over the scene's textures."},
};

// Kept apart from iteratorFuncs because the first declaration names zkmSelectionType, which has to
// be registered between the two tables.
static const zkmFuncDef selectionFuncs[] = {
    {ZKS_HOST(zkmModelerGetSelectionType), "extern funcdef zkmSelectionType zkmGetSelectionType(void);",
     "Returns the kind of the current selection."},
    {ZKS_HOST(zkmModelerGetSelectedObjects), "extern funcdef zkmObjectDArray zkmGetSelectedObjects(void);",
     "Returns the selected objects, the most recently selected first (the edited object in the face, "
     "edge and vertex selections)."},
    {ZKS_HOST(zkmModelerGetSelectedFaces), "extern funcdef intDArray zkmGetSelectedFaces(void);",
     "Returns the indices of the selected faces in the current object (all its faces when objects are "
     "selected)."},
    {ZKS_HOST(zkmModelerGetSelectedEdges), "extern funcdef intDArray zkmGetSelectedEdges(void);",
     "Returns the indices of the selected edges in the current object (the edges of the selected faces, "
     "all its edges when objects are selected)."},
    {ZKS_HOST(zkmModelerGetSelectedVertices), "extern funcdef intDArray zkmGetSelectedVertices(void);",
     "Returns the indices of the selected vertices in the current object (the vertices of the selected "
     "faces or edges, all its vertices when objects are selected)."},
    {ZKS_HOST(zkmModelerGetSelectedCamera), "extern funcdef zkmCamera zkmGetSelectedCamera(void);",
     "Returns the most recently selected camera, or null when no camera is selected."},
    {ZKS_HOST(zkmModelerGetSelectedLight), "extern funcdef zkmLight zkmGetSelectedLight(void);",
     "Returns the most recently selected light, or null when no light is selected."},
};

int zkscriptSetZkEdit3dLib(scriptMachineDef *m) {
  zksDocHeading(m, 2, "zkmScene", " Scene");
  int ok = ZKM_REGISTER_FUNCS(m, iteratorFuncs);
  // The names must stay in the order of the ZKM_SEL_ constants, from object as 0 to undefined as
  // 6, since zkmModelerGetSelectionType returns those numbers. The comparison with 0 reduces the
  // answer to 0 or 1 for the bitwise and.
  ok &= zkScriptRegisterType(m,
                             "typedef zkmSelectionType enum = { zkmSelObject, zkmSelFace, zkmSelEdge, zkmSelVertex, "
                             "zkmSelLight, zkmSelCamera, zkmSelUndefined };",
                             "Defines the possible selection types.", NULL) != 0;
  // The &= operator doesn't short-circuit, so these functions are registered even if an earlier
  // step failed, and the documentation section opened above is closed in either case. One failure
  // is enough to make the result 0.
  ok &= ZKM_REGISTER_FUNCS(m, selectionFuncs);
  zksDocClose(m);
  return ok;
}
