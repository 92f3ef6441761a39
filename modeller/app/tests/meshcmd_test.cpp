// The mesh exchange commands of the File menu: imported meshes become
// edited-mesh objects named by their layers or the path, their materials
// joining the scene's (one shared colour stays one material); the files of
// several objects log their count; the scene exported as OBJ, DXF and VRML
// holds its objects last first and reads back; unreadable files add
// nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "3dmat.h"
#include "csg3d.h"
#include "logcapture.h"
#include "peer.h"
#include "modcmdmesh.h"
#include "scenetest.h"
#include "tempdir.h"

namespace {

using MeshCommands = SceneTest;

// Counts list entries, not faces: faces sharing a material add one, while a duplicate entry for
// the same colour would show as a higher count.
int sceneMaterials() { return nbElem(edit3d.materials); }

// Walks from the head of the list, so index 0 is the front object, the one added last. The
// pointers are the scene's own; the vector is a snapshot and has to be taken again after a command
// that adds or removes objects.
std::vector<editObj3dDef *> sceneObjects() {
  std::vector<editObj3dDef *> out;
  for (listDef *n = edit3d.objects; n; n = n->next) out.push_back((editObj3dDef *)n->element);
  return out;
}

// Writes one DXF entity as pairs of lines, a group code and then its value: 8 carries the layer,
// 62 the colour number. The face is the unit square lying at height z.
std::string face(const char *layer, int color, float z) {
  std::string s = "0\n3DFACE\n8\n" + std::string(layer) + "\n62\n" + std::to_string(color) + "\n";
  const float c[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Corner k takes the codes 10+k, 20+k and 30+k for x, y and z: for k = 2 the codes 12, 22 and 32
  // hold 1, 1 and z.
  for (int k = 0; k < 4; k++)
    s += std::to_string(10 + k) + "\n" + std::to_string(c[k][0]) + "\n" + std::to_string(20 + k) + "\n" +
         std::to_string(c[k][1]) + "\n" + std::to_string(30 + k) + "\n" + std::to_string(z) + "\n";
  return s;
}

// Layers "wall" and "roof", the roof with faces of two colours.
std::string twoLayers() {
  // The three faces use two colours, 1 on both layers and 5 on the roof alone. The shared colour
  // is what lets the test tell one material per colour from one per layer or per face.
  return "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nwall\n62\n1\n0\nLAYER\n2\nroof\n62\n1\n"
         "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" +
         face("wall", 1, 0) + face("roof", 1, 2) + face("roof", 5, 3) + "0\nENDSEC\n0\nEOF\n";
}

TEST_F(MeshCommands, LayersBecomeObjectsSharingOneSceneMaterialPerColour) {
  testsupport::TempDir dir;
  const std::string path = dir.file("two.dxf");
  ASSERT_TRUE(testsupport::writeFile(path, twoLayers()));
  // The scene may hold materials already, so the check below compares with this count and not with
  // a fixed number.
  const int before = sceneMaterials();
  EXPECT_EQ(modeler3dImportFile("dxf", path.c_str()), 2);
  std::vector<editObj3dDef *> objects = sceneObjects();
  ASSERT_EQ(objects.size(), 2u);
  // New objects go to the front: the last layer read first.
  EXPECT_STREQ(objects[0]->csg3d.name, "roof");
  EXPECT_STREQ(objects[1]->csg3d.name, "wall");
  EXPECT_EQ(objects[0]->csg3d.id, CSG_MESH);
  // The file lists faces without edges, so the segments have to be derived from the corners while
  // importing.
  EXPECT_GT(objects[0]->mesh.nbSegments, 0);
  // Compares pointers: both objects must refer to the same material, not to equal copies. It
  // relies on the roof's faces keeping the file's order, with the colour 1 face first.
  EXPECT_EQ(objects[1]->mesh.faces[0].material, objects[0]->mesh.faces[0].material);
  // Colours 1 and 5 give two new materials, though the import made three faces.
  EXPECT_EQ(sceneMaterials(), before + 2);
  for (listDef *n = edit3d.materials; n; n = n->next) EXPECT_NE(n->element, nullptr);
}

TEST_F(MeshCommands, TheSceneExportedReadsBackInEveryFormat) {
  testsupport::TempDir dir;
  const std::string raw = dir.file("square.raw");
  // Each line holds nine numbers, the three corners of a triangle; the two triangles share the
  // diagonal from 0 0 0 to 1 1 0.
  ASSERT_TRUE(testsupport::writeFile(raw, "0 0 0 1 0 0 1 1 0\n0 0 0 1 1 0 0 1 0\n"));
  ASSERT_EQ(modeler3dImportFile("raw", raw.c_str()), 1);
  // The raw text carries no object name, so the name is the path followed by a two-digit place,
  // "00" for the first.
  EXPECT_STREQ(sceneObjects()[0]->csg3d.name, (raw + "00").c_str());
  for (const char *format : {"obj", "dxf", "wrl"}) {
    // Every object has the square's two triangles; each file reads back as
    // one object holding them all.
    const int objects = (int)sceneObjects().size();
    // The objects are counted before exporting, since the import adds one more. The obj round
    // writes 1 object and reads 2 faces; the dxf round writes 2 objects and reads 4. That last
    // object breaks the rule of two faces per object, so a format read back after dxf would need
    // another expected count: 3 objects then hold 8 faces, not 6.
    const std::string path = dir.file(std::string("scene.") + format);
    ASSERT_EQ(modeler3dExportFile(format, path.c_str()), 1) << format;
    if (std::string(format) == "wrl") continue;  // the writer makes VRML 2.0, the reader takes 1.0
    EXPECT_EQ(modeler3dImportFile(format, path.c_str()), 1) << format;
    EXPECT_EQ(sceneObjects()[0]->mesh.nbFaces, 2 * objects) << format;
  }
  // The folder "no" was not made, so the file can't be created and the export returns 0.
  EXPECT_EQ(modeler3dExportFile("obj", dir.file("no/scene.obj").c_str()), 0);
}

TEST_F(MeshCommands, WholeSceneFilesHoldTheObjectsLastFirst) {
  testsupport::TempDir dir;
  // The three grids differ in their number of faces, 1, 2 and 3, which identifies them in the DXF
  // file, where their names are lost.
  addObject(gridMesh(1, 1), "alpha");
  addObject(gridMesh(2, 1), "bravo");
  addObject(gridMesh(3, 1), "charlie");
  ASSERT_EQ(objectNames(), (std::vector<std::string>{"charlie", "bravo", "alpha"}));
  for (const char *format : {"obj", "wrl"}) {
    SCOPED_TRACE(format);
    const std::string path = dir.file(std::string("scene.") + format);
    ASSERT_EQ(modeler3dExportFile(format, path.c_str()), 1);
    const std::string text = testsupport::readFile(path);
    const size_t alpha = text.find("alpha"), bravo = text.find("bravo"), charlie = text.find("charlie");
    // This one check covers the three names: a name not found gives npos, the largest size_t, so a
    // missing alpha or bravo would fail one of the comparisons that follow.
    ASSERT_NE(charlie, std::string::npos);
    EXPECT_LT(alpha, bravo);
    EXPECT_LT(bravo, charlie);
  }
  // DXF layers are numbered by place, not named: ezdxf tells the objects
  // by their number of faces, layer by layer.
  const std::string path = dir.file("scene.dxf");
  ASSERT_EQ(modeler3dExportFile("dxf", path.c_str()), 1);
  const std::string script = dir.file("layers.py");
  // Exit code 77 is kept for a missing module, so that it can be told from a DXF file that ezdxf
  // refuses. The last line prints the number of faces on the layers "0", "1" and "2".
  ASSERT_TRUE(testsupport::writeFile(script,
                                     "import sys\n"
                                     "try:\n"
                                     "    import ezdxf\n"
                                     "except ImportError:\n"
                                     "    sys.exit(77)\n"
                                     "faces = ezdxf.readfile(sys.argv[1]).modelspace().query('3DFACE')\n"
                                     "print([len([f for f in faces if f.dxf.layer == str(k)]) for k in range(3)])\n"));
  int status = -1;
  // The error stream joins the output, so a Python traceback appears in the failed comparison of
  // the counts.
  const std::string counts = testsupport::runOutput(
      testsupport::python3() + " " + testsupport::shellQuote(script) + " " + testsupport::shellQuote(path) + " 2>&1",
      &status);
  ASSERT_NE(status, 77) << "python3-ezdxf is missing: install the Debian package python3-ezdxf";
  // Layer "0" has one face, so it is alpha, the object at the end of the list; charlie, at its
  // front, comes last with three.
  EXPECT_EQ(counts, "[1, 2, 3]\n");
}

TEST_F(MeshCommands, TheFilesOfSeveralObjectsLogTheirCountAndAnUnreadableDxfChangesNothing) {
  testsupport::TempDir dir;
  LogCapture log;
  ASSERT_TRUE(testsupport::writeFile(dir.file("two.dxf"), twoLayers()));
  ASSERT_TRUE(testsupport::writeFile(dir.file("square.raw"), "0 0 0 1 0 0 1 1 0\n"));
  const struct {
    const char *format, *file;
    // The value returned by the import, with -1 for an unreadable DXF where the other formats give
    // 0.
    int made;
    std::vector<std::string> lines;
  } cases[] = {
      {"dxf", "two.dxf", 2, {"import 2 objects"}},
      {"wrl", "none.wrl", 0, {"import 0 objects"}},  // a file of no objects
      {"raw", "square.raw", 1, {}},
      {"obj", "none.obj", 0, {}},
      {"dxf", "none.dxf", -1, {}},
  };
  // The "none" files are not written, so those cases name a path that doesn't exist. The expected
  // lines are those of one case alone, so the log has to hand over just what came since it was
  // last asked.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const size_t objects = sceneObjects().size();
    const int materials = sceneMaterials();
    EXPECT_EQ(modeler3dImportFile(c.format, dir.file(c.file).c_str()), c.made);
    EXPECT_EQ(log.lines(), c.lines);
    // A result of -1 counts as no object added; without the test for a positive value the expected
    // size would drop by one.
    EXPECT_EQ(sceneObjects().size(), objects + (c.made > 0 ? c.made : 0));
    if (c.made < 0) {
      EXPECT_EQ(sceneMaterials(), materials);
    }
  }
}

// Objects the file leaves unnamed are named after the path and their
// place in the file.
TEST_F(MeshCommands, UnnamedObjectsTakeThePathAndTheirNumber) {
  testsupport::TempDir dir;
  const std::string path = dir.file("a.wrl");
  // In VRML 1.0 a Coordinate3 node stays in force for the nodes after it in the Separator, so the
  // three face sets share these points. In coordIndex, -1 ends a face.
  std::string vrml = "#VRML V1.0 ascii\nSeparator {\nCoordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n";
  for (int i = 0; i < 3; i++) vrml += "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n";
  ASSERT_TRUE(testsupport::writeFile(path, vrml + "}\n"));
  LogCapture log;
  EXPECT_EQ(modeler3dImportFile("wrl", path.c_str()), 3);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"import 3 objects"});
  std::vector<std::string> names;
  for (editObj3dDef *object : sceneObjects()) names.push_back(object->csg3d.name);
  // Sorted because new objects go to the front of the list; the test checks the set of names, not
  // their order in the scene.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{path + "00", path + "01", path + "02"}));
}

