// Tests of the thumbnail browser: stored thumbnails read back and hostile
// ones refused (and remade), filling from a folder, and the browser live on
// a folder of 20 images: the first visit writes the attributes (read with
// getfattr), the second reads them, "OK" asks the host to open the pick,
// and never an image of a folder the browser has left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <optional>

#include <Application.h>
#include <Bitmap.h>
#include <Button.h>
#include <Entry.h>
#include <FilePanelScripts.h>
#include <Message.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Path.h>
#include <PathMap.h>
#include <ScrollBar.h>
#include <Window.h>

#include <KorvaneHostKit.h>
#include <TestKit.h>

#include "BitmapTools.h"
#include "Ostravel.h"
#include "ThumbStore.h"
#include "peer.h"
#include "tempdir.h"
#include "boundedthread.h"

// What the host reads to take the add-on.
extern "C" const int32 CONVERTER_API_VERSION;
extern "C" const int32 CONVERTER_TYPE;

namespace {

// A fresh folder on a file system that keeps large attributes (tmpfs),
// removed with its contents.
class AttrDir : public testsupport::TempDir {
 public:
  AttrDir() : TempDir(testsupport::tmpfsFolder()) {}
};

BBitmap* pattern(int32 width, int32 height, color_space space = B_RGBA32) {
  BBitmap* bitmap = new BBitmap(BRect(0, 0, width - 1, height - 1), space);
  uint8* bits = static_cast<uint8*>(bitmap->Bits());
  for (int32 i = 0; i < bitmap->BitsLength(); i++) bits[i] = uint8(i * 7 + 3);
  return bitmap;
}

std::string flattened(const BMessage& message) {
  std::string bytes(size_t(message.FlattenedSize()), '\0');
  message.Flatten(&bytes[0], ssize_t(bytes.size()));
  return bytes;
}

std::string archiveOf(const BBitmap* bitmap) {
  BMessage archive;
  bitmap->Archive(&archive, true);
  return flattened(archive);
}

// The host takes the browser as a converter of the interface it speaks and
// of the kind that opens a file.
TEST(Ostravel, ExportsTheConverterSymbolsTheHostChecks) {
  EXPECT_EQ(CONVERTER_API_VERSION, KORVANE_CONVERTER_API_VERSION);
  EXPECT_EQ(CONVERTER_TYPE, 2);
}

TEST(OstravelThumbStore, AStoredThumbnailComesBackPixelForPixel) {
  std::unique_ptr<BBitmap> thumb(pattern(5, 3));
  const std::string bytes = archiveOf(thumb.get());
  std::unique_ptr<BBitmap> back(ThumbFromArchive(bytes.data(), bytes.size()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Bounds(), thumb->Bounds());
  EXPECT_EQ(std::memcmp(back->Bits(), thumb->Bits(), size_t(thumb->BitsLength())), 0);
}

TEST(OstravelThumbStore, RefusesOversizedCorruptAndForeignArchives) {
  std::unique_ptr<BBitmap> thumb(pattern(5, 3));
  const std::string good = archiveOf(thumb.get());
  BMessage archive;
  thumb->Archive(&archive, true);

  BMessage foreign(archive);
  foreign.ReplaceString("class", "BTextView");
  BMessage huge(archive);  // a frame far larger than its data
  huge.ReplaceRect("_frame", BRect(0, 0, 999999, 999999));
  BMessage notFinite(archive);
  notFinite.ReplaceRect("_frame", BRect(0, 0, std::nanf(""), 2));
  BMessage shortData(archive);
  shortData.RemoveName("_data");
  shortData.AddData("_data", B_RAW_TYPE, thumb->Bits(), thumb->BitsLength() - 4);
  std::unique_ptr<BBitmap> indexed(pattern(8, 2, B_CMAP8));
  std::string oversized = good;
  oversized.resize(size_t(kMaxStoredThumbSize) + 1, '\0');

  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"truncated by one", good.substr(0, good.size() - 1)},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"not a message", std::string(64, 'x')},
      {"another class", flattened(foreign)},
      {"a frame larger than the data", flattened(huge)},
      {"a frame that is not a number", flattened(notFinite)},
      {"short pixels", flattened(shortData)},
      {"an 8-bit bitmap", archiveOf(indexed.get())},
      {"over a mebibyte", oversized},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThumbFromArchive(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
}

// Writes a PNG of a colour with ImageMagick.
void makePng(const std::string& path, const char* color, int width, int height) {
  ASSERT_EQ(testsupport::run("MAGICK_THREAD_LIMIT=1 " +
                             testsupport::shellQuote(testsupport::imageMagick()) + " -size " +
                             std::to_string(width) + "x" + std::to_string(height) + " xc:" + color +
                             " " + testsupport::shellQuote(path)),
            0);
}

std::string attribute(const std::string& path, const char* name) {
  int status = 0;
  const std::string out = testsupport::runOutput("getfattr --absolute-names --only-values -n " +
                                                     testsupport::shellQuote(name) + " " +
                                                     testsupport::shellQuote(path) + " 2>/dev/null",
                                                 &status);
  return status == 0 ? out : "";
}

TEST(OstravelThumbView, SkipsOtherFilesAndRemakesRefusedThumbnailsWithoutOverwritingThem) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  REQUIRE_TOOL("getfattr", "attr");
  AttrDir dir;
  ASSERT_FALSE(dir.path().empty());
  makePng(dir.file("a.png"), "red", 40, 20);
  makePng(dir.file("b.png"), "blue", 20, 40);
  ASSERT_TRUE(testsupport::writeFile(dir.file("notes.txt"), "not an image\n"));
  std::filesystem::create_directory(dir.file("folder"));
  // b.png carries a corrupt thumbnail of another program.
  const std::string junk = "BMF1 not really a message";
  {
    BNode node(dir.file("b.png").c_str());
    ASSERT_EQ(node.WriteAttr("ROZIV:Thumbnail", B_MESSAGE_TYPE, 0, junk.data(), junk.size()),
              ssize_t(junk.size()));
  }
  // c.png says it is an image but cannot be read, and has no thumbnail
  // stored: it is shown without one, and nothing is stored for it.
  ASSERT_TRUE(testsupport::writeFile(dir.file("c.png"), "not a picture\n"));
  {
    BNode node(dir.file("c.png").c_str());
    ASSERT_EQ(BNodeInfo(&node).SetType("image/png"), B_OK);
  }
  ThumbView view(BRect(0, 0, 299, 299));
  view.SetPath(BPath(dir.path().c_str()));
  ASSERT_EQ(view.CountItems(), 3);
  for (int32 i = 0; i < 3; i++) {
    thumb_item* item = view.ItemAt(i);
    if (std::strcmp(item->ref.name, "c.png") == 0) {
      EXPECT_EQ(item->thumb, nullptr);
      continue;
    }
    ASSERT_NE(item->thumb, nullptr) << item->ref.name;
    // The longer side is 80 pixels.
    const BRect bounds = item->thumb->Bounds();
    EXPECT_EQ(std::max(bounds.Width(), bounds.Height()), 79) << item->ref.name;
  }
  EXPECT_STREQ(view.GetSelected().name, view.ItemAt(0)->ref.name);
  // a.png got its attributes; b.png's stays as the other program left it.
  const std::string width = attribute(dir.file("a.png"), "user.ROZIV:Width");
  ASSERT_EQ(width.size(), 8u);  // the type code, then the int32
  int32 stored = 0;
  std::memcpy(&stored, width.data() + 4, 4);
  EXPECT_EQ(stored, 40);
  EXPECT_TRUE(attribute(dir.file("b.png"), "user.ROZIV:Thumbnail").substr(4) == junk);
  EXPECT_EQ(attribute(dir.file("b.png"), "user.ROZIV:Width"), "");
  EXPECT_EQ(attribute(dir.file("c.png"), "user.ROZIV:Thumbnail"), "");
}

