// Rendering speed: a 100,000-triangle mesh into 1024 x 768 in the flat,
// Phong and textured modes, through the canvas and the RGB paths, in
// triangles per second; beside it the same mesh through Mesa's software
// rasteriser (OSMesa, one thread), loaded at run time and skipped when it
// is not installed. Times are wall-clock: Mesa rasterises on a thread of
// its own even when limited to one.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <vector>

#include "3d.h"
#include "3drender.h"
#include "color.h"
#include "fixed.h"
#include "midmap.h"
#include "zkmem.h"

#if __has_include(<GL/osmesa.h>)
#include <GL/osmesa.h>
#define HAVE_OSMESA_HEADERS 1
#endif

namespace {

const int W = 1024, H = 768;
const int COLS = 250, ROWS = 200;  // 2 x 250 x 200 = 100,000 triangles
const int TRIANGLES = 2 * COLS * ROWS;

// A wavy sheet facing the camera, filling most of the frame.
struct Sheet {
  // All four vectors share one index and run row by row, 251 entries to a row and 201 rows: 50,451
  // in all.
  std::vector<vector3d> points, normals;
  std::vector<float> u, v;
  std::vector<int> corners;  // three per triangle
  Sheet() {
    for (int j = 0; j <= ROWS; j++)
      for (int i = 0; i <= COLS; i++) {
        // Centred on the origin: x runs from -10 to 10 and y from -8 to 8.
        float x = (i - COLS / 2.0f) * 0.08f, y = (j - ROWS / 2.0f) * 0.08f;
        float z = 0.4f * sinf(x * 1.3f) * cosf(y * 1.1f);
        // The partial derivatives of z by x and by y. (dx, dy, -1) is then perpendicular to the
        // surface and points to the camera side, so a change to the wave in z must be carried over
        // here.
        float dx = 0.4f * 1.3f * cosf(x * 1.3f) * cosf(y * 1.1f);
        float dy = -0.4f * 1.1f * sinf(x * 1.3f) * sinf(y * 1.1f);
        points.push_back({x, y, z});
        vector3d n = {dx, dy, -1};
        vectorNorm(&n);
        normals.push_back(n);
        // Texture coordinates are in texels, 4 per grid step, so they reach 1000 and 800 on an
        // image 256 texels wide and high.
        u.push_back(i * 4.0f);
        v.push_back(j * 4.0f);
      }
    // A row has one point more than it has cells, hence the step of COLS + 1: at(0, 1) is 251.
    auto at = [](int i, int j) { return j * (COLS + 1) + i; };
    // Counter-clockwise seen from the camera side (-z), y up.
    for (int j = 0; j < ROWS; j++)
      for (int i = 0; i < COLS; i++) {
        corners.insert(corners.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1)});
        corners.insert(corners.end(), {at(i, j), at(i + 1, j + 1), at(i + 1, j)});
      }
  }
};

// Built on the first call, which both renderers make before their timed loops, and then shared, so
// both draw the same mesh and its construction is not measured.
const Sheet &sheet() {
  static Sheet s;
  return s;
}

// Squares of 16 texels: at x = 20, y = 5 the sum is 1 + 0, odd, which gives 0xF0E0C0. The caller
// frees the raster.
rasterDef *checkerImage() {
  rasterDef *image = newRaster(256, 256, 0);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) image->pixels[y * 256 + x] = ((x / 16 + y / 16) & 1) ? 0xF0E0C0 : 0x3050A0;
  return image;
}

enum Mode { FLAT, PHONG, TEXTURE };

