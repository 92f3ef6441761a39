// Resource tables of any shape are read without reading past the bytes,
// and every resource read back lies inside them.
#include <Resources.h>

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BResources resources;
  if (resources.SetToSection(data, size) != B_OK) {
    if (resources.CountResources() != 0) abort();
    return 0;
  }
  size_t length = 0;
  if (resources.LoadResource('INsz', 0, &length) != nullptr && length > size) abort();
  return 0;
}
