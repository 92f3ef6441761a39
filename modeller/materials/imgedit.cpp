/* The image editor window "Draw Images": its record, layout, menus "File", "Edit" and "Zoom", tool group, status fields
 * and colour choice, and the filter, effect and transform commands of its other three menus. */
#include "imgedit.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "askstring.h"
#include "cloud.h"
#include "color.h"
#include "colordlg.h"
#include "deforwin.h"
#include "draw_rst.h"
#include "explode.h"
#include "fire.h"
#include "g_altobj.h"
#include "gr_files.h"
#include "grinput.h"
#include "grmenu.h"
#include "grstatic.h"
#include "grtool.h"
#include "plasma.h"
#include "rasterdraw.h"
#include "rasterfilter.h"
#include "rasterrotate.h"
#include "sky.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "zoom.h"

#define IMGEDIT_TITLE "Draw Images"
#define IMGEDIT_WIDTH 780
#define IMGEDIT_HEIGHT 560
#define IMGEDIT_NB_TOOLS 10
// Must differ from every DRAW_RST_ code, since pixelRaster compares the widget's current action
// with it.
#define IMGEDIT_PICK 10 /* the picker's tool code: the widget only reports pixels */
#define IMGEDIT_PATH_SIZE 1024
// Room for 36 columns of 12 pixels; with the height of 36 as 6 rows of 6 pixels, that makes the
// 216 colour cells.
#define COLOR_AREA_WIDTH 432
#define COLOR_AREA_HEIGHT 36
#define COLOR_BUTTON_WIDTH 20
#define ICON_WIDTH 20
#define ICON_HEIGHT 16

// The order is that of the rows of menuTable, and it also sets each menu's place on the bar.
enum { MENU_FILE, MENU_EDIT, MENU_ZOOM, MENU_FILTER, MENU_EFFECT, MENU_TRANS, IMGEDIT_NB_MENUS };

// The one editor's state. imgeditInit fills it at each opening and imgeditWinOpen releases it;
// drawing is null while no editor exists, and the commands below rely on it being set.
static struct {
  menuDef menus[IMGEDIT_NB_MENUS];
  menuBarDef bar;
  grUserDef *drawing;
  grUserDef colorArea;
  rasterDef *colorAreaRaster;
  groupDef colorFrame;
  imageDef colorButton;
  toolGrpDef tools;
  promptDef labels[4];
  inputDef fields[4];
  grWindowDef window;
  // The file "Save" writes to; empty makes "Save" ask for a name.
  char path[IMGEDIT_PATH_SIZE];
} imgedit;

enum { FIELD_POS, FIELD_SIZE, FIELD_ZOOM, FIELD_FILE };
// Indexed by the FIELD_ constants, as are the labels and fields arrays.
static const char *const labelTexts[4] = {"Pos :", "Size :", "Zoom :", "FileName :"};

/* The drawing widget's tool code at each position of the tool group. */
static const int actionIdArray[IMGEDIT_NB_TOOLS] = {
    DRAW_RST_SELECT,    DRAW_RST_PASTE, DRAW_RST_PLOT,      DRAW_RST_LINE, DRAW_RST_RECT,
    DRAW_RST_RECT_FILL, DRAW_RST_ELLI,  DRAW_RST_ELLI_FILL, DRAW_RST_FILL, IMGEDIT_PICK};

/* ---- Small services ---- */

int imgeditIsOpen(void) { return imgedit.window.isOpen && imgedit.drawing; }

/* The warnings of the editor, in a box of their own title. */
static void warn(const char *message) { displayWarningMsg("Image editor", message, "Ok", NULL, NULL); }

int imgeditSizeAllowed(long long width, long long height) {
  // The product is taken in long long: 100000 x 100000 would overflow an int but is refused here.
  // Testing the width against the limit first keeps the product small enough for any int height.
  return width >= 1 && height >= 1 && width <= IMGEDIT_MAX_PIXELS && width * height <= IMGEDIT_MAX_PIXELS;
}

int imgeditSizeAccepted(long long width, long long height) {
  if (imgeditSizeAllowed(width, height)) return 1;
  if (width < 1 || height < 1)
    warn("The width and the height must be at least 1: nothing is done.");
  else
    warn("The image would be too large (more than 64 Mpixels): nothing is done.");
  return 0;
}

int imgeditTextToInt(const char *text) {
  // Reads the leading number and ignores the rest: "12abc" gives 12, and an empty or wordy text
  // gives 0. Callers must therefore treat 0 as a possible answer.
  long long v = strtoll(text, NULL, 10);
  // Clamped rather than cut to 32 bits, so 99999999999 becomes INT_MAX and fails the later range
  // checks instead of turning into some ordinary number.
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return (int)v;
}

// Asked of the widget each time, because a command may have replaced the raster; a pointer kept
// from before a replacement must not be used.
static rasterDef *current(void) { return drawRasterGetRaster(imgedit.drawing); }

static void showField(int field, const char *text) {
  strCopyBounded(imgedit.fields[field].text, text, GR_INPUT_SIZE);
  // The new text may be shorter than the old one, so a kept scroll or cursor could point past its
  // end.
  imgedit.fields[field].scroll = imgedit.fields[field].cursor = 0;
  // Before the window is open the text is only stored; the field shows it when the window is first
  // drawn.
  if (imgedit.window.isOpen) objDraw(&imgedit.fields[field]);
}

static void showSize(const rasterDef *raster) {
  char text[64];
  snprintf(text, sizeof text, "%d x %d", raster->width, raster->height);
  showField(FIELD_SIZE, text);
}

/* The command changed the shown raster itself: redraw. */
static void changedInPlace(void) { drawRasterChange(imgedit.drawing, current()); }

/* A command's new raster becomes the shown one; null (no memory) keeps
   the old one with a warning. */
static void showNew(rasterDef *raster, int withSize) {
  if (!raster) {
    warn("Not enough memory for the new image.");
    return;
  }
  drawRasterChange(imgedit.drawing, raster);
  // Commands that keep the dimensions, such as the filters, pass 0.
  if (withSize) showSize(raster);
}

