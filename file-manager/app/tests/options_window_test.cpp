// The preferences window: the 22 keys "OK" writes (defaults in order on an
// empty file, loaded values cut to their sizes), "Cancel" writing nothing,
// colour editing through the radio buttons and the colour control, the
// help alert, and every pane of the main window repainted in the saved
// colours. PNGs of the window and of the main window before and after are
// left beside the test program.
#include <CheckBox.h>
#include <ColorControl.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PathMap.h>
#include <RadioButton.h>
#include <TabView.h>
#include <TestKit.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DirPane.h"
#include "DirView.h"
#include "HalvrenApplication.h"
#include "HalvrenWindow.h"
#include "Messages.h"
#include "OptionsWindow.h"
#include "tempdir.h"
#include "boundedthread.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// Looked up with FindWindow to tell whether the dialog is still open: the same pointer back means
// open, null means closed.
const char* const kTitle = "Zubrant Preferences Dialog";

// Compared byte for byte, so the order matters as much as the values. Within each colour blue
// comes before green, and alternate colours sits between the background and text groups.
const char* const kDefaults =
    "DateFormat=%D %R\nbCaseSensitiveSort=1\nShowProgressBar=1\nShowHeader=1\nShowFooter=1\n"
    "bgRed=255\nbgBlue=255\nbgGreen=255\nbgAlpha=255\nbAlternateColors=1\n"
    "txtRed=0\ntxtBlue=0\ntxtGreen=0\ntxtAlpha=0\n"
    "seltxtRed=255\nseltxtBlue=0\nseltxtGreen=0\nseltxtAlpha=0\n"
    "sbRed=200\nsbBlue=200\nsbGreen=200\nsbAlpha=200\n";

// The window the notifications go to.
class Catcher : public BWindow {
 public:
  Catcher() : BWindow(BRect(0, 0, 600, 400), "Catcher", B_TITLED_WINDOW, 0) {}
  // Runs on the catcher's own window thread while the test reads the count from another, hence the
  // mutex. Messages other than the preferences notification go on to BWindow.
  void MessageReceived(BMessage* message) override {
    if (message->what != MSG_PREFS_CHANGED) return BWindow::MessageReceived(message);
    std::lock_guard<std::mutex> lock(mutex);
    count++;
  }
  // Reads and clears in one locked step, so each check counts only the notifications since the
  // previous Take. Two presses of "OK" checked separately therefore give 1 and 1, not 1 and 2.
  int Take() {
    std::lock_guard<std::mutex> lock(mutex);
    int taken = count;
    count = 0;
    return taken;
  }
  std::mutex mutex;
  int count = 0;
};

