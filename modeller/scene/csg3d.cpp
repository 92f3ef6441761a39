/* Scene objects and construction history: records, kinds, copies, the
   change of kind, new objects, material merging and guides. */
#include "csg3d.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "3drender.h"
#include "blob3d.h"
#include "bone3d.h"
#include "edit3d.h"
#include "equation3d.h"
#include "keyframe.h"
#include "lsystem.h"
#include "morph3d.h"
#include "texelem.h"
#include "txtproj.h"
#include "zkmem.h"

// Creates, copies, converts and frees scene objects and their construction records, and keeps
// index-based data in step when a mesh changes. A new object takes over its mesh's arrays,
// registers the textures with the scene and becomes the selection; a later change of kind nests
// the former record inside the new one. Mesh and head record are embedded in the object, so their
// contents are freed or moved apart from the structs, while nested records are heap blocks of
// their own. Materials are only pointed at by faces, so private copies need their own duplicate,
// free and hand-over routines.
const csg3dIdDef objectCsgId[] = {{1, "Box"},
                                  {2, "Cylinder"},
                                  {3, "Sphere"},
                                  {4, "Lathe"},
                                  {5, "Extrude"},
                                  {6, "Pyramid"},
                                  {7, "Plane polygon"},
                                  {8, "Blob"},
                                  {9, "Grid"},
                                  {10, "Height Field"},
                                  {11, "Single Patch"},
                                  {12, "L-System"},
                                  {13, "Lathe"},
                                  {14, "Textured polygon"},
                                  {15, "Math. surface"},
                                  {16, "Skin"},
                                  {17, "Cone"},
                                  {18, "Torus"},
                                  {19, "Subdivision Surface"},
                                  {20, "Converted Subdivision Surface"},
                                  {32, "Union"},
                                  {33, "Intersection"},
                                  {34, "Difference"},
                                  {35, "Merge"},
                                  {64, "Symmetrical mesh"},
                                  {65, "Symmetrical subdivision surface"},
                                  {66, "Symmetrical Converted subdivision surface"},
                                  {128, "Mesh"},
                                  {21, "Thick Cube"},
                                  {22, "Thick Cylinder"},
                                  {23, "Thick Sphere"},
                                  {24, "Thick Cone"},
                                  {25, "Thick Torus"},
                                  {255, "Dummy Object"},
                                  {0, NULL}};

// Scans up to the entry with the null label. Labels are not unique: kinds 4 and 13 both give
// "Lathe", so a label cannot be turned back into a kind. The result is a literal and must not be
// freed.
const char *csg3dIdLabel(int id) {
  for (const csg3dIdDef *k = objectCsgId; k->label; k++)
    if (k->id == id) return k->label;
  return "UnknowId";
}

/* --- history records --- */

void csg3dInit(csg3dDef *record, int kind, const char *name) {
  // Pointers are overwritten, not freed, so whatever the record owned must already have been moved
  // or freed. This also makes the routine usable on uninitialised memory, except that intParams
  // and floatParams then stay undefined.
  record->id = kind;
  record->shape2d = NULL;
  record->curve3d = NULL;
  record->blob = NULL;
  record->obj3d = NULL;
  record->heightfield = NULL;
  record->nbCtrlPoints = 0;
  record->ctrlPoints = NULL;
  record->lsystem = NULL;
  record->equation = NULL;
  record->merge = NULL;
  record->name = name ? gStrdup(name) : NULL;
  matrixSetUnit(&record->matrix);
  record->changeAction = 0;
  record->nbHistory = 0;
  record->history = NULL;
  record->textureNames = NULL;
}

static void freeMerge(csg3dMergeDef *merge) {
  if (!merge) return;
  if (merge->sources) gFree(merge->sources);
  gFree(merge);
}

