/* Icon picking and the "Trelliant, Edit Icon" window. */
#include "3dmodimg.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "3dmodtbx.h"
#include "edit3d.h"
#include "gr_files.h"
#include "grbutton.h"
#include "grinput.h"
#include "grstatic.h"
#include "rc.h"
#include "toolframe.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkevents.h"
#include "zkmem.h"
#include "zoom.h"

/* ---- picking ---- */

/* The picking cursor: transparency plane, then image plane, two bytes a row. */
static const unsigned char seliconMask[32] = {0x00, 0xff, 0x01, 0xff, 0x03, 0xff, 0x03, 0xff, 0x01, 0xff, 0x00,
                                              0x01, 0x00, 0x01, 0x40, 0x01, 0xc4, 0x31, 0xc6, 0x71, 0xc7, 0xf1,
                                              0xc7, 0xf1, 0xc7, 0xf1, 0xc0, 0x01, 0xc0, 0x01, 0xc0, 0x01};
static const unsigned char seliconImage[32] = {0x00, 0x00, 0x7c, 0x00, 0x78, 0x00, 0x78, 0x00, 0x7c, 0x00, 0x4e,
                                               0x00, 0x17, 0x7c, 0x13, 0x84, 0x11, 0x84, 0x10, 0x04, 0x10, 0x04,
                                               0x10, 0x04, 0x10, 0x04, 0x10, 0x04, 0x1f, 0xfc, 0x00, 0x00};

/* What picking replaced in a toolbox. */
typedef struct {
  // Selection to put back when picking ends; takeOver sets the group's own to -1 meanwhile.
  int selected;
  // Indexed like the group's tools; only the first toolCount entries are filled.
  grCallbackFn callbacks[TOOLGRP_MAX_TOOLS];
} savedToolboxDef;

// Meaningful only while edit3d.iconPicking is 1: selectIconStart fills both and selectIconStop
// reads them back.
static savedToolboxDef savedTools, savedFuncs;

// Clamps nbTools to 0 .. TOOLGRP_MAX_TOOLS, so that loops over the tools stay inside both the
// group's array and the saved callbacks.
static int toolCount(const toolGrpDef *group) {
  return group->nbTools < 0 ? 0 : group->nbTools > TOOLGRP_MAX_TOOLS ? TOOLGRP_MAX_TOOLS : group->nbTools;
}

// With the selection cleared, pressed() gives null until a press selects an entry. giveBack
// restores by index, so the group must keep its tools in the same order and number while picking
// lasts.
static void takeOver(toolGrpDef *group, savedToolboxDef *saved, grCallbackFn callback) {
  saved->selected = group->selected;
  group->selected = -1;
  for (int i = 0; i < toolCount(group); i++) {
    saved->callbacks[i] = group->tools[i].callback;
    group->tools[i].callback = callback;
  }
}

static void giveBack(toolGrpDef *group, const savedToolboxDef *saved) {
  group->selected = saved->selected;
  for (int i = 0; i < toolCount(group); i++) group->tools[i].callback = saved->callbacks[i];
}

/* The entry the press selected, or null. */
static const toolGrpItemDef *pressed(const grObjDef *object) {
  // The cast holds because the picking callbacks are installed only in toolGrpDef entries and are
  // handed the group itself.
  const toolGrpDef *group = (const toolGrpDef *)object;
  return group->selected >= 0 && group->selected < toolCount(group) ? &group->tools[group->selected] : NULL;
}

/* A tool-toolbox button: its data is the full icon resource name. */
static int pickedTool(grObjDef *group) {
  // The entry has to be read before selectIconStop, which puts the old selection back. An entry
  // without a key ends the picking and opens no window.
  const toolGrpItemDef *item = pressed(group);
  selectIconStop(item ? toolboxEntryKey(item) : NULL);
  return 1;
}

