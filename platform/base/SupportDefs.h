// Basic types of the kits: fixed-width integers (32-bit int32/uint32 on
// every host), status codes and small helpers.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef volatile int8 vint8;
typedef volatile uint8 vuint8;
typedef volatile int16 vint16;
typedef volatile uint16 vuint16;
typedef volatile int32 vint32;
typedef volatile uint32 vuint32;
typedef volatile int64 vint64;
typedef volatile uint64 vuint64;

typedef unsigned char uchar;
typedef uint16 unichar;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef uint32 type_code;
typedef uint32 perform_code;

// The suffix is pasted onto the argument, so n must be a bare literal: 5 becomes 5LL, but a
// variable name would turn into another identifier.
#define B_INT64_CONSTANT(n) (n##LL)
#define B_UINT64_CONSTANT(n) (n##ULL)

// The argument that is picked is evaluated twice: min_c(i++, 9) with i at 3 yields 4 and leaves i
// at 5.
#define min_c(a, b) ((a) > (b) ? (b) : (a))
#define max_c(a, b) ((a) > (b) ? (a) : (b))

#include "Errors.h"
