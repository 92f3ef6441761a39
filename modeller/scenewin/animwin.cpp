/* The "Animation Control" window: tree of names, time line, frame field,
   time dialog and outside behaviours. */
#include "animwin.h"

#include <stdio.h>
#include <string.h>

#include "edit3d.h"
#include "grbutton.h"
#include "grcombo.h"
#include "grframe.h"
#include "gricons.h"
#include "grinput.h"
#include "grscroll.h"
#include "grstatebar.h"
#include "grstatic.h"
#include "grtool.h"
#include "modicons.h"
#include "timecfgwin.h"
#include "zkbe_main.h"

// Runs the animation window out of one static record, animWin, which holds the widgets, the tree
// and the preview raster. animWinOpen clears and refills that record through build, then registers
// the widgets with the window. The key editor and the time line draw themselves and handle their
// own events. The time line and the frame field both change animTime, and timeChangeCallback
// brings the text and both views back in step with it. The tree borrows from the scene's animation
// records, and animWinRefresh replaces it with a new one. The position of a name in this
// null-ended list is the choice number that drawPreview tests.
const char *const outsideNames[] = {"Constant", "Loop", "Pinpong", "Linear", "Repeat", NULL};

/* The sample curve of the preview. */
static const int outsidePattern[17][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 1},  {4, 2},  {5, 3},   {6, 4},   {6, 5},  {6, 6},
                                          {6, 7}, {6, 8}, {7, 9}, {8, 10}, {9, 11}, {10, 11}, {11, 12}, {12, 12}};

typedef struct {
  // Thousandths of the tree's overflow, not pixels, so it keeps its meaning when the tree grows or
  // the window is resized.
  int scroll;     /* 0..1000 */
  int scrolling;  /* 1 while the scrollbar has the pointer */
  int treeWidth;  /* the name column */
  int noRowLines; /* 0: a guide line across the key area for every shown child row */
  animTimeDef *time;
  // Owned by the window: freed and replaced by build and animWinRefresh, freed for good by
  // animWinFree.
  treeViewNodeDef *root;
  // Points into the tree under root, so it has to be cleared whenever that tree is replaced.
  treeViewNodeDef *selected;
} keyEditorDef;

typedef struct {
  animTimeDef *time;
  // Called after the user moves the current frame on this line; may be null.
  void (*onChange)(void);
} timeLineDef;

// The window's object list points at these widgets, which is why the record is static and is wiped
// only after the window has been closed.
static struct {
  grWindowDef window;
  toolGrpDef viewTools, moveTools;
  grUserDef keyEditor, timeLine;
  groupDef animFrame, outsideFrame;
  exStateBarDef stateBar;
  buttonDef animButton, rewind, play, forward;
  promptDef framePrompt, beforePrompt, afterPrompt;
  inputDef frameInput;
  comboDef before, after;
  imageDef preview;
  scrollDef scrollBar;
  keyEditorDef editor;
  timeLineDef line;
  int open;
} animWin;

static int markerDragging; /* shared by every time line */

// The tree stays the window's. A pointer taken from here or from animWinSelected is dead after the
// next open, refresh or free.
treeViewNodeDef *animWinTree(void) { return animWin.editor.root; }
treeViewNodeDef *animWinSelected(void) { return animWin.editor.selected; }

static void place(grObjDef *o, int type, int x, int y, int w, int h) {
  placeObject(o, &animWin.window, type, x, y, w, h);
}

// Callbacks may change widget state at any time; only the drawing depends on the window being
// open.
static void redraw(grObjDef *o) {
  if (animWin.open) objDraw(o);
}

/* --- the key editor --- */

