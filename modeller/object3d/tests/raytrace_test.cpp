// The ray tracer: backgrounds, the pixel rule, visibility and its
// tie-break, bounding-sphere culling, lights, shadows, fall-off and spots,
// reflection and transparency against the depth limit, textures read
// without changing the maps, stopping through progress, faces of many
// corners, the hierarchy against a plain search over every face, and the
// show scene converted to a PNG.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <random>
#include <string>

#include "canvas.h"
#include "color.h"
#include "fixed.h"
#include "peer.h"
#include "pnm.h"
#include "raytrace_scene.h"
#include "tempdir.h"

namespace {

const int W = 9, H = 9;  // pixel (4, 4) looks straight along +z
const int BACK = 0x204060;
// A light of this intensity with white colour and no filter gives the
// light colour 1 in every channel: the diffuse term is the base colour.
const float UNIT_LIGHT = 65535.0f / 65025.0f;

int red(int p) { return p >> 16 & 255; }
int green(int p) { return p >> 8 & 255; }
int blue(int p) { return p & 255; }

// A square of half side h in the plane z, facing the camera at -z (or away).
obj3dDef *quad(float z, float h, bool facingCamera = true) {
  if (facingCamera) return traceMesh({{-h, -h, z}, {-h, h, z}, {h, h, z}, {h, -h, z}}, {{0, 1, 2, 3}});
  return traceMesh({{-h, -h, z}, {h, -h, z}, {h, h, z}, {-h, h, z}}, {{0, 1, 2, 3}});
}

rawMaterialDef flatMaterial(int ambient, int diffuse, int reflexivity = 0, int transparency = 0) {
  rawMaterialDef m = defaultMat;
  for (int c = 0; c < 3; c++) {
    m.ambientColor[c] = (unsigned char)(ambient >> (16 - 8 * c) & 255);
    m.diffuseColor[c] = (unsigned char)(diffuse >> (16 - 8 * c) & 255);
    m.specularColor[c] = 0;
  }
  m.shininess = 1;
  m.reflexivity = (unsigned char)reflexivity;
  m.transparency = (unsigned char)transparency;
  return m;
}

// A job with a camera at (0, 0, -5) looking along +z, a W x H raster, the
// background colour BACK and the meshes and lights added to it (owned here).
struct Stage {
  camera3dDef camera;
  rayTraceDef *job;
  std::vector<obj3dDef *> meshes;
  std::vector<light3dDef> lights;
  std::vector<rawMaterialDef> materials;

  explicit Stage(int w = W, int h = H) {
    memset(&camera, 0, sizeof camera);
    camera.position.local = {0, 0, -5};
    camera.direction.local = {0, 0, 1};
    camera.up.local = {0, 1, 0};
    job = newRayTrace();
    job->camera = &camera;
    job->focal = 2;
    job->maxDepth = 5;
    job->backgroundColor = BACK;
    job->raster = newRaster(w, h, 0x123456);
    job->progress = rayEmptyFunc;
    materials.reserve(16);
    lights.reserve(16);
  }
  ~Stage() {
    freeRayTrace(job);
    for (obj3dDef *o : meshes) freeObj3d(o);
  }
  Stage(const Stage &) = delete;
  Stage &operator=(const Stage &) = delete;

  obj3dDef *add(obj3dDef *o, const rawMaterialDef &m) {
    materials.push_back(m);
    setMaterial(o, &materials.back());
    meshes.push_back(o);
    return o;
  }
  void light(const light3dDef &l) { lights.push_back(l); }
  // Hands the meshes and lights to the job and traces; returns the rows.
  int trace() {
    gFree(job->objects);
    gFree(job->lights);
    job->objects = NULL;
    job->lights = NULL;
    job->nbObjects = (int)meshes.size();
    if (!meshes.empty()) {
      job->objects = (obj3dDef **)gMalloc(job->nbObjects * (int)sizeof(obj3dDef *));
      for (size_t i = 0; i < meshes.size(); i++) job->objects[i] = meshes[i];
    }
    job->nbLights = (int)lights.size();
    if (!lights.empty()) {
      job->lights = (light3dDef **)gMalloc(job->nbLights * (int)sizeof(light3dDef *));
      for (size_t i = 0; i < lights.size(); i++) job->lights[i] = &lights[i];
    }
    return rayTracing(job);
  }
  int pixel(int x, int y) const { return job->raster->pixels[y * job->raster->width + x]; }
  int centre() const { return pixel(job->raster->width / 2, job->raster->height / 2); }
};

class RayTraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initFixed();
    initColorVar();
  }
};

