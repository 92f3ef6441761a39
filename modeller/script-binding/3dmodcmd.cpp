/* The script menu entries and commands, the script tool with its toolbox, and the parameter panel of a tool script's
 * "params". */
#include "3dmodcmd.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "csg3d.h"
#include "dbgwin.h"
#include "edit.h"
#include "edit3d.h"
#include "gr_files.h"
#include "grcombo.h"
#include "grinput.h"
#include "grmenu.h"
#include "grradio.h"
#include "grstatic.h"
#include "modlog.h"
#include "undo3d.h"
#include "util.h"
#include "zkbe_main.h"
#include "zkmbind.h"
#include "zkmem.h"
#include "zksrst.h"

// Indexed by script kind, so the order of these texts must follow the kind values.
const char *const zkmScriptIdDesc[ZKM_NB_SCRIPT_KINDS] = {"Export Script",   "Import Script", "Create Object Script",
                                                          "Modifier Script", "Object Script", "Face Script",
                                                          "Edge Script",     "Vertex Script", "Material Script"};

const char *modelerScriptKindText(int32_t kind) {
  return kind >= 0 && kind < ZKM_NB_SCRIPT_KINDS ? zkmScriptIdDesc[kind] : "Unknown Script";
}

/* The file selector's answer as a tracked copy; null when cancelled. */
static char *selectScriptFile(const char *filter, int save) {
  const char *path = selectFileFiltered(filter, save);
  return path && *path ? gStrdup(path) : NULL;
}

// Callers check each hook for null before using it, so a hook may be left out; the tool decoration
// starts out unset.
modelerScriptCmdHooksDef modelerScriptCmdHooks = {NULL, modelerScriptEditWindow, selectScriptFile,
                                                  zkscriptDebugWinOpen};

/* --- the parameters --- */

static int paramsGlobal(modelerScriptDef *script) {
  if (!script) return -1;
  int count = zkScriptNumGlobalVariables(script->machine);
  for (int n = 0; n < count; n++) {
    const char *name = zkScriptGetGlobalVariableName(script->machine, n);
    const char *type = zkScriptGetGlobalVariableType(script->machine, n);
    // Just the first 11 characters of the type are compared, the length of "zkmParamDef", so a
    // type text that goes on after the name, such as an array's, matches too.
    if (name && type && !strcmp(name, "params") && !strncmp(type, "zkmParamDef", 11)) return n;
  }
  return -1;
}

int modeler3dScriptNumParams(modelerScriptDef *script) {
  int n = paramsGlobal(script);
  // The variable's size is divided by the words of 4 bytes in one record; an incomplete record at
  // the end is not counted.
  return n < 0 ? 0 : zkScriptGetGlobalVariableSize(script->machine, n) / (int)(sizeof(zkmParamDef) / 4);
}

// The address points at the script's own variable, so what is written through it is what the
// script reads on its next run.
int32_t *modeler3dScriptAdrParams(modelerScriptDef *script) {
  int n = paramsGlobal(script);
  return n < 0 ? NULL : zkScriptGetGlobalVariableAdr(script->machine, n);
}

/* --- choosing a script --- */

