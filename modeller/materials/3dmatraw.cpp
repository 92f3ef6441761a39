/* The "Material Properties" and "Replace Material On Objects" windows and "*.mat" files. */
#include "3dmatraw.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dmatw.h"
#include "wholefile.h"
#include "3dprim.h"
#include "3drender.h"
#include "edit3d.h"
#include "grbutton.h"
#include "grinput.h"
#include "grlist.h"
#include "grradio.h"
#include "grstatic.h"
#include "modicons.h"
#include "safefile.h"
#include "texelem.h"
#include "treelist.h"
#include "view3d.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "zoom.h"
#include "util.h"

/* Records draw only inside a window on screen. */
static void drawIfOpen(grObjDef *object) {
  // Objects without an owner, or whose window is closed, are skipped. This lets showCurrent fill
  // the records in rawMaterialWinPrepare before the window opens.
  if (object && object->owner && object->owner->isOpen) objDraw(object);
}

// The colour swatches are made slightly smaller than their 70 x 20 buttons, leaving a rim of the
// button visible.
#define SWATCH_WIDTH 65
#define SWATCH_HEIGHT 17

static const char *const protectedText = "You can't edit/remove the default materials.";

/* --- materials of the scene --- */

int rawMaterialProtected(const rawMaterialDef *material) { return !material || material->id == 0 || material->id == 1; }

// The test is written as a negation so that NaN gives 0 as well. The result is cut, not rounded:
// 0.5 gives 127.5 and so 127, which showCurrent displays as 0.50 again.
unsigned char rawMaterialUnitByte(float value) {
  if (!(value > 0)) return 0;
  if (value > 1) value = 1;
  return (unsigned char)(value * 255);
}

// One above the highest id in the scene, so ids freed by deletion below it are not filled: 0, 1
// and 5 give 6. An empty list gives 1.
int rawMaterialNextId(void) {
  int top = 0;
  for (listDef *node = edit3d.materials; node; node = node->next) {
    int id = ((rawMaterialDef *)node->element)->id;
    if (id > top) top = id;
  }
  return top + 1;
}

// Copies the given material, or the default one for null, and adds the copy to the scene, which
// then owns it. The number in the name is one above the id: with 4 as the highest id, the copy
// gets id 5 and the name "material 006".
rawMaterialDef *rawMaterialNew(const rawMaterialDef *from) {
  // Taken before the copy joins the list, whose ids decide the number.
  int id = rawMaterialNextId();
  rawMaterialDef *copy = extendedMaterialDup(from ? from : &defaultMat);
  char name[32];
  snprintf(name, sizeof name, "material %03d", id + 1);
  // The duplicate brought its source's name along, which is released before the new one replaces
  // it.
  if (copy->name) gFree(copy->name);
  copy->name = gStrdup(name);
  copy->id = id;
  addElem(&edit3d.materials, copy);
  return copy;
}

// Faces are matched by the id of their material, not by its address, so a face pointing to another
// record with the same id counts too.
int rawMaterialUsed(int id) {
  for (listDef *node = edit3d.objects; node; node = node->next) {
    const obj3dDef *mesh = &((editObj3dDef *)node->element)->mesh;
    for (int i = 0; i < mesh->nbFaces; i++)
      if (mesh->faces[i].material && mesh->faces[i].material->id == id) return 1;
  }
  return 0;
}

// Faces using a's id are pointed at b itself, which must therefore outlive the meshes that use it.
// The list holds editObj3dDef elements; a null material on either side changes nothing.
void rawMaterialReplace(const rawMaterialDef *a, rawMaterialDef *b, listDef *objects) {
  if (!a || !b) return;
  int id = a->id;
  for (listDef *node = objects; node; node = node->next) {
    obj3dDef *mesh = &((editObj3dDef *)node->element)->mesh;
    for (int i = 0; i < mesh->nbFaces; i++)
      if (mesh->faces[i].material && mesh->faces[i].material->id == id) mesh->faces[i].material = b;
    // Done once per mesh after its faces are set, as b may belong to a different smoothGroup than
    // a.
    matSmoothObj3d(mesh);
  }
}

// Returns the default material that took over the faces, so that the caller can drop its own
// pointer to the freed one. Protected or null materials give null and stay.
rawMaterialDef *rawMaterialDelete(rawMaterialDef *material) {
  if (rawMaterialProtected(material)) return NULL;
  // A material with a nonzero smoothGroup is followed by the smooth default, others by the plain
  // one.
  rawMaterialDef *by = material->smoothGroup ? &defaultSmoothMat : &defaultMat;
  // The faces of the whole scene are redirected before the material is freed; otherwise they would
  // keep a pointer to released memory.
  for (listDef *node = edit3d.objects; node; node = node->next) {
    obj3dDef *mesh = &((editObj3dDef *)node->element)->mesh;
    for (int i = 0; i < mesh->nbFaces; i++)
      if (mesh->faces[i].material && mesh->faces[i].material->id == material->id) mesh->faces[i].material = by;
  }
  delElem(&edit3d.materials, material);
  freeExtendedMaterial(material);
  return by;
}

/* --- material library files --- */

static void freeMaterialElement(void *material) { freeExtendedMaterial((rawMaterialDef *)material); }

