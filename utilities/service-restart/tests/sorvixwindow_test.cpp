// The windowed restart tool's main window against a fake process table:
// what each button and menu item stops and starts, in order, and which
// controls each choice enables.
#include "service_logs.h"
#include "services.h"
#include "sorvixwindow.h"

#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <ProcessTable.h>
#include <RadioButton.h>
#include <ScrollBar.h>
#include <ScrollView.h>

#include <TestKit.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace sorvix;

namespace {

// Expected log of one Tracker restart, shared by two tests. It ends with a beep, which
// restartDeskbar in the first test does not have, so the two lists can't come from one helper.
const Lines kRestartTracker = {K(kTracker), "wait 500000", L(kTracker), "beep"};

// The window runs in its own thread. The helpers therefore lock it to touch its views, and release
// the lock before waiting for it to go idle.
class SorvixWindowTest : public ::testing::Test {
 protected:
  // The members with initialisers are ready before this body runs, so the fake table is already
  // installed when the window is constructed.
  SorvixWindowTest() {
    for (const ServiceInfo& info : kServices) fTable.Start(info.signature);
    // Started only here by name. The confirmed shutdown test expects its kill as the last entry of
    // the log.
    fTable.Start(kRegistrarSignature);
    fWindow = new SorvixWindow(BRect(280, 280, 570, 570));
    fWindow->Show();
  }
  // Quit() must be called with the lock held and destroys the window along with its lock, so no
  // Unlock() follows. The body finishes before fInstall and fTable are destroyed.
  ~SorvixWindowTest() override {
    fWindow->Lock();
    fWindow->Quit();
  }

  // Turns a check box or radio button on or off as a click does.
  void Set(const char* name, bool on) {
    fWindow->Lock();
    BControl* control = static_cast<BControl*>(fWindow->FindView(name));
    // SetValue() alone only changes how the control stands. Invoke() sends its message, which is
    // what makes the window react.
    control->SetValue(on ? B_CONTROL_ON : B_CONTROL_OFF);
    control->Invoke();
    // The window thread needs this lock to handle the message just sent, so it must be released
    // before the wait.
    fWindow->Unlock();
    EXPECT_TRUE(test_kit::WaitUntilIdle());
  }
  // Posts `what` and returns what it and the steps it posted did.
  // Every service is running again first.
  Lines Send(uint32 what) {
    for (const ServiceInfo& info : kServices) fTable.Start(info.signature);
    // Cleared after the restarts above, so the returned log holds only what the message caused.
    fTable.ClearLog();
    // Goes straight to the window and not through a control, so a code takes effect even while its
    // button is disabled. The deletion test relies on this when it sends 'bdel' with nothing
    // selected.
    fWindow->PostMessage(what);
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    return fTable.Log();
  }
  // BMenuField is not a BControl, hence the two casts. A name that matches no view also gives
  // false, because a dynamic_cast of null is null.
  bool Enabled(const char* name) {
    fWindow->Lock();
    BView* view = fWindow->FindView(name);
    bool enabled = false;
    if (BControl* control = dynamic_cast<BControl*>(view))
      enabled = control->IsEnabled();
    else if (BMenuField* field = dynamic_cast<BMenuField*>(view))
      enabled = field->IsEnabled();
    fWindow->Unlock();
    return enabled;
  }
  // Reset, Kill and Launch together.
  bool ActionsEnabled() {
    // Reset speaks for all three. If Kill or Launch differs, the test is marked as failed but
    // Reset's state is still returned.
    const bool reset = Enabled("ResetButton");
    EXPECT_EQ(Enabled("KillButton"), reset);
    EXPECT_EQ(Enabled("LaunchButton"), reset);
    return reset;
  }
  // Returns row labels from top to bottom. They can differ from the pop-up's: the item "Mail
  // Server" adds the row "Mail Daemon".
  Lines Listed() {
    fWindow->Lock();
    BListView* list = static_cast<BListView*>(fWindow->FindView("ServersList"));
    Lines labels;
    for (int32 i = 0; i < list->CountItems(); i++)
      labels.push_back(static_cast<ServerItem*>(list->ItemAt(i))->Label());
    fWindow->Unlock();
    return labels;
  }
  // The index is the item's place in the pop-up, in the order the layout test spells out: 0 is
  // Debug Server, 6 Audio Server, 8 Net Server, 9 Mail Server.
  bool PopUpItemEnabled(int32 index) {
    fWindow->Lock();
    BMenuField* field = static_cast<BMenuField*>(fWindow->FindView("ServersMenu"));
    const bool enabled = field->Menu()->ItemAt(index)->IsEnabled();
    fWindow->Unlock();
    return enabled;
  }
  // Waits after selecting, so that the window has dealt with the new selection before a test looks
  // at the Delete button.
  void Select(int32 index) {
    fWindow->Lock();
    static_cast<BListView*>(fWindow->FindView("ServersList"))->Select(index);
    fWindow->Unlock();
    EXPECT_TRUE(test_kit::WaitUntilIdle());
  }

