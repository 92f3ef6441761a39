// An installer program file of any content (an executable with its
// ".rsrc" section, or a resource table) read for the icons the windows draw
// from it: an icon whose resource is not exactly its size is left out,
// nothing is read past a resource.
#include "Icons.h"

#include <Bitmap.h>
#include <Entry.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static char made[4096];
  static const std::string path = [] {
    const char* tmp = getenv("TMPDIR");
    std::string file =
        std::string(tmp != nullptr ? tmp : "/tmp") + "/appicons-fuzz-" + std::to_string(getpid());
    snprintf(made, sizeof made, "%s", file.c_str());
    atexit([] { unlink(made); });
    return file;
  }();
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) abort();
  if (size != 0 && fwrite(data, 1, size, file) != size) abort();
  fclose(file);
  entry_ref ref;
  if (get_ref_for_path(path.c_str(), &ref) != B_OK) abort();
  SetGlobalIcons(ref);
  for (BBitmap* icon : {gYellowWarnIcon, gGenericFileSIcon, gGenericFolderSIcon})
    if (icon != nullptr) (void)icon->Bounds();
  uint8 bits[256];
  LoadQuestionBits(ref, bits);
  FreeGlobalIcons();
  return 0;
}
