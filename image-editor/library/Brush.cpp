// Painting on the current layer: one pixel through the draw mode, brush
// stamps, lines of stamps, frames and ellipses, and the draw-mode and
// threshold-mode menus.
#include <cmath>
#include <cstdlib>
#include <vector>

#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>

#include "BitmapTools.h"
#include "ColorModels.h"

namespace {

// Stored byte of each colour channel and its mask bit: blue, green, red.
const int kChannelMask[3] = {4, 2, 1};

// Both tables are indexed by value * 256 + opacity: one gives the paint's share f at opacity a,
// the other what stays of the old byte d. Both arguments of each lookup must be 0 to 255.
uint8 blend(int f, int d, int a) {
  return uint8(trans_tab[f * 256 + a] + trans_inv_tab[d * 256 + a]);
}

// The same lookup as in blend, but the opacity itself is added instead of a paint share, so
// repeated strokes build alpha up.
uint8 alphaOver(int oldAlpha, int a) { return uint8(a + trans_inv_tab[oldAlpha * 256 + a]); }

// Paint value of one channel for the modes that work per channel.
int channelValue(int32 mode, int f, int d) {
  switch (mode) {
    case TMODE_SCREEN: {
      // Adding 128 and folding the high byte back in divides by 255 with rounding, without a
      // division. For f = d = 128, 127 * 127 gives 63 and the result is 192.
      int t = (255 - f) * (255 - d) + 128;
      return 255 - (((t >> 8) + t) >> 8);
    }
    case TMODE_OVER: {
      // Two rounded divisions by 255: s is 2 * (255 - f) * d / 255, then the result is f * (s + f)
      // / 255. With f 200 and d 100, s is 43 and the result 191.
      int t = 2 * (255 - f) * d + 128;
      int s = ((t >> 8) + t) >> 8;
      int u = f * (s + f) + 128;
      int v = ((u >> 8) + u) >> 8;
      return v > 255 ? 255 : v;
    }
    case TMODE_LIGHTEN:
      return f > d ? f : d;
    case TMODE_DARKEN:
      return f < d ? f : d;
    case TMODE_DODGE: {
      // The product of both bytes over 255, rounded: 200 and 100 give 78. It can't exceed the
      // smaller of the two.
      int t = f * d + 128;
      return ((t >> 8) + t) >> 8;
    }
    case TMODE_BURN: {
      // The + 1 keeps a zero byte from dividing by zero. Paint 100 over 127 gives 25600 / 128 =
      // 200; over 0 any paint but 0 is clamped to 255.
      int v = f * 256 / (d + 1);
      return v > 255 ? 255 : v;
    }
    case TMODE_ADD:
      return f + d > 255 ? 255 : f + d;
    case TMODE_SUB:
      return f - d < 0 ? 0 : f - d;
    case TMODE_DIFFERENCE:
      return std::abs(f - d);
    default:
      return f;
  }
}

// The row length and height tests matter as much as the colour space: callers take remainders by
// the pattern's height and by its width in pixels, which must not be zero.
bool validPattern() {
  return TPattern != nullptr && TPattern->IsValid() &&
         (TPattern->ColorSpace() == B_RGB32 || TPattern->ColorSpace() == B_RGBA32) &&
         TPattern->BytesPerRow() >= 4 && TPattern->PixelHeight() > 0;
}

// The paint colour in stored order (blue, green, red) for the pixel at
// (x, y) whose stored bytes are d; false when nothing is to be painted.
// column is the pattern column to read.
bool paintColour(int32 mode, int32 x, int32 y, const uint8* d, int32 patternColumn, uint8 out[3]) {
  rgb_color fg = TFg_color;
  switch (mode) {
    case TMODE_PATTERN: {
      if (!validPattern()) return false;
      // The row wraps on the pattern's height counted from the layer's top, so neighbouring stamps
      // continue one tiling. The column is used as given, so the caller must already have reduced
      // it to the pattern's width.
      const uint8* p = static_cast<const uint8*>(TPattern->Bits()) +
                       size_t(y % TPattern->PixelHeight()) * TPattern->BytesPerRow() +
                       size_t(patternColumn) * 4;
      out[0] = p[0];
      out[1] = p[1];
      out[2] = p[2];
      return true;
    }
    case TMODE_HUE:
    case TMODE_SATURATION:
    case TMODE_VALUE: {
      hsv_color paint = RGBtoHSV(fg);
      // The stored order is blue, green, red, hence the reversed indices. One component of the
      // pixel's own colour is replaced by that of the paint and the other two stay.
      hsv_color target = RGBtoHSV(rgb_color{d[2], d[1], d[0], d[3]});
      if (mode == TMODE_HUE) target.hue = paint.hue;
      if (mode == TMODE_SATURATION) target.saturation = paint.saturation;
      if (mode == TMODE_VALUE) target.value = paint.value;
      rgb_color c = HSVtoRGB(target);
      out[0] = c.blue;
      out[1] = c.green;
      out[2] = c.red;
      return true;
    }
    case TMODE_SMUDGE: {
      // Averages the pixel with its direct neighbours inside the layer: five samples inside, four
      // on an edge, three in a corner. In a corner, 10, 20 and 30 give 60 / 3 = 20. The layer is
      // read live, so pixels already painted by the same stamp count with their new colour.
      int sum[3] = {d[0], d[1], d[2]};
      int count = 1;
      auto add = [&](int32 nx, int32 ny) {
        const uint8* n = BTsrc + size_t(ny) * BTsrc_width + size_t(nx) * 4;
        for (int c = 0; c < 3; c++) sum[c] += n[c];
        count++;
      };
      if (x != 0) add(x - 1, y);
      if (x != BTsrc_right) add(x + 1, y);
      if (y != 0) add(x, y - 1);
      if (y != BTsrc_bottom) add(x, y + 1);
      for (int c = 0; c < 3; c++) out[c] = uint8(sum[c] / count);
      return true;
    }
    case TMODE_SMEAR: {
      // Two statements fix the order of the draws, which function arguments would leave
      // unspecified: the first number moves y, the second x. The offsets may point outside the
      // layer; GetPixel clamps them.
      int32 r1 = Random();
      int32 r2 = Random();
      rgb_color c = GetPixel(x + (r2 % 8) - 4, y + (r1 % 8) - 4);
      out[0] = c.blue;
      out[1] = c.green;
      out[2] = c.red;
      return true;
    }
    default: {
      const uint8 f[3] = {fg.blue, fg.green, fg.red};
      for (int c = 0; c < 3; c++) out[c] = uint8(channelValue(mode, f[c], d[c]));
      return true;
    }
  }
}

// TMODE_NONE lies past TMODE_SMEAR, so it paints as TMODE_NORMAL here. Frames and ellipses must
// test for it before they draw.
int32 effectiveMode(int32 mode) { return mode < 0 || mode > TMODE_SMEAR ? TMODE_NORMAL : mode; }

// Blends the paint into the masked colour channels and, when alpha is
// masked, sets it (mode 0) or lays the opacity over it (the others).
void blendPixel(uint8* d, const uint8 paint[3], int a, int32 mode, bool writeAlpha) {
  // BTchannel 1 writes only red, 5 writes red and blue; bit 8 is alpha. Channels that are masked
  // out keep their bytes.
  for (int c = 0; c < 3; c++)
    if (BTchannel & kChannelMask[c]) d[c] = blend(paint[c], d[c], a);
  if (writeAlpha && (BTchannel & 8)) d[3] = mode == TMODE_NORMAL ? uint8(a) : alphaOver(d[3], a);
}

// Sets *brush only when it returns true. The colour space test lets callers step through the stamp
// four bytes at a time.
bool validBrush(BBitmap** brush) {
  if (TBrush == nullptr) return false;
  BBitmap* b = TBrush->bitmap;
  if (b == nullptr || !b->IsValid() || (b->ColorSpace() != B_RGB32 && b->ColorSpace() != B_RGBA32))
    return false;
  *brush = b;
  return true;
}

// Truncation toward zero, plus one when the remainder is at least a half.
int32 roundHalf(double v) {
  // 2.5 gives 3, but the remainder of a negative value is never positive, so -2.7 gives -2.
  int32 t = int32(v);
  if (v - t >= 0.5) t++;
  return t;
}

}  // namespace

