// Textured, transparent and bump rasterisers: texel addressing, mip level
// choice, wrapping, transparency, gloss, bump shades and the flat fallback.
#include <algorithm>
#include <set>

#include "3dillum.h"
#include "face3d_fixture.h"

namespace {

// Texel (u, v): red alternates every texel, green every 2, blue every 4,
// so level 0 shows red 0/255, level 1 red 127 with green 0/255, level 2
// red and green 127.
rasterDef *checker(int size) {
  rasterDef *r = newRaster(size, size, 0);
  for (int v = 0; v < size; v++)
    for (int u = 0; u < size; u++) {
      int red = ((u ^ v) & 1) ? 255 : 0;
      int green = (((u >> 1) ^ (v >> 1)) & 1) ? 255 : 0;
      int blue = (((u >> 2) ^ (v >> 2)) & 1) ? 255 : 0;
      r->pixels[v * size + u] = red << 16 | green << 8 | blue;
    }
  return r;
}

const std::vector<Corner> kSquare = {{4, 4, 10}, {12, 4, 10}, {12, 12, 10}, {4, 12, 10}};

std::vector<std::pair<int, int>> squarePos(int u0, int v0, int extent) {
  return {{u0, v0}, {u0 + extent, v0}, {u0 + extent, v0 + extent}, {u0, v0 + extent}};
}

class Texture3dTest : public Face3dTest {
 protected:
  midmapDef *map = nullptr;
  void TearDown() override {
    freeMidmap(map);
    Face3dTest::TearDown();
  }
  void makeMap(int size, int type) {
    freeMidmap(map);
    rasterDef *src = checker(size);
    map = newMidmap(src, type);
    freeRaster(src);
  }
  face3dDef *texturedSquare(int u0, int v0, int extent) {
    face3dDef *face = makeFace(kSquare);
    setTexture(face, map, squarePos(u0, v0, extent));
    return face;
  }
  // Builds the square first: it replaces the fixture's object, which the
  // rasteriser must then be given.
  void drawTextured(void (*draw)(face3dDef *, obj3dDef *), int u0, int v0, int extent) {
    face3dDef *face = texturedSquare(u0, v0, extent);
    draw(face, object);
  }
  std::vector<int> rasterCopy() const {
    return std::vector<int>(raster->pixels, raster->pixels + raster->width * raster->height);
  }
  std::vector<unsigned char> canvasCopy() const {
    return std::vector<unsigned char>(canvas->pixels, canvas->pixels + canvas->size);
  }
};

// Upright, u runs along the rows; turned a quarter, v runs back along
// them and u down the columns.
TEST_F(Texture3dTest, TexelsMapOnePerPixelAtLevelZero) {
  const struct {
    std::vector<std::pair<int, int>> positions;
    int (*texel)(int x, int y); /* (v, u) of the pixel, as v * 64 + u */
  } rows[] = {
      {squarePos(0, 0, 8), [](int x, int y) { return (y - 4) * 64 + (x - 4); }},
      {{{0, 8}, {0, 0}, {8, 0}, {8, 8}}, [](int x, int y) { return (12 - x) * 64 + (y - 4); }},
  };
  makeMap(64, MIDMAP_RASTER);
  for (const auto &row : rows) {
    useRaster();
    face3dDef *face = makeFace(kSquare);
    setTexture(face, map, row.positions);
    draw3dFaceTextureRgb(face, object);
    for (int y = 4; y <= 12; y++)
      for (int x = 4; x <= 12; x++)
        ASSERT_EQ(rasterAt(x, y), map->rasters[0]->pixels[row.texel(x, y)]) << x << "," << y;
    EXPECT_EQ(rasterAt(3, 6), kRasterBack);
    EXPECT_EQ(depthAt(6, 6), 10 * 4096);
  }
}

// The level a drawn square used, read from its channels.
int levelShown(const rasterDef *raster) {
  std::set<int> reds, greens;
  for (int y = 4; y <= 12; y++)
    for (int x = 4; x <= 12; x++) {
      reds.insert(raster->pixels[y * raster->width + x] >> 16 & 255);
      greens.insert(raster->pixels[y * raster->width + x] >> 8 & 255);
    }
  if (reds != std::set<int>{127}) return 0;
  return greens == std::set<int>{127} ? 2 : 1;
}

TEST_F(Texture3dTest, MipLevelFollowsTheAreaRatio) {
  struct {
    int size, extent, mipmap, level;
  } cases[] = {
      {64, 8, 1, 0},   // same size: ratio 1
      {64, 16, 1, 1},  // half size: ratio 1/4
      {64, 18, 1, 2},  // ratio about 1/5
      {8, 18, 1, 1},   // only two levels: the last one
      {64, 18, 0, 0},  // mip-mapping off
  };
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.extent << " " << c.mipmap);
    makeMap(c.size, MIDMAP_RASTER);
    useRaster();
    lib3d.mipmap = c.mipmap;
    drawTextured(draw3dFaceTextureRgb, 0, 0, c.extent);
    EXPECT_EQ(levelShown(raster), c.level);
  }

  // The extents of u and v are taken apart, each over all corners
  // whichever comes first: an 8 x 8 square showing 32 x 8 or 16 x 16
  // texels (ratio 1/4) or 16 x 18 (below 1/4).
  const struct {
    const char *name;
    std::vector<std::pair<int, int>> pos;
    int level;
  } rectangles[] = {
      {"wider than high", {{0, 8}, {32, 8}, {32, 0}, {0, 0}}, 1},
      {"away from 0, the first corner at the largest v", {{8, 20}, {24, 20}, {24, 4}, {8, 4}}, 1},
      {"just below 1/4", {{8, 22}, {24, 22}, {24, 4}, {8, 4}}, 2},
  };
  makeMap(64, MIDMAP_RASTER);
  lib3d.mipmap = 1;
  for (const auto &r : rectangles) {
    SCOPED_TRACE(r.name);
    useRaster();
    face3dDef *face = makeFace(kSquare);
    setTexture(face, map, r.pos);
    draw3dFaceTextureRgb(face, object);
    EXPECT_EQ(levelShown(raster), r.level);
  }

  // At level 1 the positions address that level's own texels, one a pixel,
  // on the raster and on the canvas.
  for (int onRaster = 0; onRaster < 2; onRaster++) {
    SCOPED_TRACE(onRaster ? "raster" : "canvas");
    makeMap(64, onRaster ? MIDMAP_RASTER : MIDMAP_CANVAS);
    face3dDef *face = makeFace(kSquare);
    setTexture(face, map, {{2, 4}, {18, 4}, {18, 20}, {2, 20}});
    if (onRaster) {
      useRaster();
      draw3dFaceTextureRgb(face, object);
    } else {
      useCanvas();
      face->level = 77;
      draw3dFaceTexture(face, object);
      EXPECT_EQ(face->level, 77) << "only the flat rasterisers store a light level";
    }
    for (int y = 4; y <= 12; y++)
      for (int x = 4; x <= 12; x++) {
        const int u = x - 4 + 1, v = y - 4 + 2;
        ASSERT_EQ(onRaster ? rasterAt(x, y) : canvas->lines[y][x],
                  onRaster ? map->rasters[1]->pixels[v * 32 + u] : map->canvases[1]->lines[v][u])
            << x << "," << y;
      }
  }
}

