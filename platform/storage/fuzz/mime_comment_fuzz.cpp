// Type files of the desktop's MIME database of any shape: the comment
// reader never reads past the bytes, and what it gives is a short,
// printable text.
#include <Mime.h>

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char text[B_MIME_TYPE_LENGTH];
  if (platform::parse_mime_comment(reinterpret_cast<const char*>(data), size, text) != B_OK)
    return 0;
  const size_t length = strnlen(text, sizeof(text));
  if (length == 0 || length == sizeof(text)) abort();
  for (size_t i = 0; i < length; i++)
    if ((unsigned char)text[i] < 0x20 || text[i] == 0x7f) abort();
  return 0;
}
