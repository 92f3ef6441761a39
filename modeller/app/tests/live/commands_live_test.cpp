// The menu commands in the real program on the port layer, headless, from
// a fresh installation folder in developer mode: Objects > Base Objects >
// Box; Edit > Move ... by (5, 0, 0) typed into its dialog; File > Save
// as... through the file selector; File > New empties the scene; File >
// Load... brings the moved box back; another move, then the quick bar's
// Undo restores it; Effects > Decimation ... and its undo; Edit > Calculator ... with "2*3"; File > Quit. The document,
// the recent list in "modeler.rc", "modeler.log" and the allocator's report are checked, and a picture per stage is
// left beside the test program.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include <Keymap.h>
#include <TestKit.h>

#include "csg3d.h"
#include "edit3d.h"
#include "grtool.h"
#include "livetest.h"
#include "programtest.h"
#include "modstart.h"
#include "win3d.h"
#include "zkmem.h"

namespace {

using programtest::click;
using programtest::idle;
using programtest::pt;
using programtest::stage;

// The scene's object names, front first, and the first object's centre x.
std::vector<std::string> objectNames() {
  std::vector<std::string> out;
  for (listDef *n = edit3d.objects; n; n = n->next) out.push_back(((editObj3dDef *)n->element)->csg3d.name);
  return out;
}

float firstCentreX() { return edit3d.objects ? ((editObj3dDef *)edit3d.objects->element)->center.local.x : -1000; }

}  // namespace

TEST(MenuCommands, BoxMoveSaveNewLoadMoveUndoQuit) {
  programtest::ProgramRun run(programtest::shippedSettings());
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  testsupport::TempDir &install = run.install, &work = run.work;
  // The selector opened from the program starts in the current folder.
  ASSERT_EQ(chdir(work.path().c_str()), 0);

  programtest::Steps steps("commands");
  programtest::addBox(w);
  ASSERT_EQ(objectNames(), std::vector<std::string>{"Box 000"});
  const float start = firstCentreX();

  programtest::moveByFive(w);
  EXPECT_NEAR(firstCentreX(), start + 5, 1e-4);
  stage(w, "moved");

  // "moved" gets ".3de".
  programtest::saveAs(w, "moved");
  std::string path = work.file("moved.3de");
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
  EXPECT_STREQ(edit3d.fileName, path.c_str());
  std::string saved = testsupport::readFile(path);

  programtest::newDocument(w);
  EXPECT_TRUE(objectNames().empty());
  EXPECT_EQ(edit3d.fileName, nullptr);
  stage(w, "new");

  // The proposed file is the one saved.
  programtest::loadProposed(w);
  ASSERT_EQ(objectNames(), std::vector<std::string>{"Box 000"});
  EXPECT_NEAR(firstCentreX(), start + 5, 1e-4);
  EXPECT_EQ(edit3d.undoCount, 0);
  stage(w, "loaded");

  // Another move; the quick bar's Undo gives the loaded position back.
  programtest::moveByFive(w);
  EXPECT_NEAR(firstCentreX(), start + 10, 1e-4);
  programtest::undo(w);
  EXPECT_NEAR(firstCentreX(), start + 5, 1e-4);
  EXPECT_EQ(win3d.quickBar.selected, -1);
  stage(w, "undone");

  // Effects > Decimation ... to 6 vertices, Ok: the box keeps its place in
  // the scene as an edited mesh; the quick bar's Undo gives the box back.
  editObj3dDef *box = (editObj3dDef *)edit3d.objects->element;
  ASSERT_EQ(box->mesh.nbPoints, 8);
  programtest::chooseMenu(w, &win3d.effectsMenu, 8);
  BWindow *decimation = livetest::dialog("Decimation");
  ASSERT_NE(decimation, nullptr);
  click(decimation, pt(505, 260));  // the end of the decimated "nb Vertices :"
  programtest::backspaces(decimation, 4);
  test_kit::TypeText(decimation, "6");
  test_kit::TypeKey(decimation, server::kRawEnter);
  stage(decimation, "decimation");
  click(decimation, pt(55, 320));  // Ok
  ASSERT_EQ(edit3d.objects->element, box);
  EXPECT_EQ(box->mesh.nbPoints, 6);
  EXPECT_EQ(box->csg3d.id, CSG_MESH);
  programtest::undo(w);
  box = (editObj3dDef *)edit3d.objects->element;
  EXPECT_EQ(box->mesh.nbPoints, 8);
  EXPECT_EQ(box->csg3d.id, CSG_BOX);
  EXPECT_NEAR(firstCentreX(), start + 5, 1e-4);

  // Edit > Calculator ...: "2*3" gives the result box, not "Error".
  programtest::chooseMenu(w, &win3d.editMenu, 18);
  BWindow *ask = livetest::dialog("Calculator");
  ASSERT_NE(ask, nullptr);
  test_kit::TypeText(ask, "2*3");
  idle();
  click(ask, pt(150, 80));  // Ok
  BWindow *result = livetest::dialog("Calculator");
  ASSERT_NE(result, nullptr);
  EXPECT_NE(result, ask);
  EXPECT_EQ(test_kit::FindWindow("Error"), nullptr);
  stage(result, "calculator");
  BRect frame = result->Bounds();
  click(result, pt((int)frame.Width() / 2, (int)frame.Height() - 20));  // Ok
  EXPECT_EQ(test_kit::FindWindow("Calculator"), nullptr);

  programtest::quit(w);
  ASSERT_EQ(run.program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(run.program.get(), 0);

  // The document did not change since it was saved; the recent list holds it.
  EXPECT_EQ(testsupport::readFile(path), saved);
  std::string settings = testsupport::readFile(install.file("rc/modeler.rc"));
  EXPECT_NE(settings.find("lastLoadedFile1 s= " + path + "\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("lastLoadedFile2 s= " + path + "\n"), std::string::npos) << settings;

  std::string log = testsupport::readFile(install.file("modeler.log"));
  for (const std::string &line :
       {std::string("object: add cube\n"), std::string("menu translate : (5, 0, 0)\n"), "save to file : " + path + "\n",
        std::string("new\n"), "load file : " + path + "\n", std::string("decimation of 1 3d objects\n"),
        std::string("open calculator\n"), std::string("###Trelliant end at: ")})
    EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;

  gMemClose();
  programtest::expectACleanMemoryReport(work.file("mem.dbg"));
}
