// The texture and material windows through the real port layer, headless,
// driven by injected clicks: "Texture List" picks its texture and makes one
// with "New", "Material Properties" makes a material with "New", "Texture
// Material Cfg" mirrors an outline and writes it with "Ok" and shows
// "Rotate" cleared by "Free". Pictures of the three windows (the placement
// window with its 3D preview) are saved beside the test.
#include <gtest/gtest.h>

#include <TestKit.h>
#include <Window.h>

#include "3dmatraw.h"
#include "3dmattxt.h"
#include "3dmatw.h"
#include "3drender.h"
#include "color.h"
#include "edit3d.h"
#include "fixed.h"
#include "imgeditlive.h"
#include "livetest.h"
#include "mesh3d_fixture.h"
#include "objnew.h"
#include "porttest.h"
#include "texelem.h"
#include "txtlstw.h"
#include "zkmem.h"

using namespace livetest;

namespace {

// A fresh scene with the two default materials, freed at the end.
struct Scene {
  Scene() {
    initFixed();
    initColorVar();
    lib3dInit(nullptr);
    memset(&edit3d, 0, sizeof edit3d);
    edit3d.drawDepth = 32;
    addElem(&edit3d.materials, &defaultMat);
    addElem(&edit3d.materials, &defaultSmoothMat);
    edit3dHooks = edit3dHooksDef{};
  }
  ~Scene() {
    edit3dFreeScene(&edit3d);
    edit3dEmptySelection(&edit3d);
    edit3dHooks = edit3dHooksDef{};
    lib3dClean();
  }
  // A texture element with a checker board of 16-pixel squares.
  textureElemDef *checker(const char *name, int w, int h) {
    rasterDef *r = newRaster(w, h, 0);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) r->pixels[y * w + x] = ((x / 16 + y / 16) & 1) ? 0xE0C040 : 0x3050A0;
    textureElemDef *elem = newTextureElem(name, r);
    addElem(&edit3d.textures, elem);
    return elem;
  }
  // Two faces side by side, the first placed on a 256 x 256 checker board
  // with the outline (20, 20), (100, 20), (60, 80), (20, 80).
  obj3dDef *placedPlate() {
    textureElemDef *stone = checker("stone", 256, 256);
    obj3dDef *plate = meshOf({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}},
                             {{0, 1, 2, 3}, {4, 5, 6, 7}});
    obj3dDef *mesh = &modelerNewObj3d(&edit3d, 1, "plate", plate)->mesh;  // the record is taken over
    mesh->nbTextures = 1;
    mesh->textures = (midmapDef **)gMalloc(sizeof(midmapDef *));
    mesh->textures[0] = stone->midmap;
    face3dDef *face = &mesh->faces[0];
    face->texture = 0;
    face->texturePos = (texturePosDef *)gMalloc(4 * (int)sizeof(texturePosDef));
    const texturePosDef outline[4] = {{20, 20}, {100, 20}, {60, 80}, {20, 80}};
    for (int i = 0; i < 4; i++) face->texturePos[i] = outline[i];
    return mesh;
  }
};

// Where point i of the placed outline is drawn in the window.
struct Spot {
  int x, y;
};
Spot outlinePoint(int i) {
  const grObjDef *view = materialTextureView();
  const texturePlaceDef *place = materialTexturePlace();
  return {view->x + 3 + (int)(place->zoom * place->points[i].x), view->y + 3 + (int)(place->zoom * place->points[i].y)};
}

TEST(MaterialWindowsLive, TheTextureListPicksTheTextureSelected) {
  Scene scene;
  textureElemDef *big = scene.checker("big", 1024, 1024);
  scene.checker("small", 64, 64);  // at the front
  midmapDef *picked = nullptr;
  porttest::runPort([&] { picked = textureListWinOpen(big->midmap); },
                    [&] {
                      BWindow *w = dialog("Texture List");
                      ASSERT_NE(w, nullptr);
                      savePicture(w, "texture_list.png");
                      clickAt(w, BPoint(55, 520));  // "Ok"
                    });
  EXPECT_EQ(picked, big->midmap);
}

// With no texture to show, the view (at (15, 20), 315 x 375, inside a
// 3-pixel border) holds a black 256 x 256 square in its middle.
TEST(MaterialWindowsLive, TheTextureListWithoutATextureShowsABlackSquareInTheViewsMiddle) {
  Scene scene;
  test_kit::Capture empty;
  porttest::runPort([&] { textureListWinOpen(nullptr); },
                    [&] {
                      BWindow *w = dialog("Texture List");
                      ASSERT_NE(w, nullptr);
                      empty = shown(w);
                      clickAt(w, BPoint(145, 520));  // "Cancel"
                    });
  const int left = 18 + (309 - 256) / 2, top = 23 + (369 - 256) / 2;
  EXPECT_EQ(countIn(empty, left, top, left + 255, top + 255, cube(0)), 256 * 256);
  EXPECT_EQ(countIn(empty, 18, 23, 326, 391, cube(0)), 256 * 256) << "black outside the square";
}

