// The DirectX text writer: names, the material table and its images, the
// blocks of one mesh, an image that cannot be saved, and assimp reading
// what it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "dx3d.h"
#include "renderscene.h"
#include "texsplit.h"

// The port layer linked with the windows calls the program's mainApp; this
// test never starts it.
int mainApp(int, char **) { return 0; }

namespace {

// Collects the input of the exporter in two parallel lists, in which the n-th name belongs to the
// n-th mesh, so whatever is added to one has to be added to the other.
class DirectXTest : public SceneTest {
 protected:
  testsupport::TempDir dir;
  listDef *meshes = nullptr, *names = nullptr;
  // The meshes that TearDown frees. Meshes of the scene may stand in the list too, but not here,
  // since the scene frees them itself.
  std::vector<obj3dDef *> owned;
  std::vector<rawMaterialDef *> materials;

  // The lists go first, then the meshes they pointed at, and the materials last, after the faces
  // that refer to them. The maps of a mesh are freed one by one before the mesh itself.
  void TearDown() override {
    freeList(&meshes);
    freeList(&names);
    for (obj3dDef *m : owned) {
      for (int i = 0; i < m->nbTextures; i++) freeMidmap(m->textures[i]);
      freeObj3d(m);
    }
    for (rawMaterialDef *m : materials) freeRawMaterial(m);
    SceneTest::TearDown();
  }

  // Adds a mesh (owned by the test) under name, at the end.
  obj3dDef *add(obj3dDef *mesh, const char *name) {
    owned.push_back(mesh);
    addElemAtEnd(&meshes, mesh);
    addElemAtEnd(&names, (void *)name);
    return mesh;
  }

  // Returns a copy of the default material under a name of its own. The fixture keeps it for
  // TearDown, so a test can put it on several faces without caring who frees it.
  rawMaterialDef *material(const char *name) {
    rawMaterialDef *m = rawMaterialDup(&defaultMat);
    gFree(m->name);
    m->name = gStrdup(name);
    materials.push_back(m);
    return m;
  }

