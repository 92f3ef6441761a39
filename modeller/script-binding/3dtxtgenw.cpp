/* The parameter dialog and the generator window. */
#include "3dtxtgenw.h"

#include <math.h>
#include <new>
#include <string.h>

#include "colordlg.h"
#include "edit3d.h"
#include "grbutton.h"
#include "grcombo.h"
#include "grinput.h"
#include "grradio.h"
#include "gr_selec.h"
#include "grstatic.h"
#include "paledit.h"
#include "texelem.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "zoom.h"

// Turns a typed parameter list into a modal dialog and builds the generator window and the
// material's procedural texture editing on it. addValueRow makes the widgets and stores in
// ownerWord what a callback will write to, so an edit lands straight in the list and then goes
// through changed() to the caller's function. In the generator window that function is
// previewChanged, which samples the generator anew. The state of both windows sits in two static
// structs, so a second opening while one is running would overwrite the first. Cancel restores
// nothing; materialProceduralEdit therefore edits a copy.
int displayValueWindowWidth, displayValueWindowHeight;

/* What the dialog allocates (its widgets, the texts it writes into the
   values) is tracked under the source name "structs", beside the typed
   parameter lists it edits, so the "mem.dbg" report files a leak of the
   dialog with them. */
#define structsMalloc(size) gDebugMalloc((size), "structs", __LINE__)
#define structsFree(ptr) gDebugFree((ptr), "structs", __LINE__)
#define structsStrdup(text) gDebugStrdup((text), "structs", __LINE__)

/* The one dialog's state. */
static struct {
  grWindowDef window;
  int result;
  valueStructDef *list;
  void (*change)(valueStructDef *list);
  listDef *made; /* the widgets made for this opening */
} dialog;

// Makes a widget, puts it in the window and records it in dialog.made, from which freeMade
// releases it. T must begin with its grObjDef part, because freeMade casts the list's plain
// pointers back to grObjDef, and must need no destructor, because the memory is freed without
// running one.
template <typename T>
static T *makeWidget(int type, int x, int y, int width, int height, int resize, void *data) {
  T *w = new (structsMalloc((int)sizeof(T))) T();
  placeObject(w, &dialog.window, type, x, y, width, height);
  w->resize = resize;
  w->ownerWord = data;
  addElemAtEnd(&dialog.made, w);
  addObject(&dialog.window, w);
  return w;
}

static void changed(void) {
  if (dialog.change) dialog.change(dialog.list);
}

// Holds only for widgets made with a value as data: the vector inputs carry a float, the palette's
// edit button carries its strip, and the Ok button carries the dialog.
static displayValueDef *valueOf(grObjDef *w) { return (displayValueDef *)w->ownerWord; }

static int boolChanged(grObjDef *w) {
  valueOf(w)->intValue = ((radioDef *)w)->checked ? 1 : 0;
  changed();
  return 1;
}

static int intChanged(grObjDef *w) {
  valueOf(w)->intValue = ((intInputDef *)w)->value;
  changed();
  return 1;
}

static int floatChanged(grObjDef *w) {
  valueOf(w)->floatValue = ((ffvalInputDef *)w)->value;
  changed();
  return 1;
}

static int textChanged(grObjDef *w) {
  displayValueDef *v = valueOf(w);
  if (v->textValue) structsFree(v->textValue);
  v->textValue = structsStrdup(((inputDef *)w)->text);
  changed();
  return 1;
}

static int choiceChanged(grObjDef *w) {
  valueOf(w)->intValue = ((optionDef *)w)->selected;
  changed();
  return 1;
}

static int comboChanged(grObjDef *w) {
  valueOf(w)->intValue = ((comboDef *)w)->current;
  changed();
  return 1;
}

/* The coordinate of a vector that a float input edits: its data is the
   value and its index is kept in the widget's resize-free state. */
static int vectorChanged(grObjDef *w) {
  // The float sits inside the value's vector, so writing it changes the list directly; valueOf
  // would misread this widget.
  float *coordinate = (float *)w->ownerWord;
  *coordinate = ((ffvalInputDef *)w)->value;
  changed();
  return 1;
}

