// The 3DS, MDL and MD2 commands of the File menu: the scene exported as 3DS
// (its meshes, lights and cameras) comes back as objects by their names,
// its count logged; files that cannot be read add and log nothing; the
// export's warnings.
#include <gtest/gtest.h>

#include "3ds3d.h"
#include "csg3d.h"
#include "logcapture.h"
#include "modcmdgame.h"
#include "meshxchg.h"
#include "scenetest.h"
#include "tempdir.h"

namespace {

using GameCommands = SceneTest;

TEST_F(GameCommands, TheSceneExportedAs3dsComesBackAsObjects) {
  testsupport::TempDir dir;
  const std::string path = dir.file("scene.3ds");
  addObject(gridMesh(2, 1), "floor");
  addObject(gridMesh(1, 1), "tile");
  ASSERT_EQ(modeler3dExport3ds(path.c_str()), 1);
  LogCapture log;
  ASSERT_EQ(modeler3dImport3ds(path.c_str(), 0), 2);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"import 2 objects"});
  // Written in reverse scene order (floor, tile), read back newest first
  // and added in that order: the scene's order again.
  EXPECT_EQ(objectNames(), (std::vector<std::string>{"floor", "tile", "tile", "floor"}));
  EXPECT_EQ(sceneObjects()[0]->csg3d.id, CSG_MESH);
  EXPECT_EQ(sceneObjects()[0]->mesh.nbFaces, 4);  // two quads fanned
}

TEST_F(GameCommands, FilesThatCannotBeReadAddNothing) {
  testsupport::TempDir dir;
  const std::string junk = dir.file("junk");
  ASSERT_TRUE(testsupport::writeFile(junk, "not a model"));
  LogCapture log;
  for (const std::string &path : {junk, dir.file("missing")}) {
    EXPECT_EQ(modeler3dImport3ds(path.c_str(), 0), -1);
    EXPECT_EQ(modeler3dImportHlMdl(path.c_str()), 0);
    EXPECT_EQ(modeler3dImportMd2(path.c_str()), 0);
  }
  EXPECT_TRUE(sceneObjects().empty());
  EXPECT_TRUE(log.lines().empty()) << "no count of a file that was not read";
  EXPECT_EQ(modeler3dExport3ds(dir.file("none.3ds").c_str()), 1) << "an empty scene writes nothing";
}

TEST(ExportWarning, SaysWhatWasWritten) {
  struct Case {
    int outcome;
    const char *text;
  } cases[] = {
      {EXPORT3DS_WRITTEN, nullptr},
      {EXPORT3DS_TEXTURES_MISSING,
       "The file was written, but some of its textures could not be saved beside it :\n/tmp/a.3ds"},
      {EXPORT3DS_FAILED, "Unable to write the file :\n/tmp/a.3ds"},
  };
  for (const Case &c : cases) {
    char *text = xchgExportWarning(c.outcome, "/tmp/a.3ds");
    EXPECT_EQ(text ? std::string(text) : "none", c.text ? c.text : "none");
    if (text) gFree(text);
  }
}

}  // namespace