TEST(OstravelThumbView, AnotherFolderReplacesTheItemsAndALongNameIsCutToItsCell) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  testsupport::TempDir dir;
  const std::string first = dir.file("first"), second = dir.file("second");
  const std::string name = "a picture whose name is far too long for its cell.png";
  ASSERT_EQ(mkdir(first.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(second.c_str(), 0755), 0);
  makePng(first + "/a.png", "red", 10, 10);
  makePng(first + "/b.png", "blue", 10, 10);
  makePng(second + "/" + name, "green", 10, 10);
  test_kit::ScopedRecording recording;
  BWindow* window = new BWindow(BRect(0, 0, 299, 299), "thumbs", B_TITLED_WINDOW, 0);
  ThumbView* view = new ThumbView(window->Bounds());
  window->AddChild(view);
  window->Show();
  ASSERT_TRUE(window->Lock());
  view->SetPath(BPath(first.c_str()));
  EXPECT_EQ(view->CountItems(), 2);
  view->SetPath(BPath(second.c_str()));
  EXPECT_EQ(view->CountItems(), 1);
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  std::set<std::string> drawn;
  for (const interface_kit::DrawRecord& record : recording.TakeDrawLog())
    if (record.view == "ThumbView") drawn.insert(record.text);
  ASSERT_EQ(drawn.size(), 1u);
  const std::string cut = *drawn.begin(), ellipsis = "\xE2\x80\xA6";
  ASSERT_GT(cut.size(), ellipsis.size());
  EXPECT_EQ(cut.substr(cut.size() - ellipsis.size()), ellipsis);
  EXPECT_EQ(name.compare(0, cut.size() - ellipsis.size(), cut, 0, cut.size() - ellipsis.size()), 0);
  ASSERT_TRUE(window->Lock());
  EXPECT_LE(view->StringWidth(cut.c_str()), 90) << cut;
  window->Quit();
}

