// The preferences window live and headless: keys taken by the key fields,
// the frame rate set by pressing in the speed bar, "Cancel" against the
// close box, and the music settings with and without a sound manager; the
// glowing string control and the music bar beside it.
#include "PelkPrefsWindow.h"
#include "StringControl.h"
#include "boundedthread.h"

#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <Looper.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <RadioButton.h>
#include <StringView.h>
#include <TestKit.h>
#include <gtest/gtest.h>
#include <tempdir.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <optional>
#include <vector>

namespace {

const uint32 kRawTab = 0x26;
const uint32 kRawA = 0x3c;

// A running application and a looper that counts what the windows report.
class Owner : public BLooper {
 public:
  Owner() : BLooper("owner") {}
  void MessageReceived(BMessage* message) override {
    if (message->what == 'rmPr') closed++;
  }
  std::atomic<int> closed{0};
};

class LiveWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    app = new BApplication("application/x-vnd.Tervolin-Mazlo_Deluxe");
    runner.emplace("the application's Run", [this] { app->Run(); });
    owner = new Owner;
    owner->Run();
    DefaultPrefs(&prefs);
  }
  void TearDown() override {
    owner->Lock();
    owner->Quit();
    be_app->PostMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(runner->joinWithin(30))
        << "the application's Run had not ended 30 s after it was asked to quit";
    delete app;
    test_kit::WaitUntilIdle();
  }
  // The centre of a named view, in window coordinates.
  static BPoint CentreOf(BWindow* window, const char* name, float xFraction = 0.5f,
                         float yFraction = 0.5f) {
    window->Lock();
    BView* view = window->FindView(name);
    // The frame-rate bar has its box's name.
    if (strcmp(name, "Speed") == 0) view = view->ChildAt(0);
    BRect bounds = view->Bounds();
    BPoint where = view->ConvertToScreen(
        BPoint(bounds.left + bounds.Width() * xFraction, bounds.top + bounds.Height() * yFraction));
    where = window->ConvertFromScreen(where);
    window->Unlock();
    return where;
  }
  PelkPrefsWindow* Open(const std::vector<std::string>* musics) {
    PelkPrefsWindow* window =
        new PelkPrefsWindow(BPoint(40, 40), &prefs, musics, BMessenger(owner));
    window->Show();
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    return window;
  }
  void Close(BWindow* window, bool closeBox) {
    if (closeBox)
      test_kit::CloseBox(window);
    else
      test_kit::Click(window, CentreOf(window, "Cancel"));
    const int32 gone = test_kit::AddIdlePredicate([this] { return owner->closed.load() > 0; });
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    test_kit::RemoveIdlePredicate(gone);
    EXPECT_EQ(owner->closed.load(), 1);
  }

  BApplication* app = nullptr;
  std::optional<testsupport::BoundedThread> runner;
  Owner* owner = nullptr;
  GamePrefs prefs;
};

TEST(KeyName, NamesTheSpecialKeysAndQuotesTheRest) {
  const struct {
    int16 character;
    const char* name;
  } cases[] = {{9, "TAB"},      {28, "Left Arrow"}, {31, "Down Arrow"}, {32, "Space"},
               {127, "Delete"}, {1, "Home"},        {'a', "'a'"},       {'0', "'0'"}};
  for (const auto& c : cases) {
    char buffer[16];
    EXPECT_STREQ(KeyName(c.character, buffer, sizeof buffer), c.name) << c.character;
  }
}

