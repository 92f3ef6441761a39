/* The ray-trace parameter window and the progress window of a trace. */
#include "rtwin.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "askstring.h"
#include "colordlg.h"
#include "dlgparts.h"
#include "g_altobj.h"
#include "gr_files.h"
#include "grbutton.h"
#include "grcombo.h"
#include "grinput.h"
#include "grradio.h"
#include "grstatic.h"
#include "zkbe_main.h"
#include "zkmem.h"

/* ---- parameters ---- */

static grWindowDef paramWindow;
static groupDef imageFrame, traceFrame, backgroundFrame;
static buttonDef cfgButton, okButton, cancelButton;
static optionDef backgroundMode;
static promptDef widthLabel, heightLabel, cameraLabel, recursionLabel;
static inputDef widthField, heightField, recursionField;
static comboDef cameraCombo;
// The array belongs to the window and lives only while it is open; the names in it still belong to
// the cameras.
static const char **cameraNames;
static int paramOpen, confirmed;

/* The background being edited: the job's raster until "Cfg" loads
   another, which the window owns until Ok gives it to the job. */
static int editColor;
// As long as both pointers are equal the raster is the job's and must not be freed here; a
// different editRaster is the window's own.
static rasterDef *editRaster, *jobRaster;

// Frees a raster only if this window loaded it. The job's own raster survives, so Cancel leaves
// the job as it was.
static void dropLoaded(void) {
  if (editRaster && editRaster != jobRaster) freeRaster(editRaster);
  editRaster = NULL;
}

static int configureBackground(grObjDef *) {
  if (backgroundMode.selected == RAY_BACKGROUND_IMAGE) {
    const char *name = selectFileFiltered("*.tga", 0);
    // Leaving the file dialog without a name keeps the present background.
    if (!name || !name[0]) return 1;
    dropLoaded();
    // A failed load leaves no raster, and paramOk then refuses the image mode until one is loaded.
    editRaster = loadRaster(name);
  } else {
    editColor = colorSelectWinOpen(editColor);
  }
  return 1;
}

/* The size typed in a field: below 10 (or not a number) the fallback. */
static int sizeOf(const inputDef *field, int fallback) {
  // atoi gives 0 for text that is not a number, so an empty field also gets the fallback.
  int value = atoi(field->text);
  return value < 10 ? fallback : value;
}

// Returning 1 after a message keeps the window open with the typed values, so they can be
// corrected. Nothing is written to the job here; rayWinOpen does that after the loop.
static int paramOk(grObjDef *) {
  if (backgroundMode.selected == RAY_BACKGROUND_IMAGE && !editRaster) {
    displayWarningMsg("Ray tracing", "background raster not defined", "Ok", NULL, NULL);
    return 1;
  }
  char text[128];
  // Uses the same fallbacks as the final reading in rayWinOpen, so the size that is tested is the
  // size that is used.
  if (sizeOf(&widthField, 320) > RAY_MAX_SIDE || sizeOf(&heightField, 200) > RAY_MAX_SIDE) {
    snprintf(text, sizeof text, "At most %d x %d pixels", RAY_MAX_SIDE, RAY_MAX_SIDE);
    displayWarningMsg("Ray tracing", text, "Ok", NULL, NULL);
    return 1;
  }
  if (atoi(recursionField.text) > RAY_MAX_RECURSION) {
    snprintf(text, sizeof text, "The recursion level may be at most %d", RAY_MAX_RECURSION);
    displayWarningMsg("Ray tracing", text, "Ok", NULL, NULL);
    return 1;
  }
  confirmed = 1;
  rmWindow(paramWindow.id);
  return 0;
}

static int paramCancel(grObjDef *) {
  confirmed = 0;
  rmWindow(paramWindow.id);
  return 0;
}

/* Tab: width, height, recursion, then width again. */
static int paramKey(int key) {
  // 9 is the tab character; 0 reports any other key as not handled.
  if (key != 9) return 0;
  grObjDef *next = &widthField;
  if (paramWindow.focus == &widthField)
    next = &heightField;
  else if (paramWindow.focus == &heightField)
    next = &recursionField;
  setFocus(&paramWindow, next);
  return 1;
}

