// Byte loops of the off-screen image, clipped to it.
#include "PelkBitmap.h"

#include "Sprites.h"

#include "Fatal.h"

#include <BlockClip.h>
#include <cstdio>
#include <cstring>
#include <new>

// Copies, saves and clears blocks of one-byte pixels in the off-screen image. The block operations
// first pass position and size through clip_block, which trims them to the image and reports in sx
// and sy how much was cut from the block's left and top. They then go row by row, because the
// image's stride may exceed its width. Sprites, plain bitmaps and titles share copyBlock and
// differ only in which byte they skip.
PelkBitmap::PelkBitmap(BRect bounds, color_space space, bool acceptsViews, bool needsContiguous)
    : BBitmap(bounds, space, acceptsViews, needsContiguous) {}

std::unique_ptr<PelkBitmap> CreateBackgroundWorld(const char* reporter, int32 width, int32 height) {
  // BRect edges are inclusive, hence the -1: width 640 spans 0 to 639. With nothrow, a failed
  // allocation arrives as null and gets the report below.
  std::unique_ptr<PelkBitmap> image(new (std::nothrow) PelkBitmap(
      BRect(0, 0, float(width) - 1, float(height) - 1), B_CMAP8, false, false));
  if (image == nullptr || image->InitCheck() == B_NO_MEMORY) {
    DisplayFatalError("%s $ Cannot allocate background world.", reporter);
    return nullptr;
  }
  // The product is taken in 64 bits so that large sizes cannot overflow before the comparison.
  if (!image->IsValid() || width <= 0 || height <= 0 ||
      image->BitsLength() < int64(width) * int64(height)) {
    DisplayFatalError("%s $ Invalid background world.", reporter);
    return nullptr;
  }
  return image;
}

// One word is four pixels. For words = 8 at x = -4 the clipped width is 28 and sx is 4, so each
// row lands from byte 4 of its 32-byte slot; buffer bytes for the cut-off part keep their old
// content.
void PelkBitmap::OffLongRecord(int16 x, int16 y, int16 words, int16 rows, uint8* buffer) {
  int32 cx = x, cy = y, w = 4 * words, h = rows, sx, sy;
  if (!clip_block(PixelWidth(), PixelHeight(), cx, cy, w, h, sx, sy)) return;
  const uint8* from = (const uint8*)Bits() + (size_t)cy * BytesPerRow() + cx;
  for (int32 row = 0; row < h; row++)
    memcpy(buffer + (size_t)(row + sy) * 4 * words + sx, from + (size_t)row * BytesPerRow(),
           (size_t)w);
}

// Mirrors OffLongRecord: pass the same position, size and buffer, or the saved pixels return to
// the wrong place.
void PelkBitmap::OffLongTransfer(int16 x, int16 y, int16 words, int16 rows, const uint8* buffer) {
  int32 cx = x, cy = y, w = 4 * words, h = rows, sx, sy;
  if (!clip_block(PixelWidth(), PixelHeight(), cx, cy, w, h, sx, sy)) return;
  uint8* to = (uint8*)Bits() + (size_t)cy * BytesPerRow() + cx;
  for (int32 row = 0; row < h; row++)
    memcpy(to + (size_t)row * BytesPerRow(), buffer + (size_t)(row + sy) * 4 * words + sx,
           (size_t)w);
}

// kSkip matters only when kTransparent is set. Both are template arguments, so the choice is fixed
// at compile time for each kind of copy.
template <bool kTransparent, uint8 kSkip>
void PelkBitmap::copyBlock(const uint8* from, int32 fromStride, int32 width, int32 height, int32 x,
                           int32 y) {
  int32 sx, sy;
  if (!clip_block(PixelWidth(), PixelHeight(), x, y, width, height, sx, sy)) return;
  // Skips the source rows and columns that were clipped away, so the visible part stays aligned
  // with its place in the image.
  from += (size_t)sy * fromStride + sx;
  uint8* to = (uint8*)Bits() + (size_t)y * BytesPerRow() + x;
  for (int32 row = 0; row < height; row++) {
    const uint8* src = from + (size_t)row * fromStride;
    uint8* dst = to + (size_t)row * BytesPerRow();
    if (!kTransparent) {
      memcpy(dst, src, (size_t)width);
      continue;
    }
    for (int32 col = 0; col < width; col++)
      if (src[col] != kSkip) dst[col] = src[col];
  }
}

