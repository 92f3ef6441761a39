/* The "Decimation" window. */
#include "decimwin.h"

#include <stdio.h>
#include <stdlib.h>

#include "3ddecima.h"
#include "askstring.h"
#include "edit3d.h"
#include "grbutton.h"
#include "grinput.h"
#include "grstatebar.h"
#include "grstatic.h"
#include "view3d.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Runs a modal window showing a mesh beside a working copy that can be decimated repeatedly, and
// returns one of the two. All state sits in a single static record, so only one such window can
// exist at a time. decimationWinOpen fills the record, blocks in the event loop, then chooses the
// result by okFlag. Entering a vertex count runs the decimation inside that loop, and its progress
// function redraws the state bar; meanwhile the running flag makes the window's callbacks refuse
// to act.
#define DECIMATION_TEXT_SIZE 64

/* The window's records and state. */
typedef struct {
  grWindowDef window;
  groupDef decimatedFrame, sourceFrame;
  exStateBarDef stateBar;
  buttonDef ok, cancel;
  inputDef sourceVertices, sourceFaces, targetVertices, decimatedFaces;
  promptDef sourceVerticesLabel, sourceFacesLabel, targetVerticesLabel, decimatedFacesLabel;
  view3dObjDef *sourcePreview, *decimatedPreview;
  int okFlag;
  // The mesh passed by the caller; it is shown and read here but not freed.
  obj3dDef *source;
  // The working copy, owned by the window until "Ok" hands it to the caller. It is replaced after
  // each successful decimation.
  obj3dDef *current;
  // The step at the last redraw of the state bar, from which the percentage last shown is worked
  // out.
  int lastProgress;
  int running; /* a decimation is under way: the window's own input waits */
  int open;
  // Kept in the record because the state bar holds a pointer to it after progress3dDecimation has
  // returned.
  char progressText[DECIMATION_TEXT_SIZE];
} decimationWinDef;

static decimationWinDef decimationWin;

static void place(grObjDef *object, int type, int x, int y, int width, int height) {
  placeObject(object, &decimationWin.window, type, x, y, width, height);
  object->resize = GR_RESIZE_WIDTH | GR_RESIZE_HEIGHT | GR_RESIZE_X | GR_RESIZE_Y;
}

static void fillField(inputDef *field, int x, int editable, grCallbackFn enter) {
  *field = inputDef();
  place(field, grInput, x, 250, 100, 20);
  field->editable = (unsigned char)editable;
  field->enterCallback = enter;
}

static void fillLabel(promptDef *label, int x, const char *text) {
  *label = promptDef();
  place(label, grPrompt, x, 230, 20, 14);
  label->text = text;
}

static void fillButton(buttonDef *button, int x, const char *text, grCallbackFn callback) {
  *button = buttonDef();
  place(button, grButton, x, 310, 70, 20);
  button->text = text;
  button->callback = callback;
}

// Resets and places the static records anew at each opening, which also empties the input fields.
// The previews are made separately, as they need the meshes.
void decimationWinInit(void) {
  decimationWinDef *d = &decimationWin;
  d->decimatedFrame = groupDef();
  place(&d->decimatedFrame, grGroup, 400, 10, 340, 280);
  d->decimatedFrame.title = "Decimated model";
  d->sourceFrame = groupDef();
  place(&d->sourceFrame, grGroup, 10, 10, 340, 280);
  d->sourceFrame.title = "Orginal model";
  d->stateBar = exStateBarDef();
  place(&d->stateBar, grExStateBar, 0, 340, 749, 30);
  d->stateBar.barColor = 5;
  fillButton(&d->ok, 20, "Ok", decimationWinOkCallback);
  fillButton(&d->cancel, 110, "Cancel", decimationWinCancelCallback);
  fillField(&d->sourceVertices, 20, 0, emptyCallback);
  fillLabel(&d->sourceVerticesLabel, 20, "nb Vertices :");
  fillField(&d->sourceFaces, 160, 0, emptyCallback);
  fillLabel(&d->sourceFacesLabel, 160, "nb Faces :");
  fillField(&d->targetVertices, 410, 1, decimationWinDecimateCallback);
  fillLabel(&d->targetVerticesLabel, 410, "nb Vertices :");
  fillField(&d->decimatedFaces, 550, 0, emptyCallback);
  fillLabel(&d->decimatedFacesLabel, 550, "nb Faces :");
}

