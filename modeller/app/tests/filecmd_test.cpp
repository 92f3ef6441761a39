// The File commands: incremental names (and existing files skipped), the
// recent-document list and its settings lines, the File menu's recent
// items, New, and the save / load round trip with its failures (a folder
// that cannot be written, a truncated document, a recent entry).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "logcapture.h"
#include "doc3de.h"
#include "modcmd.h"
#include "3dmdtobj.h"
#include "peer.h"
#include "sourcetree.h"
#include "scenetest.h"

TEST(IncrementalName, FollowsTheCountOfTheLastTwoCharacters) {
  const struct {
    const char *name, *next;
  } cases[] = {
      {"scene.3de", "scene00.3de"},
      {"scene00.3de", "scene01.3de"},
      {"scene07.3de", "scene08.3de"},
      {"scene99.3de", "scene100.3de"},
      {"scene100.3de", "scene101.3de"},
      {"shot7.3de", "shot700.3de"},
      {"take0.3de", "take00.3de"},
      {"scene5x.3de", "scene06.3de"},
      {"/a.b/scene", "/a.b/scene00.3de"},
      {"a-5.3de", "a-500.3de"},
      {"0.3de", "00.3de"},
      {"00.3de", "01.3de"},
      {"7.3de", "08.3de"},
      {".3de", "00.3de"},
  };
  for (const auto &c : cases) {
    char out[64];
    ASSERT_TRUE(modeler3dIncrementalName(c.name, out, sizeof out)) << c.name;
    EXPECT_STREQ(out, c.next) << c.name;
  }
  char tiny[8];
  EXPECT_FALSE(modeler3dIncrementalName("scene.3de", tiny, sizeof tiny));
}

TEST(SaveAsName, AddsTheExtensionOnlyToANameWithoutOne) {
  const struct {
    const char *chosen, *name;
  } cases[] = {
      {"/d/model", "/d/model.3de"}, {"/d/model.old", "/d/model.old"}, {"/a.b/model", "/a.b/model.3de"}, {".", "."}};
  for (const auto &c : cases) {
    char out[64];
    ASSERT_TRUE(modeler3dSaveAsName(c.chosen, out, sizeof out)) << c.chosen;
    EXPECT_STREQ(out, c.name);
  }
  char tiny[8];
  EXPECT_FALSE(modeler3dSaveAsName("/d/model", tiny, sizeof tiny));
  // A name that fits with its closing zero, and one byte short of it.
  char exact[9];
  EXPECT_TRUE(modeler3dSaveAsName("/d/m", exact, 9));
  EXPECT_STREQ(exact, "/d/m.3de");
  EXPECT_FALSE(modeler3dSaveAsName("/d/m", exact, 8));
}

// A scene test with the log and the settings of its own, and the warnings
// recorded.
class FileCommandTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    edit3d.splineRes = 8;
    log_ = new LogCapture;
    warnings().clear();
    edit3dHooks.displayWarningMsg = [](const char *, const char *text, const char *, const char *, const char *) {
      warnings().push_back(text);
      return 1;
    };
  }
  void TearDown() override {
    for (char **text : {&edit3d.rcFile, &edit3d.fileName}) {
      if (*text) gFree(*text);
      *text = nullptr;
    }
    delete log_;
    SceneTest::TearDown();
  }
  static std::vector<std::string> &warnings() {
    static std::vector<std::string> w;
    return w;
  }
  std::string file(const char *name) { return log_->dir().file(name); }
  std::vector<std::string> recent() {
    std::vector<std::string> out;
    for (int n = 1; n <= RECENT_FILES; n++) {
      const char *p = modeler3dLastLoadedFile(n);
      out.push_back(p ? p : "");
    }
    return out;
  }
  LogCapture *log_;
};

