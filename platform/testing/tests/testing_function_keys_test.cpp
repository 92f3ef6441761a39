// The test kit's function keys: the bytes, raw code and modifiers a view
// finds in the message it is handling.
#include <InterfaceDefs.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include <TestKit.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Checks function keys from injection to the view's KeyDown. The view must have the focus and its
// window be shown before keys are pressed; each press then becomes one line in notes, written on
// the window's thread and read by the test after WaitUntilIdle.
class KeyView : public BView {
 public:
  explicit KeyView(BRect frame) : BView(frame, "keys", B_FOLLOW_ALL, B_WILL_DRAW) {}
  void KeyDown(const char* bytes, int32) override {
    int32 key = -1, modifiers = 0;
    // The hook receives only the bytes, so the raw code and modifiers come from the message being
    // handled.
    Window()->CurrentMessage()->FindInt32("key", &key);
    Window()->CurrentMessage()->FindInt32("modifiers", &modifiers);
    std::lock_guard<std::mutex> lock(mutex);
    // The mask drops the bits that tell left from right keys, leaving 4 for Control and 1 for
    // Shift.
    notes.push_back(std::to_string((uint8)bytes[0]) + " key " + std::to_string(key) +
                    " modifiers " + std::to_string(modifiers & 0xff));
  }
  std::mutex mutex;
  std::vector<std::string> notes;
};

}  // namespace

TEST(FunctionKeys, ArriveAsFunctionKeyBytesWithTheirRawCodeAndModifiers) {
  BWindow* window = new BWindow(BRect(0, 0, 99, 99), "keys", B_TITLED_WINDOW, 0);
  KeyView* view = new KeyView(window->Bounds());
  window->AddChild(view);
  view->MakeFocus(true);
  window->Show();

  test_kit::PressFunctionKey(window, 1);
  test_kit::PressFunctionKey(window, 5, B_CONTROL_KEY | B_LEFT_CONTROL_KEY);
  test_kit::PressFunctionKey(window, 6, B_SHIFT_KEY | B_LEFT_SHIFT_KEY);
  test_kit::PressFunctionKey(window, 12);
  test_kit::PressFunctionKey(window, 13);  // no such key: nothing
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  std::lock_guard<std::mutex> lock(view->mutex);
  // Raw codes run on from F1 at 2, so F5 is 2 + 4 = 6 and F12 is 13.
  EXPECT_EQ(view->notes,
            (std::vector<std::string>{"16 key 2 modifiers 0", "16 key 6 modifiers 4",
                                      "16 key 7 modifiers 1", "16 key 13 modifiers 0"}));
  if (window->Lock()) window->Quit();
}
