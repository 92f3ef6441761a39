/* The "Make plant" window (rules, angles, generations grown in a 3D preview) and the "Branches Cfg" window (branch
 * diameter, length and colour). */
#include "plantwin.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "askstring.h"
#include "colordlg.h"
#include "dlgparts.h"
#include "gr_edit.h"
#include "grbutton.h"
#include "grframe.h"
#include "grinput.h"
#include "grstatebar.h"
#include "grstatic.h"
#include "polyedwin.h"
#include "util.h"
#include "view3d.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* Sides of the branch tubes of the preview. */
#define PLANT_TUBE_SIDES 6

// Builds the starting record field by field; the rule's L needs the leaf symbol registered below,
// which is left out when no leaf outline could be made.
lsystemDef *plantNewLsystem(void) {
  lsystemDef *ls = newLsystem();
  ls->seed = (uint32_t)zkRand();
  lsystemAddRule(ls, 'F', "F[+/FL][-/FL][&/FL][^/FL][</FL][>/FL]");
  obj3dDef *leaf = planeObj3dDefaultLeaf(0x00FF00);
  if (leaf && leaf->nbPoints > 0) {
    int lowest = 0;
    // Finds the vertex with the smallest y, which serves as the point where the leaf is attached;
    // on a tie the first one wins.
    for (int i = 1; i < leaf->nbPoints; i++)
      if (leaf->points[i].local.y < leaf->points[lowest].local.y) lowest = i;
    vector3d origin = leaf->points[lowest].local, direction = origin;
    // Points from the attachment vertex to the outline's local origin: a lowest vertex at (0, -5,
    // 0) gives the direction (0, 1, 0).
    vectorNorm(vectorNeg(&direction));
    lsystemAddSymbol(ls, 'L', leaf, &origin, &direction);
  } else {
    freeObj3d(leaf);
  }
  ls->angle = 30.0f;
  ls->angleRandom = 0;
  ls->length = 10.0f;
  ls->lengthDecrease = ls->lengthRandom = 0;
  ls->width = 3.0f;
  ls->widthChange = 35;
  ls->widthRandom = 0;
  ls->color = 0x7F7F00;
  ls->texture = NULL;
  ls->axiom = gStrdup("F");
  ls->generations = 0;
  return ls;
}

/* ---- Shared helpers ---- */

static void place(grObjDef *o, grWindowDef *w, int type, int x, int y, int width, int height) {
  // Placing and adding are one step here, so objects enter the window in the order of the calls.
  placeObject(o, w, type, x, y, width, height);
  addObject(w, o);
}

// The label keeps the pointer, not a copy, so the text must outlive the window; the callers pass
// literals.
static void fillLabel(promptDef *p, grWindowDef *w, int x, int y, const char *text) {
  *p = promptDef();
  p->text = text;
  place(p, w, grPrompt, x, y, 20, 14);
}

// Resets the whole field, its text included, so a starting value has to be written after this
// call.
static void fillInput(inputDef *in, grWindowDef *w, int x, int y, int width) {
  *in = inputDef();
  in->editable = 1;
  in->enterCallback = emptyCallback;
  place(in, w, grInput, x, y, width, 27);
}

// The reset drops whatever an earlier opening left in the static button before the text and
// callback are set.
static void fillButton(buttonDef *b, grWindowDef *w, int x, int y, int width, const char *text, grCallbackFn callback) {
  *b = buttonDef();
  b->text = text;
  b->callback = callback;
  place(b, w, grButton, x, y, width, 20);
}

/* A button whose command the program does not offer yet: drawn
   raised with its text greyed, deaf to events. Its data is the text. */
static void greyedButtonDraw(grObjDef *object) {
  // When drawing cannot begin, nothing is painted and grDrawEnd is not called either.
  if (!grDrawBegin(object)) return;
  const char *text = (const char *)((grUserDef *)object)->data;
  int x = object->x, y = object->y, w = object->width, h = object->height, tw, th;
  setColor(grLightGrey);
  putRectangle(x, y, x + w, y + h);
  drawUpRoundedBox(x, y, w, h);
  stringSize(text, &tw, &th);
  setColor(grMidGrey);
  // Centres the text: a width of 90 and a text 50 wide start it 20 to the right of x; a height of
  // 20 and a text 10 high put it at y + 15.
  putString(text, (w - tw) / 2 + x, (h + th) / 2 + y);
  grDrawEnd(object);
}

