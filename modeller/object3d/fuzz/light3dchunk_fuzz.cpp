// Feeds arbitrary bytes to the light and camera readers. A light they
// accept must write back and read again to the same bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "3dsave.h"
#include "fixed.h"

// The write leaves the file position at the end of the chunk, so ftell gives the string its length
// before rewind and the read back.
static std::string lightBytes(const light3dDef *light) {
  FILE *file = tmpfile();
  if (!file || !write3dLightChunk(file, light)) __builtin_trap();
  std::string bytes((size_t)ftell(file), '\0');
  rewind(file);
  if (fread(&bytes[0], 1, bytes.size(), file) != bytes.size()) __builtin_trap();
  fclose(file);
  return bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int ready = (initFixed(), 1);
  (void)ready;
  if (size == 0) return 0;
  FILE *file = fmemopen((void *)data, size, "rb");
  if (!file) return 0;
  chunkDef header;
  if (readChunkHeader(file, &header)) {
    // Any other tag goes to the light reader, so that reader also meets chunks that are not
    // lights.
    if (chunkIs(&header, "camera3d")) {
      camera3dDef camera;
      read3dCameraChunk(file, &header, &camera);
    } else {
      light3dDef light;
      memset(&light, 0, sizeof light);
      if (read3dLightChunk(file, &header, &light)) {
        std::string bytes = lightBytes(&light);
        FILE *again = fmemopen(&bytes[0], bytes.size(), "rb");
        light3dDef copy;
        memset(&copy, 0, sizeof copy);
        // The second written form is compared with the first, not with the input, so input the
        // writer would lay out differently still passes. The || order keeps copy from being
        // written unless both reads succeeded.
        if (!readChunkHeader(again, &header) || !read3dLightChunk(again, &header, &copy) || lightBytes(&copy) != bytes)
          __builtin_trap();
        fclose(again);
      }
    }
  }
  fclose(file);
  return 0;
}
