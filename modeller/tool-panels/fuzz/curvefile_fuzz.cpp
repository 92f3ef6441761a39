// The curve files on arbitrary bytes: the input, written as a file, is
// loaded as a shape set, a 2D curve and a 3D curve into an edit state that
// holds a drawing. A refused file must leave the drawing byte for byte as
// it was; an accepted one must save again and load back (a curve to the
// same bytes).
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "2dshape.h"
#include "3dcurve.h"
#include "3dmdcurvpt.h"
#include "edit3d.h"
#include "undo3d.h"

// The tool panels link the port layer, whose logic entry is the program's.
int mainApp(int, char **) { return 0; }

static std::string fileBytes(const char *path) {
  std::string out;
  FILE *f = fopen(path, "rb");
  if (!f) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  fclose(f);
  return out;
}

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

/* Everything a load may replace, as its saved bytes. */
static std::string drawing(const char *path) {
  std::string out;
  for (int kind = 0; kind < curveFileCount; kind++) {
    if (kind == curveFileCurve2d && !edit3d.currentShape) continue;
    if (curveFileSave((curveFileKind)kind, path)) out += fileBytes(path);
    out += '|';
  }
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char input[] = "/tmp/curvefile_fuzz_inXXXXXX";
  int fd = mkstemp(input);
  if (fd < 0) return 0;
  int written = write(fd, data, size) == (ssize_t)size;
  close(fd);
  char probe[] = "/tmp/curvefile_fuzz_outXXXXXX";
  int pfd = mkstemp(probe);
  if (pfd >= 0) close(pfd);
  if (written && pfd >= 0) {
    memset(&edit3d, 0, sizeof edit3d);
    for (int kind = 0; kind < curveFileCount; kind++) {
      fillDrawing();
      edit3d.selectKind = kind == curveFileCurve3d ? selKindCurve3dPoint : selKindShapePoint;
      std::string before = drawing(probe);
      curveFileLoad((curveFileKind)kind, input);
      if (edit3d.undoCount == 0 && drawing(probe) != before) __builtin_trap(); /* refused yet changed */
      if (edit3d.undoCount > 0) {
        /* accepted: what was read saves and reloads to the same bytes */
        if (kind == curveFileShapes)
          edit3d.currentShape = edit3d.shapeSet->nbShapes ? edit3d.shapeSet->shapes[0] : NULL;
        std::string once = drawing(probe);
        if (kind != curveFileCurve2d || edit3d.currentShape) {
          curveFileSave((curveFileKind)kind, probe);
          curveFileLoad((curveFileKind)kind, probe);
          if (kind == curveFileShapes)
            edit3d.currentShape = edit3d.shapeSet->nbShapes ? edit3d.shapeSet->shapes[0] : NULL;
          /* a shape set is oriented again by containment as it is read,
             which need not settle for degenerate (e.g. not-a-number)
             outlines: only the curves must come back byte for byte */
          if (kind != curveFileShapes && drawing(probe) != once) __builtin_trap();
        }
      }
      edit3dUndoEmpty();
      edit3dEmptySelection(&edit3d);
      freeShape2dSet(edit3d.shapeSet);
      freeCurve3d(edit3d.curve3d);
      memset(&edit3d, 0, sizeof edit3d);
    }
  }
  unlink(input);
  if (pfd >= 0) unlink(probe);
  return 0;
}
