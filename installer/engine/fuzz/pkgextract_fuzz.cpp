// Fuzzes item extraction: the input is a package whose catalogue items are
// installed one after another into a scratch volume and then rolled back;
// afterwards the volume must hold nothing but its temporary folder. The
// volume is made once and emptied in this process between runs.
#include "DestManager.h"
#include "fuzzsupport.h"

#include <Volume.h>

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

class ReplaceAlways : public ReplaceAsker {
 public:
  int32 AskReplace(const char*, int32, int32, bool*) override { return 2; }
};

// The names in a folder other than "var".
int CountOthers(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return 0;
  int others = 0;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0 &&
        strcmp(entry->d_name, "var") != 0)
      others++;
  }
  closedir(dir);
  return others;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string package = ScratchFolder() + "/extract.pkg";
  static const std::string root = ScratchFolder() + "/volume";
  static const int32 device = [] {
    SetAlertSink(SilentSink);
    mkdir(root.c_str(), 0755);
    platform::FakeVolume fake;
    fake.folder = root;
    return platform::add_fake_volume(fake);
  }();
  WriteScratch(package, data, size);
  RemoveTree(root);
  if (mkdir(root.c_str(), 0755) != 0) abort();
  {
    entry_ref ref;
    BEntry(package.c_str()).GetRef(&ref);
    InstallPack pack(ref, false);
    PackAttrib attributes;
    ArcCatalog catalog;
    if (pack.Entry() != nullptr && !pack.SetFile() && pack.NewReadAttributes(&attributes) == 0 &&
        catalog.Set(&pack) && catalog.Rewind() == 0) {
      DestManager dest(&attributes);
      ReplaceAlways asker;
      dest.SetReplaceAsker(&asker);
      // Script contents are never run: an empty script fails to start.
      dest.archiveFlags = pack.ArchiveFlags() | 1;
      if (dest.SetupInstall(nullptr, "", device, nullptr, false)) {
        BDirectory top(root.c_str());
        ArchiveItem* item = nullptr;
        int32 status = catalog.GetFolderData(&item);
        // Every item goes into the volume's root, whatever folder holds it.
        for (int depth = 1, items = 0; status >= 0 && depth > 0 && items < 256; items++) {
          int32 kind = catalog.GetFolderItemType();
          if (kind < 0) break;
          if (kind == kCatalogEnd) {
            depth--;
            continue;
          }
          int32 read =
              kind == kFolderItem ? catalog.GetFolderData(&item) : catalog.GetItemData(&item, kind);
          if (kind == kFolderItem) depth++;
          if (read == kCatalogFormatError) continue;
          if (read != 0) break;
          if (kind == kPatchItem)
            dest.DirectoryFor(item->destination, &top, item->custom, false,
                              (ArchivePatchItem*)item);
          BDirectory* output = nullptr;
          status = item->ExtractItem(&pack, &top, &dest, 0xffffffff, false, &output);
          delete output;
        }
        dest.FinishInstall(true);
        if (CountOthers(root) != 0) abort();
      }
    }
  }
  return 0;
}