// The centre of a view, in its window's coordinates.
BPoint Centre(BView* view) {
  // Takes the window lock itself, because the view's geometry belongs to the window's thread.
  // Going through screen coordinates makes the result right however deeply the view is nested, for
  // instance inside a tab page.
  BWindow* window = view->Window();
  EXPECT_TRUE(window->Lock());
  const BRect bounds = view->Bounds();
  BPoint point = view->ConvertToScreen(
                     BPoint((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2)) -
                 window->Frame().LeftTop();
  window->Unlock();
  return point;
}

// Each test gets its own temporary folder, storage sandbox and shown catcher window. Windows here
// are never deleted directly: a BWindow frees itself when it quits, so a test ends by pressing
// "Cancel" or calling Quit with the lock held.
class Preferences : public ::testing::Test {
 protected:
  // The member initialisers have run by now, so folder() is asked for only after the sandbox
  // exists.
  Preferences() {
    mkdir(folder().c_str(), 0755);
    catcher = new Catcher;
    catcher->Show();
  }
  // Quit needs the lock held and destroys the window, so there is no Unlock or delete after it.
  // The sandbox and the temporary folder go only after this body.
  ~Preferences() override {
    if (catcher->Lock()) catcher->Quit();
  }
  std::string folder() { return platform::native_folders().settings + "/Zubrant"; }
  std::string file() { return folder() + "/Zubrant.pref"; }
  // A test that needs stored values writes file() before calling this. The wait lets the window
  // finish its start before it is clicked or inspected.
  OptionsWindow* Open() {
    OptionsWindow* window = new OptionsWindow(catcher->Frame(), catcher);
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    return window;
  }
  // Call this without the window lock, since the window's thread needs the lock to handle the
  // click. A failed ASSERT in these helpers leaves only the helper; the calling test goes on.
  void Click(BView* view) {
    test_kit::Click(view->Window(), Centre(view));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  // The lock covers only the lookup and is given back before the click, which the window's thread
  // has to process.
  void ClickButton(OptionsWindow* window, const char* name) {
    ASSERT_TRUE(window->Lock());
    BView* button = window->FindView(name);
    window->Unlock();
    ASSERT_NE(button, nullptr) << name;
    Click(button);
  }
  // Clicks the middle of the second tab (index 1). The colour controls and the alternate colours
  // box are on that page, so this has to come before any click on them.
  void ShowAppearance(OptionsWindow* window) {
    ASSERT_TRUE(window->Lock());
    const BRect tab = window->tabView->TabFrame(1);
    const BPoint at = window->tabView->ConvertToScreen(
                          BPoint((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2)) -
                      window->Frame().LeftTop();
    window->Unlock();
    test_kit::Click(window, at);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  // A press on the colour control's ramp (0 red, 1 green, 2 blue) at step.
  void Pick(OptionsWindow* window, int ramp, int step) {
    ASSERT_TRUE(window->Lock());
    BColorControl* control = window->appearance->color;
    // Positions are worked out in cells: the middle of cell `step` across, with the ramps two
    // cells apart down. If a cell were 8 pixels, ramp 2 at step 0 would be the point (4, 36), and
    // step 31 would lie at x = 252.
    const float cell = control->CellSize();
    const BPoint at =
        control->ConvertToScreen(BPoint(step * cell + cell / 2, ramp * 2 * cell + cell / 2)) -
        window->Frame().LeftTop();
    window->Unlock();
    test_kit::Click(window, at);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }

  // Must stay declared before the sandbox, which is built from its path. Destruction runs in
  // reverse, so the sandbox ends while the folder still exists.
  testsupport::TempDir temp;
  platform::ScopedStorageSandbox sandbox{temp.path()};
  Catcher* catcher = nullptr;
};

// The window stands centred on the rectangle it is given, wherever that is.
TEST_F(Preferences, TheWindowIsCentredOnTheGivenRectangle) {
  // Both rectangles have the same size, but the second does not start at the origin, so a position
  // worked out from width and height alone would fail there.
  for (const BRect& given : {BRect(0, 0, 600, 400), BRect(100, 50, 700, 450)}) {
    OptionsWindow* window = new OptionsWindow(given, catcher);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(window->Lock());
    const float cx = (given.left + given.right) / 2, cy = (given.top + given.bottom) / 2;
    // For the first rectangle the centre is (300, 200), giving a frame of (80, 94, 520, 306); for
    // the second it is (400, 250), giving (180, 144, 620, 356).
    EXPECT_EQ(window->Frame(), BRect(cx - 220, cy - 106, cx + 220, cy + 106)) << given.left;
    window->Quit();
  }
}

TEST_F(Preferences, OKWritesTheDefaultsInOrderAndNotifiesEachTime) {
  // A key the dialog does not own. It has to survive, still in first place, when the dialog adds
  // its own keys.
  ASSERT_TRUE(writeFile(file(), "NumPanes=2\n"));
  OptionsWindow* window = Open();
  ASSERT_TRUE(window->Lock());
  BMenuField* field = dynamic_cast<BMenuField*>(window->FindView("DateFormat"));
  ASSERT_NE(field, nullptr);
  ASSERT_NE(field->Menu()->FindMarked(), nullptr);
  // With no stored format the first menu item is the marked one.
  EXPECT_EQ(field->Menu()->IndexOf(field->Menu()->FindMarked()), 0);
  for (BCheckBox* box : {window->general->caseSensitiveSort, window->general->showProgressBar,
                         window->general->showHeader, window->general->showFooter,
                         window->appearance->alternateColors})
    EXPECT_EQ(box->Value(), B_CONTROL_ON) << box->Name();
  EXPECT_EQ(window->appearance->radios[0]->Value(), B_CONTROL_ON);
  // The control packs red, green and blue from the top byte down and leaves the lowest byte 0, so
  // white reads as 0xffffff00.
  EXPECT_EQ((uint32)window->appearance->color->Value(), 0xffffff00u);
  window->Unlock();
  EXPECT_EQ(
      test_kit::SavePng(window, testsupport::besideProgram("preferences-general.png").c_str()),
      B_OK);
  ClickButton(window, "SaveOptions");
  EXPECT_EQ(readFile(file()), std::string("NumPanes=2\n") + kDefaults);
  EXPECT_EQ(catcher->Take(), 1);
  // The second press must replace the existing lines, not append them again, and must notify even
  // though no value has changed.
  ClickButton(window, "SaveOptions");
  EXPECT_EQ(readFile(file()), std::string("NumPanes=2\n") + kDefaults);
  EXPECT_EQ(catcher->Take(), 1);
  EXPECT_EQ(test_kit::FindWindow(kTitle), window) << "OK leaves the window open";
  ClickButton(window, "CancelOptions");
  EXPECT_EQ(test_kit::FindWindow(kTitle), nullptr);
}

// Each box cleared alone writes its own key 0 and leaves every other 1.
TEST_F(Preferences, EachBoxClearedAloneWritesItsOwnKey) {
  // The rows must keep the same order as the `all` array below, because one index picks the key
  // here and the box there.
  const struct {
    const char* key;
    bool appearance;  // on the second tab
  } boxes[] = {{"bCaseSensitiveSort", false},
               {"ShowProgressBar", false},
               {"ShowHeader", false},
               {"ShowFooter", false},
               {"bAlternateColors", true}};
  for (size_t i = 0; i < sizeof boxes / sizeof boxes[0]; i++) {
    SCOPED_TRACE(boxes[i].key);
    // Emptied each round; otherwise the 0 saved in the round before would be loaded and two boxes
    // would be off.
    ASSERT_TRUE(writeFile(file(), ""));
    OptionsWindow* window = Open();
    if (boxes[i].appearance) ShowAppearance(window);
    ASSERT_TRUE(window->Lock());
    BCheckBox* all[] = {window->general->caseSensitiveSort, window->general->showProgressBar,
                        window->general->showHeader, window->general->showFooter,
                        window->appearance->alternateColors};
    BCheckBox* box = all[i];
    window->Unlock();
    Click(box);
    ClickButton(window, "SaveOptions");
    std::string expected = kDefaults;
    // The newlines on both sides make the match a whole line. This works because none of these
    // keys is the first line of the defaults.
    const std::string on = std::string("\n") + boxes[i].key + "=1\n";
    expected.replace(expected.find(on), on.size(), std::string("\n") + boxes[i].key + "=0\n");
    EXPECT_EQ(readFile(file()), expected);
    ClickButton(window, "CancelOptions");
  }
}

TEST_F(Preferences, StoredValuesAreKeptToTheirSizes) {
  // Longer than the window keeps: 100 characters are stored and the first 63 are expected back.
  const std::string longFormat(100, 'x');
  struct Case {
    const char* stored;
    const char* written;  // the line "OK" writes back
  } cases[] = {
      {"bgRed=300\n", "bgRed=44\n"},
      {"sbAlpha=-1\n", "sbAlpha=0\n"},  // the program's atoi stops at the sign
      {"ShowHeader=0\n", "ShowHeader=0\n"},
      {"DateFormat=%Y\n", "DateFormat=%Y\n"},  // no item marked, kept
  };
  // Colour parts are kept in one byte, so 300 comes back as 300 - 256 = 44. A date format that
  // matches no menu item is written back unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(writeFile(file(), c.stored));
    OptionsWindow* window = Open();
    ClickButton(window, "SaveOptions");
    // The stored key is the file's only line and keeps its place when rewritten, so it is enough
    // to compare the start of the file; defaults follow it.
    EXPECT_EQ(readFile(file()).substr(0, strlen(c.written)), c.written);
    EXPECT_EQ(catcher->Take(), 1);
    ClickButton(window, "CancelOptions");
  }
  ASSERT_TRUE(writeFile(file(), "DateFormat=" + longFormat + "\n"));
  OptionsWindow* window = Open();
  ASSERT_TRUE(window->Lock());
  // Checked in the window's own field, not in the file, so this shows the cut happens on loading.
  EXPECT_EQ(std::string(window->dateFormat), longFormat.substr(0, 63));
  window->Unlock();
  ClickButton(window, "CancelOptions");
}

TEST_F(Preferences, CancelWritesNothing) {
  const std::string before = "NumPanes=2\nDateFormat=%D %T\n";
  ASSERT_TRUE(writeFile(file(), before));
  OptionsWindow* window = Open();
  // The third date item chosen from the menu.
  ASSERT_TRUE(window->Lock());
  BMenuField* field = dynamic_cast<BMenuField*>(window->FindView("DateFormat"));
  ASSERT_NE(field, nullptr);
  // The label is read from the menu itself, so the test does not depend on how the item is worded.
  const std::string label = field->Menu()->ItemAt(2)->Label();
  window->Unlock();
  test_kit::ScopedRecording recording;
  // The choice is queued before the click that opens the menu, because Click returns only once
  // everything is idle again.
  test_kit::ChooseMenuItem(label.c_str());
  Click(field);
  ASSERT_EQ(test_kit::TakeMenuLog().size(), 1u);
  ASSERT_TRUE(window->Lock());
  BCheckBox* header = window->general->showHeader;
  window->Unlock();
  Click(header);
  ASSERT_TRUE(window->Lock());
  // Shows that both edits reached the window. Without this, an unchanged file would prove nothing
  // about "Cancel".
  EXPECT_EQ(header->Value(), B_CONTROL_OFF);
  EXPECT_STREQ(window->dateFormat, kDateFormats[2]);
  window->Unlock();
  ClickButton(window, "CancelOptions");
  EXPECT_EQ(test_kit::FindWindow(kTitle), nullptr);
  EXPECT_EQ(readFile(file()), before);
  EXPECT_EQ(catcher->Take(), 0);
}

// A shorter format chosen over a longer one is written as it stands,
// nothing of the longer one left behind it.
TEST_F(Preferences, AChosenDateFormatIsWrittenWhole) {
  ASSERT_TRUE(writeFile(file(), std::string("DateFormat=") + kDateFormats[2] + "\n"));
  OptionsWindow* window = Open();
  ASSERT_TRUE(window->Lock());
  BMenuField* field = dynamic_cast<BMenuField*>(window->FindView("DateFormat"));
  ASSERT_NE(field, nullptr);
  const std::string label = field->Menu()->ItemAt(0)->Label();
  window->Unlock();
  test_kit::ScopedRecording recording;
  test_kit::ChooseMenuItem(label.c_str());
  Click(field);
  ASSERT_EQ(test_kit::TakeMenuLog().size(), 1u);
  ClickButton(window, "SaveOptions");
  // 17 is the length of the whole line: 11 for "DateFormat=", 5 for "%D %R" and 1 for the newline.
  // A leftover tail would put another character where the newline belongs.
  EXPECT_EQ(readFile(file()).substr(0, 17), std::string("DateFormat=") + kDateFormats[0] + "\n");
  ClickButton(window, "CancelOptions");
}

TEST_F(Preferences, TheRadioButtonsChooseTheColourBeingEdited) {
  OptionsWindow* window = Open();
  ShowAppearance(window);
  ASSERT_TRUE(window->Lock());
  BRadioButton* background = window->appearance->radios[0];
  BRadioButton* text = window->appearance->radios[1];
  window->Unlock();
  Click(text);
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ((uint32)window->appearance->color->Value(), 0u) << "black for the text";
  window->Unlock();
  // Step 31 is the top of the ramp and gives 255.
  Pick(window, 0, 31);  // red to full
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(window->textColor.red, 255);
  EXPECT_EQ(window->textColor.green, 0);
  EXPECT_EQ(window->textColor.blue, 0);
  EXPECT_EQ(window->backColor.red, 255) << "the background is untouched";
  EXPECT_EQ(window->backColor.green, 255);
  window->Unlock();
  // Read after the unlock, since Centre takes the lock itself. The pixel value is red, green,
  // blue, so this swatch must show the text's new pure red.
  EXPECT_EQ(test_kit::PixelAt(window, (int32)Centre(window->appearance->swatches[1]).x,
                              (int32)Centre(window->appearance->swatches[1]).y),
            0xff0000u);
  EXPECT_EQ(test_kit::PixelAt(window, (int32)Centre(window->appearance->swatches[0]).x,
                              (int32)Centre(window->appearance->swatches[0]).y),
            0xffffffu);
  EXPECT_EQ(
      test_kit::SavePng(window, testsupport::besideProgram("preferences-appearance.png").c_str()),
      B_OK);
  Click(background);
  ASSERT_TRUE(window->Lock());
  // Going back to the background loads its own white again, so the edit to the text colour did not
  // leak into it.
  EXPECT_EQ((uint32)window->appearance->color->Value(), 0xffffff00u);
  BRadioButton* selectionBar = window->appearance->radios[3];
  window->Unlock();
  // The last of the four, the selection bar, is edited the same way.
  Click(selectionBar);
  ASSERT_TRUE(window->Lock());
  // 0xc8 is 200, the default for each part of the selection bar.
  EXPECT_EQ((uint32)window->appearance->color->Value(), 0xc8c8c800u) << "the bar's grey";
  window->Unlock();
  Pick(window, 2, 0);  // blue to none
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(window->selBackColor.blue, 0);
  EXPECT_EQ(window->selBackColor.red, 200);
  window->Unlock();
  ClickButton(window, "SaveOptions");
  const std::string saved = readFile(file());
  // Alpha was 0 by default and is 255 here: picking a colour sets it as well as the part that was
  // clicked.
  EXPECT_NE(saved.find("txtRed=255\ntxtBlue=0\ntxtGreen=0\ntxtAlpha=255\n"), std::string::npos)
      << saved;
  EXPECT_NE(saved.find("sbRed=200\nsbBlue=0\nsbGreen=200\n"), std::string::npos) << saved;
  ClickButton(window, "CancelOptions");
}

TEST_F(Preferences, AFileThatCannotBeMadeIsReportedPerKeyAndStillNotifies) {
  // rmdir succeeds only on an empty folder, so no preferences file may be written before this. The
  // plain file put in its place makes every path below it impossible to create.
  ASSERT_EQ(rmdir(folder().c_str()), 0);
  ASSERT_TRUE(writeFile(folder(), "a file where the folder belongs"));
  OptionsWindow* window = Open();
  test_kit::ScopedRecording recording;
  // One answer for each of the 22 keys, queued before the click because each alert waits for its
  // button.
  for (int i = 0; i < 22; i++) test_kit::AnswerAlert(0);
  ClickButton(window, "SaveOptions");
  const std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 22u);
  EXPECT_EQ(alerts[0].text, "Could not create the application preferences file.");
  EXPECT_EQ(alerts[0].type, B_INFO_ALERT);
  // One notification for the whole save, not one for each key that failed.
  EXPECT_EQ(catcher->Take(), 1);
  EXPECT_EQ(readFile(folder()), "a file where the folder belongs");
  ClickButton(window, "CancelOptions");
}

TEST_F(Preferences, HelpShowsItsAlertAndKeepsTheWindow) {
  OptionsWindow* window = Open();
  test_kit::ScopedRecording recording;
  // Queued first, since the alert would otherwise wait for a button while ClickButton waits for
  // the window to go idle.
  test_kit::AnswerAlert(0);
  ClickButton(window, "Help");
  std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text, "Help not implemented for Options Dialog.\nMaybe Someday...");
  EXPECT_EQ(alerts[0].type, B_INFO_ALERT);
  EXPECT_EQ(test_kit::FindWindow(kTitle), window);
  EXPECT_FALSE(test_kit::FindWindow(kTitle) == nullptr);
  ClickButton(window, "CancelOptions");
}

// The program in this process: OK in its preferences window repaints
// every pane in the saved colours.
TEST_F(Preferences, OKRepaintsEveryPaneOfTheMainWindow) {
  const std::string home = platform::native_folders().home;
  std::string prefs = "NumPanes=2\n";
  // Both panes open on the home folder, as lines "Pane0=" and "Pane1=". No colours are stored, so
  // the panes start on the default white.
  for (int i = 0; i < 2; i++) prefs += "Pane" + std::to_string(i) + "=" + home + "\n";
  ASSERT_TRUE(writeFile(file(), prefs));
  HalvrenApplication* app = new HalvrenApplication;
  // Run does not return until the application quits, so it gets its own thread and the test goes
  // on here.
  testsupport::BoundedThread runner("the application's Run", [app] { app->Run(); });
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  HalvrenWindow* main = app->mainWindow;
  // A point of each list below its rows.
  std::vector<BPoint> points;
  ASSERT_TRUE(main->Lock());
  for (DirPane* pane : main->panes) {
    // 20 pixels in from the left and 10 up from the bottom, where a short listing shows bare
    // background, so the pixel is the background colour and not part of a row.
    const BRect bounds = pane->list->Bounds();
    points.push_back(pane->list->ConvertToScreen(BPoint(bounds.left + 20, bounds.bottom - 10)) -
                     main->Frame().LeftTop());
  }
  const BRect frame = main->Bounds();
  main->Unlock();
  for (const BPoint& point : points)
    EXPECT_EQ(test_kit::PixelAt(main, (int32)point.x, (int32)point.y), 0xffffffu);
  EXPECT_EQ(test_kit::SavePng(main, testsupport::besideProgram("preferences-before.png").c_str()),
            B_OK);

  // The main window is the target here instead of the catcher, so the notification takes the path
  // it takes in the program.
  OptionsWindow* window = new OptionsWindow(frame, main);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ShowAppearance(window);
  // The background radio button is the one selected on opening, so this edits the background: 255,
  // 255, 255 becomes 0, 255, 255, the 0x00ffff expected below.
  Pick(window, 0, 0);  // white without red: cyan
  ClickButton(window, "SaveOptions");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  for (const BPoint& point : points)
    EXPECT_EQ(test_kit::PixelAt(main, (int32)point.x, (int32)point.y), 0x00ffffu);
  EXPECT_EQ(test_kit::SavePng(main, testsupport::besideProgram("preferences-after.png").c_str()),
            B_OK);
  ClickButton(window, "CancelOptions");
  main->PostMessage(B_QUIT_REQUESTED);
  // The application may be deleted only after its Run has returned. If the wait fails, ASSERT
  // leaves the test before the delete, so the object is not freed under a running thread.
  ASSERT_TRUE(runner.joinWithin(30))
      << "the application's Run had not ended 30 s after it was asked to quit";
  delete app;
}

}  // namespace
