/* The animation model: keys, keyables, groups, animated objects, builders. */
#include "anim3d.h"

#include <string.h>

#include "edit3d.h"
#include "zkmem.h"

/* The model's blocks are reported under one tag of their own, whichever
   line made them. */
#define ANIM_TAG "3danimsp"
// Holds animation as a tree: objects contain groups and sub-objects, groups contain keyables, and
// keyables contain keys sorted by frame. Each container owns its children and each child points
// back to its container. A key added or removed climbs those back pointers to the topmost object
// and recomputes the frame ranges of the whole tree from there. The end of the file builds keyless
// trees from fixed templates and attaches them to the objects, lights and cameras of an edit
// state.
#define animMalloc(size) gDebugMalloc((size), ANIM_TAG, __LINE__)
#define animFree(ptr) gDebugFree((ptr), ANIM_TAG, __LINE__)
#define animMallocArray(count, size) gDebugArrayMalloc((count), (size), 0, ANIM_TAG, __LINE__)
#define animReallocArray(ptr, count, size) gDebugArrayRealloc((ptr), (count), (size), 0, ANIM_TAG, __LINE__)
#define animStrdup(text) gDebugStrdup((text), ANIM_TAG, __LINE__)

animKeyDef *newAnimKey(int32_t frame, float value, unsigned char modeA, float paramA, unsigned char modeB,
                       float paramB) {
  animKeyDef *k = (animKeyDef *)animMalloc((int)sizeof(animKeyDef));
  memset(k, 0, sizeof *k);
  k->frame = frame;
  k->value = value;
  k->modeA = modeA;
  k->paramA = paramA;
  k->modeB = modeB;
  k->paramB = paramB;
  return k;
}

// Sets the fields that keyables, groups and objects have in common. The name pointer is stored as
// given, and -1 in both frames means that there are no keys below.
#define INIT_HEAD(r, n, c, f) \
  do {                        \
    (r)->name = (n);          \
    (r)->color = (c);         \
    (r)->flags = (f);         \
    (r)->firstFrame = -1;     \
    (r)->lastFrame = -1;      \
  } while (0)

// The name is borrowed, not copied, and freeAnimKeyable leaves it alone, so it must outlive the
// keyable; the templates pass string literals.
animKeyableDef *newAnimKeyable(const char *name, unsigned char color, int32_t flags) {
  animKeyableDef *k = (animKeyableDef *)animMalloc((int)sizeof(animKeyableDef));
  memset(k, 0, sizeof *k);
  INIT_HEAD(k, name, color, flags);
  return k;
}

// The name is borrowed here too, and a duplicated group shares it with its source.
animGroupDef *newAnimGroup(const char *name, unsigned char color, int32_t flags) {
  animGroupDef *g = (animGroupDef *)animMalloc((int)sizeof(animGroupDef));
  memset(g, 0, sizeof *g);
  INIT_HEAD(g, name, color, flags);
  return g;
}

// Unlike keyables and groups, an object owns a copy of its name, which freeAnimObj releases; a
// null name is stored as an empty string.
animObjDef *newAnimObj(const char *name, unsigned char color, int32_t flags) {
  animObjDef *o = (animObjDef *)animMalloc((int)sizeof(animObjDef));
  memset(o, 0, sizeof *o);
  INIT_HEAD(o, animStrdup(name ? name : ""), color, flags);
  return o;
}

void animObjSetName(animObjDef *object, const char *name) {
  // Copied before the old name is freed, so the argument may be the object's own current name.
  char *copy = animStrdup(name ? name : "");
  animFree((void *)object->name);
  object->name = copy;
}

animKeyDef *animKeyDup(const animKeyDef *key) {
  return newAnimKey(key->frame, key->value, key->modeA, key->paramA, key->modeB, key->paramB);
}

