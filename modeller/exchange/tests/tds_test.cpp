// 3DS files: our scene written and read back equal (positions, texture
// positions, materials), lib3ds and assimp reading our files and making
// files for our reader, the reader's chunk rules on hand-built files, the
// writer's names, masks and 16-bit limits, and hostile bytes; no block of
// the tracked allocator left when the program ends.
#include <math.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "3dface.h"
#include "memreport.h"
#include "scenetest.h"
#include "tds_fixture.h"

namespace {

class Tds : public MeshFileTest {
 protected:
  listDef *objects = nullptr, *names = nullptr;
  void TearDown() override {
    xchgFreeMeshes(&objects);
    xchgFreeNames(&names);
  }
  // The bytes in a block of their own size, so that the sanitizers see a
  // read past the end of the data.
  int readBytes(const std::string &bytes) {
    xchgFreeMeshes(&objects);
    xchgFreeNames(&names);
    std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size()]);
    memcpy(copy.get(), bytes.data(), bytes.size());
    return read3dsData(copy.get(), bytes.size(), "", 0, nullptr, &objects, &names);
  }
  int readFile(const std::string &path) {
    xchgFreeMeshes(&objects);
    xchgFreeNames(&names);
    return load3dsFile(path.c_str(), 0, nullptr, &objects, &names);
  }
  std::vector<std::string> nameVector() {
    std::vector<std::string> out;
    for (char *n : elementsOf<char>(names)) out.push_back(n);
    return out;
  }
};

// The bytes of one mesh: points, faces with flags, then children of the
// face array, then the chunks after it in the mesh.
std::string triMesh(const std::vector<vector3d> &points, const std::vector<std::vector<unsigned>> &faces,
                    const std::string &faceChildren = "", const std::string &afterFaces = "") {
  std::string pts = le16(unsigned(points.size()));
  for (const vector3d &p : points) pts += f32(p.x) + f32(p.y) + f32(p.z);
  std::string fcs = le16(unsigned(faces.size()));
  for (const auto &f : faces) fcs += le16(f[0]) + le16(f[1]) + le16(f[2]) + le16(f[3]);
  return chunk(C3DS_TRIMESH, chunk(C3DS_POINTS, pts) + chunk(C3DS_FACES, fcs + faceChildren) + afterFaces);
}

// A named object holding that mesh.
std::string meshObject(const std::string &name, const std::vector<vector3d> &points,
                       const std::vector<std::vector<unsigned>> &faces, const std::string &faceChildren = "",
                       const std::string &afterFaces = "") {
  return chunk(C3DS_NAMED_OBJECT, cstr(name) + triMesh(points, faces, faceChildren, afterFaces));
}

std::string material(const std::string &name, const std::string &children) {
  return chunk(C3DS_MATERIAL, chunk(C3DS_MAT_NAME, cstr(name)) + children);
}

std::string file3ds(const std::string &edit) { return chunk(C3DS_MAIN, chunk(C3DS_EDIT, edit)); }

std::string group(const std::string &name, const std::vector<unsigned> &faces) {
  std::string p = cstr(name) + le16(unsigned(faces.size()));
  for (unsigned f : faces) p += le16(f);
  return chunk(C3DS_FACE_MATERIAL, p);
}

const std::vector<vector3d> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

TEST_F(Tds, OurSceneReadsBackWithItsPositionsTexturePositionsAndMaterials) {
  Scene3ds scene;
  std::string path = file("scene.3ds");
  ASSERT_EQ(modeler3dsExport(path.c_str(), scene.meshList, scene.nameList, scene.lights, scene.cameras), 1);
  struct stat st;
  EXPECT_EQ(stat(file("tx3ds000.bmp").c_str(), &st), 0) << "texture beside the file";
  ASSERT_EQ(readFile(path), LOAD3DS_OK);
  EXPECT_EQ(nameVector(), (std::vector<std::string>{"box", "grid"}));  // newest first
  auto meshes = elementsOf<obj3dDef>(objects);
  ASSERT_EQ(meshes.size(), 2u);
  // The reader centres the group: the mean of the two barycentres.
  vector3d b0, b1;
  obj3dBarycentre(scene.meshes[0], &b0);
  obj3dBarycentre(scene.meshes[1], &b1);
  const vector3d shift = {(b0.x + b1.x) / 2, (b0.y + b1.y) / 2, (b0.z + b1.z) / 2};
  for (int m = 0; m < 2; m++) {
    const obj3dDef *orig = scene.meshes[1 - m], *back = meshes[m];
    ASSERT_EQ(back->nbPoints, orig->nbPoints);
    EXPECT_EQ(back->nbFaces, 2 * orig->nbFaces);  // quads fanned
    for (int v = 0; v < back->nbPoints; v++) {
      const vector3d &p = back->points[v].local, &q = orig->points[v].local;
      EXPECT_NEAR(p.x + shift.x, q.x, 1e-5);
      EXPECT_NEAR(p.y + shift.y, q.y, 1e-5);
      EXPECT_NEAR(p.z + shift.z, q.z, 1e-5);
    }
  }
  const obj3dDef *grid = meshes[1];
  ASSERT_EQ(grid->nbTextures, 1);
  EXPECT_EQ(grid->textures[0]->width, 5);
  EXPECT_EQ(grid->textures[0]->height, 3);
  for (int f = 0; f < grid->nbFaces; f++) {
    const face3dDef &face = grid->faces[f];
    ASSERT_EQ(face.texture, 0);
    EXPECT_EQ(face.drawFunc, draw3dFaceTexture);
    EXPECT_STREQ(face.material->name, "skin_tx0");
    for (int k = 0; k < 3; k++) {
      const vector3d &p = scene.meshes[0]->points[face.points[k]].local;
      EXPECT_EQ(face.texturePos[k].u, int(2 * p.x)) << f << k;
      EXPECT_EQ(face.texturePos[k].v, int(2 * p.y)) << f << k;
    }
  }
  const rawMaterialDef *stone = meshes[0]->faces[0].material;
  EXPECT_STREQ(stone->name, "stone");
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(stone->ambientColor[i], scene.stone.ambientColor[i]);
    EXPECT_EQ(stone->diffuseColor[i], scene.stone.diffuseColor[i]);
    EXPECT_EQ(stone->specularColor[i], scene.stone.specularColor[i]);
  }
  EXPECT_EQ(stone->shininess, 37);
  EXPECT_EQ(stone->transparency, 128);
  EXPECT_EQ(meshes[0]->faces[0].red, 10);
}

