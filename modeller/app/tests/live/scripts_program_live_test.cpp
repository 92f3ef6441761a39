// The program with the shipped scripts and one broken script in its
// installation folder, headless: one "Trelliant Script Error" box, the
// rest loaded and counted in the state bar and offered in the menus; the
// star script adds a mesh with an undo step; the wave modifier's panel is
// edited row by row (check box, integer, float, text, choice, combo), each
// change running the script again; the OBJ export script writes the scene,
// which assimp reads back with the scene's counts; the script editor finds,
// replaces all (the replacement holds the pattern), saves with a ".bak" and
// compiles; the whole manual, toolboxes and menus, is generated into a
// template and split into linked pages; Quit releases
// everything. Pictures of the stages are left
// beside the test program.
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "3dmodcmd.h"
#include "edit.h"
#include "edit3d.h"
#include "grcombo.h"
#include "grinput.h"
#include "grradio.h"
#include "livetest.h"
#include "modscript.h"
#include "peer.h"
#include "programtest.h"
#include "win3d.h"
#include "zkmem.h"

namespace {

using programtest::backspaces;
using programtest::chooseMenu;
using programtest::click;
using programtest::idle;
using programtest::pt;
using programtest::stage;
using programtest::type;

const uint32 kReturn = 0x47, kF2 = 0x03, kF5 = 0x06, kF7 = 0x08;

std::vector<std::string> shippedScriptFiles() {
  std::vector<std::string> names;
  if (DIR *dir = opendir(TRELLIANT_INSTALL "/scripts")) {
    while (dirent *e = readdir(dir))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
  }
  return names;
}

int shippedScriptCount() {
  int n = 0;
  for (const std::string &name : shippedScriptFiles())
    n += name.size() > 4 && name.compare(name.size() - 4, 4, ".zks") == 0;
  return n;
}

// The installation's scripts and one that does not compile.
void installScripts(const testsupport::TempDir &install) {
  for (const std::string &name : shippedScriptFiles())
    EXPECT_TRUE(testsupport::writeFile(install.file("scripts/" + name),
                                       testsupport::readFile(TRELLIANT_INSTALL "/scripts/" + name)));
  EXPECT_TRUE(testsupport::writeFile(install.file("scripts/broken.zks"), "funcdef void zkmMain(void) { nonsense }\n"));
}

// The item of a popup whose text is given, -1 when none.
int itemIndex(const popupMenuDef &menu, const char *text) {
  for (int i = 0; i < menu.nbItems; i++)
    if (menu.items[i].text && !strcmp(menu.items[i].text, text)) return i;
  return -1;
}

modelerScriptDef *scriptNamed(const char *file) {
  for (int i = 0; i < modelerScriptNum(); i++) {
    modelerScriptDef *s = modelerScriptNthScript(i);
    const char *slash = strrchr(s->path, '/');
    if (!strcmp(slash ? slash + 1 : s->path, file)) return s;
  }
  return nullptr;
}

// The sum of the vertices' coordinates of the first object: it changes
// whenever the wave does.
double shapeSum() {
  if (!edit3d.objects) return 0;
  const obj3dDef *mesh = &((editObj3dDef *)edit3d.objects->element)->mesh;
  double sum = 0;
  for (int i = 0; i < mesh->nbPoints; i++) {
    const vector3d &p = mesh->points[i].local;
    sum += (i + 1) * (p.x + 3 * p.y + 7 * p.z);
  }
  return sum;
}

const char *firstObjectName() { return edit3d.objects ? ((editObj3dDef *)edit3d.objects->element)->csg3d.name : ""; }

// Presses function tool n of the function toolbox.
void clickFuncTool(BWindow *w, int n) {
  idle();
  int x[TOOLGRP_MAX_TOOLS], y[TOOLGRP_MAX_TOOLS];
  ASSERT_GT(toolGrpLayout(&win3d.funcBox, x, y), n);
  const toolGrpItemDef &tool = win3d.funcBox.tools[n];
  click(w, pt(x[n] + tool.width / 2, y[n] + tool.height / 2));
}

// Replaces the text of a one-line input by typing into it, then Enter.
void retype(BWindow *w, grObjDef *input, const char *text) {
  click(w, pt(input->x + input->width - 25, input->y + input->height / 2));
  programtest::record(programtest::Action::Key, w, BPoint(), "", 0x35);
  test_kit::TypeKey(w, 0x35);  // End
  backspaces(w, 24);
  type(w, text);
  test_kit::TypeKey(w, kReturn);
  idle();
}

}  // namespace