void DrawPixel(int32 x, int32 y, bool use_selection) {
  // The bounds test comes first because the pixel address below is computed without further
  // checks.
  if (x < 0 || x > BTsrc_right || y < 0 || y > BTsrc_bottom) return;
  if (use_selection && GetSelect(x, y) == 0) return;
  if (BTcolorspace != 1 || BTsrc == nullptr) return;
  uint8* d = BTsrc + size_t(y) * BTsrc_width + size_t(x) * 4;
  int32 mode = effectiveMode(TMode);
  // Erasing copies the background colour, alpha included, into the masked channels without
  // blending. A brush stamp erases differently, by fading toward white.
  if (mode == TMODE_ERASE) {
    const uint8 bg[4] = {TBg_color.blue, TBg_color.green, TBg_color.red, TBg_color.alpha};
    const int mask[4] = {4, 2, 1, 8};
    for (int c = 0; c < 4; c++)
      if (BTchannel & mask[c]) d[c] = bg[c];
    return;
  }
  int a = TFg_color.alpha;
  if (mode == TMODE_DISSOLVE) {
    // BTsrc_width is in bytes, so a quarter of it is the pixels in a row and the index is the
    // pixel's position in the layer. The random position thus depends on the place, not on what
    // was drawn before.
    SetRandom(x + (y * BTsrc_width) / 4);
    int r = Random() & 0xff;
    // The pixel keeps its full opacity or gets none. With alpha 128 the draws 0 to 128 paint it;
    // with alpha 255 every draw does.
    if (a < r) a = 0;
  }
  // One column stands in when there is no usable pattern, so that the remainder below never
  // divides by zero.
  int32 columns = validPattern() ? TPattern->BytesPerRow() / 4 : 1;
  uint8 paint[3];
  if (!paintColour(mode, x, y, d, x % columns, paint)) return;
  blendPixel(d, paint, a, mode, true);
}

