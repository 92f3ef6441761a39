/* The main window: its menu tables, quick buttons, toolbox images, the building of the window record, its six layouts,
 * the resizers, the tips and the keyboard shortcuts. */
#include "win3d.h"

#include <string.h>

#include "3deddraw.h"
#include "3dmodcmd.h"
#include "action3dwin.h"
#include "grinput.h"
#include "modcmd.h"
#include "modcmdgame.h"
#include "modcmdmesh.h"
#include "modcmdrender.h"
#include "modimages.h"
#include "modredraw.h"
#include "modscript.h"
#include "modstart.h"
#include "3dmdtobj.h"
#include "objlist3d.h"
#include "params3d.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "util.h"

// Builds, lays out and serves the modeller's main window, all held in this one static record.
// Constant tables describe the menus, quick buttons and shortcuts. win3dInit turns them into
// window objects once, taking labels and images from the settings where there are any, and
// win3dFree releases what it allocated so that it can run again. win3dResize computes every
// position from the window size, the icon size, the layout number and the two resizer positions,
// and the resizers' callbacks go through it too. Keys enter at win3dShortcut, which runs a
// function tool, a command or a change of action.
win3dDef win3d;

/* --- toolbox images --- */

const char *const toolImageRc[WIN3D_NB_TOOL_IMAGES] = {
    "tbxVerticesBmp",     "tbxFacesBmp",     "tbxObjectsBmp",   "tbxCamerasBmp",  "tbxLightsBmp",
    "tbxBlobBmp",         "tbxRotateBmp",    "tbxExtrudeBmp",   "tbxPolyBmp",     "tbxToolboxBmp",
    "tbxSelFaceBmp",      "tbxSelNormalBmp", "tbxStickFaceBmp", "tbxPyramidBmp",  "tbxBezierPatchBmp",
    "tbxAddPolyFaceBmp",  "tbxAddPolyBmp",   "tbxAddSplineBmp", "tbxEllipseBmp",  "tbxRectangleBmp",
    "tbxAnimBmp",         "tbxEditPosBmp",   "tbxKeyframeBmp",  "tbxPlayBmp",     "tbxNormalBmp",
    "tbxArchitectureBmp", "tbxDeformBmp",    "tbxMirorBmp",     "tbxPlaneCutBmp", "tbxPolyCutBmp",
    "tbxAnimSelVtxBmp",   "tbxSkinBmp",      "tbxNewFaceBmp",   "tbxEdgesBmp",    "tbxMorphBmp",
    "tbxViewBmp",         "tbxProjectorBmp"};
// Shares its index with toolImageRc and is filled by loadToolImages, so the entries are null
// before the first win3dInit.
rasterDef *toolImage[WIN3D_NB_TOOL_IMAGES];

/* The order in which the images are read. */
static const int toolImageOrder[WIN3D_NB_TOOL_IMAGES] = {0,  33, 35, 1,  2,  3,  4,  20, 9,  5,  22, 6,  7,
                                                         8,  10, 11, 12, 13, 24, 26, 27, 28, 30, 31, 32, 34,
                                                         21, 14, 15, 16, 17, 18, 19, 23, 25, 29, 36};

// Returns the index into toolImageRc and toolImage, or -1 for an unknown name. A null key never
// enters the loop and gives -1 too.
int win3dToolImageIndex(const char *key) {
  for (int i = 0; key && i < WIN3D_NB_TOOL_IMAGES; i++)
    if (!strcmp(toolImageRc[i], key)) return i;
  return -1;
}

/* Each image from its setting (its transparent colour made clear), else
   the built-in one. */
static void loadToolImages(void) {
  for (int n = 0; n < WIN3D_NB_TOOL_IMAGES; n++) {
    // n is the place in the reading order and i the image read: the second read is image 33,
    // "tbxEdgesBmp". The order must name each index once, or an entry would be left without an
    // image.
    int i = toolImageOrder[n];
    rasterDef *image = modelerSettingImage(toolImageRc[i]);
    if (image) {
      char key[64];
      // Image 35 is "tbxViewBmp", whose colour key drops the Bmp. The others append to the full
      // name, as in "tbxEdgesBmpTransp".
      if (i == 35)
        snprintf(key, sizeof key, "tbxViewTransp");
      else
        snprintf(key, sizeof key, "%sTransp", toolImageRc[i]);
      const char *transparent = modelerSettingText(key);
      // Only an image that came from a setting is altered. The colour text goes through atox, so a
      // hex value needs a lower-case 0x.
      if (transparent) rasterReplaceColor(image, atox(transparent), -1);
      toolImage[i] = image;
    } else {
      toolImage[i] = (rasterDef *)modelerBuiltinToolImage(i);
    }
  }
}

/* --- menus --- */

#define SEP \
  { NULL, NULL, NULL, 0, NULL }
// The middle argument is the name of a setting that may replace the label. With NULL there the
// label is fixed.
#define ITEM(text, key, callback) \
  { text, key, callback, 0, NULL }
// The popup is a member of win3d, whose address is known at compile time. The tables can therefore
// point at a submenu long before buildMenus fills it.
#define SUB(text, key, popup, flags) \
  { text, key, emptyCallback, flags, popup }

// The key names in the labels are plain text. The keys themselves are bound in win3dShortcuts, so
// a change of one needs the same change in the other: F3 here is grKeyF1 + 2 there.
static const win3dMenuEntryDef fileEntries[] = {
    ITEM("New", "mnuFileNew", new3dCallback),
    ITEM("Load...               F3", "mnuFileLoad", load3dCallback),
    ITEM("Save                  F2", "mnuFileSave", save3dCallback),
    ITEM("Save as...", "mnuFileSaveAs", saveAs3dCallback),
    ITEM("Save Incremental      F4", "mnuFileSaveIncr", saveIncremental3dCallback),
    ITEM("Add object from 3de file...", "mnuFileAdd", modeler3dAddObjectCallback),
    SEP,
    SUB("Export", "mnuFileExport", &win3d.exportMenu, 0),
    SEP,
    SUB("Import", "mnuFileImport", &win3d.importMenu, 0),
    SEP,
    ITEM("Quit", "mnuFileQuit", quit3dCallback),
};

