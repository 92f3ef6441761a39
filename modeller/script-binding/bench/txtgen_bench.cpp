// Texturing a sphere of about 10,000 faces at density 10 with the shipped
// marble material script and with the built-in marble generator; the
// counter is texels generated per second.
#include <benchmark/benchmark.h>

#include <string>

#include "3dmodzks.h"
#include "3dprim.h"
#include "3dtxtgen.h"
#include "fixed.h"
#include "sourcetree.h"

// The port layer's program entry, which this program never starts.
int mainApp(int, char **) { return 0; }

namespace {

std::string marblePath() { return testsupport::sourcePath("modeller/app/install/scripts/marble.zks"); }

// Textures a 10,100-face sphere of radius 5 and counts its texels.
void textureSphere(benchmark::State &state, textureGenFunc generator, valueStructDef *params) {
  initFixed();
  int64_t texels = 0;
  for (auto _ : state) {
    obj3dDef *sphere = build3dSphere(5.0f, 100, 101);
    if (!genTexture3dObj(sphere, 10, generator, params)) state.SkipWithError("the generator stopped");
    const midmapDef *atlas = sphere->nbTextures ? sphere->textures[0] : NULL;
    if (atlas) texels += (int64_t)atlas->width * atlas->height;
    for (int i = 0; i < sphere->nbTextures; i++) freeMidmap(sphere->textures[i]);
    freeObj3d(sphere);
  }
  state.counters["texels/s"] = benchmark::Counter((double)texels, benchmark::Counter::kIsRate);
}

void BM_marbleScript(benchmark::State &state) {
  modelerScriptDef *script = registerScriptFile(marblePath().c_str());
  if (!script) {
    state.SkipWithError("marble.zks did not load");
    return;
  }
  modelerScriptListAdd(script);
  textureGenDispDef *record = scriptParamsToValueStruct(script);
  textureSphere(state, record->generator, record->params);
  freeTextureGenDisp(record);
  unregisterAllScripts();
}

void BM_marbleBuiltIn(benchmark::State &state) {
  textureGenDispDef *record = newMarbleTextureGen();
  textureSphere(state, record->generator, record->params);
  freeTextureGenDisp(record);
}

BENCHMARK(BM_marbleScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_marbleBuiltIn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
