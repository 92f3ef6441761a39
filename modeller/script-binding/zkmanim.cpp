/* The script libraries of skeletal animation: bones (names, centres,
   lengths, fathers, sons, attached vertices and weights, joint limits),
   joints (one bone's values in a keyframe), keyframes and sequences. */
#include "bone3d.h"
#include "edit3d.h"
#include "keyframe.h"
#include "zkmbind.h"
#include "zkmscene.h"
#include "zkmsceneint.h"
#include "zkslist.h"

/* ---- bones ---- */

uint32_t zkmBoneGetName(scriptMachineDef *m, uint32_t bone) {
  // A missing bone and a bone without a name both come out as a new empty string, so a script
  // cannot tell them apart by the name. The result is a copy: changing it leaves the bone alone.
  bone3dDef *b = zkmBone(m, bone);
  return zkmTextCopy(m, b ? b->name : NULL);
}
void zkmBoneSetName(scriptMachineDef *m, uint32_t bone, uint32_t name) {
  // zkmTextSet takes the address of the field because it replaces the pointer itself: the old text
  // is freed and a copy put in its place. It ignores an empty string, so a script can rename a
  // bone but not blank its name.
  if (bone3dDef *b = zkmBone(m, bone)) zkmTextSet(m, &b->name, name);
}
uint32_t zkmBoneGetCenter(scriptMachineDef *m, uint32_t bone) {
  bone3dDef *b = zkmBone(m, bone);
  // The script gets a reference to the bone's own centre, not a copy, so a write through it
  // changes the bone at once. Each later use of the handle is checked again by the search in
  // bonePointInTree, and it resolves to null once the bone is gone.
  return b ? zkmScenePointRef(m, &b->center) : 0;
}
void zkmBoneSetCenter(scriptMachineDef *m, uint32_t bone, uint32_t center) {
  bone3dDef *b = zkmBone(m, bone);
  point3dDef *p = zkmVector(m, center);
  // Both handles must resolve or nothing changes. The assignment copies the whole point record and
  // touches no other bone: the centres of the sons stay where they were.
  if (b && p) b->center = *p;
}
float zkmBoneGetLength(scriptMachineDef *m, uint32_t bone) {
  bone3dDef *b = zkmBone(m, bone);
  return b ? b->length : 0.0f;
}
void zkmBoneSetLength(scriptMachineDef *m, uint32_t bone, float length) {
  // Stored as given, without a range check; neither the centres nor the limits are adjusted to the
  // new length.
  if (bone3dDef *b = zkmBone(m, bone)) b->length = length;
}
uint32_t zkmBoneGetFather(scriptMachineDef *m, uint32_t bone) {
  bone3dDef *b = zkmBone(m, bone);
  // The father is read from a bone just found in the scene, so it is not looked up there a second
  // time. zkmJointGetBone has to do that, because a joint points at its bone from outside the bone
  // tree.
  return b ? zkmBoneHandle(m, b->father) : 0;
}

/* The limits in record order: translation min, max, then min and max
   about x, y and z. */
static float *boneLimit(bone3dDef *b, int which) {
  // A table of field addresses lets one getter and one setter serve eight fields without relying
  // on how the record is laid out. Even indexes are minimums and odd ones maximums: 5 gives
  // maxYRot. The templates named in boneFuncs use the same numbers, so a change of order here must
  // be made there too.
  float *limits[] = {&b->minTrans, &b->maxTrans, &b->minXRot, &b->maxXRot,
                     &b->minYRot,  &b->maxYRot,  &b->minZRot, &b->maxZRot};
  // An index outside 0 to 7 gives NULL, which the callers turn into a result of 0 or an ignored
  // write.
  return which >= 0 && which < 8 ? limits[which] : NULL;
}

float zkmBoneGetLimit(scriptMachineDef *m, uint32_t bone, int which) {
  bone3dDef *b = zkmBone(m, bone);
  float *limit = b ? boneLimit(b, which) : NULL;
  return limit ? *limit : 0.0f;
}
void zkmBoneSetLimit(scriptMachineDef *m, uint32_t bone, int which, float value) {
  bone3dDef *b = zkmBone(m, bone);
  // The value is stored as it comes, without a comparison with the opposite limit; joints already
  // set in keyframes keep their values.
  if (float *limit = b ? boneLimit(b, which) : NULL) *limit = value;
}