// "3dsdump" output: the number of lines beginning with prefix.
int dumpCount(const std::string &path, const std::string &option, const std::string &prefix) {
  int status = 0;
  std::string out =
      testsupport::runOutput("3dsdump " + option + " " + testsupport::shellQuote(path) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  int count = 0;
  size_t at = 0;
  while ((at = out.find("\n" + prefix, at)) != std::string::npos) {
    count++;
    at++;
  }
  return count;
}

TEST_F(Tds, Lib3dsListsOurMeshesMaterialsCamerasAndLightsAndItsRewriteReadsBack) {
  REQUIRE_TOOL("3dsdump", "lib3ds-dev");
  Scene3ds scene;
  // one box face in untextured skin between stone faces: three materials,
  // stone written once though the faces in it are not all in a row
  scene.meshes[1]->faces[1].material = &scene.skin;
  std::string path = file("scene.3ds"), again = file("again.3ds");
  ASSERT_EQ(modeler3dsExport(path.c_str(), scene.meshList, scene.nameList, scene.lights, scene.cameras), 1);
  EXPECT_EQ(dumpCount(path, "-m", "  name:"), 3);
  EXPECT_EQ(dumpCount(path, "-c", "  name:"), 1);
  EXPECT_EQ(dumpCount(path, "-l", "  name:"), 1);
  std::string meshes = testsupport::runOutput("3dsdump -t " + testsupport::shellQuote(path));
  EXPECT_NE(meshes.find("\n  grid vertices=6 faces=4\n"), std::string::npos) << meshes;
  EXPECT_NE(meshes.find("\n  box vertices=8 faces=12\n"), std::string::npos) << meshes;
  std::string nodes = testsupport::runOutput("3dsdump -n " + testsupport::shellQuote(path));
  for (const char *node :
       {"  grid [] (Object)", "  box [] (Object)", "  sun (Light)", "  cam (Camera)", "  cam (Target)"})
    EXPECT_NE(nodes.find(node), std::string::npos) << node << nodes;
  ASSERT_EQ(testsupport::run("3dsdump -w " + testsupport::shellQuote(again) + " " + testsupport::shellQuote(path) +
                             " >/dev/null 2>&1"),
            0);
  ASSERT_EQ(readFile(again), LOAD3DS_OK);
  auto back = elementsOf<obj3dDef>(objects);
  ASSERT_EQ(back.size(), 2u);
  std::map<std::string, std::pair<int, int>> counts;
  auto n = nameVector();
  for (size_t i = 0; i < back.size(); i++) counts[n[i]] = {back[i]->nbPoints, back[i]->nbFaces};
  EXPECT_EQ(counts["grid"], std::make_pair(6, 4));
  EXPECT_EQ(counts["box"], std::make_pair(8, 12));
}

TEST_F(Tds, AssimpReadsOurFileAndMakesOneOurReaderTakes) {
  REQUIRE_TOOL("assimp", "assimp-utils");
  Scene3ds scene;
  std::string path = file("scene.3ds");
  ASSERT_EQ(modeler3dsExport(path.c_str(), scene.meshList, scene.nameList, scene.lights, scene.cameras), 1);
  EXPECT_EQ(assimpCount(path, "Meshes", true), 2);
  EXPECT_EQ(assimpCount(path, "Vertices", true), 3 * 16);  // one per corner in assimp
  EXPECT_EQ(assimpCount(path, "Faces", true), 16);
  EXPECT_EQ(assimpCount(path, "Lights", true), 1);
  EXPECT_EQ(assimpCount(path, "Cameras", true), 1);

  ASSERT_TRUE(testsupport::writeFile(file("cube.obj"),
                                     "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                                     "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n"));
  ASSERT_EQ(testsupport::run("cd " + testsupport::shellQuote(dir.path()) +
                             " && assimp export cube.obj cube.3ds >/dev/null 2>&1"),
            0);
  ASSERT_EQ(readFile(file("cube.3ds")), LOAD3DS_OK);
  long total = 0, faces = 0;
  for (obj3dDef *o : elementsOf<obj3dDef>(objects)) {
    total += o->nbPoints;
    faces += o->nbFaces;
  }
  EXPECT_EQ(faces, assimpCount(file("cube.3ds"), "Faces", true));
  EXPECT_EQ(faces, 12);
  EXPECT_GE(total, 8);
}

// The largest distance from the origin of the vertices in an OBJ file.
float farthestVertex(const std::string &obj) {
  std::istringstream in(obj);
  std::string line;
  float far = 0;
  while (std::getline(in, line)) {
    float x, y, z;
    if (sscanf(line.c_str(), "v %f %f %f", &x, &y, &z) == 3) far = std::max(far, std::sqrt(x * x + y * y + z * z));
  }
  return far;
}

// assimp applies each object node's track to the mesh its matrix makes
// local: together they must put every object back where it was, once (the
// box, the unit cube moved to x = 3, reaches no farther than (4, 1, 1)).
TEST_F(Tds, AssimpPlacesEveryObjectWhereItIs) {
  REQUIRE_TOOL("assimp", "assimp-utils");
  Scene3ds scene;
  ASSERT_EQ(modeler3dsExport(file("scene.3ds").c_str(), scene.meshList, scene.nameList, nullptr, nullptr), 1);
  ASSERT_EQ(testsupport::run("cd " + testsupport::shellQuote(dir.path()) +
                             " && assimp export scene.3ds placed.obj >/dev/null 2>&1"),
            0);
  EXPECT_NEAR(farthestVertex(testsupport::readFile(file("placed.obj"))), std::sqrt(18.0f), 1e-4);
}

TEST_F(Tds, FaceFlagsSevenKeepTheWindingOthersSwapTheLastTwoAndOneObjectsFacesAgree) {
  ASSERT_EQ(readBytes(file3ds(meshObject("a", kTriangle, {{0, 1, 2, 7}}) + meshObject("b", kTriangle, {{0, 1, 2, 6}}))),
            LOAD3DS_OK);
  auto meshes = elementsOf<obj3dDef>(objects);
  ASSERT_EQ(meshes.size(), 2u);
  EXPECT_EQ(shapeOf(meshes[1]).faces, (std::vector<std::vector<int>>{{0, 1, 2}}));
  EXPECT_EQ(shapeOf(meshes[0]).faces, (std::vector<std::vector<int>>{{0, 2, 1}}));
  EXPECT_EQ(nameVector(), (std::vector<std::string>{"b", "a"}));
  // two faces of one object sharing the edge 0-2 both run it from 2 to 0:
  // the second is turned to agree with the first; the vertex no face names
  // is dropped
  ASSERT_EQ(readBytes(file3ds(meshObject("c", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}},
                                         {{0, 1, 2, 7}, {0, 2, 3, 6}}))),
            LOAD3DS_OK);
  const obj3dDef *one = elementsOf<obj3dDef>(objects)[0];
  EXPECT_EQ(one->nbPoints, 4);
  EXPECT_EQ(shapeOf(one).faces, (std::vector<std::vector<int>>{{0, 1, 2}, {2, 3, 0}}));
}

TEST_F(Tds, MaterialEntriesGiveColoursLevelsShininessAndTransparency) {
  std::string colorF = chunk(C3DS_COLOR_F, f32(1.0f) + f32(0.5f) + f32(0.0f));
  std::string red = chunk(C3DS_COLOR_24, std::string("\xFF\x00\x00", 3));
  std::string blue = chunk(C3DS_COLOR_24, std::string("\x00\x00\xFF", 3));
  std::string edit =
      material("m", chunk(C3DS_MAT_AMBIENT, red) + chunk(C3DS_MAT_DIFFUSE, blue) +
                        chunk(C3DS_MAT_SHININESS, chunk(C3DS_PERCENT_I, le16(50))) +
                        chunk(C3DS_MAT_TRANSPARENCY, chunk(C3DS_PERCENT_F, f32(0.5f)))) +
      material("f", chunk(C3DS_MAT_AMBIENT, colorF)) + material("dup", chunk(C3DS_MAT_AMBIENT, red)) +
      material("dup", chunk(C3DS_MAT_AMBIENT, blue)) +
      // every component odd and of its own size, every sum a multiple of
      // 3: each level is the third of its colour's sum, of every bit of all
      // three components
      material("odd", chunk(C3DS_MAT_AMBIENT, chunk(C3DS_COLOR_24, std::string("\x11\x23\x47", 3))) +
                          chunk(C3DS_MAT_DIFFUSE, chunk(C3DS_COLOR_24, std::string("\x33\x65\xC7", 3))) +
                          chunk(C3DS_MAT_SPECULAR, chunk(C3DS_COLOR_24, std::string("\x5B\x3D\x1F", 3)))) +
      // The groups name faces at and past the end.
      meshObject("o", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                 {{0, 1, 2, 7}, {1, 3, 2, 7}, {0, 1, 3, 7}, {0, 3, 2, 7}},
                 group("m", {0, 4, 9}) + group("f", {1}) + group("dup", {2}) + group("odd", {3}) + group("none", {0}));
  ASSERT_EQ(readBytes(file3ds(edit)), LOAD3DS_OK);
  const obj3dDef *o = elementsOf<obj3dDef>(objects)[0];
  const face3dDef &m = o->faces[0], &f = o->faces[1], &dup = o->faces[2], &odd = o->faces[3];
  EXPECT_EQ((std::vector<int>{m.red, m.green, m.blue, m.ambient, m.diffuse, m.thirdLevel}),
            (std::vector<int>{255, 0, 0, 85, 85, 0}));
  EXPECT_EQ(m.color, RGBToColor(255, 0, 0)) << "drawn in the palette's red";
  EXPECT_EQ((std::vector<int>{odd.red, odd.green, odd.blue, odd.ambient, odd.diffuse, odd.thirdLevel}),
            (std::vector<int>{0x11, 0x23, 0x47, (0x11 + 0x23 + 0x47) / 3, (0x33 + 0x65 + 0xC7) / 3,
                              (0x5B + 0x3D + 0x1F) / 3}));
  EXPECT_EQ(m.material->shininess, 50);
  EXPECT_EQ(m.material->transparency, 127);
  EXPECT_EQ((std::vector<int>{f.red, f.green, f.blue}), (std::vector<int>{255, 127, 0}));
  EXPECT_EQ(dup.blue, 255) << "the later entry of a name wins";
}

TEST_F(Tds, MaterialValuesAreTruncatedIntoTheirRanges) {
  const float nan = std::nanf("");
  auto ambient = [](float r, float g, float b) {
    return chunk(C3DS_MAT_AMBIENT, chunk(C3DS_COLOR_F, f32(r) + f32(g) + f32(b)));
  };
  auto percent = [](unsigned id, unsigned kind, const std::string &value) { return chunk(id, chunk(kind, value)); };
  struct Case {
    const char *what;
    std::string children;
    std::vector<int> colour;  // the face's red, green, blue
    int shininess, transparency;
  } cases[] = {
      {"components below 0, of one step and one step below full",
       ambient(-0.5f, 1.0f / 255, 254.0f / 255),
       {0, 1, 254},
       0,
       0},
      {"components past full", ambient(2, 0, 2), {255, 0, 255}, 0, 0},
      {"a component not a number", ambient(nan, 0.5f, 0), {0, 127, 0}, 0, 0},
      {"shininess past full and transparency past full",
       percent(C3DS_MAT_SHININESS, C3DS_PERCENT_I, le16(300)) +
           percent(C3DS_MAT_TRANSPARENCY, C3DS_PERCENT_F, f32(1.5f)),
       {0, 0, 0},
       255,
       255},
      {"shininess below zero", percent(C3DS_MAT_SHININESS, C3DS_PERCENT_I, le16(0xFFFB)), {0, 0, 0}, 0, 0},
      {"percentages of an unknown kind, and not a number",
       percent(C3DS_MAT_SHININESS, C3DS_PERCENT_F + 1, f32(0.5f)) +
           percent(C3DS_MAT_TRANSPARENCY, C3DS_PERCENT_F, f32(nan)),
       {0, 0, 0},
       0,
       0},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(
        readBytes(file3ds(material("m", c.children) + meshObject("o", kTriangle, {{0, 1, 2, 7}}, group("m", {0})))),
        LOAD3DS_OK)
        << c.what;
    const face3dDef &face = elementsOf<obj3dDef>(objects)[0]->faces[0];
    EXPECT_EQ((std::vector<int>{face.red, face.green, face.blue}), c.colour) << c.what;
    EXPECT_EQ(face.material->shininess, c.shininess) << c.what;
    EXPECT_EQ(face.material->transparency, c.transparency) << c.what;
  }
}

// The mapping chunk of these (u, v) pairs.
std::string mapping(const std::vector<std::pair<float, float>> &uv) {
  std::string p = le16(unsigned(uv.size()));
  for (const auto &m : uv) p += f32(m.first) + f32(m.second);
  return chunk(C3DS_MAPPING, p);
}

// A textured material on a triangle, its mapping after the faces as our
// writer puts it: the texel of each corner is (width - 1) x u and
// (height - 1) x (1 - v), truncated, a missing pair reading as (0, 0).
TEST_F(Tds, TexturePositionsComeFromTheMappingScaledToTheMap) {
  const float nan = std::nanf("");
  struct Case {
    int width, height;
    std::vector<std::pair<float, float>> uv;
    std::vector<std::pair<int, int>> texels;
  } cases[] = {
      {1, 1, {{1, 0}, {0, 1}, {1, 1}}, {{0, 0}, {0, 0}, {0, 0}}},
      {2, 2, {{1, 0}, {0, 1}, {0.5f, 0.5f}}, {{1, 1}, {0, 0}, {0, 0}}},
      // 1 - 0.8 and 1 - 0.6 fall just short of 1 / 5 and 2 / 5 as floats
      {2, 6, {{0, 0.8f}, {0, 0.6f}, {1, 1}}, {{0, 1}, {0, 2}, {1, 0}}},
      {5, 3, {{nan, 0}, {-0.5f, 0.5f}, {1e9f, -1e9f}}, {{0, 2}, {-2, 1}, {16777216, 16777216}}},
      {5, 3, {{1, 0}, {0.5f, 1}}, {{4, 2}, {2, 0}, {0, 2}}},
  };
  for (const Case &c : cases) {
    rasterDef *r = newRaster(c.width, c.height, 0x804020);
    ASSERT_EQ(saveRaster(r, file("map.bmp").c_str()), 1);
    freeRaster(r);
    std::string edit = material("m", chunk(C3DS_MAT_TEXMAP, chunk(C3DS_MAT_MAPNAME, cstr("map.bmp")))) +
                       meshObject("o", kTriangle, {{0, 1, 2, 7}}, group("m", {0}), mapping(c.uv));
    ASSERT_TRUE(testsupport::writeFile(file("t.3ds"), file3ds(edit)));
    ASSERT_EQ(readFile(file("t.3ds")), LOAD3DS_OK) << c.width << "x" << c.height;
    const face3dDef &face = elementsOf<obj3dDef>(objects)[0]->faces[0];
    ASSERT_NE(face.texturePos, nullptr);
    std::vector<std::pair<int, int>> got;
    for (int k = 0; k < 3; k++) got.push_back({face.texturePos[k].u, face.texturePos[k].v});
    EXPECT_EQ(got, c.texels) << c.width << "x" << c.height;
  }
}

// Two maps on the faces of one object, one of them again on a second
// object: each face points at its own map, and each object owns a copy.
TEST_F(Tds, EachFaceKeepsItsOwnMapAndEachObjectItsOwnCopies) {
  for (const char *name : {"a.bmp", "b.bmp"}) {
    rasterDef *r = newRaster(name[0] == 'a' ? 3 : 7, 2, 0x102030);
    ASSERT_EQ(saveRaster(r, file(name).c_str()), 1);
    freeRaster(r);
  }
  auto textured = [](const char *name, const char *map) {
    return material(name, chunk(C3DS_MAT_TEXMAP, chunk(C3DS_MAT_MAPNAME, cstr(map))));
  };
  std::vector<vector3d> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  std::string edit =
      textured("a", "a.bmp") + textured("b", "b.bmp") +
      meshObject("one", square, {{0, 1, 2, 7}, {0, 2, 3, 7}, {0, 1, 3, 7}}, group("a", {0, 2}) + group("b", {1})) +
      meshObject("two", kTriangle, {{0, 1, 2, 7}}, group("a", {0}));
  ASSERT_TRUE(testsupport::writeFile(file("t.3ds"), file3ds(edit)));
  ASSERT_EQ(readFile(file("t.3ds")), LOAD3DS_OK);
  auto meshes = elementsOf<obj3dDef>(objects);
  ASSERT_EQ(meshes.size(), 2u);
  const obj3dDef *two = meshes[0], *one = meshes[1];
  ASSERT_EQ(one->nbTextures, 2);
  EXPECT_EQ(one->textures[0]->width, 3);
  EXPECT_EQ(one->textures[1]->width, 7);
  EXPECT_EQ((std::vector<int>{one->faces[0].texture, one->faces[1].texture, one->faces[2].texture}),
            (std::vector<int>{0, 1, 0}));
  ASSERT_EQ(two->nbTextures, 1);
  EXPECT_EQ(two->textures[0]->width, 3);
  EXPECT_NE(two->textures[0], one->textures[0]) << "each object owns its map";
}

// The path the search hook hands out, and the names it was asked for.
std::string searchAnswer;
std::vector<std::string> searchAsked;
char *answerSearch(const char *name) {
  searchAsked.push_back(name);
  return searchAnswer.empty() ? nullptr : gStrdup(searchAnswer.c_str());
}

TEST_F(Tds, TexturesAreTakenBesideTheFileElseFromTheSearchWhenAllowed) {
  rasterDef *r = newRaster(4, 2, 0x00FF00);
  ASSERT_EQ(saveRaster(r, file("wood.bmp").c_str()), 1);
  ASSERT_EQ(saveRaster(r, file("elsewhere.bmp").c_str()), 1);
  freeRaster(r);
  auto textured = [](const std::string &map) {
    return file3ds(material("m", chunk(C3DS_MAT_TEXMAP, chunk(C3DS_MAT_MAPNAME, cstr(map)))) +
                   meshObject("o", kTriangle, {{0, 1, 2, 7}}, group("m", {0})));
  };
  struct Case {
    const char *name;
    int search;
    std::string answer;
    int width;  // 0: untextured
    size_t asked;
  } cases[] = {
      {"wood.bmp", 1, "", 4, 0},
      {"/no/such/folder/wood.bmp", 0, "", 4, 0},  // an absolute name by its last part
      {"../../wood.bmp", 0, "", 4, 0},            // as is one that climbs out of the folder
      {"C:\\maps\\wood.bmp", 0, "", 4, 0},
      {"gone.bmp", 0, file("elsewhere.bmp"), 0, 0},
      {"gone.bmp", 1, "", 0, 1},
      {"gone.bmp", 1, file("elsewhere.bmp"), 4, 1},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(testsupport::writeFile(file("t.3ds"), textured(c.name)));
    searchAnswer = c.answer;
    searchAsked.clear();
    xchgFreeMeshes(&objects);
    xchgFreeNames(&names);
    ASSERT_EQ(load3dsFile(file("t.3ds").c_str(), c.search, answerSearch, &objects, &names), LOAD3DS_OK) << c.name;
    const obj3dDef *o = elementsOf<obj3dDef>(objects)[0];
    EXPECT_EQ(o->nbTextures ? o->textures[0]->width : 0, c.width) << c.name;
    EXPECT_EQ(o->faces[0].texture, c.width ? 0 : -1) << c.name;
    EXPECT_EQ(searchAsked.size(), c.asked) << c.name;
  }
}

TEST_F(Tds, ObjectsAreCentredAsAGroupAndEmptyObjectsDropped) {
  std::vector<vector3d> far = {{10, 0, 0}, {11, 0, 0}, {10, 1, 0}};
  std::string light = chunk(C3DS_NAMED_OBJECT, cstr("lamp") + chunk(C3DS_LIGHT, f32(0) + f32(0) + f32(0)));
  ASSERT_EQ(readBytes(file3ds(meshObject(std::string(300, 'a'), kTriangle, {{0, 1, 2, 7}}) + light +
                              meshObject("b", far, {{0, 1, 2, 7}}))),
            LOAD3DS_OK);
  auto meshes = elementsOf<obj3dDef>(objects);
  ASSERT_EQ(meshes.size(), 2u);
  // a name is kept to its first 255 bytes
  EXPECT_EQ(nameVector(), (std::vector<std::string>{"b", std::string(255, 'a')}));
  EXPECT_NEAR(meshes[1]->points[0].local.x, -16.0f / 3, 1e-5);  // the centre is at x = 5 + 1/3
  vector3d a, b;
  obj3dBarycentre(meshes[0], &a);
  obj3dBarycentre(meshes[1], &b);
  EXPECT_NEAR(a.x + b.x, 0, 1e-5);
  EXPECT_NEAR(a.y + b.y, 0, 1e-5);
}

// A mesh object around the given chunks of its mesh.
std::string meshOf(const std::string &name, const std::string &meshChunks) {
  return chunk(C3DS_NAMED_OBJECT, cstr(name) + chunk(C3DS_TRIMESH, meshChunks));
}

TEST_F(Tds, ResultsOfOddAndBadFilesAndNoListsLeftBehind) {
  const std::string triangle = meshObject("t", kTriangle, {{0, 1, 2, 7}});
  // a material whose only child is the given chunk, then a triangle
  auto materialWith = [&](unsigned id, const std::string &payload) {
    return file3ds(material("m", chunk(id, payload)) + triangle);
  };
  const std::string onePoint = chunk(C3DS_POINTS, le16(1) + f32(0) + f32(0) + f32(0));
  struct Case {
    const char *what;
    std::string bytes;
    int status;
    int objects = 0, faces = 0;  // what is kept when read
  } cases[] = {
      {"editor chunk first", chunk(C3DS_EDIT, ""), LOAD3DS_NOT_3DS},
      {"empty", "", LOAD3DS_NOT_3DS},
      {"one byte of the main id", "M", LOAD3DS_NOT_3DS},
      {"the main id alone", le16(C3DS_MAIN), LOAD3DS_BAD_DATA},
      {"the main id and three bytes of its length", le16(C3DS_MAIN) + "\x0c\0\0", LOAD3DS_BAD_DATA},
      {"another id's first byte", "M\x3d" + le32(1000), LOAD3DS_NOT_3DS},
      {"another id's second byte", "\x3dM" + le32(1000), LOAD3DS_NOT_3DS},
      {"point count 0", file3ds(meshObject("a", {}, {{0, 1, 2, 7}})), LOAD3DS_EMPTY},
      {"point count cut to one byte", file3ds(meshOf("a", chunk(C3DS_POINTS, "\x01")) + triangle), LOAD3DS_BAD_DATA},
      {"two points in the room of one", file3ds(meshOf("a", chunk(C3DS_POINTS, le16(2) + f32(0) + f32(0) + f32(0)))),
       LOAD3DS_BAD_DATA},
      {"an object of one point", file3ds(meshOf("a", onePoint)), LOAD3DS_OK, 1, 0},
      {"a second mesh in one object left unread",
       file3ds(
           chunk(C3DS_NAMED_OBJECT, cstr("a") + chunk(C3DS_TRIMESH, onePoint) + triMesh(kTriangle, {{0, 1, 2, 7}}))),
       LOAD3DS_OK, 1, 0},
      {"object name without its zero", file3ds(chunk(C3DS_NAMED_OBJECT, "abc")), LOAD3DS_BAD_DATA},
      {"face index past the points", file3ds(meshObject("a", kTriangle, {{0, 1, 3, 7}})), LOAD3DS_BAD_DATA},
      {"first corner past the points", file3ds(meshObject("a", kTriangle, {{3, 1, 2, 7}})), LOAD3DS_BAD_DATA},
      {"a group listing more faces than it holds",
       file3ds(
           meshObject("a", kTriangle, {{0, 1, 2, 7}}, chunk(C3DS_FACE_MATERIAL, cstr("x") + le16(2) + le16(0) + "\0"))),
       LOAD3DS_BAD_DATA},
      {"shininess cut to one byte", materialWith(C3DS_MAT_SHININESS, chunk(C3DS_PERCENT_I, "\x32")), LOAD3DS_BAD_DATA},
      {"transparency cut to three bytes", materialWith(C3DS_MAT_TRANSPARENCY, chunk(C3DS_PERCENT_F, "\0\0\0")),
       LOAD3DS_BAD_DATA},
      {"colour floats cut to eleven bytes",
       materialWith(C3DS_MAT_AMBIENT, chunk(C3DS_COLOR_F, f32(1) + f32(1) + f32(1).substr(0, 3))), LOAD3DS_BAD_DATA},
      {"colour bytes cut to two", materialWith(C3DS_MAT_AMBIENT, chunk(C3DS_COLOR_24, "\x01\x02")), LOAD3DS_BAD_DATA},
      {"an empty editor chunk", file3ds(""), LOAD3DS_OK},
      {"five stray bytes after the last child", file3ds(triangle + "12345"), LOAD3DS_OK, 1, 1},
      {"six stray bytes after the last child", file3ds(triangle + "123456"), LOAD3DS_BAD_DATA},
      {"chunk shorter than its header", chunk(C3DS_MAIN, le16(C3DS_EDIT) + le32(5)), LOAD3DS_BAD_DATA},
      {"child past its parent", chunk(C3DS_MAIN, le16(C3DS_EDIT) + le32(100)), LOAD3DS_BAD_DATA},
      {"child one byte past its parent, inside the file", le16(C3DS_MAIN) + le32(12) + le16(C3DS_EDIT) + le32(7) + "x",
       LOAD3DS_BAD_DATA},
      {"main chunk past the file", le16(C3DS_MAIN) + le32(1000) + "xx", LOAD3DS_BAD_DATA},
      {"main chunk header alone, past the file", le16(C3DS_MAIN) + le32(1000), LOAD3DS_BAD_DATA},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(readBytes(c.bytes), c.status) << c.what;
    EXPECT_EQ(nbElem(objects), c.objects) << c.what;
    EXPECT_EQ(nbElem(names), c.objects) << c.what;
    int faces = 0;
    for (obj3dDef *o : elementsOf<obj3dDef>(objects)) faces += o->nbFaces;
    EXPECT_EQ(faces, c.faces) << c.what;
  }
  EXPECT_EQ(readFile(file("missing.3ds")), LOAD3DS_NO_FILE);
}

// The points of a mesh chunk, count given apart so that it can lie.
std::string pointsChunk(int count, int written) {
  std::string p = le16(unsigned(count));
  for (int i = 0; i < written; i++) p += f32(float(i)) + f32(float(i % 3)) + f32(float(i % 5));
  return chunk(C3DS_POINTS, p);
}

std::string facesChunk(const std::vector<unsigned> &corners, int count = -1) {
  std::string p = le16(count < 0 ? unsigned(corners.size() / 3) : unsigned(count));
  for (size_t i = 0; i + 2 < corners.size(); i += 3)
    p += le16(corners[i]) + le16(corners[i + 1]) + le16(corners[i + 2]) + le16(7);
  return chunk(C3DS_FACES, p);
}

// Corners are checked against the points as the faces are read when the
// points came first, else at the mesh's end; either way a corner past the
// last point refuses the file, and points no corner names go.
TEST_F(Tds, CornersAreCheckedAgainstThePointsWhicheverArrayComesFirst) {
  const std::vector<unsigned> quad = {0, 1, 2, 0, 2, 3}, pastFour = {0, 1, 2, 0, 2, 4};
  const std::string mapEmpty = chunk(C3DS_MAPPING, le16(0));
  struct Case {
    const char *what;
    std::string mesh;
    int status;
    int points = 0, faces = 0;  // of the one object kept
  } cases[] = {
      {"points then faces", pointsChunk(4, 4) + facesChunk(quad), LOAD3DS_OK, 4, 2},
      {"faces then points", facesChunk(quad) + pointsChunk(4, 4), LOAD3DS_OK, 4, 2},
      {"faces then too few points", facesChunk(pastFour) + pointsChunk(4, 4), LOAD3DS_BAD_DATA},
      {"faces then too few points, the first corner past them", facesChunk({4, 1, 2, 0, 2, 3}) + pointsChunk(4, 4),
       LOAD3DS_BAD_DATA},
      {"a second corner past the points", pointsChunk(4, 4) + facesChunk({0, 4, 2, 0, 2, 3}), LOAD3DS_BAD_DATA},
      {"faces alone", facesChunk(quad), LOAD3DS_BAD_DATA},
      {"points read again, fewer", pointsChunk(5, 5) + facesChunk(pastFour) + pointsChunk(4, 4), LOAD3DS_BAD_DATA},
      {"points read again, more", pointsChunk(3, 3) + facesChunk(quad) + pointsChunk(6, 6), LOAD3DS_OK, 4, 2},
      {"faces read again, the bad ones first", pointsChunk(4, 4) + facesChunk(pastFour) + facesChunk(quad), LOAD3DS_OK,
       4, 2},
      {"faces read again, the bad ones last", pointsChunk(4, 4) + facesChunk(quad) + facesChunk(pastFour),
       LOAD3DS_BAD_DATA},
      {"a corner past the points, then an empty mapping", pointsChunk(4, 4) + facesChunk(pastFour) + mapEmpty,
       LOAD3DS_EMPTY},
      {"six corners naming three of four points", pointsChunk(4, 4) + facesChunk({0, 1, 2, 2, 1, 0}), LOAD3DS_OK, 3, 2},
      {"no face", pointsChunk(4, 4), LOAD3DS_OK, 0, 0},
      {"the last of the most points", pointsChunk(C3DS_MAX_COUNT, C3DS_MAX_COUNT) + facesChunk({0, 1, 65534}),
       LOAD3DS_OK, 3, 1},
      {"one past the most points", pointsChunk(C3DS_MAX_COUNT, C3DS_MAX_COUNT) + facesChunk({0, 1, 65535}),
       LOAD3DS_BAD_DATA},
      // one record fewer than counted: room for as many records a byte shorter
      {"more points counted than written", pointsChunk(12, 11) + facesChunk(quad), LOAD3DS_BAD_DATA},
      {"more faces counted than written",
       pointsChunk(4, 4) + facesChunk({0, 1, 2, 0, 2, 3, 1, 2, 3, 0, 1, 3, 3, 2, 1, 2, 1, 0, 0, 3, 2}, 8),
       LOAD3DS_BAD_DATA},
      {"more mapping pairs counted than written",
       pointsChunk(4, 4) + facesChunk(quad) + chunk(C3DS_MAPPING, le16(8) + std::string(7 * 8, '\0')),
       LOAD3DS_BAD_DATA},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(readBytes(file3ds(meshOf("a", c.mesh))), c.status) << c.what;
    ASSERT_EQ(nbElem(objects), c.status == LOAD3DS_OK ? 1 : 0) << c.what;
    if (c.status != LOAD3DS_OK) continue;
    const obj3dDef *o = elementsOf<obj3dDef>(objects)[0];
    EXPECT_EQ(o->nbPoints, c.points) << c.what;
    EXPECT_EQ(o->nbFaces, c.faces) << c.what;
    for (int f = 0; f < o->nbFaces; f++)
      for (int k = 0; k < 3; k++) EXPECT_LT(o->faces[f].points[k], o->nbPoints) << c.what;
  }
}

// Points read bit for bit, whatever their low bytes, and nothing else of
// the record set: a mesh whose barycentre is the origin is not moved.
TEST_F(Tds, PointsAreReadExactlyAndAloneInTheirRecords) {
  const vector3d v = {0.1f, 1234.5678f, -3.3333333e-3f}, w = {7.77e-5f, -0.3f, 65.4321f};
  const std::vector<vector3d> points = {v, {-v.x, -v.y, -v.z}, w, {-w.x, -w.y, -w.z}};
  ASSERT_EQ(readBytes(file3ds(meshObject("a", points, {{0, 2, 1, 7}, {1, 2, 3, 7}}))), LOAD3DS_OK);
  const obj3dDef *o = elementsOf<obj3dDef>(objects)[0];
  ASSERT_EQ(o->nbPoints, 4);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(o->points[i].local.x, points[i].x) << i;
    EXPECT_EQ(o->points[i].local.y, points[i].y) << i;
    EXPECT_EQ(o->points[i].local.z, points[i].z) << i;
    point3dDef rest = o->points[i];
    rest.local = {0, 0, 0};
    EXPECT_EQ(std::string((const char *)&rest, sizeof rest), std::string(sizeof rest, '\0')) << i;
  }
}