// Ignores its arguments and starts nothing, whatever the event.
static int greyedButtonEvent(int, int, int, int, grObjDef *) { return 1; }

static void fillGreyedButton(grUserDef *b, grWindowDef *w, int x, int y, int width, const char *text) {
  *b = grUserDef();
  // The cast only fits the field's type; greyedButtonDraw reads the text back as const.
  b->data = (void *)text;
  b->drawFn = greyedButtonDraw;
  b->eventFn = greyedButtonEvent;
  place(b, w, grUser, x, y, width, 20);
}

/* A float field: its value when it reads as a finite number, else the old one. */
static float readFloat(const char *text, float old) {
  float v = (float)atof(text);
  // "inf" and "nan" parse as floats but are turned down here, so they do not reach the plant's
  // measures.
  return isfinite(v) ? v : old;
}

/* ---- "Branches Cfg" ---- */

static grWindowDef branchWindow;
static groupDef diameterFrame, lengthFrame, materialFrame;
static promptDef branchLabels[8];
static inputDef branchInputs[6];
static buttonDef colorButton, branchOk;
static grUserDef textureButton;
static buttonDef textureChoice;
static imageDef swatch;
// The record being edited, set only while brancheWinOpen runs; the callbacks reach the plant
// through it.
static lsystemDef *branchPlant;

// Rebuilds the 50 x 50 sample from the texture, or from the plain colour when there is no texture
// or it cannot be converted or scaled.
static void showSwatch(void) {
  rasterDef *r = NULL;
  if (branchPlant->texture) {
    rasterDef *full = midmapToRaster(branchPlant->texture);
    if (full) r = scaleRaster(full, 50, 50);
    freeRaster(full);
  }
  if (!r) r = newRaster(50, 50, branchPlant->color);
  // The swatch owns its raster, so the previous one is released before the new one takes its
  // place.
  freeRaster(swatch.raster);
  swatch.raster = r;
  // brancheWinOpen also calls this before the window is added, when there is nothing to draw on
  // yet.
  if (branchWindow.isOpen) objDraw(&swatch);
}

/* A colour replaces the texture; a texture the plant owns is released. */
static int colorPressed(grObjDef *) {
  branchPlant->color = colorSelectWinOpen(branchPlant->color);
  // Only an owned texture may be freed; one taken from the scene's list is still used there. The
  // pointer and the flag are then cleared together, so it cannot be freed twice.
  if (branchPlant->ownTexture) freeMidmap(branchPlant->texture);
  branchPlant->texture = NULL;
  branchPlant->ownTexture = 0;
  showSwatch();
  return 1;
}

/* A texture of the scene's list replaces the colour (the list keeps it);
   no choice shows the colour again. A texture the plant owns is
   released. */
static int texturePressed(grObjDef *) {
  midmapDef *chosen = dlgTextureListWinOpen(branchPlant->texture);
  // Picking the current texture again changes neither the texture nor its ownership. Any other
  // result, null included, frees an owned one and clears the flag, since the new one belongs to
  // the list.
  if (chosen != branchPlant->texture && branchPlant->ownTexture) freeMidmap(branchPlant->texture);
  if (chosen != branchPlant->texture) branchPlant->ownTexture = 0;
  branchPlant->texture = chosen;
  showSwatch();
  return 1;
}

// Just ends the modal loop; the numbers are read by brancheWinOpen after the loop returns.
static int branchOkPressed(grObjDef *) {
  rmWindow(branchWindow.id);
  return 0;
}

