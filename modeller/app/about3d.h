/* The About window: the logo, the program's name, its build date and the settings file in use, and a "Close" button. */
#ifndef ABOUT3D_H
#define ABOUT3D_H

#include <stddef.h>

/* The window's text for a settings path (null: "No rc file") into buf of
   size bytes, always terminated and bounded. Returns its length. */
int edit3dAboutText(char *buf, size_t size, const char *rcFile);

/* Opens the modal window "Trelliant About" and returns once it is closed. */
void edit3dAboutWinOpen(void);

#endif
