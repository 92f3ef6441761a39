// Netpbm files: binary PBM, PGM and PPM (P4, P5, P6, samples up to 16 bits)
// read; bitmaps written as P6 with 8-bit samples.
#include <cstdio>
#include <cstring>
#include <string>

#include "Codecs.h"

namespace translation {

namespace {

// Reads the next header number, skipping white space and comments; false
// at the end of the data or on anything else.
bool headerNumber(const uint8* data, size_t size, size_t& at, uint64& value) {
  // Comments and white space may alternate: a comment stops at its line end, which the next turn
  // skips as white space.
  while (at < size) {
    if (data[at] == '#') {
      while (at < size && data[at] != '\n' && data[at] != '\r') at++;
    } else if (data[at] == ' ' || data[at] == '\t' || data[at] == '\n' || data[at] == '\r' ||
               data[at] == '\v' || data[at] == '\f') {
      at++;
    } else {
      break;
    }
  }
  // A sign is no digit, so a size such as -2 is refused here.
  if (at >= size || data[at] < '0' || data[at] > '9') return false;
  value = 0;
  while (at < size && data[at] >= '0' && data[at] <= '9') {
    value = value * 10 + uint64(data[at] - '0');
    // Stopping above 32 bits keeps the next multiplication by ten well within 64 bits, however
    // many digits follow.
    if (value > 0xffffffffu) return false;
    at++;
  }
  return true;
}

}  // namespace

bool ppmSniff(const uint8* data, size_t size) {
  return size >= 2 && data[0] == 'P' && (data[1] == '4' || data[1] == '5' || data[1] == '6');
}

status_t ppmDecode(const uint8* data, size_t size, BBitmap** bitmap) {
  *bitmap = nullptr;
  if (!ppmSniff(data, size)) return B_ILLEGAL_DATA;
  char kind = char(data[1]);
  size_t at = 2;
  uint64 width, height, maxval = 1;
  if (!headerNumber(data, size, at, width) || !headerNumber(data, size, at, height))
    return B_ILLEGAL_DATA;
  // P4 has no maxval in its header and keeps the initial 1.
  if (kind != '4' && !headerNumber(data, size, at, maxval)) return B_ILLEGAL_DATA;
  // One white-space byte ends the header.
  if (at >= size || maxval == 0 || maxval > 65535) return B_ILLEGAL_DATA;
  // Just one byte is passed, because the samples may begin with bytes that look like white space.
  at++;
  if (width == 0 || height == 0 || width > uint64(kLargestImageSide) ||
      height > uint64(kLargestImageSide))
    return B_ILLEGAL_DATA;
  int channels = kind == '6' ? 3 : 1;
  uint64 sampleBytes = maxval > 255 ? 2 : 1;
  // P4 packs eight pixels to a byte and pads the row: 37 pixels take (37 + 7) / 8 = 5 bytes, while
  // 16-bit P6 needs 37 * 3 * 2 = 222.
  uint64 rowBytes = kind == '4' ? (width + 7) / 8 : width * channels * sampleBytes;
  // Checked before newImage, so a header that promises more samples than the data holds costs no
  // bitmap.
  if (rowBytes * height > size - at) return B_ILLEGAL_DATA;
  BBitmap* image = nullptr;
  status_t status = newImage(int64(width), int64(height), &image);
  if (status != B_OK) return status;
  for (uint64 y = 0; y < height; y++) {
    const uint8* row = data + at + rowBytes * y;
    uint8* out = static_cast<uint8*>(image->Bits()) + size_t(y) * image->BytesPerRow();
    for (uint64 x = 0; x < width; x++, out += 4) {
      uint8 sample[3];
      if (kind == '4') {
        // 1 is black.
        sample[0] = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255;
        sample[1] = sample[2] = sample[0];
      } else {
        for (int c = 0; c < channels; c++) {
          uint64 index = (x * channels + c) * sampleBytes;
          uint32 value = sampleBytes == 2 ? uint32(row[index] << 8 | row[index + 1]) : row[index];
          if (value > maxval) value = uint32(maxval);
          // Adding half of maxval rounds to the nearest level: with maxval 65535, a value of 200
          // gives (51000 + 32767) / 65535 = 1 instead of 0. The clamp above keeps the result
          // within 255.
          sample[c] = uint8((value * 255 + maxval / 2) / maxval);
        }
        if (channels == 1) sample[1] = sample[2] = sample[0];
      }
      // Samples are in file order, red first; the bitmap wants blue first.
      out[0] = sample[2];
      out[1] = sample[1];
      out[2] = sample[0];
      out[3] = 255;
    }
  }
  *bitmap = image;
  return B_OK;
}

status_t ppmEncode(const BBitmap* bitmap, std::vector<uint8>& out) {
  std::string header = "P6\n" + std::to_string(bitmap->PixelWidth()) + " " +
                       std::to_string(bitmap->PixelHeight()) + "\n255\n";
  out.assign(header.begin(), header.end());
  // The final size is known, so the appends need no reallocation: 37 by 23 pixels take 13 header
  // bytes plus 2553 sample bytes.
  out.reserve(header.size() + size_t(bitmap->PixelWidth()) * bitmap->PixelHeight() * 3);
  for (int32 y = 0; y < bitmap->PixelHeight(); y++) {
    const uint8* in = static_cast<const uint8*>(bitmap->Bits()) + size_t(y) * bitmap->BytesPerRow();
    for (int32 x = 0; x < bitmap->PixelWidth(); x++, in += 4) {
      out.push_back(in[2]);
      out.push_back(in[1]);
      out.push_back(in[0]);
    }
  }
  return B_OK;
}

}  // namespace translation
