// VRML: reading the geometry of VRML 1.0 files (runs, orders, DEF names,
// commas, skipped nodes, the header test, hostile text) and writing VRML
// 2.0 (names, scale and axis, optional nodes, clamped values); view3dscene's
// converter parses ours and dime's dxf2vrml makes VRML 1.0 we read.
#include <string.h>

#include <string>

#include "3dmat.h"
#include "midmap.h"
#include "raster.h"
#include "dxf3d.h"
#include "meshfile_fixture.h"
#include "vrml3d.h"
#include "zkmem.h"

namespace {

using VrmlFile = MeshFileTest;

// Holds one read's outcome as plain values, so nothing in it points into the reader's lists.
// result starts at -1, a value neither success (1) nor failure (0) would give.
struct Read {
  int result = -1;
  std::vector<MeshShape> meshes;
  std::vector<std::string> names;
};

// Runs the in-memory reader on a copy of the text and turns both lists into vectors. The shapes
// and names must be copied out before the two free calls, because the returned value outlives the
// lists.
Read readText(const std::string &text) {
  Read r;
  std::vector<char> bytes = textOf(text);
  listDef *meshes = nullptr, *names = nullptr;
  r.result = readVrml3dText(bytes.data(), text.size(), &meshes, &names);
  for (obj3dDef *m : elementsOf<obj3dDef>(meshes)) r.meshes.push_back(shapeOf(m));
  for (char *n : elementsOf<char>(names)) r.names.push_back(n);
  xchgFreeMeshes(&meshes);
  xchgFreeNames(&names);
  return r;
}

// Four points, so 0 to 3 are valid corners and 4 is the first one out of range. The node stands
// alone; each test wraps it in a Separator and adds its own face sets.
const std::string kSquare = "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n";

// Both orders are turned round: the run 2, 3, 0 was read last and comes first, as {0, 3, 2}, and
// 0, 1, 2 follows as {2, 1, 0}. The points keep their file order, so the indices still fit.
TEST_F(VrmlFile, RunsMakeFacesInReverseOrderWithReversedCorners) {
  Read r = readText("#VRML V1.0 ascii\nSeparator {\n" + kSquare +
                    "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 2, 3, 0, -1 ] }\n}\n");
  ASSERT_EQ(r.result, 1);
  ASSERT_EQ(r.meshes.size(), 1u);
  EXPECT_EQ(r.meshes[0].faces, (std::vector<std::vector<int>>{{0, 3, 2}, {2, 1, 0}}));
  EXPECT_EQ(r.meshes[0].points[1], (std::vector<float>{1, 0, 0}));
  // A set without a DEF still adds an entry to the name list, an empty one, which keeps names and
  // meshes in step.
  EXPECT_EQ(r.names, std::vector<std::string>{""});
}

TEST_F(VrmlFile, TheRunsThatMakeNoFace) {
  // Each row goes into the same square, and faces is how many faces survive. A bad run is dropped
  // alone: in "0 1 9 -1 0 1 2 -1" the first run is lost and the second still counts.
  struct Case {
    const char *indices;
    size_t faces;
  } cases[] = {
      {"0 1 2", 0},               // not closed by -1
      {"0 1 -1 -1", 0},           // fewer than three corners
      {"0 1 9 -1 0 1 2 -1", 1},   // a corner outside the points
      {"0 1 4 -1 1 2 3 -1", 1},   // a corner at the point count (its last is 3)
      {"0 1 -7 -1 1,2,3,-1", 1},  // a negative corner; numbers joined by commas
      {"0 , 1 , 2 , -1", 1},      // lone commas are skipped
      {"0 1.9 2 -1.0", 1},        // numbers are truncated
  };
  for (const Case &c : cases) {
    Read r = readText("#VRML V1.0 ascii\nSeparator {\n" + kSquare + "IndexedFaceSet { coordIndex [ " + c.indices +
                      " ] }\n}\n");
    // The mesh is there even when its runs make no face, so a row with 0 faces expects an empty
    // mesh and not a missing one.
    ASSERT_EQ(r.meshes.size(), 1u) << c.indices;
    EXPECT_EQ(r.meshes[0].faces.size(), c.faces) << c.indices;
  }
}

// Meshes come out newest first, so index 0 is the last set in the text and index 3 is the one
// under "first". The set in the unnamed Separator takes the name "first", and the set after
// "second" takes that name too. The last top-level Separator, which has no coordinates of its own,
// adds no mesh.
TEST_F(VrmlFile, DefNamesStayCurrentAndSkippedNodesEndAtTheirOwnBrace) {
  Read r = readText(
      "#VRML V1.0 ascii\n# a comment { with a brace\nSeparator {\n"
      "  DEF first Separator { " +
      kSquare +
      " IndexedFaceSet { coordIndex [0 1 2 -1] } }\n"
      "  Material { diffuseColor [ 1 0 0, 0 1 0 ] inner { deeper { } } }\n"
      "  Separator { Info { string \"x\" } IndexedFaceSet { materialIndex [ 0 ] coordIndex [1,2,3,-1] normalIndex [0] "
      "} }\n"
      "  DEF second IndexedFaceSet { coordIndex [0 2 3 -1 0 1 2 -1] }\n"
      "  Coordinate3 { point [ 1.5, 2 3,4 5 6 7 ] }\n"
      "  IndexedFaceSet { coordIndex [0 0 0 -1] }\n"
      "}\n"
      "Separator { IndexedFaceSet { coordIndex [0 1 2 -1] } }\n");
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.names, (std::vector<std::string>{"second", "second", "first", "first"}));
  // An assert, since the lines below index into the vector and must not run on a shorter one.
  ASSERT_EQ(r.meshes.size(), 4u);
  // The last set sits on the second Coordinate3: two whole points.
  EXPECT_EQ(r.meshes[0].points, (std::vector<std::vector<float>>{{1.5f, 2, 3}, {4, 5, 6}}));
  // Three equal corners still make a face: the corners are counted, not compared.
  EXPECT_EQ(r.meshes[0].faces, (std::vector<std::vector<int>>{{0, 0, 0}}));
  EXPECT_EQ(r.meshes[1].faces.size(), 2u);
  // The run 1,2,3 needs point 3, which comes from the square inside the Separator named "first".
  // Coordinates therefore stay current after the Separator that held them has closed. The
  // materialIndex and normalIndex lists on either side of the run are passed over.
  EXPECT_EQ(r.meshes[2].faces, (std::vector<std::vector<int>>{{3, 2, 1}}));
}

