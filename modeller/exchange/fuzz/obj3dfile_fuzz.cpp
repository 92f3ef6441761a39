// Feeds arbitrary text to the OBJ reader (its MTL files are looked for in
// a folder that does not exist): every corner, normal and texture a face
// names must exist.
#include "meshfuzz.h"
#include "meshxchg.h"
#include "obj3dfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<char> text = fuzzText(data, size);
  obj3dDef *mesh = readWObj3dText(text.data(), size, "/nonexistent-fuzz-folder/");
  if (mesh) fuzzCheckMesh(mesh);
  xchgFreeMesh(mesh);
  return 0;
}