// Pointers and counts are reset as they are freed, so a second call finds nothing left. The record
// itself stays because it may be embedded in an object. textureNames is neither freed nor cleared
// here.
void freeCsg3d(csg3dDef *record) {
  if (!record) return;
  if (record->name) gFree(record->name);
  record->name = NULL;
  freeShape2d(record->shape2d);
  record->shape2d = NULL;
  freeCurve3d(record->curve3d);
  record->curve3d = NULL;
  freeObj3d(record->obj3d);
  record->obj3d = NULL;
  freeBlob(record->blob);
  record->blob = NULL;
  freeHeightfield(record->heightfield);
  record->heightfield = NULL;
  freeLsystem(record->lsystem);
  record->lsystem = NULL;
  freeEquation3d(record->equation);
  record->equation = NULL;
  if (record->ctrlPoints) gFree(record->ctrlPoints);
  record->ctrlPoints = NULL;
  record->nbCtrlPoints = 0;
  freeMerge(record->merge);
  record->merge = NULL;
  // History entries are separate heap blocks: the recursive call empties one, then gFree releases
  // the block itself.
  for (int i = 0; i < record->nbHistory; i++) {
    freeCsg3d(record->history[i]);
    gFree(record->history[i]);
  }
  if (record->history) gFree(record->history);
  record->history = NULL;
  record->nbHistory = 0;
}

static csg3dMergeDef *mergeDup(const csg3dMergeDef *merge) {
  if (!merge) return NULL;
  csg3dMergeDef *copy = (csg3dMergeDef *)gMalloc((int)sizeof(csg3dMergeDef));
  copy->nbSources = merge->nbSources;
  copy->sources = NULL;
  if (merge->nbSources > 0) {
    // The source records hold only integers, so a byte copy is complete.
    int bytes = merge->nbSources * (int)sizeof(csg3dMergeObjDef);
    copy->sources = (csg3dMergeObjDef *)gMalloc(bytes);
    memcpy(copy->sources, merge->sources, (size_t)bytes);
  }
  return copy;
}

/* Copies every field of src into dst, the owned ones deeply. */
static void csg3dCopyInto(csg3dDef *dst, const csg3dDef *src) {
  *dst = *src;
  // The struct assignment has just made dst share every pointer with src. Each owned one must be
  // replaced below, or both records would free the same block; an owned pointer added to csg3dDef
  // needs its line here too.
  dst->shape2d = src->shape2d ? shape2dDup(src->shape2d) : NULL;
  dst->curve3d = src->curve3d ? curve3dDup(src->curve3d) : NULL;
  dst->obj3d = dupObj3d(src->obj3d);
  dst->blob = blobDup(src->blob);
  dst->heightfield = dupHeightfield(src->heightfield);
  dst->lsystem = lsystemDup(src->lsystem);
  dst->equation = equation3dDup(src->equation);
  // Count and pointer are cleared together, so the copy never announces points it does not hold.
  dst->nbCtrlPoints = 0;
  dst->ctrlPoints = NULL;
  dst->merge = mergeDup(src->merge);
  dst->name = src->name ? gStrdup(src->name) : NULL;
  /* the document's scratch names belong to the record being written or
     read; a copy pointing at them would outlive them */
  dst->textureNames = NULL;
  // Cleared before the test so that an empty history does not leave dst holding src's pointer;
  // nbHistory itself came with the struct assignment.
  dst->history = NULL;
  if (src->nbHistory > 0) {
    dst->history = (csg3dDef **)gMallocArray(src->nbHistory, sizeof(csg3dDef *));
    for (int i = 0; i < src->nbHistory; i++) dst->history[i] = csg3dDup(src->history[i]);
  }
}

csg3dDef *csg3dDup(const csg3dDef *record) {
  if (!record) return NULL;
  csg3dDef *copy = (csg3dDef *)gMalloc((int)sizeof(csg3dDef));
  csg3dCopyInto(copy, record);
  return copy;
}

// The entry must be a heap block held by no other record, since freeing the history frees both its
// contents and the block.
void csg3dAddHistory(csg3dDef *record, csg3dDef *entry) {
  record->history = (csg3dDef **)gReallocArray(record->history, (record->nbHistory + 1), sizeof(csg3dDef *));
  record->history[record->nbHistory++] = entry;
}

void csg3dCleanHistory(editObj3dDef *object) {
  if (!object) return;
  csg3dDef *head = &object->csg3d;
  // In the table these are Union, Intersection, Difference and Merge; only 35 has a constant. The
  // head's own sources, merge record and parameters are kept.
  if (head->id >= 32 && head->id <= 35) head->id = CSG_MESH;
  for (int i = 0; i < head->nbHistory; i++) {
    freeCsg3d(head->history[i]);
    gFree(head->history[i]);
  }
  if (head->history) gFree(head->history);
  head->history = NULL;
  head->nbHistory = 0;
}

