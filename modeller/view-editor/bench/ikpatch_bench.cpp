// One drag event of the inverse-kinematics tool (200 solver steps, each
// skinning 5,000 vertices) on a chain of ten bones, with and without the
// redraw of four 818 x 618 views of a real headless window; and one drag
// event of the patch tool on a patch cube tessellated at 8 steps (the
// control point moved, both meshes made again and view 1 drawn).
#include "3dedik.h"
#include "3dedpatc.h"
#include "action3d.h"
#include "keyframe.h"
#include "viewbench.h"

namespace {

using namespace viewbench;

const int STRIP_W = 50, STRIP_H = 100;  // 5,000 vertices
const int NB_BONES = 10;

// A strip of quads from (-10, 0) to (10, 99) facing view 1, its rest
// positions in world; a root below it and ten bones of length 10 stacked
// up its middle, every vertex on the bone of its height (0.7) and the one
// above (0.3); the edit keyframe posed.
editObj3dDef *skinnedStrip() {
  obj3dDef *mesh = quadMesh(STRIP_W * STRIP_H, (STRIP_W - 1) * (STRIP_H - 1));
  for (int y = 0; y < STRIP_H; y++)
    for (int x = 0; x < STRIP_W; x++) {
      point3dDef &p = mesh->points[y * STRIP_W + x];
      p.local = {x * 20.0f / (STRIP_W - 1) - 10, (float)y, 0};
    }
  for (int y = 0; y + 1 < STRIP_H; y++)
    for (int x = 0; x + 1 < STRIP_W; x++) {
      int *corner = mesh->faces[y * (STRIP_W - 1) + x].points, a = y * STRIP_W + x;
      corner[0] = a;
      corner[1] = a + STRIP_W;
      corner[2] = a + STRIP_W + 1;
      corner[3] = a + 1;
    }
  editObj3dDef *obj = addMesh(mesh, "Strip");
  for (int i = 0; i < obj->mesh.nbPoints; i++) obj->mesh.points[i].world = obj->mesh.points[i].local;
  bone3dDef *root = newBone3d(&obj->mesh);
  root->center.local = {0, -10, 0};
  root->zAxis.local = {0, 1, 0};
  root->xAxis.local = {1, 0, 0};
  root->yAxis.local = {0, 0, -1};
  root->length = 10;
  /* the strip's vertices go to the chain, none to the root */
  gFree(root->vertexIndexes);
  gFree(root->weights);
  root->vertexIndexes = NULL;
  root->weights = NULL;
  root->nbVertices = 0;
  obj->bones = root;
  bone3dDef *bones[NB_BONES];
  bone3dDef *father = root;
  for (int b = 0; b < NB_BONES; b++) {
    point3dDef s, e;
    memset(&s, 0, sizeof s);
    memset(&e, 0, sizeof e);
    s.local = {0, 10.0f * b, 0};
    e.local = {0, 10.0f * (b + 1), 0};
    father = bones[b] = addBone3d(father, &s, &e, "bone");
    father->joint = JOINT_ROTATION;
  }
  for (int v = 0; v < obj->mesh.nbPoints; v++) {
    int b = (int)(obj->mesh.points[v].local.y / 10);
    bone3dAttachVertex(bones[b], v);
    bones[b]->weights[bones[b]->nbVertices - 1] = b + 1 < NB_BONES ? 0.7f : 1.0f;
    if (b + 1 < NB_BONES) {
      bone3dAttachVertex(bones[b + 1], v);
      bones[b + 1]->weights[bones[b + 1]->nbVertices - 1] = 0.3f;
    }
  }
  edit3d.animObj = obj;
  edit3d.keyframe = newKeyframe(root);
  keyframeSetPos(edit3d.keyframe, &obj->mesh, &matrixUnit);
  return obj;
}

void endStrip() {
  ed3ddrawIkResetDrag();
  freeKeyframe(edit3d.keyframe);
  edit3d.keyframe = NULL;
  edit3d.animObj = NULL;
}

// One drag event after a press on the chain's end, the pointer going to
// and fro; with state.range(0) the four views are redrawn by the event.
void BM_IkDragEvent(benchmark::State &state) {
  for (editObj3dDef *g : grids) g->visible = 0;
  edit3dHooks.modeler3dRedraw = state.range(0) ? redrawViews : NULL;
  editObj3dDef *strip = skinnedStrip();
  ed3ddrawIkStart();
  int x, y;
  pixelOf({0, 100, 0}, &x, &y);
  ed3ddrawIkEv(grEvButtonDown, x, y, 0, &views[0]);
  int dx = 1;
  for (auto _ : state) {
    ed3ddrawIkEv(grEvDrag, x + 10 * dx, y + 5 * dx, 0, &views[0]);
    dx = dx % 8 + 1;
  }
  ed3ddrawIkEv(grEvButtonUp, x, y, 0, &views[0]);
  state.SetLabel(std::to_string(strip->mesh.nbPoints) + " vertices, " + std::to_string(NB_BONES) + " bones");
  endStrip();
  edit3dHooks.modeler3dRedraw = redrawViews;
  for (editObj3dDef *g : grids) g->visible = 1;
}

// One drag event moving a corner of a patch cube of side 60 at 8 steps.
void BM_PatchCubeDrag(benchmark::State &state) {
  for (editObj3dDef *g : grids) g->visible = 0;
  vector3d centre = {0, 0, 0};
  edit3d.patch = patch3dCube(60, &centre);
  edit3d.patchSteps = 8;
  edit3d.patchViewMode = 3;
  ed3ddrawPatchStart(actionPatchMove);
  edit3dEmptySelection(&edit3d);
  selected3dDef *entry = newSelected3d(NULL);
  entry->index = 0;
  addElem(&edit3d.selection, entry);
  int x, y;
  pixelOf(edit3d.patch->points[0].local, &x, &y);
  ed3ddrawPatchEv(grEvButtonDown, x, y, 0, &views[0]);
  int dx = 1;
  for (auto _ : state) {
    ed3ddrawPatchEv(grEvDrag, x + dx, y - dx, 0, &views[0]);
    dx = dx % 20 + 1;
  }
  ed3ddrawPatchEv(grEvButtonUp, x, y, 0, &views[0]);
  state.SetLabel(std::to_string(edit3d.patchObj ? edit3d.patchObj->nbFaces : 0) + " surface faces");
  ed3ddrawPatchResetDrag();
  edit3dEmptySelection(&edit3d);
  freeObj3d(edit3d.patchObj);
  freeObj3d(edit3d.patchNetObj);
  freePatch3dObj(edit3d.patch);
  edit3d.patchObj = edit3d.patchNetObj = NULL;
  edit3d.patch = NULL;
  for (editObj3dDef *g : grids) g->visible = 1;
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("BM_IkDragEvent", BM_IkDragEvent)
      ->Arg(0)
      ->Arg(1)
      ->ArgName("redraw")
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_PatchCubeDrag", BM_PatchCubeDrag)->Unit(benchmark::kMillisecond);
  ed3ddrawIkRegister();
  ed3ddrawPatchRegister();
  viewbench::runInFourViews("IK and patches");
  benchmark::Shutdown();
  return 0;
}
