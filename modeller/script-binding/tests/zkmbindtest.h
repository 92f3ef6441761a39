// What the script library's tests share: a scene holding a cube and a
// sphere (the scene fixture, with its leak report), and scripts compiled
// with the GUI library and the modeller's whole library, called with
// arguments, their results and run-time errors collected.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objops.h"
#include "objprim.h"
#include "scenetest.h"
#include "zkmbind.h"
#include "zkslib.h"
#include "zksgrobj.h"
#include "zksrst.h"

// The library links the toolkit and so the port layer, whose logic entry is
// the program's; these tests never start the port.
int mainApp(int, char **) { return 0; }

// What a compile of a script with the modeller's library registers; the
// result of the last registration of the modeller's library.
inline int libraryRegistered = 0;
inline void registerModellerLibrary(scriptMachineDef *m) {
  zkscriptSetZkguiLib(m);
  libraryRegistered = zkscriptSetTrelliantLib(m);
}

class Script {
 public:
  explicit Script(const std::string &source, int debugInfo = 0) {
    m = zkScriptNewMachine(debugInfo);
    zkScriptAddStringCode(m, source.c_str());
    compiled = zksCompile(nullptr, m, registerModellerLibrary);
    for (const char *t; (t = zkScriptGetNextError(m));) messages += std::string(t) + "\n";
    zkScriptRegisterErrorFunc(
        m, [](const char *text, void *data) { *(std::string *)data += std::string(text) + "\n"; }, &errors);
  }
  ~Script() { zkScriptFreeMachine(m); }
  Script(const Script &) = delete;
  Script &operator=(const Script &) = delete;

  // Calls the function with handle or integer words as its arguments; its
  // result word (0 for a run that did not return).
  int32_t call(const char *name, std::vector<uint32_t> args = {}) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) zkScriptAddExternParam(m, *it);
    int ran = zkScriptRunFunc(m, zkScriptGetFuncAdr(m, name));
    zkScriptUnstack(m, 0);
    return ran ? m->cpu.r[0] : 0;
  }
  float callFloat(const char *name, std::vector<uint32_t> args = {}) {
    int32_t w = call(name, args);
    return zksFromWord<float>(w);
  }
  std::string text(uint32_t s) {
    const char *t = zksStrText(m, s);
    return t ? t : "<null>";
  }

  scriptMachineDef *m = nullptr;
  int compiled = 0;
  std::string messages, errors;
};

// The scene: a 2 x 2 x 2 cube, then a sphere of 8 meridians and 6
// parallels (the newest object is first in the scene).
class ModellerScripts : public SceneTest {
 protected:
  editObj3dDef *cube = nullptr, *sphere = nullptr;
  void SetUp() override {
    SceneTest::SetUp();
    vector3d size = {2, 2, 2};
    modelerNewCube(&edit3d, &size, 1, 1, 1, nullptr);
    cube = sceneObjects()[0];
    modelerNewSphere(&edit3d, 1, 8, 6, nullptr);
    sphere = sceneObjects()[0];
  }
  // Removes the object from the scene and frees it.
  void deleteObject(editObj3dDef *object) {
    selectObjects({object});
    delSelected3dObj(&edit3d);
  }
};