void DrawPixel(BPoint p, bool use_selection) { DrawPixel(int32(p.x), int32(p.y), use_selection); }

// The selection is always honoured here, unlike in DrawPixel, where the caller decides.
void BlitBrush(BPoint center, BBitmap*) {
  BBitmap* brush;
  if (!validBrush(&brush)) return;
  if (BTsrc == nullptr || BTcolorspace != 1) return;
  BRect bounds = brush->Bounds();
  // Bounds are inclusive, so bw is one less than the width in pixels. A 16 pixel brush gives 15,
  // half of it rounds up to 8, and the stamp covers center.x - 8 to center.x + 7.
  int32 bw = int32(std::ceil(bounds.right - bounds.left));
  int32 bh = int32(std::ceil(bounds.bottom - bounds.top));
  int32 px = int32(std::ceil(center.x)) - int32(std::ceil(bw * 0.5));
  int32 py = int32(std::ceil(center.y)) - int32(std::ceil(bh * 0.5));
  // The stamp clipped to the layer (whose bounds start at 0, 0).
  int32 left = px < 0 ? 0 : px, top = py < 0 ? 0 : py;
  int32 right = px + bw > BTsrc_right ? BTsrc_right : px + bw;
  int32 bottom = py + bh > BTsrc_bottom ? BTsrc_bottom : py + bh;
  if (left > right || top > bottom) return;
  // A brush bitmap narrower than its bounds claim is read only where it has pixels.
  if (right - px >= brush->PixelWidth()) right = px + brush->PixelWidth() - 1;
  if (bottom - py >= brush->PixelHeight()) bottom = py + brush->PixelHeight() - 1;
  int32 mode = effectiveMode(TMode);
  // Pressure and the paint's alpha combine into one opacity for the whole stamp. Each brush byte
  // then lowers it per pixel through trans_inv_tab.
  int P = trans_tab[TPressure * 256 + TFg_color.alpha];
  const uint8 fg[3] = {TFg_color.blue, TFg_color.green, TFg_color.red};
  bool pattern = mode == TMODE_PATTERN && validPattern();
  if (mode == TMODE_PATTERN && !pattern) return;
  const uint8* brushBits = static_cast<const uint8*>(brush->Bits());
  for (int32 y = top; y <= bottom; y++) {
    // Positioned once a row, from the first pixel drawn; the pixels after it take the following
    // numbers. Unselected pixels take none.
    if (mode == TMODE_DISSOLVE) SetRandom(left + (y * BTsrc_width) / 4);
    uint8* d = BTsrc + size_t(y) * BTsrc_width + size_t(left) * 4;
    const uint8* b = brushBits + size_t(y - py) * brush->BytesPerRow() + size_t(left - px) * 4;
    for (int32 x = left; x <= right; x++, d += 4, b += 4) {
      if (GetSelect(x, y) == 0) continue;
      int bv = b[0];
      int a = trans_inv_tab[P * 256 + bv];
      switch (mode) {
        case TMODE_NORMAL:
          // A fully transparent pixel has no colour worth mixing, so it takes the paint undiluted
          // with the stamp's opacity as its alpha. Blending would pull in whatever colour bytes
          // were left there. Other pixels pass TMODE_BLEND so that alpha builds up instead of
          // being replaced.
          if (d[3] == 0) {
            for (int c = 0; c < 3; c++)
              if (BTchannel & kChannelMask[c]) d[c] = fg[c];
            if (BTchannel & 8) d[3] = uint8(a);
          } else {
            blendPixel(d, fg, a, TMODE_BLEND, true);
          }
          continue;
        case TMODE_BLEND:
          // Only colour changes in this mode; the layer's alpha is left alone.
          blendPixel(d, fg, a, mode, false);
          continue;
        case TMODE_ERASE:
          if (d[1] == 255) continue;
          // The brush byte is the share that stays: 255 keeps the pixel, 0 makes the colour white
          // and alpha zero. Byte 128 on a channel of 100 gives 50 + 127 = 177.
          for (int c = 0; c < 3; c++)
            if (BTchannel & kChannelMask[c]) d[c] = uint8(bv * d[c] / 255 + (255 - bv));
          if (BTchannel & 8) d[3] = uint8(d[3] * bv / 255);
          continue;
        case TMODE_DISSOLVE:
          // The draw is compared with the stamp's opacity before the brush byte is applied, so a
          // pixel that survives still follows the brush's soft edge.
          if (P < (Random() & 0xff)) a = 0;
          break;
        default:
          break;
      }
      // Wraps in bytes and converts back to a column: with 32 bytes a row, x = 9 gives 36 % 32 =
      // 4, column 1.
      int32 column = pattern ? (x * 4 % TPattern->BytesPerRow()) / 4 : 0;
      uint8 paint[3];
      if (!paintColour(mode, x, y, d, column, paint)) continue;
      blendPixel(d, paint, a, mode, true);
    }
  }
}

