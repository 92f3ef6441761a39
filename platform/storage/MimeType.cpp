// BMimeType: checking types, their parts, short descriptions (the desktop's
// MIME database, then the kit's table) and the suite's type store.
#include <Mime.h>

#include "PathMap.h"

#include <Directory.h>
#include <Entry.h>
#include <Path.h>
#include <RegularFile.h>
#include <SafeSave.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

namespace {

// Matched without regard to case by GetShortDescription, after the desktop's database gave no
// usable comment.
struct Description {
  const char* type;
  const char* text;
};

// The kit's own descriptions, for types the desktop's database does not
// describe (the platform's own among them).
const Description kDescriptions[] = {
    {B_DIRECTORY_MIME_TYPE, "Folder"},    {B_FILE_MIME_TYPE, "Generic file"},
    {B_APP_MIME_TYPE, "Application"},     {"application/zip", "Zip archive"},
    {"application/x-tar", "Tar archive"}, {"application/gzip", "Gzip archive"},
    {"application/pdf", "PDF document"},  {"text/plain", "Text file"},
    {"text/html", "HTML document"},       {"image/png", "PNG image"},
    {"image/jpeg", "JPEG image"},         {"image/gif", "GIF image"},
    {"image/bmp", "BMP image"},           {"audio/mpeg", "MP3 audio"},
    {"audio/x-wav", "WAV audio"},         {"video/mp4", "MP4 video"},
};

// The range test comes first and catches a zero byte, which strchr would otherwise find as the
// list's terminator. The slash is in the list, so "a/b/c" fails on its second part "b/c".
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
  // "Text/HTML" becomes "/suite/mime/text/html" below the data folder. A type without a slash
  // gives the supertype's folder.
  std::string path = platform::native_folders().data + "/suite/mime/";
  for (char c : type) path += (char)tolower((unsigned char)c);
  return path;
}

// How much of a database type file the comment reader takes: the English
// comment comes right after the header, the translations after it.
const size_t kCommentWindow = 4096;

// The length is compared first, since the text is a slice without a terminator and memcmp must not
// read past `end`.
bool starts_with(const char* at, const char* end, const char* word) {
  const size_t length = strlen(word);
  return (size_t)(end - at) >= length && memcmp(at, word, length) == 0;
}

const char* find_text(const char* at, const char* end, const char* word) {
  return static_cast<const char*>(memmem(at, (size_t)(end - at), word, strlen(word)));
}

// Whether `text` is well-formed UTF-8 without C1 control characters.
bool valid_utf8(const unsigned char* text, size_t length) {
  size_t i = 0;
  while (i < length) {
    const unsigned char c = text[i];
    size_t more;
    uint32 code;
    if (c < 0x80) {
      i++;
      continue;
    } else if (c >= 0xc2 && c <= 0xdf) {
      // Lead bytes 0xc0 and 0xc1 are left out because they could only start an overlong form of an
      // ASCII character.
      more = 1, code = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      more = 2, code = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      more = 3, code = c & 0x07;
    } else {
      return false;
    }
    // The lead byte and `more` others must all fit: with 2 bytes left and more = 2 the sequence is
    // cut off.
    if (length - i <= more) return false;
    for (size_t k = 1; k <= more; k++) {
      if ((text[i + k] & 0xc0) != 0x80) return false;
      // Each following byte adds six bits: e2 82 ac gives 0x2, then 0x82, then 0x20ac.
      code = (code << 6) | (text[i + k] & 0x3f);
    }
    // The smallest code that needs this many bytes. e0 80 80 decodes to 0, below 0x800, and is
    // refused as overlong.
    const uint32 least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ||
        (code >= 0x80 && code <= 0x9f))
      return false;
    i += more + 1;
  }
  return true;
}

