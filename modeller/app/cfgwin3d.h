/* The modal "Config." window of the Options menu. */
#ifndef CFGWIN3D_H
#define CFGWIN3D_H

/* Five pages: drawing settings in use, start-up settings, the seventeen
   drawing colours, general settings and the two outside-renderer command
   lines. Runs on the logic thread, one opening at a time. */

#include "graphobj.h"

/* Opens the window over the main window's views (the caller's; nbViews of
   them) and its window id, runs it and applies the result: Ok sets the
   values in use and the keys already present in the settings table (never
   adding one) and, when a settings file was loaded, rewrites it; a failed
   rewrite, a renderer command that is not one "%s" without any other
   conversion, and a text holding a line break are reported with a warning
   and keep the window open. Colours picked take effect at once and stay
   after Cancel. */
void modelerCfgWinOpen(grUserDef *views, int nbViews, int windowId);

/* 1 when a renderer command line may be stored: empty, or holding exactly
   one "%s" (where the scene file goes) and no other "%" nor a line break. */
int cfgRendererCommandValid(const char *text);

/* The icon size Ok applies for the typed text: its number, 32 above 32
   and 16 at 15 or below (also for a text that is not a number). */
int cfgIconSize(const char *text);

#endif
