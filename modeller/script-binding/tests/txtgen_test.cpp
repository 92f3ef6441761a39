// Procedural textures: the built-in generators and the Perlin colour
// changes, the palette blend, and the sampling of faces into images with
// their texture positions.
#include <gtest/gtest.h>

#include <math.h>

#include "3dtxtgen.h"
#include "txtgen_fixture.h"
#include "txtnoise.h"
#include "zoom.h"

static const vector3d up = {0, 0, 1};

static textureSampleDef sample(textureGenFunc gen, valueStructDef *params, point3d at) {
  textureSampleDef out;
  memset(&out, 0xAB, sizeof out);
  gen(&at, &up, params, &out);
  return out;
}

// A copy of the record's list (with its colour tables) where value index
// holds the float f.
static valueStructDef *paramsWith(const textureGenDispDef *record, std::initializer_list<std::pair<int, float>> set) {
  valueStructDef *list = valueStructDup(record->params);
  for (auto [index, f] : set) list->values[index].floatValue = f;
  return list;
}

TEST(BuiltInGenerators, FollowTheirFormulasWithAndWithoutNoise) {
  textureGenDispDef *wood = newWoodTextureGen(), *marble = newMarbleTextureGen(), *brick = newBrickTextureGen();
  EXPECT_STREQ(wood->name, "Wood Texture");
  EXPECT_STREQ(marble->params->name, "Marble");
  EXPECT_EQ(brick->params->count, 6);
  // wood without noise on the axis through the centre: e = 0, the first colour
  // (whichever the axis), and half a unit off it e = 128 x the density; a
  // grey ramp (entry i grey i) shows which entries a colour blends
  valueStructDef *w = paramsWith(wood, {{3, 0.0f}});
  EXPECT_EQ(w->values[0].colorTable[0], 0xC79600);
  int *ramp = w->values[0].colorTable;
  for (int i = 0; i < 256; i++) ramp[i] = i * 0x010101;
  struct {
    int axis;
    float density;
    vector3d centre;
    point3d at;
    int entry;
  } woods[] = {
      {0, 1, {0, 0, 0}, {0.7f, 0, 0}, 0},      {1, 1, {0, 0, 0}, {0, 0.7f, 0}, 0},
      {2, 1, {0, 0, 0}, {0, 0, 0.7f}, 0},      {0, 1, {0, 0, 0}, {0.7f, 0.5f, 0}, 128},
      {1, 1, {0, 0, 0}, {0.5f, 0.7f, 0}, 128}, {2, 1, {0, 0, 0}, {0, 0.5f, 0.7f}, 128},
      {0, 0.5f, {1, 2, 3}, {5, 2, 3}, 0},      {1, 0.5f, {1, 2, 3}, {1, 9, 3.5f}, 64},
      {2, 0.5f, {1, 2, 3}, {1.5f, 2, -7}, 64},
  };
  for (auto &c : woods) {
    w->values[5].intValue = c.axis;
    w->values[1].floatValue = c.density;
    w->values[4].vector = c.centre;
    EXPECT_EQ(sample(genTextureWood, w, c.at).color, ramp[c.entry]) << "axis " << c.axis << ", density " << c.density;
  }
  // with noise (frequency 3, amplitude 50): e = |T(point, 3) x 50 + r|, on
  // the axis through the centre (1, 2, 3) and half a unit off it
  w->values[2].floatValue = 3;
  w->values[3].floatValue = 50;
  w->values[5].intValue = 0;
  for (float off : {0.0f, 0.5f}) {
    const point3d at = {0.7f, 2 + off, 3};
    const float e = fabsf(txtTurbulence(&at, 3) * 50 + 0.5f * 256 * off);
    EXPECT_NE(e, 0.5f * 256 * off) << "the noise is heard";
    EXPECT_EQ(sample(genTextureWood, w, at).color, paletteBlend(ramp, e)) << off;
  }
  // marble without noise, density 1, |x| = 0.5: e = 128 exactly, entry 128;
  // with noise (frequency 3, amplitude 50) e = |T(point, 3) x 50 + 128|
  valueStructDef *m = paramsWith(marble, {{3, 0.0f}});
  const point3d veined = {-0.5f, 0.3f, 0.2f};
  EXPECT_EQ(m->values[0].colorTable[128], 0x3F007F);
  for (int i = 0; i < 256; i++) m->values[0].colorTable[i] = i * 0x010101;
  EXPECT_EQ(sample(genTextureMarble, m, veined).color, 0x808080);
  m->values[2].floatValue = 3;
  m->values[3].floatValue = 50;
  EXPECT_EQ(sample(genTextureMarble, m, veined).color,
            paletteBlend(m->values[0].colorTable, fabsf(txtTurbulence(&veined, 3) * 50 + 128)));
  // brick without noise: a remainder up to the brick size is brick, one
  // above it is mortar, on each axis (sizes 1, 0.5, 1/3; mortar 0.1); a
  // brick takes the palette's entry |T(corner, 1) x 128 + 128|, the corner
  // being the whole periods below the point, truncated: points on both sides
  // of 0 share the corner 0, where the noise is silent (entry 128)
  valueStructDef *b = paramsWith(brick, {{2, 0.0f}});
  int *brickRamp = b->values[0].colorTable;
  for (int i = 0; i < 256; i++) brickRamp[i] = i * 0x010101;
  auto brickColour = [&](point3d corner, const point3d *at) {
    return perlinPerturbColor(brickRamp[(int)fabsf(txtTurbulence(&corner, 1) * 128 + 128) & 255], 75, at, 10);
  };
  const float px = 1.0f + 0.1f, py = 0.5f + 0.1f, pz = 1.0f / 3.0f + 0.1f;  // the periods
  struct {
    point3d at;
    bool mortar;
    point3d corner;
  } bricks[] = {
      {{1.0f, 0.25f, 0.1f}, false, {0, 0, 0}},    {{0.95f, 0.25f, 0.1f}, false, {0, 0, 0}},
      {{1.05f, 0.25f, 0.1f}, true, {0, 0, 0}},    {{-0.5f, 0.25f, 0.1f}, false, {0, 0, 0}},
      {{-0.05f, 0.25f, 0.1f}, true, {0, 0, 0}},   {{0.5f, 0.5f, 0.1f}, false, {0, 0, 0}},
      {{0.5f, 0.55f, 0.1f}, true, {0, 0, 0}},     {{0.5f, -0.2f, 0.1f}, false, {0, 0, 0}},
      {{0.5f, 0.25f, 0.3f}, false, {0, 0, 0}},    {{0.5f, 0.25f, 0.4f}, true, {0, 0, 0}},
      {{0, 0.25f, 0.1f}, false, {0, 0, 0}},       {{1.5f, 0.25f, 0.1f}, false, {px, 0, 0}},
      {{-1.5f, 0.25f, 0.1f}, false, {-px, 0, 0}}, {{0.5f, 0.9f, 0.1f}, false, {0, py, 0}},
      {{0.5f, 0.25f, 0.5f}, false, {0, 0, pz}},   {{0.5f, 1.15f, 0.1f}, true, {0, 0, 0}},
      {{1.5f, 0.9f, 0.5f}, false, {px, py, pz}},
  };
  for (auto &c : bricks) {
    const int expected = c.mortar ? perlinPerturbColor(0xCCCCCC, 150, &c.at, 10) : brickColour(c.corner, &c.at);
    EXPECT_EQ(sample(genTextureBrick, b, c.at).color, expected) << c.at.x << ", " << c.at.y << ", " << c.at.z;
  }
  // a brick and a mortar of no size leave no room for bricks
  b->values[3].vector.x = b->values[5].vector.x = 0;
  const point3d origin = {0, 0.25f, 0.1f};
  EXPECT_EQ(sample(genTextureBrick, b, origin).color, perlinPerturbColor(0xCCCCCC, 150, &origin, 10));
  // with noise (frequency 1, amplitude 2) the point is displaced along x,
  // then y, then z: each point lies within a brick 1 long on one axis and
  // 1000 on the others, and is displaced past its end into the mortar
  b->values[2].floatValue = 2;
  const float within[3] = {0.60f, 0.88f, 0.83f};
  for (int k = 0; k < 3; k++) {
    float *size = &b->values[3].vector.x, *gap = &b->values[5].vector.x;
    point3d at = {500, 500, 500};
    for (int axis = 0; axis < 3; axis++) size[axis] = axis == k ? 1 : 1000, gap[axis] = 0.1f;
    (&at.x)[k] = within[k];
    EXPECT_EQ(sample(genTextureBrick, b, at).color, perlinPerturbColor(0xCCCCCC, 150, &at, 10)) << "axis " << k;
  }
  // a value missing from its place, or a palette without its table, gives 0
  for (auto [gen, list] : {std::pair{&genTextureWood, w}, {genTextureMarble, m}, {genTextureBrick, b}}) {
    for (int i = 0; i < list->count; i++) {
      const uint32_t kind = list->values[i].kind;
      list->values[i].kind = 0xFFFF;
      EXPECT_EQ(sample(gen, list, {0.3f, 0.4f, 0.5f}).color, 0) << "value " << i;
      list->values[i].kind = kind;
    }
    int *table = list->values[0].colorTable;
    list->values[0].colorTable = NULL;
    EXPECT_EQ(sample(gen, list, {0.3f, 0.4f, 0.5f}).color, 0);
    list->values[0].colorTable = table;
  }
  // none of them makes gloss or bumps; without a list the colour is 0
  for (textureGenFunc gen : {genTextureWood, genTextureMarble, genTextureBrick}) {
    textureSampleDef s = sample(gen, w, {0.3f, 0.4f, 0.5f});
    EXPECT_EQ(s.glossFlag, 0);
    EXPECT_EQ(s.gloss, 255);
    EXPECT_EQ(s.bumpFlag, 0);
    EXPECT_EQ(s.bump, 128);
    EXPECT_EQ(s.failed, 0);
    EXPECT_EQ(sample(gen, NULL, {0.3f, 0.4f, 0.5f}).color, 0);
  }
  for (valueStructDef *l : {w, m, b}) freeValueStruct(l);
  for (textureGenDispDef *r : {wood, marble, brick}) freeTextureGenDisp(r);
}

