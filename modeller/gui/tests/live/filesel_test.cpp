// The file selector on the real port layer, headless: files are picked in
// a fixture folder by injected clicks and keys (a folder change, the
// filter and the folder it lists, the image preview, a name typed by
// hand), and the answer, the folder left behind and the preview's pixels
// are checked.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gr_files.h"
#include "grinput.h"
#include "livetest.h"
#include "porttest.h"
#include "tempdir.h"
#include "zkbe_main.h"

using namespace livetest;

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

std::string cwd() {
  char buffer[8192];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// The folder that the test process started in, given back after each
// test (the selector leaves the process where it ended).
struct KeepCwd {
  std::string start = cwd();
  ~KeepCwd() { EXPECT_EQ(chdir(start.c_str()), 0); }
};

// An uncompressed, top-down 24-bit TGA of one colour.
std::string tga(int width, int height, uint32_t rgb) {
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = (char)(width & 0xFF);
  bytes[13] = (char)(width >> 8);
  bytes[14] = (char)(height & 0xFF);
  bytes[15] = (char)(height >> 8);
  bytes[16] = 24;
  bytes[17] = 0x20;
  for (int i = 0; i < width * height; i++) {
    bytes += (char)(rgb & 0xFF);
    bytes += (char)((rgb >> 8) & 0xFF);
    bytes += (char)((rgb >> 16) & 0xFF);
  }
  return bytes;
}

// The fixture: folders -early (sorting before "."), alpha, pics and Zeta;
// files of several kinds.
void makeFixture(const TempDir &dir) {
  for (const char *name : {"-early", "alpha", "pics", "Zeta", "empty"})
    ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0);
  for (const char *name : {"scene.3de", "OLD.3DE", "scene.3de.bak", "BlueSky.tga", "notes"})
    ASSERT_TRUE(writeFile(dir.file(name), "x"));
  for (const char *name : {"alpha/inner.3de", "alpha/zz.3de", "-early/trap.3de"})
    ASSERT_TRUE(writeFile(dir.file(name), "x"));
  ASSERT_TRUE(writeFile(dir.file("pics/pic.tga"), tga(50, 25, 0xFF0000)));
  ASSERT_TRUE(writeFile(dir.file("pics/bad.tga"), "not an image at all"));
}

// Where the selector's widgets are, for a window width w (the lists start
// at y 125; rows are lineHeight high below a 3-pixel frame).
struct Layout {
  int width;
  int half() const { return (width - 15) / 2; }
  BPoint folderRow(int row) const { return BPoint(20, 128 + row * lineHeight + lineHeight / 2); }
  BPoint fileRow(int row) const { return BPoint(half() + 25, 128 + row * lineHeight + lineHeight / 2); }
  BPoint ok() const { return width == 500 ? BPoint(width - 30, 15) : BPoint(width - 30, 35); }
  BPoint cancel() const { return width == 500 ? BPoint(width - 30, 45) : BPoint(width - 30, 65); }
  BPoint nameEnd() const { return BPoint(width == 500 ? 290 : 260, 32); }
  BPoint filterEnd(int height) const { return BPoint(240, height - 27 + 6); }
};

void click(BWindow *w, BPoint at) {
  test_kit::Click(w, at);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
}

// The toolkit size of the window (the platform window is two pixels
// larger: its frame includes both corners).
std::pair<int, int> sizeOf(BWindow *w) {
  test_kit::Capture shot = shown(w);
  return {shot.width - 2, shot.height - 2};
}

void backspaces(BWindow *w, int n) {
  for (int i = 0; i < n; i++) test_kit::TypeKey(w, server::kRawBackspace);
}

}  // namespace

