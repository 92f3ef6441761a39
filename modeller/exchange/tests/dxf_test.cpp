// DXF files: the colour table, the writer's entities (reversed quads,
// fans), reading our own files and layered ones (LF and CRLF), shared
// points, one material per colour, and hostile text; ezdxf writes layered
// fixtures and audits ours, assimp counts what we write.
#include <string>

#include "dxf3d.h"
#include "memreport.h"
#include "meshfile_fixture.h"
#include "zkmem.h"

namespace {

using DxfFile = MeshFileTest;

// A full path, so that PATH cannot lead to another interpreter that does not see the Debian
// package of ezdxf.
const char *const kPython = "/usr/bin/python3";

// Owns the two lists a read returns and frees them when it goes out of scope, also after a failed
// assertion. The vector of meshes holds mere pointers into the list, so it is valid no longer than
// the result, and a copy of the struct would free the lists twice.
struct ReadResult {
  std::vector<obj3dDef *> meshes;
  std::vector<std::string> names;
  listDef *meshList = nullptr, *nameList = nullptr;
  ~ReadResult() {
    xchgFreeMeshes(&meshList);
    xchgFreeNames(&nameList);
  }
};

// Reads from a writable copy of the text and unpacks both lists for the test. The assertion here
// leaves only this function, not the test that calls it, which then sees empty vectors.
void readText(const std::string &text, ReadResult &r, const char *fallback = "model") {
  std::vector<char> bytes = textOf(text);
  ASSERT_EQ(readDxf3dText(bytes.data(), text.size(), fallback, &r.meshList, &r.nameList, nullptr), 1);
  r.meshes = elementsOf<obj3dDef>(r.meshList);
  for (char *name : elementsOf<char>(r.nameList)) r.names.push_back(name);
}

// Builds one 3DFACE record with its layer under code 8 and its colour number under code 62.
std::string face3(const char *layer, int color, std::vector<std::vector<float>> c) {
  std::string s = "  0\n3DFACE\n  8\n" + std::string(layer) + "\n 62\n" + std::to_string(color) + "\n";
  // Corner k has its x under code 10 + k, its y under 20 + k and its z under 30 + k: the y of the
  // third corner stands under 22.
  for (size_t k = 0; k < c.size(); k++)
    for (int a = 0; a < 3; a++) s += std::to_string(10 * (a + 1) + (int)k) + "\n" + std::to_string(c[k][a]) + "\n";
  return s;
}

TEST_F(DxfFile, ColourNumbersMapToTheTableAndBack) {
  EXPECT_EQ(dxfIndexToRgb(1), 0xFF0000u);
  EXPECT_EQ(dxfIndexToRgb(30), 0xFF7F00u);
  EXPECT_EQ(dxfIndexToRgb(255), 0xFFFFFFu);
  // Numbers outside the table of 256 give white instead of reading beyond it.
  for (int outside : {-1, 256, 1000}) EXPECT_EQ(dxfIndexToRgb(outside), 0xFFFFFFu) << outside;
  struct Case {
    int r, g, b, index;
  } cases[] = {{255, 128, 0, 30}, {0, 0, 0, 18}, {255, 255, 255, 0}, {0, 255, 0, 3}, {0x54, 0x54, 0x54, 250}};
  for (const Case &c : cases) EXPECT_EQ(dxfRgbToIndex(c.r, c.g, c.b), c.index) << c.r << " " << c.g << " " << c.b;
  // The colour has to survive the way back, not the number, because some colours occur more than
  // once: white is 0 and also 255, and 255 comes back as 0.
  for (int i = 0; i < 256; i++) {
    unsigned rgb = dxfColorTable[i];
    EXPECT_EQ(dxfIndexToRgb(dxfRgbToIndex(rgb >> 16, rgb >> 8 & 255, rgb & 255)), rgb) << i;
  }
}

// A quad, a pentagon and a triangle of two meshes.
listDef *sampleMeshes() {
  obj3dDef *a = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0.5f, 0}}, {{0, 1, 2, 3}, {0, 1, 4, 2, 3}});
  a->faces[0].red = 255, a->faces[0].green = 128, a->faces[0].blue = 0;
  a->faces[1].red = a->faces[1].green = a->faces[1].blue = 0;
  obj3dDef *b = meshOf({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, {{0, 1, 2}});
  listDef *list = nullptr;
  addElemAtEnd(&list, a);
  addElemAtEnd(&list, b);
  return list;
}

