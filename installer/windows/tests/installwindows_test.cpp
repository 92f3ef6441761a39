// The installer's windows one by one: the size and free-space lines, the
// destination rule on fake volumes, window placement, the list control's
// selection, keys and drag reordering, the status window driven through
// its progress sink, and the answers of the replace dialog, the chooser of
// locations and the patching status window.
#include "ChoiceWindows.h"
#include "GroupsListView.h"
#include "HelpButton.h"
#include "Icons.h"
#include "InstallMessages.h"
#include "InstallPack.h"
#include "InstallWindow.h"
#include "LicenseWindow.h"
#include "PositionWindow.h"
#include "ReplaceDialog.h"
#include "SimpleListView.h"
#include "SplashWindow.h"
#include "StatusWindow.h"
#include "ViewMessages.h"

#include <Alert.h>
#include <AppHooks.h>
#include <Application.h>
#include <Bitmap.h>
#include <Button.h>
#include <ClockSource.h>
#include <Control.h>
#include <Errors.h>
#include <File.h>
#include <Font.h>
#include <InterfaceDefs.h>
#include <MenuBar.h>
#include <Message.h>
#include <RadioButton.h>
#include <Resources.h>
#include <Screen.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StatusBar.h>
#include <StringView.h>
#include <TextView.h>
#include <Volume.h>
#include <Window.h>

#include <TestKit.h>
#include <boundedthread.h>
#include <deadline.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <set>
#include <vector>

namespace {

const uint32 kRawEnter = 0x47, kRawUp = 0x57, kRawDown = 0x62;
const bigtime_t kWindowWait = 5000000;

bool waitFor(std::function<bool()> condition) {
  const int32 id = test_kit::AddIdlePredicate(condition);
  const bool idle = test_kit::WaitUntilIdle();
  test_kit::RemoveIdlePredicate(id);
  return idle;
}

void quit(BWindow* window) {
  if (window->Lock()) window->Quit();
}

// The centre of a view of the window, in window coordinates.
BPoint centreOf(BWindow* window, const char* name) {
  BPoint point(-1, -1);
  if (!window->Lock()) return point;
  if (BView* view = window->FindView(name)) {
    BRect frame = view->Bounds();
    point = view->ConvertToScreen(
        BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
    window->ConvertFromScreen(&point);
  }
  window->Unlock();
  return point;
}

}  // namespace

TEST(InstallLines, SizeAndFreeSpaceFollowTheirThresholdsAndBlanks) {
  struct Case {
    int32 files;
    int64 bytes;
    const char* line;
  } cases[] = {
      {0, 0, "0 files   0 bytes selected"},
      {2, 1023, "2 files   1023 bytes selected"},
      {1, 1024, "1 files    1 K selected"},
      {3, 1048575, "3 files    1023 K selected"},
      {2, 1048576, "2 files    1.1 MB selected"},
      {4, (int64)3 << 30, "4 files    3072.1 MB selected"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, SizeLine(c.files, c.bytes)) << c.bytes;
  struct Free {
    off_t bytes;
    const char* line;
  } frees[] = {
      {0, "0 K free on \"Disk\""},          {1023, "0 K free on \"Disk\""},
      {1024, "1 K free on \"Disk\""},       {1048575, "1023 K free on \"Disk\""},
      {1048576, "1.0 MB free on \"Disk\""}, {(off_t)5 << 30, "5120.0 MB free on \"Disk\""},
  };
  for (const Free& f : frees) EXPECT_EQ(f.line, FreeSpaceLine(f.bytes, "Disk")) << f.bytes;
  // A volume name of the longest kind is shown whole.
  const std::string longest(B_FILE_NAME_LENGTH - 1, 'v');
  EXPECT_EQ("5120.0 MB free on \"" + longest + "\"",
            FreeSpaceLine((off_t)5 << 30, longest.c_str()));
}

// Each selected item counts its size rounded up to whole K; an item of
// other groups or of another platform counts nothing.
TEST(InstallLines, TheSelectionCountsItemsOfItsGroupsAndPlatformInWholeK) {
  struct Case {
    FileEntry entry;
    int64 bytes;
    int32 items;
  } cases[] = {
      {{0, 1, 2}, 0, 1},       {{1, 1, 2}, 1024, 1},    {{1023, 1, 2}, 1024, 1},
      {{1024, 3, 2}, 1024, 1}, {{1025, 1, 6}, 2048, 1}, {{5000, 2, 2}, 0, 0},
      {{5000, 1, 1}, 0, 0},
  };
  for (const Case& c : cases) {
    int64 bytes = -1;
    int32 items = -1;
    SelectedTotals(&c.entry, 1, 1, 2, &bytes, &items);
    EXPECT_EQ(bytes, c.bytes) << c.entry.size << " " << c.entry.groups << " " << c.entry.platforms;
    EXPECT_EQ(items, c.items) << c.entry.size;
  }
  const FileEntry all[] = {{1, 1, 2}, {1024, 1, 2}, {0, 1, 2}};
  int64 bytes = 0;
  int32 items = 0;
  SelectedTotals(all, 2, 1, 2, &bytes, &items);
  EXPECT_EQ(bytes, 2048) << "only the count's entries";
  EXPECT_EQ(items, 2);
}

TEST(DestinationRule, ChecksReadOnlyThenSpaceThenFeatures) {
  testsupport::TempDir dir;
  const uint32 attrs = B_FS_IS_PERSISTENT | B_FS_HAS_ATTR | B_FS_HAS_MIME;
  struct Case {
    uint32 flags;
    off_t freeBytes;
    int64 wanted;
    const char* refusal;  // a word of the expected text, or null
  } cases[] = {
      {attrs | B_FS_IS_READONLY, 0, 1 << 20, "read-only"},
      {B_FS_IS_PERSISTENT | B_FS_IS_READONLY, 0, 1 << 20, "read-only"},
      {B_FS_IS_PERSISTENT, 0, 1 << 20, "free space"},
      {B_FS_IS_PERSISTENT, (off_t)1 << 30, 1 << 20, "reuqired filesystem features"},
      {attrs, (off_t)2 << 30, (int64)3 << 30, "free space"},  // 64-bit sums
      {attrs, (off_t)4 << 30, (int64)3 << 30, nullptr},
      {attrs, 1024, 1024, nullptr},
  };
  for (const Case& c : cases) {
    platform::FakeVolume fake;
    fake.folder = dir.path();
    fake.name = "Fake";
    fake.flags = c.flags;
    fake.capacity = (off_t)8 << 30;
    fake.freeBytes = c.freeBytes;
    const int32 device = platform::add_fake_volume(fake);
    ASSERT_GE(device, 0);
    BVolume volume(device);
    const char* refusal = DestinationRefusal(volume, c.wanted);
    if (c.refusal == nullptr)
      EXPECT_EQ(nullptr, refusal) << c.flags;
    else
      EXPECT_NE(nullptr, strstr(refusal != nullptr ? refusal : "", c.refusal)) << c.flags;
    platform::remove_fake_volume(device);
  }
}

TEST(WindowPlacement, KeepsWindowsInsideTheFreeSpace) {
  const BRect screen(0, 0, 1023, 767);  // free space (6, 6)-(1017, 761)
  struct Case {
    BRect frame;
    float h, v;
    BPoint expected;
  } cases[] = {
      {BRect(0, 0, 480, 310), 0.4f, 0.4f, BPoint((1017 - 480) * 0.4f, (761 - 310) * 0.4f)},
      {BRect(0, 0, 260, 90), 0.5f, 0.5f, BPoint((1017 - 260) * 0.5f, (761 - 90) * 0.5f)},
      {BRect(0, 0, 100, 100), 0, 0, BPoint(6, 6)},
      {BRect(0, 0, 100, 100), 1, 1, BPoint(917, 661)},
      {BRect(0, 0, 2000, 1000), 0.5f, 0.5f, BPoint(6, 6)},  // larger than the screen
      {BRect(0, 0, 100, 100), 2, 2, BPoint(917, 661)},
  };
  for (const Case& c : cases) {
    const BPoint at = WindowPlacement(screen, c.frame, c.h, c.v);
    EXPECT_FLOAT_EQ(c.expected.x, at.x) << c.frame.Width();
    EXPECT_FLOAT_EQ(c.expected.y, at.y) << c.frame.Height();
  }
}

TEST(PlacedAlert, SitsAtHalfAcrossAndAQuarterDownAndFormatsItsText) {
  test_kit::ScopedRecording recording;
  BAlert* alert = NewPlacedAlert("The volume %s is read-only.", "Data", "OK", "Cancel");
  const BRect frame = alert->Frame();
  const BPoint expected = WindowPlacement(BScreen(alert).Frame(), frame, 0.5f, 0.25f);
  EXPECT_FLOAT_EQ(expected.x, frame.left);
  EXPECT_FLOAT_EQ(expected.y, frame.top);
  test_kit::AnswerAlert(1);
  EXPECT_EQ(1, alert->Go());
  const std::vector<test_kit::Offered> log = test_kit::TakeAlertLog();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ("The volume Data is read-only.", log[0].text);
  EXPECT_EQ("Cancel", log[0].choice);
}

TEST(HelpWindowSpot, StaysFourPixelsInsideTheScreen) {
  const BRect screen(0, 0, 799, 599);
  struct Case {
    BPoint where;
    BPoint expected;
  } cases[] = {
      {BPoint(100, 100), BPoint(100, 100)},
      {BPoint(700, 100), BPoint(799 - 4 - 240, 100)},
      {BPoint(-50, 100), BPoint(4, 100)},
      {BPoint(100, 500), BPoint(100, 599 - 4 - 200)},
      {BPoint(790, 590), BPoint(799 - 4 - 240, 599 - 4 - 200)},
      // On each edge the window stays; a pixel past it, it moves in.
      {BPoint(799 - 240, 100), BPoint(799 - 240, 100)},
      {BPoint(799 - 239, 100), BPoint(799 - 4 - 240, 100)},
      {BPoint(0, 100), BPoint(0, 100)},
      {BPoint(-1, 100), BPoint(4, 100)},
      {BPoint(100, 599 - 200), BPoint(100, 599 - 200)},
      {BPoint(100, 599 - 199), BPoint(100, 599 - 4 - 200)},
  };
  for (const Case& c : cases) {
    const BPoint at = HelpWindowSpot(screen, c.where, 240, 200);
    EXPECT_FLOAT_EQ(c.expected.x, at.x) << c.where.x;
    EXPECT_FLOAT_EQ(c.expected.y, at.y) << c.where.y;
  }
}

// One help window per button: a second press brings the open one forward,
// new text reaches it, and hiding the button closes it; the next press
// opens a fresh one.
TEST(HelpButton, KeepsOneWindowThatFollowsItsTextAndClosesWhenHidden) {
  BWindow* window = new BWindow(BRect(50, 50, 249, 149), "Host", B_TITLED_WINDOW, 0);
  BView* host = new BView(window->Bounds(), "host", B_FOLLOW_ALL, B_WILL_DRAW);
  window->AddChild(host);
  HelpButton::InitPicture(host);
  HelpButton* button = new HelpButton(BRect(10, 10, 28, 28), B_FOLLOW_NONE, "Groups Help", "First");
  host->AddChild(button);
  window->Show();
  // The windows the kit knows (no application runs in this test).
  const size_t before = platform::window_list().size();
  window->Unlock();
  auto press = [&] {
    window->PostMessage('Help', button);
    return test_kit::WaitUntilIdle();
  };
  auto shownText = [](BWindow* help) {
    std::string text;
    if (help->Lock()) {
      if (BTextView* view = dynamic_cast<BTextView*>(help->FindView("helptext")))
        text = view->Text();
      help->Unlock();
    }
    return text;
  };

  ASSERT_TRUE(press());
  BWindow* help = test_kit::FindWindow("Groups Help", kWindowWait);
  ASSERT_NE(nullptr, help);
  EXPECT_EQ("First", shownText(help));
  window->Lock();
  window->Activate();
  window->Unlock();
  ASSERT_TRUE(waitFor([&] { return test_kit::IsActive(window); }));
  ASSERT_TRUE(press());
  EXPECT_EQ(before + 1, platform::window_list().size()) << "a second press opens no second window";
  EXPECT_TRUE(waitFor([&] { return test_kit::IsActive(help); }))
      << "but brings the open one forward";

  window->Lock();
  button->SetHelpText("Second");
  window->Unlock();
  EXPECT_TRUE(waitFor([&] { return shownText(help) == "Second"; })) << shownText(help);

  // Two groups without help in a row hide the button twice; one group with
  // help must show it again.
  window->Lock();
  button->Hide();
  EXPECT_TRUE(button->IsHidden());
  button->Hide();
  window->Unlock();
  ASSERT_TRUE(waitFor([] { return test_kit::FindWindow("Groups Help") == nullptr; }));
  window->Lock();
  button->Show();
  EXPECT_FALSE(button->IsHidden());
  window->Unlock();
  ASSERT_TRUE(press());
  help = test_kit::FindWindow("Groups Help", kWindowWait);
  ASSERT_NE(nullptr, help);
  EXPECT_EQ("Second", shownText(help));
  quit(window);
  ASSERT_TRUE(waitFor([] { return test_kit::FindWindow("Groups Help") == nullptr; }))
      << "the button's end closes its window";
  HelpButton::Free();
}

// The install window's menu bar never grows past its widest allowed size,
// which starts at its first width and can be raised.
TEST(InstallMenuBar, KeepsToItsMaximumWidthUntilTheMaximumIsRaised) {
  BWindow* window = new BWindow(BRect(50, 50, 249, 109), "Bar", B_TITLED_WINDOW, 0);
  IMenuBar* bar = new IMenuBar(BRect(0, 0, 99, 19), "bar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
                               B_ITEMS_IN_ROW, false);
  window->AddChild(bar);
  window->Show();
  window->Unlock();
  ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(window); }));
  auto widthAfterResizingTheWindowTo = [&](float windowWidth) {
    window->Lock();
    window->ResizeTo(windowWidth, 59);
    window->Unlock();
    float width = -1;
    waitFor([&] {
      window->Lock();
      width = bar->Bounds().Width();
      window->Unlock();
      return true;
    });
    return width;
  };
  EXPECT_FLOAT_EQ(99, widthAfterResizingTheWindowTo(299));
  window->Lock();
  bar->SetMaxWidth(149);
  window->Unlock();
  EXPECT_FLOAT_EQ(149, widthAfterResizingTheWindowTo(399));
  EXPECT_FLOAT_EQ(99, widthAfterResizingTheWindowTo(349)) << "a narrower window narrows it";
  quit(window);
}

