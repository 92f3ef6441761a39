/* The "Config." window: settings in use, start-up settings, colours, general settings and renderer commands. */
#include "cfgwin3d.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3deddraw.h"
#include "3drender.h"
#include "action3dwin.h"
#include "askstring.h"
#include "color.h"
#include "colordlg.h"
#include "edit3d.h"
#include "grbutton.h"
#include "grcombo.h"
#include "grinput.h"
#include "grradio.h"
#include "grstatic.h"
#include "grtab.h"
#include "rc.h"
#include "util.h"
#include "win3d.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Builds a modal settings window of five tabbed pages from static widgets, runs it in a nested
// event loop and applies the result once the loop ends. The fill functions load the widgets from
// the running state in edit3d or from the texts of edit3dResource. Ok only validates, sets
// cfgConfirmed and removes the window; applyConfig then reads the same widgets, updates the
// program and the table, and rewrites the settings file. Colour presses and "Save window size"
// work differently: they change the table as soon as they are pressed. Because the widgets are
// shared statics, one window can be open at a time, which cfgOpen enforces.
enum { PAGE_CURRENT, PAGE_START, PAGE_COLORS, PAGE_GENERAL, PAGE_COMMAND, NB_PAGES };
// Indexed by the page enum above, so both must keep the same order.
static const char *const pageTitles[NB_PAGES] = {"Current", "Start", "Colors", "General", "Command"};

/* The colour buttons: settings key (the global's name) and place. */
typedef struct {
  // Used twice: to find the global in ed3dViewColors and to find the text in the settings table. A
  // key missing from ed3dViewColors gives a button that shows colour 0 and ignores presses.
  const char *key;
  int x, y;
} cfgColorButtonDef;

// Entry i here belongs to colorButton[i]. A count larger than the list would leave null keys,
// which colorGlobal would hand to strcmp.
#define NB_CFG_COLORS 17
static const cfgColorButtonDef colorButtons[NB_CFG_COLORS] = {
    {"unselectedColor", 130, 32},       {"unselectedBackColor", 170, 32},    {"selectedColor", 130, 62},
    {"selectedBackColor", 170, 62},     {"selectedPartColor", 130, 92},      {"selectedPartBackColor", 170, 92},
    {"cameraColor", 130, 147},          {"unselectedCameraColor", 170, 147}, {"lightColor", 130, 178},
    {"unselectedLightColor", 170, 177}, {"axes3dColor", 130, 208},           {"unselectedAxes3dColor", 170, 207},
    {"wireBackColor", 300, 32},         {"shadedBackColor", 300, 62},        {"gridColor", 300, 92},
    {"selectedBoxColor", 300, 147},     {"unselectedBoxColor", 300, 177}};

/* Frames and labels of the "Colors" page. */
typedef struct {
  const char *text;
  int x, y, width, height; /* width 0: a label */
} cfgStaticDef;

static const cfgStaticDef colorStatics[] = {
    {"Objects", 10, 10, 200, 110},      {"Front", 120, 13, 0, 0},           {"Back", 168, 14, 0, 0},
    {"Not Selected  :", 15, 35, 0, 0},  {"Selected      :", 15, 65, 0, 0},  {"Selected Part :", 15, 95, 0, 0},
    {"Others", 10, 130, 200, 105},      {"Sel.", 128, 130, 0, 0},           {"Not", 170, 130, 0, 0},
    {"Cameras       :", 15, 150, 0, 0}, {"Lights        :", 15, 180, 0, 0}, {"Axis          :", 15, 210, 0, 0},
    {"Background", 220, 10, 120, 110},  {"Wire   :", 225, 35, 0, 0},        {"Shaded :", 225, 65, 0, 0},
    {"Grid   :", 225, 95, 0, 0},        {"Handles", 220, 130, 120, 105},    {"Selected :", 225, 150, 0, 0},
    {"Not Sel. :", 225, 180, 0, 0}};
// Sizes both colorFrames and colorLabels. Entry i fills a slot in just one of them, depending on
// its width, and the matching slot in the other stays unused.
#define NB_COLOR_STATICS ((int)(sizeof colorStatics / sizeof colorStatics[0]))

