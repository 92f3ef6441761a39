// Hashes every result of many operand pairs so that a change to the boolean
// operations can be shown to leave all other results alone; judges the
// zigzag pairs against GEOS.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "2dcurcsg.h"
#include "fixed.h"
#include "geos_peer.h"
#include "shape_fixture.h"

using namespace shapetest;

// Folds n bytes into h one at a time, xor then multiply modulo 2^64, so the result depends on the
// order of the bytes and on how the machine lays out numbers in memory.
static uint64_t mix(uint64_t h, const void *p, size_t n) {
  const unsigned char *b = (const unsigned char *)p;
  for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 1099511628211ULL;
  return h;
}

// Counts go in ahead of the items they count, so the same points split differently into curves
// feed different bytes. A null shape counts as -1 and so differs from an empty one, which counts
// as 0. Coordinates go in as raw float bits: a change in the last bit shows, and so does 0 against
// -0.
static uint64_t hashShape(uint64_t h, const shape2dDef *s) {
  int nb = s ? s->nbCurves : -1;
  h = mix(h, &nb, sizeof nb);
  for (int i = 0; s && i < s->nbCurves; i++) {
    const curve2dDef *c = s->curves[i];
    h = mix(h, &c->nbPoints, sizeof c->nbPoints);
    h = mix(h, &c->closed, sizeof c->closed);
    for (int k = 0; k < c->nbPoints; k++) {
      h = mix(h, &c->points[k].x, 4);
      h = mix(h, &c->points[k].y, 4);
      int on = c->points[k].onCurve;
      h = mix(h, &on, sizeof on);
    }
  }
  return h;
}

// Like the fuzz target's shapes: small whole-number coordinates; with
// `allOn`, every item on the curve (straight stretches, judged exactly).
static shape2dDef *randomShape(std::mt19937 &rng, bool allOn) {
  shape2dDef *shape = newShape2d();
  int curves = 1 + rng() % 3;
  for (int c = 0; c < curves; c++) {
    int n = 3 + rng() % 16;
    curve2dDef *curve = newCurve2d(n);
    for (int i = 0; i < n; i++) {
      curve2dPtDef &p = curve->points[i];
      // The cast to int comes before the subtraction because the generator's values are unsigned:
      // 3 - 8 has to give -5 rather than wrap. Coordinates run from -8 to 7.
      p.x = (float)((int)(rng() % 16) - 8);
      p.y = (float)((int)(rng() % 16) - 8);
      // The draw stands first in the condition, so it is made even when its result does not
      // matter. One seed therefore gives the same coordinates with and without `allOn`.
      p.onCurve = p.visible = (rng() % 8) != 0 || i == 0 || allOn;
      p.continuity = 0;
    }
    curve->closed = 1;
    curve2dUpdate(curve);
    // A refused curve still belongs to this function and is freed here, so a shape can end up with
    // fewer curves than were drawn.
    if (shape2dAdd(shape, curve) != 0) freeCurve2d(curve);
  }
  return shape;
}

// Long, nearly parallel strokes between two ends that close in on each other: with shift 0 the
// points start (0, 0), (99.875, height), (0.25, 0), (99.625, height).
static curve2dDef *zigzag(int n, float shift, float height) {
  Points p;
  for (int i = 0; i < n; i++) {
    float along = 0.125f * (float)i;
    p.push_back({shift + (i % 2 ? 100 - along : along), i % 2 ? height : 0.0f});
  }
  return straightCurve(p);
}

// The hash starts afresh for each pair, so it does not depend on the pairs before it. With `keep`
// the caller takes over the set, which may be null, and must free it; otherwise it is freed here.
static uint64_t run(const shape2dDef *a, const shape2dDef *b, shape2dSetDef **keep = nullptr) {
  shape2dSetDef *set = shape2dBooleanAllOp(a, b);
  uint64_t h = 1469598103934665603ULL;
  int nb = set ? set->nbShapes : -1;
  h = mix(h, &nb, sizeof nb);
  for (int i = 0; set && i < set->nbShapes; i++) h = hashShape(h, set->shapes[i]);
  if (keep)
    *keep = set;
  else
    freeShape2dSet(set);
  return h;
}