void BlitBrush(int32 x, int32 y, BBitmap* unused) { BlitBrush(BPoint(x, y), unused); }

void BlitLine(BPoint from, BPoint to, BBitmap* unused) {
  // A line without length would make n zero and the division by it below meaningless, so it
  // becomes a single stamp.
  if (from == to) {
    BlitBrush(from, unused);
    return;
  }
  BBitmap* brush;
  if (!validBrush(&brush)) return;
  double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
  double distance = std::sqrt(dx * dx + dy * dy);
  BRect bounds = brush->Bounds();
  // A spacing of 100 moves by half the brush's bounds width. A brush one pixel wide or a spacing
  // of 0 gives no step, so 0.1 replaces it and the loop still ends.
  double step = double(bounds.right - bounds.left) * TBrush->spacing / 200.0;
  if (!(step > 0)) step = 0.1;
  double n = distance / step;
  // Positions are computed from the start each time, so rounding errors don't add up. For a line
  // of 10 and a step of 1.5, n is 6.67 and l runs from 0 to 6, with the last stamp 9 from the
  // start.
  for (double l = 0; l <= n; l += 1) {
    BlitBrush(BPoint(roundHalf(from.x + l * dx / n), roundHalf(from.y + l * dy / n)), unused);
  }
}

void BlitLine(int32 x1, int32 y1, int32 x2, int32 y2, BBitmap* unused) {
  BlitLine(BPoint(x1, y1), BPoint(x2, y2), unused);
}

namespace {

// Runs fill with the fill mode and the background colour as paint.
template <typename Fill>
void withFillPaint(Fill fill) {
  // DrawPixel reads its mode and colour from the context, so both are swapped for the length of
  // the fill and put back. Leaving fill early by an exception would skip the restore.
  int32 mode = TMode;
  rgb_color fg = TFg_color;
  TMode = TFillMode;
  TFg_color = TBg_color;
  fill();
  TMode = mode;
  TFg_color = fg;
}

}  // namespace

