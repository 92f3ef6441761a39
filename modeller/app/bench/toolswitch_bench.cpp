// One tool switch of the real program, headless, with a 10,000-face object
// selected: a press on a toolbox tab, and everything it sets off until the
// program is idle again (the action change, both toolboxes, the parameter
// area rebuilt with its panels fitted and filled, the four views redrawn).
// The tabs alternate between the object and the face tools, which both keep
// the object selected.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <string>

#include "3dprim.h"
#include "action3d.h"
#include "TestKit.h"
#include "edit3d.h"
#include "tempdir.h"
#include "win3d.h"
#include "zkbe_app.h"

namespace {

BWindow *mainWindow = nullptr;

// Presses tab n of the tool toolbox.
void pressTab(int n) {
  int x[TOOLGRP_MAX_TOOLS], y[TOOLGRP_MAX_TOOLS];
  toolGrpLayout(&win3d.toolBox, x, y);
  const toolGrpItemDef &tab = win3d.toolBox.tools[n];
  BPoint at((float)(x[n] + tab.width / 2), (float)(y[n] + tab.height / 2));
  test_kit::MouseMove(mainWindow, at);
  test_kit::Click(mainWindow, at);
}

void BM_ToolSwitch(benchmark::State &state) {
  const int tabs[2] = {2, 3};  // faces, objects
  const int actions[2] = {actionFaceSelect, actionObjSelect};
  int i = 0;
  for (auto _ : state) {
    pressTab(tabs[i & 1]);
    if (!test_kit::WaitUntilIdle()) state.SkipWithError("the program did not become idle");
    if (edit3d.action != actions[i++ & 1]) state.SkipWithError("the press did not switch the tool");
  }
  const editObj3dDef *obj = edit3d.selection ? ((selected3dDef *)edit3d.selection->element)->obj : nullptr;
  state.counters["faces"] = obj ? obj->mesh.nbFaces : 0;
}
BENCHMARK(BM_ToolSwitch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  {
    testsupport::TempDir install, work;
    mkdir(install.file("rc").c_str(), 0755);
    mkdir(install.file("scripts").c_str(), 0755);
    testsupport::writeFile(install.file("rc/modeler.rc"), testsupport::readFile(TRELLIANT_INSTALL "/rc/modeler.rc"));
    setenv("TRELLIANT_DIR", install.path().c_str(), 1);
    if (chdir(work.path().c_str()) != 0) return 1;
    // never joined: the program's loop is left running when the benchmark ends
    new std::future<int>(std::async(std::launch::async, [] { return zkguiMain(); }));
    mainWindow = test_kit::FindWindow("Trelliant", 20000000);
    if (!mainWindow || !test_kit::WaitUntilIdle()) return 1;
    // The object joins the scene while the logic thread waits for input;
    // the first press shows it.
    modelerNewObj3d(&edit3d, 128, "Grid", build3dGrid(100, 100, 101, 101, 0));
    pressTab(3);
    if (!test_kit::WaitUntilIdle()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (chdir("/") != 0) return 1;
  }
  fflush(stdout);
  _exit(0);  // nothing of the running program is torn down
}
