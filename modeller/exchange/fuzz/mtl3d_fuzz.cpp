// An OBJ file with its MTL file and the texture image that names: the input
// is the OBJ text, a zero byte, the MTL text ("m.mtl" beside the model), a
// zero byte and the image's bytes, found under every image suffix ("t.tga",
// "t.bmp", ...). Every face's material and texture must be the mesh's own.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fuzzinput.h"
#include "meshfuzz.h"
#include "meshxchg.h"
#include "obj3dfile.h"

namespace {

const char *const kImageNames[] = {"t.tga", "t.bmp", "t.pcx", "t.gif", "t.jpg", "T.TGA"};

void writeFile(const std::string &path, const uint8_t *data, size_t size) {
  FILE *file = fopen(path.c_str(), "wb");
  if (!file) abort();
  if (size && fwrite(data, 1, size, file) != size) abort();
  fclose(file);
}

char madeFolder[4096];

/* Removes the folder and its files at exit. */
void removeFolder() {
  const std::string dir = madeFolder;
  unlink((dir + "m.mtl").c_str());
  for (const char *name : kImageNames) unlink((dir + name).c_str());
  rmdir(madeFolder);
}

/* A folder of this process's own ending in "/", its image names all links
   of one file, so that one write gives every suffix the image; removed at
   exit. */
const std::string &folder() {
  static const std::string path = [] {
    const char *tmp = getenv("TMPDIR");
    std::string made = std::string(tmp ? tmp : "/tmp") + "/mtl3d-fuzz-" + std::to_string(getpid()) + "/";
    mkdir(made.c_str(), 0700);
    writeFile(made + kImageNames[0], nullptr, 0);
    for (const char *name : kImageNames) link((made + kImageNames[0]).c_str(), (made + name).c_str());
    snprintf(madeFolder, sizeof madeFolder, "%s", made.c_str());
    atexit(removeFolder);
    return made;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &dir = folder();
  const uint8_t *at = data, *end = data + size;
  std::string obj = fuzzinput::TakeToZero(&at, end);
  std::string mtl = fuzzinput::TakeToZero(&at, end);
  writeFile(dir + "m.mtl", (const uint8_t *)mtl.data(), mtl.size());
  writeFile(dir + kImageNames[0], at, (size_t)(end - at));
  std::vector<char> text(obj.begin(), obj.end());
  text.push_back(0);
  obj3dDef *mesh = readWObj3dText(text.data(), obj.size(), dir.c_str());
  if (mesh) {
    fuzzCheckMesh(mesh);
    for (int f = 0; f < mesh->nbFaces; f++) {
      const face3dDef *face = &mesh->faces[f];
      if (!face->material) __builtin_trap();
      if (face->texturePos && (face->texture < 0 || !mesh->textures[face->texture])) __builtin_trap();
    }
  }
  xchgFreeMesh(mesh);
  return 0;
}
