// MIME types: BMimeType (checking, parts, short descriptions from the
// desktop's MIME database, the suite's type store with application hints)
// and the icon sizes of file icons.
#pragma once

#include <StorageDefs.h>

#include <string>

struct entry_ref;

enum icon_size { B_MINI_ICON = 16, B_LARGE_ICON = 32 };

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
  // The English comment the desktop's MIME database (shared-mime-info
  // under /usr/share/mime) keeps for the type, else the kit's own text for
  // the platform's types ("Folder", "Application" ...); B_ENTRY_NOT_FOUND
  // when neither describes it. `description` holds B_MIME_TYPE_LENGTH bytes.
  status_t GetShortDescription(char* description) const;

  // The suite's own type store (a folder per supertype under the user's
  // data folder, an empty file per type), kept apart from the desktop's MIME
  // database, which it never changes. Install makes the entry (and its
  // supertype's), Delete removes it (a supertype only when no type is left
  // below it: B_DIRECTORY_NOT_EMPTY), B_ENTRY_NOT_FOUND when not installed.
  status_t Install();
  status_t Delete();
  bool IsInstalled() const;

  // The application a type prefers, kept in the store as its entry's
  // content (a native path). SetAppHint installs the type when needed and
  // replaces the content whole through a safe save (SafeSave.h); a
  // null ref clears it. GetAppHint gives B_ENTRY_NOT_FOUND without a hint,
  // B_BAD_VALUE for a stored value that is no absolute path below
  // B_PATH_NAME_LENGTH bytes. Supertypes have no hints (B_BAD_VALUE).
  status_t GetAppHint(entry_ref* ref) const;
  status_t SetAppHint(const entry_ref* ref);

  // Case-insensitive, as MIME types compare.
  bool operator==(const BMimeType& other) const;
  bool operator==(const char* type) const;

 private:
  std::string fType;
  status_t fStatus;
};

namespace platform {

// The folder of the desktop's MIME database.
constexpr const char kMimeDatabaseFolder[] = "/usr/share/mime";

// The English comment (the `<comment>` element without xml:lang) in the
// first `length` bytes of a type file of the database: entities decoded,
// XML comments skipped. B_OK with the text in `description`
// (B_MIME_TYPE_LENGTH bytes); B_ENTRY_NOT_FOUND when there is none, B_BAD_VALUE
// when it is unterminated, empty, too long, not UTF-8 or holds control bytes.
status_t parse_mime_comment(const char* xml, size_t length, char* description);

// The same read from a file: only a regular file, and only its first
// few KiB (the English comment comes first); a fifo, device or folder is
// refused with B_BAD_TYPE without blocking.
status_t read_mime_comment(const char* path, char* description);

}  // namespace platform
