/* The "View Config." window of a 3D view: draw type, iso projection, light at the viewer, zoom, and the background
 * image with its placement and filters. */
#include <float.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3deddraw.h"
#include "askstring.h"
#include "color.h"
#include "gr_files.h"
#include "grbutton.h"
#include "grcombo.h"
#include "grinput.h"
#include "grradio.h"
#include "grstatic.h"
#include "rasterfilter.h"
#include "zkbe_main.h"

/* --- the tables --- */

static const char *const ed3dCfgZoomTexts[12] = {"8", "7", "6", "5", "4", "3", "2", "1", "0.75", "0.5", "0.25", "0.1"};
// Runs parallel to the texts above: entry 7 is "1" and 1, entry 8 is "0.75" and 0.75. A change to
// one table needs the same change in the other.
static const float ed3dCfgZoomValues[12] = {8, 7, 6, 5, 4, 3, 2, 1, 0.75f, 0.5f, 0.25f, 0.1f};
// The two entries after the twelve presets: 12 shows the custom text, 13 asks for a new one. Code
// below tells presets by an index under 12.
#define ED3D_CFG_CUSTOM_ZOOM 12
#define ED3D_CFG_OTHER_ZOOM 13

/* The custom zoom entry's text, kept for the whole run. */
static char ed3dCfgCustomZoom[32] = "1";
// Twelve presets, the two extra entries and the null that ends the list.
static const char *ed3dCfgZoomItems[15];

// Differs from the darker table only in its fifth number, 11 against 9.
static const int lighterFilter[10] = {0, 0, 0, 0, 11, 0, 0, 0, 0, 10};
static const int darkerFilter[10] = {0, 0, 0, 0, 9, 0, 0, 0, 0, 10};

/* The filters: text, kernel and its size (0: invert the colours). */
typedef struct {
  const char *text;
  const int *kernel;
  // Chooses the filter function in filtered: 3 and 5 go to the matching kernel function, and
  // anything else inverts without looking at the kernel.
  int size;
} ed3dCfgFilterDef;

// The first entry is the blank resting state of the list. It has size 0 like the inversion, but is
// never applied because filterChosen refuses index 0.
static const ed3dCfgFilterDef ed3dCfgFilters[] = {
    {"", NULL, 0},
    {"Lighter", lighterFilter, 3},
    {"Darker", darkerFilter, 3},
    {"Low Soften", lowSoften, 5},
    {"Medium Soften", mediumSoften, 3},
    {"High Soften", highSoften, 5},
    {"Low Sharpen", lowSharpen, 3},
    {"Medium Sharpen", mediumSharpen, 5},
    {"Soft Sharpen", softSharpen, 5},
    {"Horizontal Blur", horizontalBlur, 5},
    {"Vertical Blur", verticalBlur, 5},
    {"Invert Colors", NULL, 0},
};
#define ED3D_CFG_NB_FILTERS ((int)(sizeof ed3dCfgFilters / sizeof ed3dCfgFilters[0]))
// One slot more than there are filters, for the closing null.
static const char *ed3dCfgFilterItems[ED3D_CFG_NB_FILTERS + 1];

/* --- the window --- */

static grWindowDef cfgWindow;
// The view being configured. Callbacks receive only the widget, so they find the drawing settings
// through this pointer, which must be set before any of them runs.
static grObjDef *cfgView;
// The widgets are static and reused at each opening; buildWindow assigns fresh records so that
// nothing remains from the last view.
static promptDef drawTypePrompt, zoomPrompt, dxPrompt, dyPrompt, sxPrompt, syPrompt, anglePrompt, filterPrompt;
static comboDef drawTypeCombo, zoomCombo, filterCombo;
static radioDef isoRadio, lightRadio;
static buttonDef colorButton, imageButton, okButton;
static groupDef imageGroup;
static intInputDef dxInput, dyInput, angleInput;
static ffvalInputDef sxInput, syInput;

static void place(grObjDef *object, int type, int x, int y, int width, int height) {
  object->type = (unsigned char)type;
  // Gives the widget its window before it is added, so it is complete when the window opens.
  object->owner = &cfgWindow;
  object->x = x;
  object->y = y;
  object->width = width;
  object->height = height;
}

