/* BMP image files. The reader decodes the whole file from memory, finds the
   pixel data where the file header says and refuses anything it cannot
   decode completely; the writer stores 24-bit images with the 40-byte
   information header. */
#include "bmp.h"

#include <stdint.h>
#include <string.h>

#include "safefile.h"
#include "wholefile.h"
#include "zkmem.h"

#define BMP_FILE_HEADER_SIZE 14
#define BMP_WRITE_HEADER_SIZE 54

typedef struct {
  int width, height; /* height made positive */
  int topDown;       /* rows stored from the top (a negative height) */
  int bits;
  int compression; /* 0 plain, 1 run-length coded 8-bit, 3 bit masks */
  uint32_t masks[3];
  int colors[256];
  size_t dataStart;
} bmpInfoDef;

/* Reads and checks the headers and the palette; 0 for a file that cannot be
   decoded. */
static int bmpReadInfo(const unsigned char *data, size_t size, bmpInfoDef *info) {
  memset(info, 0, sizeof *info);
  if (size < BMP_FILE_HEADER_SIZE + 12 || data[0] != 'B' || data[1] != 'M') return 0;
  uint32_t offset = getLittleUint32(data + 10);
  uint32_t headerSize = getLittleUint32(data + 14);
  int64_t width, height;
  int planes;
  uint32_t colorsUsed = 0;
  int entrySize;
  if (headerSize == 12) { /* the old 12-byte header: 16-bit sizes, 3-byte palette entries */
    width = (int)getLittleUint16(data + 18);
    height = (int)getLittleUint16(data + 20);
    planes = (int)getLittleUint16(data + 22);
    info->bits = (int)getLittleUint16(data + 24);
    entrySize = 3;
  } else if (headerSize >= 40 && headerSize <= size - BMP_FILE_HEADER_SIZE) {
    width = (int32_t)getLittleUint32(data + 18);
    height = (int32_t)getLittleUint32(data + 22);
    planes = (int)getLittleUint16(data + 26);
    info->bits = (int)getLittleUint16(data + 28);
    info->compression = (int)getLittleUint32(data + 30);
    colorsUsed = getLittleUint32(data + 46);
    entrySize = 4;
  } else {
    return 0;
  }
  if (planes != 1) return 0;
  if (info->bits != 8 && info->bits != 16 && info->bits != 24 && info->bits != 32) return 0;
  /* Depths and compressions that cannot be decoded are refused rather than
     given as a black picture of the stated size, which would pass for one
     that was read. */
  if (info->compression != 0 && !(info->compression == 1 && info->bits == 8) &&
      !(info->compression == 3 && (info->bits == 16 || info->bits == 32)))
    return 0;
  info->topDown = height < 0;
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0 || !rasterFits(width, height, 4)) return 0;
  info->width = (int)width;
  info->height = (int)height;

  size_t paletteStart = BMP_FILE_HEADER_SIZE + headerSize;
  if (info->bits == 16) {
    info->masks[0] = 0x7C00;
    info->masks[1] = 0x03E0;
    info->masks[2] = 0x001F;
  } else {
    info->masks[0] = 0xFF0000;
    info->masks[1] = 0x00FF00;
    info->masks[2] = 0x0000FF;
  }
  if (info->compression == 3) {
    /* The masks close a larger header, or follow a 40-byte one; some writers
       leave them out there, and the data offset then leaves no room. */
    int stored = 1;
    if (headerSize == 40) {
      if (offset >= paletteStart && offset < paletteStart + 12) {
        stored = 0;
      } else {
        if (size < paletteStart + 12) return 0;
        paletteStart += 12;
      }
    } else if (headerSize < 52) {
      return 0;
    }
    for (int i = 0; i < 3 && stored; i++) info->masks[i] = getLittleUint32(data + 54 + 4 * i);
  }

  size_t entries = 0;
  if (info->bits == 8 || colorsUsed != 0) entries = colorsUsed == 0 || colorsUsed > 256 ? 256 : colorsUsed;
  if (offset >= paletteStart && offset < size) {
    /* The data stands where the file header says; the palette ends there. */
    info->dataStart = offset;
    if (entries > (offset - paletteStart) / entrySize) entries = (offset - paletteStart) / entrySize;
  } else {
    info->dataStart = paletteStart + entries * entrySize;
    if (info->dataStart > size) return 0;
  }
  for (size_t i = 0; i < entries; i++) {
    const unsigned char *p = data + paletteStart + i * entrySize;
    info->colors[i] = p[2] << 16 | p[1] << 8 | p[0];
  }
  return 1;
}

