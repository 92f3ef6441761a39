// errno <-> status code, and texts for status codes.
#include <Errors.h>

#include <errno.h>
#include <string.h>

namespace {

// Translates errno values to status codes and back, and finds a text for a status code. Two
// constant tables are searched from the top, and the first match wins. An errno without a named
// code travels as its offset from B_POSIX_ERROR_BASE, which lets it be recovered exactly and
// described by strerror. The conversions and the text lookup all depend on the same offset range,
// so its bounds must change together.
struct ErrnoCode {
  int error;
  int32_t status;
};

// Named codes first; where two errno values share a code the first one is
// what status_to_errno gives back.
const ErrnoCode kErrnoCodes[] = {
    {ENOMEM, B_NO_MEMORY},
    {EIO, B_IO_ERROR},
    {EACCES, B_PERMISSION_DENIED},
    {EINVAL, B_BAD_VALUE},
    {ETIMEDOUT, B_TIMED_OUT},
    {EINTR, B_INTERRUPTED},
    {EAGAIN, B_WOULD_BLOCK},
    {ECANCELED, B_CANCELED},
    {EBUSY, B_BUSY},
    {EPERM, B_NOT_ALLOWED},
    {EFAULT, B_BAD_ADDRESS},
    {ENOEXEC, B_NOT_AN_EXECUTABLE},
    {EBADF, B_FILE_ERROR},
    {EEXIST, B_FILE_EXISTS},
    {ENOENT, B_ENTRY_NOT_FOUND},
    {ENODATA, B_ENTRY_NOT_FOUND},  // a missing extended attribute
    {ENAMETOOLONG, B_NAME_TOO_LONG},
    {ENOTDIR, B_NOT_A_DIRECTORY},
    {ENOTEMPTY, B_DIRECTORY_NOT_EMPTY},
    {ENOSPC, B_DEVICE_FULL},
    {EROFS, B_READ_ONLY_DEVICE},
    {EISDIR, B_IS_A_DIRECTORY},
    {EMFILE, B_NO_MORE_FDS},
    {EXDEV, B_CROSS_DEVICE_LINK},
    {ELOOP, B_LINK_LIMIT},
    {EPIPE, B_BUSTED_PIPE},
    {ENOTSUP, B_UNSUPPORTED},
};

struct StatusText {
  int32_t status;
  const char* text;
};

// Every code named in kErrnoCodes has a row here as well; a new one without a row would get
// strerror's text or the generic one from status_text.
const StatusText kTexts[] = {
    {B_OK, "No error"},
    {B_ERROR, "General system error"},
    {B_NO_MEMORY, "Out of memory"},
    {B_IO_ERROR, "I/O error"},
    {B_PERMISSION_DENIED, "Permission denied"},
    {B_BAD_INDEX, "Index not in range for the data set"},
    {B_BAD_TYPE, "Bad argument type passed to function"},
    {B_BAD_VALUE, "Bad value passed to function"},
    {B_MISMATCHED_VALUES, "Mismatched values passed to function"},
    {B_NAME_NOT_FOUND, "Name not found"},
    {B_NAME_IN_USE, "Name in use"},
    {B_TIMED_OUT, "Operation timed out"},
    {B_INTERRUPTED, "Interrupted system call"},
    {B_WOULD_BLOCK, "Operation would block"},
    {B_CANCELED, "Operation canceled"},
    {B_NO_INIT, "Initialization failed"},
    {B_BUSY, "Device/File/Resource busy"},
    {B_NOT_ALLOWED, "Operation not allowed"},
    {B_BAD_SEM_ID, "Bad semaphore ID"},
    {B_NO_MORE_SEMS, "No more semaphores"},
    {B_BAD_THREAD_ID, "Bad thread ID"},
    {B_NO_MORE_THREADS, "No more threads"},
    {B_BAD_THREAD_STATE, "Thread is inappropriate state"},
    {B_BAD_TEAM_ID, "Operation on invalid team"},
    {B_NO_MORE_TEAMS, "No more teams"},
    {B_BAD_PORT_ID, "Bad port ID"},
    {B_NO_MORE_PORTS, "No more ports available"},
    {B_BAD_IMAGE_ID, "Bad image ID"},
    {B_BAD_ADDRESS, "Bad address"},
    {B_NOT_AN_EXECUTABLE, "File is not an executable"},
    {B_MISSING_LIBRARY, "Missing library"},
    {B_MISSING_SYMBOL, "Symbol not found"},
    {B_DEBUGGER_ALREADY_INSTALLED, "Debugger already installed for this team"},
    {B_BAD_REPLY, "Invalid or unwanted reply"},
    {B_DUPLICATE_REPLY, "Duplicate reply"},
    {B_MESSAGE_TO_SELF, "Can't send message to self"},
    {B_BAD_HANDLER, "Bad handler"},
    {B_ALREADY_RUNNING, "Already running"},
    {B_LAUNCH_FAILED, "Launch failed"},
    {B_AMBIGUOUS_APP_LAUNCH, "Ambiguous app launch"},
    {B_UNKNOWN_MIME_TYPE, "Unknown MIME type"},
    {B_BAD_SCRIPT_SYNTAX, "Bad script syntax"},
    {B_LAUNCH_FAILED_NO_RESOLVE_LINK, "Could not resolve a link"},
    {B_LAUNCH_FAILED_EXECUTABLE, "File is mistakenly marked as executable"},
    {B_LAUNCH_FAILED_APP_NOT_FOUND, "Application could not be found"},
    {B_LAUNCH_FAILED_APP_IN_TRASH, "Application is in the trash"},
    {B_LAUNCH_FAILED_NO_PREFERRED_APP, "There is no preferred application for this type of file"},
    {B_LAUNCH_FAILED_FILES_APP_NOT_FOUND,
     "This file has a preferred app, but it could not be found"},
    {B_FILE_ERROR, "Bad file descriptor"},
    {B_FILE_NOT_FOUND, "No such file or directory"},
    {B_FILE_EXISTS, "File or directory already exists"},
    {B_ENTRY_NOT_FOUND, "No such file or directory"},
    {B_NAME_TOO_LONG, "File or directory name too long"},
    {B_NOT_A_DIRECTORY, "Not a directory"},
    {B_DIRECTORY_NOT_EMPTY, "Directory not empty"},
    {B_DEVICE_FULL, "No space left on device"},
    {B_READ_ONLY_DEVICE, "Read-only file system"},
    {B_IS_A_DIRECTORY, "Is a directory"},
    {B_NO_MORE_FDS, "Too many open files"},
    {B_CROSS_DEVICE_LINK, "Cross-device link"},
    {B_LINK_LIMIT, "Too many symbolic links"},
    {B_BUSTED_PIPE, "Broken pipe"},
    {B_UNSUPPORTED, "Operation not supported"},
    {B_PARTITION_TOO_SMALL, "Partition too small to contain filesystem"},
};

// Both ends are exclusive: offsets 1 to 4095 count, the same span errno_to_status lets through.
// The base itself would stand for errno 0, which is B_OK instead.
bool inPosixRange(int32_t status) {
  return status > B_POSIX_ERROR_BASE && status < B_POSIX_ERROR_BASE + 0x1000;
}

}  // namespace