static void prompt(promptDef *p, int x, int y, const char *text) {
  *p = promptDef();
  place(p, grPrompt, x, y, 20, 14);
  p->text = text;
}

static void refreshMain(void) { modelerUpdate(); }

/* The placed background from the placement, with the wire background as
   the fill colour. */
static void rebuildPlaced(ed3dDrawDef *draw) {
  // Two rasters are kept: backImage.raster is the source and backRaster the placed copy drawn from
  // it. Each placement starts again from the source, so repeated moves and turns do not add up
  // their losses.
  if (draw->backRaster) freeRaster(draw->backRaster);
  draw->backRaster = rasterPosToRaster(&draw->backImage, colorToRgb((unsigned char)wireBackColor));
}

/* The five placement inputs and the filter list follow the image. */
static void enablePlacement(int enabled) {
  dxInput.editable = dyInput.editable = angleInput.editable = (unsigned char)enabled;
  sxInput.editable = syInput.editable = (unsigned char)enabled;
  filterCombo.disabled = (unsigned char)!enabled;
  // buildWindow calls this before the window exists; the flags are then enough, as the widgets are
  // not on the screen yet.
  if (!cfgWindow.isOpen) return;
  grObjDef *objects[6] = {&dxInput, &dyInput, &angleInput, &sxInput, &syInput, &filterCombo};
  for (grObjDef *object : objects) objDraw(object);
}

// Stores nothing: the draw type and the two switches are read from the widgets once the window's
// loop has ended.
static int okChosen(grObjDef *) {
  rmWindow(cfgWindow.id);
  return 0;
}

static int zoomChosen(grObjDef *) {
  ed3dDrawDef *draw = ed3ddrawOf(cfgView);
  float value;
  if (zoomCombo.current == ED3D_CFG_OTHER_ZOOM) {
    // Text that is not a number reads as 0 and so ends as a zoom of 1, while "2.5" gives 2.5.
    double typed = atof(askString("Zoom", "Zoom factor :", "1"));
    /* a number past the float range, or so small that it is 0 as a float,
       would make the zoom infinite or 0 and every pixel of the view
       undefined: it is no zoom either */
    value = typed > 0 && typed <= FLT_MAX && (float)typed > 0 ? (float)typed : 1.0f;
    // The combo's list points at this buffer, so rewriting it changes the shown entry without
    // rebuilding the list.
    snprintf(ed3dCfgCustomZoom, sizeof ed3dCfgCustomZoom, "%g", value);
    // Moves the choice from "Other..." to the custom entry, which now shows the number in use.
    zoomCombo.current = ED3D_CFG_CUSTOM_ZOOM;
    if (cfgWindow.isOpen) objDraw(&zoomCombo);
  } else if (zoomCombo.current == ED3D_CFG_CUSTOM_ZOOM) {
    value = (float)atof(ed3dCfgCustomZoom);
    // Written as a negated comparison so that a value that is not a number also falls back to 1.
    if (!(value > 0.0f)) value = 1.0f;
  } else if (zoomCombo.current >= 0 && zoomCombo.current < ED3D_CFG_CUSTOM_ZOOM) {
    value = ed3dCfgZoomValues[zoomCombo.current];
  } else {
    // An index outside the list leaves the zoom as it was.
    return 1;
  }
  draw->zoom = value;
  return 1;
}

static int imageChosen(grObjDef *) {
  ed3dDrawDef *draw = ed3ddrawOf(cfgView);
  const char *path = selectFilePreview("*.jpg", 0, previewRasterFunc);
  // A null or empty path counts as no choice, and the present background stays.
  if (path && path[0]) {
    rasterDef *raster = loadRaster(path);
    // The new image is loaded before the old one is freed, so a file that cannot be read costs
    // nothing.
    if (raster) {
      if (draw->backRaster) freeRaster(draw->backRaster);
      // Cleared because rebuildPlaced frees whatever is still stored here, which would otherwise
      // be a second free.
      draw->backRaster = NULL;
      if (draw->backImage.raster) freeRaster(draw->backImage.raster);
      draw->backImage.raster = raster;
      // A new image starts unmoved, at full size and unturned, whatever the previous one had.
      draw->backImage.x = draw->backImage.y = 0;
      draw->backImage.scaleX = draw->backImage.scaleY = 1.0f;
      draw->backImage.angle = 0;
      rebuildPlaced(draw);
      enablePlacement(1);
    }
  }
  refreshMain();
  return 1;
}