/* Shift and width of a channel mask, to turn its value into 0..255. */
typedef struct {
  uint32_t mask;
  int shift;
  int bits;
} bmpChannelDef;

static void bmpChannel(uint32_t mask, bmpChannelDef *c) {
  c->mask = mask;
  c->shift = 0;
  c->bits = 0;
  if (!mask) return;
  while (!(mask >> c->shift & 1)) c->shift++;
  while (c->shift + c->bits < 32 && (mask >> (c->shift + c->bits) & 1)) c->bits++;
}

static inline int bmpChannelValue(uint32_t pixel, const bmpChannelDef *c) {
  if (!c->bits) return 0;
  uint32_t v = (pixel & c->mask) >> c->shift;
  v = c->bits >= 8 ? v >> (c->bits - 8) : v << (8 - c->bits);
  return (int)(v & 255);
}

static size_t bmpRowBytes(const bmpInfoDef *info) { return ((size_t)info->width * info->bits + 31) / 32 * 4; }

/* Uncoded rows, each padded to a multiple of 4 bytes; the caller has checked
   that the data holds them. */
static void bmpDecodePlain(const unsigned char *data, const bmpInfoDef *info, int raw, rasterDef *raster) {
  int w = info->width, h = info->height;
  size_t rowBytes = bmpRowBytes(info);
  bmpChannelDef ch[3];
  for (int i = 0; i < 3; i++) bmpChannel(info->masks[i], &ch[i]);
  int plain32 = info->compression == 0;
  for (int r = 0; r < h; r++) {
    const unsigned char *p = data + info->dataStart + rowBytes * r;
    int *row = raster->pixels + (size_t)(info->topDown ? r : h - 1 - r) * w;
    switch (info->bits) {
      case 8:
        if (raw) {
          for (int x = 0; x < w; x++) row[x] = p[x];
        } else {
          for (int x = 0; x < w; x++) row[x] = info->colors[p[x]];
        }
        break;
      case 24:
        for (int x = 0; x < w; x++, p += 3) row[x] = p[2] << 16 | p[1] << 8 | p[0];
        break;
      case 32:
        if (plain32) {
          for (int x = 0; x < w; x++, p += 4) row[x] = p[2] << 16 | p[1] << 8 | p[0];
          break;
        }
        for (int x = 0; x < w; x++, p += 4) {
          uint32_t v = getLittleUint32(p);
          row[x] = bmpChannelValue(v, &ch[0]) << 16 | bmpChannelValue(v, &ch[1]) << 8 | bmpChannelValue(v, &ch[2]);
        }
        break;
      default: /* 16 */
        for (int x = 0; x < w; x++, p += 2) {
          uint32_t v = getLittleUint16(p);
          row[x] = bmpChannelValue(v, &ch[0]) << 16 | bmpChannelValue(v, &ch[1]) << 8 | bmpChannelValue(v, &ch[2]);
        }
        break;
    }
  }
}

/* Run-length coded 8-bit data: (count, index) runs and escapes for the end of
   a line, the end of the image, a move and a literal string. Pixels the data
   never reaches keep palette entry 0. */