void BlitFrame(BRect r, BBitmap* unused) {
  r = CorrectRect(r);
  // The fill goes first so that the outline lies over it.
  if (TFillMode != TMODE_NONE) {
    withFillPaint([&] {
      int32 right = int32(r.right), bottom = int32(r.bottom);
      // Only the part over the layer can change.
      int32 left = r.left < 0 ? 0 : int32(r.left), top = r.top < 0 ? 0 : int32(r.top);
      if (right > BTsrc_right) right = BTsrc_right;
      if (bottom > BTsrc_bottom) bottom = BTsrc_bottom;
      for (int32 y = top; y <= bottom; y++)
        for (int32 x = left; x <= right; x++) DrawPixel(x, y, true);
    });
  }
  if (TMode != TMODE_NONE) {
    // Each side is a line of its own, so the top left corner is stamped by two of them and
    // translucent paint is denser there.
    BlitLine(BPoint(r.left, r.top), BPoint(r.right, r.top), unused);
    BlitLine(BPoint(r.left, r.bottom), BPoint(r.right, r.bottom), unused);
    BlitLine(BPoint(r.left, r.top), BPoint(r.left, r.bottom), unused);
    BlitLine(BPoint(r.right, r.top), BPoint(r.right, r.bottom), unused);
  }
}

void BlitFrame(BPoint a, BPoint b, BBitmap* unused) { BlitFrame(BRect(a, b), unused); }

void BlitFrame(int32 left, int32 top, int32 right, int32 bottom, BBitmap* unused) {
  BlitFrame(BRect(left, top, right, bottom), unused);
}

void BlitEllipse(BPoint center, int32 rx, int32 ry, BBitmap* unused) {
  if (rx < 0 || ry < 0) return;
  int64 cx = int64(std::floor(center.x)), cy = int64(std::floor(center.y));
  // The midpoint algorithm's steps, computed once for the fill and the outline.
  struct Step {
    int64 x, y;
  };
  std::vector<Step> steps;
  // Doubles, because products of squared radii soon exceed 32 bits.
  double rx2 = double(rx) * rx, ry2 = double(ry) * ry;
  int64 x = 0, y = ry;
  double px = 0, py = 2 * rx2 * ry;
  double p = roundHalf(ry2 - rx2 * ry + 0.25 * rx2);
  // First part, where x grows at each step and y drops when p says so. px and py are the two slope
  // terms, and the loop ends when they meet. For radii 2 and 2 it stores (1, 2) and (2, 1).
  while (px < py) {
    x++;
    px += 2 * ry2;
    if (p >= 0) {
      y--;
      py -= 2 * rx2;
      p += ry2 + px - py;
    } else {
      p += ry2 + px;
    }
    steps.push_back({x, y});
  }
  p = roundHalf((x + 0.5) * (x + 0.5) * ry2 + rx2 * double(y - 1) * (y - 1) - rx2 * ry2);
  // Second part, where y drops at each step down to 0 and x grows when p allows. Radii 2 and 2 add
  // (2, 0).
  while (y > 0) {
    y--;
    py -= 2 * rx2;
    if (p <= 0) {
      x++;
      px += 2 * ry2;
      p += rx2 - py + px;
    } else {
      p += rx2 - py;
    }
    steps.push_back({x, y});
  }
  if (TFillMode != TMODE_NONE) {
    withFillPaint([&] {
      // One flag for each row from cy - ry to cy + ry. Several steps can share a row, and filling
      // it twice would lay translucent paint on it twice. The first step to reach a row sets its
      // width.
      std::vector<bool> filled(size_t(2) * ry + 1, false);
      auto fillRow = [&](int64 flag, int64 row, int64 halfWidth) {
        if (flag < 0 || flag > 2 * int64(ry) || filled[size_t(flag)]) return;
        filled[size_t(flag)] = true;
        if (row < 0 || row > BTsrc_bottom) return;
        int64 from = cx - halfWidth < 0 ? 0 : cx - halfWidth;
        int64 to = cx + halfWidth - 1 > BTsrc_right ? BTsrc_right : cx + halfWidth - 1;
        for (int64 i = from; i <= to; i++) DrawPixel(int32(i), int32(row), true);
      };
      for (const Step& s : steps) {
        fillRow(ry + s.y, cy + s.y, s.x);
        fillRow(ry - s.y, cy - s.y, s.x);
      }
    });
  }
  if (TMode != TMODE_NONE) {
    // The start point at x 0 is not among the steps. Top and bottom are stamped twice because the
    // mirroring below also stamps the points at y 0 twice, which keeps translucent paint even.
    BlitBrush(BPoint(cx, cy + ry), unused);
    BlitBrush(BPoint(cx, cy + ry), unused);
    BlitBrush(BPoint(cx, cy - ry), unused);
    BlitBrush(BPoint(cx, cy - ry), unused);
    for (const Step& s : steps) {
      BlitBrush(BPoint(cx + s.x, cy + s.y), unused);
      BlitBrush(BPoint(cx - s.x, cy + s.y), unused);
      BlitBrush(BPoint(cx + s.x, cy - s.y), unused);
      BlitBrush(BPoint(cx - s.x, cy - s.y), unused);
    }
  }
}

