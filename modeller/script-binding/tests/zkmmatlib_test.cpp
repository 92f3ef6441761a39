// Materials and textures as scripts change them: the built-in materials
// stay untouched, values are clamped into their bytes, and a texture takes
// a copy of a script's raster with its chain rebuilt.
#include <math.h>

#include <functional>

#include "3dmodzks.h"
#include "3dtxtgen.h"
#include "zkmscene_fixture.h"
#include "zksrgb.h"
#include "sourcetree.h"

namespace {

// Checks the script functions for materials and textures against the native records, from single
// setters up to a checker script that textures a whole object. The material fixture links one
// ordinary material into the scene and removes it again before the base fixture is torn down. The
// texture tests turn on ownership: a script gets a reference to the scene's raster, while a raster
// it hands over is copied. The procedural fixture also lends the generator operations and loads a
// script, so its teardown has to undo global state in a fixed order.
class MaterialScript : public SceneScript {
 protected:
  rawMaterialDef *mat = nullptr;
  uint32_t h = 0;
  void SetUp() override {
    SceneScript::SetUp();
    mat = (rawMaterialDef *)gMalloc(sizeof(rawMaterialDef));
    *mat = rawMaterialDef{};
    mat->id = 7;
    mat->name = gStrdup("metal");
    addElem(&edit3d.materials, mat);
    h = zkmMaterialHandle(m, mat);
  }
  void TearDown() override {
    delElem(&edit3d.materials, mat);
    freeRawMaterial(mat);
    SceneScript::TearDown();
  }
};

using Setter = std::function<void(scriptMachineDef *, uint32_t)>;

// One table of setters runs over both built-in materials and then over an ordinary one.
TEST_F(MaterialScript, EverySetterLeavesTheBuiltInMaterialsAlone) {
  const Setter setters[] = {
      [](scriptMachineDef *m, uint32_t x) { zkmMaterialSetName(m, x, zksStrNewFromStr(m, "x")); },
      [](scriptMachineDef *m, uint32_t x) { zkmMaterialSetAmbientColor(m, x, 0x010203); },
      [](scriptMachineDef *m, uint32_t x) { zkmMaterialSetDiffuseColor(m, x, 0x010203); },
      [](scriptMachineDef *m, uint32_t x) { zkmMaterialSetSpecularColor(m, x, 0x010203); },
      [](scriptMachineDef *m, uint32_t x) { zkmMaterialSetShininess(m, x, 3); },
      [](scriptMachineDef *m, uint32_t x) { zkmMaterialSetTransparency(m, x, 0.5f); },
      [](scriptMachineDef *m, uint32_t x) { zkmMaterialSetReflexivity(m, x, 0.5f); },
      [](scriptMachineDef *m, uint32_t x) { zkmMaterialSetSmoothGroup(m, x, 9); },
      [](scriptMachineDef *m, uint32_t x) { zkmMaterialSetNoShading(m, x, true); },
  };
  for (rawMaterialDef *builtIn : {&defaultMat, &defaultSmoothMat}) {
    // A plain copy of the bytes, the name's pointer included, so a name replaced by a new string
    // would show as a difference too.
    rawMaterialDef before = *builtIn;
    uint32_t x = zkmMaterialHandle(m, builtIn);
    for (const Setter &set : setters) set(m, x);
    EXPECT_EQ(memcmp(&before, builtIn, sizeof before), 0) << builtIn->name;
  }
  // The same setters on the scene's own material must take effect; without this, setters that did
  // nothing at all would pass.
  for (const Setter &set : setters) set(m, h);
  EXPECT_STREQ(mat->name, "x");
  EXPECT_EQ(zkmMaterialGetSpecularColor(m, h), 0x010203);
  EXPECT_TRUE(zkmMaterialGetNoShading(m, h));
  EXPECT_EQ(zkmMaterialGetSmoothGroup(m, h), 9) << "no shading leaves the smooth group";
}

TEST_F(MaterialScript, ValuesAreClampedIntoTheirBytes) {
  // Fractions are scaled by 255 and cut, not rounded: 0.5 gives 127 and 0.999 gives 254. Values
  // outside 0 to 1 go to the nearer end, and NAN gives 0. A group outside 0 to 255 is refused
  // instead of clamped, so such a row expects the group of the row before, and the rows must stay
  // in this order.
  struct {
    int shininess;
    float fraction;
    int group;
    int storedShininess, storedFraction, storedGroup;
  } rows[] = {
      {300, 0.5f, 300, 255, 127, 9},  // the group keeps its value when out of range
      {-4, 1.5f, 0, 0, 255, 0},       // 0: flat shading
      {17, -0.2f, 255, 17, 0, 255},    {255, NAN, -1, 255, 0, 255},
      {256, 1.0f, 256, 255, 255, 255},  // one past each byte
      {-1, 0.999f, 254, 0, 254, 254},  {1, 0.0f, -1, 1, 0, 254},
  };
  // The starting group, which the first row's refused 300 must leave in place.
  zkmMaterialSetSmoothGroup(m, h, 9);
  for (const auto &r : rows) {
    zkmMaterialSetShininess(m, h, r.shininess);
    zkmMaterialSetTransparency(m, h, r.fraction);
    zkmMaterialSetReflexivity(m, h, r.fraction);
    zkmMaterialSetSmoothGroup(m, h, r.group);
    EXPECT_EQ(zkmMaterialGetShininess(m, h), r.storedShininess);
    EXPECT_EQ(mat->transparency, r.storedFraction) << r.fraction;
    // Reading back divides the stored byte by 255, so 0.5 returns as 127 / 255, about 0.498.
    EXPECT_FLOAT_EQ(zkmMaterialGetReflexivity(m, h), r.storedFraction / 255.0f);
    EXPECT_FLOAT_EQ(zkmMaterialGetTransparency(m, h), r.storedFraction / 255.0f);
    EXPECT_EQ(zkmMaterialGetSmoothGroup(m, h), r.storedGroup) << r.group;
  }
  zkmMaterialSetNoShading(m, h, true);
  EXPECT_EQ(mat->noShading, 1);
  zkmMaterialSetNoShading(m, h, false);
  EXPECT_EQ(mat->noShading, 0);
  EXPECT_EQ(display(zkmMaterialDisplay(m, "mat", (int)h)), "mat\n  name = metal\n  id = 7");

  // No material: nothing back.
  EXPECT_EQ(zkmMaterialGetShininess(m, 0), 0);
  EXPECT_EQ(zkmMaterialGetAmbientColor(m, 0), 0);
  EXPECT_EQ(zkmMaterialGetDiffuseColor(m, 0), 0);
  EXPECT_EQ(zkmMaterialGetSpecularColor(m, 0), 0);
  EXPECT_EQ(zkmMaterialGetSmoothGroup(m, 0), 0);
  EXPECT_FALSE(zkmMaterialGetNoShading(m, 0));
  EXPECT_EQ(display(zkmMaterialDisplay(m, "mat", 0)), "mat = NULL");
}

TEST_F(SceneScript, ATextureTakesACopyOfTheScriptsRasterAndRebuildsItsChain) {
  textureElemDef *texture = newTextureElem("wood", newRaster(16, 16, 0x808080));
  addElem(&edit3d.textures, texture);
  // Meshes hold this pointer, so a new image must be rebuilt inside the same chain instead of
  // getting a new one.
  midmapDef *chain = texture->midmap;
  uint32_t txt = zkmTextureHandle(m, texture);
  uint32_t own = zkmTextureGetRaster(m, txt);
  EXPECT_EQ(zksRaster(m, own), texture->raster) << "a reference to the element's raster";
  // Here source and destination are the same raster; freeing the old image before copying would
  // destroy the source.
  zkmTextureSetRaster(m, txt, own);
  EXPECT_EQ(zksRaster(m, own), texture->raster) << "its own raster given back changes nothing";

  // Replaced twice: the second copy may lie where the first image lay, and
  // the old reference must not reach it.
  uint32_t made = zksRasterNew(m, 64, 32, 0xff0000);
  zkmTextureSetRaster(m, txt, zksRasterNew(m, 8, 8, 0));
  zkmTextureSetRaster(m, txt, made);
  EXPECT_EQ(zksRaster(m, own), nullptr) << "the replaced raster's reference is gone";
  EXPECT_EQ(texture->midmap, chain) << "meshes keep pointing at the same chain";
  EXPECT_EQ(chain->width, 64);
  EXPECT_EQ(chain->height, 32);
  // Writing to the script's raster after the call shows that the texture holds a copy: its first
  // pixel stays red.
  zksRaster(m, made)->pixels[0] = 0x00ff00;
  EXPECT_EQ(texture->raster->pixels[0], 0xff0000) << "later changes of the script's raster stay there";
  EXPECT_EQ(display(zkmTextureDisplay(m, "t", (int)txt)), "t\n  name = wood\n  width = 64\n  height = 32");

  // A null raster or a null texture changes nothing, so the width is still 64.
  zkmTextureSetRaster(m, txt, 0);
  zkmTextureSetRaster(m, 0, made);
  EXPECT_EQ(texture->raster->width, 64);
  EXPECT_EQ(zkmTextureGetRaster(m, 0), 0u);
  EXPECT_EQ(display(zkmTextureDisplay(m, "t", 0)), "t = NULL");
  textureElemDef *empty = newTextureElem("none", nullptr);
  addElem(&edit3d.textures, empty);
  EXPECT_EQ(display(zkmTextureDisplay(m, "t", (int)zkmTextureHandle(m, empty))),
            "t\n  name = none\n  width = 0\n  height = 0")
      << "a texture without an image yet";
}

TEST_F(SceneScript, ATexturesRasterIsLentOnlyWhileTheSceneKeepsIt) {
  textureElemDef *texture = newTextureElem("stone", newRaster(8, 8, 0x404040));
  addElem(&edit3d.textures, texture);
  // This is the texture's own raster and not a copy, so drawing through the handle changes the
  // scene's image.
  uint32_t lent = zkmTextureGetRaster(m, zkmTextureHandle(m, texture));
  zksRasterFree(m, lent);
  ASSERT_EQ(zksRaster(m, lent), texture->raster) << "a script cannot free a texture's image";
  zksRasterSetPixel(m, lent, 1, 1, 0x123456);
  // Pixel (1, 1) in rows of 8 is index 1 * 8 + 1 = 9.
  EXPECT_EQ(texture->raster->pixels[9], 0x123456);

  // Unlinked first, then freed. The handle was never given back by the script, so it has to go
  // dead by itself, and reading through it gives 0.
  delElem(&edit3d.textures, texture);
  freeTextureElem(texture);
  EXPECT_EQ(zksRaster(m, lent), nullptr) << "the scene freed it";
  EXPECT_EQ(zksRasterGetPixel(m, lent, 1, 1), 0);
}

// The generator operations lent to the scene, as the program lends them at
// start-up, and the shipped checker script loaded; both undone afterwards.
class ProceduralMaterial : public SceneScript {
 protected:
  // Copied when the fixture is constructed, before SetUp lends the operations, so the teardown can
  // put the former ones back.
  textureGenOpsDef saved = textureGenOps;
  modelerScriptDef *checker = nullptr;
  rawMaterialDef *tiles = nullptr;

