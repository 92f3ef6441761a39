// A cube and a sphere under one light rendered in every mode into a canvas
// and a raster, with exact checks where the renderer fixes the result, and
// each render converted to PNG by ImageMagick in a temporary folder of the
// test's own (removed at the end, so runs side by side never meet).
#include <stdio.h>

#include "3dface.h"
#include "3dillum.h"
#include "3dproject.h"
#include "midmap.h"
#include "peer.h"
#include "pnm.h"
#include "raster_image.h"
#include "render3d_fixture.h"
#include "tempdir.h"

namespace {

const int W = 256, H = 192;
const int CANVAS_BACK = 43;
const int RASTER_BACK = 0x102030;

// Every face of the object gets the texture at index, the corners walking
// round a square of size texels.
void giveTexture(obj3dDef *o, int index, int size) {
  for (int f = 0; f < o->nbFaces; f++) {
    face3dDef *face = &o->faces[f];
    face->texture = index;
    face->texturePos = (texturePosDef *)gMalloc(face->nbPoints * (int)sizeof(texturePosDef));
    static const int square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < face->nbPoints; k++) face->texturePos[k] = {square[k % 4][0] * size, square[k % 4][1] * size};
  }
}

class Scene3dTest : public Renderer3dTest {
 protected:
  void SetUp() override {
    Renderer3dTest::SetUp();
    canvas = newCanvas(W, H);
    raster = newRaster(W, H, RASTER_BACK);
    rasterDef *checker = newRaster(64, 64, 0);
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++) checker->pixels[y * 64 + x] = ((x / 8 + y / 8) & 1) ? 0xF0E0C0 : 0x3050A0;
    checker->pixels[0] = -1;  // one texel without colour, for transparency
    colourMap = newMidmap(checker, MIDMAP_RASTER);
    bumpMap = newMidmap(checker, MIDMAP_CANVAS);
    midmapToBumpmap(bumpMap);
    freeRaster(checker);

    cubeMat = defaultMat;
    cubeMat.ambientColor[0] = cubeMat.ambientColor[1] = cubeMat.ambientColor[2] = 20;
    cubeMat.diffuseColor[0] = 220, cubeMat.diffuseColor[1] = 120, cubeMat.diffuseColor[2] = 40;
    cubeMat.shininess = 40;
    sphereMat = cubeMat;
    sphereMat.diffuseColor[0] = 60, sphereMat.diffuseColor[1] = 140, sphereMat.diffuseColor[2] = 230;