// The script functions take no index, so it is fixed as a template parameter and each limit gets a
// host function of its own. For example boneGetLimit<3> takes only the bone, asks for limit 3 and
// returns maxXRot; boneFuncs binds it to zkmBoneGetMaxXRot.
template <int W>
static float boneGetLimit(scriptMachineDef *m, uint32_t bone) {
  return zkmBoneGetLimit(m, bone, W);
}
template <int W>
static void boneSetLimit(scriptMachineDef *m, uint32_t bone, float value) {
  zkmBoneSetLimit(m, bone, W, value);
}

/* Iterators tied to their bone: its arrays are found anew at every call
   and walk nothing once the bone left the scene. */
static void locateIndexes(scriptMachineDef *, void *owner, scriptIteratorDef *it) {
  // The owner arrives untyped; the cast holds because boneIterator ties the iterator to a handle
  // of kind RM_KIND_ZKM_BONE. The scene test comes before any field is read, since the record may
  // no longer exist.
  bone3dDef *b = (bone3dDef *)owner;
  int live = zkmBoneInScene(b);
  it->data = live ? b->vertexIndexes : NULL;
  it->countRef = NULL;
  // A null array gives a count of 0 whatever nbVertices says, so there is nothing to step through
  // behind a null pointer.
  it->count = live && b->vertexIndexes ? b->nbVertices : 0;
}
static void locateWeights(scriptMachineDef *, void *owner, scriptIteratorDef *it) {
  bone3dDef *b = (bone3dDef *)owner;
  int live = zkmBoneInScene(b);
  // Weights and vertex indexes share nbVertices as their length, so a script that steps both
  // iterators together gets each vertex with its weight.
  it->data = live ? b->weights : NULL;
  it->countRef = NULL;
  it->count = live && b->weights ? b->nbVertices : 0;
}
static void locateSons(scriptMachineDef *, void *owner, scriptIteratorDef *it) {
  bone3dDef *b = (bone3dDef *)owner;
  int live = zkmBoneInScene(b);
  // The sons are an array of pointers to bones, so it goes into pointers and not into data, which
  // holds plain words for the two functions above.
  it->pointers = live ? (void **)b->sons : NULL;
  it->countRef = NULL;
  it->count = live && b->sons ? b->nbSons : 0;
}

static uint32_t boneIterator(scriptMachineDef *m, uint32_t bone, int pointers, zksIterLocateFunc locate) {
  if (!zkmBone(m, bone)) return 0;
  // The iterator starts with no array and a count of 0, and locate supplies both later. The word
  // iterator serves the indexes as well as the weights; only the script declarations tell int from
  // float. For the pointer iterator, RM_KIND_ZKM_BONE is the kind of the elements.
  uint32_t it =
      pointers ? zksArrayPtrIteratorNew(m, NULL, 0, NULL, RM_KIND_ZKM_BONE) : zksDWordIteratorNew(m, NULL, 0, NULL);
  // Here the kind is that of the owner. It must agree with the record type to which locate casts
  // its owner argument.
  zksIteratorSetOwner(m, it, bone, RM_KIND_ZKM_BONE, locate);
  return it;
}

uint32_t zkmBoneGetVertexIndexIterator(scriptMachineDef *m, uint32_t bone) {
  return boneIterator(m, bone, 0, locateIndexes);
}
uint32_t zkmBoneGetWeightIterator(scriptMachineDef *m, uint32_t bone) {
  return boneIterator(m, bone, 0, locateWeights);
}
uint32_t zkmBoneGetSonIterator(scriptMachineDef *m, uint32_t bone) { return boneIterator(m, bone, 1, locateSons); }

/* ---- joints ---- */

static joint3dDef *jointOf(scriptMachineDef *m, uint32_t joint) { return (joint3dDef *)zkmJoint(m, joint); }

