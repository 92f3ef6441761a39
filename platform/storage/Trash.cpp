// The Trash's folders and its ".trashinfo" records.
#include <PathMap.h>
#include <SafeSave.h>
#include <StoragePrivate.h>
#include <Trash.h>

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

// Keeps one text record per trashed item, recording where it came from and when it was deleted.
// Records sit in a folder beside the trashed files and are found by the item's name in the Trash,
// so a record must be renamed or removed along with its item.
const char kInfoSuffix[] = ".trashinfo";

std::string info_path(const std::string& name) {
  return trash_info_folder() + "/" + name + kInfoSuffix;
}

// Compares device and inode, so two spellings of one folder match. A path that cannot be read
// matches nothing.
bool same_node(const std::string& a, const std::string& b) {
  struct stat first, second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

std::string trash_files_folder() { return native_folders().trash; }

std::string trash_info_folder() { return parent_path(native_folders().trash) + "/info"; }

// True only for direct children of the Trash, not for items deeper inside a trashed folder.
bool is_trashed_path(const std::string& path) {
  if (path.empty() || path[0] != '/' || path == "/") return false;
  return same_node(parent_path(path), trash_files_folder());
}

// Works byte by byte, so a space becomes "%20" and a UTF-8 "é" becomes "%C3%A9". Slashes stay; "%"
// itself becomes "%25".
std::string percent_encode_path(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += (char)c;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

status_t write_trash_info(const std::string& name, const std::string& original) {
  // A slash would let the record land outside the info folder.
  if (name.empty() || name.find('/') != std::string::npos) return B_BAD_VALUE;
  std::string folder = trash_info_folder();
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno_to_status(errno);
  time_t now = time(nullptr);
  struct tm local;
  char date[32];
  // strftime returns 0 when the text does not fit.
  if (localtime_r(&now, &local) == nullptr ||
      strftime(date, sizeof(date), "%Y-%m-%dT%H:%M:%S", &local) == 0)
    return B_ERROR;
  std::string text =
      "[Trash Info]\nPath=" + percent_encode_path(original) + "\nDeletionDate=" + date + "\n";
  return safe_save_file(info_path(name).c_str(), text.data(), text.size(), 0600);
}

status_t remove_trash_info(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return B_BAD_VALUE;
  // A record that is already gone counts as removed.
  if (unlink(info_path(name).c_str()) == 0 || errno == ENOENT) return B_OK;
  return errno_to_status(errno);
}

status_t rename_trash_info(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || from.find('/') != std::string::npos ||
      to.find('/') != std::string::npos)
    return B_BAD_VALUE;
  // An item without a record is no error. An existing record under the new name is replaced.
  if (rename(info_path(from).c_str(), info_path(to).c_str()) == 0 || errno == ENOENT) return B_OK;
  return errno_to_status(errno);
}

}  // namespace platform
