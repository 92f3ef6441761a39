// The activity log viewer: which events it lists under the logging flags,
// how a row is drawn, and the event texts.
#include "Log.h"
#include "LogWindow.h"
#include "SettingsManager.h"

#include <Autolock.h>
#include <Font.h>
#include <Message.h>
#include <PathMap.h>
#include <ScrollView.h>
#include <Scripts.h>

#include <TestKit.h>
#include <deadline.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One seeded log event and the text its row should show. The null text marks two kinds the viewer
// must never list, 8 and 99, and expected() relies on that when it copies texts.
struct Event {
  int32 kind;
  const char* package;
  const char* text;  // as listed; null when the kind has none
};

// One event of every listed kind, one of a kind without a text (8) and one
// outside the table.
const Event kEvents[] = {
    {0, nullptr, "The Vantreel Transceiver was launched."},
    {4, nullptr, "Vantreel was launched"},
    {6, "Alpha", "Installed package Alpha."},
    {7, "Beta", "Uninstalled package Beta."},
    {8, "Gamma", nullptr},
    {9, "Delta", "Finished downloading Delta."},
    {12, nullptr, "A message from the Vantreel Transceiver:"},
    {13, "Eps", "Searched for an update for Eps"},
    {99, "Zeta", nullptr},
    {6, "Omega", "Installed package Omega."},
};

// Fixture that seeds a log with kEvents and drives a real window over it. A test calls setFlags()
// before open(), so the window comes up with those flags, then reads rows through listed() and
// ends with close(). Window and list are touched under the window's lock, because the window runs
// in its own thread.
class LogViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    Log log;
    for (const Event& e : kEvents) {
      BMessage event(e.kind);
      if (e.package != nullptr) event.AddString("pkgname", e.package);
      // Posting order matters: the tests expect rows in this order, for instance Alpha before
      // Omega.
      ASSERT_EQ(log.PostLogEvent(&event), 0);
    }
  }
  // Also runs after a fatal assertion has ended a test early, and before the fixture's members are
  // destroyed, so the window goes before the storage sandbox does.
  void TearDown() override { close(); }

  void close() {
    // Quit() must be called with the window locked and deletes it, so the pointer is cleared
    // afterwards. That makes a second call, such as the one from TearDown(), harmless.
    if (window != nullptr && window->Lock()) window->Quit();
    window = nullptr;
  }

  void setFlags(int32 flags) {
    SettingsManager settings(false);
    // ReplaceInt32 changes a field that already exists and doesn't add one, so the settings must
    // already hold this name.
    settings.Settings()->ReplaceInt32("logging/flags", flags);
  }

  void open() {
    // The frame passed in is a mere 10 by 10, yet the test below expects bounds of 420 by 280: the
    // window sets its own size.
    window = new LogWindow(BRect(50, 50, 60, 60));
    window->Show();
    // Waits before taking the lock, so the window's thread is free to finish its pending work.
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    BAutolock lock(window);
    list = static_cast<BListView*>(window->FindView("listview"));
    ASSERT_NE(list, nullptr);
  }

  // The listed events' texts, and the selected row.
  std::vector<std::string> listed(int32* selected = nullptr) {
    std::vector<std::string> texts;
    BAutolock lock(window);
    for (int32 i = 0; i < list->CountItems(); i++) {
      const BMessage* record = static_cast<LogEntry*>(list->ItemAt(i))->Entry();
      const char* package = nullptr;
      record->FindString("pkgname", &package);
      // actiontostr() returns a new[] array that the caller must free, or null for a kind without
      // text. The null becomes "(none)", so an unexpected row shows up as a readable mismatch.
      std::unique_ptr<char[]> text(actiontostr((int32)record->what, package));
      texts.push_back(text ? text.get() : "(none)");
    }
    if (selected != nullptr) *selected = list->CurrentSelection();
    return texts;
  }

  testsupport::TempDir temp;
  // Declared after temp, whose path it needs, and so destroyed before it.
  platform::ScopedStorageSandbox sandbox{temp.path()};
  LogWindow* window = nullptr;
  // Belongs to the window: valid from a successful open() until the window closes, and looked up
  // afresh by each open().
  BListView* list = nullptr;
};

// Builds the expected rows with the program's own DisplayOrNot(). That filter must reject kinds 8
// and 99, since a std::string can't be made from their null text. The caller checks the count
// separately, so a filter that drops too much is noticed.
std::vector<std::string> expected(int32 flags) {
  std::vector<std::string> texts;
  for (const Event& e : kEvents)
    if (DisplayOrNot(e.kind, flags)) texts.push_back(e.text);
  return texts;
}

}  // namespace

