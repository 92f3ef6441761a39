/* The light tools: the light toolbox, its tool callbacks and the "Light", "Light Fadeout", "Spot Light" and "Light Aim"
 * panels. */
#include "3dmdlit.h"

#include <initializer_list>

#include "3dedlit.h"
#include "3dmdcam.h"
#include "colordlg.h"
#include "edit3d.h"
#include "fixed.h"
#include "grbutton.h"
#include "grradio.h"
#include "list.h"
#include "modlog.h"
#include "raster.h"
#include "toolframe.h"

// Provides the light tools and the four panels that edit a light. The tool callbacks switch the
// editor's action, and removal also deletes the selected lights first. Each panel has an init
// function that lays out its static widgets once and a callback that copies the widget values into
// the first selected light, then asks for a redraw. The panels must be registered through
// light3dRegisterPanels, which lightInitTools does before loading the tool table. The colour
// swatch and the aim names are held outside the panel records and have their own free functions.
int lightWrapAngle(int degrees) { return (degrees % 360 + 360) % 360; }

int select3dLightCallback(grObjDef *) { return toolEnterAction(actionLightSelect); }
int move3dLightCallback(grObjDef *) { return toolEnterAction(actionLightMove); }
int add3dLightCallback(grObjDef *) { return toolEnterAction(actionLightAdd); }
int add3dSpotLightCallback(grObjDef *) { return toolEnterAction(actionLightAddSpot); }

/* With the scene's last light the tool does nothing, the action included. */
int del3dLightCallback(void) {
  if (nbElem(edit3d.lights) <= 1) return 1;
  /* The scene keeps its last light however many are selected: deleting
     them one at a time cannot leave it unlit, so neither can deleting them
     together (the count is read before each deletion). */
  for (listDef *n = edit3d.selection; n && nbElem(edit3d.lights) > 1; n = n->next) {
    modelerLightDef *light = ((selected3dDef *)n->element)->light;
    // The result of delElem has to be tested before the light is read: a second entry for the same
    // light holds a pointer to memory already freed by the first.
    if (!light || !delElem(&edit3d.lights, light)) continue; /* none, or named twice */
    addVectorModelerLogFile("light: delete light at : ", &light->lightDef.position.local);
    // The drag state may point at this light, so it is reset before the light is freed.
    if (ed3dLitDrag.light == light) ed3ddrawLightResetDrag();
    freeModelerLight(light);
  }
  // The entries still hold pointers to the freed lights, so the selection is emptied before the
  // update and the change of action can look at it.
  edit3dEmptySelection(&edit3d);
  modelerUpdate();
  return toolEnterAction(actionLightSelect);
}

/* The popup's callback under the toolkit's callback shape. */
static int del3dLightTool(grObjDef *) { return del3dLightCallback(); }

toolFuncDef light3dFunc[LIGHT3D_TOOLS] = {
    {NULL, NULL, select3dLightCallback, "Select a light", "lightSelect"},
    {NULL, NULL, move3dLightCallback, "Move a light", "lightMove"},
    {NULL, NULL, add3dLightCallback, "Add Lights", "lightAdd"},
    {NULL, NULL, add3dSpotLightCallback, "Add Spot Lights", "lightSpot"},
    {NULL, NULL, del3dLightTool, "Remove Lights", "lightDel"},
};

int lightInitTools(void) {
  light3dRegisterPanels();
  modelerRegisterToolTable(toolsLight3d, light3dFunc, LIGHT3D_TOOLS);
  return modelerInitTools(LIGHT3D_TOOLS, light3dFunc);
}

/* --- panels --- */