// The widgets are static, so a second opening while the window is up is refused; it would reset
// objects in use.
void brancheWinOpen(lsystemDef *ls) {
  if (!ls || branchWindow.isOpen) return;
  branchPlant = ls;
  branchWindow = grWindowDef();
  grWindowDef *w = &branchWindow;
  diameterFrame = groupDef();
  diameterFrame.title = "Diameter";
  place(&diameterFrame, w, grGroup, 10, 10, 160, 180);
  lengthFrame = groupDef();
  lengthFrame.title = "Lenght";
  place(&lengthFrame, w, grGroup, 200, 10, 160, 180);
  static const char *const prompts[3] = {"Initial :", "Variation (%) :", "Random factor (%) :"};
  for (int group = 0; group < 2; group++) {
    int x = group ? 210 : 20;
    for (int i = 0; i < 3; i++) {
      // Group 0 is the diameter and group 1 the length. For group 1 and i = 2 the index is 5, the
      // label stands at (210, 135) and its input at (210, 150). Labels 6 and 7 are left for the
      // material frame.
      fillLabel(&branchLabels[3 * group + i], w, x, 25 + 55 * i, prompts[i]);
      fillInput(&branchInputs[3 * group + i], w, x, 40 + 55 * i, 100);
    }
  }
  // The order of the six inputs is fixed by index: 0 to 2 for the width, 3 to 5 for the length.
  // The reading after the loop relies on the same order.
  snprintf(branchInputs[0].text, GR_INPUT_SIZE, "%g", (double)ls->width);
  snprintf(branchInputs[1].text, GR_INPUT_SIZE, "%d", ls->widthChange);
  snprintf(branchInputs[2].text, GR_INPUT_SIZE, "%d", ls->widthRandom);
  snprintf(branchInputs[3].text, GR_INPUT_SIZE, "%g", (double)ls->length);
  snprintf(branchInputs[4].text, GR_INPUT_SIZE, "%d", ls->lengthDecrease);
  snprintf(branchInputs[5].text, GR_INPUT_SIZE, "%d", ls->lengthRandom);
  materialFrame = groupDef();
  materialFrame.title = "Material";
  place(&materialFrame, w, grGroup, 390, 10, 110, 180);
  fillLabel(&branchLabels[6], w, 400, 25, "Color :");
  fillButton(&colorButton, w, 400, 40, 90, "Color...", colorPressed);
  fillLabel(&branchLabels[7], w, 400, 80, "Or Texture :");
  // The texture list is optional: without its function the same place gets a greyed button, so
  // texturePressed is never called through a null function.
  if (dlgTextureListWinOpen)
    fillButton(&textureChoice, w, 400, 95, 90, "Texture...", texturePressed);
  else
    fillGreyedButton(&textureButton, w, 400, 95, 90, "Texture...");
  swatch = imageDef();
  place(&swatch, w, grImage, 420, 130, 50, 50);
  showSwatch();
  fillButton(&branchOk, w, 10, 210, 70, "Ok", branchOkPressed);
  if (addWindow(w, CENTERED, CENTERED, "Branches Cfg", 510, 240)) mainBlockLoop();
  cleanWindow(w);
  // Runs however the window ended, as there is no cancel. If it could not open, the fields still
  // hold the text written from the record.
  ls->width = readFloat(branchInputs[0].text, ls->width);
  // atoi gives 0 for an empty field or one that does not start with a number.
  ls->widthChange = atoi(branchInputs[1].text);
  ls->widthRandom = atoi(branchInputs[2].text);
  ls->length = readFloat(branchInputs[3].text, ls->length);
  ls->lengthDecrease = atoi(branchInputs[4].text);
  ls->lengthRandom = atoi(branchInputs[5].text);
  freeRaster(swatch.raster);
  swatch.raster = NULL;
  branchPlant = NULL;
}

/* ---- "Make plant" ---- */

static grWindowDef plantWindow;
static promptDef axiomLabel, rulesLabel, angleLabel, randomLabel, gravityLabel, generationLabel;
static inputDef axiomInput, angleInput, randomInput, gravityInput, generationInput;
static buttonDef editButton, addButton, leavesButton, branchesButton, initButton, nextButton;
static buttonDef okButton, cancelButton, loadButton, saveButton, importButton;
static stateBarDef stateBar;
static textEditDef *rulesEditor;
static view3dObjDef *preview;
// The grown mesh, also listed in the preview's view; null until a generation has been built, which
// plantWinOpen uses to tell whether there is a result.
static obj3dDef *plantMesh;
static lsystemDef *plant;
static int confirmed;
static char help[128];