void expectPixelNear(int actual, int r, int g, int b, const std::string &what) {
  EXPECT_NEAR(red(actual), r, 1) << what;
  EXPECT_NEAR(green(actual), g, 1) << what;
  EXPECT_NEAR(blue(actual), b, 1) << what;
}

TEST_F(RayTraceTest, AnEmptySceneShowsTheBackgroundOfItsMode) {
  struct Case {
    int mode;
    bool image;
    int expected;
    int modeAfter;
  } cases[] = {
      {RAY_BACKGROUND_COLOR, false, BACK, RAY_BACKGROUND_COLOR},
      {RAY_BACKGROUND_IMAGE, false, BACK, RAY_BACKGROUND_COLOR},  // no image: colour mode
      {7, false, 0, 7},                                           // any other mode: black
  };
  for (const Case &c : cases) {
    Stage stage;
    stage.job->backgroundMode = c.mode;
    EXPECT_EQ(stage.trace(), H);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) ASSERT_EQ(stage.pixel(x, y), c.expected) << "mode " << c.mode;
    EXPECT_EQ(stage.job->backgroundMode, c.modeAfter);
  }
}

TEST_F(RayTraceTest, TheBackgroundImageIsSampledAcrossTheWholeImage) {
  Stage stage(5, 3);
  rasterDef *bg = newRaster(2, 2, 0);
  bg->pixels[0] = 0x000000;
  bg->pixels[1] = 0x400000;
  bg->pixels[2] = 0x004000;
  bg->pixels[3] = 0x000040;
  stage.job->backgroundRaster = bg;
  stage.job->backgroundMode = RAY_BACKGROUND_IMAGE;
  stage.trace();
  EXPECT_EQ(stage.pixel(0, 0), 0x000000);
  EXPECT_EQ(stage.pixel(4, 0), 0x400000);
  EXPECT_EQ(stage.pixel(0, 2), 0x004000);
  EXPECT_EQ(stage.pixel(4, 2), 0x000040);
  EXPECT_EQ(stage.pixel(2, 1), 0x101010);  // the middle: a quarter of each

  // A one-pixel image takes the image's first pixel (no division by zero);
  // an image two pixels wide and high already spans the whole background.
  Stage one(1, 1);
  one.job->backgroundRaster = dupRaster(bg);
  one.job->backgroundMode = RAY_BACKGROUND_IMAGE;
  one.trace();
  EXPECT_EQ(one.pixel(0, 0), 0x000000);
  Stage two(2, 2);
  two.job->backgroundRaster = dupRaster(bg);
  two.job->backgroundMode = RAY_BACKGROUND_IMAGE;
  two.trace();
  EXPECT_EQ(two.pixel(1, 1), 0x000040);
}

TEST_F(RayTraceTest, PixelChannelsAreBroughtIntoRangeTogether) {
  struct Case {
    int ambient, diffuse;
    float intensity;
    int r, g, b;
  } cases[] = {
      {0x0A141E, 0x000000, 0, 10, 20, 30},            // ambient alone, exactly
      {0xFF0000, 0xFFFF00, UNIT_LIGHT, 255, 127, 0},  // (510, 255, 0)
      {0x000000, 0xFFFFFF, -5, 0, 0, 0},              // negative light: 0, not wrapped
      {0x400000, 0x0000FF, -0.5f, 64, 0, 0},          // only the negative channel is held at 0
      // the brightest channel just below 255, and at it: nothing is scaled
      {0x000000, 0xFE8000, UNIT_LIGHT * 254.5f / 254, 254, 128, 0},  // (254.5, 128.25, 0)
      {0x000000, 0xFE8000, UNIT_LIGHT * 255 / 254, 255, 128, 0},     // (255, 128.5, 0)
      {0x000000, 0xFE8000, UNIT_LIGHT * 256 / 254, 255, 128, 0},     // (256, 129, 0) scaled to 255
      {0x000000, 0x80FF80, 2 * UNIT_LIGHT, 128, 255, 128},           // (256, 510, 256): all scaled by the green
  };
  for (const Case &c : cases) {
    Stage stage;
    stage.add(quad(0, 2), flatMaterial(c.ambient, c.diffuse));
    stage.light(pointLight(0, 0, -5, c.intensity));
    stage.trace();
    int p = stage.centre();
    EXPECT_EQ(red(p), c.r) << std::hex << c.ambient << " " << c.diffuse;
    EXPECT_EQ(green(p), c.g) << std::hex << c.ambient << " " << c.diffuse;
    EXPECT_EQ(blue(p), c.b) << std::hex << c.ambient << " " << c.diffuse;
  }
}