static paramsPanelDef paramsLight, paramsLightFade, paramsLightDir, paramsLightPointTo;
/* "Light" */
static promptDef litNamePrompt, litPosPrompt, litIntensityPrompt, litColorPrompt, litXYZPrompts[3], litIPrompt;
static inputDef litName;
static ffvalInputDef litX, litY, litZ, litIntensity;
static buttonDef litColor;
/* "Light Fadeout" */
static radioDef fadeUse;
static promptDef fadeBeginPrompt, fadeEndPrompt;
static ffvalInputDef fadeBegin, fadeEnd;
/* "Spot Light" */
static promptDef spotConePrompt, spotFPrompt, spotOPrompt, spotToPrompt, spotAimPrompt, spotXYZPrompts[3];
static intInputDef spotF, spotO;
static ffvalInputDef spotX, spotY, spotZ;
static comboDef spotAimTo;
/* "Light Aim" */
static aimPanelWidgetsDef lightAim;

// Looks at the head of the selection alone: with several lights selected, the panels edit the
// first one. The result is NULL for an empty selection or when the first entry names no light.
static modelerLightDef *selectedLight(void) {
  return edit3d.selection ? ((selected3dDef *)edit3d.selection->element)->light : NULL;
}

void paramsLightInit(void) {
  if (paramsLight.built) return;
  grCallbackFn cb = paramsLightCallback;
  // The cells are listed row by row, two per row: label column, then value column. The empty cells
  // push headings into the second column. The number of cells must stay equal to columns times
  // rows as passed to paramsPanelBuild.
  const paramsCellDef cells[2 * 10] = {
      paramsEmptyCell(),
      paramsPromptCell(&litNamePrompt, "name :"),
      paramsEmptyCell(),
      paramsDisplayCell(&litName, pfLightName, 80, 20),
      paramsEmptyCell(),
      paramsPromptCell(&litPosPrompt, "Position :"),
      paramsPromptCell(&litXYZPrompts[0], "x:"),
      paramsFloatCell(&litX, pfLightX, 80, 20, cb),
      paramsPromptCell(&litXYZPrompts[1], "y:"),
      paramsFloatCell(&litY, pfLightY, 80, 20, cb),
      paramsPromptCell(&litXYZPrompts[2], "z:"),
      paramsFloatCell(&litZ, pfLightZ, 80, 20, cb),
      paramsEmptyCell(),
      paramsPromptCell(&litIntensityPrompt, "Intensity :"),
      paramsPromptCell(&litIPrompt, "I:"),
      paramsFloatCell(&litIntensity, pfLightI, 80, 20, cb),
      paramsEmptyCell(),
      paramsPromptCell(&litColorPrompt, "Color :"),
      paramsEmptyCell(),
      [] {
        // The slot is not among the arguments of the button cell, so it is set on a local copy;
        // the lambda allows this inside the const array.
        paramsCellDef cell = paramsButtonCell(&litColor, NULL, 80, 16, paramsLightColorCallback);
        cell.slot = pfLightColor;
        return cell;
      }(),
  };
  paramsPanelBuild(&paramsLight, "Light", 2, 10, cells);
  // The name cell is built without a callback, so it is attached here; it is the same one the
  // number inputs use.
  litName.changeCallback = cb;
  // The swatch is 6 pixels narrower and 4 lower than its 80 by 16 button. It is owned here and
  // released by freeLightSwatch; the built test above keeps a second call from replacing it.
  litColor.image = newRaster(74, 12, 0xFFFFFF);
}

void paramsLightFadeInit(void) {
  if (paramsLightFade.built) return;
  grCallbackFn cb = paramsLightFadeCallback;
  const paramsCellDef cells[1 * 5] = {
      paramsCheckCell(&fadeUse, pfFadeUse, "use Fade", 100, 20, cb),
      paramsPromptCell(&fadeBeginPrompt, "Begin fading :"),
      paramsCellMin(paramsFloatCell(&fadeBegin, pfFadeBegin, 80, 20, cb), 0),
      paramsPromptCell(&fadeEndPrompt, "End fading :"),
      paramsCellMin(paramsFloatCell(&fadeEnd, pfFadeEnd, 80, 20, cb), 0),
  };
  paramsPanelBuild(&paramsLightFade, "Light Fadeout", 1, 5, cells);
  fadeUse.checked = 1;
}

