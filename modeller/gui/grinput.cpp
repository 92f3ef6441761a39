/* The text input field: drawing, editing keys, callbacks and its commit. */
#include "grinput.h"

#include <string.h>

#include "grlineedit.h"
#include "util.h"
#include "zkbe_main.h"

int inputHeight(void) { return lineHeight + 2; }

static grLineEditDef lineOf(inputDef *in) {
  grLineEditDef e = {in, in->text, GR_INPUT_SIZE, in->editable, &in->scroll, &in->cursor};
  return e;
}

/* A selected text shows white on a blue bar over the characters in view
   while the field holds the focus. */
static void drawSelection(inputDef *in, const grLineEditDef *e) {
  int len = (int)strlen(in->text);
  int shown = in->scroll < len ? utf8CharCount(in->text + in->scroll, (size_t)(len - in->scroll)) : 0;
  int room = grLineVisible(e) + 1;
  if (shown > room) shown = room;
  if (shown <= 0) return;
  int x = in->x, y = in->y, w = in->width, h = in->height;
  setClipRectangle(x + 2, y + 2, x + w - 2, y + h - 2);
  setColor(grBlue);
  putRectangle(x + 3, y + 3, x + 2 + shown * charWidth, y + h - 3); /* the caret stays seen */
  setColor(grWhite);
  putString(in->text + in->scroll, x + 3, (h + lineHeight) / 2 + y);
  setClipRectangle(0, 0, 0, 0);
}

void inputDraw(grObjDef *object) {
  inputDef *in = (inputDef *)object;
  if (!grDrawBegin(in)) return;
  grLineEditDef e = lineOf(in);
  grLineDrawFrame(&e, in->x + in->width - 2);
  grLineDrawText(&e);
  if (in->selected && in->editable && in->hasFocus == 1) drawSelection(in, &e);
  grDrawEnd(in);
}

static void changed(inputDef *in) {
  if (in->changeCallback) in->changeCallback(in);
}

/* Takes a selected text away, as typing over it or erasing it does; 1 when
   there was text to take. */
static int takeSelection(inputDef *in) {
  if (!in->selected) return 0;
  in->selected = 0;
  int had = in->text[0] != 0;
  in->text[0] = 0;
  in->cursor = 0;
  in->scroll = 0;
  return had;
}

int inputEvent(int type, int x, int, int key, grObjDef *object) {
  inputDef *in = (inputDef *)object;
  if (!in->editable) return 1;
  grLineEditDef e = lineOf(in);
  if (type == grEvButtonDown) {
    in->selected = 0;
    grLinePlaceCaret(&e, x);
    inputDraw(in);
    return 1;
  }
  if (type != grEvKey) return 1;
  switch (key) {
    case 8:
    case grKeyDelete:
      if (in->selected) {
        if (takeSelection(in)) changed(in);
      } else if (key == 8 ? grLineBackspace(&e) : grLineDelete(&e)) {
        changed(in);
      }
      break;
    case 13: return inputCommit(in);
    case grKeyRight:
    case grKeyLeft:
    case grKeyHome:
    case grKeyEnd:
      in->selected = 0;
      if (key == grKeyRight)
        grLineRight(&e);
      else if (key == grKeyLeft)
        grLineLeft(&e);
      else if (key == grKeyHome)
        grLineHome(&e);
      else
        grLineEnd(&e);
      break;
    case grKeyPaste: grLinePaste(inputEvent, in); return 1;
    default:
      if (key <= 0 || key >= 256) return 1;
      /* Replacing the selection is a change even when the buffer refuses
         the character. */
      if ((takeSelection(in) | grLineInsert(&e, key)) != 0) changed(in);
      break;
  }
  inputDraw(in);
  return 1;
}

int inputCommit(grObjDef *object) {
  inputDef *in = (inputDef *)object;
  return in->enterCallback ? in->enterCallback(in) : 1;
}
