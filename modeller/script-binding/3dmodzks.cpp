/* The modeller's registered scripts: compiling and checking script files, their resource files, the global list,
 * reloading, lookup and the "moscript" identity chunk. */
#include "3dmodzks.h"

#include <dirent.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "3dmodcmd.h"
#include "edit3d.h"
#include "wholefile.h"
#include "zkmem.h"
#include "zkmbind.h"
#include "zkslib.h"
#include "zksgrobj.h"
#include "zkslib.h"

// Turns each script file into a checked record and keeps the records in one linked list.
// registerScriptFile compiles the file into its own machine, attaches the resource file and has
// checkEntries look up the entry points; the type entry runs first, because its answer decides
// which main entry is demanded. Listing is a separate step, and a reload builds the new record
// completely before it takes the old one's node. The chunk functions at the end store identifier,
// author and version, from which getModelerScriptById finds a listed script by the first two.
listDef *modelerScriptList = NULL;
// 1 << 28 is 268,435,456 instructions for each bounded run.
int64_t modelerScriptInitBudget = 1LL << 28;
modelerScriptHooksDef modelerScriptHooks;

// Starts at 1 so that 0 can mean "not listed"; modelerScriptBySerial finds nothing for 0.
static uint32_t nextSerial = 1;

static const char *const notLoaded = "The script won't be loaded.";

/* Every script machine gets the script GUI library, then the modeller's. */
static void registerModelerLibs(scriptMachineDef *m) {
  zkscriptSetZkguiLib(m);
  zkscriptSetTrelliantLib(m);
}

