// Settings handed to the host's "Bitmap" layer (a flattened message whose
// "Image" is a bitmap archive, as an add-on or a kept settings file gives
// it): any bytes give a usable layer or a refused one, never a read or
// write outside the archive's data.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <Bitmap.h>
#include <Message.h>

#include "KorvaneHostKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BMessage settings;
  if (settings.Unflatten(reinterpret_cast<const char*>(data), ssize_t(size)) != B_OK) return 0;
  korvane_host::BitmapLayer layer;
  layer.Init(&settings);
  if (layer.InitCheck() == B_OK) {
    // Touch every byte of the layer's rows.
    BBitmap* bitmap = layer.Bitmap();
    volatile uint8 sum = 0;
    const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
    for (int32 i = 0; i < bitmap->BitsLength(); i++) sum = uint8(sum + bits[i]);
    BBitmap* thumb = layer.Thumb(16);
    delete thumb;
  }
  return 0;
}
