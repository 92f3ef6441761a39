// Thumbnails and their display, and cutting, copying and pasting
// rectangular pieces of 32-bit bitmaps.
#include <cmath>
#include <cstring>

#include <Painter.h>
#include <View.h>

#include "BitmapTools.h"
#include "ColorModels.h"

namespace {

const rgb_color kCheckerHigh = {226, 226, 226, 255};
const pattern kChecker = {{0xf0, 0xf0, 0xf0, 0xf0, 0x0f, 0x0f, 0x0f, 0x0f}};

// Both formats use four bytes a pixel, which the copying below relies on.
bool is32Bit(const BBitmap* bitmap) {
  return bitmap != nullptr && bitmap->IsValid() &&
         (bitmap->ColorSpace() == B_RGB32 || bitmap->ColorSpace() == B_RGBA32);
}

// The piece of the source under the area, or NULL beside it; cut fills
// the taken pixels with fill (an rgb_color) when given.
BBitmap* takePiece(BBitmap* source, BRect area, const rgb_color* fill) {
  if (!is32Bit(source)) return nullptr;
  area = CorrectRect(area);
  // Pixel edges of the source (its bounds may start anywhere).
  BRect bounds = source->Bounds();
  // Only the overlap is taken; an area entirely beside the source gives an invalid rectangle and
  // so NULL.
  BRect clipped = area & bounds;
  if (!clipped.IsValid()) return nullptr;
  clipped = CorrectRect(clipped);
  // The piece keeps the source's coordinates as its bounds, so they need not start at 0.
  BBitmap* piece = new BBitmap(clipped, B_RGBA32);
  if (!piece->IsValid()) {
    delete piece;
    return nullptr;
  }
  // Turns coordinates into pixel indexes: with source bounds starting at 10, a piece starting at
  // 15 begins at column 5.
  int32 x0 = int32(clipped.left - bounds.left), y0 = int32(clipped.top - bounds.top);
  int32 columns = piece->PixelWidth(), rows = piece->PixelHeight();
  // Trims the count so that rows and columns beyond the source are never read.
  if (x0 + columns > source->PixelWidth()) columns = source->PixelWidth() - x0;
  if (y0 + rows > source->PixelHeight()) rows = source->PixelHeight() - y0;
  uint32 stored = 0;
  if (fill != nullptr) {
    // These formats store blue first in memory, so the fill is converted once and then written as
    // four ready bytes.
    rgb_color bgr = RGBtoBGR(*fill);
    const uint8 bytes[4] = {bgr.red, bgr.green, bgr.blue, bgr.alpha};
    std::memcpy(&stored, bytes, 4);
  }
  for (int32 y = 0; y < rows; y++) {
    // Rows are found through BytesPerRow, since they may be padded beyond four bytes a pixel.
    uint8* from = static_cast<uint8*>(source->Bits()) + size_t(y0 + y) * source->BytesPerRow() +
                  size_t(x0) * 4;
    uint8* to = static_cast<uint8*>(piece->Bits()) + size_t(y) * piece->BytesPerRow();
    // Copied before the fill is written, or the piece would receive the fill instead of the
    // picture.
    std::memcpy(to, from, size_t(columns) * 4);
    if (fill != nullptr)
      for (int32 x = 0; x < columns; x++) std::memcpy(from + size_t(x) * 4, &stored, 4);
  }
  return piece;
}

}  // namespace

BBitmap* GetThumb(int32 size, BBitmap* source) {
  // Without a source the shared BTbitmap is used, if there is one.
  if (source == nullptr) source = BTbitmap;
  if (size < 2 || source == nullptr || !is32Bit(source)) {
    // Nothing to sample: an empty (cleared) thumbnail.
    float edge = size > 0 ? float(size - 1) : 0;
    return new BBitmap(BRect(0, 0, edge, edge), B_RGBA32);
  }
  BRect bounds = source->Bounds();
  float w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  // A source one pixel wide or high has a span of 0, which would make the divisions below fail.
  if (w <= 0 || h <= 0) return new BBitmap(BRect(0, 0, size - 1, size - 1), B_RGBA32);
  float right, bottom;
  // The longer side gets the full size and the other keeps the proportion. A 200 x 100 source at
  // size 64 has spans of 199 and 99, giving a right of 63 and a bottom of 99 * 64 / 199, about
  // 31.8.
  if (h < w) {
    right = float(size - 1);
    bottom = h * size / w;
  } else if (h == w) {
    // w * size / h would make a square one column too wide.
    right = bottom = float(size - 1);
  } else {
    bottom = float(size - 1);
    right = w * size / h;
  }
  BBitmap* thumb = new BBitmap(BRect(bounds.left, bounds.top, right, bottom), B_RGBA32);
  if (!thumb->IsValid()) return thumb;
  // Maps the thumbnail's last column onto the source's: 199 / 63 is about 3.16, so column 63
  // samples at 199.
  float sx = bounds.right / right, sy = bounds.bottom / bottom;
  // The bottom may be a fraction, so it is cut to whole rows, and the bitmap's real height is
  // tested as well.
  for (int32 y = 0; y <= int32(bottom) && y < thumb->PixelHeight(); y++)
    for (int32 x = 0; x <= int32(right) && x < thumb->PixelWidth(); x++)
      PlotRGB(thumb, x, y, GetBilinearRGB(source, x * sx, y * sy));
  return thumb;
}