// The copy belongs to no group yet, so the key additions find no top object to update and the
// range copied beforehand stands.
animKeyableDef *animKeyableDup(const animKeyableDef *keyable) {
  animKeyableDef *k = newAnimKeyable(keyable->name, keyable->color, keyable->flags);
  k->firstFrame = keyable->firstFrame;
  k->lastFrame = keyable->lastFrame;
  for (int i = 0; i < keyable->keyCount; i++) animKeyableAddKey(k, animKeyDup(keyable->keys[i]));
  return k;
}

animGroupDef *animGroupDup(const animGroupDef *group) {
  animGroupDef *g = newAnimGroup(group->name, group->color, group->flags);
  g->firstFrame = group->firstFrame;
  g->lastFrame = group->lastFrame;
  for (int i = 0; i < group->keyableCount; i++) animGroupAddKeyable(g, animKeyableDup(group->keyables[i]));
  return g;
}

// Copies the whole tree below the object, sub-objects keeping their own names. The result has no
// parent, even when the source is itself a sub-object.
animObjDef *animObjDup(const animObjDef *object, const char *name) {
  if (!object) return NULL;
  animObjDef *o = newAnimObj(name, object->color, object->flags);
  o->firstFrame = object->firstFrame;
  o->lastFrame = object->lastFrame;
  for (int i = 0; i < object->groupCount; i++) animObjAddGroup(o, animGroupDup(object->groups[i]));
  for (int i = 0; i < object->subObjectCount; i++)
    animObjAddSubObject(o, animObjDup(object->subObjects[i], object->subObjects[i]->name));
  return o;
}

void freeAnimKey(animKeyDef *key) {
  if (key) animFree(key);
}

void freeAnimKeyable(animKeyableDef *keyable) {
  if (!keyable) return;
  for (int i = 0; i < keyable->keyCount; i++) freeAnimKey(keyable->keys[i]);
  if (keyable->keys) animFree(keyable->keys);
  animFree(keyable);
}

void freeAnimGroup(animGroupDef *group) {
  if (!group) return;
  for (int i = 0; i < group->keyableCount; i++) freeAnimKeyable(group->keyables[i]);
  if (group->keyables) animFree(group->keyables);
  animFree(group);
}

// Frees the whole tree below but does not take the object out of its parent's list, so a
// sub-object still listed there must not be freed on its own.
void freeAnimObj(animObjDef *object) {
  if (!object) return;
  for (int i = 0; i < object->groupCount; i++) freeAnimGroup(object->groups[i]);
  if (object->groups) animFree(object->groups);
  for (int i = 0; i < object->subObjectCount; i++) freeAnimObj(object->subObjects[i]);
  if (object->subObjects) animFree(object->subObjects);
  animFree((void *)object->name);
  animFree(object);
}

// Starts at the top because one key can change the range of every container above it. A keyable
// outside a group, or in a group without an object, has no top and keeps its stored range.
static void updateFromTop(animKeyableDef *keyable) {
  animObjDef *top = animKeyableGetParentObject(keyable);
  if (top) animObjUpdateFrames(top);
}

// Keeps the keys in strictly ascending frame order, which animObjUpdateFrames relies on. On
// success the keyable owns the key and 1 is returned.
int animKeyableAddKey(animKeyableDef *keyable, animKeyDef *key) {
  int at = 0;
  while (at < keyable->keyCount && keyable->keys[at]->frame < key->frame) at++;
  // One key per frame: a second one is refused with 0 and stays the caller's to free.
  if (at < keyable->keyCount && keyable->keys[at]->frame == key->frame) return 0;
  animKeyDef **keys = (animKeyDef **)animMallocArray(keyable->keyCount + 1, sizeof(animKeyDef *));
  if (at > 0) memcpy(keys, keyable->keys, sizeof(animKeyDef *) * at);
  // With keys at frames 10, 20 and 30, a key at 25 gets index 2: two pointers are copied before it
  // and one after it.
  keys[at] = key;
  if (keyable->keyCount > at)
    memcpy(&keys[at + 1], &keyable->keys[at], sizeof(animKeyDef *) * (keyable->keyCount - at));
  if (keyable->keys) animFree(keyable->keys);
  keyable->keys = keys;
  keyable->keyCount++;
  key->keyable = keyable;
  updateFromTop(keyable);
  return 1;
}