/* The cone inputs carry 0 and 359 without enforcing them: the callback
   brings any typed angle into that range by whole turns. */
void paramsLightDirInit(void) {
  if (paramsLightDir.built) return;
  grCallbackFn cb = paramsLightDirCallback;
  paramsCellDef f = paramsIntCell(&spotF, pfSpotF, "", 80, 20, cb), o = paramsIntCell(&spotO, pfSpotO, "", 80, 20, cb);
  f.min = o.min = 0;
  f.max = o.max = 359;
  const paramsCellDef cells[2 * 9] = {
      paramsEmptyCell(),
      paramsPromptCell(&spotConePrompt, "Light Cone :"),
      paramsPromptCell(&spotFPrompt, "f:"),
      f,
      paramsPromptCell(&spotOPrompt, "o:"),
      o,
      paramsEmptyCell(),
      paramsPromptCell(&spotToPrompt, "Point To :"),
      paramsPromptCell(&spotXYZPrompts[0], "x:"),
      paramsFloatCell(&spotX, pfSpotX, 80, 20, cb),
      paramsPromptCell(&spotXYZPrompts[1], "y:"),
      paramsFloatCell(&spotY, pfSpotY, 80, 20, cb),
      paramsPromptCell(&spotXYZPrompts[2], "z:"),
      paramsFloatCell(&spotZ, pfSpotZ, 80, 20, cb),
      paramsEmptyCell(),
      paramsPromptCell(&spotAimPrompt, "Aim To :"),
      paramsEmptyCell(),
      paramsComboCell(&spotAimTo, pfSpotAimTo, 100, 20, cb),
  };
  paramsPanelBuild(&paramsLightDir, "Spot Light", 2, 9, cells);
  spotAimTo.items = paramsPointTo;
}

void paramsLightPointToInit(void) {
  aimPanelBuild(&paramsLightPointTo, &lightAim, "Light Aim", paramsLightPointToCallback);
}

// Clearing the pointer makes a repeated call harmless, which matters because this function is both
// registered with the panel and called by paramFreeLights. The colour callback also relies on NULL
// to skip the swatch.
static void freeLightSwatch(void) {
  if (litColor.image) freeRaster(litColor.image);
  litColor.image = NULL;
}
static void freeLightAimNames(void) { aimPanelFreeNames(&lightAim); }

void light3dRegisterPanels(void) {
  paramsRegisterPanel(pnLight, &paramsLight, paramsLightInit, freeLightSwatch);
  paramsRegisterPanel(pnLightFade, &paramsLightFade, paramsLightFadeInit, NULL);
  paramsRegisterPanel(pnLightDir, &paramsLightDir, paramsLightDirInit, NULL);
  paramsRegisterPanel(pnLightPointTo, &paramsLightPointTo, paramsLightPointToInit, freeLightAimNames);
}

void paramFreeLights(void) {
  freeLightSwatch();
  freeLightAimNames();
  for (paramsPanelDef *panel : {&paramsLight, &paramsLightFade, &paramsLightDir, &paramsLightPointTo})
    paramsPanelFree(panel);
}

/* --- panel callbacks --- */

int paramsLightCallback(grObjDef *) {
  modelerLightDef *light = selectedLight();
  if (!light) return 1;
  addModelerLogFile("tools: down light");
  // All the inputs are copied, whichever one was edited, so they have to show this light's values
  // before the callback runs.
  light->lightDef.position.local = vector3d{litX.value, litY.value, litZ.value};
  aimSetName(&light->name, litName.text);
  light->lightDef.intensity = litIntensity.value;
  modelerRedraw();
  paramsAskRedraw();
  paramsRefresh();
  return 1;
}

