/* The "Curve Edit" window: the curve edit widget on a profile polyline, its tool group (zoom, smoothing, grid step) and
 * "Ok"/"Cancel". */
#include "curvewin.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "askstring.h"
#include "grbutton.h"
#include "grcurved.h"
#include "grtool.h"
#include "modicons.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* The profile's limits: distance 0 .. 1024, height -100 .. 100. */
static const float profileXMin = 0.0f, profileXMax = 1024.0f;
static const float profileYMin = -100.0f, profileYMax = 100.0f;
/* Typed zooms and grid steps are kept within this size, so that the
   plot's pixel arithmetic stays finite. */
static const float largestTyped = 1.0e6f;

static grWindowDef curveWindow;
static buttonDef okButton, cancelButton;
static toolGrpDef tools;
static curveEditDef *plot;
// built says that the records below exist, open that the modal loop is in progress, and confirmed
// that the last closing came from "Ok".
static int built, confirmed, open;

static curveEditDataDef *plotData(void) { return (curveEditDataDef *)plot->data; }

static void place(grObjDef *object, int type, int x, int y, int width, int height, int resize) {
  placeObject(object, &curveWindow, type, x, y, width, height);
  object->resize = resize;
}

// Null text and text that is no number both read as 0, so they are refused together with a typed
// 0. atof stops at the first character it cannot use, so "2abc" counts as 2.
int curveEditReadNumber(const char *text, float *value, int positive) {
  float answer = text ? (float)atof(text) : 0;
  if (!isfinite(answer) || answer == 0 || fabsf(answer) > largestTyped) return 0;
  if (positive && answer < 0) return 0;
  *value = answer;
  return 1;
}

/* Asks a number, kept in value when it is usable (curveEditReadNumber). */
static int askNumber(const char *prompt, float *value, int positive) {
  char preset[32];
  snprintf(preset, sizeof preset, "%g", (double)*value);
  return curveEditReadNumber(askString("Curve", prompt, preset), value, positive);
}

/* After a tool: the first tool shown selected again, group and plot redrawn. */
static int toolDone(void) {
  tools.selected = 0;
  objDraw(&tools);
  objDraw(plot);
  return 1;
}

static int selectTool(grObjDef *) { return 1; }

static int zoomTool(grObjDef *) {
  // The answer's validity is not looked at: a refused number leaves the zoom as it was, and the
  // plot is redrawn either way.
  askNumber("Zoom :", &plotData()->zoom, 1);
  return toolDone();
}

static int smoothTool(grObjDef *) {
  plotData()->smooth = !plotData()->smooth;
  return toolDone();
}

static int gridTool(grObjDef *) {
  askNumber("Grid step :", &plotData()->gridStep, 0);
  return toolDone();
}

// Only records the choice and removes the window; curveEditWinOpen makes the copy once its loop
// has returned.
static int okCallback(grObjDef *) {
  confirmed = 1;
  rmWindow(curveWindow.id);
  return 0;
}

static int cancelCallback(grObjDef *) {
  confirmed = 0;
  rmWindow(curveWindow.id);
  return 0;
}

// Runs at the first opening and again only after curveEditWinFree. The zoom, grid step and
// smoothing set here are therefore starting values, which later openings do not reset.
static void build(void) {
  curveWindow = grWindowDef();
  okButton = buttonDef();
  cancelButton = buttonDef();
  place(&cancelButton, grButton, 100, 430, 70, 20, GR_RESIZE_Y | GR_RESIZE_X);
  cancelButton.text = "Cancel";
  cancelButton.callback = cancelCallback;
  place(&okButton, grButton, 10, 430, 70, 20, GR_RESIZE_Y | GR_RESIZE_X);
  okButton.text = "Ok";
  okButton.callback = okCallback;

  // A local template for position and resizing; the object added to the window is the one
  // newCurveEdit returns. The plot has no polyline yet, since curveEditWinOpen lends it one for
  // each opening.
  grObjDef head = grObjDef();
  place(&head, grUser, 92, 10, 400, 400, GR_RESIZE_WIDTH | GR_RESIZE_HEIGHT);
  plot = newCurveEdit(&head);
  curveEditDataDef *d = plotData();
  d->curveColor = 210;
  d->axisColor = 180;
  d->gridColor = 129;
  d->zoom = 1.0f;
  d->gridStep = 5.0f;
  d->smooth = 1;
  d->lockFirstX = 1;
  /* the scrollbars move the origin 500 units either way */
  d->scrollSpan = 500.0f;
  d->xMin = profileXMin;
  d->xMax = profileXMax;
  d->yMin = profileYMin;
  d->yMax = profileYMax;
  d->xLabel = "r";
  d->yLabel = "h";

  tools = toolGrpDef();
  place(&tools, grToolGrp, 10, 10, 72, 142, 0);
  tools.hSpace = tools.vSpace = 2;
  static const struct {
    const char *icon;
    const char *tip;
    grCallbackFn callback;
  } items[] = {{"i_select", "Move points", selectTool},
               {"i_zoom", "Set Zoom", zoomTool},
               {"i_2dsmot", "Smooth display", smoothTool},
               {"i_gridst", "Grid step", gridTool}};
  for (const auto &item : items) {
    // Items are appended in table order, so "Move points" gets index 0, the index that toolDone
    // and curveEditWinOpen select again.
    toolGrpItemDef *tool = &tools.tools[tools.nbTools++];
    tool->width = tool->height = 33;
    tool->image = modelerIcon(item.icon);
    tool->tip = item.tip;
    tool->callback = item.callback;
  }
  tools.selected = 0;

  addObject(&curveWindow, &cancelButton);
  addObject(&curveWindow, &okButton);
  addObject(&curveWindow, plot);
  addObject(&curveWindow, &tools);
  built = 1;
}

polygon2dDef *curveEditWinOpen(polygon2dDef *polyline) {
  // A call made while the window is open still takes the polyline: it is freed here, and the
  // caller gets null just as after "Cancel".
  if (open) {
    freePolygon2d(polyline);
    return NULL;
  }
  if (!built) build();
  if (!polyline) {
    polyline = newPolygon2d(2);
    polyline->points[0] = {0, 0};
    polyline->points[1] = {10, 0};
  }
  curveEditDataDef *d = plotData();
  d->polygon = polyline;
  tools.selected = 0;
  // Cleared before the window is added, so that an earlier "Ok" cannot count for this opening. If
  // addWindow fails, or the window goes away without "Ok", the result is null.
  confirmed = 0;
  open = 1;
  if (addWindow(&curveWindow, CENTERED, CENTERED, "Curve Edit", 522, 470)) mainBlockLoop();
  open = 0;
  // The copy has to be made before the next line frees the edited polyline.
  polygon2dDef *result = confirmed ? polygon2dDup(d->polygon) : NULL;
  freePolygon2d(d->polygon);
  // The plot outlives this call, so it must not keep a pointer to the freed polyline.
  d->polygon = NULL;
  return result;
}

void curveEditWinFree(void) {
  // While the window is open its loop still uses these records, so nothing is released then. A
  // second call finds built at 0 and does nothing.
  if (!built || open) return;
  cleanWindow(&curveWindow);
  freeCurveEdit(plot);
  plot = NULL;
  built = 0;
}
