// Untextured rasterisers: span rules, facing, depth ties, fades, points,
// edges, borders, cartoon bands and the face-function tables.
#include "3dillum.h"
#include "face3d_fixture.h"

namespace {

// Clockwise on the screen; its bottom row (6) is a single pixel.
const std::vector<Corner> kTriangle = {{2, 2, 10}, {6, 2, 10}, {2, 6, 10}};

const std::vector<std::string> kRuleA = maskOf(16, {{2, 2, 6}, {3, 2, 5}, {4, 2, 4}, {5, 2, 3}, {6, 2, 2}});
const std::vector<std::string> kRuleB = maskOf(16, {{2, 2, 6}, {3, 2, 5}, {4, 2, 4}, {5, 2, 3}});
const std::vector<std::string> kRuleC = maskOf(16, {{2, 2, 5}, {3, 2, 4}, {4, 2, 3}, {5, 2, 2}});

struct SpanCase {
  const char *name;
  draw3dFaceFunc draw;
  bool onRaster;
  const std::vector<std::string> *expected;
};

TEST_F(Face3dTest, SpanRulesOnASmallTriangle) {
  const SpanCase cases[] = {
      {"flat", draw3dFaceFlat, false, &kRuleA},
      {"no shading", draw3dFaceNoShading, false, &kRuleA},
      {"phong", draw3dFacePhong, false, &kRuleB},
      {"flat rgb", draw3dFaceFlatRgb, true, &kRuleA},
      {"border rgb", draw3dFaceBorderRgb, true, &kRuleA},
      {"no shading rgb", draw3dFaceNoShadingRgb, true, &kRuleB},
      {"cartoon rgb", draw3dFaceCartoonRgb, true, &kRuleB},
      {"phong rgb", draw3dFacePhongRgb, true, &kRuleC},
  };
  for (const SpanCase &c : cases) {
    SCOPED_TRACE(c.name);
    memset(canvas->pixels, kCanvasBack, canvas->size);
    fillRaster(raster, kRasterBack);
    face3dDef *face = makeFace(kTriangle);
    face->ambient = 255;
    if (c.onRaster) {
      useRaster();
      c.draw(face, object);
      EXPECT_EQ(rasterMask(), *c.expected);
    } else {
      useCanvas();
      c.draw(face, object);
      EXPECT_EQ(canvasMask(), *c.expected);
    }
  }
}

TEST_F(Face3dTest, FaceSeenFromBehindDrawsOnlyItsOnePixelRows) {
  // The same triangle counter-clockwise: every span is empty except the
  // single-pixel row, which rule A still draws.
  const std::vector<Corner> back = {kTriangle[0], kTriangle[2], kTriangle[1]};
  useCanvas();
  face3dDef *face = makeFace(back);
  draw3dFaceFlat(face, object);
  EXPECT_EQ(canvasMask(), maskOf(16, {{6, 2, 2}}));

  memset(canvas->pixels, kCanvasBack, canvas->size);
  draw3dFacePhong(face, object);
  EXPECT_EQ(canvasMask(), maskOf(16, {}));
}

TEST_F(Face3dTest, FaceClippedAwayLeavesTargetsUnchanged) {
  // Behind the near plane nothing survives the clipper; a face of two
  // corners keeps both, still too few to fill.
  const std::vector<Corner> faces[] = {{{2, 2, 0.5f}, {6, 2, 0.5f}, {2, 6, 0.5f}}, {{2, 2, 10}, {6, 9, 10}}};
  const draw3dFaceFunc onCanvas[] = {draw3dFaceFlat, draw3dFaceNoShading, draw3dFacePhong, draw3dFaceBorder,
                                     draw3dFaceEdge};
  const draw3dFaceFunc onRaster[] = {draw3dFaceFlatRgb, draw3dFaceNoShadingRgb, draw3dFacePhongRgb, draw3dFaceBorderRgb,
                                     draw3dFaceCartoonRgb};
  for (const std::vector<Corner> &corners : faces) {
    SCOPED_TRACE(corners.size());
    for (draw3dFaceFunc draw : onCanvas) {
      useCanvas();
      face3dDef *face = makeFace(corners);
      face->ambient = 255;
      draw(face, object);
      EXPECT_EQ(canvasMask(), maskOf(16, {})) << draw3dFaceFuncMode(draw);
    }
    for (draw3dFaceFunc draw : onRaster) {
      useRaster();
      face3dDef *face = makeFace(corners);
      draw(face, object);
      EXPECT_EQ(rasterMask(), maskOf(16, {})) << draw3dFaceFuncMode(draw);
    }
  }
}

TEST_F(Face3dTest, FlatFadeFollowsTheLightLevel) {
  // Without a light the level is the ambient level times the fog; the fade
  // is 50 - 50 level / 255, truncated. Adjacent fades often share their
  // pattern, so every cube colour is drawn: some colour tells each fade
  // from its neighbours (none tells 0 from 1).
  struct {
    int ambient, fade;
  } cases[] = {{255, 0}, {254, 1}, {128, 25}, {127, 26}, {102, 30}, {101, 31}, {0, 50}, {1000, 0}};
  useCanvas();
  for (auto c : cases) {
    SCOPED_TRACE(c.ambient);
    face3dDef *face = makeFace({{1, 1, 10}, {14, 1, 10}, {14, 14, 10}, {1, 14, 10}});
    face->light = nullptr;
    face->ambient = c.ambient;
    for (int colour = 0; colour < COLOR_CUBE_SIZE; colour++) {
      face->color = colour;
      draw3dFaceFlat(face, object);
      ASSERT_EQ(face->level, c.ambient > 255 ? 255 : c.ambient);
      const unsigned char *pattern = getDitherFade(colour, c.fade);
      for (int r = 1; r <= 14; r++)
        for (int x = 1; x <= 14; x++)
          ASSERT_EQ(canvas->lines[r][x], pattern[(r & 1) * 2 + (x & 1)]) << colour << " at " << x << "," << r;
    }
  }
}

// The first ambient level whose fade pattern of colour 100 differs between
// the two columns of both rows, so that a fill in the wrong phase shows.
int ditheredAmbient() {
  for (int ambient = 0; ambient < 256; ambient++) {
    const unsigned char *p = getDitherFade(100, 50 - (ambient * 50) / 255);
    if (p[0] != p[1] && p[2] != p[3]) return ambient;
  }
  return -1;
}

// A clockwise rectangle over columns x0..x1 and rows y0..y1.
std::vector<Corner> rectangle(float x0, float y0, float x1, float y1) {
  return {{x0, y0, 10}, {x1, y0, 10}, {x1, y1, 10}, {x0, y1, 10}};
}

TEST_F(Face3dTest, FlatCanvasSpansKeepTheDitherPhaseToTheirEnds) {
  // Faces and the inclusive spans they fill (row, first and last column);
  // faces reaching past the target are cut at its first and last pixels.
  struct Case {
    const char *name;
    std::vector<Corner> corners;
    std::vector<std::array<int, 3>> spans;
  } cases[] = {
      {"even start, odd end", rectangle(2, 2, 5, 4), {{2, 2, 5}, {3, 2, 5}, {4, 2, 5}}},
      {"odd start, even end", rectangle(1, 3, 4, 5), {{3, 1, 4}, {4, 1, 4}, {5, 1, 4}}},
      {"odd start and end", rectangle(1, 2, 5, 4), {{2, 1, 5}, {3, 1, 5}, {4, 1, 5}}},
      {"even start and end", rectangle(2, 2, 6, 4), {{2, 2, 6}, {3, 2, 6}, {4, 2, 6}}},
      {"one pixel wide", rectangle(3, 2, 3.5f, 4), {{2, 3, 3}, {3, 3, 3}, {4, 3, 3}}},
      {"one pixel wide at an odd column", rectangle(7, 2, 7.5f, 4), {{2, 7, 7}, {3, 7, 7}, {4, 7, 7}}},
      {"two pixels wide", rectangle(3, 2, 4, 4), {{2, 3, 4}, {3, 3, 4}, {4, 3, 4}}},
      {"ending one column before the last", rectangle(10, 2, 14, 3), {{2, 10, 14}, {3, 10, 14}}},
      {"past the right and bottom edges", rectangle(12, 13, 20, 20), {{13, 12, 15}, {14, 12, 15}, {15, 12, 15}}},
      {"past the left and top edges", rectangle(-4, -4, 2, 2), {{0, 0, 2}, {1, 0, 2}, {2, 0, 2}}},
      {"wholly outside", rectangle(20, 2, 25, 6), {}},
      {"one pixel high: every edge on one row", rectangle(2, 5, 9, 5.5f), {}},
      // Their edges start and end on other rows: the fill runs from the
      // highest row any edge touches to the lowest.
      {"a diamond from its bottom corner",
       {{6, 9, 10}, {2, 5, 10}, {6, 1, 10}, {10, 5, 10}},
       {{1, 6, 6}, {2, 5, 7}, {3, 4, 8}, {4, 3, 9}, {5, 2, 10}, {6, 3, 9}, {7, 4, 8}, {8, 5, 7}, {9, 6, 6}}},
      {"a diamond from its top corner",
       {{6, 1, 10}, {10, 5, 10}, {6, 9, 10}, {2, 5, 10}},
       {{1, 6, 6}, {2, 5, 7}, {3, 4, 8}, {4, 3, 9}, {5, 2, 10}, {6, 3, 9}, {7, 4, 8}, {8, 5, 7}, {9, 6, 6}}},
  };
  const int ambient = ditheredAmbient();
  ASSERT_GE(ambient, 0);
  const unsigned char *pattern = getDitherFade(100, 50 - (ambient * 50) / 255);
  useCanvas();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    memset(canvas->pixels, kCanvasBack, canvas->size);
    face3dDef *face = makeFace(c.corners);
    face->light = nullptr;
    face->ambient = ambient;
    face->color = 100;
    draw3dFaceFlat(face, object);
    const std::vector<std::string> mask = maskOf(kSize, c.spans);
    for (int r = 0; r < kSize; r++)
      for (int x = 0; x < kSize; x++)
        ASSERT_EQ(canvas->lines[r][x], mask[r][x] == '#' ? pattern[(r & 1) * 2 + (x & 1)] : kCanvasBack)
            << x << "," << r;
  }
}