// A mesh at the most points and faces a chunk counts, every point named:// A mesh at the most points and faces a chunk
// counts, every point named: all points kept in file order, the first face as written (flag 7) and the centre at the
// origin.
TEST_F(Tds, AMeshAtTheMostPointsAndFacesKeepsThemAllInOrder) {
  const int n = C3DS_MAX_COUNT;
  std::vector<unsigned> corners;
  for (int i = 0; i < n; i++)
    for (int k : {0, 1, 2}) corners.push_back(unsigned(i + k < n ? i + k : i + k - n));
  std::string points = le16(unsigned(n));
  for (int i = 0; i < n; i++) points += f32(float(i % 256)) + f32(float(i / 256)) + f32(0);
  ASSERT_EQ(readBytes(file3ds(meshOf("big", chunk(C3DS_POINTS, points) + facesChunk(corners)))), LOAD3DS_OK);
  const obj3dDef *o = elementsOf<obj3dDef>(objects)[0];
  ASSERT_EQ(o->nbPoints, n);
  ASSERT_EQ(o->nbFaces, n);
  vector3d centre;
  obj3dBarycentre(o, &centre);
  const float dx = o->points[0].local.x, dy = o->points[0].local.y;
  for (int i = 0; i < n; i += 4099) {
    EXPECT_FLOAT_EQ(o->points[i].local.x - dx, float(i % 256)) << i;
    EXPECT_FLOAT_EQ(o->points[i].local.y - dy, float(i / 256)) << i;
  }
  EXPECT_EQ(std::vector<int>(o->faces[0].points, o->faces[0].points + 3), (std::vector<int>{0, 1, 2}));
  EXPECT_NEAR(centre.x, 0, 1e-2);
  EXPECT_NEAR(centre.y, 0, 1e-2);
}