static void fillSwatch(rasterDef *image, int color) { fillRaster(image, color & 0xFFFFFF); }

static int colorPressed(grObjDef *w) {
  displayValueDef *v = valueOf(w);
  v->color = colorSelectWinOpen(v->color);
  fillSwatch(((buttonDef *)w)->image, v->color);
  objDraw(w);
  changed();
  return 1;
}

/* Paints a palette strip: column i the palette's entry i. */
static void paintStrip(imageDef *strip) {
  displayValueDef *v = valueOf(strip);
  rasterDef *r = strip->raster;
  // The strip's raster must be at least 256 wide. A column without a table or grey palette stays
  // black; a grey level of 128 becomes 0x808080.
  for (int x = 0; x < 256; x++) {
    int color = 0;
    if (v->kind == VALUE_PALETTE && v->colorTable)
      color = v->colorTable[x];
    else if (v->kind == VALUE_MPALETTE && v->mPalette)
      color = 0x010101 * mPaletteObjGetLevel(v->mPalette, (float)x);
    for (int y = 0; y < r->height; y++) r->pixels[y * r->width + x] = color;
  }
}

static int paletteEditPressed(grObjDef *w) {
  imageDef *strip = (imageDef *)w->ownerWord;
  displayValueDef *v = valueOf(strip);
  if (v->kind == VALUE_PALETTE) {
    if (!v->palette) v->palette = newPaletteObj();
    paletteEdit(v->palette);
    // The table is derived from the palette object and goes stale with the edit, so it is rebuilt
    // before paintStrip reads it. A grey palette needs no such step: paintStrip asks the object
    // itself.
    if (v->colorTable) structsFree(v->colorTable);
    v->colorTable = paletteObjToPalette(v->palette);
  } else {
    if (!v->mPalette) v->mPalette = newMPaletteObj();
    mPaletteEdit(v->mPalette);
  }
  paintStrip(strip);
  objDraw(strip);
  changed();
  return 1;
}

static int closeDialog(grObjDef *w) {
  // Ok was made with &dialog as its data and Cancel with none, so the pointer serves only as a yes
  // or no.
  dialog.result = w->ownerWord != NULL;
  rmWindow(dialog.window.id);
  return 0;
}

