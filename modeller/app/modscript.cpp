/* The program's side of scripts: start-up loading, the scripts' menu entries and generated-texture records, reload
 * follow-up, the tool tab of a running tool script, and the release at exit. */
#include "modscript.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "3dmatraw.h"
#include "3dmodcmd.h"
#include "3dmoddoc.h"
#include "3dmodimg.h"
#include "3dmodtbx.h"
#include "3dtxtgen.h"
#include "3dtxtgenw.h"
#include "3dcurve.h"
#include "3dmdanim.h"
#include "3dmdface.h"
#include "3dmdtobj.h"
#include "askstring.h"
#include "modcmd.h"
#include "modicons.h"
#include "safefile.h"
#include "action3dwin.h"
#include "edit3d.h"
#include "gr_files.h"
#include "html.h"
#include "grstatebar.h"
#include "modredraw.h"
#include "modstart.h"
#include "params3d.h"
#include "texelem.h"
#include "util.h"
#include "win3d.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "wholefile.h"

/* The menu that offers scripts of a kind, or null. */
static popupMenuDef *menuOfKind(int32_t kind) {
  // Material scripts get null here. addScript has already turned them into texture generator
  // records before it asks for a menu.
  switch (kind) {
    case ZKM_SCRIPT_EXPORT: return &win3d.exportMenu;
    case ZKM_SCRIPT_OBJECT_CREATE: return &win3d.baseObjectsMenu;
    case ZKM_SCRIPT_MODIFIER: return &win3d.modifierMenu;
    default: return NULL;
  }
}

/* The item text: the string resource, else the path. */
static const char *itemText(modelerScriptDef *script) {
  // The result points into the script and is not a copy. A menu item that holds it must be removed
  // or given new text before the script is freed.
  resourceDef *name = scriptGetResource(script, 0);
  return name && name->text ? name->text : script->path;
}

// A material script becomes a record in edit3d.textureGens, and a script of a kind with a menu
// becomes an item at the end of that menu. Other kinds are ignored.
static void addScript(modelerScriptDef *script) {
  if (script->kind == ZKM_SCRIPT_MATERIAL) {
    textureGenDispDef *record = scriptParamsToValueStruct(script);
    if (!record) return;
    if (!edit3d.textureGens) edit3d.textureGens = newTextureGenArray();
    // The result is stored back, since adding may hand over a different array from the one passed
    // in.
    edit3d.textureGens = textureGenArrayAdd(edit3d.textureGens, record);
    return;
  }
  popupMenuDef *menu = menuOfKind(script->kind);
  // A full menu takes no further item. The script stays registered but cannot be chosen there, and
  // modelerScriptItemCount gives 0 for it.
  if (!menu || menu->nbItems >= MENU_MAX_ITEMS) return;
  menuItemDef *item = &menu->items[menu->nbItems++];
  item->text = itemText(script);
  item->kind = MENU_ITEM_NORMAL;
  item->callback = modelerScriptMenuCallback;
  // The script pointer identifies the item: removeScript, modelerScriptItemCount and
  // modeler3dReplaceScript find items by comparing it.
  item->data = script;
  item->subMenu = NULL;
}

// This must name each menu that menuOfKind can return. Items in a menu left out here would be
// neither removed nor pointed at a reloaded script.
static popupMenuDef *const scriptMenus[] = {&win3d.exportMenu, &win3d.baseObjectsMenu, &win3d.modifierMenu};

/* Removes every item of the script from the menus. */
static void removeScript(const modelerScriptDef *script) {
  for (popupMenuDef *menu : scriptMenus) {
    // Compacts the menu in place and keeps the order of the other items. With items A, S, B, S and
    // script S, A stays in slot 0, B moves to slot 1 and the count becomes 2.
    int kept = 0;
    for (int i = 0; i < menu->nbItems; i++)
      if (menu->items[i].data != script) menu->items[kept++] = menu->items[i];
    menu->nbItems = kept;
  }
}

int modelerScriptItemCount(const modelerScriptDef *script) {
  int n = 0;
  for (popupMenuDef *menu : scriptMenus)
    for (int i = 0; i < menu->nbItems; i++) n += menu->items[i].data == script;
  return n;
}

// Without an old script the new one is added. When the kind changed, the old items are removed and
// the new script is added at the end of its own menu. With the same kind, the items are pointed at
// the new script and keep their places. A null script changes nothing, so the old items stay.
void modeler3dReplaceScript(modelerScriptDef *script, modelerScriptDef *old) {
  if (!script) return;
  if (!old) {
    addScript(script);
    return;
  }
  /* material records find their script by identity: nothing refers to old */
  if (old->kind != script->kind) {
    removeScript(old);
    addScript(script);
    return;
  }
  for (popupMenuDef *menu : scriptMenus)
    for (int i = 0; i < menu->nbItems; i++)
      if (menu->items[i].data == old) {
        // Both fields change together, because the old text may point into the old script and
        // would dangle once that is freed.
        menu->items[i].data = script;
        menu->items[i].text = itemText(script);
      }
}