// A closed band of n triangles (i, i + 1, i + 2) around a ring, every other
// one turned the other way round, so that orienting them flips half.
std::string bandObject(const std::string &name, int n) {
  std::vector<vector3d> points;
  std::vector<std::vector<unsigned>> faces;
  for (int i = 0; i < n; i++) {
    const float angle = 6.2831853f * float(i) / float(n);
    points.push_back({(10.0f + float(i % 3)) * cosf(angle), (10.0f + float(i % 3)) * sinf(angle), float(i % 2)});
    const unsigned a = unsigned(i), b = unsigned((i + 1) % n), c = unsigned((i + 2) % n);
    faces.push_back({i % 2 ? b : a, i % 2 ? a : b, c, 7});
  }
  return meshObject(name, points, faces);
}

// A mesh's edges (ends and faces by index) and its faces' corners, which
// finding the edges and orienting the faces make; the centring moves only
// the points.
std::vector<int> edgesAndCorners(const obj3dDef *o) {
  std::vector<int> out = {o->nbSegments, o->nbFaces};
  for (int s = 0; s < o->nbSegments; s++) {
    const segmentDef &e = o->segments[s];
    out.insert(out.end(), {e.p1, e.p2, int(e.face1 - o->faces), int(e.face2 - o->faces)});
  }
  for (int f = 0; f < o->nbFaces; f++) out.insert(out.end(), o->faces[f].points, o->faces[f].points + 3);
  return out;
}

