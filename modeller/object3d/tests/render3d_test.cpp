// The render loops: culling, painter's order, the pools and lists, targets,
// the depth buffer, lights, the rasteriser choice and the timing file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "3dface.h"
#include "3dspeed.h"
#include "render3d_fixture.h"
#include "tempdir.h"
#include "zksys.h"

namespace {

// Faces reach these recorders instead of a rasteriser.
std::vector<face3dDef *> drawn;
void recordFace(face3dDef *face, obj3dDef *) { drawn.push_back(face); }

// An object of triangles whose corners all lie at the given view depths,
// already transformed and projected as drawObj3d expects.
obj3dDef *facesAtDepths(const std::vector<float> &depths) {
  std::vector<vector3d> points;
  std::vector<std::vector<int>> faces;
  for (size_t i = 0; i < depths.size(); i++) {
    int k = (int)points.size();
    points.insert(points.end(), {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    faces.push_back({k, k + 1, k + 2});
  }
  obj3dDef *o = meshOf(points, faces);
  for (size_t i = 0; i < depths.size(); i++) {
    for (int c = 0; c < 3; c++) o->points[3 * i + c].view.z = depths[i];
    o->faces[i].visible = 1;
    o->faces[i].drawFunc = recordFace;
  }
  return o;
}

// The painter's tree as first specified: equal depths go right, and the
// walk visits right, node, left. The reference for the sorted order.
std::vector<face3dDef *> treeOrder(const std::vector<std::pair<float, face3dDef *>> &records) {
  struct Node {
    float depth;
    int left = -1, right = -1;
  };
  std::vector<Node> nodes;
  for (const auto &r : records) {
    nodes.push_back({r.first});
    int n = (int)nodes.size() - 1;
    for (int at = 0; n > 0;) {
      int &next = r.first >= nodes[at].depth ? nodes[at].right : nodes[at].left;
      if (next < 0) {
        next = n;
        break;
      }
      at = next;
    }
  }
  std::vector<face3dDef *> order;
  std::vector<int> stack;
  for (int at = nodes.empty() ? -1 : 0; at >= 0 || !stack.empty();) {
    if (at >= 0) {
      stack.push_back(at);
      at = nodes[at].right;
    } else {
      at = stack.back();
      stack.pop_back();
      order.push_back(records[at].second);
      at = nodes[at].left;
    }
  }
  return order;
}

// Routes the canvas and raster flat modes to the recorder for a test.
struct PatchedTables {
  draw3dFaceFunc canvas = draw3dFaceFuncList[DRAW3D_FLAT];
  draw3dFaceFunc rgb = draw3dFaceFuncListRgb[DRAW3D_FLAT];
  PatchedTables() {
    draw3dFaceFuncList[DRAW3D_FLAT] = recordFace;
    draw3dFaceFuncListRgb[DRAW3D_FLAT] = recordFace;
    drawn.clear();
  }
  ~PatchedTables() {
    draw3dFaceFuncList[DRAW3D_FLAT] = canvas;
    draw3dFaceFuncListRgb[DRAW3D_FLAT] = rgb;
  }
};

class Render3dTest : public Renderer3dTest {
 protected:
  void SetUp() override {
    Renderer3dTest::SetUp();
    canvas = newCanvas(320, 200);
    raster = newRaster(320, 200, 0);
    drawn.clear();
  }
  void TearDown() override {
    freeCanvas(canvas);
    freeRaster(raster);
    Renderer3dTest::TearDown();
  }
  canvasDef *canvas;
  rasterDef *raster;
};

}  // namespace

TEST_F(Render3dTest, PainterDrawsEqualDepthsEarliestLast) {
  obj3dDef *o = facesAtDepths({5, 9, 5, 2, 5});
  listDef *list = nullptr;
  addElem(&list, o);
  drawObj3d(canvas, list);
  face3dDef *f = o->faces;
  EXPECT_EQ(drawn, (std::vector<face3dDef *>{&f[1], &f[4], &f[2], &f[0], &f[3]}));
  EXPECT_EQ(countDrawFace3d(), 5);
  EXPECT_EQ(time3d.nbPolygons, 5);
  freeList(&list);
  freeObj3d(o);
}

TEST_F(Render3dTest, SortedOrderEqualsTheTreeWalkAcrossPoolGrowth) {
  // 1500 faces over three objects, depths from a small set so that ties
  // abound (and -0 ties with 0); the pool grows twice past 512.
  std::mt19937 random(7);
  std::vector<obj3dDef *> objects;
  std::vector<std::pair<float, face3dDef *>> records;
  listDef *list = nullptr;
  for (int k = 0; k < 3; k++) {
    std::vector<float> depths;
    for (int i = 0; i < 500; i++) depths.push_back((float)(random() % 40) * 0.25f - (i % 7 == 0 ? 0 : 2));
    depths[3] = -0.0f;
    depths[4] = 0.0f;
    obj3dDef *o = facesAtDepths(depths);
    o->faces[10].visible = 0;  // not drawn, not in the order
    for (int i = 0; i < 500; i++)
      if (i != 10) records.push_back({depths[i], &o->faces[i]});
    objects.push_back(o);
    addElemAtEnd(&list, o);
  }
  drawObj3d(canvas, list);
  EXPECT_EQ(lib3d.maxDrawFaces, 1536);
  EXPECT_EQ(drawn, treeOrder(records));
  freeList(&list);
  for (obj3dDef *o : objects) freeObj3d(o);
}

TEST_F(Render3dTest, ThePoolGrowsWhenItsLastRecordIsFilled) {
  // 511 faces leave the pool of 512 as it is; filling the 512th record
  // grows it by 512.
  for (auto [faces, pool] : {std::pair{511, 512}, {512, 1024}}) {
    obj3dDef *o = facesAtDepths(std::vector<float>((size_t)faces, 3.0f));
    listDef *list = nullptr;
    addElem(&list, o);
    drawObj3d(canvas, list);
    EXPECT_EQ((int)drawn.size(), faces);
    EXPECT_EQ(lib3d.maxDrawFaces, pool) << faces;
    drawn.clear();
    freeList(&list);
    freeObj3d(o);
  }
}

TEST_F(Render3dTest, CanvasLoopOrdersFacesAndSkipsHiddenOnes) {
  PatchedTables tables;
  lib3dSetCanvas(canvas);
  obj3dDef *cube = makeCube(1);
  cube->faces[0].hidden = 1;
  matrix3d m;
  matrixSetUnit(&m);
  makeRotateMatrix(&m, 30, 20, 0);
  m.m[2][3] = 10;
  lib3dAddObject(cube, &m);
  EXPECT_EQ(lib3dProcess(), 1);
  ASSERT_FALSE(drawn.empty());
  float last = 1e9;
  for (face3dDef *f : drawn) {
    EXPECT_TRUE(f->visible);
    EXPECT_NE(f, &cube->faces[0]);
    float depth = zsortFace3d(f, cube->points);
    EXPECT_LE(depth, last);
    last = depth;
  }
  int visible = 0;
  for (int i = 1; i < 6; i++) visible += cube->faces[i].visible;
  EXPECT_EQ((int)drawn.size(), visible);
  EXPECT_EQ(lib3d.nbObjects, 0);
  // Nothing added since: nothing drawn.
  drawn.clear();
  EXPECT_EQ(lib3dProcess(), 0);
  EXPECT_TRUE(drawn.empty());
  // An object in sight with every face hidden leaves nothing to draw: 0.
  for (int i = 0; i < 6; i++) cube->faces[i].hidden = 1;
  lib3dAddObject(cube, &m);
  EXPECT_EQ(lib3dProcess(), 0);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(lib3d.nbObjects, 0);
  freeObj3d(cube);
}

TEST_F(Render3dTest, SphereCulling) {
  PatchedTables tables;
  lib3dSetRaster(raster);
  struct Case {
    const char *name;
    vector3d at;
    int spheres;
    int counted;
    vector3d last = {0, 0, 0};  // the third sphere's centre, of three
    float radius = 0;           // 0: the cube's own
  } cases[] = {
      // With several spheres the last one decides.
      {"the last of three off the screen", {0, 0, 10}, 3, 0, {-100, 0, 0}},
      {"the last of three on it", {-100, 0, 10}, 3, 1, {100, 0, 0}},
      {"the last of three at depth 0", {-100, 0, 10}, 3, 1, {100, 0, -10}},
      // A count past the three a mesh holds tests those three.
      {"four counted, the last of three off the screen", {0, 0, 10}, 4, 0, {-100, 0, 0}},
      // At depth 256 a unit goes to a pixel: a sphere of radius 2 a pixel
      // and a half above the top row still reaches it.
      {"just above the top", {0, 101.5f, 256}, 1, 1, {0, 0, 0}, 2},
      // and a sphere of radius 0.5 just reaching each edge
      {"touching the left edge", {-160.5f, 0, 256}, 1, 1, {0, 0, 0}, 0.5f},
      {"touching the right edge", {159.5f, 0, 256}, 1, 1, {0, 0, 0}, 0.5f},
      {"touching the top edge", {0, 100.5f, 256}, 1, 1, {0, 0, 0}, 0.5f},
      {"touching the bottom edge", {0, -99.5f, 256}, 1, 1, {0, 0, 0}, 0.5f},
      // its far side exactly at the fog's end: 1280 deep, 256 across
      {"reaching the fog's end", {0, 0, 1280}, 1, 1, {0, 0, 0}, 1280},
      // behind the camera, its projected radius -1 reaches a depth of 1
      {"behind, reaching the near limit", {0, 0, -2}, 1, 1, {0, 0, 0}, 0.0078125f},
      {"in front", {0, 0, 10}, 1, 1},
      {"left of the screen", {-100, 0, 10}, 1, 0},  // sx + r < 0
      {"right of the screen", {100, 0, 10}, 1, 0},
      {"above", {0, 100, 10}, 1, 0},
      {"below", {0, -100, 10}, 1, 0},
      {"beyond the fog", {0, 0, 2000}, 1, 0},
      {"centre at depth 0", {0, 0, 0}, 1, 1},
      // Behind the camera the projected radius is negative, so len + r < 1.
      {"behind the camera", {0, 0, -10}, 1, 0},
      // Reaching past the near plane: the large projected radius keeps it.
      {"against the near limit", {0, 0, 0.5f}, 1, 1},
      {"no sphere", {-100, 0, 10}, 0, 1},
  };
  for (const Case &c : cases) {
    obj3dDef *cube = makeCube(1);
    cube->nbSpheres = c.spheres;
    cube->sphereCentres[0].local = cube->sphereCentres[1].local = {0, 0, 0};
    cube->sphereCentres[2].local = c.last;
    if (c.radius) cube->sphereRadii[0] = c.radius;
    cube->sphereRadii[1] = cube->sphereRadii[2] = cube->sphereRadii[0];
    for (int i = 0; i < cube->nbPoints; i++) cube->points[i].view = {-7, -7, -7};
    matrix3d m = translation(c.at.x, c.at.y, c.at.z);
    lib3dAddObject(cube, &m);
    EXPECT_EQ(lib3dProcessRgb(), c.counted) << c.name;
    // A culled object is not even transformed.
    EXPECT_EQ(cube->points[0].view.x == -7, c.counted == 0) << c.name;
    freeObj3d(cube);
  }

  // The isometric view scales by 5 without dividing by the depth: a
  // sphere is kept up to the screen's edge and to the fog's end.
  const struct {
    vector3d at;
    float radius;
    int counted;
  } iso[] = {{{-34, 0, 10}, 2, 1},    {{-34.5f, 0, 10}, 2, 0},    {{33.5f, 0, 10}, 2, 1}, {{34.5f, 0, 10}, 2, 0},
             {{0, 21, 10}, 1, 1},     {{0, 21.5f, 10}, 1, 0},     {{32, 0, 10}, 0.2f, 1}, {{32.2f, 0, 10}, 0.2f, 0},
             {{0, -20, 10}, 0.2f, 1}, {{0, -20.2f, 10}, 0.2f, 0}, {{0, 0, 1025}, 1, 1},   {{0, 0, 1025.5f}, 1, 0}};
  for (const auto &c : iso) {
    SCOPED_TRACE(std::to_string(c.at.x) + ", " + std::to_string(c.at.y) + ", " + std::to_string(c.at.z));
    obj3dDef *cube = makeCube(1);
    cube->sphereCentres[0].local = {0, 0, 0};
    cube->sphereRadii[0] = c.radius;
    matrix3d m = translation(c.at.x, c.at.y, c.at.z);
    lib3dAddObject(cube, &m);
    EXPECT_EQ(lib3dProcessBorderRgb(0, 0, 1), c.counted);
    freeObj3d(cube);
  }
}

TEST_F(Render3dTest, ObjectLightAndPoolArraysGrow) {
  obj3dDef *cube = makeCube(1);
  for (int i = 0; i < 33; i++) lib3dAddObject(cube, &matrixUnit);
  EXPECT_EQ(lib3d.maxObjects, 64);
  EXPECT_EQ(lib3d.nbObjects, 33);
  lib3dAddObject(nullptr, &matrixUnit);
  EXPECT_EQ(lib3d.nbObjects, 33);
  light3dDef light = *lib3dCameraLight();
  for (int i = 0; i < 9; i++) lib3dAddLight(&light);
  EXPECT_EQ(lib3d.maxLights, 16);
  lib3dRemoveObjects();
  lib3dRemoveLights();
  EXPECT_EQ(lib3d.nbObjects + lib3d.nbLights, 0);
  EXPECT_EQ(lib3d.maxDrawFaces, 512);
  EXPECT_EQ(obj3dAllocDrawFace(), lib3d.drawFaces);
  EXPECT_EQ(lib3d.maxDrawFaces, 1024);
  freeObj3d(cube);
}

TEST_F(Render3dTest, TargetsSetCentreBoundsAndBuffers) {
  lib3dSetCanvas(canvas);
  EXPECT_EQ(lib3d.centerX, 160);
  EXPECT_EQ(lib3d.maxY, 199);
  rasterDef *tall = newRaster(7, 2000, 0);
  lib3dSetRaster(tall);
  EXPECT_EQ(lib3d.centerX, 3);
  EXPECT_EQ(lib3d.centerY, 1000);
  EXPECT_EQ(lib3d.maxX, 6);
  EXPECT_GE(lib3d.maxEdges, 2000);  // taller than any fixed table
  EXPECT_EQ(lib3d.zBufferSize, 14000);
  lib3dSetRaster(raster);
  EXPECT_EQ(lib3d.zBufferSize, 64000);
  EXPECT_EQ(lib3d.zBufferMax, 64000);
  lib3dSetRaster(nullptr);
  EXPECT_EQ(lib3d.centerX, 0);
  EXPECT_EQ(lib3d.maxY, 0);
  EXPECT_EQ(lib3dGetCanvas(), canvas);
  freeRaster(tall);
}

TEST_F(Render3dTest, DepthBufferClearedToFogEnd) {
  lib3dSetRaster(raster);
  EXPECT_EQ(lib3dProcessRgb(), 0);
  for (int i = 0; i < 64000; i++) ASSERT_EQ(lib3d.zBuffer[i], 1024 * 4096) << i;
  // The border mode leaves the buffer as it was.
  lib3d.zBuffer[5] = 17;
  lib3dProcessBorderRgb(1, 2, 0);
  EXPECT_EQ(lib3d.zBuffer[5], 17);
  // Far fog is held where x 4096 still fits an int.
  lib3dSetFog(1e9f, 1e9f);
  lib3dProcessFlatRgb();
  EXPECT_EQ(lib3d.zBuffer[5], (int)(LIB3D_MAX_DEPTH * 4096));
}

TEST_F(Render3dTest, LightsGoToViewSpaceAndAWhiteLightStandsInForNone) {
  PatchedTables tables;
  lib3dSetRaster(raster);
  obj3dDef *cube = makeCube(1);
  matrix3d m = translation(0, 0, 10);
  lib3dAddObject(cube, &m);
  lib3dProcessRgb();
  light3dDef *camera = lib3dCameraLight();
  EXPECT_EQ(cube->light, camera);
  EXPECT_EQ(camera->intensity, 1);
  EXPECT_EQ(camera->red + camera->green + camera->blue, 765);
  EXPECT_LT(cube->lightDir.view.z, -0.99);  // towards the camera

  light3dDef light = *camera;
  light.position.local = {0, 10, 0};
  light.spot = 1;
  light.direction.local = {0, -1, 0};
  lib3dAddLight(&light);
  matrix3d view = translation(0, 0, 5);
  lib3dSetWorldToView(&view);
  lib3dAddObject(cube, &matrixUnit);
  lib3dProcessRgb();
  EXPECT_EQ(cube->light, &lib3d.lights[0]);
  EXPECT_FLOAT_EQ(lib3d.lights[0].position.view.z, 5);
  EXPECT_FLOAT_EQ(lib3d.lights[0].position.view.y, 10);
  EXPECT_FLOAT_EQ(lib3d.lights[0].direction.view.y, -1);  // no translation
  EXPECT_FLOAT_EQ(lib3d.lights[0].direction.view.z, 0);
  freeObj3d(cube);
}

TEST_F(Render3dTest, RasteriserChoice) {
  rawMaterialDef plain = defaultMat, unshaded = defaultMat;
  unshaded.noShading = 1;
  int normals[3] = {0, 0, 0};
  texturePosDef uv[3] = {};
  struct Case {
    rawMaterialDef *material;
    int *normals;
    int texture;
    texturePosDef *pos;
    int mode;
  } cases[] = {
      {&plain, nullptr, -1, nullptr, 1}, {&plain, normals, -1, nullptr, 2}, {&unshaded, normals, -1, nullptr, 0},
      {&plain, nullptr, 0, uv, 4},       {&plain, normals, 0, uv, 5},       {&unshaded, nullptr, 0, uv, 3},
      {&plain, nullptr, 0, nullptr, 1},  // a texture without positions is none
  };
  for (const Case &c : cases) {
    face3dDef face = {};
    face.material = c.material;
    face.normals = c.normals;
    face.texture = c.texture;
    face.texturePos = c.pos;
    EXPECT_EQ(face3dChooseDrawFunc(&face, 1), draw3dFaceFuncList[c.mode]) << c.mode;
    EXPECT_EQ(face3dChooseDrawFunc(&face, 4), draw3dFaceFuncListRgb[c.mode]) << c.mode;
  }
}

TEST_F(Render3dTest, SwitchingTablesKeepsTheMode) {
  obj3dDef *o = facesAtDepths({1, 1, 1, 1, 1});
  o->faces[0].drawFunc = draw3dFacePhong;
  o->faces[1].drawFunc = draw3dFaceTexture;
  o->faces[2].drawFunc = draw3dFaceEdge;     // mode 9: smooth on the raster
  o->faces[3].drawFunc = recordFace;         // unknown: flat
  o->faces[4].drawFunc = draw3dFaceFlatRgb;  // already of the raster
  obj3dSwitchDrawFuncs(o, 4);
  EXPECT_EQ(o->faces[0].drawFunc, draw3dFacePhongRgb);
  EXPECT_EQ(o->faces[1].drawFunc, draw3dFaceTextureRgb);
  EXPECT_EQ(o->faces[2].drawFunc, draw3dFacePhongRgb);
  EXPECT_EQ(o->faces[3].drawFunc, draw3dFaceFlatRgb);
  EXPECT_EQ(o->faces[4].drawFunc, draw3dFaceFlatRgb);
  obj3dSwitchDrawFuncs(o, 1);
  EXPECT_EQ(o->faces[0].drawFunc, draw3dFacePhong);
  EXPECT_EQ(o->faces[1].drawFunc, draw3dFaceTexture);
  EXPECT_EQ(o->faces[2].drawFunc, draw3dFacePhong);  // first match
  EXPECT_EQ(o->faces[4].drawFunc, draw3dFaceFlat);
  obj3dSetDrawFuncs(o, 4);
  for (int i = 0; i < 5; i++) EXPECT_EQ(o->faces[i].drawFunc, draw3dFaceFlatRgb);
  freeObj3d(o);
}

TEST_F(Render3dTest, TimingFileIsAppended) {
  testsupport::TempDir dir;
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  time3dInit();
  time3d.nbPolygons = 12;
  time3d.clipping = 3;
  time3d.totalDraw = 40;
  EXPECT_EQ(write3dTime("setp: 20 deg., dis: 7.5"), 1);
  EXPECT_EQ(write3dTime("second"), 1);
  std::string text = testsupport::readFile(dir.file("3dtime.txt"));
  ASSERT_EQ(chdir(old), 0);
  std::istringstream lines(text);
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  ASSERT_EQ(all.size(), 30u);
  // "time3d :  date: " and the classic 24-character date.
  ASSERT_EQ(all[0].rfind("time3d :  date: ", 0), 0u);
  EXPECT_EQ(all[0].size(), 16u + 24u);
  EXPECT_EQ(all[1], "");
  EXPECT_EQ(all[2], "  setp: 20 deg., dis: 7.5");
  EXPECT_EQ(all[3], "  Nb. Polygons : 12");
  EXPECT_EQ(all[4], "  Transform time : 0");
  EXPECT_EQ(all[7], "  Clip time : 3");
  EXPECT_EQ(all[12], "  Total draw time : 40");
  EXPECT_EQ(all[13], "");
  EXPECT_EQ(all[14], "");
  EXPECT_EQ(all[17], "  second");
  // Intervals are taken across the clock's wrap.
  EXPECT_GE(time3dSince((int)((unsigned)getTime() - 5u)), 5);
  EXPECT_LE(time3dSince((int)((unsigned)getTime() - 5u)), 6);
}

TEST_F(Render3dTest, TimingRecordGoesNeitherThroughALinkNorIntoAFifo) {
  testsupport::TempDir dir;
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  testsupport::writeFile(dir.file("other"), "not ours");
  ASSERT_EQ(symlink(dir.file("other").c_str(), "3dtime.txt"), 0);
  EXPECT_EQ(write3dTime("through a link"), 0);
  EXPECT_EQ(testsupport::readFile(dir.file("other")), "not ours");
  ASSERT_EQ(unlink("3dtime.txt"), 0);
  // With a reader waiting, opening the FIFO would succeed: only the check
  // of what lies at the name refuses it.
  ASSERT_EQ(mkfifo("3dtime.txt", 0600), 0);
  const int reader = open("3dtime.txt", O_RDONLY | O_NONBLOCK);
  EXPECT_EQ(write3dTime("into a fifo"), 0);
  char byte;
  EXPECT_LE(read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
  close(reader);
  ASSERT_EQ(chdir(old), 0);
}

TEST_F(Render3dTest, SpeedTestRendersEveryAngleAndRecords) {
  testsupport::TempDir dir;
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  obj3dDef *cube = makeCube(1);
  listDef *meshes = nullptr;
  addElem(&meshes, cube);
  struct Count {
    int frames = 0, stopAt = 0;
  };
  auto onFrame = [](int frame, void *data) {
    Count *c = (Count *)data;
    c->frames = frame;
    return c->stopAt == 0 || frame < c->stopAt ? 1 : 0;
  };
  struct Case {
    int steps, bits, stopAt, frames, angle, recorded;
  } cases[] = {
      {0, 32, 0, 1, 360, 1},   // below 1 step counts as 1: one frame
      {2, 8, 0, 4, 180, 1},    // a 0; b 0, 180; c 0, 180
      {3, 32, 5, 5, 120, 0},   // cancelled at the fifth frame: no record
      {1000, 32, 3, 3, 1, 0},  // step 1 degree, cancelled at once
  };
  for (const Case &c : cases) {
    Count count;
    count.stopAt = c.stopAt;
    speed3dResultDef r = speedTest3d(meshes, nullptr, c.steps, c.bits, 6, 43, onFrame, &count);
    EXPECT_EQ(r.frames, c.frames) << c.steps;
    EXPECT_EQ(count.frames, c.frames) << c.steps;
    EXPECT_EQ(r.angleStep, c.angle) << c.steps;
    EXPECT_EQ(r.recorded, c.recorded) << c.steps;
  }
  EXPECT_EQ(lib3d.canvas, nullptr);
  EXPECT_EQ(lib3d.raster, nullptr);
  std::string text = testsupport::readFile(dir.file("3dtime.txt"));
  ASSERT_EQ(chdir(old), 0);
  EXPECT_NE(text.find("  setp: 360 deg., dis: 6\n"), std::string::npos);
  EXPECT_NE(text.find("  setp: 180 deg., dis: 6\n"), std::string::npos);
  EXPECT_EQ(text.find("120 deg."), std::string::npos);
  freeList(&meshes);
  freeObj3d(cube);
}
