// The bitmap translators: files we write read by ImageMagick, files
// ImageMagick writes read by us, round trips, the roster's queries, the
// bitmap stream, and truncated or corrupt files refused with nothing
// written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <Bitmap.h>

#include "BitmapStream.h"
#include "TranslatorRoster.h"
#include "peakmemory.h"
#include "peer.h"
#include "sanitizers.h"
#include "pnm.h"
#include "tempdir.h"

namespace {

using testsupport::Image;

// Checks the translators from outside, through BTranslatorRoster and BTranslationUtils. toBitmap
// and toImage move pictures between the test library's pixels and bitmaps, while encode and decode
// wrap a translation to or from memory and also report how much was written. On these rest
// comparisons with ImageMagick in both directions, refusals of cut or corrupt input, hand-made
// run-length BMPs, roster queries and the ownership rules of the bitmap stream. The last tests
// measure peak memory while files load. Tests that need ImageMagick ask for it first through
// REQUIRE_TOOL.
std::unique_ptr<BBitmap> toBitmap(const Image& image, uint8 alpha = 255) {
  auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, image.width - 1, image.height - 1), B_RGBA32);
  for (int y = 0; y < image.height; y++)
    for (int x = 0; x < image.width; x++) {
      uint8* p = static_cast<uint8*>(bitmap->Bits()) + size_t(y) * bitmap->BytesPerRow() + x * 4;
      uint32_t c = image.at(x, y);
      // An Image pixel is 0xRRGGBB, so its lowest byte is blue, which comes first in the bitmap.
      p[0] = uint8(c);
      p[1] = uint8(c >> 8);
      p[2] = uint8(c >> 16);
      // Alpha changes with the column and wraps at 256: starting from 255, column 1 gets 0;
      // starting from 100, column 36 gets 136. A codec that mixes up alpha or columns therefore
      // shows.
      p[3] = uint8(alpha + x);
    }
  return bitmap;
}

// The reverse of toBitmap, without the alpha byte, so comparisons made through it say nothing
// about transparency.
Image toImage(const BBitmap* bitmap) {
  Image image;
  image.width = bitmap->PixelWidth();
  image.height = bitmap->PixelHeight();
  for (int y = 0; y < image.height; y++)
    for (int x = 0; x < image.width; x++) {
      const uint8* p =
          static_cast<const uint8*>(bitmap->Bits()) + size_t(y) * bitmap->BytesPerRow() + x * 4;
      image.pixels.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
  return image;
}

std::vector<uint8> encode(const BBitmap* bitmap, uint32 type) {
  // The stream takes over the bitmap it is given, so it gets a copy and the caller keeps its own.
  BBitmapStream stream(new BBitmap(bitmap));
  BMallocIO out;
  // With no translator info, the input is recognised as a bitmap stream by its first bytes and the
  // encoder is found by type alone.
  EXPECT_EQ(BTranslatorRoster::Default()->Translate(&stream, nullptr, nullptr, &out, type), B_OK);
  const uint8* bytes = static_cast<const uint8*>(out.Buffer());
  return std::vector<uint8>(bytes, bytes + out.BufferLength());
}

// Translates the bytes into a bitmap stream and hands the bitmap over in a unique_ptr, which stays
// empty on failure. written receives the size of the output stream even then, so callers can see
// that a refused file left nothing behind; it may be null.
status_t decode(const std::string& bytes, std::unique_ptr<BBitmap>& bitmap, size_t* written) {
  BMallocIO in;
  // WriteAt leaves the stream's position at the start, which is where Translate begins to read.
  in.WriteAt(0, bytes.data(), bytes.size());
  BBitmapStream stream;
  status_t status =
      BTranslatorRoster::Default()->Translate(&in, nullptr, nullptr, &stream, B_TRANSLATOR_BITMAP);
  off_t size = 0;
  stream.GetSize(&size);
  if (written != nullptr) *written = size_t(size);
  BBitmap* out = nullptr;
  if (status == B_OK) {
    // A refused detach must not lose the bitmap: the next call still has to deliver it.
    EXPECT_EQ(stream.DetachBitmap(nullptr), B_BAD_VALUE) << "nowhere to put it: kept";
    EXPECT_EQ(stream.DetachBitmap(&out), B_OK);
  }
  bitmap.reset(out);
  return status;
}

// Mean difference of all channels of two pictures of one size.
double meanDifference(const Image& a, const Image& b) {
  // Both pictures must have the same size, because b is indexed by a's pixel count; callers
  // compare widths and heights first. The sum is divided by three channels for each pixel.
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); i++)
    for (int shift : {0, 8, 16})
      sum += std::abs(int(a.pixels[i] >> shift & 255) - int(b.pixels[i] >> shift & 255));
  return sum / (a.pixels.size() * 3.0);
}