  void SetUp() override {
    SceneScript::SetUp();
    lendTextureGenOpsToScene();
    std::string file = testsupport::sourcePath("modeller/app/install/scripts/checker.zks");
    checker = registerScriptFile(file.c_str());
    ASSERT_NE(checker, nullptr);
    modelerScriptListAdd(checker);
    tiles = rawMaterialDup(&defaultMat);
    // The duplicate's own name is freed before the new one takes its place.
    gFree(tiles->name);
    tiles->name = gStrdup("tiles");
    tiles->id = 5;
    modelerMaterialDef *part = newModelerMaterial();
    // The material's texture values are built from the parameters the checker script declares, so
    // the script must be registered first.
    part->textureGen = scriptParamsToValueStruct(checker);
    part->density = 4;
    tiles->modelerMaterial = part;
    addElem(&edit3d.materials, tiles);
  }
  void TearDown() override {
    // Faces may still point at the material about to be freed, so they go back to the default one
    // first.
    for (editObj3dDef *obj : {box, sphere})
      for (int f = 0; f < obj->mesh.nbFaces; f++) obj->mesh.faces[f].material = &defaultMat;
    delElem(&edit3d.materials, tiles);
    freeExtendedMaterial(tiles);
    // The scripts go after the material whose values were built from one of them, and the saved
    // operations return last.
    unregisterAllScripts();
    textureGenOps = saved;
    SceneScript::TearDown();
  }
};

TEST_F(ProceduralMaterial, TexturesTheSelectedObjectIntoOneAtlasThatBecomesAGeneratedElement) {
  select(selKindObject, {entry(box)});
  // Only the box is selected, so it alone is textured; the sphere is checked below to have no
  // texture.
  modelerSetMaterial(tiles, modelerMaterialProgress);
  const obj3dDef &mesh = box->mesh;
  // Stops the test here if there is no texture, because the first entry is read further down.
  ASSERT_EQ(mesh.nbTextures, 1) << "the faces' images packed into one";
  for (int f = 0; f < mesh.nbFaces; f++) {
    EXPECT_EQ(mesh.faces[f].material, tiles);
    EXPECT_EQ(mesh.faces[f].texture, 0) << f;
  }
  EXPECT_EQ(sphere->mesh.nbTextures, 0);
  // The generated element is found by the object's name, an underscore and the material's name.
  const std::string name = std::string(box->csg3d.name) + "_tiles";
  textureElemDef *elem = textureElemOfName(&edit3d, name.c_str());
  ASSERT_NE(elem, nullptr) << name;
  EXPECT_EQ(elem->generated, 1);
  EXPECT_EQ(mesh.textures[0], elem->midmap) << "the mesh points at the element's chain";
  const std::string faces = std::to_string(mesh.nbFaces);
  ASSERT_GE(calls().size(), 2u);
  // The last progress call but one reports all faces done; the one after it resets the bar.
  EXPECT_EQ(calls()[calls().size() - 2], "Generating material textures:" + faces + "/" + faces);
  EXPECT_EQ(calls().back(), "0/0") << "the bar reset at the end";

  // Generated again: the new image replaces the element, the old one goes.
  modelerSetTextureMaterial(tiles, nullptr);
  // The unused elements are removed before counting, so that exactly one is left, and the mesh
  // must point at its chain.
  textureListRemoveUnused();
  EXPECT_EQ(nbElem(edit3d.textures), 1);
  EXPECT_EQ(mesh.textures[0], textureElemOfName(&edit3d, name.c_str())->midmap);
}

TEST_F(ProceduralMaterial, AReplacedImageIsGoneFromEveryLoadedScriptToo) {
  // The loaded checker script runs on a machine of its own, with handles separate from those of
  // the test's machine.
  scriptMachineDef *other = checker->machine;
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, m);
  textureElemDef *texture = newTextureElem("wood", newRaster(16, 16, 0x808080));
  addElem(&edit3d.textures, texture);
  uint32_t theirs = zkmTextureGetRaster(other, zkmTextureHandle(other, texture));
  ASSERT_EQ(zksRaster(other, theirs), texture->raster);
  // Replaced twice, so that a copy may lie where the first image lay.
  uint32_t txt = zkmTextureHandle(m, texture);
  uint32_t made = zksRasterNew(m, 64, 32, 0xff0000);
  // The replacement goes through one machine only, yet the reference lent to the other must die as
  // well, or it would reach a freed image.
  zkmTextureSetRaster(m, txt, zksRasterNew(m, 8, 8, 0));
  zkmTextureSetRaster(m, txt, made);
  EXPECT_EQ(zksRaster(other, theirs), nullptr);
}

}  // namespace