TEST(LogTexts, NameTheEventsPackageAndNothingForKindsWithoutText) {
  struct Case {
    int32 kind;
    const char* name;
    const char* text;
  } cases[] = {
      {1, "ignored", "The Vantreel Transceiver exited."},
      {6, nullptr, "Installed package ."},
      {10, "%s%n", "Resumed downloading %s%n."},
      {11, "Pkg", "Vantreel found an update for Pkg."},
      {8, "Pkg", nullptr},
      {-1, nullptr, nullptr},
      {14, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::unique_ptr<char[]> text(actiontostr(c.kind, c.name));
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr) << c.kind;
    } else {
      EXPECT_STREQ(text.get(), c.text) << c.kind;
    }
  }
  // "Uninstalled package " and "." take 21 of the 512 bytes: a name of 490
  // fits whole with its terminator, longer ones are cut to 511 characters.
  for (size_t length : {size_t(490), size_t(491), size_t(492), size_t(600)}) {
    const std::string name(length, 'n');
    std::unique_ptr<char[]> cut(actiontostr(7, name.c_str()));
    // With 491 characters the whole text is 20 + 491 + 1 = 512, so just the final period is lost;
    // with 492 the last letter of the name goes too.
    EXPECT_EQ(std::string(cut.get()), ("Uninstalled package " + name + ".").substr(0, 511))
        << length;
  }
}

TEST_F(LogViewer, ListsOnlyTheEventsWhoseCategoryIsChosenAndSelectsTheLast) {
  struct Case {
    int32 flags;
    std::vector<std::string> texts;
  } cases[] = {
      {8, {"Installed package Alpha.", "Installed package Omega."}},
      {0, {}},
      {2 | 64,
       {"The Vantreel Transceiver was launched.", "Finished downloading Delta.",
        "A message from the Vantreel Transceiver:"}},
      {-1, expected(-1)},
  };
  EXPECT_EQ(cases[3].texts.size(), 8u) << "every kind with a text";
  for (const Case& c : cases) {
    setFlags(c.flags);
    open();
    // Starts at -2 because -1 is a real answer: CurrentSelection() gives it when nothing is
    // selected, as for the empty list of flags 0.
    int32 selected = -2;
    EXPECT_EQ(listed(&selected), c.texts) << c.flags;
    // The cast comes before the subtraction, so an empty list gives -1 and not a wrapped unsigned
    // value.
    EXPECT_EQ(selected, (int32)c.texts.size() - 1) << c.flags;
    if (c.flags == -1) {
      BAutolock lock(window);
      EXPECT_EQ(window->Title(), std::string("Vantreel Log"));
      EXPECT_EQ(window->Bounds(), BRect(0, 0, 420, 280));
      EXPECT_EQ(window->Type(), B_TITLED_WINDOW);
      EXPECT_EQ(window->Flags(), 0u) << "moved, resized and closed as any titled window";
      float limits[4] = {0, 0, 0, 0};
      // The order is minimum width, maximum width, minimum height, maximum height: 320 to 480 wide
      // and 106 to 8192 high.
      window->GetSizeLimits(&limits[0], &limits[1], &limits[2], &limits[3]);
      EXPECT_EQ(std::vector<float>(limits, limits + 4), (std::vector<float>{320, 480, 106, 8192}));
      // Inset by 12, with 14 more on the right for the scroll bar.
      EXPECT_EQ(window->ConvertFromScreen(list->ConvertToScreen(list->Bounds())),
                BRect(12, 12, 394, 268));
      BScrollView* scroller = dynamic_cast<BScrollView*>(window->FindView("scroller"));
      ASSERT_NE(scroller, nullptr);
      EXPECT_NE(scroller->ScrollBar(B_VERTICAL), nullptr);
      EXPECT_EQ(scroller->ScrollBar(B_HORIZONTAL), nullptr);
      // Eight rows of the 34-point font run past the list's foot: the list
      // has the focus and is scrolled to show the last, selected row.
      EXPECT_TRUE(list->IsFocus());
      // The list is 268 - 12 = 256 high, while eight rows of even 34 pixels need 272, so its top
      // must have scrolled past 0.
      EXPECT_GT(list->Bounds().top, 0);
      EXPECT_GE(list->Bounds().bottom, list->ItemFrame(list->CountItems() - 1).bottom);
    }
    if (c.flags == 0) {
      // The close box closes it.
      test_kit::CloseBox(window);
      // The click is handled in the window's own thread, so the test polls until the window is
      // gone.
      EXPECT_TRUE(testsupport::waitUntil(30, [] {
        return test_kit::FindWindow("Vantreel Log") == nullptr;
      })) << "the log window was still open 30 s after its close box was clicked";
      // The window has deleted itself by now; clearing the pointer keeps close() from locking a
      // dead object.
      window = nullptr;
    }
    close();
  }
}

