// The viewer: the type decision, PNG, JPEG and BMP drawn at 50, 100 and
// 200 % (ImageMagick samples the same files and `compare -metric AE`
// judges), the opening zoom, the "Max" and stretch rules and the window
// limits they set, text wrapped to the window's edge, and hostile images
// (truncated, 1 x 1, empty, oversized) shown or refused without a crash.
// PNGs are left beside the test program.
#include <Bitmap.h>
#include <FilePanelScripts.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <NodeInfo.h>
#include <PathMap.h>
#include <Screen.h>
#include <TestKit.h>
#include <TextView.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "DirPane.h"
#include "DirView.h"
#include "HalvrenApplication.h"
#include "HalvrenWindow.h"
#include "TImageView.h"
#include "ViewerWindow.h"
#include "peer.h"
#include "pnm.h"
#include "tempdir.h"
#include "boundedthread.h"

namespace {

using testsupport::Image;
using testsupport::imageMagick;
using testsupport::run;
using testsupport::runOutput;
using testsupport::shellQuote;
using testsupport::writeFile;

// Fixture for the viewer tests. Each test runs on a 1024 x 768 screen, so expected sizes can be
// written as plain numbers, and keeps its files in a temporary folder that also holds the sandbox.
// A test opens viewers with Open, drives them through Post, Scale and Grow, and reads them back
// with Shown; the destructor closes every window still listed in `windows`.
class Viewer : public ::testing::Test {
 protected:
  Viewer() {
    const BRect screen = BScreen().Frame();
    // A BRect's width is the distance between its edge pixels, one less than their count: 1024
    // columns run from 0 to 1023.
    oldWidth = screen.IntegerWidth() + 1;
    oldHeight = screen.IntegerHeight() + 1;
    test_kit::ChangeScreen(1024, 768, B_RGB32);
  }
  ~Viewer() override {
    // Quit needs the window locked and deletes it, so the list must hold only live windows. A test
    // whose windows were closed some other way has to empty the list first.
    for (ViewerWindow* window : windows)
      if (window->Lock()) window->Quit();
    // The screen is put back only after the windows are gone, so none of them sees the change.
    test_kit::ChangeScreen(oldWidth, oldHeight, B_RGB32);
  }

