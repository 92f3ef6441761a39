// Parsing hostile registry entries: rejected or accepted, never a crash,
// and what is accepted is exactly a start time and a signature line.
#include <AppRegistry.h>

#include <stdlib.h>
#include <strings.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64 start = 0;
  std::string signature;
  if (!platform::parse_app_entry(reinterpret_cast<const char*>(data), size, &start, &signature))
    return 0;
  if (std::to_string((unsigned long long)start).size() + signature.size() + 2 > size ||
      strncasecmp(signature.c_str(), "application/", 12) != 0)
    abort();
  return 0;
}
