// One pass of the play loop on a skinned grid of about 10^4 vertices with a
// chain of 20 bones: the pose at the pass's time (the two keyframes around
// it interpolated, the whole mesh skinned) and the redraw of four 818 x 618
// views of a real headless window. The label gives passes per second; the
// loop must keep at least 30.
#include <string>

#include "3dmdanim.h"
#include "action3d.h"
#include "viewbench.h"

namespace {

using namespace viewbench;

const int SIDE = 100;  // 100 x 100 quads: 10,201 vertices
const int BONES = 20;

// A 160-high grid standing in the view plane, a chain of 20 bones up its
// middle, each vertex shared by the two bones nearest to it; keyframes at
// 0, 1 and 2 s bending every joint differently.
editObj3dDef *skinnedGrid(sequence3dDef **sequence) {
  editObj3dDef *obj = gridObject(SIDE);
  obj3dDef *mesh = &obj->mesh;
  for (int i = 0; i < mesh->nbPoints; i++) mesh->points[i].world = mesh->points[i].local;
  bone3dDef *root = newBone3d(mesh);
  const float step = 160.0f / BONES;
  root->center.local = {0, -80, 0};
  root->zAxis.local = {0, 1, 0};
  root->xAxis.local = {1, 0, 0};
  root->yAxis.local = {0, 0, -1};
  root->length = step;
  bone3dDef *bones[BONES] = {root};
  for (int b = 1; b < BONES; b++) {
    point3dDef s{}, e{};
    s.local = {0, -80 + step * b, 0};
    e.local = {0, -80 + step * (b + 1), 0};
    bones[b] = addBone3d(bones[b - 1], &s, &e, "bone");
    bones[b]->joint = JOINT_ROTATION;
  }
  for (bone3dDef *bone : bones) bone->nbVertices = 0;
  for (int v = 0; v < mesh->nbPoints; v++) {
    float at = (mesh->points[v].local.y + 80) / step;
    int b = at < BONES - 1 ? (int)at : BONES - 2;
    float t = at - (float)b;
    for (int k = 0; k < 2; k++) {
      bone3dDef *bone = bones[b + k];
      bone->vertexIndexes = (int *)gRealloc(bone->vertexIndexes, (bone->nbVertices + 1) * (int)sizeof(int));
      bone->weights = (float *)gRealloc(bone->weights, (bone->nbVertices + 1) * (int)sizeof(float));
      bone->vertexIndexes[bone->nbVertices] = v;
      bone->weights[bone->nbVertices++] = k ? t : 1 - t;
    }
  }
  obj->bones = root;
  obj->sequences = newSequences3d();
  *sequence = newSequence3d("bend");
  for (int key = 0; key < 3; key++) {
    keyframeDef *k = newKeyframe(root);
    k->time = 1000 * key;
    for (int j = 1; j < k->nbJoints; j++) {
      k->joints[j]->xRot = (float)(key * 3 + j % 5);
      k->joints[j]->zRot = (float)(key * 2 - j % 3);
    }
    sequence3dAddKeyframe(*sequence, k);
  }
  sequences3dAddSequence(obj->sequences, *sequence);
  return obj;
}

void BM_PlayLoopPass(benchmark::State &state) {
  for (editObj3dDef *g : grids) g->visible = 0;
  sequence3dDef *sequence = nullptr;
  editObj3dDef *obj = skinnedGrid(&sequence);
  edit3d.animObj = obj;
  edit3d.sequenceIndex = 0;
  char status[160];
  int p = 0;
  for (auto _ : state) {
    p = (p + 137) % 2000;
    keyframe3dPlayPose(sequence, p, &obj->mesh, status, sizeof status);
    modelerRedraw();
  }
  state.counters["passes/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(obj->mesh.nbPoints) + " vertices, " + std::to_string(BONES) + " bones");
  obj->visible = 0;
  edit3d.animObj = nullptr;
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("BM_PlayLoopPass", BM_PlayLoopPass)->Unit(benchmark::kMillisecond);
  viewbench::runInFourViews("Play");
  benchmark::Shutdown();
  return 0;
}