int main(int argc, char **argv) {
  initFixed();
  int pairs = argc > 1 ? atoi(argv[1]) : 20000;
  // 'geos': the random pairs of straight stretches, judged at 1e-6;
  // 'judge': the random pairs as hashed (one item in eight a handle) and
  // the seeded pairs, judged at the tolerance given third
  bool judgeRandom = argc > 2 && strcmp(argv[2], "geos") == 0;
  bool judgeAll = argc > 3 && strcmp(argv[2], "judge") == 0;
  const double allLimit = judgeAll ? atof(argv[3]) : 0;
  geospeer::Peer geos;
  uint64_t total = 1469598103934665603ULL;
  static const char *names[5] = {"union", "inter", "a-b", "b-a", "xor"};
  auto judge = [&](const char *what, const shape2dDef *a, const shape2dDef *b, shape2dSetDef *set, double limit) {
    geospeer::Geometry ga = geos.evenOdd(a), gb = geos.evenOdd(b);
    int bad = 0;
    for (int i = 0; i < 5; i++) {
      // The results lie in the order of `names`. Codes 0 to 2 match GEOS's directly, 3 is code 2
      // with the operands swapped, and 4 is code 3.
      geospeer::Geometry want = i == 3 ? geos.op(gb, ga, 2) : geos.op(ga, gb, i == 4 ? 3 : i);
      double ref = geos.area(want), got = set ? shapeArea(set->shapes[i]) : 0;
      double rel = fabs(got - ref) / std::max(ref, 1e-300);
      // Equal areas can lie in different places, which the relative error alone would miss.
      double mis = geos.mismatch(geos.evenOdd(set->shapes[i]), want);
      // The floor keeps the bound above zero when the expected region is empty. A negative limit
      // prints all five operations and counts the pair as bad.
      if (limit < 0 || rel > limit || mis > limit * std::max(ref, 1e-12)) {
        printf("  %s %s: ours %.12g geos %.12g rel %.3g mismatch %.3g\n", what, names[i], got, ref, rel, mis);
        bad = 1;
      }
    }
    return bad;
  };
  auto start = std::chrono::steady_clock::now();
  int badRandom = 0;
  for (int i = 0; i < pairs; i++) {
    // Seeding from the index alone keeps pair i the same however many pairs are run.
    std::mt19937 rng(1000003u * (unsigned)i + 7);
    shape2dDef *a = randomShape(rng, judgeRandom), *b = randomShape(rng, judgeRandom);
    shape2dSetDef *set = nullptr;
    uint64_t h = run(a, b, &set);
    total = mix(total, &h, 8);
    printf("random %d %016llx\n", i, (unsigned long long)h);
    if (judgeRandom && set && a->nbCurves && b->nbCurves) {
      char what[32];
      snprintf(what, sizeof what, "random %d", i);
      badRandom += judge(what, a, b, set, 1e-6);
    } else if (judgeAll && set && a->nbCurves && b->nbCurves) {
      char what[32];
      snprintf(what, sizeof what, "random %d", i);
      badRandom += judge(what, a, b, set, allLimit);
    }
    freeShape2dSet(set);
    freeShape2d(a);
    freeShape2d(b);
  }
  // Includes GEOS's time when the pairs are judged.
  double randomSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (unsigned seed = 0; seed < 48; seed++)
    for (bool smooth : {false, true}) {
      auto [a, b] = seededShapes(seed, smooth);
      shape2dSetDef *set = nullptr;
      uint64_t h = run(a, b, &set);
      total = mix(total, &h, 8);
      printf("seeded %u %d %016llx\n", seed, (int)smooth, (unsigned long long)h);
      if (judgeAll) {
        char what[32];
        snprintf(what, sizeof what, "seeded %u %d", seed, (int)smooth);
        badRandom += judge(what, a, b, set, allLimit);
      }
      freeShape2dSet(set);
      freeShape2d(a);
      freeShape2d(b);
    }
  const int sizes[] = {8, 10, 12, 14, 16, 20, 24, 32, 40, 48, 64, 80, 96};
  // None is a multiple of the zigzag's 0.125 step, so no corner of one operand falls on a corner
  // of the other.
  const float offsets[] = {0.0625f, 0.03125f, 0.1875f};
  int badZig = 0;
  for (int n : sizes)
    for (float off : offsets) {
      shape2dDef *a = shapeOf({zigzag(n, 0, 1e-3f)}), *b = shapeOf({zigzag(n, off, 1e-3f)});
      shape2dSetDef *set = nullptr;
      auto t0 = std::chrono::steady_clock::now();
      uint64_t h = run(a, b, &set);
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      total = mix(total, &h, 8);
      printf("zigzag %d %g %016llx %.3fs\n", n, off, (unsigned long long)h, s);
      char what[64];
      snprintf(what, sizeof what, "zigzag %d %g", n, off);
      // Any second argument other than 'judge' will do here, as long as a tolerance follows it.
      if (argc > 3 && !judgeAll) badZig += judge(what, a, b, set, atof(argv[3]));
      freeShape2dSet(set);
      freeShape2d(a);
      freeShape2d(b);
    }
  printf("total %016llx random %.1fs badRandom %d badZigzag %d\n", (unsigned long long)total, randomSeconds, badRandom,
         badZig);
  // The exit status is 0 even when pairs were judged bad; the counts are only in the line printed
  // above.
  return 0;
}
