/* The tree graph: its records, layout, drawing, node picking and dragging, and the "Tree Draw" window. */
#include "treedraw.h"

#include <math.h>
#include <string.h>

#include "grbutton.h"
#include "grscroll.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* ---- Records ---- */

treeDrawDef *newDebugTreeDraw(int nbNodes, int nbVertices, const char *file, int line) {
  // A negative count gives NULL. The records start zeroed, so that an empty array stays NULL, as
  // do the labels and child lists, which freeTreeDraw and treeDrawLink rely on.
  if (nbNodes < 0 || nbVertices < 0) return NULL;
  treeDrawDef *graph = (treeDrawDef *)gDebugMalloc((int)sizeof *graph, file, line);
  memset(graph, 0, sizeof *graph);
  graph->nbNodes = nbNodes;
  graph->nbVertices = nbVertices;
  if (nbNodes > 0) {
    graph->nodes = (treeNodeDef *)gDebugArrayMalloc(nbNodes, sizeof(treeNodeDef), 0, file, line);
    memset(graph->nodes, 0, (size_t)nbNodes * sizeof(treeNodeDef));
  }
  if (nbVertices > 0) {
    graph->vertices = (treeVertexDef *)gDebugArrayMalloc(nbVertices, sizeof(treeVertexDef), 0, file, line);
    memset(graph->vertices, 0, (size_t)nbVertices * sizeof(treeVertexDef));
  }
  return graph;
}

// Makes v the link between two nodes and appends it to the parent's list; an index out of range is
// ignored. The order of the calls for a parent is the left to right order of its children in the
// layout. The links keep pointers into the node array, which therefore must stay where it is.
void treeDrawLink(treeDrawDef *graph, int v, int from, int to) {
  if (!graph || v < 0 || v >= graph->nbVertices || from < 0 || from >= graph->nbNodes || to < 0 || to >= graph->nbNodes)
    return;
  treeVertexDef *vertex = &graph->vertices[v];
  treeNodeDef *parent = &graph->nodes[from];
  vertex->from = parent;
  vertex->to = &graph->nodes[to];
  parent->children =
      (treeVertexDef **)gReallocArray(parent->children, (parent->nbChildren + 1), sizeof(treeVertexDef *));
  parent->children[parent->nbChildren++] = vertex;
}

// The child lists are always released, the labels only when the flags say so: pass 0 for labels
// that are constants or belong to someone else. What hangs on the nodes and links goes before the
// arrays that hold the pointers to it.
void freeTreeDraw(treeDrawDef *graph, int freeLabels, int freeVertexLabels) {
  if (!graph) return;
  for (int i = 0; i < graph->nbNodes; i++) {
    treeNodeDef *node = &graph->nodes[i];
    if (node->children) gFree(node->children);
    if (freeLabels && node->label) gFree(node->label);
  }
  if (graph->nodes) gFree(graph->nodes);
  for (int i = 0; i < graph->nbVertices; i++)
    if (freeVertexLabels && graph->vertices[i].label) gFree(graph->vertices[i].label);
  if (graph->vertices) gFree(graph->vertices);
  gFree(graph);
}

/* ---- Layout ---- */

static void measureLabel(treeNodeDef *node) {
  // Counts the lines and the bytes of the longest one: "ab\ncdef" gives 2 lines and a length of 4.
  // An empty label still counts as one line, a missing one as none.
  node->nbLines = node->maxLineLen = 0;
  if (!node->label) return;
  int length = 0;
  node->nbLines = 1;
  for (const char *c = node->label;; c++) {
    if (*c && *c != '\n') {
      length++;
      continue;
    }
    if (length > node->maxLineLen) node->maxLineLen = length;
    if (!*c) break;
    length = 0;
    node->nbLines++;
  }
}