// An icon item keeps 20 pixels for its icon before the label, 38 with the
// look of a menu field's bar (the label 6 further in, then the arrow), and
// is never lower than the 16-pixel icon.
TEST(IconMenuItem, LeavesRoomForItsIconBeforeTheLabel) {
  BMenu* volumes = new BMenu("Volumes");
  IconMenuItem* plain = new IconMenuItem("Boot", nullptr, new BMessage('pick'), false);
  volumes->AddItem(plain);
  BMenuBar field(BRect(0, 0, 99, 19), "field");
  IconMenuItem* bar = new IconMenuItem(nullptr, volumes);
  field.AddItem(bar);
  struct TextItem : BMenuItem {
    using BMenuItem::BMenuItem;
    using BMenuItem::GetContentSize;
  } text("Boot", nullptr);
  float textWidth = 0, textHeight = 0;
  text.GetContentSize(&textWidth, &textHeight);
  const struct {
    IconMenuItem* item;
    float label;
    float more;
  } cases[] = {{plain, volumes->StringWidth("Boot"), 20}, {bar, field.StringWidth("Volumes"), 38}};
  for (const auto& c : cases) {
    float width = 0, height = 0;
    c.item->GetContentSize(&width, &height);
    EXPECT_FLOAT_EQ(width, c.label + c.more);
    EXPECT_FLOAT_EQ(height, std::max(16.0f, textHeight));
  }
}

namespace {

// Six rows "r0".."r5"; row 4 is disabled, or the rows a test names. Counts
// notices and invocations; asking whether a row outside the list is
// disabled is a fault (a list of real items would read past its end).
class TestList : public SimpleListView {
 public:
  TestList() : SimpleListView(BRect(0, 0, 199, 159), "list", B_FOLLOW_ALL, B_WILL_DRAW) {
    for (int i = 0; i < 6; i++) fRows.push_back(new StringItem(("r" + std::to_string(i)).c_str()));
    SetItems(&fRows);
  }
  ~TestList() override {
    for (ListItem* row : fRows) delete row;
  }
  void SelectionSet() override { notices++; }
  void Invoke(int32 index) override { invoked.push_back(index); }
  bool IsItemDisabled(int32 index) override {
    if (index < 0 || index >= CountItems())
      ADD_FAILURE() << "asked whether row " << index << " is disabled";
    return disabled.count(index) != 0;
  }
  void DrawItem(BRect, int32 index, BRect* frame) override {
    const BRect r = frame != nullptr ? *frame : ItemFrame(index);
    FillRect(r, B_SOLID_LOW);
    DrawString(static_cast<StringItem*>(ItemAt(index))->text, BPoint(4, r.bottom - 3));
  }
  std::string Order() const {
    std::string order;
    for (ListItem* row : fRows) order += static_cast<StringItem*>(row)->text + 1;
    return order;
  }
  std::string Selected() const {
    std::string selected;
    for (int32 i = 0; i < CountItems(); i++) selected += ItemAt(i)->selected ? '1' : '0';
    return selected;
  }
  int notices = 0;
  std::vector<int32> invoked;
  std::set<int32> disabled = {4};

 private:
  std::vector<ListItem*> fRows;
};

class ListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    window = new BWindow(BRect(50, 50, 249, 209), "List", B_TITLED_WINDOW, 0);
    list = new TestList;
    window->AddChild(list);
    list->MakeFocus(true);
    window->Show();
    window->Unlock();
    ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(window); }));
  }
  void TearDown() override { quit(window); }
  BPoint row(int32 index) { return BPoint(40, index * 16 + 8); }
  template <typename F>
  auto read(F f) {
    window->Lock();
    auto value = f();
    window->Unlock();
    return value;
  }

  BWindow* window;
  TestList* list;
};

}  // namespace

