/* The string tree list: the rows derived from the dotted names, their drawing, scrolling and clicks. */
#include "treelist.h"

#include <string.h>

#include "grframe.h"
#include "gricons.h"
#include "grscroll.h"
#include "zkbe_main.h"
#include "zkmem.h"

#define B (t_minus.width)  /* the side of the open and close boxes */
#define COMPONENT_SIZE 128 /* a component is shown up to 127 characters */

/* ---- The rows ---- */

enum { ROW_SINGLE, ROW_GROUP, ROW_LEAF };

typedef struct {
  int kind;         /* ROW_SINGLE (a name of one component), ROW_GROUP, ROW_LEAF */
  int level;        /* its column */
  int entry;        /* the name it belongs to */
  const char *text; /* the component shown, length bytes */
  int length;
  int prefixLength; /* of the name up to the end of the component */
  int open;         /* a group row that is open */
  int row;          /* its place among the rows shown */
  int parentRow;    /* the group row above it (level > 0) */
} treeRowDef;

/* Called for each row shown, in order; returns 0 to stop the walk. */
typedef int (*rowVisitFn)(const treeRowDef *row, void *context);

/* Whether text begins with the first length bytes of name as whole
   components: equal, or followed by a dot. */
static int samePrefix(const char *text, const char *name, int length) {
  return strncmp(text, name, (size_t)length) == 0 && (text[length] == 0 || text[length] == '.');
}

static int entryCount(const strTreeListDef *list) {
  int n = 0;
  if (list->entries)
    while (list->entries[n]) n++;
  return n;
}

static int groupOpen(const strTreeListDef *list, const char *name, int length) {
  if (list->selected >= 0 && list->selected < entryCount(list) &&
      samePrefix(list->entries[list->selected], name, length))
    return 1;
  for (int i = 0; i < list->nbOpen; i++)
    if (samePrefix(list->open[i], name, length)) return 1;
  return 0;
}

/* Splits the name at its dots into at most STR_TREE_LEVELS components;
   returns their number. */
static int splitName(const char *name, int start[STR_TREE_LEVELS], int length[STR_TREE_LEVELS]) {
  const char *c = name;
  for (int n = 0;; c++) {
    const char *dot = n < STR_TREE_LEVELS - 1 ? strchr(c, '.') : NULL;
    start[n] = (int)(c - name);
    length[n] = dot ? (int)(dot - c) : (int)strlen(c);
    n++;
    if (!dot) return n;
    c = dot;
  }
}

/* One pass over the names, calling visit for every row shown; returns the
   number of rows (up to where visit stopped). */
static int walkRows(const strTreeListDef *list, rowVisitFn visit, void *context) {
  /* Per level: the component of the last group row shown there (null:
     none), its row, and whether it is shown and open. */
  struct {
    const char *text;
    int length;
    int row;
    int shownOpen;
  } state[STR_TREE_LEVELS];
  memset(state, 0, sizeof state);
  int rows = 0, start[STR_TREE_LEVELS], length[STR_TREE_LEVELS];
  for (int e = 0; list->entries && list->entries[e]; e++) {
    const char *name = list->entries[e];
    int n = splitName(name, start, length);
    for (int k = 0; k < n; k++) {
      treeRowDef row = {};
      row.level = k;
      row.entry = e;
      row.text = name + start[k];
      row.length = length[k];
      row.prefixLength = start[k] + length[k];
      row.row = rows;
      row.parentRow = k > 0 ? state[k - 1].row : 0;
      int parentOpen = k > 0 && state[k - 1].shownOpen;
      if (n == 1) {
        row.kind = ROW_SINGLE;
      } else if (k == n - 1) {
        if (!parentOpen) break;
        row.kind = ROW_LEAF;
      } else {
        int differs =
            !state[k].text || state[k].length != row.length || memcmp(state[k].text, row.text, (size_t)row.length) != 0;
        if (!differs || (k > 0 && !parentOpen)) continue;
        /* A new group: the levels below it start afresh. */
        row.kind = ROW_GROUP;
        row.open = groupOpen(list, name, row.prefixLength);
        for (int d = k; d < STR_TREE_LEVELS; d++) memset(&state[d], 0, sizeof state[d]);
        state[k].text = row.text;
        state[k].length = row.length;
        state[k].row = rows;
        state[k].shownOpen = row.open;
      }
      rows++;
      if (visit && !visit(&row, context)) return rows;
    }
  }
  return rows;
}

/* ---- Geometry ---- */