TEST(MaterialWindowsLive, NewInTheTextureListPutsABlackTextureOfTheAnsweredSizeFirst) {
  Scene scene;
  scene.checker("small", 64, 64);
  midmapDef *picked = nullptr;
  porttest::runPort([&] { picked = textureListWinOpen(nullptr); },
                    [&] {
                      BWindow *w = dialog("Texture List");
                      ASSERT_NE(w, nullptr);
                      clickAt(w, BPoint(400, 460));  // "New"
                      imgeditlive::answerLines("New Texture", 3, {"grass", "32", "16"});
                      clickAt(w, BPoint(55, 520));  // "Ok"
                    });
  ASSERT_EQ(nbElem(edit3d.textures), 2);
  const textureElemDef *made = (const textureElemDef *)edit3d.textures->element;
  EXPECT_STREQ(made->name, "grass");
  EXPECT_EQ(made->raster->width, 32);
  EXPECT_EQ(made->raster->height, 16);
  EXPECT_EQ(made->raster->pixels[0], 0);
  EXPECT_EQ(picked, made->midmap);
}

// "Cancel" closes "Replace Material On Objects" with every face keeping
// its material.
TEST(MaterialWindowsLive, CancelInReplaceMaterialChangesNothing) {
  Scene scene;
  obj3dDef *mesh = &modelerNewObj3d(&edit3d, 1, "plate", meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}}))->mesh;
  mesh->faces[0].material = &defaultSmoothMat;
  porttest::runPort([&] { replaceMatWinOpen(); },
                    [&] {
                      BWindow *w = dialog("Replace Material On Objects");
                      ASSERT_NE(w, nullptr);
                      clickAt(w, BPoint(125, 207));  // "Cancel"
                    });
  EXPECT_EQ(mesh->faces[0].material, &defaultSmoothMat);
}

TEST(MaterialWindowsLive, NewInMaterialPropertiesMakesTheCurrentMaterial) {
  Scene scene;
  rawMaterialDef *chosen = nullptr;
  porttest::runPort([&] { chosen = rawMaterialWinOpen(&defaultMat); },
                    [&] {
                      BWindow *w = dialog("Material Properties");
                      ASSERT_NE(w, nullptr);
                      clickAt(w, BPoint(220, 60));  // "New"
                      savePicture(w, "material_properties.png");
                      clickAt(w, BPoint(45, 260));  // "Ok"
                    });
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->id, 2);
  EXPECT_STREQ(chosen->name, "material 003");
  EXPECT_EQ(nbElem(edit3d.materials), 3);
}

// A press right of the octaves thumb moves it a tenth of the way; every
// text is then written from its bar, so a value between two steps of its
// bar comes back on the step below. "Close" takes the window off, so that
// it opens again at once on the values given back.
TEST(MaterialWindowsLive, TheMultifractalWindowGivesBackItsValuesAtClose) {
  Scene scene;
  float dimension = 0.1234f, lacunarity = 0.25f, octaves = 3, offset = 1.5f;
  float octavesFirst = 0;
  porttest::runPort(
      [&] {
        multifractalWinOpen(&dimension, &lacunarity, &octaves, &offset);
        octavesFirst = octaves;
        multifractalWinOpen(&dimension, &lacunarity, &octaves, &offset);
      },
      [&] {
        for (int opening = 0; opening < 2; opening++) {
          BWindow *w = dialog("multifractal Parameters");
          ASSERT_NE(w, nullptr) << "opening " << opening;
          clickAt(w, BPoint(205, 232));  // the octaves bar, right of its thumb
          if (opening == 0) {
            savePicture(w, "multifractal.png");
            test_kit::Capture shot = shown(w);
            EXPECT_TRUE(anyIn(shot, 20, 354, 70, 365, cube(0))) << "the button's \"Close\"";
          }
          clickAt(w, BPoint(45, 360));  // "Close"
        }
      });
  EXPECT_FLOAT_EQ(octavesFirst, 4);
  EXPECT_FLOAT_EQ(dimension, 0.123f);
  EXPECT_FLOAT_EQ(lacunarity, 0.25f);
  EXPECT_FLOAT_EQ(octaves, 5);
  EXPECT_FLOAT_EQ(offset, 1.5f);
}

