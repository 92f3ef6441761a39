/* The fire animation, its palette, and the window "Fire Create". */
#include "fire.h"

#include <stdio.h>
#include <string.h>

#include "askstring.h"
#include "grbutton.h"
#include "grinput.h"
#include "grstatic.h"
#include "imgedit.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* ---- The palette ---- */

/* Each channel runs linearly between its anchors (index, value), every
   value a multiple of 4; index 255 is black. */
typedef struct {
  int index, value;
} fireAnchorDef;
// Anchors must stand in rising index order: fireChannel ends its search at the first one that is
// not below i.
static constexpr fireAnchorDef fireRed[] = {{5, 0}, {60, 52}, {64, 60}, {128, 152}, {182, 252}, {254, 252}};
static constexpr fireAnchorDef fireGreen[] = {{5, 0},     {60, 28},   {64, 32},  {128, 64},
                                              {182, 136}, {240, 252}, {254, 252}};
static constexpr fireAnchorDef fireBlue[] = {{5, 0},    {60, 40},  {64, 40},  {85, 52},  {126, 52},
                                             {128, 48}, {179, 12}, {182, 20}, {254, 164}};

template <int N>
static constexpr int fireChannel(const fireAnchorDef (&anchors)[N], int i) {
  for (int k = 1; k < N; k++)
    if (i <= anchors[k].index) {
      const fireAnchorDef &a = anchors[k - 1], &b = anchors[k];
      // Only indices below the first anchor get here; they take its value.
      if (i <= a.index) return a.value;
      // Red at 30 lies between (5, 0) and (60, 52): 52 * 25 / 55 = 23, and the mask brings it down
      // to 20.
      return (a.value + (b.value - a.value) * (i - a.index) / (b.index - a.index)) & ~3;
    }
  return anchors[N - 1].value;
}

struct firePalTable {
  int colors[256];
};
static constexpr firePalTable makeFirePal() {
  firePalTable t{};
  // Stops at 254 so that the zero left by t{} stays at 255; fireChannel would give the last
  // anchor's bright colour there.
  for (int i = 0; i < 255; i++)
    t.colors[i] = fireChannel(fireRed, i) << 16 | fireChannel(fireGreen, i) << 8 | fireChannel(fireBlue, i);
  return t;
}
static constexpr firePalTable firePalFilled = makeFirePal();
const int *const firePal = firePalFilled.colors;

/* ---- The animation ---- */

int fireSRand(fireDef *fire, int a) { return (fxRand(&fire->generator) >> 4) % (2 * a + 1) - a; }
// The modulus must not be 0. fireCheck ensures this for decay, moreFire and width - 5, and the
// loop drawing with w / 8 does not run when that is 0.
int fireRand(fireDef *fire, int a) { return (fxRand(&fire->generator) >> 4) % a; }

const char *fireCheck(int width, int height, int decay, int smooth, int moreFire) {
  if (decay < 1) return "The decay must be at least 1.";
  if (moreFire < 1) return "\"More Fire\" must be at least 1.";
  if (smooth < 0) return "The smoothing must be 0 or more.";
  // nextFire draws the start of a five-cell spark below width - 5, so width 6 leaves exactly one
  // start, 0.
  if (width < 6) return "The width must be at least 6.";
  if (height < 1) return "The height must be at least 1.";
  /* The heat map holds one row more than the picture. */
  if (!imgeditSizeAllowed(width, (long long)height + 1)) return "The fire would be too large (more than 64 Mpixels).";
  return NULL;
}

void freeFire(fireDef *fire) {
  if (fire->heat) gFree(fire->heat);
  // Cleared so that a second call frees nothing twice and nextFire and rewindFire return null.
  fire->heat = fire->source = NULL;
}

/* A cleared heat map, the generator at the seed, the source band lit. */
static void lightFire(fireDef *fire) {
  memset(fire->heat, 0, (size_t)fire->width * (fire->height + 1));
  fxSrand(&fire->generator, fire->seed);
  // Lights the middle half: at width 100, cells 25 to 74 get 60, which nextFire treats as hot.
  memset(fire->source + (fire->width >> 2), 60, (size_t)(fire->width >> 1));
}

