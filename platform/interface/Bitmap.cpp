// Bitmaps: one zeroed (or white) block of padded rows.
#include <Bitmap.h>

#include <stdlib.h>
#include <string.h>

#include <Message.h>
#include "PixelFormats.h"

// Allocates, copies, archives and rebuilds blocks of pixel rows. The constructors all go through
// Init(), which decides the row length and leaves either a usable block with B_OK or no block and
// an error in fStatus. Archive() stores the geometry and the rows; Instantiate() checks those
// fields against each other, constructs a bitmap from them and copies the rows in.
BBitmap::BBitmap(BRect bounds, color_space space, bool acceptsViews, bool needsContiguous) {
  Init(bounds,
       (acceptsViews ? B_BITMAP_ACCEPTS_VIEWS : 0) | (needsContiguous ? B_BITMAP_IS_CONTIGUOUS : 0),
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
       (acceptsViews ? B_BITMAP_ACCEPTS_VIEWS : 0) | (needsContiguous ? B_BITMAP_IS_CONTIGUOUS : 0),
       source->ColorSpace(), source->BytesPerRow());
  // The lengths agree: bounds and space are the same, and the source's row length is already a
  // multiple of 4, so Init() keeps it.
  if (fStatus == B_OK) memcpy(fBits, source->Bits(), (size_t)BitsLength());
}

BBitmap::~BBitmap() { free(fBits); }

void BBitmap::Init(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow) {
  // The failed state is set first, so each early return leaves a null fBits that the destructor
  // can pass to free().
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
  // Rounded to whole pixels, both edges included: 0 to 99 gives 100, and so does 0 to 98.6.
  const double height = floor((double)bounds.bottom - bounds.top + 0.5) + 1;
  // Written as a negated "all hold" so that a NaN, which fails each comparison, is refused too.
  if (!(width >= 1 && height >= 1 && width * bytes < 0x40000000 && height < 0x40000000)) return;
  // Rounds up to 4 bytes: 5 pixels of 2 bytes need 10 and get 12.
  int32 rowBytes = ((int32)width * bytes + 3) & ~3;
  if (bytesPerRow != B_ANY_BYTES_PER_ROW) {
    if (bytesPerRow < rowBytes || bytesPerRow > 0x40000000) return;
    rowBytes = (bytesPerRow + 3) & ~3;
  }
  // Keeps BitsLength(), an int32 product, from overflowing.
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

  // Writes just the fWidth pixels of a row; its padding stays zero.
  if (flags & B_BITMAP_CLEAR_TO_WHITE) {
    for (int32 y = 0; y < fHeight; y++) {
      uint8* row = fBits + (size_t)y * fBytesPerRow;
      for (int32 x = 0; x < fWidth; x++) {
        switch (bytes) {
          case 1:
            row[x] = 63;
            break;
          case 2:
            ((uint16*)row)[x] = space == B_RGB16 ? 0xffff : 0x7fff;
            break;
          default:
            ((uint32*)row)[x] = 0xffffffffu;
            break;
        }
      }
    }
  }
}

status_t BBitmap::Archive(BMessage* into, bool deep) const {
  if (into == nullptr) return B_BAD_VALUE;
  if (fStatus != B_OK) return B_NO_INIT;
  status_t status = into->AddString("class", "BBitmap");
  if (status == B_OK) status = into->AddRect("_frame", fBounds);
  if (status == B_OK) status = into->AddInt32("_cspace", (int32)fSpace);
  if (status == B_OK) status = into->AddInt32("_bmflags", (int32)fFlags);
  if (status == B_OK) status = into->AddInt32("_rowbytes", fBytesPerRow);
  // A shallow archive has no "_data", and Instantiate() returns null for it.
  if (status == B_OK && deep) status = into->AddData("_data", B_RAW_TYPE, fBits, BitsLength());
  return status;
}

BBitmap* BBitmap::Instantiate(const BMessage* archive) {
  if (archive == nullptr) return nullptr;
  const char* className = nullptr;
  BRect frame;
  int32 space = 0, flags = 0, rowBytes = 0;
  const void* data = nullptr;
  ssize_t size = 0;
  if (archive->FindString("class", &className) != B_OK || strcmp(className, "BBitmap") != 0 ||
      archive->FindRect("_frame", &frame) != B_OK ||
      archive->FindInt32("_cspace", &space) != B_OK ||
      archive->FindInt32("_bmflags", &flags) != B_OK ||
      archive->FindInt32("_rowbytes", &rowBytes) != B_OK ||
      archive->FindData("_data", B_RAW_TYPE, &data, &size) != B_OK)
    return nullptr;
  // Only the spaces a bitmap supports are taken: any other number is no
  // colour space at all.
  static const color_space kSpaces[] = {B_CMAP8, B_RGB15, B_RGBA15, B_RGB16, B_RGB32, B_RGBA32};
  color_space known = B_NO_COLOR_SPACE;
  for (color_space candidate : kSpaces)
    if ((int32)candidate == space) known = candidate;
  if (known == B_NO_COLOR_SPACE) return nullptr;
  // The rows the frame needs must be the data there is, before anything is
  // allocated for them.
  const double height = floor((double)frame.bottom - frame.top + 0.5) + 1;
  // A 5 by 2 bitmap of 2-byte pixels has rows of 12 bytes, so exactly 24 bytes must be there.
  if (!(height >= 1) || rowBytes <= 0 || (double)rowBytes * height != (double)size) return nullptr;
  // The white fill is masked out because the archived pixels replace it anyway; the new bitmap's
  // Flags() lacks that bit.
  BBitmap* bitmap =
      new BBitmap(frame, (uint32)flags & ~(uint32)B_BITMAP_CLEAR_TO_WHITE, known, rowBytes);
  // The constructor may round the row length up. An archived 13 would become 16, and the copied
  // rows would no longer line up, so such an archive is refused.
  if (bitmap->InitCheck() != B_OK || bitmap->BytesPerRow() != rowBytes ||
      size != (ssize_t)bitmap->BitsLength()) {
    delete bitmap;
    return nullptr;
  }
  memcpy(bitmap->Bits(), data, (size_t)size);
  return bitmap;
}