// The position matters, not the text: index 0 is read back as 8 and anything else as 32 in
// applyConfig. In viewChoices, index 1 is stored as "4" and any other as "1".
static const char *const depthChoices[] = {"8 bits", "32 bits", NULL};
static const char *const viewChoices[] = {"1 view", "4 views", NULL};
static const char *const stepLabels[3] = {"x step :", "y step :", "z step :"};
// In x, y, z order like stepLabels, since the same index picks the label, the input and the key.
static const char *const startStepKeys[3] = {"startXGridStep", "startYGridStep", "startZGridStep"};

static grWindowDef cfgWindow;
static tabObjDef pages;
static buttonDef okButton, cancelButton;
/* Current */
static promptDef depthLabel, splineLabel, stepLabel[3];
static comboDef depthChoice;
static inputDef splineInput, stepInput[3];
static groupDef gridFrame;
static radioDef sphereCheck;
/* Start */
static comboDef viewsChoice;
static buttonDef saveSizeButton;
static promptDef startSplineLabel, startStepLabel[3];
static inputDef startSplineInput, startStepInput[3];
static groupDef startGridFrame;
/* Colors */
static groupDef colorFrames[NB_COLOR_STATICS];
static promptDef colorLabels[NB_COLOR_STATICS];
static buttonDef colorButton[NB_CFG_COLORS];
/* General */
static radioDef grid3dCheck, hideShortcutCheck;
static promptDef iconLabel, boxLabel;
static inputDef iconInput, boxInput;
/* Command */
static promptDef povLabel, ribLabel;
static inputDef povInput, ribInput;

// cfgOpen guards against a second opening, cfgConfirmed carries the answer out of the event loop,
// and cfgMainWindow is the window whose size saveWindowSize measures.
static int cfgOpen, cfgConfirmed, cfgMainWindow;
/* The views the bounding-sphere check applies to, for the window's run. */
static grUserDef *cfgViews;
// Set to 0 when no views are passed, so the loop over cfgViews in applyConfig never touches a null
// array.
static int cfgNbViews;

static void place(grObjDef *object, int type, int x, int y, int width, int height) {
  placeObject(object, &cfgWindow, type, x, y, width, height);
}

// Puts the widget under the tab object. Only the tab object and the two bottom buttons are added
// to the window directly.
static void onPage(int page, grObjDef *object) { tabObjAdd(&pages, page, object); }

// Keeps the pointer to text without copying it, so the string has to outlive the window; the
// callers pass literals or static tables.
static void label(int page, promptDef *p, int x, int y, const char *text) {
  *p = promptDef();
  place(p, grPrompt, x, y, 20, 14);
  p->text = text;
  onPage(page, p);
}

// Resets the whole field, including what was typed in an earlier opening. The starting text must
// therefore be written after this call, as the fill functions do.
static void input(int page, inputDef *field, int x, int y, int width) {
  *field = inputDef();
  place(field, grInput, x, y, width, 20);
  field->editable = 1;
  field->enterCallback = emptyCallback;
  onPage(page, field);
}

static void frame(int page, groupDef *g, int x, int y, int width, int height, const char *title) {
  *g = groupDef();
  place(g, grGroup, x, y, width, height);
  g->title = title;
  onPage(page, g);
}

// items is a null-terminated list that must stay alive while the window runs, and current is an
// index into it. applyConfig later reads the choice back from c->current.
static void choice(int page, comboDef *c, int x, int y, int width, const char *const *items, int current) {
  *c = comboDef();
  place(c, grCombo, x, y, width, 20);
  c->items = (const char **)items;
  c->current = current;
  c->callback = emptyCallback;
  onPage(page, c);
}

static void check(int page, radioDef *r, int x, int y, int width, int height, const char *text, int checked) {
  *r = radioDef();
  place(r, grRadio, x, y, width, height);
  r->text = text;
  r->checked = (unsigned char)(checked != 0);
  r->callback = emptyCallback;
  onPage(page, r);
}

/* ---- the settings table ---- */

static const char *settingText(const char *key) {
  resourceDef *r = resourceTableGetElem(edit3dResource, key);
  return r && r->kind == RESOURCE_STRING && r->text ? r->text : NULL;
}

/* Writes a value into a key already in the table; a missing key is left
   missing. */
