// JPEG files: ours against netpbm's and ImageMagick's, and the refusal of
// damaged files and failed writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>

#include "child_process.h"
#include "jpeg.h"
#include "peer.h"
#include "pnm.h"
#include "raster_image.h"
#include "raster.h"
#include "tempdir.h"
#include "write_limit.h"
#include "zkmem.h"

using namespace testsupport;

namespace {

double psnr(const Image &a, const Image &b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); i++) {
    for (int shift = 0; shift <= 16; shift += 8) {
      double d = double((a.pixels[i] >> shift) & 255) - double((b.pixels[i] >> shift) & 255);
      sum += d * d;
    }
  }
  double mse = sum / (3.0 * a.pixels.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Gradients only: what a JPEG at quality 75 keeps well.
Image smoothImage(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      uint32_t r = x * 255 / (width - 1), g = y * 255 / (height - 1), b = (r + g) / 2;
      image.pixels.push_back(r << 16 | g << 8 | b);
    }
  }
  return image;
}

struct PeerCase {
  const char *name;
  std::string (*command)(const std::string &ppm, const std::string &jpeg);
};

const PeerCase kPeerFiles[] = {
    {"colour", [](const std::string &in,
                  const std::string &out) { return "pnmtojpeg " + shellQuote(in) + " > " + shellQuote(out); }},
    {"grey", [](const std::string &in,
                const std::string &out) { return "pnmtojpeg -grayscale " + shellQuote(in) + " > " + shellQuote(out); }},
    {"progressive",
     [](const std::string &in, const std::string &out) {
       return "pnmtojpeg -progressive -quality=90 " + shellQuote(in) + " > " + shellQuote(out);
     }},
    // A four-component file reads as the colour picture the peer shows,
    // not as a black raster of its size: a black raster would lose a
    // picture that can be read.
    {"cmyk",
     [](const std::string &in, const std::string &out) {
       return imageMagick() + " " + shellQuote(in) + " -colorspace CMYK " + shellQuote(out);
     }},
    {"rgb-444",
     [](const std::string &in, const std::string &out) {
       return imageMagick() + " " + shellQuote(in) + " -sampling-factor 1x1 -quality 95 " + shellQuote(out);
     }},
};

TEST(Jpeg, ReadsPeerFilesLikeThePeerDecodes) {
  REQUIRE_TOOL("pnmtojpeg", "netpbm");
  REQUIRE_TOOL("jpegtopnm", "netpbm");
  REQUIRE_TOOL(imageMagick(), "imagemagick");
  TempDir dir;
  std::string ppm = dir.file("source.ppm");
  ASSERT_TRUE(writePpm(ppm, makeTestImage(97, 61)));
  for (const PeerCase &c : kPeerFiles) {
    SCOPED_TRACE(c.name);
    std::string jpeg = dir.file(std::string(c.name) + ".jpg");
    ASSERT_EQ(run(c.command(ppm, jpeg)), 0);
    Image reference = peerDecode("jpegtopnm " + q(jpeg), dir.file("peer.ppm"));
    rasterDef *raster = readJpegFile(jpeg.c_str());
    ASSERT_NE(raster, nullptr);
    EXPECT_LE(maxChannelDifference(toImage(raster), reference), 2);
    if (std::string(c.name) == "grey") {
      for (int i = 0; i < raster->width * raster->height; i++) {
        int p = raster->pixels[i];
        ASSERT_TRUE(((p >> 16) & 255) == (p & 255) && ((p >> 8) & 255) == (p & 255)) << i;
      }
    }
    for (int i = 0; i < raster->width * raster->height; i++) {
      ASSERT_EQ(raster->pixels[i] & 0xFF000000, 0) << "top byte of pixel " << i;
    }
    freeRaster(raster);
  }
}

// Our files are read by the peer close to the source, and match what the
// library's own encoder makes with its defaults (quality 75).
TEST(Jpeg, WrittenFilesReadByPeers) {
  REQUIRE_TOOL("jpegtopnm", "netpbm");
  REQUIRE_TOOL("cjpeg", "libjpeg-turbo-progs");
  TempDir dir;
  Image source = smoothImage(203, 117);
  std::string ppm = dir.file("source.ppm");
  ASSERT_TRUE(writePpm(ppm, source));
  rasterDef *raster = fromImage(source);
  std::string ours = dir.file("ours.jpg");
  ASSERT_EQ(writeJpegFile(raster, ours.c_str()), 1);

  Image decoded = peerDecode("jpegtopnm " + q(ours), dir.file("peer.ppm"));
  ASSERT_EQ(decoded.width, 203);
  ASSERT_EQ(decoded.height, 117);
  EXPECT_GE(psnr(decoded, source), 30.0);

  std::string theirs = dir.file("theirs.jpg");
  ASSERT_EQ(run("cjpeg -quality 75 -outfile " + shellQuote(theirs) + " " + shellQuote(ppm)), 0);
  EXPECT_TRUE(readFile(ours) == readFile(theirs)) << "differs from cjpeg's defaults";

  rasterDef *back = readJpegFile(ours.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_LE(maxChannelDifference(toImage(back), decoded), 0);
  freeRaster(back);
  freeRaster(raster);
}

// A flat four-component file written by the library itself, with or
// without the Adobe marker that says its values are stored inverted.
void writeFlatCmyk(const std::string &path, const unsigned char cmyk[4], bool adobe) {
  FILE *file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = cinfo.image_height = 16;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  cinfo.write_Adobe_marker = adobe;
  jpeg_start_compress(&cinfo, TRUE);
  unsigned char row[16 * 4];
  for (int x = 0; x < 16; x++) memcpy(row + 4 * x, cmyk, 4);
  JSAMPROW rows[1] = {row};
  while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, rows, 1);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  fclose(file);
}

