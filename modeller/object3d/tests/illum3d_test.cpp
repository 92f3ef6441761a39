// The lighting model of the 32-bit rasterisers: levels, light scale, fog,
// fall-off, spot cones and the per-texel combinations.
#include "3dillum.h"
#include "render3d_fixture.h"

class Illum3dTest : public Renderer3dTest {
 protected:
  void SetUp() override {
    Renderer3dTest::SetUp();
    memset(&object, 0, sizeof object);
    light = *lib3dCameraLight();
    object.light = &light;
    object.fog = 1;
    setDir(object.lightDir.view, 0, 0, 1);
    setDir(normal.view, 0, 0, 1);
  }
  static void setDir(vector3d &v, float x, float y, float z) {
    v = {x, y, z};
    vectorNorm(&v);
  }
  obj3dDef object;
  light3dDef light;
  point3dDef normal = {};
};

TEST_F(Illum3dTest, WorkedExampleSaturatesTo255) {
  unsigned char r, g, b;
  ComputeIlluminationRGB(&defaultMat, &normal, &object, &r, &g, &b);
  EXPECT_EQ(diffuseLevel, 255);
  EXPECT_EQ(specularLevel, 255);
  EXPECT_EQ(lightScaleR, 65280);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(ComputeIllumination(&defaultMat, &normal, &object), 0xFFFFFF);
}

TEST_F(Illum3dTest, NormalAwayFromTheLightGivesAmbientOnly) {
  setDir(normal.view, 0, 0, -1);
  light.red = 128;
  EXPECT_EQ(ComputeIllumination(&defaultMat, &normal, &object),
            ((128 * 256 * 15) >> 16) << 16 | ((255 * 256 * 15) >> 16) << 8 | ((255 * 256 * 15) >> 16));
  EXPECT_EQ(diffuseLevel, 0);
  EXPECT_EQ(specularLevel, 0);
}

TEST_F(Illum3dTest, FogScalesTheLight) {
  struct Case {
    float fog;
    int scale;
  } cases[] = {{1, 65280}, {0.5f, 32512}, {0, 0}, {-0.5f, 0}, {2, 65025}};
  for (const Case &c : cases) {
    object.fog = c.fog;
    ComputeIlluminationRGBLoopInit(&defaultMat, &normal, &object);
    EXPECT_EQ(lightScaleR, c.scale) << c.fog;
    EXPECT_EQ(lightScaleG, c.scale) << c.fog;
    EXPECT_EQ(lightScaleB, c.scale) << c.fog;
  }
}

TEST_F(Illum3dTest, IntensityAboveOneSaturates) {
  rawMaterialDef m = defaultMat;
  m.shininess = 100;
  // An oblique light: c = 0.6; intensity 3 would give 1.8 x 255 = 459,
  // whose low byte (203) is darker than the level at intensity 1.
  setDir(object.lightDir.view, 0.8f, 0, 0.6f);
  int d1, s1, d3, s3;
  light.intensity = 1;
  ComputeIlluminationCoefLoopInit(&m, &normal, &object, &d1, &s1);
  light.intensity = 3;
  ComputeIlluminationCoefLoopInit(&m, &normal, &object, &d3, &s3);
  EXPECT_NEAR(d1, 153, 1);  // 0.6 x 255
  EXPECT_EQ(d3, 255);
  EXPECT_GE(s3, s1);
  EXPECT_LE(s3, 255);
}

TEST_F(Illum3dTest, FallOff) {
  // A light fades from its fall-off start to its end (their squares 100
  // and 400 here) when the start is 0 or more and the end more than 0.
  struct Case {
    float start, end, intensity, dist2;
    int diffuse;
  } cases[] = {{10, 20, 1, 50, 255}, {10, 20, 1, 100, 255},     {10, 20, 1, 250, 127},  {10, 20, 1, 400, 0},
               {10, 20, 1, 1000, 0}, {10, 20, 0.5f, 50, 127},   {0, 20, 1, 250, 127},   {-0.001f, 20, 1, 250, 255},
               {10, 0, 1, 250, 255}, {10, 0.001f, 1, 250, 127}, {10, 20, 0.5f, 250, 63}};
  for (const Case &c : cases) {
    light.fallOffStart = c.start;
    light.fallOffEnd = c.end;
    light.fallOffStart2 = 100;
    light.fallOffEnd2 = 400;
    light.intensity = c.intensity;
    object.lightDist2 = c.dist2;
    int d, s;
    ComputeIlluminationCoefLoopInit(&defaultMat, &normal, &object, &d, &s);
    EXPECT_EQ(d, c.diffuse) << c.start << " to " << c.end << ", intensity " << c.intensity << " at " << c.dist2;
  }
}

