// The off-screen image's byte loops, and a picture of every cut frame drawn
// with them, judged by ImageMagick.
#include "FatalRecorder.h"
#include "PelkBitmap.h"
#include "Sprites.h"

#include <PngWriter.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <peer.h>
#include <tempdir.h>

namespace {

// The small layout's image.
std::unique_ptr<PelkBitmap> image(int width = 640, int height = 480) {
  // A BRect includes its right and bottom edges, so 640 pixels run from 0 to 639.
  return std::make_unique<PelkBitmap>(BRect(0, 0, width - 1, height - 1), B_CMAP8, false, false);
}

uint8 at(const BBitmap& b, int x, int y) {
  // Rows are BytesPerRow apart, which may be more than the width.
  return ((const uint8*)b.Bits())[y * b.BytesPerRow() + x];
}

// Looks at pixels only, so padding at the ends of rows never enters the count.
int countValue(const BBitmap& b, uint8 value) {
  int n = 0;
  for (int y = 0; y < b.PixelHeight(); y++)
    for (int x = 0; x < b.PixelWidth(); x++) n += at(b, x, y) == value;
  return n;
}

void fill(BBitmap& b, uint8 value) { memset(b.Bits(), value, (size_t)b.BitsLength()); }

// A 4 x 2 sprite: a transparent hole in the middle of each row.
std::unique_ptr<BBitmap> sprite() {
  // Five of the eight bytes are opaque, and they all differ, so a swapped row or column shows. The
  // rows are copied one by one because the bitmap's may be longer than 4 bytes.
  auto s = std::make_unique<BBitmap>(BRect(0, 0, 3, 1), B_CMAP8);
  const uint8 rows[2][4] = {{1, 255, 255, 2}, {3, 255, 4, 5}};
  for (int y = 0; y < 2; y++) memcpy((uint8*)s->Bits() + y * s->BytesPerRow(), rows[y], 4);
  return s;
}

TEST(MazeBlitter, TheBackgroundWorldIsMadeWholeOrReportedByTheWindow) {
  const struct {
    int32 width, height;
    const char* fatal;  // null: made, width x height bytes at least
  } cases[] = {
      {640, 480, nullptr},
      {800, 600, nullptr},
      // More than any bitmap may hold: never allocated.
      {50000, 50000, "PelkWindow $ Cannot allocate background world."},
      {0, 480, "PelkWindow $ Invalid background world."},
      {640, -3, "PelkWindow $ Invalid background world."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // A fresh recorder for each case clears the texts, so Last() cannot return the previous case's
    // error.
    FatalRecorder fatal;
    std::unique_ptr<PelkBitmap> world = CreateBackgroundWorld("PelkWindow", c.width, c.height);
    EXPECT_EQ(fatal.Last(), c.fatal ? c.fatal : "");
    ASSERT_EQ(world == nullptr, c.fatal != nullptr);
    if (world == nullptr) continue;
    EXPECT_EQ(world->ColorSpace(), B_CMAP8);
    EXPECT_EQ(world->PixelWidth(), c.width);
    EXPECT_EQ(world->PixelHeight(), c.height);
  }
}

TEST(MazeBlitter, ZappingThePlayAreaClearsExactlyItsCells) {
  auto world = image();
  fill(*world, 9);
  BRect play(40, 30, 600, 450);
  world->BlitterZap(40, 30, (int16)(play.right - play.left), (int16)(play.bottom - play.top));
  // The area is 600 - 40 = 560 by 450 - 30 = 420 pixels, which is 20 by 15 cells of 28. The checks
  // around it pin the edges: column 599 and row 449 are cleared, column 600 and row 450 are not.
  EXPECT_EQ(countValue(*world, 0), 20 * 28 * 15 * 28);
  EXPECT_EQ(at(*world, 39, 30), 9);
  EXPECT_EQ(at(*world, 40, 29), 9);
  EXPECT_EQ(at(*world, 599, 449), 0);
  EXPECT_EQ(at(*world, 600, 449), 9);
  EXPECT_EQ(at(*world, 599, 450), 9);
  world->BlitterZap(630, 470, 28);  // a square running off the corner
  // Of the square at (630, 470) only 640 - 630 = 10 columns and 480 - 470 = 10 rows lie inside.
  EXPECT_EQ(countValue(*world, 0), 20 * 28 * 15 * 28 + 10 * 10);
}

TEST(MazeBlitter, SpritesSkipTransparentBytesAndBitmapsCopyThemAll) {
  auto world = image();
  fill(*world, 9);
  auto s = sprite();
  ((uint8*)s->Bits())[s->BytesPerRow()] = 0;  // index 0 is drawn like any other
  BRect size(0, 0, 3, 1);
  world->BlitterSprite(s.get(), size, BRect(10, 20, 13, 21));
  world->BlitterBitmap(s.get(), size, BRect(10, 30, 13, 31));
  // The 9s are the background showing where the sprite holds 255; the plain copy below writes
  // those bytes too.
  const uint8 wantSprite[2][4] = {{1, 9, 9, 2}, {0, 9, 4, 5}};
  const uint8 wantBitmap[2][4] = {{1, 255, 255, 2}, {0, 255, 4, 5}};
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 4; x++) {
      EXPECT_EQ(at(*world, 10 + x, 20 + y), wantSprite[y][x]);
      EXPECT_EQ(at(*world, 10 + x, 30 + y), wantBitmap[y][x]);
    }
  // The sprite changed 5 pixels and the bitmap 8, so nothing outside the two rectangles was
  // touched.
  EXPECT_EQ(countValue(*world, 9), 640 * 480 - 5 - 8);
}

// The 4 x 2 sprite at each edge of a 16 x 8 image and a step either side:
// what lies inside is drawn from the matching part of the sprite.
TEST(MazeBlitter, DrawingAtTheEdgesIsClippedToTheImage) {
  auto world = image(16, 8);
  auto s = sprite();
  BRect size(0, 0, 3, 1);
  struct Pixel {
    int x, y;
    uint8 value;
  };
  // At x = -2 the sprite's columns 2 and 3 land on 0 and 1. Row 0 holds 255 and 2 there, so only
  // (1, 0) is written; row 1 holds 4 and 5, and both are.
  const struct {
    float x, y;
    std::vector<Pixel> written;
  } cases[] = {
      {-2, 0, {{1, 0, 2}, {0, 1, 4}, {1, 1, 5}}},
      {-3, 0, {{0, 0, 2}, {0, 1, 5}}},
      {-4, 0, {}},
      {14, 7, {{14, 7, 1}}},
      {15, 0, {{15, 0, 1}, {15, 1, 3}}},
      {16, 0, {}},
      {3, -1, {{3, 0, 3}, {5, 0, 4}, {6, 0, 5}}},
      {3, -2, {}},
      {3, 7, {{3, 7, 1}, {6, 7, 2}}},
      {3, 8, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    fill(*world, 9);
    world->BlitterSprite(s.get(), size, BRect(c.x, c.y, c.x + 3, c.y + 1));
    // The count catches stray writes, which checking the listed pixels alone would miss.
    EXPECT_EQ(16 * 8 - countValue(*world, 9), (int)c.written.size());
    for (const Pixel& p : c.written) EXPECT_EQ(at(*world, p.x, p.y), p.value) << p.x << "," << p.y;
  }
}

TEST(MazeBlitter, RecordAndTransferPutBackWhatWasUnderASprite) {
  auto world = image();
  // With x ^ y neighbouring pixels differ, so bytes put back one place off are noticed.
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++)
      ((uint8*)world->Bits())[y * world->BytesPerRow() + x] = (uint8)(x ^ y);
  // Copies the whole buffer with any row padding, so the comparison below also covers bytes that
  // are not pixels.
  std::vector<uint8> before((uint8*)world->Bits(), (uint8*)world->Bits() + world->BitsLength());
  // The first square lies inside, the second runs off the bottom right and the third off the top
  // left.
  for (auto corner : {std::pair<int16, int16>{100, 50}, {630, 470}, {-5, -3}}) {
    // 7 long words of 4 bytes make a row of 28, and 28 rows need 784 bytes. The filler is there to
    // show up in the image if bytes that were never recorded were put back.
    std::vector<uint8> saved(7 * 4 * 28, 0xee);
    world->OffLongRecord(corner.first, corner.second, 7, 28, saved.data());
    // Wipes the square in between, so that the transfer has something to restore.
    world->BlitterZap(corner.first, corner.second, 28);
    world->OffLongTransfer(corner.first, corner.second, 7, 28, saved.data());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), (uint8*)world->Bits()))
        << corner.first << "," << corner.second;
  }
}

