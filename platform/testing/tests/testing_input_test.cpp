// The test kit's typing, clicks and pixel reads: each character typed is one
// key with its bytes, a press and release leave no modifier held, and reads
// outside a window or of no window answer "nothing" instead of reading
// elsewhere.
#include <InterfaceDefs.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include <ClockSource.h>
#include <TestKit.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Notes every key and button message the view gets, one line each.
class NotingView : public BView {
 public:
  explicit NotingView(BRect frame) : BView(frame, "notes", B_FOLLOW_ALL, B_WILL_DRAW) {
    SetViewColor(10, 20, 30);
  }
  void KeyDown(const char* bytes, int32) override { Note("down", bytes); }
  void KeyUp(const char* bytes, int32) override { Note("up", bytes); }
  void MouseDown(BPoint) override { Note("press", ""); }
  void MouseUp(BPoint) override { Note("release", ""); }

  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<std::string> notes;
    notes.swap(fNotes);
    return notes;
  }

 private:
  void Note(const char* what, const char* bytes) {
    const BMessage* message = Window()->CurrentMessage();
    int32 key = 0, modifiers = 0;
    message->FindInt32("key", &key);
    message->FindInt32("modifiers", &modifiers);
    std::string line = what;
    for (const char* b = bytes; *b != 0; b++) line += " " + std::to_string((uint8)*b);
    line += " key " + std::to_string(key) + " modifiers " + std::to_string(modifiers & 0xff);
    int32 clicks = 0;
    if (message->FindInt32("clicks", &clicks) == B_OK) line += " clicks " + std::to_string(clicks);
    std::lock_guard<std::mutex> lock(fMutex);
    fNotes.push_back(line);
  }

  std::mutex fMutex;
  std::vector<std::string> fNotes;
};

class TestKitInput : public testing::Test {
 protected:
  // Click counts go by the kits' clock: it stands still unless moved.
  platform::ScopedVirtualClock clock;
  void SetUp() override {
    window = new BWindow(BRect(0, 0, 39, 29), "input", B_TITLED_WINDOW, 0);
    view = new NotingView(window->Bounds());
    window->AddChild(view);
    view->MakeFocus(true);
    window->Show();
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  void TearDown() override {
    if (window->Lock()) window->Quit();
  }
  BWindow* window = nullptr;
  NotingView* view = nullptr;
};

TEST_F(TestKitInput, EachCharacterTypedIsOneKeyWithItsBytes) {
  struct Case {
    const char* text;
    std::vector<std::string> notes;
  } const cases[] = {
      {"a", {"down 97 key 60 modifiers 0", "up 97 key 60 modifiers 0"}},
      {"A", {"down 65 key 60 modifiers 1", "up 65 key 60 modifiers 1"}},
      {"\xc3\xa9", {"down 195 169 key 0 modifiers 0", "up 195 169 key 0 modifiers 0"}},
      // Three bytes from the lowest lead byte of their length on.
      {"\xe0\xa4\x95", {"down 224 164 149 key 0 modifiers 0", "up 224 164 149 key 0 modifiers 0"}},
      {"\xe2\x82\xac", {"down 226 130 172 key 0 modifiers 0", "up 226 130 172 key 0 modifiers 0"}},
      {"\xf0\x9f\x99\x82",
       {"down 240 159 153 130 key 0 modifiers 0", "up 240 159 153 130 key 0 modifiers 0"}},
  };
  for (const Case& c : cases) {
    test_kit::TypeText(window, c.text);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(view->Take(), c.notes) << c.text;
  }
}

TEST_F(TestKitInput, APressAndAReleaseWithoutModifiersLeaveNoneHeld) {
  test_kit::MouseDown(window, BPoint(5, 5));
  test_kit::MouseUp(window, BPoint(5, 5));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(view->Take(), (std::vector<std::string>{"press key 0 modifiers 0 clicks 1",
                                                    "release key 0 modifiers 0"}));
  EXPECT_EQ(modifiers() & 0xff, 0u);
  // Without a count of clicks, a second click within half a second counts
  // as a double; one later, as a single click again.
  const struct {
    bigtime_t after;
    int32 clicks;
  } clicks[] = {{500000, 2}, {500001, 1}};
  for (const auto& c : clicks) {
    clock.Advance(c.after);
    test_kit::Click(window, BPoint(5, 5));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(view->Take(), (std::vector<std::string>{
                                "press key 0 modifiers 0 clicks " + std::to_string(c.clicks),
                                "release key 0 modifiers 0"}))
        << c.after;
  }
  // A drag without modifiers holds none either.
  clock.Advance(1000000);
  test_kit::Drag(window, BPoint(5, 5), window, BPoint(20, 20));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(view->Take(), (std::vector<std::string>{"press key 0 modifiers 0 clicks 1",
                                                    "release key 0 modifiers 0"}));
}

TEST_F(TestKitInput, PixelsAreReadOnlyInsideAWindowThatExists) {
  ASSERT_EQ(test_kit::PixelAt(window, 39, 29), 0x0a141eu);
  EXPECT_EQ(test_kit::PixelAt(window, 0, 0), 0x0a141eu) << "the first pixel is inside";
  struct Case {
    int32 x, y;
  } const outside[] = {{40, 0}, {0, 30}, {-1, 0}, {0, -1}};
  for (const Case& c : outside)
    EXPECT_EQ(test_kit::PixelAt(window, c.x, c.y), 0xffffffffu) << c.x << "," << c.y;
  EXPECT_EQ(test_kit::PixelAt(nullptr, 0, 0), 0xffffffffu);

  test_kit::Capture capture;
  EXPECT_FALSE(test_kit::ReadPixels(nullptr, &capture)) << "no window";
  EXPECT_FALSE(test_kit::ReadPixels(window, nullptr)) << "no capture";
  ASSERT_TRUE(test_kit::ReadPixels(window, &capture));
  EXPECT_EQ(capture.width, 40);
  EXPECT_EQ(capture.At(39, 29), 0x0a141eu);
  EXPECT_EQ(capture.At(40, 0), 0xffffffffu);
}

}  // namespace

namespace {

class GreetingView : public BView {
 public:
  explicit GreetingView(BRect frame) : BView(frame, "greeting", B_FOLLOW_ALL, B_WILL_DRAW) {}
  void Draw(BRect) override { DrawString("hello", BPoint(2, 12)); }
};

}  // namespace

// A recording logs the text views draw while it lasts, and drops at its end
// the scripted answers no menu or alert took.
TEST(TestKitRecording, LogsDrawnTextAndDropsUnusedScriptsAtItsEnd) {
  {
    test_kit::ScopedRecording recording;
    test_kit::AnswerAlert(1);
    test_kit::ChooseMenuItem("Open");
    BWindow* window = new BWindow(BRect(0, 0, 59, 19), "greeting", B_TITLED_WINDOW, 0);
    window->AddChild(new GreetingView(window->Bounds()));
    window->Show();
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    bool greeted = false;
    for (const interface_kit::DrawRecord& drawn : recording.TakeDrawLog())
      greeted = greeted || (drawn.text == "hello" && drawn.view == "greeting");
    EXPECT_TRUE(greeted) << "the view's text was not logged";
    if (window->Lock()) window->Quit();
  }
  int32 answer = -1;
  EXPECT_FALSE(interface_kit::PopAlertAnswer(&answer)) << "an unused alert answer was kept";
  std::string label;
  bool none = false;
  EXPECT_FALSE(interface_kit::PopMenuChoice(&label, &none)) << "an unused menu choice was kept";
}