struct Format {
  uint32 type;
  const char* extension;
  double meanTolerance;  // mean channel difference after a round trip (JPEG is lossy)
};
const Format kFormats[] = {{B_PNG_FORMAT, "png", 0},
                           {B_JPEG_FORMAT, "jpg", 12},
                           {B_BMP_FORMAT, "bmp", 0},
                           {B_PPM_FORMAT, "ppm", 0}};

// The sides of the picture, 37 and 23, are no multiples of 8, so formats that pack or pad their
// rows have to deal with an incomplete last byte.
class Translators : public ::testing::Test {
 protected:
  std::string convert = testsupport::imageMagick();
  testsupport::TempDir dir;
  Image picture = testsupport::makeTestImage(37, 23, 5);
};

// Each file gets two judgements. ImageMagick's reading is compared with the source picture, which
// tests our encoder, and our own reading is compared with ImageMagick's, which tests our decoder.
TEST_F(Translators, FilesWeWriteAreReadByImageMagickAndByUs) {
  REQUIRE_TOOL(convert, "imagemagick");
  auto bitmap = toBitmap(picture);
  // ImageMagick reads every file in one process.
  std::vector<testsupport::MagickJob> reading;
  for (const Format& f : kFormats) {
    std::vector<uint8> bytes = encode(bitmap.get(), f.type);
    std::string file = dir.path() + "/out." + f.extension;
    ASSERT_TRUE(testsupport::writeFile(file, std::string(bytes.begin(), bytes.end())));
    // A job holds the input files, the options and the output. Here ImageMagick turns our file
    // into a PPM that the test library can read.
    reading.push_back({{file}, "", file + ".ppm"});
  }
  ASSERT_EQ(testsupport::magickConvertAll(reading), 0);
  for (const Format& f : kFormats) {
    std::string file = dir.path() + "/out." + f.extension;
    std::string ppm = file + ".ppm";
    std::string bytes = testsupport::readFile(file);
    Image judged;
    ASSERT_TRUE(testsupport::readPnm(ppm, judged));
    ASSERT_EQ(judged.width, picture.width);
    ASSERT_EQ(judged.height, picture.height);
    // The mean is used because JPEG may be far off in single pixels and still be a fair copy; the
    // lossless formats have a tolerance of 0.
    EXPECT_LE(meanDifference(judged, picture), f.meanTolerance) << f.extension;

    std::unique_ptr<BBitmap> back;
    ASSERT_EQ(decode(bytes, back, nullptr), B_OK) << f.extension;
    // Both readers start from the same file, so they must agree exactly, even for JPEG.
    EXPECT_EQ(testsupport::maxChannelDifference(toImage(back.get()), judged), 0) << f.extension;
  }
}

// Alpha runs from 100 to 136 across each row, so a lost, constant or premultiplied alpha channel
// would change the compared bytes.
TEST_F(Translators, PngKeepsAlpha) {
  auto bitmap = toBitmap(picture, 100);
  std::vector<uint8> bytes = encode(bitmap.get(), B_PNG_FORMAT);
  std::unique_ptr<BBitmap> back;
  ASSERT_EQ(decode(std::string(bytes.begin(), bytes.end()), back, nullptr), B_OK);
  // Rows are compared one by one and only over their pixels, since BytesPerRow may include padding
  // whose content means nothing.
  for (int32 y = 0; y < bitmap->PixelHeight(); y++)
    ASSERT_EQ(0, memcmp(static_cast<uint8*>(back->Bits()) + y * back->BytesPerRow(),
                        static_cast<uint8*>(bitmap->Bits()) + y * bitmap->BytesPerRow(),
                        size_t(bitmap->PixelWidth()) * 4));
}

