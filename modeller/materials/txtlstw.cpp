/* The "Texture List" window: the scene's textures, one shown at a mip-map level. */
#include "txtlstw.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dmatw.h"
#include "edit3d.h"
#include "grbutton.h"
#include "grinput.h"
#include "grlist.h"
#include "grradio.h"
#include "grstatic.h"
#include "imgedit.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "zoom.h"

/* Records draw only inside a window on screen. */
static void drawIfOpen(grObjDef *object) {
  if (object && object->owner && object->owner->isOpen) objDraw(object);
}

#define LIST_GREY 172
#define SIZE_TEXT 64

/* The texture view's data. */
typedef struct {
  // Borrowed from the texture element that owns it, so it is never freed through here. refresh
  // replaces it whenever the selection or the list may have changed.
  midmapDef *map; /* none with an empty list */
  int level;
  int image; /* the shown level on screen; 0 none */
} textureListViewDef;

// The window, its controls and the working state in one static record. Its controls are linked
// into the window by address in textureListWinOpen, so a single instance serves one window at a
// time.
typedef struct {
  grWindowDef window;
  groupDef frame;
  grUserDef view;
  promptDef sizeLabel, shownLabel, scaleLabel, levelLabel, listLabel;
  inputDef size, shown, scale;
  radioDef generated;
  intInputDef level;
  selectDef list;
  buttonDef ok, cancel, add, del, dup, edit, create, save, name, reload, clean;
  textureListViewDef *data;
  // Backing array of the list control's items. The array is allocated here, but the strings in it
  // belong to the texture elements.
  const char **names;
  // Last known position in the list. It outlives the control's own selection, which
  // textureListWinRelease frees.
  int selected;
  int result;
  // Set from textureListWinPrepare until textureListWinRelease. While it is set, data is allocated
  // and refresh may run.
  int prepared;
} textureListWinDef;

static textureListWinDef listWin;

/* --- the list's selection --- */

static void setSelected(int position) {
  // The control keeps its selection in one of two forms. Once nbSelected is above zero, selected
  // is an array and its first entry is written; before that, the pointer itself carries the
  // starting position through SELECT_INITIAL and must not be dereferenced or freed.
  selectDef *l = &listWin.list;
  listWin.selected = position;
  if (l->nbSelected > 0)
    l->selected[0] = position;
  else
    l->selected = SELECT_INITIAL(position);
}

static int currentSelected(void) {
  selectDef *l = &listWin.list;
  // The control's array wins over the remembered position, because a click in the list changes
  // only the array. With no array yet, the position given to setSelected still holds.
  if (l->nbSelected > 0) listWin.selected = l->selected[0];
  return listWin.selected;
}

static textureElemDef *selectedElem(void) {
  int position = currentSelected();
  return position >= 0 ? (textureElemDef *)getNthElem(&edit3d.textures, position) : NULL;
}

static void refresh(void);

int textureListWinSelected(void) { return currentSelected(); }
void textureListWinSelect(int position) {
  // The position is stored even when nothing is prepared, but refresh writes through data and so
  // has to wait for a prepared window.
  setSelected(position);
  if (listWin.prepared) refresh();
}
int textureListWinLevel(void) { return listWin.data ? listWin.data->level : 0; }
const midmapDef *textureListWinShown(void) { return listWin.data ? listWin.data->map : NULL; }
int textureListWinLevelField(int *max) {
  if (max) *max = listWin.level.max;
  return listWin.level.value;
}
int textureListWinGenerated(void) { return listWin.generated.checked; }

const char *textureListWinText(int which) {
  // 0 is the full size, 1 the shown size and 2 the scale; other values give an empty string. The
  // pointer leads into the live field, so the next refresh changes the text under it.
  const inputDef *texts[] = {&listWin.size, &listWin.shown, &listWin.scale};
  return which >= 0 && which < 3 ? texts[which]->text : "";
}

/* --- refresh --- */

