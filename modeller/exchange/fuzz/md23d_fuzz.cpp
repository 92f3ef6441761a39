// Feeds arbitrary bytes to the MD2 reader (no skin looked for): a model it
// accepts must name only its own vertices.
#include "md23d.h"
#include "meshfuzz.h"
#include "meshxchg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  obj3dDef *mesh = readMd2Data(data, size, nullptr);
  if (mesh) fuzzCheckMesh(mesh);
  xchgFreeMesh(mesh);
  return 0;
}
