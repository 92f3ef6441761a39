// Status codes with the platform's values: negative codes grouped in bases
// above B_GENERAL_ERROR_BASE (INT32_MIN), so that B_CANCELED is 0x8000000C
// and every code that programs store or compare keeps its historic value.
// Also the one translation between Linux errno values and status codes that
// every kit uses, and a text for any status code.
#pragma once

#include <limits.h>
#include <stdint.h>

#define B_GENERAL_ERROR_BASE INT_MIN
#define B_OS_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x1000)
#define B_APP_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x2000)
#define B_INTERFACE_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x3000)
#define B_MEDIA_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x4000)
#define B_TRANSLATION_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x4800)
#define B_MIDI_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x5000)
#define B_STORAGE_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x6000)
#define B_POSIX_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x7000)
#define B_MAIL_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x8000)
#define B_PRINT_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x9000)
#define B_DEVICE_ERROR_BASE (B_GENERAL_ERROR_BASE + 0xa000)
#define B_ERRORS_END (B_GENERAL_ERROR_BASE + 0xffff)

// General errors.
enum {
  B_NO_MEMORY = B_GENERAL_ERROR_BASE,
  B_IO_ERROR,
  B_PERMISSION_DENIED,
  B_BAD_INDEX,
  B_BAD_TYPE,
  B_BAD_VALUE,
  B_MISMATCHED_VALUES,
  B_NAME_NOT_FOUND,
  B_NAME_IN_USE,
  B_TIMED_OUT,
  B_INTERRUPTED,
  B_WOULD_BLOCK,
  B_CANCELED,
  B_NO_INIT,
  B_BUSY,
  B_NOT_ALLOWED,

  B_ERROR = -1,
  B_OK = 0,
  B_NO_ERROR = 0
};

// Kernel errors.
enum {
  B_BAD_SEM_ID = B_OS_ERROR_BASE,
  B_NO_MORE_SEMS,

  B_BAD_THREAD_ID = B_OS_ERROR_BASE + 0x100,
  B_NO_MORE_THREADS,
  B_BAD_THREAD_STATE,
  B_BAD_TEAM_ID,
  B_NO_MORE_TEAMS,

  B_BAD_PORT_ID = B_OS_ERROR_BASE + 0x200,
  B_NO_MORE_PORTS,

  B_BAD_IMAGE_ID = B_OS_ERROR_BASE + 0x300,
  B_BAD_ADDRESS,
  B_NOT_AN_EXECUTABLE,
  B_MISSING_LIBRARY,
  B_MISSING_SYMBOL,

  B_DEBUGGER_ALREADY_INSTALLED = B_OS_ERROR_BASE + 0x400
};

// Application kit errors.
enum {
  B_BAD_REPLY = B_APP_ERROR_BASE,
  B_DUPLICATE_REPLY,
  B_MESSAGE_TO_SELF,
  B_BAD_HANDLER,
  B_ALREADY_RUNNING,
  B_LAUNCH_FAILED,
  B_AMBIGUOUS_APP_LAUNCH,
  B_UNKNOWN_MIME_TYPE,
  B_BAD_SCRIPT_SYNTAX,
  B_LAUNCH_FAILED_NO_RESOLVE_LINK,
  B_LAUNCH_FAILED_EXECUTABLE,
  B_LAUNCH_FAILED_APP_NOT_FOUND,
  B_LAUNCH_FAILED_APP_IN_TRASH,
  B_LAUNCH_FAILED_NO_PREFERRED_APP,
  B_LAUNCH_FAILED_FILES_APP_NOT_FOUND
};

// Storage kit and file system errors.
enum {
  B_FILE_ERROR = B_STORAGE_ERROR_BASE,
  B_FILE_NOT_FOUND,  // kept for old callers; kits report B_ENTRY_NOT_FOUND
  B_FILE_EXISTS,
  B_ENTRY_NOT_FOUND,
  B_NAME_TOO_LONG,
  B_NOT_A_DIRECTORY,
  B_DIRECTORY_NOT_EMPTY,
  B_DEVICE_FULL,
  B_READ_ONLY_DEVICE,
  B_IS_A_DIRECTORY,
  B_NO_MORE_FDS,
  B_CROSS_DEVICE_LINK,
  B_LINK_LIMIT,
  B_BUSTED_PIPE,
  B_UNSUPPORTED,
  B_PARTITION_TOO_SMALL
};

// Interface kit errors.
enum { B_NO_PRINT_SERVER = B_INTERFACE_ERROR_BASE };

// Device errors.
enum {
  B_DEV_INVALID_IOCTL = B_DEVICE_ERROR_BASE,
  B_DEV_NO_MEMORY,
  B_DEV_BAD_DRIVE_NUM,
  B_DEV_NO_MEDIA,
  B_DEV_UNREADABLE,
  B_DEV_FORMAT_ERROR,
  B_DEV_TIMEOUT,
  B_DEV_RECALIBRATE_ERROR,
  B_DEV_SEEK_ERROR,
  B_DEV_ID_ERROR,
  B_DEV_READ_ERROR,
  B_DEV_WRITE_ERROR,
  B_DEV_NOT_READY,
  B_DEV_MEDIA_CHANGED,
  B_DEV_MEDIA_CHANGE_REQUESTED,
  B_DEV_RESOURCE_CONFLICT,
  B_DEV_CONFIGURATION_ERROR,
  B_DEV_DISABLED_BY_USER,
  B_DEV_DOOR_OPEN
};

#ifdef __cplusplus
// The status code for a Linux errno value (0 gives B_OK). Values with a
// named platform code map to it (EACCES -> B_PERMISSION_DENIED, EPERM ->
// B_NOT_ALLOWED, ENOENT and ENODATA -> B_ENTRY_NOT_FOUND, ELOOP ->
// B_LINK_LIMIT, ENOSPC -> B_DEVICE_FULL, EXDEV -> B_CROSS_DEVICE_LINK, ...);
// the others become B_POSIX_ERROR_BASE + errno, which status_to_errno
// reverses.
int32_t errno_to_status(int error);

// The errno value for a status code (B_OK gives 0; a code with no errno
// counterpart gives EIO).
int status_to_errno(int32_t status);

// A short English text for any status code ("Operation canceled", ...);
// never null.
const char* status_text(int32_t status);
#endif