void csg3dChangeId(int newKind, int action, editObj3dDef *object) {
  csg3dDef *head = &object->csg3d;
  if (newKind == head->id) return;
  // These kinds survive a request for a plain mesh: a subdivision surface (19) asked to become 128
  // stays 19, and no history entry is made.
  if (newKind == CSG_MESH && (head->id == CSG_SDS || head->id == CSG_SYMMETRICAL || head->id == CSG_SYMMETRICAL_SDS))
    return;
  /* the whole record moves into the history; the head keeps the parameters */
  csg3dDef *old = (csg3dDef *)gMalloc((int)sizeof(csg3dDef));
  *old = *head;
  // The old record now owns the name and every source, which is why it had to be filled before
  // this call nulls the head's pointers. The name is duplicated, so each record frees its own. The
  // head also gets a unit matrix, the old one keeping the accumulated transform.
  csg3dInit(head, newKind, old->name);
  head->changeAction = action;
  // The old record brings its own history along, so successive changes nest: a box turned into
  // kind 16 and then 128 gives 128 holding 16, which holds 1.
  csg3dAddHistory(head, old);
}

/* --- scene objects --- */

void freeObj3dContents(obj3dDef *mesh) {
  // freeObj3d releases the record as well as its arrays, which an embedded record cannot allow. A
  // heap copy of the struct is given to it instead, and the original is then zeroed because its
  // pointers no longer hold.
  obj3dDef *block = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  *block = *mesh;
  freeObj3d(block);
  memset(mesh, 0, sizeof *mesh);
}

// src must be a non-null heap record distinct from dst: its arrays change owner and only the
// emptied struct is freed.
void obj3dMoveInto(obj3dDef *dst, obj3dDef *src) {
  freeObj3dContents(dst);
  *dst = *src;
  gFree(src);
}

/* The bone after this one in preorder, or null; walks by the fathers, so
   that the depth of a skeleton costs no stack. */
static bone3dDef *nextBone(bone3dDef *bone) {
  // For a root with sons A and B, where A has a son C, the order is root, A, C, B. From C the loop
  // climbs to A, finds B after it and returns B; from B it reaches the root and ends. Starting
  // below the root would run on into the rest of the tree.
  if (bone->nbSons > 0) return bone->sons[0];
  for (; bone->father; bone = bone->father) {
    const bone3dDef *father = bone->father;
    for (int i = 0; i + 1 < father->nbSons; i++)
      if (father->sons[i] == bone) return father->sons[i + 1];
  }
  return NULL;
}

/* Index i as map renumbers it (map has count entries). */
static int renumbered(int i, const int *map, int count) { return i >= 0 && i < count ? map[i] : i; }

void editObj3dVerticesRenumbered(editObj3dDef *object, const int *map, int oldCount) {
  if (!object || !map) return;
  if (object->csg3d.id == CSG_SYMMETRICAL || object->csg3d.id == CSG_SYMMETRICAL_SDS)
    for (int k = 13; k <= 15; k++) object->csg3d.intParams[k] = renumbered(object->csg3d.intParams[k], map, oldCount);
  for (int t = 0; t < object->nbMorphTargets; t++) {
    morph3dTargetDef *target = object->morphTargets[t];
    if (!target) continue;
    // Lists are compacted in place. kept never passes i, so no unread entry is overwritten:
    // indexes {0, 1, 2} with map {0, -1, 1} become {0, 1}, and the displacement of former vertex 2
    // moves to slot 1.
    int kept = 0;
    for (int i = 0; i < target->nbVertices; i++) {
      int v = renumbered(target->vertexIndexes[i], map, oldCount);
      if (v < 0) continue;
      target->vertexIndexes[kept] = v;
      if (target->displacements) target->displacements[kept] = target->displacements[i];
      kept++;
    }
    target->nbVertices = kept;
  }
  for (bone3dDef *bone = object->bones; bone; bone = nextBone(bone)) {
    int kept = 0;
    for (int i = 0; i < bone->nbVertices; i++) {
      int v = renumbered(bone->vertexIndexes[i], map, oldCount);
      if (v < 0) continue;
      bone->vertexIndexes[kept] = v;
      if (bone->weights) bone->weights[kept] = bone->weights[i];
      kept++;
    }
    // The arrays keep their length, so maxVertices still holds. Weights are not summed: if two
    // former vertices map to one, the bone lists it twice.
    bone->nbVertices = kept;
  }
}