TEST_F(RayTraceTest, OnlyFrontFacesOfMeshesWhoseSphereIsMetAreSeen) {
  struct Case {
    const char *what;
    bool facing;
    int spheres;
    float sphereShift;
    int expected;
  } cases[] = {
      {"front face", true, 1, 0, 0x405060},
      {"back face", false, 1, 0, BACK},
      {"no bounding sphere", true, 0, 0, BACK},
      {"sphere off to the side", true, 1, 50, BACK},
      {"sphere wholly behind the camera", true, 1, -100, BACK},
  };
  for (const Case &c : cases) {
    Stage stage;
    obj3dDef *o = stage.add(quad(0, 2, c.facing), flatMaterial(0x405060, 0));
    o->nbSpheres = c.spheres;
    if (c.sphereShift > 0) o->sphereCentres[0].local.x += c.sphereShift;
    if (c.sphereShift < 0) o->sphereCentres[0].local.z += c.sphereShift;
    stage.trace();
    EXPECT_EQ(stage.centre(), c.expected) << c.what;
  }
}

TEST_F(RayTraceTest, AmongEqualHitsTheFirstMeshAndFaceWin) {
  // Two meshes on the same plane: the first in the job's order is seen.
  for (int first : {0x110000, 0x001100}) {
    Stage stage;
    int second = first == 0x110000 ? 0x001100 : 0x110000;
    stage.add(quad(0, 2), flatMaterial(first, 0));
    stage.add(quad(0, 2), flatMaterial(second, 0));
    stage.trace();
    EXPECT_EQ(stage.centre(), first);
  }
  // Two faces of one mesh on the same plane: the first face is seen.
  Stage stage;
  obj3dDef *o = traceMesh({{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0}}, {{0, 1, 2, 3}, {1, 2, 3, 0}});
  stage.add(o, flatMaterial(0x000011, 0));
  rawMaterialDef other = flatMaterial(0x110011, 0);
  o->faces[1].material = &other;
  stage.trace();
  EXPECT_EQ(stage.centre(), 0x000011);
}

