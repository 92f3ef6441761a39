// Shared by the installer engine's fuzz targets: a silent alert sink and a
// scratch file per process.
#pragma once

#include "Alerts.h"

#include <stdio.h>
#include <string>
#include <unistd.h>

inline int32 SilentSink(AlertKind, const char*) { return 1; }

// A path in the temporary folder unique to this process.
inline std::string ScratchPath(const char* name) {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/engine-fuzz-" + std::to_string(getpid()) +
         "-" + name;
}

inline void WriteScratch(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr)
    return;
  if (size != 0)
    fwrite(data, 1, size, f);
  fclose(f);
}
