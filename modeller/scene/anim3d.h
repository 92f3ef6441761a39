/* The animation model: a tree of channels per scene element (an animated
   object holds groups and sub-objects, a group holds keyables, a keyable
   holds keys sorted by frame), its copies, the upkeep of frame ranges, and
   the builders that make the tree of an object, a light or a camera from
   a fixed template. The tree lives in memory only.

   Ownership: each container owns its children and its arrays; an animated
   object owns a copy of its name (the owner's name is copied at every
   rebuild, so renaming or freeing the owner never leaves it dangling);
   group and keyable names are borrowed constant texts. Free routines
   accept null. Allocation failures end the process in the tracked
   allocator. */
#ifndef ANIM3D_H
#define ANIM3D_H

#include <stdint.h>

struct edit3dDef;
struct editObj3dDef;
struct modelerLightDef;
struct modelerCameraDef;
struct animKeyableDef;
struct animGroupDef;

typedef struct animKeyDef {
  int32_t frame;
  float value;
  unsigned char modeA;
  float paramA;
  unsigned char modeB;
  float paramB;
  struct animKeyableDef *keyable; /* owner; null until added */
} animKeyDef;

/* The head the three containers share, in this order. */
#define ANIM_HEAD      \
  const char *name;    \
  unsigned char color; \
  int32_t flags;       \
  int32_t firstFrame;  \
  int32_t lastFrame

typedef struct animKeyableDef {
  ANIM_HEAD;
  int32_t keyCount;
  animKeyDef **keys; /* ascending frames, none shared */
  struct animGroupDef *group;
} animKeyableDef;

typedef struct animGroupDef {
  ANIM_HEAD;
  int32_t keyableCount;
  animKeyableDef **keyables;
  struct animObjDef *object;
} animGroupDef;

typedef struct animObjDef {
  ANIM_HEAD; /* name owned here */
  int32_t groupCount;
  animGroupDef **groups;
  int32_t subObjectCount;
  struct animObjDef **subObjects;
  struct animObjDef *parent;
} animObjDef;

animKeyDef *newAnimKey(int32_t frame, float value, unsigned char modeA, float paramA, unsigned char modeB,
                       float paramB);
animKeyableDef *newAnimKeyable(const char *name, unsigned char color, int32_t flags);
animGroupDef *newAnimGroup(const char *name, unsigned char color, int32_t flags);
/* A copy of name is kept. */
animObjDef *newAnimObj(const char *name, unsigned char color, int32_t flags);
/* Replaces the object's name by a copy of name. */
void animObjSetName(animObjDef *object, const char *name);

animKeyDef *animKeyDup(const animKeyDef *key);
animKeyableDef *animKeyableDup(const animKeyableDef *keyable);
animGroupDef *animGroupDup(const animGroupDef *group);
/* Null for null; the copy is named name, its sub-objects keep theirs. */
animObjDef *animObjDup(const animObjDef *object, const char *name);

void freeAnimKey(animKeyDef *key);
void freeAnimKeyable(animKeyableDef *keyable);
void freeAnimGroup(animGroupDef *group);
void freeAnimObj(animObjDef *object);

/* Inserts in frame order; a key at an occupied frame is rejected (the
   caller keeps it): 1 when added, 0 when rejected. */
int animKeyableAddKey(animKeyableDef *keyable, animKeyDef *key);
/* The key, detached, when it was there; null otherwise. */
animKeyDef *animKeyableRmKey(animKeyableDef *keyable, animKeyDef *key);
void animGroupAddKeyable(animGroupDef *group, animKeyableDef *keyable);
void animObjAddGroup(animObjDef *object, animGroupDef *group);
void animObjAddSubObject(animObjDef *object, animObjDef *sub);
animObjDef *animKeyableGetParentObject(const animKeyableDef *keyable);
animObjDef *animGroupGetParentObject(const animGroupDef *group);
animObjDef *animObjGetParentObject(animObjDef *object);
/* Keyables take the frames of their first and last keys (-1 without),
   containers the smallest first and largest last frame of their children. */
animObjDef *animObjUpdateFrames(animObjDef *object);

/* The template trees, named after their element, colour 0, flags 0. */
animObjDef *animObjFromEditObj(const struct editObj3dDef *obj);
animObjDef *animObjFromModelerLight(const struct modelerLightDef *light);
animObjDef *animObjFromModelerCamera(const struct modelerCameraDef *camera);
/* Gives every object, light and camera of the scene that has none its tree
   and renames every tree after its owner. */
void edit3dBuildAnimTrees(struct edit3dDef *edit);

#endif
