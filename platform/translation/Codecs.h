// The translators' image codecs: each decodes a whole file held in memory
// into a new B_RGBA32 bitmap, and encodes a 32-bit bitmap into file bytes.
// Decoders check every size, count and offset against the data and refuse
// (B_ILLEGAL_DATA, nothing made) truncated or corrupt data and images of
// more than kLargestImagePixels pixels.
#pragma once

#include <cstddef>
#include <vector>

#include <Bitmap.h>

#include "TranslationDefs.h"

namespace translation {

const uint64 kLargestImagePixels = uint64(1) << 26;
const int32 kLargestImageSide = 32767;

struct Codec {
  translator_id id;
  uint32 type;
  const char* name;
  const char* mime;
  const char* formatName;
  // True when the bytes start like this codec's files.
  bool (*sniff)(const uint8* data, size_t size);
  status_t (*decode)(const uint8* data, size_t size, BBitmap** bitmap);
  // The bitmap is B_RGB32 or B_RGBA32 (alpha written where the format has it).
  status_t (*encode)(const BBitmap* bitmap, std::vector<uint8>& out);
};

// The translators, by id 1 ... count.
const Codec* codecs(int32* count);
const Codec* codecById(translator_id id);
const Codec* codecForType(uint32 type);

// A new B_RGBA32 bitmap of width x height, or NULL (B_ILLEGAL_DATA for
// sizes out of bounds, B_NO_MEMORY).
status_t newImage(int64 width, int64 height, BBitmap** bitmap);

bool pngSniff(const uint8* data, size_t size);
status_t pngDecode(const uint8* data, size_t size, BBitmap** bitmap);
status_t pngEncode(const BBitmap* bitmap, std::vector<uint8>& out);
bool jpegSniff(const uint8* data, size_t size);
status_t jpegDecode(const uint8* data, size_t size, BBitmap** bitmap);
status_t jpegEncode(const BBitmap* bitmap, std::vector<uint8>& out);
bool bmpSniff(const uint8* data, size_t size);
status_t bmpDecode(const uint8* data, size_t size, BBitmap** bitmap);
status_t bmpEncode(const BBitmap* bitmap, std::vector<uint8>& out);
bool ppmSniff(const uint8* data, size_t size);
status_t ppmDecode(const uint8* data, size_t size, BBitmap** bitmap);
status_t ppmEncode(const BBitmap* bitmap, std::vector<uint8>& out);

}  // namespace translation
