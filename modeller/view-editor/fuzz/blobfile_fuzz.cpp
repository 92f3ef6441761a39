// The blob editor's ".3db" loader on arbitrary bytes: a refused file leaves
// the edited blob, the selection and the undo ring as they were; an
// accepted one survives the preview polygonizer and is saved and loaded
// back with the same components.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "3dedblob.h"
#include "3dedpick.h"
#include "blobpoly.h"
#include "fuzzinput.h"
#include "undo3d.h"

// The views link the port layer, whose logic entry is the program's.
int mainApp(int, char **) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *input = fuzzinput::ScratchFile(0), *saved = fuzzinput::ScratchFile(1);
  FILE *file = fopen(input, "wb");
  if (!file) abort();
  if (size && fwrite(data, 1, size, file) != size) abort();
  fclose(file);

  memset(&edit3d, 0, sizeof edit3d);
  edit3d.selectKind = selKindBlob;
  edit3d.blob = newBlob(7.0f);
  vector3d origin = {0, 0, 0};
  blobAddComponent(edit3d.blob, newBlobSphere(&origin, 3.0f, 2.0f));
  addElem(&edit3d.selection, ed3dPickIndexEntry(NULL, 0));

  if (!ed3dblobLoadFile(input)) {
    if (edit3d.blob->threshold != 7.0f || edit3d.blob->nbComponents != 1 || !edit3d.selection || edit3d.undoCount != 0)
      abort();
  } else {
    if (edit3d.selection || edit3d.undoCount != 1) abort();
    // The preview on its coarsest grid (five samples an axis): every value
    // read still meets the polygonizer, and most of a run stays with the
    // reader.
    if (edit3d.blob->nbComponents <= 16) freeObj3d(blobQuickPolygonize(edit3d.blob, 1e30f));
    int count = edit3d.blob->nbComponents;
    if (ed3dblobSaveFile(saved)) {
      if (!ed3dblobLoadFile(saved) || edit3d.blob->nbComponents != count) abort();
    }
  }
  edit3dEmptySelection(&edit3d);
  undo3dEmptyRing(&edit3d);
  freeBlob(edit3d.blob);
  edit3d.blob = NULL;
  return 0;
}