  // A menu's items as "Label=code", a separator as "-".
  static Lines MenuItems(BMenu* menu) {
    // Takes no lock itself; the caller must hold the window's, as the layout test does.
    Lines items;
    for (int32 i = 0; i < menu->CountItems(); i++) {
      BMenuItem* item = menu->ItemAt(i);
      // A separator carries no message, so this test must come before the code is read from it.
      if (item->Message() == nullptr) {
        items.push_back("-");
        continue;
      }
      const uint32 what = item->Message()->what;
      // A four-character code keeps its first character in the highest byte: 'pnet' is 0x706E6574,
      // which gives 'p', 'n', 'e', 't' in turn. The closing 0 ends the string for the append
      // below.
      const char code[] = {char(what >> 24), char(what >> 16), char(what >> 8), char(what), 0};
      items.push_back(std::string(item->Label()) + "=" + code);
    }
    return items;
  }

  // Must stay declared before fInstall, which takes its address: members are built in this order
  // and destroyed in reverse, so the table outlives its installation.
  platform::FakeProcessTable fTable;
  platform::ScopedProcessTable fInstall{&fTable};
  // Not an owning pointer: the window deletes itself in Quit(), so a delete here would free it
  // twice.
  SorvixWindow* fWindow;
};

}  // namespace

TEST_F(SorvixWindowTest, ButtonsActOnTheChosenItemsInTrackerDeskbarServersOrder) {
  Set("RadioServers", true);
  // Deskbar is ticked before Tracker on purpose: the logs below must still put Tracker first,
  // whatever the order of the clicks.
  Set("CheckDeskbar", true);
  Set("CheckTracker", true);
  const Lines restartDeskbar = {K(kDeskbar), "wait 500000", L(kDeskbar)};
  EXPECT_EQ(Send('bres'),
            Join({kRestartTracker, restartDeskbar, StopAllLog(), StandardStartLog()}));
  // Kill and Launch handle Tracker and Deskbar back to back, without the waits and the beep that
  // Reset puts in.
  EXPECT_EQ(Send('bkll'), Join({{K(kTracker), K(kDeskbar)}, StopAllLog()}));
  EXPECT_EQ(Send('blnc'), Join({{L(kTracker), L(kDeskbar)}, StandardStartLog()}));
}

