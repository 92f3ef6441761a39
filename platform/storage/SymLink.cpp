// BSymLink: reading symbolic links.
#include <Path.h>
#include <StoragePrivate.h>
#include <SymLink.h>

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <vector>

// Opens a link without following it and reads its text. The path and ref forms of SetTo build a
// BEntry and end in the BEntry form, which records fLinkPath; GetStat and ReadLink then look that
// path up anew on each call.
BSymLink::BSymLink() {}

BSymLink::BSymLink(const char* path) { SetTo(path); }

BSymLink::BSymLink(const entry_ref* ref) { SetTo(ref); }

BSymLink::BSymLink(const BEntry* entry) { SetTo(entry); }

status_t BSymLink::SetTo(const char* path) {
  BEntry entry(path);
  return SetTo(&entry);
}

status_t BSymLink::SetTo(const entry_ref* ref) {
  BEntry entry(ref);
  return SetTo(&entry);
}

// Clears the old state first, so a failure leaves no earlier link's path behind.
status_t BSymLink::SetTo(const BEntry* entry) {
  Unset();
  fLinkPath.clear();
  if (entry == nullptr) return fStatus = B_BAD_VALUE;
  if (entry->InitCheck() != B_OK) return fStatus = entry->InitCheck();
  // O_PATH with O_NOFOLLOW opens the link itself, even if its target is missing.
  if (_Open(entry->_Path(), O_PATH | O_NOFOLLOW) != B_OK) return fStatus;
  fLinkPath = entry->_Path();
  return fStatus;
}

status_t BSymLink::GetStat(struct stat* st) const {
  if (fStatus != B_OK) return fStatus;
  if (st == nullptr) return B_BAD_VALUE;
  return lstat(fLinkPath.c_str(), st) == 0 ? B_OK : errno_to_status(errno);
}

status_t BSymLink::ReadLink(std::string* text) const {
  if (fStatus != B_OK) return fStatus;
  if (text == nullptr) return B_BAD_VALUE;
  struct stat st;
  if (lstat(fLinkPath.c_str(), &st) != 0) return errno_to_status(errno);
  // SetTo does not itself check the node's kind, so a non-link is refused here.
  if (!S_ISLNK(st.st_mode)) return B_BAD_VALUE;
  // The spare bytes leave room where st_size falls short of the text.
  std::vector<char> buffer((size_t)st.st_size + 64);
  ssize_t length = readlink(fLinkPath.c_str(), buffer.data(), buffer.size());
  if (length < 0) return errno_to_status(errno);
  text->assign(buffer.data(), (size_t)length);
  return B_OK;
}

ssize_t BSymLink::ReadLink(char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return B_BAD_VALUE;
  std::string text;
  status_t status = ReadLink(&text);
  if (status != B_OK) return status;
  // A 10-byte text with size 4 copies 3 bytes and returns 10, which tells the caller it was cut.
  size_t copied = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return (ssize_t)text.size();
}

bool BSymLink::IsAbsolute() {
  std::string text;
  return ReadLink(&text) == B_OK && !text.empty() && text[0] == '/';
}
