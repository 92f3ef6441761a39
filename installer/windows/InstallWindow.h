// The installer's main window, one per opened package: the package
// description, the install groups with the selected size, the destination
// volume and folder, and "Begin", which checks the destination and hands
// the install to the engine (InstallLooper) on its own thread. The engine
// reports to the status window and asks its questions through the real
// dialogs (WindowAsker); it ends each install with "Done" to this window.
//
// Ownership: the window owns the package, its attributes, the destination
// manager, the item table, the engine, the status window and the asker.
// A package whose attributes or catalogue cannot be read, or whose licence
// is declined, gives no window (Open returns null after asking the
// application to quit).
#pragma once

#include "ArcCatalog.h"
#include "DestManager.h"
#include "InstallLooper.h"

#include <Entry.h>
#include <FilePanel.h>
#include <View.h>
#include <Volume.h>
#include <Window.h>

#include <string>

class BButton;
class BMenuField;
class BPopUpMenu;
class BStringView;
class HelpButton;
class IGroupsListView;
class InstallPack;
class LabelView;
class StatusSink;
class StatusWindow;
struct PackAttrib;

// The size line of a selection: "%d files   %d bytes selected" (below
// 1024 bytes), "%d files    %d K selected" (below 1 MiB), else
// "%d files    %.1f MB selected".
std::string SizeLine(int32 files, int64 bytes);
// "%d K free on \"%s\"" below 1 MiB, else "%.1f MB free on \"%s\"".
std::string FreeSpaceLine(off_t freeBytes, const char* volumeName);
// The destination rule: the format of the first check the volume fails
// (read-only, free space, file-system features), or null when it can take
// `bytes`. Volumes without user attributes lack the features.
const char* DestinationRefusal(const BVolume& volume, int64 bytes);
// The items of the file-entry table that take part in an install of
// `groups` on `platform` (their group and platform bits share a bit with
// it): their count and their sizes, each rounded up to a multiple of 1024.
void SelectedTotals(const FileEntry* entries, int32 count, uint32 groups, uint32 platform,
                    int64* bytes, int32* items);

// The engine's questions as the installer's dialogs.
class WindowAsker : public ReplaceAsker, public InstallAsker {
 public:
  int32 AskReplace(const char* text, int32 kind, int32 proposed, bool* dontAsk) override;
  int32 ChooseLocation(const char* title, const std::vector<std::string>& paths) override;
  bool ConfirmPatches(RList<ArchivePatchItem*>* patches, bool* removeUnpatched) override;
  bool AskClose() override;
};

class InstallWindow : public BWindow {
 public:
  // Builds the window, shows the licence first when the package has one,
  // and shows the window; null when the package cannot be installed or
  // the licence was declined.
  static InstallWindow* Open(const char* title, InstallPack* package, bool flag);

  ~InstallWindow() override;

  void MessageReceived(BMessage* message) override;
  bool QuitRequested() override;

  void DoInstall(BMessage* message);
  bool CheckPossibleInstall(BVolume& volume);
  void Abort();

  static void SetCloseApp(bool closeApp);
  static void LockWindowList();
  static void UnlockWindowList();
  static int32 CountWindows();

  // For the install view.
  PackAttrib* Attributes() const { return fAttributes; }
  int32 Volume() const { return fVolume; }
  void SetVolume(int32 device) { fVolume = device; }
  const char* FolderName() const { return fFolderName; }
  void SetFolderName(const char* name);
  bool CustomFolder() const { return fCustom; }
  void SetCustomFolder(const entry_ref* folder);
  // Sums the entries of the groups: the count, and sizes rounded up to
  // whole KiB.
  void SelectGroups(uint32 groups);
  int64 SelectedBytes() const { return fBytes; }
  int32 SelectedItems() const { return fItemCount; }
  bool Installing() const { return fInstalling; }
  BButton* BeginButton() const;

 private:
  InstallWindow(const char* title, InstallPack* package, bool flag);

  DestManager* fDest = nullptr;
  InstallPack* fPackage;
  FileEntry* fEntries = nullptr;
  int32 fEntryCount = 0;
  InstallLooper* fEngine = nullptr;
  PackAttrib* fAttributes = nullptr;
  uint32 fGroups = 0;
  uint32 fPlatform = 2;
  int64 fBytes = 0;
  int32 fItemCount = 0;
  int32 fVolume = -1;
  char* fFolderName = nullptr;
  entry_ref fCustomRef;
  bool fCustom = false;
  bool fInstalling = false;
  bool fSetupFlag;
  bool fFailed = false;
  StatusWindow* fStatus = nullptr;
  StatusSink* fSink = nullptr;
  WindowAsker fAsker;
};

class InstallView : public BView {
 public:
  // The group list and the description are the caller's.
  InstallView(BRect frame, const char* name, uint32 resizingMode, uint32 flags, GroupList* groups,
              const char* description);
  ~InstallView() override;

  void AttachedToWindow() override;
  void Draw(BRect update) override;
  void MessageReceived(BMessage* message) override;

  void SelectDefaultVolume();
  void SelectDefaultFolder();
  void SetFolderPopup();

 private:
  // A message the view handles itself, with the member that does it.
  using Handler = void (InstallView::*)(BMessage* message);
  struct Command {
    uint32 code;
    Handler run;
  };
  static const Command kCommands[];

  InstallWindow* _Window() const;
  void _AddVolumeItem(BVolume& volume, int32 index);
  // A volume mounted (listed when persistent) or unmounted (taken out of
  // the list; the first one chosen when it was the chosen one).
  void _VolumesChanged(BMessage* message);
  // A volume of the menu chosen: the window installs there, and the free
  // space line follows.
  void _VolumeChosen(BMessage* message);
  void _VolumeInfo(BMessage* message);
  void _FolderChosen(BMessage* message);
  // The group list's choice: its description, help and size, and the
  // Begin button enabled when any group is chosen.
  void _GroupsChosen(BMessage* message);

  BMenuField* fVolumeField = nullptr;
  BPopUpMenu* fVolumes = nullptr;
  BMenuField* fFolderField = nullptr;
  BPopUpMenu* fFolders = nullptr;
  int32 fMarkedFolder = -1;
  GroupList* fGroups;
  std::string fDescription;
  LabelView* fGroupText = nullptr;
  BStringView* fSizeLine = nullptr;
  BStringView* fFreeLine = nullptr;
  HelpButton* fGroupHelp = nullptr;
  IGroupsListView* fList = nullptr;
  BVolumeRoster fRoster;
  BFilePanel* fPanel = nullptr;
};
