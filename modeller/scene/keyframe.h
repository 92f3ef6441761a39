/* Poses and animations of a skeleton: the joint (one bone's values in one
   pose), the keyframe (a time, a global matrix and one joint per bone),
   the named sequence of keyframes sorted by time and the set of sequences
   of a scene object; their copies, keeping joints in step with a changed
   skeleton, posing a mesh from a keyframe (linear blend skinning), the
   interpolation between two keyframes, and the chunks "joint3d ",
   "keyframe", "sequence" and "sequencs".

   Ownership: a keyframe owns its joints (not their bones nor its skeleton);
   a sequence owns its name and keyframes; a set owns its sequences. Free
   routines accept null. Readers return 0 on bad data and then leave the
   record zeroed with nothing allocated. */
#ifndef KEYFRAME_H
#define KEYFRAME_H

#include <stdint.h>
#include <stdio.h>

#include "bone3d.h"
#include "chunk.h"

struct editObj3dDef;

typedef struct {
  int boneId;
  bone3dDef *bone; /* not owned */
  float trans;
  float xRot, yRot, zRot; /* degrees */
} joint3dDef;

typedef struct keyframeDef {
  int time;            /* milliseconds */
  matrix3d matrix;     /* placement of the root bone */
  bone3dDef *skeleton; /* not owned */
  int nbJoints;
  joint3dDef **joints;
} keyframeDef;

typedef struct {
  char *name;
  int duration; /* milliseconds */
  int nbKeyframes;
  keyframeDef **keyframes; /* increasing time */
} sequence3dDef;

typedef struct sequences3dDef {
  int nbSequences;
  sequence3dDef **sequences;
} sequences3dDef;

keyframeDef *newKeyframe(bone3dDef *root);
int newKeyframeLoop(bone3dDef *bone, int index, joint3dDef **joints);
void freeKeyframe(keyframeDef *keyframe);
/* Copies the joint records; their bones and the skeleton are shared. */
keyframeDef *keyframeDup(const keyframeDef *keyframe);
/* Appends a joint with zero values for every bone that has none. */
void keyframeUpdateJoints(keyframeDef *keyframe, bone3dDef *root);
/* Drops the joints of that bone. */
void keyframeDropBone(keyframeDef *keyframe, const bone3dDef *bone);
/* Poses the mesh: rest positions in the vertices' world, posed ones written
   to their local; m is applied before the keyframe's matrix. */
void keyframeSetPos(keyframeDef *keyframe, obj3dDef *mesh, const matrix3d *m);
void keyframeSetPosLoop(bone3dDef *bone, const matrix3d *fatherMatrix);
/* A new keyframe: a with weight x, b with weight 1 - x. The rotation of
   the matrix turns about one axis from a's (x = 1) to b's (x = 0), the
   angle in whole degrees rounded half up (quaternion slerp). */
keyframeDef *keyframeLerp(const keyframeDef *a, const keyframeDef *b, float x);

sequence3dDef *newSequence3d(const char *name);
void freeSequence3d(sequence3dDef *sequence);
sequence3dDef *sequence3dDup(const sequence3dDef *sequence);
/* Inserts after every keyframe of time less than or equal (taken over). */
sequence3dDef *sequence3dAddKeyframe(sequence3dDef *sequence, keyframeDef *keyframe);
void sequence3dDelKeyframe(sequence3dDef *sequence, int n);
void sequence3dUpdateJoints(sequence3dDef *sequence, bone3dDef *root);

sequences3dDef *newSequences3d(void);
void freeSequences3d(sequences3dDef *set);
sequences3dDef *sequences3dDup(const sequences3dDef *set);
sequences3dDef *sequences3dAddSequence(sequences3dDef *set, sequence3dDef *sequence);
void sequences3dRmSequence(sequences3dDef *set, int n);
void sequences3dUpdateJoints(sequences3dDef *set, bone3dDef *root);
/* After a skeleton was copied (bone3dDup): every keyframe of the set moves
   from the old skeleton to the copy, each joint to the copied bone at the
   same preorder place. */
void sequences3dRebind(sequences3dDef *set, bone3dDef *oldRoot, bone3dDef *newRoot);
/* Removes a bone from an object's skeleton together with its joints in
   every keyframe of the object (a root is left alone). */
void editObj3dDelBone(struct editObj3dDef *obj, bone3dDef *bone);

/* The skeleton, sequences, morph targets and animation tree of a scene
   object: freed (the fields cleared), and copied into copy (whose name is
   set) with the sequences bound to the copied skeleton and the tree named
   after the copy. */
void editObj3dFreeAnimation(struct editObj3dDef *obj);
void editObj3dDupAnimation(struct editObj3dDef *copy, const struct editObj3dDef *obj);

/* The object's "bone3d  " (its bones numbered first), "sequencs" (with
   the skeleton) and "morph3d " chunks, as the document writes them: their
   bytes with headers (-1 when too large), and the writer. */
int64_t editObj3dAnimationBytes(const struct editObj3dDef *obj);
int writeEditObj3dAnimation(FILE *file, const struct editObj3dDef *obj);
/* 1 for the tags of those chunks. */
int isEditObj3dAnimationChunk(const chunkDef *header);
/* Reads one of them into the object: a second skeleton or sequence set, or
   sequences before a skeleton, are refused (0), as are sequences whose
   keyframes would be filled with more joints (one per bone each) than 16
   bytes of memory a byte of their chunk, 16 MiB at the least, hold. */
int readEditObj3dAnimationChunk(FILE *file, const chunkDef *header, struct editObj3dDef *obj);

/* Chunks; sizes are payloads, -1 when too large. The bones must be
   numbered (bone3dSetIds) before writing. Readers take the skeleton root,
   read into zeroed records and drop joints naming no bone. */
int joint3dChunkSize(const joint3dDef *joint);
int writeJoint3dChunk(FILE *file, const joint3dDef *joint);
int readJoint3dChunk(FILE *file, const chunkDef *header, joint3dDef *joint, bone3dDef *root);
int keyframe3dChunkSize(const keyframeDef *keyframe);
int writeKeyframe3dChunk(FILE *file, const keyframeDef *keyframe);
int readKeyframe3dChunk(FILE *file, const chunkDef *header, keyframeDef *keyframe, bone3dDef *root);
int sequence3dChunkSize(const sequence3dDef *sequence);
int writeSequence3dChunk(FILE *file, const sequence3dDef *sequence);
int readSequence3dChunk(FILE *file, const chunkDef *header, sequence3dDef *sequence, bone3dDef *root);
int sequences3dChunkSize(const sequences3dDef *set);
int writeSequences3dChunk(FILE *file, const sequences3dDef *set);
int readSequences3dChunk(FILE *file, const chunkDef *header, sequences3dDef *set, bone3dDef *root);

#endif
