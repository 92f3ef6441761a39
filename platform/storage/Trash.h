// The Trash: the freedesktop trash of the data folder (PathMap.h), whose
// "files" folder find_directory(B_TRASH_DIRECTORY) gives and whose "info"
// folder holds one "<name>.trashinfo" record per entry of "files": the
// entry's original path, percent-encoded, and the date it was trashed.
//
// The kit keeps the records itself: BEntry::MoveTo and Rename write one for
// an entry moved into "files" and drop it for one moved out, and
// BEntry::Remove drops it with the entry. Code that copies an entry into
// the Trash writes the record with write_trash_info. Thread-safe; every
// call is a few system calls.
#pragma once

#include <SupportDefs.h>

#include <string>

namespace platform {

// The Trash's "files" and "info" folders (native, maybe not made yet).
std::string trash_files_folder();
std::string trash_info_folder();

// True when `path` names an entry directly in the Trash's "files" folder
// (the folder compared by device and inode, so links to it count).
bool is_trashed_path(const std::string& path);

// Writes "<name>.trashinfo" for the Trash's entry `name` that came from
// `original` (an absolute path), replacing a stale record, through a
// temporary file renamed into place. Makes "info" when missing.
status_t write_trash_info(const std::string& name, const std::string& original);
// Removes the record of the Trash's entry `name` (B_OK when there was none).
status_t remove_trash_info(const std::string& name);
// Moves the record of `from` to `to` (a rename inside the Trash).
status_t rename_trash_info(const std::string& from, const std::string& to);

// "/a b/ü" as "/a%20b/%C3%BC": every byte but letters, digits, "/" and
// "-._~" percent-encoded.
std::string percent_encode_path(const std::string& path);

}  // namespace platform
