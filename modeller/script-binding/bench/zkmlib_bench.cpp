// Compile time of a modifier script with every library the modeller gives
// scripts (the GUI library, then the modeller's fifteen libraries): each
// script the modeller loads pays it once. The aim is under 20 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "zkmbind.h"
#include "zkslib.h"
#include "zksgrobj.h"

// The library links the toolkit and so the port layer, whose logic entry is
// the program's; the benchmark never starts the port.
int mainApp(int, char **) { return 0; }

namespace {

void registerAll(scriptMachineDef *m) {
  zkscriptSetZkguiLib(m);
  zkscriptSetTrelliantLib(m);
}

const char kModifier[] =
    "vardef zkmParamDef params[2];\n"
    "funcdef zkmScriptType zkmGetScriptType(void) { return zkmModifierScript; }\n"
    "funcdef void zkmMain(void) {\n"
    "  vardef zkmObjectDArray objects; vardef zkmObject o; vardef point3dIterator it;\n"
    "  vardef point3d p; vardef matrix3d rot; vardef int i;\n"
    "  rot = matrix3dNewEuler(0, 0, 90);\n"
    "  objects = zkmGetSelectedObjects();\n"
    "  for (i = 0; i < zkmObjectDArrayGetNumElems(objects); i++) {\n"
    "    o = zkmObjectDArrayGetNthElem(objects, i);\n"
    "    it = zkmObjectGetVertices(o);\n"
    "    for (point3dIteratorMoveFirst(it); !point3dIteratorIsLast(it); point3dIteratorMoveNext(it)) {\n"
    "      p = point3dIteratorGetCurrentElem(it);\n"
    "      point3dTransform(p, p, rot);\n"
    "    }\n"
    "    zkmObjectComputeFaceNormals(o);\n"
    "  }\n"
    "  matrix3dFree(rot); zkmObjectDArrayFree(objects);\n"
    "}\n";

void BM_CompileWithEveryLibrary(benchmark::State &state) {
  for (auto _ : state) {
    scriptMachineDef *m = zkScriptNewMachine(0);
    zkScriptAddStringCode(m, kModifier);
    int compiled = zksCompile(nullptr, m, registerAll);
    zkScriptFreeMachine(m);
    if (!compiled) state.SkipWithError("compile failed");
  }
}
BENCHMARK(BM_CompileWithEveryLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