// The way in for the effect windows. It takes the raster over in every case: it is shown, or freed
// when no editor is open, so the caller must not use it afterwards. Null is ignored, which lets
// callers pass on a failed or cancelled result directly.
void changeRaster(rasterDef *raster) {
  if (!raster) return;
  if (!imgeditIsOpen()) {
    freeRaster(raster);
    return;
  }
  drawRasterChange(imgedit.drawing, raster);
  // The picture no longer comes from the loaded file, so "Save" must ask for a name instead of
  // overwriting that file.
  imgedit.path[0] = 0;
  showSize(raster);
}

// The swatch is also where the current colour is kept: editColorCallback reads it back from the
// first pixel. The drawing widget must exist already, as it receives the colour too.
void imgeditSetCurrentColor(int color) {
  rasterDef *swatch = newRaster(COLOR_BUTTON_WIDTH, COLOR_AREA_HEIGHT, color);
  if (imgedit.colorButton.raster) freeRaster(imgedit.colorButton.raster);
  imgedit.colorButton.raster = swatch;
  if (imgedit.window.isOpen) objDraw(&imgedit.colorButton);
  drawRasterSetColor(imgedit.drawing, color);
}

/* ---- Raster operations of the commands ---- */

rasterDef *horizontalSwapRaster(const rasterDef *raster) {
  rasterDef *out = newRaster(raster->width, raster->height, 0);
  if (!out) return NULL;
  for (int y = 0; y < raster->height; y++) {
    const int *in = raster->pixels + (size_t)y * raster->width;
    int *row = out->pixels + (size_t)y * raster->width;
    // Mirrors each row left to right: in a row of 4, pixel 0 comes from pixel 3.
    for (int x = 0; x < raster->width; x++) row[x] = in[raster->width - 1 - x];
  }
  return out;
}

rasterDef *imgeditUserFilter(const rasterDef *raster, int size, const int *weights) {
  int kernel[26];
  // Any size but 5 is taken as 3, so weights must hold 25 values for 5 and 9 otherwise.
  int n = size == 5 ? 25 : 9, sum = 0;
  for (int i = 0; i < n; i++) {
    // Bounded so that the sum of 25 weights stays within 249975 either way.
    kernel[i] = insideDomain(weights[i], -9999, 9999);
    sum += kernel[i];
  }
  // The sum follows the last weight, which is why kernel has 26 places. Weights that cancel out,
  // such as 8 surrounded by eight -1, store 1 instead of 0.
  kernel[n] = sum ? sum : 1;
  return size == 5 ? filter5x5Raster(raster, kernel) : filter3x3Raster(raster, kernel);
}

rasterDef *imgeditEnlargeRaster(const rasterDef *raster, int width, int height, int position) {
  if (position < 0 || position > 8) return NULL;
  // Enlarging never crops: a side asked for smaller than the picture keeps the picture's length.
  int w = raster->width > width ? raster->width : width;
  int h = raster->height > height ? raster->height : height;
  if (!imgeditSizeAllowed(w, h)) return NULL;
  // Positions run row by row over a 3 x 3 grid. A 100 x 50 picture put in 200 x 200 at position 5
  // has column 2 and row 1, so it lands at x = 100, y = 75.
  int column = position % 3, row = position / 3;
  int x = column == 0 ? 0 : column == 1 ? (w - raster->width) >> 1 : w - raster->width;
  int y = row == 0 ? 0 : row == 1 ? (h - raster->height) >> 1 : h - raster->height;
  rasterDef *out = newRaster(w, h, 0);
  if (out) addRaster(out, raster, x, y);
  return out;
}

void imgeditRotatedSize(int width, int height, int degrees, long long *outWidth, long long *outHeight) {
  // The remainder keeps the sign of degrees, so 360 is added and folded again: -90 becomes 270.
  int a = ((degrees % 360) + 360) % 360;
  // The box around the turned picture has width c * width + s * height, and the two factors change
  // places for the height. One is added after the fraction is dropped, so the estimate errs
  // upward: 100 x 50 at 90 degrees gives 51 x 101.
  double r = a * M_PI / 180, c = fabs(cos(r)), s = fabs(sin(r));
  *outWidth = (long long)(c * width + s * height) + 1;
  *outHeight = (long long)(s * width + c * height) + 1;
}

/* ---- Menu "File" ---- */

static int newCallback(grObjDef *) {
  askStringEntryDef entries[2] = {{"width :", "100"}, {"height :", "100"}};
  askMultipleStrings("Size", 2, entries);
  int width = imgeditTextToInt(entries[0].answer), height = imgeditTextToInt(entries[1].answer);
  // An empty, wordy or negative answer falls back to 100, so only sizes that are too large are
  // refused below.
  if (width <= 0) width = 100;
  if (height <= 0) height = 100;
  if (!imgeditSizeAccepted(width, height)) return 1;
  rasterDef *raster = newRaster(width, height, 0);
  if (!raster) {
    warn("Not enough memory for the new image.");
    return 1;
  }
  drawRasterChange(imgedit.drawing, raster);
  showSize(raster);
  // A new image belongs to no file yet, so the first "Save" goes through "Save as...".
  imgedit.path[0] = 0;
  showField(FIELD_FILE, "");
  return 1;
}

static int loadCallback(grObjDef *) {
  // Kept apart from imgedit.path until the image has been read and accepted, so that a failed load
  // leaves "Save" pointing at the file of the image still shown.
  char path[IMGEDIT_PATH_SIZE];
  strCopyBounded(path, selectFilePreview("*.pcx", 0, previewRasterFunc), sizeof path);
  if (!path[0]) return 1;
  rasterDef *raster = loadRaster(path);
  /* A file that cannot be read changes nothing, but says so: silence
     would look like a load of the same image. */
  if (!raster) {
    warn("The image cannot be read.");
    return 1;
  }
  if (!imgeditSizeAllowed(raster->width, raster->height)) {
    // The widget has not received this raster yet, so it is released here.
    freeRaster(raster);
    warn("The image is empty or too large (more than 64 Mpixels).");
    return 1;
  }
  strCopyBounded(imgedit.path, path, sizeof imgedit.path);
  showField(FIELD_FILE, fileWithoutPath(path));
  drawRasterChange(imgedit.drawing, raster);
  showSize(raster);
  return 1;
}

