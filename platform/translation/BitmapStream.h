// A stream holding one bitmap in the translator bitmap format: a 32-byte
// big-endian header (magic 'bits', float left, top, right, bottom, uint32
// bytes a row, uint32 colour space, uint32 data size) and the rows.
// Written into, it takes a bitmap in that format; read, it gives its
// bitmap's header and pixels.
#pragma once

#include <Bitmap.h>

#include "DataIO.h"

class BBitmapStream : public BPositionIO {
 public:
  // The stream owns the bitmap (if any) until DetachBitmap.
  explicit BBitmapStream(BBitmap* bitmap = nullptr);
  ~BBitmapStream() override;
  BBitmapStream(const BBitmapStream&) = delete;
  BBitmapStream& operator=(const BBitmapStream&) = delete;

  ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
  ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
  off_t Seek(off_t position, uint32 seekMode) override;
  off_t Position() const override { return fData.Position(); }
  status_t SetSize(off_t size) override;
  status_t GetSize(off_t* size) const override { return fData.GetSize(size); }

  // Hands over the bitmap (the caller then owns it): B_OK, B_NO_INIT when
  // the stream holds none, B_BAD_VALUE when what was written is not a
  // complete, well-formed bitmap of a supported space.
  status_t DetachBitmap(BBitmap** bitmap);

 private:
  BMallocIO fData;
  BBitmap* fBitmap;
  bool fChanged;
};

namespace translation {
// The stream bytes of a bitmap, and the bitmap of stream bytes (NULL for
// bytes that are not a complete, well-formed bitmap stream).
void bitmapToStream(const BBitmap* bitmap, std::vector<uint8>& out);
// The header alone, which the bitmap's rows follow in the stream.
void bitmapStreamHeader(const BBitmap* bitmap, std::vector<uint8>& out);
BBitmap* streamToBitmap(const uint8* data, size_t size);
const size_t kBitmapHeaderSize = 32;
}  // namespace translation
