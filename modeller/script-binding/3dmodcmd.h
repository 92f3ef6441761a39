/* The script menu entries, the script commands (Debug, Load, Reload, Run, Edit), the script tool with its toolbox, and
   the parameter panel built from a tool script's "params" array.

   Ownership: the panel is one static record; its entries, option arrays
   and widgets are tracked blocks it owns until paramsScriptFree. Entries
   read and write the script's data memory; the panel always belongs to
   edit3d.scriptTool and is rebuilt when another script (or a reloaded
   one) becomes the tool. Callbacks return 1; cancelled choices do nothing.
   Everything runs on the logic thread. */
#ifndef MODCMD_SCRIPT_H
#define MODCMD_SCRIPT_H

#include <stdint.h>

#include "3dmodzks.h"
#include "grframe.h"
#include "toolframe.h"

/* The kind descriptions, indexed by kind 0 .. 8. */
#define ZKM_NB_SCRIPT_KINDS 9
extern const char *const zkmScriptIdDesc[ZKM_NB_SCRIPT_KINDS];
/* The description of any kind ("Unknown Script" outside 0 .. 8). */
const char *modelerScriptKindText(int32_t kind);

/* Parameter types (zkmParamDef.type). */
enum {
  ZKM_PARAM_T_BOOL,
  ZKM_PARAM_T_INT,
  ZKM_PARAM_T_FLOAT,
  ZKM_PARAM_T_STRING,
  ZKM_PARAM_T_CHOICE,
  ZKM_PARAM_T_COMBO,
  ZKM_PARAM_T_COLOR,
  ZKM_PARAM_T_PALETTE,
  ZKM_PARAM_T_MONO_PALETTE,
  ZKM_PARAM_T_VECTOR
};

/* The script's "params" array (zkmParamDef records, zkmbind.h): its
   element count (0 without one), its first word (null without one). */
int modeler3dScriptNumParams(modelerScriptDef *script);
int32_t *modeler3dScriptAdrParams(modelerScriptDef *script);

/* A script entry of the main window's menus: the item's data is the
   script; the caller is the popup holding the item. */
int modelerScriptMenuCallback(grObjDef *menu);
/* The choice window over the registered scripts; null when none or cancelled. */
modelerScriptDef *modelerSelectScript(void);
int modeler3dScriptDebugCallback(grObjDef *caller);
int modeler3dScriptLoadCallback(grObjDef *caller);
int modeler3dScriptReloadCallback(grObjDef *caller);
int modeler3dScriptRunCallback(grObjDef *caller);
int modeler3dScriptEditCallback(grObjDef *caller);

/* The panel of edit3d's tool script (built once per tool start; null when
   the script has no parameters). */
paramsPanelDef *paramsScriptInit(modelerScriptDef *script);
/* Writes every input into "params" and runs zkmMain. */
void paramsScriptUpdate(void);
/* Runs zkmClose (when zkmInit ran) and releases the panel. */
void paramsScriptFree(void);
/* A reload replaced old by fresh: when old is the tool script, its panel
   is released (old's zkmClose runs), fresh becomes the tool, runs its
   zkmInit and the parameter area is rebuilt. */
void paramsScriptReplaced(modelerScriptDef *fresh, modelerScriptDef *old);
/* The panel record (tests look at its entries). */
extern paramsPanelDef paramsScript;
/* One entry per parameter, in "params" order. */
typedef struct {
  modelerScriptDef *script;
  int32_t type;
  const char *name; /* the script's text copied, or "Undefined" */
  char *nameCopy;   /* owned */
  char **options;   /* owned, null-ended (choice and combo), or null */
  int index;        /* of the parameter in "params" */
  grObjDef *prompt; /* owned, or null */
  grObjDef *input;  /* owned, or null */
} paramsScriptEntryDef;
extern listDef *paramsScriptEntries; /* in order */

/* The lines of an options text (a trailing line break gives a last empty
   line, "" gives one empty line) as a tracked array ending with null; the
   texts lie in one block the first pointer starts. */
char **paramsScriptSplitOptions(const char *text);
void paramsScriptFreeOptions(char **options);

/* The script toolbox (four tools) and its finish and cancel. */
int script3dInitTools(void);
int scriptToolFinishCallback(grObjDef *caller);
int scriptToolCancelCallback(grObjDef *caller);

/* What the commands need of the program; null hooks do nothing. */
typedef struct {
  /* The current-tool object shows the image (null: the built-in one of
     the kind) with the tip. */
  void (*decorateTool)(const rasterDef *image, int kind, const char *tip);
  /* Opens the script editor on the script. */
  void (*editWindow)(modelerScriptDef *script);
  /* The file selector: a tracked path or null (cancelled). */
  char *(*selectFile)(const char *filter, int save);
  /* The source debug window on the machine and file. */
  void (*debugWindow)(scriptMachineDef *machine, const char *path);
} modelerScriptCmdHooksDef;
extern modelerScriptCmdHooksDef modelerScriptCmdHooks;

#endif