/* Draws the node at (nx, ny) and its shown children; the next line's y. */
static int drawNode(treeViewNodeDef *node, int nx, int ny, int x, int w, int selRight) {
  keyEditorDef *e = &animWin.editor;
  // The highlight goes down first, so that the box, the lines and the name lie on top of it.
  if (node == e->selected) {
    setColor(129);
    putRectangle(nx, ny - 6, selRight, ny + 6);
  }
  setColor(0);
  if (node->childCount == 0) {
    putLine(nx, ny, nx + 9, ny);
  } else {
    grPutRaster(node->open ? &t_minus : &t_cross, nx, ny - 5);
  }
  setColor(node->color);
  putString(node->label ? node->label : "", nx + 12, ny + 6);
  // Remembered for nodeAt, which finds the pressed node by where it was last drawn.
  node->x = nx;
  node->y = ny;
  int next = ny + 12;
  if (!node->open) return next;
  // Follows the line of the last direct child, not of its descendants, so the vertical connector
  // stops at that child.
  int last = ny;
  for (int i = 0; i < node->childCount; i++) {
    int cy = next;
    setColor(0);
    putLine(nx + 4, cy, nx + 12, cy);
    if (!e->noRowLines) {
      setColor(129);
      putLine(x + 3 + e->treeWidth, cy + 6, x + 3 + w - 6, cy + 6);
    }
    // The child returns the y below its own open descendants, which is where the next sibling
    // starts. An open root at 15 with three closed folders puts them at 27, 39 and 51 and returns
    // 63, the same as keyEditorNodeHeight.
    next = drawNode(node->children[i], nx + 12, cy, x, w, selRight);
    last = cy;
  }
  setColor(0);
  putLine(nx + 4, ny + 5, nx + 4, last);
  return next;
}

static void keyEditorDraw(grObjDef *o) {
  keyEditorDef *e = (keyEditorDef *)((grUserDef *)o)->data;
  int x = o->x, y = o->y, w = o->width, h = o->height;
  setColor(172);
  putRectangle(x, y, x + w, y + h);
  drawDownBox(x, y, w, h);
  // Rows scrolled past an edge are still drawn, so the clip keeps them inside the box. It is set
  // back to the full screen at the end, or later drawing would be cut off.
  setClipRectangle(x + 1, y + 1, x + w - 1, y + h - 1);
  scrollDef *bar = &animWin.scrollBar;
  // The scrollbar is not among the window's objects: the key editor places it, draws it and passes
  // it its events. It must be placed before the tree is drawn, since its x limits the highlight.
  place(bar, grVScroll, x + e->treeWidth - 15, y + 2, 15, h - 4);
  bar->value = e->scroll;
  vScrollDraw(bar);
  if (e->root) {
    int total = keyEditorNodeHeight(y + 15, e->root);
    int overflow = total - h > 0 ? total - h : 0;
    // At scroll 0 the tree starts 15 below the top, at 1000 it is moved up by the whole overflow.
    // With an overflow of 200, a scroll of 250 moves it up 50 pixels.
    drawNode(e->root, x + 3, y + 15 - overflow * e->scroll / 1000, x, w, bar->x - 3);
  }
  animTimeDef *t = e->time;
  // The line of the current frame is left out when that frame is outside the shown range. The last
  // test also keeps the division below from having a zero divisor.
  if (t->firstFrame <= t->currentFrame && t->currentFrame <= t->lastFrame && t->lastFrame > t->firstFrame) {
    // Maps the frame onto the key area right of the names. With w 606, a name column of 200 and
    // frame 75 of 0..150, the area is 400 wide and the line falls at x + 403.
    int px = x + e->treeWidth +
             (w - e->treeWidth - 6) * (t->currentFrame - t->firstFrame) / (t->lastFrame - t->firstFrame) + 3;
    setColor(0);
    putLine(px, y + 15, px, y + h - 3);
  }
  setClipRectangle(0, 0, getMaxX(), getMaxY());
}