/* A function-toolbox button: its data is the key without "Bmp". */
static int pickedFunc(grObjDef *group) {
  const toolGrpItemDef *item = pressed(group);
  // The key is tested for null first, as a std::string cannot be built from a null pointer. A key
  // "Save" gives "SaveBmp"; without a key the bare "Bmp" is not used and null is passed on. The
  // string outlives the call, so its text stays valid while the window is open.
  std::string name = std::string(item && toolboxEntryKey(item) ? toolboxEntryKey(item) : "") + "Bmp";
  selectIconStop(item && toolboxEntryKey(item) ? name.c_str() : NULL);
  return 1;
}

void selectIconStart(void) {
  // A second start during picking would save the picking callbacks as if they were the originals,
  // and the toolboxes could then not be restored.
  if (edit3d.iconPicking || !modelerToolboxes.tools || !modelerToolboxes.funcs) return;
  edit3d.iconPicking = 1;
  setAppCursor(0, 0, seliconMask, seliconImage);
  takeOver(modelerToolboxes.tools, &savedTools, pickedTool);
  takeOver(modelerToolboxes.funcs, &savedFuncs, pickedFunc);
}

// Ends picking; a null or empty name just cancels it. The toolboxes get their callbacks back
// before the window opens, because iconRcWinOpen returns only after its event loop ends. The
// redraw comes last, once any change has been applied. Without a start beforehand nothing happens,
// so unfilled saved records are not copied into the toolboxes.
void selectIconStop(const char *resourceName) {
  if (!edit3d.iconPicking) return;
  giveBack(modelerToolboxes.tools, &savedTools);
  giveBack(modelerToolboxes.funcs, &savedFuncs);
  edit3d.iconPicking = 0;
  modelerSetCursor(CURSOR_DEFAULT);
  if (resourceName && resourceName[0]) iconRcWinOpen(resourceName);
  if (modelerToolboxes.redraw) modelerToolboxes.redraw();
}

/* ---- the window ---- */

#define ICON_SIZE 32
#define WIN_WIDTH 310
#define WIN_HEIGHT 200

/* The window's working copies: nothing here reaches the table before "Ok". */
typedef struct {
  std::string name;     /* the image resource, key + "Bmp" */
  std::string fileName; /* the icon file's name in the settings folder */
  std::string transp;   /* the transparent colour text */
  rasterDef *icon;      /* shown; also the picture to write on "Ok" when loaded */
  int loaded;           /* 1: icon is a new picture for fileName */
  int picking;          /* 1 while waiting for a press on the icon */
  // Set by closeIconWindow, 1 for "Ok"; it stays 0 if the window could not be opened, and then
  // nothing is applied.
  int accepted;
} iconEditDef;

static iconEditDef edited;
static grWindowDef iconWindow;
static grUserDef picker;
static buttonDef loadButton, transpButton, okButton, cancelButton;
static groupDef resourceGroup, transpGroup;
static promptDef nameLabel, valueLabel, transpLabel;
static inputDef nameInput, fileInput, transpInput;
static imageDef swatch;
// Owned here for one opening of the window; the swatch object only points to it.
static rasterDef *swatchRaster;

// Empty when no settings file is known. Callers append a file name directly, so a folder has to
// end with its separator.
static std::string settingsFolder(void) {
  return edit3d.rcFile && edit3d.rcFile[0] ? std::string(filePath(edit3d.rcFile)) : std::string();
}

// The field only mirrors a value held in edited: a text cut to GR_INPUT_SIZE here is still whole
// when applyChanges uses it. The isOpen test lets iconRcWinOpen fill the fields before there is a
// window to draw in.
static void showText(inputDef *input, const std::string &text) {
  strFormatBounded(input->text, GR_INPUT_SIZE, "%s", text.c_str());
  input->scroll = input->cursor = 0;
  if (iconWindow.isOpen) objDraw(input);
}