  // An image written by ImageMagick from its built-in picture, sampled to
  // `size` ("8x4!") and scaled by `scale` ("800%"), typed as the pane's
  // identify command types it.
  std::string MakeImage(const char* name, const char* size, const char* scale = "100%") {
    // The suffix of `name` picks the file format. The "!" makes ImageMagick ignore the picture's
    // proportions: "8x4!" with "800%" gives 64 x 32 pixels in flat blocks of 8 x 8. Size and scale
    // enter the shell command unquoted, so they must hold nothing the shell would act on.
    std::string path = temp.file(name);
    EXPECT_EQ(run(shellQuote(imageMagick()) + " rose: -sample " + size + " -scale " + scale + " " +
                  shellQuote(path)),
              0);
    // The viewer decides by the file's type; left untyped, the image would open as text after an
    // alert, as the "untyped" case below does.
    update_mime_info(path.c_str(), 0, 1, 1);
    return path;
  }
  // Returns once the window has settled, so its zoom and loaded content can be checked at once. A
  // test that expects an alert has to queue the answer before this call. The window belongs to the
  // fixture from here on.
  ViewerWindow* Open(const std::string& path) {
    ViewerWindow* window = new ViewerWindow(BRect(50, 50, 300, 500), path.c_str());
    windows.push_back(window);
    window->Show();
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    return window;
  }
  // Waits until the message has taken effect. The caller must not hold the window's lock, because
  // the window's own thread needs it to handle the message. A failed wait ends only this helper,
  // not the test that called it.
  void Post(ViewerWindow* window, BMessage message) {
    window->PostMessage(&message);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  // Sends a fixed scale together with mode 0; the "Max" steps send mode 2 and no scale.
  void Scale(ViewerWindow* window, float scale) {
    BMessage message('scal');
    message.AddFloat("scale", scale);
    message.AddInt32("scale_mode", 0);
    Post(window, message);
  }
  // The window made as large as its limits allow.
  void Grow(ViewerWindow* window) {
    // The limits follow the scale and the stretch setting, so they are read afresh at each call,
    // after the change. The lock is given up before the resize, which the window's thread has to
    // handle.
    float minW, maxW, minH, maxH;
    ASSERT_TRUE(window->Lock());
    window->GetSizeLimits(&minW, &maxW, &minH, &maxH);
    window->Unlock();
    test_kit::Resize(window, maxW, maxH);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  // What the image view shows, as pixels.
  Image Shown(ViewerWindow* window) {
    Image image;
    EXPECT_TRUE(window->Lock());
    const BRect bounds = window->imageView->Bounds();
    // The capture is indexed from the window frame's corner, so the view's corner is taken to
    // screen coordinates and the frame's corner subtracted.
    const BPoint leftTop =
        window->imageView->ConvertToScreen(bounds.LeftTop()) - window->Frame().LeftTop();
    image.width = bounds.IntegerWidth() + 1;
    image.height = bounds.IntegerHeight() + 1;
    window->Unlock();
    test_kit::Capture capture;
    EXPECT_TRUE(test_kit::ReadPixels(window, &capture));
    // Rows from top to bottom, each from left to right; Differing fills its two images in the same
    // order.
    for (int y = 0; y < image.height; y++)
      for (int x = 0; x < image.width; x++)
        image.pixels.push_back(capture.At((int32)leftTop.x + x, (int32)leftTop.y + y));
    return image;
  }
  // The pixels in which ImageMagick's sampling of the source to the size
  // the view shows differs from the view, over the part both cover. The
  // kit rounds source positions that fall on a half upwards; sampling just
  // past each pixel's centre makes ImageMagick break such ties alike.
  long Differing(const Image& ours, const std::string& source) {
    // The "!" forces the exact size of the view even where rounding changed the proportions.
    const std::string sample = std::to_string(ours.width) + "x" + std::to_string(ours.height) + "!";
    std::string expectedPath = temp.file("expected.ppm");
    EXPECT_EQ(run(shellQuote(imageMagick()) + " " + shellQuote(source) +
                  " -define sample:offset=51 -sample " + sample + " " + shellQuote(expectedPath)),
              0);
    Image expected;
    EXPECT_TRUE(testsupport::readPnm(expectedPath, expected));
    Image a, b;
    // Both images are cut to the smaller width and height, because a pixel count needs equal
    // sizes. A view of the wrong size can therefore still give 0, so the caller checks the size on
    // its own.
    a.width = b.width = std::min(ours.width, expected.width);
    a.height = b.height = std::min(ours.height, expected.height);
    for (int y = 0; y < a.height; y++)
      for (int x = 0; x < a.width; x++) {
        a.pixels.push_back(ours.at(x, y));
        b.pixels.push_back(expected.at(x, y));
      }
    // With no common part there would be nothing to differ, and the result would mean nothing.
    EXPECT_GT(a.width * a.height, 0);
    EXPECT_TRUE(testsupport::writePpm(temp.file("a.ppm"), a));
    EXPECT_TRUE(testsupport::writePpm(temp.file("b.ppm"), b));
    // The tool prints its count on standard error, hence the redirection; "null:" drops the
    // difference picture it would otherwise write.
    std::string out = runOutput("compare -metric AE " + shellQuote(temp.file("a.ppm")) + " " +
                                shellQuote(temp.file("b.ppm")) + " null: 2>&1");
    return atol(out.c_str());
  }

  // Declared before the sandbox, which is built from its path; in the reverse order of destruction
  // the folder outlives the sandbox.
  testsupport::TempDir temp;
  platform::ScopedStorageSandbox sandbox{temp.path()};
  std::vector<ViewerWindow*> windows;
  int32 oldWidth = 0, oldHeight = 0;
};

TEST_F(Viewer, TheTypeDecidesBetweenImageAndText) {
  REQUIRE_TOOL("compare", "imagemagick");
  test_kit::ScopedRecording recording;
  std::string text = temp.file("notes.txt");
  ASSERT_TRUE(writeFile(text, "hello\n"));
  update_mime_info(text.c_str(), 0, 1, 1);
  std::string binary = temp.file("data.bin");
  // The length is given because the bytes include a zero, at which the string would otherwise end
  // after three.
  ASSERT_TRUE(writeFile(binary, std::string("\x01\x02\x03\x00\xff\xfe", 6)));
  update_mime_info(binary.c_str(), 0, 1, 1);
  // Deliberately left without update_mime_info, so that the viewer finds no type.
  std::string untyped = temp.file("untyped");
  ASSERT_TRUE(writeFile(untyped, "no type attribute\n"));
  struct Case {
    std::string path;
    int32 type;
    const char* alert;  // expected alert text, or null
    const char* shown;  // text shown, or null for an image
  } cases[] = {
      {text, ViewerWindow::kText, nullptr, "hello\n"},
      {MakeImage("a.png", "8x4!", "800%"), ViewerWindow::kImage, nullptr, nullptr},
      {binary, ViewerWindow::kText, nullptr, nullptr},
      {untyped, ViewerWindow::kText, "Error getting file type!", "no type attribute\n"},
      {temp.path(), ViewerWindow::kText, "Error getting file type!", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Queued before the window opens, since the alert comes up while Open is still waiting.
    if (c.alert != nullptr) test_kit::AnswerAlert(0);
    ViewerWindow* window = Open(c.path);
    std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
    // Taking the log also empties it: the folder is the second case to raise an alert and must
    // still count just one.
    ASSERT_EQ(alerts.size(), c.alert != nullptr ? 1u : 0u);
    if (c.alert != nullptr) {
      EXPECT_EQ(alerts[0].title, "Error!");
      EXPECT_EQ(alerts[0].text, c.alert);
    }
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(window->fileType, c.type);
    // Exactly one of the two views exists, and the menu bar carries the menu that goes with it.
    EXPECT_EQ(window->imageView != nullptr, c.type == ViewerWindow::kImage);
    EXPECT_EQ(window->textView != nullptr, c.type == ViewerWindow::kText);
    EXPECT_EQ(
        window->menuBar->FindItem(c.type == ViewerWindow::kImage ? "Image" : "Text") != nullptr,
        true);
    // The binary file counts as text too, but its null here leaves the content unchecked.
    if (c.shown != nullptr) {
      EXPECT_STREQ(window->textView->Text(), c.shown);
    }
    window->Unlock();
  }
}

TEST_F(Viewer, ImagesAreDrawnAtTheChosenScaleAsImageMagickSamplesThem) {
  REQUIRE_TOOL("compare", "imagemagick");
  // Flat blocks of 8 x 8 pixels make a wrongly placed sample visible as a wrong colour at a
  // block's edge.
  std::string png = MakeImage("blocks.png", "8x4!", "800%");
  struct Case {
    const char* name;
    float scale;
    int width;  // the view's width in pixels: the bitmap's right edge x scale, + 1
  } scales[] = {{"50", 0.5f, 32}, {"100", 1.0f, 64}, {"200", 2.0f, 127}};
  for (const char* format : {"png", "jpg", "bmp"}) {
    std::string path = temp.file(std::string("blocks.") + format);
    if (std::string(format) != "png") {
      // BMP3: the classic 40-byte header.
      const std::string out = std::string(format) == "bmp" ? "BMP3:" + path : path;
      // Differing samples this same file and not the PNG, so whatever JPEG loses is on both sides
      // of the comparison.
      ASSERT_EQ(run(shellQuote(imageMagick()) + " " + shellQuote(png) +
                    " -type TrueColor -quality 100 " + shellQuote(out)),
                0);
      update_mime_info(path.c_str(), 0, 1, 1);
    }
    ViewerWindow* window = Open(path);
    ASSERT_EQ(window->fileType, ViewerWindow::kImage) << format;
    for (const Case& c : scales) {
      SCOPED_TRACE(std::string(format) + " at " + c.name + "%");
      Scale(window, c.scale);
      // Must follow Scale, which moves the limits; at the largest size the whole image is in view.
      Grow(window);
      Image shown = Shown(window);
      // The 64-pixel image has its right edge at 63. At 50 % that is 31.5, counted as 31, + 1 =
      // 32; at 200 % it is 126, + 1 = 127, one short of 128.
      EXPECT_EQ(shown.width, c.width);
      EXPECT_EQ(Differing(shown, path), 0);
      EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram(std::string("viewer-") +
                                                                     format + "-" + c.name + ".png")
                                              .c_str()),
                B_OK);
    }
  }
}

TEST_F(Viewer, ScaleAndStretchSetTheWindowLimits) {
  std::string path = MakeImage("wide.png", "100x50!");
  ViewerWindow* window = Open(path);
  ASSERT_TRUE(window->Lock());
  const float bar = window->menuBar->Frame().bottom;
  window->Unlock();
  // The 100 x 50 image has its edges at 99 and 49, or 198 and 98 at 200 %. The largest window is
  // 14 more each way, 113 and 63, then 212 and 112, with bar + 1 added to the height for the menu
  // bar. Stretched, the image has no largest size (-1), and the screen's 1023 and 767 take its
  // place.
  struct Case {
    const char* step;
    BMessage message;
    float width, height;  // GetMaxSize
    float maxW, maxH, minW, minH;
    bool stretched;
  } cases[] = {
      {"100%", BMessage('scal'), 99, 49, 113, 63 + bar + 1, 46, bar + 47, false},
      {"200%", BMessage('scal'), 198, 98, 212, 112 + bar + 1, 46, bar + 47, false},
      {"stretch", BMessage('tfit'), -1, -1, 1023, 767 + bar + 1, 46, bar + 47, true},
      {"unstretch", BMessage('tfit'), 198, 98, 212, 112 + bar + 1, 46, bar + 47, false},
      // No fields: neither scale nor mode changes.
      {"empty", BMessage('scal'), 198, 98, 212, 112 + bar + 1, 46, bar + 47, false},
  };
  // A message can't be given fields in the table, so the first two get theirs here; the indexes
  // depend on the table's order.
  cases[0].message.AddFloat("scale", 1.0f);
  cases[1].message.AddFloat("scale", 2.0f);
  // The steps act on one window and build on each other: 'tfit' switches stretching on and then
  // off, and "unstretch" expects the 200 % set before it to come back.
  for (Case& c : cases) {
    SCOPED_TRACE(c.step);
    Post(window, c.message);
    ASSERT_TRUE(window->Lock());
    // Set to 0 so that the -1 of the stretched case can only come from the call.
    float width = 0, height = 0;
    window->imageView->GetMaxSize(&width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    float minW, maxW, minH, maxH;
    window->GetSizeLimits(&minW, &maxW, &minH, &maxH);
    EXPECT_EQ(maxW, c.maxW);
    EXPECT_EQ(maxH, c.maxH);
    EXPECT_EQ(minW, c.minW);
    EXPECT_EQ(minH, c.minH);
    EXPECT_EQ(window->stretchItem->IsMarked(), c.stretched);
    EXPECT_EQ(window->scaleMenu->IsEnabled(), !c.stretched);
    window->Unlock();
    if (c.stretched) {
      Grow(window);
      EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram("viewer-stretch.png").c_str()),
                B_OK);
    }
  }
}

TEST_F(Viewer, AnImageWindowOpensZoomedToItsLimitsWithinTheScreen) {
  struct Case {
    const char* name;
    const char* size;
    float width, height;  // the frame's extent
    bool belowBar;        // the height is counted below the menu bar
  } const cases[] = {
      {"small", "100x50!", 113, 63, true},
      // Wider and taller than the 1024 x 768 screen: the screen bounds it.
      {"large", "1500x1000!", 1023, 767, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewerWindow* window = Open(MakeImage((std::string(c.name) + ".png").c_str(), c.size));
    ASSERT_TRUE(window->Lock());
    const float bar = window->menuBar->Frame().bottom;
    // The small image gives the same extent as its 100 % limits, 99 + 14 and 49 + 14, plus the
    // bar's rows. The large one stops at 767 with the bar included.
    const float height = c.belowBar ? c.height + bar + 1 : c.height;
    // Open asks for a frame at (50, 50), so a corner at (0, 0) shows that the window was zoomed.
    EXPECT_EQ(window->Frame(), BRect(0, 0, c.width, height));
    window->Unlock();
  }
}

TEST_F(Viewer, MaxFitsTheImageToTheScreen) {
  // The smaller of the two fits wins. For "large" the width gives 997 / 1999, about 0.50, against
  // 701 / 999, about 0.70, for the height. For "tall" the height's 0.70 beats 997 / 99, about 10.
  // For "dot" it is 721 against 997, each over 1.
  struct Case {
    const char* name;
    const char* size;
    // Where the view sits matters, as its left and top are taken off the room: a top of 20 leaves
    // 701 of the height, a top of 0 leaves 721.
    BPoint origin;
    float scale;
  } cases[] = {
      {"large", "2000x1000!", BPoint(0, 20), (1023.0f - 14 - 0 - 12) / 1999},
      {"tall", "100x1000!", BPoint(0, 20), (767.0f - 14 - 20 - 32) / 999},
      // A one-pixel side counts as 1.
      {"dot", "1x1!", BPoint(0, 0), (767.0f - 14 - 0 - 32) / 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = MakeImage((std::string(c.name) + ".png").c_str(), c.size);
    // The view is built without a window; the fit comes from the screen, and the 0 passed as scale
    // is replaced by it.
    TImageView view(BRect(c.origin, c.origin + BPoint(200, 200)), path.c_str(), 0.0f,
                    TImageView::kFitScreen);
    EXPECT_FLOAT_EQ(view.Scale(), c.scale);
    // The fit is worked out once and then kept as a fixed scale.
    EXPECT_EQ(view.ScaleMode(), TImageView::kFixedScale);
  }
  // "Max" stays marked in the window while the fit scale applies.
  ViewerWindow* window = Open(temp.file("large.png"));
  // Uses the "large" file the loop wrote, and sends a mode with no scale.
  BMessage max('scal');
  max.AddInt32("scale_mode", 2);
  Post(window, max);
  ASSERT_TRUE(window->Lock());
  EXPECT_STREQ(window->scaleMenu->FindMarked()->Label(), "Max");
  // 2000 pixels can't fit a 1024-pixel screen at full size, so the fit has to shrink them.
  EXPECT_LT(window->imageView->Scale(), 1.0f);
  window->Unlock();
  Grow(window);
  EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram("viewer-max.png").c_str()), B_OK);
}

TEST_F(Viewer, TextWrapsToTheWindowEdge) {
  // 300 words without a line feed make one paragraph far wider than the screen.
  std::string words;
  for (int i = 0; i < 300; i++) words += "word" + std::to_string(i) + " ";
  std::string path = temp.file("long.txt");
  ASSERT_TRUE(writeFile(path, words + "\nshort line\n"));
  update_mime_info(path.c_str(), 0, 1, 1);
  ViewerWindow* window = Open(path);
  ASSERT_TRUE(window->Lock());
  // Wider than the screen: the window is cut to the screen's edge - 100.
  EXPECT_EQ(window->Bounds().Width(), 1023 - 100);
  // The long paragraph, the short line and the empty line after the last line feed.
  EXPECT_EQ(window->textView->CountLines(), 3);
  window->Unlock();
  // This message is a switch: the first turns wrapping on, the second, further down, turns it off.
  Post(window, BMessage('wrap'));
  ASSERT_TRUE(window->Lock());
  EXPECT_TRUE(window->wrapToEdge);
  const BRect rect = window->textView->TextRect();
  EXPECT_EQ(rect.right, window->textView->Frame().left + window->Bounds().right - 17);
  // The long paragraph now takes several lines, and the loop below checks that none runs past the
  // text rectangle, with 1 allowed for rounding.
  EXPECT_GT(window->textView->CountLines(), 3);
  for (int32 i = 0; i < window->textView->CountLines(); i++)
    EXPECT_LE(window->textView->LineWidth(i), rect.Width() + 1) << i;
  window->Unlock();
  EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram("viewer-wrapped.png").c_str()),
            B_OK);
  // Unwrapped again: one line per paragraph, the text as wide as it is.
  Post(window, BMessage('wrap'));
  ASSERT_TRUE(window->Lock());
  EXPECT_FALSE(window->wrapToEdge);
  // The item for wrapping to the edge can be chosen only while wrapping is on.
  EXPECT_FALSE(window->edgeItem->IsEnabled());
  EXPECT_EQ(window->textView->CountLines(), 3);
  EXPECT_EQ(window->textView->TextRect().right, window->textWidth);
  window->Unlock();
}

