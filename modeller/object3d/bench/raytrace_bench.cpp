// Ray tracing speed: the show scene of exactly 10,000 triangles (a smooth
// sphere over a textured floor grid, a mirror panel, two lights with
// shadows) at 640 x 480, in frames per second. Beside POV-Ray: a plain scene
// of 10,000 triangles (the smooth sphere over an untextured floor grid, the
// same two lights with shadows, no mirror), which both render alike, timed
// in CPU seconds on both sides so that POV-Ray's idle start-up does not
// count; POV-Ray's run (parse included) on one thread is skipped when povray
// is not installed (the scene and its picture are left in raytrace-pov/ beside
// the program). A
// sphere of growing face counts shows the cost growing with the logarithm of
// the faces, not with the faces.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../tests/raytrace_scene.h"
#include "bench_rows.h"
#include "color.h"
#include "fixed.h"
#include "peer.h"
#include "tempdir.h"

namespace {

const int W = 640, H = 480;

// 49 x 50 grid cells (4,900), a 50 x 51 sphere (5,000), 10 x 5 mirror cells (100).
ShowScene &scene() {
  static ShowScene *s = [] {
    initFixed();
    initColorVar();
    return new ShowScene(W, H, 49, 50, 50, 51, 10, 5);
  }();
  return *s;
}

int triangles(const ShowScene &s) { return s.floor->nbFaces + s.ball->nbFaces + s.mirror->nbFaces; }

void BM_RayTraceShowScene(benchmark::State &state) {
  ShowScene &s = scene();
  for (auto _ : state) benchmark::DoNotOptimize(rayTracing(s.job));
  state.counters["triangles"] = triangles(s);
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RayTraceShowScene)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plain scene: the show scene's sphere, lights and camera over a floor
// grid of 50 x 50 cells without texture (5,000 + 5,000 triangles), no mirror.
struct PlainScene {
  ShowScene &show = scene();
  obj3dDef *floor;
  rayTraceDef *job = newRayTrace();
  PlainScene() {
    floor = traceGrid(50, 50, 8, 0, nullptr);
    setMaterial(floor, &show.floorMat);
    job->nbObjects = 2;
    job->objects = (obj3dDef **)gMalloc(2 * (int)sizeof(obj3dDef *));
    job->objects[0] = floor;
    job->objects[1] = show.ball;
    job->nbLights = 2;
    job->lights = (light3dDef **)gMalloc(2 * (int)sizeof(light3dDef *));
    job->lights[0] = &show.lights[0];
    job->lights[1] = &show.lights[1];
    job->camera = &show.camera;
    job->focal = show.job->focal;
    job->maxDepth = show.job->maxDepth;
    job->backgroundMode = RAY_BACKGROUND_COLOR;
    job->backgroundColor = show.job->backgroundColor;
    job->raster = newRaster(W, H, 0);
    job->progress = rayEmptyFunc;
  }
};

PlainScene &plainScene() {
  static PlainScene *s = new PlainScene;
  return *s;
}

const char *const kPlainRow = "ray-trace 10,000 triangles without mirror or texture, 640 x 480";

double processSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// CPU seconds of the finished children (and theirs) so far.
double childSeconds() {
  rusage u;
  getrusage(RUSAGE_CHILDREN, &u);
  return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Both sides report CPU seconds as their manual time, so the summary row
// compares CPU time (the library's own CPU clock would not see a child).
void BM_RayTracePlainScene(benchmark::State &state) {
  PlainScene &s = plainScene();
  for (auto _ : state) {
    double start = processSeconds();
    benchmark::DoNotOptimize(rayTracing(s.job));
    state.SetIterationTime(processSeconds() - start);
  }
  state.counters["triangles"] = s.floor->nbFaces + s.show.ball->nbFaces;
  bench_rows::Ours(state, kPlainRow);
}
BENCHMARK(BM_RayTracePlainScene)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(3);

// ---- the same scene for POV-Ray ----

void vec(std::ostream &o, const vector3d &v) { o << "<" << v.x << "," << v.y << "," << v.z << ">"; }

void meshOut(std::ostream &o, const obj3dDef *m, const std::string &texture) {
  o << "mesh2 {\n vertex_vectors { " << m->nbPoints;
  for (int i = 0; i < m->nbPoints; i++) o << ",", vec(o, m->points[i].local);
  o << " }\n";
  if (m->nbNormals) {
    o << " normal_vectors { " << m->nbNormals;
    for (int i = 0; i < m->nbNormals; i++) o << ",", vec(o, m->normals[i].local);
    o << " }\n";
  }
  o << " face_indices { " << m->nbFaces;
  for (int f = 0; f < m->nbFaces; f++)
    o << ",<" << m->faces[f].points[0] << "," << m->faces[f].points[1] << "," << m->faces[f].points[2] << ">";
  o << " }\n";
  o << " texture { " << texture << " }\n}\n";
}

std::string finish(const rawMaterialDef &m) {
  std::ostringstream o;
  o << "finish { ambient rgb <" << m.ambientColor[0] / 255.0 << "," << m.ambientColor[1] / 255.0 << ","
    << m.ambientColor[2] / 255.0 << "> diffuse " << 1 - m.reflexivity / 255.0 << " specular "
    << m.specularColor[0] / 255.0 << " roughness " << 1.0 / (m.shininess + 1) << " reflection " << m.reflexivity / 255.0
    << " }";
  return o.str();
}

std::string pigment(const rawMaterialDef &m) {
  std::ostringstream o;
  o << "pigment { rgb <" << m.diffuseColor[0] / 255.0 << "," << m.diffuseColor[1] / 255.0 << ","
    << m.diffuseColor[2] / 255.0 << "> }";
  return o.str();
}

// Writes the plain scene into dir; returns the .pov path.
std::string writePovScene(const PlainScene &plain, const std::string &dir) {
  const ShowScene &s = plain.show;
  std::ofstream o(dir + "/scene.pov");
  const camera3dDef &c = s.camera;
  vector3d right, dir3 = c.direction.local;
  vectorCross(&right, &c.up.local, &c.direction.local);
  vectorScale(&dir3, s.job->focal);
  float m = (float)(W > H ? W : H);
  vectorScale(&right, W / m);
  vector3d up = c.up.local;
  vectorScale(&up, H / m);
  int bg = s.job->backgroundColor;
  o << "global_settings { max_trace_level " << s.job->maxDepth + 1 << " assumed_gamma 1.0 }\n";
  o << "background { rgb <" << (bg >> 16 & 255) / 255.0 << "," << (bg >> 8 & 255) / 255.0 << "," << (bg & 255) / 255.0
    << "> }\n";
  o << "camera { perspective location ";
  vec(o, c.position.local);
  o << " direction ";
  vec(o, dir3);
  o << " right ";
  vec(o, right);
  o << " up ";
  vec(o, up);
  o << " }\n";
  for (const light3dDef &l : s.lights) {
    o << "light_source { ";
    vec(o, l.position.local);
    o << " color rgb " << l.intensity << " }\n";
  }
  meshOut(o, plain.floor, pigment(s.floorMat) + " " + finish(s.floorMat));
  meshOut(o, s.ball, pigment(s.ballMat) + " " + finish(s.ballMat));
  return dir + "/scene.pov";
}

void BM_PovRayPlainScene(benchmark::State &state) {
  if (!testsupport::haveTool("povray")) {
    state.SkipWithError("povray is missing: install the Debian package povray");
    return;
  }
  PlainScene &s = plainScene();
  // The scene and POV-Ray's picture stay beside the program to look at,
  // wherever it is run from.
  std::string dir = testsupport::besideProgram("raytrace-pov");
  testsupport::run("mkdir -p " + testsupport::shellQuote(dir));
  std::string pov = writePovScene(s, dir);
  std::string command = "cd " + testsupport::shellQuote(dir) + " && povray +Iscene.pov +Opov.png +W" +
                        std::to_string(W) + " +H" + std::to_string(H) + " -A +WT1 -D -V -GA >/dev/null 2>&1";
  for (auto _ : state) {
    double start = childSeconds();
    if (testsupport::run(command) != 0) {
      state.SkipWithError("povray failed");
      break;
    }
    state.SetIterationTime(childSeconds() - start);
  }
  state.counters["triangles"] = s.floor->nbFaces + s.show.ball->nbFaces;
  bench_rows::Peer(state, kPlainRow, "povray");
}
BENCHMARK(BM_PovRayPlainScene)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(3);

// A lone sphere filling the view, lit by one light, at 320 x 240: a whole
// frame (the hierarchy built, then traced) and the build alone, as the face
// count grows a hundredfold.
struct SphereJob {
  obj3dDef *ball;
  rawMaterialDef mat = defaultMat;
  light3dDef light = pointLight(-3, 4, -5, 1);
  camera3dDef camera;
  rayTraceDef *job = newRayTrace();
  explicit SphereJob(int slices) {
    initFixed();
    initColorVar();
    ball = traceSphere({0, 0, 0}, 1, slices, slices / 2);
    setMaterial(ball, &mat);
    memset(&camera, 0, sizeof camera);
    camera.position.local = {0, 0, -3};
    camera.direction.local = {0, 0, 1};
    camera.up.local = {0, 1, 0};
    job->nbObjects = 1;
    job->objects = (obj3dDef **)gMalloc((int)sizeof(obj3dDef *));
    job->objects[0] = ball;
    job->nbLights = 1;
    job->lights = (light3dDef **)gMalloc((int)sizeof(light3dDef *));
    job->lights[0] = &light;
    job->camera = &camera;
    job->focal = 1;
    job->maxDepth = 5;
    job->raster = newRaster(320, 240, 0);
  }
  ~SphereJob() {
    freeRayTrace(job);
    freeObj3d(ball);
  }
};

void BM_RayTraceSphereFaces(benchmark::State &state) {
  SphereJob s((int)state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(rayTracing(s.job));
  state.counters["faces"] = s.ball->nbFaces;
}
BENCHMARK(BM_RayTraceSphereFaces)->Arg(32)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);

void BM_PrepareSphereFaces(benchmark::State &state) {
  SphereJob s((int)state.range(0));
  for (auto _ : state) rayTracePrepare(s.job);
  state.counters["faces"] = s.ball->nbFaces;
}
BENCHMARK(BM_PrepareSphereFaces)->Arg(32)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
