/* JPEG image files through libjpeg (interface version 62).

   Pixels travel straight between the library and the raster rows: the
   library decodes into, and encodes from, four bytes per pixel laid out as
   the raster's own 0x00RRGGBB ints, many rows per call. Library errors
   (a damaged file, a failed write) jump back to a recovery point that frees
   whatever was made and returns the failure result. A file is read only
   when it is a regular file whose size can hold the picture it claims. */
#include "jpeg.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <jpeglib.h>

#include <jerror.h>

#include "safefile.h"
#include "wholefile.h"
#include "zkmem.h"

/* The library's 4-byte pixel layout that matches a 0x00RRGGBB int in memory. */
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define PIXEL_COLOR_SPACE JCS_EXT_XRGB
#else
#define PIXEL_COLOR_SPACE JCS_EXT_BGRX
#endif

typedef struct {
  struct jpeg_error_mgr pub;
  void (*standardEmit)(j_common_ptr cinfo, int level);
  jmp_buf recovery;
} jpegErrorDef;

/* Prints the library's message, then returns to the caller's recovery point. */
static void jpegErrorExit(j_common_ptr cinfo) {
  jpegErrorDef *err = (jpegErrorDef *)cinfo->err;
  (*cinfo->err->output_message)(cinfo);
  longjmp(err->recovery, 1);
}

/* The library only warns about damaged image data and then hands back a
   picture patched with grey; such files are refused instead. */
static void jpegEmitMessage(j_common_ptr cinfo, int level) {
  jpegErrorDef *err = (jpegErrorDef *)cinfo->err;
  if (level < 0) {
    switch (cinfo->err->msg_code) {
      case JWRN_JPEG_EOF:
      case JWRN_HIT_MARKER:
      case JWRN_HUFF_BAD_CODE:
      case JWRN_ARITH_BAD_CODE:
      case JWRN_MUST_RESYNC:
      case JWRN_NOT_SEQUENTIAL:
      case JWRN_BOGUS_PROGRESSION: (*cinfo->err->error_exit)(cinfo); break;
      default: break;
    }
  }
  err->standardEmit(cinfo, level);
}

static struct jpeg_error_mgr *jpegErrors(jpegErrorDef *err) {
  jpeg_std_error(&err->pub);
  err->pub.error_exit = jpegErrorExit;
  err->standardEmit = err->pub.emit_message;
  err->pub.emit_message = jpegEmitMessage;
  return &err->pub;
}

/* Rows decoded in place as 4-byte pixels: drop the library's filler byte,
   or turn CMYK (inverted when an Adobe marker says so) into RGB, so that a
   four-component photograph shows its picture rather than a black one. */
static void finishRows(int *pixels, size_t count, J_COLOR_SPACE space, int adobe) {
  if (space == PIXEL_COLOR_SPACE) {
    for (size_t i = 0; i < count; i++) pixels[i] &= 0x00FFFFFF;
    return;
  }
  unsigned char *p = (unsigned char *)pixels;
  for (size_t i = 0; i < count; i++, p += 4) {
    unsigned c = p[0], m = p[1], y = p[2], k = p[3];
    if (!adobe) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    unsigned r = c * k + 128, g = m * k + 128, b = y * k + 128;
    r = (r + (r >> 8)) >> 8;
    g = (g + (g >> 8)) >> 8;
    b = (b + (b >> 8)) >> 8;
    pixels[i] = (int)(r << 16 | g << 8 | b);
  }
}

/* A row in a colour space the library cannot turn into RGB: grey and
   three-component rows are taken as they come, any other stays black. */
static void copyRawRow(int *pixels, const unsigned char *row, int width, int components) {
  if (components == 1) {
    for (int x = 0; x < width; x++) pixels[x] = row[x] * 0x010101;
  } else if (components == 3) {
    for (int x = 0; x < width; x++, row += 3) pixels[x] = row[0] << 16 | row[1] << 8 | row[2];
  }
}

/* 1 when a file of the given size can hold the coded blocks the header
   claims. Every 8 x 8 block of every component costs at least one bit in the
   scans that code it (a baseline block at least two: its DC difference and
   the end of its AC values), so a header claiming more blocks than the file
   has bits is refused before the raster and the library's buffers are made.
   Arithmetic coding can pack a flat block into less than a bit; such files
   of nearly flat pictures are refused too. */
static int jpegSizeCanHoldBlocks(const struct jpeg_decompress_struct *cinfo, int64_t size) {
  int64_t blocks = 0;
  for (int i = 0; i < cinfo->num_components; i++)
    blocks += (int64_t)cinfo->comp_info[i].width_in_blocks * cinfo->comp_info[i].height_in_blocks;
  return blocks <= 8 * size;
}