TEST(PaletteBlend, TheEntryWeighsTheFractionSoTheColourJumpsAtWholeValues) {
  int table[256];
  for (int i = 0; i < 256; i++) table[i] = 0;
  table[0] = 0x123456;
  table[10] = 0xFF00FF;
  struct Case {
    float e;
    int color;
  } cases[] = {
      {10.0f, 0xFF00FF},                         // a whole value is its entry
      {11.0f, 0x000000},                         // an odd one too, not the even entry below it
      {9.999f, 0x010001},                        // just below it, almost the entry before: the jump
      {9.001f, 0xFF00FF},                        // just above the entry before: the next one whole
      {9.25f, 0xC000C0},                         // entry 9 weighs 63, entry 10 the other 192
      {10.25f, 0x3F003F},                        // entry 10 weighs 63
      {10.5f, 0x7F007F},    {266.0f, 0xFF00FF},  // e wraps at 256
      {-10.0f, 0xFF00FF},                        // and loses its sign
      {1e30f, 0x123456},                         // a huge value, a whole multiple of 256
      {NAN, 0x123456},                           // no number, or an infinite one, is 0
      {INFINITY, 0x123456}, {-INFINITY, 0x123456},
  };
  for (const Case &c : cases) EXPECT_EQ(paletteBlend(table, c.e), c.color) << c.e;
}

