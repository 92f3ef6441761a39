// Helpers shared by the installer engine's tests: the package tools of
// the source tree, Python snippets with the record writer loaded, and a
// scoped recorder of the alerts the engine shows.
#pragma once

#include "Alerts.h"

#include <peer.h>
#include <tempdir.h>

#include <string>
#include <vector>

namespace enginetest {

inline std::string tool(const std::string& name) {
  return std::string(INSTALLER_TOOLS) + "/" + name;
}

// Runs a Python snippet with `R` (the tools' record writer), `json`,
// `struct` and `zlib` loaded; true when it exits 0.
inline bool python(const std::string& code) {
  std::string script = "import sys, json, struct, zlib\nsys.path.insert(0, '" +
                       std::string(INSTALLER_TOOLS) + "')\nimport pkgrecords as R\n" + code;
  return testsupport::run("python3 -c " + testsupport::shellQuote(script)) == 0;
}

// mkpkg.py over a tree with a manifest given as JSON text.
inline bool makePackage(const std::string& tree, const std::string& manifest,
                        const std::string& out) {
  testsupport::writeFile(out + ".json", manifest);
  return testsupport::run("python3 " + tool("mkpkg.py") + " " + testsupport::shellQuote(tree) +
                          " " + testsupport::shellQuote(out + ".json") + " " +
                          testsupport::shellQuote(out)) == 0;
}

// Records every alert while it lives; questions get `answer`.
class AlertRecorder {
 public:
  explicit AlertRecorder(int32 answer = 1) {
    sAnswer = answer;
    sTexts.clear();
    fOld = SetAlertSink(Record);
  }
  ~AlertRecorder() { SetAlertSink(fOld); }
  const std::vector<std::string>& texts() const { return sTexts; }
  std::string last() const { return sTexts.empty() ? std::string() : sTexts.back(); }

 private:
  static int32 Record(AlertKind kind, const char* text) {
    sTexts.push_back(text);
    return kind == kAlertQuestion ? sAnswer : 0;
  }
  AlertSink fOld;
  static inline std::vector<std::string> sTexts;
  static inline int32 sAnswer = 1;
};

}  // namespace enginetest