TEST_F(VrmlFile, TheHeaderDecidesAndAFileWithoutSeparatorIsEmpty) {
  // A 2.0 header is accepted, yet its Shape gives no mesh: success with an empty list. A bare
  // "#VRML" without a version is refused with 0.
  EXPECT_EQ(readText("#VRML V2.0 utf8\nShape { }\n").result, 1);
  EXPECT_EQ(readText("#VRML V2.0 utf8\nShape { }\n").meshes.size(), 0u);
  EXPECT_EQ(readText("#VRML\nSeparator { }\n").result, 0);
  EXPECT_EQ(readText("").result, 0);
  // The lists start as non-null junk, so the null check below passes only if the loader clears the
  // mesh list itself when it cannot load the file.
  listDef *meshes = (listDef *)1, *names = (listDef *)1;
  EXPECT_EQ(loadVrml3dObjects(file("none.wrl").c_str(), &meshes, &names), 0);
  EXPECT_EQ(meshes, nullptr);
}

// A blank-named textured-free mesh with a material beyond VRML's ranges.
obj3dDef *sampleMesh(rawMaterialDef *material) {
  // The first point, (100, 200, 300), has three different coordinates, so scaling, axis order and
  // sign each show in the output. Only the second face gets the caller's material, which is what
  // puts the two faces into separate Shapes. The caller frees the material after the mesh.
  obj3dDef *mesh = meshOf({{100, 200, 300}, {0, 0, 0}, {0, 100, 0}, {100, 0, 0}}, {{0, 1, 2}, {1, 3, 2}});
  mesh->faces[1].material = material;
  return mesh;
}