static void setSetting(const char *key, const char *value) {
  resourceDef *r = resourceTableGetElem(edit3dResource, key);
  if (!r || r->kind != RESOURCE_STRING) return;
  // The old text is freed before the new one is copied, so value must not be the string
  // settingText returned for the same key. Callers pass local buffers, literals or input texts.
  if (r->text) gFree(r->text);
  r->text = gStrdup(value);
}

static void setSettingInt(const char *key, int value) {
  char text[32];
  snprintf(text, sizeof text, "%d", value);
  setSetting(key, text);
}

static void setSettingFloat(const char *key, float value) {
  char text[64];
  // %g keeps the text short: 0.1f is written as 0.1, although its double value has more digits.
  snprintf(text, sizeof text, "%g", (double)value);
  setSetting(key, text);
}

static void setSettingFlag(const char *key, int value) { setSetting(key, value ? "true" : "false"); }

// The fallback appears only when the table has no text for the key. An empty text in the table is
// shown as empty.
static void showSetting(inputDef *field, const char *key, const char *fallback) {
  const char *text = settingText(key);
  strCopyBounded(field->text, text ? text : fallback, GR_INPUT_SIZE);
}

/* ---- colours ---- */

static int *colorGlobal(const char *key) {
  for (int i = 0; i < ed3dNbViewColors; i++)
    if (strcmp(ed3dViewColors[i].name, key) == 0) return ed3dViewColors[i].color;
  return NULL;
}

// Replaces the button's picture with a plain 15 x 15 square in the global's present colour. The
// button owns its raster, so the previous one is freed first; without that, each colour change
// would leak one.
static void setSwatch(int index) {
  int *global = colorGlobal(colorButtons[index].key);
  if (colorButton[index].image) freeRaster(colorButton[index].image);
  colorButton[index].image = newRaster(15, 15, colorToRgb((unsigned char)(global ? *global : 0)));
}

static int colorPressed(grObjDef *object) {
  // The button's place in the colorButton array gives its index, which is why these buttons must
  // stay in one array in the order of colorButtons.
  int index = (int)((buttonDef *)object - colorButton);
  if (index < 0 || index >= NB_CFG_COLORS) return 1;
  int *global = colorGlobal(colorButtons[index].key);
  if (!global) return 1;
  int rgb = colorSelectWinOpen(colorToRgb((unsigned char)*global));
  *global = rgbToColor(rgb);
  setSwatch(index);
  char text[16];
  // The text is made from the global after the conversion by rgbToColor, so the table records the
  // colour really in use, which can differ from the one picked. The mask keeps six hex digits: red
  // 255 with no green or blue in a 0xRRGGBB value gives 0xff0000.
  snprintf(text, sizeof text, "0x%06x", colorToRgb((unsigned char)*global) & 0xFFFFFF);
  setSetting(colorButtons[index].key, text);
  objDraw(object);
  return 1;
}

/* ---- "Save window size" ---- */

static int saveWindowSize(grObjDef *) {
  // getMaxX and getMaxY measure the current drawing window, so the main window is selected for the
  // reading and the settings window is restored right after.
  setDrawWindow(cfgMainWindow);
  /* the size the window is opened with: opening adds a pixel on each side
     (its last column is width + 1), so a saved size opens the same window
     again rather than one two pixels larger at each start */
  int width = getMaxX() - 1, height = getMaxY() - 1;
  setDrawWindow(cfgWindow.id);
  // Changes the table only; the file gets the new size when applyConfig rewrites it.
  setSettingInt("startWindowWidth", width);
  setSettingInt("startWindowHeight", height);
  return 1;
}

/* ---- checks of what Ok would write ---- */

int cfgRendererCommandValid(const char *text) {
  int conversions = 0;
  for (const char *p = text; *p; p++) {
    if (*p == '\r' || *p == '\n') return 0;
    if (*p != '%') continue;
    if (p[1] != 's') return 0;
    conversions++;
    // Steps over the s of the accepted pair.
    p++;
  }
  return text[0] == 0 || conversions == 1;
}

/* 1 when no text of the window holds a line break. */
static int textsWithoutBreaks(void) {
  // A new input has to be added to this list by hand, or its text goes unchecked.
  const inputDef *fields[] = {&splineInput,      &stepInput[0],      &stepInput[1],      &stepInput[2],
                              &startSplineInput, &startStepInput[0], &startStepInput[1], &startStepInput[2],
                              &iconInput,        &boxInput,          &povInput,          &ribInput};
  for (const inputDef *field : fields)
    if (strpbrk(field->text, "\r\n")) return 0;
  return 1;
}