// Declared ahead because the two save commands call each other. They cannot loop: saveAsCallback
// calls back only with a path set, and saveCallback turns to it only without one.
static int saveAsCallback(grObjDef *);

static int saveCallback(grObjDef *object) {
  if (!imgedit.path[0]) return saveAsCallback(object);
  /* A failed write is told: unreported, the user would leave the editor
     believing the image kept. */
  if (!saveRaster(current(), imgedit.path)) {
    // The 64 extra bytes hold the sentence around the longest path.
    char message[IMGEDIT_PATH_SIZE + 64];
    strFormatBounded(message, sizeof message, "The image could not be saved as %s.", imgedit.path);
    warn(message);
  }
  return 1;
}

static int saveAsCallback(grObjDef *object) {
  // An empty choice clears the path as well, so nothing is written and the next "Save" asks again.
  strCopyBounded(imgedit.path, selectFileFiltered("*", 2), sizeof imgedit.path);
  showField(FIELD_FILE, fileWithoutPath(imgedit.path));
  if (imgedit.path[0]) saveCallback(object);
  return 1;
}

static int exitCallback(grObjDef *) {
  rmWindow(imgedit.window.id);
  // The other commands return 1 to keep the editor's loop running; 0 lets imgeditWinOpen go on to
  // its clean-up.
  return 0;
}

/* ---- Menus "Edit" and "Zoom" ---- */

enum { EDIT_UNDO = 0, EDIT_SWAP = 9 };

// Brings the two entries up to date with the widget. EDIT_UNDO and EDIT_SWAP are positions in
// editEntries with the separators counted, so they must follow any row added or moved there.
static void editOpen(menuDef *menu) {
  rasterDef *clip = drawRasterGetClipboardRaster(imgedit.drawing);
  menu->items[EDIT_UNDO].kind = drawRasterGetOldRaster(imgedit.drawing) ? MENU_ITEM_NORMAL : MENU_ITEM_DISABLED;
  // An empty clipboard raster counts as none, since swapping it in would leave an image without
  // pixels.
  menu->items[EDIT_SWAP].kind = clip && clip->width > 0 && clip->height > 0 ? MENU_ITEM_NORMAL : MENU_ITEM_DISABLED;
}

static int swapClipboardCallback(grObjDef *) {
  drawRasterSwap(imgedit.drawing);
  // The clipboard raster is now the image and may have other dimensions.
  showSize(current());
  return 1;
}

// In the order of zoomEntries, since zoomOpen uses one index for both.
static const int zoomValues[3] = {1, 4, 6};

static void zoomOpen(menuDef *menu) {
  int zoom = drawRasterGetZoom(imgedit.drawing), known = 0;
  for (int i = 0; i < 3; i++) known |= zoomValues[i] == zoom;
  // A zoom outside the three values leaves the marks as they were.
  if (!known) return;
  for (int i = 0; i < 3; i++) menu->items[i].kind = zoomValues[i] == zoom ? MENU_ITEM_MARKED : MENU_ITEM_NORMAL;
}

static void setZoom(int zoom) {
  char text[16];
  snprintf(text, sizeof text, "%d", zoom);
  showField(FIELD_ZOOM, text);
  drawRasterSetZoom(imgedit.drawing, zoom);
}

static int zoom1Callback(grObjDef *) {
  setZoom(1);
  return 1;
}
static int zoom4Callback(grObjDef *) {
  setZoom(4);
  return 1;
}
static int zoom6Callback(grObjDef *) {
  setZoom(6);
  return 1;
}

/* ---- Menu "filter" ---- */

const imgeditKernelDef imgeditKernels[] = {{"Low Soften", lowSoften, 5},
                                           {"Medium Soften", mediumSoften, 3},
                                           {"High Soften", highSoften, 5},
                                           {"Low Sharpen", lowSharpen, 3},
                                           {"Medium Sharpen", mediumSharpen, 5},
                                           {"Soft Sharpen", softSharpen, 5},
                                           {"Diagonal Shatter", diagonalShatter, 5},
                                           {"Horizontal Blur", horizontalBlur, 5},
                                           {"Vertical Blur", verticalBlur, 5},
                                           {"Fire", fire, 3}};
// Computed from the table, so code that walks the kernels follows any row added.
const int imgeditNbKernels = (int)(sizeof imgeditKernels / sizeof imgeditKernels[0]);

static int ditherCallback(grObjDef *) {
  ditherRaster(current());
  // The dither rewrote the shown pixels themselves, so the widget is only told to redraw; no
  // raster changes hands.
  changedInPlace();
  return 1;
}

static void applyKernel(int i) {
  const imgeditKernelDef *k = &imgeditKernels[i];
  // The size stored with each kernel chooses the filter, so a row's size must match the length of
  // its weights. The result goes to showNew, which also handles a null.
  showNew(k->size == 5 ? filter5x5Raster(current(), k->kernel) : filter3x3Raster(current(), k->kernel), 0);
}

// A menu callback is given only its object and cannot receive an index, so each kernel needs a
// function of its own.
#define KERNEL_CALLBACK(name, i) \
  static int name(grObjDef *) {  \
    applyKernel(i);              \
    return 1;                    \
  }
