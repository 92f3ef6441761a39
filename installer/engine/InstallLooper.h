// The install engine: InstallLooper runs one install per "Extr" message on
// its own thread — the patch pass that finds the files the package's
// patches apply to, the log's header, the walk over the catalogue that
// extracts every selected item, the log's footer and the rollback — and
// reports to a progress sink (the status window) and to the install
// window's messenger ("Done").
//
// A cancelled install and one that fails both put the destination back
// (DestManager::FinishInstall(true)): the log ends "Canceled: " or
// "Failed: ". Only a completed install keeps what it installed.
//
// "Extr" fields: "groups" (int32 mask), "bytes" (int64, so that an install
// of 2 GiB or more is counted whole), "item count"
// (int32), "destinations" (pointer to the DestManager, not owned, set up
// by the caller with SetupInstall). The looper does not own the package.
// "Done" to the window carries "close" (bool) and the install's "result".
#pragma once

#include "ArcCatalog.h"
#include "RList.h"

#include <Looper.h>
#include <Messenger.h>

#include <time.h>

class DestManager;
class ProgressSink;

// The questions of an install that windows answer: the patching status
// window and the closing question. Tests and the headless tool script them.
class InstallAsker {
 public:
  virtual ~InstallAsker();
  // The patches with their files found (fileToPatch set) or not: true to
  // go on; *removeUnpatched is the "delete unpatched files" choice.
  virtual bool ConfirmPatches(RList<ArchivePatchItem*>* patches, bool* removeUnpatched) = 0;
  // "Installation is finished. ..." with "Continue" and "Close": true for
  // "Close".
  virtual bool AskClose() = 0;
};

// The install's outcome as the log's footer names it.
const char* InstallOutcomeText(int32 result);

class InstallLooper : public BLooper {
 public:
  // `package` (not owned) must outlive the looper.
  explicit InstallLooper(InstallPack* package);
  ~InstallLooper() override;

  // Seams (not owned; set before Run). Without an asker patches are
  // confirmed and the installer stays open.
  void SetWindow(const BMessenger& window) { fWindow = window; }
  void SetProgressSink(ProgressSink* progress) { fProgress = progress; }
  void SetAsker(InstallAsker* asker) { fAsker = asker; }
  // The clock of the log's "Started: " and footer lines.
  void SetClock(time_t (*clock)()) { fClock = clock; }

  void MessageReceived(BMessage* message) override;

  // One install (the "Extr" message): 0, B_CANCELED or a failure.
  int32 DoExtractItems(BMessage* message);
  int32 InstallEntries(BDirectory* parent, DestManager* dest, uint32 groups, bool topLevel,
                       bool skip);
  int32 FindPatches(BDirectory* parent, DestManager* dest, uint32 groups, bool topLevel);

 private:
  void InitInstall(BMessage* message, DestManager** dest);
  void _Report(BMessage* message);
  void _LogTime(DestManager* dest, const char* label);
  void _FreePatches();
  bool _TakesPart(const ArchiveItem* item, uint32 groups) const;
  int32 _FormatError(const ArchiveItem* item);

  InstallPack* fPackage;
  ArcCatalog* fCatalog;
  uint32 fInstallFolderGroups;
  int64 fBytes;
  int32 fItemCount;
  int32 fPatchIndex;
  RList<ArchivePatchItem*> fPatches;
  BMessenger fWindow;
  ProgressSink* fProgress;
  InstallAsker* fAsker;
  time_t (*fClock)();
};
