/* Keyframes, sequences, skinning, interpolation and their chunks. */
#include "keyframe.h"

#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "anim3d.h"
#include "csg3d.h"
#include "morph3d.h"
#include "scenechunk.h"
#include "zkmem.h"

// Poses a mesh with a skeleton, interpolates between poses and stores them as nested chunks. A set
// owns its sequences, a sequence its keyframes in time order, and a keyframe its joints, while the
// bones that joints point to belong to the skeleton. Posing copies the joint values into the
// shared bones, walks the tree to build their matrices and then sums the weighted vertices, so a
// skeleton holds the last pose applied. When the skeleton is copied or edited, the joints have to
// be rebound, completed or dropped to match. In chunks a bone is named by its id, so ids must be
// assigned before writing and the skeleton read before its sequences.
static joint3dDef *newJoint(bone3dDef *bone) {
  joint3dDef *j = (joint3dDef *)gMalloc((int)sizeof(joint3dDef));
  memset(j, 0, sizeof *j);
  j->bone = bone;
  j->boneId = bone ? bone->id : 0;
  return j;
}

static keyframeDef *allocKeyframe(bone3dDef *root) {
  keyframeDef *k = (keyframeDef *)gMalloc((int)sizeof(keyframeDef));
  memset(k, 0, sizeof *k);
  matrixSetUnit(&k->matrix);
  k->skeleton = root;
  return k;
}

// Fills joints from index in depth-first order, a bone before its sons, and returns the next free
// slot. The array must have room for the whole subtree: a root with two sons, the first having one
// son, takes slots 0 to 3 and returns 4.
int newKeyframeLoop(bone3dDef *bone, int index, joint3dDef **joints) {
  joints[index++] = newJoint(bone);
  for (int i = 0; i < bone->nbSons; i++) index = newKeyframeLoop(bone->sons[i], index, joints);
  return index;
}

keyframeDef *newKeyframe(bone3dDef *root) {
  keyframeDef *k = allocKeyframe(root);
  k->nbJoints = bone3dNbBones(root);
  // With no bones the array stays null and the walk, which reads its bone at once, is skipped.
  if (k->nbJoints > 0) {
    k->joints = (joint3dDef **)gMallocArray(k->nbJoints, sizeof(joint3dDef *));
    newKeyframeLoop(root, 0, k->joints);
  }
  return k;
}

// Releases the joints and the record, but not the skeleton, which other keyframes share.
void freeKeyframe(keyframeDef *keyframe) {
  if (!keyframe) return;
  for (int i = 0; i < keyframe->nbJoints; i++) gFree(keyframe->joints[i]);
  if (keyframe->joints) gFree(keyframe->joints);
  gFree(keyframe);
}

// The joints are copied, but they and the skeleton field still point to the original's bones. A
// copy meant for another skeleton needs sequences3dRebind.
keyframeDef *keyframeDup(const keyframeDef *keyframe) {
  if (!keyframe) return NULL;
  keyframeDef *k = allocKeyframe(keyframe->skeleton);
  k->time = keyframe->time;
  k->matrix = keyframe->matrix;
  k->nbJoints = keyframe->nbJoints;
  if (k->nbJoints > 0) {
    k->joints = (joint3dDef **)gMallocArray(k->nbJoints, sizeof(joint3dDef *));
    for (int i = 0; i < k->nbJoints; i++) {
      // newJoint serves only as the allocator here; the assignment then replaces the bone and the
      // id along with the values.
      k->joints[i] = newJoint(NULL);
      *k->joints[i] = *keyframe->joints[i];
    }
  }
  return k;
}

/* Appends the joints (taken over) with one growth of the array. */
static void appendJoints(keyframeDef *keyframe, const std::vector<joint3dDef *> &joints) {
  if (joints.empty()) return;
  // The new count is formed in 64 bits so that the sum does not wrap before the call.
  keyframe->joints = (joint3dDef **)gReallocArray(keyframe->joints, keyframe->nbJoints + (long long)joints.size(),
                                                  sizeof(joint3dDef *));
  for (joint3dDef *joint : joints) keyframe->joints[keyframe->nbJoints++] = joint;
}

// Completes a keyframe after bones were added, keeping the joints it has. With bones A, B, C and
// joints for A and C, only B gets a new joint, at rest; it goes to the end, so the array reads A,
// C, B.
void keyframeUpdateJoints(keyframeDef *keyframe, bone3dDef *root) {
  /* each joint accounts for one listing of its bone, the first not yet
     accounted for: the rest get a joint, in the skeleton's order */
  std::unordered_map<const bone3dDef *, int> driven;
  for (int i = 0; i < keyframe->nbJoints; i++) driven[keyframe->joints[i]->bone]++;
  listDef *bones = bone3dToList(root);
  std::vector<joint3dDef *> added;
  for (listDef *n = bones; n; n = n->next) {
    auto joint = driven.find((const bone3dDef *)n->element);
    if (joint != driven.end() && joint->second > 0)
      joint->second--;
    else
      added.push_back(newJoint((bone3dDef *)n->element));
  }
  freeList(&bones);
  appendJoints(keyframe, added);
}

