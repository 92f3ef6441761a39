// The "Add-Ons" menu and running a chosen add-on on the focused pane.
#include "AddOns.h"

#include <Directory.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Path.h>
#include <TrackerAddOn.h>

#include <cstring>
#include <memory>

#include "DirView.h"
#include "Helpers.h"
#include "Messages.h"

namespace {

// Fills the add-on menu and runs the item that is chosen. Filling goes from AddOnFolders through
// GetAddons, which puts no path in the item. Running goes back from the label through
// FindAddOnPath and TestAddOnPath to a path, loads it and calls the hook it gets. Both directions
// must build the path alike, from folder, kTrackerFolder and name, or an item in the menu would
// not be found again.
const char kTrackerFolder[] = "Tracker";
// The add-on whose item gets Command-A.
const char kArchiveAddOn[] = "MakeArchive";

}  // namespace

std::vector<std::string> AddOnFolders() {
  std::vector<std::string> folders;
  for (directory_which which : {B_BEOS_ADDONS_DIRECTORY, B_USER_ADDONS_DIRECTORY}) {
    BPath path;
    if (find_directory(which, &path, false) != B_OK) continue;
    // When both look-ups give the same path, a second copy would list every add-on twice.
    if (!folders.empty() && folders.front() == path.Path()) continue;
    folders.push_back(path.Path());
  }
  return folders;
}

void GetAddons(const char* folder, BMenu* menu) {
  const std::string path = std::string(folder) + "/" + kTrackerFolder;
  BDirectory directory;
  if (directory.SetTo(path.c_str()) != B_OK) return;
  BEntry entry;
  // Links are not followed, so the label is the link's own name, the one TestAddOnPath looks up.
  while (directory.GetNextEntry(&entry, false) == B_OK) {
    char label[B_FILE_NAME_LENGTH];
    if (entry.GetName(label) != B_OK) continue;
    const char shortcut = strcmp(label, kArchiveAddOn) == 0 ? 'A' : 0;
    menu->AddItem(new BMenuItem(label, new BMessage(MSG_ADD_ON), shortcut, 0));
  }
}

void FillAddOnsMenu(BMenu* menu) {
  for (const std::string& folder : AddOnFolders()) GetAddons(folder.c_str(), menu);
}

bool TestAddOnPath(const char* name, const char* folder, std::string* pathOut) {
  *pathOut = std::string(folder) + "/" + kTrackerFolder + "/" + name;
  // A label is one file name: anything else cannot have come from the menu.
  if (name[0] == '\0' || strchr(name, '/') != nullptr || strcmp(name, ".") == 0 ||
      strcmp(name, "..") == 0)
    return false;
  BEntry entry(pathOut->c_str(), true);
  BPath path;
  if (!entry.Exists() || entry.GetPath(&path) != B_OK) return false;
  *pathOut = path.Path();
  return true;
}

// After a failure pathOut may hold the last path tried, so only the result tells whether it can be
// used.
bool FindAddOnPath(const char* name, std::string* pathOut) {
  for (const std::string& folder : AddOnFolders())
    if (TestAddOnPath(name, folder.c_str(), pathOut)) return true;
  return false;
}

void RunAddOn(BMessage* message, DirView* list) {
  void* source = nullptr;
  if (message->FindPointer("source", &source) != B_OK || source == nullptr) return;
  const char* label = static_cast<BMenuItem*>(source)->Label();
  std::string path;
  if (label == nullptr || !FindAddOnPath(label, &path)) return;
  status_t error;
  platform::ProcessRefsHook function = platform::load_tracker_addon(path.c_str(), &error);
  if (function == nullptr || list == nullptr) return;
  // Owned here and freed on return, so the add-on may use the message only during the call.
  std::unique_ptr<BMessage> refs(list->GetRefMsg(-1, B_SIMPLE_DATA));
  if (refs == nullptr) {
    fm::MsgBox("Please select an item first", B_WARNING_ALERT);
    return;
  }
  entry_ref folder;
  if (list->mode != MODE_FTP) {
    BDirectory directory(list->path.c_str());
    BEntry entry;
    // A failed look-up resets the ref to an empty one, and the add-on still runs.
    if (directory.InitCheck() != B_OK || directory.GetEntry(&entry) != B_OK ||
        entry.GetRef(&folder) != B_OK)
      folder = entry_ref();
  }
  function(folder, refs.get(), nullptr);
}
