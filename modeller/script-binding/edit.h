/* The script editor "Edit": a modal window with File, Edit and Search menus, a text editor and a status line, where the
   user edits a registered script's file, saves it (keeping a ".bak"), finds and replaces, and compiles it again into
   the running modeller; and its "Find" and "Find & Replace" dialogs.

   Ownership: the editor's records are static and filled anew at each
   opening; the file name, search and replacement texts are tracked copies
   released when the window closes. Failures of loading and saving are the
   text editor's (nothing changes); a search that finds nothing says so in
   a box. Logic thread only, inside nested modal loops. */
#ifndef SCRIPT_EDIT_H
#define SCRIPT_EDIT_H

#include "3dmodzks.h"
#include "gr_edit.h"
#include "grmenu.h"
#include "grstatebar.h"

/* The search areas, indexed by area code - 1. */
#define SEARCH_NB_AREAS 3
extern const char searchType[SEARCH_NB_AREAS][20];

typedef struct {
  menuDef file, edit, search;
  menuBarDef bar;
  stateBarDef status;
  char statusText[128];
  textEditDef *editor;
  grWindowDef window;
  char *fileName; /* owned, or null */
  modelerScriptDef *script;
  char *searchText;          /* owned, or null */
  char *replaceText;         /* owned, or null */
  int area;                  /* 1 .. 3 */
  searchResultDef lastFound; /* while replacing */
  int confirming;            /* 1 while a replace waits for Y, N, A or C */
} scriptEditDef;
extern scriptEditDef scriptEdit;

/* Opens the editor on the script's file; returns when it is closed. */
void modelerScriptEditWindow(modelerScriptDef *script);

/* The commands (menus and keys call them). Each returns 1. */
int scriptEditCompile(grObjDef *caller);
int scriptEditReload(grObjDef *caller);
int scriptEditSave(grObjDef *caller);
int scriptEditClose(grObjDef *caller);
int scriptEditFind(grObjDef *caller);
int scriptEditFindNext(grObjDef *caller);
int scriptEditReplace(grObjDef *caller);
/* Y, N, A or C (either case) while confirming a replace. */
void scriptEditConfirmKey(int key);
/* Rewrites the status line from the editor. */
void scriptEditStatus(void);

/* The dialogs: the search text (owned copy, null when cancelled or empty)
   with the area code; the replace dialog sets search and replacement (owned
   copies) only when both are non-empty, else *search is null. */
char *findWindow(textEditDef *editor, int *area);
void replaceWindow(textEditDef *editor, int *area, char **search, char **replacement);

#endif
