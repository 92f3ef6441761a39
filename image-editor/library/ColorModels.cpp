// Colour model conversions and the colour tolerance tests.
#include "ColorModels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Hue in degrees of r, g, b (0..1) with their largest value and range.
double hueOf(double r, double g, double b, double max, double d) {
  // The callers handle greys themselves, so d is never zero. Comparing with == is exact because
  // max is a copy of one of the three. Red 1, green 0, blue 0.5 gives -0.5, or -30 degrees, which
  // becomes 330.
  double hue;
  if (max == r)
    hue = (g - b) / d;
  else if (max == g)
    hue = (b - r) / d + 2;
  else
    hue = (r - g) / d + 4;
  hue *= 60;
  if (hue < 0) hue += 360;
  return hue;
}

bool within(double value, double centre, double tolerance) {
  return value >= centre - tolerance && value <= centre + tolerance;
}

}  // namespace

hsv_color RGBtoHSV(rgb_color c) {
  double r = c.red / 255.0, g = c.green / 255.0, b = c.blue / 255.0;
  double max = std::max({r, g, b}), min = std::min({r, g, b});
  double d = max - min;
  hsv_color out;
  out.value = max;
  // Black would divide by zero here, and a grey has no hue to compute; both get hue and saturation
  // 0.
  out.saturation = max == 0 ? 0 : d / max;
  out.hue = out.saturation == 0 ? 0 : hueOf(r, g, b, max, d);
  out.alpha = c.alpha;
  return out;
}

rgb_color HSVtoRGB(hsv_color c) {
  double v = c.value * 255;
  double s = c.saturation;
  double red, green, blue;
  if (s == 0) {
    red = green = blue = v;
  } else {
    // fmod turns 360 into 0, so h picks one of six sectors and f is the position inside it. Hue 90
    // with full saturation and value gives sector 1 and f 0.5, hence 127, 255, 0, as the casts
    // drop the fraction.
    double h = std::fmod(c.hue, 360) / 60;
    double i = std::floor(h);
    double f = h - i;
    double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (int(i)) {
      case 0:
        red = v;
        green = t;
        blue = p;
        break;
      case 1:
        red = q;
        green = v;
        blue = p;
        break;
      case 2:
        red = p;
        green = v;
        blue = t;
        break;
      case 3:
        red = p;
        green = q;
        blue = v;
        break;
      case 4:
        red = t;
        green = p;
        blue = v;
        break;
      default:
        red = v;
        green = p;
        blue = q;
        break;
    }
  }
  return rgb_color{uint8(red), uint8(green), uint8(blue), c.alpha};
}

hls_color RGBtoHLS(rgb_color c) {
  double r = c.red / 255.0, g = c.green / 255.0, b = c.blue / 255.0;
  double max = std::max({r, g, b}), min = std::min({r, g, b});
  double d = max - min;
  hls_color out;
  out.lightness = (max + min) / 2;
  if (max == min) {
    out.hue = 0;
    out.saturation = 0;
  } else {
    // Equal channels were handled above, so neither divisor can be zero: the first is zero only
    // for black, the second only for white.
    out.saturation = out.lightness <= 0.5 ? d / (max + min) : d / (2 - max - min);
    out.hue = hueOf(r, g, b, max, d);
  }
  out.alpha = c.alpha;
  return out;
}

uint8 HLS_Value(double m1, double m2, double hue) {
  // One turn is enough, because HLStoRGB shifts a hue of 0 to 360 by 120 at most.
  if (hue > 360)
    hue -= 360;
  else if (hue < 0)
    hue += 360;
  double value;
  // Rises from m1 to m2 over 60 degrees, holds until 180, falls back by 240 and stays at m1.
  if (hue < 60)
    value = m1 + (m2 - m1) * hue / 60;
  else if (hue < 180)
    value = m2;
  else if (hue < 240)
    value = m1 + (m2 - m1) * (240 - hue) / 60;
  else
    value = m1;
  return uint8(value * 255);
}

