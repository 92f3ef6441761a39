/* The integer and floating-point inputs: the text editing of a line, the
   arrow column, bounds, stepping keys and the drag of the value. */
#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "gricons.h"
#include "grinput.h"
#include "grlineedit.h"
#include "zkbe_main.h"

/* The pointer's y at the last press on an arrow button of either numeric
   input (-1: no drag), and the value at that press. */
static int dragAnchor = -1;
static int intAnchorValue;
static float floatAnchorValue;

/* ---- The arrow column ---- */

typedef struct {
  int ax;  /* left edge of the column */
  int top; /* top of the up button */
  int bw;  /* button width */
  int bh;  /* button height */
} arrowsDef;

// Drawing and hit testing both take the buttons from here, so they agree. For a height of 24, bh
// is 10: the up button starts at y + 1 and the down button at y + 12, which leaves one row between
// them.
static arrowsDef arrowsOf(const grObjDef *o) {
  arrowsDef a;
  a.ax = o->x + o->width - rstDownArrow.width - 4;
  a.top = o->y + 1;
  a.bw = rstDownArrow.width + 2;
  a.bh = (o->height - 4) / 2;
  return a;
}

// The comparisons are strict, so a press on a button's border or on the row between the buttons
// hits neither and places the caret instead.
static int onUpButton(const arrowsDef *a, int px, int py) {
  return a->ax < px && px < a->ax + a->bw && a->top < py && py < a->top + a->bh;
}

static int onDownButton(const arrowsDef *a, int px, int py) {
  return a->ax < px && px < a->ax + a->bw && a->top + a->bh + 1 < py && py < a->top + 2 * a->bh + 1;
}

static void drawArrows(const grObjDef *o) {
  arrowsDef a = arrowsOf(o);
  int ah = rstDownArrow.height, y = o->y;
  drawUpBox(a.ax, y + 1, a.bw, a.bh);
  grPutRaster(&rstUpArrow, a.ax + 1, y + (a.bh - ah) / 2 + 1);
  drawUpBox(a.ax, y + a.bh + 2, a.bw, a.bh);
  grPutRaster(&rstDownArrow, a.ax + 1, y + a.bh + (a.bh - ah) / 2 + 2);
}

/* The pressed look of one arrow, until the next redraw. */
static void drawPressed(grObjDef *o, int up) {
  // Call this after the input has been redrawn: drawNumeric paints both arrows raised and would
  // wipe out the pressed look.
  if (!grDrawBegin(o)) return;
  arrowsDef a = arrowsOf(o);
  drawDownBox(a.ax, up ? a.top : a.top + a.bh + 1, a.bw, a.bh);
  grDrawEnd(o);
}

static void drawNumeric(grObjDef *o, const grLineEditDef *e) {
  grLineDrawFrame(e, arrowsOf(o).ax - 2);
  grLineDrawText(e);
  drawArrows(o);
}

/* The editing keys both numeric inputs share; returns 1 when the key was
   one of them (the field then wants a redraw). */
static int editKey(const grLineEditDef *e, int key, const char *accepted) {
  // These keys change only the text, caret and scroll. The numeric value stays as it was until
  // Enter or a commit reads the text.
  switch (key) {
    case 8: grLineBackspace(e); return 1;
    case grKeyRight: grLineRight(e); return 1;
    case grKeyLeft: grLineLeft(e); return 1;
    case grKeyHome: grLineHome(e); return 1;
    case grKeyEnd: grLineEnd(e); return 1;
    case grKeyDelete: grLineDelete(e); return 1;
    default:
      for (const char *c = accepted; *c; c++)
        if (key == *c) {
          grLineInsert(e, key);
          return 1;
        }
      return 0;
  }
}

/* ---- Integer input ---- */

static grLineEditDef lineOfInt(intInputDef *in) {
  // The record points into the input itself, so edits made through it land there directly. Only
  // the editable flag is a copy, which is why each draw or event builds a new record.
  grLineEditDef e = {in, in->text, GR_NUMINPUT_SIZE, in->editable, &in->scroll, &in->cursor};
  return e;
}

static int toInt(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v; }

/* The typed number; what cannot be read is 0, and numbers beyond the int
   range stop at its ends. */
static int readInt(const char *text) { return toInt(strtoll(text, NULL, 10)); }

