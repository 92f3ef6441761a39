/* Radios and options: on/off marks and the one chosen of a column. */
#include "grradio.h"

#include "gricons.h"
#include "grstatic.h"
#include "zkbe_main.h"

/* The side of the radio mark icons. */
static const int markSize = 16;
/* Where the choices of a titled option start below its top edge, and how
   far right of its left edge. */
static const int titleTop = 15;
static const int titleInset = 5;

// The text baseline is placed so the text is centred in the height: with h 20 and th 12 it falls
// at y + 12 + 4. A null or empty text leaves just the mark.
void radioDraw(grObjDef *object) {
  radioDef *r = (radioDef *)object;
  if (!grDrawBegin(r)) return;
  int x = r->x, y = r->y, w = r->width, h = r->height;
  setColor(grLightGrey);
  putRectangle(x, y, x + w, y + h);
  if (r->text && *r->text) {
    int tw, th;
    stringSize(r->text, &tw, &th);
    setColor(grBlack);
    putString(r->text, x + markSize + 3, y + th + (h - th) / 2);
  }
  grPutRaster(r->checked ? &i_radio_on : &i_radio_off, x, (h - markSize) / 2 + y);
  grDrawEnd(r);
}

// The pointer position is not tested, so a release toggles the mark wherever it lands. The new
// state is stored and drawn before the callback runs.
int radioEvent(int type, int, int, int, grObjDef *object) {
  radioDef *r = (radioDef *)object;
  if (type != grEvButtonUp || r->readOnly) return 1;
  r->checked = !r->checked;
  radioDraw(r);
  return r->callback ? r->callback(r) : 1;
}

// Keeps every loop over the choices inside the fixed choices array; a negative count reads as 0.
static int optionCount(const optionDef *o) {
  return o->nbChoices < 0 ? 0 : o->nbChoices > OPTION_MAX_CHOICES ? OPTION_MAX_CHOICES : o->nbChoices;
}

/* The row height; an option without choices has no rows. */
static int optionRowHeight(const optionDef *o) {
  int n = optionCount(o);
  if (n == 0) return 0;
  // The division drops the remainder: a titled option 100 high with 4 choices gets rows of (100 -
  // 15) / 4 = 21, leaving one pixel below the last.
  return (o->title ? o->height - titleTop : o->height) / n;
}

void optionDraw(grObjDef *object) {
  optionDef *o = (optionDef *)object;
  if (!grDrawBegin(o)) return;
  int n = optionCount(o), rh = optionRowHeight(o);
  if (o->title) {
    groupDef group = {};
    group.type = grGroup;
    group.owner = o->owner;
    group.x = o->x;
    group.y = o->y;
    group.width = o->width;
    group.height = o->height;
    group.title = o->title;
    groupDraw(&group);
  }
  for (int c = 0; c < n; c++) {
    // A temporary radio, zeroed and used for drawing only; clicks are matched to rows in
    // optionEvent.
    radioDef radio = {};
    radio.type = grRadio;
    radio.owner = o->owner;
    if (o->title) {
      radio.x = o->x + titleInset;
      radio.y = o->y + c * rh + titleTop;
      radio.width = o->width - 2 * titleInset;
    } else {
      radio.x = o->x;
      radio.y = o->y + c * rh;
      radio.width = o->width;
    }
    radio.height = lineHeight + 3;
    // A selected value outside 0 .. n - 1 leaves every mark off.
    radio.checked = c == o->selected;
    radio.text = o->choices[c];
    radioDraw(&radio);
  }
  grDrawEnd(o);
}

int optionEvent(int type, int x, int y, int, grObjDef *object) {
  optionDef *o = (optionDef *)object;
  if (type != grEvButtonUp) return 1;
  int n = optionCount(o), rh = optionRowHeight(o);
  int left = o->title ? o->x + titleInset : o->x;
  for (int c = 0; c < n; c++) {
    int top = o->y + c * rh + (o->title ? titleTop : 0);
    // Both edges are excluded: with top 136 and rh 21, y counts from 137 to 156.
    if (!(left < x && x < left + rh && top < y && y < top + rh)) continue;
    if (c == o->selected) return 1;
    o->selected = c;
    optionDraw(o);
    return o->callback ? o->callback(o) : 1;
  }
  return 1;
}