// A lit square at z = 0 (ambient 0x202020, diffuse 0xC0C0C0) under a white
// light at the camera; what the light adds, in each case.
TEST_F(RayTraceTest, LightsAreFilteredByShadowsFallOffAndSpotCones) {
  struct Case {
    const char *what;
    float fallStart, fallEnd;  // -1: none
    int spot;
    vector3d spotDirection;
    int occluder;    // 0 none, 1 opaque, 2 half-transparent red, 3 textured
    float share[3];  // expected light colour per channel
  } cases[] = {
      {"plain light", -1, -1, 0, {0, 0, 0}, 0, {1, 1, 1}},
      {"inside the fall-off start", 6, 8, 0, {0, 0, 0}, 0, {1, 1, 1}},
      {"between start and end", 3, 7, 0, {0, 0, 0}, 0, {(49 - 25) / 40.0f, 0.6f, 0.6f}},
      {"beyond the fall-off end", 1, 2, 0, {0, 0, 0}, 0, {0, 0, 0}},
      {"fall-off from the light itself", 0, 10, 0, {0, 0, 0}, 0, {0.75f, 0.75f, 0.75f}},
      {"no fall-off with an end of 0", 2, 0, 0, {0, 0, 0}, 0, {1, 1, 1}},
      {"inside the inner cone", -1, -1, 1, {0, 0, 1}, 0, {1, 1, 1}},
      {"outside the outer cone", -1, -1, 1, {1, 0, 0}, 0, {0, 0, 0}},
      {"opaque face in between", -1, -1, 0, {0, 0, 0}, 1, {0, 0, 0}},
      {"transparent red face in between", -1, -1, 0, {0, 0, 0}, 2, {128 / 255.0f, 1, 1}},
      // Its texture 0xF01010 filters as the nearest cube colour, pure red.
      {"transparent textured face in between", -1, -1, 0, {0, 0, 0}, 3, {128 / 255.0f, 1, 1}},
  };
  rasterDef *reddish = newRaster(2, 2, 0xF01010);
  midmapDef *map = newMidmap(reddish, MIDMAP_RASTER);
  freeRaster(reddish);
  for (const Case &c : cases) {
    Stage stage;
    stage.add(quad(0, 2), flatMaterial(0x202020, 0xC0C0C0));
    if (c.occluder) {
      // Facing the lit square: the camera sees through it, the shadow ray does not.
      rawMaterialDef m = c.occluder == 1 ? flatMaterial(0x808080, 0x808080) : flatMaterial(0x808080, 0xFF0000, 0, 128);
      if (c.occluder < 3) {
        stage.add(quad(-2, 0.5f, false), m);
      } else {
        obj3dDef *o = stage.add(traceMesh({{-.5f, -.5f, -2}, {.5f, -.5f, -2}, {.5f, .5f, -2}, {-.5f, .5f, -2}},
                                          {{0, 1, 2, 3}}, {}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
                                m);
        o->nbTextures = 1;
        o->textures = (midmapDef **)gMalloc((int)sizeof(midmapDef *));
        o->textures[0] = map;
      }
    }
    light3dDef l = pointLight(0, 0, -5, UNIT_LIGHT);
    if (c.fallStart >= 0) {
      l.fallOffStart = c.fallStart;
      l.fallOffEnd = c.fallEnd;
      l.fallOffStart2 = c.fallStart * c.fallStart;
      l.fallOffEnd2 = c.fallEnd * c.fallEnd;
    }
    if (c.spot) {
      l.spot = 1;
      l.direction.local = c.spotDirection;
      l.cosInner = cosf(10 * M_PI / 180);
      l.cosOuter = cosf(20 * M_PI / 180);
    }
    stage.light(l);
    stage.trace();
    expectPixelNear(stage.centre(), 32 + (int)(192 * c.share[0]), 32 + (int)(192 * c.share[1]),
                    32 + (int)(192 * c.share[2]), c.what);
  }
  EXPECT_EQ(map->type, MIDMAP_RASTER);
  EXPECT_EQ(map->rasters[0]->pixels[0], 0xF01010);
  freeMidmap(map);
}

// A mirror turned 45 degrees about the y axis, still facing the camera,
// sends the centre's ray straight along -x, where a green square stands:
// the reflected ray leaves the mirror along x alone and must still meet it.
TEST_F(RayTraceTest, ASlantedMirrorShowsTheSquareBesideIt) {
  const float h = 2;
  Stage stage;
  stage.add(traceMesh({{-h, -h, h}, {-h, h, h}, {h, h, -h}, {h, -h, -h}}, {{0, 1, 2, 3}}), flatMaterial(0, 0, 255));
  stage.add(traceMesh({{-3, -h, -h}, {-3, h, -h}, {-3, h, h}, {-3, -h, h}}, {{0, 1, 2, 3}}), flatMaterial(0x00C000, 0));
  stage.trace();
  EXPECT_EQ(stage.centre(), 0x00C000);
}

TEST_F(RayTraceTest, ASpotLightFadesBetweenItsCones) {
  Stage stage;
  stage.add(quad(0, 2), flatMaterial(0, 0xFFFFFF));
  light3dDef l = pointLight(0, 0, -5, UNIT_LIGHT);
  l.spot = 1;
  // 15 degrees off the spot axis, halfway between cones of 10 and 20 degrees.
  l.direction.local = {sinf(15 * M_PI / 180), 0, cosf(15 * M_PI / 180)};
  l.cosInner = cosf(10 * M_PI / 180);
  l.cosOuter = cosf(20 * M_PI / 180);
  stage.light(l);
  stage.trace();
  double s = cos(15 * M_PI / 180);
  double share = (s - l.cosOuter) / (l.cosInner - l.cosOuter);
  expectPixelNear(stage.centre(), (int)(255 * share), (int)(255 * share), (int)(255 * share), "between the cones");
}

// A mirror square facing the camera: its reflection goes back out of the
// scene and sees the background.
TEST_F(RayTraceTest, ReflectionIsWeightedByReflexivityAndStopsAtTheDepth) {
  const int local = 0x646464;  // (100, 100, 100)
  struct Case {
    const char *what;
    int reflexivity, maxDepth, mode;
    int r, g, b;
  } cases[] = {
      {"depth limit 0: no reflected ray", 255, 0, RAY_BACKGROUND_COLOR, 100, 100, 100},
      {"negative depth limit: no reflected ray", 255, -1, RAY_BACKGROUND_COLOR, 100, 100, 100},
      {"full mirror sees the background", 255, 1, RAY_BACKGROUND_COLOR, 0x20, 0x40, 0x60},
      {"half mirror mixes", 128, 1, RAY_BACKGROUND_COLOR, (100 * 127 + 0x20 * 128) / 255,
       (100 * 127 + 0x40 * 128) / 255, (100 * 127 + 0x60 * 128) / 255},
      {"image mode: reflections see black", 255, 1, RAY_BACKGROUND_IMAGE, 0, 0, 0},
  };
  for (const Case &c : cases) {
    Stage stage;
    stage.add(quad(0, 2), flatMaterial(local, 0, c.reflexivity));
    stage.job->maxDepth = c.maxDepth;
    stage.job->backgroundMode = c.mode;
    if (c.mode == RAY_BACKGROUND_IMAGE) stage.job->backgroundRaster = newRaster(4, 4, 0xFFFFFF);
    stage.trace();
    expectPixelNear(stage.centre(), c.r, c.g, c.b, c.what);
  }
}

TEST_F(RayTraceTest, TwoFacingMirrorsBounceUntilTheDepthLimit) {
  // Mirror A ahead of the camera, mirror B behind it; both reflect fully,
  // so the pixel is the local colour of the mirror reached at the limit.
  for (int depth : {0, 1, 4, 5}) {
    Stage stage;
    stage.add(quad(0, 3), flatMaterial(0x0000AA, 0, 255));
    stage.add(quad(-10, 3, false), flatMaterial(0xBB0000, 0, 255));
    stage.job->maxDepth = depth;
    stage.trace();
    EXPECT_EQ(stage.centre(), depth % 2 ? 0xBB0000 : 0x0000AA) << "depth " << depth;
  }
}

TEST_F(RayTraceTest, TransparentFacesLetTheSceneBehindThrough) {
  {
    Stage stage;  // a clear square in front of a green one
    stage.add(quad(-1, 2), flatMaterial(0x808080, 0, 0, 255));
    stage.add(quad(1, 2), flatMaterial(0x00C000, 0));
    stage.trace();
    EXPECT_EQ(stage.centre(), 0x00C000);
    stage.job->maxDepth = 0;  // no transmitted ray: the clear square's own colour
    stage.trace();
    EXPECT_EQ(stage.centre(), 0x808080);
  }
  {
    // A clear closed cube: inside, the far side is seen from its back and
    // is passed, so the background shows.
    Stage stage;
    std::vector<vector3d> p;
    for (int i = 0; i < 8; i++) p.push_back({i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f});
    stage.add(traceMesh(p, {{4, 5, 7, 6}, {0, 2, 3, 1}, {1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}}),
              flatMaterial(0x808080, 0, 0, 255));
    stage.trace();
    EXPECT_EQ(stage.centre(), BACK);
  }
  // A clear square turned 80 degrees about the y (or x) axis, seen by a
  // camera turned 20 degrees the same way: the ray goes on from just behind
  // the square, which it must not meet again from in front.
  for (int axis : {0, 1}) {
    Stage stage;
    const float s = sinf(80 * M_PI / 180) * 5, c = cosf(80 * M_PI / 180) * 5, h = 5;
    std::vector<vector3d> corners = {{-c, -h, s}, {-c, h, s}, {c, h, -s}, {c, -h, -s}};
    if (axis == 1) corners = {{-h, -c, s}, {-h, c, -s}, {h, c, -s}, {h, -c, s}};
    stage.add(traceMesh(corners, {{0, 1, 2, 3}}), flatMaterial(0x808080, 0, 0, 255));
    const float across = sinf(20 * M_PI / 180), along = cosf(20 * M_PI / 180);
    stage.camera.direction.local = axis == 0 ? vector3d{across, 0, along} : vector3d{0, across, along};
    if (axis == 1) stage.camera.up.local = {0, along, -across};
    stage.trace();
    EXPECT_EQ(stage.centre(), BACK) << (axis == 0 ? "turned about y" : "turned about x");
    stage.job->maxDepth = 0;
    stage.trace();
    EXPECT_EQ(stage.centre(), 0x808080) << "the ray meets the square";
  }
}

// A square textured with a 2 x 2 map through its four corners: the centre
// of the square is the middle of the map, the mean of its four texels.
TEST_F(RayTraceTest, TexturesAreSampledBilinearlyWithoutChangingTheMaps) {
  rasterDef *image = newRaster(2, 2, 0);
  image->pixels[0] = 0xFF0000;
  image->pixels[1] = 0x00FF00;
  image->pixels[2] = 0x0000FF;
  image->pixels[3] = 0xFFFFFF;
  for (int type : {MIDMAP_RASTER, MIDMAP_CANVAS, MIDMAP_HIGHCOLOR}) {
    midmapDef *map = newMidmap(image, type);
    void *level0 = type == MIDMAP_RASTER   ? (void *)map->rasters[0]
                   : type == MIDMAP_CANVAS ? (void *)map->canvases[0]
                                           : (void *)map->highColorCanvases[0];
    rasterDef *texels = midmapToRaster(map);
    Stage stage;
    obj3dDef *o = stage.add(traceMesh({{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0}}, {{0, 1, 2, 3}}, {},
                                      {{0, 1}, {0, 0}, {1, 0}, {1, 1}}),
                            flatMaterial(0, 0));
    o->nbTextures = 1;
    o->textures = (midmapDef **)gMalloc((int)sizeof(midmapDef *));
    o->textures[0] = map;
    stage.light(pointLight(0, 0, -5, UNIT_LIGHT));
    stage.trace();
    int r = 0, g = 0, b = 0;
    for (int i = 0; i < 4; i++) {
      r += red(texels->pixels[i]);
      g += green(texels->pixels[i]);
      b += blue(texels->pixels[i]);
    }
    expectPixelNear(stage.centre(), r / 4, g / 4, b / 4, "map type " + std::to_string(type));
    EXPECT_EQ(map->type, type);
    void *after = type == MIDMAP_RASTER   ? (void *)map->rasters[0]
                  : type == MIDMAP_CANVAS ? (void *)map->canvases[0]
                                          : (void *)map->highColorCanvases[0];
    EXPECT_EQ(after, level0);

    // Positions far outside the map are held at its edge texels.
    for (int k = 0; k < 4; k++) o->faces[0].texturePos[k] = {-1000, 100000};
    stage.trace();
    expectPixelNear(stage.centre(), red(texels->pixels[2]), green(texels->pixels[2]), blue(texels->pixels[2]),
                    "clamped, map type " + std::to_string(type));
    freeRaster(texels);
    freeMidmap(map);
  }
  freeRaster(image);
}

TEST_F(RayTraceTest, StoppingThroughProgressLeavesTheRestOfTheImage) {
  Stage stage;
  stage.job->progress = [](rayTraceDef *) { return 0; };
  EXPECT_EQ(stage.trace(), 0);
  EXPECT_EQ(stage.pixel(0, 0), BACK);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      if (x || y) {
        ASSERT_EQ(stage.pixel(x, y), 0x123456) << x << "," << y;
      }
}

TEST_F(RayTraceTest, AFaceOfManyCornersIsTracedWhole) {
  const int n = 2000;
  std::vector<vector3d> p;
  std::vector<int> corners;
  for (int k = 0; k < n; k++) {
    double a = -2 * M_PI * k / n;  // clockwise seen from +z: facing -z
    p.push_back({float(cos(a)), float(sin(a)), 0});
    corners.push_back(k);
  }
  Stage stage;
  stage.add(traceMesh(p, {corners}), flatMaterial(0x306090, 0));
  stage.trace();
  EXPECT_EQ(stage.centre(), 0x306090);
  EXPECT_EQ(stage.pixel(0, 0), BACK);
}

// The search the hierarchy replaces: every face of every mesh whose sphere
// is met, in order, the nearest front face kept (the first among equals).
struct LinearHit {
  const face3dDef *face = nullptr;
  float t = 0;
};

bool linearFaceHit(const obj3dDef *o, const face3dDef *f, const rayDef &ray, float *t) {
  const vector3d &n = f->normal.local;
  float denom = vectorDot(&n, &ray.direction);
  if (!(denom < 0)) return false;
  *t = (f->D - vectorDot(&n, &ray.origin)) / denom;
  if (!(*t > 0)) return false;
  int au = 1, av = 2;
  if (fabsf(n.z) >= fabsf(n.x) && fabsf(n.z) >= fabsf(n.y))
    au = 0, av = 1;
  else if (fabsf(n.y) >= fabsf(n.x) && fabsf(n.y) >= fabsf(n.z))
    au = 0, av = 2;
  const float *o0 = &o->points[f->points[0]].local.x, *ro = &ray.origin.x, *rd = &ray.direction.x;
  float u = ro[au] + *t * rd[au] - o0[au], v = ro[av] + *t * rd[av] - o0[av];
  // A corner's coordinate on one axis, from the first corner.
  auto corner = [&](int k, int axis) { return (&o->points[f->points[k]].local.x)[axis] - o0[axis]; };
  float minU = 0, maxU = 0, minV = 0, maxV = 0;
  for (int k = 0; k < f->nbPoints; k++) {
    minU = fminf(minU, corner(k, au)), maxU = fmaxf(maxU, corner(k, au));
    minV = fminf(minV, corner(k, av)), maxV = fmaxf(maxV, corner(k, av));
  }
  if (u + 0.001f < minU || v + 0.001f < minV || u - 0.001f > maxU || v - 0.001f > maxV) return false;
  for (int k = 1; k + 1 < f->nbPoints; k++) {
    const float pu = corner(k, au), pv = corner(k, av), nu = corner(k + 1, au), nv = corner(k + 1, av);
    float det = pu * nv - pv * nu;
    if (det == 0) continue;
    float a = (u * nv - v * nu) / det, b = (pu * v - pv * u) / det;
    if (a >= -0.001f && b >= -0.001f && a + b <= 1.001f) return true;
  }
  return false;
}

bool linearSphereMet(const obj3dDef *o, const rayDef &ray) {
  for (int s = 0; s < o->nbSpheres; s++) {
    vector3d oc;
    vectorSub(&oc, &ray.origin, &o->sphereCentres[s].local);
    float b = 2 * vectorDot(&oc, &ray.direction);
    float disc = b * b - 4 * (vectorDot(&oc, &oc) - o->sphereRadii[s] * o->sphereRadii[s]);
    if (disc > 0 && (-b - sqrtf(disc) > 0 || -b + sqrtf(disc) > 0)) return true;
  }
  return false;
}

LinearHit linearNearest(const rayTraceDef *job, const rayDef &ray) {
  LinearHit best;
  for (int i = 0; i < job->nbObjects; i++) {
    const obj3dDef *o = job->objects[i];
    if (!linearSphereMet(o, ray)) continue;
    for (int f = 0; f < o->nbFaces; f++) {
      float t;
      if (linearFaceHit(o, &o->faces[f], ray, &t) && (!best.face || t < best.t)) {
        best.face = &o->faces[f];
        best.t = t;
      }
    }
  }
  return best;
}

TEST_F(RayTraceTest, TheHierarchyFindsWhatASearchOfEveryFaceFinds) {
  ShowScene scene(64, 48, 12, 12, 16, 9, 3, 2);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-1, 1);
  int hits = 0;
  for (int i = 0; i < 4000; i++) {
    rayDef ray;
    ray.origin = {4 * spread(random), 1.5f + 2 * spread(random), -6 + 2 * spread(random)};
    vector3d aim = {3 * spread(random), 1 + 1.5f * spread(random), 2 * spread(random)};
    vectorSub(&ray.direction, &aim, &ray.origin);
    vectorNorm(&ray.direction);
    rayHitDef hit;
    int found = rayNearestHit(scene.job, &ray, &hit);
    LinearHit expected = linearNearest(scene.job, ray);
    ASSERT_EQ(found != 0, expected.face != nullptr) << "ray " << i;
    if (!found) continue;
    hits++;
    ASSERT_EQ(hit.face, expected.face) << "ray " << i;
    ASSERT_EQ(hit.t, expected.t) << "ray " << i;
    // The shadow test agrees: an opaque face lies before the hit, or none.
    rayColorDef filter;
    EXPECT_EQ(rayShadowFilter(scene.job, &ray, hit.t * 0.999f, &filter), 1) << "ray " << i;
    EXPECT_EQ(rayShadowFilter(scene.job, &ray, hit.t * 1.001f, &filter), 0) << "ray " << i;
  }
  EXPECT_GT(hits, 2000);
  rayTraceRelease(scene.job);
}