// Compacts the array in place: k never passes i, so no entry is overwritten before it is read, and
// the remaining joints keep their order. The allocation keeps its size.
void keyframeDropBone(keyframeDef *keyframe, const bone3dDef *bone) {
  int k = 0;
  for (int i = 0; i < keyframe->nbJoints; i++) {
    if (keyframe->joints[i]->bone == bone)
      gFree(keyframe->joints[i]);
    else
      keyframe->joints[k++] = keyframe->joints[i];
  }
  keyframe->nbJoints = k;
}

/* An angle truncated toward zero to whole degrees, in 0..359; 0 for a
   value that is not a number or infinite. */
static int wholeDegrees(float angle) {
  if (!isfinite(angle)) return 0;
  // The remainder is taken before the conversion, so a huge angle cannot overflow the int. fmodf
  // keeps the sign, hence the correction: -30.7 gives -30, then 330, and 725.9 gives 5.
  int a = (int)fmodf(angle, 360.0f);
  return a < 0 ? a + 360 : a;
}

/* out = b after a (a applied first), 3x3 parts and translations. */
static void compose(matrix3d *out, const matrix3d *first, const matrix3d *then) { matrix4x4Mul(out, first, then); }

// Computes the matrix of a bone and of all its descendants. The bone's own motion is applied
// first, then its father's finished matrix, so a father must be done before its sons. The joint
// values must already be in the bones; a joint of another kind adds no motion of its own.
void keyframeSetPosLoop(bone3dDef *bone, const matrix3d *fatherMatrix) {
  matrix3d local;
  matrixSetUnit(&local);
  if (bone->joint == JOINT_ROTATION) {
    matrix3d rx, ry, rz, t1, t2;
    axeRotate(&bone->xAxis.local, wholeDegrees(bone->xRot), &rx);
    axeRotate(&bone->yAxis.local, wholeDegrees(bone->yRot), &ry);
    axeRotate(&bone->zAxis.local, wholeDegrees(bone->zRot), &rz);
    matrix3x3Mul(&t1, &rx, &ry);
    matrix3x3Mul(&t2, &t1, &rz);
    /* about the centre: translation c - R c */
    vector3d rc;
    // Subtracting the rotated centre keeps the centre fixed. If R carries the centre (1, 0, 0) to
    // (0, 1, 0), the translation is (1, -1, 0) and the centre lands on (1, 0, 0) again.
    vectorTransform(&rc, &bone->center.local, &t2);
    t2.m[0][3] = bone->center.local.x - rc.x;
    t2.m[1][3] = bone->center.local.y - rc.y;
    t2.m[2][3] = bone->center.local.z - rc.z;
    local = t2;
  } else if (bone->joint == JOINT_TRANSLATION) {
    // The axis is used at its stored length: with the axis (0, 0, 1) and trans 2.5, the bone moves
    // 2.5 along z.
    local.m[0][3] = bone->zAxis.local.x * bone->trans;
    local.m[1][3] = bone->zAxis.local.y * bone->trans;
    local.m[2][3] = bone->zAxis.local.z * bone->trans;
  }
  compose(&bone->matrix, &local, fatherMatrix);
  for (int i = 0; i < bone->nbSons; i++) keyframeSetPosLoop(bone->sons[i], &bone->matrix);
}

// Poses the mesh from its world coordinates, which are only read, into its local ones. Repeated
// calls therefore do not accumulate, and the pose depends on this keyframe and m alone.
void keyframeSetPos(keyframeDef *keyframe, obj3dDef *mesh, const matrix3d *m) {
  // The local coordinates serve as running sums below and must start at zero. A vertex that no
  // driven bone lists stays at the origin.
  for (int v = 0; v < mesh->nbPoints; v++) mesh->points[v].local = {0.0f, 0.0f, 0.0f};
  bone3dDef *root = keyframe->skeleton;
  // All joint values go into the bones before the tree is walked, because a bone's matrix depends
  // on its ancestors. A joint that lost its bone is skipped.
  for (int i = 0; i < keyframe->nbJoints; i++) {
    joint3dDef *j = keyframe->joints[i];
    if (!j->bone) continue;
    j->bone->trans = j->trans;
    j->bone->xRot = j->xRot;
    j->bone->yRot = j->yRot;
    j->bone->zRot = j->zRot;
  }
  if (root) {
    // The root is placed by the keyframe's matrix followed by m. Its own joint values play no
    // part, which is why the walk starts at its sons.
    compose(&root->matrix, m, &keyframe->matrix);
    for (int i = 0; i < root->nbSons; i++) keyframeSetPosLoop(root->sons[i], &root->matrix);
  }
  // The loop runs over joints, not over the tree: a bone without a joint moves its sons but adds
  // nothing to its vertices, and a bone with two joints would count twice.
  for (int i = 0; i < keyframe->nbJoints; i++) {
    bone3dDef *b = keyframe->joints[i]->bone;
    if (!b) continue;
    for (int k = 0; k < b->nbVertices; k++) {
      int v = b->vertexIndexes[k];
      // Bones may list vertices the mesh does not have; those are passed over.
      if (v < 0 || v >= mesh->nbPoints) continue;
      vector3d p;
      // Each bone adds its own placing of the vertex, scaled by its weight. Weights 0.25 and 0.75
      // with x placed at 4 and 8 give 1 + 6 = 7; weights that do not sum to 1 shrink or stretch
      // the result.
      pointTransform(&p, &mesh->points[v].world, &b->matrix);
      vectorScale(&p, b->weights[k]);
      vectorAdd(&mesh->points[v].local, &mesh->points[v].local, &p);
    }
  }
  // Runs last, once every vertex has received all its contributions.
  initObj3dNormal(mesh);
}

