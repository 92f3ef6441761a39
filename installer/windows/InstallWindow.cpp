// The install window, its view, and the dialogs that answer the engine.
#include "InstallWindow.h"

#include "ChoiceWindows.h"
#include "GroupsListView.h"
#include "HelpButton.h"
#include "Icons.h"
#include "InstallApp.h"
#include "InstallMessages.h"
#include "InstallPack.h"
#include "LicenseWindow.h"
#include "PositionWindow.h"
#include "ReplaceDialog.h"
#include "StatusWindow.h"
#include "ViewMessages.h"

#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <Errors.h>
#include <Font.h>
#include <MenuField.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <Path.h>
#include <PopUpMenu.h>
#include <ScrollView.h>
#include <StringView.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Leads an installation from reading the package to starting the engine. InstallWindow::Open
// builds the window, gets the licence accepted and only then attaches InstallView, whose menus and
// group list answer with messages to the view. The view's handlers store volume, folder and groups
// in the window, and DoInstall reads them when 'inst' arrives. The engine runs in a looper of its
// own and puts its questions through WindowAsker; until kInstallDone arrives the window refuses to
// close or to start again. The open windows are kept in one list guarded by sWindowListLock.
const int32 kEntryCapacity = 8192;

std::mutex sWindowListLock;
std::vector<InstallWindow*> sWindows;
bool sCloseApp = false;

const char kReadOnlyText[] =
    "Cannot install on the volume \"%s\" because it is locked or read-only.";
const char kNoSpaceText[] =
    "Cannot install on the volume \"%s\" because there is not enough free space.";
const char kFeaturesText[] =
    "Cannot install on the volume \"%s\" because it does not support the reuqired filesystem "
    "features\nTry installing to a BeOS volume.";

const char* const kStandardFolders[] = {"apps", "home", "home/Desktop"};

}  // namespace

// The 0.05 makes the one-decimal output round up: 1600000 bytes are 1.526 MB, become 1.576 and
// print as 1.6. Below 1 MB the division cuts off instead, so 1048575 bytes print as 1023 K.
std::string SizeLine(int32 files, int64 bytes) {
  char line[128];
  if (bytes < 1024)
    snprintf(line, sizeof(line), "%d files   %d bytes selected", (int)files, (int)bytes);
  else if (bytes <= 1048575)
    snprintf(line, sizeof(line), "%d files    %d K selected", (int)files, (int)(bytes / 1024));
  else
    snprintf(line, sizeof(line), "%d files    %.1f MB selected", (int)files,
             (double)bytes / 1048576.0 + 0.05);
  return line;
}

// Nothing is added before rounding here, unlike in SizeLine: 1600000 free bytes print as 1.5 MB.
std::string FreeSpaceLine(off_t freeBytes, const char* volumeName) {
  char line[B_FILE_NAME_LENGTH + 64];
  if (freeBytes < 1048576)
    snprintf(line, sizeof(line), "%d K free on \"%s\"", (int)(freeBytes / 1024), volumeName);
  else
    snprintf(line, sizeof(line), "%.1f MB free on \"%s\"", (double)freeBytes / 1048576.0,
             volumeName);
  return line;
}

// Returns the reason of the first test that fails, or null when the volume will do. Free space
// exactly equal to `bytes` is enough. The texts contain a %s for the volume's name.
const char* DestinationRefusal(const BVolume& volume, int64 bytes) {
  if (volume.IsReadOnly()) return kReadOnlyText;
  if ((int64)volume.FreeBytes() < bytes) return kNoSpaceText;
  if (!volume.KnowsAttr()) return kFeaturesText;
  return nullptr;
}

// The dialog gets the address of a local variable, so Go must not return before the dialog has
// finished with it. Without an answer written there, the proposed choice is returned.
int32 WindowAsker::AskReplace(const char* text, int32 kind, int32 proposed, bool* dontAsk) {
  int32 choice = proposed;
  ReplaceDialog* dialog = new ReplaceDialog(&choice, dontAsk, text, (uint8)kind);
  dialog->Go();
  return choice;
}