// Cells of 100 pixels fill whole columns (2 in a view 299 wide): the
// selected one is framed in red, the others in olive, the rest of a row is
// panel grey, and each thumbnail sits 10 pixels inside its frame.
TEST(OstravelThumbView, CellsAreFramedByTheSelectionAndHoldTheirThumbnailsTenPixelsIn) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  AttrDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const char* name : {"a.png", "b.png", "c.png"}) makePng(dir.file(name), "blue", 40, 40);
  BWindow* window = new BWindow(BRect(0, 0, 299, 299), "thumbs", B_TITLED_WINDOW, 0);
  ThumbView* view = new ThumbView(window->Bounds());
  window->AddChild(view);
  window->Show();
  ASSERT_TRUE(window->Lock());
  view->SetPath(BPath(dir.path().c_str()));
  ASSERT_EQ(view->CountItems(), 3);
  view->Invalidate();
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
  const uint32 grey = uint32(panel.red) << 16 | uint32(panel.green) << 8 | panel.blue;
  const struct {
    int32 x, y;
    uint32 colour;
    const char* what;
  } pixels[] = {{0, 50, 0xff0000u, "the selected first cell's frame"},
                {100, 50, 0xc8c800u, "the second cell's frame"},
                {0, 150, 0xc8c800u, "the third cell's frame, on the second row"},
                {250, 50, grey, "the rest of the first row"},
                {150, 150, grey, "the rest of the second row"},
                {10, 50, grey, "inside the frame, left of the thumbnail"},
                {50, 10, grey, "inside the frame, above the thumbnail"},
                {11, 11, 0x0000ffu, "the thumbnail's first pixel"},
                {111, 11, 0x0000ffu, "the second thumbnail's first pixel"}};
  for (const auto& p : pixels) EXPECT_EQ(test_kit::PixelAt(window, p.x, p.y), p.colour) << p.what;
  ASSERT_TRUE(window->Lock());
  window->Quit();
}

