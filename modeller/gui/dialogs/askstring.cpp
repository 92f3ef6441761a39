/* The modal prompts: one line of text, several labelled lines, a message with buttons. */
#include "askstring.h"

#include <limits.h>
#include <string.h>

#include "grbutton.h"
#include "grinput.h"
#include "grstatic.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Resets the button and fills all but its y, which stays at the default until the caller sets it.
// Returning the button lets a caller set y or add it to a window in the same expression.
static buttonDef *newOkButton(buttonDef *button, grWindowDef *window, grCallbackFn close) {
  *button = buttonDef();
  button->type = grButton;
  button->owner = window;
  button->x = 125;
  button->width = 50;
  button->height = 20;
  button->text = "Ok";
  button->callback = close;
  return button;
}

static void fillPrompt(promptDef *prompt, grWindowDef *window, int x, int y, const char *text) {
  *prompt = promptDef();
  prompt->type = grPrompt;
  prompt->owner = window;
  prompt->x = x;
  prompt->y = y;
  prompt->text = text;
}

/* The default stands selected with the caret after it, so that typing
   replaces it and a caret key keeps it for editing. */
static void selectAll(inputDef *input) {
  input->selected = 1;
  input->cursor = (int)strlen(input->text);
  input->scroll = 0;
}

static void fillInput(inputDef *input, grWindowDef *window, int x, int y, int width, grCallbackFn enter,
                      const char *text) {
  *input = inputDef();
  input->type = grInput;
  input->owner = window;
  input->x = x;
  input->y = y;
  input->width = width;
  input->height = inputHeight();
  input->resize = GR_RESIZE_WIDTH;
  input->editable = 1;
  input->enterCallback = enter;
  // The copy comes before selectAll, which takes the caret position from the length of the text
  // now in the field.
  strCopyBounded(input->text, text, GR_INPUT_SIZE);
  selectAll(input);
}

/* ---- askString ---- */

static grWindowDef askWindow;
static buttonDef askOk;
static promptDef askPrompt;
static inputDef askInput;
static int askBusy;

static int askClose(grObjDef *) {
  rmWindow(askWindow.id);
  return 0;
}

/* Every key goes to the field, wherever the focus is; Enter closes. */
static int askKey(int key) { return inputEvent(grEvKey, 0, 0, key, &askInput) == 0 ? -1 : 1; }

char *askString(const char *title, const char *prompt, const char *defaultText) {
  // A call made while the prompt is open would overwrite the static field being edited, so it gets
  // its own default back at once, in a separate buffer.
  if (askBusy) {
    static char busyAnswer[GR_INPUT_SIZE];
    strCopyBounded(busyAnswer, defaultText, GR_INPUT_SIZE);
    return busyAnswer;
  }
  askBusy = 1;
  newOkButton(&askOk, &askWindow, askClose)->y = 70;
  fillInput(&askInput, &askWindow, 10, 30, 280, askClose, defaultText);
  fillPrompt(&askPrompt, &askWindow, 10, 10, prompt);
  addObject(&askWindow, &askOk);
  addObject(&askWindow, &askInput);
  addObject(&askWindow, &askPrompt);

  int longest = (int)(prompt ? strlen(prompt) : 0);
  // The cursor still stands where selectAll put it, so it is the length of the default as copied.
  if (askInput.cursor > longest) longest = askInput.cursor;
  // Counted in 64 bits so that a very long prompt is clamped instead of overflowing. With a
  // charWidth of 8, 50 characters want 420, while 30 want 260 and get the minimum of 300.
  long long wanted = (long long)longest * charWidth + 20;
  int width = wanted < 300 ? 300 : wanted > INT_MAX ? INT_MAX : (int)wanted;
  askWindow.keyFn = askKey;
  askWindow.resizeFn = NULL;
  askWindow.closeFn = NULL;
  if (addWindow(&askWindow, CENTERED, CENTERED, title, width, 100)) {
    setFocus(&askWindow, &askInput);
    mainBlockLoop();
  }
  cleanWindow(&askWindow);
  askBusy = 0;
  // The result points into the static field: the next askString refills it, so a caller that keeps
  // the answer must copy it. If the window did not open, this is the default.
  return askInput.text;
}