TEST_F(Face3dTest, PhongCanvasFadeFollowsTheVertexLevel) {
  // Every corner lit alike: L = (diffuse x normal z, truncated) + ambient x
  // fog, capped at 255; the fade is the pattern offset 200 - 200 L / 255 in
  // whole patterns.
  struct {
    int ambient, diffuse;
    float fog, z;
    int fade;
  } cases[] = {
      {100, 200, 0.5f, 0.5f, 20},  // 100 + 50 = 150
      {100, 100, 1, 0.25f, 25},    // 25 + 100 = 125
      {0, 0, 1, 1, 50},            // no light
      {200, 100, 1, 1, 0},         // 300, capped
      {255, 0, 1, 1, 0},           // full light
      {0, 100, 1, -1, 50},         // -100: below 0 the last fade, no pattern past it
  };
  useCanvas();
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << c.ambient << " " << c.diffuse << " " << c.fog << " " << c.z);
    memset(canvas->pixels, kCanvasBack, canvas->size);
    face3dDef *face = makeFace({{1, 1, 10}, {14, 1, 10}, {14, 14, 10}, {1, 14, 10}});
    object->nbNormals = 1;
    object->normals = (point3dDef *)gMalloc((int)sizeof(point3dDef));
    memset(object->normals, 0, sizeof(point3dDef));
    object->normals[0].view = {0, 0, c.z};
    face->normals = (int *)gMalloc(4 * (int)sizeof(int));
    memset(face->normals, 0, 4 * sizeof(int));
    face->ambient = c.ambient;
    face->diffuse = c.diffuse;
    face->fog = c.fog;
    face->color = 100;
    draw3dFacePhong(face, object);
    const unsigned char *pattern = getDitherFade(100, c.fade);
    for (int r = 1; r <= 14; r++)
      for (int x = 1; x <= 14; x++) ASSERT_EQ(canvas->lines[r][x], pattern[(r & 1) * 2 + (x & 1)]) << x << "," << r;
  }
}