typedef struct {
  int right;  /* R: the right edge of the rows */
  int firstY; /* the centre of the first row */
} listGeomDef;

static int columnX(const grObjDef *o, int level) { return o->x + B / 2 + 3 + level * (B / 2 + 5); }

static listGeomDef listGeom(const grObjDef *o, int rows) {
  const strTreeListDef *list = (const strTreeListDef *)((const grUserDef *)o)->data;
  listGeomDef g;
  g.right = o->x + o->width - 21;
  g.firstY = o->y + lineHeight / 2 + 3;
  long long content = (long long)rows * lineHeight;
  if (content > o->height) g.firstY -= (int)((content - o->height) * list->scroll / 1000);
  return g;
}

static int rowY(const listGeomDef *g, int row) { return g->firstY + row * lineHeight; }

static scrollDef listBar(const grObjDef *o) {
  const strTreeListDef *list = (const strTreeListDef *)((const grUserDef *)o)->data;
  scrollDef bar = scrollDef();
  bar.type = grVScroll;
  bar.owner = o->owner;
  bar.x = o->x + o->width - 18;
  bar.y = o->y + 2;
  bar.width = 15;
  bar.height = o->height - 4;
  bar.value = list->scroll;
  bar.callback = emptyCallback;
  return bar;
}

/* ---- Drawing ---- */

typedef struct {
  const grObjDef *widget;
  const strTreeListDef *list;
  listGeomDef geom;
  int cross, minus; /* the box images */
} drawContextDef;

static int drawRow(const treeRowDef *row, void *context) {
  const drawContextDef *d = (const drawContextDef *)context;
  int xk = columnX(d->widget, row->level), y = rowY(&d->geom, row->row);
  setColor(grBlack);
  switch (row->kind) {
    case ROW_SINGLE: putLine(xk - B / 2, y, xk + B / 2 + 3, y); break;
    case ROW_GROUP:
      putImage(row->open ? d->minus : d->cross, xk - B / 2, y - B / 2);
      putLine(xk + B / 2, y, xk + B / 2 + 3, y);
      if (row->level > 0) putLine(xk - B / 2, y, xk - B / 2 - 5, y);
      break;
    default: putLine(xk - B / 2 - 5, y, xk + B / 2 + 3, y); break;
  }
  if (row->level > 0) {
    int parentX = columnX(d->widget, row->level - 1);
    putLine(parentX, rowY(&d->geom, row->parentRow) + B / 2, parentX, y);
  }
  if (row->kind != ROW_GROUP && row->entry == d->list->selected) {
    int left = xk + B / 2 + 3;
    setColor(grMidGrey);
    putRectangle(left, y - lineHeight / 2, d->geom.right, y + lineHeight / 2);
    drawDownBox(left, y - lineHeight / 2, d->geom.right - left, lineHeight);
    setColor(grBlack);
  }
  char text[COMPONENT_SIZE];
  int n = row->length < COMPONENT_SIZE - 1 ? row->length : COMPONENT_SIZE - 1;
  memcpy(text, row->text, (size_t)n);
  text[n] = 0;
  putString(text, xk + B / 2 + 5, y + lineHeight / 2 - 2);
  return 1;
}

void strTreeListDraw(grObjDef *widget) {
  strTreeListDef *list = (strTreeListDef *)((grUserDef *)widget)->data;
  if (!list || !grDrawBegin(widget)) return;
  int x = widget->x, y = widget->y, w = widget->width, h = widget->height;
  setColor(grLightGrey);
  putRectangle(x, y, x + w, y + h);
  drawDownBox(x, y, w, h);
  scrollDef bar = listBar(widget);
  vScrollDraw(&bar);
  drawContextDef d = {widget, list, listGeom(widget, walkRows(list, NULL, NULL)), rasterToImage(&t_cross),
                      rasterToImage(&t_minus)};
  setParentClipRectangle(x, y, d.geom.right + 1, y + h - 1);
  walkRows(list, drawRow, &d);
  setParentClipRectangle(0, 0, 0, 0);
  freeImage(d.cross);
  freeImage(d.minus);
  grDrawEnd(widget);
}

/* ---- Events ---- */

typedef struct {
  const grObjDef *widget;
  listGeomDef geom;
  int x, y;       /* the pointer */
  int hit;        /* 0 nothing, 1 a box, 2 a name */
  treeRowDef row; /* the row hit */
} hitContextDef;

