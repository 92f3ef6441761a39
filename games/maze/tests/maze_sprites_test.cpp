// Sprite sheets drawn by mksheet.py cut along the tool's own placement map,
// hostile sheets, and animation scripts from mkxsheets.py and hostile ones.
#include "FatalRecorder.h"
#include "Sprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <GraphicsDefs.h>
#include <TestKit.h>
#include <View.h>
#include <Window.h>
#include <peer.h>
#include <tempdir.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bits of each float go out most significant byte first, whatever the byte order of the host:
// 1.0f is 0x3f800000 and becomes 3f 80 00 00. The 16 bytes together are the header of a sheet, its
// rectangle as left, top, right, bottom.
std::string bigEndianFloats(float l, float t, float r, float b) {
  std::string out;
  for (float f : {l, t, r, b}) {
    uint32 v;
    memcpy(&v, &f, 4);
    for (int shift = 24; shift >= 0; shift -= 8) out += (char)(v >> shift);
  }
  return out;
}

// A sheet of width x height with every pixel set to value.
std::string sheetBytes(int width, int height, uint8 value, size_t pixels) {
  // Right and bottom name the last pixel, so a width of 8 is written as 7. The number of pixel
  // bytes is passed apart from the size, which lets a caller promise more pixels than it delivers.
  return bigEndianFloats(0, 0, width - 1, height - 1) + std::string(pixels, (char)value);
}

// The caller owns the result. Several tests pass a temporary string that is gone before they call
// CreateBitmap, so they rely on the constructor keeping no pointer into these bytes.
BitmapGrabber* grab(const std::string& bytes) {
  return new BitmapGrabber((const uint8*)bytes.data(), bytes.size());
}

// Sets the application folder for one test.
class AppFolderScope {
 public:
  // Folder and file name are joined without a separator, so the folder has to bring its own
  // trailing slash.
  explicit AppFolderScope(const std::string& folder) { SetAppFolder(folder.c_str()); }
  // The folder becomes empty again, not what it was before, so these scopes cannot be nested.
  ~AppFolderScope() { SetAppFolder(""); }
};

TEST(MazeSheets, TheGameCutsEveryFrameWhereTheToolPlacedIt) {
  FatalRecorder fatal;
  AppFolderScope scope(MAZE_DATA);
  for (int side : {28, 36}) {
    SCOPED_TRACE(side);
    const char* name = side == 36 ? "Pelk Graphics Big" : "Pelk Graphics";
    // With true the name is looked up in the application folder; the tests that pass false give a
    // full path.
    BitmapGrabber grabber(name, true);
    ASSERT_TRUE(grabber.HasData()) << fatal.Last();
    ASSERT_NE(grabber.CreateBitmap(false), nullptr);
    // Keep a copy of the sheet: LoadFrames releases the loader's bitmap.
    BBitmap sheet(grabber.Bitmap());
    FrameSet set;
    ASSERT_TRUE(LoadFrames(grabber, (int16)side, &set)) << fatal.Last();
    EXPECT_EQ(grabber.Bitmap(), nullptr);

    // Each line of the map is a sequence name, a frame number and the frame's left and top on the
    // sheet, split at white space.
    std::ifstream map(std::string(MAZE_DATA) + name + ".map");
    std::string seqName;
    int frame, x, y, checked = 0;
    const uint8* bits = (const uint8*)sheet.Bits();
    while (map >> seqName >> frame >> x >> y) {
      int s = 0;
      while (s < kSequenceCount && seqName != kSequences[s].name) s++;
      // An unknown name leaves s at kSequenceCount, which has to stop the test before s is used as
      // an index into set.seq.
      ASSERT_LT(s, kSequenceCount) << seqName;
      const BBitmap* cut = set.seq[s]->GetBitImage(frame);
      ASSERT_NE(cut, nullptr) << seqName << " " << frame;
      const uint8* got = (const uint8*)cut->Bits();
      for (int row = 0; row < cut->PixelHeight(); row++)
        for (int col = 0; col < cut->PixelWidth(); col++) {
          // The map gives the frame's corner, so row and col are added to it. Sheet and frame are
          // bitmaps of different widths, and each is stepped through by its own BytesPerRow.
          uint8 want = bits[(y + row) * sheet.BytesPerRow() + x + col];
          // The sheet copy still holds the raw indices, so the change made while cutting is
          // repeated here: in a transparent sequence 63 and 255 both count as see-through, in the
          // others they stay as they are.
          if (kSequences[s].transparent && (want == 63 || want == 255)) want = B_TRANSPARENT_8_BIT;
          ASSERT_EQ(got[row * cut->BytesPerRow() + col], want)
              << seqName << " " << frame << " at " << col << "," << row;
        }
      checked++;
    }
    // A map that is missing or stops early would just end the loop without a failure. The total of
    // 334 frames catches that.
    EXPECT_EQ(checked, 18 * 4 + 12 * 4 + 8 + 58 + 57 + 80 + 11);
    // The LCD digits measure 12 x 19 on both sheets, while the frames of sequence 0 grow with
    // side.
    EXPECT_EQ(set.seq[kLCDSequence]->Width(), 12);
    EXPECT_EQ(set.seq[kLCDSequence]->Height(), 19);
    EXPECT_EQ(set.seq[0]->Width(), side);
    // An index past the last piece or below zero has to give null, not a read outside the frames.
    EXPECT_EQ(set.seq[kPiecesSequence]->GetBitImage(80), nullptr);
    EXPECT_EQ(set.seq[kPiecesSequence]->GetBitImage(-1), nullptr);
    FreeFrames(&set);
  }
  EXPECT_TRUE(fatal.Texts().empty());
}