  // Expects the full success code, but gives up the text only for a result of 0: with textures
  // missing the file exists, and its content still helps to explain the failure.
  std::string write(const std::string &name = "scene.x") {
    std::string path = dir.file(name);
    int done = modelerXExport(path.c_str(), meshes, names);
    EXPECT_EQ(done, XCHG_EXPORT_WRITTEN) << "written whole, with every texture";
    if (!done) return "";
    return testsupport::readFile(path);
  }
};

size_t count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Characters other than letters and digits become underscores, and a leading digit gets one in
// front. The word "template" is kept off with an underscore as well, while "Mesh" passes
// unchanged. The long row takes the neighbours of each range in ASCII, such as '@' before 'A' and
// '[' after 'Z', to catch a bound that is off by one.
TEST(DirectXNames, BecomeIdentifiers) {
  const struct {
    const char *name, *identifier;
  } cases[] = {{"old wall", "old_wall"},
               {"wall", "wall"},
               {"3rd", "_3rd"},
               {"a-b.c", "a_b_c"},
               {"", "_"},
               {"template", "_template"},
               {"Mesh", "Mesh"},
               {"a\"b\\c", "a_b_c"},
               {nullptr, "_"},
               {"a`z{A@Z[0/9:", "a_z_A_Z_0_9_"},
               {"0a", "_0a"},
               {"9", "_9"},
               {"a9", "a9"}};
  for (const auto &c : cases) {
    // The name comes back in memory that the caller has to free, for a null name too.
    char *identifier = xExportName(c.name);
    EXPECT_STREQ(identifier, c.identifier) << (c.name ? c.name : "no name");
    gFree(identifier);
  }
}

TEST_F(DirectXTest, EmptySceneWritesNoFileAndNoPathFails) {
  // Nothing to export counts as success, although no text results; a missing path is a failure
  // even when there is a mesh.
  EXPECT_EQ(modelerXExport(dir.file("none.x").c_str(), NULL, NULL), 1);
  EXPECT_EQ(testsupport::readFile(dir.file("none.x")), "");
  add(gridMesh(1, 1), "wall");
  EXPECT_EQ(modelerXExport(nullptr, meshes, names), 0);
}

TEST_F(DirectXTest, ASceneWithoutAFaceToWriteHoldsOnlyTheHeader) {
  obj3dDef *bare = add(gridMesh(1, 1), "bare");
  // The faces release their own arrays before the count drops to 0, since a later loop over
  // nbFaces would no longer reach them.
  for (int f = 0; f < bare->nbFaces; f++) freeFace3d(&bare->faces[f]);
  bare->nbFaces = 0;
  // Neither a mesh block nor a material table may follow the header.
  EXPECT_EQ(write(), "xof 0302txt 0032\nHeader {\n1;\n0;\n1;\n}\n");
}

// As soon as a name occurs twice, every bearer gets a number, the first one included, so no plain
// "Mesh wall" remains. A name used once stays without a number.
TEST_F(DirectXTest, RepeatedNamesAreNumberedAndBlanksBecomeUnderscores) {
  add(gridMesh(1, 1), "wall");
  add(gridMesh(1, 1), "old wall");
  add(gridMesh(1, 1), "wall");
  std::string x = write();
  EXPECT_NE(x.find("Mesh wall001 {"), std::string::npos);
  EXPECT_NE(x.find("Mesh old_wall {"), std::string::npos);
  EXPECT_NE(x.find("Mesh wall002 {"), std::string::npos);
  EXPECT_EQ(count(x, "Mesh wall {"), 0u);
}

TEST_F(DirectXTest, ANumberGivenToARepeatedNamePassesOverANameThere) {
  // The third name already looks like a numbered repeat. Giving the two others 001 and 002 without
  // a look at it would yield wall001 twice. The check wants three different names and leaves open
  // which mesh gets which.
  for (const char *name : {"wall", "wall", "wall001"}) add(gridMesh(1, 1), name);
  std::string x = write();
  for (const char *mesh : {"Mesh wall001 {", "Mesh wall002 {", "Mesh wall003 {"}) EXPECT_EQ(count(x, mesh), 1u) << mesh;
}

TEST_F(DirectXTest, MaterialTableNumbersTexturedEntriesAndSavesTheirImages) {
  // faces 0 and 2 carry stone with two maps, face 1 plain without texture
  obj3dDef *mesh = add(texturedMesh(3), "row");
  rawMaterialDef *stone = material("stone"), *plain = material("plain");
  stone->diffuseColor[0] = 255, stone->diffuseColor[1] = 0, stone->diffuseColor[2] = 0;
  stone->shininess = 100;
  memset(stone->specularColor, 255, 3);
  memset(stone->ambientColor, 0, 3);
  // each colour's channels in their own order
  const unsigned char diffuse[3] = {51, 102, 153}, specular[3] = {204, 153, 102}, ambient[3] = {0, 255, 51};
  memcpy(plain->diffuseColor, diffuse, 3);
  memcpy(plain->specularColor, specular, 3);
  memcpy(plain->ambientColor, ambient, 3);
  plain->shininess = 7;
  mesh->faces[0].material = mesh->faces[2].material = stone;
  mesh->faces[1].material = plain;
  // A face without texture has index -1 and no positions, so both are changed together.
  gFree(mesh->faces[1].texturePos);
  mesh->faces[1].texturePos = NULL;
  mesh->faces[1].texture = -1;
  std::string x = write();
  ASSERT_FALSE(x.empty());
  EXPECT_EQ(x.rfind("xof 0302txt 0032\nHeader {\n1;\n0;\n1;\n}\n", 0), 0u);
  // An entry lists the diffuse colour with an opacity of 1.0, the shininess unscaled, the specular
  // and then the ambient colour. The image is named after the entry, "tx_X_" in front and ".bmp"
  // behind.
  size_t stone0 = x.find(
      "Material stone0 {\n1.000000;0.000000;0.000000;1.0;;\n100.000000;\n"
      "1.000000;1.000000;1.000000;;\n0.000000;0.000000;0.000000;;\n"
      "TextureFilename {\n\"tx_X_stone0.bmp\";\n}\n}\n\n");
  size_t plainAt = x.find(
             "Material plain {\n0.200000;0.400000;0.600000;1.0;;\n7.000000;\n0.800000;0.600000;0.400000;;\n"
             "0.000000;1.000000;0.200000;;\n}\n\n"),
         stone1 = x.find("Material stone1 {\n");
  ASSERT_NE(stone0, std::string::npos) << x;
  ASSERT_NE(plainAt, std::string::npos) << x;
  // Entries follow the faces in order: face 0 brings stone0, face 1 plain, and face 2 the second
  // map of stone, which needs an entry of its own because an entry names one image.
  EXPECT_LT(stone0, plainAt);
  EXPECT_LT(plainAt, stone1);
  EXPECT_NE(stone1, std::string::npos);
  EXPECT_EQ(count(x, "TextureFilename"), 2u);
  for (const char *image : {"tx_X_stone0.bmp", "tx_X_stone1.bmp"}) {
    testsupport::Image read;
    ASSERT_TRUE(renderscene::readImage(dir.file(image), read)) << image;
    EXPECT_EQ(read.width, 8);
  }
}

TEST_F(DirectXTest, ATextureImageThatCannotBeSavedIsReportedWithTheFileWritten) {
  obj3dDef *mesh = add(texturedMesh(2), "row");
  // One material on two faces with different maps gives the entries stone0 and stone1.
  mesh->faces[0].material = mesh->faces[1].material = material("stone");
  // a folder where the second image would go
  ASSERT_EQ(mkdir(dir.file("tx_X_stone1.bmp").c_str(), 0755), 0);
  std::string path = dir.file("blocked.x");
  // Called directly, because write() expects every texture to be saved.
  EXPECT_EQ(modelerXExport(path.c_str(), meshes, names), XCHG_EXPORT_TEXTURES_MISSING);
  // The table still names the image that is missing beside the file.
  EXPECT_NE(testsupport::readFile(path).find("\"tx_X_stone1.bmp\""), std::string::npos);
  testsupport::Image read;
  EXPECT_TRUE(renderscene::readImage(dir.file("tx_X_stone0.bmp"), read)) << "the other image is saved";
  // The text is allocated for the caller, who frees it; a complete export has nothing to report
  // and gives null.
  char *warning = xchgExportWarning(XCHG_EXPORT_TEXTURES_MISSING, path.c_str());
  EXPECT_EQ(std::string(warning),
            "The file was written, but some of its textures could not be saved beside it :\n" + path);
  gFree(warning);
  EXPECT_EQ(xchgExportWarning(XCHG_EXPORT_WRITTEN, path.c_str()), nullptr);
}

TEST_F(DirectXTest, OneTriangleEndsItsListsWithDoubleSemicolons) {
  add(meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}), "tri");
  std::string x = write();
  // An element ends with ";," and the last of its list with ";;". The material list reads: one
  // material, one face, and entry 0 for that face.
  EXPECT_NE(x.find("Mesh tri {\n3;\n0.000000;0.000000;0.000000;,\n1.000000;0.000000;0.000000;,\n"
                   "0.000000;1.000000;0.000000;;\n\n1;\n3;0,1,2;;\n\n\nMeshMaterialList {\n1;\n1;\n0;;\n"
                   "{default_flat}\n}\n\n}\n"),
            std::string::npos)
      << x;
  // The mesh has neither normals nor a texture, so both optional blocks are left out.
  EXPECT_EQ(count(x, "MeshNormals"), 0u);
  EXPECT_EQ(count(x, "MeshTextureCoords"), 0u);
}

