// find_directory over the native folders of the path map.
#include <Directory.h>
#include <FindDirectory.h>
#include <Path.h>
#include <PathMap.h>

namespace {

// The table stores no path itself: each row names a string member of NativeFolders by pointer, and
// find_directory applies that pointer to the value platform::native_folders() gives at the time of
// the call.
struct Folder {
  directory_which which;
  std::string platform::NativeFolders::*base;
  // Appended to the base exactly as written, so it carries its own leading slash, or is empty when
  // the base folder is itself the answer.
  const char* below;
};

// One row per folder a program may ask for.
const Folder kFolders[] = {
    {B_DESKTOP_DIRECTORY, &platform::NativeFolders::home, "/Desktop"},
    {B_TRASH_DIRECTORY, &platform::NativeFolders::trash, ""},
    {B_BEOS_DIRECTORY, &platform::NativeFolders::apps, "/beos"},
    {B_BEOS_SYSTEM_DIRECTORY, &platform::NativeFolders::apps, "/beos/system"},
    {B_BEOS_ADDONS_DIRECTORY, &platform::NativeFolders::data, "/suite/system-add-ons"},
    {B_BEOS_BOOT_DIRECTORY, &platform::NativeFolders::boot, ""},
    {B_BEOS_APPS_DIRECTORY, &platform::NativeFolders::apps, "/beos/apps"},
    {B_BEOS_BIN_DIRECTORY, &platform::NativeFolders::apps, "/beos/bin"},
    {B_BEOS_PREFERENCES_DIRECTORY, &platform::NativeFolders::apps, "/beos/preferences"},
    {B_COMMON_DIRECTORY, &platform::NativeFolders::data, "/suite/common"},
    {B_COMMON_SETTINGS_DIRECTORY, &platform::NativeFolders::data, "/suite/common/settings"},
    {B_COMMON_TEMP_DIRECTORY, &platform::NativeFolders::temp, ""},
    {B_COMMON_ADDONS_DIRECTORY, &platform::NativeFolders::data, "/suite/common/add-ons"},
    {B_COMMON_BOOT_DIRECTORY, &platform::NativeFolders::boot, ""},
    {B_USER_DIRECTORY, &platform::NativeFolders::home, ""},
    {B_USER_CONFIG_DIRECTORY, &platform::NativeFolders::settings, ""},
    {B_USER_ADDONS_DIRECTORY, &platform::NativeFolders::addOns, ""},
    {B_USER_BOOT_DIRECTORY, &platform::NativeFolders::boot, ""},
    {B_USER_SETTINGS_DIRECTORY, &platform::NativeFolders::settings, ""},
    {B_USER_DESKTOP_DIRECTORY, &platform::NativeFolders::home, "/Desktop"},
    {B_APPS_DIRECTORY, &platform::NativeFolders::apps, "/apps"},
    {B_PREFERENCES_DIRECTORY, &platform::NativeFolders::apps, "/beos/preferences"},
    {B_UTILITIES_DIRECTORY, &platform::NativeFolders::apps, "/apps/utilities"},
};

}  // namespace

// The path is unset before the lookup, so an unknown constant or a folder that cannot be made
// leaves no earlier path behind. The volume argument is ignored.
status_t find_directory(directory_which which, BPath* path, bool create, BVolume*) {
  if (path == nullptr) return B_BAD_VALUE;
  path->Unset();
  for (const Folder& folder : kFolders) {
    if (folder.which != which) continue;
    platform::NativeFolders folders = platform::native_folders();
    // The member pointer is applied before the addition. With apps at "/opt/x",
    // B_BEOS_BIN_DIRECTORY gives "/opt/x" + "/beos/bin" = "/opt/x/beos/bin".
    std::string native = folders.*folder.base + folder.below;
    if (create) {
      status_t status = create_directory(native.c_str(), 0755);
      if (status != B_OK) return status;
    }
    // Without `create` nothing has checked that the folder exists, so B_OK does not promise that
    // it does.
    return path->SetTo(native.c_str());
  }
  return B_BAD_VALUE;
}
