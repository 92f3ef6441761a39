// The expression evaluator on arbitrary text, with and without variables:
// it must end, within its stacks, with a value or its error flag.
#include <stdint.h>
#include <string>

#include "equation3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text((const char *)data, size);
  int error = -1;
  evaluate(text.c_str(), &error, nullptr);
  if (error != 0 && error != 1) __builtin_trap();
  evaluate(text.c_str(), &error, equation3dGetVariable);
  return 0;
}