// Three triangles, the first with vertex normals, the last two without,
// on a 5 x 3 map but the last, whose vertex 4 no textured face uses, and a
// triangle on a map of one texel: the
// normals are the mesh's and then one per face, a face without its own
// pointing at its face normal; each vertex takes its place on the map
// (texel / (size - 1)) from the last textured face using it.
TEST_F(DirectXTest, NormalsAndTextureCoordinatesAreWrittenPerVertexAndFace) {
  obj3dDef *mesh =
      add(meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, {{0, 1, 2}, {1, 3, 2}, {1, 4, 3}}), "tri");
  mesh->nbNormals = 3;
  mesh->normals = (point3dDef *)gMalloc(3 * sizeof(point3dDef));
  memset(mesh->normals, 0, 3 * sizeof(point3dDef));
  mesh->normals[0].local = {0, 0, 1};
  mesh->normals[1].local = {0, 0.6f, 0.8f};
  mesh->normals[2].local = {1, 0, 0};
  mesh->faces[0].normals = (int *)gMalloc(3 * sizeof(int));
  // The indexes run backwards, 2 1 0, so that the file shows whether the corners' own indexes are
  // written or merely their positions.
  for (int k = 0; k < 3; k++) mesh->faces[0].normals[k] = 2 - k;
  mesh->nbTextures = 1;
  mesh->textures = (midmapDef **)gMalloc(sizeof(midmapDef *));
  mesh->textures[0] = plainMap(5, 3, 0x102030);
  // On the 5 x 3 map u is divided by 4 and v by 2: (1, 1) gives 0.25 and 0.5, (4, 2) gives 1 and
  // 1. The faces agree on vertices 1 and 2, which they share, and vertex 4 gets 0 and 0.
  const texturePosDef texels[2][3] = {{{1, 1}, {4, 0}, {0, 2}}, {{4, 0}, {4, 2}, {0, 2}}};
  for (int f = 0; f < 2; f++) {
    mesh->faces[f].texture = 0;
    mesh->faces[f].texturePos = (texturePosDef *)gMalloc(3 * sizeof(texturePosDef));
    memcpy(mesh->faces[f].texturePos, texels[f], sizeof texels[f]);
  }
  initSegObj3d(mesh, nullptr);
  // a map of one texel divides by 1; a single normal is written
  obj3dDef *dot = add(meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}), "dot");
  dot->nbNormals = 1;
  dot->normals = (point3dDef *)gMalloc(sizeof(point3dDef));
  memset(dot->normals, 0, sizeof(point3dDef));
  dot->normals[0].local = {0, 1, 0};
  dot->nbTextures = 1;
  dot->textures = (midmapDef **)gMalloc(sizeof(midmapDef *));
  dot->textures[0] = plainMap(1, 1, 0x102030);
  // Corner k lies at (k, 2k). Size minus 1 would be 0 for this map, hence the division by 1, which
  // leaves the coordinates as they are, even above 1.
  textureFace(dot, 0, 0);
  std::string x = write();
  std::string normals =
      "MeshNormals {\n6;\n0.000000;0.000000;1.000000;,\n0.000000;0.600000;0.800000;,\n"
      "1.000000;0.000000;0.000000;,\n";
  // The three face normals follow the three of the mesh, so face f has index 3 + f: face 1 writes
  // 4,4,4 and face 2 writes 5,5,5. Index 3 is written although face 0 uses its own normals.
  for (int f = 0; f < 3; f++) {
    const vector3d &n = mesh->faces[f].normal.local;
    char line[96];
    snprintf(line, sizeof line, "%f;%f;%f;%s", n.x, n.y, n.z, f < 2 ? ",\n" : ";\n\n");
    normals += line;
  }
  normals += "3;\n3;2,1,0;,\n3;4,4,4;,\n3;5,5,5;;\n}\n\n";
  EXPECT_NE(x.find(normals), std::string::npos) << normals << "\nin\n" << x;
  EXPECT_NE(x.find("MeshTextureCoords {\n5;\n0.250000;0.500000;,\n1.000000;0.000000;,\n0.000000;1.000000;,\n"
                   "1.000000;1.000000;,\n0.000000;0.000000;;\n}\n\n}\n"),
            std::string::npos)
      << x;
  char dotNormals[160];
  const vector3d &n = dot->faces[0].normal.local;
  // The mesh normal takes index 0 and the face normal index 1. The face has no normal indexes of
  // its own, so it points at 1 with all three corners.
  snprintf(dotNormals, sizeof dotNormals,
           "MeshNormals {\n2;\n0.000000;1.000000;0.000000;,\n%f;%f;%f;;\n\n1;\n3;1,1,1;;\n}\n\n", n.x, n.y, n.z);
  EXPECT_NE(x.find(dotNormals), std::string::npos) << dotNormals << "\nin\n" << x;
  EXPECT_NE(x.find("MeshTextureCoords {\n3;\n0.000000;0.000000;,\n1.000000;2.000000;,\n2.000000;4.000000;;\n}\n\n}\n"),
            std::string::npos)
      << x;
}