// The result points into the path itself, not into a copy; loadResources relies on this when it
// subtracts the two pointers.
static const char *baseName(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

static void warn(const char *title, const std::string &text) { modelerWarning(title, text.c_str(), "Ok", NULL, NULL); }

// The format must take exactly two strings. The first snprintf only measures; the second writes
// the text, its closing zero landing on the string's own terminator. A failed measurement gives an
// empty text.
static std::string format2(const char *fmt, const char *a, const char *b) {
  int n = snprintf(NULL, 0, fmt, a, b);
  std::string out((size_t)(n > 0 ? n : 0), '\0');
  snprintf(&out[0], out.size() + 1, fmt, a, b);
  return out;
}

// The kinds whose zkmInit runs at load and whose zkmClose runs at release. For the other kinds
// registerScriptFile leaves an existing zkmInit unrun and initDone at 0.
static int loadTimeKind(int32_t kind) {
  return kind == ZKM_SCRIPT_EXPORT || kind == ZKM_SCRIPT_IMPORT || kind == ZKM_SCRIPT_MATERIAL;
}

/* A run at load or release: bounded by the load budget, the machine's own
   budget restored afterwards. */
int modelerScriptRunBounded(modelerScriptDef *script, int32_t entry) {
  zkScriptSetBudget(script->machine, modelerScriptInitBudget);
  int ok = zkScriptRunFunc(script->machine, entry);
  // Done before returning whether or not the run was stopped, so that the small load budget does
  // not stay in force for later runs.
  zkScriptSetBudget(script->machine, RM_DEFAULT_BUDGET);
  return ok;
}

int modelerScriptRun(modelerScriptDef *script, int32_t entry) {
  // Entry 0 means the script lacks that function, so callers may pass an entry word without
  // testing it.
  if (!script || !script->machine || !entry) return 0;
  return zkScriptRunFunc(script->machine, entry);
}

/* --- checking the entry points --- */

typedef struct {
  const char *name;
  int required;
  int material; /* 1: material scripts only, 0: the others only, -1: all */
  int nbParams;
  const char *returnType;
  const char *param0, *param1;
  // Null in the rows that are not required: checkEntries reads it only when a required function is
  // missing.
  const char *absentFormat;
  const char *formFormat;
  const char *formText;
  size_t field; /* offset of the entry word in the record */
} entryCheckDef;

// Offsets let one loop fill different entry words. zkmGenerateTexture and zkmMain share mainEntry
// without overwriting each other, since their material values let only one of the two rows through
// for a given script.
#define ENTRY_FIELD(f) offsetof(modelerScriptDef, f)

/* Checked in this order; the type entry (first) runs before the others. */
static const entryCheckDef entryChecks[] = {
    {"zkmGetScriptType", 1, -1, 0, "zkmScriptType", NULL, NULL,
     "The script %s does not contain a zkmGetScriptType function.\n%s",
     "The script %s function zkmGetScriptType must be defined by:\n%s", "\"zkmGetScriptType zkmGetScriptType(void);\".",
     ENTRY_FIELD(typeEntry)},
    {"zkmGetScriptIconRc", 0, -1, 0, "string", NULL, NULL, NULL,
     "The script %s function zkmGetScriptIconRc must be defined by:\n%s", "\"string zkmGetScriptIconRc(void);\".",
     ENTRY_FIELD(iconEntry)},
    {"zkmGetScriptStringRc", 0, -1, 0, "string", NULL, NULL, NULL,
     "The script %s function zkmGetScriptStringRc must be defined by:\n%s", "\"string zkmGetScriptStringRc(void);\".",
     ENTRY_FIELD(stringEntry)},
    {"zkmGetScriptHelpRc", 0, -1, 0, "string", NULL, NULL, NULL,
     "The script %s function zkmGetScriptHelpRc must be defined by:\n%s", "\"string zkmGetScriptHelpRc(void);\".",
     ENTRY_FIELD(helpEntry)},
    {"zkmInit", 0, -1, 0, "void", NULL, NULL, NULL, "The script %s function zkmInit must be defined by:\n%s",
     "\"void zkmInit(void);\".", ENTRY_FIELD(initEntry)},
    {"zkmGenerateTexture", 1, 1, 2, "void", "point3d", "vector3d",
     "The script %s do not contain a zkmGenerateTexture function.\n%s",
     "In the script %s, the function zkmGenerateTexture must be defined by:\n%s",
     "\"void zkmGenerateTexture(point3d pos, vector3d normal);\".", ENTRY_FIELD(mainEntry)},
    {"zkmMain", 1, 0, 0, "void", NULL, NULL, "The script %s do not contain a zkmMain function.\n%s",
     "The script %s function zkmMain must be defined by:\n%s", "\"void zkmMain(void);\".", ENTRY_FIELD(mainEntry)},
    {"zkmClose", 0, -1, 0, "void", NULL, NULL, NULL, "The script %s function zkmClose must be defined by:\n%s",
     "\"void zkmClose(void);\".", ENTRY_FIELD(closeEntry)},
};

#undef ENTRY_FIELD

// Expects a function that exists. The number of parameters is compared first, so the type
// questions below concern only parameters the function really has.
static int formIsRight(scriptMachineDef *m, const entryCheckDef *c) {
  if (zkScriptGetFuncNumParams(m, c->name) != c->nbParams) return 0;
  if (strcmp(zkScriptGetFuncReturnType(m, c->name), c->returnType)) return 0;
  if (c->param0 && strcmp(zkScriptGetFuncParamType(m, c->name, 0), c->param0)) return 0;
  if (c->param1 && strcmp(zkScriptGetFuncParamType(m, c->name, 1), c->param1)) return 0;
  return 1;
}

/* The text of a global of type string, or null. */
static const char *globalText(scriptMachineDef *m, int n) {
  // A string global's word is a number that zksStrText resolves inside the machine, so a word of
  // another type must not get that far.
  if (strcmp(zkScriptGetGlobalVariableType(m, n), "string")) return NULL;
  int32_t *word = zkScriptGetGlobalVariableAdr(m, n);
  return word ? zksStrText(m, (uint32_t)*word) : NULL;
}

// Name and type must both match: a global of the right name but another type counts as absent.
static int globalIs(scriptMachineDef *m, int n, const char *name, const char *type) {
  const char *gName = zkScriptGetGlobalVariableName(m, n);
  const char *gType = zkScriptGetGlobalVariableType(m, n);
  return gName && gType && !strcmp(gName, name) && !strcmp(gType, type);
}

/* The first global of that name and type, or -1. */
static int findGlobal(scriptMachineDef *m, const char *name, const char *type) {
  int count = zkScriptNumGlobalVariables(m);
  for (int n = 0; n < count; n++)
    if (globalIs(m, n, name, type)) return n;
  return -1;
}

/* The identity globals, as zkmGetScriptType left them. */
static void scanIdentity(modelerScriptDef *script) {
  scriptMachineDef *m = script->machine;
  int n = findGlobal(m, "zkmScriptIdentifier", "string");
  const char *text = n >= 0 ? globalText(m, n) : NULL;
  // Copied because the record frees this text with gFree, separately from the machine it came
  // from.
  if (text) script->identifier = gStrdup(text);
  n = findGlobal(m, "zkmScriptAuthor", "string");
  text = n >= 0 ? globalText(m, n) : NULL;
  if (text) script->author = gStrdup(text);
  n = findGlobal(m, "zkmScriptVersion", "float");
  // The word holds the bits of a float; copying the bytes avoids an integer conversion. Without
  // such a global the version stays 0 from the cleared record.
  if (n >= 0) memcpy(&script->version, zkScriptGetGlobalVariableAdr(m, n), 4);
}

// Gives the address, not the value, so that what the script later writes to the global is seen
// through it. The address is good only as long as the machine exists.
static int32_t *globalWord(scriptMachineDef *m, const char *name, const char *type) {
  int n = findGlobal(m, name, type);
  return n >= 0 ? zkScriptGetGlobalVariableAdr(m, n) : NULL;
}

/* The material globals; the two flags are read now, before zkmInit. */
static void scanMaterial(modelerScriptDef *script) {
  scriptMachineDef *m = script->machine;
  script->diffuseColor = globalWord(m, "zkmDiffuseColor", "rgbColor");
  script->glossIntensity = globalWord(m, "zkmGlossIntensity", "float");
  script->bumpHeight = globalWord(m, "zkmBumpMapHeight", "float");
  const int32_t *gloss = globalWord(m, "zkmGenerateGloss", "bool");
  const int32_t *bump = globalWord(m, "zkmGenerateBumpMap", "bool");
  // Only a flag that is present and false drops the word. A script with zkmGlossIntensity and no
  // zkmGenerateGloss keeps its gloss; with zkmGenerateGloss false, glossIntensity becomes null.
  if (gloss && !*gloss) script->glossIntensity = NULL;
  if (bump && !*bump) script->bumpHeight = NULL;
}

/* The check table in order; 0 after the refusal's warning box. */
static int checkEntries(modelerScriptDef *script) {
  scriptMachineDef *m = script->machine;
  const char *file = baseName(script->path);
  for (const entryCheckDef &c : entryChecks) {
    // With kind 8 the zkmMain row (material 0) is skipped and zkmGenerateTexture is demanded; with
    // kind 3 it is the reverse. The first row has -1 and passes before the kind is known.
    if (c.material >= 0 && (c.material == 1) != (script->kind == ZKM_SCRIPT_MATERIAL)) continue;
    int32_t adr = zkScriptGetFuncAdr(m, c.name);
    // Stored before the form is checked, so a refused record can hold the address of a wrongly
    // declared function. A nonzero entry alone therefore does not show that it may be run.
    memcpy((char *)script + c.field, &adr, sizeof adr);
    if (!adr) {
      if (!c.required) continue;
      warn("Trelliant Script", format2(c.absentFormat, file, notLoaded));
      return 0;
    }
    if (!formIsRight(m, &c)) {
      warn("Trelliant Script", format2(c.formFormat, file, c.formText));
      return 0;
    }
    // Recognises the type row by its field. It must run here, inside the loop, because the kind it
    // returns steers the filter for the rows that follow.
    if (c.field == offsetof(modelerScriptDef, typeEntry)) {
      if (!modelerScriptRunBounded(script, adr)) {
        warn("Trelliant Script", format2("The script %s function zkmGetScriptType was stopped.\n%s", file, notLoaded));
        return 0;
      }
      // The function's return value, read straight after its run, before another run can replace
      // it.
      script->kind = zkScriptGetIntParam(m);
      scanIdentity(script);
    }
  }
  if (script->kind == ZKM_SCRIPT_MATERIAL) scanMaterial(script);
  return 1;
}

/* --- loading and releasing --- */

static void reportCompileErrors(scriptMachineDef *m, const char *path) {
  std::string text = std::string("The script ") + baseName(path) + " has the following Errors/Warnings:\n";
  while (const char *message = zkScriptGetNextError(m)) {
    text += "- ";
    text += message;
    text += "\n";
  }
  text += notLoaded;
  text += "\n";
  warn("Trelliant Script Error", text);
}

/* The resource file: the path with its last suffix (of the file name)
   replaced by ".rc". */
static void loadResources(modelerScriptDef *script) {
  std::string rc = script->path;
  const char *name = baseName(script->path);
  const char *dot = strrchr(name, '.');
  // Searching only the file name keeps dots in folder names out of it: "a.b/tool.v2.zks" gives
  // "a.b/tool.v2.rc", and "a.b/tool" gives "a.b/tool.rc".
  if (dot) rc.resize((size_t)(dot - script->path));
  rc += ".rc";
  /* Only a regular file: a FIFO of that name would hold the start-up. */
  FILE *probe = openRegularFile(rc.c_str(), NULL);
  // A missing resource file is no error: resources stays null and scriptGetResource then returns
  // null.
  if (!probe) return;
  fclose(probe);
  script->resources = loadResourceTableFile(rc.c_str(), 512);
}

modelerScriptDef *registerScriptFile(const char *path) {
  if (!path || !*path) return NULL;
  modelerScriptDef *script = (modelerScriptDef *)gMalloc(sizeof *script);
  // Null pointers and zero entries mean "none" throughout, which lets freeModelerScript release a
  // record that is only partly filled.
  memset(script, 0, sizeof *script);
  script->machine = zkScriptNewMachine(1);
  if (!script->machine) {
    gFree(script);
    return NULL;
  }
  if (zksCompile(path, script->machine, registerModelerLibs) != 1) {
    // The messages are read out of the machine, so this has to come before it is freed.
    reportCompileErrors(script->machine, path);
    zkScriptFreeMachine(script->machine);
    gFree(script);
    return NULL;
  }
  // Needed before the next two calls, which take the resource file's name and the name shown in
  // warnings from it.
  script->path = gStrdup(path);
  loadResources(script);
  if (!checkEntries(script)) {
    freeModelerScript(script);
    return NULL;
  }
  // Three cases: without zkmInit the record is ready at once; the load-time kinds run it now; for
  // the other kinds initDone stays 0.
  if (!script->initEntry)
    script->initDone = 1;
  else if (loadTimeKind(script->kind)) {
    if (!modelerScriptRunBounded(script, script->initEntry)) {
      warn("Trelliant Script", format2("The script %s function zkmInit was stopped.\n%s", baseName(path), notLoaded));
      // initDone is still 0 here, so the release does not run zkmClose after a stopped zkmInit.
      freeModelerScript(script);
      return NULL;
    }
    script->initDone = 1;
  }
  return script;
}

// Does not unlink the record: a listed one must be taken out of its node first, as
// modelerScriptReload does, or the list keeps a dangling pointer.
void freeModelerScript(modelerScriptDef *script) {
  if (!script) return;
  /* Not for a script refused at load (its zkmClose may have the wrong form
     and would read arguments it was never given), nor for one whose zkmInit
     was stopped: initDone is set only once every check passed. */
  if (script->closeEntry && script->initDone && loadTimeKind(script->kind))
    modelerScriptRunBounded(script, script->closeEntry);
  if (script->path) gFree(script->path);
  // Comes after zkmClose, which runs in this machine. The three material words point into its
  // memory and become invalid here.
  zkScriptFreeMachine(script->machine);
  if (script->resources) freeResourceTable(script->resources);
  if (script->identifier) gFree(script->identifier);
  if (script->author) gFree(script->author);
  gFree(script);
}

void modelerScriptListAdd(modelerScriptDef *script) {
  if (!script) return;
  script->serial = nextSerial++;
  addElem(&modelerScriptList, script);
}

static void freeScriptElem(void *script) { freeModelerScript((modelerScriptDef *)script); }

// nextSerial is not set back, so a number held from before does not match a script registered
// afterwards.
void unregisterAllScripts(void) { freeListAndElems(&modelerScriptList, freeScriptElem); }

static void stateText(const char *text) {
  if (modelerScriptHooks.stateText) modelerScriptHooks.stateText(text);
}

void registerScripts(const char *folder) {
  if (!folder) return;
  std::vector<std::string> names;
  if (DIR *dir = opendir(folder)) {
    while (struct dirent *entry = readdir(dir)) {
      const char *dot = strrchr(entry->d_name, '.');
      // Only the last suffix counts, and case matters: "a.zks.bak" and "a.ZKS" are both passed
      // over.
      if (dot && !strcmp(dot, ".zks")) names.push_back(entry->d_name);
    }
    closedir(dir);
  }
  // readdir promises no order; sorting makes the serials and list order repeatable. From an empty
  // list, "a.zks" and "b.zks" get serials 1 and 2, with b in front.
  std::sort(names.begin(), names.end());
  if (edit3d.devMode) zkScriptKeepDoc(1);
  for (const std::string &name : names) {
    std::string path = std::string(folder) + "/" + name;
    stateText(("Loading script: " + name).c_str());
    modelerScriptDef *script = registerScriptFile(path.c_str());
    // A refused file has already shown its warning; the remaining files are still loaded.
    if (!script) continue;
    modelerScriptListAdd(script);
    // Switches the setting off after the first script that loads, so in devMode it covers that
    // script and any refused before it. The call after the loop covers the case where none loads.
    zkScriptKeepDoc(0);
  }
  zkScriptKeepDoc(0);
  char text[64];
  // Counts the whole list, not just this folder: 3 scripts listed before and 2 added now show "5
  // scripts loaded".
  snprintf(text, sizeof text, "%d scripts loaded", modelerScriptNum());
  stateText(text);
}

/* --- queries --- */

resourceDef *scriptGetResource(modelerScriptDef *script, int which) {
  if (!script || !script->resources) return NULL;
  int32_t entry = which == 0   ? script->stringEntry
                  : which == 1 ? script->iconEntry
                  : which == 2 ? script->helpEntry
                               : 0;
  // Any other value of which ends here with entry 0. The script function runs anew on each call,
  // and the text it returns is the name looked up in the table.
  if (!entry || !modelerScriptRunBounded(script, entry)) return NULL;
  const char *name = zksStrText(script->machine, zkScriptGetExternParam(script->machine));
  return name ? resourceTableGetElem(script->resources, name) : NULL;
}

modelerScriptDef *getModelerScriptById(const modelerScriptDef *ref) {
  if (!ref || !ref->identifier || !ref->author) return NULL;
  for (listDef *node = modelerScriptList; node; node = node->next) {
    modelerScriptDef *s = (modelerScriptDef *)node->element;
    if (s->identifier && s->author && !strcmp(s->identifier, ref->identifier) && !strcmp(s->author, ref->author))
      return s;
  }
  return NULL;
}

modelerScriptDef *modelerScriptBySerial(uint32_t serial) {
  for (listDef *node = modelerScriptList; serial && node; node = node->next)
    if (((modelerScriptDef *)node->element)->serial == serial) return (modelerScriptDef *)node->element;
  return NULL;
}

int modelerScriptIsListed(const modelerScriptDef *script) {
  // Compares addresses without reading the record asked about, so even a pointer to a released
  // record can be tested.
  for (listDef *node = modelerScriptList; script && node; node = node->next)
    if (node->element == script) return 1;
  return 0;
}

void scriptExecute(modelerScriptDef *script) {
  if (script) modelerScriptRun(script, script->mainEntry);
}

int modelerScriptNum(void) { return nbElem(modelerScriptList); }

modelerScriptDef *modelerScriptNthScript(int n) {
  return n < 0 ? NULL : (modelerScriptDef *)getNthElem(&modelerScriptList, n);
}

modelerScriptDef *modelerScriptReload(modelerScriptDef *script) {
  if (!script) return NULL;
  listDef *node = modelerScriptList;
  while (node && node->element != script) node = node->next;
  if (!node) return NULL;
  // The old record stays listed and intact during this, so a file that no longer compiles changes
  // nothing.
  modelerScriptDef *fresh = registerScriptFile(script->path);
  if (!fresh) return NULL;
  fresh->serial = script->serial;
  node->element = fresh;
  // The references move while both records still exist; freeing the old one first would leave
  // their holders with dangling pointers.
  paramsScriptReplaced(fresh, script);
  if (modelerScriptHooks.replaceScript) modelerScriptHooks.replaceScript(fresh, script);
  // For the load-time kinds the old script's zkmClose runs here, after the new script's zkmInit.
  freeModelerScript(script);
  return fresh;
}

/* --- the "moscript" chunk --- */

static int textLength(const char *text) { return text ? (int)strlen(text) + 1 : 1; }

int modelerSciptChunkSize(const modelerScriptDef *script) {
  // The payload without the "moscript" header itself. For identifier "abc" and author "me" it is 4
  // + 3 + 4 = 11 bytes plus three child headers, and it must match what writeModelerScriptChunk
  // writes.
  return textLength(script->identifier) + CHUNK_HEADER + textLength(script->author) + CHUNK_HEADER + 4 + CHUNK_HEADER;
}

static int writeText(FILE *file, const char *tag, const char *text) {
  int length = textLength(text);
  return writeChunkHeader(file, tag, length) && fwrite(text ? text : "", 1, (size_t)length, file) == (size_t)length;
}

int writeModelerScriptChunk(FILE *file, const modelerScriptDef *script) {
  // The first failed write ends the chain, leaving an incomplete chunk in the file.
  return writeChunkHeader(file, "moscript", modelerSciptChunkSize(script)) &&
         writeText(file, "scriptid", script->identifier) && writeText(file, "scriauth", script->author) &&
         writeChunkHeader(file, "scriver ", 4) && writeBigFloat(file, script->version);
}

/* A text child: its bytes up to the first zero (readStringChunk terminates). */
static int readText(FILE *file, const chunkDef *child, char **target) {
  char *text = NULL;
  if (!readStringChunk(file, child, &text)) return 0;
  // The earlier text goes only once the new one has been read, so a failed read leaves the
  // target's text in place.
  if (*target) gFree(*target);
  *target = text;
  return 1;
}

int readModelerScriptChunk(FILE *file, const chunkDef *header, modelerScriptDef *target) {
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length);
  // Children may come in any order and unknown ones are passed over; when one is repeated, the
  // last one read wins.
  while (ok && chunkWalkNext(&walk, &ok)) {
    if (chunkIs(&walk.child, "scriptid"))
      ok = readText(file, &walk.child, &target->identifier);
    else if (chunkIs(&walk.child, "scriauth"))
      ok = readText(file, &walk.child, &target->author);
    else if (chunkIs(&walk.child, "scriver "))
      ok = readFloatChunk(file, &walk.child, &target->version);
  }
  return ok;
}

void modelerScriptClearIdentity(modelerScriptDef *ref) {
  if (ref->identifier) gFree(ref->identifier);
  if (ref->author) gFree(ref->author);
  // Cleared so that a second call, or reading another chunk into the same record, does not free
  // the texts twice. The version is left as it was.
  ref->identifier = ref->author = NULL;
}