TEST_F(FileCommandTest, RecentPushesShiftTheListKeepDuplicatesAndRewriteTheSettingsFile) {
  {
    // Without a first entry the path becomes the first and nothing moves.
    resourceTableDef *table = edit3dResource;
    edit3dResource = newResourceTable(64);
    resourceTableAddElem(edit3dResource, newStringResource("lastLoadedFile2", "/d/old.3de"));
    EXPECT_TRUE(modeler3dPushLastLoadedFile("/d/new.3de"));
    EXPECT_EQ(recent(), (std::vector<std::string>{"/d/new.3de", "/d/old.3de", "", ""}));
    freeResourceTable(edit3dResource);
    edit3dResource = table;
  }
  ASSERT_TRUE(testsupport::writeFile(file("modeler.rc"), "splineRes s= 8\n"));
  edit3d.rcFile = gStrdup(file("modeler.rc").c_str());
  for (const char *p : {"/d/a.3de", "/d/b.3de", "/d/a.3de"}) EXPECT_TRUE(modeler3dPushLastLoadedFile(p));
  EXPECT_EQ(recent(), (std::vector<std::string>{"/d/a.3de", "/d/b.3de", "/d/a.3de", ""}));
  for (const char *p : {"/d/c.3de", "/d/e.3de"}) modeler3dPushLastLoadedFile(p);
  EXPECT_EQ(recent(), (std::vector<std::string>{"/d/e.3de", "/d/c.3de", "/d/a.3de", "/d/b.3de"}));
  // The file keeps its line and holds the four entries.
  std::string rc = testsupport::readFile(file("modeler.rc"));
  EXPECT_EQ(rc.find("splineRes s= 8\n"), 0u);
  for (const char *line : {"lastLoadedFile1 s= /d/e.3de\n", "lastLoadedFile4 s= /d/b.3de\n"})
    EXPECT_NE(rc.find(line), std::string::npos) << rc;
  // A line break would start a settings line of its own: refused.
  EXPECT_FALSE(modeler3dPushLastLoadedFile("/d/x\npovCommand s= rm"));
  EXPECT_EQ(recent()[0], "/d/e.3de");
  EXPECT_EQ(testsupport::readFile(file("modeler.rc")).find("povCommand"), std::string::npos);
  // No path, or no settings to keep it in, is refused.
  EXPECT_FALSE(modeler3dPushLastLoadedFile(nullptr));
  resourceTableDef *table = edit3dResource;
  edit3dResource = nullptr;
  EXPECT_FALSE(modeler3dPushLastLoadedFile("/d/g.3de"));
  edit3dResource = table;
  EXPECT_EQ(recent()[0], "/d/e.3de");
  // A settings file that cannot be rewritten is reported.
  gFree(edit3d.rcFile);
  edit3d.rcFile = gStrdup(file("missing/modeler.rc").c_str());
  warnings().clear();
  EXPECT_FALSE(modeler3dPushLastLoadedFile("/d/f.3de"));
  EXPECT_EQ(warnings().size(), 1u);
}

// The shipped settings file: two pushes change exactly the first two
// recent entries, every other line kept in place (judged by a reader of
// the file of its own).
TEST_F(FileCommandTest, PushesRewriteOnlyTheRecentLinesOfTheShippedSettings) {
  REQUIRE_TOOL("python3", "python3");
  const std::string shipped = testsupport::sourcePath("modeller/app/install/rc/modeler.rc"), copy = file("modeler.rc");
  ASSERT_TRUE(testsupport::writeFile(copy, testsupport::readFile(shipped)));
  resourceTableDef *saved = edit3dResource;
  edit3dResource = loadResourceTableFile(copy.c_str(), 64);
  edit3d.rcFile = gStrdup(copy.c_str());
  EXPECT_TRUE(modeler3dPushLastLoadedFile("/d/a.3de"));
  EXPECT_TRUE(modeler3dPushLastLoadedFile("/d/b.3de"));
  EXPECT_EQ(recent(), (std::vector<std::string>{"/d/b.3de", "/d/a.3de", "", ""}));
  freeResourceTable(edit3dResource);
  edit3dResource = saved;
  std::string changes =
      testsupport::runOutput(testsupport::python3() + " " +
                             testsupport::shellQuote(testsupport::sourcePath("modeller/app/tests/rcchanges.py")) + " " +
                             testsupport::shellQuote(shipped) + " " + testsupport::shellQuote(copy));
  EXPECT_EQ(changes, "changed lastLoadedFile1\nchanged lastLoadedFile2\n");
}

TEST_F(FileCommandTest, TheFileMenuShowsASeparatorAndOneItemPerRecentDocument) {
  static menuDef menu;
  menu.nbItems = 12;
  modeler3dOpenFileCallback(&menu);
  EXPECT_EQ(menu.nbItems, 12);
  modeler3dPushLastLoadedFile("/d/a.3de");
  modeler3dOpenFileCallback(&menu);
  ASSERT_EQ(menu.nbItems, 14);
  EXPECT_EQ(menu.items[12].text, nullptr);
  EXPECT_STREQ(menu.items[13].text, "/d/a.3de");
  EXPECT_EQ(menu.items[13].callback, modeler3dLoadFile1Callback);
  for (const char *p : {"/d/b", "/d/c", "/d/d", "/d/e"}) modeler3dPushLastLoadedFile(p);
  modeler3dOpenFileCallback(&menu);
  EXPECT_EQ(menu.nbItems, 17);
  EXPECT_STREQ(menu.items[16].text, "/d/b");
}