TEST(ScriptsProgram, LoadsRunsEditsAndReleasesTheShippedScripts) {
  const int shipped = shippedScriptCount();
  ASSERT_GE(shipped, 4);
  programtest::Steps steps("scripts");
  programtest::ProgramRun run(programtest::shippedSettings(), true, installScripts);
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::QuitOnFailure guard{w};

  // Start-up: one box for the broken script, the others loaded.
  BWindow *box = livetest::dialog("Trelliant Script Error");
  ASSERT_NE(box, nullptr);
  stage(box, "broken_script");
  programtest::clickWarning("Trelliant Script Error", {"Ok"}, 0);
  idle();
  EXPECT_EQ(test_kit::FindWindow("Trelliant Script Error"), nullptr);
  EXPECT_EQ(modelerScriptNum(), shipped);
  EXPECT_EQ(std::string(win3d.message), std::to_string(shipped) + " scripts loaded");
  int exportItem = itemIndex(win3d.exportMenu, "Export to OBJ (script)");
  int starItem = itemIndex(win3d.baseObjectsMenu, "Star (script)");
  int waveItem = itemIndex(win3d.modifierMenu, "Wave (script)");
  EXPECT_GE(exportItem, 8) << "after the built-in exports";
  EXPECT_EQ(starItem, 6) << "after Box .. Torus";
  EXPECT_EQ(waveItem, 6) << "after Blend .. Free";
  ASSERT_TRUE(exportItem >= 0 && starItem >= 0 && waveItem >= 0);
  modelerScriptDef *star = scriptNamed("star.zks");
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(modelerScriptItemCount(scriptNamed("flipfaces.zks")), 0) << "a face script runs only through Run";
  stage(w, "loaded");

  // The star from its menu: a mesh and an undo step.
  int undoBefore = edit3d.undoCount;
  chooseMenu(w, &win3d.objectsMenu, 0, &win3d.baseObjectsMenu, starItem);
  idle();
  EXPECT_STREQ(firstObjectName(), "Star");
  EXPECT_EQ(edit3d.undoCount, undoBefore + 1);
  EXPECT_EQ(edit3d.scriptTool, star);
  stage(w, "star");
  clickFuncTool(w, 2);  // finish
  EXPECT_EQ(edit3d.scriptTool, nullptr);

  // The wave on the star: every panel row changes the mesh or its name.
  chooseMenu(w, &win3d.effectsMenu, 6, &win3d.modifierMenu, waveItem);
  idle();
  ASSERT_NE(edit3d.scriptTool, nullptr);
  std::vector<paramsScriptEntryDef *> rows;
  for (listDef *n = paramsScriptEntries; n; n = n->next) rows.push_back((paramsScriptEntryDef *)n->element);
  ASSERT_EQ(rows.size(), 6u);
  stage(w, "wave_panel");
  double before = shapeSum();
  retype(w, rows[1]->input, "3");
  EXPECT_EQ(((intInputDef *)rows[1]->input)->value, 3);
  EXPECT_NE(shapeSum(), before) << "the integer";
  before = shapeSum();
  grObjDef *check = rows[0]->input;
  click(w, pt(check->x + 6, check->y + check->height / 2));
  EXPECT_EQ(((radioDef *)check)->checked, 0);
  EXPECT_NE(shapeSum(), before) << "the check box: no wave";
  click(w, pt(check->x + 6, check->y + check->height / 2));
  EXPECT_EQ(shapeSum(), before) << "the check box: the wave again";
  before = shapeSum();
  retype(w, rows[2]->input, "3.5");
  EXPECT_NE(shapeSum(), before) << "the float";
  retype(w, rows[3]->input, "Wavy star");
  EXPECT_STREQ(firstObjectName(), "Wavy star") << "the text";
  before = shapeSum();
  grObjDef *choice = rows[4]->input;
  click(w, pt(choice->x + 6, choice->y + 16 + 8));  // "Y"
  EXPECT_EQ(((optionDef *)choice)->selected, 1);
  EXPECT_NE(shapeSum(), before) << "the choice";
  before = shapeSum();
  comboDef *combo = (comboDef *)rows[5]->input;
  click(w, pt(combo->x + combo->width - 8, combo->y + combo->height / 2));
  click(w, pt(combo->x + 20, combo->y + combo->height + 3 + lineHeight + lineHeight / 2));  // "Y"
  EXPECT_EQ(combo->current, 1);
  EXPECT_NE(shapeSum(), before) << "the combo";
  stage(w, "wave_edited");
  clickFuncTool(w, 2);
  EXPECT_EQ(paramsScriptEntries, nullptr);

  // The OBJ export, read back by assimp.
  chooseMenu(w, &win3d.fileMenu, 7, &win3d.exportMenu, exportItem);
  programtest::chooseFile("Save...", "scene.obj");
  std::string obj = run.install.file("scene.obj");  // the program's folder
  std::string written = testsupport::readFile(obj);
  ASSERT_FALSE(written.empty());
  if (testsupport::haveTool("assimp")) {
    const obj3dDef *mesh = &((editObj3dDef *)edit3d.objects->element)->mesh;
    int triangles = 0;
    for (int f = 0; f < mesh->nbFaces; f++) triangles += mesh->faces[f].nbPoints - 2;
    std::string info = testsupport::runOutput("assimp info " + testsupport::shellQuote(obj) + " 2>&1");
    EXPECT_NE(info.find("Vertices:           " + std::to_string(mesh->nbPoints) + "\n"), std::string::npos) << written;
    EXPECT_NE(info.find("Faces:              " + std::to_string(triangles) + "\n"), std::string::npos) << written;
  } else {
    ADD_FAILURE() << "assimp is needed to read the export back (Debian package assimp-utils)";
  }

  // The editor on the star script: find, replace all, save, compile.
  std::string path = star->path;
  chooseMenu(w, &win3d.scriptMenu, 6);
  BWindow *choose = livetest::dialog("Select a Script");
  ASSERT_NE(choose, nullptr);
  int row = elemPos(modelerScriptList, star);
  BPoint at(30, 13 + row * lineHeight + lineHeight / 2);
  test_kit::Click(choose, at);
  test_kit::Click(choose, at);
  BWindow *editor = livetest::dialog("Edit");
  ASSERT_NE(editor, nullptr);
  stage(editor, "editor");
  test_kit::TypeKey(editor, kF5);
  BWindow *find = livetest::dialog("Find");
  ASSERT_NE(find, nullptr);
  type(find, "Star");
  stage(find, "find");
  click(find, pt(65, 160));  // Ok
  textEditDef *text = scriptEdit.editor;
  int length = 0;
  ASSERT_NE(textEditGetSelected(text, &length), nullptr);
  EXPECT_EQ(std::string(textEditGetSelected(text, &length), 4), "Star");
  std::string source = text->text;
  int matches = 0;
  for (size_t at2 = source.find("Star"); at2 != std::string::npos; at2 = source.find("Star", at2 + 4)) matches++;
  ASSERT_GE(matches, 2);
  test_kit::TypeKey(editor, kF7);
  BWindow *replace = livetest::dialog("Find & Replace");
  ASSERT_NE(replace, nullptr);
  type(replace, "Star");
  type(replace, "\t");
  type(replace, "StarStar");
  // the area: "Selected Area" after a find; "All file" chosen instead
  click(replace, pt(30 + 140 - 8, 160));
  click(replace, pt(60, 150 + 20 + 3 + lineHeight + lineHeight / 2));
  stage(replace, "replace");
  test_kit::TypeKey(replace, kReturn);
  idle();
  EXPECT_EQ(scriptEdit.area, 2);
  EXPECT_TRUE(scriptEdit.confirming);
  stage(editor, "confirm");
  type(editor, "A");
  idle();
  EXPECT_FALSE(scriptEdit.confirming);
  std::string replaced = scriptEdit.editor->text;
  int doubled = 0, all = 0;
  for (size_t at2 = replaced.find("StarStar"); at2 != std::string::npos; at2 = replaced.find("StarStar", at2 + 8))
    doubled++;
  for (size_t at2 = replaced.find("Star"); at2 != std::string::npos; at2 = replaced.find("Star", at2 + 4)) all++;
  EXPECT_EQ(doubled, matches) << "each match once";
  EXPECT_EQ(all, 2 * matches) << "never the inserted text again";
  stage(editor, "replaced");
  test_kit::TypeKey(editor, kF2);
  idle();
  EXPECT_EQ(testsupport::readFile(path), replaced);
  std::string backup = path.substr(0, path.rfind('/') + 1) + "star.bak";
  EXPECT_EQ(testsupport::readFile(backup), source) << "the previous file kept";
  stage(editor, "saved");
  modelerScriptDef *old = scriptEdit.script;
  chooseMenu(editor, &scriptEdit.file, 0);  // Compile
  idle();
  ASSERT_NE(scriptEdit.script, nullptr);
  EXPECT_NE(scriptEdit.script, old);
  EXPECT_EQ(scriptNamed("star.zks"), scriptEdit.script);
  EXPECT_EQ(win3d.baseObjectsMenu.items[starItem].data, scriptEdit.script) << "the menu follows the reload";
  chooseMenu(editor, &scriptEdit.file, 5);  // Close
  idle();
  EXPECT_EQ(test_kit::FindWindow("Edit"), nullptr);

  // Help > Generate All Documentation ...: the template cut after its
  // marker, one section per toolbox, their pictures beside it, then the
  // eleven menus without the developer items; the pages linked from an
  // index beside it.
  ASSERT_TRUE(testsupport::writeFile(run.install.file("manual.html"),
                                     "<HTML><BODY>\n<!-- <start_generated_doc> -->\nold section\n"));
  chooseMenu(w, &win3d.helpMenu, 1);
  programtest::chooseFile("Load...", "manual.html");
  idle();
  std::string manual = testsupport::readFile(run.install.file("manual.html"));
  EXPECT_EQ(manual.find("old section"), std::string::npos);
  int sections = 0;
  for (size_t at2 = manual.find("<H2><A NAME="); at2 != std::string::npos; at2 = manual.find("<H2><A NAME=", at2 + 1))
    sections++;
  EXPECT_EQ(sections, 20 + 11);
  for (const char *part : {"NAME=\"Edit_Position_Toolbox\"", "NAME=\"Morph_Toolbox\"", "NAME=\"View_Toolbox\"",
                           "<H1><A NAME=\"menu\">Menus</A></H1>\n", "<H2><A NAME=\"File\">File</A></H2>\n<UL>\n",
                           "<LI><B>Import from 3ds</B>\n", "<LI><B>About ...</B>\n"})
    EXPECT_NE(manual.find(part), std::string::npos) << part;
  EXPECT_EQ(manual.find("<B>Generate All Documentation ...</B>"), std::string::npos) << "a developer item";
  EXPECT_LT(manual.find("NAME=\"View_Toolbox\""), manual.find("NAME=\"menu\""));
  EXPECT_FALSE(testsupport::readFile(run.install.file("obj01.jpg")).empty());
  EXPECT_FALSE(testsupport::readFile(run.install.file("view01.jpg")).empty());
  for (const char *page : {"index.html", "toc.html", "empty.html"})
    EXPECT_FALSE(testsupport::readFile(run.install.file(page)).empty()) << page;
  EXPECT_EQ(edit3d.action, 560) << "the view tools end the run";
  stage(w, "documented");

  // Quit: the scripts are released before the scene, nothing is left.
  guard.done = true;
  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.program.get(), 0);
  EXPECT_EQ(modelerScriptList, nullptr);
  gMemClose();
  programtest::expectACleanMemoryReport(run.work.file("mem.dbg"));
}
