// The image splitter loaded as the host loads it: the cut of a 100 x 80
// image into pieces and a page (pieces judged by ImageMagick against its
// own crops), the guides a user adds, drags and deletes with the mouse,
// "Cut Image" through the save panel, refused save requests, and the
// window's end through Finalize.
#include <gtest/gtest.h>
#include <peer.h>
#include <pnm.h>
#include <tempdir.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <string>
#include <vector>

#include <Bitmap.h>
#include <Button.h>
#include <Entry.h>
#include <Message.h>
#include <TranslatorRoster.h>
#include <Window.h>

#include <FilePanelScripts.h>
#include <KorvaneHostKit.h>
#include <TestKit.h>
#include <TranslatorSavePanel.h>

#include "Slivant.h"

namespace {

using testsupport::TempDir;

// The add-on loaded and a converter made on an image, as the host does;
// the window is closed and the converter's end awaited at the end.
class SplitterRun {
 public:
  explicit SplitterRun(const std::string& image) {
    EXPECT_EQ(korvane_host::LoadAddOn(SLIVANT_PATH, &addOn, &error), B_OK) << error;
    bitmap = BTranslationUtils::GetBitmapFile(image.c_str());
    EXPECT_NE(bitmap, nullptr);
    converter = addOn.instantiateConverter(&settings, &common, nullptr, bitmap);
    converter->Run();
    window = test_kit::FindWindow("Slivant", 30000000);
    EXPECT_NE(window, nullptr);
    test_kit::WaitUntilIdle();
  }
  ~SplitterRun() {
    if (window != nullptr) test_kit::CloseBox(window);
    KorvaneDocument* document = reinterpret_cast<KorvaneDocument*>(1);
    EXPECT_TRUE(korvane_host::WaitForConverter(converter, 10000000, &document));
    EXPECT_EQ(document, nullptr);
    test_kit::WaitUntilIdle();
    delete bitmap;
  }
  ImageView* View() { return static_cast<ImageView*>(window->FindView("ImageView")); }
  // A view point in the window's coordinates.
  BPoint InWindow(BView* view, BPoint point) {
    window->Lock();
    BPoint screen = view->ConvertToScreen(point);
    BPoint origin = window->ConvertToScreen(BPoint(0, 0));
    window->Unlock();
    return BPoint(screen.x - origin.x, screen.y - origin.y);
  }
  std::vector<int32> Columns() {
    window->Lock();
    std::vector<int32> guides = View()->ColumnGuides();
    window->Unlock();
    return guides;
  }
  std::vector<int32> Rows() {
    window->Lock();
    std::vector<int32> guides = View()->RowGuides();
    window->Unlock();
    return guides;
  }
  void SetGuides(const std::vector<int32>& columns, const std::vector<int32>& rows) {
    window->Lock();
    View()->SetGuides(columns, rows);
    window->Unlock();
  }
  // The save panel's answer, with the format the panel offers first.
  BMessage SaveRequest(const std::string& folder, const std::string& name) {
    translator_id translator = 0;
    uint32 format = 0;
    window->Lock();
    static_cast<SlivantWindow*>(window)->SavePanel()->GetFormat(&translator, &format);
    window->Unlock();
    BMessage request(SLIVANT_SAVE_IMAGE);
    request.AddData("translator_id", B_RAW_TYPE, &translator, sizeof(translator));
    request.AddInt32("translator_format", int32(format));
    entry_ref ref;
    get_ref_for_path(folder.c_str(), &ref);
    request.AddRef("directory", &ref);
    request.AddString("name", name.c_str());
    return request;
  }

