// Raw materials, their "rawmat3d" chunk, and the three kinds of vertex
// normals: flat, by crease angle and by smoothing group.
#include <stdio.h>

#include <cmath>
#include <string>

#include "3dface.h"
#include "3dmat.h"
#include "memreport.h"
#include "mesh3d_fixture.h"

namespace {

using Material3d = Mesh3dTest;

TEST_F(Material3d, DupGivesItsOwnNameAndFreeSparesTheBuiltIns) {
  rawMaterialDef *copy = rawMaterialDup(&defaultMat);
  EXPECT_EQ(copy->id, 0);
  EXPECT_STREQ(copy->name, "default.flat");
  EXPECT_NE(copy->name, defaultMat.name);
  copy->modelerMaterial = copy;
  rawMaterialDef *second = rawMaterialDup(copy);
  EXPECT_EQ(second->modelerMaterial, nullptr);
  freeRawMaterial(copy);
  freeRawMaterial(second);
  freeRawMaterial(&defaultMat);
  freeRawMaterial(&defaultSmoothMat);
  freeRawMaterial(nullptr);
  EXPECT_STREQ(defaultMat.name, "default.flat");
  EXPECT_STREQ(defaultSmoothMat.name, "default.smooth");
  EXPECT_EQ(defaultSmoothMat.smoothGroup, 1);
  EXPECT_EQ(defaultSmoothMat.diffuseColor[1], 204);
  // a copy goes with its name; the built-ins are not blocks to release
  std::string report = trackedReportDuring([] {
    freeRawMaterial(rawMaterialDup(&defaultSmoothMat));
    freeRawMaterial(&defaultMat);
    freeRawMaterial(&defaultSmoothMat);
  });
  EXPECT_NE(report.find("=> 0 blocks"), std::string::npos) << report;
  EXPECT_EQ(report.find("#free"), std::string::npos) << report;
}

TEST_F(Material3d, ChunkGoldenBytesWithAndWithoutReflexivity) {
  rawMaterialDef m = defaultMat;
  m.id = 0x01020304;
  m.name = (char *)"ab";
  m.smoothGroup = -1;
  m.noShading = 1;
  FILE *f = tmpfile();
  ASSERT_EQ(write3dMaterialChunk(f, &m), 1);
  std::string golden = std::string("rawmat3d\0\0\0\x1f", 12) + std::string("\x01\x02\x03\x04", 4) +
                       std::string("\x0f\x0f\x0f\xcc\xcc\xcc\xff\xff\xff\x64\x00\xff", 12) +
                       std::string(
                           "string  \0\0\0\x03"
                           "ab\0",
                           15);
  EXPECT_EQ(bytesOf(f), golden);
  EXPECT_EQ(material3dChunkSize(&m), 28 + 3);
  fclose(f);

  m.reflexivity = 5;
  f = tmpfile();
  ASSERT_EQ(write3dMaterialChunk(f, &m), 1);
  std::string withByte = bytesOf(f);
  EXPECT_EQ(material3dChunkSize(&m), 28 + 3 + 13);
  EXPECT_EQ(withByte.size(), 12u + 44u);
  EXPECT_EQ(withByte.substr(43), std::string("byte    \0\0\0\x01\x05", 13));
  fclose(f);

  f = streamOf(withByte);
  chunkDef h;
  ASSERT_TRUE(readChunkHeader(f, &h));
  rawMaterialDef back;
  back.noShading = 1;
  back.modelerMaterial = &back;
  ASSERT_EQ(read3dMaterialChunk(f, &h, &back), 1);
  EXPECT_EQ(back.id, 0x01020304);
  EXPECT_STREQ(back.name, "ab");
  EXPECT_EQ(back.reflexivity, 5);
  EXPECT_EQ(back.smoothGroup, -1);
  EXPECT_EQ(back.shininess, 100);
  EXPECT_EQ(back.noShading, 0);
  EXPECT_EQ(back.modelerMaterial, nullptr);
  gFree(back.name);
  fclose(f);

  // every truncation and an overrunning child are refused, leaving a
  // cleared record
  for (size_t cut = 12; cut < withByte.size(); cut++) {
    f = streamOf(withByte.substr(0, cut));
    ASSERT_TRUE(readChunkHeader(f, &h));
    EXPECT_EQ(read3dMaterialChunk(f, &h, &back), 0) << cut;
    EXPECT_EQ(back.name, nullptr);
    fclose(f);
  }
  // a payload one byte short of the head is refused; the head alone is a
  // material without a name
  for (char length : {15, 16}) {
    f = streamOf(std::string("rawmat3d\0\0\0", 11) + length + withByte.substr(12, 16) + std::string(16, '\0'));
    ASSERT_TRUE(readChunkHeader(f, &h));
    EXPECT_EQ(read3dMaterialChunk(f, &h, &back), length == 16) << int(length);
    EXPECT_EQ(back.id, length == 16 ? 0x01020304 : 0) << int(length);
    EXPECT_EQ(back.name, nullptr);
    fclose(f);
  }
  std::string overrun = withByte;
  overrun[11] = 0x22;  // payload ends inside the "byte    " child
  f = streamOf(overrun);
  ASSERT_TRUE(readChunkHeader(f, &h));
  EXPECT_EQ(read3dMaterialChunk(f, &h, &back), 0);
  fclose(f);
}

int normalsAt(const obj3dDef *o) { return o->nbNormals; }

TEST_F(Material3d, CreaseAngleSmoothing) {
  obj3dDef *o = unitCube();
  initSegObj3d(o, nullptr);
  phongObj3d(o, 30);  // neighbours are 90 degrees apart
  EXPECT_EQ(normalsAt(o), 0);
  for (int f = 0; f < 6; f++) {
    EXPECT_EQ(o->faces[f].drawFunc, draw3dFaceFlat);
    EXPECT_EQ(o->faces[f].normals, nullptr);
  }
  for (int angle : {100, -260}) {  // -260 acts as 100
    phongObj3d(o, angle);
    ASSERT_EQ(normalsAt(o), 8) << angle;
    for (int v = 0; v < 8; v++) {
      const vector3d &n = o->normals[v].local;
      const vector3d &p = o->points[v].local;
      float s = 1 / std::sqrt(3.0f);
      EXPECT_NEAR(n.x, p.x ? s : -s, 1e-6f);
      EXPECT_NEAR(n.y, p.y ? s : -s, 1e-6f);
      EXPECT_NEAR(n.z, p.z ? s : -s, 1e-6f);
    }
    for (int f = 0; f < 6; f++) {
      EXPECT_EQ(o->faces[f].drawFunc, draw3dFacePhong);
      for (int k = 0; k < 4; k++) EXPECT_EQ(o->faces[f].normals[k], o->faces[f].points[k]);
    }
  }
  phongObj3d(o, -30);  // as 330: cos 330 = cos 30, all flat again
  EXPECT_EQ(normalsAt(o), 0);
  // Neighbours 90 degrees apart are smoothed from a crease angle of 91 on
  // (whole turns left out); a face left flat loses the normals it had.
  for (auto [angle, normals] : {std::pair{90, 0}, {91, 8}, {-270, 0}, {-269, 8}, {450, 0}, {451, 8}}) {
    phongObj3d(o, angle);
    EXPECT_EQ(normalsAt(o), normals) << angle;
    for (int f = 0; f < 6; f++) {
      EXPECT_EQ(o->faces[f].drawFunc, normals ? draw3dFacePhong : draw3dFaceFlat) << angle;
      EXPECT_EQ(o->faces[f].normals != nullptr, normals != 0) << angle;
    }
  }
  flatObj3d(o);
  EXPECT_EQ(o->normals, nullptr);
  freeObj3d(o);
}

TEST_F(Material3d, CreaseAngleSkipsParallelFaces) {
  // two coplanar triangles: their shared edge's dot product is exactly 1
  obj3dDef *o = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
  initSegObj3d(o, nullptr);
  phongObj3d(o, 60);
  EXPECT_EQ(o->nbNormals, 0);
  EXPECT_EQ(o->faces[1].drawFunc, draw3dFaceFlat);
  freeObj3d(o);
}

// Two triangles folded back onto each other meet at 180 degrees, which no
// crease angle exceeds: they stay flat, at 180 too (its cosine is exactly
// -1, their normals' product).
TEST_F(Material3d, CreaseAngleOf180LeavesAFoldFlat) {
  obj3dDef *o = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 3, 1}});
  initSegObj3d(o, nullptr);
  ASSERT_EQ(vectorDot(&o->faces[0].normal.local, &o->faces[1].normal.local), -1.0f);
  for (int angle : {179, 180, 181}) {
    phongObj3d(o, angle);
    EXPECT_EQ(o->nbNormals, 0) << angle;
  }
  freeObj3d(o);
}