TEST_F(VrmlFile, TheWriterScalesNegatesZNamesAndClamps) {
  // Works on a duplicate, so the shared defaultMat stays as it was for the other tests.
  rawMaterialDef *shiny = rawMaterialDup(&defaultMat);
  shiny->id = 9;
  // Shininess is written as value / 128, so 255 would give 1.99 and must be cut to 1. The ambient
  // colour is likewise far longer than the diffuse one, about 442 against 37, so its share is also
  // cut to 1.
  shiny->shininess = 255;
  shiny->ambientColor[0] = shiny->ambientColor[1] = shiny->ambientColor[2] = 255;
  shiny->diffuseColor[0] = 10, shiny->diffuseColor[1] = 20, shiny->diffuseColor[2] = 30;
  // Colour channels and transparency are divided by 255: 51, 102 and 153 become 0.2, 0.4 and 0.6.
  shiny->specularColor[0] = 51, shiny->specularColor[1] = 102, shiny->specularColor[2] = 153;
  shiny->transparency = 51;
  obj3dDef *mesh = sampleMesh(shiny);
  listDef *meshes = nullptr, *names = nullptr;
  addElemAtEnd(&meshes, mesh);
  // The same mesh is listed twice but only one name is given. The second entry has to get a
  // made-up name, obj_01, and the mesh is freed once at the end.
  addElemAtEnd(&meshes, mesh);
  addElemAtEnd(&names, (void *)"my box");
  ASSERT_EQ(saveVrml3dObjects(file("out.wrl").c_str(), meshes, names), 1);
  const std::string text = testsupport::readFile(file("out.wrl"));
  // rfind with position 0 is a starts-with test: the text must open with exactly these bytes,
  // spelling included.
  EXPECT_EQ(text.rfind("#VRML V2.0 utf8\n\n# Expoted by Trelliant\nDEF DirLigth DirectionalLight {\n", 0), 0u);
  EXPECT_NE(text.find("DEF my_box Transform {"), std::string::npos);
  // The second Shape reuses the points of the first by USE, so the coordinates are written once
  // per mesh.
  EXPECT_NE(text.find("coord USE my_box-COORD"), std::string::npos);
  EXPECT_NE(text.find("DEF obj_01 Transform {"), std::string::npos);
  // 100, 200, 300 becomes 1 2 -3: divided by 100, with z negated.
  EXPECT_NE(text.find("          1 2 -3,\n"), std::string::npos);
  // Without vertex normals or textures the optional nodes are left out, although the faces do have
  // normals of their own.
  EXPECT_EQ(text.find("Normal"), std::string::npos);
  EXPECT_EQ(text.find("TextureCoordinate"), std::string::npos);
  // Corners go last to first; the two faces are in two Shapes (materials).
  EXPECT_NE(text.find("        coordIndex [\n          2, 1, 0, -1,\n        ]\n"), std::string::npos);
  EXPECT_NE(text.find("diffuseColor 0.0392157 0.0784314 0.117647\n"), std::string::npos) << "each channel its own";
  EXPECT_NE(text.find("specularColor 0.2 0.4 0.6\n"), std::string::npos);
  EXPECT_NE(text.find("transparency 0.2\n"), std::string::npos);
  EXPECT_NE(text.find("ambientIntensity 1\n"), std::string::npos);
  EXPECT_NE(text.find("shininess 1\n"), std::string::npos);
  // The check above could be met by the other face's material, so this one makes sure the uncut
  // 1.99 appears nowhere.
  EXPECT_EQ(text.find("shininess 1.9"), std::string::npos);
  // Zero z values come out as -0 because the sign is flipped without a special case. The last
  // point has no comma after it.
  EXPECT_NE(text.find("        coord DEF my_box-COORD Coordinate { point [\n          1 2 -3,\n          0 0 -0,\n"
                      "          0 1 -0,\n          1 0 -0\n          ]\n        }\n      }\n"),
            std::string::npos)
      << text;
  // One normal, used by the first face: the face normals first, then it;
  // the first face's corners point at it past the face normals.
  mesh->nbNormals = 1;
  mesh->normals = (point3dDef *)gMalloc(sizeof(point3dDef));
  memset(mesh->normals, 0, sizeof(point3dDef));
  mesh->normals[0].local = {0, 0, 1};
  mesh->faces[0].normals = (int *)gMalloc(3 * sizeof(int));
  // Normal 0 of the mesh is written as index 2, because the two face normals take places 0 and 1.
  // Hence the 2, 2, 2 expected below.
  for (int k = 0; k < 3; k++) mesh->faces[0].normals[k] = 0;
  ASSERT_EQ(saveVrml3dObjects(file("normal.wrl").c_str(), meshes, names), 1);
  const std::string withNormal = testsupport::readFile(file("normal.wrl"));
  std::string block = "        normal DEF my_box-NORM Normal { vector [\n";
  for (int f = 0; f < 2; f++) {
    // The face normals are taken from the mesh rather than spelt out here, and printed with %g and
    // a negated z to match the writer's own format.
    const vector3d &n = mesh->faces[f].normal.local;
    char line[96];
    snprintf(line, sizeof line, "          %g %g %g,\n", n.x, n.y, -n.z);
    block += line;
  }
  block += "          0 0 -1\n          ]\n        }\n";
  EXPECT_NE(withNormal.find(block), std::string::npos) << block << "\nin\n" << withNormal;
  // The first face's Shape refers to the normals by USE, so the DEF sits in the other face's
  // Shape.
  EXPECT_NE(withNormal.find("normal USE my_box-NORM\n        coordIndex [\n          2, 1, 0, -1,\n        ]\n"
                            "        normalIndex [\n          2, 2, 2, -1,\n        ]\n"),
            std::string::npos)
      << withNormal;
  // The list calls must leave the elements alone: the name is a string literal and the mesh is
  // listed twice. The mesh is then freed once, and its material last.
  freeList(&names);
  freeList(&meshes);
  freeObj3d(mesh);
  freeRawMaterial(shiny);
  EXPECT_EQ(saveVrml3dObjects(file("no/out.wrl").c_str(), nullptr, nullptr), 0);
}