static int colorChosen(grObjDef *) {
  ed3dDrawDef *draw = ed3ddrawOf(cfgView);
  // Going back to the plain background drops both the placed copy and its source, then locks the
  // placement inputs, which have nothing left to act on.
  if (draw->backRaster) {
    freeRaster(draw->backRaster);
    draw->backRaster = NULL;
    if (draw->backImage.raster) freeRaster(draw->backImage.raster);
    draw->backImage.raster = NULL;
    enablePlacement(0);
  }
  refreshMain();
  return 1;
}

/* The angle brought into 0..360 as by taking 360 away while it is above 360
   and adding 360 while it is below 0: a whole number of turns above 0 gives
   360, one below gives 0. */
static int placementAngle(int angle) {
  // Subtracting 1 first makes full turns land on 360 instead of 0: 725 gives 5 and 720 gives 360.
  if (angle > 360) return (angle - 1) % 360 + 1;
  // The remainder of a negative number is negative or 0 in C++, hence the added turn: -30 gives
  // 330 and -360 gives 0.
  if (angle < 0) return (angle % 360 + 360) % 360;
  return angle;
}

// Shared by all five inputs, so it reads every one of them whichever changed.
static int placementChanged(grObjDef *) {
  ed3dDrawDef *draw = ed3ddrawOf(cfgView);
  if (!draw->backImage.raster) return 1;
  draw->backImage.x = dxInput.value;
  draw->backImage.y = dyInput.value;
  // Keeps the scale above zero even when the value did not pass through the input's own limits; 0
  // and negative scales both become 0.001.
  draw->backImage.scaleX = sxInput.value < 0.001f ? 0.001f : sxInput.value;
  draw->backImage.scaleY = syInput.value < 0.001f ? 0.001f : syInput.value;
  draw->backImage.angle = placementAngle(angleInput.value);
  rebuildPlaced(draw);
  refreshMain();
  return 1;
}

/* Applies filter entry k to the background image (a new raster). */
static rasterDef *filtered(const rasterDef *raster, int k) {
  // The source is only read and the caller owns the result. A null result means that no new raster
  // could be made.
  const ed3dCfgFilterDef *filter = &ed3dCfgFilters[k];
  if (filter->size == 3) return filter3x3Raster(raster, filter->kernel);
  if (filter->size == 5) return filter5x5Raster(raster, filter->kernel);
  rasterDef *inverted = dupRaster(raster);
  if (!inverted) return NULL;
  // The mask drops the top byte, so each colour byte becomes 255 minus itself without borrowing
  // from its neighbour: 0x102030 becomes 0xEFDFCF.
  for (int i = 0; i < inverted->width * inverted->height; i++)
    inverted->pixels[i] = 0xFFFFFF - (inverted->pixels[i] & 0xFFFFFF);
  return inverted;
}

static int filterChosen(grObjDef *) {
  ed3dDrawDef *draw = ed3ddrawOf(cfgView);
  int k = filterCombo.current;
  if (!draw->backImage.raster || k <= 0 || k >= ED3D_CFG_NB_FILTERS) return 1;
  rasterDef *result = filtered(draw->backImage.raster, k);
  if (result) {
    // The filtered raster replaces the source itself, so filters add up and later placements keep
    // them. The old source is freed only once the result exists.
    freeRaster(draw->backImage.raster);
    draw->backImage.raster = result;
    rebuildPlaced(draw);
  }
  // Back to the blank entry, since a filter is a single action and not a setting; picking the same
  // one again applies it once more.
  filterCombo.current = 0;
  if (cfgWindow.isOpen) objDraw(&filterCombo);
  refreshMain();
  return 1;
}

