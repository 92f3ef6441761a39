// Feeds arbitrary bytes to the gradient file reader and computes the table
// of whatever it accepts.
#include <cstddef>
#include <cstdint>

#include "Gradient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Gradient gradient(nullptr);
  if (ReadGradientData(data, size, &gradient) == B_OK) {
    gradient.Calc();
    volatile uint8 sink = gradient.GetColor(0.5f).red;
    (void)sink;
  }
  return 0;
}