/* The rotation part of the interpolated matrix: R = Q(s) Ra where Q(1)
   carries Ra onto Rb and s = 1 - x, the angle in whole degrees. */
static void lerpRotation(matrix3d *out, const matrix3d *ra, const matrix3d *rb, float x) {
  // keyframeLerp passes out already holding a's matrix, so returning early means a's rotation.
  if (!(x < 1.0f)) return; /* also for a weight that is not a number */
  if (x <= 0.0f) {
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) out->m[i][j] = rb->m[i][j];
    return;
  }
  /* d = Rb Ra^T */
  double d[3][3];
  // Ra^T undoes Ra, so d is the turn that remains from a's orientation to b's.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      d[i][j] =
          (double)rb->m[i][0] * ra->m[j][0] + (double)rb->m[i][1] * ra->m[j][1] + (double)rb->m[i][2] * ra->m[j][2];
  /* its quaternion (w, v), the largest component first for accuracy */
  double w, v[3], tr = d[0][0] + d[1][1] + d[2][2];
  // A positive trace means w is well above zero and can be divided by. For 90 degrees about z the
  // trace is 1, s is 2.828, and both w and v[2] come to 0.7071.
  if (tr > 0) {
    double s = sqrt(tr + 1.0) * 2;
    w = s / 4;
    v[0] = (d[2][1] - d[1][2]) / s;
    v[1] = (d[0][2] - d[2][0]) / s;
    v[2] = (d[1][0] - d[0][1]) / s;
  } else {
    // From 120 degrees on, w may be near or at zero, so the largest diagonal entry picks the
    // component to divide by. A half turn about z has the diagonal -1, -1, 1: i is 2, s is 4, v[2]
    // is 1 and w is 0.
    int i = d[1][1] > d[0][0] ? (d[2][2] > d[1][1] ? 2 : 1) : (d[2][2] > d[0][0] ? 2 : 0);
    int j = (i + 1) % 3, k = (i + 2) % 3;
    double s = sqrt(1.0 + d[i][i] - d[j][j] - d[k][k]) * 2;
    w = (d[k][j] - d[j][k]) / s;
    v[i] = s / 4;
    v[j] = (d[j][i] + d[i][j]) / s;
    v[k] = (d[k][i] + d[i][k]) / s;
  }
  // A quaternion and its negative are the same rotation. Making w positive limits the angle to 180
  // degrees, so the interpolation takes the shorter way round.
  if (w < 0) {
    w = -w;
    v[0] = -v[0];
    v[1] = -v[1];
    v[2] = -v[2];
  }
  // atan2 uses only the ratio of len to w, so a quaternion slightly off unit length still gives
  // the right angle. It yields the half angle, hence the factor 2.
  double len = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  double degrees = 2 * atan2(len, w) * 180.0 / M_PI;
  /* equal rotations, or matrices holding no number (from a document) */
  if (!(len >= 1e-9) || !isfinite(degrees)) return;
  // x is the share of a, so the turn away from a is 1 - x of the whole, rounded to the nearest
  // degree: 90 degrees with x = 0.25 gives 67.5, then 68.
  int angle = (int)floor(degrees * (1.0 - x) + 0.5);
  if (angle == 0) return;
  vector3d axis = {(float)(v[0] / len), (float)(v[1] / len), (float)(v[2] / len)};
  matrix3d q, result;
  axeRotate(&axis, angle, &q);
  matrix3x3Mul(&result, ra, &q);
  // Only the 3x3 part is written; the interpolated translation is already in the last column.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) out->m[i][j] = result.m[i][j];
}