int textureListViewLevel(const midmapDef *map, int wanted, int width, int height) {
  if (!map || map->nbLevels <= 0) return 0;
  // The wanted level is clamped to the chain first, then raised until both sides fit. It is never
  // lowered to fill a larger view, and the last level is accepted even if it is still too big.
  // Example: a 1024 x 512 chain of 11 levels, wanted 0, in 309 x 369: level 0 is 1024 wide, level
  // 1 is 512, level 2 is 256 x 128 and fits, so the result is 2.
  int last = map->nbLevels - 1, level = wanted < 0 ? 0 : wanted > last ? last : wanted;
  while (level < last && ((map->width >> level) > width || (map->height >> level) > height)) level++;
  return level;
}

// Must run after each add, removal or rename and before the list is drawn again, since the old
// array may hold pointers to names that have been freed.
static void rebuildNames(void) {
  textureListWinDef *w = &listWin;
  gFree(w->names);
  int n = nbElem(edit3d.textures), i = 0;
  // One slot more than there are elements, for the NULL that ends the array. An empty list
  // therefore still gets a valid array holding just that NULL.
  w->names = (const char **)gMallocArray((n + 1), sizeof(char *));
  for (listDef *node = edit3d.textures; node; node = node->next) {
    const textureElemDef *elem = (const textureElemDef *)node->element;
    w->names[i++] = elem->name ? elem->name : "";
  }
  w->names[i] = NULL;
  w->list.items = w->names;
}

// The cached image matches one chain at one level, so it goes before either changes. Setting the
// handle to 0 makes viewDraw build a new one and keeps a second call from freeing it twice.
static void dropImage(void) {
  if (listWin.data && listWin.data->image) freeImage(listWin.data->image);
  if (listWin.data) listWin.data->image = 0;
}

// Brings all controls in line with the selected element and the level field. It needs
// listWin.data, so it may run only between prepare and release. The names come first because the
// drawing at the end reads them, and the old image is dropped before map and level are replaced.
static void refresh(void) {
  textureListWinDef *w = &listWin;
  rebuildNames();
  textureElemDef *elem = selectedElem();
  dropImage();
  if (elem && elem->midmap) {
    midmapDef *map = elem->midmap;
    // The 6 pixels are the 3-pixel border that viewDraw leaves on each side, so the level is
    // fitted to the area the image is really centred in.
    int level = textureListViewLevel(map, w->level.value, w->view.width - 6, w->view.height - 6);
    w->data->map = map;
    w->data->level = level;
    // The fitted level is written back to the field, so a typed 0 on a texture too large for the
    // view turns into the level actually shown. That value is also the wanted level of the next
    // refresh.
    w->level.value = map->nbLevels < 2 ? 0 : level;
    w->level.max = map->nbLevels - 1;
    w->level.reformat = 1;
    snprintf(w->level.text, GR_NUMINPUT_SIZE, "%d", w->level.value);
    w->generated.checked = elem->generated;
    // Each level halves both sides, so level 2 gives b = 4: a 1024 x 512 texture reads "256 x 128"
    // and "1 / 4".
    int b = 1 << level;
    snprintf(w->shown.text, GR_INPUT_SIZE, "%d x %d", map->width / b, map->height / b);
    snprintf(w->size.text, GR_INPUT_SIZE, "%d x %d", map->width, map->height);
    snprintf(w->scale.text, GR_INPUT_SIZE, "1 / %d", b);
  } else {
    w->data->map = NULL;
    w->data->level = 0;
    w->size.text[0] = w->shown.text[0] = w->scale.text[0] = 0;
  }
  grObjDef *shown[] = {&w->view, &w->size, &w->shown, &w->scale, &w->level, &w->list, &w->generated};
  // Nothing is drawn while the window is closed, which lets textureListWinPrepare run the same
  // refresh before the window is put on screen.
  for (grObjDef *object : shown) drawIfOpen(object);
}

/* After a change of the list: the first element, at its own level. */
static void refreshFromTop(void) {
  listWin.level.value = 0;
  setSelected(0);
  refresh();
}

static int refreshCallback(grObjDef *) {
  refresh();
  return 1;
}

/* --- drawing --- */