/* The shown node whose line the press is on, depth first; null when none. */
static treeViewNodeDef *nodeAt(treeViewNodeDef *node, int x, int y, int *onBox) {
  // The band is 10 pixels high while lines are 12 apart, so no two lines can claim the same press,
  // and one in the gap between them finds nothing. The box takes the first 11 columns, the name
  // everything beyond column 12.
  if (y >= node->y - 4 && y <= node->y + 5) {
    if (x >= node->x && x <= node->x + 10) {
      *onBox = 1;
      return node;
    }
    if (x > node->x + 12) {
      *onBox = 0;
      return node;
    }
  }
  // Descendants of a closed node still hold the place of an earlier drawing, so they must not be
  // searched.
  if (!node->open) return NULL;
  for (int i = 0; i < node->childCount; i++) {
    treeViewNodeDef *hit = nodeAt(node->children[i], x, y, onBox);
    if (hit) return hit;
  }
  return NULL;
}

static int keyEditorEvent(int type, int x, int y, int key, grObjDef *o) {
  keyEditorDef *e = (keyEditorDef *)((grUserDef *)o)->data;
  scrollDef *bar = &animWin.scrollBar;
  // A press strictly inside the scrollbar captures the pointer. Until the button is released each
  // event goes to the bar, even when the pointer has left it.
  if (type == grEvButtonDown && x > bar->x && x < bar->x + bar->width && y > bar->y && y < bar->y + bar->height)
    e->scrolling = 1;
  if (e->scrolling) {
    vScrollEvent(type, x, y, key, bar);
    // Tested after the bar has had the event, so that the bar sees the release too.
    if (type == grEvButtonUp) e->scrolling = 0;
    if (bar->value != e->scroll) {
      e->scroll = bar->value;
      redraw(o);
    }
    return 1;
  }
  if (type != grEvButtonDown || !e->root) return 1;
  int onBox = 0;
  treeViewNodeDef *hit = nodeAt(e->root, x, y, &onBox);
  if (!hit) return 1;
  if (onBox) {
    // A leaf shows a dash instead of a box, so a press there does nothing.
    if (hit->childCount == 0) return 1;
    hit->open = !hit->open;
  } else {
    // Closing a parent does not clear the selection; the node is merely not drawn until it is
    // shown again.
    e->selected = hit;
  }
  redraw(o);
  return 1;
}

/* --- the time line --- */

typedef struct {
  // The left and right ends of the axis, its height on the screen, and the x of the current
  // frame's marker.
  int xl, xr, yb, pc;
  int firstWidth, lastWidth;
} timeGeometryDef;

// Drawing and event handling both take their positions from here, so the marker is grabbed where
// it is seen. The axis is inset by half of each end label, because labels are centred on their
// ticks. With labels 6 and 18 wide on a line at x 0 of width 400, the axis runs from 4 to 390, and
// frame 75 of 0..150 puts the marker at 197.
static void timeGeometry(const grObjDef *o, const animTimeDef *t, timeGeometryDef *g) {
  char first[16], last[16];
  int fh, lh;
  snprintf(first, sizeof first, "%d", t->firstFrame);
  snprintf(last, sizeof last, "%d", t->lastFrame);
  stringSize(first, &g->firstWidth, &fh);
  stringSize(last, &g->lastWidth, &lh);
  g->yb = o->y + fh + 10;
  g->xl = o->x + g->firstWidth / 2 + 1;
  g->xr = o->x + o->width - g->lastWidth / 2 - 1;
  int span = t->lastFrame - t->firstFrame;
  // An empty range leaves the marker at the left end and avoids a division by zero.
  g->pc = span > 0 ? (g->xr - g->xl) * (t->currentFrame - t->firstFrame) / span + g->xl : g->xl;
}

static void centred(int frame, int at, int baseline) {
  char text[16];
  int w, h;
  snprintf(text, sizeof text, "%d", frame);
  stringSize(text, &w, &h);
  putString(text, at - w / 2, baseline);
}

