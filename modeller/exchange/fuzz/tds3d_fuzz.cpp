// Feeds arbitrary bytes to the 3DS reader: a file it accepts must give
// meshes whose corners name vertices and whose faces name textures.
#include "3ds3d.h"
#include "meshfuzz.h"
#include "meshxchg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  listDef *objects = nullptr, *names = nullptr;
  if (read3dsData(data, size, "", 0, nullptr, &objects, &names) == LOAD3DS_OK)
    for (listDef *n = objects; n; n = n->next) fuzzCheckMesh((const obj3dDef *)n->element);
  xchgFreeMeshes(&objects);
  xchgFreeNames(&names);
  return 0;
}