// The node's box around its centre, in layout coordinates; measureLabel must have run for the
// node. A label 80 pixels wide and 15 high on a grid of 10 gives w = 84 and h = 19, so the box
// reaches 42 to each side and 9 up and down. An ellipse widens to 56 each side, a diamond to 70
// and 15. Labels smaller than the grid step, or than 5 pixels, get the least size.
void treeNodeRect(const treeDrawDef *graph, const treeNodeDef *node, int rect[4]) {
  int cw = charWidth * node->maxLineLen, ch = lineHeight * node->nbLines;
  int step = graph->gridStep, least = step > 5 ? step : 5;
  int w = cw >= step && cw > 4 ? cw + 4 : least;
  int h = ch < step || ch < 5 ? least : ch + 4;
  int halfW = w / 2, halfH = h / 2;
  if (node->shape == treeShapeEllipse) {
    halfW = 2 * w / 3;
  } else if (node->shape == treeShapeDiamond) {
    halfW = 5 * w / 6;
    halfH = 5 * h / 6;
  }
  rect[0] = node->x - halfW;
  rect[1] = node->y - halfH;
  rect[2] = node->x + halfW;
  rect[3] = node->y + halfH;
}

// Places the subtree from x rightwards and returns the next free x. Only nodes treated as leaves
// take up width and enlarge the graph; a parent is centred over its children afterwards.
int treeDrawCalcLoop(treeDrawDef *graph, treeNodeDef *node, int x, int depth, int gap, int levelStep) {
  node->y = depth * levelStep + 2 * lineHeight;
  // A path longer than the number of nodes must repeat one, so the depth limit ends the recursion
  // when links form a circle.
  if (node->nbChildren > 0 && depth < graph->nbNodes) {
    int start = x;
    for (int i = 0; i < node->nbChildren; i++) {
      const treeVertexDef *link = node->children[i];
      if (link && link->to) x = treeDrawCalcLoop(graph, link->to, x, depth + 1, gap, levelStep);
    }
    // x is already one gap past the last child, hence the subtraction. Two leaves 40 wide from x =
    // 54 with a gap of 7 end at 141 and return 148, so the parent gets (148 + 54 - 7) / 2 = 97.
    node->x = (x + start - gap) / 2;
    return x;
  }
  int rect[4];
  treeNodeRect(graph, node, rect);
  int w = rect[2] - rect[0];
  // An x of 0 means that nothing is placed yet, and the first leaf then leaves a gap as the left
  // margin.
  int start = x == 0 ? gap : x;
  node->x = start + w / 2;
  x = start + w + gap;
  if (x > graph->width) graph->width = x;
  if (rect[3] > graph->height) graph->height = rect[3];
  return x;
}

// The labels are measured first because the layout takes its widths from them. Node 0 is the root;
// nodes that cannot be reached from it keep the position they had.
int treeDrawCompute(treeDrawDef *graph, int gap, int levelStep) {
  for (int i = 0; i < graph->nbNodes; i++) measureLabel(&graph->nodes[i]);
  graph->width = graph->height = 0;
  if (graph->nbNodes > 0) treeDrawCalcLoop(graph, &graph->nodes[0], 0, 0, gap, levelStep);
  return graph->width;
}

// On entry y is the height of the link's other end, on return x and y are the point where the link
// meets this node: the middle of the bottom edge when the node's top lies above that height,
// otherwise of the top edge. For a box from 30 to 50, an end at 120 gives 50 and an end at 10
// gives 30.
void treeNodeLink(grUserDef *view, const treeNodeDef *node, int *x, int *y) {
  int rect[4];
  treeNodeRect((const treeDrawDef *)view->data, node, rect);
  *x = (rect[0] + rect[2]) / 2;
  *y = rect[1] < *y ? rect[3] : rect[1];
}

/* ---- The view's geometry ---- */

typedef struct {
  int ix, iy, iw, ih;   /* inside the frame */
  int aw, ah;           /* the drawing area: ix .. ix + aw by iy .. iy + ah */
  int originX, originY; /* where layout (0, 0) is drawn */
} treeViewDef;

