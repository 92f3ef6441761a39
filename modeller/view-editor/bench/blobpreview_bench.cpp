// The blob preview of ten components (spheres and ellipsoids on a ring) at
// the quick polygonizer's cap of 25 samples per axis: built alone, and one
// drag event of the blob move tool with the preview shown (the preview
// rebuilt and view 1 of four 818 x 618 views of a real headless window
// redrawn).
#include <math.h>

#include "3dedblob.h"
#include "3dedpick.h"
#include "action3d.h"
#include "blobpoly.h"
#include "viewbench.h"

namespace {

using namespace viewbench;

// Ten components around a ring of radius 50 in z = 0, every other one an
// ellipsoid; the grid step fine enough that every axis takes the cap.
blobDef *tenComponents() {
  blobDef *blob = newBlob(1.0f);
  for (int i = 0; i < 10; i++) {
    vector3d c = {50 * cosf(i * 0.6283185f), 50 * sinf(i * 0.6283185f), 0};
    blobAddComponent(blob, i % 2 ? newBlobEllipse(&c, 18, 2) : newBlobSphere(&c, 20, 2));
  }
  return blob;
}
const float STEP = 1.0f;

void BM_BlobPreview(benchmark::State &state) {
  blobDef *blob = tenComponents();
  int faces = 0;
  for (auto _ : state) {
    obj3dDef *mesh = blobQuickPolygonize(blob, STEP);
    faces = mesh->nbFaces;
    freeObj3d(mesh);
  }
  freeBlob(blob);
  state.SetLabel(std::to_string(faces) + " faces");
}

void BM_BlobPreviewMoveDrag(benchmark::State &state) {
  for (editObj3dDef *g : grids) g->visible = 0;
  edit3d.blob = tenComponents();
  edit3d.blobStep = STEP;
  edit3d.selectKind = selKindBlob;
  edit3d.action = actionBlobMove;
  blobViewCallback();
  edit3d.action = actionBlobMove;
  for (int i = 0; i < 10; i++) addElem(&edit3d.selection, ed3dPickIndexEntry(NULL, i));
  vector3d centre, corner;
  ed3dblobSelectionBounds(&centre, &corner);
  int x, y;
  pixelOf(centre, &x, &y);
  ed3ddrawBlobMoveEv(grEvButtonDown, x, y, 0, &views[0]);
  int dx = 1;
  for (auto _ : state) {
    ed3ddrawBlobMoveEv(grEvDrag, x + dx, y, 0, &views[0]);
    dx = dx % 20 + 1;
  }
  ed3ddrawBlobMoveEv(grEvButtonUp, x + dx, y, 0, &views[0]);
  state.SetLabel(std::to_string(edit3d.blobPreviewObj ? edit3d.blobPreviewObj->nbFaces : 0) + " faces");
  blobViewCallback();
  edit3dEmptySelection(&edit3d);
  freeBlob(edit3d.blob);
  edit3d.blob = NULL;
  for (editObj3dDef *g : grids) g->visible = 1;
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("BM_BlobPreview", BM_BlobPreview)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_BlobPreviewMoveDrag", BM_BlobPreviewMoveDrag)->Unit(benchmark::kMillisecond);
  ed3ddrawBlobRegister();
  viewbench::runInFourViews("Blob preview");
  benchmark::Shutdown();
  return 0;
}