// Export scripts are added behind these eight entries, the first one as item 8, so the number of
// entries here decides where the scripts begin.
static const win3dMenuEntryDef exportEntries[] = {
    ITEM("Export to 3ds", NULL, export3dsCallback),      ITEM("Export to DirectX .x", NULL, exportDirectXCallback),
    ITEM("Export to 3do", NULL, export3doCallback),      ITEM("Export to text", NULL, export3dTextCallback),
    ITEM("Export to C code", NULL, export3dToCCallback), ITEM("Export to VRML 2.0", NULL, export3dVrmlCallback),
    ITEM("Export to DXF", NULL, export3dDxfCallback),    ITEM("Export to OBJ", NULL, export3dObjCallback),
};

// The last entry shows in developer mode only, so the menu has eight items or nine.
static const win3dMenuEntryDef importEntries[] = {
    ITEM("Import from 3ds", NULL, import3dsCallback),
    ITEM("Import from 3do", NULL, import3doCallback),
    ITEM("Import from raw", NULL, importRaw3dCallback),
    ITEM("Import from Vrml 1.0", NULL, importVrml3dCallback),
    ITEM("Import from LightWave (lwo)", NULL, importLwo3dCallback),
    ITEM("Import from Quake 2 (md2)", NULL, importMd23dCallback),
    ITEM("Import from AutoCAD (dxf)", NULL, importDxf3dCallback),
    ITEM("Import from WaveFront (obj)", NULL, importObj3dCallback),
    {"Import from Half Life model (mdl)", NULL, importHlMdl3dCallback, MENU_DEV, NULL},
};

// Undo here calls undo3dLevelCallback, while the Undo quick button calls undo3dCallback. A change
// to one does not reach the other.
static const win3dMenuEntryDef editEntries[] = {
    ITEM("Undo", "mnuEditUndo", undo3dLevelCallback),
    SEP,
    ITEM("Move ...", "mnuEditMove", translate3dCallback),
    ITEM("Rotate ...", "mnuEditRotate", rotate3dCallback),
    ITEM("Scale x, y, z...", "mnuEditScale", scale3dCallback),
    ITEM("Scale ...", "mnuEditUniformScale", scaleXYZ3dCallback),
    ITEM("Center selected objects", "mnuEditCenter", center3dCallback),
    SEP,
    ITEM("Invert faces", "mnuEditInvertFaces", invert3dCallback),
    ITEM("Fix normals", "mnuEditFixNormals", fixNormal3dCallback),
    SEP,
    ITEM("Cut      Ctrl-x", "mnuEditCut", cut3dCallback),
    ITEM("Copy     Ctrl-c", "mnuEditCopy", copy3dCallback),
    ITEM("Paste    Ctrl-v", "mnuEditPaste", past3dCallback),
    ITEM("Delete   Del", "mnuEditDelete", del3dCallback),
    SEP,
    ITEM("Show All Faces", "mnuEditShowFaces", showAllFaces3dCallback),
    SEP,
    ITEM("Calculator ...    F12", "mnuEditCalc", evaluateEquation3dCallback),
};

static const win3dMenuEntryDef viewsEntries[] = {
    ITEM("1 view", "mnu1View", modeler1ViewCallback),
    ITEM("2 vertical views", "mnu2VertViews", modeler2VertViewCallback),
    ITEM("2 horizontal views", "mnu2HorizViews", modeler2HorizViewCallback),
    ITEM("3 views, vertical", "mnu3ViewsVert", modeler3VertViewCallback),
    ITEM("3 views, horizontal", "mnu3ViewsHorz", modeler3HorizViewCallback),
    ITEM("4 views", "mnu4Views", modeler4ViewCallback),
    ITEM("4 Std. views", "mnu4StdViews", modeler4StdViewCallback),
};

static const win3dMenuEntryDef effectsEntries[] = {
    ITEM("Simplify", "mnuEffectSimplify", simplify3dCallback),
    ITEM("Reinit. objects", "mnuEffectReinit", reinit3dCallback),
    ITEM("Recompute Normals", "mnuEffectNormal", recompute3dNormalsCallback),
    ITEM("Vertex to Grid", "mnuEffectToGrid", roundVertexToGridCallback),
    ITEM("Clean History", "mnuEffectCleanHistory", modeler3dCleanHistoryCallback),
    SEP,
    SUB("Modifier", NULL, &win3d.modifierMenu, 0),
    SEP,
    ITEM("Decimation ...", "mnuEffectDecimation", decimation3dCallback),
    ITEM("Merge Near Vertices ...", "mnuEffectMergeVertices", remove3dNearVerticesCallback),
    SEP,
    ITEM("Use selected object as a SDS control", "mnuInitSds", sds3dCallback),
    ITEM("Use SDS cage as a 3d object", "mnuUnSds", unsds3dCallback),
    ITEM("Convert SDS object To object", "mnuSdsToObject", sds3dToObjectCallback),
    ITEM("Convert object To SDS object", "mnuObjectSds", objectToSds3dCallback),
    SEP,
    ITEM("No more symmetrical", "mnuEffectSymmetricalRemove", symmetrical3dRemoveCallback),
    ITEM("Miror", "mnuEffectSymmetrical", symmetrical3dToObjectCallback),
    SEP,
    ITEM("Object Physical Properties ...", "mnuEffectPhysic", physicProperties3dCallback),
    SEP,
    ITEM("Project the last selected object ...", "mnuEffectProject", project3dObjectCallback),
    {"Convert to patch", NULL, convertToPatchCallback, MENU_DEV, NULL},
};

