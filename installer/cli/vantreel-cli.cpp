// vantreel-cli: runs an install headless. It opens a self-extracting
// installer (or, with --plain, a package file), makes the given folder a
// volume of its own, and installs the chosen groups into it through the
// install looper; the status, the replace dialog and the questions are
// answered from the command line.
//
// usage: vantreel-cli [options] INSTALLER VOLUME-FOLDER
//   --plain           INSTALLER is a plain package file
//   --groups MASK     the selected groups (default 1)
//   --path PATH       the install folder, relative to the volume root
//   --cancel-at N     the status answers "canceled" during the Nth item
//   --hold-at N       in the Nth item's first progress report, prints
//                     "holding" and waits for a line (or the end) on stdin
//   --answer A        questions: "continue" or "cancel" (default cancel)
//   --replace N       the replace dialog's answer: 0 skip, 1 rename, 2 replace
//   --log             write the install log
//   --clock SECONDS   the log's clock (default: the system's)
// Exit status: 0 completed, 1 cancelled, 2 failed or refused, 64 usage.
#include "Alerts.h"
#include "CliOptions.h"
#include "DestManager.h"
#include "InstallLooper.h"
#include "InstallMessages.h"

#include <Entry.h>
#include <Errors.h>
#include <Message.h>
#include <OS.h>
#include <SafeSave.h>
#include <Volume.h>

#include <stdio.h>
#include <string.h>

namespace {

CliOptions sOptions;

int32 CommandLineAlerts(AlertKind kind, const char* text) {
  fprintf(stderr, "%s: %s\n", kind == kAlertQuestion ? "question" : "alert", text);
  return kind == kAlertQuestion && !sOptions.answerContinue ? 1 : 0;
}

time_t FixedClock() { return (time_t)sOptions.clock; }

// The status: prints each item, answers "canceled" from the Nth item on.
class ScriptedStatus : public ProgressSink {
 public:
  bool Answer(BMessage* message) override {
    const char* name = nullptr;
    if (message->what == kInstallFile && message->FindString("filename", &name) == B_OK) {
      fItems++;
      printf("item %d: %s\n", (int)fItems, name);
    }
    if (message->what != kInstallBytes) return false;
    if (sOptions.holdAt > 0 && fItems == sOptions.holdAt && !fHeld) {
      fHeld = true;
      printf("holding\n");
      fflush(stdout);
      char line[16];
      if (fgets(line, sizeof(line), stdin) == nullptr) {
        // The end of the input lets the install go on as well.
      }
    }
    BMessage reply('rply');
    reply.AddBool("canceled", sOptions.cancelAt > 0 && fItems >= sOptions.cancelAt);
    bool canceled = false;
    reply.FindBool("canceled", &canceled);
    return canceled;
  }

 private:
  int32 fItems = 0;
  bool fHeld = false;
};

class ScriptedAsker : public InstallAsker, public ReplaceAsker {
 public:
  bool ConfirmPatches(RList<ArchivePatchItem*>*, bool* removeUnpatched) override {
    *removeUnpatched = false;
    return true;
  }
  // Asked only after an install that completed.
  bool AskClose() override {
    fprintf(stderr, "finished\n");
    return true;
  }
  int32 AskReplace(const char* text, int32, int32, bool*) override {
    fprintf(stderr, "replace: %s\n", text);
    return sOptions.replace;
  }
};

// Receives the install's "Done".
class DoneWaiter : public BLooper {
 public:
  DoneWaiter() : BLooper("done waiter"), fDone(create_sem(0, "install done")) {}
  ~DoneWaiter() override { delete_sem(fDone); }
  void MessageReceived(BMessage* message) override {
    if (message->what == kInstallDone) {
      fResult = B_ERROR;
      message->FindInt32("result", &fResult);
      release_sem(fDone);
    } else
      BLooper::MessageReceived(message);
  }
  void Wait() { acquire_sem(fDone); }
  int32 Result() const { return fResult; }

