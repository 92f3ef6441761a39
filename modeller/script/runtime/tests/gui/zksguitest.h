// A script compiled with the GUI library and the test host's print
// functions, for the GUI library's tests: its output, its globals, and the
// toolkit records behind its handles.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>

#include "memreport.h"
#include "tempdir.h"
#include "zkmem.h"
#include "zkslib.h"
#include "zksgrobj.h"
#include "zksrst.h"
#include "zkstestlib.h"

namespace zksguitest {

inline void registerAll(scriptMachineDef *m) {
  zkscriptSetZkguiLib(m);
  zksTestLibRegister(m);
}

class Scripted {
 public:
  explicit Scripted(const std::string &source) {
    m = zkScriptNewMachine(0);
    zkScriptAddStringCode(m, source.c_str());
    compiled = zksCompile(nullptr, m, registerAll);
    for (const char *t; (t = zkScriptGetNextError(m));) messages += std::string(t) + "\n";
    zkScriptRegisterErrorFunc(m, zksTestLibError, nullptr);
    out = open_memstream(&text, &size);
    zksTestLibSetOutput(out);
  }
  ~Scripted() {
    release();
    if (out) fclose(out);
    free(text);
  }
  // Frees the machine (and with it what the library made for it).
  void release() {
    if (!m) return;
    zkScriptFreeMachine(m);
    m = nullptr;
    zksTestLibSetOutput(nullptr);
  }
  // Runs the function; 1 when it returned.
  int call(const char *name = "main") {
    int r = zkScriptRunFunc(m, zkScriptGetFuncAdr(m, name));
    zkScriptUnstack(m, 0);
    return r;
  }
  // What the script printed so far, taken away.
  std::string printed() {
    fflush(out);
    std::string s(text, size);
    fclose(out);
    free(text);
    text = nullptr;
    size = 0;
    out = open_memstream(&text, &size);
    zksTestLibSetOutput(out);
    return s;
  }
  int32_t *globalAdr(const char *name) {
    for (int n = 0; n < zkScriptNumGlobalVariables(m); n++)
      if (strcmp(zkScriptGetGlobalVariableName(m, n), name) == 0) return zkScriptGetGlobalVariableAdr(m, n);
    ADD_FAILURE() << "no global " << name;
    static int32_t none;
    return &none;
  }
  int32_t global(const char *name) { return *globalAdr(name); }
  template <class T = grObjDef>
  T *widget(const char *name) {
    return (T *)zksZkgObject(m, (uint32_t)global(name));
  }

  scriptMachineDef *m = nullptr;
  int compiled = 0;
  std::string messages;

 private:
  FILE *out = nullptr;
  char *text = nullptr;
  size_t size = 0;
};

// Runs the function with the tracked allocator reporting, and gives the
// report's lines of blocks still held at the end that the GUI library or
// its rasters made, or the source file named (an image reader's).
inline std::string libraryBlocksLeft(const std::function<void()> &body, const std::string &alsoFrom = "") {
  const std::string text = trackedReportDuring(body);
  if (text.find("=> ") == std::string::npos) return "no report: " + text;
  std::istringstream report(text);
  std::string left;
  for (std::string line; std::getline(report, line);)
    if (line.find("zksgrobj") != std::string::npos || line.find("zksrgb") != std::string::npos ||
        line.find("zksrst;") != std::string::npos || (!alsoFrom.empty() && line.find(alsoFrom) != std::string::npos))
      left += line + "\n";
  return left;
}

}  // namespace zksguitest
