/* The windows of the array widget: the non-modal "Cell Edit" on one cell,
   and the modal askArray dialog. */
#include "colordlg.h"
#include "g_altobj.h"
#include "grbutton.h"
#include "grstatic.h"
#include "zkbe_main.h"

/* ---- Built-in images ---- */

/* 14 x 14 black triangles on a transparent ground, pointing up, left,
   right and down. */
static rasterDef *up_arrow, *le_arrow, *ri_arrow, *do_arrow;

// Row k covers the 2k + 2 pixels from 6 - k to 7 + k, so the width grows from 2 at the tip (6 and
// 7) to the full 14 (0 to 13) at k = 6. The argument dir is 0 up, 1 left, 2 right, 3 down.
static rasterDef *makeArrow(int dir) {
  rasterDef *r = newRaster(14, 14, -1);
  for (int k = 0; k < 7; k++) /* k: distance from the tip */
    for (int s = 6 - k; s <= 7 + k; s++) {
      int along = 4 + k; /* tip at 4, base at 10 */
      // Up and down run along y, left and right along x. Subtracting from 13 mirrors the shape, so
      // for right and down the tip lies at 9 and the base at 3.
      int x = dir == 0 || dir == 3 ? s : dir == 1 ? along : 13 - along;
      int y = dir == 0 ? along : dir == 3 ? 13 - along : s;
      r->pixels[y * 14 + x] = 0;
    }
  return r;
}

/* ---- "Cell Edit" ---- */

static struct {
  grWindowDef window;
  // Set by the first buildCellEdit and left set, so the widgets and rasters are made and added to
  // the window just once.
  int built;
  promptDef borderPrompt;
  grUserDef borderEditor;
  buttonDef ok, cancel;
  groupDef backGroup, foreGroup, textGroup;
  buttonDef back[4], fore[4]; /* black, grey, white, "X" */
  buttonDef arrows[4];        /* right, up, left, down */
  // Shared by the background and foreground rows, so they must live as long as the buttons of
  // both.
  rasterDef *swatches[3];     /* black, grey, white */
  grObjDef *array;            /* the array object edited, or null */
  int column, row;
} gr_array;

// Looks the cell up afresh from the target and its position at each use instead of keeping a cell
// pointer. The result can be null, which callers must test.
static arrayCellDef *editedCell(void) {
  if (!gr_array.array) return NULL;
  return arrayCell((arrayDef *)((grUserDef *)gr_array.array)->data, gr_array.column, gr_array.row);
}

// Side 0 to 3 is top, right, bottom, left, and bit 1 << side must match the ARRAY_BORDER_ constant
// that borderCallback toggles for that side.
static void drawBorder(grObjDef *object) {
  arrayCellDef *cell = editedCell();
  int x = object->x, y = object->y, w = object->width, h = object->height;
  // The cell is tested first, so a missing one returns before grDrawBegin and leaves no drawing
  // begun without its grDrawEnd.
  if (!cell || !grDrawBegin(object)) return;
  setColor(grWhite);
  putRectangle(x, y, x + w, y + h);
  for (int side = 0; side < 4; side++) {
    int on = cell->borders & (1 << side);
    // A border that is on gets two black lines, at insets 3 and 4; one that is off gets a single
    // grey line at inset 3.
    for (int inset = 3; inset <= (on ? 4 : 3); inset++) {
      setColor(on ? grBlack : grLightGrey);
      switch (side) {
        case 0: putLine(x + 3, y + inset, x + w - 3, y + inset); break;
        case 1: putLine(x + w - inset, y + 3, x + w - inset, y + h - 3); break;
        case 2: putLine(x + 3, y + h - inset, x + w - 3, y + h - inset); break;
        default: putLine(x + inset, y + 3, x + inset, y + h - 3); break;
      }
    }
  }
  grDrawEnd(object);
}

/* A press in the 6-pixel band along a side toggles that side. */
static int borderCallback(int type, int px, int py, int, grObjDef *object) {
  arrayCellDef *cell = editedCell();
  if (type != grEvButtonDown || !cell) return 1;
  int x = object->x, y = object->y, w = object->width, h = object->height;
  // These ranges trim the corners. In the 50 by 70 editor, offsets 4 to 66 count as rows and 4 to
  // 46 as columns.
  int rows = y + 3 < py && py < y + h - 3, columns = x + 3 < px && px < x + w - 3;
  int bit = 0;
  // All comparisons are strict, so the left band is offsets 1 to 5 and the right one 45 to 49.
  // Left and right are tested before top and bottom, so a press at offset (4, 4) toggles the left
  // side.
  if (x < px && px < x + 6 && rows)
    bit = ARRAY_BORDER_LEFT;
  else if (x + w - 6 < px && px < x + w && rows)
    bit = ARRAY_BORDER_RIGHT;
  else if (columns && y < py && py < y + 6)
    bit = ARRAY_BORDER_TOP;
  else if (columns && y + h - 6 < py && py < y + h)
    bit = ARRAY_BORDER_BOTTOM;
  if (!bit) return 1;
  cell->borders ^= bit;
  drawBorder(object);
  return 1;
}

