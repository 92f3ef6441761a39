// Raw triangle lists: which lines are triangles, merged corners, face and
// corner order, the last line without a line end, and hostile text; assimp
// reads the same file to the same counts.
#include <string>

#include "meshfile_fixture.h"
#include "raw3d.h"
#include "zkmem.h"

namespace {

using RawFile = MeshFileTest;

// Reads text into a new mesh record (freed by the caller with freeObj3d).
obj3dDef *readRaw(const std::string &text) {
  std::vector<char> bytes = textOf(text);
  obj3dDef *mesh = xchgNewMesh();
  EXPECT_EQ(readRaw3dText(bytes.data(), text.size(), mesh, nullptr), 1);
  return mesh;
}

TEST_F(RawFile, TwoTrianglesOfASquareShareTwoCornersAndComeLastLineFirst) {
  obj3dDef *mesh = readRaw("square\n0 0 0 1 0 0 1 1 0\n1 1 0 0 1 0 0 0 0\n");
  MeshShape s = shapeOf(mesh);
  EXPECT_EQ(s.points, (std::vector<std::vector<float>>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  EXPECT_EQ(s.faces, (std::vector<std::vector<int>>{{0, 3, 2}, {2, 1, 0}}));
  EXPECT_EQ(mesh->faces[0].material, &defaultMat);
  EXPECT_EQ(mesh->faces[0].ambient, 180);
  freeObj3d(mesh);
}

TEST_F(RawFile, OnlyLinesStartingWithASignOrADigitAreTriangles) {
  struct Case {
    const char *line;
    int faces;
  } cases[] = {
      {"1 2 3 4 5 6 7 8 9", 1},
      {"0 2 3 4 5 6 7 8 9", 1},
      {"9 2 3 4 5 6 7 8 9", 1},
      {"/1 2 3 4 5 6 7 8 9", 0},
      {":1 2 3 4 5 6 7 8 9", 0},
      {"  \t-1 2 3 4 5 6 7 8 9", 1},
      {"a 1 2 3 4 5 6 7 8 9", 0},
      {"\"1 2 3 4 5 6 7 8 9\"", 0},
      {".5 1 2 3 4 5 6 7 8", 0},
      {"+1 2 3 4 5 6 7 8 9", 0},
      {"", 0},
  };
  for (const Case &c : cases) {
    obj3dDef *mesh = readRaw(std::string(c.line) + "\n");
    EXPECT_EQ(mesh->nbFaces, c.faces) << c.line;
    freeObj3d(mesh);
  }
}

TEST_F(RawFile, MissingNumbersReadAsZeroAndEqualityIsExactAsFloats) {
  obj3dDef *six = readRaw("1 2 3 4 5 6\n");
  EXPECT_EQ(shapeOf(six).points, (std::vector<std::vector<float>>{{1, 2, 3}, {4, 5, 6}, {0, 0, 0}}));
  freeObj3d(six);
  obj3dDef *same = readRaw("1 2 3 1.0 2.0 3.0 -0 0 0\n0 0 0 1.0000001 2 3 1.0000000001 2 3\n");
  // 1 2 3 and 1.0 2.0 3.0 are one point, so are -0 and 0 and the values
  // that round to the same float; 1.0000001 is another float.
  EXPECT_EQ(same->nbPoints, 3);
  freeObj3d(same);
}

TEST_F(RawFile, TheLastLineCountsWithoutALineEnd) {
  obj3dDef *mesh = readRaw("0 0 0 1 0 0 1 1 0\n0 0 0 1 1 0 0 1 0");
  EXPECT_EQ(mesh->nbFaces, 2);
  freeObj3d(mesh);
}

TEST_F(RawFile, AFileReportsProgressAndAMissingFileFails) {
  ASSERT_TRUE(testsupport::writeFile(file("a.raw"), "0 0 0 1 0 0 1 1 0\r\n0 0 0 1 1 0 0 1 0\r\n"));
  static std::vector<std::pair<int, int>> calls;
  calls.clear();
  obj3dDef *mesh = xchgNewMesh();
  EXPECT_EQ(loadRaw3dObject(file("a.raw").c_str(), mesh, [](int a, int b) { calls.push_back({a, b}); }), 1);
  EXPECT_EQ(mesh->nbFaces, 2);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls.back(), std::make_pair(38, 38));
  freeObj3d(mesh);
  mesh = xchgNewMesh();
  EXPECT_EQ(loadRaw3dObject(file("none.raw").c_str(), mesh, nullptr), 0);
  EXPECT_EQ(loadRaw3dObject(dir.path().c_str(), mesh, nullptr), 0);
  EXPECT_EQ(mesh->nbPoints, 0);
  freeObj3d(mesh);
}

TEST_F(RawFile, HostileTextIsReadWithoutHarm) {
  const std::string head = "solid\n1e999 -1e999 nan 0x1p3 inf 1 2 3\n";
  const std::string digits(5000, '9');
  const std::string text = head + digits + " 1\n1 2 3 4 5 6 7 8 9\n";
  // Cut everywhere but inside the long number, which is cut at its first
  // digits, its middle and its last: each cut of it reads the same way, and
  // reading all five thousand took minutes under the sanitizers on a busy
  // machine.
  const size_t numberFrom = head.size(), numberTo = head.size() + digits.size();
  for (size_t n = 0; n <= text.size(); n++) {
    if (n > numberFrom + 2 && n + 1 < numberTo && n != numberFrom + digits.size() / 2) continue;
    const std::string prefix = text.substr(0, n);
    std::vector<char> bytes = textOf(prefix);
    obj3dDef *mesh = xchgNewMesh();
    EXPECT_EQ(readRaw3dText(bytes.data(), prefix.size(), mesh, nullptr), 1) << n;
    for (int f = 0; f < mesh->nbFaces; f++)
      for (int k = 0; k < 3; k++) ASSERT_LT(mesh->faces[f].points[k], mesh->nbPoints) << n;
    freeObj3d(mesh);
  }
}

TEST_F(RawFile, AssimpCountsTheSameVerticesAndFaces) {
  REQUIRE_TOOL("assimp", "assimp-utils");
  std::string text;
  for (int j = 0; j < 4; j++)
    for (int i = 0; i < 4; i++)
      text += std::to_string(i) + " " + std::to_string(j) + " 0 " + std::to_string(i + 1) + " " + std::to_string(j) +
              " 0 " + std::to_string(i + 1) + " " + std::to_string(j + 1) + " 0\n" + std::to_string(i) + " " +
              std::to_string(j) + " 0 " + std::to_string(i + 1) + " " + std::to_string(j + 1) + " 0 " +
              std::to_string(i) + " " + std::to_string(j + 1) + " 0\n";
  ASSERT_TRUE(testsupport::writeFile(file("grid.raw"), text));
  obj3dDef *mesh = xchgNewMesh();
  ASSERT_EQ(loadRaw3dObject(file("grid.raw").c_str(), mesh, nullptr), 1);
  EXPECT_EQ(mesh->nbPoints, 25);
  EXPECT_EQ(mesh->nbFaces, 32);
  EXPECT_EQ(assimpCount(file("grid.raw"), "Vertices"), mesh->nbPoints);
  EXPECT_EQ(assimpCount(file("grid.raw"), "Faces"), mesh->nbFaces);
  freeObj3d(mesh);
}

}  // namespace