// Each channel is (ink x black) / 255 of the non-ink amounts, rounded:
// taken as stored under the Adobe marker, inverted without it. A flat
// picture at quality 100 keeps its values exactly.
TEST(Jpeg, FourComponentFilesReadAsTheirColours) {
  TempDir dir;
  struct {
    unsigned char cmyk[4];
    bool adobe;
    int pixel;
  } cases[] = {
      {{255, 255, 255, 255}, true, 0xFFFFFF},
      {{255, 0, 128, 255}, true, 0xFF0080},
      {{255, 255, 255, 128}, true, 0x808080},
      {{200, 100, 50, 0}, true, 0x000000},
      {{0, 0, 0, 0}, false, 0xFFFFFF},
      {{0, 255, 127, 0}, false, 0xFF0080},
      {{0, 0, 0, 127}, false, 0x808080},
      {{55, 155, 205, 255}, false, 0x000000},
      // Rounded to nearest: 128 / 255 is 1, 127 / 255 is 0, 638 / 255 is 3.
      {{22, 22, 22, 29}, true, 0x030303},
      {{1, 1, 1, 128}, true, 0x010101},
      {{1, 1, 1, 127}, true, 0x000000},
      {{254, 254, 254, 127}, false, 0x010101},
      {{254, 254, 254, 128}, false, 0x000000},
  };
  for (auto &c : cases) {
    std::string path = dir.file("cmyk.jpg");
    writeFlatCmyk(path, c.cmyk, c.adobe);
    rasterDef *r = readJpegFile(path.c_str());
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->width * r->height, 256);
    for (int i = 0; i < 256; i++)
      for (int shift : {16, 8, 0})
        ASSERT_EQ((r->pixels[i] >> shift) & 255, (c.pixel >> shift) & 255)
            << std::hex << c.pixel << " adobe " << c.adobe << " pixel " << std::dec << i;
    for (int i = 0; i < 256; i++) ASSERT_EQ(r->pixels[i] & 0xFF000000, 0);
    freeRaster(r);
  }
}

TEST(Jpeg, PixelsWithoutColourAreWrittenWhite) {
  TempDir dir;
  rasterDef *raster = newRaster(16, 16, -1);
  std::string path = dir.file("white.jpg");
  ASSERT_EQ(writeJpegFile(raster, path.c_str()), 1);
  rasterDef *back = readJpegFile(path.c_str());
  ASSERT_NE(back, nullptr);
  for (int i = 0; i < 256; i++) ASSERT_EQ(back->pixels[i], 0xFFFFFF);
  freeRaster(back);
  freeRaster(raster);
}

TEST(Jpeg, DamagedFilesAreRefused) {
  TempDir dir;
  std::string good = dir.file("good.jpg");
  rasterDef *raster = fromImage(makeTestImage(64, 48, 3));
  ASSERT_EQ(writeJpegFile(raster, good.c_str()), 1);
  freeRaster(raster);
  std::string bytes = readFile(good);
  ASSERT_GT(bytes.size(), 1000u);

  // A file that holds only tables (no image).
  const char tablesOnly[] = "\xFF\xD8\xFF\xD9";
  struct Case {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"text", "This is a text file, not a picture.\n"}, {"empty", ""},
      {"tables only", std::string(tablesOnly, 4)},       {"header only", bytes.substr(0, 400)},
      {"half", bytes.substr(0, bytes.size() / 2)},       {"no end marker", bytes.substr(0, bytes.size() - 40)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file("bad.jpg");
    ASSERT_TRUE(writeFile(path, c.bytes));
    EXPECT_EQ(readJpegFile(path.c_str()), nullptr);
  }
  EXPECT_EQ(readJpegFile(dir.file("missing.jpg").c_str()), nullptr);

  // Bytes overwritten here and there: never a crash, and a picture of the
  // right size whenever one comes back.
  for (size_t at = 2; at < bytes.size(); at += 37) {
    std::string damaged = bytes;
    damaged[at] = char(damaged[at] ^ 0x5A);
    std::string path = dir.file("damaged.jpg");
    ASSERT_TRUE(writeFile(path, damaged));
    rasterDef *r = readJpegFile(path.c_str());
    if (r) {
      EXPECT_EQ(r->width * r->height, 64 * 48) << at;
      freeRaster(r);
    }
  }
}