static void timeLineDraw(grObjDef *o) {
  timeLineDef *line = (timeLineDef *)((grUserDef *)o)->data;
  animTimeDef *t = line->time;
  timeGeometryDef g;
  timeGeometry(o, t, &g);
  setColor(172);
  putRectangle(o->x, o->y, o->x + o->width, o->y + o->height);
  drawDownBox(o->x, o->y, o->width, o->height);
  setColor(0);
  putLine(g.xl, g.yb, g.xr, g.yb);
  putLine(g.xl, g.yb, g.xl, g.yb - 7);
  putLine(g.xr, g.yb, g.xr, g.yb - 7);
  // The average width of the two end labels plus a gap of 20 pixels. Widths of 6 and 18 give 32,
  // so an axis of 386 has room for 12 labels.
  int spacing = (g.firstWidth + g.lastWidth + 1) / 2 + 20;
  int n = (g.xr - g.xl) / spacing, span = t->lastFrame - t->firstFrame, previous = g.xl;
  // Draws all labels but the last, which follows the loop at the exact right end. The body runs
  // only when n is at least 2, so n - 1 is never zero; on a shorter axis only the last frame is
  // labelled.
  for (int i = 0; span > 0 && i <= n - 2; i++) {
    int f = span * i / (n - 1) + t->firstFrame;
    // Worked out again from the rounded frame, so a tick stands exactly where the marker would for
    // that frame. With n 12 over 0..150, the second tick is frame 13, at 37 on an axis from 4 to
    // 390.
    int p = (g.xr - g.xl) * (f - t->firstFrame) / span + g.xl;
    putLine(p, g.yb, p, g.yb - 7);
    centred(f, p, g.yb - 8);
    // A shorter tick halfway to the previous label; for the first label it falls on the left end
    // itself.
    putLine((p + previous) / 2, g.yb, (p + previous) / 2, g.yb - 5);
    previous = p;
  }
  centred(t->lastFrame, g.xr, g.yb - 8);
  putLine((g.xr + previous) / 2, g.yb, (g.xr + previous) / 2, g.yb - 5);
  // The marker is a small triangle hanging under the axis, its left edge in a second colour.
  putLine(g.pc, g.yb + 1, g.pc + 3, g.yb + 7);
  putLine(g.pc + 3, g.yb + 7, g.pc - 3, g.yb + 7);
  setColor(215);
  putLine(g.pc - 3, g.yb + 7, g.pc, g.yb + 1);
}

static void timeMoved(grObjDef *o, timeLineDef *line) {
  redraw(o);
  if (line->onChange) line->onChange();
}

static int timeLineEvent(int type, int x, int y, int key, grObjDef *o) {
  timeLineDef *line = (timeLineDef *)((grUserDef *)o)->data;
  animTimeDef *t = line->time;
  timeGeometryDef g;
  // Computed afresh for each event, since the marker moves with the frame and the axis with the
  // window's size.
  timeGeometry(o, t, &g);
  // The grab area is the triangle's height and a little wider than the triangle. A press elsewhere
  // on the line does not move the frame.
  if (type == grEvButtonDown && x > g.pc - 6 && x < g.pc + 6 && y > g.yb && y < g.yb + 8) markerDragging = 1;
  if (type == grEvDrag && markerDragging && g.xr > g.xl) {
    // The inverse of the marker's formula: on an axis from 4 to 390 showing 0..150, x 197 gives
    // frame 75. A drag may run past either end, so the result is clamped to the shown range.
    int f = (x - g.xl) * (t->lastFrame - t->firstFrame) / (g.xr - g.xl) + t->firstFrame;
    t->currentFrame = f < t->firstFrame ? t->firstFrame : f > t->lastFrame ? t->lastFrame : f;
    timeMoved(o, line);
  }
  if (type == grEvButtonUp) markerDragging = 0;
  if (type == grEvKey) {
    // The arrows stop at the ends of the shown range, not at 0 and frameCount.
    if (key == grKeyLeft && t->currentFrame > t->firstFrame) t->currentFrame--;
    if (key == grKeyRight && t->currentFrame < t->lastFrame) t->currentFrame++;
    if (key == grKeyHome) t->currentFrame = t->firstFrame;
    if (key == grKeyEnd) t->currentFrame = t->lastFrame;
    if (key == grKeyLeft || key == grKeyRight || key == grKeyHome || key == grKeyEnd) timeMoved(o, line);
  }
  return 1;
}

/* --- the outside behaviours' preview --- */

