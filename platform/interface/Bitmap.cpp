// Bitmaps: one zeroed (or white) block of padded rows.
#include <Bitmap.h>

#include <stdlib.h>
#include <string.h>

#include "PixelFormats.h"

BBitmap::BBitmap(BRect bounds, color_space space, bool acceptsViews, bool needsContiguous) {
  Init(bounds,
       (acceptsViews ? B_BITMAP_ACCEPTS_VIEWS : 0) |
           (needsContiguous ? B_BITMAP_IS_CONTIGUOUS : 0),
       space, B_ANY_BYTES_PER_ROW);
}

BBitmap::BBitmap(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow, screen_id) {
  Init(bounds, flags, space, bytesPerRow);
}

BBitmap::BBitmap(const BBitmap* source, bool acceptsViews, bool needsContiguous) {
  if (source == nullptr || !source->IsValid()) {
    Init(BRect(), 0, B_NO_COLOR_SPACE, B_ANY_BYTES_PER_ROW);
    return;
  }
  Init(source->Bounds(),
       (acceptsViews ? B_BITMAP_ACCEPTS_VIEWS : 0) |
           (needsContiguous ? B_BITMAP_IS_CONTIGUOUS : 0),
       source->ColorSpace(), source->BytesPerRow());
  if (fStatus == B_OK) memcpy(fBits, source->Bits(), (size_t)BitsLength());
}

BBitmap::~BBitmap() { free(fBits); }

void BBitmap::Init(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow) {
  fStatus = B_BAD_VALUE;
  fBits = nullptr;
  fBounds = bounds;
  fFlags = flags;
  fSpace = space;
  fBytesPerRow = 0;
  fWidth = 0;
  fHeight = 0;

  const int bytes = pixel::bytes_per_pixel(space);
  if (bytes == 0 || !bounds.IsValid()) return;
  // Refuse sizes whose rows or block would not fit an int32.
  const double width = floor((double)bounds.right - bounds.left + 0.5) + 1;
  const double height = floor((double)bounds.bottom - bounds.top + 0.5) + 1;
  if (!(width >= 1 && height >= 1 && width * bytes < 0x40000000 && height < 0x40000000)) return;
  int32 rowBytes = ((int32)width * bytes + 3) & ~3;
  if (bytesPerRow != B_ANY_BYTES_PER_ROW) {
    if (bytesPerRow < rowBytes || bytesPerRow > 0x40000000) return;
    rowBytes = (bytesPerRow + 3) & ~3;
  }
  if ((double)rowBytes * height > 0x7fffffff) {
    fStatus = B_NO_MEMORY;
    return;
  }
  fBits = (uint8*)calloc((size_t)rowBytes * (size_t)height, 1);
  if (fBits == nullptr) {
    fStatus = B_NO_MEMORY;
    return;
  }
  fBytesPerRow = rowBytes;
  fWidth = (int32)width;
  fHeight = (int32)height;
  fStatus = B_OK;

  if (flags & B_BITMAP_CLEAR_TO_WHITE) {
    for (int32 y = 0; y < fHeight; y++) {
      uint8* row = fBits + (size_t)y * fBytesPerRow;
      for (int32 x = 0; x < fWidth; x++) {
        switch (bytes) {
          case 1: row[x] = 63; break;
          case 2: ((uint16*)row)[x] = space == B_RGB16 ? 0xffff : 0x7fff; break;
          default: ((uint32*)row)[x] = 0xffffffffu; break;
        }
      }
    }
  }
}