/* --- the tool tab --- */

static rasterDef *toolTabImage;

// Changes the tab that is selected at the time of the call, so the script's tab must be selected
// first. An index outside the tabs makes the call do nothing.
void modelerDecorateScriptTool(const rasterDef *image, int kind, const char *tip) {
  static char tipText[128];
  toolGrpDef *tabs = modeler3dGetToolObj();
  if (tabs->selected < 0 || tabs->selected >= tabs->nbTools) return;
  toolGrpItemDef *tab = &tabs->tools[tabs->selected];
  if (toolTabImage) freeRaster(toolTabImage);
  toolTabImage = NULL;
  const rasterDef *picture = image ? image : modelerIcon(kind == ZKM_SCRIPT_OBJECT_CREATE ? "i_object" : "i_modifier");
  if (picture) {
    /* a copy at the size of the other tabs' images (the button less its
       frame line), so a reloaded script never leaves the tab pointing at a
       freed raster */
    int side = tab->width > 1 ? tab->width - 1 : 1;
    // Either branch makes a raster owned by toolTabImage. For a tab 33 wide, side is 32: a 32 x 32
    // picture is duplicated, a 16 x 16 one is scaled up.
    toolTabImage =
        picture->width == side && picture->height == side ? dupRaster(picture) : scaleRaster(picture, side, side);
    tab->image = toolTabImage;
  }
  // The tab keeps the pointer after this call returns, hence the static buffer. There is one
  // buffer for all calls, so a later tip overwrites the earlier one.
  strCopyBounded(tipText, tip ? tip : "", sizeof tipText);
  tab->tip = tipText;
  tab->data = NULL;
  // The tab's data is already up to date here; only the drawing needs an open window.
  if (!win3d.window.isOpen) return;
  setDrawWindow(win3d.window.id);
  // The area is cleared before the tabs are drawn, so that nothing of the earlier image shows
  // through.
  setColor(grLightGrey);
  putRectangle(tabs->x, tabs->y, tabs->x + tabs->width, tabs->y + tabs->height);
  objDraw(tabs);
}

/* --- the icon and documentation commands --- */

int modelerChangeIcon3dCallback(grObjDef *) {
  if (!edit3d.rcFile || !*edit3d.rcFile) {
    modelerWarning("Trelliant", "No resource file defined. Unable to change the icons.", "Ok", NULL, NULL);
    return 1;
  }
  selectIconStart();
  return 1;
}

/* The material whose textures are being generated, for the state bar. */
static const char *generatingName;

static void refreshProgress(int done, int total) {
  // Also keeps an empty job, with a total of 0, away from the progress bar.
  if (!edit3dHooks.stateBarProgress || total < 1) return;
  char label[256];
  strFormatBounded(label, sizeof label, "Generating material %s textures", generatingName ? generatingName : "");
  edit3dHooks.stateBarProgress(label, done, total);
}

/* The modeller part of a material when it has a generator. */
static modelerMaterialDef *proceduralPart(rawMaterialDef *material) {
  // Null covers both a material without a modeller part and one without a generator, so callers
  // need a single test to skip it.
  modelerMaterialDef *part = (modelerMaterialDef *)material->modelerMaterial;
  return part && part->textureGen ? part : NULL;
}

int txtGen3dRefreshCallback(grObjDef *) {
  for (listDef *n = edit3d.materials; n; n = n->next) {
    rawMaterialDef *material = (rawMaterialDef *)n->element;
    if (!proceduralPart(material)) continue;
    // Set before the generation starts, because refreshProgress receives only counts and reads the
    // name from here.
    generatingName = material->name;
    modelerSetTextureMaterial(material, refreshProgress);
  }
  // The name belongs to the material, so the pointer is not kept beyond the loop. Clean-up and
  // redraw then run once for all materials.
  generatingName = NULL;
  textureListRemoveUnused();
  modelerUpdate();
  return 1;
}

// Stores the density in each material with a generator and returns 1, or returns 0 and changes
// nothing. It does not generate textures; txtGen3dRefreshCallback does that.
int modeler3dSetProceduralDensity(const char *answer) {
  float density = answer ? (float)atof(answer) : 0;
  // Written as a negated comparison so that a NaN is refused too. A null answer or text without a
  // number counts as 0 and is refused, as is "0.5"; "12" is accepted.
  if (!(density >= 1)) return 0;
  for (listDef *n = edit3d.materials; n; n = n->next)
    if (modelerMaterialDef *part = proceduralPart((rawMaterialDef *)n->element)) part->density = density;
  return 1;
}