/* ---- askMultipleStrings ---- */

static grWindowDef multiWindow;
static buttonDef multiOk;
static promptDef *multiPrompts;
static inputDef *multiInputs;
static int multiCount;

static int multiClose(grObjDef *) {
  rmWindow(multiWindow.id);
  return 0;
}

/* Tab moves the focus to the next line, from the last to the first, and
   to the first from anywhere else, selecting the line's text; other keys
   go on to the focus. */
static int multiKey(int key) {
  if (key != 9) return 0;
  // Without lines Tab is still consumed, and the null input array is not indexed.
  if (multiCount == 0) return 1;
  int next = 0;
  for (int i = 0; i < multiCount; i++)
    if (multiWindow.focus == &multiInputs[i]) next = (i + 1) % multiCount;
  selectAll(&multiInputs[next]);
  setFocus(&multiWindow, &multiInputs[next]);
  return 1;
}

void askMultipleStrings(const char *title, int n, askStringEntryDef *entries) {
  // Objects in the window mean a call is still in progress; the nested one returns with its
  // entries untouched.
  if (multiWindow.objects || n > INT_MAX / (int)sizeof(inputDef) || (n > 0 && !entries)) return;
  if (n < 0) n = 0;
  addObject(&multiWindow, newOkButton(&multiOk, &multiWindow, multiClose));
  int widest = 0;
  for (int i = 0; i < n; i++) {
    int w, h;
    stringSize(entries[i].prompt, &w, &h);
    if (w > widest) widest = w;
  }
  multiCount = n;
  // The window keeps pointers into these arrays, so they are allocated at full size before
  // anything is added. A refused block ends the process, hence no null check.
  multiPrompts = n ? (promptDef *)gMallocArray(n, sizeof(promptDef)) : NULL;
  multiInputs = n ? (inputDef *)gMallocArray(n, sizeof(inputDef)) : NULL;
  for (int i = 0; i < n; i++) {
    fillPrompt(&multiPrompts[i], &multiWindow, 10, 10 + 30 * i, entries[i].prompt);
    addObject(&multiWindow, &multiPrompts[i]);
  }
  for (int i = 0; i < n; i++) {
    // Inputs share one left edge and end at x = 300: a widest prompt of 80 gives x 100 and width
    // 200.
    fillInput(&multiInputs[i], &multiWindow, widest + 20, 7 + 30 * i, 300 - (widest + 20), emptyCallback,
              entries[i].answer);
    addObject(&multiWindow, &multiInputs[i]);
  }
  // Three lines put the button at 107 in a window 147 high, 20 below its bottom edge.
  multiOk.y = 30 * n + 17;
  multiWindow.keyFn = multiKey;
  multiWindow.resizeFn = NULL;
  multiWindow.closeFn = NULL;
  if (addWindow(&multiWindow, CENTERED, CENTERED, title, 300, 30 * n + 57)) {
    if (n) setFocus(&multiWindow, &multiInputs[0]);
    mainBlockLoop();
  }
  // Objects leave the window before their array is released, or its list would point into freed
  // memory.
  for (int i = 0; i < n; i++) delObject(&multiWindow, &multiPrompts[i]);
  if (multiPrompts) gFree(multiPrompts);
  for (int i = 0; i < n; i++) {
    // Answers are copied back however the dialog ended, cut to the entry's size, and before the
    // inputs are freed.
    strCopyBounded(entries[i].answer, multiInputs[i].text, ASK_ANSWER_SIZE);
    delObject(&multiWindow, &multiInputs[i]);
  }
  if (multiInputs) gFree(multiInputs);
  multiPrompts = NULL;
  multiInputs = NULL;
  multiCount = 0;
  cleanWindow(&multiWindow);
}
