/* The file selector: filter rules, folder listing and order, its widgets, layout and answer. */
#include "gr_files.h"

#include <stdlib.h>
#include <string.h>

#include "grbutton.h"
#include "grinput.h"
#include "grlist.h"
#include "grstatic.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"

#define PREVIEW_SIZE 100

/* The selector's one record: its widgets, its window and its listing. */
static struct {
  grWindowDef window;
  buttonDef ok, cancel;
  inputDef name, dir, filter;
  promptDef namePrompt, dirPrompt, dirsPrompt, filesPrompt, filterPrompt;
  selectDef dirs, files;
  groupDef group;
  imageDef image;
  /* The listing as getDirContent made it: the name arrays, and the blocks
     of names their first pointers started (the arrays get sorted). */
  char **dirNames, **fileNames;
  char *dirBlock, *fileBlock;
  const char **accepted; /* the files the filter let through, or null */
  int lastDirIndex;      /* folder entry of the previous folder-list callback */
  int filtering;
  filePreviewFunc preview;
  rasterDef *previewRaster;
  int busy;
} gr_files;

static int itemCount(const char *const *items) {
  int n = 0;
  if (items)
    while (items[n]) n++;
  return n;
}

static int selectedIndex(const selectDef *list) { return list->nbSelected > 0 ? list->selected[0] : -1; }

static void drawIfOpen(grObjDef *object) {
  if (gr_files.window.isOpen) objDraw(object);
}

/* ---- Filter and folder order ---- */

int filterMatch(const char *filter, const char *name) {
  char p[GR_FILES_PATH_SIZE], n[GR_FILES_PATH_SIZE];
  strCopyBounded(p, filter, sizeof p);
  strCopyBounded(n, name, sizeof n);
  strToLower(p);
  strToLower(n);
  size_t pl = strlen(p), nl = strlen(n);
  if (strcmp(p, "*") == 0) return 1;
  if (pl >= 2 && p[0] == '*' && p[pl - 1] == '*') {
    p[pl - 1] = '\0';
    return strstr(n, p + 1) != NULL;
  }
  if (pl >= 1 && p[0] == '*') return nl >= pl - 1 && strcmp(n + nl - (pl - 1), p + 1) == 0;
  if (pl >= 1 && p[pl - 1] == '*') return strncmp(n, p, pl - 1) == 0;
  return strcmp(p, fileSuffix(n)) == 0;
}

int filterFile(const char *name) { return filterMatch(gr_files.filter.text, name); }

int folderCmp(const void *a, const void *b) {
  const char *s = *(const char *const *)a, *t = *(const char *const *)b;
  int sDrive = s[0] && s[1] == ':', tDrive = t[0] && t[1] == ':';
  if (sDrive != tDrive) return sDrive ? 1 : -1;
  if (sDrive) {
    unsigned char c = (unsigned char)s[0], d = (unsigned char)t[0];
    return c < d ? -1 : c > d ? 1 : 0;
  }
  return selectCmp(a, b);
}

/* ---- Listing ---- */

static void freeListing(void) {
  if (gr_files.dirNames) {
    if (gr_files.dirBlock) gFree(gr_files.dirBlock);
    gFree(gr_files.dirNames);
  }
  if (gr_files.fileNames) {
    if (gr_files.fileBlock) gFree(gr_files.fileBlock);
    gFree(gr_files.fileNames);
  }
  if (gr_files.accepted) gFree(gr_files.accepted);
  gr_files.dirNames = gr_files.fileNames = NULL;
  gr_files.dirBlock = gr_files.fileBlock = NULL;
  gr_files.accepted = NULL;
  gr_files.dirs.items = gr_files.files.items = NULL;
}

/* The listing's files that the filter accepts, in listing order. */
static const char **acceptedFiles(char **names) {
  int n = itemCount(names), kept = 0;
  const char **accepted = (const char **)gMallocArray((n + 1), sizeof(char *));
  for (int i = 0; i < n; i++)
    if (filterFile(names[i])) accepted[kept++] = names[i];
  accepted[kept] = NULL;
  return accepted;
}

static void setNameField(const char *text) {
  strCopyBounded(gr_files.name.text, text, GR_INPUT_SIZE);
  gr_files.name.cursor = 0;
  gr_files.name.scroll = 0;
}

static void previewName(void) {
  if (!gr_files.preview) return;
  gr_files.preview(gr_files.name.text, gr_files.previewRaster);
  drawIfOpen(&gr_files.image);
}

