/* The clouded sky: its level map, colouring and softening, and the dialog "Cloud Parameters". */
#include "cloud.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "askstring.h"
#include "colordlg.h"
#include "fxrand.h"
#include "g_altobj.h"
#include "grbutton.h"
#include "grinput.h"
#include "grscroll.h"
#include "grstatic.h"
#include "imgedit.h"
#include "rasterfilter.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* ---- The generator ---- */

/* Sets the block of h rows and w columns at (x, y) to v. */
static void fillBlock(unsigned char *map, int width, int x, int y, int w, int h, int v) {
  // The offset is computed in size_t so that row * width cannot overflow an int. memset keeps only
  // the low byte of v, so callers bring it into 0 to 255 first.
  for (int row = y; row < y + h; row++) memset(map + (size_t)row * width + x, v, (size_t)w);
}

unsigned char *cloudFrameLevels(int width, int height, int baseLevel) {
  // The size is checked before anything is allocated, so the shifts and memset lengths below work
  // on accepted dimensions.
  if (!imgeditSizeAllowed(width, height)) return NULL;
  unsigned char *map = (unsigned char *)gMallocArray(width, height);
  if (!map) return NULL;
  memset(map, baseLevel & 255, (size_t)width * height);
  /* The frame in the sky colour: a top band, a bottom band two rows
     shorter, and a quarter at each side. */
  int top = height >> 2, bottom = (height >> 2) - 2, side = width >> 2;
  // At 256 x 256 the top band is rows 0 to 63, the bottom band 62 rows (194 to 255) and each side
  // 64 columns, which leaves the base level in rows 64 to 193 and columns 64 to 191.
  memset(map, 255, (size_t)top * width);
  // Heights below 12 give a bottom of 0 or less; a negative one cast to size_t would become an
  // enormous length.
  if (bottom > 0) memset(map + (size_t)(height - bottom) * width, 255, (size_t)bottom * width);
  for (int row = 0; row < height; row++) {
    memset(map + (size_t)row * width, 255, (size_t)side);
    memset(map + (size_t)row * width + width - side, 255, (size_t)side);
  }
  return map;
}

// Refines the framed map in passes of ever smaller blocks. Each block takes the level found at a
// random place inside it, shifted by a random amount, so the early passes set the large shapes and
// the later ones fray their edges.
unsigned char *makeCloudLevels(int width, int height, int baseLevel, int amplitude) {
  unsigned char *map = cloudFrameLevels(width, height, baseLevel);
  if (!map) return NULL;
  int a = amplitude & 255;

  fxRandDef g;
  fxSrand(&g, fxSeed());
  int h = height / 2, w = width / 2;
  // Sides are halved before use: 256 x 256 runs with blocks of 64, 32, 16, 8, 4, 2 and 1. The
  // shorter side ends the loop, so a map 256 wide and 64 high finishes with blocks 4 columns wide
  // and 1 row high.
  while (h > 1 && w > 1) {
    h /= 2;
    w /= 2;
    int x0 = w / 2;
    // The grid starts half a block in and stops short of the far edge: with h 64 and height 256, y
    // takes 32, 96 and 160. The strict comparison means the last row and column are never
    // refilled.
    for (int y = h / 2; y + h < height; y += h)
      for (int x = x0; x + w < width; x += w) {
        // A side of 1 draws no random number. Drawing one anyway would shift the sequence and
        // change the picture obtained from a given seed.
        int sampleRow = h > 1 ? y + (fxRand(&g) >> 4) % h : y;
        int sampleColumn = w > 1 ? x + (fxRand(&g) >> 4) % w : x;
        // The shift is centred on 0: an amplitude of 22 gives -11 to 11, and 0 copies the sampled
        // level as it is.
        int v = map[(size_t)sampleRow * width + sampleColumn] + (fxRand(&g) >> 4) % (a + 1) - a / 2;
        // Without the clamp the low byte stored by fillBlock would wrap: 260 would become 4 and
        // turn sky into white.
        fillBlock(map, width, x, y, w, h, v < 0 ? 0 : v > 255 ? 255 : v);
      }
  }
  return map;
}