// As with the exports, modifier scripts follow these entries, the first one as item 6.
static const win3dMenuEntryDef modifierEntries[] = {
    ITEM("Blend", NULL, modeler3dBlendDeformerCallback),     ITEM("Twist", NULL, modeler3dTwistDeformerCallback),
    ITEM("Stretch", NULL, modeler3dStretchDeformerCallback), ITEM("Shear", NULL, modeler3dShearDeformerCallback),
    ITEM("Tube", NULL, modeler3dTubeDeformerCallback),       ITEM("Free", NULL, modeler3dFreeDeformerCallback),
};

static const win3dMenuEntryDef objectsEntries[] = {
    SUB("Base Objects", "mnuObjectsBase", &win3d.baseObjectsMenu, 0),
    SUB("Thick Base Objects", "mnuThickObjectsBase", &win3d.thickBaseObjectsMenu, 0),
    SEP,
    ITEM("Lath ...", "mnuObjectsLath", addRotateCallback),
    ITEM("Extrude ...", "mnuObjectsExtrude", addExtrudeCallback),
    ITEM("Skin ...", "mnuObjectsSkin", addSkinCallback),
    ITEM("Single Face ...", "mnuObjectsFace", addPolygonCallback),
    ITEM("Pyramid ...", "mnuObjectsPyramid", addPyramidCallback),
    ITEM("Blob ...", "mnuObjectsBlob", blob3dCallback),
    ITEM("Height field ...", "mnuObjectsHeightField", terrain3dCallback),
    ITEM("Plant ...", "mnuObjectsPlant", plant3dCallback),
    ITEM("Textured polygon ...", "mnuObjectsTexturedPoly", texturedPoly2dCallback),
    ITEM("Mathematical surface ...", "mnuObjectsMathSurface", mathSurface3dCallback),
    {"Billboard Beam", "mnuObjectsBeam", addBillboardBeam3dCallback, MENU_DEV, NULL},
    {"Architectural Plan ...", "mnuObjectsBuildingPlan", architectureCallback, MENU_DEV, NULL},
};

static const win3dMenuEntryDef baseEntries[] = {
    ITEM("Box", "mnuObjectsBaseBox", addCubeCallback),
    ITEM("Cylinder", "mnuObjectsBaseCylinder", addCylinderCallback),
    ITEM("Sphere", "mnuObjectsBaseSphere", addSphereCallback),
    ITEM("Grid", "mnuObjectsBasePlane", addGrid3dCallback),
    ITEM("Cone", "mnuObjectsBaseCone", addConeCallback),
    ITEM("Torus", "mnuObjectsBaseTorus", addTorus3dCallback),
};

// Uses the same setting names as baseEntries, so one setting relabels a shape in both menus.
static const win3dMenuEntryDef thickEntries[] = {
    ITEM("Box", "mnuObjectsBaseBox", addThickCube3dCallback),
    ITEM("Cylinder", "mnuObjectsBaseCylinder", addThickCylinderCallback),
    ITEM("Sphere", "mnuObjectsBaseSphere", addThickSphereCallback),
    ITEM("Cone", "mnuObjectsBaseCone", addThickCone3dCallback),
    ITEM("Torus", "mnuObjectsBaseTorus", addThickTorus3dCallback),
};

static const win3dMenuEntryDef materialsEntries[] = {
    ITEM("Textures ...", NULL, viewTextureList3dCallback),
    ITEM("Materials ...", NULL, rawMaterial3dCallback),
    ITEM("Edit projectors", NULL, projector3dCallback),
    SEP,
    {"Regenerate procedural texture", NULL, txtGen3dRefreshCallback, 0, NULL},
    {"Change all procedural texture density ...", NULL, txtGen3dDensityCallback, 0, NULL},
};

static const win3dMenuEntryDef animationEntries[] = {
    ITEM("Animation window ...", "mnuAnimationWindow", animation3dCallback),
    ITEM("Bone Animation", "mnuAnimationBone", boneAnimation3dCallback),
    ITEM("Create Morphing Target", "mnuAnimationMorph", morph3dTargetCallback),
    ITEM("Set an object as morphing taget of the Selected object", "mnuAnimationMorph", set3dMorphingTargetCallback),
};

static const win3dMenuEntryDef renderingEntries[] = {
    ITEM("Ray Tracing ...", "mnuRenderingRaytracing", rayTrace3dCallback),
    ITEM("POV ...", "mnuRenderingPov", export3dPovCallback),
    ITEM("Rib (BMRT) ...", "mnuRenderingRib", export3dRibCallback),
    SEP,
    ITEM("Test speed ...", NULL, speed3dCallback),
};

static const win3dMenuEntryDef scriptEntries[] = {
    ITEM("Reload ...", "mnuScriptReload", modeler3dScriptReloadCallback),
    ITEM("Load ...", "mnuScriptLoad", modeler3dScriptLoadCallback),
    SEP,
    ITEM("Run ...", "mnuScriptRun", modeler3dScriptRunCallback),
    ITEM("Debug ...", "mnuScriptDebug", modeler3dScriptDebugCallback),
    SEP,
    ITEM("Edit ...", "mnuScriptEdit", modeler3dScriptEditCallback),
};

static const win3dMenuEntryDef optionsEntries[] = {
    ITEM("Statistics ...", NULL, stat3dCallback),
    ITEM("mipmap on/off", NULL, mipmap3dCallback),
    ITEM("Cfg ...", NULL, modeler3dCfgCallback),
    ITEM("Change current icons ...", "mnuHelpIcon", modelerChangeIcon3dCallback),
};