TEST_F(LiveWindows, KeysAndFrameRateGoToTheGameOnlyThroughTheCloseBox) {
  prefs.framePeriod = 33333;
  PelkPrefsWindow* window = Open(nullptr);
  window->Lock();
  GameSpeedBar* bar = dynamic_cast<GameSpeedBar*>(window->FindView("Speed")->ChildAt(0));
  ASSERT_NE(bar, nullptr);
  EXPECT_STREQ(bar->TrailingText(), " 30");
  EXPECT_TRUE(window->FindView("Left")->IsFocus());
  EXPECT_NE(window->DefaultButton(), nullptr);
  EXPECT_EQ(window->DefaultButton(), window->FindView("Okay"));
  window->Unlock();
  // The focused key field is framed in blue, the others in the window's grey.
  auto frameOf = [window](const char* name) {
    const BPoint edge = CentreOf(window, name, 0.0f, 0.5f);
    return test_kit::PixelAt(window, int32(edge.x), int32(edge.y));
  };
  EXPECT_EQ(frameOf("Left"), 0x0000ffu);
  EXPECT_EQ(frameOf("Right"), 0xdededeu);

  // Tab goes to the focused "Left" field instead of moving the focus.
  test_kit::TypeKey(window, kRawTab);
  // A click gives "Right" the focus; the letter a then belongs to two roles.
  test_kit::Click(window, CentreOf(window, "Right"));
  test_kit::TypeKey(window, kRawA);
  test_kit::Click(window, CentreOf(window, "Down"));
  test_kit::TypeKey(window, kRawA);
  // A key of two bytes (an accented letter) is no game key: "Down" keeps a.
  test_kit::TypeKey(window, kRawA, 0, "\xc3\xa9");
  // A key message that names no raw key (another program's) stores code 0.
  test_kit::Click(window, CentreOf(window, "Up"));
  BMessage bare(B_KEY_DOWN);
  bare.AddString("bytes", "u");
  window->PostMessage(&bare);
  // Half-way along the bar's strip: 50 frames per second.
  test_kit::Click(window, CentreOf(window, "Speed", 0.5f, 0.95f));
  ASSERT_TRUE(test_kit::WaitUntilIdle());

  window->Lock();
  const GamePrefs* copy = window->GetPrefs();
  EXPECT_EQ(copy->keyChar[kKeyLeft], 9);
  EXPECT_EQ(copy->keyCode[kKeyLeft], (int32)kRawTab);
  EXPECT_EQ(copy->keyChar[kKeyRight], 'a');
  EXPECT_EQ(copy->keyChar[kKeyDown], 'a');
  EXPECT_EQ(copy->keyCode[kKeyDown], (int32)kRawA);
  EXPECT_EQ(copy->keyChar[kKeyUp], 'u');
  EXPECT_EQ(copy->keyCode[kKeyUp], 0);
  EXPECT_STREQ(dynamic_cast<GameKeyControl*>(window->FindView("Left"))->KeyNameText(), "TAB");
  EXPECT_STREQ(dynamic_cast<GameKeyControl*>(window->FindView("Right"))->KeyNameText(), "'a'");
  EXPECT_STREQ(dynamic_cast<GameKeyControl*>(window->FindView("Down"))->KeyNameText(), "'a'");
  EXPECT_EQ(copy->framePeriod, 20000);
  EXPECT_STREQ(bar->TrailingText(), " 50");
  window->Unlock();
  EXPECT_EQ(prefs.keyChar[kKeyLeft], 28) << "the game's record waits for the close";
  EXPECT_EQ(test_kit::SavePng(window, testsupport::besideProgram("maze_prefs_window.png").c_str()),
            B_OK);

  // A press at the very left, above the strip first: the slowest rate, 1.
  // (The bar holds the window while the button is down: points first.)
  const BPoint above = CentreOf(window, "Speed", 0.0f, 0.1f);
  const BPoint left = CentreOf(window, "Speed", 0.0f, 0.95f);
  test_kit::MouseDown(window, above);
  test_kit::MouseMove(window, left);
  test_kit::MouseUp(window, left);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  EXPECT_EQ(window->GetPrefs()->framePeriod, 1000000);
  window->Unlock();

  Close(window, true);
  EXPECT_EQ(prefs.keyChar[kKeyLeft], 9);
  EXPECT_EQ(prefs.keyChar[kKeyDown], 'a');
  EXPECT_EQ(prefs.framePeriod, 1000000);
}