TEST_F(ListFixture, ClicksSelectRangesAndToggleAndNotifyOncePerGesture) {
  struct Step {
    int32 row;
    uint32 modifiers;
    const char* selected;
  } steps[] = {
      {1, 0, "010000"},
      {3, B_SHIFT_KEY, "011100"},
      {0, B_SHIFT_KEY, "111100"},    // far side of the anchor
      {5, B_SHIFT_KEY, "111101"},    // far side again: from the anchor, row 3
      {2, B_SHIFT_KEY, "111000"},    // the anchor's side: back to the row
      {0, B_SHIFT_KEY, "100000"},    // the anchor itself
      {2, B_COMMAND_KEY, "101000"},  // toggled on
      {2, B_COMMAND_KEY, "100000"},  // toggled off
      {5, 0, "000001"},
      {4, 0, "000001"},            // disabled: nothing
      {7, 0, "000001"},            // below the last row: nothing
      {3, B_SHIFT_KEY, "000101"},  // two rows: Enter below invokes none
  };
  int notices = 0;
  for (const Step& s : steps) {
    test_kit::Click(window, row(s.row), B_PRIMARY_MOUSE_BUTTON, s.modifiers);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(s.selected, read([&] { return list->Selected(); })) << s.row;
    const int now = read([&] { return list->notices; });
    const bool ignored = s.row == 4 || s.row >= 6;
    EXPECT_EQ(ignored ? notices : notices + 1, now) << s.row;
    notices = now;
  }
  test_kit::TypeKey(window, kRawEnter, 0, "\n");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(read([&] { return list->invoked.empty(); })) << "two rows selected by Shift";
  // Without drag reordering a press selects and notifies before the button
  // is released (the window is not held by a drag).
  window->Lock();
  list->SetDragReorder(false);
  window->Unlock();
  test_kit::MouseDown(window, row(2));
  std::string held;
  EXPECT_TRUE(waitFor([&] {
    if (window->LockWithTimeout(100000) != B_OK) return false;
    held = list->Selected() + " " + std::to_string(list->notices - notices);
    window->Unlock();
    return held == "001000 1";
  })) << held;
  test_kit::MouseUp(window, row(2));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // Shift+Down from no row starts a range at the first row, which a Shift
  // press then extends.
  window->Lock();
  list->SetDragReorder(true);
  list->SelectNoItems();
  window->Unlock();
  test_kit::TypeKey(window, kRawDown, B_SHIFT_KEY, "\x1f");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::Click(window, row(3), B_PRIMARY_MOUSE_BUTTON, B_SHIFT_KEY);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("111100", read([&] { return list->Selected(); }));
}

TEST_F(ListFixture, KeysMoveSkipDisabledRowsAndEnterInvokesOneRow) {
  test_kit::TypeKey(window, kRawEnter, 0, "\n");
  test_kit::TypeKey(window, kRawUp, 0, "\x1e");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("100000", read([&] { return list->Selected(); })) << "Up with no current row";
  EXPECT_EQ(1, read([&] { return list->notices; }));
  EXPECT_TRUE(read([&] { return list->invoked.empty(); })) << "Enter with no row selected";
  test_kit::TypeKey(window, kRawEnter, 0, "\n");  // the first row
  test_kit::TypeKey(window, kRawDown, B_SHIFT_KEY, "\x1f");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("110000", read([&] { return list->Selected(); })) << "Shift+Down from the first row";
  test_kit::TypeKey(window, kRawUp, 0, "\x1e");
  for (int i = 0; i < 3; i++) test_kit::TypeKey(window, kRawDown, 0, "\x1f");
  test_kit::TypeKey(window, kRawDown, 0, "\x1f");  // skips row 4
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("000001", read([&] { return list->Selected(); }));
  test_kit::TypeKey(window, kRawUp, B_SHIFT_KEY, "\x1e");  // extends over row 4 to row 3
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("000101", read([&] { return list->Selected(); }));
  test_kit::TypeKey(window, kRawEnter, 0, "\n");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(std::vector<int32>{0}, read([&] { return list->invoked; })) << "two rows selected";
  test_kit::TypeKey(window, kRawDown, 0, "\x1f");
  test_kit::TypeKey(window, kRawEnter, 0, "\n");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ((std::vector<int32>{0, 5}), read([&] { return list->invoked; }));
}

// The arrows do nothing in an empty list and never land on a disabled
// row, even at either end; one enabled row is reached from no row.
TEST_F(ListFixture, ArrowsStopAtDisabledEndsAndInEmptyLists) {
  struct Case {
    std::set<int32> disabled;
    const char* keys;  // u: Up, d: Down
    const char* selected;
    int notices;
  } cases[] = {
      {{0}, "u", "000000", 0},         // the first row disabled: Up from no row does nothing
      {{0}, "d", "010000", 1},         // Down goes to the first enabled row
      {{0, 4}, "du", "010000", 1},     // nothing enabled above row 1
      {{4, 5}, "dddd", "000100", 4},   // rows 0 to 3
      {{4, 5}, "ddddd", "000100", 4},  // nothing enabled below row 3
  };
  for (const Case& c : cases) {
    window->Lock();
    list->SelectNoItems();
    list->disabled = c.disabled;
    list->notices = 0;
    window->Unlock();
    for (const char* k = c.keys; *k; k++)
      test_kit::TypeKey(window, *k == 'u' ? kRawUp : kRawDown, 0, *k == 'u' ? "\x1e" : "\x1f");
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(c.selected, read([&] { return list->Selected(); })) << c.keys;
    EXPECT_EQ(c.notices, read([&] { return list->notices; })) << c.keys;
  }
  // A list of one row: Up from no row selects it. An empty list: no row
  // to select, none notified.
  StringItem only("only");
  std::vector<ListItem*> one = {&only};
  for (std::vector<ListItem*>* rows : {&one, (std::vector<ListItem*>*)nullptr}) {
    window->Lock();
    list->SelectNoItems();
    list->SetItems(rows);
    list->disabled.clear();
    list->notices = 0;
    window->Unlock();
    test_kit::TypeKey(window, kRawUp, 0, "\x1e");
    test_kit::TypeKey(window, kRawDown, 0, "\x1f");
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(rows != nullptr ? "1" : "", read([&] { return list->Selected(); }));
    EXPECT_EQ(rows != nullptr ? 1 : 0, read([&] { return list->notices; }));
  }
}

// Rows 40 high in a view 160 high: the arrows move and extend the
// selection past the disabled row and scroll a row at a time to keep the
// next row in view; the page keys scroll by the view less a row, within
// the scroll bar's range.
TEST_F(ListFixture, ArrowsAndPageKeysScrollToKeepTheRowsInView) {
  window->Lock();
  BScrollBar* bar = new BScrollBar(BRect(200, 0, 214, 159), "bar", list, 0, 0, B_VERTICAL);
  window->AddChild(bar);
  list->SetItemHeight(40);
  list->FixupScrollBar();
  window->Unlock();
  const char kUp[] = "\x1e", kDown[] = "\x1f", kPageUp[] = "\x0b", kPageDown[] = "\x0c";
  struct Key {
    const char* bytes;
    uint32 modifiers;
    const char* selected;
    float top;
    int notices;
  } keys[] = {
      {kDown, 0, "100000", 0, 1},  // from no row: the first
      {kDown, 0, "010000", 0, 1},
      {kDown, 0, "001000", 0, 1},
      {kDown, 0, "000100", 40, 1},  // row 4 would end below the view
      {kDown, 0, "000001", 80, 1},  // past the disabled row
      {kDown, 0, "000001", 80, 0},  // the last row: nothing
      {kUp, B_SHIFT_KEY, "000101", 80, 1},
      {kUp, B_SHIFT_KEY, "001101", 40, 1},
      {kDown, B_SHIFT_KEY, "000101", 40, 1},  // back toward the anchor
      {kUp, 0, "001000", 40, 1},
      {kUp, 0, "010000", 0, 1},
      {kUp, 0, "100000", 0, 1},
      {kUp, 0, "100000", 0, 0},         // the first row: nothing
      {kPageDown, 0, "100000", 81, 0},  // 119 asked, 81 the end of the range
      {kDown, 0, "010000", 81, 1},      // row 1 moves down: no scroll up
      {kPageUp, 0, "010000", 0, 0},
      {kDown, 0, "001000", 0, 1},
      {kDown, 0, "000100", 40, 1},
      {kDown, 0, "000001", 80, 1},
      {kPageUp, 0, "000001", 0, 0},
      {kUp, 0, "000100", 0, 1},  // row 3 moves up: no scroll down
  };
  int notices = read([&] { return list->notices; });
  for (const Key& k : keys) {
    test_kit::TypeKey(window, 0, k.modifiers, k.bytes);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    const std::string at = std::to_string((int)k.bytes[0]) + " " + std::to_string(k.modifiers);
    EXPECT_EQ(k.selected, read([&] { return list->Selected(); })) << at;
    EXPECT_FLOAT_EQ(k.top, read([&] { return list->Bounds().top; })) << at;
    EXPECT_FLOAT_EQ(0, read([&] { return list->Bounds().left; })) << at << ": scrolled sideways";
    const int now = read([&] { return list->notices; });
    EXPECT_EQ(k.notices, now - notices) << at;
    notices = now;
  }
  // Rows 100 high: a page is the view less a row, 59, either way.
  window->Lock();
  list->SetItemHeight(100);
  list->FixupScrollBar();
  list->ScrollTo(BPoint(0, 0));
  window->Unlock();
  for (const auto& [bytes, top] :
       {std::pair{kPageDown, 59.f}, {kPageDown, 118.f}, {kPageUp, 59.f}}) {
    test_kit::TypeKey(window, 0, 0, bytes);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_FLOAT_EQ(top, read([&] { return list->Bounds().top; })) << (int)bytes[0];
  }
  // Rows 53 high: the row after row 2 starts on the view's last line, 159,
  // which is not below it: Down to row 2 does not scroll.
  window->Lock();
  list->SetItemHeight(53);
  list->FixupScrollBar();
  list->ScrollTo(BPoint(0, 0));
  list->SelectNoItems();
  window->Unlock();
  for (int i = 0; i < 3; i++) test_kit::TypeKey(window, 0, 0, kDown);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("001000", read([&] { return list->Selected(); }));
  EXPECT_FLOAT_EQ(0, read([&] { return list->Bounds().top; }));
}