TEST_F(SorvixWindowTest, CustomServersActOnTheListInListOrder) {
  Set("RadioCustom", true);
  Set("CheckTracker", true);
  // An empty list: Reset restarts Tracker, then starts every server
  // without stopping any.
  EXPECT_EQ(Send('bres'), Join({kRestartTracker, StandardStartLog()}));
  // With Tracker off again, the logs that follow hold servers only.
  Set("CheckTracker", false);
  Send('pmda');
  Send('pinp');
  Send('pmal');
  // Rows keep the order they were added in. The pop-up has Input Server before Media Server, but
  // here Media Server was chosen first.
  EXPECT_EQ(Listed(), (Lines{"Media Server", "Input Server", "Mail Daemon"}));
  EXPECT_EQ(Send('blnc'),
            (Lines{L(kMediaServer), "wait 1500000", Sh(kWaitForInput), L(kMailDaemon)}));
  EXPECT_EQ(Send('bkll'), (Lines{K(kMediaServer), K(kInputServer), K(kMailDaemon)}));
  // Only the stopping follows the list. What Reset starts is the standard set, where Launch above
  // started just the listed servers.
  EXPECT_EQ(Send('bres'),
            Join({{K(kMediaServer), K(kInputServer), K(kMailDaemon)}, StandardStartLog()}));
}

// No radio button or box is set beforehand, so these menu items must work without a choice, unlike
// the three buttons. Desktop also differs from Reset: it stops both Tracker and Deskbar, waits
// once and then launches both.
TEST_F(SorvixWindowTest, ResetMenuItems) {
  const struct {
    uint32 what;
    Lines log;
  } cases[] = {
      {'rsys', Join({{K(kTracker), K(kDeskbar)}, StopAllLog(), {Sh(kBootScript)}})},
      {'rdsk', {K(kTracker), K(kDeskbar), "wait 500000", L(kTracker), L(kDeskbar)}},
      {'rnet', {K(kMailDaemon), K(kNetServer), Sh(kNetScript)}},
      {'rmda',
       {K(kMediaAddonServer), K(kMediaServer), K(kAudioServer), K(kMidiServer), L(kMediaServer),
        "wait 1500000", L(kMidiServer), L(kMediaAddonServer), L(kAudioServer)}},
      {'renv', {Sh(kSetupEnvironment)}},
  };
  for (const auto& c : cases) {
    // Names the failing case by its bytes in memory order, so a little-endian machine prints
    // 'rsys' as "sysr".
    EXPECT_EQ(Send(c.what), c.log) << std::string((const char*)&c.what, 4);
  }
}

// One window is carried through all the steps, so each expectation depends on the choices left by
// those before it.
TEST_F(SorvixWindowTest, ChoicesEnableTheControls) {
  EXPECT_FALSE(ActionsEnabled());
  EXPECT_FALSE(Enabled("ServersMenu"));
  EXPECT_FALSE(Enabled("DeleteButton"));
  Set("CheckTracker", true);
  EXPECT_TRUE(ActionsEnabled());
  Set("CheckTracker", false);
  EXPECT_FALSE(ActionsEnabled());

  Set("RadioCustom", true);
  EXPECT_TRUE(Enabled("ServersMenu"));
  EXPECT_FALSE(ActionsEnabled());
  // Audio Server is item 6 of the pop-up, the index checked below. One listed server is enough to
  // enable the buttons without a box ticked.
  Send('paud');
  EXPECT_TRUE(ActionsEnabled());
  EXPECT_FALSE(PopUpItemEnabled(6));  // listed once at most
  EXPECT_FALSE(Enabled("DeleteButton"));
  Select(0);
  EXPECT_TRUE(Enabled("DeleteButton"));
  Send('bdel');
  EXPECT_EQ(Listed(), Lines{});
  EXPECT_TRUE(PopUpItemEnabled(6));
  // The emptied list leaves nothing to act on.
  EXPECT_FALSE(ActionsEnabled());
  EXPECT_FALSE(Enabled("DeleteButton"));

  // Puts a server in the list so that All Servers has something to empty. Net Server is item 8,
  // checked at the end.
  Send('pnet');
  Set("RadioServers", true);
  EXPECT_EQ(Listed(), Lines{});
  EXPECT_FALSE(Enabled("ServersMenu"));
  EXPECT_TRUE(ActionsEnabled());
  // Unchecking a box keeps the buttons while All Servers is chosen.
  Set("CheckDeskbar", true);
  Set("CheckDeskbar", false);
  EXPECT_TRUE(ActionsEnabled());
  // The emptied list gave every server back to the pop-up.
  Set("RadioCustom", true);
  EXPECT_TRUE(PopUpItemEnabled(8));
}

