// The resampler: the kernels, the weights of one pass, and the two passes.
#include "BitmapScale.h"

#include <math.h>

#include <Bitmap.h>

namespace damn {

namespace {

// Resizes 32-bit images in two separable passes, rows first and then columns. The bitmap form of
// Scale checks its arguments and hands raw pixels to the buffer form, which picks a kernel and has
// CalcFilterWeight list, for each destination index, the source pixels and fixed-point weights to
// blend. Filtered then applies one such list to one row or column. Both passes share a single
// filter_weights, so the rows must be finished before it is refilled for the columns.
const float kPi = 3.14159265358979f;

// I0, the modified Bessel function of the first kind of order 0, as a
// series summed while its terms exceed 1e-7.
float BesselI0(float y) {
  const float quarter = y * y / 4;
  float sum = 1, term = 1;
  for (int k = 1; k < 500; k++) {
    // Turns the previous term into (y*y/4)^k / (k!)^2 without computing a factorial. For y = 2 the
    // terms are 1, 1, 0.25, 0.0278 and so on.
    term = term * quarter / float(k * k);
    if (term <= 1e-7f) break;
    sum += term;
  }
  return sum;
}

const float kKaiserAlpha = 6.5f;
// Makes Filter_Kaiser peak at exactly 1 for x = 0.
const float kKaiserScale = 1.0f / BesselI0(kKaiserAlpha);

struct Kernel {
  float (*function)(float);
  float support;
};

// KernelFor indexes this table by the enum's value, so the entries must stay in the enum's order.
// Support is the half-width in source pixels when enlarging; the first entry's 0 gives each
// destination pixel a single source pixel.
const Kernel kKernels[] = {
    {Filter_Box, 0.0f},       {Filter_Box, 0.5f},      {Filter_Triangle, 1.0f},
    {Filter_Bell, 1.5f},      {Filter_BSpline, 2.0f},  {Filter_Catrom, 2.0f},
    {Filter_Gaussian, 1.25f}, {Filter_Sinc, 4.0f},     {Filter_Bessel, 3.2383f},
    {Filter_Mitchell, 2.0f},  {Filter_Hanning, 1.0f},  {Filter_Hamming, 1.0f},
    {Filter_Blackman, 1.0f},  {Filter_Kaiser, 1.0f},   {Filter_Normal, 1.25f},
    {Filter_Filter, 1.0f},    {Filter_Lanczos3, 3.0f},
};

Kernel KernelFor(bitmapscale_filtertype type) {
  const int index = int(type);
  if (index < 0 || index >= int(sizeof(kKernels) / sizeof(kKernels[0])))
    return {Filter_Filter, 1.0f};
  return kKernels[index];
}

bool Is32Bit(const BBitmap* bitmap) {
  return bitmap != nullptr && bitmap->IsValid() &&
         (bitmap->ColorSpace() == B_RGB32 || bitmap->ColorSpace() == B_RGBA32);
}

// A source index for j: mirrored at both edges, then held inside.
int32 Mirror(int j, int size) {
  // With size 10, -2 becomes 2 (pixel 0 is not repeated) while 10 becomes 9 (the last pixel is).
  // The clamp matters when the kernel is wider than the image: with size 1, -3 becomes 3, then -2,
  // then 0.
  if (j < 0) j = -j;
  if (j >= size) j = 2 * size - j - 1;
  return clamp(j, 0, size - 1);
}

// Weights are fixed point with 65536 as one, hence the shifts by 16. The top byte is filtered like
// the other three channels.
inline uint32 Filtered(const uint32* pixels, const contributor_list& list) {
  int32 b0 = 0, b1 = 0, b2 = 0, b3 = 0;
  for (int32 k = 0; k < list.count; k++) {
    const uint32 pixel = pixels[list.contributors[k].pixel];
    const int32 w = list.contributors[k].fixed;
    b0 += int32(pixel & 0xff) * w;
    b1 += int32((pixel >> 8) & 0xff) * w;
    b2 += int32((pixel >> 16) & 0xff) * w;
    b3 += int32(pixel >> 24) * w;
  }
  // Kernels with negative lobes can push a sum below 0 or above 255; unclamped, it would spill
  // into the neighbouring channels.
  return uint32(clamp(b0 >> 16, 0, 255)) | uint32(clamp(b1 >> 16, 0, 255)) << 8 |
         uint32(clamp(b2 >> 16, 0, 255)) << 16 | uint32(clamp(b3 >> 16, 0, 255)) << 24;
}

}  // namespace

// The kernels.

float Filter_Box(float x) { return x >= -0.5f && x < 0.5f ? 1.0f : 0.0f; }

float Filter_Triangle(float x) {
  x = fabsf(x);
  return x < 1.0f ? 1.0f - x : 0.0f;
}

float Filter_Bell(float x) {
  x = fabsf(x);
  if (x < 0.5f) return 0.75f - x * x;
  if (x < 1.5f) return 0.5f * (x - 1.5f) * (x - 1.5f);
  return 0.0f;
}

float Filter_BSpline(float x) {
  x = fabsf(x);
  if (x < 1.0f) return 0.5f * x * x * x - x * x + 2.0f / 3.0f;
  if (x < 2.0f) return (2.0f - x) * (2.0f - x) * (2.0f - x) / 6.0f;
  return 0.0f;
}

// It is 1 at 0 and 0 at the other whole numbers, and negative between 1 and 2, which sharpens
// edges.
float Filter_Catrom(float x) {
  x = fabsf(x);
  if (x < 1.0f) return 0.5f * (3.0f * x * x * x - 5.0f * x * x + 2.0f);
  if (x < 2.0f) return 0.5f * (-x * x * x + 5.0f * x * x - 8.0f * x + 4.0f);
  return 0.0f;
}

// Never reaches zero by itself; the support given to CalcFilterWeight cuts it off.
float Filter_Gaussian(float x) { return expf(-2.0f * x * x) * sqrtf(2.0f / kPi); }

float Filter_Sinc(float x) {
  if (x == 0.0f) return 1.0f;
  x *= kPi;
  return sinf(x) / x;
}

float Filter_Bessel(float x) {
  // The limit of the formula below, which would divide zero by zero here.
  if (x == 0.0f) return kPi / 4.0f;
  return float(j1(double(kPi * x)) / (2.0 * x));
}

float Filter_Mitchell(float x) {
  x = fabsf(x);
  if (x < 1.0f) return (7.0f * x * x * x - 12.0f * x * x + 16.0f / 3.0f) / 6.0f;
  if (x < 2.0f)
    return (-(7.0f / 3.0f) * x * x * x + 12.0f * x * x - 20.0f * x + 32.0f / 3.0f) / 6.0f;
  return 0.0f;
}

// Rises again beyond 1, so it relies on a support of 1 to end where it reaches zero.
float Filter_Hanning(float x) { return 0.5f + 0.5f * cosf(kPi * x); }

float Filter_Hamming(float x) { return 0.54f + 0.46f * cosf(kPi * x); }

float Filter_Blackman(float x) {
  return 0.42f + 0.5f * cosf(kPi * x) + 0.08f * cosf(2.0f * kPi * x);
}

float Filter_Kaiser(float x) {
  // Outside this range the square root below would take a negative number.
  if (x < -1.0f || x > 1.0f) return 0.0f;
  return BesselI0(kKaiserAlpha * sqrtf(1.0f - x * x)) * kKaiserScale;
}

float Filter_Normal(float x) { return expf(-x * x / 2.0f) / sqrtf(2.0f * kPi); }

float Filter_Filter(float x) {
  x = fabsf(x);
  return x < 1.0f ? (2.0f * x - 3.0f) * x * x + 1.0f : 0.0f;
}

float Filter_Lanczos3(float x) {
  if (x == 0.0f) return 1.0f;
  if (x <= -3.0f || x >= 3.0f) return 0.0f;
  const float px = kPi * x;
  return 3.0f * sinf(px) * sinf(px / 3.0f) / (px * px);
}

int clamp(int value, int low, int high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// The weights.

void CalcFilterWeight(float scale, float support, int srcsize, int dstsize, float (*filter)(float),
                      filter_weights* weights) {
  float width = support, fscale = 1.0f;
  // When shrinking, the kernel is stretched to cover all the source pixels that merge. At scale
  // 0.5 a support of 1 becomes 2, and offsets -2 to 2 get triangle weights 0, 0.25, 0.5, 0.25, 0.
  if (scale < 1.0f) {
    width = support / scale;
    fscale = scale;
  }
  // At most floor(2 * width) + 1 whole numbers fit in the window, so this leaves one slot spare.
  const int room = int(2 * width + 1) + 1;
  weights->lists.assign(size_t(dstsize), contributor_list{0, nullptr});
  // The lists point into this store, so it gets its full size before any pointer is taken, and the
  // next call with the same weights invalidates them.
  weights->store.assign(size_t(dstsize) * size_t(room), contributor{0, 0.0f, 0});
  for (int i = 0; i < dstsize; i++) {
    contributor* out = &weights->store[size_t(i) * size_t(room)];
    // Enlarging 4 pixels to 8 puts destination 3 at 1.5; the triangle then takes source pixels 1
    // and 2 at 0.5 each, stored as 32765.
    const float center = float(i) / scale;
    const int left = int(ceilf(center - width));
    const int right = int(floorf(center + width));
    int count = 0;
    float sum = 0.0f;
    // Testing j == left tries one pixel even when no whole number lies in the window. Mirroring
    // may list a pixel twice; its weights simply add up.
    for (int j = left; (j <= right || j == left) && count < room; j++) {
      const float w = filter((center - float(j)) * fscale) * fscale;
      out[count++] = contributor{Mirror(j, srcsize), w, 0};
      sum += w;
    }
    if (sum == 0.0f) {
      // Nothing to weigh: the nearest source pixel, copied whole.
      out[0] = contributor{Mirror(int(floorf(center + 0.5f)), srcsize), 1.0f, 65536};
      count = 1;
    } else {
      // Dividing by the sum means kernels need not be normalised, and keeps the total just under
      // 65536.
      for (int k = 0; k < count; k++) out[k].fixed = int32(out[k].weight / sum * 65530.0f);
    }
    weights->lists[size_t(i)] = contributor_list{count, out};
  }
}

// Scaling.

status_t Scale(const uint32* srcbits, int srcwidth, int srcheight, int srcstride, uint32* dstbits,
               int dstwidth, int dstheight, int dststride, bitmapscale_filtertype filter,
               float support) {
  if (srcbits == nullptr || dstbits == nullptr || srcwidth < 1 || srcheight < 1 || dstwidth < 1 ||
      dstheight < 1 || srcstride < srcwidth || dststride < dstwidth)
    return B_BAD_VALUE;
  const Kernel kernel = KernelFor(filter);
  // A support of 0 asks for the kernel's own.
  if (support == 0.0f) support = kernel.support;

  // Holds the destination's width by the source's height. It is complete before dstbits is first
  // written, and the source is not read after that.
  std::vector<uint32> temporary(size_t(dstwidth) * size_t(srcheight));
  filter_weights weights;
  CalcFilterWeight(float(dstwidth) / float(srcwidth), support, srcwidth, dstwidth, kernel.function,
                   &weights);
  for (int y = 0; y < srcheight; y++) {
    const uint32* row = srcbits + size_t(y) * size_t(srcstride);
    uint32* out = &temporary[size_t(y) * size_t(dstwidth)];
    for (int x = 0; x < dstwidth; x++) out[x] = Filtered(row, weights.lists[size_t(x)]);
  }

  CalcFilterWeight(float(dstheight) / float(srcheight), support, srcheight, dstheight,
                   kernel.function, &weights);
  std::vector<uint32> column(static_cast<size_t>(srcheight));
  for (int x = 0; x < dstwidth; x++) {
    // Filtered reads consecutive pixels, so each column is gathered first.
    for (int y = 0; y < srcheight; y++) column[size_t(y)] = temporary[size_t(y) * dstwidth + x];
    for (int y = 0; y < dstheight; y++)
      dstbits[size_t(x) + size_t(y) * size_t(dststride)] =
          Filtered(column.data(), weights.lists[size_t(y)]);
  }
  return B_OK;
}

status_t Scale(const BBitmap* src, BBitmap* dst, bitmapscale_filtertype filter, float support) {
  if (!Is32Bit(src) || !Is32Bit(dst)) return B_BAD_VALUE;
  // Bounds are inclusive: a right minus left of 79 is 80 pixels. Strides are passed in pixels,
  // hence the row bytes divided by 4.
  auto Width = [](BRect r) { return int(ceilf(r.right - r.left)) + 1; };
  auto Height = [](BRect r) { return int(ceilf(r.bottom - r.top)) + 1; };
  return Scale(static_cast<const uint32*>(src->Bits()), Width(src->Bounds()), Height(src->Bounds()),
               src->BytesPerRow() / 4, static_cast<uint32*>(dst->Bits()), Width(dst->Bounds()),
               Height(dst->Bounds()), dst->BytesPerRow() / 4, filter, support);
}

}  // namespace damn