static int drawBegin(grObjDef *object) { return object->owner && object->owner->isOpen && grDrawBegin(object); }

// Builds a new image handle that the caller must free, or returns 0 when the chain has no table
// for its type. The level must already be within the chain, as it is not checked here.
static int levelImage(const midmapDef *map, int level) {
  switch (map->type) {
    case MIDMAP_CANVAS: return map->canvases ? canvasToImage(map->canvases[level]) : 0;
    case MIDMAP_HIGHCOLOR: {
      // High-colour levels, like mono ones below, have to be turned into a plain raster first.
      // That raster is temporary and is freed as soon as the image has been made from it.
      rasterDef *r = map->highColorCanvases ? highColorCvsToRaster(map->highColorCanvases[level]) : NULL;
      int image = r ? rasterToImage(r) : 0;
      freeRaster(r);
      return image;
    }
    case MIDMAP_RASTER: return map->rasters ? rasterToImage(map->rasters[level]) : 0;
    case MIDMAP_MONO: {
      rasterDef *r = map->monoRasters ? monoRasterToRaster(map->monoRasters[level]) : NULL;
      int image = r ? rasterToImage(r) : 0;
      freeRaster(r);
      return image;
    }
  }
  return 0;
}

static void viewDraw(grObjDef *object) {
  textureListViewDef *d = (textureListViewDef *)((grUserDef *)object)->data;
  if (!d || !drawBegin(object)) return;
  int ix = object->x + 3, iy = object->y + 3, iw = object->width - 6, ih = object->height - 6;
  setColor(LIST_GREY);
  putRectangle(object->x, object->y, object->x + object->width - 1, object->y + object->height - 1);
  drawDownBox(object->x, object->y, object->width, object->height);
  if (!d->map) {
    setColor(0);
    putRectangle(ix + (iw - 256) / 2, iy + (ih - 256) / 2, ix + (iw - 256) / 2 + 255, iy + (ih - 256) / 2 + 255);
  } else {
    int level = d->level < 0 || d->level >= d->map->nbLevels ? 0 : d->level;
    // The image is made on the first draw and kept for later ones until dropImage. If making it
    // failed, the handle stays 0 and the next draw tries again.
    if (!d->image) d->image = levelImage(d->map, level);
    int width = 0, height = 0;
    imageSize(d->image, &width, &height);
    // Centred inside the border: a 256 x 128 image in a 309 x 369 area starts 26 pixels from its
    // left and 120 from its top.
    if (d->image) putImage(d->image, ix + (iw - width) / 2, iy + (ih - height) / 2);
  }
  grDrawEnd(object);
}

/* --- actions --- */

static void addFront(textureElemDef *elem) {
  if (!elem) return;
  addElem(&edit3d.textures, elem);
  refreshFromTop();
}

int textureListWinAddCallback(grObjDef *) {
  char *path = materialDialogs.selectImage("*.jpg");
  if (!path || !*path) return 1;
  rasterDef *raster = loadRaster(path);
  if (!raster) return 1;
  addFront(newTextureElem(fileWithoutPath(path), raster));
  return 1;
}

int textureListWinNewCallback(grObjDef *) {
  askStringEntryDef entries[3] = {{"name :", "texture"}, {"width :", "256"}, {"height :", "256"}};
  materialDialogs.askMultipleStrings("New Texture", 3, entries);
  char *end;
  long width = strtol(entries[1].answer, &end, 10);
  // strtol leaves end at the start when it finds no number, so an empty or non-numeric answer
  // cancels the creation. Text after the digits is ignored: "256px" counts as 256.
  if (end == entries[1].answer) return 1;
  long height = strtol(entries[2].answer, &end, 10);
  if (end == entries[2].answer || width <= 0 || height <= 0) return 1;
  /* A size no raster can be made at is refused before anything is made. */
  if (width > IMGEDIT_MAX_PIXELS / height) {
    modelerWarning("New Texture", "The texture is too large.", "Ok", NULL, NULL);
    return 1;
  }
  rasterDef *raster = newRaster((int)width, (int)height, 0);
  if (!raster) return 1;
  addFront(newTextureElem(entries[0].answer, raster));
  return 1;
}