/* One value's widgets at row y; returns the next row. */
static int addValueRow(displayValueDef *v, int c, int y) {
  // Rows are 28 apart. A kind that needs more room moves y itself, so the returned row lies 28
  // below the last line used: a vector at y = 10 uses 10, 38 and 66 and returns 94.
  int width = 0, height = 0;
  const char *name = v->name ? v->name : "";
  stringSize(name, &width, &height);
  promptDef *label = makeWidget<promptDef>(grPrompt, 5, y + 1, width, height, 2, v);
  label->text = name;
  switch (v->kind) {
    case VALUE_BOOL: {
      radioDef *w = makeWidget<radioDef>(grRadio, c, y, 120, 18, 1, v);
      w->checked = v->intValue != 0;
      w->callback = boolChanged;
      break;
    }
    case VALUE_INT: {
      intInputDef *w = makeWidget<intInputDef>(grIntInput, c, y, 120, 18, 1, v);
      w->value = v->intValue;
      w->flags = v->limits;
      // The limits are floats, and converting one outside int's range is undefined, so they are
      // first held within 2e9 either way. A NaN limit comes out as 2e9, since fminf returns the
      // other operand.
      w->min = (int)fmaxf(fminf(v->minimum, 2e9f), -2e9f);
      w->max = (int)fmaxf(fminf(v->maximum, 2e9f), -2e9f);
      w->editable = 1;
      w->reformat = 1;
      w->callback = intChanged;
      break;
    }
    case VALUE_FLOAT: {
      ffvalInputDef *w = makeWidget<ffvalInputDef>(grFfvalInput, c, y, 120, 18, 1, v);
      w->value = v->floatValue;
      w->step = 0.1f;
      w->flags = v->limits;
      w->min = v->minimum;
      w->max = v->maximum;
      w->editable = 1;
      w->reformat = 1;
      w->callback = floatChanged;
      break;
    }
    case VALUE_STRING: {
      inputDef *w = makeWidget<inputDef>(grInput, c, y, 120, 18, 1, v);
      strCopyBounded(w->text, v->textValue ? v->textValue : "", sizeof w->text);
      w->editable = 1;
      w->enterCallback = textChanged;
      break;
    }
    case VALUE_CHOICE: {
      int n = displayValueOptionCount(v);
      if (n > OPTION_MAX_CHOICES) n = OPTION_MAX_CHOICES;
      // Each choice takes 28 in height, so three options make a widget 84 high and move the next
      // row down by 84. Without options one blank choice is shown.
      optionDef *w = makeWidget<optionDef>(grOption, c, y, 120, 28 * (n > 0 ? n : 1), 1, v);
      w->nbChoices = n > 0 ? n : 1;
      for (int i = 0; i < n; i++) w->choices[i] = v->options[i];
      if (n == 0) w->choices[0] = "";
      // An index out of range shows the first choice, but the value keeps its number until the
      // user picks something.
      w->selected = v->intValue >= 0 && v->intValue < w->nbChoices ? v->intValue : 0;
      w->callback = choiceChanged;
      return y + 28 * (n > 0 ? n : 1);
    }
    case VALUE_COMBO: {
      comboDef *w = makeWidget<comboDef>(grCombo, c, y, 120, 18, 1, v);
      w->items = (const char **)v->options;
      int n = displayValueOptionCount(v);
      w->current = v->intValue >= 0 && v->intValue < n ? v->intValue : 0;
      w->callback = comboChanged;
      break;
    }
    case VALUE_COLOR: {
      buttonDef *w = makeWidget<buttonDef>(grButton, c, y, 120, 18, 1, v);
      w->image = newRaster(116, 14, 0);
      fillSwatch(w->image, v->color);
      w->callback = colorPressed;
      break;
    }
    case VALUE_PALETTE:
    case VALUE_MPALETTE: {
      if (v->kind == VALUE_PALETTE && v->palette && !v->colorTable) v->colorTable = paletteObjToPalette(v->palette);
      imageDef *strip = makeWidget<imageDef>(grImage, c, y + 1, 256, 18, 0, v);
      strip->raster = newRaster(256, 18, 0);
      paintStrip(strip);
      y += 28;
      buttonDef *edit = makeWidget<buttonDef>(grButton, c, y, 80, 18, 0, strip);
      edit->text = "Edit...";
      edit->callback = paletteEditPressed;
      break;
    }
    case VALUE_VECTOR: {
      // The inputs get pointers into v, so the list's values must not move in memory while the
      // dialog is open.
      float *coordinates[3] = {&v->vector.x, &v->vector.y, &v->vector.z};
      static const char *const names[3] = {"x:", "y:", "z:"};
      for (int k = 0; k < 3; k++) {
        promptDef *axis = makeWidget<promptDef>(grPrompt, c, y + 1, 18, 14, 0, v);
        axis->text = names[k];
        ffvalInputDef *w = makeWidget<ffvalInputDef>(grFfvalInput, c + 20, y, 100, 18, 1, coordinates[k]);
        w->value = *coordinates[k];
        w->step = 0.1f;
        w->editable = 1;
        w->reformat = 1;
        w->callback = vectorChanged;
        if (k < 2) y += 28;
      }
      break;
    }
    default: break;
  }
  return y + 28;
}

// Frees the widgets of this opening together with the images made for them. The caller's extra
// widgets are not in dialog.made, so they and their rasters are left alone. Runs after
// cleanWindow, because the window was given pointers to these widgets.
static void freeMade(void) {
  for (listDef *n = dialog.made; n; n = n->next) {
    grObjDef *w = (grObjDef *)n->element;
    if (w->type == grButton && ((buttonDef *)w)->image) freeRaster(((buttonDef *)w)->image);
    if (w->type == grImage && ((imageDef *)w)->raster) freeRaster(((imageDef *)w)->raster);
    structsFree(w);
  }
  freeList(&dialog.made);
}