static void drawPicker(grObjDef *object) {
  setColor(grLightGrey);
  putRectangle(object->x, object->y, object->x + object->width - 1, object->y + object->height - 1);
  if (edited.icon) putRaster(edited.icon, object->x, object->y);
}

// Turns a press into a pixel of the icon. With the picker at 25,13 a press at 30,20 is pixel 5,7,
// index 7 * 32 + 5 = 229 in a 32 wide icon. The picker is 34 wide, so a press on its rim can miss
// the icon; it is ignored and picking stays armed.
static int pickerEvent(int type, int x, int y, int, grObjDef *object) {
  if (type != grEvButtonDown || !edited.picking || !edited.icon) return 1;
  int px = x - object->x, py = y - object->y;
  if (px < 0 || py < 0 || px >= edited.icon->width || py >= edited.icon->height) return 1;
  char text[16];
  // The mask drops the top byte, so the text has six digits: a pixel of -1 gives "0xffffff".
  snprintf(text, sizeof text, "0x%06x", edited.icon->pixels[py * edited.icon->width + px] & 0xFFFFFF);
  edited.transp = text;
  edited.picking = 0;
  showText(&transpInput, edited.transp);
  return 1;
}

static int pickTransparent(grObjDef *) {
  edited.picking = 1;
  return 1;
}

/* "Load ...": a new picture for the icon, scaled to 32 x 32, kept to be
   written on "Ok" under the chosen file's name in the settings folder. */
static int loadIcon(grObjDef *) {
  const char *chosen = selectFileFiltered("*.tga", 0);
  if (!chosen || !chosen[0]) return 1;
  std::string path = chosen;
  rasterDef *image = loadRaster(path.c_str());
  if (!image) return 1;
  rasterDef *icon = zoomRaster(image, ICON_SIZE, ICON_SIZE);
  freeRaster(image);
  if (!icon) return 1;
  std::string name = fileWithoutPath(path.c_str());
  std::string target = settingsFolder() + name;
  // Asks only when another icon's file could be overwritten: choosing a picture named like the
  // current icon file raises no question. Answer 1 is "Replace"; any other answer keeps the icon
  // shown so far.
  if (name != edited.fileName && access(target.c_str(), F_OK) == 0) {
    std::string question = "The file " + name + " is already in the settings folder. Replace it?";
    if (modelerWarning("Trelliant, Edit Icon", question.c_str(), "Cancel", "Replace", NULL) != 1) {
      freeRaster(icon);
      return 1;
    }
  }
  // The old icon is released only after every early return, so a failed or cancelled load leaves
  // the window's copies unchanged.
  if (edited.icon) freeRaster(edited.icon);
  edited.icon = icon;
  edited.loaded = 1;
  edited.fileName = name;
  showText(&fileInput, edited.fileName);
  if (iconWindow.isOpen) objDraw(&picker);
  return 1;
}

// Serves both "Ok" and "Cancel"; the button's address tells which one was pressed.
static int closeIconWindow(grObjDef *button) {
  edited.accepted = button == &okButton;
  rmWindow(iconWindow.id);
  return 0;
}

/* The swatch of the colour the text denotes, framed white on dark colours
   and black on light ones. */
static rasterDef *newSwatch(const std::string &text) {
  // The three channels add up to at most 765, and 382 is about half. 0xcccccc gives 3 * 204 = 612
  // and a black frame, 0x0000ff gives 255 and a white one. The caller frees the raster.
  int color = atox(text.c_str()) & 0xFFFFFF;
  rasterDef *r = newRaster(52, 22, color);
  int sum = (color >> 16 & 255) + (color >> 8 & 255) + (color & 255);
  int frame = sum < 382 ? 0xFFFFFF : 0;
  for (int x = 0; x < r->width; x++) r->pixels[x] = r->pixels[(r->height - 1) * r->width + x] = frame;
  for (int y = 0; y < r->height; y++) r->pixels[y * r->width] = r->pixels[y * r->width + r->width - 1] = frame;
  return r;
}