// The meshes of one file are finished one after another in a work room
// kept between them: whatever came before, larger or smaller, each mesh
// comes out as it does read alone, and no block is left, whether the file
// is read whole or cut anywhere.
TEST_F(Tds, MeshesOfManySizesInOneFileComeOutAsEachAlone) {
  const std::vector<int> sizes = {3000, 40, 700, 6000, 3, 6000};
  std::string edit;
  std::map<std::string, std::vector<int>> alone;
  for (size_t i = 0; i < sizes.size(); i++) {
    const std::string name = "band" + std::to_string(i), object = bandObject(name, sizes[i]);
    edit += object;
    ASSERT_EQ(readBytes(file3ds(object)), LOAD3DS_OK) << name;
    alone[name] = edgesAndCorners(elementsOf<obj3dDef>(objects)[0]);
  }
  const std::string bytes = file3ds(edit);
  xchgFreeMeshes(&objects);
  xchgFreeNames(&names);
  const std::string report = trackedReportDuring([&] {
    ASSERT_EQ(readBytes(bytes), LOAD3DS_OK);
    const std::vector<std::string> read = nameVector();
    const std::vector<obj3dDef *> meshes = elementsOf<obj3dDef>(objects);
    ASSERT_EQ(meshes.size(), sizes.size());
    for (size_t i = 0; i < meshes.size(); i++) EXPECT_EQ(edgesAndCorners(meshes[i]), alone[read[i]]) << read[i];
    for (size_t at = 0; at < bytes.size(); at += 1999) EXPECT_NE(readBytes(bytes.substr(0, at)), LOAD3DS_OK) << at;
    xchgFreeMeshes(&objects);
    xchgFreeNames(&names);
  });
  expectNoBlockLeft(report);
}

