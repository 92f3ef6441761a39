// Feeds arbitrary bytes, behind one of the three version headers, to the
// reader of the older object file form.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "3dsave.h"
#include "zkmem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  static const char *const headers[3] = {"3dObject1.0     ", "3dObject1.1     ", "3dObject1.2     "};
  std::string bytes = std::string(headers[data[0] % 3], 16) + std::string((const char *)data + 1, size - 1);
  FILE *file = fmemopen(&bytes[0], bytes.size(), "rb");
  if (!file) return 0;
  obj3dDef *mesh = (obj3dDef *)gMalloc(sizeof(obj3dDef));
  memset(mesh, 0, sizeof *mesh);
  if (read3dObjectV1(file, mesh)) {
    for (int i = 0; i < mesh->nbSegments; i++)
      if (mesh->segments[i].face1 < mesh->faces || mesh->segments[i].face2 >= mesh->faces + mesh->nbFaces)
        __builtin_trap();
  }
  fclose(file);
  freeObj3d(mesh);
  return 0;
}