// A new keyframe, the caller's, between a and b. x is the weight of a: 1 gives a's values, 0 gives
// b's. The time is not interpolated and stays that of a.
keyframeDef *keyframeLerp(const keyframeDef *a, const keyframeDef *b, float x) {
  keyframeDef *k = keyframeDup(a);
  // Keyframes that cannot be paired joint by joint give a plain copy of a.
  if (a->skeleton != b->skeleton || a->nbJoints != b->nbJoints) return k;
  float y = 1.0f - x;
  for (int i = 0; i < 3; i++) k->matrix.m[i][3] = x * a->matrix.m[i][3] + y * b->matrix.m[i][3];
  lerpRotation(&k->matrix, &a->matrix, &b->matrix, x);
  for (int i = 0; i < k->nbJoints; i++) {
    joint3dDef *j = k->joints[i];
    // Joints are paired by index, so both keyframes must list the bones in the same order.
    const joint3dDef *ja = a->joints[i], *jb = b->joints[i];
    // Only the values that the bone's kind of joint uses are blended; the others stay as in a. A
    // joint without a bone counts as fixed.
    int kind = j->bone ? j->bone->joint : JOINT_FIXED;
    if (kind == JOINT_TRANSLATION) j->trans = x * ja->trans + y * jb->trans;
    if (kind == JOINT_ROTATION) {
      // Angles are blended as plain numbers, not modulo 360: halfway between 0 and 720 is 360, so
      // a pair of keyframes can describe several full turns.
      j->xRot = x * ja->xRot + y * jb->xRot;
      j->yRot = x * ja->yRot + y * jb->yRot;
      j->zRot = x * ja->zRot + y * jb->zRot;
    }
  }
  return k;
}

/* --- sequences --- */

sequence3dDef *newSequence3d(const char *name) {
  sequence3dDef *s = (sequence3dDef *)gMalloc((int)sizeof(sequence3dDef));
  memset(s, 0, sizeof *s);
  s->name = gStrdup(name ? name : "");
  return s;
}

void freeSequence3d(sequence3dDef *sequence) {
  if (!sequence) return;
  for (int i = 0; i < sequence->nbKeyframes; i++) freeKeyframe(sequence->keyframes[i]);
  if (sequence->keyframes) gFree(sequence->keyframes);
  if (sequence->name) gFree(sequence->name);
  gFree(sequence);
}

sequence3dDef *sequence3dDup(const sequence3dDef *sequence) {
  if (!sequence) return NULL;
  sequence3dDef *s = newSequence3d(sequence->name);
  s->duration = sequence->duration;
  s->nbKeyframes = sequence->nbKeyframes;
  if (s->nbKeyframes > 0) {
    s->keyframes = (keyframeDef **)gMallocArray(s->nbKeyframes, sizeof(keyframeDef *));
    for (int i = 0; i < s->nbKeyframes; i++) s->keyframes[i] = keyframeDup(sequence->keyframes[i]);
  }
  return s;
}

// Takes over the keyframe and inserts it by time, after those of equal time: adding time 10 to 0,
// 10, 10, 20 puts it at index 3. The order is set only here, so a later change of a keyframe's
// time does not move it.
sequence3dDef *sequence3dAddKeyframe(sequence3dDef *sequence, keyframeDef *keyframe) {
  int at = 0;
  while (at < sequence->nbKeyframes && sequence->keyframes[at]->time <= keyframe->time) at++;
  sequence->keyframes =
      (keyframeDef **)gReallocArray(sequence->keyframes, (sequence->nbKeyframes + 1), sizeof(keyframeDef *));
  // The array must have grown first, since the tail moves one place beyond the old end.
  memmove(&sequence->keyframes[at + 1], &sequence->keyframes[at], sizeof(keyframeDef *) * (sequence->nbKeyframes - at));
  sequence->keyframes[at] = keyframe;
  sequence->nbKeyframes++;
  return sequence;
}

// Frees the keyframe and closes the gap; an index out of range is ignored.
void sequence3dDelKeyframe(sequence3dDef *sequence, int n) {
  if (n < 0 || n >= sequence->nbKeyframes) return;
  freeKeyframe(sequence->keyframes[n]);
  memmove(&sequence->keyframes[n], &sequence->keyframes[n + 1],
          sizeof(keyframeDef *) * (sequence->nbKeyframes - n - 1));
  sequence->nbKeyframes--;
}

void sequence3dUpdateJoints(sequence3dDef *sequence, bone3dDef *root) {
  for (int i = 0; i < sequence->nbKeyframes; i++) keyframeUpdateJoints(sequence->keyframes[i], root);
}

sequences3dDef *newSequences3d(void) {
  sequences3dDef *set = (sequences3dDef *)gMalloc((int)sizeof(sequences3dDef));
  memset(set, 0, sizeof *set);
  return set;
}

void freeSequences3d(sequences3dDef *set) {
  if (!set) return;
  for (int i = 0; i < set->nbSequences; i++) freeSequence3d(set->sequences[i]);
  if (set->sequences) gFree(set->sequences);
  gFree(set);
}