// ImageMagick's own reading of each file is the reference, not the source picture: palettes, grey
// and black-and-white variants change the colours on purpose, and the question is whether both
// programs see the same result.
TEST_F(Translators, FilesImageMagickWritesAreReadAsItReadsThem) {
  REQUIRE_TOOL(convert, "imagemagick");
  std::string source = dir.path() + "/source.ppm";
  ASSERT_TRUE(testsupport::writePpm(source, picture));
  struct Variant {
    const char* options;
    const char* prefix;  // ImageMagick's output coder, when not the extension's
    const char* extension;
    int tolerance;
  } variants[] = {
      {"", "", "png", 0},
      {"", "png48:", "png", 0},
      {"", "png8:", "png", 0},
      {"-colorspace Gray", "", "png", 0},
      {"-alpha set -channel A -evaluate set 50% +channel", "", "png", 0},
      {"", "", "pgm", 0},
      {"-depth 16", "", "pgm", 1},  // scaled to 8 bits with another rounding
      {"", "", "pbm", 0},
      {"", "", "jpg", 2},
      {"-colorspace Gray", "", "jpg", 2},
      {"", "", "bmp", 0},
      // Palettes of 16 (4 bits a pixel), 2 (1 bit) and, run-length coded,
      // 200 and 12 colours (8 bits). Undithered: ImageMagick's dithering
      // costs seconds even for this small picture and changes nothing of
      // the files' form.
      {"+dither -colors 16 -type Palette", "bmp3:", "bmp", 0},
      {"+dither -colors 2 -type Palette", "bmp3:", "bmp", 0},
      {"+dither -colors 200 -type Palette -compress RLE", "bmp3:", "bmp", 0},
      {"+dither -colors 12 -type Palette -compress RLE", "bmp3:", "bmp", 0},
  };
  // ImageMagick writes every variant in one process, and reads them all
  // back in another.
  auto path = [&](size_t i) {
    // The index keeps the names apart, as several variants share an extension.
    return dir.path() + "/v" + std::to_string(i) + "." + variants[i].extension;
  };
  std::vector<testsupport::MagickJob> writing, reading;
  for (size_t i = 0; i < std::size(variants); i++) {
    writing.push_back({{source}, variants[i].options, variants[i].prefix + path(i)});
    // The reference is brought down to 8 bits, the depth our decoder delivers; for the 16-bit PGM
    // this is where the rounding may differ by 1.
    reading.push_back({{path(i)}, "-depth 8", path(i) + ".ppm"});
  }
  ASSERT_EQ(testsupport::magickConvertAll(writing), 0);
  ASSERT_EQ(testsupport::magickConvertAll(reading), 0);
  for (size_t i = 0; i < std::size(variants); i++) {
    const Variant& v = variants[i];
    std::string what = std::string(v.prefix) + v.extension + " " + v.options;
    std::string reference = path(i) + ".ppm";
    Image expected;
    ASSERT_TRUE(testsupport::readPnm(reference, expected));
    std::unique_ptr<BBitmap> ours;
    ASSERT_EQ(decode(testsupport::readFile(path(i)), ours, nullptr), B_OK) << what;
    int difference = testsupport::maxChannelDifference(toImage(ours.get()), expected);
    // A negative result would slip under the tolerance below, so it is ruled out first.
    EXPECT_GE(difference, 0) << what;
    EXPECT_LE(difference, v.tolerance) << what;
  }
}