int txtGen3dDensityCallback(grObjDef *) {
  modeler3dSetProceduralDensity(
      askString("Procedural Textures", "Enter the density you want to assign to each procedural textures:", "10"));
  return 1;
}

int modeler3dDocCallback(grObjDef *) {
  modDocWinOpen();
  return 1;
}

/* The whole manual: one section per toolbox, each shown first. */
enum { docPrepNone, docPrepBox, docPrepPolyFace, docPrepSample, docPrepCurve, docPrepBlob, docPrepPose, docPrepMorph };

// One section of the manual: what to set up first, the action that brings up its toolbox, and the
// title and prefix handed to modelerBuildDoc.
typedef struct {
  int prepare;
  int action;
  const char *title, *prefix;
} docSectionDef;

// The order is that of the manual and also matters for the set-up: the box entry must come first,
// as the edge, bone and morph entries use the object it creates.
static const docSectionDef docSections[] = {
    {docPrepBox, 0, "Object Toolbox", "obj"},           {docPrepNone, 10, "Modifier Toolbox", "objtool"},
    {docPrepNone, 32, "Face Toolbox", "face"},          {docPrepPolyFace, 192, "Split Face Toolbox", "spltfc"},
    {docPrepSample, 256, "Edge Toolbox", "edge"},       {docPrepNone, 48, "Vertex Toolbox", "vtx"},
    {docPrepNone, 84, "Light Toolbox", "light"},        {docPrepNone, 97, "Camera Toolbox", "cam"},
    {docPrepNone, 74, "Plane Toolbox", "plan"},         {docPrepNone, 12, "Mirror Toolbox", "miror"},
    {docPrepNone, 208, "2D Curve Toolbox", "2dcurve"},  {docPrepNone, 209, "2D Curve Points Toolbox", "2dpt"},
    {docPrepCurve, 224, "3D Curve Toolbox", "3dcurve"}, {docPrepBlob, 768, "Blob Toolbox", "blob"},
    {docPrepSample, 512, "Bone Toolbox", "bone"},       {docPrepPose, 518, "Edit Position Toolbox", "pos"},
    {docPrepNone, 528, "Keyframe Toolbox", "key"},      {docPrepNone, 529, "Sequence Toolbox", "seq"},
    {docPrepMorph, 576, "Morph Toolbox", "morph"},      {docPrepNone, 560, "View Toolbox", "view"},
};

/* The template up to and with its "<START_GENERATED_DOC>" line (any case)
   and one line end, in place of the whole; 0 when it cannot be read or
   written (the file is then whole). */
static int cutTemplate(const char *path) {
  // The text is read into memory and the file closed before the same path is opened for writing.
  // Without a marker line the whole template is kept.
  FILE *in = openRegularFile(path, NULL);
  if (!in) return 0;
  std::string kept;
  char line[1024];
  while (fgets(line, sizeof line, in)) {
    kept += line;
    // The capitals are made in a copy, so the kept text retains its own case. The cast is needed
    // because toupper is undefined for negative char values.
    std::string upper = line;
    for (char &c : upper) c = (char)toupper((unsigned char)c);
    if (upper.find("<START_GENERATED_DOC>") != std::string::npos) {
      kept += "\n";
      break;
    }
  }
  fclose(in);
  safeFileDef sf;
  FILE *out = safeFileOpen(&sf, path, "wb");
  if (!out) return 0;
  // A short write is flagged before the close, since the result of safeFileClose is what the
  // caller gets.
  if (fwrite(kept.data(), 1, kept.size(), out) != kept.size()) safeFileFail(&sf);
  return safeFileClose(&sf);
}

static void selectOnly(editObj3dDef *object) {
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindObject;
  if (object) addElem(&edit3d.selection, newSelected3d(object));
}