// Finds the key by pointer, not by frame, and hands it back unfreed, now owned by the caller; NULL
// when the keyable does not hold it.
animKeyDef *animKeyableRmKey(animKeyableDef *keyable, animKeyDef *key) {
  int at = 0;
  while (at < keyable->keyCount && keyable->keys[at] != key) at++;
  if (at == keyable->keyCount) return NULL;
  memmove(&keyable->keys[at], &keyable->keys[at + 1], sizeof(animKeyDef *) * (keyable->keyCount - at - 1));
  if (--keyable->keyCount == 0) {
    animFree(keyable->keys);
    // Cleared so that a later animKeyableAddKey or freeAnimKeyable does not free the array again.
    keyable->keys = NULL;
  }
  key->keyable = NULL;
  updateFromTop(keyable);
  return key;
}

// Takes ownership of the keyable but leaves all ranges as they are; if it already holds keys,
// animObjUpdateFrames has to be run on the top object.
void animGroupAddKeyable(animGroupDef *group, animKeyableDef *keyable) {
  group->keyables =
      (animKeyableDef **)animReallocArray(group->keyables, group->keyableCount + 1, sizeof(animKeyableDef *));
  group->keyables[group->keyableCount++] = keyable;
  keyable->group = group;
}

void animObjAddGroup(animObjDef *object, animGroupDef *group) {
  object->groups = (animGroupDef **)animReallocArray(object->groups, object->groupCount + 1, sizeof(animGroupDef *));
  object->groups[object->groupCount++] = group;
  group->object = object;
}

// Once the parent is set, key changes below the sub-object update from the parent's root.
// Attaching does not itself widen the parent's range.
void animObjAddSubObject(animObjDef *object, animObjDef *sub) {
  object->subObjects =
      (animObjDef **)animReallocArray(object->subObjects, object->subObjectCount + 1, sizeof(animObjDef *));
  object->subObjects[object->subObjectCount++] = sub;
  sub->parent = object;
}

// Climbs to the root rather than one level: an object without a parent returns itself, and null
// returns null, which covers a group not yet in an object.
animObjDef *animObjGetParentObject(animObjDef *object) {
  while (object && object->parent) object = object->parent;
  return object;
}

animObjDef *animGroupGetParentObject(const animGroupDef *group) { return animObjGetParentObject(group->object); }

animObjDef *animKeyableGetParentObject(const animKeyableDef *keyable) {
  return keyable->group ? animGroupGetParentObject(keyable->group) : NULL;
}

/* Widens a container's range to a child's. */
static void widen(int32_t *first, int32_t *last, int32_t childFirst, int32_t childLast) {
  // A child at -1 has no keys and changes nothing, while a parent at -1 takes the child's value. A
  // parent at 5 to 40 with a child at 10 to 60 becomes 5 to 60.
  if (childFirst != -1 && (*first == -1 || childFirst < *first)) *first = childFirst;
  if (childLast != -1 && (*last == -1 || childLast > *last)) *last = childLast;
}

// Resets each range and rebuilds it from the keys up, so that ranges can shrink after a removal as
// well as grow. Parents are not touched, hence the call on the top object in updateFromTop.
animObjDef *animObjUpdateFrames(animObjDef *object) {
  object->firstFrame = object->lastFrame = -1;
  for (int g = 0; g < object->groupCount; g++) {
    animGroupDef *group = object->groups[g];
    group->firstFrame = group->lastFrame = -1;
    for (int k = 0; k < group->keyableCount; k++) {
      animKeyableDef *keyable = group->keyables[k];
      int n = keyable->keyCount;
      // The keys are sorted, so the first and last entries give the range without a search.
      keyable->firstFrame = n ? keyable->keys[0]->frame : -1;
      keyable->lastFrame = n ? keyable->keys[n - 1]->frame : -1;
      widen(&group->firstFrame, &group->lastFrame, keyable->firstFrame, keyable->lastFrame);
    }
    widen(&object->firstFrame, &object->lastFrame, group->firstFrame, group->lastFrame);
  }
  for (int s = 0; s < object->subObjectCount; s++) {
    animObjDef *sub = animObjUpdateFrames(object->subObjects[s]);
    widen(&object->firstFrame, &object->lastFrame, sub->firstFrame, sub->lastFrame);
  }
  return object;
}