// Both conditions matter: the status must report a failure, and the output stream must still be
// empty, which shows that decoding finishes before anything is written.
TEST_F(Translators, TruncatedAndCorruptFilesAreRefusedWithNothingWritten) {
  auto bitmap = toBitmap(picture);
  for (const Format& f : kFormats) {
    std::vector<uint8> bytes = encode(bitmap.get(), f.type);
    std::string whole(bytes.begin(), bytes.end());
    // The cuts fall before, inside and after the signatures: 8 bytes are a complete PNG signature
    // with nothing behind it. Losing just the last byte is the narrowest case: a PNG then lacks
    // part of its IEND chunk, and a PPM is one sample short.
    for (size_t cut : {size_t(0), size_t(1), size_t(2), size_t(8), size_t(20), size_t(60),
                       whole.size() / 2, whole.size() - 1}) {
      std::unique_ptr<BBitmap> out;
      // Starts at a value other than 0, so the check below can pass only if decode really stored
      // the size.
      size_t written = 99;
      EXPECT_NE(decode(whole.substr(0, cut), out, &written), B_OK) << f.extension << " " << cut;
      EXPECT_EQ(written, 0u) << f.extension << " " << cut;
    }
  }
  // Headers claiming huge or negative sizes.
  const std::string hostile[] = {"P6\n99999999 99999999\n255\n",
                                 "P6\n40000 40000\n255\nxx",
                                 "P5\n2 2\n0\nxxxx",
                                 "P6\n-2 2\n255\n",
                                 std::string("BM") + std::string(52, '\xff'),
                                 std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\x7f')};
  // The cases stop at different checks. The minus sign is no digit for headerNumber, a maxval of 0
  // is refused before it can divide, and the PNG's first chunk claims 0x7f7f7f7f bytes where only
  // a few follow.
  for (const std::string& h : hostile) {
    std::unique_ptr<BBitmap> out;
    size_t written = 99;
    EXPECT_NE(decode(h, out, &written), B_OK) << h.substr(0, 12);
    EXPECT_EQ(written, 0u);
  }
}

// A 4x2 run-length coded BMP with a grey ramp of 16 colours (index i is
// grey 16 * i), its codes given.
std::string rleBmp(int bits, const std::string& codes, int32 height = 2) {
  // 54 bytes are the 14-byte file header and the 40-byte information header; a string of zeros
  // leaves the fields not set below at 0.
  std::string header(54, '\0');
  auto put = [&](size_t at, uint32 v, int bytes) {
    // BMP fields are little-endian, so the lowest byte goes first.
    for (int i = 0; i < bytes; i++) header[at + i] = char(v >> (8 * i));
  };
  header[0] = 'B';
  header[1] = 'M';
  // The pixel codes start after the headers and the colour table: 16 entries of 4 bytes make 64,
  // so the offset is 118.
  put(10, 54 + 64, 4);
  put(14, 40, 4);
  put(18, 4, 4);
  // A negative height marks a picture stored top row first; -2 goes in as its two's complement,
  // 0xfffffffe.
  put(22, uint32(height), 4);
  put(26, 1, 2);
  put(28, uint32(bits), 2);
  // Compression 1 is the run-length form for 8 bits a pixel, 2 the one for 4 bits.
  put(30, bits == 8 ? 1 : 2, 4);
  put(46, 16, 4);
  std::string table;
  // An entry is blue, green, red and a zero byte. Equal colours make it grey: index 3 becomes
  // 0x30.
  for (int i = 0; i < 16; i++) table += std::string(3, char(16 * i)) + '\0';
  return header + table + codes;
}

TEST(BmpRunLengths, CodesDecodeAsTheyReadOrAreRefused) {
  using S = std::string;
  // The codes contain zero bytes, so each string is given its length; without it the text would
  // end at the first zero. Rows are stored bottom first: in the first case four pixels of index 1
  // fill the lower row, then two of index 3 and two of index 5 fill the upper one, which is listed
  // first.
  const struct {
    const char* what;
    int bits;
    S codes;
    std::vector<uint32_t> rows;  // grey levels, top row first; empty = refused
  } cases[] = {
      {"8-bit runs and line ends",
       8,
       S("\x04\x01\x00\x00\x02\x03\x02\x05\x00\x01", 10),
       {0x30, 0x30, 0x50, 0x50, 0x10, 0x10, 0x10, 0x10}},
      {"8-bit literal group padded to 16 bits",
       8,
       S("\x00\x03\x01\x02\x03\x00\x00\x01", 8),
       {0, 0, 0, 0, 0x10, 0x20, 0x30, 0}},
      {"a jump leaves the first colour",
       8,
       S("\x00\x02\x02\x01\x01\x07\x00\x01", 8),
       {0, 0, 0x70, 0, 0, 0, 0, 0}},
      {"4-bit runs alternate their two indices",
       4,
       S("\x04\x12\x00\x00\x03\xab\x00\x01", 8),
       {0xa0, 0xb0, 0xa0, 0, 0x10, 0x20, 0x10, 0x20}},
      {"4-bit literal nibbles",
       4,
       S("\x00\x03\xcd\xe0\x00\x01", 6),
       {0, 0, 0, 0, 0xc0, 0xd0, 0xe0, 0}},
      {"a run past the line is cut",
       8,
       S("\x09\x04\x00\x01", 4),
       {0, 0, 0, 0, 0x40, 0x40, 0x40, 0x40}},
      {"codes end early", 8, S("\x04\x01\x00", 3), {}},
      {"a literal group past the data", 8, S("\x00\x09\x01", 3), {}},
      {"a jump past the picture", 8, S("\x00\x02\x00\x09", 4), {}},
      {"an index past the table", 8, S("\x02\x20\x00\x01", 4), {}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<BBitmap> out;
    size_t written = 99;
    const status_t status = decode(rleBmp(c.bits, c.codes), out, &written);
    // An empty list stands for a refusal, which must also leave the output empty.
    if (c.rows.empty()) {
      EXPECT_NE(status, B_OK) << c.what;
      EXPECT_EQ(written, 0u) << c.what;
      continue;
    }
    ASSERT_EQ(status, B_OK) << c.what;
    const Image image = toImage(out.get());
    std::vector<uint32_t> expected;
    // Repeats the level in all three channels: 0x30 becomes 0x303030.
    for (uint32_t grey : c.rows) expected.push_back(grey * 0x010101u);
    EXPECT_EQ(image.pixels, expected) << c.what;
  }
  std::unique_ptr<BBitmap> out;
  // The codes alone would be a valid empty picture, so the negative height is what has to cause
  // the refusal.
  EXPECT_NE(decode(rleBmp(8, S("\x00\x01", 2), -2), out, nullptr), B_OK) << "top-down runs";
}

TEST(TranslatorRoster, ListsTranslatorsAndTheirFormats) {
  BTranslatorRoster* roster = BTranslatorRoster::Default();
  translator_id* ids = nullptr;
  int32 count = 0;
  ASSERT_EQ(roster->GetAllTranslators(&ids, &count), B_OK);
  // The array came from new[], so the array form of unique_ptr frees it, also when an assertion
  // leaves the test early.
  std::unique_ptr<translator_id[]> owned(ids);
  ASSERT_EQ(count, 4);
  std::vector<uint32> types;
  for (int32 i = 0; i < count; i++) {
    const translation_format* formats = nullptr;
    int32 formatCount = 0;
    ASSERT_EQ(roster->GetOutputFormats(ids[i], &formats, &formatCount), B_OK);
    ASSERT_EQ(formatCount, 2);
    types.push_back(formats[0].type);
    EXPECT_EQ(formats[1].type, uint32(B_TRANSLATOR_BITMAP));
  }
  // The ids come back in table order, so this pins down the order of the codecs as well as their
  // types.
  EXPECT_EQ(types, (std::vector<uint32>{B_PNG_FORMAT, B_JPEG_FORMAT, B_BMP_FORMAT, B_PPM_FORMAT}));
  const translation_format* formats;
  EXPECT_EQ(roster->GetOutputFormats(99, &formats, &count), B_NO_TRANSLATOR);

  BMallocIO text, out;
  text.WriteAt(0, "hello", 5);
  // Text that no codec recognises is reported as having no translator, not as corrupt data.
  EXPECT_EQ(roster->Translate(&text, nullptr, nullptr, &out, B_TRANSLATOR_BITMAP), B_NO_TRANSLATOR);
  translator_info info;
  EXPECT_EQ(roster->Identify(&text, nullptr, &info), B_NO_TRANSLATOR);
}

TEST(TranslatorRoster, TranslatesByIdAndIdentifies) {
  BBitmap bitmap(BRect(0, 0, 2, 1), B_RGBA32);
  memset(bitmap.Bits(), 0x80, size_t(bitmap.BitsLength()));
  BTranslatorRoster* roster = BTranslatorRoster::Default();
  BBitmapStream stream(new BBitmap(&bitmap));
  BMallocIO bmp;
  // Id 3 is the BMP translator, which may not write PNG. The refusal comes before the stream is
  // read, so the same stream serves the next call.
  EXPECT_EQ(roster->Translate(3, &stream, nullptr, &bmp, B_PNG_FORMAT), B_NO_TRANSLATOR);
  ASSERT_EQ(roster->Translate(3, &stream, nullptr, &bmp, B_BMP_FORMAT), B_OK);
  // Translate wrote at the stream's position and moved it to the end; without going back, Identify
  // would find no data.
  bmp.Seek(0, SEEK_SET);
  translator_info info;
  ASSERT_EQ(roster->Identify(&bmp, nullptr, &info), B_OK);
  EXPECT_EQ(info.translator, 3u);
  EXPECT_EQ(info.type, uint32(B_BMP_FORMAT));
  EXPECT_STREQ(info.MIME, "image/bmp");
  // A BMP given to the PNG translator is not its to read.
  BMallocIO out;
  EXPECT_EQ(roster->Translate(1, &bmp, nullptr, &out, B_TRANSLATOR_BITMAP), B_NO_TRANSLATOR);
  // One file type into another.
  BMallocIO png;
  // No translator is named, so the reader is found by sniffing and the writer by the wanted type.
  // The BMP stream needs no new seek, since the calls before did not move its position.
  ASSERT_EQ(roster->Translate(&bmp, nullptr, nullptr, &png, B_PNG_FORMAT), B_OK);
  EXPECT_EQ(memcmp(png.Buffer(), "\x89PNG", 4), 0);
}

TEST(BitmapStream, HandsOverItsBitmapOrTheOneWrittenIntoIt) {
  BBitmap* original = new BBitmap(BRect(0, 0, 3, 2), B_RGBA32);
  memset(original->Bits(), 7, size_t(original->BitsLength()));
  BBitmapStream stream(original);
  off_t size = 0;
  stream.GetSize(&size);
  // The stream is a 32-byte header followed by the rows: 4 pixels of 4 bytes in 3 rows make 48, so
  // 80 in all.
  EXPECT_EQ(size, off_t(32 + 4 * 4 * 3));
  std::vector<uint8> bytes(static_cast<size_t>(size));
  ASSERT_EQ(stream.ReadAt(0, bytes.data(), bytes.size()), ssize_t(size));
  BBitmap* detached = nullptr;
  ASSERT_EQ(stream.DetachBitmap(&detached), B_OK);
  // The first detach gives back the very object that was put in, without a copy, and the test now
  // owns it.
  EXPECT_EQ(detached, original);
  delete detached;
  // Detached once, the stream still holds the bytes: a copy is rebuilt.
  ASSERT_EQ(stream.DetachBitmap(&detached), B_OK);
  EXPECT_EQ(detached->Bounds(), BRect(0, 0, 3, 2));
  delete detached;

  BBitmapStream written;
  ASSERT_EQ(written.Write(bytes.data(), bytes.size()), ssize_t(bytes.size()));
  ASSERT_EQ(written.DetachBitmap(&detached), B_OK);
  EXPECT_EQ(detached->Bounds(), BRect(0, 0, 3, 2));
  // Byte 5 is the green of the second pixel; finding 7 there shows that the rows went in after the
  // header, at the right offset.
  EXPECT_EQ(static_cast<uint8*>(detached->Bits())[5], 7);
  delete detached;

  BBitmapStream empty;
  EXPECT_EQ(empty.DetachBitmap(&detached), B_NO_INIT);
  BBitmapStream cut;
  // One byte short of the 80 the header asks for: the stream accepts the write, but detaching
  // fails and sets the pointer to null.
  cut.Write(bytes.data(), bytes.size() - 1);
  EXPECT_EQ(cut.DetachBitmap(&detached), B_BAD_VALUE);
  EXPECT_EQ(detached, nullptr);
}

TEST_F(Translators, GetBitmapFileLoadsAnImageFile) {
  auto bitmap = toBitmap(picture);
  std::vector<uint8> bytes = encode(bitmap.get(), B_PNG_FORMAT);
  std::string file = dir.path() + "/picture.png";
  ASSERT_TRUE(testsupport::writeFile(file, std::string(bytes.begin(), bytes.end())));
  std::unique_ptr<BBitmap> loaded(BTranslationUtils::GetBitmapFile(file.c_str()));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->ColorSpace(), B_RGBA32);
  EXPECT_EQ(testsupport::maxChannelDifference(toImage(loaded.get()), picture), 0);
  // The three calls show success, a missing file and a readable file that is no image. The last is
  // named .png, yet only its content decides.
  EXPECT_EQ(BTranslationUtils::GetBitmapFile((dir.path() + "/missing.png").c_str()), nullptr);
  ASSERT_TRUE(testsupport::writeFile(dir.path() + "/text.png", "not an image"));
  EXPECT_EQ(BTranslationUtils::GetBitmapFile((dir.path() + "/text.png").c_str()), nullptr);
}

// A picture of 16 MiB in a small file: its rows are made once by the
// decoder and once by the bitmap handed out, never copied between.
TEST_F(Translators, AnImagesRowsAreNotCopiedOnTheirWayOutOfItsFile) {
  REQUIRE_TOOL(convert, "imagemagick");
  // Made by another program, so that no block of its size was ever ours.
  const std::string file = dir.path() + "/large.png";
  ASSERT_EQ(testsupport::magickConvert("xc:gray", file, "-scale 2048x2048!"), 0);
  // Returns freed heap to the system, since reusing it later would hide growth from the
  // measurement.
  malloc_trim(0);
  // Sanitizers add memory of their own, and the peak cannot be reset everywhere; in those cases
  // the picture is still checked but the limit is not.
  const bool measured = !testsupport::kSanitized && testsupport::resetPeakMemory();
  const long base = testsupport::statusKib("VmRSS");
  std::unique_ptr<BBitmap> loaded(BTranslationUtils::GetBitmapFile(file.c_str()));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Bounds(), BRect(0, 0, 2047, 2047));
  // Two blocks of its rows at once (the decoded picture, then the stream
  // beside the bitmap made of it), not three.
  if (measured) {
    // 2048 by 2048 pixels of 4 bytes are 16384 KiB. Two blocks and 8 MiB of slack allow 40960 KiB,
    // while a third block would bring the total to 49152.
    EXPECT_LT(testsupport::peakGrowthKib(base), 2 * (16 << 10) + (8 << 10)) << "KiB at the peak";
  }
}

