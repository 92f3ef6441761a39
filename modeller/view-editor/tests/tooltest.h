// What the object, camera, light and face tool tests share: the view test
// fixture with these tools registered and their drag states reset, and the
// modeller log opened in a folder of the test's own and read back line by
// line.
#pragma once
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "3dedcalls.h"
#include "3dedcam.h"
#include "3dedfacs.h"
#include "3dedlit.h"
#include "3dedobj.h"
#include "3dedplan.h"
#include "facesnap.h"
#include "modlog.h"
#include "objops.h"
#include "rc.h"
#include "tempdir.h"
#include "undo3d.h"
#include "viewtest.h"

class ToolTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ed3ddrawObjResetDrag();
    ed3ddrawCamResetDrag();
    ed3ddrawLightResetDrag();
    ed3ddrawFacsResetDrag();
    ed3ddrawPlanResetDrag();
    ed3dToolCalls = ed3dToolCallsDef{};
    ed3ddrawObjRegister();
    ed3ddrawCamRegister();
    ed3ddrawLightRegister();
    ed3ddrawFacsRegister();
    ed3ddrawPlanRegister();
    savedResource_ = edit3dResource;
    edit3dResource = newResourceTable(8);
    resourceTableAddElem(edit3dResource, newStringResource("logFile", dir_.path().c_str()));
    initModelerLogFile();
    skipped_ = (int)readLog().size();
  }
  void TearDown() override {
    extrudeFaceFree();
    ed3ddrawObjResetDrag();
    closeModelerLogFile();
    freeResourceTable(edit3dResource);
    edit3dResource = savedResource_;
    ViewTest::TearDown();
  }

  std::vector<std::string> readLog() {
    std::ifstream in(dir_.file("modeler.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The lines the test wrote to the log.
  std::vector<std::string> logLines() {
    std::vector<std::string> all = readLog();
    return std::vector<std::string>(all.begin() + std::min<size_t>(skipped_, all.size()), all.end());
  }

  void setAction(int action, edit3dSelectKind kind) {
    edit3d.action = action;
    edit3d.selectKind = kind;
  }
  void press(int x, int y) { send(grEvButtonDown, x, y); }
  void dragTo(int x, int y) { send(grEvDrag, x, y); }
  void release(int x, int y) { send(grEvButtonUp, x, y); }
  void click(int x, int y) {
    press(x, y);
    release(x, y);
  }

  testsupport::TempDir dir_;
  resourceTableDef *savedResource_ = nullptr;
  int skipped_ = 0;
};