TEST_F(ListFixture, SelectingAllMakesTheLastRowCurrent) {
  EXPECT_EQ("111111", read([&] {
              list->SelectAllItems();
              return list->Selected();
            }));
  // Up from row 5 passes the disabled row 4, which keeps the flag it was
  // given: deselecting passes over disabled rows.
  test_kit::TypeKey(window, kRawUp, 0, "\x1e");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("000110", read([&] { return list->Selected(); }));
  EXPECT_FLOAT_EQ(3, read([&] { return list->BaselineOffset(); }));
  EXPECT_FLOAT_EQ(5, read([&] {
                    list->SetBaselineOffset(5);
                    return list->BaselineOffset();
                  }));
}

// Each row's text is drawn in its own row, and a redraw of any band of
// lines shows what the whole list showed there.
TEST_F(ListFixture, RowsAreDrawnWhereverARedrawFalls) {
  test_kit::Capture whole, part;
  ASSERT_TRUE(test_kit::ReadPixels(window, &whole));
  auto dark = [&](const test_kit::Capture& capture, int32 top, int32 bottom) {
    int count = 0;
    for (int32 y = top; y <= bottom; y++)
      for (int32 x = 0; x < 200; x++) count += capture.At(x, y) < 0x808080;
    return count;
  };
  for (int32 r = 0; r < 6; r++) EXPECT_GT(dark(whole, r * 16, r * 16 + 15), 0) << "row " << r;
  EXPECT_EQ(0, dark(whole, 96, 159)) << "below the last row";
  const BRect bands[] = {BRect(0, 0, 199, 15), BRect(0, 20, 199, 40), BRect(0, 70, 199, 159),
                         BRect(0, 47, 199, 48)};
  for (const BRect& band : bands) {
    window->Lock();
    list->Invalidate(band);
    window->Unlock();
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(test_kit::ReadPixels(window, &part));
    int changed = 0;
    for (int32 y = 0; y < 160; y++)
      for (int32 x = 0; x < 200; x++) changed += part.At(x, y) != whole.At(x, y);
    EXPECT_EQ(0, changed) << band.top << "-" << band.bottom;
  }
  // A row moved is drawn in its new place at once.
  window->Lock();
  list->ReorderItem(1, -1);
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(test_kit::ReadPixels(window, &part));
  int moved = 0;
  for (int32 y = 0; y < 32; y++)
    for (int32 x = 0; x < 200; x++) moved += part.At(x, y) != whole.At(x, y);
  EXPECT_GT(moved, 0);
}

// A row lands right below the row that was at the index it is moved to;
// moves from outside the list or onto itself change nothing.
TEST_F(ListFixture, ReorderingMovesARowBelowTheRowAtItsTarget) {
  struct Move {
    int32 from, to;
    const char* order;
  } moves[] = {{2, 2, "012345"},  {-1, 2, "012345"}, {6, 0, "012345"},
               {5, -1, "501234"}, {3, 0, "031245"},  {1, 3, "023145"},
               {0, 5, "123450"},  {0, 9, "123450"},  {3, -5, "301245"}};
  for (const Move& m : moves) {
    window->Lock();
    TestList fresh;
    fresh.ReorderItem(m.from, m.to);
    EXPECT_EQ(m.order, fresh.Order()) << m.from << " to " << m.to;
    window->Unlock();
  }
}

// The scroll bar covers the rows' whole height: rows as high as the view
// or a line lower need no scrolling, a line more does.
TEST_F(ListFixture, TheScrollBarSpansTheRowsBeyondTheView) {
  window->Lock();
  BScrollBar* bar = new BScrollBar(BRect(200, 0, 214, 159), "bar", list, 0, 0, B_VERTICAL);
  window->AddChild(bar);
  struct Fit {
    float rowHeight, high, proportion;
  } fits[] = {{16, 0, 1},
              {26.5f, 0, 1},  // 159 lines: as high as the view
              {26.0f + 2.0f / 3, 1, 159.0f / 160},
              {40, 81, 159.0f / 240}};
  for (const Fit& f : fits) {
    list->SetItemHeight(f.rowHeight);
    list->FixupScrollBar();
    float low, high, small, large;
    bar->GetRange(&low, &high);
    bar->GetSteps(&small, &large);
    EXPECT_FLOAT_EQ(0, low) << f.rowHeight;
    EXPECT_FLOAT_EQ(f.high, high) << f.rowHeight;
    EXPECT_FLOAT_EQ(f.proportion, bar->Proportion()) << f.rowHeight;
    EXPECT_FLOAT_EQ(f.rowHeight / 2, small) << f.rowHeight;
    EXPECT_FLOAT_EQ(159, large) << f.rowHeight;
    EXPECT_FLOAT_EQ(0, bar->Value()) << f.rowHeight;
  }
  window->Unlock();
}

