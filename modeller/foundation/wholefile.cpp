#include "wholefile.h"

#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>

#include "zkmem.h"

unsigned char *loadWholeFile(const char *name, size_t *size) {
  if (!name) return NULL;
  FILE *file = fopen(name, "rb");
  if (!file) return NULL;
  unsigned char *data = NULL;
  struct stat st;
  if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      st.st_size < INT_MAX) {
    *size = (size_t)st.st_size;
    data = (unsigned char *)gMalloc((int)*size);
    if (fread(data, 1, *size, file) != *size) {
      gFree(data);
      data = NULL;
    }
  }
  fclose(file);
  return data;
}

rasterDef *decodeWholeFile(const char *name,
                           rasterDef *(*decode)(const unsigned char *data, size_t size)) {
  size_t size = 0;
  unsigned char *data = loadWholeFile(name, &size);
  if (!data) return NULL;
  rasterDef *raster = decode(data, size);
  gFree(data);
  return raster;
}
