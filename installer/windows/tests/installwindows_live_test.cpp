// The installer program live (headless), driven by injected input on a
// self-extracting installer made by mkpkg.py from VantreelInstaller: the
// licence ("Disagree" quits with no install window; Return agrees), the
// install window with its groups, size line, help windows and the "Other..."
// folder panel, "Begin", the status window's Cancel with the rollback while
// a replace dialog asks, a completed install closed by the last question,
// "Patching Status" and "Multiple Items Found" asked by the engine, a volume
// unmounted under the window, and a package without a folder choice. PNG
// pictures of the windows are left beside the test program.
#include "GroupsListView.h"
#include "Icons.h"
#include "HelpButton.h"
#include "InstallWindow.h"
#include "VantreelApp.h"
#include "boundedthread.h"

#include <AppDefs.h>
#include <Box.h>
#include <Button.h>
#include <Directory.h>
#include <Entry.h>
#include <Font.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <NodeMonitor.h>
#include <Path.h>
#include <PathMap.h>
#include <ScrollView.h>
#include <StringView.h>
#include <TextView.h>
#include <Volume.h>
#include <Window.h>

#include <FilePanelScripts.h>
#include <TestKit.h>
#include <peer.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <functional>
#include <string>
#include <thread>
#include <optional>

using testsupport::besideProgram;
using testsupport::readFile;
using testsupport::run;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const uint32 kRawEnter = 0x47;
const bigtime_t kWindowWait = 10000000;

// Base: a.txt (asks before replacing) and big.bin; Docs: docs/b.txt.
const char* kManifest = R"({"name": "Demo", "create_top_folder": true, "folder_choosable": true,
 "description": "A small package to show the installer's windows.",
 "help": "Package help: pick the groups, the volume and the folder, then Begin.",
 "licence": "Licence text.\nYou may use this demo for testing the installer.\n",
 "groups": [{"name": "Base", "description": "The program files.",
             "help": "Base help: always needed."},
            {"name": "Docs", "description": "The manual."}],
 "top": {"dest": -1, "groups": 3, "replace": 6},
 "items": {"a.txt": {"dest": -1, "replace": 0}, "big.bin": {"dest": -1},
           "docs": {"groups": 2, "dest": -1}, "docs/b.txt": {"groups": 2}}})";

bool waitFor(std::function<bool()> condition) {
  const int32 id = test_kit::AddIdlePredicate(condition);
  const bool idle = test_kit::WaitUntilIdle();
  test_kit::RemoveIdlePredicate(id);
  return idle;
}

// A point inside the view, in its window's coordinates (the first view of
// that name below `under`, or in the whole window).
BPoint pointIn(BWindow* window, const char* name, BPoint offset = BPoint(-1, -1),
               const char* under = nullptr) {
  BPoint point(-1, -1);
  if (!window->Lock()) return point;
  BView* parent = under != nullptr ? window->FindView(under) : nullptr;
  BView* view = nullptr;
  std::function<void(BView*)> search = [&](BView* at) {
    for (int32 i = 0; at != nullptr && view == nullptr && i < at->CountChildren(); i++) {
      BView* child = at->ChildAt(i);
      if (child->Name() != nullptr && strcmp(child->Name(), name) == 0)
        view = child;
      else
        search(child);
    }
  };
  if (parent != nullptr)
    search(parent);
  else
    view = window->FindView(name);
  if (view != nullptr) {
    BRect bounds = view->Bounds();
    point = offset.x >= 0 ? offset : BPoint(bounds.Width() / 2, bounds.Height() / 2);
    point = view->ConvertToScreen(point);
    window->ConvertFromScreen(&point);
  }
  window->Unlock();
  return point;
}

std::string viewText(BWindow* window, const char* name) {
  std::string text;
  if (window->Lock()) {
    if (BStringView* view = dynamic_cast<BStringView*>(window->FindView(name)))
      text = view->Text() != nullptr ? view->Text() : "";
    window->Unlock();
  }
  return text;
}

// The replace dialog (untitled, like the alerts that come and go); null
// when none showed within 30 s.
BWindow* findReplaceDialog() {
  BWindow* found = nullptr;
  testsupport::waitUntil(
      30,
      [&] {
        BWindow* window = test_kit::FindWindow("");
        if (window == nullptr || !window->Lock()) return false;
        if (window->FindView("replview") != nullptr) found = window;
        window->Unlock();
        return found != nullptr;
      },
      std::chrono::milliseconds(1));
  return found;
}

void picture(BWindow* window, const char* name) {
  ASSERT_NE(nullptr, window) << name;
  test_kit::WaitUntilIdle();
  EXPECT_EQ(B_OK, test_kit::SavePng(window, besideProgram(name).c_str())) << name;
}

// Where each control of the install window stands (in its parent's
// coordinates), and how it follows the window.
struct Placed {
  const char* name;
  const char* parent;
  BRect frame;
  uint32 resizing;
};
const Placed kInstallLayout[] = {
    {"listlabel", "installview", BRect(22, 111, 208, 123), B_FOLLOW_LEFT | B_FOLLOW_TOP},
    {"descbox", "installview", BRect(236, 112, 472, 263), B_FOLLOW_RIGHT | B_FOLLOW_TOP},
    {"sizetext", "descbox", BRect(3, 121, 233, 133), B_FOLLOW_LEFT | B_FOLLOW_TOP},
    {"spacefree", "descbox", BRect(3, 137, 213, 149), B_FOLLOW_LEFT | B_FOLLOW_TOP},
    {"Volume", "installview", BRect(8, 276, 173, 302), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM},
    {"Folder", "installview", BRect(177, 276, 377, 302), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM},
    {"installbutton", "installview", BRect(389, 278, 464, 298), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM},
};