TEST(FileSelectorRules, FilterTable) {
  struct Case {
    const char *filter, *name;
    int accepted;
  } cases[] = {
      {"*", "anything.at.all", 1}, {"*.3de", "scene.3de", 1},
      {"*.3de", "OLD.3DE", 1},     {"*.3de", "scene.3de.bak", 0},
      {"*.3de", "3de", 0},         {"*.3de", ".3de", 1},
      {"*sky*", "BlueSky.tga", 1}, {"*sky*", "Blue.tga", 0},
      {"*sky*", "inky.tga", 0},    {"*.TGA", "sky.tga", 1},
      {"tex*", "Texture1.jpg", 1}, {"tex*", "mytex.jpg", 0},
      {".tga", "Sky.TGA", 1},      {".tga", "tga", 0},
      {"", "README", 1},           {"", "a.txt", 0},
      {"C*.pal", "Cold.pal", 0},   {"**", "x", 1},
      {"+", "x.txt", 0},           {"tex*", "team.jpg", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(filterMatch(c.filter, c.name), c.accepted) << c.filter << " / " << c.name;
}

TEST(FileSelectorRules, FolderOrder) {
  auto sorted = [](std::vector<const char *> names) {
    qsort(names.data(), names.size(), sizeof(char *), folderCmp);
    return std::vector<std::string>(names.begin(), names.end());
  };
  EXPECT_EQ(sorted({"..", "Zeta", "alpha", "."}), (std::vector<std::string>{".", "..", "alpha", "Zeta"}));
  // Drive names come last, by their first character alone.
  EXPECT_EQ(sorted({"c:", "a:", "b", "Z"}), (std::vector<std::string>{"b", "Z", "a:", "c:"}));
  // Drive names by the first character's byte, case and all; the rest of
  // the name is not read.
  struct Pair {
    const char *a, *b;
    int sign;
  } pairs[] = {{"a:", "B:", 1}, {"B:", "a:", -1}, {"a:z", "a:b", 0}, {"b", "a:", -1}, {"a:", "b", 1}};
  for (const Pair &p : pairs) {
    int answer = folderCmp(&p.a, &p.b);
    EXPECT_EQ((answer > 0) - (answer < 0), p.sign) << p.a << " / " << p.b;
  }
}

// Opening lists the current folder and enters none, not even a folder that
// sorts before ".", and one click on a folder only picks it; the first
// accepted file is proposed, so one click on it accepts it.
TEST(FileSelector, OpensInTheCurrentFolderAndAcceptsTheProposedFile) {
  KeepCwd keep;
  TempDir dir;
  makeFixture(dir);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string here = cwd(), answer, after;
  porttest::runPort(
      [&] {
        answer = selectFileFiltered("*.3de", 0);
        after = cwd();
      },
      [&] {
        BWindow *w = dialog("Load...");
        if (!w) return;
        click(w, Layout{350}.folderRow(3));  // alpha, picked
        click(w, Layout{350}.fileRow(0));    // OLD.3DE sorts before scene.3de
      });
  EXPECT_EQ(answer, here + "/OLD.3DE");
  EXPECT_EQ(after, here);
}

// A folder is entered by choosing it twice; the selector leaves the process
// there, and the next one opens there. ".." goes back up; Cancel answers
// an empty text.
TEST(FileSelector, EntersFoldersAndKeepsTheLastOne) {
  KeepCwd keep;
  TempDir dir;
  makeFixture(dir);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string here = cwd(), first, afterFirst, second, afterSecond;
  porttest::runPort(
      [&] {
        first = selectFileFiltered("*.3de", 1);
        afterFirst = cwd();
        second = selectFileFiltered("*.3de", 1);
        afterSecond = cwd();
      },
      [&] {
        Layout l{350};
        BWindow *w = dialog("Save...");
        if (!w) return;
        // Folders: -early . .. alpha empty pics Zeta.
        click(w, l.folderRow(3));  // selects alpha
        click(w, l.folderRow(3));  // enters it
        click(w, l.fileRow(1));    // zz.3de into the field
        click(w, l.fileRow(1));    // and accepted
        EXPECT_TRUE(test_kit::WaitUntilIdle());
        w = dialog("Save...");
        if (!w) return;
        // In alpha: . .. (no sub-folders).
        click(w, l.folderRow(1));
        click(w, l.folderRow(1));  // up again
        click(w, l.cancel());
      });
  EXPECT_EQ(first, here + "/alpha/zz.3de");
  EXPECT_EQ(afterFirst, here + "/alpha");
  EXPECT_EQ(second, "");
  EXPECT_EQ(afterSecond, here);
}

// Every keystroke in the filter field lists again and proposes the first
// accepted file, even the file already proposed; a name typed into the
// field by hand is answered with Ok.
TEST(FileSelector, FilterTypingAndANameByHand) {
  KeepCwd keep;
  TempDir dir;
  makeFixture(dir);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string here = cwd(), filtered, typed;
  porttest::runPort(
      [&] {
        filtered = selectFileFiltered("*.3de", 0);
        typed = selectFileFiltered("*.3de", 1);
      },
      [&] {
        Layout l{350};
        BWindow *w = dialog("Load...");
        if (!w) return;
        click(w, l.filterEnd(340));
        // ".3de" lists OLD.3DE first again: proposed afresh, not accepted.
        test_kit::TypeKey(w, server::kRawHome);
        test_kit::TypeKey(w, server::kRawRightArrow);
        backspaces(w, 1);
        test_kit::TypeKey(w, server::kRawEnd);
        backspaces(w, 4);
        test_kit::TypeText(w, "*sky*");
        EXPECT_TRUE(test_kit::WaitUntilIdle());
        click(w, l.ok());

        w = dialog("Save...");
        if (!w) return;
        click(w, l.nameEnd());  // the caret after "OLD.3DE"
        backspaces(w, 7);
        test_kit::TypeText(w, "new.3de");
        EXPECT_TRUE(test_kit::WaitUntilIdle());
        click(w, l.ok());
      });
  EXPECT_EQ(filtered, here + "/BlueSky.tga");
  EXPECT_EQ(typed, here + "/new.3de");
}

// A name typed as an absolute path is that path, not one below the current
// folder, in the plain and the previewing selector alike; a name typed in
// the root folder gets one slash.
TEST(FileSelector, AnAbsolutePathTypedByHandIsTakenAsItIs) {
  KeepCwd keep;
  TempDir dir, elsewhere;
  makeFixture(dir);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string wanted = elsewhere.file("anim1.3de"), saved, previewed, inRoot;
  porttest::runPort(
      [&] {
        saved = selectFileFiltered("*.3de", 1);
        previewed = selectFilePreview("*.3de", 1, NULL);
        ASSERT_EQ(chdir("/"), 0);
        inRoot = selectFileFiltered("*.no-file-has-this", 1);  // proposes no name
      },
      [&] {
        for (int width : {350, 500}) {
          Layout l{width};
          BWindow *w = dialog("Save...");
          if (!w) return;
          EXPECT_EQ(sizeOf(w), std::make_pair(width, 340));
          click(w, l.nameEnd());
          backspaces(w, 7);  // "OLD.3DE", proposed first
          test_kit::TypeText(w, wanted.c_str());
          EXPECT_TRUE(test_kit::WaitUntilIdle());
          click(w, l.ok());
        }
        BWindow *w = dialog("Save...");
        if (!w) return;
        click(w, Layout{350}.nameEnd());
        test_kit::TypeText(w, "anim1.3de");
        EXPECT_TRUE(test_kit::WaitUntilIdle());
        click(w, Layout{350}.ok());
      });
  EXPECT_EQ(saved, wanted);
  EXPECT_EQ(previewed, wanted);
  EXPECT_EQ(inRoot, "/anim1.3de");
}

// A change of the filter lists the folder picked (chosen once, not
// entered) since the last listing, and stays there for the keys after it:
// never the folder the selector was in, nor the entry that sorts first.
TEST(FileSelector, TheFilterListsTheFolderPickedBeforeIt) {
  KeepCwd keep;
  TempDir dir;
  makeFixture(dir);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string here = cwd(), answer, after;
  porttest::runPort(
      [&] {
        answer = selectFileFiltered("*.tga", 0);
        after = cwd();
      },
      [&] {
        Layout l{350};
        BWindow *w = dialog("Load...");
        if (!w) return;
        // Folders: -early . .. alpha empty pics Zeta.
        click(w, l.folderRow(3));  // picks alpha
        click(w, l.filterEnd(340));
        backspaces(w, 3);  // the first key lists alpha
        test_kit::TypeText(w, "3de");
        EXPECT_TRUE(test_kit::WaitUntilIdle());
        click(w, l.ok());
      });
  EXPECT_EQ(answer, here + "/alpha/inner.3de");
  EXPECT_EQ(after, here + "/alpha");
}

// The preview shows the proposed file: black for a file it cannot read,
// the image scaled to fit and centred on light grey for one it can.
TEST(FileSelector, PreviewsImages) {
  KeepCwd keep;
  TempDir dir;
  makeFixture(dir);
  ASSERT_EQ(chdir(dir.file("pics").c_str()), 0);
  std::string here = cwd(), answer;
  uint32 badCentre = 1, picCentre = 1, picBand = 1, picTop = 1, noneCentre = 1;
  porttest::runPort([&] { answer = selectFilePreview("*.tga", 0, previewRasterFunc); },
                    [&] {
                      Layout l{500};
                      BWindow *w = dialog("Load...");
                      if (!w) return;
                      // The image lies at (330, 15), 100 x 100.
                      badCentre = test_kit::PixelAt(w, 380, 65);  // bad.tga comes first
                      click(w, l.fileRow(1));                     // pic.tga
                      picCentre = test_kit::PixelAt(w, 380, 65);
                      picBand = test_kit::PixelAt(w, 331, 15 + 25);
                      picTop = test_kit::PixelAt(w, 380, 15 + 24);
                      // A filter that takes no file previews the empty name.
                      click(w, l.filterEnd(340));
                      test_kit::TypeText(w, "x");
                      EXPECT_TRUE(test_kit::WaitUntilIdle());
                      noneCentre = test_kit::PixelAt(w, 380, 65);
                      backspaces(w, 1);
                      click(w, l.fileRow(1));  // pic.tga again
                      click(w, l.fileRow(1));  // accepted
                    });
  EXPECT_EQ(badCentre, 0x000000u);
  // 50 x 25 scaled by 2: rows 25 to 74 of the preview are the image.
  EXPECT_EQ(picCentre, 0xFF0000u);
  EXPECT_EQ(picBand, 0xFF0000u);
  EXPECT_EQ(picTop, 0xCCCCCCu);
  EXPECT_EQ(noneCentre, 0x000000u);
  EXPECT_EQ(answer, here + "/pic.tga");
}

TEST(FileSelector, PreviewFunctionDirectly) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("wide.tga"), tga(1000, 1, 0x00FF00)));
  rasterDef *raster = newRaster(100, 100, 0x123456);
  // A very wide image still shows as one row (row 49), not a division by zero.
  EXPECT_EQ(previewRasterFunc(dir.file("wide.tga").c_str(), raster), 1);
  EXPECT_EQ(raster->pixels[49 * 100 + 50], 0x00FF00);
  EXPECT_EQ(raster->pixels[50 * 100 + 50], 0xCCCCCC);
  EXPECT_EQ(raster->pixels[0], 0xCCCCCC);
  // A tall image is scaled by its height: 25 x 50 becomes 50 x 100, columns
  // 25 to 74.
  ASSERT_TRUE(writeFile(dir.file("tall.tga"), tga(25, 50, 0x0000FF)));
  EXPECT_EQ(previewRasterFunc(dir.file("tall.tga").c_str(), raster), 1);
  EXPECT_EQ(raster->pixels[50 * 100 + 24], 0xCCCCCC);
  EXPECT_EQ(raster->pixels[50 * 100 + 25], 0x0000FF);
  EXPECT_EQ(raster->pixels[99 * 100 + 74], 0x0000FF);
  EXPECT_EQ(raster->pixels[50 * 100 + 75], 0xCCCCCC);
  // A very tall one keeps a column (column 49).
  ASSERT_TRUE(writeFile(dir.file("thin.tga"), tga(1, 1000, 0xFFFF00)));
  EXPECT_EQ(previewRasterFunc(dir.file("thin.tga").c_str(), raster), 1);
  EXPECT_EQ(raster->pixels[50 * 100 + 49], 0xFFFF00);
  EXPECT_EQ(raster->pixels[50 * 100 + 48], 0xCCCCCC);
  EXPECT_EQ(raster->pixels[50 * 100 + 50], 0xCCCCCC);
  EXPECT_EQ(previewRasterFunc(dir.file("missing.tga").c_str(), raster), 0);
  EXPECT_EQ(raster->pixels[50 * 100 + 50], 0);
  EXPECT_EQ(previewRasterFunc("x.tga", nullptr), 0);
  EXPECT_EQ(previewRasterFunc(dir.file("wide.tga").c_str(), nullptr), 0);
  freeRaster(raster);
}