TEST_F(Texture3dTest, DepthStepsAlongTheSpanAndTiesKeepTheEarlierFace) {
  makeMap(16, MIDMAP_RASTER);
  for (draw3dFaceFunc draw :
       {draw3dFaceTextureRgb, draw3dFaceTextureFlatRgb, draw3dFaceTexturePhongRgb, draw3dFaceTransparentTextureRgb}) {
    std::string row = slopeOverLevelFace(draw, [this](face3dDef *face) { setTexture(face, map, squarePos(0, 0, 8)); });
    EXPECT_EQ(row, ".o####ooooooo...") << draw3dFaceFuncMode(draw);
  }
}

TEST_F(Texture3dTest, PositionsBeyondTheImageRepeatIt) {
  // Whole multiples of the size, far beyond one repeat and negative, give
  // the same pixels as the positions inside the image. Every texel of
  // level 0 differs, so that no shorter period repeats it.
  const std::pair<int, int> offsets[] = {{16, 0}, {48, -32}, {-16, 80}, {-160, -48}};
  makeMap(16, MIDMAP_RASTER);
  for (int t = 0; t < 256; t++) map->rasters[0]->pixels[t] = t;
  useRaster();
  drawTextured(draw3dFaceTextureRgb, 3, 5, 8);
  for (int y = 4; y <= 12; y++)
    for (int x = 4; x <= 12; x++) ASSERT_EQ(rasterAt(x, y), (y + 1) * 16 + x - 1) << x << "," << y;
  std::vector<int> base = rasterCopy();
  for (auto o : offsets) {
    useRaster();
    fillRaster(raster, kRasterBack);
    drawTextured(draw3dFaceTextureRgb, 3 + o.first, 5 + o.second, 8);
    EXPECT_EQ(rasterCopy(), base) << o.first << "," << o.second;
  }

  // The same on the canvas, for the rasterisers that read level 0 as it is.
  typedef void (*drawFunc)(face3dDef *, obj3dDef *);
  for (drawFunc draw : {draw3dFaceTexture, draw3dFaceTransparentTexture, draw3dFaceBump}) {
    makeMap(16, MIDMAP_CANVAS);
    for (int t = 0; t < 256; t++) map->canvases[0]->lines[t / 16][t % 16] = (unsigned char)t;
    useCanvas();
    memset(canvas->pixels, kCanvasBack, canvas->size);
    drawTextured(draw, 3, 5, 8);
    if (draw == draw3dFaceTexture) {
      for (int y = 4; y <= 12; y++)
        for (int x = 4; x <= 12; x++) ASSERT_EQ(canvas->lines[y][x], (y + 1) * 16 + x - 1) << x << "," << y;
    }
    std::vector<unsigned char> first = canvasCopy();
    for (auto o : offsets) {
      memset(canvas->pixels, kCanvasBack, canvas->size);
      drawTextured(draw, 3 + o.first, 5 + o.second, 8);
      EXPECT_EQ(canvasCopy(), first) << o.first << "," << o.second;
    }
  }
}