void expectInstallLayout(BWindow* window) {
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(BRect(0, 0, 480, 310), window->Bounds());
  for (const Placed& placed : kInstallLayout) {
    BView* view = window->FindView(placed.name);
    ASSERT_NE(nullptr, view) << placed.name;
    EXPECT_STREQ(placed.parent, view->Parent()->Name()) << placed.name;
    EXPECT_EQ(placed.frame, view->Frame()) << placed.name;
    EXPECT_EQ(placed.resizing, view->ResizingMode()) << placed.name;
  }
  BMenuField* volume = dynamic_cast<BMenuField*>(window->FindView("Volume"));
  BMenuField* folder = dynamic_cast<BMenuField*>(window->FindView("Folder"));
  EXPECT_STREQ("Install on", volume->Label());
  EXPECT_FLOAT_EQ(44, volume->Divider());
  EXPECT_STREQ("in", folder->Label());
  EXPECT_FLOAT_EQ(18, folder->Divider());
  // Both fields in the plain font; only the volumes' menu is a radio menu
  // that names the field.
  for (BMenuField* field : {volume, folder}) {
    BFont font;
    field->GetFont(&font);
    EXPECT_TRUE(font == *be_plain_font) << field->Name();
  }
  EXPECT_TRUE(volume->Menu()->IsRadioMode());
  EXPECT_TRUE(volume->Menu()->IsLabelFromMarked());
  EXPECT_FALSE(folder->Menu()->IsRadioMode());
  EXPECT_FALSE(folder->Menu()->IsLabelFromMarked());
  // The description beside the package's help button, the group list at
  // four tenths of the width, everything on light grey.
  BView* view = window->FindView("installview");
  const rgb_color grey = {230, 230, 230, 0};
  EXPECT_EQ(grey, view->ViewColor());
  EXPECT_EQ(grey, view->LowColor());
  BTextView* description = dynamic_cast<BTextView*>(view->ChildAt(0));
  ASSERT_NE(nullptr, description);
  EXPECT_EQ(BRect(8, 2, 456, 102), description->Frame());
  EXPECT_EQ(description->Bounds().InsetByCopy(2, 2), description->TextRect());
  BView* help = nullptr;
  for (int32 i = 0; i < view->CountChildren() && help == nullptr; i++)
    if (strcmp(view->ChildAt(i)->Name(), "helpbutton") == 0) help = view->ChildAt(i);
  ASSERT_NE(nullptr, help);
  EXPECT_EQ(BRect(456, 80, 474, 98), help->Frame());
  EXPECT_EQ(B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, help->ResizingMode());
  BView* list = window->FindView("grouplisting");
  BRect listFrame = list->ConvertToScreen(list->Bounds());
  listFrame = view->ConvertFromScreen(listFrame);
  EXPECT_EQ(BRect(16, 132, 208, 260), BRect(roundf(listFrame.left), roundf(listFrame.top),
                                            roundf(listFrame.right), roundf(listFrame.bottom)));
  BScrollView* scroller = dynamic_cast<BScrollView*>(window->FindView("scroller"));
  EXPECT_EQ(B_FOLLOW_ALL, scroller->ResizingMode());
  EXPECT_NE(nullptr, scroller->ScrollBar(B_VERTICAL));
  EXPECT_EQ(nullptr, scroller->ScrollBar(B_HORIZONTAL));
  EXPECT_EQ(B_FANCY_BORDER, scroller->Border());
  EXPECT_TRUE(list->IsFocus());
  // The group's own description and help button inside the box.
  BBox* box = dynamic_cast<BBox*>(window->FindView("descbox"));
  EXPECT_STREQ("Group Information", box->Label());
  EXPECT_EQ(BRect(3, 16, 233, 105), box->ChildAt(0)->Frame());
  BView* groupHelp = box->FindView("helpbutton");
  ASSERT_NE(nullptr, groupHelp);
  EXPECT_EQ(BRect(214, 129, 232, 147), groupHelp->Frame());
  EXPECT_EQ(window->FindView("installbutton"), window->DefaultButton());
  std::vector<std::string> folders;
  for (int32 i = 0; i < folder->Menu()->CountItems(); i++) {
    const char* label = folder->Menu()->ItemAt(i)->Label();
    folders.push_back(label != nullptr ? label : "");
  }
  EXPECT_EQ((std::vector<std::string>{"apps", "home", "home/Desktop", "", "Other..."}), folders);
  window->Unlock();
  // The help button shows its picture: dark pixels on the grey.
  int dark = 0;
  for (int32 y = 81; y < 98; y++)
    for (int32 x = 457; x < 474; x++) dark += test_kit::PixelAt(window, x, y) < 0x808080;
  EXPECT_GT(dark, 10);
}