/* Builds every widget with its defaults, then from the view. */
static void buildWindow(ed3dDrawDef *draw) {
  for (int i = 0; i < 12; i++) ed3dCfgZoomItems[i] = ed3dCfgZoomTexts[i];
  // The buffer's address is stored, not a copy, which is what lets zoomChosen change this entry
  // later.
  ed3dCfgZoomItems[ED3D_CFG_CUSTOM_ZOOM] = ed3dCfgCustomZoom;
  ed3dCfgZoomItems[ED3D_CFG_OTHER_ZOOM] = "Other...";
  ed3dCfgZoomItems[14] = NULL;
  for (int i = 0; i < ED3D_CFG_NB_FILTERS; i++) ed3dCfgFilterItems[i] = ed3dCfgFilters[i].text;
  ed3dCfgFilterItems[ED3D_CFG_NB_FILTERS] = NULL;

  prompt(&drawTypePrompt, 10, 10, "Draw Type :");
  drawTypeCombo = comboDef();
  place(&drawTypeCombo, grCombo, 10, 30, 150, 20);
  drawTypeCombo.items = (const char **)drawTypeList;
  // Nothing happens at the moment of choice; this combo and the two radios take effect when the
  // window closes.
  drawTypeCombo.callback = emptyCallback;
  isoRadio = radioDef();
  place(&isoRadio, grRadio, 10, 70, 150, 20);
  isoRadio.text = "Iso View";
  isoRadio.callback = emptyCallback;
  lightRadio = radioDef();
  place(&lightRadio, grRadio, 10, 100, 150, 20);
  lightRadio.text = "Light at user";
  lightRadio.callback = emptyCallback;
  prompt(&zoomPrompt, 10, 140, "Zoom :");
  zoomCombo = comboDef();
  place(&zoomCombo, grCombo, 10, 160, 150, 20);
  zoomCombo.items = ed3dCfgZoomItems;
  zoomCombo.current = 7;
  zoomCombo.callback = zoomChosen;
  colorButton = buttonDef();
  place(&colorButton, grButton, 10, 200, 100, 20);
  colorButton.text = "back. Color";
  colorButton.callback = colorChosen;
  imageButton = buttonDef();
  place(&imageButton, grButton, 120, 200, 100, 20);
  imageButton.text = "Back. Image";
  imageButton.callback = imageChosen;
  imageGroup = groupDef();
  place(&imageGroup, grGroup, 10, 230, 215, 180);
  imageGroup.title = "back. image";
  prompt(&dxPrompt, 20, 240, "Dx :");
  prompt(&dyPrompt, 135, 240, "Dy :");
  // The three whole-number inputs differ only in their place, so one loop builds them; the pointer
  // order must match intPlaces.
  intInputDef *ints[3] = {&dxInput, &dyInput, &angleInput};
  const int intPlaces[3][2] = {{20, 255}, {135, 255}, {20, 345}};
  for (int i = 0; i < 3; i++) {
    *ints[i] = intInputDef();
    place(ints[i], grIntInput, intPlaces[i][0], intPlaces[i][1], 80, 20);
    ints[i]->reformat = 1;
    ints[i]->callback = placementChanged;
  }
  prompt(&sxPrompt, 20, 285, "Sx :");
  prompt(&syPrompt, 135, 285, "Sy :");
  ffvalInputDef *floats[2] = {&sxInput, &syInput};
  for (int i = 0; i < 2; i++) {
    *floats[i] = ffvalInputDef();
    place(floats[i], grFfvalInput, i == 0 ? 20 : 135, 300, 80, 20);
    floats[i]->value = 1.0f;
    floats[i]->step = 0.1f;
    // Switches on both limits below. The minimum equals the one placementChanged enforces.
    floats[i]->flags = GR_INPUT_MAX | GR_INPUT_MIN;
    floats[i]->min = 0.001f;
    floats[i]->max = 4.0f;
    floats[i]->reformat = 1;
    floats[i]->callback = placementChanged;
  }
  prompt(&anglePrompt, 20, 330, "Angle :");
  prompt(&filterPrompt, 20, 375, "Filters :");
  filterCombo = comboDef();
  place(&filterCombo, grCombo, 100, 373, 120, 20);
  filterCombo.items = ed3dCfgFilterItems;
  filterCombo.callback = filterChosen;
  okButton = buttonDef();
  place(&okButton, grButton, 10, 420, 70, 20);
  okButton.text = "Ok";
  okButton.callback = okChosen;

  isoRadio.checked = (unsigned char)(draw->isoView != 0);
  lightRadio.checked = (unsigned char)(draw->lightAtUser != 0);
  // A draw type outside the list would index past its texts, so it shows as entry 0.
  drawTypeCombo.current = draw->drawType >= 0 && draw->drawType < ED3D_NB_DRAW_TYPES ? draw->drawType : 0;
  // Custom is assumed until a preset matches. Exact comparison works because presets and zoom are
  // both floats and a chosen preset is copied unchanged: 0.75 finds entry 8, while 3.3 finds none
  // and stays custom.
  zoomCombo.current = ED3D_CFG_CUSTOM_ZOOM;
  for (int i = 0; i < 12; i++)
    if (ed3dCfgZoomValues[i] == draw->zoom) {
      zoomCombo.current = i;
      break;
    }
  if (zoomCombo.current == ED3D_CFG_CUSTOM_ZOOM)
    snprintf(ed3dCfgCustomZoom, sizeof ed3dCfgCustomZoom, "%g", draw->zoom);
  // Without an image the inputs keep their defaults: no offset, scale 1, angle 0.
  if (draw->backImage.raster) {
    dxInput.value = draw->backImage.x;
    dyInput.value = draw->backImage.y;
    sxInput.value = draw->backImage.scaleX;
    syInput.value = draw->backImage.scaleY;
    angleInput.value = draw->backImage.angle;
  }
  // Comes last, because the fresh widget records above would overwrite the flags it sets.
  enablePlacement(draw->backImage.raster != NULL);
}

