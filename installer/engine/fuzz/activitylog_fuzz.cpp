// Activity log files of any content: every entry read back is a whole
// message from inside the file, and the walk ends.
#include "Log.h"
#include "fuzzsupport.h"

#include <sys/stat.h>

#include <stdlib.h>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made once and removed when the fuzzer exits.
  const std::string& folder = ScratchFolder();
  WriteScratch(folder + "/" + kLogFileName, data, size);
  Log log(folder.c_str());
  // Each entry takes at least its 4-byte length: more would be a loop.
  for (size_t read = 0;; read++) {
    std::unique_ptr<BMessage> entry(log.GetNextEntry());
    if (entry == nullptr) break;
    if (read > size / 4) abort();
  }
  return 0;
}