class InstallerLive : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TOOL("objcopy", "binutils");
    src = dir.file("src/Demo");
    vol = dir.file("vol");
    ASSERT_EQ(0, run("mkdir -p " + src + "/docs " + vol + "/Target/Demo && cd " + src +
                     " && printf 'new\\n' > a.txt && head -c 5000 /dev/zero > big.bin"
                     " && printf 'two\\n' > docs/b.txt"));
    ASSERT_TRUE(writeFile(vol + "/Target/Demo/a.txt", "old\n"));
    installer = dir.file("DemoInstaller");
    MakeInstaller(kManifest);
    sandbox.reset(new platform::ScopedStorageSandbox(vol));
    platform::FakeVolume fake;
    fake.folder = vol;
    fake.name = "Sandbox";
    fake.capacity = fake.freeBytes = (off_t)1 << 40;
    device = platform::add_fake_volume(fake);
    ASSERT_GE(device, 0);
  }
  void TearDown() override {
    platform::remove_fake_volume(device);
    sandbox.reset();
  }

  void MakeInstaller(const std::string& manifest) {
    ASSERT_TRUE(writeFile(dir.file("m.json"), manifest));
    ASSERT_EQ(0, run(testsupport::python3() + " " + std::string(INSTALLER_TOOLS) +
                     "/mkpkg.py --append-to " + VANTREEL_INSTALLER + " " + src + " " +
                     dir.file("m.json") + " " + installer));
  }

  // Runs the installer's application on its own thread.
  void Start() {
    entry_ref ref;
    ASSERT_EQ(B_OK, get_ref_for_path(installer.c_str(), &ref));
    app = new VantreelApp(&ref);
    runner.emplace("the application's Run", [this] { app->Run(); });
  }
  // Starts the application and agrees to the licence with Return: the
  // install window, or null when either window did not show in time.
  BWindow* StartAndAgree() {
    Start();
    BWindow* licence = test_kit::FindWindow("license", kWindowWait);
    if (licence == nullptr || !waitFor([&] { return test_kit::IsShown(licence); })) return nullptr;
    test_kit::TypeKey(licence, kRawEnter, 0, "\n");
    return test_kit::FindWindow("Demo", kWindowWait);
  }
  void Finish() {
    ASSERT_TRUE(runner->joinWithin(30))
        << "the application's Run had not ended 30 s after it was asked to quit";
    VantreelApp::FreeGlobals();
    delete app;
    app = nullptr;
  }

  TempDir dir;
  std::string src, vol, installer;
  std::unique_ptr<platform::ScopedStorageSandbox> sandbox;
  int32 device = -1;
  VantreelApp* app = nullptr;
  std::optional<testsupport::BoundedThread> runner;
};

}  // namespace

TEST_F(InstallerLive, DisagreeingQuitsWithoutAnInstallWindow) {
  test_kit::ScopedRecording recording;
  Start();
  BWindow* licence = test_kit::FindWindow("license", kWindowWait);
  ASSERT_NE(nullptr, licence);
  ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(licence); }));
  picture(licence, "installer-licence.png");
  test_kit::Click(licence, pointIn(licence, "cancel"));
  Finish();
  EXPECT_EQ(nullptr, test_kit::FindWindow("Demo"));
  EXPECT_EQ(0, InstallWindow::CountWindows());
}