// The window hands back an entry_ref, which is turned into a path and compared with the list to
// find the index. -1 stands for a cancelled choice, a ref without a path and a path that does not
// match exactly.
int32 WindowAsker::ChooseLocation(const char* title, const std::vector<std::string>& paths) {
  bool go = false;
  entry_ref chosen;
  FindChoiceWind* window = new FindChoiceWind(paths, &go, &chosen, title);
  window->Go();
  if (!go) return -1;
  std::string path;
  if (ref_to_path(&chosen, &path) != B_OK) return -1;
  for (size_t i = 0; i < paths.size(); i++)
    if (paths[i] == path) return (int32)i;
  return -1;
}

bool WindowAsker::ConfirmPatches(RList<ArchivePatchItem*>* patches, bool* removeUnpatched) {
  bool go = false;
  PatchInfoWind* window = new PatchInfoWind(patches, &go, removeUnpatched);
  window->Go();
  return go;
}

// The alert returns the index of the button pressed, counted from 0, so 1 is "Close".
bool WindowAsker::AskClose() {
  return PlacedAlert(
             "Installation is finished. Would you like to continue performing "
             "installations or close the installer?",
             nullptr, "Continue", "Close", nullptr) == 1;
}

// ---- InstallWindow ----

InstallWindow* InstallWindow::Open(const char* title, InstallPack* package, bool flag) {
  InstallWindow* window = new InstallWindow(title, package, flag);
  // The constructor cannot return an error, so it leaves fFailed for this test. Abort ends the
  // window, which must not be touched afterwards.
  if (window->fFailed) {
    window->Abort();
    return nullptr;
  }
  PackAttrib* attributes = window->fAttributes;
  if (attributes->licence != nullptr) {
    bool declined = false;
    LicenseWindow* licence =
        new LicenseWindow(attributes->licence, &declined, (int32)attributes->licenceSize,
                          attributes->licenceStyles, (int32)attributes->licenceStylesSize);
    licence->Lock();
    WaitForWindow(licence);
    if (declined) {
      window->Abort();
      return nullptr;
    }
  }
  // The view comes after the licence: attaching it posts the first volume
  // and folder choices, which wait for the window's thread.
  window->AddChild(new InstallView(
      window->Bounds(), "installview", B_FOLLOW_ALL, B_WILL_DRAW, attributes->groups,
      attributes->description != nullptr ? attributes->description : ""));
  // Running the window gives the constructor's lock up.
  window->Show();
  return window;
}