// Builds the mesh afresh for one mode: normals are attached for PHONG only, the map and texture
// positions for TEXTURE only. The caller keeps the map and frees it after the object.
obj3dDef *sheetObject(Mode mode, midmapDef *map) {
  const Sheet &s = sheet();
  obj3dDef *o = (obj3dDef *)gMalloc(sizeof(obj3dDef));
  // The counts and pointers a mode does not fill in below stay zero.
  memset(o, 0, sizeof *o);
  o->nbPoints = (int)s.points.size();
  o->points = (point3dDef *)gMalloc(o->nbPoints * (int)sizeof(point3dDef));
  memset(o->points, 0, o->nbPoints * sizeof(point3dDef));
  for (int i = 0; i < o->nbPoints; i++) o->points[i].local = s.points[i];
  if (mode == PHONG) {
    o->nbNormals = o->nbPoints;
    o->normals = (point3dDef *)gMalloc(o->nbNormals * (int)sizeof(point3dDef));
    memset(o->normals, 0, o->nbNormals * sizeof(point3dDef));
    for (int i = 0; i < o->nbNormals; i++) o->normals[i].local = s.normals[i];
  }
  if (mode == TEXTURE) {
    o->nbTextures = 1;
    o->textures = (midmapDef **)gMalloc((int)sizeof(midmapDef *));
    o->textures[0] = map;
  }
  o->nbFaces = TRIANGLES;
  o->faces = newFace3d(TRIANGLES);
  for (int f = 0; f < TRIANGLES; f++) {
    face3dDef *face = &o->faces[f];
    face->nbPoints = 3;
    face->points = (int *)gMalloc(3 * (int)sizeof(int));
    memcpy(face->points, &s.corners[3 * f], 3 * sizeof(int));
    if (mode == PHONG) {
      face->normals = (int *)gMalloc(3 * (int)sizeof(int));
      // There is one normal per point under the same index, so the point indices serve as normal
      // indices too.
      memcpy(face->normals, face->points, 3 * sizeof(int));
    }
    if (mode == TEXTURE) {
      face->texture = 0;
      face->texturePos = (texturePosDef *)gMalloc(3 * (int)sizeof(texturePosDef));
      // The casts lose nothing, as the coordinates are whole multiples of 4.
      for (int k = 0; k < 3; k++) face->texturePos[k] = {(int)s.u[face->points[k]], (int)s.v[face->points[k]]};
    }
  }
  initObj3d(o);
  return o;
}

// The camera 10 units in front of the sheet; a light up and to the left.
void setUpRenderer() {
  static bool fixedReady = false;
  if (!fixedReady) {
    initFixed();
    initColorVar();
    fixedReady = true;
  }
  lib3dInit(nullptr);
  lib3dSetFov(620);
  light3dDef light = {};
  light.intensity = 1;
  light.red = light.green = light.blue = 255;
  light.position.local = {-20, 20, -30};
  lib3dAddLight(&light);
}

void ourRenderer(benchmark::State &state, Mode mode, bool rgb) {
  setUpRenderer();
  rasterDef *image = checkerImage();
  midmapDef *map = newMidmap(image, MIDMAP_RASTER);
  obj3dDef *o = sheetObject(mode, map);
  canvasDef *canvas = newCanvas(W, H);
  rasterDef *raster = newRaster(W, H, 0);
  if (rgb)
    lib3dSetRaster(raster);
  else
    lib3dSetCanvas(canvas);
  matrix3d at;
  matrixSetUnit(&at);
  // A shift along z alone: the sheet moves 10 units away while camera and light stay put.
  at.m[2][3] = 10;
  for (auto _ : state) {
    // Adding the object and clearing the target belong to the timed work, just as the peer clears
    // its buffers inside its loop.
    lib3dAddObject(o, &at);
    if (rgb) {
      fillRaster(raster, 0);
      lib3dProcessRgb();
    } else {
      memset(canvas->pixels, 0, W * H);
      lib3dProcess();
    }
    // Makes the compiler assume the pixels are read, so it cannot drop the writes to them.
    benchmark::ClobberMemory();
  }
  // kIsRate divides the total by the elapsed time: 50 passes in one second give 5,000,000. Every
  // triangle submitted counts, whether or not it ends up visible.
  state.counters["triangles/s"] =
      benchmark::Counter((double)TRIANGLES * state.iterations(), benchmark::Counter::kIsRate);
  // Share of the frame covered, to compare with the peer's picture.
  int covered = 0;
  // Looks at the last frame only and counts a pixel when it differs from the background 0.
  for (int i = 0; i < W * H; i++) covered += rgb ? raster->pixels[i] != 0 : canvas->pixels[i] != 0;
  state.counters["covered"] = (double)covered / (W * H);
  // The object goes before the map, since its textures array points to it.
  freeObj3d(o);
  freeMidmap(map);
  freeRaster(image);
  freeCanvas(canvas);
  freeRaster(raster);
  lib3dClean();
}