/* The file list's callback: proposes the chosen name; choosing the name
   already in the field accepts it. */
static int fileChosen(grObjDef *) {
  const char **items = gr_files.files.items;
  int n = itemCount(items), s = selectedIndex(&gr_files.files);
  if (n == 0) {
    previewName();
    return 1;
  }
  if (s < 0 || s >= n) return 1;
  int same = strcmp(gr_files.name.text, items[s]) == 0;
  setNameField(items[s]);
  drawIfOpen(&gr_files.name);
  if (same) {
    rmWindow(gr_files.window.id);
    return 0;
  }
  previewName();
  return 1;
}

static void showCurrentDir(void) {
  char *dir = currentDir();
  strCopyBounded(gr_files.dir.text, dir, GR_INPUT_SIZE);
  gr_files.dir.cursor = gr_files.dir.scroll = 0;
  if (dir) gFree(dir);
  drawIfOpen(&gr_files.dir);
}

/* Enters the folder entry ("." stays where it is, ".." goes up; a folder
   that cannot be entered leaves the current one) and lists it again. */
static void enterFolder(const char *entry) {
  char folder[GR_FILES_PATH_SIZE];
  strCopyBounded(folder, entry, sizeof folder);
  gr_files.lastDirIndex = -1;
  if (strcmp(folder, ".") != 0) changeDir(folder);
  showCurrentDir();

  freeListing();
  getDirContent(&gr_files.dirNames, &gr_files.fileNames);
  gr_files.dirBlock = gr_files.dirNames ? gr_files.dirNames[0] : NULL;
  gr_files.fileBlock = gr_files.fileNames ? gr_files.fileNames[0] : NULL;
  if (gr_files.filtering) {
    gr_files.accepted = acceptedFiles(gr_files.fileNames);
    gr_files.files.items = gr_files.accepted;
  } else {
    gr_files.files.items = (const char **)gr_files.fileNames;
  }
  selectSort(&gr_files.files);

  gr_files.dirs.items = (const char **)gr_files.dirNames;
  int nbDirs = itemCount(gr_files.dirs.items);
  if (nbDirs > 1) qsort(gr_files.dirs.items, (size_t)nbDirs, sizeof(char *), folderCmp);
  gr_files.dirs.selected[0] = 0;
  gr_files.dirs.scroll = 0;

  gr_files.name.text[0] = '\0';
  fileChosen(&gr_files.files);
  drawIfOpen(&gr_files.name);
  drawIfOpen(&gr_files.files);
  drawIfOpen(&gr_files.dirs);
}

/* The folder list's callback: the first choice of an entry only selects
   it, choosing it again enters it. */
static int dirChosen(grObjDef *) {
  int previous = gr_files.lastDirIndex, s = selectedIndex(&gr_files.dirs);
  gr_files.lastDirIndex = s;
  if (previous != s || s < 0 || s >= itemCount(gr_files.dirs.items)) return 1;
  enterFolder(gr_files.dirs.items[s]);
  return 1;
}

/* Every change of the filter text lists again: in the folder entry the
   user has picked since the last listing, otherwise in the current folder
   (never in whatever entry happens to sort first). */
static int filterChanged(grObjDef *) {
  int s = selectedIndex(&gr_files.dirs);
  const char *entry = ".";
  if (gr_files.lastDirIndex != -1 && s >= 0 && s < itemCount(gr_files.dirs.items)) entry = gr_files.dirs.items[s];
  enterFolder(entry);
  return 1;
}

static int okPressed(grObjDef *) {
  rmWindow(gr_files.window.id);
  return 0;
}

static int cancelPressed(grObjDef *) {
  gr_files.name.text[0] = '\0';
  rmWindow(gr_files.window.id);
  return 0;
}

/* ---- Widgets and layout ---- */

static void fillButton(buttonDef *b, const char *text, grCallbackFn callback) {
  *b = buttonDef();
  b->type = grButton;
  b->owner = &gr_files.window;
  b->width = 50;
  b->height = 20;
  b->text = text;
  b->callback = callback;
}

static void fillPrompt(promptDef *p, const char *text) {
  *p = promptDef();
  p->type = grPrompt;
  p->owner = &gr_files.window;
  p->text = text;
}

static void fillInput(inputDef *in, int editable, grCallbackFn callback) {
  *in = inputDef();
  in->type = grInput;
  in->owner = &gr_files.window;
  in->height = inputHeight();
  in->editable = (unsigned char)editable;
  in->enterCallback = callback;
}