// Sets up the static records again for each opening, so no text or selection is left from the last
// one. The values of the job are filled in afterwards by rayWinOpen.
static void fillParamWindow(void) {
  grWindowDef *w = &paramWindow;
  imageFrame = groupDef();
  placeObject(&imageFrame, w, grGroup, 5, 10, 100, 120);
  imageFrame.title = "Image";
  traceFrame = groupDef();
  placeObject(&traceFrame, w, grGroup, 140, 10, 140, 120);
  traceFrame.title = "Trace param.";
  backgroundFrame = groupDef();
  placeObject(&backgroundFrame, w, grGroup, 290, 10, 140, 120);
  backgroundFrame.title = "Background param.";
  dlgButton(&cfgButton, w, 310, 90, 70, "Cfg", configureBackground);
  backgroundMode = optionDef();
  placeObject(&backgroundMode, w, grOption, 300, 20, 120, 60);
  backgroundMode.nbChoices = 2;
  backgroundMode.choices[0] = "Fixed color";
  backgroundMode.choices[1] = "Raster";
  backgroundMode.callback = emptyCallback;
  dlgLabel(&widthLabel, w, 15, 20, 20, 14, "Width :");
  dlgField(&widthField, w, 15, 35, 70, 1);
  dlgLabel(&heightLabel, w, 15, 70, 20, 14, "Height :");
  dlgField(&heightField, w, 15, 85, 70, 1);
  dlgLabel(&cameraLabel, w, 150, 20, 20, 14, "Camera :");
  cameraCombo = comboDef();
  placeObject(&cameraCombo, w, grCombo, 150, 35, 110, 23);
  cameraCombo.callback = emptyCallback;
  dlgLabel(&recursionLabel, w, 150, 70, 20, 14, "Recursion level :");
  dlgField(&recursionField, w, 150, 85, 70, 1);
  dlgButton(&okButton, w, 10, 170, 70, "Ok", paramOk);
  dlgButton(&cancelButton, w, 90, 170, 70, "Cancel", paramCancel);
}