    light = *lib3dCameraLight();
    light.position.local = {-30, 30, -20};
    makeRotateMatrix(&cubeAt, 30, 25, 10);
    cubeAt.m[0][3] = -2.6f;
    cubeAt.m[2][3] = 12;
    sphereAt = translation(2.6f, 0, 12);
  }
  void TearDown() override {
    freeMidmap(colourMap);
    freeMidmap(bumpMap);
    freeCanvas(canvas);
    freeRaster(raster);
    Renderer3dTest::TearDown();
  }

  // The two objects, smooth (vertex normals) or flat, textured or not.
  struct Scene {
    obj3dDef *cube = nullptr, *sphere = nullptr;
    ~Scene() {
      freeObj3d(cube);
      freeObj3d(sphere);
    }
  };
  void build(Scene &s, bool smooth, bool textured, bool noShading = false) {
    s.cube = makeCube(1.6f);
    s.sphere = makeSphere(2, 24, 12);
    for (obj3dDef *o : {s.cube, s.sphere}) {
      if (smooth) {
        initSegObj3d(o, nullptr);
        phongObj3d(o, 100);
      }
      initSegObj3d(o, nullptr);
      o->nbTextures = 2;
      o->textures = (midmapDef **)gMalloc(2 * (int)sizeof(midmapDef *));
      o->textures[0] = colourMap;
      o->textures[1] = bumpMap;
      if (textured) giveTexture(o, 0, 64);
      rawMaterialDef *m = o == s.cube ? &cubeMat : &sphereMat;
      m->noShading = noShading;
      for (int f = 0; f < o->nbFaces; f++) {
        o->faces[f].material = m;
        o->faces[f].color = o == s.cube ? 210 : 35;
      }
    }
  }
  void addScene(Scene &s) {
    lib3dRemoveLights();
    lib3dAddLight(&light);
    lib3dAddObject(s.cube, &cubeAt);
    lib3dAddObject(s.sphere, &sphereAt);
  }
  // Transforms and projects the scene by hand, as drawObj3d expects.
  void project(Scene &s) {
    light3dDef *l = lib3dCameraLight();
    *l = light;
    l->position.view = l->position.local;
    object3dToView(s.cube, &cubeAt);
    projectObject3d(s.cube, l);
    object3dToView(s.sphere, &sphereAt);
    projectObject3d(s.sphere, l);
  }
  void clearTargets() {
    memset(canvas->pixels, CANVAS_BACK, W * H);
    fillRaster(raster, RASTER_BACK);
  }
  // Pixels changed inside the objects' screen area, none in the corners.
  void expectDrawn(const std::string &name, bool onCanvas, int least = 500) {
    int changed = 0;
    for (int y = 40; y < 150; y++)
      for (int x = 20; x < 240; x++)
        changed += onCanvas ? canvas->lines[y][x] != CANVAS_BACK : raster->pixels[y * W + x] != RASTER_BACK;
    EXPECT_GT(changed, least) << name;
    for (int y : {0, H - 1})
      for (int x : {0, W - 1}) {
        if (onCanvas)
          EXPECT_EQ(canvas->lines[y][x], CANVAS_BACK) << name;
        else
          EXPECT_EQ(raster->pixels[y * W + x], RASTER_BACK) << name;
      }
  }
  void saveCanvas(const std::string &name) {
    rasterDef *r = canvasToRaster(canvas);
    savePng(pictures, name, r);
    freeRaster(r);
  }

  canvasDef *canvas;
  rasterDef *raster;
  midmapDef *colourMap, *bumpMap;
  rawMaterialDef cubeMat, sphereMat;
  light3dDef light;
  matrix3d cubeAt, sphereAt;
  testsupport::TempDir pictures;
};

}  // namespace

TEST_F(Scene3dTest, EveryCanvasMode) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  for (int mode = 0; mode < DRAW3D_FACE_MODES; mode++) {
    Scene s;
    build(s, true, true);
    for (obj3dDef *o : {s.cube, s.sphere})
      for (int f = 0; f < o->nbFaces; f++) {
        o->faces[f].drawFunc = draw3dFaceFuncList[mode];
        if (mode == DRAW3D_BUMP) o->faces[f].texture = 1;
      }
    if (mode == DRAW3D_TRANSPARENT_TEXTURE) midmapSetType(colourMap, MIDMAP_CANVAS);
    clearTargets();
    project(s);
    listDef *list = nullptr;
    addElemAtEnd(&list, s.cube);
    addElemAtEnd(&list, s.sphere);
    drawObj3d(canvas, list);
    freeList(&list);
    std::string name = std::string("canvas-") + draw3dFaceFuncNameList[mode];
    expectDrawn(name, true, mode == DRAW3D_POINT ? 100 : 500);  // points: one pixel per vertex
    saveCanvas(name);
  }
}

TEST_F(Scene3dTest, CanvasRenderModes) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  lib3dSetCanvas(canvas);
  struct Case {
    const char *name;
    bool smooth, textured;
  } cases[] = {{"canvas-process-flat", false, false},
               {"canvas-process-phong", true, false},
               {"canvas-process-texture", true, true},
               {"canvas-processflat", true, true},
               {"canvas-processborder", false, false}};
  for (const Case &c : cases) {
    Scene s;
    build(s, c.smooth, c.textured);
    clearTargets();
    addScene(s);
    std::string name = c.name;
    int count = name == "canvas-processflat"     ? lib3dProcessFlat()
                : name == "canvas-processborder" ? lib3dProcessBorder(0, 0, 0)
                                                 : lib3dProcess();
    EXPECT_EQ(count, 2) << name;
    expectDrawn(name, true);
    saveCanvas(name);
  }
}