// Face numbers are stored directly in the element pointers, so nodes own no memory beyond
// themselves.
static int listedFace(const listDef *faces, int face) {
  for (const listDef *n = faces; n; n = n->next)
    if ((int)(intptr_t)n->element == face) return 1;
  return 0;
}

void editObj3dFacesInserted(editObj3dDef *object, int at, int count, int parts) {
  if (!object || count <= 0) return;
  for (int p = 0; p < object->nbTextureProjections; p++) {
    textureProjectionDef *projector = object->textureProjections[p];
    if (!projector) continue;
    int mapsAt = parts && listedFace(projector->faces, at);
    for (listDef *n = projector->faces; n; n = n->next) {
      int face = (int)(intptr_t)n->element;
      // With at 4 and count 2, the list {3, 4, 6} becomes {3, 4, 8}; when the new faces are parts,
      // 5 and 6 are then appended.
      if (face > at) n->element = (void *)(intptr_t)(face + count);
    }
    // This must follow the shift, which would otherwise move the new entries too. An empty list
    // never has mapsAt set, so it stays empty and goes on mapping all faces.
    for (int k = 1; mapsAt && k <= count; k++) addElemAtEnd(&projector->faces, (void *)(intptr_t)(at + k));
  }
}

void editObj3dFacesRenumbered(editObj3dDef *object, const int *map, int oldCount) {
  if (!object || !map) return;
  for (int p = 0; p < object->nbTextureProjections; p++) {
    textureProjectionDef *projector = object->textureProjections[p];
    // An empty list is skipped rather than given the -1 entry, since it stands for the whole mesh.
    if (!projector || !projector->faces) continue;
    listDef *faces = NULL;
    for (listDef *n = projector->faces; n; n = n->next) {
      int face = renumbered((int)(intptr_t)n->element, map, oldCount);
      // With 2 and 3 both mapped to 2, and 5 to 4, the list {2, 3, 5} becomes {2, 4}. A -1 left by
      // an earlier call is dropped here and put back just below if nothing else remains.
      if (face >= 0 && !listedFace(faces, face)) addElemAtEnd(&faces, (void *)(intptr_t)face);
    }
    if (!faces) addElem(&faces, (void *)(intptr_t)-1);
    freeList(&projector->faces);
    projector->faces = faces;
  }
}

void freeEditObj3d(editObj3dDef *object) {
  if (!object) return;
  // The mesh and the record are part of the object's own block, so only their contents are
  // released; the block goes last, after the animation data reached through it.
  freeObj3dContents(&object->mesh);
  freeCsg3d(&object->csg3d);
  for (int i = 0; i < object->nbTextureProjections; i++) freeTextureProjection(object->textureProjections[i]);
  if (object->textureProjections) gFree(object->textureProjections);
  freeObj3d(object->derivedMesh);
  editObj3dFreeAnimation(object);
  gFree(object);
}

editObj3dDef *dupEditObj3dWithoutMesh(const editObj3dDef *object) {
  editObj3dDef *copy = (editObj3dDef *)gMalloc((int)sizeof(editObj3dDef));
  // Zeroing leaves the mesh empty, so a later obj3dMoveInto has nothing to free. derivedMesh and
  // fileId are not carried over from the source.
  memset(copy, 0, sizeof *copy);
  csg3dCopyInto(&copy->csg3d, &object->csg3d);
  copy->center = object->center;
  copy->max = object->max;
  copy->pivot = object->pivot;
  copy->visible = 1;
  copy->nbTextureProjections = object->nbTextureProjections;
  if (object->nbTextureProjections > 0) {
    copy->textureProjections =
        (textureProjectionDef **)gMallocArray(object->nbTextureProjections, sizeof(textureProjectionDef *));
    for (int i = 0; i < object->nbTextureProjections; i++)
      copy->textureProjections[i] = textureProjectionDup(object->textureProjections[i]);
  }
  editObj3dDupAnimation(copy, object);
  return copy;
}