rasterDef *readJpegFile(const char *name) {
  int64_t size = 0;
  FILE *file = openRegularFile(name, &size);
  if (!file) return NULL;
  struct jpeg_decompress_struct cinfo;
  jpegErrorDef jerr;
  rasterDef *volatile raster = NULL;
  JSAMPROW *volatile rows = NULL;
  JSAMPROW volatile scratch = NULL;
  memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpegErrors(&jerr);
  if (setjmp(jerr.recovery)) {
    jpeg_destroy_decompress(&cinfo);
    fclose(file);
    if (scratch) gFree(scratch);
    if (rows) gFree(rows);
    freeRaster(raster);
    return NULL;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  if (jpeg_read_header(&cinfo, FALSE) != JPEG_HEADER_OK) longjmp(jerr.recovery, 1);
  if (!jpegSizeCanHoldBlocks(&cinfo, size)) {
    fprintf(stderr, "%s: a JPEG image of %u x %u pixels cannot be coded in %lld bytes\n", name, cinfo.image_width,
            cinfo.image_height, (long long)size);
    longjmp(jerr.recovery, 1);
  }
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_RGB:
    case JCS_YCbCr: cinfo.out_color_space = PIXEL_COLOR_SPACE; break;
    case JCS_CMYK:
    case JCS_YCCK: cinfo.out_color_space = JCS_CMYK; break;
    default: break;
  }
  /* The raster is made before the library sets up its own buffers, so an
     image too large for a raster costs nothing. */
  jpeg_calc_output_dimensions(&cinfo);
  int width = (int)cinfo.output_width, height = (int)cinfo.output_height;
  raster = newRaster(width, height, 0);
  if (!raster) {
    fprintf(stderr, "%s: a JPEG image of %d x %d pixels is too large\n", name, width, height);
    longjmp(jerr.recovery, 1);
  }
  jpeg_start_decompress(&cinfo);
  int direct = cinfo.out_color_space == PIXEL_COLOR_SPACE || cinfo.out_color_space == JCS_CMYK;
  /* Under a lowered block limit the row table of a tall, narrow image may
     pass a block that its raster fits. */
  if (direct ? !(rows = (JSAMPROW *)gTryMallocArray(height, sizeof(JSAMPROW)))
             : !(scratch = (JSAMPROW)gTryMallocArray(width, cinfo.output_components))) {
    fprintf(stderr, "%s: a JPEG image of %d x %d pixels is too large\n", name, width, height);
    longjmp(jerr.recovery, 1);
  }
  if (direct)
    for (int y = 0; y < height; y++) rows[y] = (JSAMPROW)(raster->pixels + (size_t)y * width);
  while (cinfo.output_scanline < cinfo.output_height) {
    int y = (int)cinfo.output_scanline;
    JSAMPROW row = scratch;
    JDIMENSION got = direct ? jpeg_read_scanlines(&cinfo, rows + y, height - y) : jpeg_read_scanlines(&cinfo, &row, 1);
    if (got == 0) ERREXIT(&cinfo, JERR_INPUT_EMPTY);
    int *pixels = raster->pixels + (size_t)y * width;
    if (direct) {
      finishRows(pixels, (size_t)got * width, cinfo.out_color_space, cinfo.saw_Adobe_marker);
    } else {
      copyRawRow(pixels, scratch, width, cinfo.output_components);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  fclose(file);
  gFreeAny(scratch);
  gFreeAny(rows);
  return raster;
}

int writeJpegFile(const rasterDef *raster, const char *name) {
  if (!raster || !raster->pixels || raster->width <= 0 || raster->height <= 0) return 0;
  int width = raster->width, height = raster->height;
  safeFileDef sf;
  FILE *file = safeFileOpen(&sf, name, "wb");
  if (!file) return 0;
  /* The encoder reads the raster's rows in place; it never writes to them. */
  JSAMPROW *rows = (JSAMPROW *)gMallocArray(height, sizeof(JSAMPROW));
  for (int y = 0; y < height; y++) rows[y] = (JSAMPROW)(raster->pixels + (size_t)y * width);
  struct jpeg_compress_struct cinfo;
  jpegErrorDef jerr;
  memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpegErrors(&jerr);
  if (setjmp(jerr.recovery)) {
    jpeg_destroy_compress(&cinfo);
    gFree(rows);
    safeFileFail(&sf);
    safeFileClose(&sf);
    return 0;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = (JDIMENSION)width;
  cinfo.image_height = (JDIMENSION)height;
  cinfo.input_components = 4;
  cinfo.in_color_space = PIXEL_COLOR_SPACE;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JDIMENSION y = cinfo.next_scanline;
    if (jpeg_write_scanlines(&cinfo, rows + y, (JDIMENSION)height - y) == 0) {
      ERREXIT(&cinfo, JERR_CANT_SUSPEND);
    }
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  gFree(rows);
  return safeFileClose(&sf);
}