TEST_F(DirectXTest, AssimpReadsThePiecesOfATexturedScene) {
  REQUIRE_TOOL("assimp", "assimp-utils");
  renderscene::buildScene();
  int faces = 0;
  for (editObj3dDef *o : sceneObjects()) {
    // Both lists grow by the same call for the same object, which keeps names and meshes in step.
    // These meshes stay with the scene and are not entered in owned.
    addElem(&meshes, &o->mesh);
    addElem(&names, o->csg3d.name);
    // The split is repeated here to get an expected number of faces that does not come from the
    // written file.
    listDef *pieces = textureSplitObj3d(&o->mesh);
    for (listDef *p = pieces; p; p = p->next) {
      obj3dDef *piece = (obj3dDef *)p->element;
      // A polygon of n corners counts as n - 2 triangles, so a quad adds 2.
      for (int i = 0; i < piece->nbFaces; i++) faces += piece->faces[i].nbPoints - 2;
      freeObj3d(piece);
    }
    freeList(&pieces);
  }
  std::string x = write("whole scene.x");
  ASSERT_FALSE(x.empty());
  int status = -1;
  std::string info = testsupport::runOutput(
      "assimp info " + testsupport::shellQuote(dir.file("whole scene.x")) + " --raw 2>&1", &status);
  ASSERT_EQ(status, 0) << info;
  // assimp cuts meshes by material; the materials are our table's entries:
  // the two built-in ones and one per map of the textured mesh
  EXPECT_NE(info.find("Materials:          4\n"), std::string::npos) << info;
  EXPECT_NE(info.find("'tx_X_default_flat1.bmp'"), std::string::npos);
  EXPECT_NE(info.find("Faces:              " + std::to_string(faces) + "\n"), std::string::npos) << info;
  // The import is raw, so equal points are not joined and each triangle brings three vertices.
  EXPECT_NE(info.find("Vertices:           " + std::to_string(3 * faces) + "\n"), std::string::npos);
}

}  // namespace