TEST_F(Tds, EveryPrefixAndEveryBumpedLengthOrCountIsRefusedWithoutHarm) {
  Scene3ds scene;
  std::string path = file("scene.3ds");
  ASSERT_EQ(modeler3dsExport(path.c_str(), scene.meshList, scene.nameList, scene.lights, scene.cameras), 1);
  std::string bytes = testsupport::readFile(path);
  forEveryPrefix(bytes.substr(0, bytes.size() - 1),
                 [&](const std::string &b) { EXPECT_NE(readBytes(b), LOAD3DS_OK) << b.size(); });
  // Every 16- and 32-bit field raised by a step, and set to all ones.
  for (size_t at = 0; at + 4 <= bytes.size(); at += 2)
    for (uint32_t bump : {1u, 0x100u, 0xFFFFFFFFu}) {
      std::string b = bytes;
      uint32_t v;
      memcpy(&v, &b[at], 4);
      v = bump == 0xFFFFFFFFu ? bump : v + bump;
      memcpy(&b[at], &v, 4);
      readBytes(b);
    }
}

TEST_F(Tds, NamesBecomeUniqueWithinTenCharacters) {
  struct Case {
    std::vector<std::string> in, out;
  } cases[] = {
      {{"box", "box", "box"}, {"box01", "box02", "box03"}},
      {{"cylinder_left", "cylinder_lid"}, {"cylinder01", "cylinder02"}},
      {{"averylongname"}, {"averylongn"}},
      {{"a", "b", "a"}, {"a01", "b", "a02"}},
      {{"box", "box", "box01"}, {"box02", "box03", "box01"}},
      {{"box01", "box01", "box", "box"}, {"box0101", "box0102", "box01", "box02"}},
      {{"abcdefgh01", "abcdefghXY", "abcdefghXYZ"}, {"abcdefgh01", "abcdefgh02", "abcdefgh03"}},
      // a two-byte letter across the cut goes whole, alone or before a number,
      // and names that are the same once cut are numbered
      {{"abcdefghi\xc3\xa9"}, {"abcdefghi"}},
      {{"abcdefg\xc3\xa9XY", "abcdefg\xc3\xa9XZ"}, {"abcdefg01", "abcdefg02"}},
      {{"abcdefghi\xc3\xa9", "abcdefghi"}, {"abcdefgh01", "abcdefgh02"}},
  };
  for (const Case &c : cases) {
    std::vector<char *> names;
    for (const std::string &s : c.in) names.push_back(gStrdup(s.c_str()));
    uniqueNames3ds(names.data(), int(names.size()));
    std::vector<std::string> got;
    for (char *n : names) {
      got.push_back(n);
      gFree(n);
    }
    EXPECT_EQ(got, c.out);
  }
  std::vector<char *> many;
  for (int i = 0; i < 120; i++) many.push_back(gStrdup("part"));
  uniqueNames3ds(many.data(), int(many.size()));
  EXPECT_STREQ(many[99], "part100");
  for (char *n : many) gFree(n);
}

// Three boxes, two named "box" and one "box01": assimp finds three objects,
// and our own reader three names.
TEST_F(Tds, AssimpTellsApartObjectsWhoseNamesWereNumbered) {
  REQUIRE_TOOL("assimp", "assimp-utils");
  std::vector<obj3dDef *> boxes;
  listDef *meshList = nullptr, *nameList = nullptr;
  for (const char *name : {"box", "box", "box01"}) {
    boxes.push_back(unitCube());
    for (int v = 0; v < boxes.back()->nbPoints; v++) boxes.back()->points[v].local.x += 3.0f * float(boxes.size() - 1);
    initObj3d(boxes.back());
    addElemAtEnd(&meshList, boxes.back());
    addElemAtEnd(&nameList, (void *)name);
  }
  std::string path = file("boxes.3ds");
  ASSERT_EQ(modeler3dsExport(path.c_str(), meshList, nameList, nullptr, nullptr), 1);
  // assimp's node tree as read (its post-processing would draw the three
  // equal boxes from one mesh): each object a node drawing its own mesh, once
  std::string info = testsupport::runOutput("assimp info " + testsupport::shellQuote(path) + " --raw 2>&1");
  std::istringstream lines(info.substr(info.find("Node hierarchy")));
  std::string line;
  std::vector<std::string> drawn;
  while (std::getline(lines, line))
    if (line.find("(mesh") != std::string::npos) drawn.push_back(line.substr(line.find("(mesh")));
  EXPECT_EQ(drawn, (std::vector<std::string>{"(mesh 0)", "(mesh 1)", "(mesh 2)"})) << info;
  ASSERT_EQ(readFile(path), LOAD3DS_OK);
  EXPECT_EQ(nameVector(), (std::vector<std::string>{"box01", "box03", "box02"})) << "read back last first";
  freeList(&meshList);
  freeList(&nameList);
  for (obj3dDef *b : boxes) freeObj3d(b);
}

// The payload of the first chunk of that id after from.
std::string findChunk(const std::string &bytes, unsigned id, size_t from = 0) {
  for (size_t at = from; at + 6 <= bytes.size(); at++)
    if ((unsigned char)bytes[at] == (id & 255) && (unsigned char)bytes[at + 1] == id >> 8) {
      uint32_t len;
      memcpy(&len, &bytes[at + 2], 4);
      if (len >= 6 && at + len <= bytes.size()) return bytes.substr(at + 6, len - 6);
    }
  return "";
}

TEST_F(Tds, SmoothingMasksTransparencyAndLightColourAsWritten) {
  Scene3ds scene;
  std::string path = file("s.3ds");
  struct Case {
    signed char group;
    uint32_t mask;
  } cases[] = {{0, 0}, {1, 1}, {3, 4}, {32, 0x80000000u}, {33, 1}, {34, 2}};
  for (const Case &c : cases) {
    scene.stone.smoothGroup = c.group;
    ASSERT_EQ(modeler3dsExport(path.c_str(), scene.meshList, scene.nameList, scene.lights, scene.cameras), 1);
    std::string bytes = testsupport::readFile(path);
    // The box is the second mesh: its smoothing chunk is the last one.
    size_t at = bytes.rfind(le16(C3DS_SMOOTH) + le32(6 + 4 * 12));
    ASSERT_NE(at, std::string::npos);
    uint32_t mask;
    memcpy(&mask, &bytes[at + 6], 4);
    EXPECT_EQ(mask, c.mask) << int(c.group);
  }
  std::string bytes = testsupport::readFile(path);
  std::string transparency = findChunk(bytes, C3DS_MAT_TRANSPARENCY, bytes.find(cstr("stone")));
  float value;
  memcpy(&value, &transparency[6], 4);
  EXPECT_FLOAT_EQ(value, 128.0f / 255.0f);
  std::string light = findChunk(bytes, C3DS_LIGHT);
  float rgb[3];
  memcpy(rgb, &light[12 + 6], 12);
  EXPECT_FLOAT_EQ(rgb[0], 510.0f / 255.0f);
  EXPECT_FLOAT_EQ(rgb[1], 256.0f / 255.0f);
  EXPECT_FLOAT_EQ(rgb[2], 0.0f);
}