TEST_F(Face3dTest, FlatLevelUsesTheLightPositionAndDiffuse) {
  // d = normal . light position (view) x intensity; the diffuse part counts
  // only while d is above 0. Diffuse 100, fog 0.5.
  struct {
    float z, intensity;
    int ambient, level;
  } cases[] = {
      {-0.5f, 1, 100, 75},   // d 0.5: (100 + 50) x 0.5
      {-0.5f, 2, 100, 100},  // d 1
      {0.5f, 1, 100, 50},    // d -0.5: the light behind the face adds nothing
      {0.5f, 1, 2, 1},       // the smallest level above 0
      {0.5f, 1, 1, 0},       // half a level
  };
  useCanvas();
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << c.z << " " << c.intensity << " " << c.ambient);
    face3dDef *face = makeFace({{1, 1, 10}, {14, 1, 10}, {14, 14, 10}, {1, 14, 10}});
    light.position.view = {0, 0, c.z};
    light.intensity = c.intensity;
    face->ambient = c.ambient;
    face->diffuse = 100;
    face->fog = 0.5f;
    draw3dFaceFlat(face, object);
    EXPECT_EQ(face->level, c.level);
  }
}

TEST_F(Face3dTest, NoShadingFillsBlack) {
  useCanvas();
  face3dDef *face = makeFace(kTriangle);
  face->color = 180;  // red
  draw3dFaceNoShading(face, object);
  for (int x = 2; x <= 6; x++) EXPECT_EQ(colorToRgb(canvas->lines[2][x]), 0);
}