  korvane_host::AddOn addOn;
  std::string error;
  BMessage settings;
  korvane_host::HostCommon common;
  BBitmap* bitmap = nullptr;
  KorvaneConverter* converter = nullptr;
  BWindow* window = nullptr;
};

std::string TestImage(const TempDir& dir) {
  const std::string path = dir.file("in.ppm");
  EXPECT_TRUE(testsupport::writePpm(path, testsupport::makeTestImage(100, 80)));
  return path;
}

// ImageMagick's crop of the original and its reading of our piece agree.
void ExpectPiece(const TempDir& dir, const std::string& piece, int x, int y, int w, int h) {
  using testsupport::imageMagick;
  using testsupport::shellQuote;
  const std::string crop = dir.file("crop.ppm"), ours = dir.file("ours.ppm");
  ASSERT_EQ(testsupport::run(imageMagick() + " " + shellQuote(dir.file("in.ppm")) + " -crop " +
                             std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) +
                             "+" + std::to_string(y) + " +repage " + shellQuote(crop)),
            0);
  ASSERT_EQ(
      testsupport::run(imageMagick() + " " + shellQuote(dir.file(piece)) + " " + shellQuote(ours)),
      0)
      << piece;
  testsupport::Image a, b;
  ASSERT_TRUE(testsupport::readPnm(crop, a));
  ASSERT_TRUE(testsupport::readPnm(ours, b));
  EXPECT_EQ(b.width, w) << piece;
  EXPECT_EQ(b.height, h) << piece;
  EXPECT_EQ(testsupport::maxChannelDifference(a, b), 0) << piece;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

const char kPage100x80[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n\n"
    "<html>\n<head>\n   <title>web</title>\n"
    "   <meta name=\"Generator\" content=\"Slivant1.6 (Korvane Plugin) by the Slivant "
    "authors\">\n"
    "</head>\n"
    "<body bgcolor=\"#000000\" text=\"#ffffff\">\n<br>\n<br>\n<center>\n"
    "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"99\" height=\"79\">\n"
    "   <tr>\n"
    "      <td><img src=\"web0-0\" border=\"0\"></td>\n"
    "      <td><img src=\"web1-0\" border=\"0\"></td>\n"
    "   </tr>\n"
    "   <tr>\n"
    "      <td><img src=\"web0-1\" border=\"0\"></td>\n"
    "      <td><img src=\"web1-1\" border=\"0\"></td>\n"
    "   </tr>\n"
    "</table>\n"
    "</center>\n</body>\n</html>\n"
    "\n<!--\n"
    "<img src=\"web\" usemap=\"#web\" border=\"0\" align=\"middle\">-->\n"
    "\n\n<map name=\"web\">\n"
    "<area shape=\"rect\" href=\"\" coords=\"0, 0, 50, 50, \">\n"
    "<area shape=\"rect\" href=\"\" coords=\"50, 0, 99, 50, \">\n"
    "<area shape=\"rect\" href=\"\" coords=\"0, 50, 50, 79, \">\n"
    "<area shape=\"rect\" href=\"\" coords=\"50, 50, 99, 79, \">\n"
    "</map>\n";

}  // namespace

TEST(Slivant, ExportsTheConverterSymbolsTheHostChecks) {
  korvane_host::AddOn addOn;
  std::string error;
  ASSERT_EQ(korvane_host::LoadAddOn(SLIVANT_PATH, &addOn, &error), B_OK) << error;
  EXPECT_EQ(addOn.kind, korvane_host::ADDON_CONVERTER);
  EXPECT_EQ(addOn.version, 9);
  EXPECT_EQ(addOn.converterType, 1);
  EXPECT_EQ(addOn.name, "Slivant");
}

TEST(Slivant, CutsTheStartingGuidesIntoFourPiecesAndTheirPage) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  TempDir dir;
  SplitterRun run(TestImage(dir));
  EXPECT_EQ(run.Columns(), std::vector<int32>{50});
  EXPECT_EQ(run.Rows(), std::vector<int32>{50});
  // Links planted under a piece's and the page's names are replaced, and
  // the files they name outside the folder are left alone.
  TempDir outside;
  ASSERT_TRUE(testsupport::writeFile(outside.file("keep"), "keep"));
  for (const char* name : {"web0-0", "web.html"})
    ASSERT_EQ(symlink(outside.file("keep").c_str(), dir.file(name).c_str()), 0);
  BMessage request = run.SaveRequest(dir.path(), "web");
  testing::internal::CaptureStdout();
  run.window->PostMessage(&request);
  const bool idle = test_kit::WaitUntilIdle();
  // The trace on standard output: the sorted guides with the edges, and
  // each piece's rectangle in the order the pieces are cut.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Prepare yourself for Image Cut Crap!\n"
            "Sorting H list:  50 99 \n"
            "Sorting V list:  50 79 \n"
            "Getting Info\n"
            "Cutting the image\n"
            "BRect(l:0.0, t:0.0, r:50.0, b:50.0)\n"
            "BRect(l:0.0, t:51.0, r:50.0, b:79.0)\n"
            "BRect(l:51.0, t:0.0, r:99.0, b:50.0)\n"
            "BRect(l:51.0, t:51.0, r:99.0, b:79.0)\n"
            "Makeing HTML\n"
            "Finished Save\n");
  ASSERT_TRUE(idle);

  EXPECT_EQ(testsupport::readFile(outside.file("keep")), "keep");
  for (const char* name : {"web0-0", "web.html"}) {
    struct stat st;
    ASSERT_EQ(lstat(dir.file(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
  }
  EXPECT_EQ(testsupport::readFile(dir.file("web.html")), kPage100x80);
  ExpectPiece(dir, "web0-0", 0, 0, 51, 51);
  ExpectPiece(dir, "web0-1", 0, 51, 51, 29);
  ExpectPiece(dir, "web1-0", 51, 0, 49, 51);
  ExpectPiece(dir, "web1-1", 51, 51, 49, 29);
  // Only the user's guides are kept.
  EXPECT_EQ(run.Columns(), std::vector<int32>{50});
  EXPECT_EQ(run.Rows(), std::vector<int32>{50});
}

TEST(Slivant, CutsWhatTheGuidesLeaveAndKeepsTheUsersGuidesSorted) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  struct Case {
    const char* what;
    std::vector<int32> columns, rows;
    const char* name;
    // x, y, width, height of each expected piece, by file name.
    std::vector<std::pair<std::string, std::vector<int>>> pieces;
    std::vector<int32> columnsAfter, rowsAfter;
  };
  const Case cases[] = {
      {"no guides: one piece", {}, {}, "all", {{"all0-0", {0, 0, 100, 80}}}, {}, {}},
      {"a guide at 0: a first piece one column wide",
       {0},
       {},
       "z",
       {{"z0-0", {0, 0, 1, 80}}, {"z1-0", {1, 0, 99, 80}}},
       {0},
       {}},
      {"an empty name",
       {},
       {70},
       "",
       {{"0-0", {0, 0, 100, 71}}, {"0-1", {0, 71, 100, 9}}},
       {},
       {70}},
      // Duplicates and guides on or past the last column cut nothing twice.
      {"duplicate and edge guides",
       {60, 20, 60, 99, 100},
       {79, 10},
       "d",
       {{"d0-0", {0, 0, 21, 11}},
        {"d1-0", {21, 0, 40, 11}},
        {"d2-0", {61, 0, 39, 11}},
        {"d0-1", {0, 11, 21, 69}},
        {"d2-1", {61, 11, 39, 69}}},
       {20, 60, 60, 99, 100},
       {10, 79}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SplitterRun run(TestImage(dir));
    run.SetGuides(c.columns, c.rows);
    BMessage request = run.SaveRequest(dir.path(), c.name);
    run.window->PostMessage(&request);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    for (const auto& piece : c.pieces)
      ExpectPiece(dir, piece.first, piece.second[0], piece.second[1], piece.second[2],
                  piece.second[3]);
    EXPECT_TRUE(Exists(dir.file(std::string(c.name) + ".html")));
    EXPECT_EQ(run.Columns(), c.columnsAfter);
    EXPECT_EQ(run.Rows(), c.rowsAfter);
  }
}

TEST(Slivant, RefusesSaveRequestsThatWouldWriteWithStaleOrForeignValues) {
  struct Case {
    const char* what;
    const char* drop;  // field left out, or null
    const char* name;
  } const cases[] = {
      {"no folder", "directory", "web"},
      {"no name", "name", "web"},
      {"a name with a slash", nullptr, "../web"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SplitterRun run(TestImage(dir));
    run.SetGuides({70, 20}, {40, 10});
    test_kit::ScopedRecording recording;
    test_kit::AnswerAlert(0);
    BMessage request = run.SaveRequest(dir.path(), c.name);
    if (c.drop != nullptr) request.RemoveName(c.drop);
    run.window->PostMessage(&request);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    const auto alerts = test_kit::TakeAlertLog();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].text.find("nothing was written"), std::string::npos);
    EXPECT_FALSE(Exists(dir.file("web.html")));
    EXPECT_FALSE(Exists(dir.file("web0-0")));
    EXPECT_FALSE(Exists(dir.file("../web0-0")));
    EXPECT_EQ(run.Columns(), (std::vector<int32>{70, 20})) << "the guides are left as they were";
    EXPECT_EQ(run.Rows(), (std::vector<int32>{40, 10}));
  }
}

TEST(Slivant, GuidesAreAddedDraggedAndDeletedWithTheMouseAndCutThroughTheSavePanel) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  TempDir dir;
  SplitterRun run(TestImage(dir));
  BWindow* w = run.window;
  ImageView* view = run.View();
  auto ClickButton = [&](const char* name) {
    w->Lock();
    BView* button = w->FindView(name);
    BPoint center = button->Bounds().LeftTop() + BPoint(5, 5);
    w->Unlock();
    test_kit::Click(w, run.InWindow(button, center));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  };
  auto DragGuide = [&](BPoint from, BPoint to) {
    test_kit::MouseDown(w, run.InWindow(view, from));
    test_kit::MouseMove(w, run.InWindow(view, to));
    test_kit::MouseUp(w, run.InWindow(view, to));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  };
  // The pixels of a view row from x = 20 to 59.
  auto RowPixels = [&](int32 y) {
    std::vector<uint32> pixels;
    for (int32 x = 20; x < 60; x++) {
      const BPoint at = run.InWindow(view, BPoint(x, y));
      pixels.push_back(test_kit::PixelAt(w, int32(at.x), int32(at.y)));
    }
    return pixels;
  };
  // How many of 40 pixels along a view column (or row) over the image stand
  // out from their neighbours beside it: about half where a guide's dashed
  // inverting line runs, none elsewhere but where another guide crosses.
  auto Dashed = [&](bool column, int32 at) {
    int32 inverted = 0;
    for (int32 i = 20; i < 60; i++) {
      const BPoint on = run.InWindow(view, column ? BPoint(at, i) : BPoint(i, at));
      const BPoint beside = on - (column ? BPoint(1, 0) : BPoint(0, 1));
      const uint32 a = test_kit::PixelAt(w, int32(on.x), int32(on.y));
      const uint32 b = test_kit::PixelAt(w, int32(beside.x), int32(beside.y));
      inverted += std::abs(int((a >> 8) & 0xff) - int((b >> 8) & 0xff)) > 40;
    }
    return inverted;
  };

  ClickButton("NewCol");
  // The new row guide at 0 is drawn at once, on the ruler's last row.
  const std::vector<uint32> rulerRow = RowPixels(15);
  ClickButton("NewRow");
  const std::vector<uint32> withGuide = RowPixels(15);
  int32 changed = 0;
  for (size_t i = 0; i < rulerRow.size(); i++) changed += rulerRow[i] != withGuide[i];
  EXPECT_GE(changed, 10);
  EXPECT_EQ(run.Columns(), (std::vector<int32>{50, 0}));
  EXPECT_EQ(run.Rows(), (std::vector<int32>{50, 0}));

  // The column guide at 50 is drawn down view column 65, a dashed line
  // that inverts about half the pixels it crosses.
  int32 inverted = 0;
  for (int32 y = 20; y < 60; y++) {
    const BPoint on = run.InWindow(view, BPoint(65, y)), beside = on - BPoint(1, 0);
    const uint32 a = test_kit::PixelAt(w, int32(on.x), int32(on.y));
    const uint32 b = test_kit::PixelAt(w, int32(beside.x), int32(beside.y));
    inverted += std::abs(int((a >> 8) & 0xff) - int((b >> 8) & 0xff)) > 64;
  }
  EXPECT_GE(inverted, 10);

  // That guide is taken 9 pixels off, the edge of its reach, and dragged
  // to image column 30; the row under the pointer is 85: none. The guide
  // is drawn where it goes before the button is released, the press drawn
  // first.
  test_kit::MouseDown(w, run.InWindow(view, BPoint(56, 100)));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::MouseMove(w, run.InWindow(view, BPoint(45, 100)));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_GE(Dashed(true, 45), 10);
  EXPECT_LE(Dashed(true, 65), 2) << "at most where the row guide crosses";
  test_kit::MouseUp(w, run.InWindow(view, BPoint(45, 100)));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(run.Columns(), (std::vector<int32>{30, 0}));
  // Dragging past the image's right edge stops at its last column + 1,
  // left of the image at 0.
  DragGuide(BPoint(45, 100), BPoint(300, 100));
  EXPECT_EQ(run.Columns(), (std::vector<int32>{100, 0}));
  DragGuide(BPoint(115, 100), BPoint(2, 100));
  EXPECT_EQ(run.Columns(), (std::vector<int32>{0, 0}));
  // Near the crossing of the second row guide (0) and the first column
  // guide: both are selected and dragged together.
  DragGuide(BPoint(17, 17), BPoint(55, 40));
  EXPECT_EQ(run.Columns(), (std::vector<int32>{40, 0}));
  EXPECT_EQ(run.Rows(), (std::vector<int32>{50, 25}));
  test_kit::SavePng(w, testsupport::besideProgram("slivant_guides.png").c_str());
  // Taken 9 pixels past them, the other edge of their reach, the column
  // guide and then the row guide are dragged away and back.
  DragGuide(BPoint(64, 100), BPoint(70, 100));
  EXPECT_EQ(run.Columns(), (std::vector<int32>{55, 0}));
  DragGuide(BPoint(79, 100), BPoint(55, 100));
  EXPECT_EQ(run.Columns(), (std::vector<int32>{40, 0}));
  test_kit::MouseDown(w, run.InWindow(view, BPoint(105, 74)));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::MouseMove(w, run.InWindow(view, BPoint(105, 80)));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_GE(Dashed(false, 80), 10) << "drawn where it goes before the release";
  test_kit::MouseUp(w, run.InWindow(view, BPoint(105, 80)));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(run.Rows(), (std::vector<int32>{65, 25}));
  DragGuide(BPoint(105, 89), BPoint(105, 65));
  EXPECT_EQ(run.Rows(), (std::vector<int32>{50, 25}));
  DragGuide(BPoint(105, 56), BPoint(105, 60));  // 9 above it
  EXPECT_EQ(run.Rows(), (std::vector<int32>{45, 25}));
  DragGuide(BPoint(105, 69), BPoint(105, 65));
  EXPECT_EQ(run.Rows(), (std::vector<int32>{50, 25}));
  // Onto the image's last column stays there; a row guide stops at the
  // last row, at the last row + 1 below it and at 0 above the image, also
  // when the pointer has left the view above it.
  DragGuide(BPoint(55, 100), BPoint(114, 100));
  EXPECT_EQ(run.Columns(), (std::vector<int32>{99, 0}));
  DragGuide(BPoint(114, 100), BPoint(55, 100));
  for (const auto& row : std::vector<std::pair<float, int32>>{
           {94, 79}, {200, 80}, {-20, 0}, {94, 79}, {2, 0}, {65, 50}}) {
    const float from = 15 + float(run.Rows()[0]);
    DragGuide(BPoint(105, from), BPoint(105, row.first));
    EXPECT_EQ(run.Rows()[0], row.second) << row.first;
  }
  EXPECT_EQ(run.Columns(), (std::vector<int32>{40, 0}));
  // The guide stays selected, but a move with the button up moves nothing.
  test_kit::MouseMove(w, run.InWindow(view, BPoint(105, 95)));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(run.Rows(), (std::vector<int32>{50, 25}));
  // The secondary button takes no guide.
  test_kit::MouseDown(w, run.InWindow(view, BPoint(55, 100)), B_SECONDARY_MOUSE_BUTTON);
  test_kit::MouseMove(w, run.InWindow(view, BPoint(80, 100)));
  test_kit::MouseUp(w, run.InWindow(view, BPoint(80, 100)), B_SECONDARY_MOUSE_BUTTON);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(run.Columns(), (std::vector<int32>{40, 0}));

  // A click 10 pixels from the guides on either side selects nothing:
  // Delete removes nothing.
  for (const BPoint at : {BPoint(65, 50), BPoint(45, 55)}) {
    DragGuide(at, at);
    ClickButton("DeleteSelected");
  }
  EXPECT_EQ(run.Columns(), (std::vector<int32>{40, 0}));
  EXPECT_EQ(run.Rows(), (std::vector<int32>{50, 25}));
  // Select the column guide at 0 and the row guide at 50, and delete both.
  // A selected guide's marker on the ruler is filled down to its tip as
  // soon as it is pressed. The deleted guides are drawn no more.
  test_kit::MouseDown(w, run.InWindow(view, BPoint(15, 65)));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  int32 inside = 0, above = 0;
  for (int32 y = 0; y <= 13; y++)
    for (int32 x = 8; x <= 22; x++) {
      const BPoint at = run.InWindow(view, BPoint(x, y));
      (y < 5 ? above : inside) += test_kit::PixelAt(w, int32(at.x), int32(at.y)) == 0x8ca0ffu;
    }
  EXPECT_GE(inside, 15);
  EXPECT_EQ(above, 0);
  test_kit::MouseUp(w, run.InWindow(view, BPoint(15, 65)));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_GE(Dashed(false, 65), 10);
  ClickButton("DeleteSelected");
  EXPECT_EQ(run.Columns(), (std::vector<int32>{40}));
  EXPECT_EQ(run.Rows(), (std::vector<int32>{25}));
  EXPECT_LE(Dashed(false, 65), 2) << "at most where the column guide crosses";

  // Command+C: "Cut Image" shows the save panel; saving cuts.
  test_kit::TypeKey(w, 0x4e, B_COMMAND_KEY | B_LEFT_COMMAND_KEY);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  BWindow* panel = test_kit::FindWindow("Save");
  ASSERT_NE(panel, nullptr);
  panel->Lock();
  BView* formats = panel->FindView("TranslatorFormat");
  panel->Unlock();
  EXPECT_NE(formats, nullptr);
  test_kit::SavePng(panel, testsupport::besideProgram("slivant_save_panel.png").c_str());
  ASSERT_TRUE(test_kit::AnswerSavePanel(dir.path().c_str(), "cut"));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ExpectPiece(dir, "cut0-0", 0, 0, 41, 26);
  ExpectPiece(dir, "cut1-1", 41, 26, 59, 54);
  EXPECT_NE(testsupport::readFile(dir.file("cut.html")).find("width=\"99\" height=\"79\""),
            std::string::npos);
  test_kit::SavePng(w, testsupport::besideProgram("slivant_window.png").c_str());

  // The first column guide and the second row guide selected and deleted;
  // a second Delete finds nothing selected.
  ClickButton("NewCol");
  ClickButton("NewRow");
  EXPECT_EQ(run.Columns(), (std::vector<int32>{40, 0}));
  EXPECT_EQ(run.Rows(), (std::vector<int32>{25, 0}));
  DragGuide(BPoint(55, 15), BPoint(55, 15));
  ClickButton("DeleteSelected");
  ClickButton("DeleteSelected");
  EXPECT_EQ(run.Columns(), (std::vector<int32>{0}));
  EXPECT_EQ(run.Rows(), (std::vector<int32>{25}));
  // Of two guides in reach, the first in the list is taken.
  ClickButton("NewCol");
  DragGuide(BPoint(18, 100), BPoint(35, 100));
  EXPECT_EQ(run.Columns(), (std::vector<int32>{20, 0}));
  ClickButton("NewRow");
  ClickButton("NewRow");
  DragGuide(BPoint(105, 18), BPoint(105, 45));
  EXPECT_EQ(run.Rows(), (std::vector<int32>{25, 30, 0}));
  // The first row guide deleted alone: the second Delete finds nothing
  // selected and keeps the others.
  DragGuide(BPoint(105, 40), BPoint(105, 40));
  ClickButton("DeleteSelected");
  ClickButton("DeleteSelected");
  EXPECT_EQ(run.Rows(), (std::vector<int32>{30, 0}));
  EXPECT_EQ(run.Columns(), (std::vector<int32>{20, 0}));
}