static int cellEditOk(grObjDef *) {
  // Fetched before closing, because closeCellArrayEdit clears the target. The buttons have already
  // written into the cell, so all that remains is to redraw the array.
  grObjDef *array = gr_array.array;
  closeCellArrayEdit();
  if (array) objDraw(array);
  return 1;
}

static int cellEditCancel(grObjDef *) {
  // Restores nothing, as changes go straight into the cell; unlike Ok it does not redraw the
  // array.
  closeCellArrayEdit();
  return 1;
}

// The button's address tells both the row and the colour. The first three set a fixed cube index;
// the fourth opens askColor on the present colour and stores what it returns.
static int cellColorButton(grObjDef *button) {
  static const unsigned char colors[3] = {grBlack, grLightGrey, grWhite};
  arrayCellDef *cell = editedCell();
  if (!cell) return 1;
  for (int i = 0; i < 4; i++) {
    if (button == &gr_array.back[i]) cell->backColor = (unsigned char)(i < 3 ? colors[i] : askColor(cell->backColor));
    if (button == &gr_array.fore[i]) cell->textColor = (unsigned char)(i < 3 ? colors[i] : askColor(cell->textColor));
  }
  return 1;
}

static int cellAlignButton(grObjDef *button) {
  // Must stay in the order of gr_array.arrows: right, up, left, down.
  static const unsigned char aligns[4] = {arrayAlignRight, arrayAlignTop, arrayAlignLeft, arrayAlignBottom};
  arrayCellDef *cell = editedCell();
  for (int i = 0; i < 4 && cell; i++)
    if (button == &gr_array.arrows[i]) cell->align = aligns[i];
  return 1;
}

// Starts from an empty buttonDef, so whatever is not set here is cleared. Callers pass either a
// text or an image and NULL for the other.
static void fillButton(buttonDef *b, int x, int y, int w, int h, const char *text, rasterDef *image,
                       grCallbackFn callback) {
  *b = buttonDef();
  b->type = grButton;
  b->owner = &gr_array.window;
  b->x = x, b->y = y, b->width = w, b->height = h;
  b->text = text;
  b->image = image;
  b->callback = callback;
}

static void fillGroup(groupDef *g, int x, int y, int w, int h, const char *title) {
  *g = groupDef();
  g->type = grGroup;
  g->owner = &gr_array.window;
  g->x = x, g->y = y, g->width = w, g->height = h;
  g->title = title;
}

static void buildCellEdit(void) {
  grWindowDef *win = &gr_array.window;
  gr_array.built = 1;
  gr_array.swatches[0] = newRaster(14, 14, 0x000000);
  gr_array.swatches[1] = newRaster(14, 14, 0x8F8F8F);
  gr_array.swatches[2] = newRaster(14, 14, 0xFFFFFF);
  up_arrow = makeArrow(0), le_arrow = makeArrow(1), ri_arrow = makeArrow(2), do_arrow = makeArrow(3);

  gr_array.borderPrompt = promptDef();
  gr_array.borderPrompt.type = grPrompt;
  gr_array.borderPrompt.owner = win;
  gr_array.borderPrompt.x = 5, gr_array.borderPrompt.y = 5;
  gr_array.borderPrompt.text = "Border :";
  grUserDef *ed = &gr_array.borderEditor;
  *ed = grUserDef();
  ed->type = grUser;
  ed->owner = win;
  ed->x = 5, ed->y = 20, ed->width = 50, ed->height = 70;
  ed->eventFn = borderCallback;
  ed->drawFn = drawBorder;
  fillButton(&gr_array.ok, 20, 120, 50, 20, "Ok", NULL, cellEditOk);
  fillButton(&gr_array.cancel, 90, 120, 50, 20, "Cancel", NULL, cellEditCancel);
  addObject(win, &gr_array.borderPrompt);
  addObject(win, ed);
  addObject(win, &gr_array.ok);
  addObject(win, &gr_array.cancel);

  /* Black, white, grey and "X" of each colour group, added in that order. */
  const int order[4] = {0, 2, 1, 3};
  fillGroup(&gr_array.backGroup, 190, 10, 105, 40, "Background");
  fillGroup(&gr_array.foreGroup, 190, 60, 105, 40, "Foreground");
  for (int g = 0; g < 2; g++) {
    buttonDef *row = g ? gr_array.fore : gr_array.back;
    int y = g ? 70 : 20;
    // The swatches land at x 195, 220 and 245, which continues evenly to the "X" at 270.
    for (int i = 0; i < 3; i++)
      fillButton(&row[i], 195 + 25 * i, y, 20, 20, NULL, gr_array.swatches[i], cellColorButton);
    fillButton(&row[3], 270, y, 20, 20, "X", NULL, cellColorButton);
    addObject(win, g ? &gr_array.foreGroup : &gr_array.backGroup);
    for (int i : order) addObject(win, &row[i]);
  }

  fillGroup(&gr_array.textGroup, 65, 10, 70, 75, "Text");
  fillButton(&gr_array.arrows[0], 110, 40, 20, 20, NULL, ri_arrow, cellAlignButton);
  fillButton(&gr_array.arrows[1], 90, 20, 20, 20, NULL, up_arrow, cellAlignButton);
  fillButton(&gr_array.arrows[2], 70, 40, 20, 20, NULL, le_arrow, cellAlignButton);
  fillButton(&gr_array.arrows[3], 90, 60, 20, 20, NULL, do_arrow, cellAlignButton);
  addObject(win, &gr_array.textGroup);
  for (int i = 0; i < 4; i++) addObject(win, &gr_array.arrows[i]);
}