// Quit, New and Load ask before dropping changes made since the document
// was last kept: Cancel keeps the program and the scene, Don't Save goes
// on, Save saves first. Moving the view alone is no change.
TEST_F(FileCommandTest, ChangesAreNotDroppedWithoutAsking) {
  static int answer;
  static std::vector<std::string> asked;
  asked.clear();
  edit3dHooks.displayWarningMsg = [](const char *, const char *text, const char *b1, const char *b2, const char *b3) {
    asked.push_back(std::string(text) + " " + (b1 ? b1 : "") + "/" + (b2 ? b2 : "") + "/" + (b3 ? b3 : ""));
    return answer;
  };
  modeler3dDocumentKept();
  edit3d.viewCamera.position.local.x += 40;
  EXPECT_EQ(quit3dCallback(nullptr), 0);
  EXPECT_TRUE(asked.empty());

  addCubeCallback(nullptr);
  const int save = 1, dontSave = 2, cancel = 3;
  answer = cancel;
  EXPECT_EQ(quit3dCallback(nullptr), 1) << "the program stays";
  EXPECT_EQ(new3dCallback(nullptr), 1);
  EXPECT_EQ(load3dCallback(nullptr), 1);
  ASSERT_TRUE(modeler3dPushLastLoadedFile(file("recent.3de").c_str()));
  EXPECT_EQ(modeler3dLoadFile1Callback(nullptr), 1);
  EXPECT_EQ(objectNames(), std::vector<std::string>{"Box 000"}) << "nothing dropped";
  ASSERT_EQ(asked.size(), 4u);
  for (const std::string &question : asked) EXPECT_EQ(question, "Save changes to \"Untitled\"? Save/Don't Save/Cancel");

  const std::string path = file("kept.3de");
  edit3d.fileName = gStrdup(path.c_str());
  answer = save;
  EXPECT_EQ(quit3dCallback(nullptr), 0);
  EXPECT_EQ(asked.back(), "Save changes to \"kept.3de\"? Save/Don't Save/Cancel");
  ASSERT_TRUE(modeler3dLoadDocument(path.c_str())) << "saved before quitting";
  EXPECT_EQ(objectNames(), std::vector<std::string>{"Box 000"});

  modeler3dTranslate(5, 0, 0);
  gFree(edit3d.fileName);
  edit3d.fileName = gStrdup(file("gone/kept.3de").c_str());
  EXPECT_EQ(quit3dCallback(nullptr), 1) << "a save that fails keeps the program open";
  answer = dontSave;
  EXPECT_EQ(new3dCallback(nullptr), 1);
  EXPECT_TRUE(sceneObjects().empty());
  EXPECT_EQ(quit3dCallback(nullptr), 0);
}

TEST_F(FileCommandTest, SaveNewAndLoadBringTheMovedBoxBack) {
  addCubeCallback(nullptr);
  modeler3dTranslate(5, 0, 0);
  std::string path = file("scene.3de");
  ASSERT_TRUE(modeler3dSaveDocument(path.c_str()));
  EXPECT_EQ(new3dCallback(nullptr), 1);
  EXPECT_TRUE(sceneObjects().empty());
  EXPECT_EQ(edit3d.undoCount, 0);
  EXPECT_EQ(edit3d.fileName, nullptr);
  ASSERT_EQ(nbElem(edit3d.cameras), 1);
  modelerCameraDef *camera = (modelerCameraDef *)edit3d.cameras->element;
  EXPECT_STREQ(camera->name, "Camera00");
  EXPECT_EQ(camera->cameraDef.position.local.z, 150);
  EXPECT_EQ(camera->fov, 80);
  ASSERT_EQ(nbElem(edit3d.lights), 1);
  EXPECT_STREQ(((modelerLightDef *)edit3d.lights->element)->name, "Light00");
  EXPECT_EQ(edit3d.materials->element, &defaultSmoothMat);
  ASSERT_TRUE(modeler3dLoadDocument(path.c_str()));
  ASSERT_EQ(objectNames(), std::vector<std::string>{"Box 000"});
  EXPECT_NEAR(sceneObjects()[0]->center.local.x, 5, 1e-4);
  EXPECT_STREQ(edit3d.fileName, path.c_str());
  EXPECT_EQ(log_->lines(), (std::vector<std::string>{"object: add cube", "menu translate : (5, 0, 0)", "new"}));
}

