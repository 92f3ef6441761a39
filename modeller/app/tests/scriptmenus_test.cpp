// Scripts in the main window's menus: an export script after the built-in
// exports (labelled by its string resource, else its path), a reload of
// the same kind taking over the entry in its place, a reload that changes the kind
// moving the entry to the other menu, and the release at exit emptying
// the menus of script entries; the density given to every procedural
// texture; the icon command without a settings file.
#include <gtest/gtest.h>

#include <string>

#include "3dmodcmd.h"
#include "edit3d.h"
#include "modicons.h"
#include "modscript.h"
#include "texelem.h"
#include "tempdir.h"
#include "win3d.h"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

std::string scriptOfKind(const char *kind, bool named) {
  return std::string(named ? "funcdef string zkmGetScriptStringRc(void) { return stringDup(\"title\"); }\n" : "") +
         "funcdef zkmScriptType zkmGetScriptType(void) { return " + kind + "; }\n" + "funcdef void zkmMain(void) { }\n";
}

// The three script menus with their built-in counts; scripts released at the end.
class ScriptMenus : public ::testing::Test {
 protected:
  TempDir dir;
  modelerScriptHooksDef saved = modelerScriptHooks;
  void SetUp() override {
    win3d.exportMenu.nbItems = 8;
    win3d.baseObjectsMenu.nbItems = 6;
    win3d.modifierMenu.nbItems = 6;
    modelerScriptHooks.replaceScript = modeler3dReplaceScript;
  }
  void TearDown() override {
    modelerScriptsStop();
    modelerScriptHooks = saved;
  }
  modelerScriptDef *load(const std::string &source, const char *name = "s.zks") {
    EXPECT_TRUE(writeFile(dir.file(name), source));
    modelerScriptDef *s = registerScriptFile(dir.file(name).c_str());
    EXPECT_NE(s, nullptr);
    modelerScriptListAdd(s);
    return s;
  }
};

TEST_F(ScriptMenus, ReloadsFollowTheKindAndExitEmptiesTheMenus) {
  ASSERT_TRUE(writeFile(dir.file("s.rc"), "title s= My export\n"));
  modelerScriptDef *s = load(scriptOfKind("zkmExportScript", true));
  modeler3dReplaceScript(s, nullptr);
  ASSERT_EQ(win3d.exportMenu.nbItems, 9);
  EXPECT_STREQ(win3d.exportMenu.items[8].text, "My export");
  EXPECT_EQ(win3d.exportMenu.items[8].data, s);
  EXPECT_EQ(win3d.exportMenu.items[8].callback, modelerScriptMenuCallback);

  ASSERT_TRUE(writeFile(dir.file("s.zks"), scriptOfKind("zkmExportScript", false)));
  modelerScriptDef *same = modelerScriptReload(s);
  ASSERT_NE(same, nullptr);
  ASSERT_EQ(win3d.exportMenu.nbItems, 9);
  EXPECT_EQ(win3d.exportMenu.items[8].data, same);
  EXPECT_STREQ(win3d.exportMenu.items[8].text, same->path) << "without a string resource: the path";

  ASSERT_TRUE(writeFile(dir.file("s.zks"), scriptOfKind("zkmModifierScript", false)));
  modelerScriptDef *modifier = modelerScriptReload(same);
  ASSERT_NE(modifier, nullptr);
  EXPECT_EQ(win3d.exportMenu.nbItems, 8) << "the export entry left";
  ASSERT_EQ(win3d.modifierMenu.nbItems, 7);
  EXPECT_EQ(win3d.modifierMenu.items[6].data, modifier);
  EXPECT_EQ(modelerScriptItemCount(modifier), 1);

  modelerScriptsStop();
  EXPECT_EQ(win3d.modifierMenu.nbItems, 6);
  EXPECT_EQ(modelerScriptNum(), 0);
}

// A reload of a script that is not the last of its menu keeps its place;
// no script changes nothing.
TEST_F(ScriptMenus, AReloadKeepsItsPlaceAmongTheOtherScripts) {
  modelerScriptDef *first = load(scriptOfKind("zkmModifierScript", false), "a.zks");
  modelerScriptDef *second = load(scriptOfKind("zkmModifierScript", false), "b.zks");
  modeler3dReplaceScript(nullptr, nullptr);
  modeler3dReplaceScript(first, nullptr);
  modeler3dReplaceScript(second, nullptr);
  modeler3dReplaceScript(nullptr, first);
  ASSERT_EQ(win3d.modifierMenu.nbItems, 8);
  modelerScriptDef *reloaded = modelerScriptReload(first);
  ASSERT_NE(reloaded, nullptr);
  ASSERT_EQ(win3d.modifierMenu.nbItems, 8);
  EXPECT_EQ(win3d.modifierMenu.items[6].data, reloaded);
  EXPECT_STREQ(win3d.modifierMenu.items[6].text, reloaded->path);
  EXPECT_EQ(win3d.modifierMenu.items[7].data, second);
}

