// The install engine's looper: the patch pass, the extraction walk over
// the catalogue, the log's header and footer, and the rollback.
#include "InstallLooper.h"

#include "Alerts.h"
#include "DestManager.h"
#include "InstallMessages.h"
#include "SPackData.h"

#include <Entry.h>
#include <Errors.h>
#include <Message.h>

#include <stdio.h>
#include <string.h>

InstallAsker::~InstallAsker() {}

// A failed install is logged as failed, not as completed: the log is what
// the user reads afterwards, and it must not report a failure as success.
const char* InstallOutcomeText(int32 result) {
  if (result == (int32)B_CANCELED) return "Canceled: ";
  return result < 0 ? "Failed: " : "Completed: ";
}

static time_t SystemClock() { return time(nullptr); }

InstallLooper::InstallLooper(InstallPack* package)
    : BLooper("install looper", 10, 100),
      fPackage(package),
      fCatalog(nullptr),
      fInstallFolderGroups(0),
      fBytes(0),
      fItemCount(0),
      fPatchIndex(0),
      fProgress(nullptr),
      fAsker(nullptr),
      fClock(SystemClock) {}

InstallLooper::~InstallLooper() {
  _FreePatches();
  delete fCatalog;
}

void InstallLooper::MessageReceived(BMessage* message) {
  if (message->what == kInstallExtract) {
    DoExtractItems(message);
    return;
  }
  BLooper::MessageReceived(message);
}

void InstallLooper::_Report(BMessage* message) {
  if (fProgress != nullptr) fProgress->Answer(message);
}

void InstallLooper::_FreePatches() {
  for (int32 i = 0; i < fPatches.CountItems(); i++) delete fPatches.ItemAt(i);
  fPatches.MakeEmpty();
  fPatchIndex = 0;
}

bool InstallLooper::_TakesPart(const ArchiveItem* item, uint32 groups) const {
  return (item->groups & groups) != 0 && DestManager::InstallPlatform(item->platforms);
}

// A malformed catalogue item: Continue skips it, Cancel ends the install.
int32 InstallLooper::_FormatError(const ArchiveItem* item) {
  // Named as read, its control characters escaped; a record without a name
  // says so.
  const std::string name = item != nullptr && item->name != nullptr && item->name[0] != '\0'
                               ? EscapeControls(item->name)
                               : std::string("(no name)");
  char text[512];
  FormatAlertText(text, sizeof(text), "The package item \"%s\" is damaged.", name.c_str());
  return askContinue(text) ? 0 : (int32)B_CANCELED;
}

void InstallLooper::_LogTime(DestManager* dest, const char* label) {
  time_t now = fClock();
  char when[64];
  if (ctime_r(&now, when) == nullptr) snprintf(when, sizeof(when), "?\n");
  dest->Log(label);
  dest->Log(when);
}

void InstallLooper::InitInstall(BMessage* message, DestManager** dest) {
  delete fCatalog;
  fCatalog = new ArcCatalog;
  int32 groups = 0;
  message->FindInt32("groups", &groups);
  fBytes = 0;
  message->FindInt64("bytes", &fBytes);
  fItemCount = 0;
  message->FindInt32("item count", &fItemCount);
  void* pointer = nullptr;
  message->FindPointer("destinations", &pointer);
  *dest = static_cast<DestManager*>(pointer);
  PackAttrib* attributes = *dest != nullptr ? (*dest)->Attributes() : nullptr;
  fInstallFolderGroups =
      attributes != nullptr && attributes->createTopFolder ? attributes->installFolderGroups : 0;
  _FreePatches();
}