// The two developer entries come first, so Help is item 0 normally and item 2 in developer mode.
// Code should not rely on its index.
static const win3dMenuEntryDef helpEntries[] = {
    {"Generate Documentation ...", NULL, modeler3dDocCallback, MENU_DEV, NULL},
    {"Generate All Documentation ...", NULL, modeler3dAllDocCallback, MENU_DEV, NULL},
    ITEM("Help ...", "mnuHelpHelp", modelerHelp3dCallback),
    ITEM("About ...", "mnuHelpAbout", modelerAbout3dCallback),
};

#undef SEP
#undef ITEM
#undef SUB

// Expands to two initialisers, the table and its length. It works on real arrays only, since
// sizeof on a pointer would give a wrong count.
#define ENTRIES(a) a, (int)(sizeof a / sizeof a[0])

// The order here is the order on the menu bar. buildMenus goes through WIN3D_NB_MENUS rows and
// follows each menu pointer, so that constant has to match the number of rows.
const win3dMenuTableDef win3dMenus[WIN3D_NB_MENUS] = {
    {"File", "mnuFile", &win3d.fileMenu, modeler3dOpenFileCallback, ENTRIES(fileEntries)},
    {"Edit", "mnuEdit", &win3d.editMenu, editMenuOpen3dCallback, ENTRIES(editEntries)},
    {"Views", "mnuViews", &win3d.viewsMenu, NULL, ENTRIES(viewsEntries)},
    {"Effects", "mnuEffect", &win3d.effectsMenu, effectMenuOpen3dCallback, ENTRIES(effectsEntries)},
    {"Objects", "mnuObjects", &win3d.objectsMenu, objectMenuOpen3dCallback, ENTRIES(objectsEntries)},
    {"Materials", NULL, &win3d.materialsMenu, materialMenuOpen3dCallback, ENTRIES(materialsEntries)},
    {"Animation", "mnuAnimation", &win3d.animationMenu, NULL, ENTRIES(animationEntries)},
    {"Rendering", "mnuRendering", &win3d.renderingMenu, NULL, ENTRIES(renderingEntries)},
    {"Script", "mnuScript", &win3d.scriptMenu, NULL, ENTRIES(scriptEntries)},
    {"Options", NULL, &win3d.optionsMenu, NULL, ENTRIES(optionsEntries)},
    {"Help", "mnuHelp", &win3d.helpMenu, NULL, ENTRIES(helpEntries)},
};

// These popups have no title or open callback of their own. A new submenu needs a row here as well
// as a SUB entry, or its popup would never be filled.
const win3dSubMenuTableDef win3dSubMenus[WIN3D_NB_SUBMENUS] = {
    {&win3d.exportMenu, ENTRIES(exportEntries)},          {&win3d.importMenu, ENTRIES(importEntries)},
    {&win3d.modifierMenu, ENTRIES(modifierEntries)},      {&win3d.baseObjectsMenu, ENTRIES(baseEntries)},
    {&win3d.thickBaseObjectsMenu, ENTRIES(thickEntries)},
};

#undef ENTRIES

/* Items of a table into a list; returns the count. Developer items only in
   developer mode. */
int win3dFillMenuItems(menuItemDef *items, const win3dMenuEntryDef *entries, int count) {
  int n = 0;
  // Stops at MENU_MAX_ITEMS, so entries beyond it are dropped instead of written past the list.
  for (int i = 0; i < count && n < MENU_MAX_ITEMS; i++) {
    const win3dMenuEntryDef *e = &entries[i];
    // A skipped entry leaves no gap, because n grows only for items kept: the nine import entries
    // give eight items. The mode is looked at while filling, so a later switch shows only after
    // the menu is filled again.
    if ((e->flags & MENU_DEV) && !edit3d.devMode) continue;
    menuItemDef *item = &items[n++];
    const char *setting = e->key ? modelerSettingText(e->key) : NULL;
    // The pointer is stored, not a copy of the text, so the string from modelerSettingText has to
    // live as long as the menu. A separator arrives here without key or text and gets a null text.
    item->text = setting ? setting : e->text;
    item->kind = MENU_ITEM_NORMAL;
    item->callback = e->callback;
    /* a developer item carries its entry, which keeps it out of the
       documentation of the menus */
    item->data = (e->flags & MENU_DEV) ? (void *)e : NULL;
    item->subMenu = e->subMenu;
  }
  return n;
}

static void buildMenus(void) {
  for (int i = 0; i < WIN3D_NB_SUBMENUS; i++) {
    popupMenuDef *popup = win3dSubMenus[i].popup;
    popup->type = grMenu;
    popup->owner = &win3d.window;
    popup->nbItems = win3dFillMenuItems(popup->items, win3dSubMenus[i].entries, win3dSubMenus[i].count);
    // -1 means that no submenu is open. 0 would name the first item.
    popup->openSub = -1;
  }
  menuBarDef *bar = &win3d.menuBar;
  bar->type = grMenuBar;
  bar->owner = &win3d.window;
  bar->x = 5;
  bar->y = 0;
  bar->width = 770;
  bar->height = lineHeight + 9;
  bar->spacing = 5;
  for (int i = 0; i < WIN3D_NB_MENUS; i++) {
    const win3dMenuTableDef *table = &win3dMenus[i];
    menuDef *menu = table->menu;
    const char *setting = table->titleKey ? modelerSettingText(table->titleKey) : NULL;
    menu->type = grMenu;
    menu->owner = &win3d.window;
    menu->height = 20;
    // As with the items, the title is a stored pointer into the settings' text and needs it to
    // stay alive.
    menu->title = setting ? setting : table->title;
    menu->openCallback = table->open;
    menu->openSub = -1;
    menu->nbItems = win3dFillMenuItems(menu->items, table->entries, table->count);
    // Appends to the bar, so win3dFree has to empty the bar before the menus are built again, or
    // each menu would stand there twice.
    menuBarAdd(bar, menu);
  }
}