// The chunks of a payload from at on: each one's id and payload, in order.
std::vector<std::pair<unsigned, std::string>> chunksOf(const std::string &p, size_t at = 0) {
  std::vector<std::pair<unsigned, std::string>> out;
  while (at + 6 <= p.size()) {
    uint32_t len;
    memcpy(&len, &p[at + 2], 4);
    if (len < 6 || len > p.size() - at) break;
    out.push_back({(unsigned char)p[at] | (unsigned char)p[at + 1] << 8, p.substr(at + 6, len - 6)});
    at += len;
  }
  return out;
}

// The payload of the first chunk of that id among them, "" when none.
std::string childOf(const std::string &p, unsigned id, size_t at = 0) {
  for (const auto &c : chunksOf(p, at))
    if (c.first == id) return c.second;
  return "";
}

// The named objects of a file by name: what follows each one's name.
std::map<std::string, std::string> namedObjects(const std::string &bytes) {
  std::map<std::string, std::string> out;
  for (const auto &c : chunksOf(childOf(childOf(bytes, C3DS_MAIN), C3DS_EDIT)))
    if (c.first == C3DS_NAMED_OBJECT) {
      size_t zero = c.second.find('\0');
      out[c.second.substr(0, zero)] = c.second.substr(zero + 1);
    }
  return out;
}

std::string xyz(float x, float y, float z) { return f32(x) + f32(y) + f32(z); }

// A colour chunk of components 0..255 as the writer makes it.
std::string colour(int r, int g, int b) {
  return chunk(C3DS_COLOR_F, f32(float(r) / 255.0f) + f32(float(g) / 255.0f) + f32(float(b) / 255.0f));
}

// The payload of a key-frame track of one key holding these values.
std::string track(const std::vector<float> &values) {
  std::string p = le16(0) + le32(0) + le32(0) + le32(1) + le32(0) + le16(0);
  for (float v : values) p += f32(v);
  return p;
}

// One light at (1, 2, 3) aiming at (4, 5, 6), or one camera, written alone:
// its chunk, its nodes numbered from 0 and the track that carries its colour
// or its field of view. The colour chunk holds the products truncated, the
// track the products as they are.
TEST_F(Tds, LightsAndCamerasAloneAreWrittenWithTheirNodes) {
  struct Case {
    const char *what;
    float intensity;
    int red, green, blue;
    float fadeStart, fadeEnd;
    int spot;
    bool camera;
    std::string object;
    std::vector<std::pair<unsigned, unsigned>> nodes;  // kind, id
    unsigned trackId;
    std::vector<float> track;
  } cases[] = {
      {"intensity 2 and colour (255, 128, 0)",
       2,
       255,
       128,
       0,
       0,
       0,
       0,
       false,
       chunk(C3DS_LIGHT, xyz(1, 2, 3) + colour(510, 256, 0)),
       {{C3DS_NODE_LIGHT, 0}},
       C3DS_TRACK_COLOR,
       {255.0f * 2 / 255.0f, 128.0f * 2 / 255.0f, 0}},
      {"half intensity truncated in the chunk only",
       0.5f,
       10,
       20,
       255,
       0,
       0,
       0,
       false,
       chunk(C3DS_LIGHT, xyz(1, 2, 3) + colour(5, 10, 127)),
       {{C3DS_NODE_LIGHT, 0}},
       C3DS_TRACK_COLOR,
       {10.0f * 0.5f / 255.0f, 20.0f * 0.5f / 255.0f, 255.0f * 0.5f / 255.0f}},
      {"a fade ending past 0",
       1,
       255,
       255,
       255,
       0.25f,
       0.5f,
       0,
       false,
       chunk(C3DS_LIGHT, xyz(1, 2, 3) + colour(255, 255, 255) + chunk(C3DS_LIGHT_OUTER, f32(0.5f)) +
                             chunk(C3DS_LIGHT_INNER, f32(0.25f)) + chunk(C3DS_LIGHT_MULTIPLIER, f32(1))),
       {{C3DS_NODE_LIGHT, 0}},
       C3DS_TRACK_COLOR,
       {1, 1, 1}},
      {"a fade ending below 0",
       1,
       255,
       255,
       255,
       0.25f,
       -1,
       0,
       false,
       chunk(C3DS_LIGHT, xyz(1, 2, 3) + colour(255, 255, 255)),
       {{C3DS_NODE_LIGHT, 0}},
       C3DS_TRACK_COLOR,
       {1, 1, 1}},
      {"a spot",
       1,
       0,
       0,
       0,
       0,
       0,
       1,
       false,
       chunk(C3DS_LIGHT, xyz(1, 2, 3) + colour(0, 0, 0) + chunk(C3DS_SPOT, xyz(4, 5, 6) + f32(20) + f32(40))),
       {{C3DS_NODE_LIGHT, 0}},
       C3DS_TRACK_COLOR,
       {0, 0, 0}},
      {"a camera",
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       true,
       chunk(C3DS_CAMERA, xyz(0, -5, 1) + xyz(1, 2, 3) + f32(0) + f32(30)),
       {{C3DS_NODE_CAMERA, 0}, {C3DS_NODE_TARGET, 1}},
       C3DS_TRACK_FOV,
       {30}},
  };
  for (const Case &c : cases) {
    modelerLightDef light{};
    light.name = (char *)"sun";
    light.lightDef.intensity = c.intensity;
    light.lightDef.red = c.red;
    light.lightDef.green = c.green;
    light.lightDef.blue = c.blue;
    light.lightDef.fallOffStart = c.fadeStart;
    light.lightDef.fallOffEnd = c.fadeEnd;
    light.lightDef.spot = c.spot;
    light.lightDef.innerAngle = 20;
    light.lightDef.outerAngle = 40;
    light.lightDef.position.local = {1, 2, 3};
    light.target.local = {4, 5, 6};
    modelerCameraDef camera{};
    camera.name = (char *)"cam";
    camera.fov = 60;
    camera.cameraDef.position.local = {0, -5, 1};
    camera.target.local = {1, 2, 3};
    listDef one = {c.camera ? (void *)&camera : (void *)&light, 0, nullptr};
    std::string path = file("alone.3ds");
    ASSERT_EQ(modeler3dsExport(path.c_str(), nullptr, nullptr, c.camera ? nullptr : &one, c.camera ? &one : nullptr), 1)
        << c.what;
    std::string bytes = testsupport::readFile(path);
    EXPECT_EQ(namedObjects(bytes)[c.camera ? "cam" : "sun"], c.object) << c.what;
    std::vector<std::pair<unsigned, unsigned>> nodes;
    std::string first;
    for (const auto &n : chunksOf(childOf(childOf(bytes, C3DS_MAIN), C3DS_KEYFRAMER))) {
      if (n.first < C3DS_NODE_OBJECT || n.first > C3DS_NODE_LIGHT) continue;
      std::string id = childOf(n.second, C3DS_NODE_ID);
      nodes.push_back({n.first, id.size() == 2 ? (unsigned char)id[0] | (unsigned char)id[1] << 8 : 0xFFFFFFFFu});
      if (first.empty()) first = n.second;
    }
    EXPECT_EQ(nodes, c.nodes) << c.what;
    EXPECT_EQ(childOf(first, c.trackId), track(c.track)) << c.what;
  }
}

