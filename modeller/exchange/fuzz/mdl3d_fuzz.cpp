// Feeds arbitrary bytes to the skeletal model reader: every model it
// accepts must name only its own vertices, normals and textures.
#include "mdl3d.h"
#include "meshfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  hlMdlModelDef *models = nullptr;
  int count = 0;
  if (readHlMdlData(data, size, &models, &count))
    for (int i = 0; i < count; i++) fuzzCheckMesh(models[i].mesh);
  freeHlMdlModels(models, count);
  return 0;
}
