// What the live tests of the command windows share: a fresh global edit
// state for the length of a test (freed at its end), with a view camera
// looking at the origin along -z from (0, 0, 50), and the renderer set up
// as start-up leaves it.
#pragma once

#include <string.h>

#include "3drender.h"
#include "color.h"
#include "edit3d.h"
#include "fixed.h"
#include "undo3d.h"

struct LiveScene {
  LiveScene() {
    initFixed();
    initColorVar();
    lib3dInit(nullptr);
    memset(&edit3d, 0, sizeof edit3d);
    edit3d.drawDepth = 32;
    addElem(&edit3d.materials, &defaultMat);
    addElem(&edit3d.materials, &defaultSmoothMat);
    edit3dHooks = edit3dHooksDef{};
    edit3d.viewCamera.position.local = {0, 0, 50};
    edit3d.viewCamera.direction.local = {0, 0, -1};
    edit3d.viewCamera.up.local = {0, 1, 0};
  }
  ~LiveScene() {
    edit3dFreeScene(&edit3d);
    undo3dEmptyRing(&edit3d);
    edit3dEmptySelection(&edit3d);
    edit3dHooks = edit3dHooksDef{};
    lib3dClean();
  }
  LiveScene(const LiveScene &) = delete;
  LiveScene &operator=(const LiveScene &) = delete;
};