int textureListWinDupCallback(grObjDef *) {
  textureElemDef *elem = selectedElem();
  if (!elem || !elem->raster) return 1;
  // The copy gets its own raster because Edit and Reload free an element's raster when they
  // replace it; a shared one would be lost to the other element. It also gets the same name, so
  // one of the two must be renamed before the window can be closed.
  addFront(newTextureElem(elem->name, dupRaster(elem->raster)));
  return 1;
}

int textureListWinNameCallback(grObjDef *) {
  textureElemDef *elem = selectedElem();
  if (!elem) return 1;
  char *answer = materialDialogs.askString("Texture Name", "Name:", elem->name ? elem->name : "");
  if (answer && *answer) {
    // Copied before the old name is freed, so an answer that points into the old name is still
    // readable here.
    char *name = gStrdup(answer);
    if (elem->name) gFree(elem->name);
    elem->name = name;
  }
  // The list control still points at the freed name until this rebuilds its items.
  refreshFromTop();
  return 1;
}

int textureListWinReloadCallback(grObjDef *) {
  textureElemDef *elem = selectedElem();
  if (!elem || !elem->raster) return 1;
  char *path = materialDialogs.selectImage("*.jpg");
  if (!path || !*path) return 1;
  rasterDef *raster = loadRaster(path);
  if (!raster) return 1;
  if (raster->width != elem->raster->width || raster->height != elem->raster->height) {
    int answer = modelerWarning("Reload Texture",
                                "The picked texture don't have the same size than the selected texture. Do you "
                                "want to resize it ?",
                                "Resize", "Cancel", NULL);
    // Only the first button resizes. The picked raster is freed in either case, and without a
    // resized one the element keeps its old raster. A reload therefore never changes the size of a
    // texture, whether or not an object uses it.
    rasterDef *resized = answer == 1 ? zoomRaster(raster, elem->raster->width, elem->raster->height) : NULL;
    freeRaster(raster);
    if (!resized) return 1;
    raster = resized;
  }
  freeRaster(elem->raster);
  elem->raster = raster;
  textureElemRecompute(elem);
  refreshFromTop();
  return 1;
}

int textureListWinEditCallback(grObjDef *) {
  textureElemDef *elem = selectedElem();
  if (!elem || !elem->raster || !materialDialogs.imageEditor) return 1;
  rasterDef *edited = materialDialogs.imageEditor(elem->raster);
  if (!edited) return 1;
  int sameSize = edited->width == elem->raster->width && edited->height == elem->raster->height;
  // An edit at the same size is accepted for any element, but a new size is dropped when the
  // element is in use.
  if (!sameSize && edit3dTextureElemUsed(elem)) {
    freeRaster(edited);
    return 1;
  }
  // The editor has to return a raster separate from the one it was given, since the old one is
  // freed before the new one is stored. Recomputing comes after the swap so that it works from the
  // new pixels.
  freeRaster(elem->raster);
  elem->raster = edited;
  textureElemRecompute(elem);
  // Unlike the other changes, an edit leaves the order and the names alone, so the selection and
  // the level are kept.
  refresh();
  return 1;
}

int textureListWinSaveCallback(grObjDef *) {
  textureElemDef *elem = selectedElem();
  if (!elem || !elem->raster) return 1;
  char *path = materialDialogs.selectFile("*.tga", 1);
  if (!path || !*path) return 1;
  /* A write that fails is said, so that nobody counts on a file that is
     not there. */
  if (!saveRaster(elem->raster, path))
    modelerWarning("Texture List", "The texture could not be saved.", "Ok", NULL, NULL);
  return 1;
}

/* The first object whose mesh's table holds the chain; null when none. */
static editObj3dDef *objectHolding(const midmapDef *map) {
  for (listDef *node = edit3d.objects; node; node = node->next) {
    editObj3dDef *obj = (editObj3dDef *)node->element;
    for (int i = 0; i < obj->mesh.nbTextures; i++)
      if (obj->mesh.textures[i] == map) return obj;
  }
  return NULL;
}