TEST(OstravelThumbView, AVolumeThatCannotHoldTheThumbnailGetsNothingWritten) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  // The build tree's file system keeps about 4 KiB of attributes a file:
  // the thumbnail does not fit, and neither size is written without it.
  testsupport::TempDir dir;
  makePng(dir.file("a.png"), "green", 90, 90);
  ThumbView view(BRect(0, 0, 299, 299));
  view.SetPath(BPath(dir.path().c_str()));
  ASSERT_EQ(view.CountItems(), 1);
  EXPECT_NE(view.ItemAt(0)->thumb, nullptr);
  BNode node(dir.file("a.png").c_str());
  attr_info info;
  EXPECT_NE(node.GetAttrInfo("ROZIV:Width", &info), B_OK);
}

// The host application: records the files it is asked to open.
class HostApp : public BApplication {
 public:
  HostApp() : BApplication("application/x-vnd.korvane-host-test") {}
  void MessageReceived(BMessage* message) override {
    if (message->what != KORVANE_OPEN_REFS) {
      BApplication::MessageReceived(message);
      return;
    }
    entry_ref ref;
    std::lock_guard<std::mutex> lock(fLock);
    for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++)
      fOpened.push_back(BPath(&ref).Path());
  }
  std::vector<std::string> Opened() {
    std::lock_guard<std::mutex> lock(fLock);
    return fOpened;
  }

 private:
  std::mutex fLock;
  std::vector<std::string> fOpened;
};

class LiveHost {
 public:
  LiveHost() : sandbox(sandboxRoot.path()), app(new HostApp) {
    runner.emplace("the application's Run", [this] { app->Run(); });
  }
  ~LiveHost() {
    be_app->PostMessage(B_QUIT_REQUESTED);
    if (!runner->joinWithin(30)) {
      ADD_FAILURE() << "the application's Run had not ended 30 s after it was asked to quit";
      return;  // the runner's guard names the hang and ends the run
    }
    delete app;
    test_kit::WaitUntilIdle();
  }
  // A browser started as the host starts converters.
  KorvaneConverter* Start() {
    KorvaneConverter* converter = instantiate_converter(nullptr, &common, nullptr, nullptr);
    converter->Run();
    return converter;
  }
  bool Finished(KorvaneConverter* converter) {
    KorvaneDocument* document = nullptr;
    const bool done = korvane_host::WaitForConverter(converter, 10000000, &document);
    delete document;
    return done && document == nullptr;
  }

  testsupport::TempDir sandboxRoot;
  platform::ScopedStorageSandbox sandbox;
  korvane_host::HostCommon common;
  HostApp* app;
  std::optional<testsupport::BoundedThread> runner;
};

BPoint centreOf(BWindow* window, const char* name) {
  window->Lock();
  BView* view = window->FindView(name);
  const BPoint where = window->ConvertFromScreen(
      view->ConvertToScreen(BPoint(view->Bounds().Width() / 2, view->Bounds().Height() / 2)));
  window->Unlock();
  return where;
}