TEST_F(SorvixWindowTest, InstantShutdownStopsEverythingOnlyWhenConfirmed) {
  // The answer is the index of the button, 1 for Cancel and 0 for Ok, and has to be set before the
  // message that raises the alert.
  test_kit::AnswerAlert(1);
  EXPECT_EQ(Send('mqsh'), Lines{});
  test_kit::AnswerAlert(0);
  EXPECT_EQ(Send('mqsh'), Join({{K(kTracker), K(kDeskbar)},
                                StopAllLog(),
                                {std::string("kill ") + kRegistrarSignature}}));
  const std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
  // Both alerts are logged, the cancelled one too. A fatal check, since the lines below index into
  // the vector.
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].type, B_WARNING_ALERT);
  EXPECT_EQ(alerts[0].text,
            "\nSorvix 2.0\n\nThis will close Sorvix and render your computer ready to "
            "shutdown.\nSave your work before proceding.\n");
  EXPECT_EQ(alerts[0].labels, (Lines{"Ok", "Cancel"}));
}

TEST_F(SorvixWindowTest, HomeOpensTheBrowserOnAnInvalidAddress) {
  // The .invalid domain is reserved never to resolve, and the launch is only an entry in the fake
  // table's log.
  EXPECT_EQ(Send('home'),
            Lines{std::string("launch ") + kBrowserSignature + " http://sorvix.example.invalid/"});
}

// A picture for a person; a selected row is drawn in its own colour.
TEST_F(SorvixWindowTest, SelectedServerRowIsHighlighted) {
  Set("CheckTracker", true);
  Set("RadioCustom", true);
  Send('pmda');
  Send('pnet');
  Select(1);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  const std::string png = testsupport::besideProgram("sorvix-window.png");
  EXPECT_EQ(test_kit::SavePng(fWindow, png.c_str()), B_OK);
  printf("picture: %s\n", png.c_str());
  fWindow->Lock();
  BListView* list = static_cast<BListView*>(fWindow->FindView("ServersList"));
  // A point 60 across and 2 down in the second row, where no label ink may fall. It goes from list
  // to screen to window coordinates, because PixelAt() is given a place in the window.
  BPoint second = list->ConvertToScreen(list->ItemFrame(1).LeftTop() + BPoint(60, 2));
  fWindow->ConvertFromScreen(&second);
  fWindow->Unlock();
  EXPECT_EQ(test_kit::PixelAt(fWindow, (int32)second.x, (int32)second.y), 0xCBCBFFu);

  // Where a row's label is inked (pixels other than the row's ground) and
  // its darkest pixel.
  struct Ink {
    // Start values that the first inked pixel replaces. A row without ink keeps them and so fails
    // the checks on left, bottom and darkest.
    int32 left = INT32_MAX, bottom = -1;
    uint32 darkest = 0xFFFFFF;
  };
  // Locks only to work out where the row lies; the pixels are read after the lock is released.
  auto inkOf = [&](int32 index, uint32 ground) {
    fWindow->Lock();
    const BRect row = list->ConvertToScreen(list->ItemFrame(index));
    BPoint corner = row.LeftTop();
    fWindow->ConvertFromScreen(&corner);
    fWindow->Unlock();
    // Brightness as the sum of the three channels of a 0xRRGGBB value: 0xCBCBFF gives 203 + 203 +
    // 255 = 661, black gives 0.
    auto sum = [](uint32 p) { return (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16); };
    Ink ink;
    // A BRect includes its last row and column, so Height() is one less than the number of pixel
    // rows and the loops need <=.
    for (int32 y = 0; y <= (int32)row.Height(); y++) {
      for (int32 x = 0; x <= (int32)row.Width(); x++) {
        const uint32 pixel = test_kit::PixelAt(fWindow, (int32)corner.x + x, (int32)corner.y + y);
        if (pixel == ground) continue;
        ink.left = std::min(ink.left, x);
        ink.bottom = std::max(ink.bottom, y);
        if (sum(pixel) < sum(ink.darkest)) ink.darkest = pixel;
      }
    }
    return ink;
  };
  // The first row is not selected: its ground is the list's own colour,
  // its label black, written from 4 pixels in with its foot 2 above the
  // row's bottom edge. The selected row's label is black too.
  fWindow->Lock();
  const rgb_color ground = list->ViewColor();
  const int32 rowHeight = (int32)list->ItemFrame(0).Height();
  fWindow->Unlock();
  // Packs the colour as 0xRRGGBB, the form inkOf() compares pixels in.
  const Ink first = inkOf(0, uint32(ground.red) << 16 | uint32(ground.green) << 8 | ground.blue);
  EXPECT_EQ(first.left, 4 + 1) << "the M stands one pixel into its own box";
  // If Height() is 15, the rows are 0 to 15, the baseline is 13 and the last ink is on 12. This
  // holds because "Media Server" has no letter that reaches below the baseline.
  EXPECT_EQ(first.bottom, rowHeight - 2 - 1) << "ink ends on the row above the baseline";
  EXPECT_EQ(first.darkest, 0u);
  EXPECT_EQ(inkOf(1, 0xCBCBFF).darkest, 0u);
}