// A folder path, "/" and name of 1023 bytes is answered whole; one byte
// more gives an empty answer, never a cut path. Ok without a name answers
// empty too, and the selector without a filter (350 x 300) answers the
// bare name.
TEST(FileSelector, RefusesTooLongPathsAndEmptyNames) {
  KeepCwd keep;
  TempDir dir;
  std::string deep = dir.path();
  while (deep.size() < 800) {
    deep += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  std::string fits(1023 - (deep.size() + 1), 'a'), over(1024 - (deep.size() + 1), 'b');
  ASSERT_TRUE(writeFile(deep + "/" + fits, "x"));
  ASSERT_TRUE(writeFile(deep + "/" + over, "x"));
  ASSERT_EQ(mkdir(dir.file("empty").c_str(), 0755), 0);
  ASSERT_TRUE(writeFile(dir.file("bare.txt"), "x"));
  std::string longest = "unset", tooLong = "unset", empty = "unset", bare = "unset";
  std::pair<int, int> bareSize;
  porttest::runPort(
      [&] {
        ASSERT_EQ(chdir(deep.c_str()), 0);
        longest = selectFileFiltered("*", 0);
        tooLong = selectFileFiltered("*", 0);
        ASSERT_EQ(chdir(dir.file("empty").c_str()), 0);
        empty = selectFileFiltered("*", 0);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        bare = selectFile();
      },
      [&] {
        Layout l{350};
        BWindow *w = dialog("Load...");
        if (!w) return;
        click(w, l.fileRow(0));
        w = dialog("Load...");
        if (!w) return;
        click(w, l.fileRow(1));
        click(w, l.fileRow(1));
        w = dialog("Load...");
        if (!w) return;
        click(w, l.ok());
        w = dialog("File");
        if (!w) return;
        bareSize = sizeOf(w);
        click(w, l.ok());
      });
  EXPECT_EQ(longest, deep + "/" + fits);
  EXPECT_EQ(longest.size(), 1023u);
  EXPECT_EQ(tooLong, "");
  EXPECT_EQ(empty, "");
  EXPECT_EQ(bare, "bare.txt");
  EXPECT_EQ(bareSize, std::make_pair(350, 300));
}

// A file clicked shows its name at once. Entering a folder shows at once
// its path, its lists with "." selected, and the name field emptied when it
// holds no file; a click on the empty file list ends nothing.
TEST(FileSelector, EnteringAFolderShowsItAtOnce) {
  KeepCwd keep;
  TempDir dir;
  makeFixture(dir);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string here = cwd(), answer;
  test_kit::Capture opened, before, after;
  int lh = 0, ih = 0;
  porttest::runPort([&] { answer = selectFileFiltered("*.3de", 0); },
                    [&] {
                      lh = lineHeight;
                      ih = inputHeight();
                      Layout l{350};
                      BWindow *w = dialog("Load...");
                      if (!w) return;
                      opened = shown(w);
                      click(w, l.fileRow(1));  // scene.3de
                      before = shown(w);
                      click(w, l.folderRow(4));  // empty
                      click(w, l.folderRow(4));
                      after = shown(w);
                      click(w, l.fileRow(0));
                      click(w, l.nameEnd());
                      test_kit::TypeText(w, "new.3de");
                      EXPECT_TRUE(test_kit::WaitUntilIdle());
                      click(w, l.ok());
                    });
  EXPECT_EQ(answer, here + "/empty/new.3de");
  const int half = (350 - 15) / 2, listBottom = 125 + 340 - 157 - 6;
  EXPECT_GT(changedIn(opened, before, 8, 26, 270, 25 + ih - 3), 0) << "the name proposed";
  EXPECT_GT(changedIn(before, after, 8, 26, 270, 25 + ih - 3), 0) << "the name field";
  EXPECT_GT(changedIn(before, after, 8, 71, 270, 70 + ih - 3), 0) << "the current folder";
  EXPECT_GT(changedIn(before, after, half + 13, 128, 2 * half - 15, listBottom), 0) << "the file list";
  EXPECT_GT(changedIn(before, after, 8, 128 + 2 * lh, half - 20, listBottom), 0) << "the folder list";
  // In "empty": "." selected, ".." and the space below it not.
  int selected = 128 + lh / 2, plain = 128 + lh + lh / 2, below = 128 + 3 * lh + lh / 2;
  EXPECT_NE(at(after, 10, selected), at(after, 10, plain));
  EXPECT_EQ(at(after, 10, plain), at(after, 10, below));
}

// The folder list comes back to its top when a folder is entered, so its
// first rows are "." and "..".
TEST(FileSelector, AnEnteredFolderIsListedFromItsTop) {
  KeepCwd keep;
  TempDir dir;
  // "many" and its last folder d19 hold folders d00 to d19 each.
  std::string many = dir.file("many");
  ASSERT_EQ(mkdir(many.c_str(), 0755), 0);
  for (const std::string &folder : {many, many + "/d19"})
    for (int i = 0; i < 20; i++) {
      char name[8];
      snprintf(name, sizeof name, "/d%02d", i);
      ASSERT_EQ(mkdir((folder + name).c_str(), 0755), 0);
    }
  ASSERT_EQ(chdir(many.c_str()), 0);
  std::string here = cwd(), after;
  porttest::runPort(
      [&] {
        selectFileFiltered("*", 0);
        after = cwd();
      },
      [&] {
        Layout l{350};
        BWindow *w = dialog("Load...");
        if (!w) return;
        click(w, l.folderRow(0));  // the list takes the keys
        test_kit::TypeKey(w, server::kRawEnd);
        int visible = (340 - 157 - 6) / lineHeight;
        click(w, l.folderRow(visible - 1));  // d19, the last row
        click(w, l.folderRow(visible - 1));
        click(w, l.folderRow(1));  // ".." back up
        click(w, l.folderRow(1));
        click(w, l.cancel());
      });
  EXPECT_EQ(after, here);
}

// A folder gone since the listing is not entered and the folder is listed
// again without it; when the current folder itself is gone, a name gives an
// empty answer.
TEST(FileSelector, FoldersGoneWhileItIsOpen) {
  KeepCwd keep;
  TempDir dir;
  for (const char *name : {"gone", "stays"}) ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string here = cwd(), first = "unset", afterFirst, second = "unset";
  porttest::runPort(
      [&] {
        first = selectFileFiltered("*", 0);
        afterFirst = cwd();
        second = selectFileFiltered("*", 1);
      },
      [&] {
        Layout l{350};
        BWindow *w = dialog("Load...");
        if (!w) return;
        EXPECT_EQ(rmdir(dir.file("gone").c_str()), 0);
        click(w, l.folderRow(2));  // gone: listed again without it
        click(w, l.folderRow(2));
        click(w, l.folderRow(2));  // stays, now in its row
        click(w, l.folderRow(2));
        click(w, l.ok());
        w = dialog("Save...");
        if (!w) return;
        EXPECT_EQ(rmdir(dir.file("stays").c_str()), 0);
        click(w, l.nameEnd());
        test_kit::TypeText(w, "x.3de");
        EXPECT_TRUE(test_kit::WaitUntilIdle());
        click(w, l.ok());
      });
  EXPECT_EQ(first, "");
  EXPECT_EQ(afterFirst, here + "/stays");
  EXPECT_EQ(second, "");
}

// The selector cannot be opened from within itself: such a call answers
// an empty text at once, and the open selector goes on.
std::string innerFiltered = "unset", innerPlain = "unset";
int previewOpeningAnother(const char *, rasterDef *) {
  innerFiltered = selectFileFiltered("*", 0);
  innerPlain = selectFile();
  return 0;
}

TEST(FileSelector, CannotBeOpenedFromWithinItself) {
  KeepCwd keep;
  TempDir dir;
  makeFixture(dir);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string here = cwd(), answer;
  porttest::runPort([&] { answer = selectFilePreview("*.3de", 0, previewOpeningAnother); },
                    [&] {
                      BWindow *w = dialog("Load...");
                      if (!w) return;
                      click(w, Layout{500}.ok());
                    });
  EXPECT_EQ(innerFiltered, "");
  EXPECT_EQ(innerPlain, "");
  EXPECT_EQ(answer, here + "/OLD.3DE");
}

// A resized selector lays its widgets out again for the new size.
TEST(FileSelector, LaysOutAgainWhenResized) {
  KeepCwd keep;
  TempDir dir;
  makeFixture(dir);
  ASSERT_EQ(chdir(dir.file("alpha").c_str()), 0);
  std::string here = cwd(), answer;
  porttest::runPort([&] { answer = selectFileFiltered("*.3de", 0); },
                    [&] {
                      BWindow *w = dialog("Load...");
                      if (!w) return;
                      test_kit::Resize(w, 452, 442);  // the view becomes 450 x 440
                      EXPECT_TRUE(test_kit::WaitUntilIdle());
                      Layout l{450};
                      // Both points lie outside the widgets' places at 350 x 340.
                      click(w, BPoint(400, l.fileRow(1).y));  // zz.3de
                      click(w, l.ok());
                    });
  EXPECT_EQ(answer, here + "/zz.3de");
}
