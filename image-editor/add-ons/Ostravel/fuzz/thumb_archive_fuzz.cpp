// Fuzz target: a stored thumbnail attribute ("ROZIV:Thumbnail", written by
// any program) turned back into a bitmap.
#include <cstddef>
#include <cstdint>

#include <Bitmap.h>

#include "ThumbStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BBitmap* thumb = ThumbFromArchive(data, size);
  if (thumb != nullptr) {
    // A thumbnail that came back is whole: touch its last byte.
    volatile uint8_t last = static_cast<uint8_t*>(thumb->Bits())[thumb->BitsLength() - 1];
    (void)last;
    delete thumb;
  }
  return 0;
}
