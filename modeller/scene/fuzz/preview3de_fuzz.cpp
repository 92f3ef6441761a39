// The preview of the file dialog on arbitrary bytes: any file gives a
// preview or a black one, never a read outside the icon or the preview.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "doc3de.h"

static char input[] = "/tmp/preview3de-fuzz-XXXXXX";

static void removeInput(void) { unlink(input); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int ready = (close(mkstemp(input)), atexit(removeInput), 1);
  (void)ready;
  FILE *file = fopen(input, "wb");
  if (!file) return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  rasterDef *preview = newRaster(50, 40, 0x123456);
  if (!preview3DEFileFunc(input, preview) && preview->pixels[0] != 0) abort(); /* no icon: black */
  freeRaster(preview);
  return 0;
}