// Appends one code point as UTF-8; false when it does not fit.
bool put_code(uint32 code, char* out, size_t* used, size_t room) {
  char bytes[4];
  size_t count;
  if (code < 0x80) {
    bytes[0] = (char)code, count = 1;
  } else if (code < 0x800) {
    // 0xe9 becomes c3 a9: its upper bits (3) go into the lead byte, its lower six (0x29) into the
    // second.
    bytes[0] = (char)(0xc0 | (code >> 6)), bytes[1] = (char)(0x80 | (code & 0x3f)), count = 2;
  } else if (code < 0x10000) {
    bytes[0] = (char)(0xe0 | (code >> 12)), bytes[1] = (char)(0x80 | ((code >> 6) & 0x3f));
    bytes[2] = (char)(0x80 | (code & 0x3f)), count = 3;
  } else {
    bytes[0] = (char)(0xf0 | (code >> 18)), bytes[1] = (char)(0x80 | ((code >> 12) & 0x3f));
    bytes[2] = (char)(0x80 | ((code >> 6) & 0x3f)), bytes[3] = (char)(0x80 | (code & 0x3f));
    count = 4;
  }
  // `used` never exceeds `room`, so the subtraction cannot wrap. A code point goes in whole or not
  // at all, so the text never ends in half a character.
  if (room - *used < count) return false;
  memcpy(out + *used, bytes, count);
  *used += count;
  return true;
}

