// BMimeType: checking types, their parts, short descriptions and the
// suite's type store.
#include <Mime.h>

#include "PathMap.h"

#include <Directory.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

namespace {

struct Description {
  const char* type;
  const char* text;
};

// The descriptions the kit knows; unknown types have none.
const Description kDescriptions[] = {
    {B_DIRECTORY_MIME_TYPE, "Folder"},
    {B_FILE_MIME_TYPE, "Generic file"},
    {B_APP_MIME_TYPE, "Application"},
    {"application/zip", "Zip archive"},
    {"application/x-tar", "Tar archive"},
    {"application/gzip", "Gzip archive"},
    {"application/pdf", "PDF document"},
    {"text/plain", "Text file"},
    {"text/html", "HTML document"},
    {"image/png", "PNG image"},
    {"image/jpeg", "JPEG image"},
    {"image/gif", "GIF image"},
    {"image/bmp", "BMP image"},
    {"audio/mpeg", "MP3 audio"},
    {"audio/x-wav", "WAV audio"},
    {"video/mp4", "MP4 video"},
};

bool valid_part(const char* start, size_t length) {
  if (length == 0) return false;
  for (size_t i = 0; i < length; i++) {
    unsigned char c = (unsigned char)start[i];
    if (c <= ' ' || c >= 127 || strchr("()<>@,;:\\\"/[]?=", c) != nullptr) return false;
  }
  return true;
}

// Where a type lives in the store; types compare without case, so the
// store's names are in lower case.
std::string store_path(const std::string& type) {
  std::string path = platform::native_folders().data + "/suite/mime/";
  for (char c : type) path += (char)tolower((unsigned char)c);
  return path;
}

}  // namespace

BMimeType::BMimeType() : fStatus(B_NO_INIT) {}

BMimeType::BMimeType(const char* type) : fStatus(B_NO_INIT) { SetTo(type); }

bool BMimeType::IsValid(const char* type) {
  if (type == nullptr) return false;
  size_t length = strlen(type);
  if (length == 0 || length >= B_MIME_TYPE_LENGTH) return false;
  const char* slash = strchr(type, '/');
  if (slash == nullptr) return valid_part(type, length);
  return valid_part(type, (size_t)(slash - type)) &&
         valid_part(slash + 1, length - (size_t)(slash - type) - 1);
}

status_t BMimeType::SetTo(const char* type) {
  Unset();
  if (!IsValid(type)) return fStatus = B_BAD_VALUE;
  fType = type;
  return fStatus = B_OK;
}

void BMimeType::Unset() {
  fType.clear();
  fStatus = B_NO_INIT;
}

const char* BMimeType::Type() const { return fStatus == B_OK ? fType.c_str() : nullptr; }

bool BMimeType::IsSupertypeOnly() const {
  return fStatus == B_OK && fType.find('/') == std::string::npos;
}

status_t BMimeType::GetSupertype(BMimeType* supertype) const {
  if (supertype == nullptr) return B_BAD_VALUE;
  if (fStatus != B_OK) return fStatus;
  size_t slash = fType.find('/');
  if (slash == std::string::npos) return B_BAD_VALUE;
  return supertype->SetTo(fType.substr(0, slash).c_str());
}

status_t BMimeType::GetShortDescription(char* description) const {
  if (description == nullptr) return B_BAD_VALUE;
  if (fStatus != B_OK) return fStatus;
  for (const Description& entry : kDescriptions)
    if (strcasecmp(entry.type, fType.c_str()) == 0) {
      strcpy(description, entry.text);  // every text is shorter than the buffer
      return B_OK;
    }
  return B_ENTRY_NOT_FOUND;
}

bool BMimeType::operator==(const BMimeType& other) const {
  if (fStatus != B_OK || other.fStatus != B_OK) return fStatus == other.fStatus;
  return strcasecmp(fType.c_str(), other.fType.c_str()) == 0;
}

bool BMimeType::operator==(const char* type) const {
  return fStatus == B_OK && type != nullptr && strcasecmp(fType.c_str(), type) == 0;
}

status_t BMimeType::Install() {
  if (fStatus != B_OK) return fStatus;
  const size_t slash = fType.find('/');
  const status_t made = create_directory(store_path(fType.substr(0, slash)).c_str(), 0755);
  if (made != B_OK) return made;
  if (slash == std::string::npos) return B_OK;
  int fd = open(store_path(fType).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return errno_to_status(errno);
  close(fd);
  return B_OK;
}

status_t BMimeType::Delete() {
  if (fStatus != B_OK) return fStatus;
  const std::string path = store_path(fType);
  const int result = IsSupertypeOnly() ? rmdir(path.c_str()) : unlink(path.c_str());
  return result == 0 ? B_OK : errno_to_status(errno);
}

bool BMimeType::IsInstalled() const {
  struct stat st;
  return fStatus == B_OK && stat(store_path(fType).c_str(), &st) == 0;
}
