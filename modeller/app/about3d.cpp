/* The About window: the logo, the program's name with its build date and the settings file in use, and "Close". */
#include "about3d.h"

#include <stdio.h>
#include <string.h>

#include "edit3d.h"
#include "grbutton.h"
#include "grstatic.h"
#include "modimages.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "util.h"

// Composes a short text into a bounded buffer and shows it in a modal window with a logo and one
// button. The window and its parts are statics that are filled in again at each opening, while the
// text is a heap block that must outlive the loop because the text object only points at it.
#define ABOUT_TEXT_SIZE 512

int edit3dAboutText(char *buf, size_t size, const char *rcFile) {
  if (!buf || size == 0) return 0;
  int n;
  if (rcFile)
    n = strFormatBounded(buf, size, "Trelliant\ncompiled : %s, %s\nrc file  : %s", __DATE__, __TIME__, rcFile);
  else
    n = snprintf(buf, size, "Trelliant\ncompiled : %s, %s\nNo rc file", __DATE__, __TIME__);
  if (n < 0) {
    buf[0] = 0;
    return 0;
  }
  // A result of size or more means the text was cut, so the length is measured in buf: with size
  // 16 and a result of 60 the return is 15.
  return n < (int)size ? n : (int)strlen(buf);
}

static grWindowDef aboutWindow;
static textDef aboutText;
static imageDef aboutLogo;
static buttonDef closeButton;

static int aboutCloseCallback(grObjDef *object) {
  (void)object;
  rmWindow(aboutWindow.id);
  return 0;
}

static void place(grObjDef *o, int type, int x, int y, int w, int h) {
  // Clearing first leaves no field from an earlier opening behind.
  memset((void *)o, 0, sizeof(grObjDef));
  placeObject(o, &aboutWindow, type, x, y, w, h);
}

void edit3dAboutWinOpen(void) {
  char *text = (char *)gMalloc(ABOUT_TEXT_SIZE);
  edit3dAboutText(text, ABOUT_TEXT_SIZE, edit3d.rcFile);
  place(&aboutText, grText, 170, 10, 520, 100);
  aboutText.text = text;
  place(&aboutLogo, grImage, 5, 2, 70, 20);
  aboutLogo.raster = (rasterDef *)modelerLogo();
  aboutLogo.callback = NULL;
  place(&closeButton, grButton, 180, 125, 70, 20);
  closeButton.pressed = 0;
  closeButton.text = "Close";
  closeButton.image = NULL;
  closeButton.callback = aboutCloseCallback;
  addObject(&aboutWindow, &aboutText);
  addObject(&aboutWindow, &aboutLogo);
  addObject(&aboutWindow, &closeButton);
  if (addWindow(&aboutWindow, CENTERED, CENTERED, "Trelliant About", 540, 155)) mainBlockLoop();
  cleanWindow(&aboutWindow);
  gFree(text);
}