 private:
  sem_id fDone;
  int32 fResult = 0;
};

// The selected items' count and size, and the groups of what goes into
// the install folder, from one walk of the catalogue.
int32 CountFolder(ArcCatalog* catalog, DestManager* dest, uint32 groups, bool topLevel,
                  int32* count, int64* bytes, uint32* installFolderGroups) {
  ArchiveItem* folder = nullptr;
  int32 status = catalog->GetFolderData(&folder);
  if (status < 0 && status != kCatalogFormatError) return status;
  if (status == 0 && !topLevel && folder->destination == -1) *installFolderGroups |= folder->groups;
  for (;;) {
    int32 kind = catalog->GetFolderItemType();
    if (kind <= 0) return kind;
    if (kind == kFolderItem) {
      status = CountFolder(catalog, dest, groups, false, count, bytes, installFolderGroups);
      if (status < 0) return status;
      continue;
    }
    ArchiveItem* item = nullptr;
    status = catalog->GetItemData(&item, kind);
    if (status < 0 && status != kCatalogFormatError) return status;
    if (status != 0) continue;
    if (item->destination == -1) *installFolderGroups |= item->groups;
    if ((item->groups & groups) != 0 && DestManager::InstallPlatform(item->platforms)) {
      (*count)++;
      *bytes += dest->AllocSize(item->size);
    }
  }
}

int Usage() {
  fprintf(
      stderr,
      "usage: vantreel-cli [--plain] [--groups MASK] [--path PATH] [--cancel-at N] [--hold-at N]\n"
      "       [--answer continue|cancel] [--replace 0|1|2] [--log] [--clock SECONDS]\n"
      "       INSTALLER VOLUME-FOLDER\n");
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  if (!ParseCliArguments(argc, argv, &sOptions)) return Usage();
  // A write past the file-size limit fails the install, which is put back.
  safe_save_ignore_size_signal();
  SetAlertSink(CommandLineAlerts);
  platform::FakeVolume volume;
  volume.folder = sOptions.volume;
  volume.name = "Sandbox";
  volume.capacity = volume.freeBytes = (off_t)1 << 40;
  int32 device = platform::add_fake_volume(volume);
  entry_ref ref;
  if (device < 0 || get_ref_for_path(sOptions.installer, &ref) != B_OK) {
    fprintf(stderr, "vantreel-cli: cannot use %s or %s\n", sOptions.installer, sOptions.volume);
    return 2;
  }
  InstallPack package(ref, !sOptions.plain);
  if (package.Entry() == nullptr) return 2;
  PackAttrib attributes;
  if (package.NewReadAttributes(&attributes) < 0) {
    fprintf(stderr, "vantreel-cli: the package attributes cannot be read\n");
    return 2;
  }
  DestManager dest(&attributes);
  int32 count = 0;
  int64 bytes = 0;
  ArcCatalog catalog;
  if (package.SetFile() || !catalog.Set(&package) || catalog.Rewind() != 0) {
    fprintf(stderr, "vantreel-cli: the package catalogue cannot be read\n");
    return 2;
  }
  // The count is for progress only: a damaged catalogue is left to the
  // engine, which fails there and puts the destination back.
  if (CountFolder(&catalog, &dest, sOptions.groups, true, &count, &bytes,
                  &attributes.installFolderGroups) < 0)
    fprintf(stderr, "vantreel-cli: the package catalogue is damaged\n");
  package.ClearFile();
  catalog.Unset();

  ScriptedStatus status;
  ScriptedAsker asker;
  dest.SetReplaceAsker(&asker);
  dest.writeLog = sOptions.log;
  if (!dest.SetupInstall(nullptr, sOptions.path, device, nullptr, false)) return 2;

  DoneWaiter* waiter = new DoneWaiter;
  waiter->Run();
  InstallLooper* looper = new InstallLooper(&package);
  looper->SetWindow(BMessenger(nullptr, waiter));
  looper->SetProgressSink(&status);
  looper->SetAsker(&asker);
  if (sOptions.clock >= 0) looper->SetClock(FixedClock);
  looper->Run();
  BMessage install(kInstallExtract);
  install.AddInt32("groups", (int32)sOptions.groups);
  install.AddInt64("bytes", bytes);
  install.AddInt32("item count", count);
  install.AddPointer("destinations", &dest);
  looper->PostMessage(&install);
  waiter->Wait();
  int32 result = waiter->Result();
  if (looper->Lock()) looper->Quit();
  if (waiter->Lock()) waiter->Quit();
  if (result == (int32)B_CANCELED) return 1;
  return result < 0 ? 2 : 0;
}
