/* What the menu commands share of the main window: releasing the quick-button bar, the state bar's message, the Info
 * text and the warning box; each does nothing before the window is built. */
#ifndef MODCMDWIN_H
#define MODCMDWIN_H

/* The quick-button bar's current button back to none, so that the same
   button runs again. */
void cmdReleaseQuickBar(void);
/* The state bar shows text (bounded), its progress taken down. */
void cmdStateMessage(const char *text);
/* The state bar's progress taken down, its message kept. */
void cmdStateReset(void);
/* The Info frame shows text. */
void cmdInfo(const char *text);
/* The warning box with one button "Ok". */
void cmdWarning(const char *title, const char *text);

#endif