TEST_F(Texture3dTest, CanvasTransparencyKeepsPixelsOfTheFaceColour) {
  makeMap(16, MIDMAP_CANVAS);
  canvasDef *level = map->canvases[0];
  for (int v = 0; v < 16; v++)
    for (int u = 0; u < 16; u++) level->lines[v][u] = ((u + v) & 1) ? 10 : 255;
  useCanvas();
  face3dDef *face = texturedSquare(0, 0, 8);
  face->color = 10;
  draw3dFaceTransparentTexture(face, object);
  for (int y = 4; y <= 12; y++)
    for (int x = 4; x <= 12; x++) ASSERT_EQ(canvas->lines[y][x], ((x + y) & 1) ? kCanvasBack : 255) << x << "," << y;
}

TEST_F(Texture3dTest, RasterTransparencyKeepsPixelAndDepth) {
  makeMap(16, MIDMAP_RASTER);
  rasterDef *level = map->rasters[0];
  for (int i = 0; i < 256; i++) level->pixels[i] = (((i & 15) + (i >> 4)) & 1) ? -1 : 0x00AA00;
  // The plain texture writes every texel, -1 included.
  for (bool transparent : {true, false}) {
    useRaster();
    fillRaster(raster, kRasterBack);
    drawTextured(transparent ? draw3dFaceTransparentTextureRgb : draw3dFaceTextureRgb, 0, 0, 8);
    for (int y = 4; y <= 12; y++)
      for (int x = 4; x <= 12; x++) {
        bool none = (x + y) & 1, clear = none && transparent;
        ASSERT_EQ(rasterAt(x, y), clear ? kRasterBack : none ? -1 : 0x00AA00) << x << "," << y << " " << transparent;
        ASSERT_EQ(depthAt(x, y), clear ? 1024 * 4096 : 10 * 4096);
      }
  }
}

TEST_F(Texture3dTest, CanvasPhongTextureEqualsPlainTexture) {
  makeMap(32, MIDMAP_RASTER);  // drawn on the canvas it is turned to 8 bits
  useCanvas();
  lib3d.mipmap = 1;
  drawTextured(draw3dFaceTexture, 2, 1, 13);
  std::vector<unsigned char> plain = canvasCopy();
  EXPECT_EQ(map->type, MIDMAP_CANVAS);
  memset(canvas->pixels, kCanvasBack, canvas->size);
  drawTextured(draw3dFaceTexturePhong, 2, 1, 13);
  EXPECT_EQ(canvasCopy(), plain);
  EXPECT_NE(plain[6 * kSize + 6], kCanvasBack);
}

TEST_F(Texture3dTest, FlatTextureRedithersWithTheOppositeRowPhase) {
  // Each texel of the checker, one per pixel, takes pattern byte 2 or 3 of
  // its own colour at the face's fade on even rows and 0 or 1 on odd rows;
  // every light level is drawn, as most fades of a colour share bytes. The
  // first texel, 216, lies outside the colour cube and is written as it is.
  makeMap(16, MIDMAP_CANVAS);
  canvasDef *image = map->canvases[0];
  image->lines[0][0] = COLOR_CUBE_SIZE;
  useCanvas();
  face3dDef *face = texturedSquare(0, 0, 8);
  face->light = nullptr;
  for (int ambient = 0; ambient < 256; ambient++) {
    face->ambient = ambient;
    draw3dFaceTextureFlat(face, object);
    ASSERT_EQ(face->level, ambient);
    const int fade = 50 - (ambient * 50) / 255;
    for (int y = 4; y <= 12; y++)
      for (int x = 4; x <= 12; x++) {
        const int texel = image->lines[y - 4][x - 4];
        ASSERT_EQ(canvas->lines[y][x],
                  texel < COLOR_CUBE_SIZE ? getDitherFade(texel, fade)[((y & 1) ? 0 : 2) + (x & 1)] : texel)
            << ambient << " at " << x << "," << y;
      }
  }
}

