// The translator table, the roster's queries and translations, and bitmap
// loading from files.
#include "TranslatorRoster.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <File.h>

#include "BitmapStream.h"
#include "Codecs.h"

namespace translation {

namespace {

// Translates images by way of a bitmap: the input is read whole into memory, decoded by a codec
// from this table or by streamToBitmap, and then written as a bitmap stream or encoded by a codec.
// The roster's public methods check their arguments and pick a codec, and translate does the work
// for both Translate overloads. Table order matters, since sniffed returns the first row that
// accepts the data and GetOutputFormats uses a row's index to find its formats. The ids are what
// callers pass back in.
const Codec kCodecs[] = {
    {1, B_PNG_FORMAT, "PNG images", "image/png", "PNG image", pngSniff, pngDecode, pngEncode},
    {2, B_JPEG_FORMAT, "JPEG images", "image/jpeg", "JPEG image", jpegSniff, jpegDecode,
     jpegEncode},
    {3, B_BMP_FORMAT, "BMP images", "image/bmp", "BMP image", bmpSniff, bmpDecode, bmpEncode},
    {4, B_PPM_FORMAT, "PPM images", "image/x-portable-pixmap", "PPM image", ppmSniff, ppmDecode,
     ppmEncode},
};
const int32 kCodecCount = int32(sizeof(kCodecs) / sizeof(kCodecs[0]));

// Each translator's formats: its own type, then the bitmap stream.
translation_format gFormats[kCodecCount][2];

// The constructor of the one static object fills gFormats during start-up; after that the table is
// only read, which lets GetOutputFormats hand out pointers into it without a lock.
struct FormatsFiller {
  FormatsFiller() {
    for (int32 i = 0; i < kCodecCount; i++) {
      translation_format& own = gFormats[i][0];
      own = translation_format{};
      own.type = kCodecs[i].type;
      own.group = B_TRANSLATOR_BITMAP;
      own.quality = 0.8f;
      own.capability = 0.8f;
      snprintf(own.MIME, sizeof(own.MIME), "%s", kCodecs[i].mime);
      snprintf(own.name, sizeof(own.name), "%s", kCodecs[i].formatName);
      translation_format& bits = gFormats[i][1];
      bits = translation_format{};
      bits.type = B_TRANSLATOR_BITMAP;
      bits.group = B_TRANSLATOR_BITMAP;
      bits.quality = 0.4f;
      bits.capability = 0.6f;
      snprintf(bits.MIME, sizeof(bits.MIME), "image/x-bitmap-stream");
      snprintf(bits.name, sizeof(bits.name), "Bitmap stream");
    }
  }
} gFormatsFiller;

// Inputs larger than this are not images any translator here reads.
const off_t kLargestInput = off_t(1) << 30;

// A file read in place as a stream: its bytes come into memory once, as
// the translation reads them.
class FileStream : public BPositionIO {
 public:
  // The file is borrowed, not owned, and has to outlive the stream.
  explicit FileStream(BFile* file) : fFile(file) {}
  ssize_t ReadAt(off_t position, void* buffer, size_t size) override {
    return fFile->ReadAt(position, buffer, size);
  }
  ssize_t WriteAt(off_t, const void*, size_t) override { return B_NOT_ALLOWED; }
  off_t Seek(off_t position, uint32 seekMode) override { return fFile->Seek(position, seekMode); }
  off_t Position() const override { return fFile->Position(); }
  status_t SetSize(off_t) override { return B_NOT_ALLOWED; }
  status_t GetSize(off_t* size) const override { return fFile->GetSize(size); }