/* The values in record order: translation, rotation about x, y, z. */
static float *jointValue(joint3dDef *j, int which) {
  // The numbering is not that of boneLimit: value w is bounded by limits 2w and 2w + 1. So value
  // 2, yRot, goes with limits 4 and 5, minYRot and maxYRot.
  float *values[] = {&j->trans, &j->xRot, &j->yRot, &j->zRot};
  return which >= 0 && which < 4 ? values[which] : NULL;
}

uint32_t zkmJointGetBone(scriptMachineDef *m, uint32_t joint) {
  joint3dDef *j = jointOf(m, joint);
  // A valid joint does not prove that its bone is still there, so the pointer is tested against
  // the scene before a handle is made from it.
  return j && zkmBoneInScene(j->bone) ? zkmBoneHandle(m, j->bone) : 0;
}
float zkmJointGetValue(scriptMachineDef *m, uint32_t joint, int which) {
  joint3dDef *j = jointOf(m, joint);
  float *value = j ? jointValue(j, which) : NULL;
  return value ? *value : 0.0f;
}
void zkmJointSetValue(scriptMachineDef *m, uint32_t joint, int which, float value) {
  joint3dDef *j = jointOf(m, joint);
  if (float *v = j ? jointValue(j, which) : NULL) *v = value;
}

// The same scheme as the limit templates. A joint has all four values whatever the joint type of
// its bone; the type only decides which of them zkmJointDisplay shows.
template <int W>
static float jointGet(scriptMachineDef *m, uint32_t joint) {
  return zkmJointGetValue(m, joint, W);
}
template <int W>
static void jointSet(scriptMachineDef *m, uint32_t joint, float value) {
  zkmJointSetValue(m, joint, W, value);
}

/* ---- keyframes ---- */

float zkmKeyframeGetTime(scriptMachineDef *m, uint32_t key) {
  keyframeDef *k = zkmKeyframe(m, key);
  // Whole milliseconds become seconds: 1250 gives 1.25. The float divisor keeps the fraction,
  // which an integer division would drop.
  return k ? k->time / 1000.0f : 0.0f;
}
void zkmKeyframeSetTime(scriptMachineDef *m, uint32_t key, float time) {
  keyframeDef *k = zkmKeyframe(m, key);
  /* Times past the range of milliseconds a keyframe holds are refused
     (2^31 is the first float milliseconds that do not fit). */
  float ms = time * 1000.0f;
  // The cast truncates, so 0.0015 s is stored as 1 ms and reads back as 0.001. The range test has
  // to come before it, since converting a float that does not fit an int is undefined. A NaN fails
  // the first comparison and is refused like a negative time.
  if (k && time >= 0.0f && ms < 2147483648.0f) k->time = (int)ms;
}

static void locateJoints(scriptMachineDef *, void *owner, scriptIteratorDef *it) {
  keyframeDef *k = (keyframeDef *)owner;
  // An iterator may outlive its keyframe in the script's hands; the count then drops to 0 and the
  // old joints are not read.
  int live = zkmKeyframeInScene(k);
  it->pointers = live ? (void **)k->joints : NULL;
  it->countRef = NULL;
  it->count = live && k->joints ? k->nbJoints : 0;
}

uint32_t zkmKeyframeGetJoints(scriptMachineDef *m, uint32_t key) {
  if (!zkmKeyframe(m, key)) return 0;
  // The two kinds differ here: the elements come out as joints, while the owner handed to
  // locateJoints is the keyframe.
  uint32_t it = zksArrayPtrIteratorNew(m, NULL, 0, NULL, RM_KIND_ZKM_JOINT);
  zksIteratorSetOwner(m, it, key, RM_KIND_ZKM_KEYFRAME, locateJoints);
  return it;
}

/* ---- sequences ---- */

static sequence3dDef *sequenceOf(scriptMachineDef *m, uint32_t seq) { return (sequence3dDef *)zkmSequence(m, seq); }

