// Windows BMP files: uncompressed 1, 4, 8, 24 and 32 bits a pixel (with a
// colour table up to 8 bits), bottom-up or top-down, and run-length coded
// 4 and 8 bits a pixel, read; bitmaps written as 24-bit bottom-up files.
#include <cstring>

#include "Codecs.h"

namespace translation {

namespace {

uint32 le32(const uint8* p) {
  return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}
uint16 le16(const uint8* p) { return uint16(p[0] | p[1] << 8); }

void put32(std::vector<uint8>& out, uint32 v) {
  for (int i = 0; i < 4; i++) out.push_back(uint8(v >> (8 * i)));
}
void put16(std::vector<uint8>& out, uint16 v) {
  out.push_back(uint8(v));
  out.push_back(uint8(v >> 8));
}

// Writes the colour table's entry `index` as one BGRA pixel; false for an
// index past the table.
bool putEntry(const uint8* table, uint32 entries, uint32 index, uint8* out) {
  if (index >= entries) return false;
  const uint8* entry = table + size_t(index) * 4;
  out[0] = entry[0];
  out[1] = entry[1];
  out[2] = entry[2];
  out[3] = 255;
  return true;
}

// Run-length coded pixels (`bits` 8 or 4), bottom-up: runs of one index
// (for 4 bits two alternating ones), literal groups padded to 16 bits, line
// ends, a picture end and jumps. Pixels no code reaches keep the table's
// first colour. Runs past a line's end are cut; codes past the data, jumps
// past the picture and indices past the table make the file unreadable.
status_t decodeRle(const uint8* p, const uint8* end, int bits, int64 width, int64 height,
                   const uint8* table, uint32 entries, BBitmap* image) {
  for (int64 y = 0; y < height; y++) {
    uint8* row = static_cast<uint8*>(image->Bits()) + size_t(y) * image->BytesPerRow();
    for (int64 x = 0; x < width; x++) putEntry(table, entries, 0, row + x * 4);
  }
  int64 x = 0, y = 0;  // y counts rows up from the bottom
  auto pixel = [&](uint32 index) {
    if (x < width && y < height) {
      uint8* row =
          static_cast<uint8*>(image->Bits()) + size_t(height - 1 - y) * image->BytesPerRow();
      if (!putEntry(table, entries, index, row + x * 4)) return false;
    }
    x++;
    return true;
  };
  while (y < height) {
    if (end - p < 2) return B_ILLEGAL_DATA;
    const uint32 count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      for (uint32 i = 0; i < count; i++) {
        const uint32 index = bits == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 15);
        if (!pixel(index)) return B_ILLEGAL_DATA;
      }
    } else if (value == 0) {
      x = 0;
      y++;
    } else if (value == 1) {
      return B_OK;
    } else if (value == 2) {
      if (end - p < 2) return B_ILLEGAL_DATA;
      x += p[0];
      y += p[1];
      p += 2;
      if (x > width || y > height) return B_ILLEGAL_DATA;
    } else {
      const size_t bytes = bits == 8 ? value : (value + 1) / 2;
      const size_t padded = (bytes + 1) & ~size_t(1);
      if (size_t(end - p) < padded) return B_ILLEGAL_DATA;
      for (uint32 i = 0; i < value; i++) {
        const uint32 index = bits == 8 ? p[i] : (i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 15);
        if (!pixel(index)) return B_ILLEGAL_DATA;
      }
      p += padded;
    }
  }
  return B_OK;
}

}  // namespace

bool bmpSniff(const uint8* data, size_t size) {
  return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

status_t bmpDecode(const uint8* data, size_t size, BBitmap** bitmap) {
  *bitmap = nullptr;
  if (!bmpSniff(data, size) || size < 14 + 40) return B_ILLEGAL_DATA;
  uint32 pixelOffset = le32(data + 10);
  uint32 headerSize = le32(data + 14);
  if (headerSize < 40 || headerSize > size - 14) return B_ILLEGAL_DATA;
  int64 width = int32(le32(data + 18));
  int64 height = int32(le32(data + 22));
  uint16 planes = le16(data + 26), bits = le16(data + 28);
  uint32 compression = le32(data + 30);
  uint32 colours = le32(data + 46);
  // Compression 3 (bit fields) is accepted for 32 bits in the usual order;
  // 1 and 2 are the run-length codings of 8 and 4 bits, always bottom-up.
  const bool rle = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
  if (planes != 1 || !(compression == 0 || rle || (compression == 3 && bits == 32)))
    return B_ILLEGAL_DATA;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return B_ILLEGAL_DATA;
  bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || (rle && topDown)) return B_ILLEGAL_DATA;
  const uint8* table = nullptr;
  uint32 tableEntries = 0;
  if (bits <= 8) {
    tableEntries = colours == 0 ? (1u << bits) : colours;
    if (tableEntries > (1u << bits)) return B_ILLEGAL_DATA;
    size_t tableOffset = 14 + size_t(headerSize);
    if (tableOffset + size_t(tableEntries) * 4 > size) return B_ILLEGAL_DATA;
    table = data + tableOffset;
  }
  if (pixelOffset > size) return B_ILLEGAL_DATA;
  if (rle) {
    BBitmap* image = nullptr;
    status_t status = newImage(width, height, &image);
    if (status != B_OK) return status;
    status =
        decodeRle(data + pixelOffset, data + size, bits, width, height, table, tableEntries, image);
    if (status != B_OK) {
      delete image;
      return status;
    }
    *bitmap = image;
    return B_OK;
  }
  uint64 rowBytes = ((uint64(width) * bits + 31) / 32) * 4;
  if (rowBytes * uint64(height) > size - pixelOffset) return B_ILLEGAL_DATA;
  BBitmap* image = nullptr;
  status_t status = newImage(width, height, &image);
  if (status != B_OK) return status;
  for (int64 y = 0; y < height; y++) {
    const uint8* row = data + pixelOffset + rowBytes * uint64(topDown ? y : height - 1 - y);
    uint8* out = static_cast<uint8*>(image->Bits()) + size_t(y) * image->BytesPerRow();
    for (int64 x = 0; x < width; x++, out += 4) {
      if (bits == 24 || bits == 32) {
        const uint8* p = row + x * (bits / 8);
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        out[3] = 255;
        continue;
      }
      uint32 index;
      if (bits == 8)
        index = row[x];
      else if (bits == 4)
        index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
      else
        index = (row[x / 8] >> (7 - x % 8)) & 1;
      if (!putEntry(table, tableEntries, index, out)) {
        delete image;
        return B_ILLEGAL_DATA;
      }
    }
  }
  *bitmap = image;
  return B_OK;
}

status_t bmpEncode(const BBitmap* bitmap, std::vector<uint8>& out) {
  out.clear();
  uint32 width = uint32(bitmap->PixelWidth()), height = uint32(bitmap->PixelHeight());
  uint32 rowBytes = ((width * 24 + 31) / 32) * 4;
  uint32 imageBytes = rowBytes * height;
  out.reserve(54 + imageBytes);
  out.push_back('B');
  out.push_back('M');
  put32(out, 54 + imageBytes);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, width);
  put32(out, height);
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, imageBytes);
  put32(out, 2835);  // 72 dots an inch
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  for (uint32 y = height; y-- > 0;) {
    const uint8* in = static_cast<const uint8*>(bitmap->Bits()) + size_t(y) * bitmap->BytesPerRow();
    for (uint32 x = 0; x < width; x++, in += 4) out.insert(out.end(), in, in + 3);
    for (uint32 pad = width * 3; pad < rowBytes; pad++) out.push_back(0);
  }
  return B_OK;
}

}  // namespace translation