TEST_F(Texture3dTest, MissingTextureMapDrawsFlat) {
  for (int index : {0, 3, -1}) {
    SCOPED_TRACE(index);
    makeMap(16, MIDMAP_RASTER);
    face3dDef *face = texturedSquare(0, 0, 8);
    object->textures[0] = nullptr;
    face->texture = index;

    useCanvas();
    memset(canvas->pixels, kCanvasBack, canvas->size);
    draw3dFaceFlat(face, object);
    std::vector<unsigned char> flat = canvasCopy();
    for (draw3dFaceFunc draw :
         {draw3dFaceTexture, draw3dFaceTextureFlat, draw3dFaceBump, draw3dFaceTransparentTexture}) {
      memset(canvas->pixels, kCanvasBack, canvas->size);
      draw(face, object);
      EXPECT_EQ(canvasCopy(), flat);
    }

    useRaster();
    fillRaster(raster, kRasterBack);
    draw3dFaceFlatRgb(face, object);
    std::vector<int> flatRgb = rasterCopy();
    for (draw3dFaceFunc draw :
         {draw3dFaceTextureRgb, draw3dFaceTextureFlatRgb, draw3dFaceTexturePhongRgb, draw3dFaceTransparentTextureRgb}) {
      useRaster();
      fillRaster(raster, kRasterBack);
      draw(face, object);
      EXPECT_EQ(rasterCopy(), flatRgb);
    }
  }
}

TEST_F(Texture3dTest, GlossMapScalesSpecularOnlyWhenItsSizeMatches) {
  makeMap(16, MIDMAP_RASTER);
  monoRasterDef *grey = newMonoRaster(16, 16, 0);
  midmapDef *gloss = newMonoMidmap(grey);
  freeMonoRaster(grey);
  monoRasterDef *small = newMonoRaster(8, 8, 0);
  midmapDef *wrongSize = newMonoMidmap(small);
  freeMonoRaster(small);
  monoRasterDef *narrow = newMonoRaster(8, 16, 0), *low = newMonoRaster(16, 8, 0);
  midmapDef *wrongWidth = newMonoMidmap(narrow), *wrongHeight = newMonoMidmap(low);
  freeMonoRaster(narrow);
  freeMonoRaster(low);

  face3dDef *face = texturedSquare(0, 0, 8);
  // Slot 3 is empty, and a slot past the table's count holds a gloss map
  // that must not be read.
  object->textures = (midmapDef **)gRealloc(object->textures, 7 * (int)sizeof(midmapDef *));
  object->textures[1] = gloss;
  object->textures[2] = wrongSize;
  object->textures[3] = nullptr;
  object->textures[4] = wrongWidth;
  object->textures[5] = wrongHeight;
  object->textures[6] = gloss;
  object->nbTextures = 6;

  useRaster();
  draw3dFaceTextureFlatRgb(face, object);
  std::vector<int> plain = rasterCopy();

  // Not gloss maps: ones of another size, width or height, none, one past
  // the table's end, and the colour map itself.
  for (int index : {2, 4, 5, 3, 6, 0}) {
    face->glossTexture = index;
    useRaster();
    fillRaster(raster, kRasterBack);
    draw3dFaceTextureFlatRgb(face, object);
    EXPECT_EQ(rasterCopy(), plain) << index;
  }

  face->glossTexture = 1;
  useRaster();
  fillRaster(raster, kRasterBack);
  // The light is prepared for this face, not left as another face set it.
  point3dDef away = face->normal;
  away.view = {0, 0, 1};
  ComputeIlluminationRGBLoopInit(&defaultMat, &away, object);
  draw3dFaceTextureFlatRgb(face, object);
  ComputeIlluminationRGBLoopInit(&defaultMat, &face->normal, object);
  int texel = map->rasters[0]->pixels[2 * 16 + 3];
  EXPECT_EQ(rasterAt(7, 6), ComputeIlluminationRGBSLoop(&defaultMat, texel, 0));
  EXPECT_EQ(plain[6 * kSize + 7], ComputeIlluminationRGBLoop(&defaultMat, texel));
  EXPECT_NE(rasterAt(7, 6), plain[6 * kSize + 7]);
  const int glossed = rasterAt(7, 6);

  // The plain texture rasteriser shows the texel, gloss map or not.
  useRaster();
  draw3dFaceTextureRgb(face, object);
  EXPECT_EQ(rasterAt(7, 6), texel);

  // The gloss map at index 0 of the table.
  std::swap(object->textures[0], object->textures[1]);
  face->texture = 1;
  face->glossTexture = 0;
  useRaster();
  draw3dFaceTextureFlatRgb(face, object);
  EXPECT_EQ(rasterAt(7, 6), glossed);
  std::swap(object->textures[0], object->textures[1]);
  face->texture = 0;

  // Drawn at level 1 (16 texels over 8 pixels), a gloss map holding that
  // level scales the light; one said to hold level 0 alone is not read.
  for (int i = 0; i < 4; i++) face->texturePos[i] = {i == 1 || i == 2 ? 16 : 0, i >= 2 ? 16 : 0};
  lib3d.mipmap = 1;
  face->glossTexture = -1;
  useRaster();
  draw3dFaceTextureFlatRgb(face, object);
  const std::vector<int> plainAtLevel1 = rasterCopy();
  face->glossTexture = 1;
  useRaster();
  draw3dFaceTextureFlatRgb(face, object);
  EXPECT_NE(rasterCopy(), plainAtLevel1);
  const int levels = gloss->nbLevels;
  gloss->nbLevels = 1;
  useRaster();
  draw3dFaceTextureFlatRgb(face, object);
  EXPECT_EQ(rasterCopy(), plainAtLevel1);
  gloss->nbLevels = levels;

  face->glossTexture = -1;
  freeMidmap(gloss);
  freeMidmap(wrongSize);
  freeMidmap(wrongWidth);
  freeMidmap(wrongHeight);
}