static void fillList(selectDef *l, grCallbackFn callback) {
  *l = selectDef();
  l->type = grSelect;
  l->owner = &gr_files.window;
  l->maxSelected = l->minSelected = 1;
  l->nbSelected = 1;
  l->selected = (int *)gMalloc(sizeof(int));
  l->selected[0] = 0;
  l->callback = callback;
}

static void place(grObjDef *o, int x, int y) {
  o->x = x;
  o->y = y;
}

static void placeSized(grObjDef *o, int x, int y, int width, int height) {
  place(o, x, y);
  o->width = width;
  o->height = height;
}

static void layoutPlain(int w, int h) {
  int half = (w - 15) / 2;
  place(&gr_files.namePrompt, 5, 5);
  placeSized(&gr_files.name, 5, 25, w - 75, inputHeight());
  placeSized(&gr_files.ok, w - 55, 25, 50, 20);
  placeSized(&gr_files.cancel, w - 55, 55, 50, 20);
  place(&gr_files.dirPrompt, 5, 50);
  placeSized(&gr_files.dir, 5, 70, w - 75, inputHeight());
  place(&gr_files.dirsPrompt, 5, 105);
  placeSized(&gr_files.dirs, 5, 125, half, h - 157);
  place(&gr_files.filesPrompt, half + 10, 105);
  placeSized(&gr_files.files, half + 10, 125, half, h - 157);
  place(&gr_files.filterPrompt, 5, h - 25);
  placeSized(&gr_files.filter, 55, h - 27, 200, inputHeight());
}

static void layoutPreview(int w, int h) {
  int c = w - 175;
  layoutPlain(w, h);
  place(&gr_files.ok, w - 55, 5);
  place(&gr_files.cancel, w - 55, 35);
  placeSized(&gr_files.group, c, 5, 110, 115);
  placeSized(&gr_files.image, c + 5, 15, PREVIEW_SIZE, PREVIEW_SIZE);
  gr_files.name.width = c - 20;
  gr_files.dir.width = c - 20;
}

enum { plainSelector, filteredSelector, previewSelector };

static void buildWidgets(int kind, int width, int height) {
  fillButton(&gr_files.ok, "Ok", okPressed);
  fillButton(&gr_files.cancel, "Cancel", cancelPressed);
  fillInput(&gr_files.name, 1, emptyCallback);
  fillInput(&gr_files.dir, 0, NULL);
  fillInput(&gr_files.filter, 1, filterChanged);
  gr_files.filter.changeCallback = filterChanged;
  fillPrompt(&gr_files.namePrompt, "File:");
  fillPrompt(&gr_files.dirPrompt, "Current Dir:");
  fillPrompt(&gr_files.dirsPrompt, "Dir:");
  fillPrompt(&gr_files.filesPrompt, "Files:");
  fillPrompt(&gr_files.filterPrompt, "Filter:");
  fillList(&gr_files.dirs, dirChosen);
  fillList(&gr_files.files, fileChosen);
  gr_files.group = groupDef();
  gr_files.group.type = grGroup;
  gr_files.group.owner = &gr_files.window;
  gr_files.group.title = "Preview";
  gr_files.image = imageDef();
  gr_files.image.type = grImage;
  gr_files.image.owner = &gr_files.window;
  gr_files.image.raster = gr_files.previewRaster;

  if (kind == previewSelector)
    layoutPreview(width, height);
  else
    layoutPlain(width, height);

  grWindowDef *w = &gr_files.window;
  grObjDef *common[] = {&gr_files.ok,    &gr_files.cancel,     &gr_files.name, &gr_files.namePrompt,
                        &gr_files.dir,   &gr_files.dirPrompt,  &gr_files.dirs, &gr_files.dirsPrompt,
                        &gr_files.files, &gr_files.filesPrompt};
  for (grObjDef *o : common) addObject(w, o);
  if (kind == previewSelector) {
    addObject(w, &gr_files.group);
    addObject(w, &gr_files.image);
  }
  if (kind != plainSelector) {
    addObject(w, &gr_files.filter);
    addObject(w, &gr_files.filterPrompt);
  }
  w->keyFn = NULL;
  w->closeFn = NULL;
  w->resizeFn = kind == previewSelector ? layoutPreview : layoutPlain;
}

/* Builds, runs and takes down the selector; the name field holds the
   answer afterwards (emptied when the window could not open). */