TEST_F(Scene3dTest, EveryRasterMode) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  lib3dSetRaster(raster);
  // Modes 0 to 5 as the render loop chooses them from the faces.
  struct Case {
    const char *name;
    bool smooth, textured, noShading;
  } cases[] = {{"raster-noshading", false, false, true},   {"raster-flat", false, false, false},
               {"raster-phong", true, false, false},       {"raster-texture", false, true, true},
               {"raster-textureflat", false, true, false}, {"raster-texturephong", true, true, false}};
  for (const Case &c : cases) {
    Scene s;
    build(s, c.smooth, c.textured, c.noShading);
    clearTargets();
    addScene(s);
    EXPECT_EQ(lib3dProcessRgb(), 2) << c.name;
    expectDrawn(c.name, false);
    savePng(pictures, c.name, raster);
  }
  // The raster table's other modes, drawn face by face.
  for (int mode = DRAW3D_TRANSPARENT_TEXTURE; mode < DRAW3D_FACE_MODES; mode++) {
    Scene s;
    build(s, true, true);
    clearTargets();
    lib3dProcessRgb();  // clears the depth buffer
    project(s);
    for (obj3dDef *o : {s.cube, s.sphere})
      for (int f = 0; f < o->nbFaces; f++)
        if (o->faces[f].visible) draw3dFaceFuncListRgb[mode](&o->faces[f], o);
    std::string name = std::string("raster-mode-") + draw3dFaceFuncNameList[mode];
    expectDrawn(name, false);
    savePng(pictures, name, raster);
  }
  struct Special {
    const char *name;
    int (*render)();
  } specials[] = {{"raster-processflat", [] { return lib3dProcessFlatRgb(); }},
                  {"raster-processborder", [] { return lib3dProcessBorderRgb(0x404040, 0xFFFF00, 0); }},
                  {"raster-processborder-iso", [] { return lib3dProcessBorderRgb(0x404040, 0xFFFF00, 1); }},
                  {"raster-processcartoon", [] { return lib3dProcessCartoonRgb(0x000000); }}};
  for (const Special &c : specials) {
    Scene s;
    build(s, true, false);
    clearTargets();
    addScene(s);
    EXPECT_EQ(c.render(), 2) << c.name;
    expectDrawn(c.name, false);
    savePng(pictures, c.name, raster);
  }
}

// A cube face-on at the centre: the flat colour and depth are exact.
TEST_F(Scene3dTest, FlatRasterFaceIsExact) {
  lib3dSetRaster(raster);
  obj3dDef *cube = makeCube(1);
  cube->sphereCentres[0].local = {0, 0, 0};
  rawMaterialDef m = defaultMat;
  m.ambientColor[0] = m.ambientColor[1] = m.ambientColor[2] = 10;
  m.diffuseColor[0] = m.diffuseColor[1] = m.diffuseColor[2] = 100;
  m.specularColor[0] = m.specularColor[1] = m.specularColor[2] = 0;
  for (int f = 0; f < 6; f++) cube->faces[f].material = &m;
  matrix3d at = translation(0, 0, 10);
  lib3dAddObject(cube, &at);  // no light: the white light at the camera
  EXPECT_EQ(lib3dProcessFlatRgb(), 1);
  // N = L = (0, 0, -1): diffuse 255; R = (65280 (10 + (100 x 255 >> 8))) >> 16.
  int c = (65280 * (10 + ((100 * 255) >> 8))) >> 16;
  EXPECT_EQ(raster->pixels[96 * W + 128], c << 16 | c << 8 | c);
  EXPECT_EQ(lib3d.zBuffer[96 * W + 128], 9 * 4096);
  // The front face spans fov / 9 = 28.4 pixels each side of the centre.
  EXPECT_EQ(raster->pixels[96 * W + 128 + 35], RASTER_BACK);
  EXPECT_EQ(lib3d.zBuffer[96 * W + 128 + 35], 1024 * 4096);
  freeObj3d(cube);
}

