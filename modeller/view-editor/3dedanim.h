/* The skeleton tools of the 3D views: bone drawing (edit, pose and keyframe display), bone picking and its popup, the
 * bone select, move, add, attach and weight handlers, pose editing and the vertex rectangle of the animated object. */
/* The tools work on the global edit state: the edited object is
   edit3d.animObj (its skeleton root in bones, its mesh embedded), the edit
   keyframe edit3d.keyframe. Posing reads the rest positions from the
   mesh's world positions and writes the posed ones to local (see
   keyframeSetPos); whoever makes the edit keyframe sets them. Nothing here
   owns a bone, a keyframe or an object; selection entries made here are
   owned by the selection list. These tools push no undo step. A missing
   edited object, skeleton or keyframe makes every event and drawing do
   nothing. Everything runs on the modeller's logic thread. */
#ifndef ED3DANIM_H
#define ED3DANIM_H

#include "3deddraw.h"
#include "bone3d.h"
#include "grmenu.h"

/* The bone colours (colour-cube indices). */
extern int selectedBoneColor, fatherBoneColor, unselectedBoneColor;

/* Points of a bone: start + direction * length, start + direction *
   length / 5, and the end through the pose matrix. */
void ed3ddrawBoneEnd(const bone3dDef *bone, vector3d *out);
void ed3ddrawBoneHandle(const bone3dDef *bone, vector3d *out);
void ed3ddrawBonePosedEnd(const bone3dDef *bone, vector3d *out);

/* Draws the bone and its subtree in the view, by the edit state's action. */
void ed3ddrawDrawBone(grObjDef *view, bone3dDef *bone);
/* 1 when the selection's walk from its head meets an entry whose bone has
   this bone as its father before any entry holding no bone. */
int fatherOfSelected(listDef *selection, const bone3dDef *bone);
/* Picks the first bone of the subtree, parent before children, whose
   handle box holds (x, y): Shift toggles it in the selection, otherwise it
   becomes the only selected bone. 1 when a bone was picked. */
int ed3ddrawAnimSelectEv(int x, int y, grObjDef *view, bone3dDef *bone);
/* The bone tools' popup at (x, y); null when the view's window is not
   registered. */
popupMenuDef *ed3ddrawObjAnimPopup(grObjDef *view, int x, int y);

/* The bone that the tools edit: the first entry's bone, else the root. */
bone3dDef *ed3ddrawAnimCurrentBone(void);
/* Gives the bone the start s and the end e, keeping its X axis as close
   to the old one as possible (any perpendicular one when the old one lies
   along the new direction); its sons stay. 0 and nothing changed when e
   equals s. */
int ed3ddrawBoneReaim(bone3dDef *bone, const vector3d *s, const vector3d *e);
/* Stores a typed weight for the k-th attached vertex of the bone and
   normalises the skeleton: an unreadable answer changes nothing (0) rather
   than reading as 0, which would take the vertex off the bone for a slip of
   the keyboard; a negative one counts as 0. */
int ed3ddrawAnimSetWeight(bone3dDef *bone, int k, const char *answer);

/* Actions 512 to 518, 528 and 529; and 519. Both return 1. */
int ed3ddrawAnimEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawAnimVtxRecSelEv(int type, int x, int y, int key, grObjDef *view);

/* The drag state of the skeleton tools, shared by the four views. */
typedef struct {
  int drag;           /* 512, 513: 0 none, 1 whole bone, 2 start, 3 end */
  int joint;          /* 518: the chosen joint's index, -1 none */
  int pressX, pressY; /* 518: the press */
  float startXRot, startYRot, startTrans;
  int adding;        /* 514: a press is held */
  vector3d newStart; /* 514: the start of the bone being added */
  int bandX, bandY;  /* 514: the rubber band's far end */
  int rect[4];       /* 519: the corners */
} ed3dAnimDragDef;

extern ed3dAnimDragDef ed3dAnimDrag;
void ed3ddrawAnimResetDrag(void);
/* Enters a skeleton action (512 to 529): ends the clean-up of the tool in
   progress, makes the first selected object the edited object when there
   is none (none selected: action 0, nothing else), gives it a root bone
   when it has none and selects that bone when no bone is selected,
   registers the drag reset as the action's clean-up and applies the
   action. 1 when the action was entered. */
int ed3ddrawAnimStart(int action);
/* Registers the handlers and the bone overlay (actions 512 to 559). */
void ed3ddrawAnimRegister(void);

#endif