// Draws a sunken frame just outside the square: for 0-31 the white lines lie at 32 and the grey
// ones at -1, so a bitmap drawn into the square does not cover them.
void GUISquare(BRect r, BView* view) {
  r.right += 1;
  r.bottom += 1;
  view->SetHighColor(rgb_color{255, 255, 255, 255});
  view->StrokeLine(BPoint(r.left, r.bottom), BPoint(r.right, r.bottom));
  view->StrokeLine(BPoint(r.right, r.bottom), BPoint(r.right, r.top));
  r.OffsetBy(-1, -1);
  view->SetHighColor(rgb_color{128, 128, 128, 255});
  view->StrokeLine(BPoint(r.left, r.bottom), BPoint(r.left, r.top));
  view->StrokeLine(BPoint(r.left, r.top), BPoint(r.right, r.top));
}

void DrawThumb(BBitmap* thumb, BPoint where, BView* view, int32 size) {
  if (view == nullptr || size < 1) return;
  BRect square(0, 0, size - 1, size - 1);
  // Composed off screen, so the view receives the checkerboard and the thumbnail in a single step.
  BBitmap offscreen(square, B_RGBA32, true);
  Painter painter;
  if (painter.SetTarget(&offscreen)) {
    painter.SetDrawingMode(B_OP_COPY);
    painter.SetHighColor(kCheckerHigh);
    painter.SetLowColor(view->LowColor());
    painter.FillRect(square, kChecker);
    // Without a valid thumbnail only the checkerboard is shown.
    if (thumb != nullptr && thumb->IsValid()) {
      painter.SetDrawingMode(B_OP_ALPHA);
      BRect tb = thumb->Bounds();
      // Centres the thumbnail by its span: one 31 high in a square of 64 starts at 16.5.
      float dx = (size - (tb.right - tb.left)) * 0.5f;
      float dy = (size - (tb.bottom - tb.top)) * 0.5f;
      painter.DrawBitmap(thumb, tb, tb.OffsetToCopy(dx, dy));
    }
  }
  GUISquare(square.OffsetByCopy(where), view);
  // The host gets the finished square before it reaches the view; the thumbnail itself is not
  // touched.
  if (BT_KCommon != nullptr) BT_KCommon->CMSTransform("Display", &offscreen, square);
  view->DrawBitmap(&offscreen, where);
}

BBitmap* CutBitmap(BBitmap* source, BRect area, rgb_color fill) {
  // The source is changed in place: the pixels taken are overwritten with the fill.
  return takePiece(source, area, &fill);
}

BBitmap* CopyBitmap(BBitmap* source, BRect area) { return takePiece(source, area, nullptr); }

void PasteBitmap(BBitmap* target, BBitmap* piece, BPoint where) {
  if (piece == nullptr || !piece->IsValid() || target == nullptr) return;
  Painter painter;
  if (!painter.SetTarget(target)) return;
  painter.SetHighColor(rgb_color{255, 0, 0, 255});
  painter.SetDrawingMode(B_OP_OVER);
  // Moves the piece from the place it was cut to the requested one: bounds of 20-29 pasted at 5
  // become 5-14, and in a target starting at 3 they end up as 2-11.
  BRect dest = piece->Bounds().OffsetToCopy(where);
  // The painter draws in the target's pixels, whose bounds may not start at 0.
  dest.OffsetBy(-target->Bounds().left, -target->Bounds().top);
  painter.DrawBitmap(piece, piece->Bounds(), dest);
}
