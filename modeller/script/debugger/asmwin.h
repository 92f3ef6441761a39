/* The machine-level debug window "ASM": the disassembled program with the
   current instruction, the sixteen registers and the flag, the data memory
   word by word, and single-instruction stepping of a script machine. */
#ifndef ASMWIN_H
#define ASMWIN_H

#include <stdint.h>

#include "graphobj.h"
#include "raster.h"
#include "zkscript.h"

/* One listing line: an instruction's code address and its text (owned). */
typedef struct {
  int32_t codeAdr;
  char *text;
} asmLineDef;

/* The listing shown by a display widget (its data field); owned by it. */
typedef struct {
  int nbLines;
  asmLineDef *lines;
  int current; /* 0-based */
  int scroll;  /* 0 .. 1000 */
} asmSourceDisplayDef;

/* The data memory shown by the data display: borrowed from the machine. */
typedef struct {
  int nbWords;
  int32_t *data;
  int scroll; /* 0 .. 1000 */
} asmDataDisplayDef;

/* The pc arrow (9 x 9, red on transparent) marking the current instruction
   here and the current source line in the source debug window. */
extern const rasterDef asmPcArrow;

/* Opens the window modally on the machine and returns when it is closed.
   Installs asmWinDisplayError as the machine's error function, which stays
   installed. Nothing happens for a null machine. */
void asmWinOpen(scriptMachineDef *m);
/* Builds the widgets at their initial places (the window is not opened). */
void asmWinInit(void);
/* The "Close" entry: closes the window. Returns 0. */
int asmWinClose(void);
/* Executes one instruction, makes its listing line current, updates the
   registers and redraws the window. Returns 1. */
int asmWinNextCallback(grObjDef *widget);
/* The register fields from the machine; nothing without a machine. */
void asmWinUpdateRegisters(void);
/* The machine's error function: an "Execution Error" box. */
void asmWinDisplayError(const char *message, void *data);

/* Fills the listing widget (a grUserDef whose data is replaced) with the
   machine's code; the previous listing is freed. The listing is empty when
   memory runs out. */
void asmSrcDisplayGetSource(grUserDef *listing, scriptMachineDef *m);
/* Makes the line (clamped to the listing) current and scrolls it into view. */
void asmSrcDisplaySetCursor(grUserDef *listing, int line);
/* The first listing line whose code address is at least adr, else the last. */
int asmSrcDisplayLineOf(const asmSourceDisplayDef *listing, int32_t adr);
/* Frees the lines and the listing; null does nothing. */
void freeSourceDisplay(asmSourceDisplayDef *listing);

/* The draw and event functions of the listing and the data display. */
void asmSrcDisplayDraw(grObjDef *widget);
int asmSrcDisplayEvent(int type, int x, int y, int key, grObjDef *widget);
void dataDisplayDraw(grObjDef *widget);
int dataDisplayEvent(int type, int x, int y, int key, grObjDef *widget);

/* The text of one data line: "0x%04x   0x%04x %06d %g" of the address and
   the word; out holds at least 64 bytes. */
void asmDataLineText(char *out, int32_t address, int32_t word);

/* For tests and the source window: the listing of the open window, or null. */
const asmSourceDisplayDef *asmWinListing(void);

#endif
