/*
 * Checks the noise tables, then the functions that draw on them: lattice noise, its sum over
 * octaves, and the bias and gain curves. The first test builds the tables by hand between two
 * stretches of the shared random sequence. The later ones go straight to the functions and compare
 * them with one another or with known fixed points.
 */
#include "perlin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "util.h"

TEST(Perlin, TablesArePermutationsOfUnitGradientsAndLeaveZkRandAlone) {
  // The shared sequence goes on undisturbed across a table build.
  zkSrand(77);
  // Five draws are the reference. After reseeding, one draw comes before the build and four after
  // it, so a build that used up or reseeded the sequence would show at i = 1.
  std::vector<int> undisturbed;
  for (int i = 0; i < 5; i++) undisturbed.push_back(zkRand());
  zkSrand(77);
  EXPECT_EQ(zkRand(), undisturbed[0]);
  perlinInit();
  for (int i = 1; i < 5; i++) EXPECT_EQ(zkRand(), undisturbed[i]);

  std::vector<int> seen(256, 0);
  for (int i = 0; i < 256; i++) seen[perlin.permutation[i]]++;
  EXPECT_EQ(seen, std::vector<int>(256, 1));
  // 256 + 258 = 514 entries: the repeat lets an index run past 255 without being wrapped. At i =
  // 256 entry 512 must equal entry 256, itself a copy of entry 0.
  for (int i = 0; i < 258; i++) {
    EXPECT_EQ(perlin.permutation[256 + i], perlin.permutation[i]);
    const float *g = perlin.gradients[i];
    EXPECT_NEAR(g[0] * g[0] + g[1] * g[1] + g[2] * g[2], 1.0f, 1e-5f) << i;
    for (int k = 0; k < 3; k++) EXPECT_EQ(perlin.gradients[256 + i][k], g[k]);
  }
  EXPECT_EQ(perlin.initialised, 1);
}

TEST(Perlin, NoiseVanishesOnTheLatticeAndVariesSmoothlyBetween) {
  const float lattice[][3] = {{0, 0, 0}, {3, -7, 12}, {-4095, 1, 2}, {100, 200, 300}};
  for (auto &p : lattice) EXPECT_FLOAT_EQ(perlinNoise3(p), 0.0f);
  float smallest = 0, largest = 0;
  for (int i = 0; i < 2000; i++) {
    float p[3] = {i * 0.037f, i * 0.011f + 0.5f, 1.3f - i * 0.023f};
    float n = perlinNoise3(p);
    smallest = std::min(smallest, n);
    largest = std::max(largest, n);
    // A step of 0.001 may change the noise by at most 0.01.
    float q[3] = {p[0] + 0.001f, p[1], p[2]};
    EXPECT_NEAR(perlinNoise3(q), n, 0.01f);
  }
  // ... across every cell boundary of a whole period, the wrap of the
  // lattice from 255 back to 0 included
  for (int k = -2; k <= 258; k++) {
    float before[3] = {k - 0.001f, 0.37f, 0.61f}, after[3] = {k + 0.001f, 0.37f, 0.61f};
    EXPECT_NEAR(perlinNoise3(before), perlinNoise3(after), 0.01f) << k;
  }
  EXPECT_LT(smallest, -0.1f);
  EXPECT_GT(largest, 0.1f);
  EXPECT_GE(smallest, -1.5f);
  EXPECT_LE(largest, 1.5f);
  const float odd[][3] = {{NAN, 0, 0}, {0, INFINITY, 0}, {1e30f, -1e30f, 5}};
  for (auto &p : odd) EXPECT_TRUE(std::isfinite(perlinNoise3(p)));
}

TEST(Perlin, TurbulenceSumsOctaves) {
  const float p[3] = {1.37f, -2.11f, 0.73f};
  auto noiseAt = [&](float f) {
    float q[3] = {p[0] * f, p[1] * f, p[2] * f};
    return std::fabs(perlinNoise3(q));
  };
  EXPECT_FLOAT_EQ(perlinTurbulence(p, 0.5f), noiseAt(0.5f));
  EXPECT_FLOAT_EQ(perlinFreqNoise(p, 3.0f), noiseAt(3.0f));
  EXPECT_NEAR(perlinTurbulence(p, 4), noiseAt(4) / 4 + noiseAt(2) / 2 + noiseAt(1), 1e-6f);
  // Halving infinity never brings it down to 1, so this input needs an answer of its own.
  EXPECT_EQ(perlinTurbulence(p, INFINITY), 0.0f);
}

TEST(Perlin, BiasAndGainCurves) {
  for (float t : {0.001f, 0.2f, 0.5f, 0.73f, 0.999f}) {
    EXPECT_NEAR(perlinBias(t, 0.5f), t, 1e-6f);
    EXPECT_NEAR(perlinGain(t, 0.5f), t, 1e-6f);
  }
  for (float g : {0.1f, 0.5f, 0.9f}) {
    // Close to the ends the curve gives exactly 0 or 1, yet 0.001 above must still come back as
    // itself.
    EXPECT_EQ(perlinGain(0.0005f, g), 0.0f);
    EXPECT_EQ(perlinGain(0.9995f, g), 1.0f);
    EXPECT_NEAR(perlinGain(0.5f, g), 0.5f, 1e-6f);
  }
  EXPECT_NEAR(perlinBias(0.5f, 0.8f), 0.8f, 1e-6f);  // bias(0.5, b) = b
  EXPECT_LT(perlinGain(0.25f, 0.8f), 0.25f);         // a high gain steepens the middle
  float zero[3] = {0, 0, 0};
  perlinNormalize3(zero);
  EXPECT_EQ(zero[0], 0.0f);
}
