/* Labels, fields and buttons placed in a dialog's window. */
#include "dlgparts.h"

// Fills the caller's label, field or button record in a fixed order: reset to defaults, placement
// in the window, then text and callback. The reset must come first, since it would wipe the
// placement. Nothing here calls addObject; that stays with the caller.
void dlgLabel(promptDef *label, grWindowDef *window, int x, int y, int width, int height, const char *text) {
  *label = promptDef();
  placeObject(label, window, grPrompt, x, y, width, height);
  label->text = text;
}

void dlgField(inputDef *field, grWindowDef *window, int x, int y, int width, int editable) {
  *field = inputDef();
  placeObject(field, window, grInput, x, y, width, 23);
  field->editable = editable;
  field->enterCallback = emptyCallback;
}

void dlgButton(buttonDef *button, grWindowDef *window, int x, int y, int width, const char *text,
               grCallbackFn callback) {
  *button = buttonDef();
  placeObject(button, window, grButton, x, y, width, 20);
  button->text = text;
  button->callback = callback;
}

midmapDef *(*dlgTextureListWinOpen)(midmapDef *preselect);