// size is inclusive, so 0 to 31 means 32 pixels, and it is cut to the source's own size to keep
// reads inside it. The source must hold one byte per pixel.
void PelkBitmap::BlitterSprite(const BBitmap* source, const BRect& size, const BRect& at) {
  int32 width = (int32)(size.right - size.left) + 1, height = (int32)(size.bottom - size.top) + 1;
  if (width > source->PixelWidth()) width = source->PixelWidth();
  if (height > source->PixelHeight()) height = source->PixelHeight();
  copyBlock<true, B_TRANSPARENT_8_BIT>((const uint8*)source->Bits(), source->BytesPerRow(), width,
                                       height, (int32)at.left, (int32)at.top);
}

// Index 0 is copied like any other value here; the 0 in the template arguments is not consulted.
void PelkBitmap::BlitterBitmap(const BBitmap* source, const BRect& size, const BRect& at) {
  int32 width = (int32)(size.right - size.left) + 1, height = (int32)(size.bottom - size.top) + 1;
  if (width > source->PixelWidth()) width = source->PixelWidth();
  if (height > source->PixelHeight()) height = source->PixelHeight();
  copyBlock<false, 0>((const uint8*)source->Bits(), source->BytesPerRow(), width, height,
                      (int32)at.left, (int32)at.top);
}

void PelkBitmap::BlitterZap(int16 x, int16 y, int16 side) { BlitterZap(x, y, side, side); }

void PelkBitmap::BlitterZap(int16 x, int16 y, int16 width, int16 height) {
  int32 cx = x, cy = y, w = width, h = height, sx, sy;
  if (!clip_block(PixelWidth(), PixelHeight(), cx, cy, w, h, sx, sy)) return;
  uint8* to = (uint8*)Bits() + (size_t)cy * BytesPerRow() + cx;
  for (int32 row = 0; row < h; row++) memset(to + (size_t)row * BytesPerRow(), 0, (size_t)w);
}

BBitmap* PelkBitmap::CreateStringBitmap(const char* name) {
  char path[2048];
  // No separator stands between the first two parts, so AppFolder() has to end in a slash.
  snprintf(path, sizeof path, "%s%s/%s", AppFolder(), "Pelk Titles", name);
  BitmapGrabber grabber(path, false);
  const BBitmap* title = grabber.HasData() ? grabber.CreateBitmap(true) : nullptr;
  if (title == nullptr) {
    DisplayFatalError("%s $ Cannot access title file '%s'.", TypeName(typeid(*this)), path);
    return nullptr;
  }
  // A separate copy is returned because grabber is local and ends with this call.
  return new BBitmap(title);
}

BRect PelkBitmap::TransferStringBitmap(const BBitmap* title, const BRect& area) {
  BRect bounds = title->Bounds();
  int32 w = (int32)bounds.right + 1, h = (int32)bounds.bottom + 1;
  // A title 100 wide in an area from 0 to 200 starts at 50. One wider than the area gets a
  // negative offset and sticks out on both sides; only the image's edges clip it, and the returned
  // rectangle is not clipped.
  int32 x0 = (int32)area.left + ((int32)(area.right - area.left) - w) / 2;
  int32 y0 = (int32)area.top + ((int32)(area.bottom - area.top) - h) / 2;
  // A title's rows lie at its bitmap's row stride (its width rounded up to
  // four bytes): stepping by the width alone would shear every title whose
  // width is no multiple of four.
  copyBlock<true, 0>((const uint8*)title->Bits(), title->BytesPerRow(), w, h, x0, y0);
  return BRect(x0, y0, x0 + bounds.right, y0 + bounds.bottom);
}

void PelkBitmap::DrawNumString(const FrameSequence* lcd, const BRect& at, const char* text) {
  // Inclusive edges again: each glyph is 12 pixels wide and 19 high, which matches the advance of
  // 12.
  static const BRect glyph(0, 0, 11, 18);
  BRect point = at;
  for (const char* c = text; *c != '\0'; c++) {
    int index = *c == ' ' ? 10 : (*c >= '0' && *c <= '9') ? *c - '0' : -1;
    const BBitmap* frame = index < 0 ? nullptr : lcd->GetBitImage(index);
    // Skipping before the advance closes the gap: "1:2" is drawn exactly like "12".
    if (frame == nullptr) continue;
    BlitterBitmap(frame, glyph, point);
    point.OffsetBy(12, 0);
  }
}