TEST(Ostravel, BrowsesAFolderOfTwentyImagesStoringThenReadingTheirThumbnails) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  REQUIRE_TOOL("getfattr", "attr");
  AttrDir dir;
  ASSERT_FALSE(dir.path().empty());
  const char* const colors[] = {"red", "green", "blue", "yellow", "orange"};
  std::vector<std::string> images;
  for (int i = 0; i < 20; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "image%02d.png", i);
    images.push_back(dir.file(name));
    makePng(images.back(), colors[i % 5], 60 + i * 7, 40 + (i % 3) * 30);
  }
  LiveHost host;

  // First visit: every thumbnail is made and stored.
  KorvaneConverter* browser = host.Start();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(test_kit::ShownFilePanels(), std::vector<std::string>{"Thumb Preview Open"});
  BWindow* found = test_kit::FindWindow("Thumb Preview");
  ASSERT_NE(found, nullptr);
  EXPECT_FALSE(test_kit::IsShown(found));
  ASSERT_TRUE(test_kit::AnswerFilePanel({dir.path()}));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  TNWindow* window = dynamic_cast<TNWindow*>(found);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(test_kit::IsShown(window));
  ASSERT_TRUE(window->Lock());
  const int32 count = window->View()->CountItems();
  const std::string first = window->View()->GetSelected().name;
  window->Unlock();
  EXPECT_EQ(count, 20);
  int32 stored = 0;
  for (const std::string& image : images)
    if (!attribute(image, "user.ROZIV:Thumbnail").empty() &&
        attribute(image, "user.ROZIV:Height").size() == 8)
      stored++;
  EXPECT_EQ(stored, 20);
  test_kit::SavePng(window, testsupport::besideProgram("ostravel_first_visit.png").c_str());

  // The wheel scrolls by cells; with Option by the view's height less one,
  // from wherever the view is scrolled to.
  test_kit::MouseMove(window, BPoint(50, 50));
  test_kit::Wheel(window, 0, 1);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  const float afterWheel = window->View()->ScrollBar(B_VERTICAL)->Value();
  const float viewHeight = window->View()->Bounds().Height();
  window->Unlock();
  EXPECT_EQ(afterWheel, 100);
  test_kit::Wheel(window, 0, 1, B_OPTION_KEY);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(window->View()->ScrollBar(B_VERTICAL)->Value(),
            100 + float(int32(std::ceil(viewHeight)) - 100));
  window->View()->ScrollBar(B_VERTICAL)->SetValue(0);
  window->Unlock();

  // "Select folder" shows the panel again; cancelling it keeps the shown
  // window as it is.
  test_kit::Click(window, centreOf(window, "_selectdir_"));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(test_kit::ShownFilePanels(), std::vector<std::string>{"Thumb Preview Open"});
  test_kit::CancelFilePanel();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(test_kit::IsShown(window));

  // The second cell of the first row, then "OK": the host opens it.
  test_kit::Click(window, BPoint(150, 50));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  const std::string picked = BPath(&window->View()->ItemAt(1)->ref).Path();
  EXPECT_EQ(picked, BPath(&(const entry_ref&)window->View()->GetSelected()).Path());
  window->Unlock();
  test_kit::Click(window, centreOf(window, "_ok_"));
  EXPECT_TRUE(host.Finished(browser));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(host.app->Opened(), std::vector<std::string>{picked});
  EXPECT_EQ(test_kit::FindWindow("Thumb Preview"), nullptr);

  // Second visit: the images can no longer be decoded (their types kept),
  // yet every thumbnail is there: read from the attributes.
  for (const std::string& image : images) {
    BNode node(image.c_str());
    BNodeInfo(&node).SetType("image/png");
    const int fd = open(image.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "junk", 4), 4);
    close(fd);
  }
  browser = host.Start();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(test_kit::AnswerFilePanel({dir.path()}));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window = dynamic_cast<TNWindow*>(test_kit::FindWindow("Thumb Preview"));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Lock());
  ASSERT_EQ(window->View()->CountItems(), 20);
  for (int32 i = 0; i < 20; i++) EXPECT_NE(window->View()->ItemAt(i)->thumb, nullptr) << i;
  EXPECT_EQ(window->View()->GetSelected().name, first);
  window->Unlock();
  test_kit::SavePng(window, testsupport::besideProgram("ostravel_second_visit.png").c_str());
  // Closing the window ends the browser with nothing opened.
  test_kit::CloseBox(window);
  EXPECT_TRUE(host.Finished(browser));
  EXPECT_EQ(host.app->Opened().size(), 1u);
}