// A text window is as large as its text and the scroll bars, within the
// screen's bottom less 100.
TEST_F(Viewer, ATextWindowTakesItsTextsSizeWithinTheScreen) {
  std::string tall;
  for (int i = 0; i < 200; i++) tall += "line\n";
  const struct {
    const char* name;
    std::string text;
    bool high;  // taller than the screen
  } cases[] = {{"short.txt", "short line\n", false}, {"tall.txt", tall, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = temp.file(c.name);
    ASSERT_TRUE(writeFile(path, c.text));
    update_mime_info(path.c_str(), 0, 1, 1);
    ViewerWindow* window = Open(path);
    ASSERT_TRUE(window->Lock());
    // Counts the empty line after the final line feed, so "short line\n" has 2; TextHeight takes
    // the last index, hence lines - 1.
    const int32 lines = window->textView->CountLines();
    // The first row below the menu bar. If the bar ended at row 18, this would be 19 and the tall
    // window's height 767 - 19 - 100 = 648.
    const float top = window->menuBar->Frame().bottom + 1;
    EXPECT_EQ(window->Bounds().Width(), window->textWidth + 14);
    EXPECT_EQ(window->Bounds().Height(),
              c.high ? 767 - top - 100 : window->textView->TextHeight(0, lines - 1) + 14);
    window->Unlock();
  }
}

TEST_F(Viewer, LargeTextIsCutAtACharacterWithANote) {
  // 16 MiB - 1 bytes of "a", then a two-byte character across the limit.
  std::string big(size_t(kLargestViewedText) - 1, 'a');
  // The first byte of the character is the last one within the limit and the second falls outside,
  // so a cut by bytes alone would leave half a character.
  big += "\xc3\xa9 and more";
  std::string path = temp.file("big.txt");
  ASSERT_TRUE(writeFile(path, big));
  const std::string shown = ViewerWindow::LoadText(path.c_str());
  // The split character is dropped whole, so one byte less than the limit remains before the note.
  EXPECT_EQ(shown, std::string(size_t(kLargestViewedText) - 1, 'a') + kTextCutNote);
  std::string small = temp.file("small.txt");
  // The same character in a file under the limit stays, and no note is added.
  ASSERT_TRUE(writeFile(small, "\xc3\xa9"));
  EXPECT_EQ(ViewerWindow::LoadText(small.c_str()), "\xc3\xa9");
  // A file that can't be read gives empty text, not a failure.
  EXPECT_EQ(ViewerWindow::LoadText(temp.file("missing").c_str()), "");
}

// A PNG signature and header chunk claiming the size, with no image data.
std::string PngHeader(uint32 width, uint32 height) {
  // PNG stores numbers with the highest byte first: 10000 is 0x2710 and becomes 00 00 27 10.
  auto be32 = [](uint32 v) {
    return std::string{(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
  };
  // The length is passed because the literal holds zero bytes. The CRC below runs over this
  // string, so it covers the chunk's name and data but not the length field.
  std::string chunk = "IHDR" + be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
  uint32 crc = 0xffffffffu;
  // Taken as unsigned: a negative char would be widened with ones and spoil the upper bits of the
  // CRC.
  for (unsigned char byte : chunk) {
    crc ^= byte;
    // One step per bit: 0u - (crc & 1) is all ones when the lowest bit is set and zero otherwise,
    // so the polynomial is applied only in the first case.
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  // 13 counts the data alone, 4 + 4 + 5 bytes, without the four of the name. The checksum is
  // inverted at the end, as PNG requires, so the header is well formed and only the claimed size
  // is at issue.
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + chunk + be32(crc ^ 0xffffffffu);
}

TEST_F(Viewer, HostileImagesAreRefusedOrShown) {
  std::string good = MakeImage("good.png", "8x4!", "800%");
  std::string bytes = testsupport::readFile(good);
  struct Case {
    const char* name;
    std::string content;  // empty: made by ImageMagick
    bool decoded;
  } cases[] = {
      {"truncated.png", bytes.substr(0, bytes.size() / 2), false},
      {"oversized.png", PngHeader(10000, 10000), false},
      {"empty.png", "", false},
      {"dot.png", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = temp.file(c.name);
    // Chosen by name, because empty.png has empty content too but is to be written as a file of no
    // bytes.
    if (std::string(c.name) == "dot.png")
      path = MakeImage(c.name, "1x1!");
    else {
      ASSERT_TRUE(writeFile(path, c.content));
      update_mime_info(path.c_str(), 0, 1, 1);
    }
    test_kit::ScopedRecording recording;
    // Queued in every case, whether or not an alert comes; unlike the type test, this one doesn't
    // count them.
    test_kit::AnswerAlert(0);
    ViewerWindow* window = Open(path);
    ASSERT_TRUE(window->Lock());
    const bool image = window->imageView != nullptr;
    // A refused image may show as a missing image view or as a view without a bitmap; both count
    // as not decoded.
    const bool decoded = image && window->imageView->Bitmap() != nullptr;
    EXPECT_EQ(decoded, c.decoded);
    window->Unlock();
    // Every mode on whatever was decoded.
    if (image) {
      // The modes run even when the view holds no bitmap. Stretching is switched on and off again,
      // so the last scale applies to an unstretched view.
      BMessage max('scal');
      max.AddInt32("scale_mode", 2);
      Post(window, max);
      Post(window, BMessage('tfit'));
      Grow(window);
      Post(window, BMessage('tfit'));
      Scale(window, 2.0f);
    }
    // Drawing has to succeed for refused images as well.
    EXPECT_EQ(
        test_kit::SavePng(
            window, testsupport::besideProgram(std::string("viewer-") + c.name + ".png").c_str()),
        B_OK);
  }
}

TEST_F(Viewer, RefsOpenOneViewerPerRegularFile) {
  std::string a = temp.file("first.txt"), b = temp.file("second.txt");
  ASSERT_TRUE(writeFile(a, "a\n"));
  ASSERT_TRUE(writeFile(b, "b\n"));
  update_mime_info(a.c_str(), 0, 1, 1);
  update_mime_info(b.c_str(), 0, 1, 1);
  ViewerWindow* window = Open(a);
  BMessage refs(B_REFS_RECEIVED);
  // One regular file and one folder: only the file may get a viewer.
  for (const std::string& path : {b, temp.path()}) {
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
    refs.AddRef("refs", &ref);
  }
  Post(window, refs);
  BWindow* second = test_kit::FindWindow("second.txt", 30000000);
  ASSERT_NE(second, nullptr);
  ViewerWindow* viewer = dynamic_cast<ViewerWindow*>(second);
  ASSERT_NE(viewer, nullptr);
  // This window was not made by Open, so it is listed by hand for the destructor to close.
  windows.push_back(viewer);
  ASSERT_TRUE(viewer->Lock());
  EXPECT_STREQ(viewer->textView->Text(), "b\n");
  viewer->Unlock();
  // A viewer's title is the last part of its path, so the folder's name is searched. Post has
  // already waited for all refs to be handled, so no later window is expected.
  EXPECT_EQ(test_kit::FindWindow(temp.path().substr(temp.path().rfind('/') + 1).c_str()), nullptr);
}

TEST_F(Viewer, FilesChosenInTheOpenPanelOpenInNewViewers) {
  std::string a = temp.file("first.txt"), b = temp.file("chosen.txt");
  ASSERT_TRUE(writeFile(a, "a\n"));
  ASSERT_TRUE(writeFile(b, "chosen\n"));
  update_mime_info(a.c_str(), 0, 1, 1);
  update_mime_info(b.c_str(), 0, 1, 1);
  ViewerWindow* window = Open(a);
  Post(window, BMessage('open'));
  ASSERT_EQ(test_kit::ShownFilePanels().size(), 1u);
  // A file and a folder are chosen together, as in the refs test.
  ASSERT_TRUE(test_kit::AnswerFilePanel({b, temp.path()}));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ViewerWindow* chosen = dynamic_cast<ViewerWindow*>(test_kit::FindWindow("chosen.txt", 30000000));
  ASSERT_NE(chosen, nullptr);
  // Listed by hand for the destructor, since the panel opened it.
  windows.push_back(chosen);
  ASSERT_TRUE(chosen->Lock());
  EXPECT_STREQ(chosen->textView->Text(), "chosen\n");
  chosen->Unlock();
  EXPECT_TRUE(test_kit::ShownFilePanels().empty()) << "the panel hides when done";
}

// The program in this process: a folder dropped on a viewer goes to the
// application, which shows it in the focused pane; the viewer stays.
TEST_F(Viewer, ADropTakesTheMainWindowToTheEntry) {
  const std::string home = platform::native_folders().home;
  const std::string folder = home + "/dropped";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  mkdir((platform::native_folders().settings + "/Zubrant").c_str(), 0755);
  // Written before the application is created, so that it starts with these panes. Both show the
  // home folder, which makes a change in either one visible.
  std::string prefs = "NumPanes=2\n";
  for (int i = 0; i < 2; i++) prefs += "Pane" + std::to_string(i) + "=" + home + "\n";
  ASSERT_TRUE(writeFile(platform::native_folders().settings + "/Zubrant/Zubrant.pref", prefs));
  HalvrenApplication* app = new HalvrenApplication;
  // Run blocks until the application quits, so it gets its own thread while the test drives the
  // windows.
  testsupport::BoundedThread runner("the application's Run", [app] { app->Run(); });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  HalvrenWindow* main = app->mainWindow;
  ASSERT_TRUE(main->Lock());
  // The second pane gets the focus so that a drop which simply went to the first one would be
  // noticed.
  main->panes[1]->list->MakeFocus(true);
  main->Unlock();

  std::string text = temp.file("shown.txt");
  ASSERT_TRUE(writeFile(text, "shown\n"));
  update_mime_info(text.c_str(), 0, 1, 1);
  ViewerWindow* window = Open(text);
  BMessage drop(B_SIMPLE_DATA);
  entry_ref ref;
  ASSERT_EQ(get_ref_for_path(folder.c_str(), &ref), B_OK);
  drop.AddRef("refs", &ref);
  Post(window, drop);
  Post(window, BMessage(B_SIMPLE_DATA));  // no refs: ignored

  ASSERT_TRUE(main->Lock());
  EXPECT_EQ(main->panes[1]->list->path, folder);
  EXPECT_EQ(main->panes[0]->list->path, home);
  main->Unlock();
  ASSERT_TRUE(window->Lock());
  // The viewer itself must not have taken up the dropped folder.
  EXPECT_STREQ(window->Title(), "shown.txt");
  EXPECT_STREQ(window->textView->Text(), "shown\n");
  window->Unlock();
  main->PostMessage(B_QUIT_REQUESTED);
  // Run must have returned before the application is deleted, since its thread still uses the
  // object until then.
  ASSERT_TRUE(runner.joinWithin(30))
      << "the application's Run had not ended 30 s after it was asked to quit";
  delete app;
  EXPECT_EQ(test_kit::FindWindow("shown.txt"), nullptr) << "closed with the application";
  // The application closed the viewer, so the pointer is dead; left in the list, it would be
  // locked by the destructor.
  windows.clear();
}

}  // namespace