TEST(PerlinColours, StayWithinTheChannelsAndAreDeterministic) {
  const point3d at = {0.31f, 1.7f, -2.2f};
  EXPECT_EQ(perlinLighterColor(0xFFFFFF, 500, &at, 4), 0xFFFFFF);
  EXPECT_EQ(perlinDarkerColor(0x000000, 500, &at, 4), 0x000000);
  int lighter = perlinLighterColor(0x808080, 60, &at, 4), darker = perlinDarkerColor(0x808080, 60, &at, 4);
  EXPECT_GT(lighter & 255, 0x80);
  EXPECT_LE(darker & 255, 0x80);
  EXPECT_EQ((lighter & 255) - 0x80, 0x80 - (darker & 255));
  EXPECT_EQ(perlinPerturbColor(0x808080, 1e20f, &at, 4) & ~0xFFFFFF, 0) << "huge amplitudes clamp";
  // amplitudes far past a channel's range take it to its end, either sign,
  // as one step past it does; none, or one that is no number, leaves the
  // colour as it was
  const struct {
    int colour;
    float amplitude;
    int lighter, darker, perturbed;
  } extremes[] = {{0x808080, 1e20f, 0xFFFFFF, 0x000000, -1},
                  {0x808080, -1e20f, 0xFFFFFF, 0x000000, -1},
                  {0x818181, NAN, 0x818181, 0x818181, 0x818181},
                  {0x818181, 0, 0x818181, 0x818181, 0x818181},
                  {0xFFFFFF, 3, 0xFFFFFF, 0xFEFEFE, -1}};  // one step: 256 is held at 255
  for (const auto &e : extremes) {
    EXPECT_EQ(perlinLighterColor(e.colour, e.amplitude, &at, 4), e.lighter) << e.amplitude;
    EXPECT_EQ(perlinDarkerColor(e.colour, e.amplitude, &at, 4), e.darker) << e.amplitude;
    if (e.perturbed >= 0) {
      EXPECT_EQ(perlinPerturbColor(e.colour, e.amplitude, &at, 4), e.perturbed) << e.amplitude;
    }
  }
  EXPECT_EQ(txtTurbulence(&at, 8), txtTurbulence(&at, 8));
  EXPECT_NE(txtNoise3(&at), 0.0f);
  const point3d whole = {3, -2, 7};
  EXPECT_EQ(txtNoise3(&whole), 0.0f);
}

