// Clipping of a block of pixels placed over an image: what the games'
// blitters of whole pictures share. Header only, no state.
#pragma once

#include <SupportDefs.h>

// Moves the width x height block at (x, y) inside an imageWidth x
// imageHeight image, shrinking it to the part inside, and gives the first
// source column and row of that part. False when nothing is left.
inline bool clip_block(int32 imageWidth, int32 imageHeight, int32& x, int32& y, int32& width,
                       int32& height, int32& skipX, int32& skipY) {
  skipX = x < 0 ? -x : 0;
  skipY = y < 0 ? -y : 0;
  x += skipX;
  y += skipY;
  width -= skipX;
  height -= skipY;
  if (x + width > imageWidth) width = imageWidth - x;
  if (y + height > imageHeight) height = imageHeight - y;
  return width > 0 && height > 0;
}
