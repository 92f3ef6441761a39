// A general resampler for 32-bit pixels: separable filtered scaling,
// rows first, then columns, with one of the reconstruction kernels below.
// Every byte of a pixel word is filtered alike; the byte order of the
// colour channels does not matter. Weights are 16-bit fixed point summing
// to at most 65530, so a flat area of value v (1 to 255) comes out one
// lower from each pass.
//
// Failures: B_BAD_VALUE for a missing bitmap or pointer, a bitmap that is
// not B_RGB32 or B_RGBA32, or sizes below 1; nothing is written then.
#pragma once

#include <vector>

#include <SupportDefs.h>

class BBitmap;

namespace damn {

// Any other value picks Filter_Filter at support 1.
enum bitmapscale_filtertype : int32 {
  filter_box0 = 0,
  filter_box = 1,
  filter_triangle = 2,
  filter_bell = 3,
  filter_bspline = 4,
  filter_catrom = 5,
  filter_gaussian = 6,
  filter_sinc = 7,
  filter_bessel = 8,
  filter_mitchell = 9,
  filter_hanning = 10,
  filter_hamming = 11,
  filter_blackman = 12,
  filter_kaiser = 13,
  filter_normal = 14,
  filter_filter = 15,
  filter_lanczos3 = 16,
};

float Filter_Box(float x);
float Filter_Triangle(float x);
float Filter_Bell(float x);
float Filter_BSpline(float x);
float Filter_Catrom(float x);
float Filter_Gaussian(float x);
float Filter_Sinc(float x);
float Filter_Bessel(float x);
float Filter_Mitchell(float x);
float Filter_Hanning(float x);
float Filter_Hamming(float x);
float Filter_Blackman(float x);
float Filter_Kaiser(float x);
float Filter_Normal(float x);
float Filter_Filter(float x);
float Filter_Lanczos3(float x);

// One source pixel's share of a destination pixel.
struct contributor {
  int32 pixel;   // source index, always inside the source
  float weight;  // the kernel's weight
  int32 fixed;   // weight / sum * 65530, truncated
};

// The contributors of one destination index.
struct contributor_list {
  int32 count;
  const contributor* contributors;
};

// The contributor lists of one pass (one per destination index); the
// lists point into `store`.
struct filter_weights {
  std::vector<contributor_list> lists;
  std::vector<contributor> store;
};

// The weights of a pass from srcsize to dstsize pixels (both at least 1),
// scale = dstsize / srcsize. Edges are mirrored (and a mirror that would
// still fall outside a small source is held to its last pixel); a list
// whose weights sum to 0 copies the nearest source pixel.
void CalcFilterWeight(float scale, float support, int srcsize, int dstsize, float (*filter)(float),
                      filter_weights* weights);

int clamp(int value, int low, int high);

// Scales the whole of src into the whole of dst. support 0 means the
// kernel's default support.
status_t Scale(const BBitmap* src, BBitmap* dst, bitmapscale_filtertype filter, float support = 0);
// The same on raw pixels; strides in pixels.
status_t Scale(const uint32* srcbits, int srcwidth, int srcheight, int srcstride, uint32* dstbits,
               int dstwidth, int dstheight, int dststride, bitmapscale_filtertype filter,
               float support = 0);

}  // namespace damn