// The wide parameter lets a caller pass a sum beyond the int range; it is narrowed only after the
// bounds have been applied.
static int boundInt(const intInputDef *in, long long v) {
  if ((in->flags & GR_INPUT_MIN) && v < in->min) v = in->min;
  if ((in->flags & GR_INPUT_MAX) && v > in->max) v = in->max;
  return toInt(v);
}

static void printInt(intInputDef *in) { snprintf(in->text, sizeof in->text, "%d", in->value); }

static int intCallback(intInputDef *in) { return in->callback ? in->callback(in) : 1; }

void intInputDraw(grObjDef *object) {
  intInputDef *in = (intInputDef *)object;
  // The text is rebuilt from the value only on request, so half-typed text survives ordinary
  // redraws. This comes before grDrawBegin, so value and text are brought up to date even when
  // nothing can be drawn.
  if (in->reformat) {
    in->reformat = 0;
    if ((in->flags & GR_INPUT_MAX) && in->value > in->max) in->value = in->max;
    if ((in->flags & GR_INPUT_MIN) && in->value < in->min) in->value = in->min;
    printInt(in);
  }
  if (!grDrawBegin(in)) return;
  grLineEditDef e = lineOfInt(in);
  drawNumeric(in, &e);
  grDrawEnd(in);
}

static int canRise(const intInputDef *in) { return !(in->flags & GR_INPUT_MAX) || in->value < in->max; }
static int canFall(const intInputDef *in) { return !(in->flags & GR_INPUT_MIN) || in->value > in->min; }

/* Steps the value by delta (up when delta > 0) when its bound allows,
   stopping at the bound and at the ends of the int range; returns 1 when
   the value changed. */
static int stepInt(intInputDef *in, int delta) {
  // Only the bound in the direction of travel counts. With a maximum of 10, a step of 5 from 8
  // stops at 10 and returns 1; the next one returns 0 and leaves the text alone.
  if (delta > 0 ? !canRise(in) : !canFall(in)) return 0;
  long long v = (long long)in->value + delta;
  if (delta > 0 && (in->flags & GR_INPUT_MAX) && v > in->max) v = in->max;
  if (delta < 0 && (in->flags & GR_INPUT_MIN) && v < in->min) v = in->min;
  int old = in->value;
  in->value = toInt(v);
  printInt(in);
  intInputDraw(in);
  // Without a maximum, a rise at INT_MAX passes the first test but changes nothing, so the
  // comparison keeps the caller from running the callback.
  return in->value != old;
}

static int intArrow(intInputDef *in, int up, int py) {
  // The anchor is taken before the step, so a drag counts from the value before the press. The
  // callback runs even when a bound stops the step, unlike with the stepping keys.
  dragAnchor = py;
  intAnchorValue = in->value;
  if (up ? canRise(in) : canFall(in)) in->value = toInt((long long)in->value + (up ? 1 : -1));
  printInt(in);
  intInputDraw(in);
  drawPressed(in, up);
  return intCallback(in);
}

int intInputEvent(int type, int x, int y, int key, grObjDef *object) {
  intInputDef *in = (intInputDef *)object;
  if (!in->editable) return 1;
  grLineEditDef e = lineOfInt(in);
  arrowsDef a = arrowsOf(in);
  switch (type) {
    case grEvButtonDown:
      if (onUpButton(&a, x, y)) return intArrow(in, 1, y);
      if (onDownButton(&a, x, y)) return intArrow(in, 0, y);
      grLinePlaceCaret(&e, x);
      intInputDraw(in);
      return 1;
    case grEvButtonUp:
      // Ending the drag here keeps later drags that began in the text from changing the value; the
      // redraw raises the pressed arrow again.
      dragAnchor = -1;
      intInputDraw(in);
      return 1;
    case grEvDrag: {
      if (dragAnchor == -1) return 1;
      // Three pixels make one unit, and upward is positive because y grows downward. An anchor at
      // y 100 with value 7 gives 12 / 3 + 7 = 11 at y 88. Counting from the anchor rather than the
      // last value keeps the remainders from adding up.
      int v = boundInt(in, (long long)((dragAnchor - y) / 3) + intAnchorValue);
      if (v == in->value) return 1;
      in->value = v;
      printInt(in);
      intInputDraw(in);
      return intCallback(in);
    }
    case grEvKey: break;
    default: return 1;
  }
  switch (key) {
    case 13:
      // Printing the value back replaces whatever was typed with what was stored: "12-3" reads as
      // 12 and then shows as 12.
      in->value = boundInt(in, readInt(in->text));
      printInt(in);
      intInputDraw(in);
      return intCallback(in);
    // Steps start from the stored value, not from the text. With 5 stored and 40 typed but not
    // entered, this key gives 6 and the typing is lost.
    case grKeyUp: return stepInt(in, 1) ? intCallback(in) : 1;
    case grKeyDown: return stepInt(in, -1) ? intCallback(in) : 1;
    case grKeyPageUp: return stepInt(in, 5) ? intCallback(in) : 1;
    case grKeyPageDown: return stepInt(in, -5) ? intCallback(in) : 1;
    case grKeyPaste: grLinePaste(intInputEvent, in); return 1;
    default:
      if (editKey(&e, key, "-0123456789")) intInputDraw(in);
      return 1;
  }
}

