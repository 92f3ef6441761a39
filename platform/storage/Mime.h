// MIME types: BMimeType (checking, parts, short descriptions from the
// kit's own small table, the suite's type store) and the icon sizes of file
// icons.
#pragma once

#include <StorageDefs.h>

#include <string>

enum icon_size {
  B_MINI_ICON = 16,
  B_LARGE_ICON = 32
};

// The type of an entry that is a folder, and of a file of unknown content.
#define B_DIRECTORY_MIME_TYPE "application/x-vnd.Be-directory"
#define B_FILE_MIME_TYPE "application/octet-stream"
#define B_APP_MIME_TYPE "application/x-vnd.Be-elfexecutable"

class BMimeType {
public:
  BMimeType();
  explicit BMimeType(const char* type);

  // B_BAD_VALUE unless the text is "super" or "super/sub" of at most
  // B_MIME_TYPE_LENGTH - 1 bytes, without blanks, slashes in the parts or
  // the characters RFC 2045 reserves.
  status_t SetTo(const char* type);
  void Unset();
  status_t InitCheck() const { return fStatus; }

  // Null when unset.
  const char* Type() const;
  bool IsValid() const { return fStatus == B_OK; }
  static bool IsValid(const char* type);
  bool IsSupertypeOnly() const;
  status_t GetSupertype(BMimeType* supertype) const;
  // "Text file", "PNG image" ...: B_ENTRY_NOT_FOUND for a type the kit's
  // table does not describe. `description` holds B_MIME_TYPE_LENGTH bytes.
  status_t GetShortDescription(char* description) const;

  // The suite's own type store (a folder per supertype under the user's
  // data folder, an empty file per type), kept apart from the desktop's MIME
  // database, which it never changes. Install makes the entry (and its
  // supertype's), Delete removes it (a supertype only when no type is left
  // below it: B_DIRECTORY_NOT_EMPTY), B_ENTRY_NOT_FOUND when not installed.
  status_t Install();
  status_t Delete();
  bool IsInstalled() const;

  // Case-insensitive, as MIME types compare.
  bool operator==(const BMimeType& other) const;
  bool operator==(const char* type) const;

private:
  std::string fType;
  status_t fStatus;
};
