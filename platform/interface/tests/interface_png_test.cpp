// PNG output, judged by ImageMagick's reading of the file.
#include <gtest/gtest.h>

#include <Bitmap.h>
#include <PngWriter.h>

#include <peer.h>
#include <pnm.h>
#include <tempdir.h>

using testsupport::Image;

namespace {

// Converts the PNG to a PPM at the second path through a shell command, hence the quoting, and
// reads that file back. The checks are EXPECT, not ASSERT, so a failed conversion is reported but
// the caller still gets whatever the image holds.
Image decode(const std::string& png, const std::string& ppm) {
  Image image;
  const std::string command = testsupport::shellQuote(testsupport::imageMagick()) + " " +
                              testsupport::shellQuote(png) + " ppm:" + testsupport::shellQuote(ppm);
  EXPECT_EQ(testsupport::run(command), 0);
  EXPECT_TRUE(testsupport::readPnm(ppm, image));
  return image;
}

}  // namespace

TEST(Png, WrittenPixelsReadBackExactly) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  testsupport::TempDir dir;
  const Image picture = testsupport::makeTestImage(37, 21);
  // BRect edges are inclusive, so 0 to 36 gives the 37 columns of the picture.
  BBitmap bitmap(BRect(0, 0, 36, 20), B_RGB32);
  // Rows are found through BytesPerRow, which may exceed the pixels' own size. The top byte is set
  // to 0x80, and the exact comparison below demands that it leaves the colours untouched.
  for (int y = 0; y < 21; y++)
    for (int x = 0; x < 37; x++)
      ((uint32*)((uint8*)bitmap.Bits() + y * bitmap.BytesPerRow()))[x] =
          0x80000000u | picture.at(x, y);
  ASSERT_EQ(interface_kit::WritePng(dir.file("a.png").c_str(), &bitmap), B_OK);
  EXPECT_EQ(
      testsupport::maxChannelDifference(decode(dir.file("a.png"), dir.file("a.ppm")), picture), 0);

  // An indexed bitmap is written in the colours of the system map.
  BBitmap indexed(BRect(0, 0, 4, 1), B_CMAP8);
  const uint8 indices[10] = {0, 63, 255, 1, 100, 7, 8, 9, 200, 254};
  // Copied row by row because a row of five one-byte pixels may be padded.
  for (int y = 0; y < 2; y++)
    memcpy((uint8*)indexed.Bits() + y * indexed.BytesPerRow(), indices + 5 * y, 5);
  ASSERT_EQ(interface_kit::WritePng(dir.file("b.png").c_str(), &indexed), B_OK);
  const Image read = decode(dir.file("b.png"), dir.file("b.ppm"));
  ASSERT_EQ(read.width, 5);
  // The index runs across both rows: i = 7 is column 2 of row 1, where index 8 was stored.
  for (int i = 0; i < 10; i++) {
    const rgb_color c = system_colors()->color_list[indices[i]];
    EXPECT_EQ(read.at(i % 5, i / 5), (uint32_t)(c.red << 16 | c.green << 8 | c.blue)) << i;
  }
}

TEST(Png, FailuresLeaveNothing) {
  testsupport::TempDir dir;
  BBitmap bitmap(BRect(0, 0, 3, 3), B_RGB32);
  // Nothing creates the directory "missing" inside the temporary one, so the file cannot be
  // opened.
  const std::string path = dir.file("missing/x.png");
  EXPECT_EQ(interface_kit::WritePng(path.c_str(), &bitmap), B_IO_ERROR);
  EXPECT_TRUE(testsupport::readFile(path).empty());
  BBitmap bad(BRect(0, 0, 3, 3), B_GRAY1);
  EXPECT_EQ(interface_kit::WritePng(dir.file("y.png").c_str(), &bad), B_BAD_VALUE);
  EXPECT_EQ(interface_kit::WritePng(nullptr, &bitmap), B_BAD_VALUE);
}
