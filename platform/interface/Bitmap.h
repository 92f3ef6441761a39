// An off-screen image: rows of pixels in one colour space, each row padded to
// a multiple of 4 bytes, cleared to zero when made. Supported spaces:
// B_CMAP8, B_RGB15, B_RGBA15, B_RGB16, B_RGB32, B_RGBA32 (memory B, G, R, A).
// Drawing into a bitmap goes through a Painter aimed at it (Painter.h).
#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>

// Flags of the second constructor (the memory is always one block).
enum {
  B_BITMAP_CLEAR_TO_WHITE = 0x00000001,
  B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
  B_BITMAP_IS_CONTIGUOUS = 0x0000001c,
};

#define B_ANY_BYTES_PER_ROW -1

class BMessage;

class BBitmap {
 public:
  BBitmap(BRect bounds, color_space space, bool acceptsViews = false, bool needsContiguous = false);
  // bytesPerRow: B_ANY_BYTES_PER_ROW or at least one row's pixels; rounded
  // up to a multiple of 4.
  BBitmap(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow = B_ANY_BYTES_PER_ROW,
          screen_id screen = B_MAIN_SCREEN_ID);
  // A copy of source's pixels.
  BBitmap(const BBitmap* source, bool acceptsViews = false, bool needsContiguous = false);
  virtual ~BBitmap();
  BBitmap(const BBitmap&) = delete;
  BBitmap& operator=(const BBitmap&) = delete;

  // B_OK, B_BAD_VALUE (unsupported space or bad bounds), B_NO_MEMORY.
  status_t InitCheck() const { return fStatus; }
  bool IsValid() const { return fStatus == B_OK; }

  void* Bits() const { return fBits; }
  int32 BitsLength() const { return fBytesPerRow * fHeight; }
  int32 BytesPerRow() const { return fBytesPerRow; }
  color_space ColorSpace() const { return fSpace; }
  BRect Bounds() const { return fBounds; }
  uint32 Flags() const { return fFlags; }

  // Archive: "class" "BBitmap", "_frame" (rect), "_cspace", "_bmflags",
  // "_rowbytes" (int32) and, when deep, the pixel rows as "_data" (raw).
  // B_NO_INIT for an invalid bitmap.
  status_t Archive(BMessage* into, bool deep = true) const;
  // A new bitmap of a deep archive, which the caller owns; NULL for an
  // archive that is not a bitmap's, or whose space, sizes or data do not
  // agree.
  static BBitmap* Instantiate(const BMessage* archive);

  // Pixel size (Bounds' integer width and height + 1); 0 when not valid.
  int32 PixelWidth() const { return fWidth; }
  int32 PixelHeight() const { return fHeight; }

 private:
  void Init(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow);

  status_t fStatus;
  uint8* fBits;
  BRect fBounds;
  uint32 fFlags;
  color_space fSpace;
  int32 fBytesPerRow;
  int32 fWidth;
  int32 fHeight;
};