TEST(MazeSheets, WhiteAndTransparentBecomeSeeThroughOnlyInTransparentSequences) {
  FatalRecorder fatal;
  // One row of four 4 x 1 frames holding 0, 63, 255, 7 and 63 again.
  std::string bytes = bigEndianFloats(0, 0, 15, 0) + std::string("\0\x3f\xff\x07", 4) +
                      std::string(4, '\x3f') + std::string(8, '\0');
  std::unique_ptr<BitmapGrabber> grabber(grab(bytes));
  ASSERT_NE(grabber->CreateBitmap(true), nullptr);
  // GrabSequence takes x and y by reference and moves them on past the frames it cuts, so one pair
  // of variables walks the whole sheet.
  int x = 0, y = 0;
  std::unique_ptr<FrameSequence> see(GrabSequence(*grabber, 1, 1, 4, 1, x, y, true));
  std::unique_ptr<FrameSequence> keep(GrabSequence(*grabber, 2, 1, 4, 1, x, y, false));
  ASSERT_TRUE(see && keep);
  // Two frames of 4 pixels were cut from a sheet 16 wide, so the cursor went from 0 to 4 to 8
  // without wrapping.
  EXPECT_EQ(x, 8) << "the cursor carries over between sequences";
  const uint8* a = (const uint8*)see->GetBitImage(0)->Bits();
  const uint8* b = (const uint8*)keep->GetBitImage(0)->Bits();
  // Of the pixels 0, 63, 255 and 7, just 63 changes: it becomes 255, the see-through index, which
  // 255 already is.
  EXPECT_EQ(std::vector<uint8>(a, a + 4), (std::vector<uint8>{0, 255, 255, 7}));
  EXPECT_EQ(std::vector<uint8>(b, b + 4), (std::vector<uint8>{63, 63, 63, 63}));
}

