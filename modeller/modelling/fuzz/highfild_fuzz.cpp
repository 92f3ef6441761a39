// The "highfild" chunk reader on arbitrary bytes: bad data is refused whole
// (the field left zeroed), and a field it accepts survives what a loaded
// field goes through: the sea, the mesh and writing it again.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "color.h"
#include "highfild.h"
#include "zkmem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int ready = (initColorVar(), 1);
  (void)ready;
  if (size == 0) return 0;
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return 0;
  chunkDef header;
  if (readChunkHeader(file, &header)) {
    heightfieldDef *field = (heightfieldDef *)gMalloc((int)sizeof(heightfieldDef));
    memset(field, 0, sizeof *field);
    if (readHeightfieldChunk(file, &header, field)) {
      heightfieldSeaTexture(field, 0.5f, 0x0000FF);
      if ((int64_t)field->width * field->height <= 4096) {
        obj3dDef *mesh = build3dHighField(field, 5);
        if (mesh && mesh->nbTextures) freeMidmap(mesh->textures[0]);
        freeObj3d(mesh);
      }
      FILE *out = fopen("/dev/null", "wb");
      if (out) {
        writeHeightfieldChunk(out, field);
        fclose(out);
      }
    } else {
      heightfieldDef zero;
      memset(&zero, 0, sizeof zero);
      if (memcmp(field, &zero, sizeof zero) != 0) __builtin_trap(); /* refused: nothing kept */
    }
    freeHeightfield(field);
  }
  fclose(file);
  return 0;
}