static void runSelector(int kind, const char *title, int width, int height, const char *filter,
                        filePreviewFunc preview) {
  gr_files.preview = kind == previewSelector ? preview : NULL;
  gr_files.previewRaster = kind == previewSelector ? newRaster(PREVIEW_SIZE, PREVIEW_SIZE, 0) : NULL;
  buildWidgets(kind, width, height);
  strCopyBounded(gr_files.filter.text, kind == plainSelector ? "" : filter, GR_INPUT_SIZE);
  gr_files.filtering = kind != plainSelector;

  gr_files.lastDirIndex = 0;
  /* The folder the selector opens in is the current one, whatever entry
     the listing happens to put first. */
  enterFolder(".");
  if (addWindow(&gr_files.window, CENTERED, CENTERED, title, width, height))
    mainBlockLoop();
  else
    gr_files.name.text[0] = '\0';

  freeListing();
  if (gr_files.previewRaster) freeRaster(gr_files.previewRaster);
  gr_files.previewRaster = NULL;
  gr_files.image.raster = NULL;
  gFree(gr_files.dirs.selected);
  gFree(gr_files.files.selected);
  gr_files.dirs.selected = gr_files.files.selected = NULL;
  gr_files.dirs.nbSelected = gr_files.files.nbSelected = 0;
  cleanWindow(&gr_files.window);
}

/* The current folder, "/" and the name in the buffer, or a typed absolute
   path as it is; empty when the name is empty or the whole does not fit.
   A folder already ending in "/" (the root) gets no second one: "/name",
   the same file, without a doubled slash in titles and logs. */
static char *pathResult(char *buffer) {
  buffer[0] = '\0';
  if (!gr_files.name.text[0]) return buffer;
  if (gr_files.name.text[0] == '/') {
    strCopyBounded(buffer, gr_files.name.text, GR_FILES_PATH_SIZE);
    return buffer;
  }
  char *dir = currentDir();
  if (!dir) return buffer;
  size_t dl = strlen(dir), nl = strlen(gr_files.name.text);
  int slash = dl == 0 || dir[dl - 1] != '/';
  if (dl + (size_t)slash + nl < GR_FILES_PATH_SIZE) {
    memcpy(buffer, dir, dl);
    if (slash) buffer[dl] = '/';
    memcpy(buffer + dl + slash, gr_files.name.text, nl + 1);
  }
  gFree(dir);
  return buffer;
}

static char emptyAnswer[1];

static char *runFiltered(char *buffer, int kind, const char *filter, int save, filePreviewFunc preview) {
  if (gr_files.busy) return emptyAnswer;
  gr_files.busy = 1;
  const char *title = save ? "Save..." : "Load...";
  runSelector(kind, title, kind == previewSelector ? 500 : 350, 340, filter, preview);
  gr_files.busy = 0;
  return pathResult(buffer);
}

char *selectFileFiltered(const char *filter, int save) {
  static char path[GR_FILES_PATH_SIZE];
  return runFiltered(path, filteredSelector, filter, save, NULL);
}

char *selectFilePreview(const char *filter, int save, filePreviewFunc preview) {
  static char path[GR_FILES_PATH_SIZE];
  return runFiltered(path, previewSelector, filter, save, preview);
}

char *selectFile(void) {
  if (gr_files.busy) return emptyAnswer;
  gr_files.busy = 1;
  runSelector(plainSelector, "File", 350, 300, NULL, NULL);
  gr_files.busy = 0;
  return gr_files.name.text;
}

/* ---- Image preview ---- */

int previewRasterFunc(const char *name, rasterDef *raster) {
  if (!raster) return 0;
  rasterDef *image = name && name[0] ? loadRaster(name) : NULL;
  if (!image || image->width < 1 || image->height < 1) {
    if (image) freeRaster(image);
    fillRaster(raster, 0);
    return 0;
  }
  float sx = (float)raster->width / (float)image->width;
  float sy = (float)raster->height / (float)image->height;
  float scale = sx < sy ? sx : sy;
  /* A very wide or tall image keeps at least one pixel each way. */
  int width = (int)((float)image->width * scale), height = (int)((float)image->height * scale);
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  rasterDef *scaled = scaleRaster(image, width, height);
  freeRaster(image);
  if (!scaled) {
    fillRaster(raster, 0);
    return 0;
  }
  fillRaster(raster, 0xCCCCCC);
  insertRaster(raster, scaled, (raster->width - width) / 2, (raster->height - height) / 2);
  freeRaster(scaled);
  return 1;
}