uint32_t zkmSequenceGetName(scriptMachineDef *m, uint32_t seq) {
  sequence3dDef *s = sequenceOf(m, seq);
  return zkmTextCopy(m, s ? s->name : NULL);
}
void zkmSequenceSetName(scriptMachineDef *m, uint32_t seq, uint32_t name) {
  if (sequence3dDef *s = sequenceOf(m, seq)) zkmTextSet(m, &s->name, name);
}
float zkmSequenceGetDuration(scriptMachineDef *m, uint32_t seq) {
  sequence3dDef *s = sequenceOf(m, seq);
  // Kept in milliseconds like a keyframe's time, so 2500 gives 2.5. Scripts can read it, but
  // sequenceFuncs has no function that sets it.
  return s ? s->duration / 1000.0f : 0.0f;
}

static void locateKeyframes(scriptMachineDef *, void *owner, scriptIteratorDef *it) {
  sequence3dDef *s = (sequence3dDef *)owner;
  int live = zkmSequenceInScene(s);
  it->pointers = live ? (void **)s->keyframes : NULL;
  it->countRef = NULL;
  it->count = live && s->keyframes ? s->nbKeyframes : 0;
}

uint32_t zkmSequenceGetKeyframes(scriptMachineDef *m, uint32_t seq) {
  if (!sequenceOf(m, seq)) return 0;
  // This starts a chain: a sequence yields keyframes, zkmKeyframeGetJoints yields their joints,
  // and zkmJointGetBone leads from a joint to its bone. Each step resolves its handle anew, so a
  // record that leaves the scene midway ends the chain with null.
  uint32_t it = zksArrayPtrIteratorNew(m, NULL, 0, NULL, RM_KIND_ZKM_KEYFRAME);
  zksIteratorSetOwner(m, it, seq, RM_KIND_ZKM_SEQUENCE, locateKeyframes);
  return it;
}

/* ---- the debugger's texts ---- */

static const char *jointWord(int joint) {
  switch (joint) {
    case JOINT_FIXED: return "Fixed";
    case JOINT_ROTATION: return "Rotation";
    case JOINT_TRANSLATION: return "Translation";
    default: return "Undefined";
  }
}

// A null pointer for %s is undefined in the printf family, so a record without a name is shown
// with an empty one.
static const char *nameOf(const char *name) { return name ? name : ""; }

char *zkmBoneDisplay(scriptMachineDef *m, const char *name, int value) {
  bone3dDef *b = zkmBone(m, (uint32_t)value);
  // 0 is passed in place of value, because a stale handle is not itself 0 and zkmDisplayText
  // writes its NULL text only for 0.
  if (!b) return zkmDisplayText(name, 0, "%s", name);
  return zkmDisplayText(name, value, "%s\n  name = %s\n  joint = %s\n  #vert. = %d", name, nameOf(b->name),
                        jointWord(b->joint), b->nbVertices);
}

char *zkmJointDisplay(scriptMachineDef *m, const char *name, int value) {
  joint3dDef *j = jointOf(m, (uint32_t)value);
  if (!j) return zkmDisplayText(name, 0, "%s", name);
  // The joint can be valid while its bone is gone, so the bone's name and type are read only after
  // the scene test.
  const bone3dDef *b = zkmBoneInScene(j->bone) ? j->bone : NULL;
  const char *bone = b ? nameOf(b->name) : "";
  int kind = b ? b->joint : -1;
  // Only the values that the bone's joint type uses are shown: three angles for a rotation, t for
  // a translation. A fixed joint reaches the last return and reads "undef.".
  if (kind == JOINT_ROTATION)
    return zkmDisplayText(name, value, "%s\n  bone = %s\n  rx = %g\n  ry = %g\n  rz = %g", name, bone, j->xRot, j->yRot,
                          j->zRot);
  if (kind == JOINT_TRANSLATION) return zkmDisplayText(name, value, "%s\n  bone = %s\n  t = %g", name, bone, j->trans);
  return zkmDisplayText(name, value, "%s\n  bone = %s\n  undef.", name, bone);
}

char *zkmKeyframeDisplay(scriptMachineDef *m, const char *name, int value) {
  keyframeDef *k = zkmKeyframe(m, (uint32_t)value);
  if (!k) return zkmDisplayText(name, 0, "%s", name);
  // The division by 1000.0 yields the double that %g expects, so 1250 is shown as 1.25.
  return zkmDisplayText(name, value, "%s\n  t = %g\n  #joints = %d", name, k->time / 1000.0, k->nbJoints);
}

