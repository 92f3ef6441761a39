// The ".blb" import on arbitrary text: a refused text leaves the blob as it
// was; an accepted one holds spheres only and survives the preview
// polygonizer, a copy and the blob chunk written and read back.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "blob3d.h"
#include "blobpoly.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  vector3d origin = {0, 0, 0};
  blobDef *blob = newBlob(7.0f);
  blobAddComponent(blob, newBlobEllipse(&origin, 2.0f, 1.0f));
  int ok = readBlobText(blob, (const char *)data, size);
  if (!ok && (blob->threshold != 7.0f || blob->nbComponents != 1)) abort();
  for (int i = 0; ok && i < blob->nbComponents; i++)
    if (blob->components[i]->kind != blobKindSphere) abort();
  // The preview on its coarsest grid (five samples an axis): every value
  // read still meets the polygonizer, and most of a run stays with the
  // reader.
  if (ok && blob->nbComponents <= 64) freeObj3d(blobQuickPolygonize(blob, 1e30f));
  blobDef *copy = blobDup(blob);
  FILE *file = tmpfile();
  if (file && write3dBlobChunk(file, copy)) {
    rewind(file);
    chunkDef header;
    blobDef *back = NULL;
    if (!readChunkHeader(file, &header) || !read3dBlobChunk(file, &header, &back) ||
        back->nbComponents != copy->nbComponents)
      abort();
    freeBlob(back);
  }
  if (file) fclose(file);
  freeBlob(copy);
  freeBlob(blob);
  return 0;
}
