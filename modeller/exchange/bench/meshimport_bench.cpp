// Importing generated wavy grids as OBJ, raw triangles and DXF faces, each
// beside assimp reading the same file with its vertices joined and faces
// triangulated. Ours go as far as a scene mesh with its edge list.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdio.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <string>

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

void finishOurs(benchmark::State &state, obj3dDef *mesh) {
  if (!mesh || mesh->nbFaces == 0) state.SkipWithError("nothing read");
  if (mesh) initSegObj3d(mesh, nullptr);
  benchmark::DoNotOptimize(mesh ? mesh->nbSegments : 0);
  xchgFreeMesh(mesh);
}

void BM_OursObj(benchmark::State &state) {
  const std::string path = gridFile("obj", (int)state.range(0));
  for (auto _ : state) finishOurs(state, loadWObj3dObjects(path.c_str(), nullptr));
  state.SetComplexityN(state.range(0) * state.range(0));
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

void assimpRead(benchmark::State &state, const char *format) {
  const std::string path = gridFile(format, (int)state.range(0));
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(path, aiProcess_JoinIdenticalVertices | aiProcess_Triangulate);
    if (!scene || scene->mNumMeshes == 0) state.SkipWithError("assimp read nothing");
    benchmark::DoNotOptimize(scene);
  }
  state.SetComplexityN(state.range(0) * state.range(0));
}

void BM_AssimpObj(benchmark::State &state) { assimpRead(state, "obj"); }
void BM_AssimpRaw(benchmark::State &state) { assimpRead(state, "raw"); }
void BM_AssimpDxf(benchmark::State &state) { assimpRead(state, "dxf"); }

BENCHMARK(BM_OursObj)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AssimpObj)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OursRaw)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_AssimpRaw)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_OursDxf)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_AssimpDxf)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