// Choosing another folder never leaves a selection in the folder left:
// "OK" opens an image the window shows, or nothing.
// Cells are 100 wide in whole columns (2 in a view 299 wide); a click right
// of the last whole column or on no item picks nothing, and a view
// narrower than a cell takes no click at all.
TEST(OstravelThumbView, AClickPicksTheItemOfItsCellWithinTheWholeColumns) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  AttrDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const char* name : {"a.png", "b.png", "c.png"}) makePng(dir.file(name), "red", 20, 20);
  ThumbView view(BRect(0, 0, 299, 299));
  view.SetPath(BPath(dir.path().c_str()));
  ASSERT_EQ(view.CountItems(), 3);
  const struct {
    float x, y;
    int selected;  // the item picked, or the one picked before stays
  } clicks[] = {{150, 50, 1}, {50, 50, 0},  {199, 50, 1}, {50, 50, 0},
                {200, 50, 0}, {50, 150, 2}, {150, 150, 2}};
  for (const auto& c : clicks) {
    view.MouseDown(BPoint(c.x, c.y));
    EXPECT_STREQ(view.GetSelected().name, view.ItemAt(c.selected)->ref.name) << c.x << ", " << c.y;
  }
  ThumbView narrow(BRect(0, 0, 98, 299));
  narrow.SetPath(BPath(dir.path().c_str()));
  narrow.MouseDown(BPoint(150, 50));
  EXPECT_STREQ(narrow.GetSelected().name,
               narrow.ItemAt(0)->ref.name);  // the first, from the filling
}

TEST(Ostravel, AfterAnotherFolderOkOpensOnlyAnImageItShows) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  AttrDir first, second, none;
  ASSERT_FALSE(first.path().empty() || second.path().empty() || none.path().empty());
  makePng(first.file("first.png"), "red", 30, 30);
  makePng(second.file("second-a.png"), "green", 30, 30);
  makePng(second.file("second-b.png"), "blue", 30, 30);
  ASSERT_TRUE(testsupport::writeFile(none.file("notes.txt"), "no picture here\n"));
  {
    // The view alone: each folder's own image, none where there is none,
    // and a selection kept when its folder is chosen again.
    ThumbView view(BRect(0, 0, 299, 299));
    auto selectedIn = [&view]() {
      BPath selected(&(const entry_ref&)view.GetSelected());
      BPath folder;
      return selected.InitCheck() == B_OK && selected.GetParent(&folder) == B_OK
                 ? std::string(folder.Path())
                 : std::string();
    };
    view.SetPath(BPath(first.path().c_str()));
    EXPECT_STREQ(view.GetSelected().name, "first.png");
    view.SetPath(BPath(second.path().c_str()));
    EXPECT_EQ(selectedIn(), BPath(second.path().c_str()).Path());
    view.MouseDown(BPoint(150, 50));
    const std::string picked = view.ItemAt(1)->ref.name;
    view.SetPath(BPath(second.path().c_str()));
    EXPECT_EQ(view.GetSelected().name, picked);
    view.SetPath(BPath(none.path().c_str()));
    EXPECT_EQ(view.GetSelected().name, nullptr);
    view.SetPath(BPath(first.path().c_str()));
    EXPECT_STREQ(view.GetSelected().name, "first.png");
  }
  // The browser: a folder without images, where "OK" does nothing, then
  // the first folder and the second through "Select folder"; "OK" opens
  // the second folder's image.
  LiveHost host;
  KorvaneConverter* browser = host.Start();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(test_kit::AnswerFilePanel({none.path()}));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  BWindow* window = test_kit::FindWindow("Thumb Preview");
  ASSERT_NE(window, nullptr);
  test_kit::Click(window, centreOf(window, "_ok_"));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(test_kit::IsShown(window));
  EXPECT_TRUE(host.app->Opened().empty());
  for (const testsupport::TempDir* folder : {&first, &second}) {
    test_kit::Click(window, centreOf(window, "_selectdir_"));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(test_kit::AnswerFilePanel({folder->path()}));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  test_kit::Click(window, centreOf(window, "_ok_"));
  EXPECT_TRUE(host.Finished(browser));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_EQ(host.app->Opened().size(), 1u);
  const std::string opened = host.app->Opened()[0];
  EXPECT_EQ(opened.substr(0, opened.rfind('/')), BPath(second.path().c_str()).Path()) << opened;
}

TEST(Ostravel, CancellingTheFolderPanelEndsTheBrowser) {
  LiveHost host;
  KorvaneConverter* browser = host.Start();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::CancelFilePanel();
  EXPECT_TRUE(host.Finished(browser));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(test_kit::FindWindow("Thumb Preview"), nullptr);
  EXPECT_TRUE(host.app->Opened().empty());
}

}  // namespace