TEST_F(DxfFile, OurFileReversesQuadsFansOtherFacesAndReadsBackAsOneObject) {
  listDef *meshes = sampleMeshes();
  const std::string path = file("scene.dxf");
  ASSERT_EQ(saveDxf3dObjects(path.c_str(), meshes, nullptr), 1);
  const std::string text = testsupport::readFile(path);
  // The quad is written as corners 0, 3, 2, 1, so the second corner in the file is (0, 1, 0).
  // Layer 0 is the index of the mesh, and 30 is the table's number for 255, 128, 0.
  EXPECT_EQ(
      text.rfind("0\nSECTION\n2\nENTITIES\n  0\n3DFACE\n  8\n0\n  62\n30\n"
                 "  10\n0.000000\n  20\n0.000000\n  30\n0.000000\n  11\n0.000000\n  21\n1.000000\n  31\n0.000000\n"
                 "  12\n1.000000\n  22\n1.000000\n  32\n0.000000\n  13\n1.000000\n  23\n0.000000\n  33\n0.000000\n"
                 "  0\n3DFACE\n",
                 0),
      0u)
      << text;
  // The black pentagon gets colour 18. The line after this looks for the second mesh, on layer 1
  // with colour 0.
  EXPECT_NE(text.find("  8\n0\n  62\n18\n"), std::string::npos);
  EXPECT_NE(text.find("  8\n1\n  62\n0\n"), std::string::npos);
  // The expected end is exactly 16 characters long.
  EXPECT_EQ(text.substr(text.size() - 16), "\n0\nENDSEC\n0\nEOF\n");

  ReadResult r;
  listDef *ml = nullptr, *nl = nullptr;
  ASSERT_EQ(loadDxf3dObjects(path.c_str(), &ml, &nl, nullptr), 1);
  // From here on the result frees the lists, also when one of the assertions below ends the test.
  r.meshList = ml, r.nameList = nl;
  auto got = elementsOf<obj3dDef>(ml);
  // The file has no LAYER table, so the faces of layers 0 and 1 end up in a single object. It is
  // named after the path without its extension, folder included.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::string((char *)nl->element), file("scene"));
  MeshShape s = shapeOf(got[0]);
  // The quad a b c d comes back as a d c b; the pentagon as three triangles.
  ASSERT_EQ(s.faces.size(), 5u);
  EXPECT_EQ(s.points[s.faces[0][1]], (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(s.points[s.faces[0][3]], (std::vector<float>{1, 0, 0}));
  for (int f = 1; f < 5; f++) EXPECT_EQ(s.faces[f].size(), 3u) << f;
  EXPECT_EQ(got[0]->nbPoints, 8);  // 5 of the first mesh, 3 of the second
  EXPECT_EQ(got[0]->faces[0].red, 255);
  // Green was 128 before the export; colour 30 of the table holds 127, so the file cannot bring
  // back the exact value.
  EXPECT_EQ(got[0]->faces[0].green, 127);
  xchgFreeMeshes(&meshes);
}

TEST_F(DxfFile, AssimpCountsOurCornersAndFaces) {
  REQUIRE_TOOL("assimp", "assimp-utils");
  listDef *meshes = sampleMeshes();
  ASSERT_EQ(saveDxf3dObjects(file("s.dxf").c_str(), meshes, nullptr), 1);
  // 1 quad + 3 + 1 triangles after our split: 5 faces of 4 + 4 x 3 corners.
  EXPECT_EQ(assimpCount(file("s.dxf"), "Faces", true), 5);
  EXPECT_EQ(assimpCount(file("s.dxf"), "Vertices", true), 16);
  xchgFreeMeshes(&meshes);
}

TEST_F(DxfFile, PointsAreSharedWhenExactlyEqualAndColoursShareMaterials) {
  ReadResult r;
  // The first and third records repeat their third corner as the fourth and become triangles. The
  // last two corners of the second record differ only in z, so it has to stay a quad.
  readText("0\nSECTION\n2\nENTITIES\n" + face3("a", 1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}}) +
               face3("a", 1, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}}) +
               face3("a", 5, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}}) + "0\nENDSEC\n0\nEOF\n",
           r);
  ASSERT_EQ(r.meshes.size(), 1u);
  MeshShape s = shapeOf(r.meshes[0]);
  // Points are numbered as they first appear: the second face adds 3 and 4, the third only 5, and
  // the corners at the origin are all point 0.
  EXPECT_EQ(s.faces, (std::vector<std::vector<int>>{{0, 1, 2}, {0, 2, 3, 4}, {0, 1, 5}}));
  EXPECT_EQ(r.meshes[0]->faces[0].material, r.meshes[0]->faces[1].material);
  EXPECT_NE(r.meshes[0]->faces[0].material, r.meshes[0]->faces[2].material);
  // The name joins the fallback name and the colour in hexadecimal. Faces 0 and 1 point at the
  // very same record, not at equal copies.
  EXPECT_STREQ(r.meshes[0]->faces[0].material->name, "model_ff0000");
  EXPECT_EQ(r.meshes[0]->faces[2].material->diffuseColor[2], 255);
  EXPECT_EQ(r.meshes[0]->faces[2].material->specularColor[0], 0);
}

