/* Skeletons: the bone record and its tree (a root owning its sons), the
   root made from a mesh, adding, copying, removing and freeing bones,
   vertex weights and their normalisation, numbering and listing, the
   transform of a skeleton, the display mesh of a bone, and the "bone3d  "
   chunk with its children.

   Ownership: a bone owns its name, its two vertex arrays, its sons array
   and every son; a scene object owns its root. Every free routine accepts
   null. Allocation failures end the process inside the tracked allocator.
   The chunk reader returns 0 on truncated or inconsistent data and then
   leaves the bone zeroed with nothing allocated. */
#ifndef BONE3D_H
#define BONE3D_H

#include <stdio.h>

#include "3d.h"
#include "chunk.h"
#include "list.h"

/* Joint kinds. */
enum { JOINT_FIXED = 0, JOINT_ROTATION = 1, JOINT_TRANSLATION = 2 };

/* Deepest skeleton a document may hold; deeper ones are refused (the tree
   walks recurse once per level). */
#define BONE3D_MAX_DEPTH 1000

typedef struct bone3dDef {
  struct bone3dDef *father; /* null for the root */
  int id;                   /* preorder number, set by bone3dSetIds */
  char *name;
  point3dDef xAxis, yAxis, zAxis; /* unit rest frame; zAxis from centre to end */
  point3dDef center;              /* start point */
  float length;                   /* end = center + zAxis * length */
  int nbVertices;
  int *vertexIndexes;
  float *weights;
  /* The room in both arrays, at least nbVertices: whoever gives the bone
     new arrays sets it to their length; attaching grows it by half again,
     so that a bone given a vertex at a time copies its arrays few times. */
  int maxVertices;
  int joint; /* JOINT_* ; others show as "Undefined" */
  float minTrans, maxTrans;
  float minXRot, maxXRot, minYRot, maxYRot, minZRot, maxZRot; /* degrees */
  float trans;                                                /* current joint values */
  float xRot, yRot, zRot;
  matrix3d matrix; /* pose matrix (keyframeSetPos) */
  int nbSons;
  struct bone3dDef **sons;
} bone3dDef;

/* The root of a new skeleton down the middle of the mesh's box, from its
   top (max z) to its bottom, every vertex attached with weight 1. */
bone3dDef *newBone3d(const obj3dDef *mesh);
/* A new last son of father from start to end, named name. */
bone3dDef *addBone3d(bone3dDef *father, const point3dDef *start, const point3dDef *end, const char *name);
/* A deep copy of the subtree whose father is null; joint values, matrix and
   id are not carried over. Null for null. */
bone3dDef *bone3dDup(const bone3dDef *bone);
/* Removes a bone that has a father, handing its sons to the father after
   the father's other sons; a root is left alone. Keyframes refer to bones:
   callers holding sequences use editObj3dDelBone (keyframe.h). */
void delBone3d(bone3dDef *bone);
void freeBone3d(bone3dDef *bone);
/* A new display mesh of the bone in its rest frame (6 vertices, 8 faces,
   12 edges). */
obj3dDef *boneObj3d(const bone3dDef *bone);

/* Drops zero weights, divides each weight by its vertex's sum and attaches
   every vertex no bone holds to the root with weight 1. */
void bone3dNormalizeWeights(const obj3dDef *mesh, bone3dDef *root);
void bone3dNormalizeLoop(bone3dDef *bone, float *sums, int nbPoints);
void bone3dNormalizeProceed(bone3dDef *bone, const float *sums, int nbPoints);
/* Appends (vertex, 1.0). */
bone3dDef *bone3dAttachVertex(bone3dDef *bone, int vertex);
/* Drops the attached vertices outside 0..nbPoints-1 from every bone. */
void bone3dDropOutside(bone3dDef *root, int nbPoints);

/* Preorder numbers from 0; the number of bones. */
int bone3dSetIds(bone3dDef *root);
int bone3dNbBones(const bone3dDef *root);
/* A new list of the bones in preorder (not copied); null for no bone. */
listDef *bone3dToList(bone3dDef *root);
/* The bone of that id in the subtree, null when none. */
bone3dDef *bone3dOfId(bone3dDef *root, int id);

/* Applies an affine transform to the rest frames of the subtree. */
void transformBone3d(bone3dDef *bone, const matrix3d *m);

/* "bone3d  " with its children; sizes are payloads, -1 when too large. */
int bone3dChunkSize(const bone3dDef *bone);
int writeBone3dChunk(FILE *file, const bone3dDef *bone);
/* Reads into a zeroed bone; 0 on bad data. */
int readBone3dChunk(FILE *file, const chunkDef *header, bone3dDef *bone);

int bone3dPointsChunkSize(const bone3dDef *bone);
int writeBone3dPointsChunk(FILE *file, const bone3dDef *bone);
int readBone3dPointsChunk(FILE *file, const chunkDef *header, bone3dDef *bone);
int bone3dParamChunkSize(const bone3dDef *bone);
int writeBone3dParamChunk(FILE *file, const bone3dDef *bone);
int readBone3dParamChunk(FILE *file, const chunkDef *header, bone3dDef *bone);

#endif
