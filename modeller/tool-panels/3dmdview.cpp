/* The view tools' toolbox and its OK. */
#include "3dmdview.h"

#include "edit3d.h"
#include "toolframe.h"

toolFuncDef view3dFunc[VIEW3D_TOOLS] = {
    {NULL, NULL, viewRotateFreeCallback, "Rotate view around selected object with mouse", "viewRotate"},
    {NULL, NULL, viewRotateClockCallback, "Rotate view", "viewClock"},
    {NULL, NULL, viewRotateLeftRightCallback, "Rotate view right/left", "viewRightLeft"},
    {NULL, NULL, viewRotateUpDownCallback, "Rotate view up/down", "viewUpDown"},
    {NULL, NULL, viewZoomCallback, "Zoom", "viewZoom"},
    {NULL, NULL, viewPanCallback, "Pan view", "viewPan"},
    {NULL, NULL, viewOkCallback, "Quit view mode", "viewQuit"},
};

int viewInitTools(void) {
  modelerRegisterToolTable(toolsView3d, view3dFunc, VIEW3D_TOOLS);
  return modelerInitTools(VIEW3D_TOOLS, view3dFunc);
}

int viewRotateFreeCallback(grObjDef *caller) {
  (void)caller;
  return toolEnterAction(actionViewRotateFree);
}

int viewRotateClockCallback(grObjDef *caller) {
  (void)caller;
  return toolEnterAction(actionViewRotateClock);
}

int viewRotateLeftRightCallback(grObjDef *caller) {
  (void)caller;
  return toolEnterAction(actionViewRotateLeftRight);
}

int viewRotateUpDownCallback(grObjDef *caller) {
  (void)caller;
  return toolEnterAction(actionViewRotateUpDown);
}

int viewZoomCallback(grObjDef *caller) {
  (void)caller;
  return toolEnterAction(actionViewZoom);
}

int viewPanCallback(grObjDef *caller) {
  (void)caller;
  return toolEnterAction(actionViewPan);
}

/* The families whose interactive tools keep moving-vertex state until
   their clean-up, by action range, with their select action. */
static const struct {
  int first, last, select;
} cleanedFamilies[] = {
    {actionFaceSelect, actionFaceNew, actionFaceSelect},
    {actionVertexSelect, actionVertexBevel, actionVertexSelect},
    {actionEdgeSelect, actionEdgeBorder, actionEdgeSelect},
};

int viewOkCallback(grObjDef *caller) {
  (void)caller;
  int action = edit3d.pendingAction;
  /* entering the view tools ran the tool's clean-up: its Proceed has
     nothing left to move, so the family's select tool takes over */
  if (win3dFreedAction() == action)
    for (const auto &family : cleanedFamilies)
      if (action >= family.first && action <= family.last) action = family.select;
  return toolEnterAction(action);
}
