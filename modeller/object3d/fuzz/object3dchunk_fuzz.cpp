// Feeds arbitrary bytes to the "object3d" reader. A mesh it accepts must
// write back, read again and write the same bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "3dsave.h"
#include "zkmem.h"

namespace {

// Owns what one read leaves behind. The destructor runs whether or not ok is set, so a refused
// chunk has its partial results released here too.
struct Loaded {
  int ok = 0;
  obj3dDef mesh;
  char **names = NULL;
  listDef *materials = NULL;

  explicit Loaded(FILE *file) {
    // Without a readable header nothing else fills the mesh, and the destructor still looks at its
    // counts and pointers.
    memset(&mesh, 0, sizeof mesh);
    chunkDef header;
    if (readChunkHeader(file, &header)) ok = read3dObjectChunk(file, &header, &mesh, &names, &materials);
  }
  ~Loaded() {
    for (int i = 0; i < mesh.nbTextures && mesh.textures; i++) freeMidmap(mesh.textures[i]);
    // freeObj3d releases the record itself along with its contents, so it gets a heap copy that
    // takes over the pointers; mesh is only a member of this object.
    obj3dDef *heap = (obj3dDef *)gMalloc(sizeof(obj3dDef));
    *heap = mesh;
    freeObj3d(heap);
    for (int i = 0; names && names[i]; i++) gFree(names[i]);
    if (names) gFree(names);
    freeRawMaterialList(&materials);
  }
};

std::string written(const Loaded &loaded) {
  FILE *file = tmpfile();
  if (!file || !write3dObjectChunk(file, &loaded.mesh, loaded.names)) __builtin_trap();
  std::string bytes((size_t)ftell(file), '\0');
  rewind(file);
  if (fread(&bytes[0], 1, bytes.size(), file) != bytes.size()) __builtin_trap();
  fclose(file);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return 0;
  Loaded first(file);
  fclose(file);
  if (!first.ok) return 0;
  std::string bytes = written(first);
  file = fmemopen(&bytes[0], bytes.size(), "rb");
  Loaded second(file);
  fclose(file);
  // Testing ok first keeps a refused mesh from reaching the writer.
  if (!second.ok || written(second) != bytes) __builtin_trap();
  return 0;
}
