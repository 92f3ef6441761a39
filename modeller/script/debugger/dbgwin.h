/* The source debug window "zkScript Debug Window": the script's source with
   breakpoint dots and the current line, the breakpoint, global and local
   variable lists, and running and stepping a script machine by source
   lines. While it is open every zkScriptRunFunc on the machine waits in it. */
#ifndef DBGWIN_H
#define DBGWIN_H

#include <stddef.h>
#include <stdint.h>

#include "graphobj.h"
#include "zkscript.h"

/* One line of the source view: where it starts in the view's text (it ends
   at '\n' or '\0') and whether it has a breakpoint dot. */
typedef struct {
  const char *start;
  int breakpoint;
} dbgLineDef;

/* The source view's text and lines made of a script's bytes: carriage
   returns and NUL bytes dropped, tabs as four blanks, split at line feeds.
   The text (ended by '\0') in *text and the lines in *lines, both from
   gMalloc and the caller's; their number in *count, the longest line's
   length in *maxLen. 1, or 0 when memory runs out (nothing given then).
   No state; any thread. */
int dbgSourceLines(const char *bytes, size_t size, char **text, dbgLineDef **lines, int *count, int *maxLen);

/* Opens the window modally on the compiled machine with its source file and
   returns when it is closed. Compile errors keep it closed (an "Error" box
   shows the messages); warnings are shown once it is open. A source file
   that cannot be read leaves the display empty. The machine gets
   zkDebugWinDisplayError as its error function, which stays installed. */
void zkscriptDebugWinOpen(scriptMachineDef *m, const char *path);
/* The window's id while open, else -1. */
int zkscriptDebugWinId(void);
/* The Run command: regMachineRun, then the lists and the current line are
   refreshed. Returns 1 (0 once a waiting call is over or the window closed,
   ending the loop it runs in). */
int zkDebugWinRunCallback(void);
/* The machine's error function: an "Execution Error" box. */
void zkDebugWinDisplayError(const char *message, void *data);
/* The source display's event function. */
int sourceDisplayEvent(int type, int x, int y, int key, grObjDef *widget);

/* The value formatter: appends to out (capacity cap, always ended) the
   lines of a variable of the type with its display name, its first word at
   the data address adr, or in *direct when direct is not null (a register).
   With isRef the word holds the data address of the value. Reads outside
   the data memory show 0. */
void dbgFormatValue(scriptMachineDef *m, const scriptTypeDef *type, const char *name, int32_t adr,
                    const int32_t *direct, int isRef, char *out, int cap);

/* The current source line (0-based, -1 for none) for a program counter. */
int dbgLineOfPc(scriptMachineDef *m, int32_t pc);

/* For tests: the window's current line, and its list texts (ended by null;
   0 breakpoints, 1 globals, 2 locals), while it is open. */
int dbgWinCurrentLine(void);
const char *const *dbgWinListTexts(int which);

#endif
