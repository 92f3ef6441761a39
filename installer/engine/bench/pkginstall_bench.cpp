// A whole small install: 400 files of 0-16 KiB in 20 folders (zlib level 6,
// made by the package tools) from a plain package into a fresh sandbox
// volume, through the install looper with a sink answering every "Uprg".
#include "DestManager.h"
#include "InstallLooper.h"
#include "InstallMessages.h"

#include "../tests/enginetest.h"

#include <Entry.h>
#include <Message.h>
#include <OS.h>
#include <Volume.h>

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <string>

namespace {

// Times a package being opened, its attributes read, its destinations set up and its files
// extracted, one install per iteration. BM_InstallSmallTree posts one message to an InstallLooper,
// which works in its own thread and reports to a DoneWaiter; the benchmark thread sleeps on that
// waiter's semaphore until the result is in. The package, destinations, sink and asker live on the
// benchmark's stack and are shared by pointer, so the looper must be gone before they are.
const int kFolders = 20;
const int kFilesPerFolder = 20;

class Sink : public ProgressSink {
 public:
  bool Answer(BMessage*) override { return false; }
};

class Asker : public InstallAsker, public ReplaceAsker {
 public:
  bool ConfirmPatches(RList<ArchivePatchItem*>*, bool* removeUnpatched) override {
    *removeUnpatched = false;
    return true;
  }
  bool AskClose() override { return true; }
  int32 AskReplace(const char*, int32, int32, bool*) override { return 2; }
};

// Receives the install's "Done".
class DoneWaiter : public BLooper {
 public:
  DoneWaiter() : BLooper("done waiter"), fDone(create_sem(0, "install done")) {}
  ~DoneWaiter() override { delete_sem(fDone); }
  void MessageReceived(BMessage* message) override {
    if (message->what != kInstallDone) {
      BLooper::MessageReceived(message);
      return;
    }
    fResult = B_ERROR;
    message->FindInt32("result", &fResult);
    // The result is stored before the release, so Wait() reads it only once it is there; a "Done"
    // that comes before Wait() is kept by the semaphore's count.
    release_sem(fDone);
  }
  int32 Wait() {
    acquire_sem(fDone);
    return fResult;
  }

 private:
  sem_id fDone;
  int32 fResult = 0;
};

// The package, made once: files of pseudo-random and repeated bytes.
std::string MakePackage(testsupport::TempDir* dir) {
  std::string tree = dir->file("Bench");
  // The seed fixes the sizes only; os.urandom gives other bytes each time. A size of 1001 makes
  // 500 random bytes and 501 of 'a', so about half of a file packs well. enginetest::python has
  // already imported json.
  std::string code =
      "import os, random\n"
      "random.seed(7)\n"
      "items = {}\n"
      "for d in range(" +
      std::to_string(kFolders) +
      "):\n"
      "    os.makedirs('" +
      tree +
      "/d%d' % d)\n"
      "    items['d%d' % d] = {'dest': -1}\n"
      "    for f in range(" +
      std::to_string(kFilesPerFolder) +
      "):\n"
      "        n = random.randint(0, 16384)\n"
      "        data = os.urandom(n // 2) + b'a' * (n - n // 2)\n"
      "        open('" +
      tree +
      "/d%d/f%d.bin' % (d, f), 'wb').write(data)\n"
      "manifest = {'name': 'Bench', 'create_top_folder': True, 'groups': [{'name': 'Base'}],\n"
      "            'top': {'dest': -1, 'groups': 1}, 'items': items}\n"
      "open('" +
      dir->file("m.json") + "', 'w').write(json.dumps(manifest))\n";
  std::string package = dir->file("bench.pkg");
  if (!enginetest::python(code) ||
      testsupport::run("python3 " + enginetest::tool("mkpkg.py") + " " + tree + " " +
                       dir->file("m.json") + " " + package) != 0)
    abort();
  return package;
}

void BM_InstallSmallTree(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count.
  static testsupport::TempDir dir;
  static std::string package = MakePackage(&dir);
  enginetest::AlertRecorder alerts;
  Sink sink;
  Asker asker;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string folder = dir.file("vol" + std::to_string(round++));
    testsupport::run("mkdir -p " + folder);
    platform::FakeVolume volume;
    volume.folder = folder;
    volume.name = "Sandbox";
    volume.capacity = volume.freeBytes = (off_t)1 << 40;
    int32 device = platform::add_fake_volume(volume);
    state.ResumeTiming();

    entry_ref ref;
    if (device < 0 || get_ref_for_path(package.c_str(), &ref) != B_OK) {
      state.SkipWithError("no sandbox volume");
      break;
    }
    InstallPack pack(ref, false);
    PackAttrib attributes;
    if (pack.Entry() == nullptr || pack.NewReadAttributes(&attributes) < 0) {
      state.SkipWithError("the package cannot be read");
      break;
    }
    DestManager dest(&attributes);
    dest.SetReplaceAsker(&asker);
    if (!dest.SetupInstall(nullptr, "", device, nullptr, false)) {
      state.SkipWithError("the install cannot be set up");
      break;
    }
    // On the heap because Quit() deletes a looper.
    DoneWaiter* waiter = new DoneWaiter;
    waiter->Run();
    InstallLooper* looper = new InstallLooper(&pack);
    looper->SetWindow(BMessenger(nullptr, waiter));
    looper->SetProgressSink(&sink);
    looper->SetAsker(&asker);
    looper->Run();
    BMessage install(kInstallExtract);
    install.AddInt32("groups", 1);
    // An estimate: 400 files at the mean size of 8192 make 3276800 bytes. The item count below is
    // 20 * 21 = 420, each folder counting beside its 20 files.
    install.AddInt64("bytes", (int64)kFolders * kFilesPerFolder * 8192);
    install.AddInt32("item count", kFolders * (kFilesPerFolder + 1));
    install.AddPointer("destinations", &dest);
    looper->PostMessage(&install);
    int32 result = waiter->Wait();
    // Quit() needs the lock and returns after the looper's thread has ended, so it no longer uses
    // `pack` or `dest` when they are destroyed. The waiter goes last, as the looper's messenger
    // points at it.
    if (looper->Lock()) looper->Quit();
    if (waiter->Lock()) waiter->Quit();
    if (result != 0) state.SkipWithError("the install failed");
  }
  state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}
// The extraction runs in the looper's thread while this one sleeps, so this thread's CPU time
// would leave it out; wall time covers it.
BENCHMARK(BM_InstallSmallTree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