TEST_F(Face3dTest, PhongCanvasFadesClampToTheColoursPatterns) {
  // Vertex levels 255 (full light) and far below 0: the dark side takes the
  // last fade, never a pattern past it.
  useCanvas();
  face3dDef *face = makeFace({{1, 1, 10}, {14, 1, 10}, {14, 14, 10}, {1, 14, 10}});
  object->nbNormals = 2;
  object->normals = (point3dDef *)gMalloc(2 * (int)sizeof(point3dDef));
  memset(object->normals, 0, 2 * sizeof(point3dDef));
  object->normals[0].view = {0, 0, 1};
  object->normals[1].view = {0, 0, -1};
  face->normals = (int *)gMalloc(4 * (int)sizeof(int));
  int which[4] = {0, 1, 1, 0};
  memcpy(face->normals, which, sizeof which);
  face->ambient = 0;
  face->diffuse = 255;
  face->color = 215;
  draw3dFacePhong(face, object);
  const unsigned char *patterns = getDitherFade(215, 0);
  // Column 1 is lit fully (fade 0); column 13 lies on the dark side.
  EXPECT_EQ(canvas->lines[4][1], patterns[0 + (4 & 1) * 2 + 1]);
  EXPECT_EQ(canvas->lines[4][13], getDitherFade(215, 50)[(4 & 1) * 2 + 1]);
}

TEST_F(Face3dTest, PhongWithoutNormalsUsesTheFaceNormal) {
  // Normal indices but no normals in the object: the face normal lights
  // every corner, so the Gouraud colours equal the flat colour.
  useRaster();
  face3dDef *face = makeFace(kTriangle);
  face->normals = (int *)gMalloc(3 * (int)sizeof(int));
  face->normals[0] = face->normals[1] = face->normals[2] = 5;
  draw3dFacePhongRgb(face, object);
  int flat = ComputeIllumination(&defaultMat, &face->normal, object);
  EXPECT_EQ(rasterAt(2, 2), flat);
  EXPECT_EQ(rasterAt(3, 4), flat);

  useCanvas();
  draw3dFacePhong(face, object);
  EXPECT_EQ(canvasMask(), kRuleB);
}