// The copied joints still point to the bones of the original's skeleton.
sequences3dDef *sequences3dDup(const sequences3dDef *set) {
  if (!set) return NULL;
  sequences3dDef *copy = newSequences3d();
  for (int i = 0; i < set->nbSequences; i++) sequences3dAddSequence(copy, sequence3dDup(set->sequences[i]));
  return copy;
}

// Takes over the sequence, which freeSequences3d later releases with the set.
sequences3dDef *sequences3dAddSequence(sequences3dDef *set, sequence3dDef *sequence) {
  set->sequences = (sequence3dDef **)gReallocArray(set->sequences, (set->nbSequences + 1), sizeof(sequence3dDef *));
  set->sequences[set->nbSequences++] = sequence;
  return set;
}

void sequences3dRmSequence(sequences3dDef *set, int n) {
  if (n < 0 || n >= set->nbSequences) return;
  freeSequence3d(set->sequences[n]);
  memmove(&set->sequences[n], &set->sequences[n + 1], sizeof(sequence3dDef *) * (set->nbSequences - n - 1));
  set->nbSequences--;
}

void sequences3dUpdateJoints(sequences3dDef *set, bone3dDef *root) {
  if (!set) return;
  for (int i = 0; i < set->nbSequences; i++) sequence3dUpdateJoints(set->sequences[i], root);
}

// Moves the keyframes from one skeleton to a copy of it by position in the bone lists: the third
// bone of the old tree becomes the third of the new. Both trees must therefore have the same
// shape.
void sequences3dRebind(sequences3dDef *set, bone3dDef *oldRoot, bone3dDef *newRoot) {
  if (!set) return;
  listDef *olds = bone3dToList(oldRoot), *news = bone3dToList(newRoot);
  for (int s = 0; s < set->nbSequences; s++) {
    sequence3dDef *seq = set->sequences[s];
    for (int k = 0; k < seq->nbKeyframes; k++) {
      keyframeDef *key = seq->keyframes[k];
      key->skeleton = newRoot;
      for (int j = 0; j < key->nbJoints; j++) {
        // A bone that is not in the old tree leaves the joint with a null bone, which posing
        // skips.
        int at = key->joints[j]->bone ? elemPos(olds, key->joints[j]->bone) : -1;
        key->joints[j]->bone = at >= 0 ? (bone3dDef *)getNthElem(&news, at) : NULL;
      }
    }
  }
  freeList(&olds);
  freeList(&news);
}

// Joints hold plain pointers, so they are dropped from every keyframe before the bone itself goes.
// The root, which has no father, is refused.
void editObj3dDelBone(editObj3dDef *obj, bone3dDef *bone) {
  if (!bone || !bone->father) return;
  sequences3dDef *set = obj->sequences;
  for (int s = 0; set && s < set->nbSequences; s++)
    for (int k = 0; k < set->sequences[s]->nbKeyframes; k++) keyframeDropBone(set->sequences[s]->keyframes[k], bone);
  delBone3d(bone);
}

void editObj3dFreeAnimation(editObj3dDef *obj) {
  freeSequences3d(obj->sequences);
  freeBone3d(obj->bones);
  for (int i = 0; i < obj->nbMorphTargets; i++) freeMorph3dTarget(obj->morphTargets[i]);
  if (obj->morphTargets) gFree(obj->morphTargets);
  // The fields are cleared so that the object can be given a new animation or freed again.
  obj->sequences = NULL;
  obj->bones = NULL;
  obj->morphTargets = NULL;
  obj->nbMorphTargets = 0;
  freeAnimObj(obj->animObj);
  obj->animObj = NULL;
}

// Overwrites the animation fields of copy without releasing them, so they must own nothing on
// entry. The name of copy must already be set, as animObjDup receives it.
void editObj3dDupAnimation(editObj3dDef *copy, const editObj3dDef *obj) {
  copy->bones = bone3dDup(obj->bones);
  /* the sequences are copied also without a skeleton: their keyframes'
     root matrices still pose the whole mesh, and undo steps are copies, so
     dropping them would lose them on the next undo */
  copy->sequences = sequences3dDup(obj->sequences);
  // Until this call the copied joints point into obj's skeleton; both copies must exist before it.
  sequences3dRebind(copy->sequences, obj->bones, copy->bones);
  copy->nbMorphTargets = obj->nbMorphTargets;
  copy->morphTargets = obj->nbMorphTargets > 0
                           ? (morph3dTargetDef **)gMallocArray(obj->nbMorphTargets, sizeof(morph3dTargetDef *))
                           : NULL;
  for (int i = 0; i < obj->nbMorphTargets; i++) copy->morphTargets[i] = morph3dTargetDup(obj->morphTargets[i]);
  copy->animObj = animObjDup(obj->animObj, copy->csg3d.name);
}

/* --- chunks --- */