// A press takes the focus; one below the last row, like one on a disabled
// row, does nothing; the first line of a row is the row's. A double press
// on the first selected row invokes it when released there, not when
// released on another row, and not on a row that was not selected.
TEST_F(ListFixture, PressesTakeTheFocusAndADoublePressInvokes) {
  window->Lock();
  list->MakeFocus(false);
  window->Unlock();
  test_kit::Click(window, BPoint(40, 0));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(read([&] { return list->IsFocus(); }));
  EXPECT_EQ("100000", read([&] { return list->Selected(); }));
  const int notices = read([&] { return list->notices; });
  test_kit::Click(window, BPoint(40, 96));  // the line below row 5
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ("100000", read([&] { return list->Selected(); }));
  EXPECT_EQ(notices, read([&] { return list->notices; }));

  test_kit::Click(window, row(1));
  test_kit::Click(window, row(1), B_PRIMARY_MOUSE_BUTTON, 0, 2);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(std::vector<int32>{1}, read([&] { return list->invoked; }));
  test_kit::MouseDown(window, row(1), B_PRIMARY_MOUSE_BUTTON, 0, 2);
  test_kit::MouseMove(window, row(3));
  test_kit::MouseUp(window, row(3));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(std::vector<int32>{1}, read([&] { return list->invoked; })) << "released elsewhere";
  test_kit::Click(window, row(2), B_PRIMARY_MOUSE_BUTTON, 0, 2);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(std::vector<int32>{1}, read([&] { return list->invoked; })) << "row 2 not selected";
  EXPECT_EQ("001000", read([&] { return list->Selected(); }));
  test_kit::Click(window, row(2));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(std::vector<int32>{1}, read([&] { return list->invoked; })) << "a single press";
  // Row 0 released on its first line is still row 0.
  test_kit::Click(window, BPoint(40, 0));
  test_kit::Click(window, BPoint(40, 0), B_PRIMARY_MOUSE_BUTTON, 0, 2);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ((std::vector<int32>{1, 0}), read([&] { return list->invoked; }));
  // Released just above the view, it is not.
  test_kit::MouseDown(window, BPoint(40, 0), B_PRIMARY_MOUSE_BUTTON, 0, 2);
  test_kit::MouseMove(window, BPoint(40, -5));
  test_kit::MouseUp(window, BPoint(40, -5));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ((std::vector<int32>{1, 0}), read([&] { return list->invoked; }))
      << "released above the view";
  // Without multiple selection Shift and Command select one row alone.
  window->Lock();
  list->SetMultipleSelect(false);
  window->Unlock();
  for (uint32 modifiers : {B_SHIFT_KEY, B_COMMAND_KEY}) {
    test_kit::Click(window, row(3), B_PRIMARY_MOUSE_BUTTON, modifiers);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ("000100", read([&] { return list->Selected(); })) << modifiers;
    test_kit::Click(window, row(0));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
}

TEST_F(ListFixture, DraggingARowReordersExceptOntoTheRowAbove) {
  struct Case {
    int32 from;
    float toY;
    const char* order;
    int32 selected;
  } cases[] = {
      {2, 1 * 16 + 8, "012345", 2},  // onto the row above: no change
      {2, 2 * 16 + 8, "012345", 2},  // onto itself
      {2, 0 * 16 + 8, "021345", 1},  // lands below row 0
      {1, 3 * 16 + 8, "023145", 3},  // lands below row 3
      {3, -5, "301245", 0},          // above the top: first
  };
  for (const Case& c : cases) {
    test_kit::Drag(window, row(c.from), window, BPoint(40, c.toY));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(c.order, read([&] { return list->Order(); })) << c.from << " to " << c.toY;
    EXPECT_EQ(c.selected, read([&] { return list->FirstSelected(); }));
    // Back to the plain order for the next case.
    window->Lock();
    list->SelectNoItems();
    window->Unlock();
    if (std::string(c.order) != "012345") {
      window->Lock();
      std::vector<ListItem*>* items = list->Items();
      std::sort(items->begin(), items->end(), [](ListItem* a, ListItem* b) {
        return strcmp(static_cast<StringItem*>(a)->text, static_cast<StringItem*>(b)->text) < 0;
      });
      window->Unlock();
    }
  }
}

namespace {

// Keeps the last selection message the groups list sent.
class SelectionCatcher : public BHandler {
 public:
  SelectionCatcher() : BHandler("catcher") {}
  void MessageReceived(BMessage* message) override {
    if (message->what != kGroupsChosen) return BHandler::MessageReceived(message);
    const char* name = "-";
    const char* description = "-";
    void* help = nullptr;
    message->FindString("name", &name);
    message->FindString("description", &description);
    std::string seen = std::string(name) + "/" + description + "/";
    seen += message->FindPointer("helptext", &help) == B_OK ? static_cast<const char*>(help) : "-";
    int32 chosen = -1;
    message->FindInt32("groups", &chosen);
    seen += "/" + std::to_string(chosen);
    std::lock_guard<std::mutex> hold(lock);
    last = seen;
  }
  std::string Last() {
    std::lock_guard<std::mutex> hold(lock);
    return last;
  }
  void Forget() {
    std::lock_guard<std::mutex> hold(lock);
    last.clear();
  }

 private:
  std::mutex lock;
  std::string last;
};

}  // namespace

// Rows: group 0, a separator, groups 1 and 2, then group 31, the last a
// package may have. One group gives its texts and help; several give empty
// texts and no help, and the groups of every row between the first and the
// last, selected or not.
TEST(GroupsList, TellsTheTextsOfOneGroupAndTheGroupsOfTheRangeSelected) {
  GroupList groups;
  for (int i = 0; i < 32; i++) {
    const std::string n = std::to_string(i);
    groups.AppendMasterGroup(strdup(("g" + n).c_str()), strdup(("d" + n).c_str()),
                             strdup(("h" + n).c_str()));
  }
  groups.AppendViewRow(0);
  groups.AddSeparator();
  groups.AppendViewRow(1);
  groups.AppendViewRow(2);
  groups.AppendViewRow(31);
  BLooper* looper = new BLooper("groups");
  SelectionCatcher* catcher = new SelectionCatcher;
  looper->AddHandler(catcher);
  looper->Run();
  IGroupsListView list(BRect(0, 0, 99, 99), &groups, catcher);
  EXPECT_TRUE(list.IsItemDisabled(1)) << "the separator";
  EXPECT_FALSE(list.IsItemDisabled(0));
  struct Case {
    std::vector<int32> rows;
    const char* sent;
  } cases[] = {
      {{}, "//-/0"},
      {{0}, "g0/d0/h0/1"},
      {{3}, "g2/d2/h2/4"},
      {{1}, "-/-/-/0"},  // a separator alone: no texts
      {{2, 3}, "//-/6"},
      {{0, 3}, "//-/7"},                 // group 1 lies between, unselected
      {{4}, "g31/d31/h31/-2147483648"},  // the mask's top bit
  };
  for (const Case& c : cases) {
    list.SelectNoItems();
    for (int32 row : c.rows) list.SelectItem(row);
    catcher->Forget();
    list.SelectionSet();
    std::string sent;
    EXPECT_TRUE(waitFor([&] { return !(sent = catcher->Last()).empty(); }));
    EXPECT_EQ(c.sent, sent) << c.rows.size();
  }
  looper->Lock();
  looper->Quit();
}

// Rows of 14: group 0, a separator, groups 1 and 2. A name starts 10 in; a
// separator is a red line 2 high 7 above its row's bottom, right across; a
// selected row is inverted, and drawn plain again once another is clicked.
TEST(GroupsList, DrawsNamesSeparatorsAndTheSelectedRowInverted) {
  GroupList groups;
  for (int i = 0; i < 3; i++)
    groups.AppendMasterGroup(strdup(("W" + std::to_string(i)).c_str()), strdup("d"), strdup("h"));
  groups.AppendViewRow(0);
  groups.AddSeparator();
  groups.AppendViewRow(1);
  groups.AppendViewRow(2);
  BWindow* window = new BWindow(BRect(50, 50, 149, 149), "Groups", B_TITLED_WINDOW, 0);
  IGroupsListView* list = new IGroupsListView(BRect(0, 0, 99, 99), &groups, nullptr);
  window->AddChild(list);
  window->Show();
  window->Unlock();
  ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(window); }));
  auto pixel = [&](int32 x, int32 y) { return test_kit::PixelAt(window, x, y); };
  // Rows of the view, top to bottom, with a pixel of `colour` at x.
  auto rowsWith = [&](int32 x, uint32 colour) {
    std::vector<int32> rows;
    for (int32 y = 0; y < 56; y++)
      if (pixel(x, y) == colour) rows.push_back(y);
    return rows;
  };
  for (int32 x : {0, 50, 99}) EXPECT_EQ(rowsWith(x, 0xc88080), (std::vector<int32>{19, 20})) << x;
  // The first group's name: dark pixels inside its row, from x = 10; the
  // separator's row blank but for its line.
  int32 firstX = 100, lowest = -1, highest = 100;
  for (int32 y = 0; y < 28; y++)
    for (int32 x = 0; x < 60; x++) {
      const uint32 at = pixel(x, y);
      if (y < 14 && (at & 0xff) < 0x80) {
        firstX = std::min(firstX, x);
        lowest = std::max(lowest, y);
        highest = std::min(highest, y);
      } else if (y >= 14 && y != 19 && y != 20) {
        EXPECT_EQ(at, 0xffffffu) << "the separator's row at " << x << "," << y;
      }
    }
  EXPECT_GE(firstX, 10);
  EXPECT_LE(firstX, 11);
  EXPECT_GE(highest, 1);
  EXPECT_LE(lowest, 12);
  EXPECT_EQ(pixel(90, 35), 0xffffffu);
  test_kit::Click(window, BPoint(50, 35));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(pixel(90, 35), 0x000000u) << "the selected row is inverted";
  EXPECT_EQ(pixel(90, 7), 0xffffffu);
  test_kit::Click(window, BPoint(50, 7));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(pixel(90, 35), 0xffffffu) << "plain again";
  EXPECT_EQ(pixel(90, 7), 0x000000u);
  quit(window);
}

// In its scroll view, as the install window shows it, the list's scroll bar
// counts six rows of 14 against the 59 lines in view, and the view's border
// takes the navigation colour while the list has the focus.
TEST(GroupsList, ItsScrollViewSpansRowsOf14AndShowsTheFocus) {
  GroupList groups;
  for (int i = 0; i < 6; i++) {
    groups.AppendMasterGroup(strdup("g"), strdup("d"), strdup("h"));
    groups.AppendViewRow(i);
  }
  BWindow* window = new BWindow(BRect(50, 50, 199, 149), "Groups", B_TITLED_WINDOW, 0);
  IGroupsListView* list = new IGroupsListView(BRect(10, 10, 109, 69), &groups, nullptr);
  window->AddChild(new BScrollView("scroller", list, B_FOLLOW_ALL, 0, false, true));
  window->Show();
  window->Unlock();
  ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(window); }));
  window->Lock();
  float low = -1, high = -1;
  list->ScrollBar(B_VERTICAL)->GetRange(&low, &high);
  window->Unlock();
  EXPECT_FLOAT_EQ(low, 0);
  EXPECT_FLOAT_EQ(high, 6 * 14 - 59);
  const rgb_color navigation = ui_color(B_KEYBOARD_NAVIGATION_COLOR);
  const uint32 highlighted =
      uint32(navigation.red) << 16 | uint32(navigation.green) << 8 | uint32(navigation.blue);
  EXPECT_NE(test_kit::PixelAt(window, 8, 30), highlighted);
  window->Lock();
  list->MakeFocus(true);
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(test_kit::PixelAt(window, 8, 30), highlighted);
  quit(window);
}