/* --- quick buttons --- */

const win3dQuickDef win3dQuickButtons[WIN3D_NB_QUICK] = {
    {"New", new3dCallback, quickNew},
    {"Open", load3dCallback, quickOpen},
    {"Save", save3dCallback, quickSave},
    {"Save Incremental", saveIncremental3dCallback, quickSaveIncr},
    {NULL, emptyCallback, -1},
    {"Cut", cut3dCallback, quickCut},
    {"Copy", copy3dCallback, quickCopy},
    {"Paste", past3dCallback, quickPaste},
    {NULL, emptyCallback, -1},
    {"Delete", del3dCallback, quickDelete},
    {NULL, emptyCallback, -1},
    {"Undo", undo3dCallback, quickUndo},
    {"Redo", redo3dCallback, quickRedo},
    {NULL, emptyCallback, -1},
    {"Materials", rawMaterial3dCallback, quickMaterial},
    {"Textures", viewTextureList3dCallback, quickTexture},
};

static void buildQuickBar(void) {
  toolGrpDef *bar = &win3d.quickBar;
  bar->type = grToolGrp;
  bar->owner = &win3d.window;
  bar->x = 5;
  bar->y = 25;
  bar->width = 294;
  bar->height = 24;
  bar->hSpace = bar->vSpace = 3;
  // These buttons run a command and hold no state, so none starts out selected, unlike the first
  // tool of the two toolboxes.
  bar->selected = -1;
  bar->nbTools = WIN3D_NB_QUICK;
  bar->hoverCallback = win3dToolDisplayTips;
  for (int i = 0; i < WIN3D_NB_QUICK; i++) {
    const win3dQuickDef *q = &win3dQuickButtons[i];
    toolGrpItemDef *item = &bar->tools[i];
    // An image number below zero marks a gap between groups: 2 pixels wide, with no image, no tip
    // and an empty callback.
    item->width = q->image < 0 ? 2 : 18;
    item->height = 18;
    item->tip = q->tip;
    item->callback = q->callback;
    item->image = q->image < 0 ? NULL : (rasterDef *)modelerBuiltinQuickImage((quickImageId)q->image);
  }
}

static void initToolbox(toolGrpDef *box) {
  box->type = grToolGrp;
  box->owner = &win3d.window;
  box->hSpace = box->vSpace = 2;
  box->selected = 0;
  // Starts empty; the tools are put in elsewhere, and win3dResize gives the box its place. Until
  // there are tools, runTool refuses every index.
  box->nbTools = 0;
  box->hoverCallback = win3dToolDisplayTips;
}

static void initResizer(resizerDef *r, int moveX, int min, int max, int position) {
  r->type = grResizer;
  r->owner = &win3d.window;
  r->moveX = moveX;
  r->min = min;
  r->max = max;
  r->position = position;
  r->leaveCursor = modelerCursor;
  r->callback = win3dResizerDrag;
  // Only the sideways resizer changes the width of the views, which need a redraw when it is let
  // go. The other moves the border inside the right column, and win3dResizerDrag already draws
  // that column completely.
  r->endCallback = moveX ? win3dResizerRelease : NULL;
}

/* --- views --- */

/* Rows of the three standard views: front, side, top. */
static const float stdViewRows[3][3][4] = {
    {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 150}},
    {{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 150}},
    {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 150}},
};

// Needs the view data that win3dInit creates and win3dFree clears, so call it only between the
// two. With setLights at 0 the views keep their present light choice.
void win3dStandardViews(int view4DrawType, int setLights) {
  for (int v = 0; v < 3; v++) {
    ed3dDrawDef *draw = (ed3dDrawDef *)win3d.views[v].data;
    // Copies three rows of four floats at once, so worldToView.m must have that same shape. The
    // fourth number is a shift: the front view turns (x, y, z) into (x, y, z + 150).
    memcpy(draw->worldToView.m, stdViewRows[v], sizeof stdViewRows[v]);
    draw->drawType = ED3D_WIRE_ALL;
    draw->isoView = 1;
    if (setLights) draw->lightAtUser = 0;
  }
  vector3d n = {1, 1, 1};
  vectorNorm(&n);
  edit3d.viewCamera.direction.local = n;
  edit3d.viewCamera.position.local = n;
  // Direction and position start as the same unit vector, about 0.577 on each axis. Scaled by -150
  // the camera stands near (-86.6, -86.6, -86.6), 150 from the origin, and looks straight at it.
  vectorScale(&edit3d.viewCamera.position.local, -150);
  ed3dDrawDef *draw4 = (ed3dDrawDef *)win3d.views[3].data;
  ed3ddrawSetView(&win3d.views[3], 'c');
  draw4->drawType = view4DrawType;
  draw4->isoView = 0;
  if (setLights) draw4->lightAtUser = 1;
}

/* --- building --- */

