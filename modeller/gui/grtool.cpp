/* The tool group: the layout of its boxes, selection, tips and hover. */
#include "grtool.h"

#include "zkbe_main.h"

static int toolCount(const toolGrpDef *g) {
  return g->nbTools < 0 ? 0 : g->nbTools > TOOLGRP_MAX_TOOLS ? TOOLGRP_MAX_TOOLS : g->nbTools;
}

int toolGrpLayout(const toolGrpDef *g, int boxX[TOOLGRP_MAX_TOOLS], int boxY[TOOLGRP_MAX_TOOLS]) {
  int n = toolCount(g);
  int cx = g->x + g->hSpace, cy = g->y + g->vSpace, rowMax = 0;
  for (int i = 0; i < n; i++) {
    const toolGrpItemDef *t = &g->tools[i];
    if (t->height > rowMax) rowMax = t->height;
    boxX[i] = cx;
    boxY[i] = cy;
    cx += g->hSpace + t->width;
    /* A row wraps when the next tool would pass the group's right edge. */
    if (i + 1 < n && g->x + g->width < cx + g->hSpace + g->tools[i + 1].width) {
      cx = g->x + g->hSpace;
      cy += rowMax + g->vSpace;
      rowMax = 0;
    }
  }
  return n;
}

static int isSeparator(const toolGrpItemDef *t) { return !t->label && !t->image; }

static int inBox(const toolGrpItemDef *t, int bx, int by, int px, int py) {
  return bx < px && px < bx + t->width && by < py && py < by + t->height;
}

/* Four light grey lines along the box edges: wipes a hover frame or the
   sunken frame of a tool that is no longer selected. */
static void eraseFrame(const toolGrpItemDef *t, int bx, int by) {
  setColor(grLightGrey);
  putLine(bx, by, bx + t->width, by);
  putLine(bx, by + t->height, bx + t->width, by + t->height);
  putLine(bx, by, bx, by + t->height);
  putLine(bx + t->width, by, bx + t->width, by + t->height);
}

static void drawTool(const toolGrpDef *g, int i, int bx, int by) {
  const toolGrpItemDef *t = &g->tools[i];
  int w = t->width, h = t->height;
  if (isSeparator(t)) {
    setColor(grMidGrey);
    putLine(bx, by, bx, by + h);
    setColor(grWhite);
    putLine(bx + 1, by, bx + 1, by + h);
    return;
  }
  if (i == g->selected)
    drawDownBox(bx, by, w, h);
  else if (g->style == TOOLGRP_STYLE_RAISED)
    drawUpBox(bx, by, w, h);
  else
    eraseFrame(t, bx, by);
  if (t->image) grPutRaster(t->image, (w - t->image->width) / 2 + bx + 1, (h - t->image->height) / 2 + by + 1);
  if (t->label) {
    int tw, th;
    stringSize(t->label, &tw, &th);
    setColor(grBlack);
    putString(t->label, (w - tw) / 2 + bx, h + by - (h - th) / 2);
  }
}

void toolGrpDraw(grObjDef *object) {
  toolGrpDef *g = (toolGrpDef *)object;
  if (!grDrawBegin(g)) return;
  int x = g->x, y = g->y, w = g->width, h = g->height;
  if (g->style == TOOLGRP_STYLE_RAISED) {
    drawDownBox(x, y, w, h);
  } else if (g->style == TOOLGRP_STYLE_FLAT_RIDGED) {
    setColor(grMidGrey);
    putLine(x, y + 1, x + w, y + 1);
    putLine(x, y + h + 1, x + w, y + h + 1);
    setColor(grWhite);
    putLine(x, y, x + w, y);
    putLine(x, y + h, x + w, y + h);
  }
  int bx[TOOLGRP_MAX_TOOLS], by[TOOLGRP_MAX_TOOLS];
  int n = toolGrpLayout(g, bx, by);
  for (int i = 0; i < n; i++) drawTool(g, i, bx[i], by[i]);
  grDrawEnd(g);
}