// Does nothing when the position has no cell. The target is set before the window opens, because
// drawBorder draws nothing without one.
void openCellArrayEdit(grObjDef *array, int column, int row) {
  if (!array || !arrayCell((arrayDef *)((grUserDef *)array)->data, column, row)) return;
  if (!gr_array.built) buildCellEdit();
  gr_array.array = array;
  gr_array.column = column;
  gr_array.row = row;
  // One window serves every array, so a second call only moves it to the new cell. The border
  // editor is the one widget here that shows the cell's state, so it alone is redrawn.
  if (gr_array.window.isOpen) {
    objDraw(&gr_array.borderEditor);
    return;
  }
  if (!addWindow(&gr_array.window, CENTERED, CENTERED, "Cell Edit", 300, 150)) gr_array.array = NULL;
}

// Also works with the window already closed, when it just forgets the target.
void closeCellArrayEdit(void) {
  gr_array.array = NULL;
  if (gr_array.window.isOpen) rmWindow(gr_array.window.id);
}

// The window can close without closeCellArrayEdit, leaving the target set, so isOpen is tested
// too.
grObjDef *cellArrayEditTarget(void) { return gr_array.window.isOpen ? gr_array.array : NULL; }

/* ---- askArray ---- */

static struct {
  grWindowDef window;
  grUserDef array;
  buttonDef ok, cancel;
  int result;
  int busy;
} arrayWin;

/* Ok or Cancel ends the dialog. */
static int askArrayAnswer(grObjDef *button) {
  arrayWin.result = button == &arrayWin.ok;
  rmWindow(arrayWin.window.id);
  return 0;
}

// Returns 1 after Ok and 0 in every other case, including a nested call, a null array or a window
// that fails to open. The widget is given the caller's own array, not a copy.
int askArray(const char *title, int width, int height, arrayDef *array) {
  if (arrayWin.busy || !array) return 0;
  arrayWin.busy = 1;
  arrayWin.result = 0;
  grWindowDef *win = &arrayWin.window;
  // The minimum of 130 leaves room for both buttons: a width of 100 gives w = 130 and puts the
  // array at x = 15.
  int w = width + 10 > 130 ? width + 10 : 130, h = height + 60;

  grUserDef *obj = &arrayWin.array;
  *obj = grUserDef();
  obj->type = grUser;
  obj->owner = win;
  obj->x = (w - width) / 2, obj->y = 5, obj->width = width, obj->height = height;
  obj->data = array;
  obj->eventFn = arrayEvent;
  obj->drawFn = drawArray;
  buttonDef *ok = &arrayWin.ok, *cancel = &arrayWin.cancel;
  *ok = buttonDef();
  ok->type = grButton;
  ok->owner = win;
  // The two 50-pixel buttons leave w - 100, split into three gaps. With w = 130 each gap is 10, so
  // Ok starts at 10 and Cancel at 70.
  ok->x = (w - 100) / 3, ok->y = height + 30, ok->width = 50, ok->height = 20;
  ok->text = "Ok";
  ok->callback = askArrayAnswer;
  *cancel = *ok;
  cancel->x = 2 * ((w - 100) / 3) + 50;
  cancel->text = "Cancel";
  addObject(win, obj);
  addObject(win, ok);
  addObject(win, cancel);

  // These fields belong to the caller's array and may hold values from earlier use, so they are
  // reset before the window opens.
  array->vScroll = array->hScroll = -1;
  array->curRow = array->curColumn = array->curPos = 0;
  win->keyFn = NULL;
  win->resizeFn = NULL;
  win->closeFn = NULL;
  if (addWindow(win, CENTERED, CENTERED, title, w, h)) mainBlockLoop();
  cleanWindow(win);
  /* "Cell Edit" must not outlive the array object it points into. */
  if (gr_array.array == obj) closeCellArrayEdit();
  arrayWin.busy = 0;
  return arrayWin.result;
}