// The numbers are rows of imgeditKernels: inserting a kernel there shifts the ones after it, and
// these must be changed with it.
KERNEL_CALLBACK(lowSoftenCallback, 0)
KERNEL_CALLBACK(mediumSoftenCallback, 1)
KERNEL_CALLBACK(highSoftenCallback, 2)
KERNEL_CALLBACK(lowSharpenCallback, 3)
KERNEL_CALLBACK(mediumSharpenCallback, 4)
KERNEL_CALLBACK(softSharpenCallback, 5)
KERNEL_CALLBACK(diagonalShatterCallback, 6)
KERNEL_CALLBACK(horizontalBlurCallback, 7)
KERNEL_CALLBACK(verticalBlurCallback, 8)
KERNEL_CALLBACK(fireFilterCallback, 9)

static void userFilter(int n) {
  arrayDef *array = makeArray(n, n, charWidth * 4, lineHeight + 5);
  if (!array) return;
  for (int row = 0; row < n; row++)
    for (int col = 0; col < n; col++) {
      // A single 1 in the centre, at (1, 1) or (2, 2), is the filter that leaves the image
      // unchanged: a neutral start for editing.
      arraySetText(array, col, row, row == n / 2 && col == n / 2 ? "1" : "0");
      arrayCell(array, col, row)->backColor = 172;
    }
  int confirmed = n == 3 ? askArray("3x3 Filter", charWidth * 12 + 10, lineHeight * 3 + 25, array)
                         : askArray("5x5 Filter", charWidth * 20 + 10, lineHeight * 5 + 30, array);
  if (confirmed) {
    int weights[25];
    for (int i = 0; i < n * n; i++) {
      // Cells are read row by row: with n = 5, weight 7 is column 2 of row 1. A cell without text
      // counts as 0.
      const char *text = arrayCell(array, i % n, i / n)->text;
      weights[i] = text ? imgeditTextToInt(text) : 0;
    }
    showNew(imgeditUserFilter(current(), n, weights), 0);
  }
  // Released only after the weights have been read, and on both the confirmed and the cancelled
  // path.
  freeArray(array);
}

static int filter3x3Callback(grObjDef *) {
  userFilter(3);
  return 1;
}
static int filter5x5Callback(grObjDef *) {
  userFilter(5);
  return 1;
}

static void luminosity(const char *title, int sign) {
  // Limited before the sign is applied, so "Darker" passes -100 to 0 and a typed minus sign gives
  // 0 rather than reversing the command.
  int percent = insideDomain(imgeditTextToInt(askString(title, "Percent :", "10")), 0, 100);
  luminosityRaster(current(), sign * percent);
  changedInPlace();
}

static int brighterCallback(grObjDef *) {
  luminosity("Brighter", 1);
  return 1;
}
static int darkerCallback(grObjDef *) {
  luminosity("Darker", -1);
  return 1;
}

static int addNoiseCallback(grObjDef *) {
  askStringEntryDef e[3] = {{"Red Noise :", "128"}, {"Green Noise :", "128"}, {"Blue Noise :", "128"}};
  askMultipleStrings("Noise parameters", 3, e);
  // Each amplitude is held to the range of one colour channel; 300 counts as 255 and -5 as 0.
  addNoiseRaster(current(), insideDomain(imgeditTextToInt(e[0].answer), 0, 255),
                 insideDomain(imgeditTextToInt(e[1].answer), 0, 255),
                 insideDomain(imgeditTextToInt(e[2].answer), 0, 255));
  changedInPlace();
  return 1;
}

static int monochromeCallback(grObjDef *) {
  // Read in base 10 despite the leading zeros, so the defaults weigh 1, 6 and 3 out of 10.
  askStringEntryDef e[3] = {{"Red Weight :", "01"}, {"Green Weight :", "06"}, {"Blue Weight :", "03"}};
  askMultipleStrings("To monochrome", 3, e);
  /* Kept within a range whose sums cannot overflow. */
  int red = insideDomain(imgeditTextToInt(e[0].answer), -1000000, 1000000);
  int green = insideDomain(imgeditTextToInt(e[1].answer), -1000000, 1000000);
  int blue = insideDomain(imgeditTextToInt(e[2].answer), -1000000, 1000000);
  // Weights such as 1, -1 and 0 have no total to scale by. With each one held within a million,
  // this sum stays within three million.
  if (red + green + blue == 0) {
    warn("The three weights add up to 0: the image is left as it is.");
    return 1;
  }
  monochromeRaster(current(), red, green, blue);
  changedInPlace();
  return 1;
}

static int paletteCallback(grObjDef *) {
  applyPaletteWin(current());
  changedInPlace();
  return 1;
}

/* ---- Menu "effect" ---- */

static int explodeCallback(grObjDef *) {
  explWinOpen();
  return 1;
}

static int fireCallback(grObjDef *) {
  // Returns while the fire window stays open; its buttons deliver each frame later through
  // changeRaster.
  fireWinOpen();
  return 1;
}

static int cloudCallback(grObjDef *) {
  // The raster is passed straight on: a null result changes nothing.
  changeRaster(cloudWinOpen());
  return 1;
}

static int plasmaCallback(grObjDef *) {
  changeRaster(plasmaWinEdit());
  return 1;
}

static int nightSkyCallback(grObjDef *) {
  askStringEntryDef e[5] = {
      {"width :", "200"}, {"height :", "200"}, {"nb Stars :", "200"}, {"nb lens :", "2"}, {"Lens size :", "10"}};
  askMultipleStrings("Night Sky parameters", 5, e);
  nightSkyDef sky = {imgeditTextToInt(e[0].answer),
                     imgeditTextToInt(e[1].answer),
                     imgeditTextToInt(e[2].answer),
                     imgeditTextToInt(e[3].answer),
                     imgeditTextToInt(e[4].answer),
                     1,
                     30,
                     0x00A0A050};
  // No fallback here, unlike "New": a size of 0 or less is refused with a warning.
  if (!imgeditSizeAccepted(sky.width, sky.height)) return 1;
  // The lens size matters only when lenses are asked for, so with 0 lenses any size passes.
  if (sky.nbFlares > 0 && sky.flareSize < 2) {
    warn("The lens size must be at least 2: nothing is done.");
    return 1;
  }
  /* Counts kept to what can be drawn in a moment. */
  sky.nbStars = insideDomain(sky.nbStars, 0, 10000000);
  sky.nbFlares = insideDomain(sky.nbFlares, 0, 10000);
  showNew(createNightSky(&sky), 0);
  drawRasterChange(imgedit.drawing, current());
  return 1;
}