/* Grows the plant one generation further and shows it. */
static int nextPressed(grObjDef *) {
  // Raised before building because lsystemBuild takes the generation from the record. The angles
  // are read from their fields first as well, so edits count from this press on.
  plant->generations++;
  plant->angleRandom = atoi(randomInput.text);
  plant->angle = readFloat(angleInput.text, plant->angle);
  view3dDef *view = (view3dDef *)preview->data;
  // Empties the view's list before its mesh is freed, so the view never lists a freed object.
  freeList(&view->objects);
  freeObj3d(plantMesh);
  plantMesh = lsystemBuild(plant, PLANT_TUBE_SIDES);
  if (plantMesh) {
    addElem(&view->objects, plantMesh);
  } else {
    // A failed build takes the step back: going from 4 to 5 leaves the count at 4. The old mesh is
    // already gone, so the preview is empty and "Ok" returns nothing until a later build succeeds.
    plant->generations--;
    displayWarningMsg("Make plant", "The plant is too large to grow further", "Ok", NULL, NULL);
  }
  snprintf(generationInput.text, GR_INPUT_SIZE, "%d", plant->generations);
  objDraw(preview);
  objDraw(&stateBar);
  objDraw(&generationInput);
  return 1;
}

// Restarts the growth: nextPressed raises the 0 at once, so the preview shows generation 1.
static int initPressed(grObjDef *object) {
  plant->generations = 0;
  return nextPressed(object);
}

static int leavesPressed(grObjDef *) {
  freeObj3d(editPoly2dObjWinOpen("Leaf"));
  return 1;
}

// Changes the record only; the preview shows the new branches at the next "Init" or "Next".
static int branchesPressed(grObjDef *) {
  brancheWinOpen(plant);
  return 1;
}

// Only notes the choice; plantWinOpen still requires a grown mesh before it returns the plant.
static int okPressed(grObjDef *) {
  confirmed = 1;
  rmWindow(plantWindow.id);
  return 0;
}

static int cancelPressed(grObjDef *) {
  confirmed = 0;
  rmWindow(plantWindow.id);
  return 0;
}

/* The eye and direction of the scene's view camera, or a view of the
   plant's base from the front when there is no usable camera. */
static void startView(const edit3dDef *edit, vector3d *eye, vector3d *direction) {
  *eye = {0, 40, 250};
  *direction = {0, 0, -1};
  if (!edit) return;
  // Works on a copy, because the scaling below changes the vector in place and the camera must
  // stay as it is.
  vector3d d = edit->viewCamera.direction.local;
  float length = vectorLen(&d);
  // Written as a negated comparison so that a NaN length fails too. A direction of (0, 0, -2)
  // passes with length 2 and becomes (0, 0, -1).
  if (!(length > 1e-6f) || !isfinite(length)) return;
  *eye = edit->viewCamera.position.local;
  *direction = *vectorScale(&d, 1.0f / length);
}