TEST_F(InstallerLive, InstallsCancelsAndRollsBackThroughTheWindows) {
  test_kit::ScopedRecording recording;
  BWindow* window = StartAndAgree();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(
      waitFor([&] { return test_kit::IsShown(window) && !viewText(window, "spacefree").empty(); }));
  // Group 0 (Base) is selected: 4 + 5000 bytes, each rounded up to 1 K.
  EXPECT_EQ("2 files    6 K selected", viewText(window, "sizetext"));
  EXPECT_EQ("1048576.0 MB free on \"Sandbox\"", viewText(window, "spacefree"));
  picture(window, "installer-window.png");
  expectInstallLayout(window);

  // Both help windows.
  test_kit::Click(window, pointIn(window, "helpbutton", BPoint(8, 8)));
  BWindow* help = test_kit::FindWindow("Package Help", kWindowWait);
  ASSERT_NE(nullptr, help);
  picture(help, "installer-package-help.png");
  test_kit::CloseBox(help);
  test_kit::Click(window, pointIn(window, "helpbutton", BPoint(8, 8), "descbox"));
  BWindow* groupHelp = test_kit::FindWindow("Groups Help", kWindowWait);
  ASSERT_NE(nullptr, groupHelp);
  picture(groupHelp, "installer-groups-help.png");
  test_kit::Click(groupHelp, pointIn(groupHelp, "done"));
  ASSERT_TRUE(waitFor([&] { return test_kit::FindWindow("Groups Help") == nullptr; }));

  // No group chosen: Begin disabled, both lines and the group's text empty,
  // its help hidden; Docs has no help, Base has.
  auto groupState = [&] {
    std::string state;
    if (window->Lock()) {
      BView* box = window->FindView("descbox");
      HelpButton* help = dynamic_cast<HelpButton*>(box->FindView("helpbutton"));
      state =
          std::string(static_cast<BTextView*>(box->ChildAt(0))->Text()) + "|" +
          (help->IsHidden() ? "hidden" : std::string("help: ") + help->HelpText()) + "|" +
          (static_cast<BButton*>(window->FindView("installbutton"))->IsEnabled() ? "begin" : "-");
      window->Unlock();
    }
    return state + "|" + viewText(window, "sizetext");
  };
  struct Choice {
    BPoint at;
    uint32 modifiers;
    const char* state;
  } choices[] = {
      {BPoint(20, 8), B_COMMAND_KEY, "|hidden|-|"},
      {BPoint(20, 24), 0, "The manual.|hidden|begin|1 files    1 K selected"},
      {BPoint(20, 8), 0,
       "The program files.|help: Base help: always needed.|begin|2 files    6 K selected"},
      {BPoint(20, 24), 0, "The manual.|hidden|begin|1 files    1 K selected"},
      {BPoint(20, 8), 0,
       "The program files.|help: Base help: always needed.|begin|2 files    6 K selected"},
  };
  for (const Choice& c : choices) {
    test_kit::Click(window, pointIn(window, "grouplisting", c.at), B_PRIMARY_MOUSE_BUTTON,
                    c.modifiers);
    EXPECT_TRUE(waitFor([&] { return groupState() == c.state; })) << groupState();
  }

  // "Other..." opens the folder panel; its answer becomes the folder.
  test_kit::ChooseMenuItem("Other...");
  test_kit::Click(window, pointIn(window, "Folder", BPoint(60, 10)));
  ASSERT_TRUE(waitFor([] { return !test_kit::ShownFilePanels().empty(); }));
  BWindow* panel = test_kit::FindWindow("Open");
  ASSERT_NE(nullptr, panel);
  picture(panel, "installer-folder-panel.png");
  // The install window stays usable beside the panel.
  ASSERT_TRUE(panel->Lock());
  EXPECT_EQ(B_TITLED_WINDOW, panel->Type());
  panel->Unlock();
  ASSERT_TRUE(test_kit::AnswerFilePanel({vol + "/Target"}));
  ASSERT_TRUE(waitFor([&] {
    bool chosen = false;
    if (window->Lock()) {
      BMenuField* field = dynamic_cast<BMenuField*>(window->FindView("Folder"));
      chosen = field != nullptr && vol + "/Target" == field->MenuItem()->Label();
      window->Unlock();
    }
    return chosen;
  }));
  EXPECT_TRUE(waitFor([] { return test_kit::ShownFilePanels().empty(); }))
      << "the panel hides once answered";

  // Begin: a.txt exists, so the replace dialog asks while the status window
  // shows; Cancel there, then Continue Install: the install rolls back. The
  // top folder's stored attributes come with an alert of their own.
  test_kit::AnswerAlert(0);
  test_kit::Click(window, pointIn(window, "installbutton"));
  BWindow* replace = findReplaceDialog();
  ASSERT_NE(nullptr, replace);
  ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(replace); }));
  BWindow* status = test_kit::FindWindow("Install", kWindowWait);
  ASSERT_NE(nullptr, status);
  ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(status); }));
  picture(replace, "installer-replace.png");
  picture(status, "installer-status.png");
  test_kit::CloseBox(window);  // refused while installing
  test_kit::Click(status, pointIn(status, "cancel"));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(test_kit::IsShown(window));
  test_kit::TypeKey(replace, kRawEnter, 0, "\n");
  ASSERT_TRUE(waitFor([&] {
    bool idle = false;
    if (window->Lock()) {
      idle = !static_cast<InstallWindow*>(window)->Installing();
      window->Unlock();
    }
    return idle;
  }));
  EXPECT_EQ("old\n", readFile(vol + "/Target/Demo/a.txt"));
  EXPECT_EQ("", readFile(vol + "/Target/Demo/big.bin"));

  // Again, completed this time; the last question closes the installer.
  test_kit::AnswerAlert(0);
  test_kit::AnswerAlert(1);  // "Close"
  test_kit::Click(window, pointIn(window, "installbutton"));
  replace = findReplaceDialog();
  ASSERT_NE(nullptr, replace);
  ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(replace); }));
  test_kit::TypeKey(replace, kRawEnter, 0, "\n");
  Finish();
  EXPECT_EQ(std::string(5000, '\0'), readFile(vol + "/Target/Demo/big.bin"));
  // The proposed answer is "replace".
  EXPECT_EQ("new\n", readFile(vol + "/Target/Demo/a.txt"));
  EXPECT_EQ("", readFile(vol + "/Target/Demo/docs/b.txt")) << "Docs was not selected";
  // The window's installs keep their log on the volume.
  EXPECT_NE(std::string::npos, readFile(vol + "/Demo Install Log").find("/Target/Demo/big.bin"));
  std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ((std::vector<std::string>{"Continue", "Close"}), alerts.back().labels);
}