TEST_F(FileCommandTest, AFailedSaveWarnsAndKeepsNameAndFiles) {
  addCubeCallback(nullptr);
  std::string good = file("good.3de");
  ASSERT_TRUE(modeler3dSaveDocument(good.c_str()));
  std::string before = testsupport::readFile(good);
  // Save to a document whose folder went away: a warning, no file, no
  // recent entry, the name kept.
  std::string gone = file("gone/x.3de");
  edit3d.fileName = gStrdup(gone.c_str());
  modeler3dTranslate(1, 0, 0);
  log_->lines();
  EXPECT_EQ(save3dCallback(nullptr), 1);
  EXPECT_EQ(warnings().size(), 1u);
  struct stat info;
  EXPECT_NE(stat(gone.c_str(), &info), 0);
  EXPECT_STREQ(edit3d.fileName, gone.c_str());
  EXPECT_EQ(recent()[0], "");
  EXPECT_EQ(log_->lines(), std::vector<std::string>{"save to file : " + gone});
  // A document that cannot be replaced keeps its old bytes.
  ASSERT_EQ(mkdir(file("dir.3de").c_str(), 0755), 0);
  EXPECT_FALSE(modeler3dSaveDocument(file("dir.3de").c_str()));
  EXPECT_EQ(testsupport::readFile(good), before);
}

TEST_F(FileCommandTest, ATruncatedDocumentIsRefusedAndTheSceneKept) {
  addCubeCallback(nullptr);
  std::string path = file("whole.3de");
  ASSERT_TRUE(modeler3dSaveDocument(path.c_str()));
  std::string bytes = testsupport::readFile(path);
  std::string cut = file("cut.3de");
  ASSERT_TRUE(testsupport::writeFile(cut, bytes.substr(0, bytes.size() / 2)));
  addSphereCallback(nullptr);
  edit3d.fileName = gStrdup(path.c_str());
  int undoBefore = edit3d.undoCount;
  EXPECT_FALSE(modeler3dLoadDocument(cut.c_str()));
  EXPECT_EQ(objectNames(), (std::vector<std::string>{"Sphere 001", "Box 000"}));
  EXPECT_STREQ(edit3d.fileName, path.c_str());
  EXPECT_EQ(edit3d.undoCount, undoBefore);
  EXPECT_EQ(warnings().size(), 1u);
}

TEST_F(FileCommandTest, IncrementalSaveSkipsExistingDocumentsAndPushesTheNewName) {
  addCubeCallback(nullptr);
  edit3d.fileName = gStrdup(file("shot7.3de").c_str());
  ASSERT_TRUE(testsupport::writeFile(file("shot700.3de"), "kept"));
  log_->lines();
  EXPECT_EQ(saveIncremental3dCallback(nullptr), 1);
  EXPECT_EQ(testsupport::readFile(file("shot700.3de")), "kept");
  EXPECT_STREQ(edit3d.fileName, file("shot701.3de").c_str());
  EXPECT_EQ(recent()[0], file("shot701.3de"));
  EXPECT_EQ(log_->lines(), std::vector<std::string>{"save incremental to file : " + file("shot701.3de")});
  // The document written reads back.
  EXPECT_TRUE(modeler3dLoadDocument(file("shot701.3de").c_str()));
}

TEST_F(FileCommandTest, ARecentDocumentLoadsWithTwoLogLinesAndKeepsTheListOrder) {
  addCubeCallback(nullptr);
  std::string a = file("a.3de");
  ASSERT_TRUE(modeler3dSaveDocument(a.c_str()));
  modeler3dPushLastLoadedFile(a.c_str());
  modeler3dPushLastLoadedFile("/nowhere/b.3de");
  new3dCallback(nullptr);
  log_->lines();
  EXPECT_EQ(modeler3dLoadFile2Callback(nullptr), 1);
  EXPECT_EQ(objectNames(), std::vector<std::string>{"Box 000"});
  EXPECT_EQ(log_->lines(), std::vector<std::string>(2, "load file : " + a));
  EXPECT_EQ(recent()[0], "/nowhere/b.3de");
  // A missing document: a warning, the scene stays.
  EXPECT_EQ(modeler3dLoadFile1Callback(nullptr), 1);
  EXPECT_EQ(objectNames(), std::vector<std::string>{"Box 000"});
  EXPECT_EQ(warnings().size(), 1u);
  // An absent entry does nothing.
  EXPECT_EQ(modeler3dLoadFile4Callback(nullptr), 1);
  EXPECT_TRUE(log_->lines().size() == 2u);
}

