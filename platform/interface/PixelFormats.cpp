// The shared parts of the pixel formats: the palette in word form and the
// arithmetic drawing modes.
#include "PixelFormats.h"

#include <algorithm>

namespace pixel {

// Supplies the 256-entry palette as 0xAARRGGBB words and applies the drawing modes to pairs of
// such words. The palette is built once, on the first call, from system_colors(); its index and
// inversion maps are borrowed pointers, so the colour map must outlive it. combine() either
// computes each colour channel through per_channel() or blend(), or picks one whole word by
// comparing colours.
const Palette& palette() {
  static const Palette p = [] {
    Palette result;
    const color_map* map = system_colors();
    for (int i = 0; i < 256; i++) result.words[i] = color_word(map->color_list[i]);
    result.indexMap = map->index_map;
    result.inversionMap = map->inversion_map;
    return result;
  }();
  return p;
}

int bytes_per_pixel(color_space space) {
  switch (space) {
    case B_CMAP8:
      return 1;
    case B_RGB15:
    case B_RGBA15:
    case B_RGB16:
      return 2;
    case B_RGB32:
    case B_RGBA32:
      return 4;
    default:
      return 0;
  }
}

namespace {

int brightness(uint32 w) { return ((w >> 16) & 255) + ((w >> 8) & 255) + (w & 255); }

template <class F>
uint32 per_channel(uint32 d, uint32 s, F f) {
  // Alpha starts at 255, so add, subtract and blend give opaque words whatever alpha the operands
  // had.
  uint32 out = 0xff000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= (uint32)f((int)((d >> shift) & 255), (int)((s >> shift) & 255)) << shift;
  return out;
}

}  // namespace

uint32 combine(drawing_mode mode, uint32 dst, uint32 src, uint32 high, uint32 low) {
  switch (mode) {
    case B_OP_ADD:
      return per_channel(dst, src, [](int d, int s) { return std::min(255, d + s); });
    case B_OP_SUBTRACT:
      return per_channel(dst, src, [](int d, int s) { return std::max(0, d - s); });
    case B_OP_BLEND:
      return per_channel(dst, src, [](int d, int s) { return (d + s) / 2; });
    case B_OP_MIN:
      // Equal sums keep dst, here and in B_OP_MAX.
      return brightness(src) < brightness(dst) ? src : dst;
    case B_OP_MAX:
      return brightness(src) > brightness(dst) ? src : dst;
    case B_OP_SELECT:
      // Alpha is ignored in the match. high is tested first, so if high and low are the same
      // colour a match gives low.
      if ((dst & 0xffffff) == (high & 0xffffff)) return low;
      if ((dst & 0xffffff) == (low & 0xffffff)) return high;
      return dst;
    case B_OP_ALPHA:
      // The source's alpha serves as coverage and the result is opaque: alpha 128 with channel 255
      // over 0 gives (255 * 128 + 127) / 255 = 128.
      return blend(dst, src | 0xff000000u, src >> 24);
    default:
      return src;
  }
}

}  // namespace pixel