// ImageMagick converts the picture to a PNG in `dir` and refuses a malformed
// one.
void savePng(const testsupport::TempDir &dir, const std::string &name, const rasterDef *r) {
  testsupport::Image image;
  image.width = r->width;
  image.height = r->height;
  for (int i = 0; i < r->width * r->height; i++) image.pixels.push_back((uint32_t)r->pixels[i]);
  std::string ppm = dir.file(name + ".ppm");
  ASSERT_TRUE(testsupport::writePpm(ppm, image));
  EXPECT_EQ(testsupport::run(testsupport::imageMagick() + " " + ppm + " " + dir.file(name + ".png")), 0);
}

// The show scene at 320 x 240 converted to a PNG, and a few pixels whose
// story is known from where their rays go.
TEST_F(RayTraceTest, TheShowSceneIsTracedWithShadowsAndAMirror) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  ShowScene scene(320, 240, 16, 16, 32, 16, 4, 2);
  EXPECT_EQ(rayTracing(scene.job), 240);
  testsupport::TempDir pictures;
  savePng(pictures, "raytrace-scene", scene.job->raster);
  EXPECT_EQ(scene.checker->type, MIDMAP_RASTER);

  // Walk the pixels: a mirror pixel whose reflection meets the ball shows
  // red; a floor pixel whose way to the first light is blocked by the ball
  // is darker than the same floor colour lit by both lights.
  const rasterDef *r = scene.job->raster;
  vector3d right;
  vectorCross(&right, &scene.camera.up.local, &scene.camera.direction.local);
  int redReflections = 0, mirrorBallPixels = 0, shadowed = 0, darker = 0;
  for (int y = 0; y < r->height; y += 3)
    for (int x = 0; x < r->width; x += 3) {
      rayDef ray;
      ray.origin = scene.camera.position.local;
      float c = (x - r->width / 2) / 320.0f, e = (r->height / 2 - y) / 320.0f;
      for (int a = 0; a < 3; a++)
        vectorPtr(&ray.direction, a)[0] = scene.job->focal * vectorVal(&scene.camera.direction.local, a) +
                                          c * vectorVal(&right, a) + e * vectorVal(&scene.camera.up.local, a);
      vectorNorm(&ray.direction);
      rayHitDef hit;
      if (!rayNearestHit(scene.job, &ray, &hit)) continue;
      int p = r->pixels[y * r->width + x];
      if (hit.object == scene.mirror) {
        rayDef bounce;
        vector3d n = hit.face->normal.local, d = ray.direction;
        vectorScale(&n, 2 * vectorDot(&d, &n));
        vectorSub(&bounce.direction, &d, &n);
        bounce.origin = hit.point;
        rayHitDef seen;
        if (rayNearestHit(scene.job, &bounce, &seen) && seen.object == scene.ball) {
          mirrorBallPixels++;
          redReflections += red(p) > green(p) && red(p) > blue(p);
        }
      } else if (hit.object == scene.floor) {
        rayDef toLight;
        toLight.origin = hit.point;
        vectorSub(&toLight.direction, &scene.lights[0].position.local, &hit.point);
        float dist = vectorLen(&toLight.direction);
        vectorNorm(&toLight.direction);
        toLight.origin.x += 0.001f * toLight.direction.x;
        toLight.origin.y += 0.001f * toLight.direction.y;
        toLight.origin.z += 0.001f * toLight.direction.z;
        rayColorDef filter;
        if (!rayShadowFilter(scene.job, &toLight, dist, &filter)) {
          shadowed++;
          darker += red(p) + green(p) + blue(p) < 3 * 150;
        }
      }
    }
  rayTraceRelease(scene.job);
  EXPECT_GT(mirrorBallPixels, 50);
  EXPECT_GT(redReflections, mirrorBallPixels * 9 / 10);
  EXPECT_GT(shadowed, 50);
  EXPECT_GT(darker, shadowed * 9 / 10);
}

}  // namespace