TEST(Slivant, ThePageShowsThePiecesExactlyAsTheWholeImage) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  REQUIRE_TOOL("chromium", "chromium");
  REQUIRE_TOOL("compare", "imagemagick");
  using testsupport::shellQuote;
  TempDir dir;
  SplitterRun run(TestImage(dir));
  run.SetGuides({20, 61}, {33});
  BMessage request = run.SaveRequest(dir.path(), "web");
  run.window->PostMessage(&request);
  ASSERT_TRUE(test_kit::WaitUntilIdle());

  // The same page around the whole image.
  ASSERT_EQ(testsupport::run(testsupport::imageMagick() + " " + shellQuote(dir.file("in.ppm")) +
                             " -strip " + shellQuote(dir.file("whole.png"))),
            0);
  ASSERT_TRUE(testsupport::writeFile(
      dir.file("whole.html"),
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n\n<html>\n<body "
      "bgcolor=\"#000000\" text=\"#ffffff\">\n<br>\n<br>\n<center>\n<img src=\"whole.png\" "
      "border=\"0\">\n</center>\n</body>\n</html>\n"));
  // Both pages side by side in one browser run (a browser start costs
  // seconds of processor time): each in a frame of the size a window of
  // its own would give it, borderless and without scrollbars.
  ASSERT_TRUE(testsupport::writeFile(
      dir.file("both.html"),
      "<!DOCTYPE html>\n<html><body style=\"margin:0\">"
      "<iframe src=\"web.html\" width=\"300\" height=\"200\" frameborder=\"0\" scrolling=\"no\" "
      "style=\"border:0;position:absolute;left:0;top:0\"></iframe>"
      "<iframe src=\"whole.html\" width=\"300\" height=\"200\" frameborder=\"0\" scrolling=\"no\" "
      "style=\"border:0;position:absolute;left:300px;top:0\"></iframe></body></html>\n"));
  // Left the pieces' page, right the whole image's.
  const std::string shot = testsupport::besideProgram("slivant_page.png");
  ASSERT_EQ(testsupport::run("cd " + shellQuote(dir.path()) +
                             " && timeout 60 chromium --headless --no-sandbox --disable-gpu "
                             "--hide-scrollbars --window-size=600,200 --screenshot=" +
                             shellQuote(shot) + " " +
                             shellQuote("file://" + dir.file("both.html")) + " >/dev/null 2>&1"),
            0);
  EXPECT_EQ(testsupport::runOutput("compare -metric AE " + shellQuote(shot + "[300x200+0+0]") +
                                   " " + shellQuote(shot + "[300x200+300+0]") + " null: 2>&1"),
            "0");
}

