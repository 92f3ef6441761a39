// Shared by the installer engine's fuzz targets: a silent alert sink, a
// scratch file per process and the comparison of stored messages.
#pragma once

#include "Alerts.h"

#include <Message.h>
#include <Resources.h>

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

inline int32 SilentSink(AlertKind, const char*) { return 1; }

// A path unique to this process in the temporary folder: TMPDIR, else the
// memory file system when there is one (no disk behind the many small
// writes and syncs of a run), else "/tmp".
inline std::string ScratchPath(const char* name) {
  const char* tmp = getenv("TMPDIR");
  struct stat shm;
  const char* folder = tmp != nullptr                                        ? tmp
                       : stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm"
                                                                             : "/tmp";
  return std::string(folder) + "/engine-fuzz-" + std::to_string(getpid()) + "-" + name;
}

inline void WriteScratch(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  if (size != 0) fwrite(data, 1, size, f);
  fclose(f);
}

// Removes a folder and everything below it, in this process (no shell).
inline void RemoveTree(const std::string& path) {
  auto removeOne = [](const char* name, const struct stat*, int, struct FTW*) {
    remove(name);
    return 0;
  };
  nftw(path.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

// A folder of this process's own, made on first use and removed at exit
// (its name is never destroyed: the removal at exit reads it).
inline const std::string& ScratchFolder() {
  static const std::string* const folder = [] {
    const std::string* path = new std::string(ScratchPath("tree"));
    RemoveTree(*path);
    mkdir(path->c_str(), 0700);
    atexit([] { RemoveTree(ScratchFolder()); });
    return path;
  }();
  return *folder;
}

inline std::string ReadScratch(const std::string& path) {
  std::string bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, got);
  fclose(f);
  return bytes;
}

// Whether every field of `a` is in `b` with the same type and values, in
// any field order (a merge moves the fields it replaces to the end).
inline bool SameFields(const BMessage& a, const BMessage& b) {
  if (a.CountNames(B_ANY_TYPE) != b.CountNames(B_ANY_TYPE)) return false;
  const char* name = nullptr;
  type_code type = 0;
  int32 count = 0;
  for (int32 i = 0; a.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
    type_code otherType = 0;
    int32 otherCount = 0;
    if (b.GetInfo(name, &otherType, &otherCount) != B_OK || otherType != type ||
        otherCount != count)
      return false;
    for (int32 j = 0; j < count; j++) {
      const void* mine = nullptr;
      const void* theirs = nullptr;
      ssize_t mySize = 0, theirSize = 0;
      if (a.FindData(name, type, j, &mine, &mySize) != B_OK ||
          b.FindData(name, type, j, &theirs, &theirSize) != B_OK || mySize != theirSize ||
          memcmp(mine, theirs, (size_t)mySize) != 0)
        return false;
    }
  }
  return true;
}

// Whether a rewrite of a resource file lost nothing: a file that is no
// resource table must be unchanged; of a table, every resource but those
// of the types rewritten must be there with the same bytes.
inline bool NothingLost(const std::string& before, const std::string& after,
                        std::initializer_list<type_code> rewritten) {
  BResources old;
  if (before.empty()) return true;
  if (old.SetToSection(before.data(), before.size()) != B_OK) return after == before;
  BResources now;
  if (now.SetToSection(after.data(), after.size()) != B_OK) return false;
  type_code type;
  int32 id;
  const char* name;
  size_t length;
  for (int32 i = 0; old.GetResourceInfo(i, &type, &id, &name, &length); i++) {
    bool replaced = false;
    for (type_code kind : rewritten) replaced = replaced || (kind == type && id == 0);
    if (replaced) continue;
    // (An empty resource loads as null: its presence is asked for apart.)
    size_t kept = 0;
    if (!now.GetResourceInfo(type, id, nullptr, &kept)) return false;
    const void* bytes = now.LoadResource(type, id, &kept);
    const void* was = old.LoadResource(type, id, &length);
    if (kept != length || (length != 0 && memcmp(bytes, was, length) != 0)) return false;
  }
  return true;
}