TEST_F(LogViewer, DrawsTimeTextAndStringsOfARowInTheirColumns) {
  {
    Log log;
    BMessage event(11);
    event.AddString("pkgname", "Pkg");
    event.AddString("strings", "first line");
    event.AddString("strings", "second line");
    // A third string is posted to show that a row draws just the first two.
    event.AddString("strings", "third line");
    ASSERT_EQ(log.PostLogEvent(&event), 0);
  }
  // The installs (kind 6, the first to name a package) come first.
  setFlags(128 | 8);
  // Starts before open() so that the first drawing of the rows is captured.
  test_kit::ScopedRecording recording;
  open();
  float top = -1;
  std::string stamp;
  {
    BAutolock lock(window);
    // Fatal on purpose: the lines below dereference item 3, the event posted above, which is
    // listed last.
    ASSERT_EQ(list->CountItems(), 4);
    top = list->ItemFrame(3).top;
    BFont font(be_plain_font);
    font.SetSize(34);
    font_height height;
    font.GetHeight(&height);
    EXPECT_EQ(list->ItemAt(3)->Height(), ceilf(height.ascent + height.descent + height.leading))
        << "rows take the height of the list's 34-point font";
    const char* text = nullptr;
    // The time isn't known in advance, so the expected text is read from the entry itself.
    static_cast<LogEntry*>(list->ItemAt(3))->Entry()->FindString("timestamp", &text);
    stamp = text != nullptr ? text : "";
  }
  // One expected piece of text, with y counted from the top of its row and x from the list's left
  // edge.
  struct Drawn {
    std::string text;
    float x, y, size;
    uint8 red, green, blue;
  } rows[] = {
      {stamp, 5, 16, 12, 0, 0, 0},
      {"Vantreel found an update for Pkg.", 150, 14, 10, 255, 0, 0},
      {"first line", 175, 26, 10, 66, 66, 255},
      {"second line", 175, 36, 10, 66, 66, 255},
  };
  const std::vector<interface_kit::DrawRecord> log = recording.TakeDrawLog();
  for (const Drawn& d : rows) {
    bool found = false;
    for (const interface_kit::DrawRecord& r : log) {
      // Text, view and baseline pick out the record; x, size and colour are compared afterwards,
      // so a wrong one is reported by value. There is no break, so repeated drawings of the row
      // are checked too.
      if (r.text != d.text || r.view != "listview" || r.where.y != top + d.y) continue;
      found = true;
      EXPECT_EQ(r.where.x, d.x) << d.text;
      EXPECT_EQ(r.size, d.size) << d.text;
      EXPECT_EQ(r.color.red, d.red) << d.text;
      EXPECT_EQ(r.color.green, d.green) << d.text;
      EXPECT_EQ(r.color.blue, d.blue) << d.text;
    }
    EXPECT_TRUE(found) << d.text;
  }
  bool installDrawn = false;
  for (const interface_kit::DrawRecord& r : log) {
    EXPECT_NE(r.text, "third line");
    installDrawn = installDrawn || (r.text == "Installed package Alpha." && r.where.x == 150);
  }
  EXPECT_TRUE(installDrawn) << "a row of kind 6 names its package";
  // Below the last row the list shows its own light grey.
  EXPECT_EQ(test_kit::PixelAt(window, 200, 260), 0xE6E6E6u);
  // The last row's time column is grey from its second column and row to
  // column 144, a black line runs along its foot and a dotted one down
  // column 145; the list's grey is left around them.
  BRect row;
  {
    BAutolock lock(window);
    // Goes through screen coordinates to turn the row's frame from the list's coordinates into the
    // window's, which PixelAt() is given here.
    row = window->ConvertFromScreen(list->ConvertToScreen(list->ItemFrame(3)));
    BFont listFont;
    list->GetFont(&listFont);
    EXPECT_EQ(listFont.Size(), 34) << "drawing a row gives the list its font back";
  }
  const int32 left = (int32)row.left, rowTop = (int32)row.top, foot = (int32)row.bottom;
  // Samples sit on both sides of the edges: column 0 keeps the list's grey while column 1 is
  // darker, so a shift of one pixel fails.
  struct Pixel {
    int32 x, y;
    uint32 colour;
  } pixels[] = {
      {left, foot - 1, 0xE6E6E6},
      {left + 1, rowTop, 0xE6E6E6},
      {left + 1, rowTop + 1, 0xC8C8C8},
      {left + 144, foot - 1, 0xC8C8C8},
      {left + 146, foot - 1, 0xE6E6E6},
      {left + 1, foot, 0},
      {left + 300, foot, 0},
      {left + 300, foot - 1, 0xE6E6E6},
  };
  for (const Pixel& p : pixels)
    EXPECT_EQ(test_kit::PixelAt(window, p.x, p.y), p.colour) << p.x - left << ", " << p.y - rowTop;
  // Four pixels down the line must alternate. The pattern may begin with either colour, so the
  // checks accept black at the even or the odd places, but not at both.
  std::vector<uint32> dotted;
  for (int32 y = rowTop + 1; y < rowTop + 5; y++)
    dotted.push_back(test_kit::PixelAt(window, left + 145, y));
  EXPECT_EQ(dotted[0], dotted[2]);
  EXPECT_EQ(dotted[1], dotted[3]);
  EXPECT_TRUE(dotted[0] == 0 || dotted[1] == 0) << "black, every second pixel";
  EXPECT_NE(dotted[0], dotted[1]);
  // Saves a picture of the window beside the test program; the test checks that it was written,
  // not what it shows.
  EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram("logviewer.png").c_str()), B_OK);
}
