// The cut of UTF-8 text between characters.
#include "Utf8.h"

size_t utf8_prefix_length(const char* text, size_t length, size_t maxBytes) {
  if (length <= maxBytes) return length;
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  // Back over at most three continuation bytes to the first byte of the
  // last character; further back they belong to no character and stay.
  size_t lead = maxBytes;
  while (lead > 0 && maxBytes - lead < 3 && (t[lead - 1] & 0xC0) == 0x80) lead--;
  if (lead == 0) return maxBytes;
  lead--;
  return lead + utf8_sequence_length(t[lead]) > maxBytes ? lead : maxBytes;
}