TEST(MazeBlitter, TitlesAreCentredAndIndexZeroShowsThrough) {
  auto world = image();
  fill(*world, 9);
  BBitmap title(BRect(0, 0, 199, 39), B_CMAP8);
  fill(title, 5);
  ((uint8*)title.Bits())[0] = 0;
  BRect covered = world->TransferStringBitmap(&title, BRect(40, 30, 600, 450));
  // Across, 40 + (560 - 200) / 2 = 220; down, 30 + (420 - 40) / 2 = 220. The title is 200 by 40,
  // so the last column is 419 and the last row 259.
  EXPECT_EQ(covered, BRect(220, 220, 419, 259));
  EXPECT_EQ(at(*world, 220, 220), 9) << "index 0 is see-through";
  EXPECT_EQ(at(*world, 221, 220), 5);
  EXPECT_EQ(countValue(*world, 5), 200 * 40 - 1);
}

TEST(MazeBlitter, NumbersDrawDigitsAndBlanksAndSkipEverythingElse) {
  // Glyph n is a 12 x 19 block of value 100 + n.
  FrameSequence* lcd = nullptr;
  // The sheet is built in memory: 16 bytes for four floats of the bounds, then the pixels row by
  // row.
  std::string sheet(16, '\0');
  // Eleven glyphs of 12 make 132 columns, so the inclusive right edge is 131; 19 rows end at 18.
  const float rect[4] = {0, 0, 11 * 12 - 1, 18};
  for (int i = 0; i < 4; i++) {
    uint32 v;
    memcpy(&v, &rect[i], 4);
    // Stores the most significant byte first whatever the host's order: 131 is 0x43030000 as a
    // float and is written as 43 03 00 00.
    for (int b = 0; b < 4; b++) sheet[4 * i + b] = (char)(v >> (24 - 8 * b));
  }
  // One pixel row crosses all eleven glyphs before the next begins, as in any bitmap.
  for (int y = 0; y < 19; y++)
    for (int g = 0; g < 11; g++) sheet += std::string(12, (char)(100 + g));
  BitmapGrabber grabber((const uint8*)sheet.data(), sheet.size());
  ASSERT_NE(grabber.CreateBitmap(true), nullptr);
  int x = 0, y = 0;
  lcd = GrabSequence(grabber, 5000, 11, 12, 19, x, y, false);
  ASSERT_NE(lcd, nullptr);

  // Digit d shows as 100 + d and a blank as glyph 10, value 110. The minus sign draws nothing and
  // takes no room, so the 1 of "-1" stands at x = 0. The closing 0 checks that the cell after the
  // text stays undrawn.
  const struct {
    const char* text;
    std::vector<uint8> glyphs;  // values at x = 0, 12, 24, ... on row 0
  } cases[] = {
      {"  12", {110, 110, 101, 102, 0}},
      {"-1", {101, 0}},
      {"   7", {110, 110, 110, 107, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto world = image();
    world->DrawNumString(lcd, BRect(0, 0, 0, 0), c.text);
    for (size_t i = 0; i < c.glyphs.size(); i++) {
      // This and the next check read opposite corners of the glyph, so a block cut short or
      // shifted fails.
      EXPECT_EQ(at(*world, 12 * (int)i, 0), c.glyphs[i]) << i;
      EXPECT_EQ(at(*world, 12 * (int)i + 11, 18), c.glyphs[i]) << i;
    }
  }
  delete lcd;
}

TEST(MazeBlitter, EveryCutFrameDrawnForAPersonToLookAt) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  FatalRecorder fatal;
  // The folder is a setting shared by the whole program; it is needed while the grabber is
  // constructed and then reset, so that later tests do not inherit it.
  SetAppFolder(MAZE_DATA);
  BitmapGrabber grabber("Pelk Graphics Big", true);
  SetAppFolder("");
  ASSERT_NE(grabber.CreateBitmap(true), nullptr) << fatal.Last();
  FrameSet set;
  ASSERT_TRUE(LoadFrames(grabber, 36, &set)) << fatal.Last();
  auto world = image(800, 760);
  int px = 0, py = 0;
  for (FrameSequence* seq : set.seq) {
    for (int i = 0; i < seq->Count(); i++) {
      // Starts a new line when the frame would cross column 800. Lines are 38 apart, the 36 of a
      // sprite and a gap of 2.
      if (px + seq->Width() > 800) px = 0, py += 38;
      const BBitmap* frame = seq->GetBitImage(i);
      world->BlitterSprite(frame, frame->Bounds(), BRect(px, py, px, py));
      px += seq->Width() + 2;
    }
    // Each sequence begins on a line of its own.
    px = 0, py += 38;
  }
  FreeFrames(&set);
  const std::string png = testsupport::besideProgram("maze_frames.png");
  ASSERT_EQ(interface_kit::WritePng(png.c_str(), world.get()), B_OK);
  // Another program reads the size back, so the PNG writer is not judged by its own code.
  std::string size = testsupport::runOutput(
      testsupport::imageMagick() + " " + testsupport::shellQuote(png) + " -format '%w %h' info:");
  EXPECT_EQ(size, "800 760");
  // The ghosts' reds, the player's yellow and the walls' blue are there.
  std::string colours =
      testsupport::runOutput(testsupport::imageMagick() + " " + testsupport::shellQuote(png) +
                             " -unique-colors -depth 8 txt:- | wc -l");
  // The text listing opens with a header line that wc counts too, so more than 12 lines means at
  // least 12 colours.
  EXPECT_GT(std::stoi(colours), 12);
}

}  // namespace