// A period read from "Mazlo Data" shows as a rate of 1 to 100 frames per
// second.
TEST_F(LiveWindows, TheRateShownStaysWithinTheBar) {
  const struct {
    int64 period;
    const char* shown;
  } cases[] = {{10000, "100"}, {9901, "100"}, {9900, "100"}, {1000000, "  1"}, {1000001, "  1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.period);
    prefs.framePeriod = c.period;
    PelkPrefsWindow* window = Open(nullptr);
    window->Lock();
    GameSpeedBar* bar = dynamic_cast<GameSpeedBar*>(window->FindView("Speed")->ChildAt(0));
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(bar->TrailingText(), c.shown);
    window->Quit();
  }
}

// Pressed half-way along the bar (50 frames per second), then dragged to a
// point: inside the strip at the bar's bottom the point sets the rate, its
// x held to the bar's ends; outside it the rate stays 50.
TEST_F(LiveWindows, ADragSetsTheRateOnlyWithinTheStripAndStopsAtItsEnds) {
  enum Edge { kStripTop, kBottom };
  const struct {
    const char* what;
    float xFraction;
    float dx;
    Edge edge;
    float dy;
    int64 period;
    const char* shown;
  } cases[] = {
      {"a row above the strip", 0.25f, 0, kStripTop, -1, 20000, " 50"},
      {"the strip's top row", 0.25f, 0, kStripTop, 0, 40000, " 25"},
      {"the bar's bottom row", 0.25f, 0, kBottom, 0, 40000, " 25"},
      {"a row below the bar", 0.25f, 0, kBottom, 1, 20000, " 50"},
      {"the right end", 1.0f, 0, kBottom, 0, 10000, "100"},
      {"past the right end", 1.0f, 40, kBottom, 0, 10000, "100"},
      {"past the left end", 0.0f, -40, kBottom, 0, 1000000, "  1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PelkPrefsWindow* window = Open(nullptr);
    window->Lock();
    GameSpeedBar* bar = dynamic_cast<GameSpeedBar*>(window->FindView("Speed")->ChildAt(0));
    ASSERT_NE(bar, nullptr);
    const BRect bounds = bar->Bounds();
    auto inWindow = [&](float x, float y) {
      return window->ConvertFromScreen(bar->ConvertToScreen(BPoint(x, y)));
    };
    const BPoint press = inWindow(bounds.Width() / 2, bounds.bottom);
    const float y = (c.edge == kStripTop ? bounds.bottom - bar->BarHeight() : bounds.bottom) + c.dy;
    const BPoint target = inWindow(bounds.left + bounds.Width() * c.xFraction + c.dx, y);
    window->Unlock();
    test_kit::MouseDown(window, press);
    test_kit::MouseMove(window, target);
    test_kit::MouseUp(window, target);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    window->Lock();
    EXPECT_EQ(window->GetPrefs()->framePeriod, c.period);
    EXPECT_STREQ(bar->TrailingText(), c.shown);
    window->Quit();
  }
}

TEST_F(LiveWindows, CancelLeavesTheGamePreferencesAsTheyWere) {
  const GamePrefs before = prefs;
  PelkPrefsWindow* window = Open(nullptr);
  test_kit::TypeKey(window, kRawA);
  test_kit::Click(window, CentreOf(window, "Speed", 0.9f, 0.95f));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  Close(window, false);
  EXPECT_EQ(memcmp(&before, &prefs, sizeof prefs), 0);
}

// Each role's name stands against its key field: its text at the right of
// its label, the room on the left.
TEST_F(LiveWindows, TheRoleNamesAreAlignedRightAgainstTheirKeyFields) {
  PelkPrefsWindow* window = Open(nullptr);
  window->Lock();
  BView* keys = window->FindView("Keys");
  std::vector<BStringView*> labels;
  for (int32 i = 0; keys != nullptr && i < keys->CountChildren(); i++)
    if (BStringView* label = dynamic_cast<BStringView*>(keys->ChildAt(i))) labels.push_back(label);
  window->Unlock();
  ASSERT_EQ(labels.size(), 5u);
  for (BStringView* label : labels) {
    const test_kit::InkMargins margins = test_kit::InkMarginsOf(window, label);
    ASSERT_GE(margins.left, 0) << label->Text() << ": no text";
    EXPECT_LE(margins.right, 3) << label->Text();
    EXPECT_GT(margins.left, margins.right + 8) << label->Text();
  }
  Close(window, false);
}

TEST_F(LiveWindows, MusicChoicesNeedASoundManagerAndTheSelectedMode) {
  {
    PelkPrefsWindow* window = Open(nullptr);
    window->Lock();
    for (const char* name : {"None", "Random", "Selected"})
      EXPECT_FALSE(dynamic_cast<BRadioButton*>(window->FindView(name))->IsEnabled()) << name;
    EXPECT_FALSE(dynamic_cast<BMenuField*>(window->FindView("Music In Game"))->IsEnabled());
    window->Unlock();
    BMessage choose('gMSe');
    choose.AddInt32("index", 0);
    window->PostMessage(&choose);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    window->Lock();
    EXPECT_STREQ(window->GetPrefs()->gameMusic, prefs.gameMusic);
    window->Unlock();
    Close(window, true);
  }
  owner->closed = 0;
  const std::vector<std::string> musics = {"Mazlo Menu", "Mazlo Game", "Mazlo Hall"};
  strcpy(prefs.scoreMusic, "Mazlo Hall");
  prefs.musicMode = 1;
  PelkPrefsWindow* window = Open(&musics);
  window->Lock();
  EXPECT_EQ(dynamic_cast<BRadioButton*>(window->FindView("Random"))->Value(), B_CONTROL_ON);
  EXPECT_EQ(dynamic_cast<BRadioButton*>(window->FindView("Selected"))->Value(), B_CONTROL_OFF);
  BMenuField* scores = dynamic_cast<BMenuField*>(window->FindView("Music In Scores"));
  EXPECT_FALSE(scores->IsEnabled());
  ASSERT_NE(scores->Menu()->FindMarked(), nullptr);
  EXPECT_STREQ(scores->Menu()->FindMarked()->Label(), "Mazlo Hall");
  window->Unlock();
  // Each mode's button sets it; only "Selected" lets the music be chosen.
  const struct {
    const char* button;
    int16 mode;
    bool choosing;
  } modes[] = {{"Selected", 2, true}, {"Random", 1, false}, {"Selected", 2, true}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.button);
    test_kit::Click(window, CentreOf(window, m.button));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    window->Lock();
    EXPECT_EQ(window->GetPrefs()->musicMode, m.mode);
    EXPECT_EQ(scores->IsEnabled(), m.choosing);
    window->Unlock();
  }
  test_kit::Click(window, CentreOf(window, "None"));
  // The list's last music for the game, none past it and then its first
  // for the menus.
  BMessage choose('gMSe');
  choose.AddInt32("index", 2);
  window->PostMessage(&choose);
  BMessage beyond('mMSe');
  beyond.AddInt32("index", 3);
  window->PostMessage(&beyond);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  EXPECT_EQ(window->GetPrefs()->musicMode, 0);
  EXPECT_FALSE(scores->IsEnabled());
  EXPECT_STREQ(window->GetPrefs()->gameMusic, "Mazlo Hall");
  EXPECT_STREQ(window->GetPrefs()->menuMusic, prefs.menuMusic) << "no music 3 in the list";
  window->Unlock();
  BMessage first('mMSe');
  first.AddInt32("index", 0);
  window->PostMessage(&first);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  EXPECT_STREQ(window->GetPrefs()->menuMusic, "Mazlo Menu");
  window->Unlock();
  Close(window, true);
  EXPECT_EQ(prefs.musicMode, 0);
  EXPECT_STREQ(prefs.gameMusic, "Mazlo Hall");
  EXPECT_STREQ(prefs.menuMusic, "Mazlo Menu");
}

// A window with a glowing string control and a music bar, for the pointer.
class ControlsWindow : public BWindow {
 public:
  ControlsWindow()
      : BWindow(BRect(100, 100, 400, 200), "controls", B_TITLED_WINDOW, B_NOT_RESIZABLE) {
    BView* main = new BView(Bounds(), "main", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    AddChild(main);
    const rgb_color red = {255, 0, 0, 255};
    const rgb_color white = {255, 255, 255, 255};
    label = new StringControl(BRect(10, 10, 100, 30), "Next", "Next", new BMessage('nexH'), &red,
                              &white);
    label->ResizeToPreferred();
    main->AddChild(label);
    bar = new MusicBar(BRect(10, 50, 210, 90), "music", "Music", nullptr,
                       [this](float percent) { seeks.push_back(percent); });
    main->AddChild(bar);
  }
  void MessageReceived(BMessage* message) override {
    if (message->what == 'nexH')
      pressed++;
    else
      BWindow::MessageReceived(message);
  }
  StringControl* label;
  MusicBar* bar;
  std::vector<float> seeks;
  int pressed = 0;
};

TEST_F(LiveWindows, StringControlGlowsUnderThePointerUnlessDisabledOrFocused) {
  ControlsWindow* window = new ControlsWindow;
  window->Show();
  const BPoint inside = CentreOf(window, "Next");
  const BPoint outside(250, 30);
  auto moveTo = [window](BPoint where) {
    test_kit::MouseMove(window, where);
    EXPECT_TRUE(test_kit::WaitUntilIdle());
  };
  auto blueOfLabel = [window] {
    window->Lock();
    const uint8 blue = window->label->HighColor().blue;
    window->Unlock();
    return blue;
  };
  // Whether some pixel of the label on screen is exactly that colour.
  auto shows = [window](uint32 rgb) {
    window->Lock();
    const BRect frame = window->label->Frame();
    window->Unlock();
    test_kit::Capture capture;
    EXPECT_TRUE(test_kit::ReadPixels(window, &capture));
    for (int32 y = int32(frame.top); y <= int32(frame.bottom); y++)
      for (int32 x = int32(frame.left); x <= int32(frame.right); x++)
        if (capture.At(x, y) == rgb) return true;
    return false;
  };
  moveTo(outside);
  moveTo(inside);
  EXPECT_EQ(blueOfLabel(), 255) << "glowing white";
  EXPECT_FALSE(shows(0xff0000u)) << "and drawn so";
  moveTo(outside);
  EXPECT_EQ(blueOfLabel(), 0) << "red again";
  EXPECT_TRUE(shows(0xff0000u)) << "and drawn so";

  // A new glow colour shows at once while glowing, else at the next glow.
  window->Lock();
  EXPECT_EQ(window->label->GlowColor(), (rgb_color{255, 255, 255, 255}));
  window->label->SetGlowColor(0, 0, 128);
  EXPECT_EQ(window->label->GlowColor(), (rgb_color{0, 0, 128, 255}));
  window->Unlock();
  EXPECT_EQ(blueOfLabel(), 0) << "not glowing: still red";
  moveTo(inside);
  EXPECT_EQ(blueOfLabel(), 128) << "the new glow";
  window->Lock();
  window->label->SetGlowColor(rgb_color{255, 255, 255, 255});
  window->Unlock();
  EXPECT_EQ(blueOfLabel(), 255) << "changed while glowing";
  moveTo(outside);

  // A new text colour likewise shows at once unless the control glows.
  window->Lock();
  window->label->SetTextColor(0, 0, 64);
  EXPECT_EQ(window->label->TextColor(), (rgb_color{0, 0, 64, 255}));
  window->Unlock();
  EXPECT_EQ(blueOfLabel(), 64) << "the new text colour";
  moveTo(inside);
  window->Lock();
  window->label->SetTextColor(rgb_color{255, 0, 0, 255});
  window->Unlock();
  EXPECT_EQ(blueOfLabel(), 255) << "still glowing white";
  moveTo(outside);
  EXPECT_EQ(blueOfLabel(), 0) << "red, set while glowing";

  window->Lock();
  window->label->SetEnabled(false);
  window->Unlock();
  moveTo(inside);
  EXPECT_EQ(blueOfLabel(), 0) << "a disabled control does not glow";
  test_kit::Click(window, inside);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  EXPECT_EQ(window->pressed, 1) << "a press sends the message even when disabled";
  window->label->SetEnabled(true);
  window->Unlock();
  moveTo(outside);

  moveTo(inside);
  window->Lock();
  window->label->MakeFocus(true);
  window->Unlock();
  moveTo(outside);
  EXPECT_EQ(blueOfLabel(), 255) << "the focus keeps the glow";
  window->Lock();
  window->label->MakeFocus(false);
  window->Unlock();
  EXPECT_EQ(blueOfLabel(), 0);
  window->Lock();
  window->Quit();
}

// The strip is the bottom 10 pixels of a 200 x 40 bar, both edges in.
TEST(MusicBar, APressCountsOnlyInTheStripAndIsClampedToItsEnds) {
  const struct {
    float x, y;
    bool inside;
    float percent;
  } cases[] = {
      {100, 30, true, 50}, {100, 29, false, 0}, {100, 40, true, 50},
      {100, 41, false, 0}, {-5, 35, true, 0},   {250, 35, true, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    float percent = -1;
    EXPECT_EQ(PercentInStrip(BRect(0, 0, 200, 40), 10, BPoint(c.x, c.y), &percent), c.inside);
    if (c.inside) {
      EXPECT_FLOAT_EQ(percent, c.percent);
    }
  }
}

TEST_F(LiveWindows, MusicBarSeeksOnlyWithinItsStrip) {
  ControlsWindow* window = new ControlsWindow;
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // Pressed above the strip, dragged into it and past the right end.
  test_kit::MouseDown(window, BPoint(60, 52));
  test_kit::MouseMove(window, BPoint(110, 89));
  test_kit::MouseMove(window, BPoint(390, 89));
  test_kit::MouseUp(window, BPoint(390, 89));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  ASSERT_GE(window->seeks.size(), 2u);
  EXPECT_FLOAT_EQ(window->seeks.front(), 50);
  EXPECT_FLOAT_EQ(window->seeks.back(), 100);
  window->Quit();
}

}  // namespace