static void plot(rasterDef *r, int x, int y) {
  // Points outside the raster are dropped, so drawPreview need not check its offsets.
  if (x >= 0 && x < r->width && y >= 0 && y < r->height) r->pixels[y * r->width + x] = 0xFFFF7F;
}

// The raster is three bands of 13 columns: the behaviour before the curve, the curve from column
// 13, and the behaviour after it from column 26. Rows grow downwards, so value 0 lies on row 26
// and value 12 on row 14.
static void drawPreview(void) {
  rasterDef *r = animWin.preview.raster;
  fillRaster(r, 0);
  for (int i = 0; i < 17; i++) plot(r, 13 + outsidePattern[i][0], 26 - outsidePattern[i][1]);
  int firstY = outsidePattern[0][1], lastY = outsidePattern[16][1];
  for (int side = 0; side < 2; side++) {
    int choice = side == 0 ? animWin.before.current : animWin.after.current;
    for (int k = 0; k < 7; k++) {
      // Constant holds the nearest end value: row 26 before the curve, row 14 after it.
      if (choice == 0) plot(r, side ? 26 + 2 * k : 2 * k, 26 - (side ? lastY : firstY));
      // Linear goes on in a straight line from each end, one row for every two columns.
      if (choice == 3) plot(r, side ? 26 + 2 * k : 13 - 2 * k, side ? 14 - k : 26 + k);
    }
    // Taking every second point of the curve sets the repeated parts apart from the curve itself.
    for (int i = 0; i <= 16; i += 2) {
      int px = outsidePattern[i][0], py = outsidePattern[i][1];
      if (choice == 1) plot(r, side ? 26 + px : px, 26 - py);
      // Mirrored copies, so each meets the curve at the value it has there: after the curve,
      // pattern column 12 lands on 26 and column 0 on 38.
      if (choice == 2) plot(r, side ? 38 - px : 13 - px, 26 - py);
      // Each copy is shifted by 13 rows, down before the curve and up after it, so the values keep
      // climbing from one copy to the next.
      if (choice == 4) plot(r, side ? 26 + px : px, side ? 13 - py : 39 - py);
    }
  }
}

static int outsideChanged(grObjDef *) {
  drawPreview();
  redraw(&animWin.preview);
  return 1;
}

/* --- the window --- */

void timeChangeCallback(void) {
  snprintf(animWin.frameInput.text, GR_INPUT_SIZE, "%d", animTime.currentFrame);
  redraw(&animWin.frameInput);
  redraw(&animWin.timeLine);
  redraw(&animWin.keyEditor);
}

// Enter writes the accepted number back into the field: with 150 frames, "200" turns into "150".
static int frameEntered(grObjDef *) {
  animTimeSetTyped(&animTime, animWin.frameInput.text);
  timeChangeCallback();
  return 1;
}

// Runs while the user is still typing, so the text is left as it is; writing the clamped number
// back here would overwrite a half-typed one.
static int frameEdited(grObjDef *) {
  animTimeSetTyped(&animTime, animWin.frameInput.text);
  redraw(&animWin.timeLine);
  return 1;
}

static int configureTime(grObjDef *) {
  timeCfgWinOpen();
  // Configuring is a command, not a mode, so the first tool is selected again afterwards.
  animWin.moveTools.selected = 0;
  redraw(&animWin.moveTools);
  return 1;
}

/* The window is not modal: closing it ends it, never the loop serving it
   (the main loop, which would end the program). */
static int closeAnimWin(grObjDef *) {
  // The tree and the preview raster outlive the closing; the next build or animWinFree deals with
  // them.
  rmWindow(animWin.window.id);
  animWin.open = 0;
  return 1;
}

static void addTool(toolGrpDef *group, const char *icon, const char *tip, grCallbackFn callback) {
  toolGrpItemDef *tool = &group->tools[group->nbTools++];
  memset(tool, 0, sizeof *tool);
  tool->width = 20;
  tool->height = 20;
  tool->image = modelerIcon(icon);
  tool->tip = tip;
  tool->callback = callback;
}

