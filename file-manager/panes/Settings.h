// The settings file of the file manager ("Zubrant.pref") and the session
// files beside it: lines "key=value", read and written one key at a time.
//
// A line belongs to key K when it begins with K followed at once by "=";
// the first such line counts for reading and for writing. Lines of no key
// are kept. A new key is appended; a rewritten key keeps its place.
//
// Writing goes through a safe save (SafeSave.h), so the file is either the
// old one or the new one, also on a full disk; the file's mode is kept,
// and a link at the path is written through to its target. Values holding
// a carriage return or a line feed are refused (they would make lines of
// other keys). Reading takes only a regular file, opened without waiting,
// of at most kSettingsLimit bytes: a FIFO, a device, a folder or a larger
// file in the file's place reads as no file (said once on stderr) and
// refuses writes. Every call reads the file anew (nothing is kept in
// memory, so what one window wrote the next lookup sees); any thread.
// Paths are native.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <utility>
#include <vector>

// The folder and file every caller of the program passes.
extern const char* const kSettingsFolder;  // "Zubrant"
extern const char* const kSettingsFile;    // "Zubrant.pref"
// The largest settings or session file read.
extern const size_t kSettingsLimit;

// The user settings folder into `path`. False, after the alert "Couldn't
// find the preferences directory.", when the platform knows none (`path`
// is then empty).
bool GetPathOnly(std::string* path);
// <settings folder>/<folder>/<file>; false as GetPathOnly.
bool GetSettingFullPath(const char* folder, const char* file, std::string* path);
// Makes <settings folder>/<folder> when missing and an empty file in it
// (an existing file is kept); true on success.
bool CreatePrefFile(const char* folder, const char* file);

// The key's value: true with `value` set; false, `value` untouched, when
// the file or the key is missing or the file cannot be read.
bool GetProfileString(const char* folder, const char* key, std::string* value, const char* file);
// Stores key=value, making the folder and the file when needed. False,
// with nothing changed, for a value holding CR or LF, a key that is empty
// or holds "=", CR or LF, a file that cannot be made (after the alert
// "Could not create the application preferences file.") or read, and a
// failed write.
bool SetProfileString(const char* folder, const char* key, const char* value, const char* file);
// Stores every key=value of `keys` in one rewrite of the file, in order: all
// of them or, as SetProfileString refuses or fails, none.
bool SetProfileStrings(const char* folder,
                       const std::vector<std::pair<std::string, std::string>>& keys,
                       const char* file);

// The steps of a lookup, on the file's bytes:
// Compare: the line belongs to the key.
bool Compare(const char* key, const std::string& line);
// ReadLine: the line starting at `offset` (its newline removed) into
// `line`; returns the bytes it spans, newline included, 0 at the end.
size_t ReadLine(const std::string& content, size_t offset, std::string* line);
// FindValue: the first line of the key. True with its value and the offset
// where its line starts.
bool FindValue(const std::string& content, const char* key, std::string* value,
               size_t* lineStart = nullptr);
