// The view editor's program-wide state readied for a test: the renderer
// started, the view colours at their defaults, the views' drag state and
// tool tables reset (the renderer is the test's to clean).
#pragma once
#include "3deddraw.h"
#include "3drender.h"

inline void readyViewEditor() {
  lib3dInit(nullptr);
  ed3ddrawDefaultColors();
  ed3ddrawResetDrag();
  ed3ddrawResetTables();
}