/* Puts the screen back under a shown tip. */
static void hideTip(toolGrpDef *g) {
  if (!g->tipImage) return;
  putImage(g->tipImage, g->tipX, g->tipY);
  freeImage(g->tipImage);
  g->tipImage = 0;
}

/* Shows the tip of the tool at the pointer, kept inside the window. */
static void showTip(toolGrpDef *g, const char *tip, int px, int py) {
  int tw, th;
  stringSize(tip, &tw, &th);
  int w = tw + 10;
  if (getMaxX() < px + w) {
    g->tipX = px - w;
    if (g->tipX < 0) g->tipX = 1;
  }
  if (getMaxY() < py + th) g->tipY = getMaxY() - th - 1;
  int x1 = g->tipX, y1 = g->tipY, x2 = x1 + w, y2 = y1 + th;
  g->tipImage = getImage(x1, y1, x2, y2);
  setColor(grPaleYellow);
  putRectangle(x1, y1, x2, y2);
  setColor(grBlack);
  putLine(x1, y1, x2, y1);
  putLine(x2, y1, x2, y2);
  putLine(x2, y2, x1, y2);
  putLine(x1, y2, x1, y1);
  putString(tip, x1 + 5, y1 + th);
}

static int toolPress(toolGrpDef *g, int n, const int *bx, const int *by, int px, int py) {
  for (int i = 0; i < n; i++) {
    toolGrpItemDef *t = &g->tools[i];
    if (i == g->selected || isSeparator(t) || !inBox(t, bx[i], by[i], px, py)) continue;
    g->selected = i;
    toolGrpDraw(g);
    return t->callback ? t->callback(g) : 1;
  }
  return 1;
}

static void toolTip(toolGrpDef *g, int n, const int *bx, const int *by, int px, int py) {
  /* One tip at a time: a press while a tip is shown (its release went
     elsewhere) first puts the screen back under it. */
  hideTip(g);
  for (int i = 0; i < n; i++) {
    toolGrpItemDef *t = &g->tools[i];
    if (!inBox(t, bx[i], by[i], px, py)) continue;
    g->tipX = px;
    g->tipY = py;
    if (!t->tip || !*t->tip) return;
    /* Boxes do not overlap, so this is the only tip; stopping here also
       keeps a second tip from taking the first one's saved screen. */
    showTip(g, t->tip, px, py);
    return;
  }
}

/* The hover look: flat tools are raised under the pointer; tools past the
   one under the pointer are not visited. */
static void toolHover(toolGrpDef *g, int n, const int *bx, const int *by, int px, int py) {
  for (int i = 0; i < n; i++) {
    toolGrpItemDef *t = &g->tools[i];
    int flat = g->style != TOOLGRP_STYLE_RAISED && i != g->selected && !isSeparator(t);
    if (flat) eraseFrame(t, bx[i], by[i]);
    if (isSeparator(t) || !inBox(t, bx[i], by[i], px, py)) continue;
    if (flat) drawUpBox(bx[i], by[i], t->width, t->height);
    if (g->hoverCallback) g->hoverCallback(t);
    return;
  }
}

int toolGrpEvent(int type, int x, int y, int, grObjDef *object) {
  toolGrpDef *g = (toolGrpDef *)object;
  setDrawWindow(g->owner->id);
  int bx[TOOLGRP_MAX_TOOLS], by[TOOLGRP_MAX_TOOLS];
  int n = toolGrpLayout(g, bx, by);
  switch (type) {
    case grEvButtonDown: return toolPress(g, n, bx, by, x, y);
    case grEvButton2Down: toolTip(g, n, bx, by, x, y); break;
    case grEvButton2Up: hideTip(g); break;
    case grEvMove:
    case grEvLeave: toolHover(g, n, bx, by, x, y); break;
    default: break;
  }
  return 1;
}