void ed3ddrawCfgWinOpen(grObjDef *view) {
  ed3dDrawDef *draw = ed3ddrawOf(view);
  cfgView = view;
  buildWindow(draw);
  // The group frame comes before the widgets that lie inside it.
  grObjDef *objects[] = {&drawTypePrompt, &drawTypeCombo, &isoRadio,    &lightRadio, &zoomPrompt, &zoomCombo,
                         &colorButton,    &imageButton,   &imageGroup,  &dxPrompt,   &dyPrompt,   &dxInput,
                         &dyInput,        &sxPrompt,      &syPrompt,    &sxInput,    &syInput,    &anglePrompt,
                         &angleInput,     &filterPrompt,  &filterCombo, &okButton};
  for (grObjDef *object : objects) addObject(&cfgWindow, object);
  cfgWindow.keyFn = NULL;
  cfgWindow.resizeFn = NULL;
  cfgWindow.closeFn = NULL;
  // The loop blocks until the window is gone, and is entered only if the window could be opened.
  if (addWindow(&cfgWindow, CENTERED, CENTERED, "View Config.", 235, 450)) mainBlockLoop();
  cleanWindow(&cfgWindow);
  // Read from the static widgets after the window has closed, however it was closed, so these
  // three choices cannot be cancelled. Zoom and background were already written by their
  // callbacks.
  draw->isoView = isoRadio.checked;
  draw->drawType = drawTypeCombo.current;
  draw->lightAtUser = lightRadio.checked;
  refreshMain();
}

/* The callbacks of the window for tests that drive them without a
   window: a zoom entry, a filter entry, the placement inputs. */
void ed3ddrawCfgWinBuild(grObjDef *view) {
  cfgView = view;
  buildWindow(ed3ddrawOf(view));
}
// Acts as if the entry had been picked; entry 13 therefore opens the question for a zoom factor.
// The window's widgets must have been built first.
int ed3ddrawCfgChooseZoom(int entry) {
  zoomCombo.current = entry;
  return zoomChosen(&zoomCombo);
}
int ed3ddrawCfgChooseFilter(int entry) {
  filterCombo.current = entry;
  return filterChosen(&filterCombo);
}
// Writes the inputs directly, past their limits, so a scale of 0 arrives in placementChanged and
// is raised there.
int ed3ddrawCfgPlace(int dx, int dy, float sx, float sy, int angle) {
  dxInput.value = dx;
  dyInput.value = dy;
  sxInput.value = sx;
  syInput.value = sy;
  angleInput.value = angle;
  return placementChanged(&dxInput);
}
// Returns the list's own text, not a copy: for the custom entry it is the shared buffer, which the
// next custom zoom overwrites.
const char *ed3ddrawCfgZoomText(void) { return zoomCombo.items[zoomCombo.current]; }
