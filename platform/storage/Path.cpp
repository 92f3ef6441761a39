// BPath: absolute native paths, normalized on demand.
#include <Directory.h>
#include <Entry.h>
#include <Path.h>
#include <StoragePrivate.h>

#include <string.h>

namespace {

// True when the text has ".", ".." or empty components, which only the
// file system can resolve (links make ".." more than text).
bool needs_normalizing(const std::string& path) {
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    // An empty last part is only a trailing slash, which SetTo can strip as text. "/a/" therefore
    // passes, while "/a//b" has an empty part in the middle and needs the file system.
    if ((part.empty() && end != path.size()) || part == "." || part == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

BPath::BPath() : fStatus(B_NO_INIT) {}

BPath::BPath(const char* dir, const char* leaf, bool normalize) : fStatus(B_NO_INIT) {
  SetTo(dir, leaf, normalize);
}

BPath::BPath(const BDirectory* dir, const char* leaf, bool normalize) : fStatus(B_NO_INIT) {
  SetTo(dir, leaf, normalize);
}

BPath::BPath(const BEntry* entry) : fStatus(B_NO_INIT) { SetTo(entry); }

BPath::BPath(const entry_ref* ref) : fStatus(B_NO_INIT) { SetTo(ref); }

status_t BPath::SetTo(const char* path, const char* leaf, bool normalize) {
  // Clearing first means that every failure below leaves no path, only its status.
  Unset();
  if (path == nullptr || path[0] == '\0') return fStatus = B_BAD_VALUE;
  if (leaf != nullptr && leaf[0] == '/') return fStatus = B_BAD_VALUE;
  std::string full = platform::absolute_path(path);
  if (leaf != nullptr && leaf[0] != '\0') full = platform::join_path(full, leaf);
  // Resolving goes through BEntry and can fail on the file system's account. A plain path is
  // accepted as text, without a check that it exists.
  if (normalize || needs_normalizing(full)) {
    BEntry entry(full.c_str());
    if (entry.InitCheck() != B_OK) return fStatus = entry.InitCheck();
    full = entry._Path();
  } else {
    while (full.size() > 1 && full.back() == '/') full.pop_back();
  }
  fPath = full;
  return fStatus = B_OK;
}

status_t BPath::SetTo(const BDirectory* dir, const char* leaf, bool normalize) {
  Unset();
  if (dir == nullptr || dir->InitCheck() != B_OK) return fStatus = B_BAD_VALUE;
  return SetTo(dir->_Path().c_str(), leaf, normalize);
}

status_t BPath::SetTo(const BEntry* entry) {
  Unset();
  if (entry == nullptr) return fStatus = B_BAD_VALUE;
  if (entry->InitCheck() != B_OK) return fStatus = entry->InitCheck();
  fPath = entry->_Path();
  return fStatus = B_OK;
}

status_t BPath::SetTo(const entry_ref* ref) {
  Unset();
  std::string path;
  status_t status = ref_to_path(ref, &path);
  if (status != B_OK) return fStatus = status;
  fPath = path;
  return fStatus = B_OK;
}

status_t BPath::Append(const char* path, bool normalize) {
  if (fStatus != B_OK) return fStatus;
  // Refused before anything changes, so the old path survives. A failure inside SetTo, by
  // contrast, leaves the object unset.
  if (path == nullptr || path[0] == '/') return B_BAD_VALUE;
  // The copy is needed because SetTo clears fPath before it reads its argument.
  std::string base = fPath;
  return SetTo(base.c_str(), path, normalize);
}

void BPath::Unset() {
  fPath.clear();
  fStatus = B_NO_INIT;
}

// The pointer refers to the object's own string and holds only until the path is next changed.
const char* BPath::Path() const { return fStatus == B_OK ? fPath.c_str() : nullptr; }

const char* BPath::Leaf() const {
  if (fStatus != B_OK) return nullptr;
  // For "/a/b" the last slash is at 2, so the leaf starts at 3. For "/" the result is an empty
  // string, not null.
  return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* parent) const {
  if (parent == nullptr) return B_BAD_VALUE;
  if (fStatus != B_OK) return fStatus;
  // The root ends an upward walk: the result is unset and B_ENTRY_NOT_FOUND returned.
  if (fPath == "/") {
    parent->Unset();
    return B_ENTRY_NOT_FOUND;
  }
  parent->fPath = platform::parent_path(fPath);
  parent->fStatus = B_OK;
  return B_OK;
}

bool BPath::operator==(const BPath& other) const {
  // Objects without a path are equal when their statuses match, since fPath is then empty in both.
  return fStatus == other.fStatus && fPath == other.fPath;
}