 private:
  BFile* fFile;
};

// Loads what lies between the stream's position and its end. It reads with ReadAt at an explicit
// position, so Identify and Translate can follow each other on one stream without a seek between
// them.
status_t readRest(BPositionIO* in, std::vector<uint8>& data) {
  if (in == nullptr) return B_BAD_VALUE;
  off_t size = 0;
  status_t status = in->GetSize(&size);
  if (status != B_OK) return status;
  off_t position = in->Position();
  // A position past the end would make size - position negative and turn into a huge size_t below.
  if (position < 0 || position > size) return B_BAD_VALUE;
  // The limit is tested before the vector is sized, so an oversized input costs no memory.
  if (size - position > kLargestInput) return B_NO_MEMORY;
  try {
    data.resize(size_t(size - position));
  } catch (const std::bad_alloc&) {
    return B_NO_MEMORY;
  }
  ssize_t read = in->ReadAt(position, data.data(), data.size());
  if (read < 0) return status_t(read);
  // A short read shrinks the vector, so the codecs do not take the unread zero bytes for file
  // data.
  data.resize(size_t(read));
  return B_OK;
}

status_t writeAll(BPositionIO* out, const void* data, size_t size) {
  if (out == nullptr) return B_BAD_VALUE;
  ssize_t written = out->Write(data, size);
  if (written < 0) return status_t(written);
  // A partial write counts as a failure even though the stream reported no error.
  return size_t(written) == size ? B_OK : B_IO_ERROR;
}

// Tests only the four leading bytes, the characters of B_TRANSLATOR_BITMAP in order; whether the
// rest holds together is left to streamToBitmap.
bool isBitmapStream(const std::vector<uint8>& data) {
  return data.size() >= 4 && data[0] == 'b' && data[1] == 'i' && data[2] == 't' && data[3] == 's';
}

// The hint is a preference, not a demand: its codec is asked first, and if it declines, the table
// is tried in order. A hint of 0 matches no row.
const Codec* sniffed(const std::vector<uint8>& data, uint32 hintType) {
  const Codec* hinted = codecForType(hintType);
  if (hinted != nullptr && hinted->sniff(data.data(), data.size())) return hinted;
  for (const Codec& codec : kCodecs)
    if (codec.sniff(data.data(), data.size())) return &codec;
  return nullptr;
}

// Writes the bitmap as wantType: a stream, or a file by the given codec
// (or the one writing wantType).
status_t emit(const BBitmap* bitmap, const Codec* writer, uint32 wantType, BPositionIO* out) {
  std::vector<uint8> bytes;
  if (wantType == B_TRANSLATOR_BITMAP) {
    // The rows go from the bitmap to the output: no copy of them is made
    // on the way.
    bitmapStreamHeader(bitmap, bytes);
    const status_t status = writeAll(out, bytes.data(), bytes.size());
    if (status != B_OK) return status;
    return writeAll(out, bitmap->Bits(), size_t(bitmap->BitsLength()));
  }
  // The writer passed in is the codec chosen for the input, so it may be of another type: with PNG
  // chosen and BMP wanted, the BMP codec is looked up here.
  if (writer == nullptr || writer->type != wantType) writer = codecForType(wantType);
  if (writer == nullptr) return B_NO_TRANSLATOR;
  // The file is encoded completely in memory first, so a failing encoder leaves the output
  // untouched.
  status_t status = writer->encode(bitmap, bytes);
  if (status != B_OK) return status;
  return writeAll(out, bytes.data(), bytes.size());
}

status_t translate(const Codec* chosen, BPositionIO* in, BPositionIO* out, uint32 wantType,
                   uint32 hintType) {
  std::vector<uint8> data;
  status_t status = readRest(in, data);
  if (status != B_OK) return status;
  BBitmap* bitmap = nullptr;
  if (isBitmapStream(data)) {
    bitmap = streamToBitmap(data.data(), data.size());
    if (bitmap == nullptr) return B_ILLEGAL_DATA;
  } else {
    const Codec* reader = chosen != nullptr ? chosen : sniffed(data, hintType);
    // A chosen codec must still recognise the data. A BMP handed to the PNG codec ends here with
    // B_NO_TRANSLATOR; no other codec is tried.
    if (reader == nullptr || !reader->sniff(data.data(), data.size())) return B_NO_TRANSLATOR;
    status = reader->decode(data.data(), data.size(), &bitmap);
    if (status != B_OK) return status;
  }
  status = emit(bitmap, chosen, wantType, out);
  // The bitmap belongs to this function and is freed whether or not the writing succeeded.
  delete bitmap;
  return status;
}

}  // namespace

const Codec* codecs(int32* count) {
  if (count != nullptr) *count = kCodecCount;
  return kCodecs;
}

const Codec* codecById(translator_id id) {
  for (const Codec& codec : kCodecs)
    if (codec.id == id) return &codec;
  return nullptr;
}

// No row has the type B_TRANSLATOR_BITMAP, so asking for the stream type gives null, as does 0.
const Codec* codecForType(uint32 type) {
  for (const Codec& codec : kCodecs)
    if (codec.type == type) return &codec;
  return nullptr;
}

status_t newImage(int64 width, int64 height, BBitmap** bitmap) {
  *bitmap = nullptr;
  // PNG and PPM decoding both pass their header's size through here, so these limits apply before
  // any pixel memory is allocated.
  if (width <= 0 || height <= 0 || width > kLargestImageSide || height > kLargestImageSide ||
      uint64(width) * uint64(height) > kLargestImagePixels)
    return B_ILLEGAL_DATA;
  // BRect's edges are inclusive: a width of 37 needs a right edge of 36.
  BBitmap* image =
      new (std::nothrow) BBitmap(BRect(0, 0, float(width - 1), float(height - 1)), B_RGBA32);
  // An object can exist without usable pixel memory, so IsValid is asked too; deleting null does
  // nothing.
  if (image == nullptr || !image->IsValid()) {
    delete image;
    return B_NO_MEMORY;
  }
  *bitmap = image;
  return B_OK;
}

}  // namespace translation