// Returns 1 while the window stays open, so the user can correct the text, and 0 once the window
// has been removed. Nothing is applied here: modelerCfgWinOpen does that after the event loop.
static int cfgOk(grObjDef *) {
  if (!textsWithoutBreaks()) {
    displayWarningMsg("Configuration", "No line break allowed", "Ok", NULL, NULL);
    return 1;
  }
  if (!cfgRendererCommandValid(povInput.text) || !cfgRendererCommandValid(ribInput.text)) {
    displayWarningMsg("Configuration", "One %s and no other % allowed", "Ok", NULL, NULL);
    return 1;
  }
  cfgConfirmed = 1;
  rmWindow(cfgWindow.id);
  return 0;
}

// Discards the typed values by leaving cfgConfirmed at 0. Colours already picked keep their new
// value, since colorPressed sets the global directly.
static int cfgCancel(grObjDef *) {
  cfgConfirmed = 0;
  rmWindow(cfgWindow.id);
  return 0;
}

/* ---- the window ---- */

static void fillCurrentPage(int sphereFlag) {
  label(PAGE_CURRENT, &depthLabel, 10, 10, "Drawing mode :");
  // A depth other than 8 is shown as "32 bits".
  choice(PAGE_CURRENT, &depthChoice, 10, 30, 100, depthChoices, edit3d.drawDepth == 8 ? 0 : 1);
  label(PAGE_CURRENT, &splineLabel, 10, 90, "Spline Res. :");
  input(PAGE_CURRENT, &splineInput, 10, 112, 70);
  snprintf(splineInput.text, GR_INPUT_SIZE, "%d", edit3d.splineRes);
  frame(PAGE_CURRENT, &gridFrame, 140, 10, 100, 140, "Grid");
  const float steps[3] = {edit3d.gridStepX, edit3d.gridStepY, edit3d.gridStepZ};
  for (int i = 0; i < 3; i++) {
    label(PAGE_CURRENT, &stepLabel[i], 150, 20 + 40 * i, stepLabels[i]);
    input(PAGE_CURRENT, &stepInput[i], 150, 35 + 40 * i, 80);
    snprintf(stepInput[i].text, GR_INPUT_SIZE, "%g", (double)steps[i]);
  }
  /* shown from the first view, applied to all of them */
  check(PAGE_CURRENT, &sphereCheck, 10, 160, 180, 20, "Show Bounding Spheres", sphereFlag);
}

static void fillStartPage(void) {
  const char *views = settingText("startNbViews");
  // Only a stored value of 1 selects "1 view"; a missing key or any other number shows "4 views".
  choice(PAGE_START, &viewsChoice, 10, 10, 120, viewChoices, views && atoi(views) == 1 ? 0 : 1);
  saveSizeButton = buttonDef();
  place(&saveSizeButton, grButton, 10, 40, 120, 20);
  saveSizeButton.text = "Save window size";
  saveSizeButton.callback = saveWindowSize;
  onPage(PAGE_START, &saveSizeButton);
  label(PAGE_START, &startSplineLabel, 10, 90, "Spline Res. :");
  input(PAGE_START, &startSplineInput, 10, 112, 70);
  showSetting(&startSplineInput, "startSplineRes", "12");
  frame(PAGE_START, &startGridFrame, 140, 10, 100, 150, "Grid");
  for (int i = 0; i < 3; i++) {
    label(PAGE_START, &startStepLabel[i], 150, 20 + 40 * i, stepLabels[i]);
    input(PAGE_START, &startStepInput[i], 150, 35 + 40 * i, 80);
    showSetting(&startStepInput[i], startStepKeys[i], "0.1");
  }
}