TEST(Slivant, ADroppedImageReplacesTheImageAndKeepsTheGuides) {
  TempDir dir;
  SplitterRun run(TestImage(dir));
  ASSERT_TRUE(testsupport::writePpm(dir.file("small.ppm"), testsupport::makeTestImage(30, 20)));
  ASSERT_TRUE(testsupport::writeFile(dir.file("notes.txt"), "no image here\n"));
  run.SetGuides({5, 70}, {12});
  struct Case {
    const char* file;
    int32 width;  // of the image afterwards
    bool alert;
  } const cases[] = {
      {"notes.txt", 100, true},
      {"small.ppm", 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test_kit::ScopedRecording recording;
    if (c.alert) test_kit::AnswerAlert(0);
    BMessage drop(B_SIMPLE_DATA);
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(dir.file(c.file).c_str(), &ref), B_OK);
    drop.AddRef("refs", &ref);
    run.window->PostMessage(&drop, run.View());
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    const auto alerts = test_kit::TakeAlertLog();
    ASSERT_EQ(alerts.size(), c.alert ? 1u : 0u);
    if (c.alert) {
      EXPECT_EQ(alerts[0].text, "Not a valid Image File");
    }
    run.window->Lock();
    EXPECT_EQ(run.View()->Image()->Bounds().IntegerWidth() + 1, c.width);
    run.window->Unlock();
    EXPECT_EQ(run.Columns(), (std::vector<int32>{5, 70}));
    EXPECT_EQ(run.Rows(), (std::vector<int32>{12}));
  }
}