win3dDef *win3dInit(void) {
  // A second call changes nothing and returns the window already built, so callers may use this to
  // fetch it.
  if (win3d.initialised) return &win3d;
  loadToolImages();
  buildMenus();

  exStateBarDef *bar = &win3d.stateBar;
  bar->type = grExStateBar;
  bar->owner = &win3d.window;
  bar->x = 0;
  // For a window 560 high this equals the bottom line that win3dResize computes, H - I - 1.
  bar->y = 559 - inputHeight();
  bar->width = 780;
  bar->height = inputHeight();
  // The state bar keeps a pointer to this buffer, so modelerSetMessage only has to write into it.
  // It is made empty at once because the bar may be drawn before the first message.
  win3d.message = (char *)gMalloc(WIN3D_MESSAGE_SIZE);
  win3d.message[0] = 0;
  bar->text = win3d.message;
  bar->barColor = 5;
  bar->total = 0;

  initToolbox(&win3d.toolBox);
  initToolbox(&win3d.funcBox);

  containerDef *params = &win3d.params;
  params->type = grContainer;
  params->owner = &win3d.window;
  params->title = "Params";

  // The column's width is 150 minus this position, so the range -300 to 0 lets it grow from 150 to
  // 450 pixels. The second position, -75 at the start, gives the object list 40 + 75 = 115 pixels.
  initResizer(&win3d.resizer1, 1, -300, 0, 0);
  initResizer(&win3d.resizer2, 0, -400, 0, -75);

  win3d.infoFrame.type = grGroup;
  win3d.infoFrame.owner = &win3d.window;
  win3d.infoFrame.title = "Info :";
  win3d.infoText.type = grText;
  win3d.infoText.owner = &win3d.window;
  win3d.infoText.text = win3d.info;

  buildQuickBar();

  grUserDef *list = &win3d.objList;
  list->type = grUser;
  list->owner = &win3d.window;
  list->resize = 7;
  // Owned by the window: win3dFree releases it through the same data field.
  list->data = newSelectList(&edit3d);
  list->drawFn = modeler3dSelectDraw;
  list->eventFn = modeler3dSelectEvent;

  for (int v = 0; v < WIN3D_NB_VIEWS; v++) {
    // Each view has its own drawing state over the one shared edit3d. The solid drawing set here
    // lasts only for the fourth view, as win3dStandardViews turns the first three to wire frame
    // below.
    ed3dDrawDef *draw = newEd3dDraw(&edit3d, modeler3dEdit);
    draw->centerX = draw->centerY = 500;
    draw->zoom = 1.0f;
    draw->drawType = ED3D_SOLID;
    draw->lightAtUser = 1;
    ed3ddrawInitObject(&win3d.views[v], draw);
    win3d.views[v].owner = &win3d.window;
  }

  grWindowDef *w = &win3d.window;
  addObject(w, &win3d.menuBar);
  addObject(w, &win3d.toolBox);
  addObject(w, &win3d.funcBox);
  addObject(w, &win3d.params);
  addObject(w, &win3d.infoFrame);
  addObject(w, &win3d.infoText);
  addObject(w, &win3d.objList);
  for (int v = 0; v < WIN3D_NB_VIEWS; v++) addObject(w, &win3d.views[v]);
  addObject(w, &win3d.stateBar);
  addObject(w, &win3d.quickBar);
  addObject(w, &win3d.resizer1);
  addObject(w, &win3d.resizer2);

  win3d.initialised = 1;
  win3d.nbViews = 4;
  // Row 5 of the layouts is the one that places four views, so it goes with nbViews of 4. Both are
  // set before win3dResize, which reads the layout to place the views.
  win3d.layout = 5;
  win3dResize(WIN3D_START_WIDTH, WIN3D_START_HEIGHT);
  win3dStandardViews(ED3D_SOLID, 0);
  return &win3d;
}

void win3dFree(void) {
  // Makes a second call harmless, as the pointers below are already released then.
  if (!win3d.initialised) return;
  menuBarRemoveAll(&win3d.menuBar);
  modelerFreeFuncImages();
  modelerFreeScaledImages();
  gFree(win3d.message);
  // Null makes modelerSetMessage ignore later texts. The state bar's pointer refers to the same
  // memory and must be cleared with it.
  win3d.message = NULL;
  win3d.stateBar.text = NULL;
  freeSelectList((selectListDef *)win3d.objList.data);
  win3d.objList.data = NULL;
  for (int v = 0; v < WIN3D_NB_VIEWS; v++) {
    freeEd3dDraw((ed3dDrawDef *)win3d.views[v].data);
    win3d.views[v].data = NULL;
  }
  /* A later start builds the window again. */
  win3d.initialised = 0;
}

/* --- layout --- */

void win3dToolboxSize(int iconSize, int *width, int *height) {
  // Size 16 has a tall, narrow box of its own. Other sizes give room for two icons across and four
  // down: 32 gives 2 * 32 + 8 = 72 by 4 * 32 + 14 = 142.
  if (iconSize == 16) {
    *width = 21;
    *height = 153;
  } else {
    *width = 2 * iconSize + 8;
    *height = 4 * iconSize + 14;
  }
}

static void place(grObjDef *o, int x, int y, int w, int h) {
  o->x = x;
  o->y = y;
  o->width = w;
  o->height = h;
}

/* Layouts: per view x (0 left, 1 right half), y (0 top, 1 lower half),
   width (0 full, 1 half), height (0 full, 1 half); -1 for views the
   layout does not place. */
typedef struct {
  // Explicitly signed, because plain char is unsigned on some platforms, where -1 would read as
  // 255 and the test for an unplaced view would fail.
  signed char col, row, half, halfHeight;
} viewCellDef;
// Indexed by win3d.layout. Row 3, for example, stacks views 0 and 1 in the left half and gives
// view 2 the full height on the right.
static const viewCellDef layouts[6][WIN3D_NB_VIEWS] = {
    {{0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}},
    {{0, 0, 1, 0}, {1, 0, 1, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}},
    {{0, 0, 0, 1}, {0, 1, 0, 1}, {-1, 0, 0, 0}, {-1, 0, 0, 0}},
    {{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 0}, {-1, 0, 0, 0}},
    {{0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 0, 1}, {-1, 0, 0, 0}},
    {{0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}},
};

