// Fuzz target: the "vrlx.dat" reader (table, every entry's layout and
// packed data) on arbitrary archive files.
#include "VrlxFiles.h"

#include <unistd.h>

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/vrlx_archive_fuzz." + std::to_string(getpid());
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  bool written = fwrite(data, 1, size, file) == size;
  if (fclose(file) != 0 || !written) return 0;
  if (vrlx_init(path.c_str()) == 0) vrlx_check_all();
  vrlx_close();
  unlink(path.c_str());
  return 0;
}