// Ambient (0, 30, 40) has length 50 and diffuse (80, 0, 60) length 100, giving 0.5; the differing
// zero channels catch a mix-up between the colours. A black diffuse gives 0 instead of a division
// by zero. 99 over 100 and 101 over 100 sit on either side of the cut at 1, as do shininess 127,
// 128 and 129 over 128.
TEST_F(VrmlFile, TheAmbientShareAndTheShininessAreWrittenWithinZeroToOne) {
  // the share is the ratio of the colours' lengths, each from its own channels
  const struct {
    unsigned char ambient[3], diffuse[3];
    int shininess;
    const char *intensity, *shine;
  } rows[] = {
      {{0, 0, 0}, {0, 0, 0}, 0, "0", "0"},
      {{255, 255, 255}, {0, 0, 0}, 127, "0", "0.992188"},
      {{99, 99, 99}, {100, 100, 100}, 128, "0.99", "1"},
      {{100, 100, 100}, {100, 100, 100}, 129, "1", "1"},
      {{101, 101, 101}, {100, 100, 100}, 255, "1", "1"},
      {{0, 30, 40}, {80, 0, 60}, 64, "0.5", "0.5"},
      {{40, 0, 30}, {0, 100, 0}, 64, "0.5", "0.5"},
      {{1, 0, 0}, {1, 0, 0}, 1, "1", "0.0078125"},
  };
  for (const auto &row : rows) {
    rawMaterialDef *material = rawMaterialDup(&defaultMat);
    material->id = 9;
    material->shininess = (unsigned char)row.shininess;
    memcpy(material->ambientColor, row.ambient, 3);
    memcpy(material->diffuseColor, row.diffuse, 3);
    obj3dDef *mesh = sampleMesh(material);
    // Both faces get the material, so the values found in the text cannot come from some other
    // one.
    mesh->faces[0].material = material;
    listDef *meshes = nullptr;
    addElemAtEnd(&meshes, mesh);
    ASSERT_EQ(saveVrml3dObjects(file("material.wrl").c_str(), meshes, nullptr), 1);
    const std::string text = testsupport::readFile(file("material.wrl"));
    // The newline ends the searched number, so "1" cannot match 1.01 and "0" cannot match 0.5.
    EXPECT_NE(text.find(std::string("ambientIntensity ") + row.intensity + "\n"), std::string::npos)
        << row.ambient << " over " << row.diffuse << "\n"
        << text;
    EXPECT_NE(text.find(std::string("shininess ") + row.shine + "\n"), std::string::npos) << row.shininess << "\n"
                                                                                          << text;
    freeList(&meshes);
    freeObj3d(mesh);
    freeRawMaterial(material);
  }
}

