// Decimation of 100,000-vertex meshes to 5,000 vertices, and of a
// 1,000,000-triangle torus to a tenth of its vertices: ours (edge-collapse
// costs in a priority queue, the surviving vertices kept in place) against
// meshoptimizer's meshopt_simplify on the same triangles. The meshes: a
// rippled torus, every vertex joined to six others, and a rippled UV sphere
// whose poles join 400.
//
// Then the whole work as the user waits for it, each run a process of its
// own (this program started again with --whole), so that its peak memory
// is its own: read a triangle file, make the mesh (ours: the modeller's
// mesh record with its edge list), decimate to a tenth of the vertices and
// write the result. Both sides read and write the file with the same code;
// the meshes are a noisy sphere of 500,000 triangles, a terrain of
// 1,000,000 and 1,000 closed noisy balls with 1,000 closed noisy tori. Each row also counts, in the
// written result, the triangles turned away from the surface's outside.
// Run by hand with --phases, one side tells each step of its whole work.
#include <benchmark/benchmark.h>
#include <math.h>
#include <meshoptimizer.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../tests/uvsphere.h"
#include "3ddecima.h"
#include "bench_rows.h"
#include "3dedge.h"
#include "fixed.h"
#include "tempdir.h"
#include "zkmem.h"

namespace {

// The meshes by number: the two of 100,000 vertices, then the torus of
// 500,000 vertices (1,000,000 triangles); and how many vertices each keeps.
enum { TORUS, SPHERE, BIG_TORUS };
int targetOf(int which) { return which == BIG_TORUS ? 50000 : 5000; }
/* the row of the summary table each mesh's pair of runs fills */
const char *rowOf(int which) {
  return which == TORUS    ? "decimation, 100k-triangle torus to 5k vertices"
         : which == SPHERE ? "decimation, 100k-triangle sphere to 5k vertices"
                           : "decimation, 1M triangles to 10%";
}

// around x tube quadrangles round a torus of radii 1 and 0.3, the tube's
// radius rippling by a tenth.
obj3dDef *rippledTorus(int around, int tube) {
  obj3dDef *o = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(o, 0, sizeof *o);
  o->nbPoints = around * tube;
  o->points = (point3dDef *)gMalloc(o->nbPoints * (int)sizeof(point3dDef));
  memset(o->points, 0, sizeof(point3dDef) * (size_t)o->nbPoints);
  for (int i = 0; i < around; i++)
    for (int j = 0; j < tube; j++) {
      double a = 2 * M_PI * i / around, b = 2 * M_PI * j / tube, r = 0.3 * (1 + 0.1 * sin(9 * a) * cos(7 * b));
      o->points[i * tube + j].local = {float((1 + r * cos(b)) * cos(a)), float((1 + r * cos(b)) * sin(a)),
                                       float(r * sin(b))};
    }
  o->nbFaces = around * tube;
  o->faces = newFace3d(o->nbFaces);
  for (int i = 0; i < around; i++)
    for (int j = 0; j < tube; j++) {
      face3dDef *f = &o->faces[i * tube + j];
      int next = (i + 1) % around, up = (j + 1) % tube;
      int corners[4] = {i * tube + j, next * tube + j, next * tube + up, i * tube + up};
      f->nbPoints = 4;
      f->points = (int *)gMalloc(4 * (int)sizeof(int));
      memcpy(f->points, corners, sizeof corners);
    }
  return o;
}

// 250 rings of 400 segments: 99,602 vertices, the radius rippling by a
// twentieth.
obj3dDef *rippledSphere() {
  obj3dDef *o = uvSphere(1, 250, 400);
  for (int i = 0; i < o->nbPoints; i++) {
    vector3d &p = o->points[i].local;
    float r = 1 + 0.05f * sinf(9 * atan2f(p.y, p.x)) * cosf(7 * acosf(p.z > 1 ? 1 : p.z < -1 ? -1 : p.z));
    vectorScale(&p, r);
  }
  return o;
}

obj3dDef *meshOf(int which) {
  initFixed();
  obj3dDef *o = which == TORUS ? rippledTorus(400, 250) : which == SPHERE ? rippledSphere() : rippledTorus(1000, 500);
  initObj3d(o);
  initSegObj3d(o, nullptr);
  return o;
}

void BM_EdgeCostDecimate(benchmark::State &state) {
  obj3dDef *source = meshOf((int)state.range(0));
  int kept = 0;
  for (auto _ : state) {
    obj3dDef *d = edgeCostDecimate(source, targetOf((int)state.range(0)), nullptr);
    kept = d->nbPoints;
    state.PauseTiming();
    freeObj3d(d);
    state.ResumeTiming();
  }
  state.counters["vertices"] = source->nbPoints;
  state.counters["kept"] = kept;
  bench_rows::Ours(state, rowOf((int)state.range(0)));
  freeObj3d(source);
}

void BM_MeshoptSimplify(benchmark::State &state) {
  obj3dDef *source = meshOf((int)state.range(0));
  // the same triangles our decimation starts from
  obj3dDef *triangles = dupObj3d(source);
  obj3dTriangulate(triangles);
  std::vector<float> positions;
  for (int i = 0; i < triangles->nbPoints; i++) {
    const vector3d &p = triangles->points[i].local;
    positions.insert(positions.end(), {p.x, p.y, p.z});
  }
  std::vector<unsigned> indices;
  for (int f = 0; f < triangles->nbFaces; f++)
    for (int k = 0; k < 3; k++) indices.push_back((unsigned)triangles->faces[f].points[k]);
  std::vector<unsigned> out(indices.size());
  // as many triangles as the source has per vertex
  size_t targetIndices = indices.size() * (size_t)targetOf((int)state.range(0)) / (size_t)triangles->nbPoints;
  size_t count = 0;
  for (auto _ : state) {
    count = meshopt_simplify(out.data(), indices.data(), indices.size(), positions.data(), (size_t)triangles->nbPoints,
                             3 * sizeof(float), targetIndices, 1.0f, 0, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  std::vector<char> used((size_t)triangles->nbPoints, 0);
  int kept = 0;
  for (size_t i = 0; i < count; i++)
    if (!used[out[i]]) {
      used[out[i]] = 1;
      kept++;
    }
  state.counters["vertices"] = triangles->nbPoints;
  state.counters["kept"] = kept;
  bench_rows::Peer(state, rowOf((int)state.range(0)), "meshoptimizer");
  freeObj3d(triangles);
  freeObj3d(source);
}

// --- the whole work ---

enum { NOISY_SPHERE, TERRAIN, PARTS };
const char *wholeRowOf(int which) {
  return which == NOISY_SPHERE ? "read, decimate to 10%, write: 500k-triangle noisy sphere"
         : which == TERRAIN    ? "read, decimate to 10%, write: 1M-triangle terrain"
                               : "read, decimate to 10%, write: 1,000 balls and 1,000 tori";
}

// Triangles as the file holds them: positions, three indexes each.
struct Triangles {
  std::vector<float> positions;
  std::vector<unsigned> indices;
};

// A fixed stream of numbers in [0, 1).
struct Noise {
  unsigned state;
  float next() {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / 16777216.0f;
  }
};

// A UV sphere of rings x segments round centre c, its radius moved in or
// out at random by up to `noise`, appended to t.
void addNoisySphere(Triangles &t, int rings, int segments, float noise, const float c[3], Noise &n) {
  unsigned first = (unsigned)(t.positions.size() / 3);
  auto point = [&](double theta, double phi) {
    float r = 1 + noise * (2 * n.next() - 1);
    t.positions.insert(t.positions.end(), {c[0] + float(r * sin(theta) * cos(phi)),
                                           c[1] + float(r * sin(theta) * sin(phi)), c[2] + float(r * cos(theta))});
  };
  point(0, 0);
  for (int i = 1; i < rings; i++)
    for (int j = 0; j < segments; j++) point(M_PI * i / rings, 2 * M_PI * j / segments);
  point(M_PI, 0);
  unsigned bottom = first + 1 + (unsigned)((rings - 1) * segments);
  auto at = [&](int ring, int j) { return first + 1 + (unsigned)((ring - 1) * segments + j % segments); };
  for (int j = 0; j < segments; j++) t.indices.insert(t.indices.end(), {first, at(1, j), at(1, j + 1)});
  for (int i = 1; i < rings - 1; i++)
    for (int j = 0; j < segments; j++)
      t.indices.insert(t.indices.end(),
                       {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
  for (int j = 0; j < segments; j++)
    t.indices.insert(t.indices.end(), {bottom, at(rings - 1, j + 1), at(rings - 1, j)});
}

// A torus of `around` x `tube` quadrangles split in two round centre c, in
// the plane z = c[2], its radii 1 and 0.35, the tube's radius moved in or
// out at random by up to `noise`, appended to t.
void addNoisyTorus(Triangles &t, int around, int tube, float noise, const float c[3], Noise &n) {
  unsigned first = (unsigned)(t.positions.size() / 3);
  for (int i = 0; i < around; i++)
    for (int j = 0; j < tube; j++) {
      double a = 2 * M_PI * i / around, b = 2 * M_PI * j / tube, r = 0.35 * (1 + noise * (2 * n.next() - 1));
      t.positions.insert(t.positions.end(), {c[0] + float((1 + r * cos(b)) * cos(a)),
                                             c[1] + float((1 + r * cos(b)) * sin(a)), c[2] + float(r * sin(b))});
    }
  auto at = [&](int i, int j) { return first + (unsigned)((i % around) * tube + j % tube); };
  for (int i = 0; i < around; i++)
    for (int j = 0; j < tube; j++)
      t.indices.insert(t.indices.end(),
                       {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
}

// The parts of the third mesh: on a 50 x 40 grid three apart, balls and
// tori in turn.
const int PART_COUNT = 2000;
bool partIsTorus(int i) { return i % 2 == 1; }

Triangles wholeMesh(int which) {
  Triangles t;
  Noise n{5};
  if (which == NOISY_SPHERE) {
    // a cube of 204 x 204 cells a side blown up to a sphere, its radius
    // moved in or out at random by up to a fifth of a cell
    const int cells = 204;
    std::map<std::tuple<int, int, int>, unsigned> lattice;
    auto point = [&](int i, int j, int k) {
      auto found = lattice.find({i, j, k});
      if (found != lattice.end()) return found->second;
      float x = 2.0f * i / cells - 1, y = 2.0f * j / cells - 1, z = 2.0f * k / cells - 1;
      float r = (1 + 0.2f * 2 / cells * (2 * n.next() - 1)) / sqrtf(x * x + y * y + z * z);
      unsigned index = (unsigned)(t.positions.size() / 3);
      t.positions.insert(t.positions.end(), {r * x, r * y, r * z});
      lattice[{i, j, k}] = index;
      return index;
    };
    // each side: its fixed axis and end, and two axes along it in the
    // order that turns its faces out
    for (int axis = 0; axis < 3; axis++)
      for (int end : {0, cells}) {
        int a = (axis + 1) % 3, b = (axis + 2) % 3;
        if (end == 0) std::swap(a, b);
        for (int u = 0; u < cells; u++)
          for (int v = 0; v < cells; v++) {
            auto corner = [&](int du, int dv) {
              int at[3];
              at[axis] = end;
              at[a] = u + du;
              at[b] = v + dv;
              return point(at[0], at[1], at[2]);
            };
            unsigned p00 = corner(0, 0), p10 = corner(1, 0), p11 = corner(1, 1), p01 = corner(0, 1);
            t.indices.insert(t.indices.end(), {p00, p10, p11, p00, p11, p01});
          }
      }
  } else if (which == TERRAIN) {
    // 708 x 708 cells of rolling hills, every height off by up to a tenth
    // of a cell
    const int cells = 708;
    for (int r = 0; r <= cells; r++)
      for (int c = 0; c <= cells; c++)
        t.positions.insert(t.positions.end(),
                           {float(c), float(r), 0.1f * n.next() + 20 * sinf(c * 0.02f) * cosf(r * 0.015f)});
    for (unsigned r = 0; r < cells; r++)
      for (unsigned c = 0; c < cells; c++) {
        unsigned a = (cells + 1) * r + c, b = a + 1, d = a + cells + 1, e = d + 1;
        t.indices.insert(t.indices.end(), {a, b, e, a, e, d});
      }
  } else {
    for (int i = 0; i < PART_COUNT; i++) {
      const float centre[3] = {3.0f * (i % 50), 3.0f * (i / 50), 0};
      if (partIsTorus(i))
        addNoisyTorus(t, 20, 10, 0.02f, centre, n);
      else
        addNoisySphere(t, 10, 20, 0.02f, centre, n);
    }
  }
  return t;
}

// The outside at a triangle's centre p, the way its faces should turn.
void outwardAt(int which, const float p[3], float out[3]) {
  if (which == TERRAIN) {
    out[0] = out[1] = 0;
    out[2] = 1;
    return;
  }
  if (which != PARTS) {
    for (int k = 0; k < 3; k++) out[k] = p[k];
    return;
  }
  // from the part's centre; for a torus, from the nearest point of the
  // circle its tube goes round
  int column = (int)roundf(p[0] / 3), row = (int)roundf(p[1] / 3);
  float x = p[0] - 3.0f * (float)column, y = p[1] - 3.0f * (float)row, around = sqrtf(x * x + y * y);
  out[0] = x;
  out[1] = y;
  out[2] = p[2];
  if (partIsTorus(row * 50 + column) && around > 0) {
    out[0] -= x / around;
    out[1] -= y / around;
  }
}

void writeTriangles(FILE *file, const float *positions, size_t vertices, const unsigned *indices, size_t count) {
  for (size_t v = 0; v < vertices; v++)
    fprintf(file, "v %f %f %f\n", positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]);
  for (size_t i = 0; i + 2 < count; i += 3)
    fprintf(file, "f %u %u %u\n", indices[i] + 1, indices[i + 1] + 1, indices[i + 2] + 1);
}

// Reads the triangles of a file of "v x y z" and "f a b c" lines, whole.
bool readTriangles(const char *path, Triangles &t) {
  FILE *file = fopen(path, "rb");
  if (!file) return false;
  fseek(file, 0, SEEK_END);
  long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  std::string text((size_t)size, '\0');
  bool whole = fread(&text[0], 1, (size_t)size, file) == (size_t)size;
  fclose(file);
  if (!whole) return false;
  for (char *p = &text[0], *end = p + size; p < end;) {
    char *line = p;
    while (p < end && *p != '\n') p++;
    *p++ = '\0';
    if (line[0] == 'v' && line[1] == ' ') {
      char *at = line + 2;
      for (int k = 0; k < 3; k++) t.positions.push_back(strtof(at, &at));
    } else if (line[0] == 'f' && line[1] == ' ') {
      char *at = line + 2;
      for (int k = 0; k < 3; k++) t.indices.push_back((unsigned)strtoul(at, &at, 10) - 1);
    }
  }
  return true;
}

// The share of the triangles turned away from the outside, per thousand.
double foldedPerMille(int which, const Triangles &t) {
  size_t folded = 0, count = t.indices.size() / 3;
  for (size_t i = 0; i < count; i++) {
    const float *a = &t.positions[3 * t.indices[3 * i]], *b = &t.positions[3 * t.indices[3 * i + 1]],
                *c = &t.positions[3 * t.indices[3 * i + 2]];
    double u[3], v[3];
    float centre[3], out[3];
    for (int k = 0; k < 3; k++) {
      u[k] = b[k] - a[k];
      v[k] = c[k] - a[k];
      centre[k] = (a[k] + b[k] + c[k]) / 3;
    }
    outwardAt(which, centre, out);
    double turned = (u[1] * v[2] - u[2] * v[1]) * out[0] + (u[2] * v[0] - u[0] * v[2]) * out[1] +
                    (u[0] * v[1] - u[1] * v[0]) * out[2];
    folded += !(turned > 0);
  }
  return count ? 1000.0 * (double)folded / (double)count : 0;
}

// The steps of one side's whole work, each told on standard error as it
// ends (when asked for): its time, the processor time of all the process's
// threads, the pages it faulted in and the resident size after it. A step
// whose memory is fresh pays for the system clearing those pages, which on
// a busy machine can cost more than the work done in them.
class Phases {
 public:
  explicit Phases(bool on) : on_(on) {
    if (on_) take(last_);
  }

  // Ends the step `name` now.
  void end(const char *name) {
    if (!on_) return;
    Sample now;
    take(now);
    tell(name, last_, now);
    last_ = now;
  }

  // The decimation tells its build and its collapses apart through its
  // progress: (0, total) before the build and again after it, then once
  // per try. Only a clock is read per try; the collapses' processor time
  // and faults are told with the making of the result, which follows them.
  static void progress(int done, int) {
    Phases *p = current_;
    if (!p) return;
    if (done == 0) {
      if (p->zeroes_++ == 1) p->end("build structure");
    } else {
      p->lastTry_ = wallNow();
      p->tries_ = done;
    }
  }

  // Splits the decimation that just returned into collapses and result.
  void endDecimation() {
    if (!on_) return;
    Sample now;
    take(now);
    if (lastTry_ > 0) {
      fprintf(stderr, "  %-24s %8.1f ms wall (one thread), %d tries\n", "collapse", 1e3 * (lastTry_ - last_.wall),
              tries_);
      fprintf(stderr, "  %-24s %8.1f ms wall\n", "make result, release", 1e3 * (now.wall - lastTry_));
    }
    tell("  collapse and result", last_, now);
    last_ = now;
  }

  // Whether this one hears the decimation's progress.
  void listen(bool on) { current_ = on && on_ ? this : nullptr; }

 private:
  struct Sample {
    double wall = 0, cpu = 0;
    long faults = 0, rssKb = 0;
  };

  static double wallNow() {
    timespec at;
    clock_gettime(CLOCK_MONOTONIC, &at);
    return double(at.tv_sec) + double(at.tv_nsec) / 1e9;
  }

  static void take(Sample &s) {
    s.wall = wallNow();
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    s.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    s.faults = usage.ru_minflt;
    long pages = 0, resident = 0;
    if (FILE *statm = fopen("/proc/self/statm", "r")) {
      if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
      fclose(statm);
    }
    s.rssKb = resident * (sysconf(_SC_PAGESIZE) / 1024);
  }

  static void tell(const char *name, const Sample &from, const Sample &to) {
    fprintf(stderr, "%-26s %8.1f ms wall %8.1f ms cpu %7ld faults %7.1f MB resident\n", name,
            1e3 * (to.wall - from.wall), 1e3 * (to.cpu - from.cpu), to.faults - from.faults, double(to.rssKb) / 1024);
  }

  bool on_;
  Sample last_;
  int zeroes_ = 0;
  double lastTry_ = 0;
  int tries_ = 0;
  static Phases *current_;
};

Phases *Phases::current_ = nullptr;

// Ours: the modeller's mesh record made from the file's triangles, as a
// reader makes it, with its edge list; given up to the decimation, which
// frees it; the result written.
int wholeOurs(const char *in, const char *out, bool phases) {
  Phases steps(phases);
  initFixed();
  Triangles t;
  if (!readTriangles(in, t)) return 1;
  steps.end("read");
  obj3dDef *o = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(o, 0, sizeof *o);
  o->nbPoints = (int)(t.positions.size() / 3);
  o->points = (point3dDef *)gMalloc(o->nbPoints * (int)sizeof(point3dDef));
  memset(o->points, 0, sizeof(point3dDef) * (size_t)o->nbPoints);
  for (int v = 0; v < o->nbPoints; v++)
    o->points[v].local = {t.positions[3 * v], t.positions[3 * v + 1], t.positions[3 * v + 2]};
  o->nbFaces = (int)(t.indices.size() / 3);
  o->faces = newFace3d(o->nbFaces);
  // the faces' corner arrays carved from a pool, as the mesh readers do
  memPoolDef *corners = gPoolOpen();
  for (int f = 0; f < o->nbFaces; f++) {
    o->faces[f].nbPoints = 3;
    o->faces[f].points = (int *)gPoolMalloc(corners, 3 * (int)sizeof(int));
    for (int k = 0; k < 3; k++) o->faces[f].points[k] = (int)t.indices[3 * f + k];
  }
  gPoolClose(corners);
  Triangles().positions.swap(t.positions);
  Triangles().indices.swap(t.indices);
  steps.end("mesh record");
  initObj3d(o);
  steps.end("face planes, sphere");
  initSegObj3d(o, nullptr);
  steps.end("edge list");
  steps.listen(true);
  obj3dDef *d = edgeCostDecimateTaking(o, o->nbPoints / 10, phases ? Phases::progress : nullptr);
  steps.listen(false);
  steps.endDecimation();
  FILE *file = fopen(out, "w");
  if (!file) return 1;
  std::vector<float> positions;
  for (int v = 0; v < d->nbPoints; v++)
    positions.insert(positions.end(), {d->points[v].local.x, d->points[v].local.y, d->points[v].local.z});
  std::vector<unsigned> indices;
  for (int f = 0; f < d->nbFaces; f++)
    for (int k = 0; k < 3; k++) indices.push_back((unsigned)d->faces[f].points[k]);
  writeTriangles(file, positions.data(), (size_t)d->nbPoints, indices.data(), indices.size());
  int written = fclose(file) == 0;
  steps.end("write");
  freeObj3d(d);
  steps.end("free result");
  return written ? 0 : 1;
}

// The peer: the file's triangles simplified to as many triangles per
// vertex as the source has, the vertices they keep written in order.
int wholePeer(const char *in, const char *out, bool phases) {
  Phases steps(phases);
  Triangles t;
  if (!readTriangles(in, t)) return 1;
  steps.end("read");
  size_t vertices = t.positions.size() / 3;
  std::vector<unsigned> kept(t.indices.size());
  kept.resize(meshopt_simplify(kept.data(), t.indices.data(), t.indices.size(), t.positions.data(), vertices,
                               3 * sizeof(float), t.indices.size() / 10, 1.0f, 0, nullptr));
  steps.end("simplify");
  std::vector<unsigned> remap(vertices, ~0u);
  std::vector<float> positions;
  unsigned next = 0;
  for (unsigned &i : kept) {
    if (remap[i] == ~0u) {
      remap[i] = next++;
      positions.insert(positions.end(), {t.positions[3 * i], t.positions[3 * i + 1], t.positions[3 * i + 2]});
    }
    i = remap[i];
  }
  FILE *file = fopen(out, "w");
  if (!file) return 1;
  writeTriangles(file, positions.data(), next, kept.data(), kept.size());
  int written = fclose(file) == 0;
  steps.end("write");
  return written ? 0 : 1;
}

// The files of the three meshes, written on first use, and the share of
// their triangles turned away from the outside, per thousand.
double sourceFolded[3];
const std::string &wholeInput(int which) {
  static testsupport::TempDir dir;
  static std::string paths[3];
  if (paths[which].empty()) {
    paths[which] = dir.file("mesh" + std::to_string(which) + ".txt");
    Triangles t = wholeMesh(which);
    sourceFolded[which] = foldedPerMille(which, t);
    FILE *file = fopen(paths[which].c_str(), "w");
    writeTriangles(file, t.positions.data(), t.positions.size() / 3, t.indices.data(), t.indices.size());
    fclose(file);
  }
  return paths[which];
}

// Runs one side of the whole work on mesh `which` in a process of its own:
// its time, and its peak memory, its processor time (steadier than the
// time on a busy machine) and the folds of its result as counters.
void runWhole(benchmark::State &state, const char *side) {
  int which = (int)state.range(0);
  std::string in = wholeInput(which), out = in + "." + side + ".out";
  long peakKb = 0;
  double cpuSeconds = 0;
  for (auto _ : state) {
    pid_t child = fork();
    if (child == 0) {
      execl("/proc/self/exe", "decimate_bench", "--whole", side, in.c_str(), out.c_str(), (char *)nullptr);
      _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the whole run failed");
      break;
    }
    peakKb = usage.ru_maxrss;
    cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  Triangles result;
  readTriangles(out.c_str(), result);
  state.counters["peak_MB"] = double(peakKb) / 1024;
  state.counters["cpu_s"] = cpuSeconds;
  state.counters["kept"] = double(result.positions.size() / 3);
  state.counters["folded_permille"] = foldedPerMille(which, result);
  state.counters["source_folded_permille"] = sourceFolded[which];
}

void BM_WholeDecimate(benchmark::State &state) {
  runWhole(state, "ours");
  bench_rows::Ours(state, wholeRowOf((int)state.range(0)));
}

void BM_WholeMeshopt(benchmark::State &state) {
  runWhole(state, "peer");
  bench_rows::Peer(state, wholeRowOf((int)state.range(0)), "meshoptimizer");
}

BENCHMARK(BM_EdgeCostDecimate)->ArgName("mesh")->Arg(TORUS)->Arg(SPHERE)->Arg(BIG_TORUS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshoptSimplify)->ArgName("mesh")->Arg(TORUS)->Arg(SPHERE)->Arg(BIG_TORUS)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_WholeDecimate)
    ->ArgName("mesh")
    ->Arg(NOISY_SPHERE)
    ->Arg(TERRAIN)
    ->Arg(PARTS)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeMeshopt)
    ->ArgName("mesh")
    ->Arg(NOISY_SPHERE)
    ->Arg(TERRAIN)
    ->Arg(PARTS)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// "--whole ours|peer <in> <out>" runs one side of the whole work alone, and
// tells its steps with "--phases" after it; "--mesh 0|1|2 <out>" writes the
// file of a mesh of the whole work, so that one side can be timed or
// profiled by hand.
int main(int argc, char **argv) {
  if (argc == 4 && strcmp(argv[1], "--mesh") == 0) {
    int which = atoi(argv[2]);
    if (which < NOISY_SPHERE || which > PARTS) return 2;
    Triangles t = wholeMesh(which);
    FILE *file = fopen(argv[3], "w");
    if (!file) return 1;
    writeTriangles(file, t.positions.data(), t.positions.size() / 3, t.indices.data(), t.indices.size());
    return fclose(file) == 0 ? 0 : 1;
  }
  bool phases = argc == 6 && strcmp(argv[5], "--phases") == 0;
  if ((argc == 5 || phases) && strcmp(argv[1], "--whole") == 0)
    return strcmp(argv[2], "ours") == 0 ? wholeOurs(argv[3], argv[4], phases) : wholePeer(argv[3], argv[4], phases);
  return bench_rows::InterleavedMain(argc, argv);
}