editObj3dDef *dupEditObj3d(const editObj3dDef *object) {
  if (!object) return NULL;
  editObj3dDef *copy = dupEditObj3dWithoutMesh(object);
  obj3dMoveInto(&copy->mesh, dupObj3d(&object->mesh));
  return copy;
}

char *numberedName(const char *name, int number) {
  if (!name) name = "";
  // Eleven characters for the longest 32-bit number, "-2147483648", and one for the terminator.
  int size = (int)strlen(name) + 12;
  char *text = (char *)gMalloc(size);
  snprintf(text, (size_t)size, "%s%d", name, number);
  return text;
}

/* The distinct materials of a mesh's faces other than the built-in ones,
   newest first. */
static listDef *meshMaterials(const obj3dDef *mesh) {
  listDef *materials = NULL;
  for (int i = 0; i < mesh->nbFaces; i++) {
    rawMaterialDef *m = mesh->faces[i].material;
    // The built-in materials are recognised by address and left out, so callers that free, copy or
    // renumber the listed ones never touch them.
    if (m && m != &defaultMat && m != &defaultSmoothMat && !elemInList(&materials, m)) addElem(&materials, m);
  }
  return materials;
}

editObj3dDef *dupEditObj3dPrivateMaterials(const editObj3dDef *object) {
  if (!object) return NULL;
  editObj3dDef *copy = dupEditObj3d(object);
  listDef *materials = meshMaterials(&copy->mesh);
  for (listDef *n = materials; n; n = n->next) {
    // The copy has a new address, so a face already switched cannot match a shared material met
    // later in the list.
    rawMaterialDef *shared = (rawMaterialDef *)n->element, *own = extendedMaterialDup(shared);
    for (int i = 0; i < copy->mesh.nbFaces; i++)
      if (copy->mesh.faces[i].material == shared) copy->mesh.faces[i].material = own;
  }
  freeList(&materials);
  return copy;
}

void freeEditObj3dPrivateMaterials(editObj3dDef *object) {
  if (!object) return;
  // Collected before the object is freed, because the list is read from its faces; being distinct,
  // each material is freed once. Calling this on an object that uses the scene's materials would
  // free them under other objects.
  listDef *materials = meshMaterials(&object->mesh);
  for (listDef *n = materials; n; n = n->next) freeExtendedMaterial((rawMaterialDef *)n->element);
  freeList(&materials);
  freeEditObj3d(object);
}

void editObj3dShareMaterials(edit3dDef *scene, editObj3dDef *object) {
  listDef *materials = meshMaterials(&object->mesh);
  // From here on the scene holds the materials, so the object is to be freed with freeEditObj3d,
  // not with the private variant.
  updateMaterialList(scene, &object->mesh, materials);
  freeList(&materials);
}

/* Makes each texture of the mesh a scene element named after the object
   and points the mesh at the element's chain (the mesh's own map is freed). */
static void registerTextures(edit3dDef *scene, obj3dDef *mesh, const char *name) {
  for (int i = 0; i < mesh->nbTextures && mesh->textures; i++) {
    midmapDef *map = mesh->textures[i];
    if (!map) continue;
    int shared = 0;
    // For slots {A, B, A}, slot 0 creates an element and rewrites slots 0 and 2; slot 2 then
    // equals slot 0 and is skipped. Without this test the element's own chain would be registered
    // again and freed.
    for (int j = 0; j < i && !shared; j++) shared = mesh->textures[j] == map;
    if (shared) continue; /* replaced below with its first use */
    char *base = numberedName(name, i);
    char *unique = textureElemUniqueName(scene, base);
    gFree(base);
    textureElemDef *elem = midmapIsMonochrome(map) ? newMonoTextureElem(unique, midmapToMonoRaster(map))
                                                   : newTextureElem(unique, midmapToRaster(map));
    gFree(unique);
    addElem(&scene->textures, elem);
    // Every slot using the map must be redirected before it is freed below.
    for (int j = i; j < mesh->nbTextures; j++)
      if (mesh->textures[j] == map) mesh->textures[j] = elem->midmap;
    freeMidmap(map);
  }
}

