// Fuzzes the sheet reader and the cutting of all thirteen sequences.
#include "Fatal.h"
#include "Sprites.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetFatalHandler([](const char*) {});
  BitmapGrabber grabber(data, size);
  if (grabber.CreateBitmap(true) != nullptr) {
    FrameSet set;
    if (LoadFrames(grabber, 28, &set)) FreeFrames(&set);
  }
  return 0;
}