// A cube whose first and third faces are textured and whose second has
// vertex normals.
obj3dDef *dressedCube(midmapDef *map) {
  obj3dDef *cube = unitCube();
  cube->textures = (midmapDef **)gMalloc(sizeof(midmapDef *));
  cube->textures[0] = map;
  cube->nbTextures = 1;
  for (int f : {0, 2}) {
    face3dDef *textured = &cube->faces[f];
    textured->texture = 0;
    textured->texturePos = (texturePosDef *)gMalloc(4 * sizeof(texturePosDef));
    // Bit 0 of k picks u and bit 1 picks v, giving (0,0), (4,0), (0,2), (4,2). With the 4 by 2
    // image used below, dividing by its size gives exactly 0 or 1.
    for (int k = 0; k < 4; k++) textured->texturePos[k] = {k & 1 ? 4 : 0, k & 2 ? 2 : 0};
  }
  cube->nbNormals = 4;
  cube->normals = (point3dDef *)gMalloc(4 * sizeof(point3dDef));
  memset(cube->normals, 0, 4 * sizeof(point3dDef));
  for (int i = 0; i < 4; i++) cube->normals[i].local = {0, 0, 1};
  cube->faces[1].normals = (int *)gMalloc(4 * sizeof(int));
  for (int k = 0; k < 4; k++) cube->faces[1].normals[k] = k;
  return cube;
}

TEST_F(VrmlFile, ViewersConverterParsesOurFileWithoutAWarning) {
  REQUIRE_TOOL("tovrmlx3d", "view3dscene");
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  rasterDef *raster = newRaster(4, 2, 0x336699);
  midmapDef *map = newMidmap(raster, 2);
  freeRaster(raster);
  obj3dDef *cube = dressedCube(map);
  listDef *meshes = nullptr, *names = nullptr;
  addElemAtEnd(&meshes, cube);
  addElemAtEnd(&meshes, cube);
  // Both names are unfit as VRML node names, one for its leading digit and space, the other for
  // being a keyword. The writer puts an underscore in front and turns the space into another.
  addElemAtEnd(&names, (void *)"1 box");
  addElemAtEnd(&names, (void *)"DEF");
  ASSERT_EQ(saveVrml3dObjects(file("cube.wrl").c_str(), meshes, names), 1);
  const std::string text = testsupport::readFile(file("cube.wrl"));
  EXPECT_NE(text.find("DEF _1_box Transform {"), std::string::npos);
  EXPECT_NE(text.find("DEF _DEF Transform {"), std::string::npos);
  EXPECT_NE(text.find("url \"_1_box-0.jpg\""), std::string::npos);
  EXPECT_NE(text.find("normal USE _1_box-NORM"), std::string::npos);
  // texel / size per corner of the textured faces, each face's corners last
  // to first from its own first coordinate
  EXPECT_NE(text.find("        texCoord DEF _1_box-TEXCOORD TextureCoordinate { point [\n          0 0,\n"
                      "          1 0,\n          0 1,\n          1 1,\n          0 0,\n          1 0,\n"
                      "          0 1,\n          1 1,\n          ]\n        }\n"),
            std::string::npos)
      << text;
  // The second textured face starts at 4, not 8: the untextured face between them adds no
  // coordinates and no run.
  EXPECT_NE(text.find("        texCoordIndex [\n          3, 2, 1, 0, -1,\n          7, 6, 5, 4, -1,\n        ]\n"),
            std::string::npos);
  // the face normals, then the mesh's, a comma after each but the last
  std::string normals = "        normal DEF _1_box-NORM Normal { vector [\n";
  for (int f = 0; f < cube->nbFaces; f++) {
    const vector3d &n = cube->faces[f].normal.local;
    char line[96];
    snprintf(line, sizeof line, "          %g %g %g,\n", n.x, n.y, -n.z);
    normals += line;
  }
  normals += "          0 0 -1,\n          0 0 -1,\n          0 0 -1,\n          0 0 -1\n          ]\n";
  EXPECT_NE(text.find(normals), std::string::npos) << normals;
  // The texture image is written beside the file.
  EXPECT_EQ(testsupport::runOutput(testsupport::imageMagick() + " " + testsupport::shellQuote(file("_1_box-0.jpg")) +
                                   " -format %wx%h info:"),
            "4x2");
  int status = -1;
  // The order of the redirections matters: stderr goes to the captured pipe first, then stdout is
  // thrown away. The other way round would discard both, and the empty-output check below would
  // prove nothing.
  std::string out =
      testsupport::runOutput("tovrmlx3d " + testsupport::shellQuote(file("cube.wrl")) + " 2>&1 >/dev/null", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "");
  freeList(&names);
  freeList(&meshes);
  // The cube gives up the map before it is freed, because the map is released on its own in the
  // next step.
  cube->nbTextures = 0;
  freeObj3d(cube);
  freeMidmap(map);
}