// Each channel falls by its own turbulence times the amplitude, truncated and
// held to 0..255; red reads the point as (x, y, z), green as (z, x, y) and
// blue as (y, z, x), which here give 0.456, 0.117 and 0.181.
TEST(PerlinColours, PerturbingLowersEachChannelByItsOwnTurbulence) {
  const point3d at = {0.31f, 1.7f, -2.2f};
  const struct {
    int colour;
    float amplitude;
    int perturbed;
  } cases[] = {
      {0x604020, 60, 0x453a16},     // 0x60 - 27, 0x40 - 6, 0x20 - 10
      {0x604020, -60, 0x7b462a},    // 0x60 + 27, 0x40 + 6, 0x20 + 10
      {0xFF00FF, 5000, 0x000000},   // held at 0
      {0x00FF00, -5000, 0xFFFFFF},  // held at 255
  };
  for (const auto &c : cases)
    EXPECT_EQ(perlinPerturbColor(c.colour, c.amplitude, &at, 4), c.perturbed)
        << std::hex << c.colour << " " << std::dec << c.amplitude;
}

// A generator giving the sample's x as red and gloss when asked.
static void probe(const point3d *p, const vector3d *, valueStructDef *params, textureSampleDef *out) {
  out->color = (int)fminf(255, fmaxf(0, p->x * 10)) << 16;
  out->glossFlag = params != NULL;
  out->gloss = 77;
  out->bumpFlag = 0;
  out->bump = 128;
  out->failed = 0;
}

static int calls = 0;
static void failing(const point3d *, const vector3d *, valueStructDef *, textureSampleDef *out) {
  memset(out, 0, sizeof *out);
  out->failed = ++calls > 5;
}

