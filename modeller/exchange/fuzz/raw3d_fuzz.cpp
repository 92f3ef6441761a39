// Feeds arbitrary text to the raw triangle reader: every face it makes
// must name existing vertices.
#include "meshfuzz.h"
#include "meshxchg.h"
#include "raw3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<char> text = fuzzText(data, size);
  obj3dDef *mesh = xchgNewMesh();
  if (readRaw3dText(text.data(), size, mesh, nullptr)) fuzzCheckMesh(mesh);
  xchgFreeMesh(mesh);
  return 0;
}