// A running tool script's tab shows the script's icon, else the built-in
// picture of its kind, at the size of the other tabs' images.
TEST(ScriptToolTab, ShowsTheScriptsIconElseTheBuiltInPictureOfItsKind) {
  toolGrpDef saved = win3d.toolBox;
  win3d.toolBox.nbTools = 1;
  win3d.toolBox.selected = 0;
  win3d.toolBox.tools[0] = toolGrpItemDef{};
  win3d.toolBox.tools[0].width = win3d.toolBox.tools[0].height = 17;
  rasterDef *own = newRaster(32, 32, 0x00FF00);
  const struct {
    const rasterDef *image;
    int kind;
    const rasterDef *expected;
  } cases[] = {{nullptr, ZKM_SCRIPT_MODIFIER, modelerIcon("i_modifier")},
               {nullptr, ZKM_SCRIPT_OBJECT_CREATE, modelerIcon("i_object")},
               {own, ZKM_SCRIPT_MODIFIER, own}};
  for (const auto &c : cases) {
    ASSERT_NE(c.expected, nullptr);
    modelerDecorateScriptTool(c.image, c.kind, "the tip");
    const rasterDef *shown = win3d.toolBox.tools[0].image;
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->width, 16);
    ASSERT_EQ(shown->height, 16);
    rasterDef *want = scaleRaster(c.expected, 16, 16);
    EXPECT_EQ(memcmp(shown->pixels, want->pixels, sizeof(int) * 16 * 16), 0) << "kind " << c.kind;
    freeRaster(want);
    EXPECT_STREQ(win3d.toolBox.tools[0].tip, "the tip");
  }
  freeRaster(own);
  modelerScriptsStop();  // frees the tab's copy
  win3d.toolBox = saved;
}

// The density answer: a number of 1 or more becomes the density of every
// generator, anything else changes none; materials without a generator keep
// theirs.
TEST(ProceduralDensity, AnAnswerOfOneOrMoreBecomesEveryGeneratorsDensity) {
  int fakeGenerator = 0;  // never read: only its presence counts
  modelerMaterialDef *first = newModelerMaterial(), *second = newModelerMaterial(), *plain = newModelerMaterial();
  first->textureGen = second->textureGen = (struct textureGenDispDef *)&fakeGenerator;
  rawMaterialDef *materials[3];
  listDef *saved = edit3d.materials;
  edit3d.materials = nullptr;
  modelerMaterialDef *parts[3] = {first, plain, second};
  for (int i = 0; i < 3; i++) {
    materials[i] = rawMaterialDup(&defaultMat);
    materials[i]->modelerMaterial = parts[i];
    addElem(&edit3d.materials, materials[i]);
  }
  const struct {
    const char *answer;
    int applied;
    float density;  // of both generators after the answer
  } cases[] = {{"20", 1, 20},      {"0.5", 0, 20},    {"1", 1, 1},        {"0.999", 0, 1},     {"1.001", 1, 1.001f},
               {"abc", 0, 1.001f}, {"-5", 0, 1.001f}, {"nan", 0, 1.001f}, {nullptr, 0, 1.001f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "no answer");
    EXPECT_EQ(modeler3dSetProceduralDensity(c.answer), c.applied);
    EXPECT_FLOAT_EQ(first->density, c.density);
    EXPECT_FLOAT_EQ(second->density, c.density);
    EXPECT_FLOAT_EQ(plain->density, 10) << "a material without a generator";
  }
  freeList(&edit3d.materials);
  edit3d.materials = saved;
  for (rawMaterialDef *m : materials) {
    ((modelerMaterialDef *)m->modelerMaterial)->textureGen = nullptr;
    freeExtendedMaterial(m);
  }
}

TEST(IconCommand, WithoutASettingsFileSaysSoAndPicksNothing) {
  static std::string shown;
  edit3dHooksDef saved = edit3dHooks;
  edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *, const char *, const char *) {
    shown = std::string(title) + ": " + text;
    return 1;
  };
  char *rcFile = edit3d.rcFile;
  edit3d.rcFile = nullptr;
  EXPECT_EQ(modelerChangeIcon3dCallback(nullptr), 1);
  EXPECT_EQ(shown, "Trelliant: No resource file defined. Unable to change the icons.");
  EXPECT_EQ(edit3d.iconPicking, 0);
  edit3d.rcFile = rcFile;
  edit3dHooks = saved;
}

}  // namespace