namespace {

// The marked volume item's label and the window's volume.
std::string markedVolume(BWindow* window) {
  std::string label;
  if (window->Lock()) {
    BMenuField* field = dynamic_cast<BMenuField*>(window->FindView("Volume"));
    if (BMenuItem* marked = field != nullptr ? field->Menu()->FindMarked() : nullptr)
      label = marked->Label();
    window->Unlock();
  }
  return label;
}

// The label and the device of the volume menu's first item.
int32 firstVolumeItem(BWindow* window, std::string* label) {
  int32 device = -1;
  if (window->Lock()) {
    BMenuItem* first = dynamic_cast<BMenuField*>(window->FindView("Volume"))->Menu()->ItemAt(0);
    *label = first->Label();
    first->Message()->FindInt32("volume_id", &device);
    window->Unlock();
  }
  return device;
}

// Whether the volume field's box item shows the marked volume: its label
// and its icon.
bool boxShowsMarkedVolume(BWindow* window) {
  bool shows = false;
  if (window->Lock()) {
    BMenuField* field = dynamic_cast<BMenuField*>(window->FindView("Volume"));
    IconMenuItem* box = field != nullptr ? dynamic_cast<IconMenuItem*>(field->MenuItem()) : nullptr;
    IconMenuItem* marked =
        field != nullptr ? dynamic_cast<IconMenuItem*>(field->Menu()->FindMarked()) : nullptr;
    shows = box != nullptr && marked != nullptr && box->GetIcon() == marked->GetIcon() &&
            std::string(box->Label()) == marked->Label();
    window->Unlock();
  }
  return shows;
}

}  // namespace

TEST_F(InstallerLive, UnmountingTheChosenVolumeMarksTheFirst) {
  MakeInstaller(R"({"name": "Demo", "groups": [{"name": "Base"}], "top": {"dest": -1}})");
  test_kit::ScopedRecording recording;
  Start();
  BWindow* window = test_kit::FindWindow("Demo", kWindowWait);
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(waitFor([&] { return markedVolume(window) == "Sandbox"; }));
  EXPECT_TRUE(waitFor([&] { return boxShowsMarkedVolume(window); }));
  ASSERT_TRUE(window->Lock());
  BMenuField* folders = dynamic_cast<BMenuField*>(window->FindView("Folder"));
  IconMenuItem* folderBox = dynamic_cast<IconMenuItem*>(folders->MenuItem());
  ASSERT_NE(nullptr, folderBox);
  EXPECT_EQ(gGenericFolderSIcon, folderBox->GetIcon());
  window->Unlock();
  ASSERT_EQ(0, run("mkdir -p " + dir.file("spare")));
  platform::FakeVolume spare;
  spare.folder = dir.file("spare");
  spare.name = "Spare";
  spare.capacity = spare.freeBytes = (off_t)1 << 30;
  const int32 spareDevice = platform::add_fake_volume(spare);
  ASSERT_GE(spareDevice, 0);
  ASSERT_TRUE(waitFor([&] {
    bool mounted = false;
    if (window->Lock()) {
      BMenuField* field = dynamic_cast<BMenuField*>(window->FindView("Volume"));
      mounted = field->Menu()->FindItem("Spare") != nullptr;
      window->Unlock();
    }
    return mounted;
  })) << "the mount reaches the menu";
  // The menu lists persistent volumes once: a repeated notice and a mount
  // of a volume that does not persist add nothing. The mount of "Other",
  // handled after both, shows that they were handled.
  auto volumeItems = [&](const char* name) {
    int count = -1;
    if (window->Lock()) {
      BMenu* menu = dynamic_cast<BMenuField*>(window->FindView("Volume"))->Menu();
      count = 0;
      for (int32 i = 0; i < menu->CountItems(); i++)
        count += strcmp(menu->ItemAt(i)->Label(), name) == 0;
      window->Unlock();
    }
    return count;
  };
  BMessage again(B_NODE_MONITOR);
  again.AddInt32("opcode", B_DEVICE_MOUNTED);
  again.AddInt32("new device", spareDevice);
  ASSERT_TRUE(window->Lock());
  BMessenger view(window->FindView("Volume")->Parent());
  window->Unlock();
  view.SendMessage(&again);
  // The menu's first volume too.
  std::string firstName;
  const int32 firstDevice = firstVolumeItem(window, &firstName);
  again.ReplaceInt32("new device", firstDevice);
  view.SendMessage(&again);
  platform::FakeVolume passing = spare, other = spare;
  passing.name = "Passing";
  passing.flags = B_FS_HAS_ATTR;
  other.name = "Other";
  const int32 passingDevice = platform::add_fake_volume(passing);
  const int32 otherDevice = platform::add_fake_volume(other);
  ASSERT_TRUE(waitFor([&] { return volumeItems("Other") == 1; }));
  EXPECT_EQ(1, volumeItems("Spare"));
  EXPECT_EQ(1, volumeItems(firstName.c_str()));
  EXPECT_EQ(0, volumeItems("Passing"));
  platform::remove_fake_volume(passingDevice);
  platform::remove_fake_volume(otherDevice);
  // A volume gone that was not chosen leaves the box as it was.
  ASSERT_TRUE(waitFor([&] { return volumeItems("Other") == 0; }));
  EXPECT_TRUE(boxShowsMarkedVolume(window));
  test_kit::ChooseMenuItem("Spare");
  test_kit::Click(window, pointIn(window, "Volume", BPoint(80, 10)));
  ASSERT_TRUE(
      waitFor([&] { return viewText(window, "spacefree") == "1024.0 MB free on \"Spare\""; }));
  EXPECT_EQ("Spare", markedVolume(window));
  EXPECT_TRUE(waitFor([&] { return boxShowsMarkedVolume(window); }));
  // The first volume may be one the rule refuses: its alert is answered.
  test_kit::AnswerAlert(0);
  platform::remove_fake_volume(spareDevice);
  std::string first;
  ASSERT_TRUE(waitFor([&] {
    if (!window->Lock()) return false;
    BMenuField* field = dynamic_cast<BMenuField*>(window->FindView("Volume"));
    first = field->Menu()->ItemAt(0)->Label();
    const bool gone = field->Menu()->FindItem("Spare") == nullptr;
    window->Unlock();
    return gone && markedVolume(window) == first;
  }));
  EXPECT_TRUE(waitFor([&] { return boxShowsMarkedVolume(window); }));
  // The first item goes as well when its volume goes (told here, since the
  // machine's own volume stays).
  auto items = [&] {
    int32 count = -1;
    if (window->Lock()) {
      count = dynamic_cast<BMenuField*>(window->FindView("Volume"))->Menu()->CountItems();
      window->Unlock();
    }
    return count;
  };
  const int32 before = items();
  BMessage gone(B_NODE_MONITOR);
  gone.AddInt32("opcode", B_DEVICE_UNMOUNTED);
  gone.AddInt32("device", firstDevice);
  test_kit::AnswerAlert(0);
  view.SendMessage(&gone);
  EXPECT_TRUE(waitFor([&] { return items() == before - 1; }));
  EXPECT_EQ(0, volumeItems(firstName.c_str()));
  interface_kit::ClearScripts();
  test_kit::CloseBox(window);
  Finish();
}

