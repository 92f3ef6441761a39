// Feeding arbitrary bytes to an image reader that takes a file name.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "raster.h"

// A file of this process for the fuzz input, with the given suffix.
inline const std::string &fuzzInputPath(const char *suffix) {
  static const std::string path = [suffix] {
    const char *dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fuzz-input." + std::to_string(getpid()) + suffix;
  }();
  return path;
}

// Writes the input to the file and runs each reader on it. Every pixel of a
// decoded picture must be a colour (or a palette index).
inline void fuzzImageReaders(const uint8_t *data, size_t size, const char *suffix,
                             std::initializer_list<rasterDef *(*)(const char *)> readers) {
  const std::string &path = fuzzInputPath(suffix);
  FILE *file = fopen(path.c_str(), "wb");
  if (!file) return;
  fwrite(data, 1, size, file);
  fclose(file);
  for (auto reader : readers) {
    rasterDef *raster = reader(path.c_str());
    if (!raster) continue;
    for (int i = 0; i < raster->width * raster->height; i++) {
      if (raster->pixels[i] & 0xFF000000) __builtin_trap();
    }
    freeRaster(raster);
  }
  unlink(path.c_str());
}
