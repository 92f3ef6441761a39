/* The Rendering and Help menus' commands and the calculator: the ray trace of the scene, the expression calculator, the
 * About and the Help boxes. */
#include <stdio.h>
#include <string.h>

#include "about3d.h"
#include "askstring.h"
#include "equation3d.h"
#include "modcmd.h"
#include "modlog.h"
#include "raytrace.h"
#include "rtwin.h"
#include "statwin.h"
#include "zkmem.h"
#include "util.h"

/* --- ray trace --- */

void modeler3dRayJobFill(rayTraceDef *job) {
  int objects = nbElem(edit3d.objects), lights = nbElem(edit3d.lights);
  // Sized for every object in the scene, hidden ones included, since visibility is only tested
  // while filling. With 5 objects of which 2 are hidden, the array has 5 slots and nbObjects ends
  // at 3; an empty scene leaves it null.
  job->objects = objects > 0 ? (obj3dDef **)gMallocArray(objects, sizeof(obj3dDef *)) : NULL;
  job->nbObjects = 0;
  for (listDef *n = edit3d.objects; n; n = n->next) {
    editObj3dDef *obj = (editObj3dDef *)n->element;
    // Points into the scene's own object, not at a copy, so the object must stay in place until
    // the job is emptied.
    if (obj->visible) job->objects[job->nbObjects++] = &obj->mesh;
  }
  job->lights = lights > 0 ? (light3dDef **)gMallocArray(lights, sizeof(light3dDef *)) : NULL;
  job->nbLights = 0;
  for (listDef *n = edit3d.lights; n; n = n->next)
    job->lights[job->nbLights++] = &((modelerLightDef *)n->element)->lightDef;
}

/* The arrays exist only while the job runs: the scene may change after,
   also after a cancelled run. */
void modeler3dRayJobEmpty(rayTraceDef *job) {
  if (job->objects) gFree(job->objects);
  if (job->lights) gFree(job->lights);
  // Null pointers and zero counts make a second call harmless and leave no stale address in the
  // job, which edit3d keeps between runs.
  job->objects = NULL;
  job->lights = NULL;
  job->nbObjects = 0;
  job->nbLights = 0;
}

int rayTrace3dCallback(grObjDef *) {
  addModelerLogFile("open ray tracing");
  // Created on first use, then reused by later calls.
  if (!edit3d.rayTrace) edit3d.rayTrace = newRayTrace();
  rayTraceDef *job = edit3d.rayTrace;
  modeler3dRayJobFill(job);
  job->progress = rayProcessWinUpdate;
  // A zero return skips the trace, but the arrays filled above are still released below.
  if (rayWinOpen(job, &edit3d)) {
    rayProcessWinOpen(job);
    rayTracing(job);
    rayProcessWinClose();
    rstWinOpen(job->raster);
  }
  modeler3dRayJobEmpty(job);
  return 1;
}

/* --- calculator --- */

int modeler3dCalculate(const char *expression, double *value) {
  int error = 0;
  *value = evaluate(expression ? expression : "", &error, NULL);
  // *value is written even when evaluation fails, so callers must test this result before using
  // it.
  return !error;
}

int modeler3dCalculatorText(const char *expression, char *out, int size) {
  double value;
  if (!modeler3dCalculate(expression, &value)) return 0;
  // "1+2" gives "1+2", then "result = 3" on the next line. %g keeps six significant digits:
  // 1234567 shows as 1.23457e+06.
  strFormatBounded(out, (size_t)size, "%s\nresult = %g", expression ? expression : "", value);
  return 1;
}

int evaluateEquation3dCallback(grObjDef *) {
  addModelerLogFile("open calculator");
  char expression[ASK_ANSWER_SIZE];
  snprintf(expression, sizeof expression, "%s", askString("Calculator", "Exp :", ""));
  // The 64 extra bytes hold the "\nresult = " label (10 characters), the %g number (13 at most, as
  // in -1.23457e+308) and the terminator.
  char text[ASK_ANSWER_SIZE + 64];
  if (modeler3dCalculatorText(expression, text, (int)sizeof text))
    modelerWarning("Calculator", text, "Ok", NULL, NULL);
  else
    modelerWarning("Error", "Bad equation", "Ok", NULL, NULL);
  return 1;
}

/* --- help --- */

int modelerAbout3dCallback(grObjDef *) {
  edit3dAboutWinOpen();
  return 1;
}

static const char helpText[] =
    "SHORTKEYS :\na : select all\nc : view the scene from the camera\nf : flip the view (view from the "
    "opposite point of view)\ni : Invert selection.\no : open the the configure view window\nv : view toward "
    "the selected part\nw : center the view\nx : the x axis points inside the screen\ny : the y axis points "
    "inside the screen\nz : the z axis points inside the screen\n\n- : the view goes backward (zoom in)\n+ : "
    "the view goes forward (zoom out)\nup, down, left, right, page up, page down : rotation of the view "
    "around "
    "the center of the selected part.";

int modelerHelp3dCallback(grObjDef *) {
  modelerWarning("Help", helpText, "Close", NULL, NULL);
  return 1;
}