static int bmpDecodeRle8(const unsigned char *data, size_t size, const bmpInfoDef *info, int raw, rasterDef *raster) {
  int w = info->width, h = info->height;
  int x = 0, r = 0;
  size_t pos = info->dataStart;
  while (r < h) {
    if (size - pos < 2) return 0;
    int a = data[pos], b = data[pos + 1];
    pos += 2;
    int *row = raster->pixels + (size_t)(info->topDown ? r : h - 1 - r) * w;
    if (a) {
      int color = raw ? b : info->colors[b];
      int end = x + a < w ? x + a : w;
      for (; x < end; x++) row[x] = color;
    } else if (b == 0) {
      x = 0;
      r++;
    } else if (b == 1) {
      break;
    } else if (b == 2) {
      if (size - pos < 2) return 0;
      x = x + data[pos] < w ? x + data[pos] : w;
      r += data[pos + 1];
      pos += 2;
    } else {
      if (size - pos < (size_t)b) return 0;
      for (int i = 0; i < b && x < w; i++, x++) row[x] = raw ? data[pos + i] : info->colors[data[pos + i]];
      pos += b + (b & 1);
      if (pos > size) pos = size;
    }
  }
  return 1;
}

static rasterDef *bmpDecode(const unsigned char *data, size_t size, int raw) {
  bmpInfoDef info;
  if (!bmpReadInfo(data, size, &info)) return NULL;
  if (info.compression == 1) {
    /* A run of two bytes gives at most 255 pixels: refuse before allocating
       a size the data cannot fill. */
    if ((size_t)info.width * info.height > (size - info.dataStart) * 256 + 65536) return NULL;
    rasterDef *raster = newRaster(info.width, info.height, raw ? 0 : info.colors[0]);
    if (raster && !bmpDecodeRle8(data, size, &info, raw, raster)) {
      freeRaster(raster);
      return NULL;
    }
    return raster;
  }
  /* The last row's padding may be missing. */
  size_t needed = bmpRowBytes(&info) * (info.height - 1) + (size_t)info.width * info.bits / 8;
  if (size - info.dataStart < needed) return NULL;
  rasterDef *raster = newRaster(info.width, info.height, 0);
  if (raster) bmpDecodePlain(data, &info, raw, raster);
  return raster;
}

static rasterDef *bmpDecodeColors(const unsigned char *data, size_t size) { return bmpDecode(data, size, 0); }

static rasterDef *bmpDecodeIndices(const unsigned char *data, size_t size) { return bmpDecode(data, size, 1); }

rasterDef *readBmpFile(const char *name) { return decodeWholeFile(name, bmpDecodeColors); }

rasterDef *readRawBmpFile(const char *name) { return decodeWholeFile(name, bmpDecodeIndices); }

int writeBmpFile(const rasterDef *raster, const char *name) {
  if (!raster || !name || raster->width <= 0 || raster->height <= 0) return 0;
  int width = raster->width, height = raster->height;
  size_t rowBytes = ((size_t)width * 3 + 3) & ~(size_t)3;
  /* the file's size is a 32-bit field: larger pictures have no BMP form */
  uint64_t imageBytes = (uint64_t)rowBytes * (uint64_t)height;
  if (imageBytes > UINT32_MAX - BMP_WRITE_HEADER_SIZE) return 0;
  unsigned char header[BMP_WRITE_HEADER_SIZE];
  memset(header, 0, sizeof header);
  header[0] = 'B';
  header[1] = 'M';
  /* The file's and the pixels' sizes are filled in, not left 0: the format
     defines the first as the file's length, and strict readers check it. */
  putLittleUint32(header + 2, (uint32_t)(imageBytes + BMP_WRITE_HEADER_SIZE));
  putLittleUint32(header + 10, BMP_WRITE_HEADER_SIZE);
  putLittleUint32(header + 14, 40);
  putLittleUint32(header + 18, (uint32_t)width);
  putLittleUint32(header + 22, (uint32_t)height);
  header[26] = 1;
  header[28] = 24;
  putLittleUint32(header + 34, (uint32_t)imageBytes);

  safeFileDef sf;
  if (!safeFileOpen(&sf, name, "wb")) return 0;
  safeFileWrite(&sf, header, sizeof header);
  unsigned char *line = (unsigned char *)gMalloc((int)rowBytes);
  memset(line, 0, rowBytes);
  for (int y = height - 1; y >= 0 && !sf.failed; y--) {
    rasterRowToBgr(raster->pixels + (size_t)y * width, width, line);
    safeFileWrite(&sf, line, rowBytes);
  }
  gFree(line);
  return safeFileClose(&sf);
}