static int lensFlareCallback(grObjDef *) {
  rasterDef *r = current();
  askStringEntryDef e[4] = {{"Center x :", ""}, {"Center y :", ""}, {"Size :", "100"}, {"Intensity :", "100"}};
  // Proposes the middle of the image: 50, 50 for one of 100 x 100.
  snprintf(e[0].answer, ASK_ANSWER_SIZE, "%d", r->width / 2);
  snprintf(e[1].answer, ASK_ANSWER_SIZE, "%d", r->height / 2);
  askMultipleStrings("Explode parameters", 4, e);
  lensFlareRaster(r, imgeditTextToInt(e[0].answer), imgeditTextToInt(e[1].answer), imgeditTextToInt(e[2].answer),
                  insideDomain(imgeditTextToInt(e[3].answer), 0, 100));
  changedInPlace();
  return 1;
}

static int smoothRandomCallback(grObjDef *) {
  askStringEntryDef e[3] = {{"width :", "100"}, {"height :", "100"}, {"nb :", "1"}};
  askMultipleStrings("random parameters parameters", 3, e);
  int width = imgeditTextToInt(e[0].answer), height = imgeditTextToInt(e[1].answer);
  // The same fallback as in newCallback: no usable number means 100.
  if (width <= 0) width = 100;
  if (height <= 0) height = 100;
  if (!imgeditSizeAccepted(width, height)) return 1;
  showNew(smoothRandomRaster(width, height, insideDomain(imgeditTextToInt(e[2].answer), 0, 1000000)), 0);
  return 1;
}

/* ---- Menu "Trans" ---- */

/* Asks for a new size; 0 when it is refused. */
static int askNewSize(int *width, int *height) {
  rasterDef *r = current();
  askStringEntryDef e[2] = {{"width :", ""}, {"height :", ""}};
  snprintf(e[0].answer, ASK_ANSWER_SIZE, "%d", r->width);
  snprintf(e[1].answer, ASK_ANSWER_SIZE, "%d", r->height);
  askMultipleStrings("New Size", 2, e);
  *width = imgeditTextToInt(e[0].answer);
  *height = imgeditTextToInt(e[1].answer);
  // A missing or negative answer keeps that side: for a 320 x 200 image, "640" with an empty
  // height gives 640 x 200.
  if (*width < 1) *width = r->width;
  if (*height < 1) *height = r->height;
  return imgeditSizeAccepted(*width, *height);
}

static int scaleCallback(grObjDef *) {
  int width, height;
  // The size has been accepted by now, so a null from the scaling reaches showNew as lack of
  // memory.
  if (askNewSize(&width, &height)) showNew(scaleRaster(current(), width, height), 1);
  return 1;
}

static int continuousScaleCallback(grObjDef *) {
  int width, height;
  if (askNewSize(&width, &height)) showNew(zoomRaster(current(), width, height), 1);
  return 1;
}

static int rotateCallback(grObjDef *) {
  // The remainder keeps its sign: -450 becomes -90, which imgeditRotatedSize folds to 270 for its
  // estimate.
  int degrees = imgeditTextToInt(askString("Rotate", "Rotate angle", "0")) % 360;
  long long width, height;
  imgeditRotatedSize(current()->width, current()->height, degrees, &width, &height);
  // Turning can enlarge the picture, 100 x 100 at 45 degrees to about 142 x 142, so the estimate
  // is checked before any raster is made.
  if (imgeditSizeAccepted(width, height)) showNew(rotateRaster(current(), degrees, -1), 1);
  return 1;
}

static int verticalSwapCallback(grObjDef *) {
  showNew(verticalSwapRaster(current()), 1);
  return 1;
}

static int horizontalSwapCallback(grObjDef *) {
  showNew(horizontalSwapRaster(current()), 1);
  return 1;
}

static int enlargeCallback(grObjDef *) {
  rasterDef *r = current();
  int width = r->width, height = r->height;
  int position = openPosWindow(&width, &height);
  // A negative position means the window was cancelled.
  if (position < 0) return 1;
  // The same larger-of-two rule as in imgeditEnlargeRaster, so the size checked here is the size
  // made there, and an oversized request gets its own warning instead of the one about memory.
  long long w = width > r->width ? width : r->width, h = height > r->height ? height : r->height;
  if (imgeditSizeAccepted(w, h)) showNew(imgeditEnlargeRaster(r, width, height, position), 1);
  return 1;
}

static void deform(int vertical) {
  // Starts null so that the test below and the final release have a defined value even when the
  // window sets nothing.
  polygonDef *profile = NULL;
  int ok = profilWinOpen(&profile);
  if (ok && profile)
    showNew(vertical ? deformVerticalRaster(current(), profile) : deformHorizontalRaster(current(), profile), 1);
  // The profile belongs to this function whatever the window answered; the deformed raster no
  // longer needs it.
  freePolygon(profile);
}

static int verticalDeformCallback(grObjDef *) {
  deform(1);
  return 1;
}
static int horizontalDeformCallback(grObjDef *) {
  deform(0);
  return 1;
}

static int ellipseClipCallback(grObjDef *) {
  rasterDef *r = current();
  // Centre and radii are all half the image, which gives the largest centred ellipse: 50 and 50
  // for a width of 100.
  ellipseClipRaster(r, r->width / 2, r->height / 2, r->width / 2, r->height / 2);
  changedInPlace();
  return 1;
}

/* ---- Menus ---- */

/* One menu entry; a null text is a separator, a null callback an entry
   that is shown greyed (its window is not part of the editor). */
typedef struct {
  const char *text;
  grCallbackFn callback;
} entryDef;