// Does what Enter does but without drawing, and whether or not the input is editable. The new text
// appears at the next redraw.
int intInputCommit(grObjDef *object) {
  intInputDef *in = (intInputDef *)object;
  in->value = boundInt(in, readInt(in->text));
  printInt(in);
  return intCallback(in);
}

/* ---- Floating-point input ---- */

static grLineEditDef lineOfFloat(ffvalInputDef *in) {
  grLineEditDef e = {in, in->text, GR_NUMINPUT_SIZE, in->editable, &in->scroll, &in->cursor};
  return e;
}

static float validStep(ffvalInputDef *in) {
  // The negated test also catches a NaN step. The default is stored in the input, so the division
  // in snapValue never meets a zero step.
  if (!(in->step > 0)) in->step = 0.1f;
  return in->step;
}

/* In float arithmetic, so that halves of the step round as written:
   -0.25 with step 0.1 gives -0.3. */
static float snapValue(ffvalInputDef *in, float v) {
  float step = validStep(in);
  float s = v > 0 ? 1.0f : -1.0f;
  // The magnitude is rounded and the sign put back, so halves move away from zero. With step 0.5,
  // 1.3 gives 2.6 + 0.5, cut to 3, hence 1.5. The bounds come afterwards, so a maximum of 1.2
  // yields 1.2 even though it is no multiple of the step.
  float r = step * (s * truncf(fabsf(v) / step + 0.5f));
  if ((in->flags & GR_INPUT_MAX) && r > in->max) r = in->max;
  if ((in->flags & GR_INPUT_MIN) && r < in->min) r = in->min;
  if (r == 0) r = 0; /* no "-0" */
  return r;
}

// Returns the snapped value without storing it; the callers assign it themselves.
float ffvalInputSnap(ffvalInputDef *in) { return snapValue(in, in->value); }

/* The typed number; what cannot be read is 0, and numbers beyond the float
   range stop at its ends. */
static float readFloat(const char *text) {
  double d = atof(text);
  // The range is checked while the number is still a double, because converting one outside the
  // float range is undefined.
  return d > FLT_MAX ? FLT_MAX : d < -FLT_MAX ? -FLT_MAX : (float)d;
}

// Typed numbers pass through here and are not snapped: 0.123 stays 0.123 with a step of 0.1.
static float boundFloat(const ffvalInputDef *in, float v) {
  if ((in->flags & GR_INPUT_MIN) && v < in->min) v = in->min;
  if ((in->flags & GR_INPUT_MAX) && v > in->max) v = in->max;
  return v;
}

// %g keeps six significant digits, so the text can be coarser than the value: 1234567 prints as
// 1.23457e+06, and Enter would then read back 1234570.
static void printFloat(ffvalInputDef *in) { snprintf(in->text, sizeof in->text, "%g", (double)in->value); }

static int floatCallback(ffvalInputDef *in) { return in->callback ? in->callback(in) : 1; }