using namespace translation;

BTranslatorRoster* BTranslatorRoster::Default() {
  static BTranslatorRoster roster;
  return &roster;
}

status_t BTranslatorRoster::GetAllTranslators(translator_id** ids, int32* count) {
  if (ids == nullptr || count == nullptr) return B_BAD_VALUE;
  *ids = new translator_id[kCodecCount];
  for (int32 i = 0; i < kCodecCount; i++) (*ids)[i] = kCodecs[i].id;
  *count = kCodecCount;
  return B_OK;
}

// The codec's offset in kCodecs is also its row in gFormats: id 3 sits at index 2. The caller gets
// a pointer into that static table and must not free it.
status_t BTranslatorRoster::GetOutputFormats(translator_id id, const translation_format** formats,
                                             int32* count) {
  const Codec* codec = codecById(id);
  if (codec == nullptr) return B_NO_TRANSLATOR;
  if (formats == nullptr || count == nullptr) return B_BAD_VALUE;
  *formats = gFormats[codec - codecs(nullptr)];
  *count = 2;
  return B_OK;
}

status_t BTranslatorRoster::Identify(BPositionIO* in, BMessage*, translator_info* info,
                                     uint32 hintType, const char*, uint32 wantType) {
  if (info == nullptr) return B_BAD_VALUE;
  std::vector<uint8> data;
  status_t status = readRest(in, data);
  if (status != B_OK) return status;
  const Codec* codec;
  uint32 type;
  if (isBitmapStream(data)) {
    // A bitmap stream can be read for any codec, so wantType decides which translator is named.
    // With the default wantType of 0 none matches, and the result is B_NO_TRANSLATOR.
    codec = codecForType(wantType);
    type = B_TRANSLATOR_BITMAP;
  } else {
    codec = sniffed(data, hintType);
    type = codec != nullptr ? codec->type : 0;
  }
  if (codec == nullptr) return B_NO_TRANSLATOR;
  *info = translator_info{};
  info->type = type;
  info->translator = codec->id;
  info->group = B_TRANSLATOR_BITMAP;
  info->quality = 0.8f;
  info->capability = 0.8f;
  snprintf(info->name, sizeof(info->name), "%s", codec->formatName);
  snprintf(info->MIME, sizeof(info->MIME), "%s",
           type == B_TRANSLATOR_BITMAP ? "image/x-bitmap-stream" : codec->mime);
  return B_OK;
}

status_t BTranslatorRoster::Translate(BPositionIO* in, const translator_info* info, BMessage*,
                                      BPositionIO* out, uint32 wantType, uint32 hintType,
                                      const char*) {
  const Codec* chosen = info != nullptr ? codecById(info->translator) : nullptr;
  // An unknown id is refused instead of falling back to sniffing, which is kept for a null info.
  if (info != nullptr && chosen == nullptr) return B_NO_TRANSLATOR;
  return translate(chosen, in, out, wantType, hintType);
}

status_t BTranslatorRoster::Translate(translator_id id, BPositionIO* in, BMessage*,
                                      BPositionIO* out, uint32 wantType) {
  const Codec* chosen = codecById(id);
  if (chosen == nullptr) return B_NO_TRANSLATOR;
  // By id, the codec may write its own type or the bitmap stream and nothing else. The overload
  // taking info has no such limit and can go from one file type to another.
  if (wantType != B_TRANSLATOR_BITMAP && wantType != chosen->type) return B_NO_TRANSLATOR;
  return translate(chosen, in, out, wantType, 0);
}

BBitmap* BTranslationUtils::GetBitmap(BPositionIO* stream) {
  BBitmapStream bitmapStream;
  if (BTranslatorRoster::Default()->Translate(stream, nullptr, nullptr, &bitmapStream,
                                              B_TRANSLATOR_BITMAP) != B_OK)
    return nullptr;
  BBitmap* bitmap = nullptr;
  // Detaching passes the bitmap to the caller, who has to delete it; the stream itself ends with
  // this function.
  if (bitmapStream.DetachBitmap(&bitmap) != B_OK) return nullptr;
  return bitmap;
}

BBitmap* BTranslationUtils::GetBitmapFile(const char* path) {
  BFile file(path, B_READ_ONLY);
  if (file.InitCheck() != B_OK) return nullptr;
  FileStream stream(&file);
  return GetBitmap(&stream);
}
