// Fuzzes rebuilding the run view from an arbitrary flattened archive (as a
// drop from another program would bring it): refused or built, never more.
#include "runwindow.h"

#include <Message.h>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BMessage archive;
  if (archive.Unflatten(reinterpret_cast<const char*>(data), (ssize_t)size) != B_OK) return 0;
  std::unique_ptr<run::RunView> view(run::RunView::Instantiate(&archive));
  if (view != nullptr) {
    BMessage again;
    if (view->Archive(&again, true) != B_OK) __builtin_trap();
  }
  return 0;
}