#define JOINT_PAYLOAD 20
#define KEYFRAME_WORDS 4
// The nested matrix chunk with its header. It must equal what write3dMatrixChunk writes, or the
// announced sizes no longer match the data.
#define MATRIX_CHILD (48 + CHUNK_HEADER)

int joint3dChunkSize(const joint3dDef *) { return JOINT_PAYLOAD; }

int writeJoint3dChunk(FILE *file, const joint3dDef *joint) {
  // The bone's current id wins over the stored one, so bone3dSetIds has to run before writing. The
  // stored id serves a joint without a bone.
  int id = joint->bone ? joint->bone->id : joint->boneId;
  return writeChunkHeader(file, "joint3d ", joint3dChunkSize(joint)) && writeBigInt32(file, id) &&
         writeBigFloat(file, joint->trans) && writeBigFloat(file, joint->xRot) && writeBigFloat(file, joint->yRot) &&
         writeBigFloat(file, joint->zRot);
}

// Changes the joint only after the whole payload was read. The id is looked up in root, so the
// skeleton must already carry the ids it was saved with.
int readJoint3dChunk(FILE *file, const chunkDef *header, joint3dDef *joint, bone3dDef *root) {
  int32_t id;
  float v[4];
  if (header->length < JOINT_PAYLOAD || !readBigInt32(file, &id)) return 0;
  for (int k = 0; k < 4; k++)
    if (!readBigFloat(file, &v[k])) return 0;
  joint->boneId = id;
  joint->trans = v[0];
  joint->xRot = v[1];
  joint->yRot = v[2];
  joint->zRot = v[3];
  joint->bone = bone3dOfId(root, id);
  return 1;
}

int keyframe3dChunkSize(const keyframeDef *keyframe) {
  // With 12-byte headers, three joints give 4 + 60 + 3 * 32 = 160 bytes. The sum is in 64 bits so
  // that an excess is seen and reported as -1.
  int64_t size = KEYFRAME_WORDS + MATRIX_CHILD + (int64_t)(JOINT_PAYLOAD + CHUNK_HEADER) * keyframe->nbJoints;
  return size > INT_MAX ? -1 : (int)size;
}

int writeKeyframe3dChunk(FILE *file, const keyframeDef *keyframe) {
  int size = keyframe3dChunkSize(keyframe);
  if (size < 0 || !writeChunkHeader(file, "keyframe", size) || !writeBigInt32(file, keyframe->time) ||
      !write3dMatrixChunk(file, &keyframe->matrix))
    return 0;
  for (int i = 0; i < keyframe->nbJoints; i++)
    if (!writeJoint3dChunk(file, keyframe->joints[i])) return 0;
  return 1;
}

// Empties the keyframe but keeps the record, which belongs to the caller. Zeroed, it can still go
// to freeKeyframe without freeing the joints twice.
static void clearKeyframe(keyframeDef *keyframe) {
  for (int i = 0; i < keyframe->nbJoints; i++) gFree(keyframe->joints[i]);
  if (keyframe->joints) gFree(keyframe->joints);
  memset(keyframe, 0, sizeof *keyframe);
}

int readKeyframe3dChunk(FILE *file, const chunkDef *header, keyframeDef *keyframe, bone3dDef *root) {
  int32_t time;
  if (header->length < KEYFRAME_WORDS || !readBigInt32(file, &time)) return 0;
  keyframe->time = time;
  // Stands when the chunk has no matrix child.
  matrixSetUnit(&keyframe->matrix);
  keyframe->skeleton = root;
  int ok = 1;
  /* the bones that have a joint, and the joints read, appended at the end */
  std::unordered_set<const bone3dDef *> driven;
  // The keyframe may arrive with joints; their bones count as driven too.
  for (int i = 0; i < keyframe->nbJoints; i++) driven.insert(keyframe->joints[i]->bone);
  std::vector<joint3dDef *> read;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - KEYFRAME_WORDS);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef *child = &walk.child;
    if (chunkIs(child, "matrix43")) {
      ok = read3dMatrixChunk(file, child, &keyframe->matrix) != NULL;
    } else if (chunkIs(child, "joint3d ")) {
      joint3dDef joint;
      // The joint is read into a local record, which is filled only on success; memory is
      // allocated just for the joints that are kept.
      ok = readJoint3dChunk(file, child, &joint, root);
      /* a joint naming no bone, or a bone already driven, is dropped */
      if (ok && joint.bone && driven.insert(joint.bone).second) {
        joint3dDef *kept = newJoint(NULL);
        *kept = joint;
        read.push_back(kept);
      }
    }
  }
  // Done even after a failure: the joints read so far then belong to the keyframe and
  // clearKeyframe releases them.
  appendJoints(keyframe, read);
  if (!ok) clearKeyframe(keyframe);
  return ok;
}

static const char *seqName(const sequence3dDef *s) { return s->name ? s->name : ""; }