TEST_F(Material3d, SmoothingGroups) {
  obj3dDef *o = unitCube();
  matSmoothObj3d(o);  // all default.flat: group 0
  EXPECT_EQ(o->nbNormals, 0);
  for (int f = 0; f < 6; f++) EXPECT_EQ(o->faces[f].drawFunc, draw3dFaceFlatRgb);

  for (int f = 0; f < 6; f++) o->faces[f].material = &defaultSmoothMat;
  matSmoothObj3d(o);
  ASSERT_EQ(o->nbNormals, 8);
  for (int f = 0; f < 6; f++) {
    EXPECT_EQ(o->faces[f].drawFunc, draw3dFacePhongRgb);
    for (int k = 0; k < 4; k++) {
      const vector3d &n = o->normals[o->faces[f].normals[k]].local;
      const vector3d &p = o->points[o->faces[f].points[k]].local;
      EXPECT_NEAR(n.x * (p.x - 0.5f) + n.y * (p.y - 0.5f) + n.z * (p.z - 0.5f), std::sqrt(3.0f) / 2, 1e-5f);
    }
  }

  // bottom and top in group 2, the sides in group 1, face 4 flat: every
  // vertex has one normal per group it touches
  rawMaterialDef g2 = defaultSmoothMat;
  g2.id = 7;
  g2.smoothGroup = 2;
  o->faces[0].material = o->faces[1].material = &g2;
  o->faces[4].material = &defaultMat;
  matSmoothObj3d(o);
  EXPECT_EQ(o->nbNormals, 16);
  EXPECT_EQ(o->faces[4].drawFunc, draw3dFaceFlatRgb);
  EXPECT_EQ(o->faces[4].normals, nullptr);
  // the bottom face's normal at vertex 0 is its own -z: no other group 2 face
  // meets vertex 0
  const vector3d &n0 = o->normals[o->faces[0].normals[0]].local;
  EXPECT_NEAR(n0.z, -1, 1e-6f);
  // the side faces 2 and 5 share vertex 1: their group 1 normal is the
  // mean of -y and +x
  int k2 = o->faces[2].normals[1], k5 = o->faces[5].normals[0];
  EXPECT_EQ(k2, k5);
  EXPECT_NEAR(o->normals[k2].local.x, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(o->normals[k2].local.y, -std::sqrt(0.5f), 1e-6f);

  // group -1 smooths with every face at the vertex, flat ones included
  rawMaterialDef all = defaultSmoothMat;
  all.smoothGroup = -1;
  for (int f = 0; f < 6; f++) o->faces[f].material = f == 0 ? &all : &defaultMat;
  matSmoothObj3d(o);
  EXPECT_EQ(o->nbNormals, 4);
  for (int k = 0; k < 4; k++) {
    const vector3d &n = o->normals[o->faces[0].normals[k]].local;
    EXPECT_NEAR(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), std::sqrt(3.0f), 1e-5f);
  }
  EXPECT_EQ(o->faces[1].normals, nullptr);
  freeObj3d(o);

  // the groups' work arrays go with the call
  std::string report = trackedReportDuring([&] {
    obj3dDef *c = unitCube();
    for (int f = 0; f < 6; f++) c->faces[f].material = f < 2 ? &g2 : &defaultSmoothMat;
    matSmoothObj3d(c);
    freeObj3d(c);
  });
  EXPECT_NE(report.find("=> 0 blocks"), std::string::npos) << report;
}

}  // namespace
