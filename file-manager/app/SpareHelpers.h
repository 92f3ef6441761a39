// Small helpers of the file manager that no command calls: C-string
// replacement, splitting and searching, and a size lister of a tree with
// its own minimal folder reader (read through the storage kit, under names
// of its own, so the C library's folder functions stay untouched).
//
// Texts made here come from malloc and are freed by the caller with free;
// every helper returns its failure value (null, 0, false) when memory runs
// out and leaves its inputs unchanged. Thread-safe: every folder handle
// owns its entry record.
#pragma once

#include <SupportDefs.h>

#include <cstdio>
#include <functional>

// `source` with every occurrence of `find` (scanned left to right, without
// overlap) replaced by `replace`; null for an empty `find` or no memory.
char* ReplaceAll(const char* find, const char* replace, const char* source);
// Splits a copy of `text` at any of `delimiters`, dropping empty pieces;
// `*tokens` gets a new array of new pieces (null when there are none) and
// the count is returned; 0 and nothing made when memory runs out.
int StrTokenize(const char* text, const char* delimiters, char*** tokens);
int StrTokenCount(const char* text, const char* delimiters);
// Frees the first `count` pieces and the array, and nulls `*tokens`.
void FreeTokens(char*** tokens, int count);
// Whether `part` occurs in `text`, letter case counting whatever `flag`
// says.
bool InStr(const char* part, const char* text, bool flag);

namespace sizelister {

// One entry of a folder: its inode number and its name.
struct FolderEntry {
  int64 inode;
  char name[1025];
};
struct Folder;

// A folder opened for reading, or null (no folder, no memory).
Folder* OpenFolder(const char* name);
// The next entry ("." and ".." included when the system gives them), or
// null at the end; the record belongs to `folder` and changes with the
// next call.
FolderEntry* ReadFolder(Folder* folder);
// Closes the folder; null is ignored.
void CloseFolder(Folder* folder);

// Calls `function` with the full path of every entry of `dir` but "." and
// "..", in folder order; "dirwalk: can't open <dir>" to `errors` when it
// cannot be opened.
void WalkFolder(const char* dir, const std::function<void(const char*)>& function,
                FILE* errors = stderr);
// Writes "% 8ld <name>" lines for `name` and, before its own line, for
// everything below it when it is a folder (links are listed, not
// followed; a folder is entered from its parent only while it is the one
// looked at, and depth is no limit); "fsize: can't access <name>" to
// `errors` when it cannot be examined, and a line saying the listing is
// not whole when the tree is deeper than the folders the program may open
// at once.
void ListSize(const char* name, FILE* output = stdout, FILE* errors = stderr);

}  // namespace sizelister
