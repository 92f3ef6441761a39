/* The text input field: drawing, editing keys, callbacks and its commit. */
#include "grinput.h"

#include "grlineedit.h"
#include "zkbe_main.h"

int inputHeight(void) { return lineHeight + 2; }

static grLineEditDef lineOf(inputDef *in) {
  grLineEditDef e = {in, in->text, GR_INPUT_SIZE, in->editable, &in->scroll, &in->cursor};
  return e;
}

void inputDraw(grObjDef *object) {
  inputDef *in = (inputDef *)object;
  if (!grDrawBegin(in)) return;
  grLineEditDef e = lineOf(in);
  grLineDrawFrame(&e, in->x + in->width - 2);
  grLineDrawText(&e);
  grDrawEnd(in);
}

static void changed(inputDef *in) {
  if (in->changeCallback) in->changeCallback(in);
}

int inputEvent(int type, int x, int, int key, grObjDef *object) {
  inputDef *in = (inputDef *)object;
  if (!in->editable) return 1;
  grLineEditDef e = lineOf(in);
  if (type == grEvButtonDown) {
    grLinePlaceCaret(&e, x);
    inputDraw(in);
    return 1;
  }
  if (type != grEvKey) return 1;
  switch (key) {
  case 8:
    if (grLineBackspace(&e)) changed(in);
    break;
  case 13:
    return inputCommit(in);
  case grKeyRight: grLineRight(&e); break;
  case grKeyLeft: grLineLeft(&e); break;
  case grKeyHome: grLineHome(&e); break;
  case grKeyEnd: grLineEnd(&e); break;
  case grKeyDelete:
    if (grLineDelete(&e)) changed(in);
    break;
  case grKeyPaste:
    grLinePaste(inputEvent, in);
    return 1;
  default:
    if (key < 0 || key >= 256) return 1;
    if (grLineInsert(&e, key)) changed(in);
    break;
  }
  inputDraw(in);
  return 1;
}

int inputCommit(grObjDef *object) {
  inputDef *in = (inputDef *)object;
  return in->enterCallback ? in->enterCallback(in) : 1;
}
