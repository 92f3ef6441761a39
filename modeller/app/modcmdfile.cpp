/* The File menu's commands: new document, load, save, save as, incremental save, the recent documents, adding objects
 * of another document, and quit. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "action3d.h"
#include "doc3de.h"
#include "gr_files.h"
#include "gr_mselect.h"
#include "modcmd.h"
#include "modcmdwin.h"
#include "modlog.h"
#include "texelem.h"
#include "undo3d.h"
#include "util.h"
#include "zkmem.h"

#define PATH_TEXT 1024

/* --- recent documents --- */

static void recentKey(int n, char key[32]) { snprintf(key, 32, "lastLoadedFile%d", n); }

const char *modeler3dLastLoadedFile(int n) {
  if (n < 1 || n > RECENT_FILES || !edit3dResource) return NULL;
  char key[32];
  recentKey(n, key);
  resourceDef *entry = resourceTableGetElem(edit3dResource, key);
  return entry && entry->text && entry->text[0] ? entry->text : NULL;
}

/* Sets entry n to a copy of value; 0 when the value cannot be stored. */
static int setRecent(int n, const char *value) {
  char key[32];
  recentKey(n, key);
  resourceDef *entry = newStringResource(key, value);
  if (!entry) return 0;
  resourceTableAddElem(edit3dResource, entry);
  return 1;
}

int modeler3dPushLastLoadedFile(const char *path) {
  if (!edit3dResource || !path) return 0;
  /* a line break would end the settings line and start another one */
  if (strpbrk(path, "\r\n")) return 0;
  char key[32];
  recentKey(1, key);
  if (resourceTableGetElem(edit3dResource, key)) {
    /* each entry takes the value of the one before it, newest last */
    for (int n = RECENT_FILES; n >= 2; n--) {
      recentKey(n - 1, key);
      resourceDef *previous = resourceTableGetElem(edit3dResource, key);
      if (!previous) continue;
      char *value = gStrdup(previous->text ? previous->text : "");
      setRecent(n, value);
      gFree(value);
    }
  }
  setRecent(1, path);
  if (edit3d.rcFile && !updateResourceTable(edit3d.rcFile, edit3dResource)) {
    cmdWarning("Trelliant", "Unable to write the settings file.");
    return 0;
  }
  return 1;
}

/* The recent-document items follow the twelve fixed items; their labels
   are copies, so that a later push cannot change what the menu points at. */
#define FILE_MENU_FIXED 12
static char recentLabel[RECENT_FILES][PATH_TEXT];
static int (*const recentCallback[RECENT_FILES])(grObjDef *) = {modeler3dLoadFile1Callback, modeler3dLoadFile2Callback,
                                                                modeler3dLoadFile3Callback, modeler3dLoadFile4Callback};

void modeler3dOpenFileCallback(menuDef *menu) {
  int count = FILE_MENU_FIXED;
  for (int n = 1; n <= RECENT_FILES; n++) {
    const char *path = modeler3dLastLoadedFile(n);
    if (!path) break;
    if (count == FILE_MENU_FIXED) menu->items[count++] = menuItemDef{NULL, MENU_ITEM_NORMAL, NULL, NULL, NULL};
    strCopyBounded(recentLabel[n - 1], path, PATH_TEXT);
    menu->items[count++] = menuItemDef{recentLabel[n - 1], MENU_ITEM_NORMAL, recentCallback[n - 1], NULL, NULL};
  }
  menu->nbItems = count;
}

/* --- the incremental name --- */

int modeler3dIncrementalName(const char *name, char *out, int outSize) {
  if (!name || !out || outSize <= 0) return 0;
  /* the name without its extension: a '.' of a folder does not count */
  const char *slash = strrchr(name, '/');
  const char *dot = strrchr(slash ? slash : name, '.');
  int n = dot ? (int)(dot - name) : (int)strlen(name);
  int number = 0;
  if (n >= 1) {
    int from = n >= 2 ? n - 2 : 0;
    char tail[3] = {0, 0, 0};
    memcpy(tail, name + from, (size_t)(n - from));
    number = atoi(tail);
    if (number < 0) number = 0; /* a sign is not part of a count */
    if (number != 0 || (n >= 2 && strcmp(tail, "00") == 0)) {
      n = from;
      number++;
    } else if (name[n - 1] == '0') {
      n--;
    }
  }
  int written = snprintf(out, (size_t)outSize, "%.*s%02d.3de", n, name, number);
  return written > 0 && written < outSize;
}

/* --- documents --- */

/* The parts shared by every command that put a new document in place. */
static void documentShown(void) {
  edit3d.action = actionObjSelect;
  modelerChangeAction();
  modelerUpdate();
}

static void setFileName(const char *path) {
  char *copy = gStrdup(path);
  if (edit3d.fileName) gFree(edit3d.fileName);
  edit3d.fileName = copy;
}

/* --- unsaved changes --- */

/* The digest of the document as it was last loaded, saved or made new. */
static uint64_t keptDigest;