TEST(MazeSheets, TheCursorWrapsAtTheSheetsRightEdge) {
  FatalRecorder fatal;
  std::unique_ptr<BitmapGrabber> grabber(grab(sheetBytes(8, 4, 1, 8 * 4)));
  ASSERT_NE(grabber->CreateBitmap(true), nullptr);
  EXPECT_FALSE(grabber->HasData()) << "the pixels went to the bitmap";
  int x = 0, y = 0;
  // On a sheet 8 wide the frames land at (0,0), (4,0) and, after the wrap, (0,2). The next free
  // place is therefore (4,2).
  std::unique_ptr<FrameSequence> seq(GrabSequence(*grabber, 1, 3, 4, 2, x, y, false));
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 2);
  // The fourth frame lies inside; a fifth would start below the sheet.
  std::unique_ptr<FrameSequence> fits(GrabSequence(*grabber, 2, 1, 4, 2, x, y, false));
  EXPECT_NE(fits, nullptr);
  std::unique_ptr<FrameSequence> past(GrabSequence(*grabber, 3, 1, 4, 2, x, y, false));
  EXPECT_EQ(past, nullptr);
  // The number in the message is the id handed to GrabSequence as its second argument, which tells
  // a maintainer which cut ran off the sheet.
  EXPECT_EQ(fatal.Last(), "BitmapGrabber $ Sheet too small for sequence 3.");
}