// Reads chunks from the current position to the end of the file and returns either the complete
// list or, on a failure, 0 with the materials read so far released. An empty rest of the file is a
// valid library without materials.
int readMaterialLibrary(FILE *file, listDef **out) {
  *out = NULL;
  // The end is measured once by seeking there, then the position is put back to where the caller
  // left it.
  long start = ftell(file);
  if (start < 0 || fseek(file, 0, SEEK_END) != 0) return 0;
  long size = ftell(file);
  if (size < start || fseek(file, start, SEEK_SET) != 0) return 0;
  int ok = 1;
  long long count = 0;
  while (ok) {
    long at = ftell(file);
    if (at == size) break;
    chunkDef header;
    // A chunk may not claim more bytes than remain: in a file of 100 bytes with the header ending
    // at 20, a length above 80 fails the read.
    if (at < 0 || !readChunkHeader(file, &header) || header.length > size - ftell(file)) {
      ok = 0;
      break;
    }
    long end = ftell(file) + header.length;
    // Chunks of other kinds are stepped over by their length, so a library may contain them.
    if (!chunkIs(&header, "rawmat3d")) {
      ok = fseek(file, end, SEEK_SET) == 0;
      continue;
    }
    /* A material takes some 24 bytes in a file and many times that in
       memory: the library's records are bounded as one block's worth. */
    if (!gArrayFits(++count, sizeof(rawMaterialDef))) {
      ok = 0;
      break;
    }
    rawMaterialDef *material = (rawMaterialDef *)gMalloc((int)sizeof(rawMaterialDef));
    // The reader may use fewer bytes than the chunk has, and the seek then skips the remainder.
    // Going past the chunk's end is a failure, as it would eat into the next one.
    ok = read3dMaterialChunk(file, &header, material) && ftell(file) <= end && fseek(file, end, SEEK_SET) == 0;
    // From here on each loaded material has a nonempty name, which rawMaterialLoadFile relies on
    // when it compares and measures names.
    if (ok && (!material->name || !*material->name)) {
      if (material->name) gFree(material->name);
      material->name = gStrdup("material");
    }
    // The failed material is not in the list yet, so the cleanup after the loop would not reach
    // it.
    if (!ok) {
      freeRawMaterial(material);
      break;
    }
    // Added at the end to keep the order of the file.
    addElemAtEnd(out, material);
  }
  if (!ok) freeListAndElems(out, freeMaterialElement);
  return ok;
}

// Compares the plain shading values. Name, id and the modelerMaterial part are left out; the
// caller has matched the name already, and the id of a loaded material is replaced anyway.
static int sameValues(const rawMaterialDef *a, const rawMaterialDef *b) {
  return !memcmp(a->ambientColor, b->ambientColor, 3) && !memcmp(a->diffuseColor, b->diffuseColor, 3) &&
         !memcmp(a->specularColor, b->specularColor, 3) && a->shininess == b->shininess &&
         a->transparency == b->transparency && a->reflexivity == b->reflexivity && a->smoothGroup == b->smoothGroup &&
         a->noShading == b->noShading;
}

// Gives the first match in list order; materials without a name are passed over.
static rawMaterialDef *materialNamed(const char *name) {
  for (listDef *node = edit3d.materials; node; node = node->next) {
    rawMaterialDef *m = (rawMaterialDef *)node->element;
    if (m->name && !strcmp(m->name, name)) return m;
  }
  return NULL;
}

// Returns the number of materials added, which is 0 when the scene already had them, or -1 when
// the file can't be opened or read. The library is read completely before the scene is touched, so
// a bad file changes nothing.
int rawMaterialLoadFile(const char *path) {
  FILE *file = path ? openRegularFile(path, NULL) : NULL;
  if (!file) return -1;
  listDef *loaded = NULL;
  int ok = readMaterialLibrary(file, &loaded);
  fclose(file);
  if (!ok) return -1;
  // The id is looked up once and then counted up, as each added material becomes the highest.
  int next = rawMaterialNextId(), added = 0;
  while (loaded) {
    rawMaterialDef *material = (rawMaterialDef *)rmNthElem(&loaded, 0);
    // The search includes materials added earlier in this loop, so a library holding the same
    // material twice adds it once.
    const rawMaterialDef *twin = materialNamed(material->name);
    if (twin && sameValues(twin, material)) {
      freeRawMaterial(material);
      continue;
    }
    material->id = next++;
    if (twin) {
      // The 16 extra bytes hold the digits of an int, its sign and the end mark. A different
      // "wood" that gets id 7 is added as "wood7".
      char *name = (char *)gMalloc((int)strlen(material->name) + 16);
      sprintf(name, "%s%d", material->name, material->id);
      gFree(material->name);
      material->name = name;
    }
    addElem(&edit3d.materials, material);
    added++;
  }
  return added;
}

// Writes the scene's materials except the protected ones, in list order. With nothing else in the
// scene the result is an empty file, which readMaterialLibrary accepts.
int rawMaterialSaveFile(const char *path) {
  safeFileDef sf;
  if (!path || !safeFileOpen(&sf, path, "wb")) return 0;
  for (listDef *node = edit3d.materials; node; node = node->next) {
    const rawMaterialDef *m = (const rawMaterialDef *)node->element;
    if (rawMaterialProtected(m)) continue;
    if (!write3dMaterialChunk(sf.file, m)) {
      // Marks the save as failed and stops; safeFileClose still has to run and gives the result
      // for both cases.
      safeFileFail(&sf);
      break;
    }
  }
  return safeFileClose(&sf);
}

/* --- the properties window --- */