char *zkmSequenceDisplay(scriptMachineDef *m, const char *name, int value) {
  sequence3dDef *s = sequenceOf(m, (uint32_t)value);
  if (!s) return zkmDisplayText(name, 0, "%s", name);
  return zkmDisplayText(name, value, "%s\n  name = %s\n  dt = %g\n  #keys = %d", name, nameOf(s->name),
                        s->duration / 1000.0, s->nbKeyframes);
}

/* ---- registration ---- */

static const zkmFuncDef boneFuncs[] = {
    {ZKS_HOST(zkmBoneGetName), "extern funcdef string zkmBoneGetName(zkmBone bone);", "Returns the bone's name."},
    {ZKS_HOST(zkmBoneSetName), "extern funcdef void zkmBoneSetName(zkmBone bone, string name);",
     "Sets the bone's name."},
    {ZKS_HOST(zkmBoneGetCenter), "extern funcdef point3d zkmBoneGetCenter(zkmBone bone);",
     "Returns the bone's centre (a reference: do not free it)."},
    {ZKS_HOST(zkmBoneSetCenter), "extern funcdef void zkmBoneSetCenter(zkmBone bone, point3d center);",
     "Sets the bone's centre."},
    {ZKS_HOST(zkmBoneGetLength), "extern funcdef float zkmBoneGetLength(zkmBone bone);", "Returns the bone's length."},
    {ZKS_HOST(zkmBoneSetLength), "extern funcdef void zkmBoneSetLength(zkmBone bone, float length);",
     "Sets the bone's length."},
    {ZKS_HOST(zkmBoneGetFather), "extern funcdef zkmBone zkmBoneGetFather(zkmBone bone);",
     "Returns the bone's father, null for the root."},
    {ZKS_HOST(zkmBoneGetVertexIndexIterator), "extern funcdef intIterator zkmBoneGetVertexIndexes(zkmBone bone);",
     "Returns an iterator over the indices of the vertices the bone moves."},
    {ZKS_HOST(zkmBoneGetWeightIterator), "extern funcdef floatIterator zkmBoneGetWeights(zkmBone bone);",
     "Returns an iterator over the weights of the vertices the bone moves."},
    {ZKS_HOST(boneGetLimit<0>), "extern funcdef float zkmBoneGetMinTrans(zkmBone bone);",
     "Returns the translation joint's minimum."},
    {ZKS_HOST(boneSetLimit<0>), "extern funcdef void zkmBoneSetMinTrans(zkmBone bone, float minTrans);",
     "Sets the translation joint's minimum."},
    {ZKS_HOST(boneGetLimit<1>), "extern funcdef float zkmBoneGetMaxTrans(zkmBone bone);",
     "Returns the translation joint's maximum."},
    {ZKS_HOST(boneSetLimit<1>), "extern funcdef void zkmBoneSetMaxTrans(zkmBone bone, float maxTrans);",
     "Sets the translation joint's maximum."},
    {ZKS_HOST(boneGetLimit<2>), "extern funcdef float zkmBoneGetMinXRot(zkmBone bone);",
     "Returns the minimum rotation about the bone's x axis."},
    {ZKS_HOST(boneSetLimit<2>), "extern funcdef void zkmBoneSetMinXRot(zkmBone bone, float minAngle);",
     "Sets the minimum rotation about the bone's x axis."},
    {ZKS_HOST(boneGetLimit<3>), "extern funcdef float zkmBoneGetMaxXRot(zkmBone bone);",
     "Returns the maximum rotation about the bone's x axis."},
    {ZKS_HOST(boneSetLimit<3>), "extern funcdef void zkmBoneSetMaxXRot(zkmBone bone, float maxAngle);",
     "Sets the maximum rotation about the bone's x axis."},
    {ZKS_HOST(boneGetLimit<4>), "extern funcdef float zkmBoneGetMinYRot(zkmBone bone);",
     "Returns the minimum rotation about the bone's y axis."},
    {ZKS_HOST(boneSetLimit<4>), "extern funcdef void zkmBoneSetMinYRot(zkmBone bone, float minAngle);",
     "Sets the minimum rotation about the bone's y axis."},
    {ZKS_HOST(boneGetLimit<5>), "extern funcdef float zkmBoneGetMaxYRot(zkmBone bone);",
     "Returns the maximum rotation about the bone's y axis."},
    {ZKS_HOST(boneSetLimit<5>), "extern funcdef void zkmBoneSetMaxYRot(zkmBone bone, float maxAngle);",
     "Sets the maximum rotation about the bone's y axis."},
    {ZKS_HOST(boneGetLimit<6>), "extern funcdef float zkmBoneGetMinZRot(zkmBone bone);",
     "Returns the minimum rotation about the bone's z axis."},
    {ZKS_HOST(boneSetLimit<6>), "extern funcdef void zkmBoneSetMinZRot(zkmBone bone, float minAngle);",
     "Sets the minimum rotation about the bone's z axis."},
    {ZKS_HOST(boneGetLimit<7>), "extern funcdef float zkmBoneGetMaxZRot(zkmBone bone);",
     "Returns the maximum rotation about the bone's z axis."},
    {ZKS_HOST(boneSetLimit<7>), "extern funcdef void zkmBoneSetMaxZRot(zkmBone bone, float maxAngle);",
     "Sets the maximum rotation about the bone's z axis."},
};