// The scroll values are thousandths of the part of the graph that does not fit. With ix = 104, an
// area 573 wide, a graph 1573 wide and hScroll 500, originX is 104 - 1000 * 500 / 1000 = -396. A
// graph smaller than the area makes the difference negative and moves right and down instead. The
// product is taken in long long, as it can pass the range of int.
static treeViewDef viewGeom(const grUserDef *view) {
  const treeDrawDef *graph = (const treeDrawDef *)view->data;
  treeViewDef g;
  g.ix = view->x + 4;
  g.iy = view->y + 4;
  g.iw = view->width - 8;
  g.ih = view->height - 8;
  g.aw = g.iw - 19;
  g.ah = g.ih - 19;
  g.originX = g.ix - (int)((long long)(graph->width - g.aw) * graph->hScroll / 1000);
  g.originY = g.iy - (int)((long long)(graph->height - g.ah) * graph->vScroll / 1000);
  return g;
}

// The bars are built anew for each drawing or event; only their values last, in the graph. A
// caller that lets the bar change must copy the value back. Each bar stops 15 pixels short,
// leaving the corner free.
static scrollDef viewBar(const grUserDef *view, const treeViewDef *g, int vertical) {
  const treeDrawDef *graph = (const treeDrawDef *)view->data;
  scrollDef bar = scrollDef();
  bar.owner = view->owner;
  if (vertical) {
    bar.type = grVScroll;
    bar.x = g->ix + g->iw - 15;
    bar.y = g->iy;
    bar.width = 15;
    bar.height = g->ih - 15;
    bar.value = graph->vScroll;
  } else {
    bar.type = grHScroll;
    bar.x = g->ix;
    bar.y = g->iy + g->ih - 15;
    bar.width = g->iw - 15;
    bar.height = 15;
    bar.value = graph->hScroll;
  }
  bar.callback = emptyCallback;
  return bar;
}

/* ---- Drawing ---- */

/* The text's lines from (x, y) down, lineHeight apart; a line is cut at
   255 bytes, never inside a character. */
static void putLines(const char *text, int x, int y) {
  char line[256];
  while (text) {
    const char *end = strchr(text, '\n');
    size_t n = end ? (size_t)(end - text) : strlen(text);
    if (n > sizeof line - 1) n = utf8Prefix(text, sizeof line - 1);
    memcpy(line, text, n);
    line[n] = 0;
    putString(line, x, y);
    y += lineHeight;
    // A newline at the very end leads to one more, empty line, just as measureLabel counts it.
    text = end ? end + 1 : NULL;
  }
}

static void putCentredLabel(const treeNodeDef *node, int left, int top, int right, int bottom) {
  if (!node->label) return;
  setColor(node->lineColor);
  putLines(node->label, (left + right - charWidth * node->maxLineLen) / 2,
           (top + bottom + lineHeight * node->nbLines) / 2);
}

void treeNodeDraw(grUserDef *view, const treeNodeDef *node, int originX, int originY) {
  int r[4];
  treeNodeRect((const treeDrawDef *)view->data, node, r);
  int left = r[0] + originX, top = r[1] + originY, right = r[2] + originX, bottom = r[3] + originY;
  // Highlighting replaces the fill colour only, so it shows on the ellipse and box shapes, which
  // are the ones filled here.
  int fill = node->highlighted ? (int)grRed : node->fillColor;
  int mx = (left + right) / 2, my = (top + bottom) / 2;
  switch (node->shape) {
    case treeShapeText:
      setColor(node->lineColor);
      if (node->label) putLines(node->label, left + 2, bottom - 2);
      break;
    case treeShapeEllipse:
      setColor(fill);
      putDisc(mx, my, (right - left) / 2, (bottom - top) / 2);
      setColor(node->lineColor);
      putEllipse(mx, my, (right - left) / 2, (bottom - top) / 2);
      putCentredLabel(node, left, top, right, bottom);
      break;
    case treeShapeBox:
      setColor(fill);
      putRectangle(left, top, right, bottom);
      setColor(node->lineColor);
      putLine(left, top, right, top);
      putLine(right, top, right, bottom);
      putLine(right, bottom, left, bottom);
      putLine(left, bottom, left, top);
      if (node->label) putLines(node->label, left + 2, top + lineHeight + 2);
      break;
    case treeShapeDiamond:
      setColor(node->lineColor);
      putLine(mx, top, right, my);
      putLine(right, my, mx, bottom);
      putLine(mx, bottom, left, my);
      putLine(left, my, mx, top);
      putCentredLabel(node, left, top, right, bottom);
      break;
    case treeShapeButton: {
      buttonDef button = buttonDef();
      button.type = grButton;
      button.owner = view->owner;
      button.x = left;
      button.y = top;
      button.width = right - left;
      button.height = bottom - top;
      button.text = node->label;
      button.callback = emptyCallback;
      buttonDraw(&button);
      break;
    }
    default: break;
  }
}

