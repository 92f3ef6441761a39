// Fuzz target: the run-length depacker on arbitrary packed data; the first
// two bytes choose the unpacked length.
#include "Depack.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32 length = (int32)(data[0] | data[1] << 8);
  std::vector<uint8> out((size_t)length);
  depack_rle(data + 2, (int32)(size - 2), out.data(), length);
  return 0;
}
