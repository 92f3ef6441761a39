// The curve files on arbitrary bytes: the input, written as a file, is
// loaded as a shape set, a 2D curve and a 3D curve into an edit state that
// holds a drawing. A refused file must leave the drawing byte for byte as
// it was; an accepted one must save again and load back (a curve to the
// same bytes). Drawings are compared as the chunks a save writes, made in
// memory; the files live on the memory file system when there is one.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "2dshape.h"
#include "3dcurve.h"
#include "3dmdcurvpt.h"
#include "edit3d.h"
#include "fuzzinput.h"
#include "undo3d.h"

// The tool panels link the port layer, whose logic entry is the program's.
int mainApp(int, char **) { return 0; }

/* The drawing the loads may replace: a closed triangle and a 2-point path. */
static void fillDrawing(void) {
  curve2dDef *c = newCurve2d(3);
  const float xy[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  for (int i = 0; i < 3; i++) c->points[i] = {xy[i][0], xy[i][1], 1, 1, 0, 0};
  c->closed = 1;
  shape2dDef *shape = newShape2d();
  shape2dAppend(shape, curve2dUpdate(c));
  edit3d.shapeSet = newShape2dSet();
  shape2dSetAdd(edit3d.shapeSet, shape);
  edit3d.currentShape = shape;
  edit3d.curve3d = newCurve3dLine(10);
}

/* Everything a load may replace, as the bytes its save writes (in memory). */
static std::string drawing(void) {
  char *bytes = NULL;
  size_t size = 0;
  FILE *out = open_memstream(&bytes, &size);
  if (!out) abort();
  if (edit3d.shapeSet) writeShape2dSetChunk(out, edit3d.shapeSet);
  fputc('|', out);
  if (edit3d.currentShape && edit3d.currentShape->nbCurves > 0) writeCurve2dChunk(out, edit3d.currentShape->curves[0]);
  fputc('|', out);
  if (edit3d.curve3d) writeCurve3dChunk(out, edit3d.curve3d);
  fclose(out);
  std::string text(bytes, size);
  free(bytes);
  return text;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *input = fuzzinput::ScratchFile(0), *probe = fuzzinput::ScratchFile(1);
  FILE *file = fopen(input, "wb");
  if (!file) abort();
  if (size && fwrite(data, 1, size, file) != size) abort();
  fclose(file);
  memset(&edit3d, 0, sizeof edit3d);
  for (int kind = 0; kind < curveFileCount; kind++) {
    fillDrawing();
    edit3d.selectKind = kind == curveFileCurve3d ? selKindCurve3dPoint : selKindShapePoint;
    std::string before = drawing();
    curveFileLoad((curveFileKind)kind, input);
    if (edit3d.undoCount == 0 && drawing() != before) __builtin_trap(); /* refused yet changed */
    if (edit3d.undoCount > 0) {
      /* accepted: what was read saves and reloads to the same bytes */
      if (kind == curveFileShapes) edit3d.currentShape = edit3d.shapeSet->nbShapes ? edit3d.shapeSet->shapes[0] : NULL;
      std::string once = drawing();
      if (kind != curveFileCurve2d || edit3d.currentShape) {
        curveFileSave((curveFileKind)kind, probe);
        curveFileLoad((curveFileKind)kind, probe);
        if (kind == curveFileShapes)
          edit3d.currentShape = edit3d.shapeSet->nbShapes ? edit3d.shapeSet->shapes[0] : NULL;
        /* a shape set is oriented again by containment as it is read,
           which need not settle for degenerate (e.g. not-a-number)
           outlines: only the curves must come back byte for byte */
        if (kind != curveFileShapes && drawing() != once) __builtin_trap();
      }
    }
    edit3dUndoEmpty();
    edit3dEmptySelection(&edit3d);
    freeShape2dSet(edit3d.shapeSet);
    freeCurve3d(edit3d.curve3d);
    memset(&edit3d, 0, sizeof edit3d);
  }
  return 0;
}