// Kept apart from boneFuncs because its declaration returns a zkmBoneIterator, a type that exists
// only once zkmRegisterContainers has run for zkmBone.
static const zkmFuncDef sonFuncs[] = {
    {ZKS_HOST(zkmBoneGetSonIterator), "extern funcdef zkmBoneIterator zkmBoneGetSons(zkmBone bone);",
     "Returns an iterator over the bone's sons."},
};

// The template numbers must follow jointValue: 0 is the translation, 1 to 3 the rotations about x,
// y and z. A wrong number would still build, and the script would read or write another field.
// zkmBone is named here, so the bone library has to be registered first.
static const zkmFuncDef jointFuncs[] = {
    {ZKS_HOST(zkmJointGetBone), "extern funcdef zkmBone zkmJointGetBone(zkmJoint joint);", "Returns the joint's bone."},
    {ZKS_HOST(jointGet<0>), "extern funcdef float zkmJointGetTrans(zkmJoint joint);", "Returns the translation."},
    {ZKS_HOST(jointSet<0>), "extern funcdef void zkmJointSetTrans(zkmJoint joint, float trans);",
     "Sets the translation (the bone's limits are not applied)."},
    {ZKS_HOST(jointGet<1>), "extern funcdef float zkmJointGetXRot(zkmJoint joint);",
     "Returns the rotation about the bone's x axis."},
    {ZKS_HOST(jointSet<1>), "extern funcdef void zkmJointSetXRot(zkmJoint joint, float angle);",
     "Sets the rotation about the bone's x axis."},
    {ZKS_HOST(jointGet<2>), "extern funcdef float zkmJointGetYRot(zkmJoint joint);",
     "Returns the rotation about the bone's y axis."},
    {ZKS_HOST(jointSet<2>), "extern funcdef void zkmJointSetYRot(zkmJoint joint, float angle);",
     "Sets the rotation about the bone's y axis."},
    {ZKS_HOST(jointGet<3>), "extern funcdef float zkmJointGetZRot(zkmJoint joint);",
     "Returns the rotation about the bone's z axis."},
    {ZKS_HOST(jointSet<3>), "extern funcdef void zkmJointSetZRot(zkmJoint joint, float angle);",
     "Sets the rotation about the bone's z axis."},
};