// Needs plant to be set, since the fields take their starting text from it. It creates the rules
// editor and the preview on the heap; plantWinOpen frees both after the loop.
static void buildPlantWindow(const edit3dDef *edit) {
  grWindowDef *w = &plantWindow;
  *w = grWindowDef();
  fillLabel(&axiomLabel, w, 10, 10, "Initial String :");
  fillInput(&axiomInput, w, 10, 25, 180);
  strCopyBounded(axiomInput.text, plant->axiom, GR_INPUT_SIZE);
  fillLabel(&rulesLabel, w, 10, 65, "Rules :");
  // Serves only to pass owner, position and size to the constructors; it is reset and used again
  // for the preview.
  grObjDef head = grObjDef();
  head.owner = w;
  head.x = 10;
  head.y = 80;
  head.width = 320;
  head.height = 250;
  char *rules = lsystemRulesToText(plant);
  rulesEditor = makeTextEdit(&head, rules);
  // The text is released right after the editor is made from it, so the editor must not depend on
  // this buffer.
  gFree(rules);
  addObject(w, (grObjDef *)rulesEditor);
  fillButton(&editButton, w, 10, 340, 70, "Edit", emptyCallback);
  fillButton(&addButton, w, 90, 340, 70, "Add", emptyCallback);
  fillLabel(&angleLabel, w, 360, 10, "Delta angle :");
  fillInput(&angleInput, w, 360, 25, 100);
  snprintf(angleInput.text, GR_INPUT_SIZE, "%g", (double)plant->angle);
  fillLabel(&randomLabel, w, 360, 65, "Ang. Rand. (%):");
  fillInput(&randomInput, w, 360, 80, 100);
  snprintf(randomInput.text, GR_INPUT_SIZE, "%d", plant->angleRandom);
  fillLabel(&gravityLabel, w, 360, 120, "Gravitation :");
  fillInput(&gravityInput, w, 360, 135, 100);
  strCopyBounded(gravityInput.text, "0", GR_INPUT_SIZE);
  fillButton(&leavesButton, w, 360, 185, 100, "Edit Leaves", leavesPressed);
  fillButton(&branchesButton, w, 360, 215, 100, "Branches", branchesPressed);
  head = grObjDef();
  head.owner = w;
  head.x = 470;
  head.y = 10;
  head.width = 320;
  head.height = 200;
  vector3d eye, direction;
  startView(edit, &eye, &direction);
  preview = newView3dObj(&head, &eye, &direction);
  addObject(w, preview);
  fillLabel(&generationLabel, w, 470, 220, "# generation :");
  fillInput(&generationInput, w, 470, 235, 70);
  snprintf(generationInput.text, GR_INPUT_SIZE, "%d", plant->generations);
  fillButton(&initButton, w, 470, 275, 70, "Init", initPressed);
  fillButton(&nextButton, w, 550, 275, 70, "Next", nextPressed);
  // The joined text has 97 characters and fits the 128 bytes of help, which is static because the
  // state bar keeps a pointer to it.
  snprintf(help, sizeof help, "%s%s%s", "'F'=Forward, '*'=diam+, '/'=diam-, '+','-'=up/down, ",
           "'<','>'=turn, '&','^'=plate, ", "'[',']'=pop&push");
  stateBar = stateBarDef();
  stateBar.text = help;
  place(&stateBar, w, grStateBar, 1, 419, 799, 30);
  fillButton(&okButton, w, 10, 389, 70, "Ok", okPressed);
  fillButton(&cancelButton, w, 90, 389, 70, "Cancel", cancelPressed);
  fillButton(&loadButton, w, 190, 389, 70, "Load...", emptyCallback);
  fillButton(&saveButton, w, 270, 389, 70, "Save...", emptyCallback);
  fillButton(&importButton, w, 350, 389, 70, "Import...", emptyCallback);
}

lsystemDef *plantWinOpen(edit3dDef *edit, lsystemDef *ls) {
  if (plantWindow.isOpen) return NULL;
  // Remembers who owns the record: only one made here may be freed below.
  int made = !ls;
  plant = made ? plantNewLsystem() : ls;
  // Both are cleared before the window opens, so a failure to open gives null and not the outcome
  // of an earlier run.
  plantMesh = NULL;
  confirmed = 0;
  buildPlantWindow(edit);
  if (addWindow(&plantWindow, CENTERED, CENTERED, "Make plant", 800, 450)) mainBlockLoop();
  cleanWindow(&plantWindow);
  // Noted before the mesh is freed, as the pointer is cleared next and the result still depends on
  // it.
  int grown = plantMesh != NULL;
  freeObj3d(plantMesh);
  plantMesh = NULL;
  // The preview and the editor were made on the heap for this opening and are freed only after
  // cleanWindow has finished with the window's objects.
  freeView3dObj(preview);
  preview = NULL;
  freeTextEdit(rulesEditor);
  rulesEditor = NULL;
  // "Ok" without a mesh counts like "Cancel". A record passed in keeps the changes already made to
  // its angles, generation and branches, since the edits go straight into it.
  lsystemDef *result = confirmed && grown ? plant : NULL;
  if (!result && made) freeLsystem(plant);
  plant = NULL;
  return result;
}
