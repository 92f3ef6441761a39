// The map from the platform's literal paths to native folders, applied to
// every path a program hands the storage kit ("/boot/home/x" is the home
// folder's "x"); paths the kit returns are native. The map is read from the
// environment (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, TMPDIR) each time a
// path is mapped, unless a sandbox root is set: then every mapped folder
// lies inside that root, whatever the environment says.
//
// Thread-safe. Mapping never fails: a path outside the map is returned
// unchanged.
#pragma once

#include <string>

namespace platform {

// The native folders the map and find_directory use.
struct NativeFolders {
  std::string boot;      // "/boot": "/", or the sandbox root
  std::string home;      // "/boot/home"
  std::string settings;  // "/boot/home/config/settings": the XDG config folder
  std::string data;      // the XDG data folder
  std::string addOns;    // "/boot/home/config/add-ons": the suite's add-ons
  std::string apps;      // "/boot/beos/...", "/boot/apps/...": the suite's launchers
  std::string temp;      // "/boot/var/tmp", "/tmp"
  std::string trash;     // the freedesktop trash's "files" folder
};
NativeFolders native_folders();

// The native path for a path given by a program. Outside a sandbox only the
// platform's literal folders map ("/boot/home", "/boot/var/tmp" ...): any
// other path, "/boot/grub" too, is native and returned unchanged.
std::string map_path(const char* path);

// The sandbox switch: a root folder (created on demand by callers) or null
// to go back to the environment. Tests set it through a scoped fixture.
void set_storage_sandbox(const char* root);
// The sandbox root, or "" when none is set. SUITE_STORAGE_SANDBOX in the
// environment sets it at start-up.
std::string storage_sandbox();

// For tests: while it lives, the map points into `root` (which must
// exist), with the home, settings and temporary folders made; the previous
// sandbox comes back at its end.
class ScopedStorageSandbox {
 public:
  explicit ScopedStorageSandbox(const std::string& root);
  ~ScopedStorageSandbox();
  ScopedStorageSandbox(const ScopedStorageSandbox&) = delete;
  ScopedStorageSandbox& operator=(const ScopedStorageSandbox&) = delete;

 private:
  std::string fPrevious;
};

}  // namespace platform