// The zkmJointIterator in the last declaration comes from the joint library's containers, so that
// library has to be registered before this one.
static const zkmFuncDef keyframeFuncs[] = {
    {ZKS_HOST(zkmKeyframeGetTime), "extern funcdef float zkmKeyframeGetTime(zkmKeyframe joint);",
     "Returns the keyframe's time in seconds."},
    {ZKS_HOST(zkmKeyframeSetTime), "extern funcdef void zkmKeyframeSetTime(zkmKeyframe joint, float time);",
     "Sets the keyframe's time in seconds (a negative time is ignored)."},
    {ZKS_HOST(zkmKeyframeGetJoints), "extern funcdef zkmJointIterator zkmKeyframeGetJoints(zkmKeyframe joint);",
     "Returns an iterator over the keyframe's joints."},
};

// The zkmKeyframeIterator comes from the keyframe library, which completes the order: bones,
// joints, keyframes, sequences.
static const zkmFuncDef sequenceFuncs[] = {
    {ZKS_HOST(zkmSequenceGetName), "extern funcdef string zkmSequenceGetName(zkmSequence sequence);",
     "Returns the sequence's name."},
    {ZKS_HOST(zkmSequenceSetName), "extern funcdef void zkmSequenceSetName(zkmSequence sequence, string name);",
     "Sets the sequence's name."},
    {ZKS_HOST(zkmSequenceGetDuration), "extern funcdef float zkmSequenceGetDuration(zkmSequence sequence);",
     "Returns the sequence's duration in seconds."},
    {ZKS_HOST(zkmSequenceGetKeyframes),
     "extern funcdef zkmKeyframeIterator zkmSequenceGetKeyframes(zkmSequence sequence);",
     "Returns an iterator over the sequence's keyframes."},
};

int zkscriptSetZkBoneLib(scriptMachineDef *m) {
  // The centres that zkmBoneGetCenter hands out are known only to this owner check, so it is added
  // along with the library. The camera and light libraries add the same check; repeating it has no
  // effect.
  zkmSceneAddPointOwners();
  zkmDocSection(m, "zkmBone", " Bones");
  // The type comes first because the later declarations name it. &= does not short-circuit, so
  // each step runs even after one has failed, and the documentation section is still closed.
  int ok = zkScriptRegisterType(m, "extern typedef zkmBone;", "Defines Bones", zkmBoneDisplay) != 0;
  ok &= ZKM_REGISTER_FUNCS(m, boneFuncs) != 0;
  ok &= zkmRegisterContainers(m, "zkmBone") != 0;
  ok &= ZKM_REGISTER_FUNCS(m, sonFuncs) != 0;
  zksDocClose(m);
  return ok;
}

int zkscriptSetZkJointLib(scriptMachineDef *m) {
  zkmDocSection(m, "zkmJoint", " Joints");
  int ok = zkScriptRegisterType(m, "extern typedef zkmJoint;", "Defines Joints", zkmJointDisplay) != 0;
  // No joint function returns a joint iterator, so unlike the bones' sons the whole table can go
  // before the containers.
  ok &= ZKM_REGISTER_FUNCS(m, jointFuncs) != 0;
  ok &= zkmRegisterContainers(m, "zkmJoint") != 0;
  zksDocClose(m);
  return ok;
}

int zkscriptSetZkKeyframeLib(scriptMachineDef *m) {
  zkmDocSection(m, "zkmKeyframe", " Keyframes");
  int ok = zkScriptRegisterType(m, "extern typedef zkmKeyframe;", "Defines keyframes", zkmKeyframeDisplay) != 0;
  ok &= ZKM_REGISTER_FUNCS(m, keyframeFuncs) != 0;
  ok &= zkmRegisterContainers(m, "zkmKeyframe") != 0;
  zksDocClose(m);
  return ok;
}

int zkscriptSetZkSequenceLib(scriptMachineDef *m) {
  zkmDocSection(m, "zkmSequence", " Sequences");
  // The display function is registered with the type; it receives the handle as a plain int and
  // resolves it again, so a sequence that is gone shows as NULL.
  int ok = zkScriptRegisterType(m, "extern typedef zkmSequence;", "Defines Sequences", zkmSequenceDisplay) != 0;
  ok &= ZKM_REGISTER_FUNCS(m, sequenceFuncs) != 0;
  ok &= zkmRegisterContainers(m, "zkmSequence") != 0;
  zksDocClose(m);
  return ok;
}