static void place(grObjDef *o, int type, int x, int y, int width, int height) {
  placeObject(o, &iconWindow, type, x, y, width, height);
}

// Two columns of equal width share the window. At 310 x 200, a is 147 and c is 157: the groups
// span 5 to 152 and 157 to 304, are 90 high and end at 160, ten above the buttons. Also the
// window's resize function.
void iconRcWinResize(int width, int height) {
  int a = (width - 15) / 2, c = a + 10;
  place(&picker, grUser, 25, 13, 34, 34);
  place(&loadButton, grButton, 80, 5, 130, 20);
  place(&transpButton, grButton, 80, 30, 130, 20);
  place(&resourceGroup, grGroup, 5, 70, a, height - 110);
  place(&nameLabel, grPrompt, 10, 92, 48, 14);
  place(&nameInput, grInput, 60, 90, a - 60, 20);
  place(&valueLabel, grPrompt, 10, 122, 48, 14);
  place(&fileInput, grInput, 60, 120, a - 60, 20);
  place(&transpGroup, grGroup, c, 70, a, height - 110);
  place(&swatch, grImage, c + 5, 80, 52, 22);
  place(&transpLabel, grPrompt, c + 5, 110, 48, 14);
  place(&transpInput, grInput, c + 55, 108, a - 60, 20);
  place(&okButton, grButton, 5, height - 30, 70, 20);
  place(&cancelButton, grButton, 90, height - 30, 70, 20);
}

// Empties every record, so nothing of an earlier opening remains. Placement comes last, since
// resetting a record afterwards would wipe its position.
void iconRcWinInit(void) {
  picker = grUserDef();
  picker.drawFn = drawPicker;
  picker.eventFn = pickerEvent;
  buttonDef *buttons[] = {&loadButton, &transpButton, &okButton, &cancelButton};
  const char *texts[] = {"Load ...", "Set Transp. Color", "Ok", "Cancel"};
  grCallbackFn callbacks[] = {loadIcon, pickTransparent, closeIconWindow, closeIconWindow};
  // The three arrays run in parallel: a button's text and callback share its index.
  for (int i = 0; i < 4; i++) {
    *buttons[i] = buttonDef();
    buttons[i]->text = texts[i];
    buttons[i]->callback = callbacks[i];
  }
  resourceGroup = groupDef();
  resourceGroup.title = "Resource";
  transpGroup = groupDef();
  transpGroup.title = "Transparent Color";
  nameLabel = promptDef();
  nameLabel.text = "Name :";
  valueLabel = promptDef();
  valueLabel.text = "Value :";
  transpLabel = promptDef();
  transpLabel.text = "value :";
  for (inputDef *input : {&nameInput, &fileInput, &transpInput}) {
    *input = inputDef();
    input->enterCallback = emptyCallback;
  }
  swatch = imageDef();
  iconRcWinResize(WIN_WIDTH, WIN_HEIGHT);
}

/* "Ok": the loaded picture into the settings folder, then the file name
   and the colour into the table, then the settings file rewritten. */