typedef struct {
  // The state of the one properties window. Entries of the tree stand in the same order as
  // edit3d.materials, so tree.selected is also a position in that list.
  grWindowDef window;
  promptDef listLabel, idLabel, nameLabel, ambientLabel, diffuseLabel, specularLabel, shininessLabel, transparencyLabel,
      reflexivityLabel, smoothLabel, previewLabel;
  grUserDef list;
  strTreeListDef tree;
  // The array belongs to the window, its strings to the materials. Renaming or deleting a material
  // leaves a stale pointer here until rebuildList runs.
  const char **names;
  buttonDef create, del, replace, load, save, ok, ambient, diffuse, procedural, specular;
  radioDef noShading;
  inputDef id, name;
  intInputDef shininess, smooth;
  ffvalInputDef transparency, reflexivity;
  rasterDef *swatches[3]; /* ambient, diffuse, specular */
  view3dObjDef *preview;
  // Owned by the window; the preview only lists it, so it is freed separately.
  obj3dDef *sphere;
  // Points at the material being edited, not at a copy: changes reach the scene at once.
  rawMaterialDef *current;
  // Set while the preview, sphere, swatches and names exist; rawMaterialWinRelease does nothing
  // without it.
  int prepared;
} rawMaterialWinDef;

static rawMaterialWinDef matWin;

rawMaterialDef *rawMaterialWinCurrent(void) { return matWin.current; }

const rasterDef *rawMaterialWinDiffuseSwatch(void) { return matWin.swatches[1]; }

// Indices follow the array: 0 is the name, 1 the shininess, up to 5 for the "No shading" button.
// Other values give null.
grObjDef *rawMaterialWinField(int which) {
  grObjDef *fields[] = {&matWin.name,        &matWin.shininess, &matWin.transparency,
                        &matWin.reflexivity, &matWin.smooth,    &matWin.noShading};
  return which >= 0 && which < 6 ? fields[which] : NULL;
}

// Returns 1 after warning the user when the current material may not be changed. Null counts as
// protected too, so callers test for a current material first to avoid the warning.
static int refuseProtected(void) {
  if (!rawMaterialProtected(matWin.current)) return 0;
  modelerWarning("Material", protectedText, "Ok", NULL, NULL);
  return 1;
}

static int byName(const void *a, const void *b) {
  const char *na = ((const rawMaterialDef *)a)->name, *nb = ((const rawMaterialDef *)b)->name;
  // The operands are swapped, so the comparison runs backwards: "brass" against "wood" gives a
  // positive result. A missing name compares as an empty one.
  return strcmp(nb ? nb : "", na ? na : "");
}

// Sorts the scene's own list, not a copy, and builds the names from it in the same pass order;
// that keeps tree positions and list positions equal. It must run after each change to the list or
// to a name.
static void rebuildList(void) {
  rawMaterialWinDef *w = &matWin;
  gFree(w->names);
  qsortList(&edit3d.materials, byName);
  int n = nbElem(edit3d.materials), i = 0;
  // One entry more than there are materials, for the null that ends the array.
  w->names = (const char **)gMallocArray((n + 1), sizeof(char *));
  for (listDef *node = edit3d.materials; node; node = node->next) {
    const char *name = ((rawMaterialDef *)node->element)->name;
    w->names[i++] = name ? name : "";
  }
  w->names[i] = NULL;
  w->tree.entries = w->names;
  // Sorting may have moved the current material, so the selection follows it. If it is not in the
  // list, the selection keeps its old position.
  int position = elemPos(edit3d.materials, w->current);
  if (position >= 0) w->tree.selected = position;
}

