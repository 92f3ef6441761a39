// PNG output through libpng's simplified writer, converting rows through the
// drawing code's pixel formats.
#include <PngWriter.h>

#include <png.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "PixelFormats.h"

namespace {

// Converts a pixel buffer to packed 8-bit RGB and has libpng write it to a file. The bitmap
// overload checks the bitmap and passes its bits and geometry to the raw overload, which validates
// them, converts row by row with the pixel format matching the colour space, and then writes the
// whole image at once.
template <class F>
void convert_row(const F& f, const void* row, int32 width, uint8* out) {
  const typename F::T* p = (const typename F::T*)row;
  for (int32 x = 0; x < width; x++) {
    const uint32 w = f.Load(p[x]);
    out[3 * x] = (uint8)(w >> 16);
    out[3 * x + 1] = (uint8)(w >> 8);
    out[3 * x + 2] = (uint8)w;
  }
}

}  // namespace

status_t interface_kit::WritePng(const char* path, const void* bits, int32 bytesPerRow,
                                 color_space space, int32 width, int32 height) {
  const int bytes = pixel::bytes_per_pixel(space);
  // bytes is 0 for a colour space the drawing code does not handle; without that test the switch's
  // default would read such pixels as 32-bit words.
  if (path == nullptr || bits == nullptr || bytes == 0 || width <= 0 || height <= 0 ||
      bytesPerRow < width * bytes)
    return B_BAD_VALUE;
  std::vector<uint8> rgb((size_t)width * height * 3);
  for (int32 y = 0; y < height; y++) {
    // Source rows step by bytesPerRow, which may include padding; output rows are packed at width
    // * 3 bytes.
    const uint8* row = (const uint8*)bits + (size_t)y * bytesPerRow;
    uint8* out = rgb.data() + (size_t)y * width * 3;
    switch (space) {
      case B_CMAP8:
        convert_row(pixel::Cmap8(pixel::palette()), row, width, out);
        break;
      case B_RGB15:
      case B_RGBA15:
        convert_row(pixel::Rgb15(), row, width, out);
        break;
      case B_RGB16:
        convert_row(pixel::Rgb16(), row, width, out);
        break;
      // Only B_RGB32 and B_RGBA32 get here, since bytes_per_pixel() gave 0 for the rest.
      default:
        convert_row(pixel::Rgb32(), row, width, out);
        break;
    }
  }
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)width;
  image.height = (png_uint_32)height;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path, 0, rgb.data(), width * 3, nullptr)) {
    png_image_free(&image);
    // Clears away whatever the failed write left at path, as the header promises.
    remove(path);
    return B_IO_ERROR;
  }
  return B_OK;
}

status_t interface_kit::WritePng(const char* path, const BBitmap* bitmap) {
  if (bitmap == nullptr || !bitmap->IsValid()) return B_BAD_VALUE;
  return WritePng(path, bitmap->Bits(), bitmap->BytesPerRow(), bitmap->ColorSpace(),
                  bitmap->PixelWidth(), bitmap->PixelHeight());
}