// Colours the level map row by row over the gradient, then returns a softened copy. The map and
// the unsoftened raster are both freed here, so only the result goes to the caller.
rasterDef *makeCloudedSky(int width, int height, int baseLevel, int amplitude, int bottomColor, int topColor) {
  unsigned char *map = makeCloudLevels(width, height, baseLevel, amplitude);
  if (!map) return NULL;
  rasterDef *raster = newRaster(width, height, 0);
  if (!raster) {
    gFree(map);
    return NULL;
  }
  /* The gradient in 12-bit fixed point, red, green, blue. */
  int acc[3], step[3];
  for (int k = 0; k < 3; k++) {
    int shift = 16 - 8 * k, c = (bottomColor >> shift) & 255, d = (topColor >> shift) & 255;
    acc[k] = d * 4096;
    // From 0 at the top to 255 at the bottom over 256 rows the step is 255 * 4096 / 256 = 4080.
    // Row 255 then holds 1040400 >> 12 = 254, just short of the bottom colour.
    step[k] = (c - d) * 4096 / height;
  }
  for (int y = 0; y < height; y++) {
    int base[3];
    for (int k = 0; k < 3; k++) base[k] = (acc[k] >> 12) & 255;
    const unsigned char *levels = map + (size_t)y * width;
    int *row = raster->pixels + (size_t)y * width;
    for (int x = 0; x < width; x++) {
      // o is the share of white. Level 255 gives 0 and keeps the gradient colour; level 0 gives
      // 255, which lifts a channel of 0 to 255 * 255 >> 8 = 254.
      int o = 255 - levels[x], pixel = 0;
      for (int k = 0; k < 3; k++) pixel = pixel << 8 | ((base[k] + ((255 - base[k]) * o >> 8)) & 255);
      row[x] = pixel;
    }
    // Stepping after the row is written gives the first row exactly the top colour.
    for (int k = 0; k < 3; k++) acc[k] += step[k];
  }
  gFree(map);
  rasterDef *soft = filter5x5Raster(raster, highSoften);
  freeRaster(raster);
  return soft;
}

/* ---- The dialog ---- */

static struct {
  grWindowDef window;
  promptDef labels[4];
  inputDef width, height, intensity, smooth;
  groupDef parameters, background;
  scrollDef intensityBar, smoothBar;
  // Its data, a ditherRgbDef, is the only place where the two chosen colours are kept: the colour
  // buttons write them there and cloudWinOpen reads them back.
  grUserDef *swatch;
  buttonDef startColor, endColor, ok, cancel;
  int answer;
  // Set once by cloudWinInit. The widgets are not reset afterwards, which is how the dialog
  // reopens with its last values.
  int built;
} cloudWin;

// The callbacks also run while the window is closed, from cloudWinInit and cloudSetSliders; then
// only the texts change.
static void drawIfOpen(grObjDef *object) {
  if (object->owner && object->owner->isOpen) objDraw(object);
}

// Maps the slider's 0 to 1000 onto 0 to 255, rounding down: 500 gives 127.
static int cloudSlideIntensityCallback(grObjDef *) {
  snprintf(cloudWin.intensity.text, GR_INPUT_SIZE, "%d", cloudWin.intensityBar.value * 255 / 1000);
  drawIfOpen(&cloudWin.intensity);
  return 1;
}

// The square gives finer steps at the low end: 300 gives 22, 500 gives 63 and 1000 gives 255.
static int cloudSlideSmoothCallback(grObjDef *) {
  double p = cloudWin.smoothBar.value;
  snprintf(cloudWin.smooth.text, GR_INPUT_SIZE, "%d", (int)(p * p * 255 / 1000000));
  drawIfOpen(&cloudWin.smooth);
  return 1;
}

// Works through a pointer into the swatch's record, so the redraw right after it already shows the
// new colour.
static int askSwatchColor(int *color) {
  *color = askRgb(*color);
  drawIfOpen(cloudWin.swatch);
  return 1;
}
static int cloudStartColorCallback(grObjDef *) {
  return askSwatchColor(&((ditherRgbDef *)cloudWin.swatch->data)->color1);
}
static int cloudEndColorCallback(grObjDef *) {
  return askSwatchColor(&((ditherRgbDef *)cloudWin.swatch->data)->color2);
}

// The answer is stored before closing, since cloudWinOpen reads it once its loop has ended.
static int cloudAnswer(int answer) {
  cloudWin.answer = answer;
  cloudWinClose();
  return 0;
}
static int cloudOkCallback(grObjDef *) { return cloudAnswer(1); }
static int cloudCancelCallback(grObjDef *) { return cloudAnswer(0); }

static void placeInput(inputDef *input, const char *text, int editable, int x, int y, int w, int h) {
  *input = inputDef();
  placeObject(input, &cloudWin.window, grInput, x, y, w, h);
  // The copy is unbounded, so the text must fit the field's buffer; the callers pass short
  // literals.
  strcpy(input->text, text);
  input->editable = (unsigned char)editable;
  input->enterCallback = emptyCallback;
}

static void placeButton(buttonDef *button, const char *text, grCallbackFn callback, int x, int y, int w, int h) {
  *button = buttonDef();
  placeObject(button, &cloudWin.window, grButton, x, y, w, h);
  button->text = text;
  button->callback = callback;
}

