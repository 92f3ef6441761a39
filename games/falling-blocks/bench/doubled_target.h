// The target the display benchmarks draw into: a grey-ramp palette and the
// 320 x 240 picture doubled into a 640 x 480 32-bit buffer, the whole of it
// writable, the display thread's stop flag cleared.
#pragma once

#include "QVDisplay.h"
#include "QVDraw.h"

#include <vector>

inline void useDoubledTarget(std::vector<uint32>& pixels, int32 width, int32 height) {
  for (int i = 0; i < 256; i++) QV_palette[i] = (uint32)(i * 0x010203);
  pixels.assign(2 * width * 2 * height, 0);
  qv_buffer = (uint8*)pixels.data();
  qv_bpr = 2 * width * 4;
  qv_depthclass = 4;
  qv_mag = 2;
  qv_winmode = QV_MODE_BITMAP;
  qv_numclip = 1;
  qv_clip[0] = QVRect{0, 0, 2 * width - 1, 2 * height - 1};
  qv_stopDis = 0;
}