// The tracked allocator's peak in a child that reads path with the
// developer report on; -1 when the child fails or the reader returns a picture.
long long peakBytesOfRefusedRead(const TempDir &dir, const std::string &path) {
  int status = runInChild([&] {
    if (chdir(dir.path().c_str()) != 0) _exit(90);
    setenv("ZKDEV", "TRUE", 1);
    gMemInit();
    if (readJpegFile(path.c_str())) _exit(91);
  });
  if (status != 0) return -1;
  long long peak = -1;
  const std::string report = readFile(dir.file("mem.dbg"));
  const size_t at = report.find("max allocated : ");
  if (at != std::string::npos) peak = std::atoll(report.c_str() + at + 16);
  return peak;
}

TEST(Jpeg, ClaimedSizeBeyondWhatTheFileHoldsIsRefusedBeforeAllocating) {
  REQUIRE_TOOL("cjpeg", "libjpeg-turbo-progs");
  TempDir dir;
  std::string colour = dir.file("small.jpg");
  rasterDef *raster = fromImage(makeTestImage(16, 16, 3));
  ASSERT_EQ(writeJpegFile(raster, colour.c_str()), 1);
  freeRaster(raster);
  ASSERT_TRUE(writePpm(dir.file("small.ppm"), makeTestImage(16, 16, 3)));
  std::string grey = dir.file("grey.jpg");
  ASSERT_EQ(run("cjpeg -grayscale -outfile " + shellQuote(grey) + " " + shellQuote(dir.file("small.ppm"))), 0);
  // The whole small file, its frame claiming 8000 x 8000 pixels: a 256 MB
  // raster for fewer than a thousand bytes, counted over every component.
  for (const std::string &small : {colour, grey}) {
    SCOPED_TRACE(small);
    std::string claim = readFile(small);
    const size_t frame = claim.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    for (int i : {5, 7}) {
      claim[frame + i] = char(8000 >> 8);
      claim[frame + i + 1] = char(8000 & 255);
    }
    std::string path = dir.file("claim.jpg");
    ASSERT_TRUE(writeFile(path, claim));
    long long peak = peakBytesOfRefusedRead(dir, path);
    EXPECT_GE(peak, 0);
    EXPECT_LT(peak, 1 << 20);
  }

  // Flat pictures, the cheapest to code, still read: a baseline file of ours
  // and a progressive one of cjpeg (about two bits a block).
  rasterDef *flat = newRaster(1024, 1024, 0x808080);
  std::string ours = dir.file("flat.jpg");
  ASSERT_EQ(writeJpegFile(flat, ours.c_str()), 1);
  freeRaster(flat);
  rasterDef *back = readJpegFile(ours.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->width, 1024);
  freeRaster(back);

  Image flatGrey;
  flatGrey.width = flatGrey.height = 1024;
  flatGrey.pixels.assign(1024 * 1024, 0x808080);
  ASSERT_TRUE(writePpm(dir.file("flat.ppm"), flatGrey));
  std::string theirs = dir.file("progressive.jpg");
  ASSERT_EQ(
      run("cjpeg -grayscale -progressive -outfile " + shellQuote(theirs) + " " + shellQuote(dir.file("flat.ppm"))), 0);
  EXPECT_LT(readFile(theirs).size(), 1024u * 1024 / 64 / 2);  // under a byte for 2 blocks
  back = readJpegFile(theirs.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->pixels[1024 * 1024 - 1], 0x808080);
  freeRaster(back);
}

// A write that fails, through a library error or a short write, gives 0
// and leaves the file that was there whole, with no temporary left over.
TEST(Jpeg, FailedWritesKeepTheOldFile) {
  TempDir dir;
  std::string path = dir.file("old.jpg");
  ASSERT_TRUE(writeFile(path, "old contents"));
  rasterDef *big = fromImage(makeTestImage(400, 300, 5));
  {
    WriteLimit limit(3000);
    EXPECT_EQ(writeJpegFile(big, path.c_str()), 0);
  }
  rasterDef *tooWide = newRaster(70000, 1, 0);  // beyond the format's 65500 pixels
  EXPECT_EQ(writeJpegFile(tooWide, path.c_str()), 0);
  rasterDef *empty = newRaster(0, 0, 0);
  EXPECT_EQ(writeJpegFile(empty, path.c_str()), 0);
  EXPECT_EQ(writeJpegFile(nullptr, path.c_str()), 0);
  EXPECT_EQ(readFile(path), "old contents");
  EXPECT_EQ(runOutput("ls -A " + shellQuote(dir.path())), "old.jpg\n");
  EXPECT_EQ(writeJpegFile(big, dir.file("no/such/folder.jpg").c_str()), 0);
  freeRaster(empty);
  freeRaster(tooWide);
  freeRaster(big);
}

}  // namespace
