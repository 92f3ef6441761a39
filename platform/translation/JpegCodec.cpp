// JPEG files through libjpeg: grey, RGB and CMYK files read into blue,
// green, red, alpha (opaque); bitmaps written as RGB at quality 90.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "Codecs.h"

namespace translation {

namespace {

// Converts between whole JPEG files in memory and 32-bit bitmaps, one scanline at a time. libjpeg
// reports a fatal error through a hook that must not return, so both directions install failJump,
// which jumps back to a setjmp point where a failure status is returned. Each setjmp has to run
// before the first libjpeg call that can fail, because the jump needs a filled-in buffer. Decoding
// also turns warnings into failures through strictMessage.
struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
};

// The cast works because base is the first member of ErrorManager, so the err pointer libjpeg
// holds is also the address of the whole struct.
void failJump(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

void quietMessage(j_common_ptr) {}

// Warnings (level -1) mean corrupt or truncated data: refuse the file.
void strictMessage(j_common_ptr info, int level) {
  if (level < 0) failJump(info);
}

}  // namespace

bool jpegSniff(const uint8* data, size_t size) {
  return size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

status_t jpegDecode(const uint8* data, size_t size, BBitmap** bitmap) {
  *bitmap = nullptr;
  if (!jpegSniff(data, size)) return B_ILLEGAL_DATA;
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  // The library's default error_exit ends the process, so it is replaced before any other call.
  errors.base.error_exit = failJump;
  errors.base.output_message = quietMessage;
  errors.base.emit_message = strictMessage;
  // Both pointers are assigned after setjmp; without volatile their values would be indeterminate
  // after the jump, and the cleanup deletes them. Null is fine for delete if the jump comes early.
  BBitmap* volatile image = nullptr;
  JSAMPLE* volatile line = nullptr;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    delete image;
    delete[] line;
    return B_ILLEGAL_DATA;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // The decoder sizes its buffers (a whole-image one for progressive
  // files) from the header: refuse oversized images before it starts.
  if (info.image_width == 0 || info.image_height == 0 ||
      info.image_width > uint32(kLargestImageSide) ||
      info.image_height > uint32(kLargestImageSide) ||
      uint64(info.image_width) * info.image_height > kLargestImagePixels) {
    jpeg_destroy_decompress(&info);
    return B_ILLEGAL_DATA;
  }
  info.mem->max_memory_to_use = 768L << 20;
  // libjpeg can turn YCCK into CMYK but neither into RGB, so these files are read as four
  // components and converted in the loop below.
  bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);
  BBitmap* made = nullptr;
  if (info.output_components != (cmyk ? 4 : 3) ||
      newImage(info.output_width, info.output_height, &made) != B_OK) {
    jpeg_destroy_decompress(&info);
    return B_ILLEGAL_DATA;
  }
  image = made;
  line = new JSAMPLE[size_t(info.output_width) * info.output_components];
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = line;
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    uint32 y = info.output_scanline;
    // Leaving early does not yield a partial image: jpeg_finish_decompress raises an error when
    // rows are still unread, which lands in the setjmp branch.
    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
    uint8* out = static_cast<uint8*>(image->Bits()) + size_t(y) * image->BytesPerRow();
    for (uint32 x = 0; x < info.output_width; x++, out += 4) {
      const JSAMPLE* p = line + size_t(x) * info.output_components;
      if (cmyk) {
        // Files written by the common tools store inverted inks.
        out[0] = uint8(p[2] * p[3] / 255);
        // A stored 255 means no ink, so multiplying gives the light left: 200 with a black value
        // of 128 gives 200 * 128 / 255 = 100.
        out[1] = uint8(p[1] * p[3] / 255);
        out[2] = uint8(p[0] * p[3] / 255);
      } else {
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
      }
      out[3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  delete[] line;
  *bitmap = image;
  return B_OK;
}

status_t jpegEncode(const BBitmap* bitmap, std::vector<uint8>& out) {
  out.clear();
  jpeg_compress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = failJump;
  errors.base.output_message = quietMessage;
  unsigned char* volatile buffer = nullptr;
  unsigned long length = 0;
  // Constructed before setjmp, so a jump back does not pass over its destructor.
  std::vector<JSAMPLE> line(size_t(bitmap->PixelWidth()) * 3);
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    free(buffer);
    return B_ERROR;
  }
  jpeg_create_compress(&info);
  unsigned char* target = nullptr;
  jpeg_mem_dest(&info, &target, &length);
  info.image_width = JDIMENSION(bitmap->PixelWidth());
  info.image_height = JDIMENSION(bitmap->PixelHeight());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const uint8* in = static_cast<const uint8*>(bitmap->Bits()) +
                      size_t(info.next_scanline) * bitmap->BytesPerRow();
    for (int32 x = 0; x < bitmap->PixelWidth(); x++, in += 4) {
      // Bitmap pixels are blue, green, red, alpha; the order is reversed for JCS_RGB and alpha is
      // dropped.
      line[size_t(x) * 3] = in[2];
      line[size_t(x) * 3 + 1] = in[1];
      line[size_t(x) * 3 + 2] = in[0];
    }
    JSAMPROW row = line.data();
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  buffer = target;
  // target and length hold their final values only once jpeg_finish_compress has run, since the
  // memory destination may move to a larger block while it grows.
  out.assign(target, target + length);
  jpeg_destroy_compress(&info);
  free(buffer);
  return B_OK;
}

}  // namespace translation