TEST(Slivant, WithoutAnImageTheCutOnlyTellsTheUser) {
  TempDir dir;
  korvane_host::AddOn addOn;
  std::string error;
  ASSERT_EQ(korvane_host::LoadAddOn(SLIVANT_PATH, &addOn, &error), B_OK) << error;
  korvane_host::HostCommon common;
  BMessage settings;
  KorvaneConverter* converter = addOn.instantiateConverter(&settings, &common, nullptr, nullptr);
  converter->Run();
  BWindow* window = test_kit::FindWindow("Slivant", 30000000);
  ASSERT_NE(window, nullptr);
  {
    test_kit::ScopedRecording recording;
    test_kit::AnswerAlert(0);
    BMessage request(SLIVANT_SAVE_IMAGE);
    window->PostMessage(&request);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    const auto alerts = test_kit::TakeAlertLog();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "No image to cut? Whats going on here");
    EXPECT_EQ(alerts[0].labels, std::vector<std::string>{"Oh"});
  }
  // Without an image the guides are dragged within the view less the ruler
  // band: to its last column or row + 1 beyond.
  ASSERT_TRUE(window->Lock());
  ImageView* view = static_cast<ImageView*>(window->FindView("ImageView"));
  const BRect bounds = view->Bounds();
  window->Unlock();
  auto inWindow = [&](BPoint point) {
    window->Lock();
    point = view->ConvertToScreen(point);
    window->ConvertFromScreen(&point);
    window->Unlock();
    return point;
  };
  // Each drag takes a guide from 50, where it is put back first.
  auto drag = [&](BPoint from, BPoint to) {
    window->Lock();
    view->SetGuides({50}, {50});
    window->Unlock();
    test_kit::MouseDown(window, inWindow(from));
    test_kit::MouseMove(window, inWindow(to));
    test_kit::MouseUp(window, inWindow(to));
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    window->Lock();
    const std::pair<int32, int32> guides(view->ColumnGuides()[0], view->RowGuides()[0]);
    window->Unlock();
    return guides;
  };
  const int32 right = int32(bounds.right), bottom = int32(bounds.bottom);
  const struct {
    int32 past, column, row;  // the pointer's place past the view's last column and row
  } cases[] = {{-1, right - 16, bottom - 16},
               {0, right - 15, bottom - 15},
               {1, right - 14, bottom - 14},
               {40, right - 14, bottom - 14}};
  for (const auto& c : cases) {
    EXPECT_EQ(drag(BPoint(65, 30), BPoint(right + c.past, 30)).first, c.column) << c.past;
    EXPECT_EQ(drag(BPoint(30, 65), BPoint(30, bottom + c.past)).second, c.row) << c.past;
  }
  // "Quit" ends the window and, through it, the converter.
  test_kit::TypeKey(window, 0x27, B_COMMAND_KEY | B_LEFT_COMMAND_KEY);
  KorvaneDocument* document = reinterpret_cast<KorvaneDocument*>(1);
  EXPECT_TRUE(korvane_host::WaitForConverter(converter, 10000000, &document));
  EXPECT_EQ(document, nullptr);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