void ffvalInputDraw(grObjDef *object) {
  ffvalInputDef *in = (ffvalInputDef *)object;
  if (in->reformat) {
    in->reformat = 0;
    // Unlike the integer input, a reformat also rounds to the step, so a value set by the program
    // may change here.
    in->value = ffvalInputSnap(in);
    printFloat(in);
  }
  if (!grDrawBegin(in)) return;
  grLineEditDef e = lineOfFloat(in);
  drawNumeric(in, &e);
  grDrawEnd(in);
}

static int floatCanRise(const ffvalInputDef *in) { return !(in->flags & GR_INPUT_MAX) || in->value < in->max; }
static int floatCanFall(const ffvalInputDef *in) { return !(in->flags & GR_INPUT_MIN) || in->value > in->min; }

static int floatArrow(ffvalInputDef *in, int up, int py) {
  float step = validStep(in);
  dragAnchor = py;
  floatAnchorValue = in->value;
  if (up && floatCanRise(in)) in->value += step;
  if (!up && floatCanFall(in)) in->value -= step;
  // Snapping follows the step, so an off-grid value lands on a multiple: 1.2 with step 0.5 goes up
  // to 1.7 and then to 1.5. It also stops the result at the bounds.
  in->value = ffvalInputSnap(in);
  printFloat(in);
  ffvalInputDraw(in);
  drawPressed(in, up);
  return floatCallback(in);
}

/* The new value shown and handed to the callback. */
static int floatChanged(ffvalInputDef *in, float v) {
  in->value = v;
  printFloat(in);
  ffvalInputDraw(in);
  return floatCallback(in);
}

int ffvalInputEvent(int type, int x, int y, int key, grObjDef *object) {
  ffvalInputDef *in = (ffvalInputDef *)object;
  if (!in->editable) return 1;
  grLineEditDef e = lineOfFloat(in);
  arrowsDef a = arrowsOf(in);
  switch (type) {
    case grEvButtonDown:
      if (onUpButton(&a, x, y)) return floatArrow(in, 1, y);
      if (onDownButton(&a, x, y)) return floatArrow(in, 0, y);
      grLinePlaceCaret(&e, x);
      ffvalInputDraw(in);
      return 1;
    case grEvButtonUp:
      dragAnchor = -1;
      ffvalInputDraw(in);
      return 1;
    case grEvDrag: {
      if (dragAnchor == -1) return 1;
      // Here each pixel is a whole step: from 2 with step 0.5, four pixels up give 4. Positions
      // that snap to the same value compare equal and cause no callback.
      float v = snapValue(in, (float)(dragAnchor - y) * validStep(in) + floatAnchorValue);
      return v == in->value ? 1 : floatChanged(in, v);
    }
    case grEvKey: break;
    default: return 1;
  }
  switch (key) {
    case 13: return floatChanged(in, boundFloat(in, readFloat(in->text)));
    case grKeyUp: {
      float step = validStep(in);
      if ((in->flags & GR_INPUT_MAX) && !(in->value + step < in->max)) return 1;
      // The sum is not snapped, so a typed 0.123 with step 0.5 becomes 0.623 and keeps its offset.
      return floatChanged(in, in->value + step);
    }
    case grKeyDown: {
      float step = validStep(in);
      if ((in->flags & GR_INPUT_MIN) && !(in->value - step > in->min)) return 1;
      return floatChanged(in, in->value - step);
    }
    case grKeyPageUp:
      if (!floatCanRise(in)) return 1;
      // Ten steps at once, snapped and then bounded: 8 with step 0.5 and a maximum of 10 reaches
      // 13 and is cut to 10.
      return floatChanged(in, snapValue(in, in->value + validStep(in) * 10));
    case grKeyPageDown:
      if (!floatCanFall(in)) return 1;
      return floatChanged(in, snapValue(in, in->value - validStep(in) * 10));
    case grKeyPaste: grLinePaste(ffvalInputEvent, in); return 1;
    default:
      // The text may be incomplete while it is typed; a lone "-" is harmless until it is read, and
      // then counts as 0.
      if (editKey(&e, key, "-.0123456789")) ffvalInputDraw(in);
      return 1;
  }
}

int ffvalInputCommit(grObjDef *object) {
  ffvalInputDef *in = (ffvalInputDef *)object;
  // Like Enter, this bounds without snapping, but it leaves the drawing to the caller.
  in->value = boundFloat(in, readFloat(in->text));
  printFloat(in);
  return floatCallback(in);
}