static void fillColorsPage(void) {
  for (int i = 0; i < NB_COLOR_STATICS; i++) {
    const cfgStaticDef *s = &colorStatics[i];
    // Width 0 marks a label, so the same table serves for frames and texts.
    if (s->width > 0)
      frame(PAGE_COLORS, &colorFrames[i], s->x, s->y, s->width, s->height, s->text);
    else
      label(PAGE_COLORS, &colorLabels[i], s->x, s->y, s->text);
  }
  for (int i = 0; i < NB_CFG_COLORS; i++) {
    // The reset comes before setSwatch, which would otherwise look at the image pointer of the
    // previous opening.
    colorButton[i] = buttonDef();
    place(&colorButton[i], grButton, colorButtons[i].x, colorButtons[i].y, 20, 20);
    colorButton[i].callback = colorPressed;
    setSwatch(i);
    onPage(PAGE_COLORS, &colorButton[i]);
  }
}

static void fillGeneralPage(void) {
  check(PAGE_GENERAL, &grid3dCheck, 10, 10, 120, 18, "3D Grid", edit3d.grid3d);
  label(PAGE_GENERAL, &iconLabel, 10, 40, "Icons' size :");
  input(PAGE_GENERAL, &iconInput, 150, 40, 80);
  snprintf(iconInput.text, GR_INPUT_SIZE, "%d", edit3d.iconSize);
  check(PAGE_GENERAL, &hideShortcutCheck, 10, 70, 120, 18, "Hide shortcut", edit3d.hideShortcut);
  label(PAGE_GENERAL, &boxLabel, 10, 92, "Selection Boxe Size :");
  input(PAGE_GENERAL, &boxInput, 170, 90, 80);
  snprintf(boxInput.text, GR_INPUT_SIZE, "%d", boxWidth);
}

static void fillCommandPage(void) {
  label(PAGE_COMMAND, &povLabel, 10, 20, "pov command :");
  input(PAGE_COMMAND, &povInput, 150, 18, 200);
  showSetting(&povInput, "povCommand", "");
  label(PAGE_COMMAND, &ribLabel, 10, 50, "bmrt command :");
  input(PAGE_COMMAND, &ribInput, 150, 48, 200);
  showSetting(&ribInput, "ribCommand", "");
}

// Does nothing when the depth is unchanged. Otherwise the mesh of each object in the scene list
// gets the drawing functions for the new pixel size in bytes: 8 gives 1 and 32 gives 4.
static void setDrawDepth(int depth) {
  if (edit3d.drawDepth == depth) return;
  edit3d.drawDepth = depth;
  for (listDef *n = edit3d.objects; n; n = n->next) obj3dSetDrawFuncs(&((editObj3dDef *)n->element)->mesh, depth / 8);
}

// Drops the sign, so "-0.5" gives 0.5. A text that does not start with a number gives 0.
static float absoluteStep(const inputDef *field) { return fabsf((float)atof(field->text)); }

static int atLeast(int value, int least) { return value < least ? least : value; }

// Limits the size to 16 to 32: "40" gives 32, "24" stays 24, and "15" or a text without a number,
// which atoi reads as 0, gives 16.
int cfgIconSize(const char *text) {
  int icon = atoi(text);
  return icon > 32 ? 32 : icon <= 15 ? 16 : icon;
}

/* Applies the window's values in use and into the table; the result of
   rewriting the settings file (1 when there is none to rewrite). */
static int applyConfig(void) {
  edit3d.iconSize = cfgIconSize(iconInput.text);
  setSettingInt("startIconSize", edit3d.iconSize);
  edit3d.hideShortcut = hideShortcutCheck.checked ? 1 : 0;
  setSettingFlag("startHideShortcut", edit3d.hideShortcut);
  edit3d.grid3d = grid3dCheck.checked ? 1 : 0;
  setSettingFlag("start3dGrid", edit3d.grid3d);
  setSetting("startNbViews", viewsChoice.current == 1 ? "4" : "1");
  // The handle size changes only when the table has this key; without it the typed value is
  // ignored and boxWidth stays as it is.
  if (settingText("selBoxSize")) {
    boxWidth = atLeast(atoi(boxInput.text), 1);
    setSettingInt("selBoxSize", boxWidth);
  }
  for (int i = 0; i < 3; i++) setSettingFloat(startStepKeys[i], absoluteStep(&startStepInput[i]));
  // Spline resolutions below 3 are raised to 3, here and for the value in use further down.
  setSettingInt("startSplineRes", atLeast(atoi(startSplineInput.text), 3));
  setSetting("povCommand", povInput.text);
  setSetting("ribCommand", ribInput.text);
  // The file is written once the start-up keys are in the table. The assignments after this line
  // concern the "Current" page, which has no keys here, so they last only for this run of the
  // program.
  int written = edit3d.rcFile ? updateResourceTable(edit3d.rcFile, edit3dResource) : 1;
  edit3d.gridStepX = absoluteStep(&stepInput[0]);
  edit3d.gridStepY = absoluteStep(&stepInput[1]);
  edit3d.gridStepZ = absoluteStep(&stepInput[2]);
  edit3d.splineRes = atLeast(atoi(splineInput.text), 3);
  setDrawDepth(depthChoice.current == 0 ? 8 : 32);
  for (int v = 0; v < cfgNbViews; v++)
    if (cfgViews[v].data) ed3ddrawOf(&cfgViews[v])->showBoundingSpheres = sphereCheck.checked ? 1 : 0;
  return written;
}