rasterDef *initFire(fireDef *fire) {
  // The old map goes before the check, so a refusal leaves no fire to step or rewind.
  freeFire(fire);
  if (fireCheck(fire->width, fire->height, fire->decay, fire->smooth, fire->moreFire)) return NULL;
  fire->size = fire->width * fire->height;
  fire->heat = (unsigned char *)gMalloc(fire->size + fire->width);
  if (!fire->heat) return NULL;
  fire->source = fire->heat + fire->size;
  fire->seed = fxSeed();
  lightFire(fire);
  return nextFire(fire);
}

rasterDef *rewindFire(fireDef *fire) {
  if (!fire->heat) return NULL;
  // Reseeding and clearing repeat the same draws, provided the parameters in the record have not
  // changed since initFire.
  lightFire(fire);
  return nextFire(fire);
}

rasterDef *nextFire(fireDef *fire) {
  if (!fire->heat) return NULL;
  int w = fire->width, h = fire->height, d = fire->decay, s = fire->smooth;
  unsigned char *heat = fire->heat, *line = fire->source;
  // The picture's bottom row takes the source as the previous step left it; the changes made to
  // the source further down show in the next frame.
  memcpy(heat + (size_t)(h - 1) * w, line, (size_t)w);
  for (int i = 0; i < w; i++)
    for (int j = 1; j < h; j++) {
      int v = heat[(size_t)j * w + i];
      // The edge columns are left out because the sideways shift a may be -1 or 1 and must stay
      // within the row. With v at least d and b at most d - 1, the result stays at least 1: 60
      // with decay 10 gives 51 to 60.
      if (v >= d && i > 0 && i < w - 1) {
        // Drawn in two statements to fix the order of the draws; changing it, or the order of the
        // loops, changes every replayed fire.
        int a = fireSRand(fire, 1);
        int b = fireRand(fire, d);
        heat[(size_t)(j - 1) * w + i + a] = (unsigned char)(v - b);
      } else {
        heat[(size_t)(j - 1) * w + i] = 0;
      }
    }
  // About one step in 150 lights a spark. At width 100 it starts at 0 to 94 and so ends at cell 98
  // at the latest.
  if (fireRand(fire, 150) == 0) memset(line + fireRand(fire, w - 5), 255, 5);
  for (int i = 0; i < w; i++) {
    int v = line[i];
    // From 50 up a cell flickers by up to 20 either way plus the increment: 60 with increment 3
    // becomes 43 to 83. Cells from 11 to 49 only gain 0 to moreFire - 1, wrapping past 255, and
    // cells up to 10 stay as they are.
    if (v >= 50) {
      /* Summed wide, so that any increment typed saturates instead of
         overflowing. */
      long long hot = (long long)v + fireSRand(fire, 20) + fire->fireIncrement;
      v = hot < 0 ? 0 : hot > 255 ? 255 : (int)hot;
    } else if (v > 10) {
      v = (v + fireRand(fire, fire->moreFire)) & 255;
    }
    line[i] = (unsigned char)v;
  }
  for (int k = 0; k < w / 8; k++) {
    int r = fireRand(fire, w / 8);
    line[r] = 0;
    // Puts out the mirrored cell near the right edge. For r = 0 that would be line[w], past the
    // end of the heat map.
    if (r > 0) line[w - r] = 0;
  }
  // Smooths in place, so the cells left of i are already averaged: with s = 1, 0 60 60 60 gives 40
  // and then (40 + 60 + 60) / 3 = 53. The s cells at each end keep their values.
  for (int i = s; i < w - s; i++) {
    int sum = 0;
    for (int k = i - s; k <= i + s; k++) sum += line[k];
    line[i] = (unsigned char)(sum / (2 * s + 1));
  }
  rasterDef *frame = newRaster(w, h, 0);
  // Without memory for the frame the step has still been taken, and the next call goes on from it.
  if (frame)
    for (size_t k = 0; k < (size_t)fire->size; k++) frame->pixels[k] = firePal[heat[k]];
  return frame;
}

/* ---- The window ---- */

enum { FIELD_DECAY, FIELD_SMOOTH, FIELD_MORE, FIELD_INC, FIELD_WIDTH, FIELD_HEIGHT, FIELD_FRAMES, NB_FIELDS };

// Zero at start, so the heat map is null and "<<" and ">" change nothing until "New" has made a
// fire.
static struct {
  grWindowDef window;
  groupDef parameters, size;
  promptDef labels[NB_FIELDS];
  inputDef fields[NB_FIELDS];
  buttonDef newButton, rewind, next, close;
  fireDef fire;
  int built;
} fireWin;

