// The permissions dialog driven by clicks: the mode value "OK" reports for
// sets of boxes, its text, repeated reports, and "Cancel" closing it.
#include <Message.h>
#include <TestKit.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Messages.h"
#include "PermissionsWin.h"
#include "tempdir.h"

namespace {

// The window the reports are sent to.
class Catcher : public BWindow {
 public:
  Catcher() : BWindow(BRect(0, 0, 600, 400), "Catcher", B_TITLED_WINDOW, 0) {}
  void MessageReceived(BMessage* message) override {
    if (message->what != MSG_SET_PERMISSIONS) return BWindow::MessageReceived(message);
    int32 mode = -1;
    message->FindInt32("Permissions", &mode);
    std::lock_guard<std::mutex> lock(mutex);
    modes.push_back(mode);
  }
  std::vector<int32> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<int32> taken;
    taken.swap(modes);
    return taken;
  }
  std::mutex mutex;
  std::vector<int32> modes;
};

class Permissions : public ::testing::Test {
 protected:
  Permissions() {
    catcher = new Catcher;
    catcher->Show();
  }
  ~Permissions() override {
    if (catcher->Lock()) catcher->Quit();
  }
  // Clicks box n (1 to 9: Owner R W E, Group R W E, Public R W E).
  void ClickBox(BWindow* dialog, int n) {
    float left = 40 + 20 * ((n - 1) % 3), top = 40 + 20 * ((n - 1) / 3);
    test_kit::Click(dialog, BPoint(left + 5, top + 5));
  }
  void ClickOK(BWindow* dialog) { test_kit::Click(dialog, BPoint(255, 155)); }

  Catcher* catcher = nullptr;
};

TEST_F(Permissions, OKReportsTheCheckedBitsAndStaysOpen) {
  struct Case {
    std::vector<int> boxes;
    int32 mode;
    const char* text;
  } cases[] = {
      {{}, 0, "---------"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 0777, "rwxrwxrwx"},
      {{1, 2, 4, 7}, 0644, "rw-r--r--"},
      {{3, 6, 9}, 0111, "--x--x--x"},
      // each box alone gives its own bit
      {{1}, 0400, "r--------"},
      {{2}, 0200, "-w-------"},
      {{3}, 0100, "--x------"},
      {{4}, 0040, "---r-----"},
      {{5}, 0020, "----w----"},
      {{6}, 0010, "-----x---"},
      {{7}, 0004, "------r--"},
      {{8}, 0002, "-------w-"},
      {{9}, 0001, "--------x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PermissionsWin* dialog = new PermissionsWin(catcher->Frame(), catcher);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    for (int box : c.boxes) ClickBox(dialog, box);
    ClickOK(dialog);
    ClickOK(dialog);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(catcher->Take(), (std::vector<int32>{c.mode, c.mode}));
    EXPECT_EQ(PermissionsWin::GetStrPermissions((unsigned)c.mode), c.text);
    if (c.mode == 0644) {
      EXPECT_EQ(test_kit::SavePng(dialog, testsupport::besideProgram("permissions.png").c_str()),
                B_OK);
    }
    // Still open after the reports; Cancel closes it without one.
    ASSERT_EQ(test_kit::FindWindow("Set File Permissions"), dialog);
    test_kit::Click(dialog, BPoint(255, 180));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(test_kit::FindWindow("Set File Permissions"), nullptr);
    EXPECT_TRUE(catcher->Take().empty());
  }
}

// The dialog stands centred on the rectangle it is given, wherever that is.
TEST_F(Permissions, TheDialogIsCentredOnTheGivenRectangle) {
  for (const BRect& given : {BRect(0, 0, 600, 400), BRect(100, 50, 700, 450)}) {
    PermissionsWin* dialog = new PermissionsWin(given, catcher);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(dialog->Lock());
    const float cx = (given.left + given.right) / 2, cy = (given.top + given.bottom) / 2;
    EXPECT_EQ(dialog->Frame(), BRect(cx - 155, cy - 106, cx + 155, cy + 106)) << given.left;
    dialog->Quit();
  }
}

}  // namespace
