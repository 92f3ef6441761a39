// The about window pages through the nine help pages of "Pelk Help" in
// both directions, wrapping at the ends; a missing or hostile table leaves
// the "Help" page and no pages to turn. Asked for again, the open window
// comes to the front instead of a second one opening.
#include "AboutWindow.h"
#include "boundedthread.h"

#include <AppDefs.h>
#include <Application.h>
#include <Looper.h>
#include <Message.h>
#include <StringView.h>
#include <TestKit.h>
#include <gtest/gtest.h>
#include <tempdir.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

namespace {

// Checks how the help table loads, then drives the about window with clicks and reads back its
// text and pixels. Each window test runs a BApplication on a second thread, with an AppOwner
// looper to receive the notice that the window has closed. Windows work on threads of their own,
// so the tests wait for idleness between acting and looking. At the end the owner quits first,
// then the application, whose Run must have returned before the object is deleted.
const std::string kHelp = std::string(MAZE_DATA) + "Pelk Help";

class AppOwner : public BLooper {
 public:
  AppOwner() : BLooper("app") {}
  void MessageReceived(BMessage* message) override {
    if (message->what == 'rmAw') closed++;
  }
  // Atomic because the looper's thread counts while the test's thread reads.
  std::atomic<int> closed{0};
};

TEST(HelpTable, HoldsNineConsecutivePagesAndRejectsHostileTables) {
  BResources help;
  ASSERT_EQ(LoadHelpTable(kHelp.c_str(), &help), B_OK);
  EXPECT_EQ(CountHelpPages(help), 9);
  const char* name = nullptr;
  size_t size = 0;
  // The ninth page, whose title the window test meets again when it steps back from the first.
  ASSERT_TRUE(help.GetResourceInfo(kHelpTextType, 136, &name, &size));
  EXPECT_STREQ(name, "Tips'n'Tricks");

  testsupport::TempDir dir;
  const std::string folder = dir.path();
  // The strings are built with explicit lengths because their zero bytes would end a plain literal
  // early.
  const struct {
    const char* what;
    std::string bytes;
  } hostile[] = {
      {"empty", ""},
      {"count beyond the data", std::string("RSRC\x05\0\0\0", 8)},
      {"length beyond the data",
       std::string("RSRC\x01\0\0\0TXET\x80\0\0\0\x02\0\0\0\xff\xff\0\0ab", 26)},
  };
  // At the first round help still holds the nine pages loaded above, so a count of 0 shows that a
  // failed load also drops what was there before.
  for (const auto& c : hostile) {
    const std::string path = folder + "/table";
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(c.bytes.data(), 1, c.bytes.size(), file);
    fclose(file);
    EXPECT_NE(LoadHelpTable(path.c_str(), &help), B_OK) << c.what;
    EXPECT_EQ(CountHelpPages(help), 0) << c.what;
  }
  EXPECT_NE(LoadHelpTable((folder + "/missing").c_str(), &help), B_OK);
  EXPECT_EQ(CountHelpPages(help), 0);
}

TEST(AboutWindow, NextAndPreviousWrapAroundTheNinePages) {
  BApplication* app = new BApplication("application/x-vnd.Tervolin-Mazlo_Deluxe");
  testsupport::BoundedThread runner("the application's Run", [app] { app->Run(); });
  AppOwner* owner = new AppOwner;
  owner->Run();
  PelkAboutWindow* window =
      new PelkAboutWindow(BPoint(50, 50), 0, 9, kHelp.c_str(), BMessenger(owner));
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // The views may be looked at only under the window's lock, and the text is copied before the
  // lock is released because Text() points into the view.
  auto title = [window] {
    window->Lock();
    std::string text = dynamic_cast<BStringView*>(window->FindView("Title"))->Text();
    window->Unlock();
    return text;
  };
  // Goes through screen coordinates to get from the button's centre to a point in the window,
  // however deeply the button is nested. The lock is released before the click, since the window's
  // own thread needs it to handle the press.
  auto press = [window](const char* name) {
    window->Lock();
    BView* view = window->FindView(name);
    BPoint where = window->ConvertFromScreen(
        view->ConvertToScreen(BPoint(view->Bounds().Width() / 2, view->Bounds().Height() / 2)));
    window->Unlock();
    test_kit::Click(window, where);
    EXPECT_TRUE(test_kit::WaitUntilIdle());
  };
  EXPECT_EQ(title(), "Credits");
  window->Lock();
  EXPECT_NE(std::string(window->PageText()).find("Mazlo Deluxe"), std::string::npos);
  BView* text = window->FindView("HelpText");
  // The capture is indexed by window coordinates, so each text pixel is found by adding this
  // corner.
  const BPoint textTopLeft = window->ConvertFromScreen(text->ConvertToScreen(BPoint(0, 0)));
  const BRect textBounds = text->Bounds();
  window->Unlock();
  // The page is white text on black.
  test_kit::Capture capture;
  ASSERT_TRUE(test_kit::ReadPixels(window, &capture));
  std::set<uint32> colours;
  for (int32 y = 0; y <= int32(textBounds.Height()); y++)
    for (int32 x = 0; x <= int32(textBounds.Width()); x++)
      colours.insert(capture.At(int32(textTopLeft.x) + x, int32(textTopLeft.y) + y));
  // A set counts a value once at most, so these two checks ask only that both colours occur; the
  // shades between them at the edges of letters are allowed.
  EXPECT_EQ(colours.count(0x000000u), 1u);
  EXPECT_EQ(colours.count(0xffffffu), 1u);
  // The title is centred between its side margins.
  window->Lock();
  BView* titleView = window->FindView("Title");
  window->Unlock();
  const test_kit::InkMargins margins = test_kit::InkMarginsOf(window, titleView);
  // Equal margins would also come from ink that spans the whole view, so the left one has to be
  // wide as well.
  EXPECT_GT(margins.left, 20) << "the title is centred";
  EXPECT_LE(std::abs(margins.left - margins.right), 3) << "the title is centred";
  // So is each line of the page: the ink of each band of rows between
  // empty rows is as far from the left as from the right.
  int lines = 0;
  // Each pass takes one band: bottom moves down while the rows hold ink, and first and last widen
  // to its outermost columns. If the row at y is empty, first stays -1 and nothing is judged.
  // Going on from bottom + 1 skips the empty row that ended the band, so the loop always advances.
  for (int32 y = 0; y <= int32(textBounds.Height());) {
    int32 first = -1, last = -1, bottom = y;
    for (; bottom <= int32(textBounds.Height()); bottom++) {
      int32 inked = -1;
      for (int32 x = 0; x <= int32(textBounds.Width()); x++)
        if (capture.At(int32(textTopLeft.x) + x, int32(textTopLeft.y) + bottom) != 0) {
          if (inked < 0) inked = x;
          if (first < 0 || x < first) first = x;
          last = std::max(last, x);
        }
      if (inked < 0) break;
    }
    if (first >= 0) {
      lines++;
      // In a view 300 wide, ink from 98 to 200 leaves 98 on the left and 100 on the right, a
      // difference of 2, which passes.
      EXPECT_LE(std::abs(first - (int32(textBounds.Width()) - last)), 3) << "the line at " << y;
    }
    y = bottom + 1;
  }
  // Without this a blank page would pass, as the loop would have had no line to judge.
  EXPECT_GT(lines, 3);
  press("Previous");
  EXPECT_EQ(title(), "Tips'n'Tricks") << "before the first comes the ninth";
  EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram("maze_about_tips.png").c_str()),
            B_OK);
  press("Next");
  EXPECT_EQ(title(), "Credits") << "after the ninth comes the first";
  const char* const order[] = {"Extended Credits", "Introduction",  "How To Play",
                               "Standard Menus",   "Options Menu",  "Options Menu (continued)",
                               "Music Menu",       "Tips'n'Tricks", "Credits"};
  // Nine presses from Credits make one full lap, so the last expected title is the starting one.
  for (const char* expected : order) {
    press("Next");
    EXPECT_EQ(title(), expected);
  }
  // Back from the second page and from the ninth, without wrapping.
  press("Next");
  press("Previous");
  EXPECT_EQ(title(), "Credits");
  // The first of these two presses wraps to the ninth page and the second goes on to the eighth.
  press("Previous");
  press("Previous");
  EXPECT_EQ(title(), "Music Menu");
  test_kit::CloseBox(window);
  // The owner handles the notice on its own thread, so being idle has to include its having
  // arrived.
  const int32 closed = test_kit::AddIdlePredicate([owner] { return owner->closed.load() == 1; });
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  // The predicate reads owner, which Quit destroys below, so it has to go first.
  test_kit::RemoveIdlePredicate(closed);
  EXPECT_EQ(owner->closed.load(), 1);
  owner->Lock();
  owner->Quit();
  be_app->PostMessage(B_QUIT_REQUESTED);
  // Deleting the application while Run is still going would pull it from under the other thread,
  // so a late end stops the test here.
  ASSERT_TRUE(runner.joinWithin(30))
      << "the application's Run had not ended 30 s after it was asked to quit";
  delete app;
  test_kit::WaitUntilIdle();
}