/* The link's ends on its two nodes, in layout coordinates; 0 for a link
   without both nodes. */
static int linkEnds(grUserDef *view, const treeVertexDef *vertex, int p[2], int q[2]) {
  if (!vertex->from || !vertex->to) return 0;
  // Each end starts as the centre of the opposite node, because treeNodeLink picks the edge from
  // it. With a parent box from 20 to 40 and a child at 120 with a box from 110 to 130, p gets the
  // height 40 and q 110.
  p[0] = vertex->to->x;
  p[1] = vertex->to->y;
  treeNodeLink(view, vertex->from, &p[0], &p[1]);
  q[0] = vertex->from->x;
  q[1] = vertex->from->y;
  treeNodeLink(view, vertex->to, &q[0], &q[1]);
  return 1;
}

static int hasLabel(const treeVertexDef *vertex) { return vertex->label && vertex->label[0]; }

/* A labelled link bends above (or below) the child, two fifths of the
   way towards the parent. */
static void bendPoint(const int p[2], const int q[2], int k[2]) {
  // Straight above or below the child's end, so the last stroke is vertical. Heights of 40 at the
  // parent and 110 at the child give (80 + 330) / 5 = 82, 28 of the 70 pixels back from the child.
  k[0] = q[0];
  k[1] = (2 * p[1] + 3 * q[1]) / 5;
}

void treeVertexDraw(grUserDef *view, const treeVertexDef *vertex, int originX, int originY) {
  int p[2], q[2];
  if (!linkEnds(view, vertex, p, q)) return;
  setColor(vertex->highlighted ? (int)grRed : vertex->color);
  // A labelled link is drawn as two strokes and never gets an arrow head, whatever its type.
  if (hasLabel(vertex)) {
    int k[2];
    bendPoint(p, q, k);
    putLine(p[0] + originX, p[1] + originY, k[0] + originX, k[1] + originY);
    putLine(k[0] + originX, k[1] + originY, q[0] + originX, q[1] + originY);
    return;
  }
  int px = p[0] + originX, py = p[1] + originY, qx = q[0] + originX, qy = q[1] + originY;
  putLine(px, py, qx, qy);
  if (vertex->vertexType != TREE_LINK_ARROW) return;
  long long dx = qx - px, dy = qy - py;
  long long length = (long long)sqrt((double)(dx * dx + dy * dy));
  // Ends that fall together have no direction, and the strokes below divide by the length.
  if (length == 0) return;
  /* Strokes 10 pixels back along the link and 5 to each side. */
  putLine(qx, qy, qx + (int)((dy / 2 - dx) * 10 / length), qy - (int)((dx / 2 + dy) * 10 / length));
  // For a link 100 pixels straight down, dx = 0 and dy = 100: the two strokes run from the tip to
  // 5 pixels right and left of it, both 10 pixels higher.
  putLine(qx, qy, qx - (int)((dy / 2 + dx) * 10 / length), qy + (int)((dx / 2 - dy) * 10 / length));
}

