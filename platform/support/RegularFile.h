// Opening a named file for reading only when it is a regular file, so that a
// FIFO, device or folder planted under a settings file's name never blocks
// or feeds a reader.
//
// The open itself never waits (O_NONBLOCK, then fstat); a regular file's
// descriptor is handed back in blocking mode, close-on-exec. No state, any
// thread. Failure: a negative status - B_BAD_TYPE for anything but a regular
// file, else the open's error as a status (B_ENTRY_NOT_FOUND for none).
#pragma once

#include <SupportDefs.h>
#include <sys/types.h>

#include <string>

// A descriptor for reading `path`, `flags` added to the open (O_NOFOLLOW, for
// one; an access mode such as O_WRONLY, with O_CREAT and the `mode` a new
// file gets, for writers that take only a regular file); the caller closes
// it. A negative status when it is no regular file or cannot be opened.
int open_regular_file(const char* path, int flags = 0, mode_t mode = 0644);

// A descriptor for writing the regular file at `path` that only this name
// reaches: `flags` (an access mode, O_CREAT, O_APPEND, O_TRUNC) as for
// open_regular_file, with a link at the name never followed, and a file
// with another name (a hard link) refused with B_NOT_ALLOWED, so that a
// writer never changes a file someone else reaches by another name.
// O_TRUNC empties the file only once it has passed these checks. The
// caller closes it; a negative status on failure.
int open_sole_regular_file(const char* path, int flags, mode_t mode = 0644);

// Reads the first `limit` bytes of the regular file at `path` (all of it
// when it is shorter) into `bytes`. B_OK, or the status of the open or of
// the first failed read; `bytes` is then empty.
status_t read_regular_file(const char* path, size_t limit, std::string* bytes, int flags = 0);
