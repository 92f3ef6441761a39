// Conversions between rgb_color and the HSV, HLS, CMYK and CMY models, a
// grey value, the red-blue exchange of stored pixel order, and the colour
// tolerance tests of the threshold modes. All pure; alpha passes through;
// real values become bytes by truncation.
#pragma once

#include <GraphicsDefs.h>
#include <SupportDefs.h>

struct hsv_color {
  double hue;  // degrees, 0 <= hue < 360
  double saturation;
  double value;
  uint8 alpha;
};

struct hls_color {
  double hue;
  double lightness;
  double saturation;
  uint8 alpha;
};

struct cmyk_color {
  uint8 cyan, magenta, yellow, black, alpha;
};

struct cmy_color {
  uint8 cyan, magenta, yellow, alpha;
};

hsv_color RGBtoHSV(rgb_color c);
rgb_color HSVtoRGB(hsv_color c);
hls_color RGBtoHLS(rgb_color c);
rgb_color HLStoRGB(hls_color c);
uint8 HLS_Value(double m1, double m2, double hue);
uint8 RGBtoGray(rgb_color c);
rgb_color RGBtoBGR(rgb_color c);
// black is the largest channel; the pair are exact inverses.
cmyk_color RGBtoCMYK(rgb_color c);
rgb_color CMYKtoRGB(cmyk_color c);
cmy_color RGBtoCMY(rgb_color c);
rgb_color CMYtoRGB(cmy_color c);

// True when b lies within tolerance of a (bounds inclusive, alpha ignored).
// mode 0 RGB, 1 HSV, 2 hue, 3 luminance; any other mode answers false.
bool CheckColors(rgb_color a, rgb_color b, int32 tolerance, int32 mode);
bool CheckRGB(rgb_color a, rgb_color b, int32 tolerance);
bool CheckHSV(rgb_color a, rgb_color b, int32 tolerance);
bool CheckHue(rgb_color a, rgb_color b, int32 tolerance);
bool CheckLuminance(rgb_color a, rgb_color b, int32 tolerance);
