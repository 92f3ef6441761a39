// Loading file manager add-ons and calling their process_refs.
#include "TrackerAddOn.h"

#include <Errors.h>
#include <Image.h>

namespace platform {

// Opens an add-on image and finds its process_refs symbol, then run_tracker_addon calls that hook
// on the calling thread and passes back the loader's error when there is no hook.
ProcessRefsHook load_tracker_addon(const char* path, status_t* error) {
  *error = B_BAD_VALUE;
  if (path == nullptr) return nullptr;
  const image_id image = load_add_on(path);
  // Image ids are positive, so zero or a negative status both count as a failed load.
  if (image <= 0) {
    *error = image == B_BAD_VALUE ? B_BAD_VALUE : B_ERROR;
    return nullptr;
  }
  void* entry = nullptr;
  if (get_image_symbol(image, "process_refs", B_SYMBOL_TYPE_TEXT, &entry) != B_OK) {
    *error = B_NAME_NOT_FOUND;
    return nullptr;
  }
  *error = B_OK;
  return reinterpret_cast<ProcessRefsHook>(entry);
}

status_t run_tracker_addon(const char* path, const entry_ref* directory, BMessage* message) {
  if (directory == nullptr) return B_BAD_VALUE;
  status_t error;
  ProcessRefsHook hook = load_tracker_addon(path, &error);
  if (hook == nullptr) return error;
  hook(*directory, message, nullptr);
  return B_OK;
}

}  // namespace platform