void cloudWinInit(void) {
  if (cloudWin.built) return;
  static const char *const labelTexts[4] = {"Width :", "Height :", "Intensity :", "Smoothness :"};
  static const int labelXY[4][2] = {{10, 20}, {10, 80}, {160, 35}, {160, 95}};
  for (int i = 0; i < 4; i++) {
    cloudWin.labels[i] = promptDef();
    placeObject(&cloudWin.labels[i], &cloudWin.window, grPrompt, labelXY[i][0], labelXY[i][1], 20, 14);
    cloudWin.labels[i].text = labelTexts[i];
  }
  placeInput(&cloudWin.width, "256", 1, 10, 40, 90, 25);
  placeInput(&cloudWin.height, "256", 1, 10, 100, 90, 25);
  // This field and the smoothness one are not editable: their texts are written by the slider
  // callbacks and read back as numbers in cloudWinOpen.
  placeInput(&cloudWin.intensity, "128", 0, 250, 32, 70, 25);
  placeInput(&cloudWin.smooth, "16", 0, 250, 92, 70, 25);
  cloudWin.parameters = groupDef();
  placeObject(&cloudWin.parameters, &cloudWin.window, grGroup, 150, 20, 190, 130);
  cloudWin.parameters.title = "Parameters";
  cloudWin.background = groupDef();
  placeObject(&cloudWin.background, &cloudWin.window, grGroup, 350, 20, 140, 130);
  cloudWin.background.title = "Background";
  cloudWin.intensityBar = scrollDef();
  placeObject(&cloudWin.intensityBar, &cloudWin.window, grHScroll, 160, 65, 160, 15);
  cloudWin.intensityBar.value = 500;
  cloudWin.intensityBar.callback = cloudSlideIntensityCallback;
  cloudWin.smoothBar = scrollDef();
  placeObject(&cloudWin.smoothBar, &cloudWin.window, grHScroll, 160, 125, 160, 15);
  cloudWin.smoothBar.value = 300;
  cloudWin.smoothBar.callback = cloudSlideSmoothCallback;
  grObjDef head = grObjDef();
  placeObject(&head, &cloudWin.window, grUser, 360, 30, 30, 110);
  cloudWin.swatch = makeDitherRgb(&head, 0x000000FF, 0x000000FF, 0);
  placeButton(&cloudWin.startColor, "<- Color", cloudStartColorCallback, 400, 30, 80, 20);
  placeButton(&cloudWin.endColor, "<- Color", cloudEndColorCallback, 400, 120, 80, 20);
  placeButton(&cloudWin.ok, "Ok", cloudOkCallback, 55, 165, 70, 20);
  placeButton(&cloudWin.cancel, "Cancel", cloudCancelCallback, 170, 165, 70, 20);
  // Replaces the "16" given above by the value for slider position 300, which is 22. The intensity
  // text stays at "128" until its slider moves.
  cloudSlideSmoothCallback(&cloudWin.smoothBar);

  grObjDef *objects[] = {&cloudWin.labels[0],  &cloudWin.width,      &cloudWin.labels[1], &cloudWin.height,
                         &cloudWin.parameters, &cloudWin.labels[2],  &cloudWin.intensity, &cloudWin.intensityBar,
                         &cloudWin.labels[3],  &cloudWin.smooth,     &cloudWin.smoothBar, &cloudWin.background,
                         cloudWin.swatch,      &cloudWin.startColor, &cloudWin.endColor,  &cloudWin.ok,
                         &cloudWin.cancel};
  for (grObjDef *object : objects) addObject(&cloudWin.window, object);
  cloudWin.built = 1;
}

void cloudWinClose(void) {
  if (cloudWin.window.isOpen) rmWindow(cloudWin.window.id);
}

const char *cloudIntensityText(void) { return cloudWin.intensity.text; }
const char *cloudSmoothText(void) { return cloudWin.smooth.text; }

// Calls the same callbacks a slider movement does, so the texts always match the values set.
// Values are meant to lie in 0 to 1000.
void cloudSetSliders(int intensity, int smooth) {
  cloudWinInit();
  cloudWin.intensityBar.value = intensity;
  cloudWin.smoothBar.value = smooth;
  cloudSlideIntensityCallback(&cloudWin.intensityBar);
  cloudSlideSmoothCallback(&cloudWin.smoothBar);
}

rasterDef *cloudWinOpen(void) {
  cloudWinInit();
  if (cloudWin.window.isOpen) return NULL;
  if (addWindow(&cloudWin.window, CENTERED, CENTERED, "Cloud Parameters", 500, 200)) mainBlockLoop();
  if (cloudWin.answer == 0) return NULL;
  int width = imgeditTextToInt(cloudWin.width.text), height = imgeditTextToInt(cloudWin.height.text);
  if (!imgeditSizeAccepted(width, height)) return NULL;
  const ditherRgbDef *colors = (const ditherRgbDef *)cloudWin.swatch->data;
  // The intensity is turned round because 255 is sky and 0 white in the level map: "128" gives
  // base level 127, and a larger intensity whiter clouds. The smoothness number serves as the
  // random amplitude. color1 is the top colour and color2 the bottom one.
  return makeCloudedSky(width, height, 255 - (imgeditTextToInt(cloudWin.intensity.text) & 255),
                        imgeditTextToInt(cloudWin.smooth.text) & 255, colors->color2, colors->color1);
}
