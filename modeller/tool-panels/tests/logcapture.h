// For tests of commands: the modeller's log opened in a temporary folder
// for one test (through the "logFile" setting of a settings table of its
// own) and its lines read back after the command ran, start and version
// lines left out.
#pragma once

#include <string>
#include <vector>

#include "edit3d.h"
#include "modlog.h"
#include "rc.h"
#include "tempdir.h"

class LogCapture {
 public:
  LogCapture() {
    saved_ = edit3dResource;
    edit3dResource = newResourceTable(8);
    resourceTableAddElem(edit3dResource, newStringResource("logFile", dir_.path().c_str()));
    initModelerLogFile();
    skip_ = text().size();
  }
  ~LogCapture() {
    closeModelerLogFile();
    freeResourceTable(edit3dResource);
    edit3dResource = saved_;
  }
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

  // The lines written since the log was opened (or since the last call).
  std::vector<std::string> lines() {
    std::string all = text();
    std::vector<std::string> out;
    size_t at = skip_, end;
    while ((end = all.find('\n', at)) != std::string::npos) {
      out.push_back(all.substr(at, end - at));
      at = end + 1;
    }
    skip_ = at;
    return out;
  }
  // The settings table the test may add to.
  resourceTableDef *settings() { return edit3dResource; }
  const testsupport::TempDir &dir() const { return dir_; }

 private:
  std::string text() { return testsupport::readFile(dir_.file("modeler.log")); }
  testsupport::TempDir dir_;
  resourceTableDef *saved_;
  size_t skip_ = 0;
};
