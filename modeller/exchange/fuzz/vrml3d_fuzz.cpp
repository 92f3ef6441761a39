// Feeds arbitrary text to the VRML reader: the two lists it returns must
// be parallel and every face must name existing vertices.
#include "meshfuzz.h"
#include "meshxchg.h"
#include "vrml3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<char> text = fuzzText(data, size);
  listDef *meshes = nullptr, *names = nullptr;
  readVrml3dText(text.data(), size, &meshes, &names);
  if (nbElem(meshes) != nbElem(names)) __builtin_trap();
  for (listDef *n = meshes; n; n = n->next) fuzzCheckMesh((const obj3dDef *)n->element);
  xchgFreeMeshes(&meshes);
  xchgFreeNames(&names);
  return 0;
}