void modelerCfgWinOpen(grUserDef *views, int nbViews, int windowId) {
  // The nested loop below can deliver another request to open the window. Going on would reset
  // widgets that are still on screen.
  if (cfgOpen) return;
  cfgOpen = 1;
  cfgMainWindow = windowId;
  cfgViews = views;
  cfgNbViews = views ? nbViews : 0;
  pages = tabObjDef();
  place(&pages, grTabObj, 5, 5, 370, 270);
  pages.nbPages = NB_PAGES;
  for (int i = 0; i < NB_PAGES; i++) pages.pages[i].title = pageTitles[i];
  tabObjWidth(&pages);
  // The views may be absent or have no data yet, in which case the check starts off.
  const ed3dDrawDef *firstView = views && nbViews > 0 && views[0].data ? ed3ddrawOf(&views[0]) : NULL;
  fillCurrentPage(firstView ? firstView->showBoundingSpheres : 0);
  fillStartPage();
  fillColorsPage();
  fillGeneralPage();
  fillCommandPage();
  okButton = buttonDef();
  place(&okButton, grButton, 10, 280, 70, 20);
  okButton.text = "Ok";
  okButton.callback = cfgOk;
  cancelButton = buttonDef();
  place(&cancelButton, grButton, 90, 280, 70, 20);
  cancelButton.text = "Cancel";
  cancelButton.callback = cfgCancel;
  addObject(&cfgWindow, &pages);
  addObject(&cfgWindow, &okButton);
  addObject(&cfgWindow, &cancelButton);
  cfgWindow.keyFn = NULL;
  cfgWindow.resizeFn = NULL;
  cfgWindow.closeFn = NULL;
  cfgWindow.fixedSize = 1;
  // Cleared before the loop, so an Ok from an earlier opening cannot apply the values if this
  // window ends without an answer.
  cfgConfirmed = 0;
  // The lines after the loop count on it ending when Ok or Cancel removes the window. If the
  // window cannot be added, the loop is skipped, nothing is applied and the clean-up still runs.
  if (addWindow(&cfgWindow, CENTERED, CENTERED, "Config.", 380, 310)) mainBlockLoop();
  cleanWindow(&cfgWindow);
  // The widgets are static, so their texts and checks can still be read here after the window is
  // gone.
  if (cfgConfirmed && !applyConfig())
    displayWarningMsg("Configuration", "The settings were not saved", "Ok", NULL, NULL);
  // The swatches were made by setSwatch and belong to this window; clearing the pointers keeps
  // them from being freed twice.
  for (int i = 0; i < NB_CFG_COLORS; i++) {
    if (colorButton[i].image) freeRaster(colorButton[i].image);
    colorButton[i].image = NULL;
  }
  for (int i = 0; i < NB_PAGES; i++) tabObjRemoveAll(&pages, i);
  // Runs after Cancel too. It has the toolboxes set up again with the icon size and shortcut
  // setting that applyConfig may have changed, before the layout below.
  changeActionCallback();
  // The main window must be current before its size is read on the next lines.
  setDrawWindow(windowId);
  /* the size a resize of the window reports, as the layout commands use */
  int width = getMaxX(), height = getMaxY();
  /* the icon size may have moved everything: lay the window out again and
     draw all of it, or it stays blank until a click or a resize */
  win3dResize(width, height);
  mainRedraw(windowId, 1);
  // Cleared last, so the window cannot be opened again while the main window is still being laid
  // out and redrawn.
  cfgOpen = 0;
}
