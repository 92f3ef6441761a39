// String helpers on C texts and the recursive size lister.
#include "SpareHelpers.h"

#include <Directory.h>
#include <Entry.h>
#include <FolderWalk.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Offers text replacement, splitting and searching on C strings, and lists file sizes down a
// folder tree. The text functions measure or count first, allocate once and then fill, so both
// passes must step through the text in the same way. Their results come from malloc: the caller
// frees a replaced text with free and a token array with FreeTokens. ReplaceAll returns null for
// an empty search text or when memory runs out. ListSize handles one name and leaves a folder's
// contents to ListBelow, while WalkFolder passes the paths of a single folder to a callback.
char* ReplaceAll(const char* find, const char* replace, const char* source) {
  const size_t findLength = strlen(find);
  if (findLength == 0) return nullptr;
  const size_t replaceLength = strlen(replace);
  size_t count = 0;
  for (const char* at = strstr(source, find); at != nullptr; at = strstr(at + findLength, find))
    count++;
  const size_t sourceLength = strlen(source);
  // Replacing "ab" by "xyz" in "ababc" gives 5 - 4 + 6 = 7. Subtracting first cannot go below
  // zero, as the matches do not overlap.
  const size_t length = sourceLength - count * findLength + count * replaceLength;
  char* result = static_cast<char*>(malloc(length + 1));
  if (result == nullptr) return nullptr;
  char* out = result;
  const char* rest = source;
  // The search resumes after the match in the source, so inserted text is never searched again and
  // replacing "a" by "aa" ends.
  for (const char* at = strstr(rest, find); at != nullptr; at = strstr(rest, find)) {
    memcpy(out, rest, at - rest);
    out += at - rest;
    memcpy(out, replace, replaceLength);
    out += replaceLength;
    rest = at + findLength;
  }
  strcpy(out, rest);
  return result;
}

int StrTokenCount(const char* text, const char* delimiters) {
  int count = 0;
  for (const char* at = text; *at != '\0';) {
    // A run of delimiters counts as one, and those at either end make no empty token: ",a,,b,"
    // split at commas has 2.
    at += strspn(at, delimiters);
    if (*at == '\0') break;
    count++;
    at += strcspn(at, delimiters);
  }
  return count;
}

// Returns 0 with a null array both when there is no token and when memory runs out.
int StrTokenize(const char* text, const char* delimiters, char*** tokens) {
  *tokens = nullptr;
  const int count = StrTokenCount(text, delimiters);
  if (count == 0) return 0;
  char** pieces = static_cast<char**>(calloc(count, sizeof(char*)));
  if (pieces == nullptr) return 0;
  int made = 0;
  for (const char* at = text; made < count;) {
    at += strspn(at, delimiters);
    const size_t length = strcspn(at, delimiters);
    pieces[made] = strndup(at, length);
    if (pieces[made] == nullptr) {
      // Frees just the pieces made so far, and the array with them.
      FreeTokens(&pieces, made);
      return 0;
    }
    made++;
    at += length;
  }
  *tokens = pieces;
  return count;
}

// The count must be the one StrTokenize returned. The pointer is cleared, so a second call does
// nothing.
void FreeTokens(char*** tokens, int count) {
  if (*tokens == nullptr) return;
  for (int i = 0; i < count; i++) free((*tokens)[i]);
  free(*tokens);
  *tokens = nullptr;
}

// The part comes first, the reverse of strstr; an empty part is found in every text.
bool InStr(const char* part, const char* text, bool) { return strstr(text, part) != nullptr; }

