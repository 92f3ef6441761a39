/* The animation window's time record and tree of names. */
#include "animtree.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "anim3d.h"
#include "edit3d.h"
#include "zkmem.h"

// Holds the time record and turns the scene into the tree of names that the animation window
// shows. The time functions fill or change a record handed to them and bring typed text into range
// before storing it. edit3dToTreeView first has the animation trees built, then hangs one node per
// element, group and keyable under three folders. The nodes borrow names and data, so a tree must
// not be used once the records it was built from are gone.
animTimeDef animTime;

// A frameCount of 0 marks a record that was never opened, so later openings keep what the user
// configured.
void animTimeFirstOpen(animTimeDef *time) {
  if (time->frameCount != 0) return;
  time->frameCount = 150;
  time->lastFrame = 150;
  time->framesPerSecond = 30;
}

/* The number the text begins with, as every typed number is read ("12a"
   is 12, text that is not a number 0); one past the range of a long is
   held at its end rather than left undefined. */
static long typedNumber(const char *text) { return strtol(text, NULL, 10); }

// The clamping is done on the long, before the cast, so a huge number cannot wrap. With 150
// frames, "200" gives 150, "-5" gives 0 and "abc" gives 0.
void animTimeSetTyped(animTimeDef *time, const char *text) {
  long frame = typedNumber(text);
  if (frame < 0) frame = 0;
  if (frame > time->frameCount) frame = time->frameCount;
  time->currentFrame = (int32_t)frame;
}

void animTimeConfigure(animTimeDef *time, const char *frames, const char *perSecond) {
  long value = typedNumber(frames);
  if (value > 0 && value <= INT32_MAX) time->frameCount = (int32_t)value;
  value = typedNumber(perSecond);
  if (value > 0 && value <= INT32_MAX) time->framesPerSecond = (int32_t)value;
}

treeViewNodeDef *newTreeViewNode(int32_t kind) {
  treeViewNodeDef *node = (treeViewNodeDef *)gMalloc((int)sizeof(treeViewNodeDef));
  // Zeroing leaves the node closed, childless and without ownership of its label and data.
  memset(node, 0, sizeof *node);
  node->kind = kind;
  return node;
}

void freeTreeViewNode(treeViewNodeDef *node) {
  if (!node) return;
  for (int i = 0; i < node->childCount; i++) freeTreeViewNode(node->children[i]);
  if (node->children) gFree(node->children);
  if (node->ownership & TREE_OWNS_DATA) {
    if (node->data) gFree(node->data);
    if (node->label) gFree((void *)node->label);
  }
  gFree(node);
}

// The parent owns the child from here on, so a node may be added to one parent only.
void treeViewNodeAddChild(treeViewNodeDef *parent, treeViewNodeDef *child) {
  parent->children =
      (treeViewNodeDef **)gReallocArray(parent->children, (parent->childCount + 1), sizeof(treeViewNodeDef *));
  parent->children[parent->childCount++] = child;
  child->parent = parent;
}

static treeViewNodeDef *labelled(int32_t kind, const char *label, unsigned char color, int32_t flags, void *data) {
  treeViewNodeDef *node = newTreeViewNode(kind);
  node->label = label;
  node->color = color;
  node->flags = flags;
  node->data = data;
  return node;
}

/* The node of one element's animation with its groups and keyables. */
static treeViewNodeDef *animNode(int32_t kind, animObjDef *anim) {
  treeViewNodeDef *node = labelled(kind, anim->name, anim->color, anim->flags, anim);
  for (int g = 0; g < anim->groupCount; g++) {
    animGroupDef *group = anim->groups[g];
    treeViewNodeDef *groupNode = labelled(TREE_GROUP, group->name, group->color, group->flags, group);
    for (int k = 0; k < group->keyableCount; k++) {
      animKeyableDef *keyable = group->keyables[k];
      treeViewNodeAddChild(groupNode, labelled(TREE_KEYABLE, keyable->name, keyable->color, keyable->flags, keyable));
    }
    treeViewNodeAddChild(node, groupNode);
  }
  return node;
}

treeViewNodeDef *edit3dToTreeView(edit3dDef *edit) {
  // Must come first: animNode reads the animation record of each element without checking it for
  // null.
  edit3dBuildAnimTrees(edit);
  treeViewNodeDef *root = labelled(TREE_SCENE, "Scene", 0, 0, NULL);
  root->open = 1;
  treeViewNodeDef *objects = labelled(TREE_OBJECTS, "Objects", 0, 0, NULL);
  treeViewNodeDef *lights = labelled(TREE_LIGHTS, "Lights", 0, 0, NULL);
  treeViewNodeDef *cameras = labelled(TREE_CAMERAS, "Cameras", 0, 0, NULL);
  for (listDef *n = edit->objects; n; n = n->next)
    treeViewNodeAddChild(objects, animNode(TREE_OBJECT, ((editObj3dDef *)n->element)->animObj));
  for (listDef *n = edit->lights; n; n = n->next)
    treeViewNodeAddChild(lights, animNode(TREE_LIGHT, ((modelerLightDef *)n->element)->anim));
  for (listDef *n = edit->cameras; n; n = n->next)
    treeViewNodeAddChild(cameras, animNode(TREE_CAMERA, ((modelerCameraDef *)n->element)->anim));
  treeViewNodeAddChild(root, objects);
  treeViewNodeAddChild(root, lights);
  treeViewNodeAddChild(root, cameras);
  return root;
}

// A scene tree with its three folders closed takes four lines, so a y of 15 becomes 63. The key
// editor's scrolling relies on this matching the spacing of drawNode.
int keyEditorNodeHeight(int y, const treeViewNodeDef *node) {
  y += 12;
  if (node->open)
    for (int i = 0; i < node->childCount; i++) y = keyEditorNodeHeight(y, node->children[i]);
  return y;
}
