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

// A 100 x 60 image, its top left corner red, placed with each scale and
// angle: the size and where the red corner, or the background, ends up.
TEST(PlacedRaster, CopiesRotatesAndResamples) {
  initFixed();
  const int red = 0xff0000, background = 0x00ff00;
  rasterDef *image = newRaster(100, 60, 0x336699);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 20; x++) image->pixels[y * 100 + x] = red;
  rasterPosDef *pos = newRasterPos(image);
  freeRaster(image);
  struct Case {
    float sx, sy;
    int angle, width, height;
    int pixel, colour;  // a pixel of the result, by index (-1: the size alone)
  } cases[] = {
      {1, 1, 0, 100, 60, 0, red},
      // a quarter turn counter-clockwise: the top left corner goes to the bottom left
      {1, 1, 90, 60, 100, 99 * 60, red},
      {1, 1, 30, -1, -1, 0, background},
      {1, 1, 1, -1, -1, -1, 0},
      {0.5f, 2, 0, 50, 120, 0, red},
      {1, 2, 0, 100, 120, 0, red},
      {0.5f, 1, 0, 50, 60, 0, red},
      {0.5f, 0.5f, 1, -1, -1, -1, 0},
      {0.5f, 0.5f, 90, 30, 50, 49 * 30, red},
      {0.5f, 0.5f, 30, -1, -1, 0, background},
      {0.0001f, 1.5f, 0, 1, 90, -1, 0},
      {0.01f, 1, 0, 1, 60, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.sx << " " << c.sy << " " << c.angle);
    pos->scaleX = c.sx;
    pos->scaleY = c.sy;
    pos->angle = c.angle;
    rasterDef *out = rasterPosToRaster(pos, background);
    ASSERT_NE(out, nullptr);
    if (c.width > 0) {
      EXPECT_EQ(out->width, c.width);
      EXPECT_EQ(out->height, c.height);
    } else {  // turned part way: larger
      EXPECT_GT(out->width, (int)(100 * c.sx));
      EXPECT_GT(out->height, (int)(60 * c.sy));
    }
    ASSERT_LT(c.pixel, out->width * out->height);
    if (c.pixel >= 0) {
      EXPECT_EQ(out->pixels[c.pixel] & 0xffffff, c.colour);
    }
    freeRaster(out);
  }
  pos->scaleX = 1e9f;
  EXPECT_EQ(rasterPosToRaster(pos, 0), nullptr);
  pos->scaleX = NAN;
  EXPECT_EQ(rasterPosToRaster(pos, 0), nullptr);
  pos->scaleX = 1;
  pos->scaleY = 1e9f;
  EXPECT_EQ(rasterPosToRaster(pos, 0), nullptr);
  freeRasterPos(pos);
  // a side of exactly the largest size is made, one more is refused
  rasterDef *dot = newRaster(1, 1, red);
  rasterPosDef *wide = newRasterPos(dot);
  freeRaster(dot);
  wide->scaleX = (float)RASTERPOS_MAX_SIDE;
  rasterDef *widest = rasterPosToRaster(wide, 0);
  ASSERT_NE(widest, nullptr);
  EXPECT_EQ(widest->width, RASTERPOS_MAX_SIDE);
  freeRaster(widest);
  wide->scaleX = (float)RASTERPOS_MAX_SIDE + 1;
  EXPECT_EQ(rasterPosToRaster(wide, 0), nullptr);
  freeRasterPos(wide);
  rasterPosDef *empty = newRasterPos(nullptr);
  EXPECT_EQ(rasterPosToRaster(empty, 0), nullptr);
  EXPECT_EQ(rasterPosToRaster(nullptr, 0), nullptr);
  freeRasterPos(empty);
  freeRasterPos(nullptr);
}

TEST(ClothGrid, SizesAndTheInertStep) {
  EXPECT_EQ(newTissue3d(1, 5, 1.0f), nullptr);
  EXPECT_EQ(newTissue3d(5, 1, 1.0f), nullptr);
  tissue3dDef *smallest = newTissue3d(2, 2, 1.0f);
  ASSERT_NE(smallest, nullptr);
  EXPECT_EQ(smallest->nbPoints, 4);
  freeTissue3d(smallest);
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
  // taller than wide: the ones stop at the last column
  genericMatrixDef *tall = newMatrix(2, 4);
  ASSERT_NE(tall, nullptr);
  float tallExpected[8] = {1, 0, 0, 1, 0, 0, 0, 0};
  for (int i = 0; i < 8; i++) EXPECT_EQ(tall->values[i], tallExpected[i]) << i;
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
  // a sum needs both sizes equal, a product a's width equal to b's height,
  // and neither takes a missing matrix or one past the largest size
  genericMatrixDef *wide = newMatrix(4, 3), *row = newMatrix(10000, 1), *column = newMatrix(1, 10000);
  struct {
    int (*op)(genericMatrixDef **, const genericMatrixDef *, const genericMatrixDef *);
    const genericMatrixDef *x, *y;
  } refused[] = {{genericMatrixAdd, a, b},       {genericMatrixAdd, a, tall},    {genericMatrixAdd, wide, a},
                 {genericMatrixAdd, nullptr, a}, {genericMatrixAdd, a, nullptr}, {genericMatrixMul, nullptr, a},
                 {genericMatrixMul, a, nullptr}, {genericMatrixMul, column, row}};
  for (auto &r : refused) {
    bad = (genericMatrixDef *)1;
    EXPECT_EQ(r.op(&bad, r.x, r.y), 0);
    EXPECT_EQ(bad, nullptr);
  }
  for (genericMatrixDef *m : {tall, wide, row, column}) freeMatrix(m);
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