// A LAYER table in the usual form: entries start with (0, "LAYER").
std::string layeredText() {
  // Much of this has to be passed over: the comment under 999, the header, the LTYPE table, the
  // empty BLOCKS section and the LINE entity. Two faces use colour 256, and one names a layer that
  // the table does not declare.
  return "999\nmade by hand\n0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
         "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n70\n1\n0\nENDTAB\n0\nTABLE\n2\nLAYER\n70\n2\n"
         "0\nLAYER\n2\nred\n70\n0\n62\n1\n6\nCONTINUOUS\n0\nLAYER\n2\nblue\n70\n0\n62\n5\n6\nCONTINUOUS\n"
         "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
         "0\nLINE\n8\nred\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n1\n" +
         face3("red", 256, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}}) +
         face3("blue", 256, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) +
         face3("nowhere", 1, {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {6, 1, 0}}) + "0\nENDSEC\n0\nEOF\n";
}

// Puts a carriage return before each line feed; it expects text that has none yet.
std::string crlf(const std::string &text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST_F(DxfFile, EachLayerOfTheTableIsAnObjectWithItsColourAlsoWithCrlf) {
  for (const std::string &text : {layeredText(), crlf(layeredText())}) {
    ReadResult r;
    readText(text, r);
    ASSERT_EQ(r.names, (std::vector<std::string>{"red", "blue"}));
    // Colour 256 is "by layer": white here as the table's number says;
    // a face of an unknown layer goes to the first layer declared.
    EXPECT_EQ(r.meshes[0]->nbFaces, 2);
    EXPECT_EQ(r.meshes[1]->nbFaces, 1);
    EXPECT_EQ(r.meshes[1]->faces[0].nbPoints, 4);
    // The second face is the one from the undeclared layer. It keeps its own colour 1, which is
    // red, whatever layer takes it in.
    EXPECT_EQ(r.meshes[0]->faces[1].red, 255);
    EXPECT_EQ(r.meshes[0]->faces[1].green, 0);
  }
}

// Records split by (2, "LAYER") as well; a record without a colour is white
// after a coloured one; a face without a colour of its own takes its layer's,
// the first record's too.
TEST_F(DxfFile, LayerRecordsSplitAtANameLayerAndFacesTakeTheirLayersColour) {
  // Neighbouring codes carry different values, so a coordinate stored at the wrong corner or axis
  // shows. Codes 12, 22, 32 and 13, 23, 33 describe the same point.
  const std::string square = "10\n2\n20\n3\n30\n4\n11\n5\n21\n6\n31\n7\n12\n8\n22\n9\n32\n1\n13\n8\n23\n9\n33\n1\n";
  ReadResult r;
  readText(
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n2\nred\n62\n1\n2\nLAYER\n2\nplain\n0\nENDTAB\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\nred\n" +
          square + "0\n3DFACE\n8\nplain\n" + square + "0\n3DFACE\n" + square + "0\nENDSEC\n0\nEOF\n",
      r);
  ASSERT_EQ(r.names, (std::vector<std::string>{"red", "plain"}));
  // The face has no code 62, so the 1 of its layer's record applies.
  EXPECT_EQ(r.meshes[0]->faces[0].red, 255);
  EXPECT_EQ(r.meshes[0]->faces[0].green, 0);
  EXPECT_EQ(r.meshes[1]->faces[0].green, 255) << "a record without a colour is white";
  // This differs from a face that names an unknown layer, which goes to the layer declared first.
  EXPECT_EQ(r.meshes[1]->nbFaces, 2) << "a face without a layer goes to the record declared last";
  // The third corner repeated as the fourth: a triangle, each corner where
  // its codes put it.
  MeshShape shape = shapeOf(r.meshes[0]);
  ASSERT_EQ(shape.faces.size(), 1u);
  ASSERT_EQ(shape.faces[0].size(), 3u);
  EXPECT_EQ(shape.points[shape.faces[0][0]], (std::vector<float>{2, 3, 4}));
  EXPECT_EQ(shape.points[shape.faces[0][1]], (std::vector<float>{5, 6, 7}));
  EXPECT_EQ(shape.points[shape.faces[0][2]], (std::vector<float>{8, 9, 1}));
}

TEST_F(DxfFile, TwoLayersOfOneColourShareTheMaterialOfTheFirstLayerMet) {
  ReadResult r;
  // Neither layer has a colour in the table; the 3 comes from the faces, and the table turns it
  // into 00FF00.
  readText(
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\none\n0\nLAYER\n2\ntwo\n0\nENDTAB\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n" +
          face3("one", 3, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}}) +
          face3("two", 3, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}}) + "0\nENDSEC\n0\nEOF\n",
      r);
  ASSERT_EQ(r.meshes.size(), 2u);
  // The pointers are equal, so a change to the material of one object shows in the other too.
  EXPECT_EQ(r.meshes[0]->faces[0].material, r.meshes[1]->faces[0].material);
  // Materials are made walking the layers from the one declared last.
  EXPECT_STREQ(r.meshes[0]->faces[0].material->name, "two_00ff00");
}