void treeVertexLabelDraw(grUserDef *view, const treeVertexDef *vertex, int originX, int originY) {
  int p[2], q[2], k[2];
  if (!hasLabel(vertex) || !linkEnds(view, vertex, p, q)) return;
  bendPoint(p, q, k);
  int kx = k[0] + originX, ky = k[1] + originY, w, h;
  stringSize(vertex->label, &w, &h);
  setColor(grLightGrey);
  // The background hides the link behind the text and is centred on the bend. A label 30 by 12 at
  // (100, 50) covers 85 to 115 by 44 to 56, and the string is put at the lower edge.
  putRectangle(kx - w / 2, ky + h / 2 - h, kx - w / 2 + w, ky + h / 2);
  setColor(vertex->color);
  putString(vertex->label, kx - w / 2, ky + h / 2);
}

void treeDrawDraw(grObjDef *object) {
  grUserDef *view = (grUserDef *)object;
  treeDrawDef *graph = (treeDrawDef *)view->data;
  if (!graph || !grDrawBegin(view)) return;
  drawDownBox(view->x, view->y, view->width, view->height);
  treeViewDef g = viewGeom(view);
  scrollDef bar = viewBar(view, &g, 1);
  scrollDraw(&bar);
  bar = viewBar(view, &g, 0);
  scrollDraw(&bar);
  setColor(grLightGrey);
  putRectangle(g.ix, g.iy, g.ix + g.aw, g.iy + g.ah);
  // Set only after the bars are drawn, since they lie outside this area. Nodes and links may reach
  // beyond it when scrolled.
  setParentClipRectangle(g.ix, g.iy, g.ix + g.aw, g.iy + g.ah);
  int step = graph->gridStep;
  // The test also keeps a step of 0 out of the loops, which would not advance. The lines are fixed
  // to the view and do not scroll with the graph.
  if (step > 1) {
    setColor(grMidGrey);
    for (int x = g.ix + step; x < g.ix + g.aw; x += step) putLine(x, g.iy, x, g.iy + g.ah);
    for (int y = g.iy + step; y < g.iy + g.ah; y += step) putLine(g.ix, y, g.ix + g.aw, y);
  }
  for (int i = 0; i < graph->nbNodes; i++) treeNodeDraw(view, &graph->nodes[i], g.originX, g.originY);
  for (int i = 0; i < graph->nbVertices; i++) treeVertexDraw(view, &graph->vertices[i], g.originX, g.originY);
  // A pass of its own after all nodes and links, so that no later link crosses a label.
  for (int i = 0; i < graph->nbVertices; i++) treeVertexLabelDraw(view, &graph->vertices[i], g.originX, g.originY);
  // Takes back the clipping set above before the drawing is closed.
  setParentClipRectangle(0, 0, 0, 0);
  grDrawEnd(view);
}

/* ---- Events ---- */

/* The scrollbar holding the mouse since a press on it (1 vertical, 2
   horizontal, 0 none), and where the outline of the dragged node is
   drawn. One view at a time holds either. */
static int barGrab;
static int outlineX, outlineY;

/* The outline of the node's size centred 4 pixels right of and below
   (x, y), inverted; drawing it twice restores the pixels. */
static void xorOutline(grUserDef *view, const treeViewDef *g, const treeNodeDef *node, int x, int y) {
  int r[4];
  treeNodeRect((const treeDrawDef *)view->data, node, r);
  int w = r[2] - r[0], h = r[3] - r[1];
  int left = x + 4 - w / 2, top = y + 4 - h / 2, right = left + w, bottom = top + h;
  if (!grDrawBegin(view)) return;
  setParentClipRectangle(g->ix, g->iy, g->ix + g->aw, g->iy + g->ah);
  setColor(grBlue);
  xorLine(left, top, right, top);
  if (bottom > top) xorLine(left, bottom, right, bottom);
  // The sides leave out the corners, which the horizontal lines have already inverted; a second
  // inversion would restore them. With top 10 and bottom 20 the sides run from 11 to 19.
  if (bottom - 1 >= top + 1) {
    xorLine(left, top + 1, left, bottom - 1);
    if (right > left) xorLine(right, top + 1, right, bottom - 1);
  }
  setParentClipRectangle(0, 0, 0, 0);
  grDrawEnd(view);
}

