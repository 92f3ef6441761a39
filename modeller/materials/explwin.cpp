/* The window "Create Explosions": the explosion's parameters, its first frame ("New") and the next ones ("Next"), shown
 * in the image editor. */
#include <stdio.h>
#include <string.h>

#include "askstring.h"
#include "explode.h"
#include "grbutton.h"
#include "grinput.h"
#include "grstatic.h"
#include "imgedit.h"
#include "zkbe_main.h"

// Runs the explosion from a small window. New checks the typed parameters, copies them into the
// one static explosion state and builds its first frame; Next advances that same state without
// reading the parameters again, so edits count only from the following New. Both pass their frame
// to the image editor through changeRaster and then refresh the frame counter. The controls are
// set up once, at the first opening, and closing leaves the explosion state as it is.
enum { FIELD_PARTICLES, FIELD_DENSITY, FIELD_BLUR, FIELD_SIZE, FIELD_FRAMES, FIELD_CURRENT, NB_FIELDS };

static struct {
  grWindowDef window;
  groupDef frame;
  promptDef labels[NB_FIELDS];
  inputDef fields[NB_FIELDS];
  buttonDef newButton, next, cancel;
  explodeDef state;
  int built;
} explWin;

static void showCurrentFrame(void) {
  snprintf(explWin.fields[FIELD_CURRENT].text, GR_INPUT_SIZE, "%d", explWin.state.curFrame);
  if (explWin.window.isOpen) objDraw(&explWin.fields[FIELD_CURRENT]);
}

static int field(int i) { return imgeditTextToInt(explWin.fields[i].text); }

static int explNewCallback(grObjDef *) {
  // Checked before anything is touched, so refused values leave the current explosion in place for
  // Next.
  const char *refused = explodeCheck(field(FIELD_FRAMES), field(FIELD_DENSITY), field(FIELD_SIZE));
  if (refused) {
    displayWarningMsg("Image editor", refused, "Ok", NULL, NULL);
    return 1;
  }
  explodeDef *s = &explWin.state;
  // Has to run while nbParticles still matches the array: going from 5 to 20 first would make it
  // free 15 pointers past the end.
  freeExplode(s);
  // Cut to 8 bits, so 300 becomes 44. Particles and blur passes may be 0, giving a black frame or
  // an unblurred one.
  s->nbParticles = (uint8_t)field(FIELD_PARTICLES);
  s->size = (uint8_t)field(FIELD_SIZE);
  s->nbBlur = (uint8_t)field(FIELD_BLUR);
  s->density = (uint8_t)field(FIELD_DENSITY);
  s->nbFrames = (uint8_t)field(FIELD_FRAMES);
  changeRaster(initExplode(s));
  showCurrentFrame();
  return 1;
}

static int explNextCallback(grObjDef *) {
  // Before the first New the static state is all zero, so this yields a black 20 x 20 frame.
  changeRaster(nextExplode(&explWin.state));
  showCurrentFrame();
  return 1;
}

static int explCancelCallback(grObjDef *) {
  explWinClose();
  return 1;
}

static void explWinInit(void) {
  if (explWin.built) return;
  grWindowDef *w = &explWin.window;
  explWin.frame = groupDef();
  placeObject(&explWin.frame, w, grGroup, 5, 10, 240, 150);
  explWin.frame.title = "Attributes";
  // Rows follow the FIELD_ order, as the loop index picks both the row and the field. Each input
  // box sits 15 below its label, so Density has its label at 70 and its box at 85.
  static const struct {
    const char *label, *text;
    int x, y, width, editable;
  } table[NB_FIELDS] = {{"Nb part. :", "5", 15, 25, 70, 1},  {"Density :", "65", 15, 70, 70, 1},
                        {"Nb blur :", "3", 135, 25, 70, 1},  {"Size :", "100", 135, 70, 70, 1},
                        {"Nb Frame :", "8", 43, 180, 60, 1}, {"Cur. Frame :", "", 146, 180, 60, 0}};
  for (int i = 0; i < NB_FIELDS; i++) {
    explWin.labels[i] = promptDef();
    placeObject(&explWin.labels[i], w, grPrompt, table[i].x, table[i].y, 20, 14);
    explWin.labels[i].text = table[i].label;
    explWin.fields[i] = inputDef();
    placeObject(&explWin.fields[i], w, grInput, table[i].x, table[i].y + 15, table[i].width, 23);
    // Copied because the field holds its own editable text, while the label just points at the
    // literal.
    strcpy(explWin.fields[i].text, table[i].text);
    explWin.fields[i].editable = (unsigned char)table[i].editable;
    explWin.fields[i].enterCallback = emptyCallback;
  }
  const struct {
    buttonDef *button;
    const char *text;
    grCallbackFn callback;
    int x;
  } buttons[3] = {{&explWin.newButton, "New", explNewCallback, 11},
                  {&explWin.next, "Next", explNextCallback, 90},
                  {&explWin.cancel, "Cancel", explCancelCallback, 170}};
  for (const auto &b : buttons) {
    *b.button = buttonDef();
    placeObject(b.button, w, grButton, b.x, 260, 70, 20);
    b.button->text = b.text;
    b.button->callback = b.callback;
  }
  addObject(w, &explWin.frame);
  for (int i = 0; i < NB_FIELDS; i++) {
    addObject(w, &explWin.labels[i]);
    addObject(w, &explWin.fields[i]);
  }
  for (const auto &b : buttons) addObject(w, b.button);
  explWin.built = 1;
}

void explWinOpen(void) {
  explWinInit();
  // An open window is left alone, so it isn't added twice.
  if (!explWin.window.isOpen) addWindow(&explWin.window, 0, CENTERED, "Create Explosions", 250, 300);
}

void explWinClose(void) {
  if (explWin.window.isOpen) rmWindow(explWin.window.id);
}