InstallWindow::InstallWindow(const char* title, InstallPack* package, bool flag)
    : BWindow(BRect(0, 0, 480, 310), title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
      fPackage(package),
      fSetupFlag(flag) {
  {
    // Registered before anything can fail; the destructor removes the window again, also after a
    // failed construction.
    std::lock_guard<std::mutex> lock(sWindowListLock);
    sWindows.push_back(this);
  }
  fAttributes = new PackAttrib;
  if (package->NewReadAttributes(fAttributes) < 0) {
    PlacedAlert("Fatal error reading general package attributes.", nullptr);
    fFailed = true;
    return;
  }
  if (fAttributes->name != nullptr && fAttributes->name[0] != 0) SetTitle(fAttributes->name);
  fDest = new DestManager(fAttributes);
  ArcCatalog* catalog = new ArcCatalog;
  bool read = false;
  // The steps depend on each other and stop at the first failure. SetFile and Rewind report
  // success with zero, Set with true.
  if (!package->SetFile() && catalog->Set(package) && catalog->Rewind() == 0) {
    read = true;
    fAttributes->itemCapacity = kEntryCapacity;
    fEntries = new FileEntry[kEntryCapacity]();
    // BuildGroupList moves the cursor past the entries it fills and is given the end of the array
    // as its limit. The distance covered is the count: a cursor moved by 120 entries gives
    // fEntryCount 120.
    FileEntry* cursor = fEntries;
    BuildGroupList(catalog, &cursor, fEntries + kEntryCapacity, true,
                   fAttributes->installFolderGroups);
    fEntryCount = (int32)(cursor - fEntries);
  }
  // The catalog works on the package's file, so it goes before the file is cleared. Both happen
  // whether or not the reading succeeded.
  delete catalog;
  package->ClearFile();
  if (!read) {
    PlacedAlert(
        "Error, catalog read expected to find toplevel folder. The package cannot be "
        "installed.",
        nullptr);
    fFailed = true;
    return;
  }
  PositionWindow(this, 0.4, 0.4);
}

InstallWindow::~InstallWindow() {
  // The engine and the status window run in their own threads and go first, since they were given
  // the sink, the package and the destinations that are deleted below. Quit requires the looper to
  // be locked.
  if (fEngine != nullptr && fEngine->Lock()) fEngine->Quit();
  if (fStatus != nullptr && fStatus->Lock()) fStatus->Quit();
  delete fSink;
  delete fPackage;
  delete fDest;
  delete fAttributes;
  delete[] fEntries;
  {
    std::lock_guard<std::mutex> lock(sWindowListLock);
    sWindows.erase(std::remove(sWindows.begin(), sWindows.end(), this), sWindows.end());
  }
  free(fFolderName);
}

void InstallWindow::SetCloseApp(bool closeApp) { sCloseApp = closeApp; }

// The mutex is not recursive. Between this call and UnlockWindowList the same thread must not call
// CountWindows or create or delete an install window, as these take the lock themselves.
void InstallWindow::LockWindowList() { sWindowListLock.lock(); }

void InstallWindow::UnlockWindowList() { sWindowListLock.unlock(); }

int32 InstallWindow::CountWindows() {
  std::lock_guard<std::mutex> lock(sWindowListLock);
  return (int32)sWindows.size();
}

// Asks the whole application to quit, then ends this window. IsLocked is true when the calling
// thread already holds the lock, as after construction; otherwise it is taken first, because Quit
// needs it. Quit deletes the window.
void InstallWindow::Abort() {
  if (be_app != nullptr) be_app->PostMessage(B_QUIT_REQUESTED);
  if (IsLocked() || Lock()) Quit();
}

bool InstallWindow::QuitRequested() {
  // Closing during an installation would delete the package and destinations the engine is working
  // with.
  if (fInstalling) return false;
  LockWindowList();
  // This window is still in the list, because only its destructor removes it; a size of 1
  // therefore means that no other is open.
  const bool last = sWindows.size() == 1;
  UnlockWindowList();
  if (last && sCloseApp && be_app != nullptr) be_app->PostMessage(B_QUIT_REQUESTED);
  return true;
}

BButton* InstallWindow::BeginButton() const {
  return dynamic_cast<BButton*>(FindView("installbutton"));
}

// Keeps its own copy of the name. The old copy is freed before the new one is made, so `name` must
// not be the stored string. Choosing a named folder also cancels a custom one.
void InstallWindow::SetFolderName(const char* name) {
  free(fFolderName);
  fFolderName = name != nullptr ? strdup(name) : nullptr;
  fCustom = false;
}

// The folder name is left as it is; fCustom decides which of the two DoInstall passes on.
void InstallWindow::SetCustomFolder(const entry_ref* folder) {
  fCustomRef = *folder;
  fCustom = true;
}

// An entry counts when it shares at least one bit with both masks, and counts once even if several
// of its groups are selected: groups 3 against a selection of 6 leave 2. Sizes are rounded up to
// whole 1024-byte blocks, so 1 byte adds 1024, 1025 bytes add 2048 and an empty file adds nothing
// to the bytes but one item.
void SelectedTotals(const FileEntry* entries, int32 count, uint32 groups, uint32 platform,
                    int64* bytes, int32* items) {
  *bytes = 0;
  *items = 0;
  for (int32 i = 0; i < count; i++) {
    const FileEntry& entry = entries[i];
    if ((entry.groups & groups) == 0 || ((uint32)entry.platforms & platform) == 0) continue;
    (*items)++;
    *bytes += (entry.size + 1023) / 1024 * 1024;
  }
}

// The totals are kept because the size line, the free space test and the message to the engine use
// the same numbers. They have to be computed again whenever the mask changes.
void InstallWindow::SelectGroups(uint32 groups) {
  fGroups = groups;
  SelectedTotals(fEntries, fEntryCount, groups, fPlatform, &fBytes, &fItemCount);
}

bool InstallWindow::CheckPossibleInstall(BVolume& volume) {
  const char* refusal = DestinationRefusal(volume, fBytes);
  if (refusal == nullptr) return true;
  char name[B_FILE_NAME_LENGTH] = "";
  volume.GetName(name);
  PlacedAlert(refusal, name);
  return false;
}

// Runs with fInstalling already set. Each early return posts kInstallDone, which clears the flag
// and enables the button again; without it the window could be neither used nor closed.
void InstallWindow::DoInstall(BMessage*) {
  BVolume volume(fVolume);
  if (!CheckPossibleInstall(volume)) {
    PostMessage(kInstallDone);
    return;
  }
  // Made at the first installation and kept for later ones. The engine gets its window, sink and
  // asker before Run starts its thread.
  if (fEngine == nullptr) {
    fStatus = new StatusWindow(BRect(0, 0, 260, 90), "Install");
    fSink = new StatusSink(fStatus);
    fEngine = new InstallLooper(fPackage);
    fEngine->SetWindow(BMessenger(this));
    fEngine->SetProgressSink(fSink);
    fEngine->SetAsker(&fAsker);
    fEngine->Run();
  }
  fDest->SetReplaceAsker(&fAsker);
  // Exactly one of the custom ref and the folder name is passed, the other is null.
  if (!fDest->SetupInstall(fCustom ? &fCustomRef : nullptr, fCustom ? nullptr : fFolderName,
                           fVolume, nullptr, fSetupFlag)) {
    PlacedAlert("Sorry installation cannot begin.", nullptr);
    PostMessage(kInstallDone);
    return;
  }
  fDest->writeLog = true;
  BMessage extract(kInstallExtract);
  extract.AddInt32("groups", (int32)fGroups);
  extract.AddInt64("bytes", fBytes);
  extract.AddInt32("item count", fItemCount);
  // Only the pointer travels in the message. The window keeps fDest and deletes it after the
  // engine has quit.
  extract.AddPointer("destinations", fDest);
  fEngine->PostMessage(&extract);
}

void InstallWindow::MessageReceived(BMessage* message) {
  switch (message->what) {
    case 'inst':
      // The flag, not the disabled button, keeps out a second start: _GroupsChosen can enable the
      // button again while an installation runs.
      if (!fInstalling) {
        if (BButton* begin = BeginButton()) begin->SetEnabled(false);
        fInstalling = true;
        DoInstall(message);
      }
      return;
    case kInstallDone: {
      // Cleared before the quit message is posted, because QuitRequested refuses while it is set.
      fInstalling = false;
      if (BButton* begin = BeginButton()) begin->SetEnabled(true);
      bool close = false;
      if (message->FindBool("close", &close) == B_OK && close) PostMessage(B_QUIT_REQUESTED);
      return;
    }
    default:
      break;
  }
  BWindow::MessageReceived(message);
}

// ---- InstallView ----

InstallView::InstallView(BRect frame, const char* name, uint32 resizingMode, uint32 flags,
                         GroupList* groups, const char* description)
    : BView(frame, name, resizingMode, flags), fGroups(groups), fDescription(description) {}

InstallView::~InstallView() {
  fRoster.StopWatching();
  delete fPanel;
}

InstallWindow* InstallView::_Window() const { return static_cast<InstallWindow*>(Window()); }

// Builds the controls in code order, and the order matters. The help pictures are recorded before
// the first HelpButton, the menus are filled before their defaults are chosen, and the group list
// reports its selection last.
void InstallView::AttachedToWindow() {
  SetViewColor(light_gray_background);
  SetLowColor(light_gray_background);
  HelpButton::InitPicture(this);
  PackAttrib* attributes = _Window()->Attributes();
  const float width = Bounds().Width();

  LabelView* description = new LabelView(BRect(8, 2, 472, 102), fDescription.c_str());
  AddChild(description);
  if (attributes->help != nullptr) {
    AddChild(new HelpButton(BRect(456, 80, 474, 98), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM,
                            "Package Help", attributes->help));
    // Makes room for the help button: the description's width shrinks from 464 to 456 - 8 = 448.
    // The text rectangle has to be set as well, or the text would still wrap at the old width.
    description->ResizeTo(456 - description->Frame().left, description->Frame().Height());
    description->SetTextRect(description->Bounds().InsetByCopy(2, 2));
  }

  BStringView* label = new BStringView(BRect(22, 111, 208, 123), "listlabel", "Groups");
  label->SetFont(be_plain_font);
  AddChild(label);
  // At the window's width of 480 the right edge is 16 + 0.4 * 480 = 208, in line with the label
  // above.
  fList = new IGroupsListView(BRect(16, 132, 16 + 0.4f * width, 260), fGroups, this);
  AddChild(new BScrollView("scroller", fList, B_FOLLOW_ALL, 0, false, true, B_FANCY_BORDER));
  if (fList->CountItems() > 0 && !fList->IsItemDisabled(0)) {
    fList->SelectItem((int32)0);
    fList->Invalidate();
  }
  fList->MakeFocus(true);

  BBox* box = new BBox(BRect(236, 112, 472, 263), "descbox", B_FOLLOW_RIGHT | B_FOLLOW_TOP);
  box->SetLabel("Group Information");
  AddChild(box);
  fGroupText = new LabelView(BRect(3, 16, 233, 105), "");
  box->AddChild(fGroupText);
  fGroupHelp = new HelpButton(BRect(214, 129, 232, 147), B_FOLLOW_LEFT | B_FOLLOW_TOP,
                              "Groups Help", nullptr);
  box->AddChild(fGroupHelp);
  // Starts hidden because it has no text yet; _GroupsChosen shows it for a group that has help.
  fGroupHelp->Hide();
  fSizeLine = new BStringView(BRect(3, 121, 233, 133), "sizetext", "");
  box->AddChild(fSizeLine);
  fFreeLine = new BStringView(BRect(3, 137, 213, 149), "spacefree", "");
  box->AddChild(fFreeLine);

  fVolumes = new BPopUpMenu("volumes", true, true);
  fVolumeField = new BMenuField(BRect(8, 276, 173, 298), "Volume", "Install on", fVolumes,
                                B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
  fVolumeField->SetDivider(44);
  fVolumeField->ResizeBy(0, 4);
  fVolumeField->SetFont(be_plain_font);
  AddChild(fVolumeField);
  // Unlike the volume menu, this one is neither in radio mode nor labelled from its marked item.
  // The handlers move the mark themselves, with fMarkedFolder as their record, and set the label
  // of the field.
  fFolders = new BPopUpMenu("folders", false, false);
  fFolderField = new BMenuField(BRect(177, 276, 377, 298), "Folder", "in", fFolders,
                                B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
  fFolderField->SetDivider(18);
  fFolderField->ResizeBy(0, 4);
  fFolderField->SetFont(be_plain_font);
  AddChild(fFolderField);
  // Both fields show their icon in the box: the volume's that is marked,
  // the folder's.
  fVolumeField->SetMenuItem(new IconMenuItem(nullptr, fVolumes));
  fFolderField->SetMenuItem(new IconMenuItem(gGenericFolderSIcon, fFolders));
  BButton* begin = new BButton(BRect(389, 278, 464, 298), "installbutton", "Begin",
                               new BMessage('inst'), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
  AddChild(begin);
  begin->MakeDefault(true);

  // Watching starts before the listing, so a volume mounted in between is not missed; at worst it
  // is reported twice, which _VolumesChanged sorts out.
  fRoster.StartWatching(BMessenger(this));
  BVolume volume;
  fRoster.Rewind();
  while (fRoster.GetNextVolume(&volume) == B_OK)
    if (volume.IsPersistent()) _AddVolumeItem(volume, fVolumes->CountItems());
  SelectDefaultVolume();

  SetFolderPopup();
  if (attributes->folderChoosable) {
    SelectDefaultFolder();
  } else {
    // Without a choice of folder the field disappears and the name "." is used for the
    // installation.
    fFolderField->Hide();
    _Window()->SetFolderName(".");
  }
  // By now the text, help button and size line that _GroupsChosen fills all exist.
  fList->SelectionSet();
}

void InstallView::Draw(BRect) { DrawHSeparator(0, Bounds().right, 104, this); }

void InstallView::_AddVolumeItem(BVolume& volume, int32 index) {
  char name[B_FILE_NAME_LENGTH] = "";
  volume.GetName(name);
  BMessage* message = new BMessage(kVolumeChosen);
  message->AddInt32("volume_id", volume.Device());
  // The last argument is true for a bitmap made for this item alone. The folder items pass false
  // with the shared icon, which FreeGlobalIcons deletes.
  IconMenuItem* item = new IconMenuItem(name, SIconOfVolume(&volume), message, true);
  item->SetTarget(this);
  fVolumes->AddItem(item, index);
}

void InstallView::SelectDefaultVolume() {
  // The boot volume's item, else the first.
  BVolume boot;
  int32 chosen = 0;
  if (fRoster.GetBootVolume(&boot) == B_OK) {
    for (int32 i = 0; i < fVolumes->CountItems(); i++) {
      int32 device = -1;
      if (fVolumes->ItemAt(i)->Message()->FindInt32("volume_id", &device) == B_OK &&
          device == boot.Device()) {
        chosen = i;
        break;
      }
    }
  }
  // An empty menu gives null here, and no volume is chosen. MyInvoke sends the choice through the
  // same handler as a click, so icon, free space and window stay in step.
  if (IconMenuItem* item = dynamic_cast<IconMenuItem*>(fVolumes->ItemAt(chosen))) {
    item->SetMarked(true);
    item->MyInvoke();
  }
}

void InstallView::SetFolderPopup() {
  for (const char* label : kStandardFolders) {
    IconMenuItem* item =
        new IconMenuItem(label, gGenericFolderSIcon, new BMessage(kFolderChosen), false);
    item->SetTarget(this);
    fFolders->AddItem(item);
  }
  fFolders->AddSeparatorItem();
  BMenuItem* other = new BMenuItem("Other...", new BMessage(kFolderChosen));
  other->SetTarget(this);
  fFolders->AddItem(other);
}

void InstallView::SelectDefaultFolder() {
  if (IconMenuItem* item = dynamic_cast<IconMenuItem*>(fFolders->ItemAt(0))) {
    item->SetMarked(true);
    item->MyInvoke();
  }
}

void InstallView::_VolumeInfo(BMessage*) {
  BVolume volume(_Window()->Volume());
  char name[B_FILE_NAME_LENGTH] = "";
  volume.GetName(name);
  fFreeLine->SetText(FreeSpaceLine(volume.FreeBytes(), name).c_str());
  // Draws the new free space line now, because the check that follows may put up an alert.
  Window()->UpdateIfNeeded();
  _Window()->CheckPossibleInstall(volume);
}

// Handles two kinds of message with the same code: one with "refs" from the file panel and one
// from a menu item with its "index". The panel sends a copy of the menu's message, old index
// included, so "refs" has to be tested first.
void InstallView::_FolderChosen(BMessage* message) {
  InstallWindow* window = _Window();
  entry_ref ref;
  if (message->FindRef("refs", &ref) == B_OK) {
    std::string path;
    struct stat st;
    if (ref_to_path(&ref, &path) != B_OK || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return;
    window->SetCustomFolder(&ref);
    if (BMenuItem* marked = fFolders->ItemAt(fMarkedFolder)) marked->SetMarked(false);
    // The last item, "Other...", carries the mark for a folder chosen in the panel, while the
    // field shows the folder's path.
    fMarkedFolder = fFolders->CountItems() - 1;
    fFolders->ItemAt(fMarkedFolder)->SetMarked(true);
    fFolderField->MenuItem()->SetLabel(path.c_str());
    fFolderField->Invalidate();
    const int32 device = dev_for_path(path.c_str());
    for (int32 i = fVolumes->CountItems() - 1; i >= 0; i--) {
      int32 id = -1;
      BMenuItem* item = fVolumes->ItemAt(i);
      if (item->Message()->FindInt32("volume_id", &id) == B_OK && id == device) {
        // The volume is set before the item is invoked. _VolumeChosen then finds the device
        // unchanged and keeps the custom folder; in the other order it would go back to the
        // default folder.
        window->SetVolume(device);
        item->SetMarked(true);
        if (IconMenuItem* icon = dynamic_cast<IconMenuItem*>(item)) icon->MyInvoke();
        return;
      }
    }
    PlacedAlert("Volume not found!", nullptr);
    // The folder lies on a volume the menu does not list. Choosing the default folder also drops
    // the custom ref stored above.
    SelectDefaultFolder();
    return;
  }
  int32 index = -1;
  message->FindInt32("index", &index);
  // With three folders, the separator and "Other..." there are 5 items, so index 4 opens the
  // panel. Nothing is changed yet, so cancelling the panel keeps the folder chosen before.
  if (index == fFolders->CountItems() - 1) {
    if (fPanel == nullptr) {
      BMessenger target(this);
      fPanel = new BFilePanel(B_OPEN_PANEL, &target, nullptr, B_DIRECTORY_NODE, false,
                              new BMessage(*message), nullptr, false, true);
    }
    fPanel->Show();
    return;
  }
  BMenuItem* item = fFolders->ItemAt(index);
  // Also covers a message without an index: it stays -1, for which there is no item.
  if (item == nullptr) return;
  if (BMenuItem* marked = fFolders->ItemAt(fMarkedFolder)) marked->SetMarked(false);
  item->SetMarked(true);
  fFolderField->MenuItem()->SetLabel(item->Label());
  fFolderField->Invalidate();
  fMarkedFolder = index;
  window->SetFolderName(item->Label());
}

// The messages of the volume monitor, the volume and folder menus and the
// group list.
const InstallView::Command InstallView::kCommands[] = {
    {B_NODE_MONITOR, &InstallView::_VolumesChanged}, {kVolumeChosen, &InstallView::_VolumeChosen},
    {kVolumeInfo, &InstallView::_VolumeInfo},        {kFolderChosen, &InstallView::_FolderChosen},
    {kGroupsChosen, &InstallView::_GroupsChosen},
};

void InstallView::MessageReceived(BMessage* message) {
  for (const Command& command : kCommands) {
    if (command.code != message->what) continue;
    (this->*command.run)(message);
    return;
  }
  BView::MessageReceived(message);
}

void InstallView::_VolumesChanged(BMessage* message) {
  int32 opcode = 0;
  message->FindInt32("opcode", &opcode);
  if (opcode == B_DEVICE_MOUNTED) {
    int32 device = -1;
    message->FindInt32("new device", &device);
    // Only what the list shows: a persistent volume, listed once (a
    // mount seen between the start of watching and the first listing
    // arrives after it).
    BVolume volume(device);
    bool listed = false;
    for (int32 i = 0; i < fVolumes->CountItems() && !listed; i++) {
      int32 id = -1;
      listed = fVolumes->ItemAt(i)->Message()->FindInt32("volume_id", &id) == B_OK && id == device;
    }
    if (volume.InitCheck() == B_OK && volume.IsPersistent() && !listed)
      _AddVolumeItem(volume, fVolumes->CountItems());
  } else if (opcode == B_DEVICE_UNMOUNTED) {
    int32 device = -1;
    message->FindInt32("device", &device);
    for (int32 i = fVolumes->CountItems() - 1; i >= 0; i--) {
      int32 id = -1;
      BMenuItem* item = fVolumes->ItemAt(i);
      if (item->Message()->FindInt32("volume_id", &id) != B_OK || id != device) continue;
      // Read before the item is removed and deleted, to know whether another volume has to be
      // chosen.
      const bool marked = item->IsMarked();
      fVolumes->RemoveItem(item);
      // The box must not keep showing the icon that goes with the item.
      IconMenuItem* bar = dynamic_cast<IconMenuItem*>(fVolumeField->MenuItem());
      IconMenuItem* gone = dynamic_cast<IconMenuItem*>(item);
      if (bar != nullptr && gone != nullptr && bar->GetIcon() == gone->GetIcon())
        bar->SetIcon(nullptr);
      delete item;
      if (marked) {
        if (IconMenuItem* first = dynamic_cast<IconMenuItem*>(fVolumes->ItemAt(0))) {
          first->SetMarked(true);
          first->MyInvoke();
        }
      }
      fVolumeField->Invalidate();
      break;
    }
  }
}

// Brings window, menu mark and field icon to the chosen volume. A custom folder belongs to the
// volume it was found on, so a change of volume gives it up for the default folder.
void InstallView::_VolumeChosen(BMessage* message) {
  InstallWindow* window = _Window();
  int32 device = -1, index = -1;
  message->FindInt32("volume_id", &device);
  message->FindInt32("index", &index);
  if (device != window->Volume() && window->CustomFolder()) SelectDefaultFolder();
  window->SetVolume(device);
  if (BMenuItem* item = fVolumes->ItemAt(index)) item->SetMarked(true);
  if (IconMenuItem* bar = dynamic_cast<IconMenuItem*>(fVolumeField->MenuItem())) {
    IconMenuItem* chosen = dynamic_cast<IconMenuItem*>(fVolumes->ItemAt(index));
    bar->SetIcon(chosen != nullptr ? chosen->GetIcon() : nullptr);
    if (BMenu* row = bar->Menu()) row->Invalidate();
  }
  fVolumeField->Invalidate();
  // Posted rather than called, so that this handler is done before a possible alert about the
  // volume comes up. _VolumeInfo reads the volume from the window, so SetVolume has to come first.
  Looper()->PostMessage(kVolumeInfo, this);
}

// The message carries the mask of the selected groups with the description and help to show. An
// empty mask clears the display and disables Begin, so that nothing can be started without a
// group.
void InstallView::_GroupsChosen(BMessage* message) {
  InstallWindow* window = _Window();
  int32 groups = 0;
  message->FindInt32("groups", &groups);
  BButton* begin = window->BeginButton();
  if (groups == 0) {
    if (begin != nullptr) begin->SetEnabled(false);
    fSizeLine->SetText("");
    fGroupText->SetText("");
    fGroupHelp->Hide();
    return;
  }
  const char* description = "";
  message->FindString("description", &description);
  fGroupText->SetText(description);
  void* help = nullptr;
  message->FindPointer("helptext", &help);
  if (help != nullptr) {
    // The button keeps this pointer, so the help text must outlive its use there. The text is set
    // before Show, so that the button never appears with the help of the previous group.
    fGroupHelp->SetHelpText(static_cast<const char*>(help));
    fGroupHelp->Show();
  } else {
    fGroupHelp->Hide();
  }
  // Has to precede the size line, which reads the totals computed here.
  window->SelectGroups((uint32)groups);
  fSizeLine->SetText(SizeLine(window->SelectedItems(), window->SelectedBytes()).c_str());
  if (begin != nullptr) begin->SetEnabled(true);
}