TEST_F(Texture3dTest, PhongTextureGlossScalesTheSpecularLevel) {
  // A normal of length 0.9 towards the light, shininess 1: diffuse 229 and
  // specular (2 x 0.81 - 1) x 255 = 158, which a gloss of 100 makes
  // 158 x 100 / 256 = 61. A dark grey texel leaves every channel below
  // saturation.
  makeMap(16, MIDMAP_RASTER);
  fillRaster(map->rasters[0], 0x404040);
  monoRasterDef *grey = newMonoRaster(16, 16, 100);
  midmapDef *gloss = newMonoMidmap(grey);
  freeMonoRaster(grey);
  rawMaterialDef material = defaultMat;
  material.shininess = 1;
  face3dDef *face = texturedSquare(0, 0, 8);
  face->material = &material;
  face->normal.view = {0, 0, -0.9f};
  object->textures[1] = gloss;
  object->nbTextures = 2;
  face->glossTexture = 1;
  useRaster();
  draw3dFaceTexturePhongRgb(face, object);
  int d, s;
  ComputeIlluminationCoefLoopInit(&material, &face->normal, object, &d, &s);
  ASSERT_EQ(d, 229);
  ASSERT_EQ(s, 158);
  EXPECT_EQ(rasterAt(7, 6), ComputeIlluminationCoefLoop(&material, 0x404040, 229, 61));
  EXPECT_NE(rasterAt(7, 6), ComputeIlluminationCoefLoop(&material, 0x404040, 229, 158));
  EXPECT_NE(rasterAt(7, 6), ComputeIlluminationCoefLoop(&material, 0x404040, 458, 61));
  face->glossTexture = -1;
  freeMidmap(gloss);
}

TEST_F(Texture3dTest, TexturedSpansSkipRowsWithEqualEnds) {
  // Span rule B on a triangle whose rows narrow from 5 pixels to 1: the
  // two-pixel row is drawn, the one-pixel row is not.
  const std::vector<std::string> ruleB = maskOf(16, {{2, 2, 6}, {3, 2, 5}, {4, 2, 4}, {5, 2, 3}});
  for (int onRaster = 0; onRaster < 2; onRaster++) {
    makeMap(16, onRaster ? MIDMAP_RASTER : MIDMAP_CANVAS);
    const std::vector<draw3dFaceFunc> draws =
        onRaster ? std::vector<draw3dFaceFunc>{draw3dFaceTextureRgb, draw3dFaceTextureFlatRgb,
                                               draw3dFaceTexturePhongRgb, draw3dFaceTransparentTextureRgb}
                 : std::vector<draw3dFaceFunc>{draw3dFaceTexture, draw3dFaceTextureFlat, draw3dFaceTexturePhong,
                                               draw3dFaceTransparentTexture, draw3dFaceBump};
    for (draw3dFaceFunc draw : draws) {
      SCOPED_TRACE(draw3dFaceFuncMode(draw));
      face3dDef *face = makeFace({{2, 2, 10}, {6, 2, 10}, {2, 6, 10}});
      setTexture(face, map, {{0, 0}, {4, 0}, {0, 4}});
      face->color = 2;  // no texel is transparent
      if (onRaster) {
        useRaster();
        fillRaster(raster, kRasterBack);
        draw(face, object);
        EXPECT_EQ(rasterMask(), ruleB);
      } else {
        useCanvas();
        memset(canvas->pixels, kCanvasBack, canvas->size);
        draw(face, object);
        EXPECT_EQ(canvasMask(), ruleB);
      }
    }
  }
}