TEST_F(DxfFile, EzdxfLayeredFilesReadAsTwoObjectsAndEzdxfAuditsOurs) {
  // This checks for the interpreter only. A missing ezdxf module shows later through the script's
  // exit status 77.
  REQUIRE_TOOL(kPython, "python3");
  listDef *meshes = sampleMeshes();
  ASSERT_EQ(saveDxf3dObjects(file("ours.dxf").c_str(), meshes, nullptr), 1);
  xchgFreeMeshes(&meshes);
  // One interpreter writes the layered files and audits ours: importing
  // ezdxf costs a second or more of processor time each start.
  const std::string script =
      "import sys\n"
      "try:\n"
      "    import ezdxf\n"
      "except ImportError:\n"
      "    sys.exit(77)\n"
      "doc = ezdxf.new('R2000')\n"
      "doc.layers.add('walls', color=1)\n"
      "doc.layers.add('roof', color=5)\n"
      "m = doc.modelspace()\n"
      "m.add_3dface([(0,0,0),(1,0,0),(1,1,0),(0,1,0)], dxfattribs={'layer': 'walls'})\n"
      "m.add_3dface([(1,0,0),(2,0,0),(2,1,0),(1,1,0)], dxfattribs={'layer': 'walls'})\n"
      "m.add_3dface([(0,0,1),(1,0,1),(1,1,1)], dxfattribs={'layer': 'roof'})\n"
      "m.add_line((0,0,0),(3,3,3), dxfattribs={'layer': 'roof'})\n"
      "doc.saveas(sys.argv[1])\n"
      "data = open(sys.argv[1], 'rb').read().replace(b'\\r\\n', b'\\n').replace(b'\\n', b'\\r\\n')\n"
      "open(sys.argv[2], 'wb').write(data)\n"
      "doc = ezdxf.readfile(sys.argv[3])\n"
      "auditor = doc.audit()\n"
      "faces = doc.modelspace().query('3DFACE')\n"
      "print(len(faces), len(auditor.errors), sorted(set(f.dxf.layer for f in faces)))\n";
  ASSERT_TRUE(testsupport::writeFile(file("layers.py"), script));
  int status = -1;
  // Error output is joined to the result, so a Python traceback appears in the message when the
  // status is not 0.
  const std::string audit = testsupport::runOutput(
      std::string(kPython) + " " + testsupport::shellQuote(file("layers.py")) + " " +
          testsupport::shellQuote(file("lf.dxf")) + " " + testsupport::shellQuote(file("crlf.dxf")) + " " +
          testsupport::shellQuote(file("ours.dxf")) + " 2>&1",
      &status);
  ASSERT_NE(status, 77) << "python3-ezdxf is missing: install the Debian package python3-ezdxf";
  ASSERT_EQ(status, 0) << audit;
  // Five faces, namely the quad, three triangles of the pentagon and the triangle, without audit
  // errors, on layers named after the index of each mesh.
  EXPECT_EQ(audit, "5 0 ['0', '1']\n");
  for (const char *name : {"lf.dxf", "crlf.dxf"}) {
    ReadResult r;
    ASSERT_EQ(loadDxf3dObjects(file(name).c_str(), &r.meshList, &r.nameList, nullptr), 1);
    r.meshes = elementsOf<obj3dDef>(r.meshList);
    for (char *n : elementsOf<char>(r.nameList)) r.names.push_back(n);
    ASSERT_EQ(r.meshes.size(), 2u) << name;
    // The table of a drawing made by ezdxf also holds its standard layers, such as "0". They have
    // no faces here and must not turn up as empty objects.
    EXPECT_EQ(r.names, (std::vector<std::string>{"walls", "roof"})) << name;
    EXPECT_EQ(r.meshes[0]->nbFaces, 2);
    // The two wall squares share an edge, so 4 + 4 corners make 6 points.
    EXPECT_EQ(r.meshes[0]->nbPoints, 6);
    // The triangle alone: the line on the same layer is not a face and adds nothing.
    EXPECT_EQ(r.meshes[1]->nbFaces, 1);
    EXPECT_EQ(r.meshes[0]->faces[0].red, 255);
    EXPECT_EQ(r.meshes[0]->faces[0].blue, 0);
  }
}