static const entryDef fileEntries[] = {{"New", newCallback},
                                       {"Load...", loadCallback},
                                       {"Save", saveCallback},
                                       {"Save as...", saveAsCallback},
                                       {"Exit", exitCallback}};
// Rows 0 and 9 are addressed by number in editOpen; keep EDIT_UNDO and EDIT_SWAP in step with this
// table.
static const entryDef editEntries[] = {{"Undo", emptyCallback},
                                       {NULL, NULL},
                                       {"Select All", emptyCallback},
                                       {NULL, NULL},
                                       {"Copy", emptyCallback},
                                       {"Cut", emptyCallback},
                                       {"Clear", emptyCallback},
                                       {"Past", emptyCallback},
                                       {NULL, NULL},
                                       {"Clipboard /Image", swapClipboardCallback}};
static const entryDef zoomEntries[] = {
    {"No zoom", zoom1Callback}, {"4 times", zoom4Callback}, {"6 times", zoom6Callback}};
static const entryDef filterEntries[] = {{"Dither", ditherCallback},
                                         {NULL, NULL},
                                         {"Low Soften", lowSoftenCallback},
                                         {"Medium Soften", mediumSoftenCallback},
                                         {"High Soften", highSoftenCallback},
                                         {"Low Sharpen", lowSharpenCallback},
                                         {"Medium Sharpen", mediumSharpenCallback},
                                         {"Soft Sharpen", softSharpenCallback},
                                         {"Diagonal Shatter", diagonalShatterCallback},
                                         {"Horizontal Blur", horizontalBlurCallback},
                                         {"Vertical Blur", verticalBlurCallback},
                                         {"Fire", fireFilterCallback},
                                         {"3x3 filter ...", filter3x3Callback},
                                         {"5x5 filter ...", filter5x5Callback},
                                         {NULL, NULL},
                                         {"Brigther ...", brighterCallback},
                                         {"Darker ...", darkerCallback},
                                         {"Noise ...", addNoiseCallback},
                                         {"Monochrome ...", monochromeCallback},
                                         {"Apply palette ...", paletteCallback}};
static const entryDef effectEntries[] = {
    {"Explode ...", explodeCallback},          {"Fire ...", fireCallback},     {"Clouds ...", cloudCallback},
    {"Lens Flare ...", lensFlareCallback},     {"Plasma ...", plasmaCallback}, {"Night Sky ...", nightSkyCallback},
    {"Height field ...", smoothRandomCallback}};
static const entryDef transEntries[] = {{"Quick Resize", scaleCallback},
                                        {"Resize", continuousScaleCallback},
                                        {"Rotate", rotateCallback},
                                        {"Vertical Swap", verticalSwapCallback},
                                        {"Horizontal Swap", horizontalSwapCallback},
                                        {"Enlarge", enlargeCallback},
                                        {NULL, NULL},
                                        {"Horizontal deform ...", verticalDeformCallback},
                                        {"Vertical Deform ...", horizontalDeformCallback},
                                        {NULL, NULL},
                                        {"Ellipse Clip", ellipseClipCallback}};

// One row per menu, in the order of the MENU_ constants. The counts come from the tables, so an
// added entry is picked up by itself, but the items array of menuDef must have room for the
// longest, "filter" with 20 rows.
static const struct {
  const char *title;
  const entryDef *entries;
  int count;
  // Refreshes the kinds of the entries from the widget's state; null where the entries never
  // change.
  menuOpenCallback open;
} menuTable[IMGEDIT_NB_MENUS] = {{"File", fileEntries, (int)(sizeof fileEntries / sizeof fileEntries[0]), NULL},
                                 {"Edit", editEntries, (int)(sizeof editEntries / sizeof editEntries[0]), editOpen},
                                 {"Zoom", zoomEntries, (int)(sizeof zoomEntries / sizeof zoomEntries[0]), zoomOpen},
                                 {"filter", filterEntries, (int)(sizeof filterEntries / sizeof filterEntries[0]), NULL},
                                 {"effect", effectEntries, (int)(sizeof effectEntries / sizeof effectEntries[0]), NULL},
                                 {"Trans", transEntries, (int)(sizeof transEntries / sizeof transEntries[0]), NULL}};

/* ---- Tools, colours and the layout ---- */

static int setActionCallback(grObjDef *) {
  int i = imgedit.tools.selected;
  // The position in the tool group is translated into the widget's own code; the range test keeps
  // a selection outside the group from reading past the array.
  if (i >= 0 && i < IMGEDIT_NB_TOOLS) drawRasterSetAction(imgedit.drawing, actionIdArray[i]);
  return 1;
}

// The drawing widget calls this with the pixel pointed at. Positions count from 0 but are shown
// from 1, so the top left pixel reads "1 x 1".
static void pixelRaster(int column, int row) {
  char text[64];
  snprintf(text, sizeof text, "%d x %d", column + 1, row + 1);
  showField(FIELD_POS, text);
  rasterDef *r = current();
  // The reported position may lie outside the image, so it is checked on all four sides before the
  // pixel is read.
  if (drawRasterGetAction(imgedit.drawing) == IMGEDIT_PICK && column >= 0 && row >= 0 && column < r->width &&
      row < r->height)
    imgeditSetCurrentColor(r->pixels[(size_t)row * r->width + column]);
}

static int editColorCallback(grObjDef *) {
  // The old colour comes from the swatch, the only place this record keeps it.
  imgeditSetCurrentColor(colorSelectWinOpen(imgedit.colorButton.raster->pixels[0]));
  return 1;
}

static void drawColorArea(grObjDef *object) {
  // When drawing cannot begin there is nothing to end either, so it returns without grDrawEnd.
  if (!grDrawBegin(object)) return;
  int image = rasterToImageQuick(imgedit.colorAreaRaster);
  putImage(image, object->x, object->y);
  // The image is made anew for each drawing and released at once; only the raster is kept.
  freeImage(image);
  grDrawEnd(object);
}