int32 InstallLooper::DoExtractItems(BMessage* message) {
  DestManager* dest = nullptr;
  InitInstall(message, &dest);
  int32 value = 0;
  message->FindInt32("groups", &value);
  uint32 groups = (uint32)value;
  BMessage done(kInstallDone);
  if (dest == nullptr || fPackage == nullptr) {
    done.AddInt32("result", B_BAD_VALUE);
    fWindow.SendMessage(&done);
    return B_BAD_VALUE;
  }
  dest->SetProgressSink(fProgress);
  fPackage->SetProgressSink(fProgress);
  dest->archiveFlags = fPackage->ArchiveFlags();

  // The patch pass: which existing files the patches apply to.
  int32 result = 0;
  if (!fPackage->SetFile() && fCatalog->Set(fPackage) && fCatalog->Rewind() == 0)
    result = FindPatches(nullptr, dest, groups, true);
  fPackage->ClearFile();
  bool stop = dest->cancelled || result < 0;
  if (!stop && fPatches.CountItems() > 0) {
    int32 found = 0;
    for (int32 i = 0; i < fPatches.CountItems(); i++) {
      ArchivePatchItem* patch = fPatches.ItemAt(i);
      if (patch->fileToPatch.name != nullptr) {
        found++;
      } else {
        fItemCount--;
        fBytes -= dest->AllocSize(patch->size);
      }
    }
    if (found == 0) {
      doError("Cannot install because files to be patched were not found.");
      stop = true;
    } else if (fAsker != nullptr) {
      stop = !fAsker->ConfirmPatches(&fPatches, &dest->removeUnpatched);
    }
  }
  if (stop) {
    dest->FinishInstall(false);
    _FreePatches();
    result = result < 0 ? result : (int32)B_CANCELED;
    done.AddInt32("result", result);
    fWindow.SendMessage(&done);
    return result;
  }

  // Extraction.
  BMessage start(kInstallExtract);
  start.AddInt32("item count", fItemCount);
  start.AddInt64("bytes", fBytes);
  _Report(&start);
  if (dest->writeLog) {
    PackAttrib* attributes = dest->Attributes();
    dest->Log("Installation: ");
    dest->Log(attributes != nullptr && attributes->name != nullptr ? attributes->name : "");
    dest->Log("\n");
    _LogTime(dest, "Started: ");
    dest->Log("\n\n");
  }
  fPatchIndex = 0;
  if (fPackage->SetFile() || !fCatalog->Set(fPackage) || fCatalog->Rewind() != 0)
    result = B_ERROR;
  else
    result = InstallEntries(nullptr, dest, groups, true, false);
  fPackage->ClearFile();
  if (dest->writeLog) {
    dest->Log("\n\n");
    _LogTime(dest, InstallOutcomeText(result));
    // The log ends with an empty line after the time's own line end.
    dest->Log("\n");
  }
  // A cancelled or failed install puts the destination back as it was:
  // discarding the moved-aside originals after a failure would lose them
  // for a replacement that did not arrive.
  dest->FinishInstall(result < 0);
  bool close = false;
  if (result >= 0) {
    BMessage finished(kInstallDone);
    _Report(&finished);
    close = fAsker != nullptr && fAsker->AskClose();
  }
  _FreePatches();
  BMessage statusDone(kInstallDone);
  _Report(&statusDone);
  done.AddBool("close", close);
  done.AddInt32("result", result);
  fWindow.SendMessage(&done);
  return result;
}

