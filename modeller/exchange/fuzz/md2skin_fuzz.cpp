// Fuzzes the MD2 reader with its skin looked up beside the model: the input
// is a skin file (its length in the first two bytes, little-endian) and
// the model. Whatever the model names as its skin, only the folder's own
// skin file is read, and a read mesh names only its own vertices.
#include "md23d.h"
#include "meshfuzz.h"
#include "meshxchg.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

char gFolder[512];

void RemoveFolder() {
  unlink((std::string(gFolder) + "skin.pcx").c_str());
  rmdir(gFolder);
}

const char *Folder() {
  if (gFolder[0] == 0) {
    struct stat shm;
    const char *base = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm" : "/tmp";
    snprintf(gFolder, sizeof gFolder, "%s/md2skin-fuzz-%d/", base, (int)getpid());
    mkdir(gFolder, 0700);
    atexit(RemoveFolder);
  }
  return gFolder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2 || size > (1 << 20)) return 0;
  const size_t skinSize = data[0] | (size_t)data[1] << 8;
  if (size - 2 < skinSize) return 0;
  const std::string folder = Folder();
  FILE *skin = fopen((folder + "skin.pcx").c_str(), "wb");
  if (skin == nullptr) abort();
  if (skinSize > 0 && fwrite(data + 2, 1, skinSize, skin) != skinSize) abort();
  fclose(skin);
  const std::string model = folder + "model.md2";
  obj3dDef *mesh = readMd2Data(data + 2 + skinSize, size - 2 - skinSize, model.c_str());
  if (mesh) {
    fuzzCheckMesh(mesh);
    if (mesh->nbTextures > 1) __builtin_trap();
  }
  xchgFreeMesh(mesh);
  return 0;
}