static int eventColorArea(int type, int x, int y, int, grObjDef *object) {
  if (type != grEvButtonDown) return 1;
  // Cells are 12 x 6 pixels and numbered down each column, the arrangement imgeditInit paints. A
  // click 30 right and 20 down is column 2, row 3, so index 15.
  int index = ((x - object->x) / 12) * 6 + (y - object->y) / 6;
  if (index >= 0 && index < 216) imgeditSetCurrentColor(colorToRgb((unsigned char)index));
  return 1;
}

// Places what depends on the window's size, both at the start and, as resizeFn, at each resize.
// The drawing area takes what the fixed parts leave, and the rebuild flag tells the widget that
// its measures have changed.
static void layout(int width, int height) {
  // Below the initial size the layout stays as it is, so the fixed parts cannot overlap; a smaller
  // window just cuts it off.
  if (width < IMGEDIT_WIDTH) width = IMGEDIT_WIDTH;
  if (height < IMGEDIT_HEIGHT) height = IMGEDIT_HEIGHT;
  imgedit.drawing->width = width - 100;
  // The area starts at 35, so at height 560 it ends at 485, ten pixels above the colour frame at
  // 495.
  imgedit.drawing->height = height - 110;
  placeObject(&imgedit.colorFrame, &imgedit.window, grGroup, 5, height - 65, 482, 51);
  placeObject(&imgedit.colorButton, &imgedit.window, grImage, 10, height - 55, COLOR_BUTTON_WIDTH, COLOR_AREA_HEIGHT);
  placeObject(&imgedit.colorArea, &imgedit.window, grUser, 45, height - 55, COLOR_AREA_WIDTH, COLOR_AREA_HEIGHT);
  ((drawRasterDef *)imgedit.drawing->data)->rebuild = 1;
}

/* The tool icons, 20 x 16, drawn in black on transparent pixels. */
static rasterDef *toolIcons[IMGEDIT_NB_TOOLS];

// The cases are positions in the tool group, as in actionIdArray. Positions 1, 8 and 9 have none
// because fillToolGroup gives them a text label.
static rasterDef *makeIcon(int tool) {
  rasterDef *r = newRaster(ICON_WIDTH, ICON_HEIGHT, -1);
  switch (tool) {
    case 0: /* arrow */
      lineRaster(r, 6, 2, 6, 13, 0);
      lineRaster(r, 6, 2, 14, 10, 0);
      lineRaster(r, 6, 13, 9, 10, 0);
      lineRaster(r, 9, 10, 14, 10, 0);
      lineRaster(r, 9, 10, 12, 14, 0);
      break;
    case 2: /* dot */ discRaster(r, 10, 8, 2, 2, 0); break;
    case 3: lineRaster(r, 3, 13, 16, 2, 0); break;
    case 4:
      lineRaster(r, 3, 2, 16, 2, 0);
      lineRaster(r, 16, 2, 16, 13, 0);
      lineRaster(r, 16, 13, 3, 13, 0);
      lineRaster(r, 3, 13, 3, 2, 0);
      break;
    case 5:
      // Twelve horizontal lines, rows 2 to 13, fill the same rectangle that case 4 outlines.
      for (int y = 2; y <= 13; y++) lineRaster(r, 3, y, 16, y, 0);
      break;
    case 6: ellipseRaster(r, 10, 8, 7, 6, 0); break;
    case 7: discRaster(r, 10, 8, 7, 6, 0); break;
    default: break;
  }
  return r;
}

static void fillToolGroup(void) {
  static const char *const labels[IMGEDIT_NB_TOOLS] = {NULL, "Past", NULL, NULL,   NULL,
                                                       NULL, NULL,   NULL, "Fill", "Pick"};
  imgedit.tools = toolGrpDef();
  imgedit.tools.hSpace = imgedit.tools.vSpace = 5;
  // Position 2 is DRAW_RST_PLOT in actionIdArray.
  imgedit.tools.selected = 2;
  imgedit.tools.nbTools = IMGEDIT_NB_TOOLS;
  for (int i = 0; i < IMGEDIT_NB_TOOLS; i++) {
    toolGrpItemDef *t = &imgedit.tools.tools[i];
    t->width = 30;
    t->height = 20;
    t->label = labels[i];
    // A tool without a label gets a picture. It is also kept in toolIcons, from which
    // imgeditWinOpen frees it at closing.
    if (!labels[i]) t->image = toolIcons[i] = makeIcon(i);
    t->callback = setActionCallback;
  }
  placeObject(&imgedit.tools, &imgedit.window, grToolGrp, 5, 40, 80, 150);
}

static void fillMenus(void) {
  // The menus and the bar are reset at each opening, so no mark or greyed entry survives from the
  // last session.
  imgedit.bar = menuBarDef();
  placeObject(&imgedit.bar, &imgedit.window, grMenuBar, 5, 0, 775, lineHeight + 6);
  imgedit.bar.spacing = 5;
  for (int m = 0; m < IMGEDIT_NB_MENUS; m++) {
    menuDef *menu = &imgedit.menus[m];
    *menu = menuDef();
    // Menus are 70 wide and stand 75 apart, starting at 5, 80, 155 and so on.
    placeObject(menu, &imgedit.window, grMenu, 5 + 75 * m, 5, 70, 20);
    menu->title = menuTable[m].title;
    menu->openCallback = menuTable[m].open;
    menu->openSub = -1;
    menu->nbItems = menuTable[m].count;
    for (int i = 0; i < menuTable[m].count; i++) {
      const entryDef *e = &menuTable[m].entries[i];
      menu->items[i].text = e->text;
      // Only an entry with a text and no callback is greyed; a separator, with neither, stays
      // normal.
      menu->items[i].kind = e->text && !e->callback ? MENU_ITEM_DISABLED : MENU_ITEM_NORMAL;
      // Every entry ends up with a callable function, so no null pointer is left to be called.
      menu->items[i].callback = e->callback ? e->callback : emptyCallback;
    }
    menuBarAdd(&imgedit.bar, menu);
  }
}