// The code an entity between '&' and ';' names; 0 for none we accept.
uint32 entity_code(const char* name, size_t length) {
  struct Named {
    const char* name;
    char code;
  };
  static const Named kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  // The name is a slice of the document, not a terminated string, so length and bytes are compared
  // separately.
  for (const Named& named : kNamed)
    if (strlen(named.name) == length && memcmp(named.name, name, length) == 0)
      return (uint32)named.code;
  if (length < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x';
  size_t i = hex ? 2 : 1;
  // Refuses "&#;" and "&#x;", which have no digits. Seven digits at most keep `code` within 32
  // bits: the largest hexadecimal value is 0xfffffff.
  if (i == length || length - i > 7) return 0;
  uint32 code = 0;
  for (; i < length; i++) {
    const char c = name[i];
    uint32 digit;
    if (c >= '0' && c <= '9')
      digit = (uint32)(c - '0');
    else if (hex && c >= 'a' && c <= 'f')
      digit = (uint32)(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F')
      digit = (uint32)(c - 'A' + 10);
    else
      return 0;
    // "#x41" gives 4, then 4 * 16 + 1 = 65, the letter A.
    code = code * (hex ? 16 : 10) + digit;
  }
  // Control characters are refused even when written as numbers, so "&#9;" fails although a
  // literal tab is turned into a blank. Surrogates and codes above 0x10ffff are no characters.
  if (code < 0x20 || (code >= 0x7f && code <= 0x9f) || code > 0x10ffff ||
      (code >= 0xd800 && code <= 0xdfff))
    return 0;
  return code;
}

// The element text between `text` and `end`, entities decoded and line
// breaks and tabs as blanks, into `description`.
status_t decode_comment(const char* text, const char* end, char* description) {
  // The text is built here and copied only once it has passed every check, so a failure leaves the
  // caller's buffer untouched.
  char out[B_MIME_TYPE_LENGTH];
  const size_t room = sizeof(out) - 1;
  size_t used = 0;
  for (const char* at = text; at < end; at++) {
    uint32 code = (unsigned char)*at;
    if (code == '&') {
      const char* semicolon = static_cast<const char*>(memchr(at, ';', (size_t)(end - at)));
      if (semicolon == nullptr) return B_BAD_VALUE;
      // For "&amp;" the semicolon is 4 bytes after the ampersand, so the name passed on is the 3
      // bytes "amp".
      code = entity_code(at + 1, (size_t)(semicolon - at - 1));
      if (code == 0) return B_BAD_VALUE;
      // Stops on the semicolon itself; the loop's own step then moves past it.
      at = semicolon;
      if (!put_code(code, out, &used, room)) return B_BAD_VALUE;
      continue;
    }
    if (code == '<') return B_BAD_VALUE;  // markup inside the text
    if (code == '\t' || code == '\n' || code == '\r') code = ' ';
    if (code < 0x20 || code == 0x7f) return B_BAD_VALUE;
    if (used == room) return B_BAD_VALUE;
    // Bytes of 0x80 and above are copied one by one unchecked; valid_utf8 judges the sequences
    // they form once the text is complete.
    out[used++] = (char)code;
  }
  if (used == 0 || !valid_utf8(reinterpret_cast<const unsigned char*>(out), used))
    return B_BAD_VALUE;
  memcpy(description, out, used);
  description[used] = '\0';
  return B_OK;
}

// Reads at most `capacity` bytes from the start of the regular file at
// `path`; a fifo, device or folder is refused (B_BAD_TYPE) without blocking.
status_t read_head(const char* path, char* buffer, size_t capacity, size_t* got) {
  *got = 0;
  // The bytes go to the caller without a terminator, so callers must work with `got`. It stays 0
  // on failure.
  std::string head;
  const status_t status = read_regular_file(path, capacity, &head);
  if (status != B_OK) return status;
  memcpy(buffer, head.data(), head.size());
  *got = head.size();
  return B_OK;
}

}  // namespace

namespace platform {

// Jumps from one "<" to the next instead of building a tree. The first comment element that is
// neither self-closed nor marked with a language decides the result, even when its text turns out
// to be unusable.
status_t parse_mime_comment(const char* xml, size_t length, char* description) {
  if (xml == nullptr || description == nullptr) return B_BAD_VALUE;
  const char* end = xml + length;
  const char* at = xml;
  while ((at = static_cast<const char*>(memchr(at, '<', (size_t)(end - at)))) != nullptr) {
    // These sections are skipped whole, so that a "<comment>" written inside one is not taken for
    // the element.
    if (starts_with(at, end, "<!--") || starts_with(at, end, "<![CDATA[")) {
      // The third byte tells the two apart. Their openers are 4 and 9 bytes long, while both
      // closers are 3.
      const bool note = at[2] == '-';
      const char* close = find_text(at + (note ? 4 : 9), end, note ? "-->" : "]]>");
      if (close == nullptr) return B_ENTRY_NOT_FOUND;
      at = close + 3;
      continue;
    }
    const char* name = at + 1;
    // Steps past the "<" so that each `continue` below makes progress and does not find the same
    // tag again.
    at++;
    if (!starts_with(name, end, "comment")) continue;
    // The text ends right after the 7 letters of the name, so whether the name goes on cannot be
    // told.
    if (name + 7 == end) return B_BAD_VALUE;
    // The name must end here, which rules out a longer one such as "comments". strchr also matches
    // its terminator, hence the separate test for a zero byte.
    if (strchr("> \t\n\r/", name[7]) == nullptr || name[7] == '\0') continue;
    const char* tagEnd = static_cast<const char*>(memchr(name, '>', (size_t)(end - name)));
    if (tagEnd == nullptr) return B_BAD_VALUE;
    at = tagEnd + 1;
    if (tagEnd[-1] == '/' || find_text(name + 7, tagEnd, "xml:lang") != nullptr) continue;
    const char* close = find_text(at, end, "</comment>");
    if (close == nullptr) return B_BAD_VALUE;
    return decode_comment(at, close, description);
  }
  return B_ENTRY_NOT_FOUND;
}

status_t read_mime_comment(const char* path, char* description) {
  if (path == nullptr || description == nullptr) return B_BAD_VALUE;
  char buffer[kCommentWindow];
  size_t got;
  const status_t status = read_head(path, buffer, sizeof(buffer), &got);
  // A comment element cut off by the end of the window has no closing tag and gives B_BAD_VALUE,
  // not a shortened text.
  return status == B_OK ? parse_mime_comment(buffer, got, description) : status;
}

}  // namespace platform

BMimeType::BMimeType() : fStatus(B_NO_INIT) {}

// A constructor cannot return the status, so callers learn of a refused type from InitCheck().
BMimeType::BMimeType(const char* type) : fStatus(B_NO_INIT) { SetTo(type); }

// A text without a slash is checked as one part, so "text" is valid, while "text/" and "/plain"
// fail on their empty part.
bool BMimeType::IsValid(const char* type) {
  if (type == nullptr) return false;
  size_t length = strlen(type);
  if (length == 0 || length >= B_MIME_TYPE_LENGTH) return false;
  const char* slash = strchr(type, '/');
  if (slash == nullptr) return valid_part(type, length);
  return valid_part(type, (size_t)(slash - type)) &&
         valid_part(slash + 1, length - (size_t)(slash - type) - 1);
}

// A refused type leaves the object empty with B_BAD_VALUE, which differs from the B_NO_INIT of one
// that was never set.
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
  // substr makes a copy before SetTo clears anything, so `supertype` may be this very object.
  return supertype->SetTo(fType.substr(0, slash).c_str());
}

