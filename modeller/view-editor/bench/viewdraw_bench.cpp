// Drawing one 818 x 618 view (an 800 x 600 drawing area) into a real
// headless window, per draw type, of a sphere of about 10^4 and 10^5 faces;
// beside it the renderer alone filling an 800 x 600 raster with the same
// sphere (Flat and Phong), so the view's own cost shows; and OSMesa on one
// thread drawing the sphere's edges as lines into an 818 x 618 buffer, the
// peer of Wire All. Frames per second are the items per second.
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <math.h>
#include <stdlib.h>

#include <vector>

#include "viewbench.h"

namespace {

grWindowDef window;
grUserDef view;
ed3dDrawDef *record;
editObj3dDef *sphereOf[2];

// Meridians and rings of the spheres: 10^4 and 10^5 quads.
const int SIDES[2][2] = {{100, 100}, {400, 250}};

// A sphere of radius 40 made of m x n quads between the poles (the two
// polar caps left open), with its edges.
editObj3dDef *sphereObject(const int *sides) {
  int m = sides[0], n = sides[1];
  obj3dDef *mesh = viewbench::quadMesh(m * (n + 1), m * n);
  for (int j = 0; j <= n; j++)
    for (int i = 0; i < m; i++) {
      double theta = M_PI * (j + 1) / (n + 2), phi = 2 * M_PI * i / m;
      mesh->points[j * m + i].local = {(float)(40 * sin(theta) * cos(phi)), (float)(40 * cos(theta)),
                                       (float)(40 * sin(theta) * sin(phi))};
    }
  for (int j = 0; j < n; j++)
    for (int i = 0; i < m; i++) {
      int *corner = mesh->faces[j * m + i].points, a = j * m + i, b = j * m + (i + 1) % m;
      corner[0] = a;
      corner[1] = b;
      corner[2] = b + m;
      corner[3] = a + m;
    }
  return viewbench::addMesh(mesh, "Sphere");
}

// The sphere of the benchmark alone in the scene.
void showOnly(editObj3dDef *obj) {
  for (editObj3dDef *o : sphereOf) o->visible = o == obj;
  edit3dEmptySelection(&edit3d);
}

void BM_ViewDraw(benchmark::State &state) {
  int type = (int)state.range(0);
  showOnly(sphereOf[state.range(1)]);
  record->drawType = type;
  record->zoom = 1;
  ed3ddrawDraw(&view);
  for (auto _ : state) ed3ddrawDraw(&view);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::string(ed3dDrawTypeLabels[type]) + ", " + std::to_string(sphereOf[state.range(1)]->mesh.nbFaces) +
                 " faces");
}

void BM_RendererAlone(benchmark::State &state) {
  int phong = (int)state.range(0);
  editObj3dDef *obj = sphereOf[state.range(1)];
  rasterDef *raster = newRaster(800, 600, 0);
  lib3dSetRaster(raster);
  lib3dSetFov(1600);
  lib3dSetWorldToView(&record->worldToView);
  lib3dRemoveLights();
  for (auto _ : state) {
    fillRaster(raster, 0);
    lib3dAddObject(&obj->mesh, &matrixUnit);
    if (phong)
      lib3dProcessRgb();
    else
      lib3dProcessFlatRgb();
  }
  lib3dSetRaster(NULL);
  freeRaster(raster);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::string(phong ? "Phong" : "Flat") + " renderer alone, " + std::to_string(obj->mesh.nbFaces) +
                 " faces");
}

// The sphere's edges as GL lines through the same view matrix and focal
// length, drawn by OSMesa with one rendering thread.
void BM_OsmesaLines(benchmark::State &state) {
  const obj3dDef *mesh = &sphereOf[state.range(0)]->mesh;
  std::vector<float> ends;
  ends.reserve((size_t)mesh->nbSegments * 6);
  for (int i = 0; i < mesh->nbSegments; i++)
    for (int p : {mesh->segments[i].p1, mesh->segments[i].p2}) {
      const vector3d &v = mesh->points[p].local;
      ends.insert(ends.end(), {v.x, v.y, v.z});
    }
  const int width = 818, height = 618;
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, NULL);
  std::vector<unsigned char> buffer((size_t)width * height * 4);
  if (!context || !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, width, height)) {
    state.SkipWithError("OSMesa gives no context");
    if (context) OSMesaDestroyContext(context);
    return;
  }
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-400.0 / 1600, 400.0 / 1600, -300.0 / 1600, 300.0 / 1600, 1, 10000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -record->worldToView.m[2][3]);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, ends.data());
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_LINES, 0, (GLsizei)(ends.size() / 3));
    glFinish();
  }
  OSMesaDestroyContext(context);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("OSMesa lines, " + std::to_string(mesh->nbFaces) + " faces");
}

// What a drag redraws: the three iso wire views and the perspective Solid
// view of the main window, one after the other in the same surface.
void BM_FourViews(benchmark::State &state) {
  showOnly(sphereOf[state.range(0)]);
  const float rows[3][3][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
  matrix3d saved = record->worldToView;
  matrix3d iso[3];
  for (int v = 0; v < 3; v++) {
    matrixSetUnit(&iso[v]);
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++) iso[v].m[r][c] = rows[v][r][c];
    iso[v].m[2][3] = 150;
  }
  for (auto _ : state) {
    for (int v = 0; v < 3; v++) {
      record->drawType = ED3D_WIRE_ALL;
      record->isoView = 1;
      record->worldToView = iso[v];
      ed3ddrawDraw(&view);
    }
    record->drawType = ED3D_SOLID;
    record->isoView = 0;
    record->worldToView = saved;
    ed3ddrawDraw(&view);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("three Wire All and one Solid, " + std::to_string(sphereOf[state.range(0)]->mesh.nbFaces) + " faces");
}

void registerAll() {
  benchmark::RegisterBenchmark("BM_FourViews", BM_FourViews)->Arg(0)->Unit(benchmark::kMillisecond);
  for (int size = 0; size < 2; size++) {
    for (int type = 0; type < ED3D_NB_DRAW_TYPES; type++)
      benchmark::RegisterBenchmark("BM_ViewDraw", BM_ViewDraw)->Args({type, size})->Unit(benchmark::kMillisecond);
    // Its rasteriser works on a thread of its own: wall time is the measure.
    benchmark::RegisterBenchmark("BM_OsmesaLines", BM_OsmesaLines)
        ->Arg(size)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    for (int phong = 0; phong < 2; phong++)
      benchmark::RegisterBenchmark("BM_RendererAlone", BM_RendererAlone)
          ->Args({phong, size})
          ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char **argv) {
  setenv("LP_NUM_THREADS", "1", 1);  // OSMesa's rasteriser on one thread, as ours
  benchmark::Initialize(&argc, argv);
  registerAll();
  porttest::runPort([] {
    viewbench::startScene();
    lib3dSetFog(1, 100000);
    for (int i = 0; i < 2; i++) sphereOf[i] = sphereObject(SIDES[i]);
    record = newEd3dDraw(&edit3d, NULL);
    ed3ddrawInitObject(&view, record);
    view.owner = &window;
    view.width = 818;
    view.height = 618;
    record->worldToView.m[2][3] = 200;
    addObject(&window, &view);
    if (addWindow(&window, CENTERED, CENTERED, "Views", 818, 618)) {
      benchmark::RunSpecifiedBenchmarks();
      rmWindow(window.id);
    }
    cleanWindow(&window);
    freeEd3dDraw(record);
    viewbench::endScene();
  });
  benchmark::Shutdown();
  return 0;
}