void modeler3dDocumentKept(void) { keptDigest = edit3dDocumentDigest(&edit3d); }

int modeler3dDocumentChanged(void) { return edit3dDocumentDigest(&edit3d) != keptDigest; }

int modeler3dMayDiscard(void) {
  if (!modeler3dDocumentChanged()) return 1;
  const char *name = edit3d.fileName ? edit3d.fileName : "Untitled";
  const char *slash = strrchr(name, '/');
  char text[PATH_TEXT + 64];
  strFormatBounded(text, sizeof text, "Save changes to \"%s\"?", slash ? slash + 1 : name);
  /* the warning answers with the button pressed, from 1; closing it
     without one cancels */
  switch (modelerWarning("Save Changes", text, "Save", "Don't Save", "Cancel")) {
    case 1:
      save3dCallback(NULL);
      /* a save that failed or was not given a name keeps the changes */
      return !modeler3dDocumentChanged();
    case 2: return 1;
    default: return 0;
  }
}

int modeler3dSaveDocument(const char *path) {
  if (save3dEdit(&edit3d, path)) {
    modeler3dDocumentKept();
    return 1;
  }
  char text[PATH_TEXT + 64];
  strFormatBounded(text, sizeof text, "Unable to save the file :\n%s", path);
  cmdWarning("Trelliant", text);
  return 0;
}

int modeler3dLoadDocument(const char *path) {
  if (!load3dEdit(&edit3d, path)) {
    char text[PATH_TEXT + 64];
    strFormatBounded(text, sizeof text, "Unable to load the file :\n%s", path);
    cmdWarning("Trelliant", text);
    return 0;
  }
  setFileName(path);
  modeler3dDocumentKept();
  return 1;
}

/* Copies a path into a PATH_TEXT buffer, or warns and answers 0 when it
   does not fit: a path cut short names another file. */
static int takePath(char *to, const char *path) {
  if (strCopyWhole(to, path, PATH_TEXT)) return 1;
  char text[PATH_TEXT + 64];
  strFormatBounded(text, sizeof text, "The path is too long :\n%s", path);
  cmdWarning("Trelliant", text);
  return 0;
}

int new3dCallback(grObjDef *) {
  if (!modeler3dMayDiscard()) return 1;
  addModelerLogFile("new");
  edit3dFreeScene(&edit3d);
  /* the ring's copies refer to the materials and elements just freed */
  edit3dUndoEmpty();
  modelerCameraDef *camera = newModelerCamera();
  camera->name = gStrdup("Camera00");
  camera->cameraDef.position.local = {0, 0, 150};
  camera->cameraDef.direction.local = {0, 0, -1};
  camera->fov = 80;
  addElem(&edit3d.cameras, camera);
  modelerLightDef *light = newModelerLight();
  light->name = gStrdup("Light00");
  light->lightDef.position.local = {0, 0, 200};
  addElem(&edit3d.lights, light);
  edit3d.viewCamera.position.local = {0, 0, 150};
  edit3d.viewCamera.direction.local = {0, 0, -1};
  addElem(&edit3d.materials, &defaultMat);
  addElem(&edit3d.materials, &defaultSmoothMat);
  if (edit3d.fileName) gFree(edit3d.fileName);
  edit3d.fileName = NULL;
  modeler3dDocumentKept();
  cmdReleaseQuickBar();
  documentShown();
  return 1;
}

int load3dCallback(grObjDef *) {
  if (!modeler3dMayDiscard()) return 1;
  const char *chosen = selectFilePreview("*.3de", 0, preview3DEFileFunc);
  if (!chosen[0]) return 1;
  char path[PATH_TEXT];
  if (!takePath(path, chosen)) return 1;
  add2ModelerLogFile("load file : %s", path);
  if (modeler3dLoadDocument(path)) modeler3dPushLastLoadedFile(path);
  cmdReleaseQuickBar();
  documentShown();
  return 1;
}

static int loadRecent(int n) {
  const char *entry = modeler3dLastLoadedFile(n);
  if (!entry || !modeler3dMayDiscard()) return 1;
  char path[PATH_TEXT];
  if (!takePath(path, entry)) return 1;
  add2ModelerLogFile("load file : %s", path);
  int loaded = modeler3dLoadDocument(path);
  add2ModelerLogFile("load file : %s", path);
  if (loaded) documentShown();
  return 1;
}

int modeler3dLoadFile1Callback(grObjDef *) { return loadRecent(1); }
int modeler3dLoadFile2Callback(grObjDef *) { return loadRecent(2); }
int modeler3dLoadFile3Callback(grObjDef *) { return loadRecent(3); }
int modeler3dLoadFile4Callback(grObjDef *) { return loadRecent(4); }

/* The state bar and the Info frame after a save to path. */
static void showSaved(const char *path) {
  char text[PATH_TEXT + 16];
  strFormatBounded(text, sizeof text, "saved to : %s", path);
  cmdStateMessage(text);
  cmdInfo("saved");
}