TEST_F(Texture3dTest, PhongTextureLowersNormalIndicesPastTheEnd) {
  makeMap(16, MIDMAP_RASTER);
  face3dDef *face = texturedSquare(0, 0, 8);
  object->nbNormals = 2;
  object->normals = (point3dDef *)gMalloc(2 * (int)sizeof(point3dDef));
  memset(object->normals, 0, 2 * sizeof(point3dDef));
  object->normals[0].view = object->normals[1].view = {0, 0, -1};
  face->normals = (int *)gMalloc(4 * (int)sizeof(int));
  // Indices at and past the count are lowered to the last normal, and one
  // below 0 is raised to the first.
  int indices[4] = {0, 2, 7, -3};
  memcpy(face->normals, indices, sizeof indices);
  useRaster();
  draw3dFaceTexturePhongRgb(face, object);
  EXPECT_EQ(std::vector<int>(face->normals, face->normals + 4), (std::vector<int>{0, 1, 1, 0}));
  int d, s;
  ComputeIlluminationCoefLoopInit(&defaultMat, &object->normals[0], object, &d, &s);
  int texel = map->rasters[0]->pixels[1 * 16 + 2];
  EXPECT_EQ(rasterAt(6, 5), ComputeIlluminationCoefLoop(&defaultMat, texel, d, s));

  // The object's only normal faces away from the light: corners naming it
  // are unlit; a face without normal indices is lit by its own normal.
  object->nbNormals = 1;
  object->normals[0].view = {0, 0, 1};
  memset(face->normals, 0, 4 * sizeof(int));
  int unlit = ComputeIlluminationCoefLoop(&defaultMat, texel, 0, 0);
  ASSERT_NE(unlit, rasterAt(6, 5));
  useRaster();
  draw3dFaceTexturePhongRgb(face, object);
  EXPECT_EQ(rasterAt(6, 5), unlit);
  gFree(face->normals);
  face->normals = nullptr;
  useRaster();
  draw3dFaceTexturePhongRgb(face, object);
  EXPECT_EQ(rasterAt(6, 5), ComputeIlluminationCoefLoop(&defaultMat, texel, d, s));
}

// Corners on the left facing the light and on the right facing away: the
// light coefficients fall along each row by an eighth of the left's a
// pixel.
TEST_F(Texture3dTest, PhongTextureLightFallsAlongTheSpanBetweenItsCorners) {
  makeMap(16, MIDMAP_RASTER);
  fillRaster(map->rasters[0], 0x404040);
  face3dDef *face = texturedSquare(0, 0, 8);
  object->nbNormals = 2;
  object->normals = (point3dDef *)gMalloc(2 * (int)sizeof(point3dDef));
  memset(object->normals, 0, 2 * sizeof(point3dDef));
  object->normals[0].view = {0, 0, -1};
  object->normals[1].view = {0, 0, 1};
  face->normals = (int *)gMalloc(4 * (int)sizeof(int));
  int indices[4] = {0, 1, 1, 0}; /* the corners (4, 4), (12, 4), (12, 12), (4, 12) */
  memcpy(face->normals, indices, sizeof indices);
  int d, s;
  ComputeIlluminationCoefLoopInit(&defaultMat, &object->normals[0], object, &d, &s);
  ASSERT_GT(d, 0);
  useRaster();
  draw3dFaceTexturePhongRgb(face, object);
  for (int x = 4; x <= 12; x++)
    EXPECT_EQ(rasterAt(x, 6), ComputeIlluminationCoefLoop(&defaultMat, 0x404040, d * (12 - x) / 8, s * (12 - x) / 8))
        << x;
}