static int applyChanges(void) {
  std::string folder = settingsFolder();
  // The picture goes first: if it cannot be written, the table still names the former file.
  if (edited.loaded) {
    std::string target = folder + edited.fileName;
    if (!saveRaster(edited.icon, target.c_str())) {
      std::string text = "Unable to write the icon " + target + ".";
      modelerWarning("Trelliant, Edit Icon", text.c_str(), "Ok", NULL, NULL);
      return 0;
    }
  }
  if (!edit3dResource) edit3dResource = newResourceTable(64);
  resourceDef *image = resourceTableGetElem(edit3dResource, edited.name.c_str());
  // A resource not yet in the table starts with the loaded picture, or a black one. Both rasters
  // are freed later by this code, so the resource must not depend on them.
  if (!image) {
    rasterDef *black = newRaster(ICON_SIZE, ICON_SIZE, 0);
    image = newRasterResource(edited.name.c_str(), edited.loaded ? edited.icon : black);
    freeRaster(black);
    if (!image) return 0;
    resourceTableAddElem(edit3dResource, image);
  }
  // An empty file name leaves the resource's text alone. The text is a block the resource owns,
  // hence freed before it is replaced.
  if (!edited.fileName.empty() && (!image->text || edited.fileName != image->text)) {
    if (image->text) gFree(image->text);
    image->text = gStrdup(edited.fileName.c_str());
  }
  // For "SaveBmp" the colour is kept as the string resource "SaveBmpTransp".
  std::string transpName = edited.name + "Transp";
  resourceDef *transp = resourceTableGetElem(edit3dResource, transpName.c_str());
  if (!transp) {
    transp = newStringResource(transpName.c_str(), edited.transp.c_str());
    if (transp) resourceTableAddElem(edit3dResource, transp);
  } else if (!transp->text || edited.transp != transp->text) {
    if (transp->text) gFree(transp->text);
    transp->text = gStrdup(edited.transp.c_str());
  }
  // Without a settings file the change lives in the table only, and that counts as success.
  if (!edit3d.rcFile || !edit3d.rcFile[0]) return 1;
  if (updateResourceTable(edit3d.rcFile, edit3dResource)) return 1;
  std::string text = std::string("Unable to write the settings file ") + edit3d.rcFile + ".";
  modelerWarning("Trelliant, Edit Icon", text.c_str(), "Ok", NULL, NULL);
  return 0;
}

int iconRcWinOpen(const char *resourceName) {
  if (!resourceName || !resourceName[0]) return 0;
  // Must precede the showText calls, as it empties the input fields they fill.
  iconRcWinInit();
  edited = iconEditDef();
  edited.name = resourceName;
  const resourceDef *image = edit3dResource ? resourceTableGetElem(edit3dResource, resourceName) : NULL;
  std::string folder = settingsFolder();
  if (image && image->text) {
    edited.fileName = image->text;
    // If no picture is loaded, the picker shows plain grey and ignores presses.
    if (!folder.empty()) edited.icon = loadRaster((folder + image->text).c_str());
  }
  std::string transpName = edited.name + "Transp";
  const resourceDef *transp = edit3dResource ? resourceTableGetElem(edit3dResource, transpName.c_str()) : NULL;
  edited.transp = transp && transp->text ? transp->text : "0xcccccc";
  showText(&nameInput, edited.name);
  showText(&fileInput, edited.fileName);
  showText(&transpInput, edited.transp);
  swatchRaster = newSwatch(edited.transp);
  swatch.raster = swatchRaster;

  grObjDef *objects[] = {&resourceGroup, &transpGroup, &picker, &loadButton,  &transpButton, &nameLabel, &nameInput,
                         &valueLabel,    &fileInput,   &swatch, &transpLabel, &transpInput,  &okButton,  &cancelButton};
  for (grObjDef *o : objects) addObject(&iconWindow, o);
  iconWindow.keyFn = NULL;
  iconWindow.resizeFn = iconRcWinResize;
  iconWindow.closeFn = NULL;
  // The loop runs only if the window opened.
  if (addWindow(&iconWindow, CENTERED, CENTERED, "Trelliant, Edit Icon", WIN_WIDTH, WIN_HEIGHT)) mainBlockLoop();
  cleanWindow(&iconWindow);
  freeRaster(swatchRaster);
  swatchRaster = swatch.raster = NULL;
  // Applied before the icon is freed, because the picture is written from edited.icon. The final
  // reset leaves no pointer to the freed raster.
  int applied = edited.accepted ? applyChanges() : 0;
  if (edited.icon) freeRaster(edited.icon);
  edited = iconEditDef();
  return applied;
}
