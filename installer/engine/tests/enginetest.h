// Helpers shared by the installer engine's tests: the package tools of
// the source tree, Python snippets with the record writer loaded, and a
// scoped recorder of the alerts the engine shows.
#pragma once

#include "Alerts.h"

#include <peer.h>
#include <tempdir.h>

#include <string>
#include <utility>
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
  return testsupport::run(testsupport::python3() + " -c " + testsupport::shellQuote(script)) == 0;
}

// Writes each (file, Python expression of its bytes) pair, all in one
// Python; true when it exits 0.
inline bool writeRecords(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string writes;
  for (const auto& [path, bytes] : files)
    writes += "open('" + path + "', 'wb').write(" + bytes + ")\n";
  return python(writes);
}

// mkpkg.py over a tree for each (manifest as JSON text, output) pair, all
// in one Python; true when every package was made.
inline bool makePackages(const std::string& tree,
                         const std::vector<std::pair<std::string, std::string>>& jobs) {
  std::string calls;
  for (const auto& [manifest, out] : jobs) {
    testsupport::writeFile(out + ".json", manifest);
    calls += "assert mkpkg.main(['mkpkg.py', " + testsupport::shellQuote(tree) + ", " +
             testsupport::shellQuote(out + ".json") + ", " + testsupport::shellQuote(out) +
             "]) == 0\n";
  }
  return python("import mkpkg\n" + calls);
}

// mkpkg.py over a tree with a manifest given as JSON text.
inline bool makePackage(const std::string& tree, const std::string& manifest,
                        const std::string& out) {
  return makePackages(tree, {{manifest, out}});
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