TEST(MazeSheets, TheLargestSheetIsTakenAndHostileOnesEndInAFatalErrorOrNoBitmap) {
  // The header limit is on the side: 8191 as the right edge means 8192 pixels and passes, 8192
  // means one more and is refused. The length of the input has a limit of its own, 16 header bytes
  // plus 8192 * 8192 pixels, with its own message.
  const struct {
    const char* what;
    std::string bytes;
    const char* fatal;  // null: no report
    bool kept = false;  // its pixels kept (else no bitmap comes of it)
  } cases[] = {
      {"shorter than the header", bigEndianFloats(0, 0, 3, 3).substr(0, 15),
       "BitmapGrabber $ Cannot read file header."},
      {"header only", bigEndianFloats(0, 0, 3, 3), nullptr},
      {"truncated pixels", sheetBytes(8, 8, 1, 8 * 8 - 1), nullptr},
      {"not a number", bigEndianFloats(0, 0, NAN, 3) + "xxxx",
       "BitmapGrabber $ Cannot read file header."},
      {"huge", bigEndianFloats(0, 0, 1e9f, 3) + "xxxx", "BitmapGrabber $ Cannot read file header."},
      {"negative", bigEndianFloats(0, 0, -2, 3) + "xxxx",
       "BitmapGrabber $ Cannot read file header."},
      {"not from the origin", bigEndianFloats(4, 0, 7, 0) + "xxxx",
       "BitmapGrabber $ Cannot read file header."},
      {"a fractional side", bigEndianFloats(0, 0, 3.5f, 3) + "xxxx",
       "BitmapGrabber $ Cannot read file header."},
      {"the widest side, header only", bigEndianFloats(0, 0, 8191, 0), nullptr},
      {"a side past the widest", bigEndianFloats(0, 0, 8192, 0) + "xxxx",
       "BitmapGrabber $ Cannot read file header."},
      {"the largest sheet", bigEndianFloats(0, 0, 8191, 8191) + std::string(8192 * 8192, '\0'),
       nullptr, true},
      {"a byte more than the largest sheet",
       bigEndianFloats(0, 0, 8191, 8191) + std::string(8192 * 8192 + 1, '\0'),
       "BitmapGrabber $ Cannot allocate buffer for file input."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorder has to exist before the grabber, whose constructor already reports. A new one
    // for each case keeps an earlier report out of Last().
    FatalRecorder fatal;
    std::unique_ptr<BitmapGrabber> grabber(grab(c.bytes));
    if (c.fatal) {
      EXPECT_FALSE(grabber->HasData()) << "nothing kept of a refused sheet";
    }
    if (c.kept) {
      EXPECT_TRUE(grabber->HasData());
    } else {
      // This also covers the sheets that are short of pixels but bring no report: 8 x 8 with 63
      // bytes passes the constructor and fails here, silently.
      EXPECT_EQ(grabber->CreateBitmap(true), nullptr);
    }
    // Read after CreateBitmap, so a different report made there would show up as well.
    EXPECT_EQ(fatal.Last(), c.fatal ? c.fatal : "");
  }
}

TEST(MazeSheets, ATruncatedGameSheetStopsTheCutting) {
  FatalRecorder fatal;
  // Only the first three of the 19 rows of sprite frames are there: 51
  // frames, so the third ghost (frames 36 to 53) reaches past the end.
  std::unique_ptr<BitmapGrabber> grabber(grab(sheetBytes(17 * 28, 3 * 28, 1, 17 * 28 * 3 * 28)));
  // The pixels match the header (476 x 84), so the bitmap is made and the failure below comes from
  // the cutting alone.
  ASSERT_NE(grabber->CreateBitmap(true), nullptr);
  FrameSet set;
  EXPECT_FALSE(LoadFrames(*grabber, 28, &set));
  EXPECT_EQ(fatal.Last(), "BitmapGrabber $ Sheet too small for sequence 1200.");
  // The two ghosts that did fit must not stay in the set: after a failure the caller finds null
  // throughout and has nothing to free.
  for (FrameSequence* seq : set.seq) EXPECT_EQ(seq, nullptr);
}

TEST(MazeSheets, SheetFilesAreReadWholeOrReportedByWhatFailed) {
  testsupport::TempDir dir;
  const std::string sheet = sheetBytes(8, 2, 7, 8 * 2);
  const struct {
    const char* what;
    std::string path;
    std::string bytes;  // written to path first unless empty
    off_t sparse;       // then made this long with zero bytes that take no room
    std::string fatal;  // empty: no report
    bool bitmap;
  } cases[] = {
      {"a whole sheet", dir.file("whole"), sheet, 0, "", true},
      {"header only", dir.file("header"), sheet.substr(0, 16), 0, "", false},
      // One pixel, read as one byte, is no bitmap: a bitmap row holds four.
      {"one pixel", dir.file("pixel"), sheetBytes(1, 1, 7, 1), 0, "", false},
      {"shorter than the header", dir.file("short"), sheet.substr(0, 15), 0,
       "BitmapGrabber $ Cannot read file header.", false},
      {"one byte", dir.file("one"), sheet.substr(0, 1), 0,
       "BitmapGrabber $ Cannot read file header.", false},
      {"empty", dir.file("empty"), "", -1, "BitmapGrabber $ Cannot inspect target file length.",
       false},
      // The whole file is read: a sheet followed by zeros up to the largest
      // size is taken, one byte more is not read at all.
      {"the largest size", dir.file("largest"), sheet, 16 + 8192 * 8192, "", true},
      {"larger than the largest sheet", dir.file("huge"), "", 16 + 8192 * 8192 + 1,
       "BitmapGrabber $ Cannot allocate buffer for file input.", false},
      {"a folder", dir.file("folder"), "", 0,
       "BitmapGrabber $ Cannot open target file '" + dir.file("folder") + "'.", false},
  };
  // The row for the folder has no bytes and a sparse of 0, so the loop creates nothing at its path
  // and the folder has to be there beforehand.
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A negative sparse asks for an empty file to be written, which empty bytes alone would not
    // do.
    if (!c.bytes.empty() || c.sparse < 0) {
      ASSERT_TRUE(testsupport::writeFile(c.path, c.bytes));
    }
    if (c.sparse > 0) {
      // truncate does not create a file, so a row without bytes needs an empty one first. A row
      // with bytes was written above and is just made longer.
      if (c.bytes.empty()) {
        ASSERT_TRUE(testsupport::writeFile(c.path, ""));
      }
      ASSERT_EQ(truncate(c.path.c_str(), c.sparse), 0);
    }
    FatalRecorder fatal;
    BitmapGrabber grabber(c.path.c_str(), false);
    const BBitmap* bitmap = grabber.CreateBitmap(false);
    EXPECT_EQ(fatal.Last(), c.fatal);
    ASSERT_EQ(bitmap != nullptr, c.bitmap);
    if (bitmap != nullptr) {
      EXPECT_EQ(bitmap->PixelWidth(), 8);
      // Row 1, column 7 is the last of the 16 pixels, so the read got as far as the end of the
      // sheet.
      EXPECT_EQ(((const uint8*)bitmap->Bits())[bitmap->BytesPerRow() + 7], 7);
    }
  }
}

