// The "Add-Ons" menu and running add-ons, with a real shared object that
// records its arguments: the menu lists every entry of both "Tracker"
// folders (system first, "MakeArchive" alone with Command-A), the add-on
// gets the pane's folder and the marked rows (else the selected one), no
// selection warns without a call, and files that are no add-on (text, a
// library without process_refs, a folder) are passed over.
#include <Directory.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Path.h>
#include <PathMap.h>
#include <TestKit.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <optional>

#include "AddOns.h"
#include "DirListItem.h"
#include "DirPane.h"
#include "DirView.h"
#include "HalvrenApplication.h"
#include "HalvrenWindow.h"
#include "Messages.h"
#include "tempdir.h"
#include "boundedthread.h"

namespace fs = std::filesystem;

namespace {

// What the recording add-on was called with: the folder's path ("" for an
// empty ref), the message's code and the paths of its refs.
struct AddOnCall {
  std::string folder;
  uint32 what = 0;
  std::vector<std::string> refs;
};
std::mutex gCallsLock;
std::vector<AddOnCall> gCalls;

std::string PathOf(const entry_ref& ref) {
  if (ref.name == nullptr) return "";
  BPath path;
  BEntry entry(&ref);
  return entry.GetPath(&path) == B_OK ? path.Path() : "?";
}

std::vector<AddOnCall> TakeCalls() {
  std::lock_guard<std::mutex> lock(gCallsLock);
  std::vector<AddOnCall> calls;
  calls.swap(gCalls);
  return calls;
}

}  // namespace

extern "C" void record_process_refs(const entry_ref* folder, BMessage* message) {
  AddOnCall call;
  call.folder = PathOf(*folder);
  call.what = message->what;
  entry_ref ref;
  for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++)
    call.refs.push_back(PathOf(ref));
  std::lock_guard<std::mutex> lock(gCallsLock);
  gCalls.push_back(call);
}

namespace {

// A sandbox whose add-on folders hold the recording add-on under several
// names, a link to it, a folder and files that are no add-on; the home
// folder holds the files a pane shows.
class AddOns : public ::testing::Test {
 protected:
  AddOns() : sandbox(tmp.path()) {
    systemFolder = Folder(B_BEOS_ADDONS_DIRECTORY) + "/Tracker";
    userFolder = Folder(B_USER_ADDONS_DIRECTORY) + "/Tracker";
    fs::create_directories(systemFolder);
    fs::create_directories(userFolder);
    for (const char* name : {"Recorder", "MakeArchive", "MakeArchiveToo"})
      fs::copy_file(RECORDING_ADDON, systemFolder + "/" + name);
    fs::create_symlink(systemFolder + "/Recorder", systemFolder + "/Linked");
    fs::create_directory(systemFolder + "/Folder");
    // The same label in the user folder: never run while the system one exists.
    testsupport::writeFile(userFolder + "/Recorder", "not an add-on\n");
    testsupport::writeFile(userFolder + "/notes.txt",
                           "\x7f"
                           "ELF but not really\n");
    fs::copy_file(PLAIN_ADDON, userFolder + "/Plain.so");
    testsupport::writeFile(userFolder + "/Z", "a name of one letter\n");
    home = platform::native_folders().home;
    for (const char* name : {"a file", "b file", "c file"})
      testsupport::writeFile(home + "/" + name, name);
    menu.reset(new BMenu("Add-Ons", B_ITEMS_IN_COLUMN));
    FillAddOnsMenu(menu.get());
  }
  ~AddOns() override {
    if (app != nullptr) {
      app->mainWindow->PostMessage(B_QUIT_REQUESTED);
      if (!runner->joinWithin(30)) {
        ADD_FAILURE() << "the application's Run had not ended 30 s after it was asked to quit";
        return;  // the runner's guard names the hang and ends the run
      }
      delete app;
    }
    TakeCalls();
  }
  static std::string Folder(directory_which which) {
    BPath path;
    EXPECT_EQ(find_directory(which, &path, true), B_OK);
    return path.Path();
  }
  std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (int32 i = 0; i < menu->CountItems(); i++) labels.push_back(menu->ItemAt(i)->Label());
    return labels;
  }
  void Start() {
    fs::create_directories(platform::native_folders().settings + "/Zubrant");
    testsupport::writeFile(platform::native_folders().settings + "/Zubrant/Zubrant.pref",
                           "NumPanes=1\nPane0=" + home + "\n");
    app = new HalvrenApplication;
    runner.emplace("the application's Run", [this] { app->Run(); });
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
  // Runs the item of `label` on the only pane with rows `marked` marked
  // and `selected` selected (names of files in the home folder).
  void Run(const char* label, const std::vector<std::string>& marked, const char* selected) {
    BMenuItem* item = nullptr;
    for (int32 i = 0; i < menu->CountItems() && item == nullptr; i++)
      if (strcmp(menu->ItemAt(i)->Label(), label) == 0) item = menu->ItemAt(i);
    ASSERT_NE(item, nullptr) << label;
    BMessage message(MSG_ADD_ON);
    message.AddPointer("source", item);
    HalvrenWindow* window = app->mainWindow;
    ASSERT_TRUE(window->Lock());
    DirView* list = window->panes[0]->list;
    list->MakeFocus(true);
    list->DeselectAll();
    list->Unmark(0, list->CountItems() - 1);
    for (int32 i = 0; i < list->CountItems(); i++) {
      const std::string& name = list->RowAt(i)->name;
      if (std::find(marked.begin(), marked.end(), name) != marked.end()) list->Mark(i, i);
      if (selected != nullptr && name == selected) list->Select(i);
    }
    RunAddOn(&message,
             window->GetFocusedPane() != nullptr ? window->GetFocusedPane()->list : nullptr);
    window->Unlock();
  }

  testsupport::TempDir tmp;
  platform::ScopedStorageSandbox sandbox;
  std::string systemFolder, userFolder, home;
  std::unique_ptr<BMenu> menu;
  HalvrenApplication* app = nullptr;
  std::optional<testsupport::BoundedThread> runner;
};

TEST_F(AddOns, MenuListsBothFoldersSystemFirstAndOnlyMakeArchiveGetsCommandA) {
  const std::vector<std::string> labels = Labels();
  std::vector<std::string> sorted = labels;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted,
            (std::vector<std::string>{"Folder", "Linked", "MakeArchive", "MakeArchiveToo",
                                      "Plain.so", "Recorder", "Recorder", "Z", "notes.txt"}));
  // Every entry of the system folder comes before every one of the user's.
  const auto firstUser = std::min(std::find(labels.begin(), labels.end(), "Plain.so"),
                                  std::find(labels.begin(), labels.end(), "notes.txt"));
  for (const char* name : {"Folder", "Linked", "MakeArchive", "MakeArchiveToo"})
    EXPECT_LT(std::find(labels.begin(), labels.end(), name), firstUser) << name;
  for (int32 i = 0; i < menu->CountItems(); i++) {
    BMenuItem* item = menu->ItemAt(i);
    uint32 modifiers = 1;
    const char shortcut = item->Shortcut(&modifiers);
    SCOPED_TRACE(item->Label());
    EXPECT_EQ(item->Message()->what, MSG_ADD_ON);
    EXPECT_EQ(shortcut, strcmp(item->Label(), "MakeArchive") == 0 ? 'A' : 0);
    if (shortcut != 0) {
      EXPECT_EQ(modifiers & (B_SHIFT_KEY | B_CONTROL_KEY | B_OPTION_KEY), 0u);
    }
  }
}

