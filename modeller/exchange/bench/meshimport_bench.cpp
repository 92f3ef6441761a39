// Importing generated wavy grids as OBJ, 3DS, raw triangles and DXF faces,
// each beside assimp reading the same file with its vertices joined and
// faces triangulated. Ours go as far as a scene mesh with its edge list.
// The two big reads run one iteration per repetition, interleaved with
// assimp's, so that both sides share the machine's changing load.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <string>

#include "3ds3d.h"
#include "bench_rows.h"
#include "dxf3d.h"
#include "meshxchg.h"
#include "obj3dfile.h"
#include "raw3d.h"
#include "tempdir.h"
#include "zkmem.h"

namespace {

testsupport::TempDir &folder() {
  static testsupport::TempDir dir;
  return dir;
}

float heightAt(int i, int j) { return sinf(i * 0.05f) * cosf(j * 0.05f) * 5; }

// The grid of n x n cells in one format, written once per run.
std::string gridFile(const char *format, int n) {
  const std::string path = folder().file("grid" + std::to_string(n) + "." + format);
  FILE *f = fopen(path.c_str(), "r");
  if (f) {
    fclose(f);
    return path;
  }
  f = fopen(path.c_str(), "w");
  auto at = [n](int i, int j) { return j * (n + 1) + i; };
  auto corner = [f](int i, int j, const char *end) { fprintf(f, "%d %d %g%s", i, j, heightAt(i, j), end); };
  if (std::string(format) == "obj") {
    for (int j = 0; j <= n; j++)
      for (int i = 0; i <= n; i++) fprintf(f, "v %d %d %g\n", i, j, heightAt(i, j));
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++)
        fprintf(f, "f %d %d %d %d\n", at(i, j) + 1, at(i + 1, j) + 1, at(i + 1, j + 1) + 1, at(i, j + 1) + 1);
  } else if (std::string(format) == "raw") {
    fprintf(f, "grid\n");
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++) {
        corner(i, j, " "), corner(i + 1, j, " "), corner(i + 1, j + 1, "\n");
        corner(i, j, " "), corner(i + 1, j + 1, " "), corner(i, j + 1, "\n");
      }
  } else {
    fprintf(f, "0\nSECTION\n2\nENTITIES\n");
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++) {
        const int ci[4] = {i, i + 1, i + 1, i}, cj[4] = {j, j, j + 1, j + 1};
        fprintf(f, "0\n3DFACE\n8\ngrid\n");
        for (int k = 0; k < 4; k++)
          fprintf(f, "%d\n%d\n%d\n%d\n%d\n%g\n", 10 + k, ci[k], 20 + k, cj[k], 30 + k, heightAt(ci[k], cj[k]));
      }
    fprintf(f, "0\nENDSEC\n0\nEOF\n");
  }
  fclose(f);
  return path;
}

// The rows of the summary table the two big reads fill.
const char *const kObjRow = "read an OBJ of 1M quads";
const char *const kTdsRow = "read a 1M-triangle 3DS";