// The icons come from the program's resources: each only at its exact size
// (32 x 32 or 16 x 16 bytes), white made transparent, null otherwise.
TEST(InstallerIcons, AreLoadedAtTheirExactSizesWithWhiteMadeTransparent) {
  testsupport::TempDir temp;
  const uint8 white = BScreen().IndexForColor(255, 255, 255);
  const uint8 black = BScreen().IndexForColor(0, 0, 0);
  struct Case {
    int32 yellow, file, folder, question;  // resource lengths, 0 for none
    const char* loaded;                    // which of the four load
  } cases[] = {{1024, 256, 256, 256, "yes yes yes yes"},
               {1023, 255, 0, 255, "no no no no"},
               {1025, 257, 256, 257, "no no yes no"},
               {0, 0, 0, 0, "no no no no"}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = temp.file("program" + std::to_string(n++));
    {
      BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
      BResources resources;
      ASSERT_EQ(resources.SetTo(&file), B_OK);
      auto add = [&](type_code type, int32 id, const char* name, int32 length) {
        if (length == 0) return;
        std::string bytes(size_t(length), static_cast<char>(black));
        bytes[0] = char(white);
        bytes[size_t(length) - 1] = char(white);
        ASSERT_EQ(resources.AddResource(type, id, bytes.data(), bytes.size(), name), B_OK);
      };
      add('8BMP', 1, "yellowicon", c.yellow);
      add('8BMP', 2, "filesmall", c.file);
      add('8BMP', 3, "foldersmall", c.folder);
      add('BMAP', 4, "question", c.question);
    }
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
    SetGlobalIcons(ref);
    uint8 question[256];
    const bool hasQuestion = LoadQuestionBits(ref, question);
    std::string loaded;
    for (BBitmap* icon : {gYellowWarnIcon, gGenericFileSIcon, gGenericFolderSIcon}) {
      loaded += icon != nullptr ? "yes " : "no ";
      if (icon == nullptr) continue;
      const int32 side = icon == gYellowWarnIcon ? 32 : 16;
      EXPECT_EQ(icon->Bounds(), BRect(0, 0, side - 1, side - 1));
      EXPECT_EQ(icon->ColorSpace(), B_CMAP8);
      const uint8* bits = static_cast<const uint8*>(icon->Bits());
      EXPECT_EQ(bits[0], B_TRANSPARENT_MAGIC_CMAP8) << side;
      EXPECT_EQ(bits[1], black) << side;
      const int32 last = (side - 1) * icon->BytesPerRow() + side - 1;
      EXPECT_EQ(bits[last - 1], black) << side;
      EXPECT_EQ(bits[last], B_TRANSPARENT_MAGIC_CMAP8) << side;
    }
    loaded += hasQuestion ? "yes" : "no";
    EXPECT_EQ(loaded, c.loaded) << c.yellow;
    if (hasQuestion) {
      EXPECT_EQ(question[0], white) << "the help button's question mark is kept as it is";
      EXPECT_EQ(question[255], white);
    }
  }
  entry_ref missing;
  ASSERT_EQ(get_ref_for_path(temp.file("none").c_str(), &missing), B_OK);
  SetGlobalIcons(missing);
  EXPECT_EQ(gYellowWarnIcon, nullptr);
  FreeGlobalIcons();
}

// A volume's small icon, blank (all transparent) when its file system can
// no longer be read or there is no volume.
TEST(InstallerIcons, AVolumeIconIsBlankWhenTheVolumeCannotBeRead) {
  testsupport::TempDir temp;
  platform::FakeVolume fake;
  fake.folder = temp.path();
  fake.name = "Fake";
  const int32 device = platform::add_fake_volume(fake);
  ASSERT_GE(device, 0);
  BVolume volume(device);
  ASSERT_EQ(volume.InitCheck(), B_OK);
  auto blank = [](BVolume* of) {
    std::unique_ptr<BBitmap> icon(SIconOfVolume(of));
    EXPECT_EQ(icon->Bounds(), BRect(0, 0, 15, 15));
    EXPECT_EQ(icon->ColorSpace(), B_CMAP8);
    const uint8* bits = static_cast<const uint8*>(icon->Bits());
    return std::all_of(bits, bits + icon->BitsLength(),
                       [](uint8 b) { return b == B_TRANSPARENT_MAGIC_CMAP8; });
  };
  EXPECT_FALSE(blank(&volume));
  BVolume none;
  EXPECT_TRUE(blank(&none));
  EXPECT_TRUE(blank(nullptr));
  platform::remove_fake_volume(device);
  EXPECT_TRUE(blank(&volume)) << "gone since it was opened";
}

TEST(StatusWindow, ShowsProgressAndReportsCancelAtTheNextProgress) {
  StatusWindow* window = new StatusWindow(BRect(0, 0, 260, 90), "Install");
  StatusSink sink(window);
  auto bar = [&] { return static_cast<BStatusBar*>(window->FindView("statusbar")); };
  auto texts = [&] {
    window->Lock();
    std::string all = std::string(bar()->Label()) + "|" + bar()->Text() + "|" +
                      bar()->TrailingText() + "|" + bar()->TrailingLabel();
    window->Unlock();
    return all;
  };
  BMessage start(kInstallExtract);
  start.AddInt32("item count", 3);
  start.AddInt64("bytes", 100);
  EXPECT_FALSE(sink.Answer(&start));
  EXPECT_TRUE(waitFor([&] { return test_kit::IsShown(window); }));
  EXPECT_EQ(
      "Installing: |||"
      " of 3",
      texts());
  BMessage file(kInstallFile);
  file.AddString("filename", "a.txt");
  EXPECT_FALSE(sink.Answer(&file));
  EXPECT_EQ("Installing: |a.txt|1| of 3", texts());
  BMessage progress(kInstallBytes);
  progress.AddInt32("bytes", 40);
  EXPECT_FALSE(sink.Answer(&progress));
  test_kit::Click(window, centreOf(window, "cancel"));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(sink.Answer(&progress)) << "the next progress carries the cancel";
  EXPECT_EQ("Canceling...|a.txt|1| of 3", texts());
  window->Lock();
  EXPECT_FLOAT_EQ(80, bar()->CurrentValue());
  window->Unlock();
  BMessage done(kInstallDone);
  EXPECT_FALSE(sink.Answer(&done));
  EXPECT_FALSE(test_kit::IsShown(window));
  EXPECT_EQ("Idle|||", texts());
  // A second install with no known count: no " of " part, Cancel enabled.
  BMessage again(kInstallExtract);
  again.AddInt32("item count", 0);
  again.AddInt64("bytes", 10);
  EXPECT_FALSE(sink.Answer(&again));
  EXPECT_EQ("Installing: |||", texts());
  EXPECT_FALSE(sink.Answer(&progress));
  quit(window);
}

// A licence styled at a huge size is shown at most at 72: the runs a
// package gives cost what the view shows, not what they ask.
TEST(LicenseView, ShowsStyledRunsAtMostAtSize72) {
  const char* text = "Heading body text small";
  const float sizes[] = {1000, 72, 71.5f, 9};
  text_run_array* runs = BTextView::AllocRunArray(4);
  ASSERT_NE(runs, nullptr);
  for (int32 i = 0; i < 4; i++) {
    runs->runs[i].offset = i * 6;
    runs->runs[i].font.SetSize(sizes[i]);
  }
  int32 flatSize = 0;
  char* flat = static_cast<char*>(BTextView::FlattenRunArray(runs, &flatSize));
  BTextView::FreeRunArray(runs);
  ASSERT_NE(flat, nullptr);
  BWindow* window = new BWindow(BRect(0, 0, 600, 400), "licence test", B_TITLED_WINDOW, 0);
  window->Lock();
  window->AddChild(new LicenseView(window->Bounds(), text, (int32)strlen(text), flat, flatSize));
  free(flat);
  auto* view = static_cast<BTextView*>(window->FindView("licensetext"));
  ASSERT_NE(view, nullptr);
  const float shown[] = {72, 72, 71.5f, 9};
  for (int32 i = 0; i < 4; i++) {
    BFont font;
    view->GetFontAndColor(i * 6, &font);
    EXPECT_EQ(font.Size(), shown[i]) << "the run at " << i * 6;
  }
  window->Quit();
}