editObj3dDef *modelerNewObj3d(edit3dDef *scene, int kind, const char *name, obj3dDef *mesh) {
  if (mesh->nbSegments <= 0 || !mesh->segments) initSegObj3d(mesh, progress3dSeg);
  registerTextures(scene, mesh, name);
  editObj3dDef *object = (editObj3dDef *)gMalloc((int)sizeof(editObj3dDef));
  memset(object, 0, sizeof *object);
  // The struct copy takes over the arrays, so only the mesh's shell is freed and the caller's
  // pointer is dead afterwards.
  object->mesh = *mesh;
  gFree(mesh);
  obj3dSetDrawFuncs(&object->mesh, scene->drawDepth / 8);
  vector3d min, max;
  obj3dExtent(&object->mesh, &min, &max);
  object->center.local = {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
  object->max.local = max;
  object->pivot = object->center;
  object->visible = 1;
  // The parameters are all zero at this point, from the memset; csg3dInit does not set them.
  csg3dInit(&object->csg3d, kind, name);
  addElem(&scene->objects, object);
  edit3dEmptySelection(scene);
  addElem(&scene->selection, newSelected3d(object));
  scene->selectKind = selKindObject;
  return object;
}

/* Same name and the same colour and shading settings. */
static int sameMaterial(const rawMaterialDef *a, const rawMaterialDef *b) {
  // Equal only if both names are null or both present, which also keeps null away from strcmp. Ids
  // are not compared.
  if ((a->name == NULL) != (b->name == NULL)) return 0;
  if (a->name && strcmp(a->name, b->name) != 0) return 0;
  return memcmp(a->ambientColor, b->ambientColor, 3) == 0 && memcmp(a->diffuseColor, b->diffuseColor, 3) == 0 &&
         memcmp(a->specularColor, b->specularColor, 3) == 0 && a->shininess == b->shininess &&
         a->transparency == b->transparency && a->reflexivity == b->reflexivity && a->smoothGroup == b->smoothGroup &&
         a->noShading == b->noShading;
}

void updateMaterialList(edit3dDef *scene, obj3dDef *mesh, listDef *materials) {
  // Numbering continues after the scene's highest id: 1 and 4 give 5 next, and an empty list
  // starts at 1.
  int nextId = 0;
  for (listDef *n = scene->materials; n; n = n->next) {
    int id = ((rawMaterialDef *)n->element)->id;
    if (id > nextId) nextId = id;
  }
  nextId++;
  for (listDef *n = materials; n; n = n->next) {
    rawMaterialDef *read = (rawMaterialDef *)n->element;
    if (!read) continue;
    rawMaterialDef *same = NULL;
    // Materials added earlier in this call are searched too, so two equal ones among those read
    // end as one. An entry must not already be in the scene's list, or it would match itself and
    // be freed.
    for (listDef *s = scene->materials; s && !same; s = s->next)
      if (sameMaterial((rawMaterialDef *)s->element, read)) same = (rawMaterialDef *)s->element;
    if (same) {
      // Faces are redirected before the material is freed. Only this mesh is visited, so no other
      // mesh may use the materials passed in.
      for (int i = 0; i < mesh->nbFaces; i++)
        if (mesh->faces[i].material == read) mesh->faces[i].material = same;
      freeExtendedMaterial(read);
      n->element = NULL;
    } else {
      read->id = nextId++;
      addElem(&scene->materials, read);
    }
  }
}

/* --- guides --- */

drawObj3dDef *drawObj3dFromObj3d(const obj3dDef *mesh, int n, const point3dDef *handles) {
  drawObj3dDef *guide = (drawObj3dDef *)gMalloc((int)sizeof(drawObj3dDef));
  memset(guide, 0, sizeof *guide);
  guide->mesh = dupObj3d(mesh);
  matrixSetUnit(&guide->matrix);
  matrixSetUnit(&guide->matrix2);
  // A negative n counts as no handles; handles is then not read and may be null.
  guide->nbHandles = n > 0 ? n : 0;
  if (guide->nbHandles > 0) {
    guide->handles = (point3dDef *)gMallocArray(n, sizeof(point3dDef));
    memcpy(guide->handles, handles, (size_t)n * sizeof(point3dDef));
  }
  return guide;
}

void freeDrawObj3d(drawObj3dDef *guide) {
  if (!guide) return;
  if (guide->handles) gFree(guide->handles);
  // Unlike an object's embedded mesh, the guide's mesh is a separate heap record, so freeObj3d can
  // take it whole.
  freeObj3d(guide->mesh);
  gFree(guide);
}