TEST_F(AddOns, LabelsLeadBackToTheirFilesLinksToTheirTargets) {
  const struct {
    const char* label;
    bool found;
    std::string path;
  } cases[] = {
      {"Recorder", true, systemFolder + "/Recorder"},
      {"Linked", true, systemFolder + "/Recorder"},
      {"notes.txt", true, userFolder + "/notes.txt"},
      {"Z", true, userFolder + "/Z"},
      {"Missing", false, ""},
      {"../Tracker/Recorder", false, ""},
      {"..", false, ""},
      {".", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    std::string path;
    EXPECT_EQ(FindAddOnPath(c.label, &path), c.found) << c.label;
    if (c.found) {
      EXPECT_EQ(path, c.path) << c.label;
    }
  }
  // Without a user folder of its own the user folder is not searched twice.
  EXPECT_EQ(AddOnFolders().size(), 2u);
}

TEST_F(AddOns, AddOnGetsTheFolderAndTheMarkedRowsElseTheSelectedOne) {
  Start();
  Run("Recorder", {"a file", "c file"}, "b file");
  Run("Linked", {}, "b file");
  Run("MakeArchive", {}, "c file");
  const std::vector<AddOnCall> calls = TakeCalls();
  ASSERT_EQ(calls.size(), 3u);
  for (const AddOnCall& call : calls) {
    EXPECT_EQ(call.folder, home);
    EXPECT_EQ(call.what, B_SIMPLE_DATA);
  }
  EXPECT_EQ(calls[0].refs, (std::vector<std::string>{home + "/a file", home + "/c file"}));
  EXPECT_EQ(calls[1].refs, (std::vector<std::string>{home + "/b file"}));
  EXPECT_EQ(calls[2].refs, (std::vector<std::string>{home + "/c file"}));
}

TEST_F(AddOns, NoSelectionWarnsAndDoesNotCallTheAddOn) {
  test_kit::ScopedRecording recording;
  Start();
  test_kit::AnswerAlert(0);
  Run("Recorder", {}, nullptr);
  EXPECT_TRUE(TakeCalls().empty());
  const std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].text, "Please select an item first");
  EXPECT_EQ(alerts[0].type, B_WARNING_ALERT);
}

TEST_F(AddOns, FilesThatAreNoAddOnArePassedOverSilently) {
  test_kit::ScopedRecording recording;
  Start();
  for (const char* label : {"notes.txt", "Plain.so", "Folder"}) Run(label, {}, "a file");
  // Gone since the menu was built.
  fs::remove(systemFolder + "/MakeArchiveToo");
  Run("MakeArchiveToo", {}, "a file");
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_TRUE(test_kit::TakeAlertLog().empty());
}

TEST_F(AddOns, WithoutAFocusedPaneOrAChosenItemNothingRuns) {
  BMenuItem* recorder = menu->FindItem("Recorder");
  ASSERT_NE(recorder, nullptr);
  BMessage message(MSG_ADD_ON);
  message.AddPointer("source", recorder);
  RunAddOn(&message, nullptr);
  BMessage withoutSource(MSG_ADD_ON);
  RunAddOn(&withoutSource, nullptr);
  BMessage nullSource(MSG_ADD_ON);
  nullSource.AddPointer("source", nullptr);
  RunAddOn(&nullSource, nullptr);
  EXPECT_TRUE(TakeCalls().empty());
}

}  // namespace