int textureListWinDelCallback(grObjDef *) {
  textureElemDef *elem = selectedElem();
  if (!elem) return 1;
  // The test looks at the objects' texture tables, not at their faces, so an entry that no face
  // uses still blocks the removal.
  editObj3dDef *holder = objectHolding(elem->midmap);
  if (holder) {
    char text[1024];
    strFormatBounded(text, sizeof text, "The texture '%s' is used by the object '%s'.\n%s",
                     elem->name ? elem->name : "", holder->csg3d.name ? holder->csg3d.name : "",
                     "The texture can't be removed.");
    modelerWarning("Textures", text, "Ok", NULL, NULL);
    return 1;
  }
  dropImage();
  delElem(&edit3d.textures, elem);
  freeTextureElem(elem);
  // Has to follow the free directly: data->map still points at the removed element's chain until
  // this replaces it.
  refreshFromTop();
  return 1;
}

/* An element whose chain a mesh's table still holds stays, even when no
   face uses that entry: freeing it would leave the table pointing at freed
   memory. */
int textureListRemoveUnheld(void) {
  int removed = 0;
  for (listDef *node = edit3d.textures; node; node = node->next) {
    textureElemDef *elem = (textureElemDef *)node->element;
    elem->inUse = objectHolding(elem->midmap) != NULL;
  }
  listDef *node = edit3d.textures;
  while (node) {
    textureElemDef *elem = (textureElemDef *)node->element;
    // Advanced before delElem, which takes the current node out of the list.
    node = node->next;
    if (elem->inUse) continue;
    delElem(&edit3d.textures, elem);
    freeTextureElem(elem);
    removed++;
  }
  return removed;
}

int textureListWinCleanCallback(grObjDef *) {
  dropImage();
  textureListRemoveUnheld();
  refreshFromTop();
  return 1;
}

// Compares each pair once and returns the first name found twice, or NULL. For "wood", "brick",
// "wood" it returns "wood". Case counts, elements without a name are skipped, and two empty names
// are equal. The string still belongs to its element.
const char *textureListEqualName(void) {
  for (listDef *a = edit3d.textures; a; a = a->next)
    for (listDef *b = a->next; b; b = b->next) {
      const char *na = ((textureElemDef *)a->element)->name, *nb = ((textureElemDef *)b->element)->name;
      if (na && nb && !strcmp(na, nb)) return na;
    }
  return NULL;
}

// Shared by Ok and Cancel, so both refuse to close while two textures have the same name. It
// returns 1 when the window stays and 0 when it closes; the result is what textureListWinOpen
// reads afterwards.
static int closeWith(int result) {
  const char *twin = textureListEqualName();
  if (twin) {
    char text[1024];
    strFormatBounded(text, sizeof text, "Two textures have the same name %s.Please, Change one of the name.", twin);
    modelerWarning("Trelliant Texture", text, "Ok", NULL, NULL);
    return 1;
  }
  listWin.result = result;
  if (listWin.window.isOpen) rmWindow(listWin.window.id);
  return 0;
}

int textureListWinOkCallback(grObjDef *) { return closeWith(1); }
// Cancel affects only what textureListWinOpen returns. The other buttons work directly on the
// scene's list, so additions, removals and edits already made stay.
int textureListWinCancelCallback(grObjDef *) { return closeWith(0); }

/* --- the window --- */

static void fillButton(buttonDef *b, const char *text, grCallbackFn fn) {
  *b = buttonDef();
  // The zero position is provisional, here and in the other fill functions: layout places the
  // controls later. It goes through setBox, so a size given here is overwritten too.
  placeObject(b, &listWin.window, grButton, 0, 0, 70, 20);
  b->text = text;
  b->callback = fn;
}

static void fillPrompt(promptDef *p, const char *text) {
  *p = promptDef();
  placeObject(p, &listWin.window, grPrompt, 0, 0, 20, 14);
  p->text = text;
}

