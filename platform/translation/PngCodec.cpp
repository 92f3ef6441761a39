// PNG files through libpng: any PNG read into blue, green, red, alpha;
// 32-bit bitmaps written as 8-bit RGBA (RGB for B_RGB32).
#include <csetjmp>
#include <cstring>

#include <png.h>

#include "Codecs.h"

namespace translation {

namespace {

// Converts between PNG bytes in memory and bitmaps by driving libpng through callbacks. Decoding
// checks the signature and walks the chunk lengths first, then lets libpng pull bytes through
// readData and put the rows straight into the bitmap's memory. Encoding pushes libpng's output
// through writeData into the caller's vector. An error raised in a callback or inside libpng jumps
// back to the setjmp in pngDecode or pngEncode, which frees the libpng structures and drops the
// partial result, so setjmp has to come before the calls that can fail.
struct Reader {
  const uint8* data;
  size_t size;
  size_t position;
};

void readData(png_structp png, png_bytep out, png_size_t length) {
  Reader* reader = static_cast<Reader*>(png_get_io_ptr(png));
  // position stays at or below size, so the subtraction cannot wrap. png_error jumps away, so the
  // copy is not reached when the bytes run out.
  if (length > reader->size - reader->position) png_error(png, "truncated");
  std::memcpy(out, reader->data + reader->position, length);
  reader->position += length;
}

void writeData(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flushData(png_structp) {}

void quietWarning(png_structp, png_const_charp) {}

// Errors end the operation at its setjmp, without a message.
void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng allocates a chunk's buffer from its declared length before
// reading it: every chunk up to IEND must lie within the data.
bool chunksFit(const uint8* data, size_t size) {
  size_t at = 8;
  while (at + 12 <= size) {
    size_t length = size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 |
                    size_t(data[at + 2]) << 8 | data[at + 3];
    // The loop condition keeps size - at - 12 from wrapping. The 12 bytes are a chunk's length,
    // type and checksum, so a 13-byte IHDR moves at from 8 to 33.
    if (length > size - at - 12) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    at += 12 + length;
  }
  return false;
}

}  // namespace

bool pngSniff(const uint8* data, size_t size) {
  return size >= 8 && png_sig_cmp(const_cast<png_bytep>(data), 0, 8) == 0;
}

status_t pngDecode(const uint8* data, size_t size, BBitmap** bitmap) {
  *bitmap = nullptr;
  if (!pngSniff(data, size) || !chunksFit(data, size)) return B_ILLEGAL_DATA;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
  if (png == nullptr) return B_NO_MEMORY;
  png_infop info = png_create_info_struct(png);
  // Volatile: it changes between setjmp and a longjmp back.
  BBitmap* volatile image = nullptr;
  std::vector<png_bytep> rows;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    delete image;
    return B_ILLEGAL_DATA;
  }
  png_set_user_limits(png, kLargestImageSide, kLargestImageSide);
  png_set_chunk_cache_max(png, 1000);
  Reader reader = {data, size, 0};
  png_set_read_fn(png, &reader, readData);
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  BBitmap* made = nullptr;
  if (newImage(width, height, &made) != B_OK) png_error(png, "image too large");
  image = made;
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Opaque alpha goes to pixels without an alpha channel; transparency that came from the file is
  // kept.
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Rows are decoded in place, so a layout other than four bytes a pixel would not match the
  // bitmap's memory.
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected layout");
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; y++)
    rows[y] = static_cast<png_bytep>(image->Bits()) + size_t(y) * image->BytesPerRow();
  png_read_image(png, rows.data());
  // Reading on to IEND lets damage after the last row still fail the decode and free the image.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  *bitmap = image;
  return B_OK;
}

status_t pngEncode(const BBitmap* bitmap, std::vector<uint8>& out) {
  out.clear();
  bool alpha = bitmap->ColorSpace() == B_RGBA32;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
  if (png == nullptr) return B_NO_MEMORY;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    out.clear();
    return B_ERROR;
  }
  png_set_write_fn(png, &out, writeData, flushData);
  png_set_IHDR(png, info, uint32(bitmap->PixelWidth()), uint32(bitmap->PixelHeight()), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  // When writing, this makes libpng skip the fourth byte of each pixel; the 0 is not stored.
  if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int32 y = 0; y < bitmap->PixelHeight(); y++)
    png_write_row(png,
                  static_cast<png_const_bytep>(bitmap->Bits()) + size_t(y) * bitmap->BytesPerRow());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return B_OK;
}

}  // namespace translation