// Gives 1 with the job filled in after Ok, and 0 with the job unchanged after Cancel, without
// cameras, or while the window is already open.
int rayWinOpen(rayTraceDef *job, edit3dDef *edit) {
  int nbCameras = nbElem(edit->cameras);
  if (nbCameras == 0) {
    displayWarningMsg("Ray tracing", "No camera in the scene", "Ok", NULL, NULL);
    return 0;
  }
  if (paramOpen) return 0;
  paramOpen = 1;
  fillParamWindow();
  // One entry more than there are cameras, for the null that ends the list. A camera without a
  // name therefore gets an empty text, as a null would end the list early.
  cameraNames = (const char **)gMallocArray((nbCameras + 1), sizeof(char *));
  int i = 0;
  for (listDef *n = edit->cameras; n; n = n->next) {
    const char *name = ((modelerCameraDef *)n->element)->name;
    cameraNames[i++] = name ? name : "";
  }
  cameraNames[i] = NULL;
  cameraCombo.items = cameraNames;
  cameraCombo.current = 0;
  if (job->raster) {
    snprintf(widthField.text, GR_INPUT_SIZE, "%d", job->raster->width);
    snprintf(heightField.text, GR_INPUT_SIZE, "%d", job->raster->height);
  } else {
    snprintf(widthField.text, GR_INPUT_SIZE, "320");
    snprintf(heightField.text, GR_INPUT_SIZE, "200");
  }
  snprintf(recursionField.text, GR_INPUT_SIZE, "%d", job->maxDepth);
  /* typing goes on after the texts */
  widthField.cursor = (int)strlen(widthField.text);
  heightField.cursor = (int)strlen(heightField.text);
  recursionField.cursor = (int)strlen(recursionField.text);
  editColor = job->backgroundColor;
  backgroundMode.selected = job->backgroundMode == RAY_BACKGROUND_IMAGE ? RAY_BACKGROUND_IMAGE : RAY_BACKGROUND_COLOR;
  jobRaster = job->backgroundRaster;
  // A raster the job still holds while in colour mode is not offered for editing, so changing to
  // the raster mode then asks for a new one to be loaded.
  editRaster = job->backgroundMode == RAY_BACKGROUND_IMAGE ? jobRaster : NULL;
  grObjDef *records[] = {&imageFrame,  &traceFrame,     &backgroundFrame, &cfgButton,   &backgroundMode,
                         &widthLabel,  &widthField,     &heightLabel,     &heightField, &cameraLabel,
                         &cameraCombo, &recursionLabel, &recursionField,  &okButton,    &cancelButton};
  for (grObjDef *record : records) addObject(&paramWindow, record);
  paramWindow.keyFn = paramKey;
  paramWindow.resizeFn = NULL;
  paramWindow.closeFn = NULL;
  paramWindow.fixedSize = 0;
  confirmed = 0;
  // If the window cannot be opened, confirmed stays 0 and the call ends as after Cancel.
  if (addWindow(&paramWindow, CENTERED, CENTERED, "Ray Tracing", 500, 200)) {
    setFocus(&paramWindow, &widthField);
    mainBlockLoop();
  }
  cleanWindow(&paramWindow);
  gFree(cameraNames);
  cameraNames = NULL;
  paramOpen = 0;
  if (!confirmed) {
    dropLoaded();
    jobRaster = NULL;
    return 0;
  }
  int choice = cameraCombo.current;
  // A selection outside the list falls back to the first camera, which exists because an empty
  // scene was turned away at the start.
  if (choice < 0 || choice >= nbCameras) choice = 0;
  modelerCameraDef *camera = (modelerCameraDef *)getNthElem(&edit->cameras, choice);
  updateModelerCamera(camera);
  // The job points into the scene's camera instead of copying it, so the camera must stay in place
  // until the trace has ended.
  job->camera = &camera->cameraDef;
  int width = sizeOf(&widthField, 320), height = sizeOf(&heightField, 200);
  // A result raster of the right size is reused with its old pixels; one of another size is
  // replaced by a new raster.
  if (job->raster && (job->raster->width != width || job->raster->height != height)) {
    freeRaster(job->raster);
    job->raster = NULL;
  }
  if (!job->raster) job->raster = newRaster(width, height, 0);
  // The distance at which an image of width 1 fills the view angle, with the angle turned from
  // degrees to radians: 90 degrees gives 1 / (2 x tan 45) = 0.5, and 60 degrees about 0.87.
  job->focal = (float)(1.0 / (2.0 * tan((double)camera->fov / 2.0 * 0.017453292519943295)));
  job->maxDepth = atoi(recursionField.text);
  job->backgroundColor = editColor;
  job->backgroundMode = backgroundMode.selected;
  // The job's former raster is freed only if it is not the one being handed back; otherwise the
  // job would keep a freed pointer.
  if (editRaster != jobRaster) freeRaster(jobRaster);
  job->backgroundRaster = editRaster;
  // The raster is now the job's, so the window forgets it and a later dropLoaded cannot free it.
  editRaster = jobRaster = NULL;
  return 1;
}

/* ---- progress ---- */

static grWindowDef progressWindow;
static grUserDef imageArea;
static grUserDef *slide;
static buttonDef stopButton, hideButton;
static rayTraceDef *progressJob;
// lastProgress is in thousandths of the picture, like the slide's value. The two flags are set by
// the buttons and read by rayProcessWinUpdate.
static int progressOpen, lastProgress, stopFlag, hideFlag;

// Repaints the whole picture from the raster when the window asks for it; rayProcessWinUpdate adds
// single rows in between. The screen image is temporary and freed at once.
static void drawImageArea(grObjDef *object) {
  if (!progressJob || !progressJob->raster) return;
  int image = rasterToImage(progressJob->raster);
  putImage(image, object->x, object->y);
  freeImage(image);
}

static int ignoreEvent(int, int, int, int, grObjDef *) { return 1; }

static int stopPressed(grObjDef *) {
  // The trace is not interrupted here: the next rayProcessWinUpdate returns 0, and its caller has
  // to end the work.
  stopFlag = 1;
  return 1;
}

static int hidePressed(grObjDef *) {
  // Each press switches the painting of finished rows off or on; the trace, the slide and the side
  // line go on.
  hideFlag = !hideFlag;
  return 1;
}