// Two cubes overlapping on screen, the near one added first: the canvas
// painter and the raster depth buffer both show the near one in front.
TEST_F(Scene3dTest, NearObjectInFrontOnBothTargets) {
  obj3dDef *nearCube = makeCube(1), *farCube = makeCube(3);
  rawMaterialDef red = defaultMat, blue = defaultMat;
  red.diffuseColor[1] = red.diffuseColor[2] = 0;
  blue.diffuseColor[0] = blue.diffuseColor[1] = 0;
  for (int f = 0; f < 6; f++) {
    nearCube->faces[f].color = 180;
    nearCube->faces[f].material = &red;
    farCube->faces[f].color = 5;
    farCube->faces[f].material = &blue;
  }
  matrix3d nearAt = translation(0, 0, 8), farAt = translation(0, 0, 20);
  lib3dSetCanvas(canvas);
  clearTargets();
  lib3dAddObject(nearCube, &nearAt);
  lib3dAddObject(farCube, &farAt);
  lib3dProcessBorder(0, 0, 0);  // fills faces with their own colour
  EXPECT_EQ(canvas->lines[96][128], 180);
  EXPECT_EQ(canvas->lines[96][128 + 40], 5);  // beside the near cube
  lib3dSetRaster(raster);
  lib3dAddObject(nearCube, &nearAt);
  lib3dAddObject(farCube, &farAt);
  lib3dProcessFlatRgb();
  int centre = raster->pixels[96 * W + 128], beside = raster->pixels[96 * W + 128 + 40];
  EXPECT_GT((centre >> 16) & 255, centre & 255);
  EXPECT_GT(beside & 255, (beside >> 16) & 255);
  freeObj3d(nearCube);
  freeObj3d(farCube);
}

// Face-on, only the front face is visible: its four edges are silhouettes,
// nothing is drawn inside.
TEST_F(Scene3dTest, CartoonSilhouettesOutlineTheVisibleFaces) {
  lib3dSetRaster(raster);
  obj3dDef *cube = makeCube(1);
  initSegObj3d(cube, nullptr);
  matrix3d at = translation(0, 0, 10);
  lib3dAddObject(cube, &at);
  clearTargets();
  lib3dProcessCartoonRgb(0xFF00FF);
  int outline = 0, inside = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      if (raster->pixels[y * W + x] == 0xFF00FF) {
        // On the front square's outline, 256 / 9 = 28.4 pixels from the centre.
        bool onEdge =
            (abs(abs(x - 128) - 28) <= 1 && abs(y - 96) <= 29) || (abs(abs(y - 96) - 28) <= 1 && abs(x - 128) <= 29);
        (onEdge ? outline : inside)++;
      }
  EXPECT_GT(outline, 4 * 50);
  EXPECT_EQ(inside, 0);
  freeObj3d(cube);

  // A lone square's edges are border edges: outlined while the square
  // faces the camera, not once it is turned away.
  for (bool facing : {true, false}) {
    SCOPED_TRACE(facing);
    obj3dDef *square = meshOf({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}},
                              {facing ? std::vector<int>{0, 3, 2, 1} : std::vector<int>{0, 1, 2, 3}});
    initSegObj3d(square, nullptr);
    lib3dAddObject(square, &at);
    clearTargets();
    lib3dProcessCartoonRgb(0xFF00FF);
    int edges = 0;
    for (int i = 0; i < W * H; i++) edges += raster->pixels[i] == 0xFF00FF;
    if (facing)
      EXPECT_GT(edges, 4 * 20);  // a side is 25.6 pixels long
    else
      EXPECT_EQ(edges, 0);
    freeObj3d(square);
  }
}