TEST_F(Texture3dTest, FlatBumpTexelsTakeTheFaceShade) {
  makeMap(16, MIDMAP_CANVAS);
  memset(map->canvases[0]->pixels, 77, map->canvases[0]->size);
  midmapToBumpmap(map);  // uniform image: every gradient 0
  useCanvas();
  face3dDef *face = texturedSquare(0, 0, 8);
  light.position.view = {0, 0, -1};
  face->color = 180;
  draw3dFaceBump(face, object);
  // Level 180 + 70 = 250: fade 1, first pattern byte, no dither.
  unsigned char shade = getDitherFade(180, 1)[0];
  for (int y = 4; y <= 12; y++)
    for (int x = 4; x <= 12; x++) ASSERT_EQ(canvas->lines[y][x], shade) << x << "," << y;
  // The shades are kept in the scratch canvas of 16 x 16, indexed by texel.
  ASSERT_NE(lib3d.tmpCanvas, nullptr);
  ASSERT_EQ(lib3d.tmpCanvas->size, 256);
  EXPECT_EQ(lib3d.tmpCanvas->pixels[0], shade);
  // Straight on, a tilt either way along either direction shades alike,
  // and a larger tilt darker; a four-bit gradient reads 8 to 15 as -8 to
  // -1, and -8 as -7.
  const unsigned char *byTexel = lib3d.tmpCanvas->pixels;
  for (int g = 1; g <= 7; g++) {
    EXPECT_EQ(byTexel[g << 4], byTexel[(16 - g) << 4]) << g;
    EXPECT_EQ(byTexel[g], byTexel[16 - g]) << g;
    EXPECT_EQ(byTexel[g << 4 | g], byTexel[(16 - g) << 4 | (16 - g)]) << g;
  }
  EXPECT_NE(byTexel[0x10], byTexel[0x20]);
  EXPECT_NE(byTexel[0x01], byTexel[0x02]);
  EXPECT_EQ(byTexel[0x80], byTexel[0x90]);
  EXPECT_EQ(byTexel[0x08], byTexel[0x09]);

  // Gradients tilt the normal away from the light: darker shades appear.
  for (int i = 0; i < 256; i++) map->canvases[0]->pixels[i] = (unsigned char)(i & 0x77);
  memset(canvas->pixels, kCanvasBack, canvas->size);
  draw3dFaceBump(face, object);
  std::set<int> shades;
  for (int y = 4; y <= 12; y++)
    for (int x = 4; x <= 12; x++) shades.insert(canvas->lines[y][x]);
  EXPECT_GT(shades.size(), 1u);
  EXPECT_TRUE(shades.count(shade));
  // Each pixel takes the shade its own texel, one a pixel, names.
  for (int y = 4; y <= 12; y++)
    for (int x = 4; x <= 12; x++)
      ASSERT_EQ(canvas->lines[y][x], lib3d.tmpCanvas->pixels[map->canvases[0]->lines[y - 4][x - 4]]) << x << "," << y;

  // With the light off to the side of the face's first edge, a gradient
  // along that edge tilts the normal toward the light one way and away from
  // it the other; one across the edge tilts it alike either way. The edge
  // runs from the first corner (4, 4) to the second (12, 4), toward the
  // light; a positive row gradient tilts the normal back along it.
  light.position.view = {0.6f, 0, -0.8f};
  draw3dFaceBump(face, object);
  EXPECT_EQ(byTexel[0xF0], shade);          // -1: toward the light, lit whole
  EXPECT_NE(byTexel[0x10], byTexel[0xF0]);  // +1: away from it
  EXPECT_NE(byTexel[0x70], byTexel[0x90]);  // +7 and -7
  EXPECT_EQ(byTexel[0x01], byTexel[0x0F]);  // +1 and -1 across it
  // With the first corner given twice, the first pair apart is the same
  // edge.
  face = makeFace({{4, 4, 10}, {4, 4, 10}, {12, 4, 10}, {12, 12, 10}, {4, 12, 10}});
  setTexture(face, map, {{0, 0}, {0, 0}, {8, 0}, {8, 8}, {0, 8}});
  face->color = 180;
  draw3dFaceBump(face, object);
  EXPECT_EQ(byTexel[0xF0], shade);
  EXPECT_NE(byTexel[0x10], byTexel[0xF0]);
  // A first edge seen end-on, even at the screen's corner, runs along the
  // view: a row gradient only lengthens the normal.
  face = makeFace({{0, 0, 10}, {0, 0, 20}, {12, 12, 10}, {0, 12, 10}});
  setTexture(face, map, {{0, 0}, {0, 0}, {8, 8}, {0, 8}});
  face->color = 180;
  draw3dFaceBump(face, object);
  EXPECT_EQ(byTexel[0x30], byTexel[0x00]);
  // A first edge running down the screen turns the two gradients: the row
  // gradient tilts across the light, the column gradient toward or away.
  face = makeFace({{4, 4, 10}, {4, 12, 10}, {12, 12, 10}, {12, 4, 10}});
  setTexture(face, map, {{0, 0}, {0, 8}, {8, 8}, {8, 0}});
  face->color = 180;
  draw3dFaceBump(face, object);
  EXPECT_EQ(byTexel[0x10], byTexel[0xF0]);
  EXPECT_NE(byTexel[0x01], byTexel[0x0F]);

  // The edge's direction is its screen positions times their depths over
  // the lens: a face whose first edge runs away in depth shades alike
  // through a lens twice as long with its screen positions doubled.
  std::vector<unsigned char> tables[2];
  for (int zoom = 1; zoom <= 2; zoom++) {
    lib3d.fov = 256.0f * zoom;
    const float nearSide = 2.0f * zoom, farSide = 4.0f * zoom;
    face =
        makeFace({{nearSide, nearSide, 10}, {farSide, nearSide, 20}, {farSide, farSide, 20}, {nearSide, farSide, 10}});
    setTexture(face, map, squarePos(0, 0, 8));
    face->color = 180;
    draw3dFaceBump(face, object);
    tables[zoom - 1].assign(lib3d.tmpCanvas->pixels, lib3d.tmpCanvas->pixels + 256);
  }
  EXPECT_EQ(tables[0], tables[1]);

  // Through a short lens the screen positions weigh as much as the depths:
  // a row gradient g tilts the face normal by g times the unit direction
  // of the first edge, running down, across and away, and a column
  // gradient by g times the object's face normal crossed with it (the
  // object turned against the view here); the texel takes the shade of the
  // tilted normal under a light up and to the side.
  lib3d.fov = 8;
  light.position.view = {0.5f, 0.5f, -0.7071f};
  const Corner from = {12, 2, 10}, to = {4, 12, 20};
  face = makeFace({from, to, {12, 12, 10}});
  setTexture(face, map, {{8, 0}, {0, 8}, {8, 8}});
  face->color = 180;
  face->normal.local = {0.6f, 0, -0.8f};
  draw3dFaceBump(face, object);
  vector3d along = {(from.x * from.z - to.x * to.z) / 8, (from.y * from.z - to.y * to.z) / 8, from.z - to.z}, across;
  vectorNorm(&along);
  vectorCross(&across, &face->normal.local, &along);
  auto shadeOf = [&](vector3d normal) {
    vectorNorm(&normal);
    const vector3d &l = light.position.view;
    float lit = normal.x * l.x + normal.y * l.y + normal.z * l.z;
    int level = std::min(180 + (lit > 0 ? (int)(70 * lit) : 0), 255);
    return getDitherFade(180, std::max(0, std::min(50, 50 - level * 50 / 255)))[0];
  };
  for (int g = -7; g <= 7; g++) {
    EXPECT_EQ(byTexel[(g & 15) << 4], shadeOf({g * along.x, g * along.y, -1 + g * along.z})) << "row gradient " << g;
    EXPECT_EQ(byTexel[g & 15], shadeOf({g * across.x, g * across.y, -1 + g * across.z})) << "column gradient " << g;
  }
}