TEST_F(Face3dTest, DepthTiesKeepTheEarlierFacePixel) {
  useRaster();
  face3dDef *face = makeFace(kTriangle);
  face->material = &defaultMat;
  draw3dFaceNoShadingRgb(face, object);
  EXPECT_EQ(rasterAt(3, 3), 0xCCCCCC);
  EXPECT_EQ(depthAt(3, 3), 10 * 4096);

  rawMaterialDef red = defaultMat;
  red.diffuseColor[0] = 255;
  red.diffuseColor[1] = red.diffuseColor[2] = 0;
  face->material = &red;
  draw3dFaceNoShadingRgb(face, object);  // same depth: not drawn
  EXPECT_EQ(rasterAt(3, 3), 0xCCCCCC);

  face3dDef *nearer = makeFace({{2, 2, 9}, {6, 2, 9}, {2, 6, 9}});
  nearer->material = &red;
  draw3dFaceNoShadingRgb(nearer, object);
  EXPECT_EQ(rasterAt(3, 3), 0xFF0000);
  EXPECT_EQ(depthAt(3, 3), 9 * 4096);
}

TEST_F(Face3dTest, DepthStepsAlongTheSpanAndTiesKeepTheEarlierFace) {
  const std::string nearerToColumn5 = ".o####ooooooo...";
  const struct {
    const char *name;
    draw3dFaceFunc draw;
  } cases[] = {
      {"flat", draw3dFaceFlatRgb},
      {"no shading", draw3dFaceNoShadingRgb},
      {"phong", draw3dFacePhongRgb},
      {"cartoon", draw3dFaceCartoonRgb},
  };
  for (const auto &c : cases) EXPECT_EQ(slopeOverLevelFace(c.draw), nearerToColumn5) << c.name;
}