// A document path one byte longer than the commands keep (1023 bytes) is
// refused with a warning: cut short it would name another document, here
// one that exists.
TEST_F(FileCommandTest, APathTooLongIsRefusedRatherThanCut) {
  std::string folder = file("deep");
  while (1024 - 11 - folder.size() > 102) folder += "/" + std::string(100, 'd');
  folder += "/" + std::string(1024 - 11 - folder.size() - 1, 'e');
  const std::string whole = folder + "/scene.3dex", cut = folder + "/scene.3de";
  ASSERT_EQ(whole.size(), 1024u);
  std::filesystem::create_directories(folder);
  addCubeCallback(nullptr);
  ASSERT_TRUE(modeler3dSaveDocument(cut.c_str()));
  const std::string kept = testsupport::readFile(cut);

  addSphereCallback(nullptr);
  edit3d.fileName = gStrdup(whole.c_str());
  EXPECT_EQ(save3dCallback(nullptr), 1);
  EXPECT_EQ(warnings().size(), 1u);
  EXPECT_TRUE(testsupport::readFile(cut) == kept) << "the cut name's document is not overwritten";

  modeler3dDocumentKept();
  modeler3dPushLastLoadedFile(whole.c_str());
  EXPECT_EQ(modeler3dLoadFile1Callback(nullptr), 1);
  EXPECT_EQ(warnings().size(), 2u);
  EXPECT_EQ(objectNames(), (std::vector<std::string>{"Sphere 001", "Box 000"}))
      << "the cut name's document is not loaded";
}

TEST_F(FileCommandTest, AddingObjectsZeroAndTwoTakesTheFirstAndTheThird) {
  edit3dDef other;
  memset(&other, 0, sizeof other);
  addCubeCallback(nullptr);
  addSphereCallback(nullptr);
  addConeCallback(nullptr);
  // The box is painted with a material of the document's own.
  rawMaterialDef *red = rawMaterialDup(&defaultMat);
  red->id = 2;
  red->ambientColor[0] = 255;
  addElem(&edit3d.materials, red);
  editObj3dDef *box = sceneObjects().back();
  for (int f = 0; f < box->mesh.nbFaces; f++) box->mesh.faces[f].material = red;
  std::string path = file("three.3de");
  ASSERT_TRUE(modeler3dSaveDocument(path.c_str()));
  new3dCallback(nullptr);
  ASSERT_TRUE(load3dEdit(&other, path.c_str()));
  std::vector<std::string> order = objectNames(&other);
  listDef *chosen = nullptr;
  addElemAtEnd(&chosen, (void *)(intptr_t)0);
  addElemAtEnd(&chosen, (void *)(intptr_t)2);
  modeler3dAddObjects(&other, chosen);
  freeList(&chosen);
  std::vector<std::string> names = objectNames();
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {order[0], order[2]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(objectNames(&other), std::vector<std::string>{order[1]});
  // A single choice is taken too.
  addElemAtEnd(&chosen, (void *)(intptr_t)0);
  modeler3dAddObjects(&other, chosen);
  freeList(&chosen);
  EXPECT_EQ(other.objects, nullptr);
  EXPECT_EQ(nbElem(edit3d.objects), 3);
  edit3dFreeScene(&other);
  undo3dEmptyRing(&other);
  // The added objects' materials are the scene's.
  int painted = 0;
  for (editObj3dDef *obj : sceneObjects())
    for (int f = 0; f < obj->mesh.nbFaces; f++) {
      rawMaterialDef *m = obj->mesh.faces[f].material;
      EXPECT_TRUE(m == nullptr || elemInList(&edit3d.materials, m)) << obj->csg3d.name;
      painted += m && m->ambientColor[0] == 255;
    }
  EXPECT_GT(painted, 0);
  // The added objects are unsaved: Quit asks, and Save (the fixture's
  // answer) finds no name to save to, so the program stays.
  EXPECT_EQ(quit3dCallback(nullptr), 1);

  // Chosen the other way round, the third and then the first.
  modeler3dDocumentKept();
  new3dCallback(nullptr);
  memset(&other, 0, sizeof other);
  ASSERT_TRUE(load3dEdit(&other, path.c_str()));
  addElemAtEnd(&chosen, (void *)(intptr_t)2);
  addElemAtEnd(&chosen, (void *)(intptr_t)0);
  modeler3dAddObjects(&other, chosen);
  freeList(&chosen);
  names = objectNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(objectNames(&other), std::vector<std::string>{order[1]});
  edit3dFreeScene(&other);
  undo3dEmptyRing(&other);
}
