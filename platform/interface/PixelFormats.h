// Pixel formats of the drawing code (internal to the Interface Kit). Every
// format converts to and from one 32-bit word 0xAARRGGBB (the B_RGB32
// memory layout read as a little-endian word), keeps the transparent magic
// value through the conversion, and inverts by flipping its colour bits,
// which is an exact involution in every format.
#pragma once

#include <GraphicsDefs.h>

namespace pixel {

const uint32 kMagicWord = B_TRANSPARENT_MAGIC_RGBA32;

inline uint32 make_word(uint32 r, uint32 g, uint32 b, uint32 a) {
  return a << 24 | r << 16 | g << 8 | b;
}
inline uint32 color_word(rgb_color c) { return make_word(c.red, c.green, c.blue, c.alpha); }
inline uint32 expand5(uint32 v) { return (v << 3) | (v >> 2); }
inline uint32 expand6(uint32 v) { return (v << 2) | (v >> 4); }
inline uint32 to_rgb15(uint32 w) {
  return ((w >> 19) & 31) << 10 | ((w >> 11) & 31) << 5 | ((w >> 3) & 31);
}
inline uint32 to_rgb16(uint32 w) {
  return ((w >> 19) & 31) << 11 | ((w >> 10) & 63) << 5 | ((w >> 3) & 31);
}

// The system colour map in the form the drawing loops want.
struct Palette {
  uint32 words[256];
  const uint8* indexMap;
  const uint8* inversionMap;
};
const Palette& palette();

struct Rgb32 {
  typedef uint32 T;
  static const int kBytes = 4;
  uint32 Load(T p) const { return p; }
  uint32 LoadKeepMagic(T p) const { return p; }
  T Store(uint32 w) const { return w; }
  T Invert(T p) const { return p ^ 0x00ffffffu; }
  bool IsMagic(T p) const { return p == kMagicWord; }
};

struct Rgb16 {
  typedef uint16 T;
  static const int kBytes = 2;
  uint32 Load(T p) const {
    return make_word(expand5(p >> 11), expand6((p >> 5) & 63), expand5(p & 31), 255);
  }
  uint32 LoadKeepMagic(T p) const { return Load(p); }
  T Store(uint32 w) const { return (T)to_rgb16(w); }
  T Invert(T p) const { return (T)(p ^ 0xffff); }
  bool IsMagic(T) const { return false; }
};

struct Rgb15 {
  typedef uint16 T;
  static const int kBytes = 2;
  uint32 Load(T p) const {
    return make_word(expand5((p >> 10) & 31), expand5((p >> 5) & 31), expand5(p & 31), 255);
  }
  uint32 LoadKeepMagic(T p) const { return IsMagic(p) ? kMagicWord : Load(p); }
  // The 32-bit magic lands on the 15-bit magic by itself.
  T Store(uint32 w) const { return (T)to_rgb15(w); }
  T Invert(T p) const { return (T)(p ^ 0x7fff); }
  bool IsMagic(T p) const { return p == B_TRANSPARENT_MAGIC_RGBA15; }
};

struct Cmap8 {
  typedef uint8 T;
  static const int kBytes = 1;
  const Palette* pal;
  explicit Cmap8(const Palette& p) : pal(&p) {}
  uint32 Load(T p) const { return pal->words[p]; }
  uint32 LoadKeepMagic(T p) const { return pal->words[p]; }
  T Store(uint32 w) const {
    return w == kMagicWord ? (T)B_TRANSPARENT_MAGIC_CMAP8 : pal->indexMap[to_rgb15(w)];
  }
  T Invert(T p) const { return pal->inversionMap[p]; }
  bool IsMagic(T p) const { return p == B_TRANSPARENT_MAGIC_CMAP8; }
};

// Bytes per pixel of a colour space the drawing code handles; 0 for others.
int bytes_per_pixel(color_space space);

// d + (s - d) * coverage / 255 in each colour channel; alpha from s.
inline uint32 blend(uint32 d, uint32 s, uint32 coverage) {
  uint32 out = s & 0xff000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int dc = (d >> shift) & 255, sc = (s >> shift) & 255;
    out |= (uint32)(dc + ((sc - dc) * (int)coverage + (sc >= dc ? 127 : -127)) / 255) << shift;
  }
  return out;
}

// The arithmetic modes (B_OP_ADD ... B_OP_ALPHA) on words.
uint32 combine(drawing_mode mode, uint32 dst, uint32 src, uint32 high, uint32 low);

}  // namespace pixel
