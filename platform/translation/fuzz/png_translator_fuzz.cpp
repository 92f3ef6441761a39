// Feeds arbitrary bytes to the PNG translator and turns what it accepts
// into a bitmap.
#include <cstddef>
#include <cstdint>

#include "BitmapStream.h"
#include "TranslatorRoster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BMallocIO in;
  in.WriteAt(0, data, size);
  BBitmapStream out;
  if (BTranslatorRoster::Default()->Translate(1, &in, nullptr, &out, B_TRANSLATOR_BITMAP) == B_OK) {
    BBitmap* bitmap = nullptr;
    if (out.DetachBitmap(&bitmap) == B_OK) delete bitmap;
  }
  return 0;
}