static int hitRow(const treeRowDef *row, void *context) {
  hitContextDef *h = (hitContextDef *)context;
  int xk = columnX(h->widget, row->level), y = rowY(&h->geom, row->row);
  int dx = h->x - xk, dy = h->y - y;
  int onText = xk + B / 2 + 5 < h->x && h->x < h->geom.right;
  if (row->kind == ROW_GROUP && -B / 2 < dx && dx < B / 2 && -B / 2 < dy && dy < B / 2)
    h->hit = 1;
  else if (row->kind == ROW_SINGLE && onText && -lineHeight / 2 < dy && dy < lineHeight / 2)
    h->hit = 2;
  else if (row->kind == ROW_LEAF && onText && -B / 2 < dy && dy < B / 2)
    h->hit = 2;
  if (h->hit) h->row = *row;
  return !h->hit;
}

/* Opens a closed group; closing one forgets the open texts in it (the
   group itself and the groups below it). */
static void toggleGroup(strTreeListDef *list, const treeRowDef *row) {
  const char *name = list->entries[row->entry];
  if (!row->open) {
    list->open = (char **)gReallocArray(list->open, (list->nbOpen + 1), sizeof(char *));
    char *copy = (char *)gMalloc(row->prefixLength + 1);
    memcpy(copy, name, (size_t)row->prefixLength);
    copy[row->prefixLength] = 0;
    list->open[list->nbOpen++] = copy;
    return;
  }
  int kept = 0;
  for (int i = 0; i < list->nbOpen; i++) {
    if (samePrefix(list->open[i], name, row->prefixLength))
      gFree(list->open[i]);
    else
      list->open[kept++] = list->open[i];
  }
  list->nbOpen = kept;
}

static void selectEntry(grObjDef *widget, strTreeListDef *list, int entry) {
  list->selected = entry;
  if (list->callback) list->callback(widget);
}

int strTreeListEvent(int type, int x, int y, int key, grObjDef *widget) {
  strTreeListDef *list = (strTreeListDef *)((grUserDef *)widget)->data;
  if (!list) return 1;
  scrollDef bar = listBar(widget);
  if (type == grEvButtonDown && grInside(&bar, x, y)) list->scrollGrab = 1;
  if (list->scrollGrab) {
    vScrollEvent(type, x, y, key, &bar);
    if (type == grEvButtonUp) list->scrollGrab = 0;
    if (bar.value != list->scroll) {
      list->scroll = bar.value;
      strTreeListDraw(widget);
    }
    return 1;
  }
  int n = entryCount(list);
  if (type == grEvKey) {
    int s = list->selected;
    if (key == grKeyDown && s >= 0 && s + 1 < n)
      selectEntry(widget, list, s + 1);
    else if (key == grKeyUp && s > 0 && s < n)
      selectEntry(widget, list, s - 1);
    else
      return 1;
    strTreeListShowSelected(widget);
    strTreeListDraw(widget);
    return 1;
  }
  if (type != grEvButtonUp) return 1;
  hitContextDef h = {};
  h.widget = widget;
  h.geom = listGeom(widget, walkRows(list, NULL, NULL));
  h.x = x;
  h.y = y;
  walkRows(list, hitRow, &h);
  if (h.hit == 1) {
    toggleGroup(list, &h.row);
  } else if (h.hit == 2 && h.row.entry != list->selected) {
    selectEntry(widget, list, h.row.entry);
  } else {
    return 1;
  }
  strTreeListDraw(widget);
  return 1;
}

typedef struct {
  int selected;
  int above; /* rows above the selected name's row; -1 until it is found */
} showContextDef;

static int findSelected(const treeRowDef *row, void *context) {
  showContextDef *s = (showContextDef *)context;
  if (s->above < 0 && row->kind != ROW_GROUP && row->entry == s->selected) s->above = row->row;
  return 1;
}

void strTreeListShowSelected(grObjDef *widget) {
  strTreeListDef *list = (strTreeListDef *)((grUserDef *)widget)->data;
  if (!list) return;
  showContextDef s = {list->selected, -1};
  long long content = (long long)walkRows(list, findSelected, &s) * lineHeight;
  long long above = s.above < 0 ? 0 : (long long)s.above * lineHeight;
  int h = widget->height;
  if (content <= h) {
    list->scroll = 0;
    return;
  }
  long long scroll = (above - h / 2) * 1000 / (content - h);
  list->scroll = scroll < 0 ? 0 : scroll > 1000 ? 1000 : (int)scroll;
}

void strTreeListCloseAll(strTreeListDef *list) {
  for (int i = 0; i < list->nbOpen; i++) gFree(list->open[i]);
  if (list->open) gFree(list->open);
  list->open = NULL;
  list->nbOpen = 0;
}