static void fillStatusFields(void) {
  int ih = inputHeight();
  int y[4];
  y[0] = 200;
  // Each field sits 15 below its label and the next label 10 below the field. The size field is
  // always 20 high, hence the 20 in the next line instead of ih. With ih = 25 the labels stand at
  // 200, 250, 295 and 345.
  y[1] = 215 + ih + 10;
  y[2] = y[1] + 15 + 20 + 10;
  y[3] = y[2] + 15 + ih + 10;
  for (int i = 0; i < 4; i++) {
    imgedit.labels[i] = promptDef();
    imgedit.labels[i].text = labelTexts[i];
    placeObject(&imgedit.labels[i], &imgedit.window, grPrompt, 5, y[i], 80, 14);
    imgedit.fields[i] = inputDef();
    // These fields only report; the program writes them through showField.
    imgedit.fields[i].editable = 0;
    imgedit.fields[i].enterCallback = emptyCallback;
    placeObject(&imgedit.fields[i], &imgedit.window, grInput, 5, y[i] + 15, 80, i == FIELD_SIZE ? 20 : ih);
  }
  strCopyBounded(imgedit.fields[FIELD_SIZE].text, "100 x 100", GR_INPUT_SIZE);
  strCopyBounded(imgedit.fields[FIELD_ZOOM].text, "1", GR_INPUT_SIZE);
}

// Builds the whole window anew for each opening. The order matters: the window record is reset
// before objects refer to it, and the drawing widget must exist before the colour is set and the
// layout computed.
static void imgeditInit(void) {
  imgedit.window = grWindowDef();
  imgedit.path[0] = 0;
  fillMenus();
  fillToolGroup();
  fillStatusFields();

  grObjDef head = grObjDef();
  // This local object only carries the position and window for drawRasterMake.
  placeObject(&head, &imgedit.window, grUser, 90, 35, IMGEDIT_WIDTH - 100, IMGEDIT_HEIGHT - 110);
  imgedit.drawing = drawRasterMake(&head, NULL, pixelRaster);

  imgedit.colorAreaRaster = newRaster(COLOR_AREA_WIDTH, COLOR_AREA_HEIGHT, 0);
  // Paints colour i at column i / 6 and row i % 6, which eventColorArea reverses: colour 15 fills
  // x 24 to 35 and y 18 to 23.
  for (int i = 0; i < 216; i++)
    for (int y = 0; y < 6; y++)
      for (int x = 0; x < 12; x++)
        imgedit.colorAreaRaster->pixels[((i % 6) * 6 + y) * COLOR_AREA_WIDTH + (i / 6) * 12 + x] =
            colorToRgb((unsigned char)i);
  imgedit.colorArea = grUserDef();
  imgedit.colorArea.drawFn = drawColorArea;
  imgedit.colorArea.eventFn = eventColorArea;
  imgedit.colorFrame = groupDef();
  imgedit.colorFrame.title = "Current Color";
  imgedit.colorButton = imageDef();
  imgedit.colorButton.callback = editColorCallback;

  addObject(&imgedit.window, &imgedit.bar);
  addObject(&imgedit.window, &imgedit.tools);
  addObject(&imgedit.window, imgedit.drawing);
  addObject(&imgedit.window, &imgedit.colorFrame);
  addObject(&imgedit.window, &imgedit.colorArea);
  addObject(&imgedit.window, &imgedit.colorButton);
  for (int i = 0; i < 4; i++) {
    addObject(&imgedit.window, &imgedit.labels[i]);
    addObject(&imgedit.window, &imgedit.fields[i]);
  }
  imgedit.window.resizeFn = layout;
  // White to start with. The window is not open yet, so this makes the swatch without drawing it.
  imgeditSetCurrentColor(0x00FFFFFF);
  // Gives the colour frame, button and area their first positions; they are placed nowhere else,
  // so this must come before the window is shown.
  layout(IMGEDIT_WIDTH, IMGEDIT_HEIGHT);
}

// Shows the raster, waits until the editor is closed, and returns a copy of the final image that
// belongs to the caller. The raster passed in goes to the drawing widget, so the caller must go on
// with the returned one.
rasterDef *imgeditWinOpen(rasterDef *raster) {
  /* One editor at a time: a second opening gives its raster back as it
     came. */
  if (imgedit.window.isOpen) return raster ? raster : newRaster(100, 100, 0);
  imgeditInit();
  if (!raster) raster = newRaster(100, 100, 0);
  drawRasterChange(imgedit.drawing, raster);
  showSize(raster);
  // If the window cannot be added the loop is skipped, but the clean-up below still runs.
  if (addWindow(&imgedit.window, CENTERED, CENTERED, IMGEDIT_TITLE, IMGEDIT_WIDTH, IMGEDIT_HEIGHT)) mainBlockLoop();

  /* The effect windows act on the editor: they close with it. */
  explWinClose();
  // Closed while the drawing widget still exists, since a frame from their buttons would be sent
  // to it.
  fireWinClose();
  cleanWindow(&imgedit.window);
  menuBarRemoveAll(&imgedit.bar);
  freeRaster(imgedit.colorButton.raster);
  // Cleared because imgeditSetCurrentColor frees any swatch it finds; at the next opening it would
  // free this one again.
  imgedit.colorButton.raster = NULL;
  freeRaster(imgedit.colorAreaRaster);
  imgedit.colorAreaRaster = NULL;
  for (int i = 0; i < IMGEDIT_NB_TOOLS; i++) {
    if (toolIcons[i]) freeRaster(toolIcons[i]);
    toolIcons[i] = NULL;
  }
  // Copied before the widget is released, since the shown raster goes with it.
  rasterDef *copy = dupRaster(current());
  freeDrawRaster(imgedit.drawing);
  // With this null imgeditIsOpen answers 0, and changeRaster frees a raster arriving late instead
  // of showing it.
  imgedit.drawing = NULL;
  return copy;
}