TEST_F(SorvixWindowTest, FileMenuOpensANewMonitorOrInfoWindowEachTime) {
  const struct {
    uint32 what;
    const char* title;
    BRect frame;
  } cases[] = {
      {'syss', "System Services", BRect(435, 379, 724, 729)},
      {'sysi', "System Info", BRect(385, 402, 624, 673)},
  };
  for (const auto& c : cases) {
    Send(c.what);
    BWindow* opened = test_kit::FindWindow(c.title, 30000000);
    ASSERT_NE(opened, nullptr) << c.title;
    // The opened window has its own lock; holding the main window's would not cover it.
    opened->Lock();
    EXPECT_EQ(opened->Frame(), c.frame);
    opened->Unlock();
    opened->PostMessage('bcls');
    EXPECT_TRUE(test_kit::WaitUntilIdle());
  }
  fWindow->Lock();
  // The main window still reports the System Services frame after that window was sent 'bcls'.
  EXPECT_EQ(fWindow->MonitorFrame(), BRect(435, 379, 724, 729));
  fWindow->Unlock();
}

TEST_F(SorvixWindowTest, ControlsStandWhereTheLayoutPutsThem) {
  const rgb_color grey = {216, 216, 216, 255};
  // Held through to the end, so the helpers that wait for the window to go idle can't be used in
  // this test.
  fWindow->Lock();
  EXPECT_STREQ(fWindow->Title(), "Sorvix 2.0");
  EXPECT_EQ(fWindow->Flags() & (B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
            uint32(B_NOT_RESIZABLE | B_NOT_ZOOMABLE));
  const BRect bounds = fWindow->Bounds();
  EXPECT_EQ(fWindow->FindView("MenuBar")->Frame(), BRect(0, 0, bounds.Width(), 18));
  BView* root = fWindow->FindView("SorvixView");
  // The menu bar covers rows 0 to 18, edges included, so the view below it begins at 19.
  EXPECT_EQ(root->Frame(), BRect(0, 19, bounds.right, bounds.bottom));
  EXPECT_EQ(root->ViewColor(), grey);

  // Controls with a fixed frame, in their box's coordinates.
  const struct {
    const char* name;
    BRect frame;
    const char* label;
    uint32 what;
  } fixed[] = {
      {"RadioServers", BRect(20, 20, 120, 40), "All Servers", 'rsrv'},
      {"RadioCustom", BRect(20, 40, 120, 60), "Custom Servers", 'rcst'},
      {"CheckTracker", BRect(160, 20, 250, 40), "Tracker", 'ctrk'},
      {"CheckDeskbar", BRect(160, 40, 250, 60), "Deskbar", 'cdsb'},
  };
  for (const auto& row : fixed) {
    BControl* control = static_cast<BControl*>(fWindow->FindView(row.name));
    EXPECT_EQ(control->Frame(), row.frame) << row.name;
    EXPECT_STREQ(control->Label(), row.label);
    EXPECT_EQ(control->Message()->what, row.what) << row.name;
    BBox* box = static_cast<BBox*>(control->Parent());
    EXPECT_EQ(box->Frame(), BRect(10, 13, 279, 85));
    EXPECT_STREQ(box->Label(), "Services");
  }
  // Buttons take their preferred size at their corner; the three below
  // the boxes are grey.
  const struct {
    const char* name;
    BPoint corner;
    const char* label;
    uint32 what;
    bool grey;
  } buttons[] = {
      {"DeleteButton", BPoint(165, 60), "Delete", 'bdel', false},
      {"ResetButton", BPoint(17, 231), "Reset", 'bres', true},
      {"KillButton", BPoint(107, 231), "Kill", 'bkll', true},
      {"LaunchButton", BPoint(197, 231), "Launch", 'blnc', true},
  };
  for (const auto& row : buttons) {
    BButton* button = static_cast<BButton*>(fWindow->FindView(row.name));
    float width = 0, height = 0;
    button->GetPreferredSize(&width, &height);
    // The preferred size depends on the font, so only the corner is a fixed number.
    EXPECT_EQ(button->Frame(), BRect(row.corner, row.corner + BPoint(width, height))) << row.name;
    EXPECT_STREQ(button->Label(), row.label);
    EXPECT_EQ(button->Message()->what, row.what) << row.name;
    if (row.grey) {
      EXPECT_EQ(button->Parent(), root) << row.name;
      EXPECT_EQ(button->ViewColor(), grey) << row.name;
    }
  }

  BListView* list = static_cast<BListView*>(fWindow->FindView("ServersList"));
  BScrollView* scroller = static_cast<BScrollView*>(fWindow->FindView("SeversView"));
  ASSERT_NE(scroller, nullptr);
  EXPECT_EQ(list->Parent(), scroller);
  EXPECT_EQ(scroller->Border(), B_FANCY_BORDER);
  EXPECT_NE(scroller->ScrollBar(B_VERTICAL), nullptr);
  EXPECT_EQ(scroller->ScrollBar(B_HORIZONTAL), nullptr);
  BBox* servers = static_cast<BBox*>(scroller->Parent());
  EXPECT_EQ(servers->Frame(), BRect(10, 98, 279, 220));
  EXPECT_STREQ(servers->Label(), "Servers");
  // The list lies inside the scroller, so its own frame is not in the box's coordinates. Going
  // through the screen gives its place within the box.
  EXPECT_EQ(servers->ConvertFromScreen(list->ConvertToScreen(list->Bounds())),
            BRect(20, 24, 115, 104));

  // The pop-up's field: wider than the five pixels it was drawn with, so
  // that it shows its box (see the window).
  BMenuField* field = static_cast<BMenuField*>(fWindow->FindView("ServersMenu"));
  EXPECT_EQ(field->Parent(), servers);
  EXPECT_EQ(field->Frame(), BRect(160, 22, 255, 42));
  // A divider of 0 leaves no room for a label beside the pop-up.
  EXPECT_EQ(field->Divider(), 0);
  BMenu* popUp = field->Menu();
  EXPECT_TRUE(popUp->IsRadioMode());
  EXPECT_TRUE(popUp->IsLabelFromMarked());
  // This order fixes the indices passed to PopUpItemEnabled(); moving an item means changing them
  // in the other tests.
  EXPECT_EQ(MenuItems(popUp), (Lines{"Debug Server=pdeb", "Input Server=pinp", "Syslog Daemon=psys",
                                     "Media Server=pmda", "M. Addon Server=padd",
                                     "Print Server=pprt", "Audio Server=paud", "Midi Server=pmid",
                                     "Net Server=pnet", "Mail Server=pmal"}));

  BMenuBar* bar = static_cast<BMenuBar*>(fWindow->FindView("MenuBar"));
  ASSERT_EQ(bar->CountItems(), 2);
  EXPECT_STREQ(bar->ItemAt(0)->Label(), "File");
  EXPECT_EQ(MenuItems(bar->SubmenuAt(0)),
            (Lines{"System Services...=syss", "System Info...=sysi", "-", "Instant shutdown=mqsh",
                   "-", "Visit homepage...=home", "About Sorvix...=bout", "-", "Quit=quit"}));
  EXPECT_STREQ(bar->ItemAt(1)->Label(), "Reset");
  EXPECT_EQ(MenuItems(bar->SubmenuAt(1)),
            (Lines{"System=rsys", "-", "Desktop=rdsk", "Networking    =rnet", "Media=rmda", "-",
                   "Environment=renv"}));
  fWindow->Unlock();
}

TEST_F(SorvixWindowTest, ButtonsStayEnabledWhileAnyChoiceIsLeft) {
  Set("RadioServers", true);
  EXPECT_TRUE(ActionsEnabled());
  Set("RadioCustom", true);
  EXPECT_FALSE(ActionsEnabled()) << "Custom Servers with an empty list and no box";
  const struct { bool tracker, deskbar; } boxes[] = {{true, false}, {false, true}};
  for (const auto& c : boxes) {
    Set("CheckTracker", c.tracker);
    Set("CheckDeskbar", c.deskbar);
    // Custom Servers is already chosen here, so the trip through All Servers makes the window
    // decide afresh about the buttons, with an empty list and one box ticked.
    Set("RadioServers", true);
    Set("RadioCustom", true);
    EXPECT_TRUE(ActionsEnabled()) << "Tracker " << c.tracker << ", Deskbar " << c.deskbar;
  }
  // Unchecking one box while the other is on changes nothing.
  Set("CheckTracker", true);
  // Deskbar is still on from the loop's last case and keeps the buttons enabled.
  Set("CheckTracker", false);
  EXPECT_TRUE(ActionsEnabled());
  Set("CheckTracker", true);
  // The mirror case: Tracker is now the box that stays on.
  Set("CheckDeskbar", false);
  EXPECT_TRUE(ActionsEnabled());
}

TEST_F(SorvixWindowTest, DeletingAServerGivesOnlyItBackToThePopUp) {
  Set("RadioCustom", true);
  Set("CheckTracker", true);
  // Items 0 and 9 of the pop-up, its first and last.
  Send('pdeb');
  Send('pmal');
  EXPECT_EQ(Listed(), (Lines{"Debug Server", "Mail Daemon"}));
  Select(0);
  Send('bdel');
  EXPECT_EQ(Listed(), Lines{"Mail Daemon"});
  EXPECT_TRUE(PopUpItemEnabled(0));
  EXPECT_FALSE(PopUpItemEnabled(9)) << "still listed";
  EXPECT_TRUE(ActionsEnabled());
  EXPECT_FALSE(Enabled("DeleteButton"));
  // A Delete with nothing selected removes nothing.
  Send('bdel');
  EXPECT_EQ(Listed(), Lines{"Mail Daemon"});

  // All Servers empties a list of several and takes the Delete button.
  Send('pdeb');
  // A server added again goes to the end, so the list is Mail Daemon, Debug Server and row 1 is
  // Debug Server.
  Select(1);
  EXPECT_TRUE(Enabled("DeleteButton"));
  Set("RadioServers", true);
  EXPECT_EQ(Listed(), Lines{});
  EXPECT_FALSE(Enabled("DeleteButton"));
  // Every server is choosable again (an item reads as enabled only while
  // its field is).
  Set("RadioCustom", true);
  for (int32 i = 0; i < kServerCount; i++) EXPECT_TRUE(PopUpItemEnabled(i)) << i;
}