// The kernel's attribute files report a page as their length and deliver
// a line: the pixels the length promises are not there.
TEST(MazeSheets, AFileThatDeliversLessThanItsLengthIsReportedAsUnreadData) {
  const char* path = "/sys/kernel/mm/transparent_hugepage/enabled";
  struct stat st;
  std::ifstream in(path);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // stat is tested first because st holds nothing when it fails. Fewer than 16 bytes would not
  // even fill the header, and a file as long as it claims would not cut the read short; in both
  // cases the expected report could not come.
  if (stat(path, &st) != 0 || content.size() < 16 || (off_t)content.size() >= st.st_size)
    GTEST_SKIP() << path << " does not deliver less than its length here";
  FatalRecorder fatal;
  BitmapGrabber grabber(path, false);
  EXPECT_FALSE(grabber.HasData());
  EXPECT_EQ(fatal.Last(), "BitmapGrabber $ Cannot read file data.");
}

// Sheet pixels are indices into the system palette. The colour is packed as 0xRRGGBB with the top
// byte zero, the form PixelAt is compared in.
uint32 rgb(uint8 index) {
  const rgb_color c = system_colors()->color_list[index];
  return (uint32)c.red << 16 | (uint32)c.green << 8 | c.blue;
}

TEST(MazeSheets, BlastingDrawsEveryFrameAcrossTheViewAndWrapsAtItsRightEdge) {
  // Three 8 x 4 frames of indices 1, 2 and 3 side by side on a sheet.
  std::string bytes = bigEndianFloats(0, 0, 23, 3);
  // col / 8 + 1 gives 1 for columns 0 to 7, 2 for 8 to 15 and 3 for 16 to 23.
  for (int row = 0; row < 4; row++)
    for (int col = 0; col < 24; col++) bytes += (char)(col / 8 + 1);
  std::unique_ptr<BitmapGrabber> grabber(grab(bytes));
  ASSERT_NE(grabber->CreateBitmap(true), nullptr);
  int x = 0, y = 0;
  std::unique_ptr<FrameSequence> seq(GrabSequence(*grabber, 7, 3, 8, 4, x, y, false));
  ASSERT_NE(seq, nullptr);

  // A view 16 pixels wide: the second frame reaches its right edge, so
  // the third goes below the first.
  BWindow* window = new BWindow(BRect(100, 100, 115, 107), "Blast", B_TITLED_WINDOW, 0);
  BView* view = new BView(window->Bounds(), "blast", B_FOLLOW_ALL, B_WILL_DRAW);
  // The black background makes an undrawn pixel read as 0, which the last pixel check depends on.
  view->SetViewColor(0, 0, 0);
  window->AddChild(view);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // The variables still hold the cursor from cutting the sheet; for drawing they are a position in
  // the view and start again at its corner.
  x = 0, y = 0;
  seq->BlastSequence(view, x, y);
  // The frames are drawn at (0,0), (8,0) and (0,4), which leaves the cursor at (8,4).
  EXPECT_EQ(x, 8);
  EXPECT_EQ(y, 4);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(test_kit::PixelAt(window, 0, 0), rgb(1));
  EXPECT_EQ(test_kit::PixelAt(window, 15, 3), rgb(2));
  EXPECT_EQ(test_kit::PixelAt(window, 7, 7), rgb(3));
  EXPECT_EQ(test_kit::PixelAt(window, 8, 4), 0u) << "nothing drawn after the third frame";
  // Quit must be called with the window locked. It also deletes the window, so there is no delete
  // here and the pointer is dead afterwards.
  window->Lock();
  window->Quit();
}

TEST(MazeSheets, AMissingFileIsReportedWithItsPath) {
  FatalRecorder fatal;
  AppFolderScope scope("/nonexistent/");
  BitmapGrabber grabber("Pelk Graphics", true);
  EXPECT_FALSE(grabber.HasData());
  EXPECT_EQ(fatal.Last(), "BitmapGrabber $ Cannot open target file '/nonexistent/Pelk Graphics'.");
  // A folder too long to hold is refused, never used cut short.
  EXPECT_FALSE(SetAppFolder(std::string(5000, 'a').c_str()));
  // The folder set before, /nonexistent/, is dropped too and does not stay in force.
  EXPECT_STREQ(AppFolder(), "");
}