int sequence3dChunkSize(const sequence3dDef *sequence) {
  // The 8 bytes are the duration and the keyframe count; the name follows as a nested string
  // chunk.
  int64_t size = 8 + (int64_t)stringChunkSize(seqName(sequence)) + CHUNK_HEADER;
  for (int i = 0; i < sequence->nbKeyframes; i++) {
    int k = keyframe3dChunkSize(sequence->keyframes[i]);
    if (k < 0) return -1;
    size += k + CHUNK_HEADER;
    if (size > INT_MAX) return -1;
  }
  return (int)size;
}

int writeSequence3dChunk(FILE *file, const sequence3dDef *sequence) {
  int size = sequence3dChunkSize(sequence);
  if (size < 0 || !writeChunkHeader(file, "sequence", size) || !writeBigInt32(file, sequence->duration) ||
      !writeBigInt32(file, sequence->nbKeyframes) || !writeStringChunk(file, seqName(sequence)))
    return 0;
  for (int i = 0; i < sequence->nbKeyframes; i++)
    if (!writeKeyframe3dChunk(file, sequence->keyframes[i])) return 0;
  return 1;
}

static void clearSequence(sequence3dDef *sequence) {
  for (int i = 0; i < sequence->nbKeyframes; i++) freeKeyframe(sequence->keyframes[i]);
  if (sequence->keyframes) gFree(sequence->keyframes);
  if (sequence->name) gFree(sequence->name);
  memset(sequence, 0, sizeof *sequence);
}

int readSequence3dChunk(FILE *file, const chunkDef *header, sequence3dDef *sequence, bone3dDef *root) {
  int32_t duration, count;
  if (header->length < 8 || !readBigInt32(file, &duration) || !readBigInt32(file, &count) || count < 0) return 0;
  sequence->duration = duration;
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - 8);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef *child = &walk.child;
    if (chunkIs(child, "string  ")) {
      char *name = NULL;
      ok = readStringChunk(file, child, &name);
      if (ok) {
        // A later name replaces an earlier one, which is released first.
        if (sequence->name) gFree(sequence->name);
        sequence->name = name;
      }
    } else if (chunkIs(child, "keyframe")) {
      /* more keyframes than declared refuse the chunk */
      keyframeDef *key = allocKeyframe(root);
      // The count is tested before the child is read. Fewer keyframes than declared are accepted,
      // and they are sorted by time as they are added, whatever their order in the file.
      ok = sequence->nbKeyframes < count && readKeyframe3dChunk(file, child, key, root);
      if (ok)
        sequence3dAddKeyframe(sequence, key);
      else
        freeKeyframe(key);
    }
  }
  // A sequence that was read has a name, if only an empty one, as newSequence3d gives.
  if (ok && !sequence->name) sequence->name = gStrdup("");
  if (!ok) clearSequence(sequence);
  return ok;
}

int sequences3dChunkSize(const sequences3dDef *set) {
  int64_t size = 4;
  for (int i = 0; i < set->nbSequences; i++) {
    int s = sequence3dChunkSize(set->sequences[i]);
    if (s < 0) return -1;
    size += s + CHUNK_HEADER;
    if (size > INT_MAX) return -1;
  }
  return (int)size;
}

int writeSequences3dChunk(FILE *file, const sequences3dDef *set) {
  int size = sequences3dChunkSize(set);
  if (size < 0 || !writeChunkHeader(file, "sequencs", size) || !writeBigInt32(file, set->nbSequences)) return 0;
  for (int i = 0; i < set->nbSequences; i++)
    if (!writeSequence3dChunk(file, set->sequences[i])) return 0;
  return 1;
}

int readSequences3dChunk(FILE *file, const chunkDef *header, sequences3dDef *set, bone3dDef *root) {
  int32_t count;
  if (header->length < 4 || !readBigInt32(file, &count) || count < 0) return 0;
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length - 4);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef *child = &walk.child;
    if (chunkIs(child, "sequence")) {
      sequence3dDef *seq = (sequence3dDef *)gMalloc((int)sizeof(sequence3dDef));
      // Zeroed by hand instead of through newSequence3d: the reader supplies the name, and a null
      // one tells it that none was found.
      memset(seq, 0, sizeof *seq);
      ok = set->nbSequences < count && readSequence3dChunk(file, child, seq, root);
      if (ok)
        sequences3dAddSequence(set, seq);
      else
        freeSequence3d(seq);
    }
  }
  // The sequences already read are released and the set is left empty but allocated, so the caller
  // can still pass it to freeSequences3d.
  if (!ok) {
    for (int i = 0; i < set->nbSequences; i++) freeSequence3d(set->sequences[i]);
    if (set->sequences) gFree(set->sequences);
    memset(set, 0, sizeof *set);
  }
  return ok;
}

/* --- the object's animation chunks --- */