// The axis lies 10 below the label height and the marker reaches 7 below the axis, which makes the
// 17.
int getTimeLineHeight(void) { return lineHeight + 17; }

// Works upwards from the bottom edge, so extra height goes to the key editor. Order matters: the
// outside frame takes its width from the placed "after" combo, and the key editor its height from
// the placed time line.
static void layout(int W, int H) {
  int ih = inputHeight();
  int lineH = getTimeLineHeight();
  int g = H - ih - 1 - 50 - 5, a = H - ih - 1 - 60 - 5;
  place(&animWin.stateBar, grExStateBar, 0, H - ih - 1, W - 1, ih);
  place(&animWin.viewTools, grToolGrp, 5, 5, 44, 25);
  place(&animWin.moveTools, grToolGrp, 54, 5, W - 59, 25);
  place(&animWin.beforePrompt, grPrompt, 216, g + 5, 60, 14);
  place(&animWin.before, grCombo, 216, g + 20, 100, 20);
  int previewX = 206 + 100 + 15;
  place(&animWin.preview, grImage, previewX, g + 5, 39, 39);
  place(&animWin.afterPrompt, grPrompt, previewX + 39 + 5, g + 5, 60, 14);
  place(&animWin.after, grCombo, previewX + 39 + 5, g + 20, 100, 20);
  place(&animWin.outsideFrame, grGroup, 206, g, animWin.after.x + 100 - 206 + 10, 50);
  place(&animWin.animFrame, grGroup, 5, a, 170, 60);
  place(&animWin.animButton, grStateButton, 15, a + 10, 50, 20);
  place(&animWin.rewind, grButton, 80, a + 10, 25, 20);
  place(&animWin.play, grButton, 110, a + 10, 25, 20);
  place(&animWin.forward, grButton, 140, a + 10, 25, 20);
  place(&animWin.framePrompt, grPrompt, 15, a + 40, 45, 14);
  place(&animWin.frameInput, grInput, 65, a + 37, 70, 20);
  place(&animWin.timeLine, grUser, 206, g - lineH - 10, W - 211, lineH);
  // Starts at 35, below the tools, and ends 5 pixels above the time line.
  place(&animWin.keyEditor, grUser, 5, 35, W - 10, animWin.timeLine.y - 40);
}

static void resized(int W, int H) { layout(W, H); }

static void build(int width) {
  // The old tree must be freed before the record is cleared, or its only pointer would be lost.
  freeTreeViewNode(animWin.editor.root);
  // The window and the preview raster are carried across the clearing; all else starts from zero,
  // including the tool counts that addTool advances.
  rasterDef *previewRaster = animWin.preview.raster;
  grWindowDef window = animWin.window;
  memset((void *)&animWin, 0, sizeof animWin);
  animWin.window = window;
  animWin.editor = keyEditorDef{0, 0, 200, 0, &animTime, edit3dToTreeView(&edit3d), NULL};
  animWin.line = timeLineDef{&animTime, timeChangeCallback};
  addTool(&animWin.viewTools, "a_keys", "View the keys", emptyCallback);
  addTool(&animWin.viewTools, "a_curve", "View the Curves", emptyCallback);
  addTool(&animWin.moveTools, "a_alldir", " move keys", emptyCallback);
  addTool(&animWin.moveTools, "a_vdir", " move keys", emptyCallback);
  addTool(&animWin.moveTools, "a_hdir", " move keys", emptyCallback);
  addTool(&animWin.moveTools, "a_clock", "Configure time", configureTime);
  addTool(&animWin.moveTools, "a_close", "Close the animation window", closeAnimWin);
  animWin.keyEditor.data = &animWin.editor;
  animWin.keyEditor.drawFn = keyEditorDraw;
  animWin.keyEditor.eventFn = keyEditorEvent;
  animWin.timeLine.data = &animWin.line;
  animWin.timeLine.drawFn = timeLineDraw;
  animWin.timeLine.eventFn = timeLineEvent;
  animWin.animFrame.title = "Anim";
  animWin.outsideFrame.title = "Outside Def.";
  animWin.stateBar.text = "state";
  animWin.animButton.text = "Anim";
  animWin.animButton.callback = emptyCallback;
  buttonDef *media[3] = {&animWin.rewind, &animWin.play, &animWin.forward};
  const char *mediaIcons[3] = {"a_rew", "a_play", "a_ffw"};
  for (int i = 0; i < 3; i++) {
    media[i]->image = modelerIcon(mediaIcons[i]);
    media[i]->callback = emptyCallback;
  }
  animWin.framePrompt.text = "Frame :";
  animWin.frameInput.editable = 1;
  animWin.frameInput.enterCallback = frameEntered;
  animWin.frameInput.changeCallback = frameEdited;
  animWin.beforePrompt.text = "Before :";
  animWin.afterPrompt.text = "After :";
  animWin.before.items = (const char **)outsideNames;
  animWin.after.items = (const char **)outsideNames;
  animWin.before.callback = outsideChanged;
  animWin.after.callback = outsideChanged;
  // The raster is created at the first opening and reused at later ones.
  animWin.preview.raster = previewRaster ? previewRaster : newRaster(39, 39, 0);
  // Needs the raster in place; both combos are at 0 here, so the preview starts with Constant on
  // both sides.
  drawPreview();
  layout(width, 250);
}

