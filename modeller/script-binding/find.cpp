/* The script editor's "Find" and "Find & Replace" dialogs: the search text, the replacement and the search area. */
#include <string.h>

#include "edit.h"
#include "grbutton.h"
#include "grcombo.h"
#include "grinput.h"
#include "grstatic.h"
#include "zkbe_main.h"
#include "zkevents.h"
#include "zkmem.h"

// Builds and runs the two modal search dialogs from shared helpers that place labels, inputs, the
// area list and the buttons. Each dialog lives in a static record that is filled anew at opening
// and read after its nested loop ends, so the typed texts outlast the window. The buttons only
// close the window; Cancel also empties the search text, and that empty text is how the waiting
// function learns of it. The order of the area texts matters, because an area code is the index
// here plus 1.
const char searchType[SEARCH_NB_AREAS][20] = {"From cursor", "All file", "Selected Area"};

/* The combo's items: the searchType texts and the ending null. */
static const char *areaItems[SEARCH_NB_AREAS + 1] = {searchType[0], searchType[1], searchType[2], NULL};

// Serves both dialogs; the find dialog leaves the replacement's label and input unused.
typedef struct {
  grWindowDef window;
  promptDef findLabel, replaceLabel, areaLabel;
  inputDef findInput, replaceInput;
  comboDef area;
  buttonDef ok, cancel;
} findWinDef;

static findWinDef findWin, replaceWin;

// Gives the widget its owner and frame, then adds it to the window. Objects are added in the order
// of these calls.
static void place(grObjDef *o, grWindowDef *w, int type, int x, int y, int width, int height) {
  placeObject(o, w, type, x, y, width, height);
  addObject(w, o);
}

static void label(promptDef *p, grWindowDef *w, int x, int y, const char *text) {
  *p = promptDef();
  p->text = text;
  int width, height;
  stringSize(text, &width, &height);
  place(p, w, grPrompt, x, y, width, height);
}

// Resetting the record drops the text typed at the last opening, so the dialog starts empty.
static void input(inputDef *in, grWindowDef *w, int x, int y) {
  *in = inputDef();
  in->editable = 1;
  in->enterCallback = emptyCallback;
  place(in, w, grInput, x, y, 200, 25);
}

// Removing the window lets the nested loop in findWindow() or replaceWindow() end. The 0 tells
// that the window is gone.
static int closeDialog(grWindowDef *w) {
  rmWindow(w->id);
  return 0;
}

static int findOkCallback(grObjDef *) { return closeDialog(&findWin.window); }
static int findCancelCallback(grObjDef *) {
  findWin.findInput.text[0] = 0;
  return closeDialog(&findWin.window);
}
static int replaceOkCallback(grObjDef *) { return closeDialog(&replaceWin.window); }
static int replaceCancelCallback(grObjDef *) {
  // Emptying the search text alone is enough, since replaceWindow() needs both texts to give a
  // result.
  replaceWin.findInput.text[0] = 0;
  return closeDialog(&replaceWin.window);
}

static void areaCombo(findWinDef *d, int x, int y, textEditDef *editor) {
  d->area = comboDef();
  d->area.items = areaItems;
  int length = 0;
  // With a selection in the editor the list starts at "Selected Area" (index 2, code 3), otherwise
  // at "From cursor" (index 0, code 1).
  d->area.current = textEditGetSelected(editor, &length) ? 2 : 0;
  d->area.callback = emptyCallback;
  place(&d->area, &d->window, grCombo, x, y, 140, 20);
}

static void buttons(findWinDef *d, int y, grCallbackFn ok, grCallbackFn cancel) {
  d->ok = buttonDef();
  d->ok.text = "Ok";
  d->ok.callback = ok;
  place(&d->ok, &d->window, grButton, 30, y, 70, 20);
  d->cancel = buttonDef();
  d->cancel.text = "Cancel";
  d->cancel.callback = cancel;
  place(&d->cancel, &d->window, grButton, 140, y, 70, 20);
}

static void findWinInit(textEditDef *editor) {
  findWinDef *d = &findWin;
  d->window = grWindowDef();
  label(&d->findLabel, &d->window, 10, 10, "Find String :");
  input(&d->findInput, &d->window, 10, 30);
  label(&d->areaLabel, &d->window, 20, 80, "Find Area :");
  areaCombo(d, 20, 100, editor);
  buttons(d, 150, findOkCallback, findCancelCallback);
}

/* Enter in the replacement acts as "Ok"; Tab goes from the replacement
   to the search input, from anywhere else to the replacement. */
static int replaceKey(int key) {
  findWinDef *d = &replaceWin;
  // The OK callback returns 0, so this gives -1 after closing, distinct from 0 for a key left
  // alone and 1 for a handled Tab.
  if (key == 13 && d->window.focus == &d->replaceInput) return replaceOkCallback(NULL) - 1;
  if (key != 9) return 0;
  setFocus(&d->window, d->window.focus == &d->replaceInput ? (grObjDef *)&d->findInput : &d->replaceInput);
  return 1;
}

static void replaceWinInit(textEditDef *editor) {
  findWinDef *d = &replaceWin;
  d->window = grWindowDef();
  label(&d->findLabel, &d->window, 10, 10, "Find String :");
  input(&d->findInput, &d->window, 10, 30);
  label(&d->replaceLabel, &d->window, 10, 65, "Replace with :");
  input(&d->replaceInput, &d->window, 10, 85);
  label(&d->areaLabel, &d->window, 30, 130, "Find Area :");
  areaCombo(d, 30, 150, editor);
  buttons(d, 200, replaceOkCallback, replaceCancelCallback);
  d->window.keyFn = replaceKey;
}

// Index 2 gives code 3; an index outside the list falls back to 1, "From cursor".
static int areaCode(const comboDef *combo) {
  return combo->current >= 0 && combo->current < SEARCH_NB_AREAS ? combo->current + 1 : 1;
}

char *findWindow(textEditDef *editor, int *area) {
  // The area is left untouched here, so the caller must have preset it.
  if (findWin.window.isOpen) return NULL;
  findWinInit(editor);
  if (addWindow(&findWin.window, CENTERED, CENTERED, "Find", 235, 180)) {
    setFocus(&findWin.window, &findWin.findInput);
    mainBlockLoop();
  }
  cleanWindow(&findWin.window);
  *area = areaCode(&findWin.area);
  // If the window could not be added, the input is still empty from the setup and the result is
  // null, just as after Cancel.
  return findWin.findInput.text[0] ? gStrdup(findWin.findInput.text) : NULL;
}

void replaceWindow(textEditDef *editor, int *area, char **search, char **replacement) {
  *search = *replacement = NULL;
  // Both results are already null at this point, so the caller can take them over on this path
  // too.
  if (replaceWin.window.isOpen) return;
  replaceWinInit(editor);
  if (addWindow(&replaceWin.window, CENTERED, CENTERED, "Find & Replace", 240, 230)) {
    setFocus(&replaceWin.window, &replaceWin.findInput);
    mainBlockLoop();
  }
  cleanWindow(&replaceWin.window);
  *area = areaCode(&replaceWin.area);
  // Searching "ab" with an empty replacement leaves both results null, and the caller then
  // replaces nothing.
  if (replaceWin.findInput.text[0] && replaceWin.replaceInput.text[0]) {
    *search = gStrdup(replaceWin.findInput.text);
    *replacement = gStrdup(replaceWin.replaceInput.text);
  }
}