static void fillText(inputDef *input) {
  *input = inputDef();
  placeObject(input, &listWin.window, grInput, 0, 0, 120, 20);
  // Read-only, as the text is written by refresh alone.
  input->editable = 0;
  input->enterCallback = emptyCallback;
}

static void setBox(grObjDef *o, int x, int y, int w, int h) { o->x = x, o->y = y, o->width = w, o->height = h; }

/* Positions from the window's size; ends with a refresh. */
static void layout(int W, int H) {
  textureListWinDef *w = &listWin;
  setBox(&w->frame, 5, 10, W - 215, H - 50);
  // At the opening size of 550 x 540 the view is 315 x 375, which leaves 309 x 369 for the image.
  // The right-hand 205 pixels are kept for the list and its buttons.
  setBox(&w->view, 15, 20, W - 235, H - 165);
  setBox(&w->sizeLabel, 15, H - 140, 20, 14);
  setBox(&w->size, 15, H - 125, 120, 20);
  setBox(&w->shownLabel, 155, H - 140, 20, 14);
  setBox(&w->shown, 155, H - 125, 120, 20);
  setBox(&w->scaleLabel, 15, H - 93, 20, 14);
  setBox(&w->scale, 65, H - 95, 100, 20);
  setBox(&w->generated, 185, H - 95, 150, 20);
  setBox(&w->levelLabel, 15, H - 63, 20, 14);
  setBox(&w->level, 125, H - 65, 100, 20);
  setBox(&w->ok, 20, H - 30, 70, 20);
  setBox(&w->cancel, 110, H - 30, 70, 20);
  setBox(&w->listLabel, W - 205, 10, 20, 14);
  setBox(&w->list, W - 205, 35, 200, H - 195);
  setBox(&w->add, W - 185, H - 150, 70, 20);
  setBox(&w->del, W - 95, H - 150, 70, 20);
  setBox(&w->dup, W - 185, H - 120, 70, 20);
  setBox(&w->edit, W - 95, H - 120, 70, 20);
  setBox(&w->create, W - 185, H - 90, 70, 20);
  setBox(&w->save, W - 95, H - 90, 70, 20);
  setBox(&w->name, W - 185, H - 60, 70, 20);
  setBox(&w->reload, W - 95, H - 60, 70, 20);
  setBox(&w->clean, W - 165, H - 30, 120, 20);
  // Also needed on each resize, because the level depends on the view's size. Shrinking the window
  // can raise the level; enlarging it does not bring it back down, since the raised level is now
  // the wanted one.
  refresh();
}

static void fillWindow(void) {
  textureListWinDef *w = &listWin;
  w->frame = groupDef();
  placeObject(&w->frame, &w->window, grGroup, 0, 0, 1, 1);
  w->frame.title = "Texture view";
  w->view = grUserDef();
  placeObject(&w->view, &w->window, grUser, 0, 0, 1, 1);
  w->view.drawFn = viewDraw;
  w->view.eventFn = emptyEvent;
  fillPrompt(&w->sizeLabel, "Size (w x h) :");
  fillPrompt(&w->shownLabel, "Disp. Size (w x h) :");
  fillPrompt(&w->scaleLabel, "Scale :");
  fillPrompt(&w->levelLabel, "Midmap Level :");
  fillPrompt(&w->listLabel, "Texture List :");
  fillText(&w->size);
  fillText(&w->shown);
  fillText(&w->scale);
  w->generated = radioDef();
  placeObject(&w->generated, &w->window, grRadio, 0, 0, 150, 20);
  w->generated.text = "Generated Texture";
  w->generated.readOnly = 1;
  w->generated.callback = emptyCallback;
  w->level = intInputDef();
  placeObject(&w->level, &w->window, grIntInput, 0, 0, 100, 20);
  // Bounds typed levels; refresh sets the upper bound to the last level of the selected chain.
  w->level.flags = GR_INPUT_MIN | GR_INPUT_MAX;
  w->level.editable = 1;
  w->level.callback = refreshCallback;
  w->list = selectDef();
  placeObject(&w->list, &w->window, grSelect, 0, 0, 200, 100);
  w->list.callback = refreshCallback;
  fillButton(&w->ok, "Ok", textureListWinOkCallback);
  fillButton(&w->cancel, "Cancel", textureListWinCancelCallback);
  fillButton(&w->add, "Add", textureListWinAddCallback);
  fillButton(&w->del, "Del", textureListWinDelCallback);
  fillButton(&w->dup, "Dup", textureListWinDupCallback);
  fillButton(&w->edit, "Edit", textureListWinEditCallback);
  fillButton(&w->create, "New", textureListWinNewCallback);
  fillButton(&w->save, "Save ...", textureListWinSaveCallback);
  fillButton(&w->name, "Name", textureListWinNameCallback);
  fillButton(&w->reload, "Reload", textureListWinReloadCallback);
  fillButton(&w->clean, "Remove unused", textureListWinCleanCallback);
  w->clean.width = 120;
}

