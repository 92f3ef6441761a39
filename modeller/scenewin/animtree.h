/* What the animation window shows, apart from its widgets: the program's
   time record with the rules of its frame field and of the time
   configuration, and the tree of names (scene, the three folders, each
   element's animation, its groups and keyables) built from the scene's
   animation trees, with the height the key editor gives it.

   Ownership: a tree node owns its children array and its children; its
   label and data are borrowed from the animation records (bit 0 of
   ownership, never set by the builder, would make the node free them).
   Free routines accept null. */
#ifndef ANIMTREE_H
#define ANIMTREE_H

#include <stdint.h>

struct edit3dDef;

typedef struct {
  int32_t frameCount; /* 0 until the window first opens */
  int32_t currentFrame;
  int32_t framesPerSecond;
  int32_t firstFrame;
  int32_t lastFrame;
} animTimeDef;

/* The program's one time record. */
extern animTimeDef animTime;

/* At the first opening (frameCount 0): 150 frames, time line 0..150, 30
   frames per second. */
void animTimeFirstOpen(animTimeDef *time);
/* The frame typed into the frame field: a negative number counts as 0,
   one past frameCount as frameCount. */
void animTimeSetTyped(animTimeDef *time, const char *text);
/* The accepted time configuration: each text holding a number greater
   than 0 replaces its field; any other text leaves it. */
void animTimeConfigure(animTimeDef *time, const char *frames, const char *perSecond);

/* Node kinds. */
enum {
  TREE_SCENE = 0,
  TREE_OBJECTS = 1,
  TREE_LIGHTS = 2,
  TREE_CAMERAS = 3,
  TREE_OBJECT = 4,
  TREE_LIGHT = 5,
  TREE_CAMERA = 6,
  TREE_GROUP = 100,
  TREE_KEYABLE = 101
};

#define TREE_OWNS_DATA 1

typedef struct treeViewNodeDef {
  struct treeViewNodeDef *parent;
  int32_t kind;
  void *data; /* animObjDef, animGroupDef or animKeyableDef; null for folders */
  const char *label;
  unsigned char color;
  int32_t flags;
  int32_t ownership;
  int32_t open;
  int32_t childCount;
  struct treeViewNodeDef **children;
  int32_t x, y; /* where it was last drawn */
} treeViewNodeDef;

treeViewNodeDef *newTreeViewNode(int32_t kind);
void freeTreeViewNode(treeViewNodeDef *node);
void treeViewNodeAddChild(treeViewNodeDef *parent, treeViewNodeDef *child);
/* A new tree of the scene: "Scene" (open) with "Objects", "Lights" and
   "Cameras"; the missing animation trees are built (and every tree takes
   its owner's present name). Sub-objects are not shown. */
treeViewNodeDef *edit3dToTreeView(struct edit3dDef *edit);
/* The y below the node and its shown descendants: 12 per shown line. */
int keyEditorNodeHeight(int y, const treeViewNodeDef *node);

#endif