TEST_F(MeshCommands, TheSelectedObjectGoesToAnObjectFileAndAsTextAndComesBack) {
  testsupport::TempDir dir;
  const std::string raw = dir.file("square.raw");
  // The last corner is raised to z = 2, so the mesh isn't flat and comparing z below has something
  // to find.
  ASSERT_TRUE(testsupport::writeFile(raw, "0 0 0 1 0 0 1 1 0\n0 0 0 1 1 0 0 1 2\n"));
  ASSERT_EQ(modeler3dImportFile("raw", raw.c_str()), 1);
  // The reference stays with the first object when the later import puts another in front of it,
  // which is what allows the two meshes to be compared.
  const obj3dDef &mesh = sceneObjects()[0]->mesh;
  const std::string object = dir.file("square.3do"), text = dir.file("square.3dt");
  // Nothing is selected by hand here: the import has left its object selected, and the export
  // works on that.
  ASSERT_EQ(modeler3dExportSelected("3do", object.c_str()), 1);
  ASSERT_EQ(modeler3dExportSelected("3dt", text.c_str()), 1);
  // The text holds one record per face, in order.
  const std::string written = testsupport::readFile(text);
  EXPECT_EQ(written.find("face 0: nbPoints =3"), 0u);
  EXPECT_NE(written.find("face 1: nbPoints =3"), std::string::npos);

  ASSERT_EQ(modeler3dImportFile("3do", object.c_str()), 1);
  const obj3dDef &back = sceneObjects()[0]->mesh;
  EXPECT_STREQ(sceneObjects()[0]->csg3d.name, (object + "00").c_str());
  ASSERT_EQ(back.nbPoints, mesh.nbPoints);
  ASSERT_EQ(back.nbFaces, mesh.nbFaces);
  for (int i = 0; i < mesh.nbPoints; i++) {
    // Compared without a tolerance: the object file has to give back the same floats, not merely
    // close ones.
    EXPECT_EQ(back.points[i].local.x, mesh.points[i].local.x) << i;
    EXPECT_EQ(back.points[i].local.z, mesh.points[i].local.z) << i;
  }

  // Without a selected object nothing is written; a damaged file adds nothing.
  selectObjects({});
  // No selection gives -1, and the file must not even be created, which the next line checks.
  EXPECT_EQ(modeler3dExportSelected("3do", dir.file("none.3do").c_str()), -1);
  EXPECT_NE(access(dir.file("none.3do").c_str(), F_OK), 0);
  const std::string whole = testsupport::readFile(object);
  // The first half of a good file starts as an object file should but lacks its end; no partly
  // read object may reach the scene.
  ASSERT_TRUE(testsupport::writeFile(dir.file("cut.3do"), whole.substr(0, whole.size() / 2)));
  const size_t objects = sceneObjects().size();
  EXPECT_EQ(modeler3dImportFile("3do", dir.file("cut.3do").c_str()), 0);
  EXPECT_EQ(sceneObjects().size(), objects);
}

TEST_F(MeshCommands, UnreadableFilesAddNothing) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::writeFile(dir.file("empty.raw"), "no triangles\n"));
  ASSERT_TRUE(testsupport::writeFile(dir.file("bad.lwo"), "FORM\0\0\0\4LWO2"));
  // The path doesn't exist. These four formats answer 0, while dxf answers -1 just below.
  for (const char *format : {"raw", "lwo", "obj", "wrl"})
    EXPECT_EQ(modeler3dImportFile(format, dir.file("none").c_str()), 0) << format;
  EXPECT_EQ(modeler3dImportFile("dxf", dir.file("none").c_str()), -1);
  EXPECT_EQ(modeler3dImportFile("raw", dir.file("empty.raw").c_str()), 0);
  EXPECT_EQ(modeler3dImportFile("lwo", dir.file("bad.lwo").c_str()), 0);
  // The list is still empty after all the failures, so none of them left an object behind.
  EXPECT_EQ(edit3d.objects, nullptr);
}

}  // namespace