// okFlag is set before the window is removed, because decimationWinOpen reads it as soon as its
// loop ends.
static void closeDecimation(int ok) {
  if (decimationWin.running) return;
  decimationWin.okFlag = ok;
  rmWindow(decimationWin.window.id);
}

int decimationWinOkCallback(grObjDef *) {
  // Closing now would let decimationWinOpen free meshes that the decimation is still working on.
  if (decimationWin.running) return 1;
  closeDecimation(1);
  return 0;
}

int decimationWinCancelCallback(grObjDef *) {
  if (decimationWin.running) return 1;
  closeDecimation(0);
  return 0;
}

decimationProgressDef decimationProgressOf(int lastShown, int step, int total) {
  decimationProgressDef p = {0, 0, 0};
  /* a run with nothing to collapse reports a total of 0: there is no
     percentage to show */
  if (total < 1) return p;
  p.shown = 1;
  // The step may run past the total; capping it keeps the bar at 100 percent at most.
  p.current = step > total ? total : step;
  // Compares whole percentages, not steps: with a total of 1000 and 10 last shown, step 19 is
  // still 1 percent and step 20 asks for a redraw. The long long keeps the product by 100 from
  // overflowing an int.
  p.redraw = (long long)p.current * 100 / total != (long long)lastShown * 100 / total;
  return p;
}

void progress3dDecimation(int step, int total) {
  decimationWinDef *d = &decimationWin;
  if (!d->open) return;
  decimationProgressDef p = decimationProgressOf(d->lastProgress, step, total);
  if (!p.shown) return;
  snprintf(d->progressText, DECIMATION_TEXT_SIZE, "Decimation running  (%d / %d) :", step, total);
  d->stateBar.progressText = d->progressText;
  d->stateBar.total = total;
  d->stateBar.current = p.current;
  // The text and bar values above are updated at each step, but drawing waits for a new
  // percentage, so a long run is not slowed by redraws nobody could tell apart.
  if (!p.redraw) return;
  exStateBarUpdate(&d->stateBar);
  d->lastProgress = p.current;
  waitRedrawEvent(d->window.id);
}

static void printCounts(inputDef *vertices, inputDef *faces, const obj3dDef *mesh) {
  snprintf(vertices->text, GR_INPUT_SIZE, "%d", mesh->nbPoints);
  snprintf(faces->text, GR_INPUT_SIZE, "%d", mesh->nbFaces);
}

int decimationWinDecimateCallback(grObjDef *) {
  decimationWinDef *d = &decimationWin;
  if (d->running || !d->open) return 1;
  int target = atoi(d->targetVertices.text);
  if (target == d->current->nbPoints) return 1;
  // Decimation only removes vertices, so a target above the working copy's count has to start from
  // the source. With a source of 1000 and a copy of 400, a target of 200 continues from the copy,
  // while 600 starts again from the 1000.
  const obj3dDef *from = target < d->current->nbPoints ? d->current : d->source;
  d->running = 1;
  d->lastProgress = 0;
  /* the working copy is given up to its own decimation, which then needs
     less memory; it stays in the preview, without its edges, until the
     result replaces it */
  int fromCurrent = from == d->current;
  obj3dDef *result = fromCurrent ? edgeCostDecimateTaking(d->current, target, progress3dDecimation)
                                 : edgeCostDecimate(from, target, progress3dDecimation);
  d->running = 0;
  if (result) {
    view3dDef *view = (view3dDef *)d->decimatedPreview->data;
    // The preview must let go of the old mesh before that mesh is freed. A mesh given to
    // edgeCostDecimateTaking is not freed here, as that call has already taken it.
    freeList(&view->objects);
    if (!fromCurrent) freeObj3d(d->current);
    d->current = result;
    addElem(&view->objects, result);
  } else {
    /* the decimation refused and left the shown mesh as it was */
    displayWarningMsg("Decimation refused",
                      "The mesh cannot be decimated: it is too large for the memory at hand, or one of its faces "
                      "names a vertex it lacks. It is left as it was.",
                      "Ok", NULL, NULL);
  }
  // Runs after a refusal too, so the typed target is replaced by the count the shown mesh really
  // has.
  printCounts(&d->targetVertices, &d->decimatedFaces, d->current);
  d->stateBar.text = NULL;
  d->stateBar.progressText = NULL;
  d->stateBar.current = d->stateBar.total = 0;
  objDraw(d->decimatedPreview);
  objDraw(&d->targetVertices);
  objDraw(&d->decimatedFaces);
  exStateBarUpdate(&d->stateBar);
  return 1;
}