rgb_color HLStoRGB(hls_color c) {
  double l = c.lightness, s = c.saturation;
  if (s == 0) {
    uint8 v = uint8(l * 255);
    return rgb_color{v, v, v, c.alpha};
  }
  // m2 is the largest channel value and m1 the smallest, placed evenly around the lightness.
  // Lightness 0.5 with saturation 1 gives 1 and 0; at hue 0 that is pure red.
  double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  double m1 = 2 * l - m2;
  return rgb_color{HLS_Value(m1, m2, c.hue + 120), HLS_Value(m1, m2, c.hue),
                   HLS_Value(m1, m2, c.hue - 120), c.alpha};
}

// The weights add up to 1 and the cast drops the fraction: pure red gives 76.
uint8 RGBtoGray(rgb_color c) { return uint8(0.299 * c.red + 0.587 * c.green + 0.114 * c.blue); }

rgb_color RGBtoBGR(rgb_color c) { return rgb_color{c.blue, c.green, c.red, c.alpha}; }

cmyk_color RGBtoCMYK(rgb_color c) {
  int m = std::max({c.red, c.green, c.blue});
  // The differences can fall below zero and wrap modulo 256. Red 200 with m 200 gives -145, stored
  // as 111.
  return cmyk_color{uint8(255 - m - c.red), uint8(255 - m - c.green), uint8(255 - m - c.blue),
                    uint8(m), c.alpha};
}

rgb_color CMYKtoRGB(cmyk_color c) {
  // The inner cast wraps the sum just as RGBtoCMYK wrapped the difference, so the round trip is
  // exact: 111 + 200 becomes 55, and 255 - 55 is red 200 again. Without it the result would depend
  // on the outer cast alone.
  return rgb_color{uint8(255 - uint8(c.cyan + c.black)), uint8(255 - uint8(c.magenta + c.black)),
                   uint8(255 - uint8(c.yellow + c.black)), c.alpha};
}

cmy_color RGBtoCMY(rgb_color c) {
  return cmy_color{uint8(255 - c.red), uint8(255 - c.green), uint8(255 - c.blue), c.alpha};
}

rgb_color CMYtoRGB(cmy_color c) {
  return rgb_color{uint8(255 - c.cyan), uint8(255 - c.magenta), uint8(255 - c.yellow), c.alpha};
}

// The limit is inclusive and each channel must meet it alone; alpha is not compared.
bool CheckRGB(rgb_color a, rgb_color b, int32 tolerance) {
  return std::abs(b.red - a.red) <= tolerance && std::abs(b.green - a.green) <= tolerance &&
         std::abs(b.blue - a.blue) <= tolerance;
}

bool CheckHSV(rgb_color a, rgb_color b, int32 tolerance) {
  hsv_color ha = RGBtoHSV(a), hb = RGBtoHSV(b);
  // The tolerance counts as degrees for hue but as a 255th for saturation and value: 51 allows 51
  // degrees and 0.2. The hue of a is cut to whole degrees first, so swapping a and b can change
  // the answer.
  double t = tolerance / 255.0;
  return within(hb.hue, std::trunc(ha.hue), tolerance) && within(hb.saturation, ha.saturation, t) &&
         within(hb.value, ha.value, t);
}

bool CheckHue(rgb_color a, rgb_color b, int32 tolerance) {
  return within(RGBtoHSV(b).hue, RGBtoHSV(a).hue, tolerance);
}

bool CheckLuminance(rgb_color a, rgb_color b, int32 tolerance) {
  return std::abs(RGBtoGray(b) - RGBtoGray(a)) <= tolerance;
}

bool CheckColors(rgb_color a, rgb_color b, int32 tolerance, int32 mode) {
  switch (mode) {
    case 0:
      return CheckRGB(a, b, tolerance);
    case 1:
      return CheckHSV(a, b, tolerance);
    case 2:
      return CheckHue(a, b, tolerance);
    case 3:
      return CheckLuminance(a, b, tolerance);
    default:
      // An unknown mode matches no colour, not even an equal one.
      return false;
  }
}