static int field(int i) { return imgeditTextToInt(fireWin.fields[i].text); }

static int fireNewCallback(grObjDef *) {
  const char *refused =
      fireCheck(field(FIELD_WIDTH), field(FIELD_HEIGHT), field(FIELD_DECAY), field(FIELD_SMOOTH), field(FIELD_MORE));
  // Refused before anything is copied, so the fire in progress keeps its parameters and its heat
  // map.
  if (refused) {
    displayWarningMsg("Image editor", refused, "Ok", NULL, NULL);
    return 1;
  }
  fireDef *f = &fireWin.fire;
  f->width = field(FIELD_WIDTH);
  f->height = field(FIELD_HEIGHT);
  f->decay = field(FIELD_DECAY);
  f->smooth = field(FIELD_SMOOTH);
  f->moreFire = field(FIELD_MORE);
  f->fireIncrement = field(FIELD_INC);
  changeRaster(initFire(f));
  return 1;
}

static int fireRewindCallback(grObjDef *) {
  changeRaster(rewindFire(&fireWin.fire));
  return 1;
}

static int fireNextCallback(grObjDef *) {
  changeRaster(nextFire(&fireWin.fire));
  return 1;
}

static int fireCloseCallback(grObjDef *) {
  fireWinClose();
  return 1;
}

static void fireWinInit(void) {
  if (fireWin.built) return;
  grWindowDef *w = &fireWin.window;
  fireWin.parameters = groupDef();
  placeObject(&fireWin.parameters, w, grGroup, 5, 5, 275, 135);
  fireWin.parameters.title = "Parameters";
  fireWin.size = groupDef();
  placeObject(&fireWin.size, w, grGroup, 5, 155, 275, 65);
  fireWin.size.title = "Size";
  static const struct {
    const char *label, *text;
    int x, y;
  } table[NB_FIELDS] = {{"Decay :", "10", 25, 20},    {"Smooth :", "1", 150, 20},  {"More Fire :", "3", 25, 80},
                        {"Fire Inc :", "3", 150, 80}, {"Width :", "100", 25, 165}, {"Height :", "100", 150, 165},
                        {"Nb Frames :", "", 100, 230}};
  for (int i = 0; i < NB_FIELDS; i++) {
    fireWin.labels[i] = promptDef();
    placeObject(&fireWin.labels[i], w, grPrompt, table[i].x, table[i].y, 20, 14);
    fireWin.labels[i].text = table[i].label;
    fireWin.fields[i] = inputDef();
    placeObject(&fireWin.fields[i], w, grInput, table[i].x, table[i].y + 20, 70, 25);
    strcpy(fireWin.fields[i].text, table[i].text);
    fireWin.fields[i].editable = 1;
    fireWin.fields[i].enterCallback = emptyCallback;
  }
  const struct {
    buttonDef *button;
    const char *text;
    grCallbackFn callback;
    int x, y;
  } buttons[4] = {{&fireWin.newButton, "New", fireNewCallback, 15, 300},
                  {&fireWin.rewind, "<<", fireRewindCallback, 125, 300},
                  {&fireWin.next, ">", fireNextCallback, 205, 300},
                  {&fireWin.close, "Close", fireCloseCallback, 15, 340}};
  for (const auto &b : buttons) {
    *b.button = buttonDef();
    placeObject(b.button, w, grButton, b.x, b.y, 70, 20);
    b.button->text = b.text;
    b.button->callback = b.callback;
  }
  addObject(w, &fireWin.parameters);
  addObject(w, &fireWin.size);
  for (int i = 0; i < NB_FIELDS; i++) {
    addObject(w, &fireWin.labels[i]);
    addObject(w, &fireWin.fields[i]);
  }
  for (const auto &b : buttons) addObject(w, b.button);
  fireWin.built = 1;
}

void fireWinOpen(void) {
  fireWinInit();
  if (!fireWin.window.isOpen) addWindow(&fireWin.window, CENTERED, CENTERED, "Fire Create", 290, 375);
}

void fireWinClose(void) {
  // The heat map is kept, so ">" carries on with the same fire when the window is opened again.
  if (fireWin.window.isOpen) rmWindow(fireWin.window.id);
}
