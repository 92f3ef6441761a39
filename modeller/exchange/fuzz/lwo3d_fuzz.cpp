// Feeds arbitrary bytes to the LightWave object reader: a refused file
// leaves the mesh empty, an accepted one names only existing vertices.
#include "lwo3d.h"
#include "meshfuzz.h"
#include "meshxchg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  obj3dDef *mesh = xchgNewMesh();
  if (readLwo3dData(data, size, mesh, nullptr))
    fuzzCheckMesh(mesh);
  else if (mesh->nbPoints || mesh->nbFaces || mesh->points || mesh->faces)
    __builtin_trap();
  xchgFreeMesh(mesh);
  return 0;
}