int displayValueWindow(const char *title, valueStructDef *list, listDef *extra, void (*change)(valueStructDef *)) {
  if (!list) return 0;
  memset(&dialog.window, 0, sizeof dialog.window);
  dialog.made = NULL;
  int y = 10, reach = 0, hasPalette = 0;
  if (extra) {
    int bottom = 0;
    for (listDef *n = extra; n; n = n->next) {
      grObjDef *w = (grObjDef *)n->element;
      // These widgets did not go through makeWidget, so their owner is set by hand; previewChanged
      // looks at it to see whether the window is open.
      w->owner = &dialog.window;
      addObject(&dialog.window, w);
      if (w->y + w->height > bottom) bottom = w->y + w->height;
      if (w->x + w->width + 5 > reach) reach = w->x + w->width + 5;
    }
    // The rows start 10 below the lowest extra widget: the generator window's sample ends at 30 +
    // 100, so its first row is at 140.
    y = bottom + 10;
  }
  int widest = 0;
  for (int i = 0; i < list->count; i++) {
    int width = 0, height = 0;
    stringSize(list->values[i].name ? list->values[i].name : "", &width, &height);
    if (width > widest) widest = width;
    hasPalette |= list->values[i].kind == VALUE_PALETTE || list->values[i].kind == VALUE_MPALETTE;
  }
  int c = widest + 20;
  for (int i = 0; i < list->count; i++) y = addValueRow(&list->values[i], c, y);
  y += 10;
  buttonDef *ok = makeWidget<buttonDef>(grButton, 5, y, 80, 20, 2, &dialog);
  ok->text = "Ok";
  ok->callback = closeDialog;
  buttonDef *cancel = makeWidget<buttonDef>(grButton, 95, y, 80, 20, 2, NULL);
  cancel->text = "Cancel";
  cancel->callback = closeDialog;
  y += 25;
  // The widget column is 120 wide plus a margin of 5. A palette strip is 256 wide, which the
  // further 136 covers: 125 + 136 = 261.
  int width = c + 125 + (hasPalette ? 136 : 0);
  if (reach > width) width = reach;
  displayValueWindowWidth = width;
  displayValueWindowHeight = y;
  dialog.result = 0;
  dialog.list = list;
  dialog.change = change;
  if (addWindow(&dialog.window, CENTERED, CENTERED, title ? title : "", width, y)) {
    // Comes after addWindow so that previewChanged, which draws only in an open window, can show
    // its first sample.
    changed();
    mainBlockLoop();
  }
  cleanWindow(&dialog.window);
  freeMade();
  dialog.list = NULL;
  dialog.change = NULL;
  return dialog.result;
}

/* --- the generator window --- */

static struct {
  textureGenDispDef *record;
  imageDef preview;
  ffvalInputDef density;
  promptDef sampleLabel, densityLabel;
} generator;

static void previewChanged(valueStructDef *list) {
  // The order matters: sampling depends on the colour tables and, for a script, on its own params,
  // so both are brought up to date from the list first.
  valueStructBuildColorTables(list);
  if (list->script) updateScriptParamsFromValueStruct(list);
  float density = generator.density.value > 0 ? generator.density.value : 10;
  rasterDef *sample = genTexture3dSample(density, generator.record->generator, list);
  rasterDef *shown = sample ? zoomRaster(sample, 100, 100) : newRaster(100, 100, 0);
  freeRaster(sample);
  freeRaster(generator.preview.raster);
  generator.preview.raster = shown;
  if (generator.preview.owner && generator.preview.owner->isOpen) objDraw(&generator.preview);
}