void rayProcessWinOpen(rayTraceDef *job) {
  // A call while the window is open does nothing, and without a raster there is no size to lay the
  // window out from.
  if (progressOpen || !job || !job->raster) return;
  progressJob = job;
  progressOpen = 1;
  lastProgress = stopFlag = hideFlag = 0;
  grWindowDef *w = &progressWindow;
  imageArea = grUserDef();
  placeObject(&imageArea, w, grUser, 10, 10, 280, 110);
  imageArea.drawFn = drawImageArea;
  imageArea.eventFn = ignoreEvent;
  grObjDef templ = grObjDef();
  placeObject(&templ, w, grUser, 10, 130, 280, 25);
  slide = makeSlide(&templ, 0, 172, 5);
  dlgButton(&stopButton, w, 110, 165, 70, "Stop", stopPressed);
  dlgButton(&hideButton, w, 110, 165, 70, "Hide", hidePressed);
  int rasterWidth = job->raster->width, rasterHeight = job->raster->height;
  // The minimum of 170 leaves room for two 70 pixel buttons with gaps of 10. A raster 320 wide
  // gives a window of 340, gaps of (340 - 140) / 3 = 66, and the second button at 2 x 66 + 70 =
  // 202.
  int width = rasterWidth >= 150 ? rasterWidth + 20 : 170;
  slide->y = rasterHeight + 20;
  slide->width = width - 20;
  int gap = (width - 2 * 70) / 3;
  stopButton.x = gap;
  stopButton.y = rasterHeight + 55;
  hideButton.x = 2 * gap + 70;
  hideButton.y = rasterHeight + 55;
  addObject(w, &imageArea);
  addObject(w, slide);
  addObject(w, &stopButton);
  addObject(w, &hideButton);
  w->keyFn = NULL;
  w->resizeFn = NULL;
  w->closeFn = NULL;
  w->fixedSize = 0;
  // On failure everything is put back to closed. The slide came from makeSlide and is freed here,
  // while the other records are static.
  if (!addWindow(w, CENTERED, CENTERED, "Ray Tracing", width, rasterHeight + 85)) {
    cleanWindow(w);
    freeSlide(slide);
    slide = NULL;
    progressJob = NULL;
    progressOpen = 0;
    return;
  }
  /* the trace holds pointers into the scene: until it ends only this
     window takes input */
  lockWindow(w->id);
}

// Called during the trace with the job's current pixel; 1 means go on and 0 means stop. It opens
// the window by itself when needed.
int rayProcessWinUpdate(rayTraceDef *job) {
  if (!progressOpen) rayProcessWinOpen(job);
  // When the window could not be opened the trace goes on without it, as opening has reset
  // stopFlag to 0.
  if (!progressOpen || !job->raster) return !stopFlag;
  long long width = job->raster->width, height = job->raster->height;
  long long x = job->pixelX, y = job->pixelY;
  // Counts finished pixels in thousandths: for 320 x 200, row 100 and column 0 give 32000 x 1000 /
  // 64000 = 500. The 64-bit values keep the product from overflowing, and an empty raster gives 0
  // instead of a division by zero.
  int progress = width * height > 0 ? (int)((width * y + x) * 1000 / (width * height)) : 0;
  setDrawWindow(progressWindow.id);
  // At column 0 the row above has just been completed, so row y - 1 is the one to paint. y equal
  // to the height is allowed, or the last row would be missed.
  if (x == 0 && y > 0 && y <= height && !hideFlag) {
    rasterDef *row = subRaster(job->raster, 0, (int)y - 1, (int)width, 1);
    if (row) {
      int image = rasterToImage(row);
      putImage(image, imageArea.x, imageArea.y + (int)y - 1);
      freeImage(image);
      freeRaster(row);
    }
  }
  setColor(180);
  // A line beside the picture that grows downwards with the current row, also while the rows are
  // hidden.
  putLine(imageArea.x - 2, imageArea.y, imageArea.x - 2, imageArea.y + (int)y);
  // The slide is redrawn only after a gain of more than 10 thousandths, or at 0, so that drawing
  // does not slow each pixel of the trace.
  if (progress - lastProgress > 10 || progress == 0) {
    ((slideDef *)slide->data)->value = progress;
    lastProgress = progress;
    objDraw(slide);
    waitRedrawEvent(progressWindow.id);
  }
  return stopFlag ? 0 : 1;
}

// Does nothing when no window is open, so it may follow a trace whose window never opened.
void rayProcessWinClose(void) {
  if (!progressOpen) return;
  rmWindow(progressWindow.id);
  stopBlockLoop();
  // Cleared so that drawImageArea no longer reaches the job's raster, which may be gone once the
  // trace is over.
  progressJob = NULL;
  cleanWindow(&progressWindow);
  progressOpen = 0;
  // Freed after cleanWindow, because the window's object list refers to the slide until then.
  freeSlide(slide);
  slide = NULL;
}