TEST_F(Face3dTest, SilhouetteEdgePassesOnEqualDepth) {
  useRaster(10 * 4096);
  makeFace({{2, 2, 10}, {9, 5, 10}});
  segmentDef edge{};
  edge.p1 = 0;
  edge.p2 = 1;
  draw3dEdgeRgb(&edge, object, 0xFF00FF);
  // Along columns 2..9, one pixel each, rows stepping by 3/7 of a pixel.
  const int rows[8] = {2, 2, 2, 3, 3, 4, 4, 4};
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(rasterAt(2 + i, rows[i]), 0xFF00FF) << i;
    EXPECT_EQ(depthAt(2 + i, rows[i]), 10 * 4096);
  }
  int drawn = 0;
  for (int i = 0; i < raster->width * raster->height; i++) drawn += raster->pixels[i] == 0xFF00FF;
  EXPECT_EQ(drawn, 8);

  // Both ends in one pixel: nothing.
  fillRaster(raster, kRasterBack);
  makeFace({{4.2f, 4.2f, 10}, {4.7f, 4.9f, 10}});
  draw3dEdgeRgb(&edge, object, 0xFF00FF);
  EXPECT_EQ(rasterMask(), maskOf(16, {}));

  // Depth 10 to 17, one unit a pixel, over a depth buffer at 13: the first
  // four pixels from the nearer end are drawn, the fourth level with the
  // buffer. The line steps along its longer axis from its smaller end,
  // whichever way the segment runs.
  const struct {
    const char *name;
    Corner p1, p2;
    std::vector<std::array<int, 3>> drawn;  // row, first and last column
  } cases[] = {
      {"along the columns", {2, 3, 10}, {9, 5, 17}, {{3, 2, 5}}},
      {"along the columns, drawn leftwards", {9, 5, 17}, {2, 3, 10}, {{3, 2, 5}}},
      {"along the rows", {3, 2, 10}, {5, 9, 17}, {{2, 3, 3}, {3, 3, 3}, {4, 3, 3}, {5, 3, 3}}},
      {"along the rows, drawn upwards", {5, 9, 17}, {3, 2, 10}, {{2, 3, 3}, {3, 3, 3}, {4, 3, 3}, {5, 3, 3}}},
      // The target's first and last rows and columns are drawn.
      {"along the first row", {3, 0, 10}, {9, 0, 10}, {{0, 3, 9}}},
      {"along the last row", {3, 15, 10}, {9, 15, 10}, {{15, 3, 9}}},
      {"along the first column", {0, 3, 10}, {0, 5, 10}, {{3, 0, 0}, {4, 0, 0}, {5, 0, 0}}},
      {"along the last column", {15, 3, 10}, {15, 5, 10}, {{3, 15, 15}, {4, 15, 15}, {5, 15, 15}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    useRaster(13 * 4096);
    fillRaster(raster, kRasterBack);
    makeFace({c.p1, c.p2});
    draw3dEdgeRgb(&edge, object, 0xFF00FF);
    EXPECT_EQ(rasterMask(), maskOf(16, c.drawn));
  }
}

TEST_F(Face3dTest, PointRasteriserSkipsLastRowAndColumnAndNearPoints) {
  useCanvas();
  // The first column and row are drawn; a point half a pixel before either
  // is not.
  face3dDef *face = makeFace({{3, 3, 10},
                              {15, 5, 10},
                              {5, 15, 10},
                              {14, 14, 10},
                              {7, 7, 1},
                              {8, 8, 1.5f},
                              {0, 6, 10},
                              {6, 0, 10},
                              {-0.5f, 9, 10},
                              {9, -0.5f, 10}});
  face->color = 42;
  draw3dFacePoint(face, object);
  EXPECT_EQ(canvasMask(), maskOf(16, {{3, 3, 3}, {14, 14, 14}, {8, 8, 8}, {6, 0, 0}, {0, 6, 6}}));
  EXPECT_EQ(canvas->lines[3][3], 42);
}

TEST_F(Face3dTest, EdgeRasteriserDrawsOneLineFewerThanTheBorder) {
  useCanvas();
  face3dDef *face = makeFace({{2, 2, 10}, {12, 2, 10}, {2, 12, 10}});
  face->color = 42;
  draw3dFaceEdge(face, object);
  // Lines 1-0 (top) and 2-1 (diagonal); the left side 0-2 stays open.
  EXPECT_EQ(canvas->lines[2][7], 42);
  EXPECT_EQ(canvas->lines[7][7], 42);
  EXPECT_EQ(canvas->lines[7][2], kCanvasBack);
  EXPECT_EQ(canvas->lines[5][5], kCanvasBack);  // inside is not filled

  memset(canvas->pixels, kCanvasBack, canvas->size);
  lib3d.borderColor2 = 7;
  draw3dFaceBorder(face, object);
  EXPECT_EQ(canvas->lines[2][7], 7);
  EXPECT_EQ(canvas->lines[7][7], 7);
  EXPECT_EQ(canvas->lines[7][2], 7);
  EXPECT_EQ(canvas->lines[5][5], 42);  // filled with the face's own colour
}

TEST_F(Face3dTest, BorderRgbFillsWithoutDepthTestAndOutlines) {
  useRaster(0);  // every depth test would fail
  face3dDef *face = makeFace({{2, 2, 10}, {12, 2, 10}, {12, 12, 10}, {2, 12, 10}});
  lib3d.borderRgb = 0x00FF00;
  lib3d.lineRgb = 0x0000FF;
  draw3dFaceBorderRgb(face, object);
  EXPECT_EQ(rasterAt(6, 6), 0x00FF00);
  EXPECT_EQ(rasterAt(2, 6), 0x0000FF);
  EXPECT_EQ(rasterAt(12, 12), 0x0000FF);
  EXPECT_EQ(depthAt(6, 6), 0);

  // A shallow edge: its outline leaves some right ends of the rows to the
  // fill, which takes each row to its right end inclusive.
  fillRaster(raster, kRasterBack);
  face = makeFace({{2, 2, 10}, {12, 2, 10}, {2, 9, 10}});
  draw3dFaceBorderRgb(face, object);
  const int rightEnds[8] = {12, 10, 9, 7, 6, 4, 3, 2};
  for (int r = 2; r <= 9; r++)
    for (int x = 2; x <= rightEnds[r - 2]; x++) EXPECT_NE(rasterAt(x, r), kRasterBack) << x << "," << r;
}

TEST_F(Face3dTest, CartoonBandsTheCoefficients) {
  // The light straight ahead and a face normal of length k towards it: the
  // diffuse level is k x 255 truncated and, with shininess 1, the specular
  // level (2 k^2 - 1) x 255. Diffuse above 172 and specular above 128 take
  // their bands.
  rawMaterialDef material = defaultMat;
  material.shininess = 1;
  struct {
    const char *name;
    float k;
    int diffuse, specular;  // bands
  } cases[] = {
      {"both levels 255", 1, 255, 255},
      {"facing away: no light", -1, 0, 0},
      {"diffuse 172", 172.5f / 255, 0, 0},
      {"diffuse 173", 173.5f / 255, 255, 0},
      {"specular 128", sqrtf((1 + 128.5f / 255) / 2), 255, 0},
      {"specular 129", sqrtf((1 + 129.5f / 255) / 2), 255, 255},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    useRaster();
    face3dDef *face = makeFace({{1, 1, 10}, {14, 1, 10}, {14, 14, 10}, {1, 14, 10}});
    face->material = &material;
    face->normal.view = {0, 0, -c.k};
    draw3dFaceCartoonRgb(face, object);
    EXPECT_EQ(rasterAt(5, 5), ComputeIlluminationCoefCartoonLoop(&material, 0xCCCCCC, c.diffuse, c.specular));
  }
  // The three bands seen differ.
  EXPECT_NE(ComputeIlluminationCoefCartoonLoop(&material, 0xCCCCCC, 0, 0),
            ComputeIlluminationCoefCartoonLoop(&material, 0xCCCCCC, 255, 0));
  EXPECT_NE(ComputeIlluminationCoefCartoonLoop(&material, 0xCCCCCC, 255, 0),
            ComputeIlluminationCoefCartoonLoop(&material, 0xCCCCCC, 255, 255));
}

TEST_F(Face3dTest, TargetTallerThanTheOldTablesIsFilledToTheBottom) {
  canvasDef *tall = newCanvas(4, 1500);
  memset(tall->pixels, kCanvasBack, tall->size);
  lib3dSetCanvas(tall);
  face3dDef *face = makeFace({{0, 0, 10}, {3, 0, 10}, {3, 1499, 10}, {0, 1499, 10}}, 4, 1500);
  face->ambient = 255;
  draw3dFaceFlat(face, object);
  EXPECT_NE(tall->lines[1498][1], kCanvasBack);
  EXPECT_NE(tall->lines[1300][2], kCanvasBack);
  lib3dSetCanvas(canvas);
  freeCanvas(tall);
}

TEST(Face3dTables, ModesMapToTheirRasterisers) {
  EXPECT_EQ(draw3dFaceFuncList[DRAW3D_BUMP], draw3dFaceBump);
  EXPECT_EQ(draw3dFaceFuncListRgb[DRAW3D_BUMP], draw3dFaceFlatRgb);
  EXPECT_EQ(draw3dFaceFuncListRgb[DRAW3D_POINT], draw3dFaceFlatRgb);
  EXPECT_EQ(draw3dFaceFuncListRgb[DRAW3D_EDGE], draw3dFacePhongRgb);
  EXPECT_STREQ(draw3dFaceFuncNameList[DRAW3D_TRANSPARENT_TEXTURE], "draw3dFaceTransparentTexture");
  for (int mode = 0; mode < DRAW3D_FACE_MODES; mode++) EXPECT_EQ(draw3dFaceFuncMode(draw3dFaceFuncList[mode]), mode);
  // Raster rasterisers keep their mode: the first entry that holds them.
  EXPECT_EQ(draw3dFaceFuncMode(draw3dFaceFlatRgb), DRAW3D_FLAT);
  EXPECT_EQ(draw3dFaceFuncMode(draw3dFacePhongRgb), DRAW3D_PHONG);
  EXPECT_EQ(draw3dFaceFuncMode(draw3dFaceTexturePhongRgb), DRAW3D_TEXTURE_PHONG);
  EXPECT_EQ(draw3dFaceFuncMode(draw3dFaceBorder), -1);
}

}  // namespace