// The licence window as the install window waits for it: "Agree" and
// "Disagree" where they stand, the plain text in the fixed font at 11, the
// size held at 300 x 200 at least and the text rewrapped to a new width;
// "Disagree" declines, "Agree" and Return do not, even given before the
// asking thread has begun to wait.
TEST(LicenseWindow, AgreeOrDisagreeEndsItAndOnlyDisagreeDeclines) {
  const char* text = "You may use this program. You may not sell it.";
  struct Answer {
    const char* how;  // a button's view, or "return"
    bool declined;
  } answers[] = {{"cancel", true}, {"ok", false}, {"return", false}};
  for (const Answer& a : answers) {
    bool declined = !a.declined;
    testsupport::BoundedThread waiting("the licence's wait", [&] {
      LicenseWindow* licence = new LicenseWindow(text, &declined, (int32)strlen(text), nullptr, 0);
      // Shown but still the asker's: an answer given before the asker
      // waits would otherwise end the window under it.
      EXPECT_EQ(find_thread(nullptr), licence->LockingThread()) << a.how;
      licence->Lock();
      WaitForWindow(licence);
    });
    BWindow* window = test_kit::FindWindow("license", kWindowWait);
    ASSERT_NE(nullptr, window) << a.how;
    ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(window); }));
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(BRect(0, 0, 600, 400), window->Bounds());
    EXPECT_EQ(BRect(504, 360, 584, 384), window->FindView("ok")->Frame());
    EXPECT_EQ(BRect(408, 360, 488, 384), window->FindView("cancel")->Frame());
    EXPECT_STREQ("Agree", static_cast<BButton*>(window->FindView("ok"))->Label());
    EXPECT_STREQ("Disagree", static_cast<BButton*>(window->FindView("cancel"))->Label());
    auto* licenceText = static_cast<BTextView*>(window->FindView("licensetext"));
    EXPECT_EQ(BRect(0, 0, 554, 328), licenceText->Bounds());
    BFont font;
    licenceText->GetFontAndColor(0, &font);
    BFont fixed(be_fixed_font);
    fixed.SetSize(11);
    fixed.SetSpacing(B_BITMAP_SPACING);
    EXPECT_TRUE(fixed == font);
    window->Unlock();
    if (a.how == std::string("cancel")) {
      // Smaller than its limits: held at 300 x 200; the text follows.
      test_kit::Resize(window, 250, 150);
      ASSERT_TRUE(test_kit::WaitUntilIdle());
      ASSERT_TRUE(window->Lock());
      EXPECT_EQ(BRect(0, 0, 300, 200), window->Bounds());
      EXPECT_EQ(licenceText->Bounds().InsetByCopy(3, 3), licenceText->TextRect());
      EXPECT_FLOAT_EQ(300 - 16 - 14 - 16, licenceText->Bounds().Width());
      window->Unlock();
    }
    if (a.how == std::string("return"))
      test_kit::TypeKey(window, kRawEnter, 0, "\n");
    else
      test_kit::Click(window, centreOf(window, a.how));
    EXPECT_TRUE(waiting.joinWithin(30)) << a.how << ": the window had not ended after 30 s";
    EXPECT_EQ(a.declined, declined) << a.how;
  }
}

namespace {

// Runs a dialog's Go() on its own asking thread.
struct Asker {
  std::optional<testsupport::BoundedThread> thread;
  bool done = false;
  template <typename D>
  void Start(D* dialog) {
    thread.emplace("the dialog's Go", [this, dialog] {
      dialog->Go();
      done = true;
    });
  }
  // False when the dialog's Go had not returned within 30 s.
  bool Join() { return !thread || thread->joinWithin(30); }
};

}  // namespace

TEST(ReplaceDialog, AnswersThroughTheAskersVariables) {
  struct Case {
    int32 initial;
    std::vector<const char*> clicks;  // views clicked in order (radio labels too)
    bool enter;
    int32 choice;
    bool dontAsk;
  } cases[] = {
      {1, {}, true, 1, false},
      {1, {"cancel"}, false, (int32)B_CANCELED, false},
      {0, {"Replace existing item"}, true, 2, false},
      {2, {"check"}, true, 2, true},
      {2, {"check", "check"}, true, 2, false},
      {2, {"Rename existing item"}, true, 1, false},
      {2, {"Skip this item"}, true, 0, false},
      {0, {}, true, 0, false},
  };
  const char* const kLabels[] = {"Skip this item", "Rename existing item", "Replace existing item"};
  for (const Case& c : cases) {
    int32 choice = c.initial;
    bool dontAsk = false;
    ReplaceDialog* dialog = new ReplaceDialog(&choice, &dontAsk, "\"a\" exists.", 0);
    // The check box and radio buttons are found by label.
    dialog->Lock();
    // The radio button of the asker's choice starts on, and only it.
    std::vector<std::string> on;
    std::function<void(BView*)> collect = [&](BView* view) {
      for (int32 i = 0; view != nullptr && i < view->CountChildren(); i++) {
        BRadioButton* radio = dynamic_cast<BRadioButton*>(view->ChildAt(i));
        if (radio != nullptr && radio->Value() == B_CONTROL_ON) on.push_back(radio->Label());
        collect(view->ChildAt(i));
      }
    };
    collect(dialog->ChildAt(0));
    EXPECT_EQ(on, std::vector<std::string>{kLabels[c.initial]}) << c.initial;
    std::vector<BPoint> points;
    for (const char* name : c.clicks) {
      BView* found = nullptr;
      std::function<void(BView*)> search = [&](BView* view) {
        for (int32 i = 0; view != nullptr && i < view->CountChildren(); i++) {
          BView* child = view->ChildAt(i);
          BControl* control = dynamic_cast<BControl*>(child);
          const std::string wanted =
              strcmp(name, "check") == 0 ? "Don't ask again, use this current setting" : name;
          if ((control != nullptr && control->Label() != nullptr && wanted == control->Label()) ||
              strcmp(child->Name(), name) == 0)
            found = child;
          search(child);
        }
      };
      search(dialog->ChildAt(0));
      ASSERT_NE(nullptr, found) << name;
      BPoint point = found->ConvertToScreen(BPoint(6, found->Bounds().Height() / 2));
      dialog->ConvertFromScreen(&point);
      points.push_back(point);
    }
    dialog->Unlock();
    Asker asker;
    asker.Start(dialog);
    ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(dialog); }));
    for (const BPoint& point : points) {
      test_kit::Click(dialog, point);
      test_kit::WaitUntilIdle();
    }
    if (c.enter) test_kit::TypeKey(dialog, kRawEnter, 0, "\n");
    ASSERT_TRUE(asker.Join()) << "the dialog's Go had not returned 30 s after it was answered";
    EXPECT_EQ(c.choice, choice);
    EXPECT_EQ(c.dontAsk, dontAsk);
  }
}

TEST(ChoiceWindows, CloseBoxCancelsReturnContinuesAndTheDeleteBoxIsRead) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::writeFile(dir.file("one"), "1"));
  ASSERT_TRUE(testsupport::writeFile(dir.file("two"), "2"));
  const std::vector<std::string> paths = {dir.file("one"), dir.file("two")};
  enum Way { kCloseBox, kCancelButton, kReturn };
  for (Way way : {kCloseBox, kCancelButton, kReturn}) {
    bool go = way != kReturn;
    entry_ref chosen;
    FindChoiceWind* window = new FindChoiceWind(paths, &go, &chosen, "Tool");
    Asker asker;
    asker.Start(window);
    ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(window); }));
    if (way == kCloseBox) {
      test_kit::WaitUntilIdle();
      test_kit::SavePng(window, testsupport::besideProgram("installer-multiple-items.png").c_str());
      test_kit::CloseBox(window);
    } else if (way == kCancelButton) {
      test_kit::Click(window, BPoint(256, 199));  // "Cancel", left of "Continue"
    } else {
      test_kit::TypeKey(window, kRawEnter, 0, "\n");
    }
    ASSERT_TRUE(asker.Join()) << "the dialog's Go had not returned 30 s after it was answered";
    EXPECT_EQ(way == kReturn, go) << way;
    std::string path;
    ASSERT_EQ(B_OK, ref_to_path(&chosen, &path));
    EXPECT_EQ(dir.file("one"), path);
  }

  // "Delete Original Files" unticked and "Continue"; unticked, ticked
  // again and "Cancel".
  for (bool cancel : {false, true}) {
    bool go = cancel, remove = false;
    RList<ArchivePatchItem*> patches;
    PatchInfoWind* patching = new PatchInfoWind(&patches, &go, &remove);
    EXPECT_TRUE(remove) << "ticked at first";
    const BPoint box = centreOf(patching, "deleteoriginals");
    const BPoint button = centreOf(patching, cancel ? "cancelbutton" : "continuebutton");
    Asker asker;
    asker.Start(patching);
    ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(patching); }));
    test_kit::Click(patching, BPoint(box.x - 90, box.y));
    test_kit::WaitUntilIdle();
    if (cancel) {
      test_kit::Click(patching, BPoint(box.x - 90, box.y));
      test_kit::WaitUntilIdle();
    } else {
      test_kit::SavePng(patching, testsupport::besideProgram("installer-patching.png").c_str());
    }
    test_kit::Click(patching, button);
    ASSERT_TRUE(asker.Join()) << "the dialog's Go had not returned 30 s after it was answered";
    EXPECT_EQ(go, !cancel);
    EXPECT_EQ(remove, cancel);
  }
}