namespace {

// The folder field's label and the labels of its marked items.
std::string folderLabel(BWindow* window) {
  std::string label;
  if (window->Lock()) {
    BMenuField* field = dynamic_cast<BMenuField*>(window->FindView("Folder"));
    if (field != nullptr) label = field->MenuItem()->Label();
    window->Unlock();
  }
  return label;
}

std::vector<std::string> markedFolders(BWindow* window) {
  std::vector<std::string> marked;
  if (window->Lock()) {
    BMenu* menu = dynamic_cast<BMenuField*>(window->FindView("Folder"))->Menu();
    for (int32 i = 0; i < menu->CountItems(); i++)
      if (menu->ItemAt(i)->IsMarked()) marked.push_back(menu->ItemAt(i)->Label());
    window->Unlock();
  }
  return marked;
}

}  // namespace

// "Other..." takes only a folder: a file answered to its panel changes
// nothing; a folder on a listed volume becomes the folder, marks "Other..."
// alone and chooses its volume; a folder on a volume the menu does not list
// is refused with "Volume not found!" and the first folder comes back.
// Choosing another volume gives up a folder of one's own; the same keeps it.
TEST_F(InstallerLive, OtherTakesAFolderOnAListedVolumeOnly) {
  ASSERT_EQ(0, run("mkdir -p " + dir.file("spare/Games") + " " + dir.file("passing/Inside")));
  platform::FakeVolume spare, passing;
  spare.folder = dir.file("spare");
  spare.name = "Spare";
  spare.capacity = spare.freeBytes = (off_t)1 << 30;
  passing.folder = dir.file("passing");
  passing.name = "Passing";
  passing.flags = B_FS_HAS_ATTR;  // not persistent: never listed
  passing.capacity = passing.freeBytes = (off_t)1 << 30;
  const int32 spareDevice = platform::add_fake_volume(spare);
  const int32 passingDevice = platform::add_fake_volume(passing);
  ASSERT_GE(spareDevice, 0);
  ASSERT_GE(passingDevice, 0);
  test_kit::ScopedRecording recording;
  BWindow* window = StartAndAgree();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(waitFor([&] { return !viewText(window, "spacefree").empty(); }));
  EXPECT_EQ("apps", folderLabel(window));
  EXPECT_EQ(std::vector<std::string>{"apps"}, markedFolders(window));
  auto chooseOther = [&](const std::string& path) {
    test_kit::ChooseMenuItem("Other...");
    test_kit::Click(window, pointIn(window, "Folder", BPoint(60, 10)));
    ASSERT_TRUE(waitFor([] { return !test_kit::ShownFilePanels().empty(); }));
    ASSERT_TRUE(test_kit::AnswerFilePanel({path}));
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  };
  auto customFolder = [&] {
    bool custom = false;
    if (window->Lock()) {
      custom = static_cast<InstallWindow*>(window)->CustomFolder();
      window->Unlock();
    }
    return custom;
  };

  chooseOther(vol + "/Target/Demo/a.txt");
  EXPECT_EQ("apps", folderLabel(window)) << "a file is no folder";
  EXPECT_EQ(std::vector<std::string>{"apps"}, markedFolders(window));
  EXPECT_FALSE(customFolder());

  chooseOther(dir.file("spare/Games"));
  EXPECT_TRUE(waitFor([&] { return folderLabel(window) == dir.file("spare/Games"); }));
  EXPECT_EQ(std::vector<std::string>{"Other..."}, markedFolders(window));
  EXPECT_TRUE(customFolder());
  EXPECT_TRUE(
      waitFor([&] { return viewText(window, "spacefree") == "1024.0 MB free on \"Spare\""; }));
  EXPECT_EQ("Spare", markedVolume(window));
  // The volume it is on, chosen again, keeps the folder.
  test_kit::ChooseMenuItem("Spare");
  test_kit::Click(window, pointIn(window, "Volume", BPoint(80, 10)));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(dir.file("spare/Games"), folderLabel(window));
  EXPECT_TRUE(customFolder());
  // Another volume gives it up for the first folder.
  test_kit::ChooseMenuItem("Sandbox");
  test_kit::Click(window, pointIn(window, "Volume", BPoint(80, 10)));
  EXPECT_TRUE(waitFor([&] { return folderLabel(window) == "apps"; }));
  EXPECT_EQ(std::vector<std::string>{"apps"}, markedFolders(window));
  EXPECT_FALSE(customFolder());
  EXPECT_EQ("Sandbox", markedVolume(window));

  // A folder on the menu's first volume is found as well.
  std::string firstName;
  BVolume firstVolume(firstVolumeItem(window, &firstName));
  BDirectory firstDirectory;
  BEntry firstEntry;
  BPath firstPath;
  ASSERT_EQ(B_OK, firstVolume.GetRootDirectory(&firstDirectory));
  ASSERT_EQ(B_OK, firstDirectory.GetEntry(&firstEntry));
  ASSERT_EQ(B_OK, firstEntry.GetPath(&firstPath));
  // The first volume is the machine's own: it may refuse the install.
  if (DestinationRefusal(firstVolume, 6 * 1024) != nullptr) test_kit::AnswerAlert(0);
  chooseOther(firstPath.Path());
  EXPECT_TRUE(waitFor([&] { return folderLabel(window) == firstPath.Path(); }));
  EXPECT_EQ(firstName, markedVolume(window));
  EXPECT_TRUE(customFolder());

  // A volume chosen is judged at once: too little room is told.
  platform::FakeVolume small = spare;
  small.name = "Small";
  small.freeBytes = 1024;
  const int32 smallDevice = platform::add_fake_volume(small);
  ASSERT_TRUE(waitFor([&] {
    bool mounted = false;
    if (window->Lock()) {
      mounted = dynamic_cast<BMenuField*>(window->FindView("Volume"))->Menu()->FindItem("Small");
      window->Unlock();
    }
    return mounted;
  }));
  test_kit::TakeAlertLog();
  test_kit::AnswerAlert(0);
  test_kit::ChooseMenuItem("Small");
  test_kit::Click(window, pointIn(window, "Volume", BPoint(80, 10)));
  EXPECT_TRUE(waitFor([&] { return viewText(window, "spacefree") == "1 K free on \"Small\""; }));
  std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ("Cannot install on the volume \"Small\" because there is not enough free space.",
            alerts[0].text);
  test_kit::ChooseMenuItem("Sandbox");
  test_kit::Click(window, pointIn(window, "Volume", BPoint(80, 10)));
  ASSERT_TRUE(waitFor([&] { return markedVolume(window) == "Sandbox"; }));
  platform::remove_fake_volume(smallDevice);

  test_kit::AnswerAlert(0);
  chooseOther(dir.file("passing/Inside"));
  EXPECT_TRUE(waitFor([&] { return folderLabel(window) == "apps"; }));
  EXPECT_EQ(std::vector<std::string>{"apps"}, markedFolders(window));
  EXPECT_FALSE(customFolder());
  EXPECT_EQ("Sandbox", markedVolume(window));
  alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ("Volume not found!", alerts[0].text);
  // A standard folder chosen from the menu is marked alone and named.
  test_kit::ChooseMenuItem("home");
  test_kit::Click(window, pointIn(window, "Folder", BPoint(60, 10)));
  EXPECT_TRUE(waitFor([&] { return folderLabel(window) == "home"; }));
  EXPECT_EQ(std::vector<std::string>{"home"}, markedFolders(window));
  ASSERT_TRUE(window->Lock());
  EXPECT_STREQ("home", static_cast<InstallWindow*>(window)->FolderName());
  window->Unlock();

  interface_kit::ClearScripts();
  test_kit::CloseBox(window);
  Finish();
  platform::remove_fake_volume(passingDevice);
  platform::remove_fake_volume(spareDevice);
}

