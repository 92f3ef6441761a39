// Reads the input as a ".pal" and as a ".mpal" palette file.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "mpalwin.h"
#include "palwin.h"

static char name[] = "/tmp/palettefile_fuzz.XXXXXX";

static void removeInput(void) { unlink(name); }

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size) {
  static int fd = -1;
  if (fd < 0) {
    fd = mkstemp(name);
    if (fd < 0) return 0;
    atexit(removeInput);
  }
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size) return 0;
  freePaletteObj(readPaletteObjFile(name));
  freeMPaletteObj(readMPaletteObjFile(name));
  return 0;
}