TEST_F(VrmlFile, DxfToVrmlOfOurDxfReadsBackWithTheSameFaces) {
  REQUIRE_TOOL("dxf2vrml", "dime");
  ASSERT_EQ(saveUnitCube(saveDxf3dObjects, file("cube.dxf")), 1);
  testsupport::run("dxf2vrml " + testsupport::shellQuote(file("cube.dxf")) + " -o " +
                   testsupport::shellQuote(file("cube.wrl")) + " >/dev/null 2>&1");
  listDef *meshes = nullptr, *names = nullptr;
  ASSERT_EQ(loadVrml3dObjects(file("cube.wrl").c_str(), &meshes, &names), 1);
  // Faces are added up over the meshes, so the converter is free to spread the cube over several
  // nodes. Each face must still have its four corners.
  int faces = 0;
  for (obj3dDef *m : elementsOf<obj3dDef>(meshes)) {
    faces += m->nbFaces;
    for (int f = 0; f < m->nbFaces; f++) EXPECT_EQ(m->faces[f].nbPoints, 4);
  }
  EXPECT_EQ(faces, 6);
  xchgFreeMeshes(&meshes);
  xchgFreeNames(&names);
}

// Nodes cut short or misspelt: what is read and what is passed over. A
// node that stops early leaves its closing brace to end the Separator.
TEST_F(VrmlFile, NodesWithoutBracesListsOrFieldsReadWhatTheyCan) {
  const std::string face = "IndexedFaceSet { coordIndex [0 1 2 -1] }";
  // Each body goes inside a Separator. points and faces describe the first mesh, and a mesh with
  // no points is a different outcome from no mesh: a missing brace after Coordinate3 gives the
  // former, a misspelt point field the latter.
  struct Case {
    std::string body;
    size_t meshes, points, faces;
  } cases[] = {
      {kSquare + "IndexedFaceSet { field { } coordIndex [0 1 2 -1] }", 1, 4, 1},
      {kSquare + "Unknown { a } , " + face, 1, 4, 1},
      {"Coordinate3 { point [ 0 0 0, 1 x 0, 1 1 0 ] } " + face, 1, 3, 1},  // x reads as 0
      {"Coordinate3 { point [ 0 0 0, 1 0 ] } IndexedFaceSet { coordIndex [0 0 0 -1] }", 1, 1, 1},
      {"Coordinate3 point [ 0 0 0, 1 0 0, 1 1 0 ] " + face, 1, 0, 0},
      {"Separator " + kSquare + face, 1, 0, 0},
      {"Coordinate3 { points [ 0 0 0, 1 0 0, 1 1 0 ] } " + face, 0, 0, 0},
      {"Coordinate3 { point 0 0 0 } " + face, 0, 0, 0},
      {kSquare + "IndexedFaceSet coordIndex [0 1 2 -1]", 0, 0, 0},
      // a word ends at a comma or a closing bracket
      {"Coordinate3 { point [ 0 0 0, 1 x,0 3 ] } " + face, 1, 2, 0},
      {"Coordinate3 { point [ 0 0 0, 1 0 x] } " + face, 1, 2, 0},
      // an unknown field takes one word, or its bracketed or braced body
      {kSquare + "Unknown " + face, 0, 0, 0},
      {kSquare + "Unknown [ 1 2 ] " + face, 1, 4, 1},
      {kSquare + "IndexedFaceSet { materialIndex 0 coordIndex [0 1 2 -1] }", 1, 4, 1},
      // a node's brace is its first word
      {"Coordinate3 x point [ 0 0 0, 1 0 0, 1 1 0 ] " + face, 1, 0, 0},
      {kSquare + "IndexedFaceSet x coordIndex [0 1 2 -1] }", 0, 0, 0},
  };
  for (const Case &c : cases) {
    Read r = readText("#VRML V1.0 ascii\nSeparator {\n" + c.body + "\n}\n");
    // Malformed nodes do not fail the read; the result stays 1 even where nothing is found.
    ASSERT_EQ(r.result, 1) << c.body;
    ASSERT_EQ(r.meshes.size(), c.meshes) << c.body;
    if (c.meshes == 0) continue;
    EXPECT_EQ(r.meshes[0].points.size(), c.points) << c.body;
    EXPECT_EQ(r.meshes[0].faces.size(), c.faces) << c.body;
    // Point 1 is (1, 0, 0) in each row with more than one point. In "1 x,0 3" this shows that the
    // word stops at the comma: x gives 0, the next 0 is z, and the 3 is left over.
    if (c.points > 1) {
      EXPECT_EQ(r.meshes[0].points[1], (std::vector<float>{1, 0, 0})) << c.body;
    }
  }
  // Separators are read 257 deep; a deeper one is passed over whole.
  for (int depth : {257, 258}) {
    std::string text = "#VRML V1.0 ascii\n";
    for (int i = 0; i < depth; i++) text += "Separator { ";
    text += kSquare + face + std::string(2 * depth, ' ');
    // Puts a brace on every second blank of the 2 * depth appended ones, which closes each
    // Separator with a space between the braces.
    for (int i = 0; i < depth; i++) text[text.size() - 2 * depth + 2 * i] = '}';
    EXPECT_EQ(readText(text).meshes.size(), depth == 257 ? 1u : 0u) << depth;
  }
}

