// The literal-path map and the sandbox switch.
#include <PathMap.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <mutex>

namespace platform {

namespace {

std::mutex gMutex;
bool gSandboxRead = false;
std::string gSandbox;

std::string env_or(const char* name, const std::string& fallback) {
  const char* value = getenv(name);
  if (value != nullptr && value[0] == '/') return value;
  return fallback;
}

std::string sandbox_root() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gSandboxRead) {
    gSandboxRead = true;
    const char* value = getenv("SUITE_STORAGE_SANDBOX");
    if (value != nullptr && value[0] == '/') gSandbox = value;
  }
  return gSandbox;
}

// A prefix rule: the literal and the folder it stands for.
struct Rule {
  const char* literal;
  std::string NativeFolders::*folder;
  const char* below;  // appended to the folder
};

// Longest literals first: the first rule whose literal is a whole-component
// prefix of the path wins. The last one, the boot volume itself, maps only
// inside a sandbox: outside, "/boot" and what lies below it outside the
// literals above ("/boot/grub") are the native folder of that name.
const Rule kRules[] = {
    {"/boot/home/config/settings", &NativeFolders::settings, ""},
    {"/boot/home/config/add-ons", &NativeFolders::addOns, ""},
    {"/boot/home/Desktop/Trash", &NativeFolders::trash, ""},
    {"/boot/var/tmp", &NativeFolders::temp, ""},
    {"/boot/home", &NativeFolders::home, ""},
    {"/boot/beos", &NativeFolders::apps, "/beos"},
    {"/boot/apps", &NativeFolders::apps, "/apps"},
    {"/boot", &NativeFolders::boot, ""},
};
const Rule& kBootRule = kRules[sizeof kRules / sizeof kRules[0] - 1];

void mkdir_all(const std::string& path) {
  for (size_t at = 1; at <= path.size(); at++)
    if (at == path.size() || path[at] == '/') mkdir(path.substr(0, at).c_str(), 0755);
}

}  // namespace

NativeFolders native_folders() {
  NativeFolders folders;
  std::string root = sandbox_root();
  if (!root.empty()) {
    folders.boot = root;
    folders.home = root + "/home";
    folders.settings = folders.home + "/.config";
    folders.data = folders.home + "/.local/share";
    folders.temp = root + "/tmp";
  } else {
    folders.boot = "/";
    folders.home = env_or("HOME", "/root");
    folders.settings = env_or("XDG_CONFIG_HOME", folders.home + "/.config");
    folders.data = env_or("XDG_DATA_HOME", folders.home + "/.local/share");
    folders.temp = env_or("TMPDIR", "/tmp");
  }
  folders.addOns = folders.data + "/suite/add-ons";
  folders.apps = folders.data + "/suite/launchers";
  folders.trash = folders.data + "/Trash/files";
  return folders;
}

std::string map_path(const char* path) {
  if (path == nullptr) return std::string();
  if (strncmp(path, "/boot", 5) != 0 || (path[5] != '\0' && path[5] != '/')) return path;
  NativeFolders folders = native_folders();
  for (const Rule& rule : kRules) {
    size_t length = strlen(rule.literal);
    if (strncmp(path, rule.literal, length) != 0) continue;
    if (path[length] != '\0' && path[length] != '/') continue;
    if (&rule == &kBootRule && folders.boot == "/") return path;
    std::string result = folders.*rule.folder;
    result += rule.below;
    const char* rest = path + length;
    // "/" + "/x" must not give "//x".
    if (result == "/" && rest[0] == '/') result.clear();
    result += rest;
    return result.empty() ? std::string("/") : result;
  }
  return path;
}

void set_storage_sandbox(const char* root) {
  std::lock_guard<std::mutex> lock(gMutex);
  gSandboxRead = true;
  gSandbox = root != nullptr ? root : "";
}

std::string storage_sandbox() { return sandbox_root(); }

ScopedStorageSandbox::ScopedStorageSandbox(const std::string& root) : fPrevious(sandbox_root()) {
  set_storage_sandbox(root.c_str());
  NativeFolders folders = native_folders();
  for (const std::string* folder : {&folders.home, &folders.settings, &folders.temp})
    mkdir_all(*folder);
}

ScopedStorageSandbox::~ScopedStorageSandbox() {
  set_storage_sandbox(fPrevious.empty() ? nullptr : fPrevious.c_str());
}

}  // namespace platform