#ifdef HAVE_OSMESA_HEADERS
// Mesa's entry points, looked up in the library at run time.
struct Mesa {
  void *lib = nullptr;
  // decltype takes only the type from the header, so the program needs no link to the library.
  decltype(&OSMesaCreateContextExt) CreateContextExt;
  decltype(&OSMesaMakeCurrent) MakeCurrent;
  decltype(&OSMesaDestroyContext) DestroyContext;
// GLFNS is expanded twice with different meanings of GLFN: here each name becomes a function
// pointer field, in load() a lookup. A new GL call needs only one more entry in the list.
#define GLFN(name) decltype(&gl##name) name;
/* The formatter rewraps this list differently on every run: it is left as written. */
/* clang-format off */
#define GLFNS \
  GLFN(Viewport) GLFN(MatrixMode) GLFN(LoadIdentity) GLFN(Frustum) GLFN(Translatef) GLFN(Enable) \
  GLFN(ShadeModel) GLFN(Lightfv) GLFN(ClearColor) GLFN(Clear) GLFN(EnableClientState) \
  GLFN(VertexPointer) GLFN(NormalPointer) GLFN(TexCoordPointer) GLFN(DrawArrays) GLFN(Finish) \
  GLFN(GenTextures) GLFN(BindTexture) GLFN(TexImage2D) GLFN(TexParameteri) GLFN(TexEnvi) \
  GLFN(Materialfv) GLFN(FrontFace) GLFN(CullFace) GLFN(DeleteTextures)
  /* clang-format on */
  GLFNS
#undef GLFN
  bool load() {
    // The versioned name is tried first, then the plain one. The library stays open, because the
    // pointers taken from it are used until the process ends.
    lib = dlopen("libOSMesa.so.8", RTLD_NOW | RTLD_LOCAL);
    if (!lib) lib = dlopen("libOSMesa.so", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    bool ok = true;
    // Looks up one symbol by name; a single missing one leaves ok false for good, so load()
    // succeeds only with the complete set.
    auto get = [&](auto &fn, const char *name) {
      fn = (std::remove_reference_t<decltype(fn)>)dlsym(lib, name);
      ok = ok && fn;
    };
    get(CreateContextExt, "OSMesaCreateContextExt");
    get(MakeCurrent, "OSMesaMakeCurrent");
    get(DestroyContext, "OSMesaDestroyContext");
#define GLFN(name) get(name, "gl" #name);
    GLFNS
#undef GLFN
    return ok;
  }
};

void mesaPeer(benchmark::State &state, Mode mode) {
  static Mesa gl;
  // Loading is tried once per process, and the result, failure included, holds for all the peer's
  // benchmarks.
  static bool loaded = gl.load();
  if (!loaded) {
    state.SkipWithError("libOSMesa is not installed (Debian package libosmesa6-dev)");
    return;
  }
  OSMesaContext ctx = gl.CreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
  // Mesa draws straight into this memory, 4 bytes per pixel, so it has to outlive the context.
  std::vector<unsigned char> buffer((size_t)W * H * 4);
  if (!ctx || !gl.MakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, W, H)) {
    state.SkipWithError("OSMesa context could not be made");
    return;
  }
  // The same triangles as unindexed arrays, as the renderer walks them.
  const Sheet &s = sheet();
  std::vector<float> pos, nor, tex;
  for (int c : s.corners) {
    // GL looks down -z: mirror z so that the same side faces the camera.
    pos.insert(pos.end(), {s.points[c].x, s.points[c].y, -s.points[c].z});
    nor.insert(nor.end(), {s.normals[c].x, s.normals[c].y, -s.normals[c].z});
    // GL counts a texture's width as 1, so texels are divided by 256: 1000 becomes about 3.9, and
    // the image repeats under GL's default wrapping.
    tex.insert(tex.end(), {s.u[c] / 256.0f, s.v[c] / 256.0f});
  }
  gl.Viewport(0, 0, W, H);
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  // The renderer's perspective: screen offset = coordinate x 620 / depth.
  float n = 1.0f, hw = n * (W / 2) / 620.0f, hh = n * (H / 2) / 620.0f;
  // At depth 10 the view reaches 512 x 10 / 620, about 8.26 units, to each side and 6.19 up and
  // down; the sheet's 10 and 8 go beyond that.
  gl.Frustum(-hw, hw, -hh, hh, n, 1024);
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  GLfloat lightPos[4] = {-20, 20, 30, 1}, white[4] = {1, 1, 1, 1}, grey[4] = {0.8f, 0.8f, 0.8f, 1};
  // GL transforms the position by the modelview matrix of this moment. It must be set before the
  // Translatef below, or the light would move with the sheet.
  gl.Lightfv(GL_LIGHT0, GL_POSITION, lightPos);
  gl.Lightfv(GL_LIGHT0, GL_DIFFUSE, white);
  gl.Lightfv(GL_LIGHT0, GL_SPECULAR, white);
  gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, grey);
  gl.Translatef(0, 0, -10);
  gl.Enable(GL_DEPTH_TEST);
  gl.Enable(GL_LIGHTING);
  gl.Enable(GL_LIGHT0);
  gl.FrontFace(GL_CW);  // the z mirror turns the winding round
  gl.Enable(GL_CULL_FACE);
  gl.CullFace(GL_BACK);
  // Only FLAT shades per face. GL_SMOOTH interpolates colours lit at the corners, so the PHONG
  // rows meet a cheaper kind of shading here.
  gl.ShadeModel(mode == FLAT ? GL_FLAT : GL_SMOOTH);
  gl.EnableClientState(GL_VERTEX_ARRAY);
  gl.EnableClientState(GL_NORMAL_ARRAY);
  // GL keeps the bare pointers and reads the arrays at each DrawArrays: the vectors must not grow
  // or go away before the loop ends.
  gl.VertexPointer(3, GL_FLOAT, 0, pos.data());
  gl.NormalPointer(GL_FLOAT, 0, nor.data());
  GLuint texture = 0;
  if (mode == TEXTURE) {
    rasterDef *image = checkerImage();
    std::vector<unsigned char> rgba;
    for (int i = 0; i < 256 * 256; i++) {
      int p = image->pixels[i];
      // Unpacks 0xRRGGBB into bytes: 0xF0E0C0 becomes 240, 224, 192 and an opaque alpha of 255.
      rgba.insert(rgba.end(), {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p, 255});
    }
    freeRaster(image);
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's default minifying filter wants mipmaps. With only level 0 uploaded, the texture would
    // count as incomplete and not be applied.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.Enable(GL_TEXTURE_2D);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.TexCoordPointer(2, GL_FLOAT, 0, tex.data());
  }
  gl.ClearColor(0, 0, 0, 1);
  for (auto _ : state) {
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.DrawArrays(GL_TRIANGLES, 0, TRIANGLES * 3);
    // Waits until the picture is done; otherwise a pass might time little more than handing over
    // the commands.
    gl.Finish();
    benchmark::ClobberMemory();
  }
  state.counters["triangles/s"] =
      benchmark::Counter((double)TRIANGLES * state.iterations(), benchmark::Counter::kIsRate);
  int covered = 0;
  // Alpha is left out because the clear colour already sets it to 255 in every pixel.
  for (size_t i = 0; i < buffer.size(); i += 4) covered += buffer[i] | buffer[i + 1] | buffer[i + 2] ? 1 : 0;
  state.counters["covered"] = (double)covered / (W * H);
  // Needs the context still current, so it comes before DestroyContext.
  if (texture) gl.DeleteTextures(1, &texture);
  gl.DestroyContext(ctx);
}
#endif

}  // namespace

BENCHMARK_CAPTURE(ourRenderer, canvas_flat, FLAT, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ourRenderer, canvas_phong, PHONG, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ourRenderer, canvas_texture, TEXTURE, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ourRenderer, rgb_flat, FLAT, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ourRenderer, rgb_phong, PHONG, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ourRenderer, rgb_texture, TEXTURE, true)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef HAVE_OSMESA_HEADERS
BENCHMARK_CAPTURE(mesaPeer, osmesa_flat, FLAT)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(mesaPeer, osmesa_smooth, PHONG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(mesaPeer, osmesa_texture, TEXTURE)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The thread limit is set before any benchmark runs, since mesaPeer loads the library during the
// run; it overrides a value already in the environment.
int main(int argc, char **argv) {
  // The peer runs on one thread, as the renderer does.
  setenv("LP_NUM_THREADS", "1", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