/* --- the templates --- */

typedef struct {
  // Handed to newAnimKeyable without a copy, so it has to be static text.
  const char *name;
  unsigned char color;
} animChannelDef;

typedef struct {
  const char *group;
  // Number of channels in use, at most the 3 that the array holds; fromTemplate reads no further.
  int count;
  animChannelDef channels[3];
} animGroupTemplateDef;

#define XYZ                           \
  {                                   \
    {"x", 180}, {"y", 30}, { "z", 5 } \
  }

static const animGroupTemplateDef objectTemplate[] = {
    {"Position", 3, XYZ}, {"Rotation", 3, XYZ}, {"Scale", 3, XYZ}, {"Visibilty", 1, {{"%", 180}}}};
static const animGroupTemplateDef lightTemplate[] = {
    {"Position", 3, XYZ}, {"Color", 3, {{"red", 180}, {"green", 30}, {"blue", 5}}}, {"Intensity", 1, {{"i", 180}}}};
static const animGroupTemplateDef cameraTemplate[] = {
    {"Position", 3, XYZ}, {"PointTo", 3, XYZ}, {"Field Of View", 1, {{"degree", 180}}}};

// Builds one group per template row and one keyable per channel. No keys are made, so every range
// stays at -1.
static animObjDef *fromTemplate(const char *name, const animGroupTemplateDef *groups, int count) {
  animObjDef *o = newAnimObj(name, 0, 0);
  for (int g = 0; g < count; g++) {
    animGroupDef *group = newAnimGroup(groups[g].group, 0, 0);
    for (int k = 0; k < groups[g].count; k++)
      animGroupAddKeyable(group, newAnimKeyable(groups[g].channels[k].name, groups[g].channels[k].color, 0));
    animObjAddGroup(o, group);
  }
  return o;
}

// Works on true arrays only; a pointer would give a wrong count.
#define COUNT(a) (int)(sizeof(a) / sizeof((a)[0]))

animObjDef *animObjFromEditObj(const editObj3dDef *obj) {
  return fromTemplate(obj->csg3d.name, objectTemplate, COUNT(objectTemplate));
}

animObjDef *animObjFromModelerLight(const modelerLightDef *light) {
  return fromTemplate(light->name, lightTemplate, COUNT(lightTemplate));
}

animObjDef *animObjFromModelerCamera(const modelerCameraDef *camera) {
  return fromTemplate(camera->name, cameraTemplate, COUNT(cameraTemplate));
}

// Can be run repeatedly: an existing tree keeps its keys, and only elements without one get a new
// tree.
void edit3dBuildAnimTrees(edit3dDef *edit) {
  for (listDef *n = edit->objects; n; n = n->next) {
    editObj3dDef *obj = (editObj3dDef *)n->element;
    if (!obj->animObj) obj->animObj = animObjFromEditObj(obj);
    // Done for existing trees as well, since the tree holds its own copy of the name and would
    // otherwise keep the old one after a rename.
    animObjSetName(obj->animObj, obj->csg3d.name);
  }
  for (listDef *n = edit->lights; n; n = n->next) {
    modelerLightDef *light = (modelerLightDef *)n->element;
    if (!light->anim) light->anim = animObjFromModelerLight(light);
    animObjSetName(light->anim, light->name);
  }
  for (listDef *n = edit->cameras; n; n = n->next) {
    modelerCameraDef *camera = (modelerCameraDef *)n->element;
    if (!camera->anim) camera->anim = animObjFromModelerCamera(camera);
    animObjSetName(camera->anim, camera->name);
  }
}