TEST_F(VrmlFile, HostileTextIsReadWithoutHarm) {
  // Mixes unbalanced brackets, values beyond a double's range and indices one past either end of a
  // 32-bit int, 2147483648 and -2147483649.
  const std::string text =
      "#VRML V1.0 ascii\nSeparator { DEF a Separator { Coordinate3 { point [ 0 0 0, 1 0 0 1 1 0 "
      "nan 1e999 -0 ] } Unknown { { [ ] } IndexedFaceSet { coordIndex [ 0 1 2 -1 2147483648 1 0 "
      "-1 -2147483649 0 1 -1 x y z -1 ] } } # end\n}\n";
  // Cutting the text at varying lengths ends the input inside words, numbers and lists. The return
  // value is ignored; what must hold is that a face which was kept has its corners below the point
  // count.
  forEveryPrefix(text, [](const std::string &prefix) {
    std::vector<char> bytes = textOf(prefix);
    listDef *meshes = nullptr, *names = nullptr;
    readVrml3dText(bytes.data(), prefix.size(), &meshes, &names);
    for (obj3dDef *m : elementsOf<obj3dDef>(meshes))
      for (int f = 0; f < m->nbFaces; f++)
        for (int k = 0; k < m->faces[f].nbPoints; k++) ASSERT_LT(m->faces[f].points[k], m->nbPoints);
    xchgFreeMeshes(&meshes);
    xchgFreeNames(&names);
  });
  std::string deep = "#VRML V1.0\n";
  // Far beyond the nesting limit: a reader that recursed once per level without a bound could run
  // out of stack here.
  for (int i = 0; i < 100000; i++) deep += "Separator { ";
  EXPECT_EQ(readText(deep).result, 1);
  // A single word of 3000 letters, to try the reader on a word far longer than real node names.
  EXPECT_EQ(readText("#VRML V1.0\nSeparator { " + std::string(3000, 'w') + " }").result, 1);
}

}  // namespace
