// BAppFileInfo: version information read from a program's resources.
#include <AppFileInfo.h>
#include <File.h>

#include <string.h>

// Loads a program file's resources in SetTo and decodes a fixed-size version record from them in
// GetVersionInfo. fStatus links the two: until a SetTo succeeds, a query with a non-null info
// returns the stored error.
BAppFileInfo::BAppFileInfo() : fStatus(B_NO_INIT) {}

BAppFileInfo::BAppFileInfo(BFile* file) : BAppFileInfo() { SetTo(file); }

status_t BAppFileInfo::SetTo(BFile* file) {
  if (file == nullptr || file->InitCheck() != B_OK) return fStatus = B_BAD_VALUE;
  return fStatus = fResources.SetTo(file);
}

status_t BAppFileInfo::GetVersionInfo(version_info* info, version_kind kind) const {
  if (info == nullptr) return B_BAD_VALUE;
  if (fStatus != B_OK) return fStatus;
  size_t size = 0;
  const uint8* data = (const uint8*)fResources.LoadResource(
      kAppVersionType, kind == B_APP_VERSION_KIND ? 1 : 2, &size);
  if (data == nullptr) return B_ENTRY_NOT_FOUND;
  if (size != kVersionInfoSize) return B_BAD_VALUE;
  uint32* numbers[] = {&info->major, &info->middle, &info->minor, &info->variety, &info->internal};
  // Joining single bytes keeps the result independent of the machine's byte order: 02 01 00 00
  // gives 258.
  for (int i = 0; i < 5; i++)
    *numbers[i] = (uint32)data[i * 4] | ((uint32)data[i * 4 + 1] << 8) |
                  ((uint32)data[i * 4 + 2] << 16) | ((uint32)data[i * 4 + 3] << 24);
  // The texts follow the five numbers: 5 * 4 = 20, then 20 + 64 = 84, ending at 340, the size
  // checked above. The last byte of each is overwritten, so a full field loses one character.
  memcpy(info->short_info, data + 20, sizeof(info->short_info));
  info->short_info[sizeof(info->short_info) - 1] = '\0';
  memcpy(info->long_info, data + 84, sizeof(info->long_info));
  info->long_info[sizeof(info->long_info) - 1] = '\0';
  return B_OK;
}