TEST(FaceTexturing, SamplesTheFacePlaneAtTheDensityAndSetsPositionsAndIndices) {
  obj3dDef *o = meshOf({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2, 3}, {4, 4, 4}});
  valueStructDef *withGloss = newValueStruct("g");
  EXPECT_EQ(genTexture3dFace(o, 0, 10, probe, withGloss), 1);
  ASSERT_EQ(o->nbTextures, 2);
  face3dDef *f = &o->faces[0];
  EXPECT_EQ(o->textures[0]->width, 21);
  EXPECT_EQ(o->textures[0]->height, 11);
  EXPECT_EQ(f->texture, 0);
  EXPECT_EQ(f->glossTexture, 1);
  EXPECT_EQ(o->textures[1]->type, MIDMAP_MONO);
  EXPECT_EQ(o->textures[1]->monoRasters[0]->levels[0], 77);
  // the longest edge runs along x: u follows x, so red grows along the rows
  EXPECT_EQ(o->textures[0]->rasters[0]->pixels[20] >> 16, 20);
  EXPECT_EQ(f->texturePos[1].u, 20);
  EXPECT_EQ(f->texturePos[2].v + f->texturePos[0].v, 10);
  // a second texturing without gloss: colour only, the old positions freed
  EXPECT_EQ(genTexture3dFace(o, 0, 10, probe, NULL), 1);
  EXPECT_EQ(f->texture, 2);
  EXPECT_EQ(f->glossTexture, -1);
  EXPECT_EQ(o->nbTextures, 3);
  // untouched: coinciding vertices, bad indices, bad densities, huge images
  struct Case {
    int face;
    float density;
  } untouched[] = {{1, 10}, {2, 10}, {-1, 10}, {0, 0}, {0, -3}, {0, NAN}, {0, INFINITY}, {0, 5000}};
  for (const Case &c : untouched) {
    EXPECT_EQ(genTexture3dFace(o, c.face, c.density, probe, NULL), 1);
    EXPECT_EQ(o->nbTextures, 3) << c.face << " " << c.density;
  }
  // a generator that fails leaves the face as it was
  EXPECT_EQ(genTexture3dFace(o, 0, 10, failing, NULL), 0);
  EXPECT_EQ(o->nbTextures, 3);
  EXPECT_EQ(f->texture, 2);
  freeValueStruct(withGloss);
  freeMeshAndTextures(o);

  // The image's side limit of 4096 texels, along and across the longest
  // edge: a thin face 2 long, and a face of unit edges 1 wide and 2 high
  // (its first edge, along x, is the longest).
  obj3dDef *sides = meshOf({{0, 0, 0},
                            {2, 0, 0},
                            {2, 0.001f, 0},
                            {0, 0.001f, 0},
                            {0, 0, 0},
                            {1, 0, 0},
                            {1, 1, 0},
                            {1, 2, 0},
                            {0, 2, 0},
                            {0, 1, 0}},
                           {{0, 1, 2, 3}, {4, 5, 6, 7, 8, 9}});
  struct {
    int face;
    float density;
    int made;
  } limits[] = {
      {0, 2048, 0},     // 4096 along
      {0, 2047.5f, 1},  // 4095 along: an image 4096 wide
      {1, 2048, 0},     // 4096 across, 2048 along
  };
  for (auto c : limits) {
    const int before = sides->nbTextures;
    EXPECT_EQ(genTexture3dFace(sides, c.face, c.density, probe, NULL), 1);
    EXPECT_EQ(sides->nbTextures - before, c.made) << c.face << " " << c.density;
  }
  EXPECT_EQ(sides->textures[0]->width, 4096);
  // a face holding positions without a colour index gets new ones
  face3dDef *unindexed = &sides->faces[0];
  unindexed->texture = -1;
  EXPECT_EQ(genTexture3dFace(sides, 0, 1, probe, NULL), 1);
  EXPECT_EQ(unindexed->texturePos[1].u, 2);
  freeMeshAndTextures(sides);
}

TEST(FaceTexturing, AWholeObjectEndsWithOneAtlasAndTheSampleIsAbout100Wide) {
  obj3dDef *o = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 1}, {0, 0, 1}},
                       {{0, 1, 2, 3}, {0, 5, 4, 1}, {2, 2, 2}});
  o->faces[2].texture = 7;  // an index into a table the texturing empties
  textureGenDispDef *marble = newMarbleTextureGen();
  EXPECT_EQ(genTexture3dObj(o, 10, genTextureMarble, marble->params), 1);
  ASSERT_EQ(o->nbTextures, 1);
  EXPECT_EQ(o->faces[0].texture, 0);
  EXPECT_EQ(o->faces[1].texture, 0);
  EXPECT_EQ(o->faces[2].texture, -1) << "a face left untextured keeps no stale index";
  EXPECT_EQ(o->faces[0].drawFunc, o->faces[1].drawFunc);
  EXPECT_NE(o->textures[0]->rasters[0]->pixels[0], 0) << "the palette's table was built before sampling";
  for (float density : {1.0f, 10.0f, 37.0f}) {
    rasterDef *r = genTexture3dSample(density, genTextureMarble, marble->params);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->width, 101, 1);
    EXPECT_NEAR(r->height, 101, 1);
    freeRaster(r);
  }
  EXPECT_EQ(genTexture3dSample(0, genTextureMarble, marble->params), nullptr);
  // a material's preview is the whole sample at density 10 in 50 x 50
  rasterDef *sample = genTexture3dSample(10, genTextureMarble, marble->params), *preview = materialPreview(marble);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->width, 50);
  EXPECT_EQ(preview->height, 50);
  rasterDef *whole = zoomRaster(sample, 50, 50);
  EXPECT_EQ(memcmp(preview->pixels, whole->pixels, sizeof(int) * 50 * 50), 0);
  freeRaster(whole);
  freeRaster(sample);
  freeRaster(preview);
  freeTextureGenDisp(marble);
  freeMeshAndTextures(o);
}