TEST_F(DxfFile, TruncatedFilesKeepWhatWasReadAndHostileValuesAreHarmless) {
  const std::string text = layeredText();
  // wherever the text ends, the read keeps no block beyond what it returns
  std::string report = trackedReportDuring([&] {
    forEveryPrefix(text, [](const std::string &prefix) {
      std::vector<char> bytes = textOf(prefix);
      listDef *meshes = nullptr, *names = nullptr;
      // A text that breaks off is no error: the read returns 1 and hands over what it has, and the
      // list of names is always as long as that of the meshes.
      EXPECT_EQ(readDxf3dText(bytes.data(), prefix.size(), "m", &meshes, &names, nullptr), 1);
      EXPECT_EQ(nbElem(meshes), nbElem(names));
      for (obj3dDef *m : elementsOf<obj3dDef>(meshes))
        for (int f = 0; f < m->nbFaces; f++)
          for (int k = 0; k < m->faces[f].nbPoints; k++) ASSERT_LT(m->faces[f].points[k], m->nbPoints);
      xchgFreeMeshes(&meshes);
      xchgFreeNames(&names);
    });
  });
  EXPECT_NE(report.find("=> 0 blocks"), std::string::npos) << report;
  // The rows with one mesh have odd values inside a face, such as a colour number too large for an
  // int, a coordinate that is no number or overflows, or an empty layer name; the face still
  // counts. A group code too large for an int brings no face at all.
  struct Case {
    const char *text;
    size_t meshes;
  } cases[] = {
      {"0\nSECTION\n2\nENTITIES\n0\n3DFACE\n62\n99999999999999999999\n10\nnan\n0\nENDSEC\n", 1},
      {"0\nSECTION\n2\nENTITIES\n0\n3DFACE\n62\n-5\n13\n1e999\n0\n3DFACE\n8\n\n0\n", 1},
      {"0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\nx\n0\n",
       1},
      {"0\nSECTION\n2\nENTITIES\n99999999999999999999999\nx\n0\nENDSEC\n", 0},
      // blanks and tabs around markers, as some programs pad them
      {"  0\nSECTION\n  2\n ENTITIES\n  0\n\t3DFACE \n  0\nENDSEC\t\n", 1},
      {"\0\n\0\n\0", 0},
  };
  for (const Case &c : cases) {
    ReadResult r;
    readText(c.text, r);
    EXPECT_EQ(r.meshes.size(), c.meshes) << c.text;
  }
  // Codes that name no corner (1 to 3, 9, 14 to 19, 34, the edge flags 70)
  // are dropped, not written beside the corners; missing coordinates are 0.
  ReadResult r;
  // In the first face codes 10, 21, 12 and 22 set corners (1, 0, 0), (0, 1, 0) and (1, 1, 0), and
  // the fourth stays at the origin. The second sets only its fourth corner, to (1, 1, 1).
  readText(
      "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n10\n1\n21\n1\n12\n1\n22\n1\n1\n7\n2\n7\n3\n7\n9\n7\n"
      "14\n7\n19\n7\n24\n7\n34\n7\n70\n7\n0\n3DFACE\n13\n1\n23\n1\n33\n1\n0\nENDSEC\n",
      r);
  ASSERT_EQ(r.meshes.size(), 1u);
  MeshShape shape = shapeOf(r.meshes[0]);
  ASSERT_EQ(shape.faces.size(), 2u);
  std::vector<std::vector<float>> corners;
  for (const std::vector<int> &f : shape.faces)
    for (int k : f) corners.push_back(shape.points[k]);
  // The second face keeps four corners although the first three coincide, because its third and
  // fourth differ.
  EXPECT_EQ(corners, (std::vector<std::vector<float>>{
                         {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}}));
}