TEST(MaterialWindowsLive, SymmetryThenOkWritesTheMirroredOutline) {
  Scene scene;
  obj3dDef *mesh = scene.placedPlate();
  face3dDef *face = &mesh->faces[0];
  porttest::runPort([&] { materialTextureWinOpen(mesh, 0); },
                    [&] {
                      BWindow *w = dialog("Texture Material Cfg");
                      ASSERT_NE(w, nullptr);
                      test_kit::Capture before = shown(w);
                      Spot gone = outlinePoint(3);   // (20, 80): no point of the mirror lies there
                      clickAt(w, BPoint(500, 340));  // "Symmetry"
                      test_kit::Capture after = shown(w);
                      EXPECT_GT(changedIn(before, after, 14, 14, 275, 275), 0);  // the outline moved
                      // its 5 x 5 square, off the edges through its centre, went with it
                      for (int dx : {-2, 2})
                        for (int dy : {-2, 2})
                          EXPECT_NE(at(before, gone.x + dx, gone.y + dy), at(after, gone.x + dx, gone.y + dy))
                              << "corner " << dx << ", " << dy;
                      savePicture(w, "texture_material_cfg.png");
                      clickAt(w, BPoint(55, 385));  // "Ok"
                    });
  // Mirrored about x = 60: 20 <-> 100.
  EXPECT_EQ(face->texturePos[0].u, 100);
  EXPECT_EQ(face->texturePos[1].u, 20);
  EXPECT_EQ(face->texturePos[2].u, 60);
  EXPECT_EQ(face->texturePos[2].v, 80);
}

// In "Free", pressing a corner takes its two edges off the screen; dragging
// it puts the outline back as it was and draws the two edges to where the
// corner now is; "Ok" writes the corner there.
TEST(MaterialWindowsLive, AFreeDragDrawsTheMovingCornersEdgesOverTheOutline) {
  Scene scene;
  obj3dDef *mesh = scene.placedPlate();
  face3dDef *face = &mesh->faces[0];
  porttest::runPort(
      [&] { materialTextureWinOpen(mesh, 0); },
      [&] {
        BWindow *w = dialog("Texture Material Cfg");
        ASSERT_NE(w, nullptr);
        clickAt(w, BPoint(470, 270));  // "Free"
        test_kit::Capture drawn = shown(w);
        Spot corner = outlinePoint(3), first = outlinePoint(0), third = outlinePoint(2);
        // a pixel of each edge at the corner: to (20, 20) and to (60, 80)
        const Spot edges[2] = {{corner.x, (corner.y + first.y) / 2}, {(corner.x + third.x) / 2, corner.y}};
        test_kit::MouseMove(w, BPoint(corner.x, corner.y));
        test_kit::MouseDown(w, BPoint(corner.x, corner.y));
        test_kit::Capture pressed = shown(w);
        for (const Spot &e : edges) EXPECT_NE(at(drawn, e.x, e.y), at(pressed, e.x, e.y)) << "taken off";
        const Spot to = {corner.x + 40, corner.y + 40};
        test_kit::MouseMove(w, BPoint(to.x, to.y));
        test_kit::Capture dragged = shown(w);
        for (const Spot &e : edges) EXPECT_EQ(at(drawn, e.x, e.y), at(dragged, e.x, e.y)) << "back";
        const Spot middle = {(to.x + first.x) / 2, (to.y + first.y) / 2};  // of the new edge to (20, 20)
        EXPECT_GT(changedIn(pressed, dragged, middle.x - 1, middle.y - 1, middle.x + 1, middle.y + 1), 0);
        test_kit::MouseUp(w, BPoint(to.x, to.y));
        clickAt(w, BPoint(55, 385));  // "Ok"
      });
  EXPECT_NEAR(face->texturePos[3].u, 20 + 40 * 256 / 264.0, 2);  // zoom 264 / 256
  EXPECT_NEAR(face->texturePos[3].v, 80 + 40 * 256 / 264.0, 2);
}

// "Free" clears "Rotate" (and leaves "Scale" clear), on screen too.
TEST(MaterialWindowsLive, FreeShowsRotateCleared) {
  Scene scene;
  obj3dDef *mesh = scene.placedPlate();
  porttest::runPort([&] { materialTextureWinOpen(mesh, 0); },
                    [&] {
                      BWindow *w = dialog("Texture Material Cfg");
                      ASSERT_NE(w, nullptr);
                      test_kit::Capture rotating = shown(w);
                      clickAt(w, BPoint(470, 270));  // "Free"
                      test_kit::Capture free = shown(w);
                      EXPECT_GT(changedIn(rotating, free, 310, 294, 330, 314), 0) << "Rotate's box";
                      EXPECT_EQ(changedIn(rotating, free, 310, 330, 330, 350), 0) << "Scale's box";
                      clickAt(w, BPoint(145, 385));  // "Cancel"
                    });
}

}  // namespace