int32 InstallLooper::FindPatches(BDirectory* parent, DestManager* dest, uint32 groups,
                                 bool topLevel) {
  ArchiveItem* item = nullptr;
  int32 status = fCatalog->GetFolderData(&item);
  if (status < 0 && status != kCatalogFormatError) return status;
  bool usable = status == 0;
  BDirectory* resolved = nullptr;
  if (usable && _TakesPart(item, groups) && (!topLevel || (groups & fInstallFolderGroups) != 0))
    resolved = dest->DirectoryFor(item->destination, parent, item->custom, false, nullptr);
  // The folder this folder's patches are looked for in (owned here).
  BDirectory* folder = nullptr;
  if (usable && !dest->cancelled && resolved != nullptr) {
    PackAttrib* attributes = dest->Attributes();
    if (topLevel && attributes != nullptr && attributes->createTopFolder) {
      BEntry self;
      if (resolved->GetEntry(&self) == B_OK) folder = new BDirectory(&self);
    } else {
      BEntry existing(resolved, item->name, false);
      if (existing.IsDirectory() && !existing.IsSymLink()) folder = new BDirectory(&existing);
    }
  }
  int32 result = 0;
  for (;;) {
    int32 kind = fCatalog->GetFolderItemType();
    if (kind <= 0) {
      result = kind;
      break;
    }
    if (kind == kFolderItem) {
      result = FindPatches(folder, dest, groups, false);
      if (result < 0) break;
      continue;
    }
    ArchiveItem* child = nullptr;
    status = fCatalog->GetItemData(&child, kind);
    if (status < 0 && status != kCatalogFormatError) {
      result = status;
      break;
    }
    if (status != 0 || kind != kPatchItem || !_TakesPart(child, groups))
      continue;  // format errors are asked about in the extraction walk
    ArchivePatchItem* patch = static_cast<ArchivePatchItem*>(child);
    patch->fileToPatch = entry_ref();
    patch->fileToPatchNode = NodeIdentity();
    dest->DirectoryFor(patch->destination, folder, patch->custom, false, patch);
    fPatches.AddItem(new ArchivePatchItem(*patch));
    if (dest->cancelled) break;
  }
  delete folder;
  return result;
}

int32 InstallLooper::InstallEntries(BDirectory* parent, DestManager* dest, uint32 groups,
                                    bool topLevel, bool skip) {
  ArchiveItem* item = nullptr;
  int32 status = fCatalog->GetFolderData(&item);
  if (status == kCatalogFormatError) {
    if (_FormatError(item) < 0) return B_CANCELED;
    dest->NoteIncomplete();
    skip = true;
  } else if (status < 0) {
    return status;
  }
  BDirectory* output = nullptr;
  // A folder that replaced an existing entry gives it back when what it
  // holds did not all arrive (an item passed over after a failure): the
  // old contents are kept whenever their replacement is not whole.
  const size_t mark = dest->JournalMark();
  const uint32 incomplete = dest->IncompleteItems();
  bool replaced = false;
  if (!skip && _TakesPart(item, groups) && (!topLevel || (groups & fInstallFolderGroups) != 0)) {
    ArchiveFolderItem* folder = static_cast<ArchiveFolderItem*>(item);
    folder->topLevel = topLevel;
    status = folder->ExtractItem(fPackage, parent, dest, groups, false, &output);
    if (status < 0) {
      delete output;
      return status;
    }
    if (output == nullptr) skip = true;
    replaced = output != nullptr && dest->ReplacedSince(mark);
  }
  int32 result = 0;
  for (;;) {
    int32 kind = fCatalog->GetFolderItemType();
    if (kind < 0) {
      result = kind;
      break;
    }
    if (kind == kCatalogEnd) break;
    if (kind == kFolderItem) {
      result = InstallEntries(output, dest, groups, false, skip);
      if (result < 0) break;
      continue;
    }
    ArchiveItem* child = nullptr;
    status = fCatalog->GetItemData(&child, kind);
    if (status == kCatalogFormatError) {
      result = _FormatError(child);
      if (result < 0) break;
      dest->NoteIncomplete();
      continue;
    }
    if (status < 0) {
      result = status;
      break;
    }
    if (!_TakesPart(child, groups)) continue;
    if (kind == kPatchItem) {
      // The prepared copy, in catalogue order, carries the file found.
      child = fPatches.ItemAt(fPatchIndex++);
      if (child == nullptr) continue;
      static_cast<ArchivePatchItem*>(child)->SetProgressTarget(fPackage->Reader());
    }
    BDirectory* unused = nullptr;
    result = child->ExtractItem(fPackage, output, dest, groups, skip, &unused);
    delete unused;
    if (result < 0) break;
  }
  delete output;
  if (result >= 0 && replaced && dest->IncompleteItems() != incomplete) dest->UndoSince(mark);
  return result;
}