// Kept outside the tests because the callback receives nothing but the two numbers. Each round has
// to clear it before reading.
std::vector<std::pair<int, int>> gProgress;
void recordProgress(int current, int total) { gProgress.emplace_back(current, total); }

// A skipped section reports progress after every 101 pairs, besides once
// as its section starts and once as it ends; the reading ends at 100 of 100.
TEST_F(DxfFile, ProgressIsReportedEveryHundredAndOnePairsOfASkippedSection) {
  struct Case {
    int pairs, reports;
  } cases[] = {{100, 0}, {101, 1}, {201, 1}, {202, 2}};
  // The counts lie on both sides of a report: 100 pairs give none and 101 the first; 201 are one
  // short of the second, which comes at 202.
  for (const Case &c : cases) {
    std::string text = "0\nSECTION\n2\nHEADER\n";
    for (int i = 0; i < c.pairs; i++) text += "9\n$X\n";
    text += "0\nENDSEC\n0\nEOF\n";
    std::vector<char> bytes = textOf(text);
    gProgress.clear();
    listDef *meshes = nullptr, *names = nullptr;
    ASSERT_EQ(readDxf3dText(bytes.data(), text.size(), "m", &meshes, &names, recordProgress), 1);
    // The fixed three are the start of the section, its end and the closing report.
    ASSERT_EQ(gProgress.size(), size_t(3 + c.reports)) << c.pairs;
    // The last report is left out, as it counts 100 of 100 while the others give a position in the
    // text out of its size in bytes. Positions have to rise strictly, so none is reported twice.
    for (size_t i = 1; i + 1 < gProgress.size(); i++) {
      EXPECT_GT(gProgress[i].first, gProgress[i - 1].first) << c.pairs << " report " << i;
      EXPECT_EQ(gProgress[i].second, int(text.size())) << c.pairs;
    }
    EXPECT_EQ(gProgress.back(), std::make_pair(100, 100));
  }
}

TEST_F(DxfFile, MissingFilesAndFailedWritesReturnZero) {
  listDef *meshes = nullptr, *names = nullptr;
  EXPECT_EQ(loadDxf3dObjects(file("none.dxf").c_str(), &meshes, &names, nullptr), 0);
  // A file that cannot be read leaves the caller's list as it was, so there is nothing to free.
  EXPECT_EQ(meshes, nullptr);
  listDef *sample = sampleMeshes();
  // The folder does not exist, so the file cannot be made. The meshes remain the caller's after a
  // failed write and are freed here.
  EXPECT_EQ(saveDxf3dObjects(file("no/such/folder.dxf").c_str(), sample, nullptr), 0);
  xchgFreeMeshes(&sample);
}

}  // namespace
