// Fuzzes a file's version resource as Get Info and the installer's replace
// policy read it: any bytes as the file, whose application and system
// versions are read; texts come back terminated and the installer's
// reading agrees with the application version.
#include "DestManager.h"
#include "fuzzsupport.h"

#include <AppFileInfo.h>
#include <File.h>

#include <fcntl.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  static const std::string path = ScratchPath("program");
  WriteScratch(path, data, size);
  BFile file(path.c_str(), B_READ_ONLY);
  if (file.InitCheck() != B_OK) abort();
  BAppFileInfo info(&file);
  version_info app = {};
  bool hasApp = false;
  for (version_kind kind : {B_APP_VERSION_KIND, B_SYSTEM_VERSION_KIND}) {
    version_info read;
    memset(&read, 0x55, sizeof read);
    if (info.InitCheck() != B_OK || info.GetVersionInfo(&read, kind) != B_OK) continue;
    if (memchr(read.short_info, 0, sizeof read.short_info) == nullptr ||
        memchr(read.long_info, 0, sizeof read.long_info) == nullptr)
      abort();
    if (kind == B_APP_VERSION_KIND) app = read, hasApp = true;
  }
  // The installer reads it by its name in its open folder.
  static const int folder = open(path.substr(0, path.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY);
  if (folder < 0) abort();
  int32 version[5] = {};
  if (ReadAppVersion(folder, path.substr(path.rfind('/') + 1).c_str(), version) != hasApp) abort();
  if (hasApp && ((uint32)version[0] != app.major || (uint32)version[4] != app.internal)) abort();
  return 0;
}