TEST_F(Texture3dTest, StorageFollowsTheTarget) {
  makeMap(16, MIDMAP_RASTER);
  useCanvas();
  drawTextured(draw3dFaceTexture, 0, 0, 8);
  EXPECT_EQ(map->type, MIDMAP_CANVAS);
  useRaster();
  drawTextured(draw3dFaceTextureRgb, 0, 0, 8);
  EXPECT_EQ(map->type, MIDMAP_RASTER);
  // A bump map is never converted: held in full colour it draws the face
  // flat. The transparent texture brings a full-colour map to 8 bits.
  useCanvas();
  memset(canvas->pixels, kCanvasBack, canvas->size);
  face3dDef *flat = texturedSquare(0, 0, 8);
  draw3dFaceFlat(flat, object);
  const std::vector<unsigned char> flatCanvas = canvasCopy();
  memset(canvas->pixels, kCanvasBack, canvas->size);
  draw3dFaceBump(flat, object);
  EXPECT_EQ(map->type, MIDMAP_RASTER);
  EXPECT_EQ(canvasCopy(), flatCanvas);
  drawTextured(draw3dFaceTransparentTexture, 0, 0, 8);
  EXPECT_EQ(map->type, MIDMAP_CANVAS);
  // A grey map cannot serve as colour levels: the face is drawn flat.
  monoRasterDef *grey = newMonoRaster(16, 16, 90);
  midmapDef *mono = newMonoMidmap(grey);
  freeMonoRaster(grey);
  face3dDef *face = texturedSquare(0, 0, 8);
  object->textures[0] = mono;
  useRaster();
  draw3dFaceTextureRgb(face, object);
  EXPECT_EQ(mono->type, MIDMAP_MONO);
  EXPECT_EQ(rasterAt(6, 6), ComputeIllumination(&defaultMat, &face->normal, object));
  freeMidmap(mono);
}

}  // namespace