float textureGenValueWindow(textureGenDispDef *record, float density) {
  if (!record || !record->params || !record->generator) return 0;
  if (!(density > 0)) density = 10;
  // Must be set before the dialog opens, because its first change call already samples through
  // generator.record.
  generator.record = record;
  generator.sampleLabel = promptDef();
  generator.sampleLabel.x = 20;
  generator.sampleLabel.y = 5;
  generator.sampleLabel.width = 60;
  generator.sampleLabel.height = 14;
  generator.sampleLabel.type = grPrompt;
  generator.sampleLabel.text = "sample :";
  generator.preview = imageDef();
  generator.preview.type = grImage;
  generator.preview.x = 20;
  generator.preview.y = 30;
  generator.preview.width = generator.preview.height = 100;
  generator.preview.raster = newRaster(100, 100, 0);
  generator.densityLabel = promptDef();
  generator.densityLabel.type = grPrompt;
  generator.densityLabel.x = 130;
  generator.densityLabel.y = 30;
  generator.densityLabel.width = 120;
  generator.densityLabel.height = 14;
  generator.densityLabel.text = "Textures density :";
  generator.density = ffvalInputDef();
  generator.density.type = grFfvalInput;
  generator.density.x = 130;
  generator.density.y = 50;
  generator.density.width = 80;
  generator.density.height = 18;
  generator.density.resize = 1;
  generator.density.value = density;
  generator.density.step = 1.0f;
  generator.density.flags = GR_INPUT_MIN;
  generator.density.min = 1.0f;
  generator.density.editable = 1;
  generator.density.reformat = 1;
  generator.density.callback = emptyCallback;
  listDef *extra = NULL;
  addElemAtEnd(&extra, &generator.sampleLabel);
  addElemAtEnd(&extra, &generator.preview);
  addElemAtEnd(&extra, &generator.densityLabel);
  addElemAtEnd(&extra, &generator.density);
  int ok =
      displayValueWindow(record->name ? record->name : record->params->name, record->params, extra, previewChanged);
  freeList(&extra);
  freeRaster(generator.preview.raster);
  generator.preview.raster = NULL;
  generator.record = NULL;
  // 0 can stand for Cancel because the field starts above 0 and has a minimum of 1.
  return ok ? generator.density.value : 0;
}

/* --- the material's procedural texture --- */

int materialProceduralEdit(rawMaterialDef *material) {
  if (!material) return 0;
  modelerMaterialDef *part = (modelerMaterialDef *)material->modelerMaterial;
  textureGenDispDef *copy = NULL;
  float density = 10;
  if (part && part->textureGen) {
    copy = textureGenDispDup(part->textureGen);
    density = part->density;
  } else {
    const textureGenArrayDef *gens = edit3d.textureGens;
    if (!gens || gens->count == 0) return 0;
    listDef *names = NULL;
    // A nameless record is listed with an empty name, not skipped, so the chosen position is also
    // the record's index.
    for (int i = 0; i < gens->count; i++)
      addElemAtEnd(&names, (void *)(gens->records[i]->name ? gens->records[i]->name : ""));
    int chosen = selectWinOpen("Procedural textures", "Ok", "Cancel", names);
    freeList(&names);
    if (chosen < 0 || chosen >= gens->count) return 0;
    copy = textureGenDispDup(gens->records[chosen]);
  }
  // Gives 0 at once for a record without a generator, such as one whose script was not found, so
  // picking one changes nothing.
  float result = textureGenValueWindow(copy, density);
  if (result == 0) {
    freeTextureGenDisp(copy);
    return 0;
  }
  // The part is made only after Ok, so a cancelled edit does not leave an empty one on the
  // material.
  if (!part) {
    part = newModelerMaterial();
    material->modelerMaterial = part;
  }
  // The part takes the copy over, so unlike on the Cancel path it is not freed here; the generator
  // it replaces is.
  freeTextureGenDisp(part->textureGen);
  part->textureGen = copy;
  part->density = result;
  freeRaster(part->preview);
  part->preview = materialPreview(copy);
  return 1;
}