static std::string fileStem(const char *path) {
  // Cuts the folders and the last extension: "tools/bend.v2.zks" gives "bend.v2", and a name
  // without a dot stays whole.
  const char *slash = strrchr(path, '/');
  std::string name = slash ? slash + 1 : path;
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

modelerScriptDef *modelerSelectScript(void) {
  int count = modelerScriptNum();
  if (count == 0 || !edit3dHooks.selectWinOpen) return NULL;
  listDef *labels = NULL;
  // Labels are added in the order of the script list, so the answer's index also picks the script.
  // Two scripts with the same file name and kind look alike in the list but stay distinct by
  // position.
  for (int i = 0; i < count; i++) {
    modelerScriptDef *s = modelerScriptNthScript(i);
    const char *slash = strrchr(s->path, '/');
    std::string label = std::string(slash ? slash + 1 : s->path) + " (" + modelerScriptKindText(s->kind) + ")";
    addElemAtEnd(&labels, gStrdup(label.c_str()));
  }
  int answer = edit3dHooks.selectWinOpen("Select a Script", "Ok", "Cancel", labels);
  // The labels are tracked copies owned here; the answer is a plain index and stays usable after
  // they are freed.
  freeListAndElems(&labels, simpleFree);
  return answer < 0 ? NULL : modelerScriptNthScript(answer);
}

int modeler3dScriptDebugCallback(grObjDef *) {
  modelerScriptDef *s = modelerSelectScript();
  if (s && modelerScriptCmdHooks.debugWindow) modelerScriptCmdHooks.debugWindow(s->machine, s->path);
  return 1;
}

int modeler3dScriptLoadCallback(grObjDef *) {
  // The path is a tracked copy that belongs to this callback, hence the gFree after registration;
  // a null means the choice was cancelled.
  char *path = modelerScriptCmdHooks.selectFile ? modelerScriptCmdHooks.selectFile("*.zks", 0) : NULL;
  if (!path) return 1;
  modelerScriptListAdd(registerScriptFile(path));
  gFree(path);
  return 1;
}

int modeler3dScriptReloadCallback(grObjDef *) {
  modelerScriptReload(modelerSelectScript());
  return 1;
}

int modeler3dScriptRunCallback(grObjDef *) {
  scriptExecute(modelerSelectScript());
  return 1;
}

int modeler3dScriptEditCallback(grObjDef *) {
  modelerScriptDef *s = modelerSelectScript();
  if (s && modelerScriptCmdHooks.editWindow) modelerScriptCmdHooks.editWindow(s);
  return 1;
}

/* --- the script tool --- */

/* Starts the tool: zkmInit (bounded; a stopped one starts nothing), the
   script becomes edit3d's tool, action 1280, the tool object decorated. */
static int startTool(modelerScriptDef *script, const std::string &name) {
  // There is one script tool at a time: the running one gets its zkmClose and loses its panel
  // before the new script's zkmInit runs.
  if (edit3d.scriptTool) paramsScriptFree();
  if (script->initEntry) {
    if (!modelerScriptRunBounded(script, script->initEntry)) return 0;
    // Marks that zkmInit finished, which closeTool requires before it runs zkmClose.
    script->initDone = 1;
  }
  edit3d.scriptTool = script;
  edit3d.action = actionScriptModifier;
  modelerChangeAction();
  // Resource 1 gives the icon and resource 2 the help text, with the file name as the fallback;
  // resource 0 is the panel title in paramsScriptInit.
  resourceDef *icon = scriptGetResource(script, 1);
  resourceDef *help = scriptGetResource(script, 2);
  if (modelerScriptCmdHooks.decorateTool)
    modelerScriptCmdHooks.decorateTool(icon ? icon->raster : NULL, script->kind,
                                       help && help->text ? help->text : name.c_str());
  return 1;
}

int modelerScriptMenuCallback(grObjDef *menu) {
  popupMenuDef *popup = (popupMenuDef *)menu;
  if (!popup || popup->current < 0 || popup->current >= menuItemCount(popup->nbItems)) return 1;
  modelerScriptDef *script = (modelerScriptDef *)popup->items[popup->current].data;
  // The menu item carries a bare pointer, so it is looked up in the script list before its fields
  // are read.
  if (!script || !modelerScriptIsListed(script)) return 1;
  std::string name = fileStem(script->path);
  if (script->kind == ZKM_SCRIPT_EXPORT) {
    scriptExecute(script);
  } else if (script->kind == ZKM_SCRIPT_OBJECT_CREATE) {
    std::string label = "script Create Object " + name;
    addModelerLogFile(label.c_str());
    // The count before the run tells whether zkmInit created objects; if the list did not grow, no
    // undo step is pushed.
    int before = nbElem(edit3d.objects);
    if (!startTool(script, name)) return 1;
    /* the step that takes the created objects away again: pushed once
       they exist and are the selection */
    if (nbElem(edit3d.objects) > before) {
      edit3dAddUndo(UNDO_ADDED, label.c_str(), 0);
      modelerUpdate();
    }
  } else if (script->kind == ZKM_SCRIPT_MODIFIER) {
    // A modifier needs a selected object; without one nothing is logged, no undo step is pushed
    // and the script does not start.
    selected3dDef *first = edit3d.selection ? (selected3dDef *)edit3d.selection->element : NULL;
    if (!first || !first->obj) return 1;
    std::string label = "script modifier " + name;
    addModelerLogFile(label.c_str());
    // Pushed before the script starts, so that the step can keep the state from before the change;
    // the create branch pushes its step afterwards instead.
    edit3dAddUndo(UNDO_CHANGED, label.c_str(), 0);
    csg3dChangeId(128, 0, first->obj);
    startTool(script, name);
  }
  return 1;
}

static int endTool(int refresh) {
  // Must come before scriptTool is cleared, because it finds the script whose zkmClose is to run
  // through that field.
  paramsScriptFree();
  edit3d.scriptTool = NULL;
  edit3d.action = 0;
  modelerChangeAction();
  if (refresh) modelerUpdate();
  return 1;
}

int scriptToolFinishCallback(grObjDef *) { return endTool(1); }
int scriptToolCancelCallback(grObjDef *) { return endTool(0); }

// The number of rows is repeated as 4 in script3dInitTools; both must change together.
static toolFuncDef script3dFunc[4] = {
    {NULL, NULL, emptyCallback, "Select", "scriptSelect"},
    {NULL, NULL, emptyCallback, NULL, NULL},
    {NULL, NULL, scriptToolFinishCallback, "Finish the script", "scriptOk"},
    {NULL, NULL, scriptToolCancelCallback, "Cancel the script", "scriptCancel"},
};

int script3dInitTools(void) {
  modelerInitTools(4, script3dFunc);
  return modelerRegisterToolTable(toolsScript3d, script3dFunc, 4);
}

/* --- the parameter panel --- */

paramsPanelDef paramsScript;
listDef *paramsScriptEntries = NULL;
// The script the widgets were built from. paramsScriptUpdate compares it with the active tool, so
// values from one script's panel are not written into another's parameters.
static modelerScriptDef *panelScript;
static char panelTitle[128];

// Makes one copy of the text and cuts it in place, the options pointing into it: "a" and "b" on
// two lines give two pointers and a closing null. A null or empty text gives one empty option.
char **paramsScriptSplitOptions(const char *text) {
  char *copy = gStrdup(text ? text : "");
  int lines = 1;
  for (const char *c = copy; *c; c++) lines += *c == '\n';
  /* A script's text of more lines than one block of pointers can hold is
     one option, unsplit. */
  char **options = (char **)gTryMallocArray((long long)lines + 1, sizeof(char *));
  if (!options) {
    options = (char **)gMallocArray(2, sizeof(char *));
    options[0] = copy;
    options[1] = NULL;
    return options;
  }
  int n = 0;
  options[n++] = copy;
  for (char *c = copy; *c; c++)
    if (*c == '\n') {
      *c = 0;
      options[n++] = c + 1;
    }
  options[n] = NULL;
  return options;
}

void paramsScriptFreeOptions(char **options) {
  if (!options) return;
  // The first option is the start of the shared copy, so this releases the text of all the
  // options; freeing the others would be wrong.
  gFree(options[0]);
  gFree(options);
}

static int optionCount(char **options) {
  int n = 0;
  while (options && options[n]) n++;
  return n;
}

static int panelCallback(grObjDef *) {
  // Writes the widgets' values into the script and runs its main entry before the redraws are
  // asked for, so they show the new result.
  paramsScriptUpdate();
  if (params) params->redraw = 1;
  modelerRedraw();
  return 1;
}

// The size is that of the whole widget type, not of grObjDef; zeroing it leaves unset callbacks
// and texts null. The caller owns the block, and freeEntry releases it.
static grObjDef *newWidget(size_t size, int type) {
  grObjDef *o = (grObjDef *)gMalloc((int)size);
  memset((void *)o, 0, size);
  o->type = type;
  o->owner = params ? params->owner : NULL;
  o->resize = 2;
  o->width = 110;
  o->height = 16;
  return o;
}

// An index out of range falls back to the first choice; with a count of 0 the result is also 0.
static int clampIndex(int32_t value, int count) { return value < 0 || value >= count ? 0 : value; }

/* The widgets of one parameter from its words. */
static void buildEntry(paramsScriptEntryDef *e, const zkmParamDef *p) {
  scriptMachineDef *m = e->script->machine;
  // A type outside the range handled below gets no widget and takes no cell, but its entry stays
  // in the list.
  if (e->type >= ZKM_PARAM_T_COLOR || e->type < 0) return;
  if (e->type == ZKM_PARAM_T_BOOL) {
    // The radio button shows the name itself, so a boolean has no prompt and takes one cell where
    // the other types take two.
    radioDef *r = (radioDef *)newWidget(sizeof(radioDef), grRadio);
    r->text = e->name;
    r->checked = p->boolValue != 0;
    r->callback = panelCallback;
    e->input = r;
    return;
  }
  promptDef *prompt = (promptDef *)newWidget(sizeof(promptDef), grPrompt);
  prompt->text = e->name;
  stringSize(e->name, &prompt->width, &prompt->height);
  e->prompt = prompt;
  switch (e->type) {
    case ZKM_PARAM_T_INT: {
      intInputDef *in = (intInputDef *)newWidget(sizeof(intInputDef), grIntInput);
      in->value = p->intValue;
      snprintf(in->text, sizeof in->text, "%d", in->value);
      in->reformat = 1;
      in->editable = 1;
      in->callback = panelCallback;
      e->input = in;
      break;
    }
    case ZKM_PARAM_T_FLOAT: {
      ffvalInputDef *in = (ffvalInputDef *)newWidget(sizeof(ffvalInputDef), grFfvalInput);
      in->value = p->floatValue;
      in->step = 0.1f;
      in->reformat = 1;
      in->editable = 1;
      in->callback = panelCallback;
      e->input = in;
      break;
    }
    case ZKM_PARAM_T_STRING: {
      inputDef *in = (inputDef *)newWidget(sizeof(inputDef), grInput);
      // The parameter holds a string handle, not the characters, so the text is fetched from the
      // script's machine; a missing one shows as empty.
      const char *text = zksStrText(m, p->stringValue);
      strCopyBounded(in->text, text ? text : "", sizeof in->text);
      in->editable = 1;
      in->enterCallback = panelCallback;
      e->input = in;
      break;
    }
    case ZKM_PARAM_T_CHOICE: {
      optionDef *o = (optionDef *)newWidget(sizeof(optionDef), grOption);
      int count = optionCount(e->options);
      if (count > OPTION_MAX_CHOICES) count = OPTION_MAX_CHOICES;
      // The choices point into the entry's options, which must live as long as the widget; choices
      // beyond OPTION_MAX_CHOICES are left out.
      for (int i = 0; i < count; i++) o->choices[i] = e->options[i];
      o->nbChoices = count;
      o->selected = clampIndex(p->selectedValue, count);
      o->height = 16 * count;
      o->callback = panelCallback;
      e->input = o;
      break;
    }
    case ZKM_PARAM_T_COMBO: {
      comboDef *c = (comboDef *)newWidget(sizeof(comboDef), grCombo);
      // The combo uses the options array itself, closing null included, without a copy.
      c->items = (const char **)e->options;
      c->current = clampIndex(p->selectedValue, optionCount(e->options));
      c->callback = panelCallback;
      e->input = c;
      break;
    }
    default: break;
  }
}

static void freeEntry(void *element) {
  paramsScriptEntryDef *e = (paramsScriptEntryDef *)element;
  paramsScriptFreeOptions(e->options);
  // The name field is the same pointer as nameCopy, and the prompt and radio button only borrow
  // it, so it is freed once, here.
  if (e->nameCopy) gFree(e->nameCopy);
  if (e->prompt) gFree(e->prompt);
  if (e->input) gFree(e->input);
  gFree(e);
}

/* Releases the panel's entries and widgets; the built flag is cleared. */
static void releasePanel(void) {
  freeListAndElems(&paramsScriptEntries, freeEntry);
  // This array only points at the widgets, which were freed with their entries just before.
  if (paramsScript.children) gFree(paramsScript.children);
  paramsScript.children = NULL;
  paramsScript.grid.cells = NULL;
  dropDownButtonRemoveAll(&paramsScript.drop);
  paramsScript.built = 0;
  panelScript = NULL;
}

paramsPanelDef *paramsScriptInit(modelerScriptDef *script) {
  int count = modeler3dScriptNumParams(script);
  if (count <= 0) return NULL;
  /* a panel built for another (or a since reloaded) script is not this one's */
  if (paramsScript.built && panelScript != script) releasePanel();
  // A panel already built for this script is reused, so its widgets keep what the user typed.
  if (paramsScript.built) return &paramsScript;
  resourceDef *title = scriptGetResource(script, 0);
  strCopyBounded(panelTitle, title && title->text ? title->text : "Script", sizeof panelTitle);
  /* a prompt and a field for every parameter at the most */
  paramsPanelFrame(&paramsScript, panelTitle, 1, 2 * count);
  const char *base = (const char *)modeler3dScriptAdrParams(script);
  int cells = 0;
  for (int i = 0; i < count; i++) {
    // Each record is copied out of the script's memory, so building the widgets works on a local
    // value and changes nothing in the script.
    zkmParamDef p;
    memcpy(&p, base + i * sizeof p, sizeof p);
    paramsScriptEntryDef *e = (paramsScriptEntryDef *)gMalloc(sizeof *e);
    memset(e, 0, sizeof *e);
    e->script = script;
    e->type = p.type;
    e->index = i;
    const char *name = zksStrText(script->machine, p.name);
    e->nameCopy = gStrdup(name ? name : "Undefined");
    e->name = e->nameCopy;
    if (e->type == ZKM_PARAM_T_CHOICE || e->type == ZKM_PARAM_T_COMBO)
      e->options = paramsScriptSplitOptions(zksStrText(script->machine, p.selectOptions));
    buildEntry(e, &p);
    if (e->prompt) paramsScript.children[cells++] = e->prompt;
    if (e->input) paramsScript.children[cells++] = e->input;
    addElemAtEnd(&paramsScriptEntries, e);
  }
  paramsScript.children[cells] = NULL;
  // The frame was made for two rows per parameter; this cuts it to the cells in use before the
  // sizes are computed. Three parameters, one of them boolean, give 5 rows and not 6.
  paramsScript.grid.nbRows = cells;
  gridContainerComputeSize(&paramsScript.grid);
  dropDownButtonComputeSize(&paramsScript.drop);
  paramsScript.built = 1;
  panelScript = script;
  return &paramsScript;
}

void paramsScriptUpdate(void) {
  modelerScriptDef *script = edit3d.scriptTool;
  // Nothing is written or run unless the panel belongs to the active tool.
  if (!script || script != panelScript) return;
  // Address and count are asked for again at each update, not kept from the building of the panel;
  // entries beyond the present count are skipped.
  char *base = (char *)modeler3dScriptAdrParams(script);
  int count = modeler3dScriptNumParams(script);
  for (listDef *node = paramsScriptEntries; base && node; node = node->next) {
    paramsScriptEntryDef *e = (paramsScriptEntryDef *)node->element;
    if (e->index >= count || !e->input) continue;
    char *record = base + e->index * sizeof(zkmParamDef);
    zkmParamDef p;
    // The record is copied, one value changed and the whole written back, so its name, type and
    // options stay as the script set them. A string is different: its text changes inside the
    // machine and the record keeps its handle.
    memcpy(&p, record, sizeof p);
    switch (e->type) {
      case ZKM_PARAM_T_BOOL: p.boolValue = ((radioDef *)e->input)->checked ? 1 : 0; break;
      case ZKM_PARAM_T_INT: p.intValue = ((intInputDef *)e->input)->value; break;
      case ZKM_PARAM_T_FLOAT: p.floatValue = ((ffvalInputDef *)e->input)->value; break;
      case ZKM_PARAM_T_STRING: zksStrUpdateFromStr(script->machine, p.stringValue, ((inputDef *)e->input)->text); break;
      case ZKM_PARAM_T_CHOICE: p.selectedValue = ((optionDef *)e->input)->selected; break;
      case ZKM_PARAM_T_COMBO: p.selectedValue = ((comboDef *)e->input)->current; break;
      default: break;
    }
    memcpy(record, &p, sizeof p);
  }
  // Runs once after all the records are written, so the script sees a consistent set of
  // parameters.
  modelerScriptRun(script, script->mainEntry);
}

/* zkmClose of a tool script whose zkmInit ran. */
static void closeTool(modelerScriptDef *script) {
  if (!script || !script->closeEntry || !script->initDone) return;
  modelerScriptRunBounded(script, script->closeEntry);
  // A script with a zkmInit counts as not started from here on, so a second call does not run
  // zkmClose twice; a script without one keeps its flag.
  script->initDone = script->initEntry == 0;
}

void paramsScriptFree(void) {
  // The script is closed while its panel still exists. scriptTool itself is left set, so callers
  // give it a new value or clear it afterwards.
  closeTool(edit3d.scriptTool);
  releasePanel();
}

void paramsScriptReplaced(modelerScriptDef *fresh, modelerScriptDef *old) {
  // Only the replacement of the running tool matters here. The old script must still be alive,
  // since its zkmClose runs below, and fresh must not be null.
  if (!old || edit3d.scriptTool != old) return;
  paramsScriptFree();
  if (fresh->kind != ZKM_SCRIPT_OBJECT_CREATE && fresh->kind != ZKM_SCRIPT_MODIFIER) {
    /* it is no tool script any more: the tool ends */
    edit3d.scriptTool = NULL;
    edit3d.action = 0;
    modelerChangeAction();
    return;
  }
  edit3d.scriptTool = fresh;
  // If zkmInit is stopped, initDone is not set here, though the fresh script stays the active
  // tool.
  if (fresh->initEntry && modelerScriptRunBounded(fresh, fresh->initEntry)) fresh->initDone = 1;
  // The old panel was released above, so the parameters have to be laid out again for the fresh
  // script.
  paramsRebuild();
}
