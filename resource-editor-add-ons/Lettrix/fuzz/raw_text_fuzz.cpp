// Fuzz target: ExpandRawText and ContractRawText on arbitrary bytes (each
// in a block of exactly its size), and the round trip of data ending in a
// NUL, which must give the bytes back.
#include <RawText.h>

#include <stdlib.h>
#include <string.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  bytes.push_back(0);
  for (bool breaks : {false, true}) {
    const int32 count = ExpandRawText(nullptr, bytes.data(), (uint32)bytes.size(), breaks);
    std::vector<char> text((size_t)count);
    if (ExpandRawText(text.data(), bytes.data(), (uint32)bytes.size(), breaks) != count) abort();
    // The expansion ends in the raw NUL, so it is a C string.
    if (count < 1 || text.back() != 0) abort();
    std::vector<uint8_t> back((size_t)ContractRawText(nullptr, text.data()));
    ContractRawText(back.data(), text.data());
    if (back != bytes) abort();
  }
  // The input as text: contraction reads only up to its NUL.
  const int32 length = ContractRawText(nullptr, reinterpret_cast<const char*>(bytes.data()));
  std::vector<uint8_t> out((size_t)length);
  if (ContractRawText(out.data(), reinterpret_cast<const char*>(bytes.data())) != length) abort();
  return 0;
}