TEST_F(Illum3dTest, SpotCone) {
  light.spot = 1;
  light.cosInner = floatCos(10);
  light.cosOuter = floatCos(30);
  struct Case {
    int angle;  // between the spot axis and the direction to the object
    float intensity;
    int low, high;
  } cases[] = {{0, 1, 255, 255},     {5, 1, 255, 255}, {0, 0.5f, 127, 127},
               {10, 0.5f, 127, 127}, {29, 1, 17, 19},  {45, 1, 0, 0}};
  for (const Case &c : cases) {
    light.intensity = c.intensity;
    // The light is along +z from the object; the axis points back at the
    // object, turned by the angle.
    light.direction.view = {floatSin(c.angle), 0, -floatCos(c.angle)};
    int d, s;
    ComputeIlluminationCoefLoopInit(&defaultMat, &normal, &object, &d, &s);
    EXPECT_GE(d, c.low) << c.angle;
    EXPECT_LE(d, c.high) << c.angle;
  }
  // Outside the cone the light colour still scales the ambient term.
  EXPECT_EQ(ComputeIllumination(&defaultMat, &normal, &object), 0x0E0E0E);
}

TEST_F(Illum3dTest, ShininessShapesTheHighlight) {
  // p = L.z (2 m N.z - L.z); Schlick: p / (p + n - p n), none for p <= 0.
  // N = z, L at 60 degrees: c = 0.5, p = 0.5 (1 - 0.5) = 0.25. N at 30
  // degrees: c = cos 30, p = 0.5 (2 cos 30 cos 30 - 0.5) = 0.5. N = x, L
  // (0.8, 0, 0.6): c = 0.8, p = 0.6 (0 - 0.6) = -0.36.
  const struct {
    int normalAngle, lightAngle, n;
    float p;
  } cases[] = {{0, 60, 1, 0.25f}, {0, 60, 4, 0.25f}, {0, 60, 100, 0.25f}, {30, 60, 4, 0.5f}, {90, 53, 0, -0.36f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.normalAngle) + ", " + std::to_string(c.n));
    setDir(normal.view, floatSin(c.normalAngle), 0, floatCos(c.normalAngle));
    if (c.lightAngle == 53)
      setDir(object.lightDir.view, 0.8f, 0, 0.6f);
    else
      setDir(object.lightDir.view, floatSin(c.lightAngle), 0, floatCos(c.lightAngle));
    rawMaterialDef m = defaultMat;
    m.shininess = (unsigned char)c.n;
    int d, s;
    ComputeIlluminationCoefLoopInit(&m, &normal, &object, &d, &s);
    float p = c.p;
    EXPECT_NEAR(s, p > 0 ? (int)(p / (p + c.n - p * c.n) * 255.0f) : 0, 1);
  }
}

TEST_F(Illum3dTest, LoopFunctionsCombineTexelAndLevels) {
  rawMaterialDef m = defaultMat;
  m.specularColor[0] = m.specularColor[1] = m.specularColor[2] = 100;
  object.fog = 0.5f;  // light scale 32512
  setDir(object.lightDir.view, 0.8f, 0, 0.6f);
  ComputeIlluminationRGBLoopInit(&m, &normal, &object);
  int d = diffuseLevel, s = specularLevel;
  auto channel = [](int scale, int a, int term) {
    int c = (scale * (a + (term >> 8))) >> 16;
    return c > 255 ? 255 : c;
  };
  int texel = 0x20A0FF;
  int expect = channel(32512, 15, 0x20 * d + 100 * s) << 16 | channel(32512, 15, 0xA0 * d + 100 * s) << 8 |
               channel(32512, 15, 0xFF * d + 100 * s);
  EXPECT_EQ(ComputeIlluminationRGBLoop(&m, texel), expect);
  EXPECT_EQ(ComputeIlluminationCoefLoop(&m, texel, d, s), expect);
  // Gloss 128 halves the specular term (k x level first, then x colour >> 8).
  int ks = 128 * s;
  int glossy = channel(32512, 15, 0x20 * d + ((ks * 100) >> 8)) << 16 |
               channel(32512, 15, 0xA0 * d + ((ks * 100) >> 8)) << 8 | channel(32512, 15, 0xFF * d + ((ks * 100) >> 8));
  EXPECT_EQ(ComputeIlluminationRGBSLoop(&m, texel, 128), glossy);
}

TEST_F(Illum3dTest, CartoonBands) {
  rawMaterialDef m = defaultMat;
  m.specularColor[0] = 200;
  m.ambientColor[0] = 40;
  ComputeIlluminationRGBLoopInit(&m, &normal, &object);  // light scale 65280
  int colour = 0x804020;
  // Specular 255 wins whatever the diffuse level.
  for (int d : {0, 254, 255})
    EXPECT_EQ(ComputeIlluminationCoefCartoonLoop(&m, colour, d, 255) >> 16, (255 * 65280u * 200) >> 24);
  // Diffuse below 255: the ambient band.
  EXPECT_EQ(ComputeIlluminationCoefCartoonLoop(&m, colour, 254, 0) >> 16, (40 * 65280) >> 16);
  // Full diffuse: the given colour.
  EXPECT_EQ(ComputeIlluminationCoefCartoonLoop(&m, colour, 255, 0), (int)((255 * 65280u * 0x80) >> 24) << 16 |
                                                                        (int)((255 * 65280u * 0x40) >> 24) << 8 |
                                                                        (int)((255 * 65280u * 0x20) >> 24));
}

TEST_F(Illum3dTest, UnlitObjectUsesWhiteLight) {
  object.light = nullptr;
  EXPECT_EQ(ComputeIllumination(&defaultMat, &normal, &object), 0xFFFFFF);
}
