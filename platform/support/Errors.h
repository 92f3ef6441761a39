// Status codes with their platform values.
#pragma once

#include <limits.h>

#define B_GENERAL_ERROR_BASE INT_MIN

// Enumerators without a value count up from B_NO_MEMORY, so B_IO_ERROR is INT_MIN + 1, and one
// inserted midway renumbers those after it.
enum {
  B_OK = 0,
  B_NO_ERROR = 0,
  B_ERROR = -1,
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
};