/* A position on the drawing area, pulled inside it, and with a grid on
   the nearest grid line (the lines drawn ix + k x step, iy + k x step). */
static void dropPosition(const treeDrawDef *graph, const treeViewDef *g, int *x, int *y) {
  int px = *x < g->ix ? g->ix : *x > g->ix + g->aw ? g->ix + g->aw : *x;
  int py = *y < g->iy ? g->iy : *y > g->iy + g->ah ? g->iy + g->ah : *y;
  int step = graph->gridStep;
  if (step > 1) {
    // The position is already at or right of ix, so the division rounds to the nearest line. With
    // ix = 104 and a step of 10, 118 gives 104 + 19 / 10 * 10 = 114, and 119 gives 124.
    px = g->ix + (px - g->ix + step / 2) / step * step;
    py = g->iy + (py - g->iy + step / 2) / step * step;
  }
  *x = px;
  *y = py;
}

// Tests the enclosing box with its edges, in window coordinates; the corners around an ellipse or
// diamond count as inside too.
static int holds(const treeDrawDef *graph, const treeViewDef *g, const treeNodeDef *node, int x, int y) {
  int r[4];
  treeNodeRect(graph, node, r);
  return r[0] + g->originX <= x && x <= r[2] + g->originX && r[1] + g->originY <= y && y <= r[3] + g->originY;
}

// The second button drags a node: the press picks it and draws the outline, moves shift only the
// outline, and the release places the node. The view needs a graph, which treeDrawEvent checks
// before it calls.
int treeMoveEvent(int type, int x, int y, grObjDef *object) {
  grUserDef *view = (grUserDef *)object;
  treeDrawDef *graph = (treeDrawDef *)view->data;
  treeViewDef g = viewGeom(view);
  switch (type) {
    case grEvButtonUp:
      graph->dragNode = NULL;
      for (int i = 0; i < graph->nbNodes; i++) {
        treeNodeDef *node = &graph->nodes[i];
        // The loop goes on after the call, so nodeFunc must not free the graph or its nodes.
        if (node->shape == treeShapeButton && holds(graph, &g, node, x, y) && graph->nodeFunc) graph->nodeFunc(node, i);
      }
      break;
    case grEvButton2Down:
      graph->dragNode = NULL;
      // The first node in array order that holds the point is taken when several overlap.
      for (int i = 0; i < graph->nbNodes && !graph->dragNode; i++)
        if (holds(graph, &g, &graph->nodes[i], x, y)) graph->dragNode = &graph->nodes[i];
      if (graph->dragNode) {
        dropPosition(graph, &g, &x, &y);
        outlineX = x;
        outlineY = y;
        xorOutline(view, &g, graph->dragNode, x, y);
      }
      break;
    case grEvDrag:
      if (!graph->dragNode) break;
      dropPosition(graph, &g, &x, &y);
      if (x == outlineX && y == outlineY) break;
      // The old outline has to be inverted again at exactly the place where it was drawn, so this
      // comes before the new position is stored.
      xorOutline(view, &g, graph->dragNode, outlineX, outlineY);
      outlineX = x;
      outlineY = y;
      xorOutline(view, &g, graph->dragNode, x, y);
      break;
    case grEvButton2Up: {
      treeNodeDef *node = graph->dragNode;
      if (!node) break;
      graph->dragNode = NULL;
      // The outline is removed even when the node stays, as no redraw follows then.
      xorOutline(view, &g, node, outlineX, outlineY);
      dropPosition(graph, &g, &x, &y);
      if (x != node->x + g.originX || y != node->y + g.originY) {
        // Back from window to layout coordinates: with originX = -396, a drop at 204 gives x =
        // 600. The node's centre goes to the drop point, and its links follow because their ends
        // are worked out at each drawing.
        node->x = x - g.originX;
        node->y = y - g.originY;
        treeDrawDraw(view);
      }
      break;
    }
    default: break;
  }
  return 1;
}

