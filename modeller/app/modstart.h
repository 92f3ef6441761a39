/* The modeller's start-up and shutdown (mainApp), its settings as read at start-up, and the colour and cursor globals.

   mainApp owns the settings table, the edit state's scene and the main
   window for the whole run and frees them in reverse order. Everything
   runs on the logic thread. */
#ifndef MODSTART_H
#define MODSTART_H

#include "canvas.h"
#include "rc.h"

/* atox and the settings' texts and images (modelerSettingText,
   modelerSettingImage) are the tool frame's (toolframe.h), for the tool
   families read them too. */
#include "toolframe.h"

/* The colour globals of the 3D display and boxWidth are the view
   editor's (3deddraw.h, table ed3dViewColors); start-up sets them from
   the settings. */

/* Cursors: of the 3D views, move, rotate, scale, and the application's. */
extern cursorDef *defaultCursor, *moveCursor, *rotateCursor, *scaleCursor, *modelerCursor;

/* The settings read at start-up from a table (null: every default),
   with their ranges applied. */
typedef struct {
  int nbViews;       /* 1 or 4 */
  int width, height; /* at least 320 x 240 */
  int iconSize;      /* 16 .. 32 */
  int hideShortcut;  /* "true" / "TRUE" */
  int grid3d;
  float grid3dStep, grid3dSize;
  int splineRes; /* at least 3 */
  int boxWidth;  /* at least 1 */
  float gridStepX, gridStepY, gridStepZ;
} modelerStartSettingsDef;

void modelerReadStartSettings(resourceTableDef *table, modelerStartSettingsDef *out);
/* 1 for "true" and "TRUE", else 0 (null too). */
int modelerFlagValue(const char *text);

/* Start-up: finds the installation folder and "modeler.rc" (see
   modelerOpenSettings), fills the edit state and the program hooks,
   builds and opens the main window, applies action 0 and opens the log.
   Returns the main window's id. */
int modelerStart(void);
/* Shutdown: frees what the start made, in reverse order, and closes the
   log; returns 0. mainApp (modmain.cpp) runs the main loop between the
   two. */
int modelerStop(void);

/* Opens the settings: with TRELLIANT_DIR set, "<dir>/rc/modeler.rc" (the
   current folder becomes <dir>); else "modeler.rc" of the current folder.
   Sets edit3dResource (an empty table when no file opens) and
   edit3d.rcFile (null without a file). Returns 1 when a file was read. */
int modelerOpenSettings(void);

/* The installation folder from TRELLIANT_DIR, or null. Static text. */
const char *modelerInstallDir(void);

#endif