TEST_F(InstallerLive, WithoutFolderChoiceTheFieldHidesAndTheVolumeRootIsUsed) {
  MakeInstaller(R"({"name": "Demo", "create_top_folder": true, "groups": [{"name": "Base"}],
                    "top": {"dest": -1}, "items": {"a.txt": {"dest": -1}}})");
  test_kit::ScopedRecording recording;
  Start();
  BWindow* window = test_kit::FindWindow("Demo", kWindowWait);
  ASSERT_NE(nullptr, window) << "no licence: the window opens at once";
  ASSERT_TRUE(waitFor([&] { return !viewText(window, "spacefree").empty(); }));
  ASSERT_TRUE(window->Lock());
  EXPECT_TRUE(window->FindView("Folder")->IsHidden());
  // Without a package help text the description takes the whole width and
  // no help button stands beside it.
  BView* view = window->FindView("installview");
  EXPECT_EQ(BRect(8, 2, 472, 102), view->ChildAt(0)->Frame());
  for (int32 i = 0; i < view->CountChildren(); i++)
    EXPECT_STRNE("helpbutton", view->ChildAt(i)->Name());
  EXPECT_STREQ(".", static_cast<InstallWindow*>(window)->FolderName());
  window->Unlock();
  picture(window, "installer-window-no-folder.png");
  test_kit::AnswerAlert(0);  // the top folder's attributes
  test_kit::AnswerAlert(1);  // "Close"
  test_kit::Click(window, pointIn(window, "installbutton"));
  Finish();
  EXPECT_EQ("new\n", readFile(vol + "/Demo/a.txt"));
}