// Cuts the template, then for each section prepares the scene, switches the action and has the
// toolbox documented into the same file. It works on the open scene: the box, the curve, the
// selection and the last action remain afterwards.
int modeler3dAllDocCallback(grObjDef *) {
  const char *chosen = selectFileFiltered("*.html", 0);
  if (!chosen || !*chosen) return 1;
  // A copy of its own, so the path does not depend on the file selector's buffer during the many
  // calls below.
  std::string path = chosen;
  if (!cutTemplate(path.c_str())) {
    modelerWarning("Trelliant", "Unable to open the file", "Ok", NULL, NULL);
    return 1;
  }
  editObj3dDef *sample = NULL;
  for (const docSectionDef &section : docSections) {
    switch (section.prepare) {
      case docPrepBox:
        addCubeCallback(NULL);
        // Takes the head of the object list as the new box, which relies on addCubeCallback
        // putting it there.
        sample = edit3d.objects ? (editObj3dDef *)edit3d.objects->element : NULL;
        break;
      case docPrepPolyFace: addPoly3dFaceCallback(); break;
      case docPrepSample: selectOnly(sample); break;
      case docPrepCurve:
        freeCurve3d(edit3d.curve3d);
        edit3d.curve3d = newCurve3dLine(10.0f);
        break;
      case docPrepBlob: blob3dCallback(NULL); break;
      case docPrepPose: anim3dPosEditCallback(NULL); break;
      case docPrepMorph:
        edit3d.morphObj = sample;
        // With no target, modeler3dRedraw only resets the sample's mesh while morphing and blends
        // nothing into it.
        edit3d.morphTarget = NULL;
        break;
      default: break;
    }
    // changeActionCallback takes no argument, so the action must be stored before the call, and
    // the toolbox switched before it is documented.
    edit3d.action = section.action;
    changeActionCallback();
    modelerBuildDoc(path.c_str(), section.title, section.prefix);
  }
  /* the menus after the toolboxes, then the pages linked from an index,
     written into the current folder */
  if (!modelerBuildMenuDoc(path.c_str(), &win3d.menuBar) || !zkHTMLSplitDocument(path.c_str(), NULL))
    modelerWarning("Trelliant", "Unable to write the documentation", "Ok", NULL, NULL);
  return 1;
}

/* What the main window shows in the rectangle, as a new raster. */
static rasterDef *captureMain(int x1, int y1, int x2, int y2) {
  // Gives null while the window is closed. Otherwise the caller owns the raster; the intermediate
  // image is freed here.
  if (!win3d.window.isOpen) return NULL;
  setDrawWindow(win3d.window.id);
  int id = getImage(x1, y1, x2, y2);
  rasterDef *raster = imageToRaster(id);
  freeImage(id);
  return raster;
}

/* --- start and stop --- */

static void stateText(const char *text) {
  // The message is set even while the window is closed; only showing it needs the window.
  modelerSetMessage(text);
  if (!win3d.window.isOpen) return;
  exStateBarUpdate(&win3d.stateBar);
  waitEvent(0);
}

static paramsPanelDef *panelInit(modelerScriptDef *script) { return paramsScriptInit(script); }

// Hooks and toolbox access are set up before registerScripts, so that they are in place for
// whatever loading a script calls. Without an install folder the hooks remain set and no script is
// loaded.
void modelerScriptsStart(void) {
  modelerScriptHooks.replaceScript = modeler3dReplaceScript;
  modelerScriptHooks.stateText = stateText;
  modelerScriptCmdHooks.decorateTool = modelerDecorateScriptTool;
  paramsHooks.scriptInit = panelInit;
  paramsHooks.scriptUpdate = paramsScriptUpdate;
  rawMaterialProceduralHook = materialProceduralEdit;
  lendTextureGenOpsToScene();
  modelerToolboxes.tools = modeler3dGetToolObj();
  modelerToolboxes.funcs = modeler3dGetFuncObj();
  modelerToolboxes.shortcutLetters = fontFreeLetters;
  modelerToolboxes.nbShortcutLetters = NB_FREE_LETTERS;
  modelerToolboxes.capture = captureMain;
  modelerToolboxes.redraw = modelerUpdate;
  script3dInitTools();
  if (!edit3d.textureGens) edit3d.textureGens = newTextureGenArray();
  const char *dir = modelerInstallDir();
  if (!dir) return;
  std::string folder = std::string(dir) + "/scripts";
  registerScripts(folder.c_str());
  /* in list order: the most recently registered first */
  for (listDef *node = modelerScriptList; node; node = node->next)
    modeler3dReplaceScript((modelerScriptDef *)node->element, NULL);
}

// The order matters: the running tool's panel goes while its script is still registered, and the
// menu items go before unregisterAllScripts, because they point at the scripts and the loop walks
// their list.
void modelerScriptsStop(void) {
  if (edit3d.scriptTool) paramsScriptFree();
  edit3d.scriptTool = NULL;
  for (listDef *node = modelerScriptList; node; node = node->next) removeScript((modelerScriptDef *)node->element);
  unregisterAllScripts();
  freeTextureGenArray(edit3d.textureGens);
  edit3d.textureGens = NULL;
  if (toolTabImage) freeRaster(toolTabImage);
  toolTabImage = NULL;
}