void BlitEllipse(int32 cx, int32 cy, int32 rx, int32 ry, BBitmap* unused) {
  BlitEllipse(BPoint(cx, cy), rx, ry, unused);
}

void BlitEllipse(BRect r, BBitmap* unused) {
  // The halves are whole numbers: a rect from 10 to 25 gives rx 7 and centre 17. The rect is not
  // corrected first, so one with its sides swapped by two or more gives a negative radius and
  // draws nothing.
  int32 rx = int32(std::ceil(r.right - r.left)) / 2;
  int32 ry = int32(std::ceil(r.bottom - r.top)) / 2;
  BlitEllipse(BPoint(r.left + rx, r.top + ry), rx, ry, unused);
}

namespace {

struct ModeEntry {
  int32 mode;
  const char* key;
};

// The draw-mode menu's entries in menu order; a NULL key is the separator.
const ModeEntry kModeMenu[] = {
    {TMODE_NORMAL, "BAC_NORMAL"},
    {TMODE_BLEND, "BAC_BLEND"},
    {-1, nullptr},
    {TMODE_DISSOLVE, "BAC_DISSOLVE"},
    {TMODE_SCREEN, "BAC_SCREEN"},
    {TMODE_OVER, "BAC_OVER"},
    {TMODE_LIGHTEN, "BAC_LIGHTEN"},
    {TMODE_DARKEN, "BAC_DARKEN"},
    {TMODE_DODGE, "BAC_DODGE"},
    {TMODE_BURN, "BAC_BURN"},
    {TMODE_ADD, "BAC_ADD"},
    {TMODE_SUB, "BAC_SUB"},
    {TMODE_DIFFERENCE, "BAC_DIFFERENCE"},
    {TMODE_HUE, "BAC_HUE"},
    {TMODE_SATURATION, "BAC_SATURATION"},
    {TMODE_VALUE, "BAC_VALUE"},
    {TMODE_SMUDGE, "BAC_SMUDGE"},
    {TMODE_SMEAR, "BAC_SMEAR"},
};

// Without a host the key itself becomes the label.
const char* languageText(const char* key) {
  return BT_KCommon != nullptr ? BT_KCommon->GetLanguageKey(key) : key;
}

void addModeItem(BMenu* menu, const char* label, int32 mode, int32 current, uint32 what) {
  // The item takes over the message and the menu takes over the item, so deleting the menu frees
  // them all.
  BMessage* message = new BMessage(what);
  message->AddInt32("mode", mode);
  BMenuItem* item = new BMenuItem(label, message);
  if (mode == current) item->SetMarked(true);
  menu->AddItem(item);
}

}  // namespace

// TMODE_ERASE has no entry, and the pattern has one only on request; when current is a mode
// without an entry, nothing is marked.
BMenu* DrawModeMenu(int32 current, bool with_pattern, uint32 what) {
  BMenu* menu = new BMenu("Brush mode");
  for (const ModeEntry& entry : kModeMenu) {
    if (entry.key == nullptr)
      menu->AddSeparatorItem();
    else
      addModeItem(menu, languageText(entry.key), entry.mode, current, what);
  }
  if (with_pattern) addModeItem(menu, languageText("BAC_PATTERN"), TMODE_PATTERN, current, what);
  menu->SetLabelFromMarked(true);
  return menu;
}

BMenu* TresholdMenu(int32 current, uint32 what) {
  BMenu* menu = new BMenu("treshold");
  // The numbers 0 to 3 are the modes that CheckColors switches on, so both must change together.
  addModeItem(menu, "RGB", 0, current, what);
  addModeItem(menu, "HSV", 1, current, what);
  addModeItem(menu, languageText("BAC_HUE"), 2, current, what);
  addModeItem(menu, languageText("BAC_LUM"), 3, current, what);
  menu->SetLabelFromMarked(true);
  return menu;
}