namespace sizelister {

struct Folder {
  BDirectory directory;
  FolderEntry entry;
};

Folder* OpenFolder(const char* name) {
  Folder* folder = new (std::nothrow) Folder;
  if (folder == nullptr) return nullptr;
  if (folder->directory.SetTo(name) != B_OK) {
    delete folder;
    return nullptr;
  }
  return folder;
}

// The result points into the folder itself: the next call overwrites it and CloseFolder ends it.
// Null means the end, or a null folder.
FolderEntry* ReadFolder(Folder* folder) {
  if (folder == nullptr) return nullptr;
  BEntry entry;
  while (folder->directory.GetNextEntry(&entry, false) == B_OK) {
    // An entry gone since the folder was read is passed over.
    char name[B_FILE_NAME_LENGTH];
    struct stat info;
    if (entry.GetName(name) != B_OK || entry.GetStat(&info) != B_OK) continue;
    folder->entry.inode = info.st_ino;
    strncpy(folder->entry.name, name, sizeof folder->entry.name - 1);
    folder->entry.name[sizeof folder->entry.name - 1] = '\0';
    return &folder->entry;
  }
  return nullptr;
}

void CloseFolder(Folder* folder) { delete folder; }

void WalkFolder(const char* dir, const std::function<void(const char*)>& function, FILE* errors) {
  Folder* folder = OpenFolder(dir);
  if (folder == nullptr) {
    fprintf(errors, "dirwalk: can't open %s\n", dir);
    return;
  }
  for (FolderEntry* entry = ReadFolder(folder); entry != nullptr; entry = ReadFolder(folder)) {
    if (strcmp(entry->name, ".") == 0 || strcmp(entry->name, "..") == 0) continue;
    const std::string path = std::string(dir) + "/" + entry->name;
    // The folder stays open during the callback, so a callback that walks subfolders holds one
    // open folder per level.
    function(path.c_str());
  }
  CloseFolder(folder);
}

// Lists what the open folder `root` (at `name`) holds, at any depth: one
// walk through descriptors, with one path grown and cut as it enters and
// leaves folders, and no stack frame per level.
static void ListBelow(int root, const char* name, FILE* output, FILE* errors) {
  std::string path = name;
  platform::FolderWalk walk(root);
  while (walk.Next()) {
    const std::string& item = walk.Item().name;
    struct stat info;
    if (!walk.Leaving()) {
      // At the top of each round where an item is met, the path names the folder being read. Item
      // "b" in "a" makes it "a/b", and cutting the name's length plus 1 restores "a".
      path += "/" + item;
      if (fstatat(walk.Folder(), item.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        fprintf(errors, "fsize: can't access %s\n", path.c_str());
        path.resize(path.size() - item.size() - 1);
        continue;
      }
      // A folder's own line comes once its contents are listed.
      if (S_ISDIR(info.st_mode) && walk.Enter(info)) continue;
      // Folders beyond the depth limit are reported once, after the walk.
      if (S_ISDIR(info.st_mode) && !walk.TooDeep())
        fprintf(errors, "dirwalk: can't open %s\n", path.c_str());
    } else if (fstatat(walk.Folder(), item.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      // The folder just left, as its parent holds it now.
      fprintf(errors, "fsize: can't access %s\n", path.c_str());
      path.resize(path.size() - item.size() - 1);
      continue;
    }
    fprintf(output, "% 8ld %s\n", static_cast<long>(info.st_size), path.c_str());
    path.resize(path.size() - item.size() - 1);
  }
  if (walk.TooDeep())
    fprintf(errors,
            "fsize: %s is deeper than the folders this program may open at once: the deepest "
            "folders are not listed\n",
            name);
}

void ListSize(const char* name, FILE* output, FILE* errors) {
  struct stat info;
  // A link is listed with its own size and is not followed.
  if (lstat(name, &info) != 0) {
    fprintf(errors, "fsize: can't access %s\n", name);
    return;
  }
  if (S_ISDIR(info.st_mode)) {
    const int root = platform::open_same_folder(AT_FDCWD, name, info);
    if (root < 0) {
      fprintf(errors, "dirwalk: can't open %s\n", name);
    } else {
      ListBelow(root, name, output, errors);
      close(root);
    }
  }
  // A folder's line follows its contents, and it is printed even if the folder could not be
  // opened.
  fprintf(output, "% 8ld %s\n", static_cast<long>(info.st_size), name);
}

}  // namespace sizelister
