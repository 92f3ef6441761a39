// The small records: placed rasters (copy, rotation, resampling, refused
// sizes), the cloth grid and its sizes, generic matrices judged by Eigen,
// and the beam ribbon with its degenerate and refused cases.
#include <gtest/gtest.h>
#include <math.h>

#include <Eigen/Dense>

#include "3dbeam.h"
#include "3drstpos.h"
#include "fixed.h"
#include "genmatrix.h"
#include "mesh3d_fixture.h"
#include "tissue.h"

TEST(PlacedRaster, CopiesRotatesAndResamples) {
  initFixed();
  rasterDef *image = newRaster(100, 100, 0x336699);
  image->pixels[0] = 0xff0000;
  rasterPosDef *pos = newRasterPos(image);
  freeRaster(image);
  rasterDef *same = rasterPosToRaster(pos, 0);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->width, 100);
  EXPECT_EQ(same->pixels[0], 0xff0000);
  freeRaster(same);
  struct Case {
    float sx, sy;
    int angle, width, height;
  } cases[] = {{0.5f, 2, 0, 50, 200}, {1, 1, 90, 100, 100}, {0.0001f, 1.5f, 0, 1, 150}};
  for (const Case &c : cases) {
    pos->scaleX = c.sx;
    pos->scaleY = c.sy;
    pos->angle = c.angle;
    rasterDef *out = rasterPosToRaster(pos, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width, c.width);
    EXPECT_EQ(out->height, c.height);
    freeRaster(out);
  }
  pos->scaleX = 1e9f;
  EXPECT_EQ(rasterPosToRaster(pos, 0), nullptr);
  pos->scaleX = NAN;
  EXPECT_EQ(rasterPosToRaster(pos, 0), nullptr);
  freeRasterPos(pos);
  rasterPosDef *empty = newRasterPos(nullptr);
  EXPECT_EQ(rasterPosToRaster(empty, 0), nullptr);
  freeRasterPos(empty);
  freeRasterPos(nullptr);
}

TEST(ClothGrid, SizesAndTheInertStep) {
  EXPECT_EQ(newTissue3d(1, 5, 1.0f), nullptr);
  EXPECT_EQ(newTissue3d(5, 5, 0.0f), nullptr);
  EXPECT_EQ(newTissue3d(5, 5, NAN), nullptr);
  EXPECT_EQ(newTissue3d(1 << 16, 1 << 16, 1.0f), nullptr);
  tissue3dDef *t = newTissue3d(4, 3, 2.0f);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->nbPoints, 12);
  ASSERT_NE(t->grid, nullptr);
  EXPECT_EQ(t->grid->nbPoints, 12);
  EXPECT_EQ(t->gridPoints, t->grid->points);
  EXPECT_FLOAT_EQ(t->gravity, 9.8f);
  vector3d before = t->gridPoints[5].local;
  EXPECT_EQ(tissue3dCompute(t), t);
  EXPECT_EQ(t->gridPoints[5].local.x, before.x);
  freeTissue3d(t);
  freeTissue3d(nullptr);
}

TEST(GenericMatrix, IdentitySumAndProductAgreeWithEigen) {
  genericMatrixDef *id = newMatrix(3, 2);
  ASSERT_NE(id, nullptr);
  float expected[6] = {1, 0, 0, 0, 1, 0};
  for (int i = 0; i < 6; i++) EXPECT_EQ(id->values[i], expected[i]);
  freeMatrix(id);
  EXPECT_EQ(newMatrix(0, 3), nullptr);
  // a: 2 wide, 3 high; b: 4 wide, 2 high
  genericMatrixDef *a = newMatrix(2, 3), *b = newMatrix(4, 2);
  Eigen::MatrixXf ea(3, 2), eb(2, 4);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 2; c++) ea(r, c) = a->values[r * 2 + c] = float(r * 2 + c) * 0.5f - 1;
  for (int r = 0; r < 2; r++)
    for (int c = 0; c < 4; c++) eb(r, c) = b->values[r * 4 + c] = float(r - c) * 1.25f;
  genericMatrixDef *p = nullptr;
  ASSERT_EQ(genericMatrixMul(&p, a, b), 1);
  EXPECT_EQ(p->width, 4);
  EXPECT_EQ(p->height, 3);
  Eigen::MatrixXf ep = ea * eb;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) EXPECT_FLOAT_EQ(p->values[r * 4 + c], ep(r, c));
  genericMatrixDef *bad = (genericMatrixDef *)1;
  EXPECT_EQ(genericMatrixMul(&bad, b, b), 0);
  EXPECT_EQ(bad, nullptr);
  bad = (genericMatrixDef *)1;
  EXPECT_EQ(genericMatrixAdd(&bad, a, b), 0);
  EXPECT_EQ(bad, nullptr);
  genericMatrixDef *copy = genericMatrixDup(a), *sum = nullptr;
  ASSERT_EQ(genericMatrixAdd(&sum, a, copy), 1);
  for (int i = 0; i < 6; i++) EXPECT_EQ(sum->values[i], 2 * a->values[i]);
  // the identity times any matrix of its height is that matrix
  genericMatrixDef *square = newMatrix(3, 3), *same = nullptr;
  ASSERT_EQ(genericMatrixMul(&same, square, a), 1);
  for (int i = 0; i < 6; i++) EXPECT_EQ(same->values[i], a->values[i]);
  for (genericMatrixDef *m : {a, b, p, copy, sum, square, same}) freeMatrix(m);
  EXPECT_EQ(genericMatrixDup(nullptr), nullptr);
  freeMatrix(nullptr);
}

TEST(BeamRibbon, FollowsItsAxesAndRefusesShortBeams) {
  obj3dDef *beam = meshOf({{0, 0, 0}, {0, 10, 0}}, {});
  matrix3d view;
  matrixSetUnit(&view);
  view.m[2][3] = 50;  // eye on +z
  obj3dDef *ribbon = beamObj3dToObj3d(beam, 2.0f, &view);
  ASSERT_NE(ribbon, nullptr);
  EXPECT_EQ(ribbon->nbPoints, 6);
  ASSERT_EQ(ribbon->nbFaces, 3);
  EXPECT_EQ(ribbon->faces[1].nbPoints, 4);
  // U = x; N = D x E is along -x for D = -y, E = +z; V = U x N = 0: the
  // ribbon's second axis vanishes, so points offset along y stay on the ends
  EXPECT_NEAR(ribbon->points[1].local.x, -2, 1e-5);
  EXPECT_NEAR(ribbon->points[3].local.y, 10, 1e-5);
  EXPECT_GT(ribbon->nbSegments, 0);
  freeObj3d(ribbon);
  EXPECT_EQ(beamObj3dToObj3d(nullptr, 1, &view), nullptr);
  obj3dDef *lone = meshOf({{0, 0, 0}}, {});
  EXPECT_EQ(beamObj3dToObj3d(lone, 1, &view), nullptr);
  freeObj3d(lone);
  freeObj3d(beam);
}