int paramsLightColorCallback(grObjDef *) {
  modelerLightDef *light = selectedLight();
  if (!light) return 1;
  addModelerLogFile("tools: down light rgb");
  light3dDef *l = &light->lightDef;
  // The channels are packed as 0xRRGGBB, each masked to 8 bits so that none spills into its
  // neighbour: red 255, green 128, blue 0 gives 0xFF8000. The chosen colour is unpacked the same
  // way.
  int color = colorSelectWinOpen((l->red & 0xFF) << 16 | (l->green & 0xFF) << 8 | (l->blue & 0xFF));
  l->red = (color >> 16) & 0xFF;
  l->green = (color >> 8) & 0xFF;
  l->blue = color & 0xFF;
  if (litColor.image) fillRaster(litColor.image, color & 0xFFFFFF);
  modelerRedraw();
  return 1;
}

int paramsLightFadeCallback(grObjDef *) {
  modelerLightDef *light = selectedLight();
  if (!light) return 1;
  addModelerLogFile("tools: down light fade");
  light3dDef *l = &light->lightDef;
  if (fadeUse.checked) {
    // Zero distances are what an unchecked box stores, so a checked box replaces them: a begin of
    // 0 becomes 0.1 and an end of 0 becomes 10. The reformat flag makes the input show the
    // replacement.
    if (fadeBegin.value == 0) {
      fadeBegin.value = 0.1f;
      fadeBegin.reformat = 1;
    }
    if (fadeEnd.value == 0) {
      fadeEnd.value = 10.0f;
      fadeEnd.reformat = 1;
    }
    l->fallOffStart = fadeBegin.value;
    l->fallOffEnd = fadeEnd.value;
  } else {
    l->fallOffStart = l->fallOffEnd = 0;
  }
  // The squares are derived after both branches, so they follow the distances when the fade is
  // switched off as well. With the default values they are 0.01 and 100.
  l->fallOffStart2 = l->fallOffStart * l->fallOffStart;
  l->fallOffEnd2 = l->fallOffEnd * l->fallOffEnd;
  modelerRedraw();
  paramsAskRedraw();
  paramsRefresh();
  return 1;
}

int paramsLightDirCallback(grObjDef *) {
  modelerLightDef *light = selectedLight();
  if (!light) return 1;
  addModelerLogFile("tools: down light dir");
  light3dDef *l = &light->lightDef;
  light->target.local = vector3d{spotX.value, spotY.value, spotZ.value};
  // The angle is wrapped before its cosine is taken, so the stored pair agrees: a typed -30 is
  // kept as 330 and 725 as 5.
  l->outerAngle = lightWrapAngle(spotO.value);
  l->cosOuter = floatCos(l->outerAngle);
  l->innerAngle = lightWrapAngle(spotF.value);
  l->cosInner = floatCos(l->innerAngle);
  /* the inputs show the angles kept */
  for (intInputDef *in : {&spotF, &spotO})
    if (in->value != lightWrapAngle(in->value)) {
      in->value = lightWrapAngle(in->value);
      in->reformat = 1;
      paramsAskRedraw();
    }
  // The light is updated after both the target and the aimed object are set, since it has to work
  // from the new values. The panels are rebuilt last, and only when the aim mode asks for it.
  int redraw = aimModeApply(&spotAimTo, &light->pointedObj);
  updateModelerLight(light);
  if (redraw) paramsRebuild();
  modelerRedraw();
  return 1;
}

int paramsLightPointToCallback(grObjDef *) {
  modelerLightDef *light = selectedLight();
  if (!light) return 1;
  addModelerLogFile("tools: down light point to");
  // The aim panel writes straight into the light's object, vertex and offset fields;
  // updateModelerLight must follow so that the light takes them into account.
  int redraw = aimPanelApply(&lightAim, &light->pointedObj, &light->pointedVertex, &light->pointOffset);
  updateModelerLight(light);
  if (redraw) paramsRebuild();
  modelerRedraw();
  return 1;
}