// A row of four quads in "stone": the first textured with a 5 x 3 map, the
// last with a 3 x 5 one, the two between without texture (so no seam cuts
// it), beside a box in "stone". The table has one entry per material and
// map, numbered in the order of first use, the textured ones named and
// saved by that number; each mesh's face array groups its own faces by
// entry, in the entries' order; the row's mapping holds each vertex's place on the map of the last
// textured face using it, (0, 0) for the others, and the box has none.
TEST_F(Tds, MaterialEntriesAreOnePerMaterialAndMapNumberedByFirstUse) {
  rawMaterialDef stone = defaultMat;
  stone.name = (char *)"stone";
  std::vector<vector3d> points;
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 5; x++) points.push_back({float(x), float(y), 0});
  obj3dDef *row = meshOf(points, {{0, 1, 6, 5}, {1, 2, 7, 6}, {2, 3, 8, 7}, {3, 4, 9, 8}});
  row->nbTextures = 2;
  row->textures = (midmapDef **)gMalloc(2 * sizeof(midmapDef *));
  for (int t = 0; t < 2; t++) {
    rasterDef *raster = newRaster(t ? 3 : 5, t ? 5 : 3, 0x336699);
    row->textures[t] = newMidmap(raster, MIDMAP_RASTER);
    freeRaster(raster);
  }
  const std::vector<texturePosDef> texels[2] = {{{1, 1}, {4, 0}, {4, 2}, {2, 1}}, {{1, 1}, {2, 0}, {2, 4}, {1, 3}}};
  for (int f = 0; f < 4; f++) row->faces[f].material = &stone;
  for (int t = 0; t < 2; t++) {
    face3dDef &face = row->faces[t ? 3 : 0];
    face.texture = t;
    face.texturePos = (texturePosDef *)gMalloc(4 * sizeof(texturePosDef));
    memcpy(face.texturePos, texels[t].data(), 4 * sizeof(texturePosDef));
  }
  initSegObj3d(row, nullptr);
  obj3dDef *box = unitCube();
  for (int f = 0; f < box->nbFaces; f++) box->faces[f].material = &stone;
  initObj3d(box);
  initSegObj3d(box, nullptr);
  auto group = [](const char *name, int first, int count) {
    std::string p = cstr(name) + le16(unsigned(count));
    for (int f = first; f < first + count; f++) p += le16(unsigned(f));
    return std::make_pair(unsigned(C3DS_FACE_MATERIAL), p);
  };
  struct Case {
    bool boxFirst;
    std::vector<std::string> entries, images;  // image "" for an entry without map
    std::vector<int> widths;                   // of the images tx3ds000.bmp to tx3ds002.bmp, 0 for none
    std::vector<std::pair<unsigned, std::string>> rowGroups;
  } cases[] = {
      {false,
       {"stone_tx0", "stone", "stone_tx2"},
       {"tx3ds000.bmp", "", "tx3ds002.bmp"},
       {5, 0, 3},
       {group("stone_tx0", 0, 2), group("stone", 2, 4), group("stone_tx2", 6, 2)}},
      {true,
       {"stone", "stone_tx1", "stone_tx2"},
       {"", "tx3ds001.bmp", "tx3ds002.bmp"},
       {0, 5, 3},
       {group("stone", 2, 4), group("stone_tx1", 0, 2), group("stone_tx2", 6, 2)}},
  };
  const float uv[10][2] = {{0.25f, 0.5f}, {1, 1}, {0, 0}, {0.5f, 0.75f}, {1, 1},
                           {0.5f, 0.5f},  {1, 0}, {0, 0}, {0.5f, 0.25f}, {1, 0}};
  std::string rowMapping = le16(10);
  for (const auto &p : uv) rowMapping += f32(p[0]) + f32(p[1]);
  for (const Case &c : cases) {
    testsupport::TempDir out;
    listDef *meshList = nullptr, *nameList = nullptr;
    addElemAtEnd(&meshList, c.boxFirst ? box : row);
    addElemAtEnd(&meshList, c.boxFirst ? row : box);
    addElemAtEnd(&nameList, (void *)(c.boxFirst ? "box" : "row"));
    addElemAtEnd(&nameList, (void *)(c.boxFirst ? "row" : "box"));
    std::string path = out.file("stone.3ds");
    ASSERT_EQ(modeler3dsExport(path.c_str(), meshList, nameList, nullptr, nullptr), 1);
    freeList(&meshList);
    freeList(&nameList);
    std::string bytes = testsupport::readFile(path);
    std::vector<std::string> entries, images;
    for (const auto &m : chunksOf(childOf(childOf(bytes, C3DS_MAIN), C3DS_EDIT))) {
      if (m.first != C3DS_MATERIAL) continue;
      std::string name = childOf(m.second, C3DS_MAT_NAME),
                  image = childOf(childOf(m.second, C3DS_MAT_TEXMAP), C3DS_MAT_MAPNAME);
      entries.push_back(name.substr(0, name.find('\0')));
      images.push_back(image.substr(0, image.find('\0')));
    }
    EXPECT_EQ(entries, c.entries) << c.boxFirst;
    EXPECT_EQ(images, c.images) << c.boxFirst;
    for (int i = 0; i < 3; i++) {
      char name[16];
      snprintf(name, sizeof name, "tx3ds%03d.bmp", i);
      rasterDef *image = loadRaster(out.file(name).c_str());
      EXPECT_EQ(image ? image->width : 0, c.widths[i]) << name;
      if (image) freeRaster(image);
    }
    auto objectsByName = namedObjects(bytes);
    std::string rowFaces = childOf(childOf(objectsByName["row"], C3DS_TRIMESH), C3DS_FACES);
    std::string boxFaces = childOf(childOf(objectsByName["box"], C3DS_TRIMESH), C3DS_FACES);
    auto groups = [](const std::string &faces) {
      auto all =
          chunksOf(faces, faces.size() < 2 ? 0 : 2 + 8 * ((unsigned char)faces[0] | (unsigned char)faces[1] << 8));
      all.erase(std::remove_if(all.begin(), all.end(), [](const auto &g) { return g.first != C3DS_FACE_MATERIAL; }),
                all.end());
      return all;
    };
    EXPECT_EQ(groups(rowFaces), c.rowGroups) << c.boxFirst;
    EXPECT_EQ(groups(boxFaces), (std::vector<std::pair<unsigned, std::string>>{group("stone", 0, 12)})) << c.boxFirst;
    EXPECT_EQ(childOf(childOf(objectsByName["row"], C3DS_TRIMESH), C3DS_MAPPING), rowMapping) << c.boxFirst;
    EXPECT_EQ(childOf(childOf(objectsByName["box"], C3DS_TRIMESH), C3DS_MAPPING), "") << c.boxFirst;
  }
  for (int t = 0; t < 2; t++) freeMidmap(row->textures[t]);
  freeObj3d(row);
  freeObj3d(box);
}

TEST_F(Tds, MeshesPastSixteenBitCountsBecomeSeveralObjects) {
  // 200 x 200 quads: 40,401 vertices, 80,000 triangles.
  const int n = 200;
  std::vector<vector3d> points;
  std::vector<std::vector<int>> faces;
  for (int y = 0; y <= n; y++)
    for (int x = 0; x <= n; x++) points.push_back({float(x), float(y), 0});
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++)
      faces.push_back({y * (n + 1) + x, y * (n + 1) + x + 1, (y + 1) * (n + 1) + x + 1, (y + 1) * (n + 1) + x});
  obj3dDef *big = meshOf(points, faces);
  listDef *meshes = nullptr, *nameList = nullptr;
  addElem(&meshes, big);
  addElem(&nameList, (void *)"plane");
  ASSERT_EQ(modeler3dsExport(file("big.3ds").c_str(), meshes, nameList, nullptr, nullptr), 1);
  ASSERT_EQ(readFile(file("big.3ds")), LOAD3DS_OK);
  long faceTotal = 0;
  for (obj3dDef *o : elementsOf<obj3dDef>(objects)) {
    EXPECT_LE(o->nbFaces, C3DS_MAX_COUNT);
    EXPECT_LE(o->nbPoints, C3DS_MAX_COUNT);
    faceTotal += o->nbFaces;
  }
  EXPECT_EQ(nbElem(objects), 2);
  EXPECT_EQ(faceTotal, 2L * n * n);
  EXPECT_EQ(nameVector(), (std::vector<std::string>{"plane02", "plane01"}));
  freeList(&meshes);
  freeList(&nameList);
  freeObj3d(big);
}

TEST_F(Tds, AnEmptySceneWritesNothingAndAnUnwritablePathFails) {
  EXPECT_EQ(modeler3dsExport(file("none.3ds").c_str(), nullptr, nullptr, nullptr, nullptr), 1);
  struct stat st;
  EXPECT_NE(stat(file("none.3ds").c_str(), &st), 0);
  Scene3ds scene;
  EXPECT_EQ(modeler3dsExport(file("no/such/folder.3ds").c_str(), scene.meshList, scene.nameList, nullptr, nullptr), 0);
}

TEST_F(Tds, ATextureThatCannotBeSavedLeavesTheFileWrittenAndSaysSo) {
  Scene3ds scene;
  ASSERT_EQ(mkdir(file("tx3ds000.bmp").c_str(), 0700), 0) << "a folder where the grid's texture goes";
  std::string path = file("scene.3ds");
  EXPECT_EQ(modeler3dsExport(path.c_str(), scene.meshList, scene.nameList, scene.lights, scene.cameras),
            EXPORT3DS_TEXTURES_MISSING);
  ASSERT_EQ(readFile(path), LOAD3DS_OK);
  EXPECT_EQ(nbElem(objects), 2);
  EXPECT_NE(testsupport::readFile(path).find("tx3ds000.bmp"), std::string::npos) << "the file still names it";
}

}  // namespace