// An animation script as bytes.
std::string xsheet(const char* kind, const char* overlay, int32 id, int32 overlayId, int16 fps,
                   int16 count, const std::vector<std::pair<int16, int16>>& pairs) {
  // The header comes to 28 bytes, all numbers big-endian, and each pair adds 4: a script of two
  // pairs is 36 bytes long. The cases that cut a script to 27 or 35 bytes are thus one byte short.
  std::string out;
  auto u32 = [&](uint32 v) {
    for (int s = 24; s >= 0; s -= 8) out += (char)(v >> s);
  };
  auto u16 = [&](uint16 v) {
    out += (char)(v >> 8);
    out += (char)v;
  };
  // Exactly four bytes are taken, with no terminator needed, so four zero bytes can stand for no
  // overlay.
  out += std::string(kind, 4);
  out += std::string(overlay, 4);
  u32((uint32)id);
  u16(0);
  u32((uint32)overlayId);
  u16(0), u16(0), u16(0);
  u16((uint16)fps);
  // count is written as given and not taken from pairs, so a script can claim more pairs than it
  // holds.
  u16((uint16)count);
  for (auto& p : pairs) u16((uint16)p.first), u16((uint16)p.second);
  return out;
}

TEST(MazeXSheets, AllScriptsFromTheToolLoad) {
  FatalRecorder fatal;
  AppFolderScope scope(MAZE_DATA);
  XSheet* table[kXSheetCount] = {};
  ASSERT_TRUE(LoadXSheets("PelkWindow", table)) << fatal.Last();
  // Sheet 42 is the player caught; 63 the red ghost moving down.
  EXPECT_EQ(table[42]->mainKind, (uint32)'pelk');
  EXPECT_EQ(table[63]->mainKind, (uint32)'ghsb');
  EXPECT_EQ(table[63]->mainId, 1000);
  EXPECT_EQ(table[63 - 61]->mainId, 1100);
  EXPECT_EQ(table[25]->mainId, 10000);
  for (XSheet* sheet : table) FreeXSheet(sheet);
}