TEST(AboutWindow, OpensBesideTheGameWindowAndIsBroughtBackWhenAskedAgain) {
  BApplication* app = new BApplication("application/x-vnd.Tervolin-Mazlo_Deluxe");
  testsupport::BoundedThread runner("the application's Run", [app] { app->Run(); });
  AppOwner* owner = new AppOwner;
  owner->Run();
  BWindow* game = new BWindow(BRect(200, 150, 839, 649), "Mazlo Deluxe", B_TITLED_WINDOW, 0);
  game->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const BRect gameFrame(200, 150, 839, 649);
  // Starts out invalid and is handed to both requests; it is what links the second request to the
  // window the first one opened.
  BMessenger open;
  RequestAboutWindow(&open, gameFrame, kHelp.c_str(), BMessenger(owner));
  BWindow* about = test_kit::FindWindow("About Mazlo Deluxe", 30000000);
  ASSERT_NE(about, nullptr);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(about->Lock());
  // 200 + 50 across and 150 + 50 down.
  EXPECT_EQ(about->Frame().LeftTop(), BPoint(250, 200)) << "the game window's corner + 50";
  about->Unlock();
  // Taken with the about window already open, so a second one would raise the later count.
  const int32 windows = be_app->CountWindows();

  // The game window in front; asking again brings the about window back.
  test_kit::Focus(game, true);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // If the about window were still active here, the check after the second request would prove
  // nothing.
  ASSERT_FALSE(test_kit::IsActive(about));
  RequestAboutWindow(&open, gameFrame, kHelp.c_str(), BMessenger(owner));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(test_kit::IsActive(about));
  EXPECT_EQ(windows, be_app->CountWindows()) << "no second about window";

  test_kit::CloseBox(about);
  const int32 closed = test_kit::AddIdlePredicate([owner] { return owner->closed.load() == 1; });
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  test_kit::RemoveIdlePredicate(closed);
  game->Lock();
  game->Quit();
  owner->Lock();
  owner->Quit();
  be_app->PostMessage(B_QUIT_REQUESTED);
  ASSERT_TRUE(runner.joinWithin(30))
      << "the application's Run had not ended 30 s after it was asked to quit";
  delete app;
  test_kit::WaitUntilIdle();
}

}  // namespace