// The named table goes first, so ENOENT gives B_ENTRY_NOT_FOUND and not an offset code. On Linux
// EDOM is 33 and has no row, so it becomes B_POSIX_ERROR_BASE + 33.
int32_t errno_to_status(int error) {
  if (error == 0) return B_OK;
  for (const ErrnoCode& entry : kErrnoCodes)
    if (entry.error == error) return entry.status;
  if (error > 0 && error < 0x1000) return B_POSIX_ERROR_BASE + error;
  // Negative values and those from 0x1000 up would leave the range inPosixRange accepts, so their
  // number is dropped.
  return B_ERROR;
}

// Undoes errno_to_status, except where rows share a code: ENODATA becomes B_ENTRY_NOT_FOUND and
// comes back as ENOENT.
int status_to_errno(int32_t status) {
  // Zero and positive values count as success, so a call's non-negative result, such as a count,
  // may be passed in.
  if (status >= 0) return 0;
  for (const ErrnoCode& entry : kErrnoCodes)
    if (entry.status == status) return entry.error;
  if (inPosixRange(status)) return status - B_POSIX_ERROR_BASE;
  // Some errno must be given for a failure with no counterpart, since 0 would read as success.
  return EIO;
}

// Never returns null, and the caller must not free the result. Table texts are literals that last
// as long as the program; a text from strerror may be overwritten by a later strerror call, so
// copy it to keep it.
const char* status_text(int32_t status) {
  for (const StatusText& entry : kTexts)
    if (entry.status == status) return entry.text;
  if (inPosixRange(status)) return strerror(status - B_POSIX_ERROR_BASE);
  // A positive status reaches this point unless a row matches it, and reads as success, in line
  // with status_to_errno.
  return status >= 0 ? "No error" : "Unknown error";
}