win3dDef *win3dResize(int W, int H) {
  int L = lineHeight, I = inputHeight();
  // The top line of the state bar, one pixel short of the window's lower edge. The boxes on the
  // left end 5 pixels above it.
  int bottom = H - I - 1;
  place(&win3d.menuBar, 5, 0, W - 10, L + 9);
  place(&win3d.quickBar, 5, L + 14, W - 10, 24);
  place(&win3d.stateBar, 0, bottom, W - 1, I);

  int S, T, Y0 = L + 48;
  win3dToolboxSize(edit3d.iconSize, &S, &T);
  place(&win3d.toolBox, 5, Y0, S, T);
  // The height takes up what the toolbox leaves: y plus height comes to bottom - 5 whatever the
  // icon size.
  place(&win3d.funcBox, 5, Y0 + T + 10, S, bottom - T - Y0 - 15);

  // R is the left edge of the right column and C its width. With W = 780 and the resizer at 0, R
  // is 625 and C is 150; at -100 they are 525 and 250.
  int R = W + win3d.resizer1.position - 155, C = W - R - 5;
  place(&win3d.resizer1, R - 5, L + 43, 5, bottom - (L + 43) - 10);
  int F0 = H - I - 5 * L - 5;
  place(&win3d.infoFrame, R, F0, C, 5 * L);
  place(&win3d.infoText, R + 5, F0 + 10, C - 10, 4 * L);
  // Position 2 moves the border between parameters and object list. The list grows by what the
  // border rises, so it always ends at F0 - 5, just above the info frame, and the parameters lose
  // the same amount.
  int G = F0 + win3d.resizer2.position - 50;
  place(&win3d.resizer2, R, G, C, 5);
  place(&win3d.objList, R, G + 5, C, 40 - win3d.resizer2.position);
  place(&win3d.params, R, Y0, C, G - Y0);

  // X and A are the left edge and width of the view area, F its height, B and V the half sizes
  // with a gap of 5. An A of 533 gives B = 264, and 2 * 264 + 5 is 533 again; an odd pixel left
  // over is dropped.
  int X = S + 10, A = R - X - 10, B = (A - 5) / 2, V = (H - Y0 - I - 10) / 2, F = H - Y0 - I - 5;
  // A layout number outside the table leaves the views where they are, as does a column of -1 for
  // a single view.
  if (win3d.layout >= 0 && win3d.layout <= 5)
    for (int v = 0; v < WIN3D_NB_VIEWS; v++) {
      const viewCellDef *c = &layouts[win3d.layout][v];
      if (c->col < 0) continue;
      place(&win3d.views[v], c->col ? X + B + 5 : X, c->row ? Y0 + V + 5 : Y0, c->half ? B : A, c->halfHeight ? V : F);
    }
  return &win3d;
}

void win3dResizeFn(int width, int height) { win3dResize(width, height); }

/* --- resizers and tips --- */

void win3dResizerDrag(resizerDef *resizer) {
  (void)resizer;
  // Has to come first, since getMaxX and getMaxY measure the current drawing window.
  setDrawWindow(win3d.window.id);
  /* laid out for the size a resize of the window reports */
  int maxX = getMaxX(), maxY = getMaxY();
  // The same formula as in win3dResize, used here to wipe the column before its parts are drawn at
  // their new places. The two must be changed together.
  int R = maxX + win3d.resizer1.position - 155;
  setColor(grLightGrey);
  putRectangle(R - 5, 0, maxX, maxY);
  win3dResize(maxX, maxY);
  objDraw(&win3d.resizer1);
  objDraw(&win3d.infoFrame);
  objDraw(&win3d.params);
  objDraw(&win3d.objList);
  // Comes after the info frame, inside which it lies. The views are not drawn during the drag
  // although their sizes have changed; win3dResizerRelease sees to them.
  objDraw(&win3d.infoText);
}

void win3dResizerRelease(resizerDef *resizer) {
  (void)resizer;
  win3dSetParams();
  // Draws the whole window once at the end of a sideways drag, which is when the views appear at
  // their new width.
  mainRedraw(win3d.window.id, 1);
}

void modelerSetMessage(const char *text) {
  // No buffer exists before win3dInit or after win3dFree, and the text is then dropped.
  if (!win3d.message) return;
  // The text is passed as an argument and not as the format, so a percent sign in it stays as it
  // is. Long texts are cut to the buffer, and null clears the message.
  strFormatBounded(win3d.message, WIN3D_MESSAGE_SIZE, "%s", text ? text : "");
}

void win3dToolDisplayTips(toolGrpItemDef *item) {
  modelerSetMessage(item ? item->tip : NULL);
  // The message is stored in either case, but the bar can only be drawn while the window is open.
  // A null item, when no tool is under the pointer, empties the bar.
  if (win3d.window.isOpen) exStateBarUpdate(&win3d.stateBar);
}

/* --- accessors --- */

containerDef *win3dGetParams(void) { return &win3d.params; }
// These return addresses inside the static record, so callers must not free them, and they stay
// the same when the window is built again.
menuBarDef *modelerGetMenubar(void) { return &win3d.menuBar; }
exStateBarDef *modelerGetStateBar(void) { return &win3d.stateBar; }
toolGrpDef *modeler3dGetFuncObj(void) { return &win3d.funcBox; }
toolGrpDef *modeler3dGetToolObj(void) { return &win3d.toolBox; }

/* --- shortcuts --- */

/* Selection kinds as bits. */
#define K(kind) (1 << (kind))
// One bit for each kind from which a shortcut may change the action. Entries below take single
// kinds out with & ~K(n), so with kind 2 selected F5 does nothing.
#define KINDS_ALL (K(0) | K(1) | K(2) | K(4) | K(8) | K(9) | K(11))

