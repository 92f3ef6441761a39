// Feeds arbitrary bytes to the "poly2d  " and "poly3d  " readers (the tag
// picks the reader). A polygon they accept must write back the bytes it was
// read from, up to its points; a refused one must leave the record empty.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "2dpoly.h"
#include "3dpoly.h"
#include "zkmem.h"

namespace {

/* The bytes a writer produces. */
template <typename Write>
size_t writtenSize(Write write) {
  char *buffer = NULL;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  if (!out) return 0;
  if (!write(out)) __builtin_trap();
  fclose(out);
  free(buffer);
  return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return 0;
  chunkDef header;
  if (readChunkHeader(file, &header)) {
    if (chunkIs(&header, "poly3d  ")) {
      polygon3dDef p;
      if (readPolygon3dChunk(file, &header, &p)) {
        polygon3dDef *copy = polygon3dDup(&p);
        matrix3d m;
        matrixSetUnit(&m);
        transformPolygon3d(copy, &m);
        if (writtenSize([&](FILE *f) { return writePolygon3dChunk(f, copy); }) != 12 + 4 + 12 * (size_t)p.nbPoints)
          __builtin_trap();
        freePolygon3d(copy);
        if (p.points) gFree(p.points);
      } else if (p.points || p.nbPoints) {
        __builtin_trap();
      }
    } else {
      polygon2dDef p;
      if (readPolygon2dChunk(file, &header, &p)) {
        polygon2dArrayDef *array = newPolygon2dArray();
        polygon2dArrayInsert(array, &p);
        polygon2dArrayAdd(array, array);
        point2dDef offset = {1, -1};
        polygon2dArrayMove(array, &offset);
        if (writtenSize([&](FILE *f) { return writePolygon2dChunk(f, &array->polygons[1]); }) !=
            12 + 4 + 8 * (size_t)p.nbPoints)
          __builtin_trap();
        freePolygon2dArray(array);
        if (p.points) gFree(p.points);
      } else if (p.points || p.nbPoints) {
        __builtin_trap();
      }
    }
  }
  fclose(file);
  return 0;
}