int64_t editObj3dAnimationBytes(const editObj3dDef *obj) {
  int64_t bytes = 0;
  // Follows the same cases as writeEditObj3dAnimation, which must write exactly this many bytes. A
  // skeleton brings a sequences chunk even when there are none; sequences without a skeleton are
  // not counted or written.
  if (obj->bones) {
    int bones = bone3dChunkSize(obj->bones);
    sequences3dDef empty = {0, NULL};
    int seqs = sequences3dChunkSize(obj->sequences ? obj->sequences : &empty);
    if (bones < 0 || seqs < 0) return -1;
    bytes += (int64_t)bones + seqs + 2 * CHUNK_HEADER;
  }
  for (int i = 0; i < obj->nbMorphTargets; i++) {
    int size = morph3dTargetChunkSize(obj->morphTargets[i]);
    if (size < 0) return -1;
    bytes += (int64_t)size + CHUNK_HEADER;
  }
  return bytes;
}

int writeEditObj3dAnimation(FILE *file, const editObj3dDef *obj) {
  if (obj->bones) {
    sequences3dDef empty = {0, NULL};
    // Both chunks name bones by id, so the ids are assigned before either is written. The skeleton
    // goes first because the reader refuses sequences that come before it.
    bone3dSetIds(obj->bones);
    if (!writeBone3dChunk(file, obj->bones) || !writeSequences3dChunk(file, obj->sequences ? obj->sequences : &empty))
      return 0;
  }
  for (int i = 0; i < obj->nbMorphTargets; i++)
    if (!writeMorph3dTargetChunk(file, obj->morphTargets[i])) return 0;
  return 1;
}

int isEditObj3dAnimationChunk(const chunkDef *header) {
  return chunkIs(header, "bone3d  ") || chunkIs(header, "sequencs") || chunkIs(header, "morph3d ");
}

/* Once read, every keyframe holds a joint for every bone, those the file
   leaves out made then. A file of many bones and many empty keyframes
   asks for keyframes times bones of them from a few bytes each, so what
   they take is held to what the sequences' chunk of length bytes may
   make: 16 bytes of memory a byte of the file, 16 MiB at the least (a
   file that carries its joints takes 32 bytes for each). */
static int filledJointsFit(const sequences3dDef *set, bone3dDef *root, int64_t length) {
  const int64_t bones = bone3dNbBones(root), perJoint = (int64_t)(sizeof(joint3dDef) + sizeof(joint3dDef *));
  // A chunk of 2 MiB may make 32 MiB of joints; one of 1 MiB or less may make 16 MiB.
  const int64_t floor = (int64_t)16 << 20, budget = length > floor / 16 ? 16 * length : floor;
  int64_t keyframes = 0;
  for (int s = 0; s < set->nbSequences; s++) keyframes += set->sequences[s]->nbKeyframes;
  // Dividing the budget avoids a product that could overflow, and the test for zero keyframes
  // guards the division. If a joint takes 40 bytes, 16 MiB and 1000 keyframes allow 419 bones.
  return keyframes == 0 || (gArrayFits(bones, sizeof(joint3dDef *)) && bones <= budget / perJoint / keyframes);
}

// Takes one of the chunks that isEditObj3dAnimationChunk accepts, and attaches what was read only
// once it is complete. An object gets one skeleton and then one set of sequences; any repeat or
// other order is refused.
int readEditObj3dAnimationChunk(FILE *file, const chunkDef *header, editObj3dDef *obj) {
  if (chunkIs(header, "bone3d  ")) {
    if (obj->bones || obj->sequences) return 0;
    bone3dDef *root = (bone3dDef *)gMalloc((int)sizeof(bone3dDef));
    memset(root, 0, sizeof *root);
    if (!readBone3dChunk(file, header, root)) {
      gFree(root);
      return 0;
    }
    obj->bones = root;
    return 1;
  }
  if (chunkIs(header, "sequencs")) {
    if (!obj->bones || obj->sequences) return 0;
    sequences3dDef *set = newSequences3d();
    // The limit is checked before the missing joints are made, since making them is what takes the
    // memory.
    if (!readSequences3dChunk(file, header, set, obj->bones) || !filledJointsFit(set, obj->bones, header->length)) {
      freeSequences3d(set);
      return 0;
    }
    sequences3dUpdateJoints(set, obj->bones);
    obj->sequences = set;
    return 1;
  }
  // Any other header ends up here as a morph target, so callers have to filter the chunks
  // beforehand.
  morph3dTargetDef *target = (morph3dTargetDef *)gMalloc((int)sizeof(morph3dTargetDef));
  memset(target, 0, sizeof *target);
  if (!readMorph3dTargetChunk(file, header, target)) {
    gFree(target);
    return 0;
  }
  // Morph targets may come repeatedly and are kept in file order.
  obj->morphTargets =
      (morph3dTargetDef **)gReallocArray(obj->morphTargets, (obj->nbMorphTargets + 1), sizeof(morph3dTargetDef *));
  obj->morphTargets[obj->nbMorphTargets++] = target;
  return 1;
}