int treeDrawEvent(int type, int x, int y, int key, grObjDef *object) {
  grUserDef *view = (grUserDef *)object;
  treeDrawDef *graph = (treeDrawDef *)view->data;
  if (!graph) return 1;
  treeViewDef g = viewGeom(view);
  /* A node being dragged follows the pointer wherever it goes. */
  if (graph->dragNode && (type == grEvDrag || type == grEvButton2Up)) return treeMoveEvent(type, x, y, view);
  /* Events over a scrollbar go to it; a press there makes it hold the
     mouse until the release. */
  scrollDef vertical = viewBar(view, &g, 1), horizontal = viewBar(view, &g, 0);
  // A held bar comes before the one under the pointer, so a drag on it continues when the mouse
  // slips off or over the other bar.
  scrollDef *bar = barGrab == 1                  ? &vertical
                   : barGrab == 2                ? &horizontal
                   : grInside(&vertical, x, y)   ? &vertical
                   : grInside(&horizontal, x, y) ? &horizontal
                                                 : NULL;
  if (bar) {
    int *value = bar == &vertical ? &graph->vScroll : &graph->hScroll;
    if (type == grEvButtonDown) barGrab = bar == &vertical ? 1 : 2;
    scrollEvent(type, x, y, key, bar);
    // Let go only after scrollEvent, so that the bar still receives the release wherever the
    // pointer is.
    if (type == grEvButtonUp) barGrab = 0;
    // The bar is a local copy, so a changed value is stored in the graph, and only then is a
    // redraw needed.
    if (bar->value != *value) {
      *value = bar->value;
      treeDrawDraw(view);
    }
    return 1;
  }
  if (g.ix < x && x < g.ix + g.iw && g.iy < y && y < g.iy + g.ih) treeMoveEvent(type, x, y, view);
  return 1;
}

/* ---- "Tree Draw" ---- */

static struct {
  grWindowDef window;
  buttonDef close;
  grUserDef view;
  int busy;
} treeWin;

static int closePressed(grObjDef *) {
  rmWindow(treeWin.window.id);
  return 0;
}

// Lays the graph out and shows it, returning once the window's loop has ended. The graph stays the
// caller's and must live until then. There is a single static window record, so a call while it is
// in use does nothing.
void treeWinOpen(treeDrawDef *graph) {
  if (!graph || treeWin.busy) return;
  treeWin.busy = 1;
  treeDrawCompute(graph, 7, lineHeight + 60);
  // A drag or a held scrollbar left over from an earlier window would otherwise capture the first
  // events of this one.
  graph->dragNode = NULL;
  barGrab = 0;
  grWindowDef *win = &treeWin.window;
  // The static records are cleared at each opening, so that fields not set below hold nothing from
  // the last one.
  treeWin.close = buttonDef();
  treeWin.close.type = grButton;
  treeWin.close.owner = win;
  treeWin.close.x = 10;
  treeWin.close.y = 120;
  treeWin.close.width = 70;
  treeWin.close.height = 20;
  treeWin.close.text = "Close";
  treeWin.close.callback = closePressed;
  treeWin.view = grUserDef();
  treeWin.view.type = grUser;
  treeWin.view.owner = win;
  treeWin.view.x = 100;
  treeWin.view.y = 10;
  treeWin.view.width = 600;
  treeWin.view.height = 400;
  treeWin.view.data = graph;
  treeWin.view.eventFn = treeDrawEvent;
  treeWin.view.drawFn = treeDrawDraw;
  addObject(win, &treeWin.close);
  addObject(win, &treeWin.view);
  win->keyFn = NULL;
  win->resizeFn = NULL;
  win->closeFn = NULL;
  // The loop runs only if the window could be added; the cleaning and the release of busy follow
  // in both cases, or no later call could open it.
  if (addWindow(win, CENTERED, CENTERED, "Tree Draw", 720, 430)) mainBlockLoop();
  cleanWindow(win);
  treeWin.busy = 0;
}
