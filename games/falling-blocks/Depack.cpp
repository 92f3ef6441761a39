// The depacker of the game's run-length format.
#include "Depack.h"

#include <cstring>

// Expands one code per pass and clips its run to the room left, so `written` never exceeds
// `length`; a length of zero or less uses no input, not even the two colours.
int32 depack_rle(const uint8* packed, int32 packedLength, uint8* out, int32 length) {
  if (length <= 0) return 0;
  if (packedLength < 2) return -1;
  const uint8 colourA = packed[0];
  const uint8 colourB = packed[1];
  int32 in = 2;
  int32 written = 0;
  while (written < length) {
    if (in >= packedLength) return -1;
    const uint8 code = packed[in++];
    int32 n = (code & 63) + 1;
    const int32 room = length - written;
    switch (code >> 6) {
      case 0: {
        // The whole literal run must be present even when it is cut: with n = 5 and room 3, three
        // bytes are copied but `in` moves on by 5.
        if (packedLength - in < n) return -1;
        memcpy(out + written, packed + in, (size_t)(n < room ? n : room));
        in += n;
        break;
      }
      case 1:
        memset(out + written, colourB, (size_t)(n < room ? n : room));
        break;
      case 2:
        if (in >= packedLength) return -1;
        memset(out + written, packed[in++], (size_t)(n < room ? n : room));
        break;
      default:
        memset(out + written, colourA, (size_t)(n < room ? n : room));
        break;
    }
    written += n < room ? n : room;
  }
  return in;
}