namespace {

// The first view below `at` whose name, control label or shown text is
// `key`.
BView* findView(BView* at, const std::string& key) {
  for (int32 i = 0; at != nullptr && i < at->CountChildren(); i++) {
    BView* child = at->ChildAt(i);
    const BControl* control = dynamic_cast<BControl*>(child);
    const BStringView* line = dynamic_cast<BStringView*>(child);
    const BTextView* text = dynamic_cast<BTextView*>(child);
    if ((child->Name() != nullptr && key == child->Name()) ||
        (control != nullptr && control->Label() != nullptr && key == control->Label()) ||
        (line != nullptr && line->Text() != nullptr && key == line->Text()) ||
        (text != nullptr && key == text->Text()))
      return child;
    if (BView* found = findView(child, key)) return found;
  }
  return nullptr;
}

struct Placed {
  std::string key;
  BRect frame;  // in its parent's coordinates
};

void expectPlaced(BWindow* window, const std::vector<Placed>& layout, const char* what) {
  for (const Placed& placed : layout) {
    BView* view = findView(window->ChildAt(0), placed.key);
    if (view == nullptr) {
      ADD_FAILURE() << what << ": no view \"" << placed.key << "\"";
      continue;
    }
    EXPECT_EQ(placed.frame, view->Frame()) << what << ": " << placed.key;
  }
}

}  // namespace

// The three question windows of an install, their controls where they
// stand and the replace choices worded by the kind of conflict.
TEST(QuestionWindows, PlaceTheirControlsAndWordTheReplaceChoicesByKind) {
  struct Kind {
    uint8 kind;
    const char *replace, *rename;
  } kinds[] = {
      {0, "Replace existing item", "Rename existing item"},
      {1, "Replace newer version with older", "Rename newer version and install older"},
      {2, "Replace newer item with older", "Rename newer item and install older"},
      {3, "Replace newer item with older", "Rename newer item and install older"},
      {4, "Replace existing item", "Rename existing item"},
  };
  for (const Kind& k : kinds) {
    int32 choice = 2;
    bool dontAsk = false;
    ReplaceDialog* dialog = new ReplaceDialog(&choice, &dontAsk, "\"a\" exists.", k.kind);
    EXPECT_EQ(BRect(0, 0, 300, 230), dialog->Bounds());
    expectPlaced(dialog,
                 {{"\"a\" exists.", BRect(51, 10, 290, 62)},
                  {"radiobox", BRect(10, 70, 290, 160)},
                  {k.replace, BRect(12, 20, 268, 40)},
                  {k.rename, BRect(12, 40, 268, 60)},
                  {"Skip this item", BRect(12, 60, 268, 80)},
                  {"Don't ask again, use this current setting", BRect(10, 168, 290, 182)},
                  {"Continue Install", BRect(168, 194, 288, 218)},
                  {"Cancel Install", BRect(28, 194, 148, 218)}},
                 "replace dialog");
    dialog->Quit();
  }

  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::writeFile(dir.file("one"), "1"));
  bool go = false;
  entry_ref chosen;
  FindChoiceWind* chooser = new FindChoiceWind({dir.file("one")}, &go, &chosen, "Tool");
  EXPECT_EQ(BRect(0, 0, 420, 220), chooser->Bounds());
  expectPlaced(chooser,
               {{"Continue", BRect(329, 186, 404, 212)},
                {"Cancel", BRect(219, 186, 294, 212)},
                {"Tool returned multiple search results.", BRect(12, 8, 408, 24)},
                {"Select the location where you would like to install:", BRect(12, 22, 408, 38)}},
               "chooser");
  chooser->Quit();

  bool remove = false;
  RList<ArchivePatchItem*> patches;
  PatchInfoWind* patching = new PatchInfoWind(&patches, &go, &remove);
  EXPECT_EQ(BRect(0, 0, 360, 270), patching->Bounds());
  expectPlaced(patching,
               {{"continuebutton", BRect(269, 232, 344, 258)},
                {"cancelbutton", BRect(159, 232, 234, 258)},
                {"deleteoriginals", BRect(16, 206, 216, 220)},
                {"label", BRect(16, 12, 344, 28)}},
               "patching status");
  EXPECT_STREQ("Patches will be applied to the following:",
               static_cast<BStringView*>(patching->FindView("label"))->Text());
  EXPECT_STREQ("Delete Original Files",
               static_cast<BControl*>(patching->FindView("deleteoriginals"))->Label());
  patching->Quit();
}

TEST(WindowAsker, ChoosesALocationByIndexOrCancels) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::writeFile(dir.file("one"), "1"));
  ASSERT_TRUE(testsupport::writeFile(dir.file("two"), "2"));
  const std::vector<std::string> paths = {dir.file("one"), dir.file("two")};
  struct Case {
    bool down;
    bool closeBox;
    int32 index;
  } cases[] = {{false, false, 0}, {true, false, 1}, {true, true, -1}};
  for (const Case& c : cases) {
    WindowAsker asker;
    int32 index = -2;
    testsupport::BoundedThread thread("the location chooser",
                                      [&] { index = asker.ChooseLocation("Tool", paths); });
    BWindow* window = test_kit::FindWindow("Multiple Items Found", 30000000);
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(window); }));
    if (c.down) test_kit::TypeKey(window, kRawDown, 0, "\x1f");
    if (c.closeBox)
      test_kit::CloseBox(window);
    else
      test_kit::TypeKey(window, kRawEnter, 0, "\n");
    ASSERT_TRUE(thread.joinWithin(30))
        << "ChooseLocation had not returned 30 s after its window was answered";
    EXPECT_EQ(c.index, index);
    ASSERT_TRUE(waitFor([] { return test_kit::FindWindow("Multiple Items Found") == nullptr; }));
  }
}

TEST(SplashWindow, AClickInsideClosesItAndTheTimerClosesAnyOther) {
  // Whole words only: the bytes of a part word stay.
  const uint32 words[3] = {0x11223344, 0xAABBCCDD, 0x55667788};
  const uint32 swapped[3] = {0x22334411, 0xBBCCDDAA, 0x66778855};
  for (int32 bytes : {7, 8, 10, 12}) {
    uint32 pixels[3] = {words[0], words[1], words[2]};
    SwapComponents(pixels, bytes);
    for (int32 i = 0; i < 3; i++)
      EXPECT_EQ(i < bytes / 4 ? swapped[i] : words[i], pixels[i]) << bytes << " bytes, word " << i;
  }

  SplashWindow* splash = new SplashWindow(nullptr);
  ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(splash); }));
  EXPECT_EQ(BRect(0, 0, 100, 100), splash->Bounds());
  // Pressed inside, released outside: kept.
  test_kit::MouseDown(splash, BPoint(50, 50));
  test_kit::MouseMove(splash, BPoint(150, 50));
  test_kit::MouseUp(splash, BPoint(150, 50));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(test_kit::IsShown(splash));
  test_kit::Click(splash, BPoint(50, 50));
  EXPECT_TRUE(waitFor([] { return test_kit::FindWindow("") == nullptr; }));

  // Untouched, it closes after three seconds.
  new SplashWindow(nullptr);
  EXPECT_NE(nullptr, test_kit::FindWindow("", 1000000));
  EXPECT_TRUE(waitFor([] { return test_kit::FindWindow("") == nullptr; }));
}

TEST(SplashWindow, ShowsItsPictureAtItsSizeForThreeSecondsOrUntilClicked) {
  platform::ScopedVirtualClock clock;
  BBitmap picture(BRect(0, 0, 59, 39), B_RGB32);
  uint32* bits = static_cast<uint32*>(picture.Bits());
  for (int32 i = 0; i < picture.BitsLength() / 4; i++) bits[i] = 0xFFFF0000;  // red
  SplashWindow* splash = new SplashWindow(&picture);
  ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(splash); }));
  EXPECT_EQ(picture.Bounds(), splash->Bounds());
  EXPECT_EQ(WindowPlacement(BScreen(splash).Frame(), splash->Frame(), 0.5, 0.4),
            splash->Frame().LeftTop());
  EXPECT_EQ(0xFF0000u, test_kit::PixelAt(splash, 30, 20));
  // Time stands still but for the test: once the timer sleeps, one
  // microsecond short of three seconds it is still there, at three seconds
  // it goes.
  const bigtime_t due = clock.Now() + 3000000;
  ASSERT_TRUE(testsupport::waitUntil(30, [&] { return platform::next_deadline() == due; }))
      << "the splash's timer did not begin its three seconds; next deadline "
      << platform::next_deadline() << ", expected " << due;
  clock.Advance(2999999);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(test_kit::IsShown(splash));
  clock.Advance(1);
  EXPECT_TRUE(waitFor([] { return test_kit::FindWindow("") == nullptr; }));

  // A click closes it before its time: the press's polls are let through
  // 20 ms at a time, never as far as the timer.
  splash = new SplashWindow(&picture);
  ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(splash); }));
  const bigtime_t secondDue = clock.Now() + 3000000;
  ASSERT_TRUE(testsupport::waitUntil(30, [&] { return platform::next_deadline() == secondDue; }))
      << "the second splash's timer did not begin; next deadline " << platform::next_deadline();
  test_kit::Click(splash, BPoint(59, 39));
  bigtime_t advanced = 0;
  EXPECT_TRUE(testsupport::waitUntil(30,
                                     [&] {
                                       if (test_kit::FindWindow("") == nullptr) return true;
                                       if (advanced < 2900000) {
                                         clock.Advance(20000);
                                         advanced += 20000;
                                       }
                                       return false;
                                     }))
      << "the clicked splash was still there after " << advanced << " us";
  clock.Advance(3000000);  // the timer's send finds no window
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}