static view3dObjDef *makePreview(int x, obj3dDef *mesh) {
  grObjDef head = grObjDef();
  place(&head, grUser, x, 20, 320, 200);
  // Both previews start from the edit view's current camera, so the two meshes are first seen from
  // the same side.
  vector3d eye = edit3d.viewCamera.position.local, direction = edit3d.viewCamera.direction.local;
  view3dObjDef *preview = newView3dObj(&head, &eye, &direction);
  preview->resize = head.resize;
  view3dDef *view = (view3dDef *)preview->data;
  view->drawType = VIEW3D_FLAT;
  addElem(&view->objects, mesh);
  return preview;
}

obj3dDef *decimationWinOpen(obj3dDef *mesh) {
  decimationWinDef *d = &decimationWin;
  // With the window already open, or for null, the argument comes straight back, which the caller
  // sees as a "Cancel".
  if (d->open || !mesh) return mesh;
  d->open = 1;
  d->source = mesh;
  // Decimations work on a duplicate, so "Cancel" can return the original untouched.
  d->current = dupObj3d(mesh);
  d->okFlag = 0;
  d->running = 0;
  d->lastProgress = 0;
  decimationWinInit();
  d->sourcePreview = makePreview(20, d->source);
  d->decimatedPreview = makePreview(410, d->current);
  // Has to follow decimationWinInit, which would wipe the numbers printed into the fields.
  printCounts(&d->targetVertices, &d->decimatedFaces, d->current);
  printCounts(&d->sourceVertices, &d->sourceFaces, d->source);
  grObjDef *records[] = {&d->decimatedFrame,
                         &d->sourceFrame,
                         &d->stateBar,
                         &d->ok,
                         &d->cancel,
                         &d->sourceVertices,
                         &d->sourceVerticesLabel,
                         &d->sourceFaces,
                         &d->sourceFacesLabel,
                         &d->targetVertices,
                         &d->targetVerticesLabel,
                         &d->decimatedFaces,
                         &d->decimatedFacesLabel,
                         d->sourcePreview,
                         d->decimatedPreview};
  for (grObjDef *record : records) addObject(&d->window, record);
  d->window.keyFn = NULL;
  d->window.resizeFn = NULL;
  d->window.closeFn = NULL;
  d->window.fixedSize = 0;
  // If the window cannot be added, the loop is skipped and okFlag is still 0, so the outcome is
  // that of "Cancel".
  if (addWindow(&d->window, CENTERED, CENTERED, "Decimation", 750, 370)) mainBlockLoop();
  cleanWindow(&d->window);
  // The previews list the meshes, so they go before the working copy may be freed below.
  freeView3dObj(d->sourcePreview);
  freeView3dObj(d->decimatedPreview);
  d->sourcePreview = d->decimatedPreview = NULL;
  obj3dDef *result = d->current;
  if (!d->okFlag) {
    freeObj3d(d->current);
    result = mesh;
  }
  d->current = d->source = NULL;
  d->open = 0;
  return result;
}
