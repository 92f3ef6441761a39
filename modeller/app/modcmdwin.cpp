/* The main-window helpers of the menu commands: quick-button bar, state bar, Info text and warnings. */
#include "modcmdwin.h"

#include "edit3d.h"
#include "modredraw.h"
#include "win3d.h"

void cmdReleaseQuickBar(void) {
  if (win3d.initialised) win3d.quickBar.selected = -1;
}

void cmdStateMessage(const char *text) {
  if (!win3d.initialised) return;
  modelerSetMessage(text);
  win3d.stateBar.total = 0;
  exStateBarUpdate(&win3d.stateBar);
}

void cmdStateReset(void) {
  if (!win3d.initialised) return;
  win3d.stateBar.total = 0;
  exStateBarUpdate(&win3d.stateBar);
}

void cmdInfo(const char *text) {
  if (win3d.initialised) modeler3dEdit(0, text);
}

void cmdWarning(const char *title, const char *text) { modelerWarning(title, text, "Ok", NULL, NULL); }
