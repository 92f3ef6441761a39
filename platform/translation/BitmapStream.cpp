// The bitmap stream: serialising a bitmap into the translator bitmap
// format and rebuilding one from it.
#include "BitmapStream.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "TranslationDefs.h"

namespace translation {

namespace {

// Turns a bitmap into a flat run of bytes and back, and wraps both directions in a seekable
// stream. The header is eight 32-bit big-endian fields, so the helpers here fix the byte order
// whatever the machine's own is. BBitmapStream keeps the bytes in fData beside the bitmap it was
// given, and fChanged records whether the bytes may have moved away from that bitmap. DetachBitmap
// uses the flag to choose between returning the original and rebuilding one from the bytes.
void put32(std::vector<uint8>& out, uint32 v) {
  for (int i = 3; i >= 0; i--) out.push_back(uint8(v >> (8 * i)));
}
uint32 be32(const uint8* p) {
  return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | uint32(p[3]);
}
float beFloat(const uint8* p) {
  uint32 bits = be32(p);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}
void putFloat(std::vector<uint8>& out, float value) {
  uint32 bits;
  std::memcpy(&bits, &value, 4);
  put32(out, bits);
}

}  // namespace

void bitmapToStream(const BBitmap* bitmap, std::vector<uint8>& out) {
  // Must come first: it clears out before writing the 32 header bytes, and the rows are then
  // appended.
  bitmapStreamHeader(bitmap, out);
  const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
  out.insert(out.end(), bits, bits + bitmap->BitsLength());
}

void bitmapStreamHeader(const BBitmap* bitmap, std::vector<uint8>& out) {
  out.clear();
  BRect b = bitmap->Bounds();
  put32(out, B_TRANSLATOR_BITMAP);
  putFloat(out, b.left);
  putFloat(out, b.top);
  putFloat(out, b.right);
  putFloat(out, b.bottom);
  put32(out, uint32(bitmap->BytesPerRow()));
  put32(out, uint32(bitmap->ColorSpace()));
  put32(out, uint32(bitmap->BitsLength()));
}

BBitmap* streamToBitmap(const uint8* data, size_t size) {
  if (data == nullptr || size < kBitmapHeaderSize || be32(data) != B_TRANSLATOR_BITMAP)
    return nullptr;
  float edges[4];
  for (int i = 0; i < 4; i++) {
    edges[i] = beFloat(data + 4 + 4 * i);
    // NaN and infinity are refused here because the size arithmetic below relies on finite edges.
    if (!std::isfinite(edges[i]) || std::fabs(edges[i]) > 1e6f) return nullptr;
  }
  uint32 rowBytes = be32(data + 20);
  uint32 space = be32(data + 24);
  uint32 dataSize = be32(data + 28);
  if (space != B_RGB32 && space != B_RGBA32) return nullptr;
  BRect bounds(edges[0], edges[1], edges[2], edges[3]);
  if (!bounds.IsValid()) return nullptr;
  // Edges are inclusive, hence the + 1: left 0 and right 3 give width 4, which needs at least 16
  // bytes a row.
  double width = std::floor(bounds.right - bounds.left) + 1;
  double height = std::floor(bounds.bottom - bounds.top) + 1;
  if (width * height > double(uint64(1) << 26)) return nullptr;
  // The rows must be present before anything is allocated.
  if (dataSize > size - kBitmapHeaderSize || double(rowBytes) * height != double(dataSize) ||
      double(rowBytes) < width * 4)
    return nullptr;
  BBitmap* bitmap =
      new BBitmap(bounds, B_BITMAP_IS_CONTIGUOUS, color_space(space), int32(rowBytes));
  // The copy below is one block, so the new bitmap's row length and total size must equal the
  // header's exactly.
  if (!bitmap->IsValid() || uint32(bitmap->BytesPerRow()) != rowBytes ||
      uint32(bitmap->BitsLength()) != dataSize || size - kBitmapHeaderSize < dataSize) {
    delete bitmap;
    return nullptr;
  }
  std::memcpy(bitmap->Bits(), data + kBitmapHeaderSize, dataSize);
  return bitmap;
}

}  // namespace translation

BBitmapStream::BBitmapStream(BBitmap* bitmap) : fBitmap(bitmap), fChanged(false) {
  if (bitmap == nullptr || !bitmap->IsValid()) return;
  std::vector<uint8> bytes;
  translation::bitmapToStream(bitmap, bytes);
  // Writes to fData directly, so fChanged stays false and the position stays at 0.
  fData.WriteAt(0, bytes.data(), bytes.size());
}

BBitmapStream::~BBitmapStream() { delete fBitmap; }

ssize_t BBitmapStream::ReadAt(off_t position, void* buffer, size_t size) {
  return fData.ReadAt(position, buffer, size);
}

ssize_t BBitmapStream::WriteAt(off_t position, const void* buffer, size_t size) {
  fChanged = true;
  return fData.WriteAt(position, buffer, size);
}

off_t BBitmapStream::Seek(off_t position, uint32 seekMode) {
  return fData.Seek(position, seekMode);
}

status_t BBitmapStream::SetSize(off_t size) {
  fChanged = true;
  return fData.SetSize(size);
}

status_t BBitmapStream::DetachBitmap(BBitmap** bitmap) {
  if (bitmap == nullptr) return B_BAD_VALUE;
  *bitmap = nullptr;
  // Bytes never touched: the caller gets the very object passed to the constructor, with no copy
  // made.
  if (!fChanged && fBitmap != nullptr) {
    *bitmap = fBitmap;
    fBitmap = nullptr;
    return B_OK;
  }
  if (fData.BufferLength() == 0) return B_NO_INIT;
  BBitmap* made =
      translation::streamToBitmap(static_cast<const uint8*>(fData.Buffer()), fData.BufferLength());
  // On failure the old bitmap, the bytes and fChanged are kept, so a caller can write the rest and
  // try again.
  if (made == nullptr) return B_BAD_VALUE;
  delete fBitmap;
  fBitmap = nullptr;
  fChanged = false;
  *bitmap = made;
  return B_OK;
}