TEST_F(Translators, AnImageFileComesIntoMemoryOnceAndNotPastTheLargestInput) {
  const std::vector<uint8> png = encode(toBitmap(picture).get(), B_PNG_FORMAT);
  // 16 bytes cover the PNG signature and the length and type of the first chunk, enough for the
  // sniffer to accept the file. The zeros after them read as empty chunks until the data ends
  // without an IEND, so it is refused.
  const std::string head(png.begin(), png.begin() + 16);
  const struct {
    const char* name;
    long long size;
  } cases[] = {
      {"a PNG start and a hole of 32 MiB", 32ll << 20},
      {"a PNG start and a hole one byte past 1 GiB", (1ll << 30) + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.path() + "/hole.png";
    ASSERT_TRUE(testsupport::writeSparse(file, head, c.size));
    const bool measured = !testsupport::kSanitized && testsupport::resetPeakMemory();
    const long base = testsupport::statusKib("VmRSS");
    EXPECT_EQ(BTranslationUtils::GetBitmapFile(file.c_str()), nullptr);
    if (measured) {
      // For 32 MiB the limit is 32768 * 3 / 2 + 16384 = 65536 KiB: one copy of the file fits below
      // it, two copies do not.
      EXPECT_LT(testsupport::peakGrowthKib(base), (long)(c.size / 1024) * 3 / 2 + (16 << 10))
          << "KiB at the peak";
    }
  }
}

}  // namespace