static rasterDef *colorSwatch(const unsigned char rgb[3]) {
  // The three bytes become 0x00RRGGBB: 255, 128, 0 gives 0xFF8000.
  return newRaster(SWATCH_WIDTH, SWATCH_HEIGHT, rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
}

// Takes over the raster and frees the one it replaces. The button only borrows it, so both
// pointers change together; null empties the slot, as rawMaterialWinRelease does.
static void setSwatch(int which, rasterDef *raster) {
  buttonDef *buttons[] = {&matWin.ambient, &matWin.diffuse, &matWin.specular};
  freeRaster(matWin.swatches[which]);
  matWin.swatches[which] = raster;
  buttons[which]->image = raster;
}

/* The diffuse swatch and the procedural button's icon, which says whether
   the material has a procedural texture. A part without its preview (one
   read from a document that did not carry it) gets it made here. */
static void diffuseSwatch(void) {
  const rawMaterialDef *m = matWin.current;
  modelerMaterialDef *part = (modelerMaterialDef *)m->modelerMaterial;
  if (part && !part->preview && part->textureGen && textureGenOps.preview)
    part->preview = textureGenOps.preview(part->textureGen);
  // The swatch is a zoomed raster and never the part's own preview, because setSwatch will free it
  // later. If there is no preview or zooming fails, the plain diffuse colour is shown.
  rasterDef *swatch = part && part->preview ? zoomRaster(part->preview, SWATCH_WIDTH, SWATCH_HEIGHT) : NULL;
  setSwatch(1, swatch ? swatch : colorSwatch(m->diffuseColor));
  // The icon is a shared static raster of the icon module, so it does not go through setSwatch,
  // which would free it.
  matWin.procedural.image = modelerIcon(part ? "m_gentextcfg" : "m_gentext");
}

// Puts the current material on all faces of the sphere and smooths it again before drawing, as the
// edit may have changed the smoothGroup.
static void applyPreview(void) {
  rawMaterialWinDef *w = &matWin;
  if (!w->sphere) return;
  for (int i = 0; i < w->sphere->nbFaces; i++) w->sphere->faces[i].material = w->current;
  matSmoothObj3d(w->sphere);
  if (w->preview) drawIfOpen(w->preview);
}

// Makes the selected list entry current and copies its values into the fields. It writes to the
// records only, so it also works before the window is open; drawing is left to drawIfOpen.
static void showCurrent(void) {
  rawMaterialWinDef *w = &matWin;
  rawMaterialDef *m = (rawMaterialDef *)getNthElem(&edit3d.materials, w->tree.selected);
  // A position without a material keeps the former current one.
  if (m) w->current = m;
  m = w->current;
  if (!m) return;
  strFormatBounded(w->name.text, GR_INPUT_SIZE, "%s", m->name ? m->name : "");
  snprintf(w->id.text, GR_INPUT_SIZE, "%02d", m->id);
  setSwatch(0, colorSwatch(m->ambientColor));
  setSwatch(2, colorSwatch(m->specularColor));
  diffuseSwatch();
  w->shininess.value = m->shininess;
  // smoothGroup is a signed char, while the field runs from 0 to 255: a stored -56 is shown as
  // 200, and rawMaterialFieldCallback turns 200 back into -56.
  w->smooth.value = (unsigned char)m->smoothGroup;
  // Bytes become fractions for the unit fields: 51 gives 0.2 and the text "0.20".
  w->transparency.value = m->transparency / 255.0f;
  w->reflexivity.value = m->reflexivity / 255.0f;
  intInputDef *ints[] = {&w->shininess, &w->smooth};
  for (intInputDef *field : ints) {
    snprintf(field->text, GR_NUMINPUT_SIZE, "%d", field->value);
    field->reformat = 1;
  }
  ffvalInputDef *floats[] = {&w->transparency, &w->reflexivity};
  for (ffvalInputDef *field : floats) {
    snprintf(field->text, GR_NUMINPUT_SIZE, "%.2f", field->value);
    field->reformat = 1;
  }
  w->noShading.checked = (unsigned char)(m->noShading != 0);
  grObjDef *shown[] = {&w->ambient,   &w->diffuse, &w->specular,     &w->procedural,  &w->id,       &w->name,
                       &w->shininess, &w->smooth,  &w->transparency, &w->reflexivity, &w->noShading};
  for (grObjDef *object : shown) drawIfOpen(object);
  applyPreview();
}

static void selectionChanged(grObjDef *) { showCurrent(); }

// The position counts in the sorted scene list, the order the tree shows.
void rawMaterialWinSelect(int position) {
  matWin.tree.selected = position;
  showCurrent();
}

static void rebuildAndShow(void) {
  // The order matters: rebuildList moves the selection to the current material's new place, and
  // showCurrent then takes the current material from the selection. The other way round,
  // showCurrent could switch to whichever material stands at the old position.
  rebuildList();
  showCurrent();
  strTreeListShowSelected(&matWin.list);
  drawIfOpen(&matWin.list);
}

int rawMaterialNameCallback(grObjDef *) {
  rawMaterialWinDef *w = &matWin;
  if (!w->current) return 1;
  // The typed text is replaced by the real name, so the field doesn't show a name the protected
  // material doesn't have.
  if (refuseProtected()) {
    strFormatBounded(w->name.text, GR_INPUT_SIZE, "%s", w->current->name ? w->current->name : "");
    drawIfOpen(&w->name);
    return 1;
  }
  // The names array still points to the string freed here, which is why the list is rebuilt before
  // it is drawn again.
  if (w->current->name) gFree(w->current->name);
  w->current->name = gStrdup(w->name.text);
  rebuildAndShow();
  return 1;
}

/* The colour as an int 0x00RRGGBB and back. */
static int packRgb(const unsigned char rgb[3]) { return rgb[0] << 16 | rgb[1] << 8 | rgb[2]; }
// The reverse of packRgb; the casts keep the low 8 bits of each shift, so 0xFF8000 gives 255, 128,
// 0.
static void unpackRgb(int color, unsigned char rgb[3]) {
  rgb[0] = (unsigned char)(color >> 16), rgb[1] = (unsigned char)(color >> 8), rgb[2] = (unsigned char)color;
}

// Edits ambient (0), diffuse (1) or specular (2). The pointer leads into the current material, so
// the chosen colour is stored there directly.
static int editColor(int which) {
  rawMaterialWinDef *w = &matWin;
  if (!w->current || refuseProtected()) return 1;
  unsigned char *rgb = which == 0   ? w->current->ambientColor
                       : which == 1 ? w->current->diffuseColor
                                    : w->current->specularColor;
  unpackRgb(materialDialogs.colorSelect(packRgb(rgb)) & 0xFFFFFF, rgb);
  // The diffuse button may show a procedural texture instead of the colour, which diffuseSwatch
  // decides.
  if (which == 1)
    diffuseSwatch();
  else
    setSwatch(which, colorSwatch(rgb));
  applyPreview();
  buttonDef *buttons[] = {&w->ambient, &w->diffuse, &w->specular};
  drawIfOpen(buttons[which]);
  return 1;
}

int rawMaterialAmbientCallback(grObjDef *) { return editColor(0); }
int rawMaterialSpecularCallback(grObjDef *) { return editColor(2); }

// Without a procedural part this edits the diffuse colour. With one, the button offers to remove
// the part instead, and the colour can be edited on the next press.
int rawMaterialDiffuseCallback(grObjDef *) {
  rawMaterialWinDef *w = &matWin;
  if (!w->current || refuseProtected()) return 1;
  modelerMaterialDef *part = (modelerMaterialDef *)w->current->modelerMaterial;
  if (!part) return editColor(1);
  // Answers count from 1, so 2 is "No" and leaves the texture in place.
  if (modelerWarning("Material", "Remove the procedural texture ?", "Yes", "No", NULL) == 2) return 1;
  freeModelerMaterial(part);
  // Cleared before diffuseSwatch, which reads this pointer to choose the swatch and the icon.
  w->current->modelerMaterial = NULL;
  diffuseSwatch();
  applyPreview();
  drawIfOpen(&w->diffuse);
  drawIfOpen(&w->procedural);
  return 1;
}

// Called with the current material when the procedural button is pressed; a nonzero result
// refreshes the window. While it is null the button has no effect.
int (*rawMaterialProceduralHook)(rawMaterialDef *material);

int rawMaterialProceduralCallback(grObjDef *) {
  rawMaterialWinDef *w = &matWin;
  if (!w->current || refuseProtected() || !rawMaterialProceduralHook) return 1;
  if (!rawMaterialProceduralHook(w->current)) return 1;
  showCurrent();
  applyPreview();
  drawIfOpen(&w->diffuse);
  drawIfOpen(&w->procedural);
  return 1;
}

// Shared by the number fields and the "No shading" button, told apart by the address of the record
// that calls.
int rawMaterialFieldCallback(grObjDef *object) {
  rawMaterialWinDef *w = &matWin;
  rawMaterialDef *m = w->current;
  if (!m) return 1;
  if (refuseProtected()) {
    // Puts the stored values back into the fields, undoing what was typed for a protected
    // material.
    showCurrent();
    return 1;
  }
  // The narrowing casts rely on the 0 to 255 limits set in fillByteField.
  if (object == &w->shininess)
    m->shininess = (unsigned char)w->shininess.value;
  else if (object == &w->smooth)
    m->smoothGroup = (signed char)w->smooth.value;
  else if (object == &w->transparency)
    m->transparency = rawMaterialUnitByte(w->transparency.value);
  else if (object == &w->reflexivity)
    m->reflexivity = rawMaterialUnitByte(w->reflexivity.value);
  else if (object == &w->noShading)
    m->noShading = (char)w->noShading.checked;
  applyPreview();
  return 1;
}

int rawMaterialNewCallback(grObjDef *) {
  // The current material serves as the model for the new one, which then becomes current and gets
  // selected by rebuildAndShow.
  matWin.current = rawMaterialNew(matWin.current);
  matWin.name.cursor = 0;
  rebuildAndShow();
  return 1;
}

int rawMaterialDelCallback(grObjDef *) {
  rawMaterialWinDef *w = &matWin;
  if (!w->current || refuseProtected()) return 1;
  // The question is asked only when a face uses the material, and only answer 1, "Yes", goes on.
  if (rawMaterialUsed(w->current->id) &&
      modelerWarning("Material", "Thsi material is in use. Delete anyway ?", "Yes", "No", NULL) != 1)
    return 1;
  rawMaterialDef *by = rawMaterialDelete(w->current);
  // The old current material has been freed, so the pointer must move to its replacement before
  // the list is rebuilt and shown.
  w->current = by;
  rebuildList();
  showCurrent();
  drawIfOpen(&w->list);
  return 1;
}

int rawMaterialReplaceCallback(grObjDef *) {
  replaceMatWinOpen();
  return 1;
}

int rawMaterialLoadCallback(grObjDef *) {
  char *path = materialDialogs.selectFile("*.mat", 0);
  // A null or empty path means that no file was chosen.
  if (!path || !*path) return 1;
  if (rawMaterialLoadFile(path) < 0) {
    modelerWarning("Trelliant", "Unable to open the file", "OK", NULL, NULL);
    return 1;
  }
  // New materials shift the positions in the sorted list; this selects the current one again.
  rebuildList();
  showCurrent();
  drawIfOpen(&matWin.list);
  return 1;
}

int rawMaterialSaveCallback(grObjDef *) {
  char *path = materialDialogs.selectFile("*.mat", 1);
  if (!path || !*path) return 1;
  if (!rawMaterialSaveFile(path)) modelerWarning("Trelliant", "Unable to open the file", "OK", NULL, NULL);
  return 1;
}

// The window stays open, with return value 1, while two materials share a name. Each pair is
// compared once; materials without a name don't clash.
int rawMaterialOkCallback(grObjDef *) {
  for (listDef *a = edit3d.materials; a; a = a->next)
    for (listDef *b = a->next; b; b = b->next) {
      const char *na = ((rawMaterialDef *)a->element)->name, *nb = ((rawMaterialDef *)b->element)->name;
      if (na && nb && !strcmp(na, nb)) {
        modelerWarning("Material", "You can't define two materials with the same name", "Ok", NULL, NULL);
        return 1;
      }
    }
  // The check lets the callback run on a window that was prepared but not opened.
  if (matWin.window.isOpen) rmWindow(matWin.window.id);
  return 0;
}

static void setBox(grObjDef *o, int x, int y, int width, int height) {
  o->x = x, o->y = y, o->width = width, o->height = height;
}

// Places the records for a window of W x H; it is also the resize function. L is the list's width,
// c, p and f are the left edges of the button, label and field columns, and d is the width of the
// shorter fields. At the opening width of 670 these are 165, 185, 295, 425 and 105, so the fields
// end at 530, 10 before the preview.
static void layout(int W, int H) {
  rawMaterialWinDef *w = &matWin;
  int L = (W - 640) / 2 + 150, c = L + 20, p = c + 110, f = p + 130, d = W - 140 - f;
  setBox(&w->listLabel, 10, 5, 20, 14);
  setBox(&w->list, 10, 25, L, H - 65);
  setBox(&w->create, c, 50, 70, 20);
  setBox(&w->del, c, 80, 70, 20);
  setBox(&w->replace, c, 130, 100, 20);
  setBox(&w->load, c, 180, 70, 20);
  setBox(&w->save, c, 210, 70, 20);
  setBox(&w->noShading, c, 248, 120, 20);
  setBox(&w->idLabel, p, 15, 20, 14);
  setBox(&w->id, f, 13, d, 20);
  setBox(&w->nameLabel, p, 40, 20, 14);
  setBox(&w->name, f, 38, W - f - 10, 20);
  setBox(&w->ambientLabel, p, 65, 20, 14);
  setBox(&w->ambient, f, 63, 70, 20);
  setBox(&w->diffuseLabel, p, 90, 20, 14);
  setBox(&w->diffuse, f, 88, 70, 20);
  setBox(&w->procedural, f + 75, 88, 20, 20);
  setBox(&w->specularLabel, p, 115, 20, 14);
  setBox(&w->specular, f, 113, 70, 20);
  setBox(&w->shininessLabel, p, 140, 20, 14);
  setBox(&w->shininess, f, 138, d, 20);
  setBox(&w->transparencyLabel, p, 165, 20, 14);
  setBox(&w->transparency, f, 163, d, 20);
  setBox(&w->reflexivityLabel, p, 190, 20, 14);
  setBox(&w->reflexivity, f, 188, d, 20);
  setBox(&w->smoothLabel, p, 215, 20, 14);
  setBox(&w->smooth, f, 213, d, 20);
  // The preview moves but keeps its 120 x 120 size, since its work raster was made for that size.
  if (w->preview) setBox(w->preview, W - 130, (H - 120) / 2, 120, 120);
  setBox(&w->previewLabel, W - 130, (H - 120) / 2 - 20, 20, 14);
  setBox(&w->ok, 10, H - 30, 70, 20);
}

static void fillPrompt(promptDef *label, const char *text) {
  *label = promptDef();
  // The position given here is provisional; layout sets the real one. The same holds for the other
  // fill functions.
  placeObject(label, &matWin.window, grPrompt, 0, 0, 20, 14);
  label->text = text;
}

static void fillButton(buttonDef *b, const char *text, grCallbackFn fn) {
  *b = buttonDef();
  placeObject(b, &matWin.window, grButton, 0, 0, 70, 20);
  b->text = text;
  b->callback = fn;
}

static void fillByteField(intInputDef *field) {
  *field = intInputDef();
  placeObject(field, &matWin.window, grIntInput, 0, 0, 100, 20);
  // The limits keep the value within one byte, the size it is stored in.
  field->flags = GR_INPUT_MIN | GR_INPUT_MAX;
  field->min = 0;
  field->max = 255;
  field->editable = 1;
  field->callback = rawMaterialFieldCallback;
}

static void fillUnitField(ffvalInputDef *field) {
  *field = ffvalInputDef();
  placeObject(field, &matWin.window, grFfvalInput, 0, 0, 100, 20);
  // The range from 0 to 1 is stored as a byte through rawMaterialUnitByte.
  field->flags = GR_INPUT_MIN | GR_INPUT_MAX;
  field->min = 0;
  field->max = 1;
  field->step = 0.01f;
  field->editable = 1;
  field->callback = rawMaterialFieldCallback;
}

// Resets the records to their defaults and wires the callbacks. Positions, list entries and values
// follow from layout, rebuildList and showCurrent.
static void fillWindow(void) {
  rawMaterialWinDef *w = &matWin;
  fillPrompt(&w->listLabel, "material List :");
  fillPrompt(&w->idLabel, "Material Id    :");
  fillPrompt(&w->nameLabel, "Name           :");
  fillPrompt(&w->ambientLabel, "Ambient Color  :");
  fillPrompt(&w->diffuseLabel, "Diffuse Color  :");
  fillPrompt(&w->specularLabel, "Specular Color :");
  fillPrompt(&w->shininessLabel, "Shininess      :");
  fillPrompt(&w->transparencyLabel, "Transparency   :");
  fillPrompt(&w->reflexivityLabel, "Reflexivity   :");
  fillPrompt(&w->smoothLabel, "SmoothGroup     :");
  fillPrompt(&w->previewLabel, "preview :");
  w->tree = strTreeListDef();
  w->tree.callback = selectionChanged;
  w->list = grUserDef();
  placeObject(&w->list, &w->window, grUser, 0, 0, 100, 100);
  w->list.data = &w->tree;
  w->list.drawFn = strTreeListDraw;
  w->list.eventFn = strTreeListEvent;
  fillButton(&w->create, "New", rawMaterialNewCallback);
  fillButton(&w->del, "Del", rawMaterialDelCallback);
  fillButton(&w->replace, "Rep. in scene", rawMaterialReplaceCallback);
  fillButton(&w->load, "Load ...", rawMaterialLoadCallback);
  fillButton(&w->save, "Save ...", rawMaterialSaveCallback);
  fillButton(&w->ok, "Ok", rawMaterialOkCallback);
  // The colour buttons carry no text: their face is the swatch that setSwatch attaches.
  fillButton(&w->ambient, NULL, rawMaterialAmbientCallback);
  fillButton(&w->diffuse, NULL, rawMaterialDiffuseCallback);
  fillButton(&w->specular, NULL, rawMaterialSpecularCallback);
  fillButton(&w->procedural, NULL, rawMaterialProceduralCallback);
  w->procedural.image = modelerIcon("m_gentext");
  w->noShading = radioDef();
  placeObject(&w->noShading, &w->window, grRadio, 0, 0, 120, 20);
  w->noShading.text = "No shading";
  w->noShading.callback = rawMaterialFieldCallback;
  w->id = inputDef();
  placeObject(&w->id, &w->window, grInput, 0, 0, 100, 20);
  // The id is for display, so unlike the name it is not made editable.
  w->id.enterCallback = emptyCallback;
  w->name = inputDef();
  placeObject(&w->name, &w->window, grInput, 0, 0, 100, 20);
  w->name.editable = 1;
  w->name.enterCallback = rawMaterialNameCallback;
  fillByteField(&w->shininess);
  fillByteField(&w->smooth);
  fillUnitField(&w->transparency);
  fillUnitField(&w->reflexivity);
}

// Builds the window's contents without opening it. The steps depend on each other: the records are
// reset first, the preview must exist before layout can place it, and the list must be built
// before showCurrent reads the selection.
void rawMaterialWinPrepare(rawMaterialDef *material) {
  rawMaterialWinDef *w = &matWin;
  // Releases what an earlier preparation left behind, whose pointers would otherwise be
  // overwritten.
  rawMaterialWinRelease();
  fillWindow();
  w->sphere = build3dSphere(10, 12, 12);
  // The depth is given in bits and handed on in bytes: 32 becomes 4.
  if (w->sphere) obj3dSetDrawFuncs(w->sphere, edit3d.drawDepth / 8);
  grObjDef head = grObjDef();
  placeObject(&head, &w->window, grUser, 0, 0, 120, 120);
  vector3d eye = {0, 0, -75}, direction = {0, 0, 1};
  w->preview = newView3dObj(&head, &eye, &direction);
  if (w->sphere) addElem(&((view3dDef *)w->preview->data)->objects, w->sphere);
  w->current = material;
  // The first entry is the fallback when the given material is null or not in the scene; otherwise
  // rebuildList moves the selection.
  w->tree.selected = 0;
  w->prepared = 1;
  layout(670, 280);
  rebuildList();
  showCurrent();
  strTreeListShowSelected(&w->list);
}

void rawMaterialWinRelease(void) {
  rawMaterialWinDef *w = &matWin;
  if (!w->prepared) return;
  // The preview goes before the sphere, as its object list points at it. Freeing the preview
  // releases only the list's node, so the sphere needs its own call.
  freeView3dObj(w->preview);
  w->preview = NULL;
  freeObj3d(w->sphere);
  w->sphere = NULL;
  for (int i = 0; i < 3; i++) setSwatch(i, NULL);
  gFree(w->names);
  w->names = NULL;
  strTreeListCloseAll(&w->tree);
  w->prepared = 0;
}

// Runs the window modally and returns the material that was current when it closed. A call while
// it is already open returns the argument unchanged, since preparing again would free records in
// use.
rawMaterialDef *rawMaterialWinOpen(rawMaterialDef *material) {
  rawMaterialWinDef *w = &matWin;
  if (w->window.isOpen) return material;
  rawMaterialWinPrepare(material);
  grObjDef *records[] = {&w->listLabel,
                         &w->idLabel,
                         &w->nameLabel,
                         &w->ambientLabel,
                         &w->diffuseLabel,
                         &w->specularLabel,
                         &w->shininessLabel,
                         &w->transparencyLabel,
                         &w->reflexivityLabel,
                         &w->smoothLabel,
                         &w->previewLabel,
                         &w->list,
                         &w->create,
                         &w->del,
                         &w->replace,
                         &w->load,
                         &w->save,
                         &w->ok,
                         &w->ambient,
                         &w->diffuse,
                         &w->specular,
                         &w->procedural,
                         &w->noShading,
                         &w->id,
                         &w->name,
                         &w->shininess,
                         &w->smooth,
                         &w->transparency,
                         &w->reflexivity,
                         w->preview};
  for (grObjDef *record : records) addObject(&w->window, record);
  w->window.keyFn = NULL;
  w->window.resizeFn = layout;
  w->window.closeFn = NULL;
  w->window.fixedSize = 0;
  // If the window can't be added, the loop is skipped and the cleanup below still runs.
  if (addWindow(&w->window, CENTERED, CENTERED, "Material Properties", 670, 280)) mainBlockLoop();
  cleanWindow(&w->window);
  rawMaterialDef *result = w->current;
  rawMaterialWinRelease();
  return result;
}

/* --- the replace window --- */

typedef struct {
  grWindowDef window;
  // Labels and lists share their index: 0 the material to replace, 1 its replacement, 2 the
  // objects.
  promptDef labels[3];
  selectDef lists[3];
  buttonDef replace, cancel;
  // 1 after "Replace", 0 otherwise; read when the loop has ended.
  int result;
} replaceMatWinDef;

static replaceMatWinDef replaceWin;

static int replaceClose(int result) {
  replaceWin.result = result;
  rmWindow(replaceWin.window.id);
  return 0;
}
static int replaceOk(grObjDef *) { return replaceClose(1); }
static int replaceCancel(grObjDef *) { return replaceClose(0); }

static void replaceLayout(int W, int H) {
  replaceMatWinDef *r = &replaceWin;
  // A third of the width without the gaps: 471 gives 150, with the columns starting at 5, 160 and
  // 315.
  int t = (W - 20) / 3;
  setBox(&r->replace, 5, H - 30, 70, 20);
  setBox(&r->cancel, 90, H - 30, 70, 20);
  for (int i = 0; i < 3; i++) {
    setBox(&r->lists[i], 5 + i * (t + 5), 30, t, H - 70);
    setBox(&r->labels[i], 5 + i * (t + 5), 5, 20, 14);
  }
}

// The selected field has two uses: with a count above 0 it points to an array of positions,
// otherwise the pointer value itself is the initial position, as SELECT_INITIAL stores it.
static int firstChoice(const selectDef *list) {
  if (list->nbSelected > 0) return list->selected[0];
  return (int)(intptr_t)list->selected;
}

void replaceMatWinOpen(void) {
  replaceMatWinDef *r = &replaceWin;
  if (!edit3d.objects) {
    modelerWarning("Trelliant", "There is no Object in the current scene", "Ok", NULL, NULL);
    return;
  }
  if (r->window.isOpen) return;
  static const char *const labels[3] = {"Replace Material :", "With Material :", "On Objects :"};
  int nbMaterials = nbElem(edit3d.materials), nbObjects = nbElem(edit3d.objects), i = 0;
  // One names array serves both material lists, so it is freed once, after the window is done.
  const char **materials = (const char **)gMallocArray((nbMaterials + 1), sizeof(char *));
  int preselect = 0;
  for (listDef *node = edit3d.materials; node; node = node->next, i++) {
    const rawMaterialDef *m = (const rawMaterialDef *)node->element;
    materials[i] = m->name ? m->name : "";
    // Starts both material lists at the properties window's material, matched by id, or at the
    // first entry when there is none.
    if (matWin.current && m->id == matWin.current->id && !preselect) preselect = i;
  }
  materials[i] = NULL;
  const char **objects = (const char **)gMallocArray((nbObjects + 1), sizeof(char *));
  i = 0;
  for (listDef *node = edit3d.objects; node; node = node->next, i++) {
    const char *name = ((editObj3dDef *)node->element)->csg3d.name;
    objects[i] = name ? name : "";
  }
  objects[i] = NULL;
  for (int k = 0; k < 3; k++) {
    r->labels[k] = promptDef();
    placeObject(&r->labels[k], &r->window, grPrompt, 0, 0, 20, 14);
    r->labels[k].text = labels[k];
    r->lists[k] = selectDef();
    placeObject(&r->lists[k], &r->window, grSelect, 0, 0, 100, 100);
    r->lists[k].callback = emptyCallback;
    r->lists[k].items = k < 2 ? materials : objects;
    if (k < 2) r->lists[k].selected = SELECT_INITIAL(preselect);
  }
  selectDef *on = &r->lists[2];
  // The objects list starts with everything selected, so a plain "Replace" covers the whole scene.
  // Its positions are in an allocated array, unlike those of the material lists.
  on->maxSelected = (unsigned)nbObjects;
  on->nbSelected = nbObjects;
  on->selected = (int *)gMallocArray(nbObjects, sizeof(int));
  for (int k = 0; k < nbObjects; k++) on->selected[k] = k;
  r->replace = buttonDef();
  placeObject(&r->replace, &r->window, grButton, 0, 0, 70, 20);
  r->replace.text = "Replace";
  r->replace.callback = replaceOk;
  r->cancel = buttonDef();
  placeObject(&r->cancel, &r->window, grButton, 0, 0, 70, 20);
  r->cancel.text = "Cancel";
  r->cancel.callback = replaceCancel;
  replaceLayout(471, 227);
  for (int k = 0; k < 3; k++) {
    addObject(&r->window, &r->labels[k]);
    addObject(&r->window, &r->lists[k]);
  }
  addObject(&r->window, &r->replace);
  addObject(&r->window, &r->cancel);
  // Set before the loop, so leaving the window in another way than by "Replace" changes nothing.
  r->result = 0;
  r->window.resizeFn = replaceLayout;
  r->window.fixedSize = 0;
  if (addWindow(&r->window, CENTERED, CENTERED, "Replace Material On Objects", 471, 227)) mainBlockLoop();
  cleanWindow(&r->window);
  if (r->result == 1) {
    // Positions in the lists equal positions in the scene's lists, as the names were collected in
    // that order.
    rawMaterialDef *a = (rawMaterialDef *)getNthElem(&edit3d.materials, firstChoice(&r->lists[0]));
    rawMaterialDef *b = (rawMaterialDef *)getNthElem(&edit3d.materials, firstChoice(&r->lists[1]));
    listDef *chosen = NULL;
    for (int k = 0; k < on->nbSelected; k++) {
      editObj3dDef *obj = (editObj3dDef *)getNthElem(&edit3d.objects, on->selected[k]);
      if (obj) addElem(&chosen, obj);
    }
    rawMaterialReplace(a, b, chosen);
    // Releases the nodes of the temporary list; the objects stay with the scene.
    freeList(&chosen);
  }
  for (int k = 0; k < 3; k++) {
    // Only a count above 0 means that the field holds an array; otherwise it may be a plain
    // position, which must not be freed.
    if (r->lists[k].nbSelected > 0) gFree(r->lists[k].selected);
    r->lists[k].selected = NULL;
    r->lists[k].nbSelected = 0;
  }
  gFree(materials);
  gFree(objects);
}