// A volume where the install cannot begin (no rescue folder can be made:
// a file stands at "var") is refused with its alerts, and the window is
// ready again: Begin, once the file has gone, installs.
TEST_F(InstallerLive, ARefusedBeginLeavesTheWindowReadyToBeginAgain) {
  MakeInstaller(R"({"name": "Demo", "create_top_folder": true, "groups": [{"name": "Base"}],
                    "top": {"dest": -1}, "items": {"a.txt": {"dest": -1}}})");
  ASSERT_TRUE(writeFile(vol + "/var", "in the way\n"));
  test_kit::ScopedRecording recording;
  Start();
  BWindow* window = test_kit::FindWindow("Demo", kWindowWait);
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(waitFor([&] { return !viewText(window, "spacefree").empty(); }));
  test_kit::AnswerAlert(0);  // no temporary folder
  test_kit::AnswerAlert(0);  // the install cannot begin
  test_kit::Click(window, pointIn(window, "installbutton"));
  auto ready = [&] {
    bool idle = false;
    if (window->Lock()) {
      BButton* begin = dynamic_cast<BButton*>(window->FindView("installbutton"));
      idle = !static_cast<InstallWindow*>(window)->Installing() && begin != nullptr &&
             begin->IsEnabled();
      window->Unlock();
    }
    return idle;
  };
  if (!waitFor(ready)) {
    // Closing is refused while installing: the window is ended outright.
    ADD_FAILURE() << "the window still installing after the refusal";
    if (window->Lock()) window->Quit();
    app->PostMessage(B_QUIT_REQUESTED);
    Finish();
    return;
  }
  std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(2u, alerts.size());
  EXPECT_EQ("Sorry installation cannot begin.", alerts[1].text);

  ASSERT_EQ(0, run("rm " + vol + "/var"));
  test_kit::AnswerAlert(0);  // the top folder's attributes
  test_kit::AnswerAlert(1);  // "Close"
  test_kit::Click(window, pointIn(window, "installbutton"));
  Finish();
  EXPECT_EQ("new\n", readFile(vol + "/Demo/a.txt"));
}

TEST_F(InstallerLive, PatchingStatusAndMultipleItemsFoundAskDuringTheInstall) {
  // A patch for "app" in the volume's root, and "plug.txt" going where a
  // 7-byte "tool.bin" is: two of them, so the user picks.
  ASSERT_EQ(
      0, run("mkdir -p " + vol + "/one " + vol + "/two && printf 1234567 > " + vol +
             "/one/tool.bin && printf 7654321 > " + vol + "/two/tool.bin && printf plug > " + src +
             "/plug.txt && rm -rf " + src + "/docs " + src + "/a.txt " + src + "/big.bin"));
  const std::string oldText(3000, 'o'), newText = std::string(2000, 'o') + "patched";
  ASSERT_TRUE(writeFile(vol + "/app", oldText));
  ASSERT_TRUE(writeFile(dir.file("old"), oldText));
  ASSERT_TRUE(writeFile(dir.file("new"), newText));
  ASSERT_EQ(0, run(testsupport::python3() + " " + std::string(INSTALLER_TOOLS) + "/mkpatch.py " +
                   dir.file("old") + " " + dir.file("new") + " " + dir.file("diff")));
  MakeInstaller(R"({"name": "Extras", "groups": [{"name": "Base"}], "top": {"dest": -1},
    "custom_dests": [{"title": "Tool", "signature": "", "size": 7}],
    "items": {"plug.txt": {"dest": 0, "custom": 1}},
    "extra_items": [{"kind": "patch", "parent": "", "name": "app", "dest": -1, "size": )" +
                std::to_string(newText.size()) + R"(, "old_size": )" +
                std::to_string(oldText.size()) + R"(, "data": ")" + dir.file("diff") + R"("}]})");
  test_kit::ScopedRecording recording;
  Start();
  BWindow* window = test_kit::FindWindow("Extras", kWindowWait);
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(waitFor([&] { return !viewText(window, "spacefree").empty(); }));
  test_kit::AnswerAlert(1);  // "Close" at the end
  test_kit::Click(window, pointIn(window, "installbutton"));

  BWindow* patching = test_kit::FindWindow("Patching Status", kWindowWait);
  ASSERT_NE(nullptr, patching);
  ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(patching); }));
  picture(patching, "installer-live-patching.png");
  test_kit::Click(patching, pointIn(patching, "deleteoriginals", BPoint(6, 7)));
  test_kit::WaitUntilIdle();
  test_kit::Click(patching, pointIn(patching, "continuebutton"));

  BWindow* chooser = test_kit::FindWindow("Multiple Items Found", kWindowWait);
  ASSERT_NE(nullptr, chooser);
  ASSERT_TRUE(waitFor([&] { return test_kit::IsShown(chooser); }));
  picture(chooser, "installer-live-multiple-items.png");
  test_kit::TypeKey(chooser, 0x62, 0, "\x1f");  // Down: the second place
  test_kit::TypeKey(chooser, kRawEnter, 0, "\n");
  Finish();
  EXPECT_EQ("plug", readFile(vol + "/two/plug.txt"));
  EXPECT_EQ("", readFile(vol + "/one/plug.txt"));
  EXPECT_EQ(newText, readFile(vol + "/app"));
}
