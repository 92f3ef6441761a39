/* The program's side of scripts: loading the installation's scripts at start-up, putting each registered script into
   the main window (menu entries of the export, base-object and modifier menus, generated-texture records), following
   reloads, decorating the tool tab of a running tool script, and releasing everything at exit; the hooks of the icon
   picking, the documentation builder and the procedural textures, with their menu commands.

   Ownership: menu items borrow their script (the item's data) and its
   display text; a reload or release of a script goes through
   modeler3dReplaceScript / modelerScriptsStop, so no item outlives its
   script. The tool tab's image is a private copy. Logic thread only. */
#ifndef MODSCRIPT_H
#define MODSCRIPT_H

#include "3dmodzks.h"
#include "grframe.h"

/* With old null: adds the script by its kind (0 export menu, 2 base
   objects, 3 modifier menu, 8 a generated-texture record of the scene).
   With old: every item of old takes the new script when the kind is the
   same; otherwise old's items leave and the new script is added anew. */
void modeler3dReplaceScript(modelerScriptDef *script, modelerScriptDef *old);
/* Fills the script hooks, registers "<dir>/scripts" of the installation
   folder (nothing without one) and adds every script in list order. */
void modelerScriptsStart(void);
/* At exit, before the scene is freed: the running tool script is closed,
   its items leave the menus and every script is released. */
void modelerScriptsStop(void);
/* Options > "Change current icons ...": icon picking, or a box when no
   settings file is known. Help > "Generate Documentation ...": the
   documentation window. Both return 1. */
int modelerChangeIcon3dCallback(grObjDef *caller);
int modeler3dDocCallback(grObjDef *caller);
/* Help > "Generate All Documentation ...": the chosen HTML template is cut
   after its "<START_GENERATED_DOC>" line and gets one section per
   toolbox, each toolbox shown first (a box is added as the sample). */
int modeler3dAllDocCallback(grObjDef *caller);
/* Materials > "Regenerate procedural texture": the textures of every
   material with a generator generated again (the state bar shows
   "Generating material NAME textures"), unused generated elements freed,
   the views redrawn. Materials > "Change all procedural texture density
   ...": asks a density; 1 or more becomes every generator's density
   (nothing is regenerated). Both return 1. */
int txtGen3dRefreshCallback(grObjDef *caller);
int txtGen3dDensityCallback(grObjDef *caller);
/* The density dialog's answer applied: a number of 1 or more becomes the
   density of every material's generator (1 returned); anything else
   changes nothing (0). */
int modeler3dSetProceduralDensity(const char *answer);
/* The tab of a running tool script: a copy of image, else of the built-in
   "i_object" (kind 2) or "i_modifier", at the tabs' image size; the tip,
   and the tab and toolbox drawn again. */
void modelerDecorateScriptTool(const rasterDef *image, int kind, const char *tip);
/* The number of items of a popup whose data is the script (tests). */
int modelerScriptItemCount(const modelerScriptDef *script);

#endif