void textureListWinPrepare(midmapDef *preselect, int width, int height) {
  textureListWinDef *w = &listWin;
  // Frees what an earlier preparation left before fillWindow resets the list record, which would
  // otherwise lose the pointer to its selection array.
  textureListWinRelease();
  fillWindow();
  w->data = (textureListViewDef *)gMalloc((int)sizeof(textureListViewDef));
  memset(w->data, 0, sizeof *w->data);
  // Set after fillWindow, which resets the view record, and before layout, whose refresh writes
  // through data.
  w->view.data = w->data;
  // Stays 0, the first texture, when there is no preselected chain or no element holds it.
  int position = 0, i = 0;
  if (preselect)
    for (listDef *node = edit3d.textures; node; node = node->next, i++)
      if (((textureElemDef *)node->element)->midmap == preselect) {
        position = i;
        break;
      }
  w->result = 0;
  setSelected(position);
  w->prepared = 1;
  layout(width, height);
}

void textureListWinRelease(void) {
  textureListWinDef *w = &listWin;
  if (!w->prepared) return;
  dropImage();
  gFree(w->data);
  w->data = NULL;
  w->view.data = NULL;
  gFree(w->names);
  w->names = NULL;
  // Only an array may be freed. With nbSelected at 0 the pointer is the encoded starting position
  // from setSelected, not allocated memory.
  if (w->list.nbSelected > 0) gFree(w->list.selected);
  w->list.selected = NULL;
  w->list.nbSelected = 0;
  w->prepared = 0;
}

// Runs the window until it closes and returns the chosen chain, still owned by its element. NULL
// means it was already open, could not be opened, was cancelled, or had no element selected.
midmapDef *textureListWinOpen(midmapDef *preselect) {
  textureListWinDef *w = &listWin;
  if (w->window.isOpen) return NULL;
  textureListWinPrepare(preselect, 550, 540);
  grObjDef *records[] = {&w->frame,      &w->view,   &w->sizeLabel, &w->size,       &w->shownLabel, &w->shown,
                         &w->scaleLabel, &w->scale,  &w->generated, &w->levelLabel, &w->level,      &w->listLabel,
                         &w->list,       &w->ok,     &w->cancel,    &w->add,        &w->del,        &w->dup,
                         &w->edit,       &w->create, &w->save,      &w->name,       &w->reload,     &w->clean};
  for (grObjDef *record : records) addObject(&w->window, record);
  w->window.keyFn = NULL;
  // layout receives the new width and height, so a resize repositions the controls and refits the
  // level.
  w->window.resizeFn = layout;
  w->window.closeFn = NULL;
  w->window.fixedSize = 0;
  if (addWindow(&w->window, CENTERED, CENTERED, "Texture List", 550, 540)) mainBlockLoop();
  cleanWindow(&w->window);
  // Read before the release, which frees the control's selection. The element itself belongs to
  // the scene's list and remains valid afterwards. If the window never opened, result is still the
  // 0 set by textureListWinPrepare.
  textureElemDef *elem = w->result == 1 ? selectedElem() : NULL;
  textureListWinRelease();
  return elem ? elem->midmap : NULL;
}