status_t BMimeType::GetShortDescription(char* description) const {
  if (description == nullptr) return B_BAD_VALUE;
  if (fStatus != B_OK) return fStatus;
  // The database's files are named by the type in lower case; a part
  // starting with "." would leave its folder.
  const size_t slash = fType.find('/');
  // A supertype alone has no file in the database and goes straight to the kit's table.
  if (slash != std::string::npos && fType[0] != '.' && fType[slash + 1] != '.') {
    std::string path = std::string(platform::kMimeDatabaseFolder) + "/";
    for (char c : fType) path += (char)tolower((unsigned char)c);
    path += ".xml";
    if (platform::read_mime_comment(path.c_str(), description) == B_OK) return B_OK;
  }
  for (const Description& entry : kDescriptions)
    if (strcasecmp(entry.type, fType.c_str()) == 0) {
      strcpy(description, entry.text);  // every text is shorter than the buffer
      return B_OK;
    }
  return B_ENTRY_NOT_FOUND;
}

bool BMimeType::operator==(const BMimeType& other) const {
  // Objects without a type are equal only when their statuses match: two unset ones are, an unset
  // and a refused one are not.
  if (fStatus != B_OK || other.fStatus != B_OK) return fStatus == other.fStatus;
  return strcasecmp(fType.c_str(), other.fType.c_str()) == 0;
}

bool BMimeType::operator==(const char* type) const {
  return fStatus == B_OK && type != nullptr && strcasecmp(fType.c_str(), type) == 0;
}

status_t BMimeType::Install() {
  if (fStatus != B_OK) return fStatus;
  const size_t slash = fType.find('/');
  // The supertype's folder must come first, because open() creates no missing parents. Without a
  // slash, substr(0, npos) is the whole type, so this step alone installs a supertype.
  const status_t made = create_directory(store_path(fType.substr(0, slash)).c_str(), 0755);
  if (made != B_OK) return made;
  if (slash == std::string::npos) return B_OK;
  // Made when missing, else left as it is; a FIFO there is not waited on.
  int fd = open(store_path(fType).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return errno_to_status(errno);
  close(fd);
  return B_OK;
}

status_t BMimeType::Delete() {
  if (fStatus != B_OK) return fStatus;
  const std::string path = store_path(fType);
  // rmdir refuses a folder that still holds types, so deleting a supertype never takes its types
  // with it.
  const int result = IsSupertypeOnly() ? rmdir(path.c_str()) : unlink(path.c_str());
  return result == 0 ? B_OK : errno_to_status(errno);
}

bool BMimeType::IsInstalled() const {
  struct stat st;
  return fStatus == B_OK && stat(store_path(fType).c_str(), &st) == 0;
}

// An empty entry means "installed, no hint": Install creates such a file, and SetAppHint with a
// null ref writes one.
status_t BMimeType::GetAppHint(entry_ref* ref) const {
  if (ref == nullptr) return B_BAD_VALUE;
  if (fStatus != B_OK) return fStatus;
  if (IsSupertypeOnly()) return B_BAD_VALUE;
  char hint[B_PATH_NAME_LENGTH];
  size_t length;
  const status_t status = read_head(store_path(fType).c_str(), hint, sizeof(hint), &length);
  if (status != B_OK) return status;
  if (length == 0) return B_ENTRY_NOT_FOUND;
  // A full buffer may hold a path that was cut, and leaves no room for the terminator added below.
  // An embedded zero byte would make the path end earlier than the stored value.
  if (length == sizeof(hint) || hint[0] != '/' || memchr(hint, '\0', length) != nullptr)
    return B_BAD_VALUE;
  hint[length] = '\0';
  return get_ref_for_path(hint, ref);
}

// The ref is resolved and measured before anything is installed, so an unusable one leaves no new
// entry in the store.
status_t BMimeType::SetAppHint(const entry_ref* ref) {
  if (fStatus != B_OK) return fStatus;
  if (IsSupertypeOnly()) return B_BAD_VALUE;
  BPath path;
  if (ref != nullptr) {
    const status_t found = path.SetTo(ref);
    if (found != B_OK) return found;
    // The same limit GetAppHint applies when reading, so a path accepted here is not refused there
    // for its length.
    if (strlen(path.Path()) >= B_PATH_NAME_LENGTH) return B_NAME_TOO_LONG;
  }
  // Installing first also makes the supertype's folder, in which the file is saved.
  if (!IsInstalled()) {
    const status_t installed = Install();
    if (installed != B_OK) return installed;
  }
  // Clearing writes an empty file instead of deleting the entry, so the type stays installed; one
  // that was not installed becomes so.
  const char* text = ref != nullptr ? path.Path() : "";
  return safe_save_file(store_path(fType).c_str(), text, strlen(text), 0644);
}