void put16(std::string &out, unsigned v) { out += {char(v & 255), char(v >> 8 & 255)}; }
void put32(std::string &out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void putFloat(std::string &out, float f) {
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  put32(out, bits);
}
std::string chunk(unsigned id, const std::string &payload) {
  std::string out;
  put16(out, id);
  put32(out, uint32_t(6 + payload.size()));
  return out + payload;
}

// The grid of width x height cells, two triangles each, as a 3DS file: a
// file's mesh holds at most 65,535 vertices and faces, so the grid goes in
// strips of 32 rows, one object each, every strip repeating the last row
// of vertices of the one before.
std::string tdsGridFile(int width, int height) {
  const std::string path = folder().file("grid" + std::to_string(width) + "x" + std::to_string(height) + ".3ds");
  FILE *f = fopen(path.c_str(), "rb");
  if (f) {
    fclose(f);
    return path;
  }
  std::string objects;
  for (int first = 0, strip = 0; first < height; first += 32, strip++) {
    const int rows = height - first < 32 ? height - first : 32;
    std::string points, faces;
    put16(points, unsigned((rows + 1) * (width + 1)));
    for (int j = first; j <= first + rows; j++)
      for (int i = 0; i <= width; i++) {
        putFloat(points, float(i));
        putFloat(points, float(j));
        putFloat(points, heightAt(i, j));
      }
    put16(faces, unsigned(2 * rows * width));
    for (int j = 0; j < rows; j++)
      for (int i = 0; i < width; i++) {
        const unsigned a = unsigned(j * (width + 1) + i), b = a + 1, c = a + unsigned(width) + 2,
                       d = a + unsigned(width) + 1;
        for (unsigned corner : {a, b, c, 7u, a, c, d, 7u}) put16(faces, corner);
      }
    const std::string mesh = chunk(C3DS_TRIMESH, chunk(C3DS_POINTS, points) + chunk(C3DS_FACES, faces));
    objects += chunk(C3DS_NAMED_OBJECT, "strip" + std::to_string(strip) + std::string(1, '\0') + mesh);
  }
  const std::string file = chunk(C3DS_MAIN, chunk(C3DS_EDIT, objects));
  f = fopen(path.c_str(), "wb");
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  return path;
}

void finishOurs(benchmark::State &state, obj3dDef *mesh) {
  if (!mesh || mesh->nbFaces == 0) state.SkipWithError("nothing read");
  if (mesh) initSegObj3d(mesh, nullptr);
  benchmark::DoNotOptimize(mesh ? mesh->nbSegments : 0);
  xchgFreeMesh(mesh);
}

void BM_OursObj(benchmark::State &state) {
  const std::string path = gridFile("obj", (int)state.range(0));
  for (auto _ : state) finishOurs(state, loadWObj3dObjects(path.c_str(), nullptr));
  bench_rows::Ours(state, kObjRow);
}

void BM_OursTds(benchmark::State &state) {
  const std::string path = tdsGridFile((int)state.range(0), (int)state.range(1));
  for (auto _ : state) {
    listDef *meshes = nullptr, *names = nullptr;
    if (load3dsFile(path.c_str(), 0, nullptr, &meshes, &names) != LOAD3DS_OK) state.SkipWithError("nothing read");
    benchmark::DoNotOptimize(meshes);
    xchgFreeMeshes(&meshes);
    xchgFreeNames(&names);
  }
  bench_rows::Ours(state, kTdsRow);
}

void BM_OursRaw(benchmark::State &state) {
  const std::string path = gridFile("raw", (int)state.range(0));
  for (auto _ : state) {
    obj3dDef *mesh = xchgNewMesh();
    loadRaw3dObject(path.c_str(), mesh, nullptr);
    finishOurs(state, mesh);
  }
  state.SetComplexityN(state.range(0) * state.range(0));
}

void BM_OursDxf(benchmark::State &state) {
  const std::string path = gridFile("dxf", (int)state.range(0));
  for (auto _ : state) {
    listDef *meshes = nullptr, *names = nullptr;
    loadDxf3dObjects(path.c_str(), &meshes, &names, nullptr);
    if (!meshes) state.SkipWithError("nothing read");
    for (listDef *n = meshes; n; n = n->next) initSegObj3d((obj3dDef *)n->element, nullptr);
    xchgFreeMeshes(&meshes);
    xchgFreeNames(&names);
  }
  state.SetComplexityN(state.range(0) * state.range(0));
}

void assimpReadPath(benchmark::State &state, const std::string &path) {
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(path, aiProcess_JoinIdenticalVertices | aiProcess_Triangulate);
    if (!scene || scene->mNumMeshes == 0) state.SkipWithError("assimp read nothing");
    benchmark::DoNotOptimize(scene);
  }
}

void assimpRead(benchmark::State &state, const char *format) {
  assimpReadPath(state, gridFile(format, (int)state.range(0)));
  state.SetComplexityN(state.range(0) * state.range(0));
}

void BM_AssimpObj(benchmark::State &state) {
  assimpReadPath(state, gridFile("obj", (int)state.range(0)));
  bench_rows::Peer(state, kObjRow, "assimp");
}
void BM_AssimpTds(benchmark::State &state) {
  assimpReadPath(state, tdsGridFile((int)state.range(0), (int)state.range(1)));
  bench_rows::Peer(state, kTdsRow, "assimp");
}
void BM_AssimpRaw(benchmark::State &state) { assimpRead(state, "raw"); }
void BM_AssimpDxf(benchmark::State &state) { assimpRead(state, "dxf"); }

BENCHMARK(BM_OursObj)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_AssimpObj)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
// 1000 x 500 cells: a million triangles
BENCHMARK(BM_OursTds)->Args({1000, 500})->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_AssimpTds)->Args({1000, 500})->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_OursRaw)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_AssimpRaw)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_OursDxf)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_AssimpDxf)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char **argv) { return bench_rows::InterleavedMain(argc, argv); }