// Searched from the top, and the first row with the key wins. win3dShortcut asks the function
// tools before this table, so the s of the second row works only while s is not among
// fontFreeLetters.
const win3dShortcutDef win3dShortcuts[] = {
    {9, shortcutNextView, -1, NULL, 0, 0},
    {0xFE00 + 's', shortcutSds, -1, NULL, 0, 0},
    {grKeyKillLine, shortcutTool, 7, NULL, 0, 0},
    {grKeyCopy, shortcutCommand, -1, copy3dCallback, 0, 0},
    {grKeyCut, shortcutCommand, -1, cut3dCallback, 0, 0},
    {grKeyPaste, shortcutCommand, -1, past3dCallback, 0, 0},
    {grKeyF1 + 1, shortcutCommand, -1, save3dCallback, 0, 0},
    {grKeyF1 + 2, shortcutCommand, -1, load3dCallback, 0, 0},
    {grKeyF1 + 3, shortcutCommand, -1, saveIncremental3dCallback, 0, 0},
    {grKeyF1 + 4, shortcutAction, -1, NULL, actionVertexSelect, KINDS_ALL & ~K(2)},
    {grKeyF1 + 5, shortcutAction, -1, NULL, actionEdgeSelect, KINDS_ALL & ~K(11)},
    {grKeyF1 + 6, shortcutAction, -1, NULL, actionFaceSelect, KINDS_ALL & ~K(1)},
    {grKeyF1 + 7, shortcutAction, -1, NULL, actionObjSelect, KINDS_ALL},
    {grKeyF1 + 8, shortcutAction, -1, NULL, actionToolSelect, KINDS_ALL},
    {grKeyF1 + 11, shortcutCommand, -1, evaluateEquation3dCallback, 0, 0},
};
const int win3dNbShortcuts = (int)(sizeof win3dShortcuts / sizeof win3dShortcuts[0]);

#undef K
#undef KINDS_ALL

/* The function tool of a Command+letter key, -1 when none: the letters
   drawn on the tools (Command+K arrives as its own code, in the table). */
int win3dShortcutTool(int key) {
  // Command+letter keys arrive as 0xFE00 plus the character; anything outside that block is no
  // tool key.
  if (key < 0xFE00 || key > 0xFEFF) return -1;
  int c = key - 0xFE00;
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  // k is kept out even if a tool should carry it, because the table binds it to tool 7 under the
  // code grKeyKillLine.
  if (c < 'a' || c > 'z' || c == 'k') return -1;
  for (int i = 0; i < NB_FREE_LETTERS; i++)
    if (fontFreeLetters[i] == c - 'a') return i;
  return -1;
}

static void focusNextView(void) {
  // Limits the count to between 1 and WIN3D_NB_VIEWS, so the remainder below never divides by zero
  // and no index leaves the array.
  int n = win3d.nbViews < 1 ? 1 : win3d.nbViews > WIN3D_NB_VIEWS ? WIN3D_NB_VIEWS : win3d.nbViews;
  int next = 0;
  // Goes round the shown views: with four, view 3 leads back to view 0. When the focus is on
  // something else, next stays 0 and the first view gets it.
  for (int v = 0; v < n; v++)
    if (win3d.window.focus == &win3d.views[v]) next = (v + 1) % n;
  setFocus(&win3d.window, &win3d.views[next]);
  ed3dFocusView = &win3d.views[next];
}

static void sdsToggle(void) {
  if (!edit3d.selection) return;
  int kind = edit3d.selectKind;
  // A whole object counts only when it is the sole one selected. For faces, vertices and edges any
  // number will do, and the object of the first one is used.
  int single = kind == selKindObject && !edit3d.selection->next;
  if (!single && kind != selKindFace && kind != selKindVertex && kind != selKindEdge) return;
  editObj3dDef *obj = ((selected3dDef *)edit3d.selection->element)->obj;
  if (!obj) return;
  int id = obj->csg3d.id;
  // Kinds 19 and 65 are the subdivided ones and are turned back. Kinds 20 and 66 are left alone,
  // and any other object is made into a subdivision control.
  if (id == 19 || id == 65)
    unsds3dCallback(NULL);
  else if (id != 20 && id != 66)
    sds3dCallback(NULL);
}

static int runTool(int n) {
  toolGrpDef *func = &win3d.funcBox;
  // Returns 0 when the box has no such tool at present, which reports the key as unused. A tool
  // without a callback still counts as handled.
  if (n < 0 || func->nbTools <= n) return 0;
  if (func->tools[n].callback) func->tools[n].callback(func);
  return 1;
}

int win3dShortcut(int key) {
  // Makes Command+Shift+letter equal to Command+letter, so the table needs lower-case codes only:
  // 0xFE41 becomes 0xFE61.
  if (key >= 0xFE00 + 'A' && key <= 0xFE00 + 'Z') key += 'a' - 'A';
  int tool = win3dShortcutTool(key);
  // A letter that belongs to a tool ends the search here, even if the box holds too few tools and
  // the result is 0.
  if (tool >= 0) return runTool(tool);
  for (int i = 0; i < win3dNbShortcuts; i++) {
    const win3dShortcutDef *s = &win3dShortcuts[i];
    if (s->key != key) continue;
    switch (s->kind) {
      case shortcutTool: return runTool(s->tool);
      case shortcutCommand: s->command(NULL); return 1;
      case shortcutAction:
        // The cast turns a negative kind into a large number, so one test rejects both ends;
        // shifting by 32 or more would be undefined.
        if ((unsigned)edit3d.selectKind < 32 && (s->kinds >> edit3d.selectKind) & 1) {
          edit3d.action = s->action;
          changeActionCallback();
        }
        // The key counts as used even when the kind forbids the change, so the caller does not
        // treat it as an unknown key.
        return 1;
      case shortcutSds: sdsToggle(); return 1;
      case shortcutNextView: focusNextView(); return 1;
    }
  }
  return 0;
}
