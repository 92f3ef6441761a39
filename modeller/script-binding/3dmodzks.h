/* The modeller's registered scripts: loading and checking script files, their resource files, the global list,
   reloading, lookup by identity or by registration number, and the "moscript" identity chunk.

   Ownership: a record owns its path, machine, identity texts and resource
   table; modelerScriptList owns its records (freed by unregisterAllScripts).
   Failures are reported in the modeller's warning box (edit3d hooks) and
   give null; nothing here aborts. Everything runs on the logic thread. */
#ifndef MODZKS_H
#define MODZKS_H

#include <stdint.h>
#include <stdio.h>

#include "chunk.h"
#include "list.h"
#include "rc.h"
#include "zkscript.h"

/* Script kinds, the values of a script's zkmGetScriptType. */
enum {
  ZKM_SCRIPT_EXPORT = 0,
  ZKM_SCRIPT_IMPORT = 1,
  ZKM_SCRIPT_OBJECT_CREATE = 2,
  ZKM_SCRIPT_MODIFIER = 3,
  ZKM_SCRIPT_OBJECT = 4,
  ZKM_SCRIPT_FACE = 5,
  ZKM_SCRIPT_EDGE = 6,
  ZKM_SCRIPT_VERTEX = 7,
  ZKM_SCRIPT_MATERIAL = 8
};

/* One registered script. Entries are code addresses (0: none). The three
   material words point into the machine's data memory (null: none) and
   are set for material scripts only. */
typedef struct modelerScriptDef {
  int32_t kind;
  char *path;                /* as loaded: folder and name; owned */
  scriptMachineDef *machine; /* owned */
  char *identifier;          /* owned, or null */
  char *author;              /* owned, or null */
  float version;
  int32_t typeEntry, iconEntry, stringEntry, helpEntry, initEntry, mainEntry, closeEntry;
  int32_t *diffuseColor;       /* rgbColor word */
  int32_t *glossIntensity;     /* float word */
  int32_t *bumpHeight;         /* float word */
  resourceTableDef *resources; /* owned, or null */
  /* The registration number: unique for the run, kept by a reload (the
     new record takes the old one's), so holders of a number follow
     reloads (modelerScriptBySerial). 0 for a record not in the list. */
  uint32_t serial;
  /* 1 while zkmClose may run: every entry passed its check and zkmInit
     ran to its end (or there is none) */
  int32_t initDone;
} modelerScriptDef;

/* The registered scripts, most recently registered first. */
extern listDef *modelerScriptList;

/* Instructions allowed to one run of zkmGetScriptType, zkmInit or zkmClose
   at load and release (a runaway one is stopped and the script refused). */
extern int64_t modelerScriptInitBudget;

/* Registers every file of the folder whose suffix is exactly ".zks", in
   byte order of the names, showing "Loading script: %s" before each and
   "%d scripts loaded" at the end (modelerScriptHooks.stateText). */
void registerScripts(const char *folder);
/* Compiles and checks one file; null (after one warning box) when it does
   not compile or lacks an entry point. The caller lists the record
   (modelerScriptListAdd). */
modelerScriptDef *registerScriptFile(const char *path);
/* Pushes a new record at the front of the list and gives it its serial. */
void modelerScriptListAdd(modelerScriptDef *script);
/* Runs zkmClose (kinds 0, 1, 8, only when every entry passed its check and
   zkmInit ran) and frees the record. Null does nothing. */
void freeModelerScript(modelerScriptDef *script);
void unregisterAllScripts(void);

/* which: 0 string, 1 icon, 2 help. Null when absent. */
resourceDef *scriptGetResource(modelerScriptDef *script, int which);
/* The first listed record with the same identifier and author (version not
   compared); null when ref lacks either or nothing matches. */
modelerScriptDef *getModelerScriptById(const modelerScriptDef *ref);
/* The listed record with that serial, or null. */
modelerScriptDef *modelerScriptBySerial(uint32_t serial);
/* 1 when the record is in the list. */
int modelerScriptIsListed(const modelerScriptDef *script);
/* Runs the main entry without arguments; null does nothing. */
void scriptExecute(modelerScriptDef *script);
/* Runs a script's entry (arguments pushed before) with the machine's
   budget; 1 when it returned, 0 for none or a stopped run. */
int modelerScriptRun(modelerScriptDef *script, int32_t entry);
/* The same within modelerScriptInitBudget (zkmInit, zkmClose, resources). */
int modelerScriptRunBounded(modelerScriptDef *script, int32_t entry);
int modelerScriptNum(void);
modelerScriptDef *modelerScriptNthScript(int n);

/* Compiles the record's file again; on success the new record takes the
   old one's list node and serial, the program's references follow
   (modelerScriptHooks.replaceScript), the old record is freed and the new
   one returned. Null (old record kept) on failure or for an unlisted one. */
modelerScriptDef *modelerScriptReload(modelerScriptDef *script);

/* The "moscript" chunk. */
int modelerSciptChunkSize(const modelerScriptDef *script);
/* 1 when the whole chunk was written. */
int writeModelerScriptChunk(FILE *file, const modelerScriptDef *script);
/* Reads the payload of a "moscript" chunk whose header was read into the
   target's identifier, author and version (an earlier text of the target
   is replaced). Every child is bounded by the payload; texts are cut at
   their first zero and always terminated. 1 when the payload was read
   whole and well formed, 0 otherwise (the target keeps what was read;
   the file is then at an unspecified place inside the payload). */
int readModelerScriptChunk(FILE *file, const chunkDef *header, modelerScriptDef *target);
/* Frees the identity texts of a temporary target record. */
void modelerScriptClearIdentity(modelerScriptDef *ref);

/* What this layer needs of the program; null hooks do nothing. */
typedef struct {
  /* Puts a new script into the menus and generators (old null), or puts
     the new record in the places of the old one. */
  void (*replaceScript)(modelerScriptDef *script, modelerScriptDef *old);
  /* Sets the main window's state-bar text and lets pending events through once. */
  void (*stateText)(const char *text);
} modelerScriptHooksDef;
extern modelerScriptHooksDef modelerScriptHooks;

#endif
