// Loading file manager add-ons and calling their process_refs.
#include "TrackerAddOn.h"

#include <Errors.h>

#include <cstdio>
#include <dlfcn.h>

namespace platform {

ProcessRefsHook load_tracker_addon(const char* path, status_t* error) {
  *error = B_BAD_VALUE;
  if (path == nullptr) return nullptr;
  void* object = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (object == nullptr) {
    fprintf(stderr, "%s: %s\n", path, dlerror());
    *error = B_ERROR;
    return nullptr;
  }
  void* entry = dlsym(object, "process_refs");
  if (entry == nullptr) {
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
