// The skeleton, sequence and morph-target chunk readers on arbitrary bytes:
// the input is one chunk; "bone3d  " is read as a skeleton, "sequencs"
// against a fixed three-bone skeleton and "morph3d " as a target. What is
// accepted is used as the modeller uses it (weights normalised, keyframes
// posed and interpolated, the target applied) and written again, and the
// bytes written must match the size announced.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "keyframe.h"
#include "morph3d.h"
#include "zkmem.h"

static obj3dDef *smallMesh(void) {
  obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(mesh, 0, sizeof *mesh);
  mesh->nbPoints = 4;
  mesh->points = (point3dDef *)gMalloc((int)sizeof(point3dDef) * 4);
  memset(mesh->points, 0, sizeof(point3dDef) * 4);
  for (int v = 0; v < 4; v++) mesh->points[v].local = mesh->points[v].world = {(float)v, (float)(v & 1), 1.0f};
  return mesh;
}

/* Writes through a temporary stream; aborts when the bytes differ from the size. */
template <typename Write>
static void rewrite(int size, Write write) {
  if (size < 0) return;
  FILE *f = tmpfile();
  if (!f) return;
  if (write(f) && ftell(f) != size + 12) __builtin_trap();
  fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return 0;
  chunkDef header;
  obj3dDef *mesh = smallMesh();
  if (readChunkHeader(file, &header)) {
    if (chunkIs(&header, "bone3d  ")) {
      bone3dDef *root = (bone3dDef *)gMalloc((int)sizeof(bone3dDef));
      memset(root, 0, sizeof *root);
      if (readBone3dChunk(file, &header, root)) {
        bone3dDropOutside(root, mesh->nbPoints);
        bone3dNormalizeWeights(mesh, root);
        keyframeDef *key = newKeyframe(root);
        keyframeSetPos(key, mesh, &matrixUnit);
        freeKeyframe(key);
        bone3dSetIds(root);
        rewrite(bone3dChunkSize(root), [&](FILE *f) { return writeBone3dChunk(f, root); });
        freeBone3d(root);
      } else {
        gFree(root);
      }
    } else if (chunkIs(&header, "sequencs")) {
      bone3dDef *root = newBone3d(mesh);
      point3dDef a, b;
      memset(&a, 0, sizeof a);
      memset(&b, 0, sizeof b);
      b.local = {0, 0, -1};
      addBone3d(addBone3d(root, &a, &b, "a"), &b, &a, "b")->joint = JOINT_ROTATION;
      bone3dSetIds(root);
      sequences3dDef *set = newSequences3d();
      if (readSequences3dChunk(file, &header, set, root)) {
        sequences3dUpdateJoints(set, root);
        for (int s = 0; s < set->nbSequences; s++) {
          sequence3dDef *seq = set->sequences[s];
          for (int k = 0; k + 1 < seq->nbKeyframes; k++) {
            keyframeDef *mid = keyframeLerp(seq->keyframes[k], seq->keyframes[k + 1], 0.5f);
            keyframeSetPos(mid, mesh, &matrixUnit);
            freeKeyframe(mid);
          }
        }
        rewrite(sequences3dChunkSize(set), [&](FILE *f) { return writeSequences3dChunk(f, set); });
      }
      freeSequences3d(set);
      freeBone3d(root);
    } else if (chunkIs(&header, "morph3d ")) {
      morph3dTargetDef *target = (morph3dTargetDef *)gMalloc((int)sizeof(morph3dTargetDef));
      memset(target, 0, sizeof *target);
      if (readMorph3dTargetChunk(file, &header, target)) {
        obj3dMorph(mesh, target, 0.5f);
        rewrite(morph3dTargetChunkSize(target), [&](FILE *f) { return writeMorph3dTargetChunk(f, target); });
        freeMorph3dTarget(target);
      } else {
        gFree(target);
      }
    }
  }
  freeObj3d(mesh);
  fclose(file);
  return 0;
}
