// The run-length format of the game's packed pictures and tables, and its
// depacker.
//
// Packed data start with two colours A and B; then each code byte c, with
// n = (c & 63) + 1, is: 0..63 n literal bytes follow; 64..127 n bytes of B;
// 128..191 n copies of the next byte; 192..255 n bytes of A.
#pragma once

#include <SupportDefs.h>

// Unpacks `packed` (packedLength bytes) until exactly `length` bytes are
// written to `out`; a code reaching past `length` is cut there. Returns the
// number of packed bytes used, or -1 when the packed data end before
// `length` bytes are out (what was unpacked stays in `out`). Never reads or
// writes outside the two buffers.
int32 depack_rle(const uint8* packed, int32 packedLength, uint8* out, int32 length);
