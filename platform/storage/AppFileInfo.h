// BAppFileInfo: the version information of a program file, kept as a
// resource of its ".rsrc" section (Resources.h): type 'APPV', id 1 for
// the application's version and id 2 for the system's, each 340 bytes,
// little-endian: uint32 major, middle, minor, variety, internal, then
// short_info (64 bytes) and long_info (256 bytes), each cut at its first
// zero and always returned zero-terminated.
//
// A file without a sound ".rsrc" section fails InitCheck (B_BAD_VALUE or
// B_ENTRY_NOT_FOUND); a missing or wrong-sized version resource fails
// GetVersionInfo with B_ENTRY_NOT_FOUND / B_BAD_VALUE. Not thread-safe.
#pragma once

#include <Resources.h>
#include <SupportDefs.h>

class BFile;

enum version_kind { B_APP_VERSION_KIND, B_SYSTEM_VERSION_KIND };

struct version_info {
  uint32 major;
  uint32 middle;
  uint32 minor;
  uint32 variety;
  uint32 internal;
  char short_info[64];
  char long_info[256];
};

// The resource type of version information.
const type_code kAppVersionType = 'APPV';
// Its stored size.
const size_t kVersionInfoSize = 5 * 4 + 64 + 256;

class BAppFileInfo {
 public:
  BAppFileInfo();
  // Reads the resources of `file` (not owned; used only here).
  explicit BAppFileInfo(BFile* file);

  status_t SetTo(BFile* file);
  status_t InitCheck() const { return fStatus; }
  status_t GetVersionInfo(version_info* info, version_kind kind) const;

 private:
  BResources fResources;
  status_t fStatus;
};
