// The document reader on arbitrary bytes: a file it refuses leaves the
// scene as it was; a scene it accepts survives what a loaded scene goes
// through (saving it again, the selection measures, an undo step pushed
// and undone over every object).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "color.h"
#include "doc3de.h"
#include "fixed.h"
#include "undo3d.h"

static char input[] = "/tmp/doc3de-fuzz-XXXXXX";
static char output[] = "/tmp/doc3de-fuzz-out-XXXXXX";

static void removeFiles(void) {
  unlink(input);
  unlink(output);
}

static int prepare(void) {
  initFixed();
  initColorVar();
  close(mkstemp(input));
  close(mkstemp(output));
  atexit(removeFiles);
  edit3d.drawDepth = 32;
  return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int ready = prepare();
  (void)ready;
  FILE *file = fopen(input, "wb");
  if (!file) return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  listDef *objects = edit3d.objects, *lights = edit3d.lights;
  if (!load3dEdit(&edit3d, input)) {
    if (edit3d.objects != objects || edit3d.lights != lights) abort(); /* refused: nothing changed */
    return 0;
  }
  save3dEdit(&edit3d, output);
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindObject;
  for (listDef *n = edit3d.objects; n; n = n->next)
    addElem(&edit3d.selection, newSelected3d((editObj3dDef *)n->element));
  vector3d v;
  computeBarycenter(&v);
  computeSize(&v);
  edit3dAddUndo(UNDO_CHANGED, "fuzz", 0);
  edit3dUndo(1);
  edit3dColorSelectedfaces();
  edit3dFreeScene(&edit3d);
  undo3dEmptyRing(&edit3d);
  return 0;
}