void animWinOpen(int width) {
  modelerWarning("Animation", "This window is under development, and not usable yet", "Ok", NULL, NULL);
  animTimeFirstOpen(&animTime);
  /* The frame is two pixels wider than the window's inside: keep it on the screen. */
  int screenWidth, screenHeight;
  getScreenSize(&screenWidth, &screenHeight);
  if (screenWidth > 2 && width > screenWidth - 2) width = screenWidth - 2;
  // An open window has to be taken down before build wipes the widgets it is showing.
  if (animWin.open) closeAnimWin(NULL);
  cleanWindow(&animWin.window);
  build(width);
  // Set after build, which clears the field's text.
  snprintf(animWin.frameInput.text, GR_INPUT_SIZE, "%d", animTime.currentFrame);
  grObjDef *objects[] = {&animWin.viewTools,    &animWin.moveTools,    &animWin.keyEditor,   &animWin.timeLine,
                         &animWin.animFrame,    &animWin.stateBar,     &animWin.animButton,  &animWin.rewind,
                         &animWin.play,         &animWin.forward,      &animWin.framePrompt, &animWin.frameInput,
                         &animWin.outsideFrame, &animWin.beforePrompt, &animWin.before,      &animWin.preview,
                         &animWin.afterPrompt,  &animWin.after};
  for (grObjDef *o : objects) {
    o->owner = &animWin.window;
    addObject(&animWin.window, o);
  }
  animWin.window.keyFn = NULL;
  animWin.window.resizeFn = resized;
  animWin.window.closeFn = NULL;
  // Stays 0 when addWindow returns 0, so redraw and animWinRefresh then do nothing.
  animWin.open = addWindow(&animWin.window, 4, 3, "Animation Control", width, 250) != 0;
}

int animWinIsOpen(void) { return animWin.open; }

void animWinRefresh(void) {
  if (!animWin.open) return;
  // The new tree shares no nodes with the old one: the selection is dropped, and everything below
  // "Scene" is closed again.
  freeTreeViewNode(animWin.editor.root);
  animWin.editor.root = edit3dToTreeView(&edit3d);
  animWin.editor.selected = NULL;
  redraw(&animWin.keyEditor);
}

void animWinFree(void) {
  // A frameCount of 0 means the window was never opened, so there is nothing to free.
  if (animTime.frameCount == 0) return;
  cleanWindow(&animWin.window);
  freeTreeViewNode(animWin.editor.root);
  // The pointers are cleared because a later build would free the root again and reuse the raster.
  animWin.editor.root = NULL;
  animWin.editor.selected = NULL;
  freeRaster(animWin.preview.raster);
  animWin.preview.raster = NULL;
}