int save3dCallback(grObjDef *object) {
  if (!edit3d.fileName) return saveAs3dCallback(object);
  char path[PATH_TEXT];
  if (!takePath(path, edit3d.fileName)) return 1;
  add2ModelerLogFile("save to file : %s", path);
  if (modeler3dSaveDocument(path)) showSaved(path);
  cmdReleaseQuickBar();
  return 1;
}

int modeler3dSaveAsName(const char *chosen, char *out, int outSize) {
  const char *slash = strrchr(chosen, '/');
  int written = strchr(slash ? slash : chosen, '.') ? snprintf(out, (size_t)outSize, "%s", chosen)
                                                    : snprintf(out, (size_t)outSize, "%s.3de", chosen);
  return written > 0 && written < outSize;
}

int saveAs3dCallback(grObjDef *) {
  const char *chosen = selectFileFiltered("*.3de", 2);
  char path[PATH_TEXT];
  if (!chosen[0] || !modeler3dSaveAsName(chosen, path, (int)sizeof path)) return 1;
  add2ModelerLogFile("save to file : %s", path);
  if (modeler3dSaveDocument(path)) {
    setFileName(path);
    modeler3dPushLastLoadedFile(path);
  }
  return 1;
}

static int fileExists(const char *path) {
  struct stat info;
  return stat(path, &info) == 0;
}

int saveIncremental3dCallback(grObjDef *object) {
  if (!edit3d.fileName) return saveAs3dCallback(object);
  /* the next name no file holds yet: existing documents are never overwritten */
  char name[PATH_TEXT], next[PATH_TEXT];
  if (!takePath(name, edit3d.fileName)) return 1;
  do {
    if (!modeler3dIncrementalName(name, next, (int)sizeof next)) {
      cmdWarning("Trelliant", "No incremental name left for this document.");
      return 1;
    }
    memcpy(name, next, sizeof name);
  } while (fileExists(name));
  add2ModelerLogFile("save incremental to file : %s", name);
  if (modeler3dSaveDocument(name)) {
    setFileName(name);
    modeler3dPushLastLoadedFile(name);
    showSaved(name);
  }
  cmdReleaseQuickBar();
  return 1;
}

int quit3dCallback(grObjDef *) { return modeler3dMayDiscard() ? 0 : 1; }

/* --- objects of another document --- */

/* The texture elements of other whose map one of the mesh's textures is
   move to the front of the scene's list. */
static void takeTextures(edit3dDef *other, const obj3dDef *mesh) {
  for (int t = 0; t < mesh->nbTextures; t++) {
    textureElemDef *elem = textureElemOfMidmap(other, mesh->textures[t]);
    if (!elem) continue;
    delElem(&other->textures, elem);
    addElem(&edit3d.textures, elem);
  }
}

/* Adds the objects at the chosen positions (list of positions, in the
   order chosen) of other's object list to the scene. */
void modeler3dAddObjects(edit3dDef *other, listDef *chosen) {
  int count = nbElem(chosen);
  if (count <= 0) return;
  int *positions = (int *)gMallocArray(count, sizeof(int));
  int k = 0;
  for (listDef *n = chosen; n; n = n->next) positions[k++] = (int)(intptr_t)n->element;
  for (int i = 0; i < count; i++) {
    editObj3dDef *obj = (editObj3dDef *)getNthElem(&other->objects, positions[i]);
    if (!obj) continue;
    /* the copy's materials are its own until the scene shares them; the
       original goes with the other document */
    editObj3dDef *added = dupEditObj3dPrivateMaterials(obj);
    editObj3dShareMaterials(&edit3d, added);
    addElem(&edit3d.objects, added);
    takeTextures(other, &added->mesh);
    edit3dForgetObj(other, obj);
    delElem(&other->objects, obj);
    freeEditObj3d(obj);
    for (int j = i + 1; j < count; j++)
      if (positions[j] > positions[i]) positions[j]--;
  }
  gFree(positions);
}

int modeler3dAddObjectCallback(grObjDef *) {
  const char *chosen = selectFilePreview("*.3de", 0, preview3DEFileFunc);
  if (!chosen[0]) return 1;
  edit3dDef *other = (edit3dDef *)gMalloc((int)sizeof(edit3dDef));
  memset(other, 0, sizeof *other);
  load3dEdit(other, chosen);
  listDef *names = NULL;
  for (listDef *n = other->objects; n; n = n->next) {
    editObj3dDef *obj = (editObj3dDef *)n->element;
    addElemAtEnd(&names, obj->csg3d.name ? obj->csg3d.name : (char *)"");
  }
  listDef *result = NULL;
  mselectWinOpen("Objects", "Add", "Cancel", names, &result);
  freeList(&names);
  /* the window lists the one chosen last first */
  invertList(&result);
  modeler3dAddObjects(other, result);
  freeList(&result);
  edit3dFreeScene(other);
  undo3dEmptyRing(other);
  gFree(other);
  modelerUpdate();
  return 1;
}
