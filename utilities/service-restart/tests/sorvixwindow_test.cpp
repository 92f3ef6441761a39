// The windowed restart tool's main window against a fake process table:
// what each button and menu item stops and starts, in order, and which
// controls each choice enables.
#include "service_logs.h"
#include "services.h"
#include "sorvixwindow.h"

#include <Button.h>
#include <CheckBox.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <ProcessTable.h>
#include <RadioButton.h>

#include <TestKit.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sorvix;

namespace {

const Lines kRestartTracker = {K(kTracker), "wait 500000", L(kTracker), "beep"};

class SorvixWindowTest : public ::testing::Test {
 protected:
  SorvixWindowTest() {
    for (const ServiceInfo& info : kServices) fTable.Start(info.signature);
    fTable.Start(kRegistrarSignature);
    fWindow = new SorvixWindow(BRect(280, 280, 570, 570));
    fWindow->Show();
  }
  ~SorvixWindowTest() override {
    fWindow->Lock();
    fWindow->Quit();
  }

  // Turns a check box or radio button on or off as a click does.
  void Set(const char* name, bool on) {
    fWindow->Lock();
    BControl* control = static_cast<BControl*>(fWindow->FindView(name));
    control->SetValue(on ? B_CONTROL_ON : B_CONTROL_OFF);
    control->Invoke();
    fWindow->Unlock();
    EXPECT_TRUE(test_kit::WaitUntilIdle());
  }
  // Posts `what` and returns what it and the steps it posted did.
  // Every service is running again first.
  Lines Send(uint32 what) {
    for (const ServiceInfo& info : kServices) fTable.Start(info.signature);
    fTable.ClearLog();
    fWindow->PostMessage(what);
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    return fTable.Log();
  }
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
    const bool reset = Enabled("ResetButton");
    EXPECT_EQ(Enabled("KillButton"), reset);
    EXPECT_EQ(Enabled("LaunchButton"), reset);
    return reset;
  }
  Lines Listed() {
    fWindow->Lock();
    BListView* list = static_cast<BListView*>(fWindow->FindView("ServersList"));
    Lines labels;
    for (int32 i = 0; i < list->CountItems(); i++)
      labels.push_back(static_cast<ServerItem*>(list->ItemAt(i))->Label());
    fWindow->Unlock();
    return labels;
  }
  bool PopUpItemEnabled(int32 index) {
    fWindow->Lock();
    BMenuField* field = static_cast<BMenuField*>(fWindow->FindView("ServersMenu"));
    const bool enabled = field->Menu()->ItemAt(index)->IsEnabled();
    fWindow->Unlock();
    return enabled;
  }
  void Select(int32 index) {
    fWindow->Lock();
    static_cast<BListView*>(fWindow->FindView("ServersList"))->Select(index);
    fWindow->Unlock();
    EXPECT_TRUE(test_kit::WaitUntilIdle());
  }

  platform::FakeProcessTable fTable;
  platform::ScopedProcessTable fInstall{&fTable};
  SorvixWindow* fWindow;
};

}  // namespace

TEST_F(SorvixWindowTest, ButtonsActOnTheChosenItemsInTrackerDeskbarServersOrder) {
  Set("RadioServers", true);
  Set("CheckDeskbar", true);
  Set("CheckTracker", true);
  const Lines restartDeskbar = {K(kDeskbar), "wait 500000", L(kDeskbar)};
  EXPECT_EQ(Send('bres'),
            Join({kRestartTracker, restartDeskbar, StopAllLog(), StandardStartLog()}));
  EXPECT_EQ(Send('bkll'), Join({{K(kTracker), K(kDeskbar)}, StopAllLog()}));
  EXPECT_EQ(Send('blnc'), Join({{L(kTracker), L(kDeskbar)}, StandardStartLog()}));
}

TEST_F(SorvixWindowTest, CustomServersActOnTheListInListOrder) {
  Set("RadioCustom", true);
  Set("CheckTracker", true);
  // An empty list: Reset restarts Tracker, then starts every server
  // without stopping any.
  EXPECT_EQ(Send('bres'), Join({kRestartTracker, StandardStartLog()}));
  Set("CheckTracker", false);
  Send('pmda');
  Send('pinp');
  Send('pmal');
  EXPECT_EQ(Listed(), (Lines{"Media Server", "Input Server", "Mail Daemon"}));
  EXPECT_EQ(Send('blnc'),
            (Lines{L(kMediaServer), "wait 1500000", Sh(kWaitForInput), L(kMailDaemon)}));
  EXPECT_EQ(Send('bkll'), (Lines{K(kMediaServer), K(kInputServer), K(kMailDaemon)}));
  EXPECT_EQ(Send('bres'),
            Join({{K(kMediaServer), K(kInputServer), K(kMailDaemon)}, StandardStartLog()}));
}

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
    EXPECT_EQ(Send(c.what), c.log) << std::string((const char*)&c.what, 4);
  }
}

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
  test_kit::AnswerAlert(1);
  EXPECT_EQ(Send('mqsh'), Lines{});
  test_kit::AnswerAlert(0);
  EXPECT_EQ(Send('mqsh'), Join({{K(kTracker), K(kDeskbar)},
                                StopAllLog(),
                                {std::string("kill ") + kRegistrarSignature}}));
  const std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].text,
            "\nSorvix 2.0\n\nThis will close Sorvix and render your computer ready to "
            "shutdown.\nSave your work before proceding.\n");
  EXPECT_EQ(alerts[0].labels, (Lines{"Ok", "Cancel"}));
}

TEST_F(SorvixWindowTest, HomeOpensTheBrowserOnAnInvalidAddress) {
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
  BPoint second = list->ConvertToScreen(list->ItemFrame(1).LeftTop() + BPoint(60, 2));
  fWindow->ConvertFromScreen(&second);
  fWindow->Unlock();
  EXPECT_EQ(test_kit::PixelAt(fWindow, (int32)second.x, (int32)second.y), 0xCBCBFFu);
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
    opened->Lock();
    EXPECT_EQ(opened->Frame(), c.frame);
    opened->Unlock();
    opened->PostMessage('bcls');
    EXPECT_TRUE(test_kit::WaitUntilIdle());
  }
  fWindow->Lock();
  EXPECT_EQ(fWindow->MonitorFrame(), BRect(435, 379, 724, 729));
  fWindow->Unlock();
}
