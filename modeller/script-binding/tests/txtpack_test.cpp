// Texture packing: shelf placement of images into one atlas, the faces'
// texture positions moved into it, the texture table renumbered, and gloss
// maps packed as grey images beside their colour images.
#include <gtest/gtest.h>

#include "3dtxtgrp.h"
#include "txtgen_fixture.h"

// An item is an image with its size; texturePackPlace fills in its place and the atlas size. The
// expected numbers show a gap of 2 texels right of and below an image, with none under the last
// row: two 10 x 10 images stacked give width 10 + 2 = 12 and height 10 + 2 + 10 = 22.
TEST(TexturePlacement, ShelvesFollowTheSquareRootWidthLimit) {
  struct Case {
    const char *what;
    std::vector<std::pair<int, int>> sizes;   // width, height in colour-index order
    std::vector<std::pair<int, int>> places;  // x, y in the same order
    int width, height;
  } cases[] = {
      {"two 10 x 10 images go in two rows", {{10, 10}, {10, 10}}, {{0, 0}, {0, 12}}, 12, 22},
      {"the limit is raised to the widest image", {{30, 40}, {20, 30}, {20, 20}}, {{0, 0}, {0, 42}, {0, 74}}, 32, 94},
      {"four images make two rows of two",
       {{10, 10}, {10, 8}, {10, 6}, {10, 4}},
       {{0, 0}, {12, 0}, {0, 12}, {12, 12}},
       24,
       18},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<texturePackItemDef> items;
    for (size_t i = 0; i < c.sizes.size(); i++)
      items.push_back({(int)i, -1, -1, c.sizes[i].first, c.sizes[i].second, 0, 0});
    int w, h;
    texturePackPlace(items.data(), (int)items.size(), &w, &h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    for (size_t i = 0; i < items.size(); i++) {
      // The items must come back in colour-index order, whatever order they were placed in, or the
      // expected places would be compared with the wrong image.
      EXPECT_EQ(items[i].color, (int)i);
      EXPECT_EQ(items[i].x, c.places[i].first) << i;
      EXPECT_EQ(items[i].y, c.places[i].second) << i;
    }
  }
}

// A mesh of n separate unit squares side by side.
static obj3dDef *squares(int n) {
  std::vector<vector3d> p;
  std::vector<std::vector<int>> f;
  for (int i = 0; i < n; i++) {
    float x = (float)i * 2;
    p.insert(p.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}});
    f.push_back({4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3});
  }
  return meshOf(p, f);
}

// Gives the face a colour image of one colour (and a grey gloss image).
static void giveImage(obj3dDef *o, int face, int size, int color, int gloss) {
  rasterDef *image = newRaster(size, size, color);
  midmapDef *maps[2] = {newMidmap(image, MIDMAP_RASTER), NULL};
  freeRaster(image);
  if (gloss >= 0) {
    monoRasterDef *g = newMonoRaster(size, size, gloss);
    maps[1] = newMonoMidmap(g);
    freeMonoRaster(g);
  }
  int add = maps[1] ? 2 : 1;
  o->textures = (midmapDef **)gRealloc(o->textures, (int)sizeof(midmapDef *) * (o->nbTextures + add));
  face3dDef *f = &o->faces[face];
  // Both indices are taken before nbTextures grows, so they match the order in which the maps are
  // appended below: colour first, gloss right after it.
  f->texture = o->nbTextures;
  f->glossTexture = maps[1] ? o->nbTextures + 1 : -1;
  o->textures[o->nbTextures++] = maps[0];
  if (maps[1]) o->textures[o->nbTextures++] = maps[1];
  f->texturePos = (texturePosDef *)gMalloc((int)sizeof(texturePosDef) * f->nbPoints);
  // The positions are the image's corner texels: for size 10, (0, 0), (9, 0), (9, 9) and (0, 9)
  // for vertices 0 to 3.
  for (int i = 0; i < f->nbPoints; i++) f->texturePos[i] = {i == 1 || i == 2 ? size - 1 : 0, i >= 2 ? size - 1 : 0};
}

// Reads the full-size level, row by row. A mono map gives its grey level, a colour map its packed
// RGB value.
static int atlasPixel(const obj3dDef *o, int index, int x, int y) {
  const midmapDef *m = o->textures[index];
  if (m->type == MIDMAP_MONO) return m->monoRasters[0]->levels[y * m->width + x];
  return m->rasters[0]->pixels[y * m->width + x];
}

TEST(TexturePacking, AllTexturesShareOneAtlasAndGlossGoesToAGreyAtlasBesideIt) {
  obj3dDef *o = squares(2);
  giveImage(o, 0, 10, 0xFF0000, 200);
  giveImage(o, 1, 10, 0x00FF00, 100);
  // Four textures go in, a colour and a gloss image for each face, and two atlases come out.
  obj3dGroupAllTextures(o, 1);
  ASSERT_EQ(o->nbTextures, 2);
  EXPECT_EQ(o->textures[0]->type, MIDMAP_RASTER);
  EXPECT_EQ(o->textures[1]->type, MIDMAP_MONO);
  EXPECT_EQ(o->textures[0]->width, 12);
  EXPECT_EQ(o->textures[0]->height, 22);
  for (int f = 0; f < 2; f++) {
    EXPECT_EQ(o->faces[f].texture, 0);
    EXPECT_EQ(o->faces[f].glossTexture, 1);
  }
  // the second face's image lies 12 rows down, its gloss at the same place
  EXPECT_EQ(o->faces[1].texturePos[0].v, 12);
  // The last row of a 10-texel image placed at 12 is 12 + 9 = 21.
  EXPECT_EQ(o->faces[1].texturePos[2].v, 21);
  EXPECT_EQ(atlasPixel(o, 0, 5, 5), 0xFF0000);
  EXPECT_EQ(atlasPixel(o, 0, 5, 15), 0x00FF00);
  // Rows 0 to 9 hold the first image and 12 to 21 the second, so row 11 lies in the gap.
  EXPECT_EQ(atlasPixel(o, 0, 5, 11), 0) << "the gap stays black";
  EXPECT_EQ(atlasPixel(o, 1, 5, 5), 200);
  EXPECT_EQ(atlasPixel(o, 1, 5, 15), 100);
  freeMeshAndTextures(o);
}

TEST(TexturePacking, OneMaterialsFacesShareIndexZeroAndTheOthersKeepTheirImages) {
  obj3dDef *o = squares(3);
  // The two materials are never filled in: only their addresses matter here, to tell the faces
  // apart.
  rawMaterialDef a, b;
  for (int f = 0; f < 3; f++) {
    giveImage(o, f, 4, 0x010101 * (f + 1), -1);
    o->faces[f].material = f == 1 ? &b : &a;
  }
  midmapDef *kept = o->textures[1];
  obj3dGroupMatTextures(o, 1, &a);
  // The images of faces 0 and 2 become one atlas at index 0, and the image of face 1 follows it as
  // the same midmap, not a copy.
  ASSERT_EQ(o->nbTextures, 2);
  EXPECT_EQ(o->faces[0].texture, 0);
  EXPECT_EQ(o->faces[2].texture, 0);
  EXPECT_EQ(o->faces[1].texture, 1);
  EXPECT_EQ(o->textures[1], kept);
  EXPECT_EQ(o->faces[1].texturePos[2].u, 3) << "an unpacked face keeps its positions";
  freeMeshAndTextures(o);
}