TEST(MazeXSheets, HostileScriptsAreRefused) {
  const char none[4] = {0, 0, 0, 0};
  // A frame index may run from -1, no frame, to the last frame of its sequence: 17 for a ghost, 57
  // for the eyes. Kinds are checked even when there are no pairs to look up.
  const struct {
    const char* what;
    std::string bytes;
    bool accepted;
  } cases[] = {
      {"good ghost", xsheet("ghsb", none, 1300, 0, 10, 2, {{0, 5}, {17, -1}}), true},
      {"overlay eyes", xsheet("ghsb", "eyeb", 1000, 2000, 10, 1, {{-1, 57}}), true},
      {"no frames", xsheet("pelk", none, 3000, 0, 1, 0, {}), true},
      {"fps 0", xsheet("ghsb", none, 1000, 0, 0, 1, {{0, 0}}), false},
      {"fps -5", xsheet("ghsb", none, 1000, 0, -5, 1, {{0, 0}}), false},
      {"count -1", xsheet("ghsb", none, 1000, 0, 10, -1, {}), false},
      {"index past the ghost", xsheet("ghsb", none, 1000, 0, 10, 1, {{18, 0}}), false},
      {"index below -1", xsheet("pelk", none, 3000, 0, 10, 1, {{-2, 0}}), false},
      {"overlay past the eyes", xsheet("ghsb", "eyeb", 1000, 2000, 10, 1, {{0, 58}}), false},
      {"unknown ghost id", xsheet("ghsb", none, 1050, 0, 10, 1, {{0, 0}}), false},
      {"unknown kind", xsheet("frog", none, 1000, 0, 10, 1, {{0, 0}}), false},
      {"pairs cut short", xsheet("pelk", none, 3000, 0, 10, 3, {{0, 0}, {1, 1}}), false},
      {"header cut short", xsheet("pelk", none, 3000, 0, 10, 0, {}).substr(0, 27), false},
      {"unknown kind, no frames", xsheet("frog", none, 1000, 0, 10, 0, {}), false},
      {"unknown overlay, no frames", xsheet("ghsb", "frog", 1000, 2000, 10, 0, {}), false},
      {"no overlay frame in a pair", xsheet("ghsb", "eyeb", 1000, 2000, 10, 1, {{0, -1}}), true},
      {"overlay below -1", xsheet("ghsb", "eyeb", 1000, 2000, 10, 1, {{0, -2}}), false},
      {"the last pair a byte short",
       xsheet("ghsb", none, 1300, 0, 10, 2, {{0, 5}, {17, -1}}).substr(0, 35), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XSheet* sheet = ParseXSheet((const uint8*)c.bytes.data(), c.bytes.size());
    EXPECT_EQ(sheet != nullptr, c.accepted);
    // For a refused script this passes null, which FreeXSheet has to accept.
    FreeXSheet(sheet);
  }
  // What an accepted script holds.
  const std::string good = xsheet("ghsb", none, 1300, 0, 10, 2, {{0, 5}, {17, -1}});
  XSheet* sheet = ParseXSheet((const uint8*)good.data(), good.size());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->fps, 10);
  EXPECT_EQ(sheet->count, 2);
  EXPECT_EQ(sheet->mainId, 1300);
  EXPECT_EQ(sheet->pairs[1].main, 17);
  // -1 went out as 0xffff and has to come back signed, not as 65535.
  EXPECT_EQ(sheet->pairs[1].overlay, -1);
  FreeXSheet(sheet);
  const std::string eyes = xsheet("ghsb", "eyeb", 1000, 2000, 10, 1, {{-1, 57}});
  sheet = ParseXSheet((const uint8*)eyes.data(), eyes.size());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->overlayKind, (uint32)'eyeb');
  EXPECT_EQ(sheet->overlayId, 2000);
  EXPECT_EQ(sheet->pairs[0].overlay, 57);
  FreeXSheet(sheet);
}

TEST(MazeXSheets, AMissingOrBadScriptStopsTheLoadingWithItsPath) {
  REQUIRE_TOOL("python3", "python3");
  testsupport::TempDir temp;
  const std::string folder = temp.path() + "/";
  ASSERT_EQ(testsupport::run(testsupport::python3() + " " MAZE_TOOLS "/mkxsheets.py -o " +
                             testsupport::shellQuote(folder + "Pelk Anim")),
            0);
  AppFolderScope scope(folder);
  // With a count of 0 the header is complete, so the frame rate of 0 is the one thing that gets
  // this script refused.
  std::string bad = xsheet("ghsb", "\0\0\0\0", 1000, 0, 0, 0, {});
  // This replaces the good script written by the tool. The unnamed stream is closed at the end of
  // the statement, so the bytes are in the file before it is loaded.
  std::ofstream(folder + "Pelk Anim/XSheet 140", std::ios::binary) << bad;
  XSheet* table[kXSheetCount] = {};
  {
    FatalRecorder fatal;
    EXPECT_FALSE(LoadXSheets("PelkWindow", table));
    EXPECT_EQ(fatal.Last(),
              "PelkWindow $ Cannot properly read '" + folder + "Pelk Anim/XSheet 140'.");
  }
  // A failed load can leave the sheets read before the bad one in the table, and they are the
  // caller's to free. The entries are also cleared, since the table is used again and a stale
  // pointer would be freed twice.
  for (XSheet*& sheet : table) FreeXSheet(sheet), sheet = nullptr;
  testsupport::run("rm " + testsupport::shellQuote(folder + "Pelk Anim/XSheet 140"));
  {
    FatalRecorder fatal;
    EXPECT_FALSE(LoadXSheets("PelkWindow", table));
    // A script that cannot be opened is reported in other words than one that was read and refused
    // above.
    EXPECT_EQ(fatal.Last(), "PelkWindow $ Cannot access '" + folder + "Pelk Anim/XSheet 140'.");
  }
  for (XSheet* sheet : table) FreeXSheet(sheet);
}

}  // namespace