// Command+A shows the about box: its title, the version line and the one
// button.
TEST(Slivant, CommandAShowsTheAboutBox) {
  korvane_host::AddOn addOn;
  std::string error;
  ASSERT_EQ(korvane_host::LoadAddOn(SLIVANT_PATH, &addOn, &error), B_OK) << error;
  korvane_host::HostCommon common;
  BMessage settings;
  KorvaneConverter* converter = addOn.instantiateConverter(&settings, &common, nullptr, nullptr);
  converter->Run();
  BWindow* window = test_kit::FindWindow("Slivant", 30000000);
  ASSERT_NE(window, nullptr);
  {
    test_kit::ScopedRecording recording;
    test_kit::AnswerAlert(0);
    test_kit::TypeKey(window, 0x3c, B_COMMAND_KEY | B_LEFT_COMMAND_KEY);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    const auto alerts = test_kit::TakeAlertLog();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "About Slivant");
    EXPECT_NE(alerts[0].text.find("KorvaneConverter"), std::string::npos) << alerts[0].text;
    EXPECT_NE(alerts[0].text.find("Version: 1.6"), std::string::npos) << alerts[0].text;
    EXPECT_EQ(alerts[0].labels, std::vector<std::string>{"Kewl"});
  }
  window->PostMessage(B_QUIT_REQUESTED);
  KorvaneDocument* document = reinterpret_cast<KorvaneDocument*>(1);
  EXPECT_TRUE(korvane_host::WaitForConverter(converter, 10000000, &document));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}
