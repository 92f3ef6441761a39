// The colour swatch in a window: the colour text, the colour window
// request on the set click count, dropped and edited colours, the
// disabled swatch, the active look, the checkerboard under a transparent
// colour, and the colour dragged out.
#include <gtest/gtest.h>
#include <tempdir.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <AppDefs.h>
#include <Message.h>
#include <TypeConstants.h>
#include <Window.h>

#include <TestKit.h>

#include "FakeHost.h"
#include "SwatchView.h"

namespace {

// Drives a window holding a colour swatch and a drop target, and checks what the swatch reports,
// asks for and paints. The tests inject clicks, drags and posted messages, wait until the window
// is idle, and then compare the invocation count, the swatch's colour, window pixels or the
// requests recorded by the fake host. The window handles messages on its own thread, so direct
// calls on the swatch are made under the window lock, and shared results sit behind a mutex or an
// atomic. Quitting the window deletes its views too, so what is wanted from them is read or copied
// before.
rgb_color C(uint8 r, uint8 g, uint8 b, uint8 a = 255) { return rgb_color{r, g, b, a}; }
// Packs a colour as 0xRRGGBB, the form in which PixelAt results are compared: rgb(255, 128, 0) is
// 0xFF8000, and the low byte is blue.
uint32 rgb(uint8 r, uint8 g, uint8 b) { return uint32(r) << 16 | uint32(g) << 8 | b; }

BMessage colourMessage(uint32 what, rgb_color colour) {
  BMessage message(what);
  message.AddData("RGBColor", B_RGB_COLOR_TYPE, &colour, sizeof(colour));
  return message;
}

// A view that keeps the messages dropped on it.
class DropTarget : public BView {
 public:
  DropTarget() : BView(BRect(100, 0, 149, 49), "drop", B_FOLLOW_NONE, B_WILL_DRAW) {}
  void MessageReceived(BMessage* message) override {
    if (message->WasDropped()) {
      // Runs on the window's thread, while the test reads the vector from its own.
      std::lock_guard<std::mutex> lock(mutex);
      dropped.push_back(*message);
      return;
    }
    BView::MessageReceived(message);
  }
  std::mutex mutex;
  std::vector<BMessage> dropped;
};

class SwatchWindow : public BWindow {
 public:
  SwatchWindow(KorvaneCommon* common, const char* title)
      : BWindow(BRect(50, 50, 209, 109), "swatch", B_TITLED_WINDOW, 0) {
    swatch =
        new KSwatchView(BRect(10, 10, 49, 39), common, title, C(255, 128, 0), new BMessage('swch'));
    AddChild(swatch);
    drop = new DropTarget;
    AddChild(drop);
  }
  void MessageReceived(BMessage* message) override {
    if (message->what == 'swch') {
      invoked++;
      return;
    }
    BWindow::MessageReceived(message);
  }
  // Lets the window handle what was injected; the number of invocations.
  int Invoked() {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    // Reading and zeroing in one step makes each call count just the invocations since the
    // previous one.
    return invoked.exchange(0);
  }
  // Owned by the window once added; this pointer and the next are dead after Quit().
  KSwatchView* swatch;
  DropTarget* drop;
  std::atomic<int> invoked{0};
};

TEST(Swatch, ColourTextIsHashAndSixUpperCaseDigits) {
  // The caller owns the array and frees it with delete[]. Alpha 7 leaves no trace in the text.
  std::unique_ptr<char[]> text(RGBtoText(C(255, 128, 0, 7)));
  EXPECT_STREQ(text.get(), "#FF8000");
}

TEST(Swatch, ClickCountOpensTheColourWindow) {
  FakeCommon common;
  SwatchWindow* window = new SwatchWindow(&common, "Ink");
  window->Show();
  test_kit::Click(window, BPoint(20, 20));
  EXPECT_EQ(window->Invoked(), 1);
  {
    std::lock_guard<std::mutex> lock(common.sentLock);
    ASSERT_EQ(common.sent.size(), 1u);
    EXPECT_EQ(common.sent[0].first, "ColorWindowAddon");
    const BMessage& conf = common.sent[0].second;
    EXPECT_EQ(conf.what, uint32('conf'));
    rgb_color colour;
    const void* data;
    ssize_t size;
    ASSERT_EQ(conf.FindData("RGBColor", B_RGB_COLOR_TYPE, &data, &size), B_OK);
    ASSERT_EQ(size, 4);
    memcpy(&colour, data, 4);
    EXPECT_EQ(colour, C(255, 128, 0));
    const char* title;
    ASSERT_EQ(conf.FindString("Title", &title), B_OK);
    EXPECT_STREQ(title, "Ink");
    void* target = nullptr;
    conf.FindPointer("Target", &target);
    EXPECT_EQ(target, window->swatch);
    EXPECT_EQ(common.tips.count("Ink"), 1u);
    // Emptied so that the size checked below counts only requests made after SetClicks(2).
    common.sent.clear();
  }
  ASSERT_TRUE(window->Lock());
  window->swatch->SetClicks(2);
  window->Unlock();
  // The last argument is the click's number in its series. Both clicks invoke, giving 2, but only
  // the one numbered 2 reaches the set count and sends a request.
  test_kit::Click(window, BPoint(20, 20), B_PRIMARY_MOUSE_BUTTON, 0, 1);
  test_kit::Click(window, BPoint(20, 20), B_PRIMARY_MOUSE_BUTTON, 0, 2);
  EXPECT_EQ(window->Invoked(), 2);
  {
    std::lock_guard<std::mutex> lock(common.sentLock);
    EXPECT_EQ(common.sent.size(), 1u);  // on the double click only
  }
  if (window->Lock()) window->Quit();
}

// With a null host the click still sends 'swch'; there is just nobody to ask for a colour window.
TEST(Swatch, WithoutTheHostsServicesAClickOnlyInvokes) {
  SwatchWindow* window = new SwatchWindow(nullptr, "Ink");
  window->Show();
  test_kit::Click(window, BPoint(20, 20));
  EXPECT_EQ(window->Invoked(), 1);
  if (window->Lock()) window->Quit();
}

TEST(Swatch, WithoutTitleNeverAsks) {
  FakeCommon common;
  SwatchWindow* window = new SwatchWindow(&common, nullptr);
  window->Show();
  test_kit::Click(window, BPoint(20, 20));
  EXPECT_EQ(window->Invoked(), 1);
  if (window->Lock()) window->Quit();
  std::lock_guard<std::mutex> lock(common.sentLock);
  EXPECT_TRUE(common.sent.empty());
}

TEST(Swatch, DisabledIgnoresClicksAndDropsButTakesEditedColours) {
  FakeCommon common;
  SwatchWindow* window = new SwatchWindow(&common, "Ink");
  window->Show();
  ASSERT_TRUE(window->Lock());
  window->swatch->SetEnabled(false);
  window->Unlock();
  test_kit::Click(window, BPoint(20, 20));
  BMessage paste = colourMessage(B_PASTE, C(1, 2, 3));
  window->PostMessage(&paste, window->swatch);
  // Waits until the click and the paste have been handled; zero shows that neither got through
  // while disabled.
  EXPECT_EQ(window->Invoked(), 0);
  EXPECT_EQ(test_kit::PixelAt(window, 25, 25), rgb(239, 239, 239));  // the empty grey look
  BMessage noTitle = colourMessage('setC', C(4, 5, 6));
  window->PostMessage(&noTitle, window->swatch);  // "Title" missing: ignored
  BMessage edited = colourMessage('setC', C(7, 8, 9));
  edited.AddString("Title", "Ink");
  window->PostMessage(&edited, window->swatch);
  // Two 'setC' messages were posted but one invocation is counted. The colour (7, 8, 9) below
  // shows it was the titled one, taken although the swatch is still disabled.
  EXPECT_EQ(window->Invoked(), 1);
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(window->swatch->Color(), C(7, 8, 9));
  window->swatch->SetEnabled(true);
  window->Unlock();
  BMessage dropped = colourMessage(B_PASTE, C(10, 20, 30));
  window->PostMessage(&dropped, window->swatch);
  EXPECT_EQ(window->Invoked(), 1);
  EXPECT_EQ(test_kit::PixelAt(window, 25, 25), rgb(10, 20, 30));
  // A paste without a colour, or with a colour of the wrong size, is
  // ignored.
  BMessage bare(B_PASTE);
  bare.AddString("text/plain", "#FFFFFF");
  window->PostMessage(&bare, window->swatch);
  BMessage cut(B_PASTE);
  const uint8 three[3] = {1, 2, 3};
  cut.AddData("RGBColor", B_RGB_COLOR_TYPE, three, 3);
  window->PostMessage(&cut, window->swatch);
  EXPECT_EQ(window->Invoked(), 0);
  ASSERT_TRUE(window->Lock());
  // Still the colour of the last valid paste, so neither of the two messages changed anything.
  EXPECT_EQ(window->swatch->Color(), C(10, 20, 30));
  window->Unlock();
  // A colour dropped as a message of command 0 is taken too.
  BMessage plain = colourMessage(0, C(40, 50, 60));
  window->PostMessage(&plain, window->swatch);
  EXPECT_EQ(window->Invoked(), 1);
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(window->swatch->Color(), C(40, 50, 60));
  window->Unlock();
  if (window->Lock()) window->Quit();
  std::lock_guard<std::mutex> lock(common.sentLock);
  // The only click came while the swatch was disabled, and pasted or edited colours ask for no
  // colour window.
  EXPECT_TRUE(common.sent.empty());
}

// The swatch sits at (10, 10): its outer three pixels show the look.
TEST(Swatch, TheActiveLookIsThreeRingsAndTakesEffectAtTheNextRedraw) {
  FakeCommon common;
  SwatchWindow* window = new SwatchWindow(&common, "Ink");
  window->Show();
  // Samples the diagonal from the top left corner inwards, depth 0 to 3, once pending drawing is
  // done. The bevel is two pixels wide, so depth 2 already shows the colour; the rings are three
  // wide, so only depth 3 does.
  auto corner = [window] {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    return std::vector<uint32>{test_kit::PixelAt(window, 10, 10), test_kit::PixelAt(window, 11, 11),
                               test_kit::PixelAt(window, 12, 12),
                               test_kit::PixelAt(window, 13, 13)};
  };
  const std::vector<uint32> bevel = {rgb(184, 184, 184), rgb(96, 96, 96), rgb(255, 128, 0),
                                     rgb(255, 128, 0)};
  const std::vector<uint32> rings = {rgb(0, 0, 0), rgb(255, 255, 255), rgb(0, 0, 0),
                                     rgb(255, 128, 0)};
  EXPECT_EQ(corner(), bevel);
  // The bevel's inner light edge along the bottom and the right.
  EXPECT_EQ(test_kit::PixelAt(window, 30, 38), rgb(216, 216, 216));
  // The swatch ends at x = 49 and y = 39, so 48 and 38 lie one pixel in from its edges.
  EXPECT_EQ(test_kit::PixelAt(window, 48, 25), rgb(216, 216, 216));
  ASSERT_TRUE(window->Lock());
  // Only the state changes here; the pixels stay as they were until something redraws the swatch.
  window->swatch->SetActive(true);
  window->Unlock();
  EXPECT_EQ(corner(), bevel) << "not redrawn yet";
  ASSERT_TRUE(window->Lock());
  // This is the colour the swatch already has: the call is made for the redraw it causes.
  window->swatch->SetColor(C(255, 128, 0));
  window->Unlock();
  EXPECT_EQ(corner(), rings);
  ASSERT_TRUE(window->Lock());
  window->swatch->SetActive(false);
  window->swatch->SetColor(C(255, 128, 0));
  window->Unlock();
  EXPECT_EQ(corner(), bevel);
  if (window->Lock()) window->Quit();
}

TEST(Swatch, TransparentColourShowsTheCheckerboard) {
  FakeCommon common;
  SwatchWindow* window = new SwatchWindow(&common, "Ink");
  window->Show();
  ASSERT_TRUE(window->Lock());
  window->swatch->SetColor(C(0, 0, 0, 128));
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::SavePng(window, testsupport::besideProgram("swatch.png").c_str());
  // Inside the bevel (2 pixels) the 4 x 4 squares alternate light grey and
  // white under half black.
  uint32 a = test_kit::PixelAt(window, 10 + 2, 10 + 2);
  // Offsets 2 and 6 lie in neighbouring squares, so a and b differ. A step of four pixels down
  // must give the same change as a step to the right.
  uint32 b = test_kit::PixelAt(window, 10 + 6, 10 + 2);
  EXPECT_NE(a, b);
  EXPECT_EQ(test_kit::PixelAt(window, 10 + 2, 10 + 6), b);
  // The low byte is blue. Black at alpha 128 over white leaves about 255 * 127 / 255 = 127, so the
  // two bounds rule out both plain black, 0, and uncovered white, 255.
  EXPECT_LT(a & 255, 200u);
  EXPECT_GT(a & 255, 60u);
  if (window->Lock()) window->Quit();
}

TEST(Swatch, DraggedOutAsColourAndText) {
  FakeCommon common;
  SwatchWindow* window = new SwatchWindow(&common, nullptr);
  window->Show();
  // Presses inside the swatch and releases inside the drop target, which covers x from 100 to 149.
  test_kit::Drag(window, BPoint(20, 20), window, BPoint(120, 20));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // A press that turns into a drag does not count as a click.
  EXPECT_EQ(window->Invoked(), 0);
  std::vector<BMessage> dropped;
  {
    std::lock_guard<std::mutex> lock(window->drop->mutex);
    // A copy, since the target goes away with the window and the checks come after that.
    dropped = window->drop->dropped;
  }
  if (window->Lock()) window->Quit();
  ASSERT_EQ(dropped.size(), 1u);
  const BMessage& drop = dropped[0];
  EXPECT_EQ(drop.what, uint32(B_PASTE));
  const void* data;
  ssize_t size;
  ASSERT_EQ(drop.FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
  // The text carries its length and no closing zero byte: with one, the size would be 8 and the
  // strings would differ.
  EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)), "#FF8000");
  ASSERT_EQ(drop.FindData("RGBColor", B_RGB_COLOR_TYPE, &data, &size), B_OK);
  // The bytes lie in the order red, green, blue, alpha, with full opacity last.
  EXPECT_EQ(memcmp(data, "\xff\x80\x00\xff", 4), 0);
  const char* types;
  ASSERT_EQ(drop.FindString("be:types", &types), B_OK);
  EXPECT_STREQ(types, "text/plain");
  int32 action;
  // Index 1 is the second entry of the field, as indices start at 0.
  EXPECT_EQ(drop.FindInt32("be:actions", 1, &action), B_OK);
  EXPECT_EQ(action, int32(B_TRASH_TARGET));
}

}  // namespace
