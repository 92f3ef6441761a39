// Fuzzes the catalogue walk: the input is a package's catalogue, wrapped in
// a valid magic and header, walked as the install window and engine do.
#include "ArcCatalog.h"
#include "fuzzsupport.h"

#include <vector>

// Builds a package around the input in memory, saves it to a scratch file and reads it back twice,
// by Walk and then by BuildGroupList. Walk counts open folders: a folder item adds one,
// kCatalogEnd takes one away, and zero ends it. An item refused with kCatalogFormatError is passed
// over; other negative results stop the walk.
static void Walk(ArcCatalog* catalog) {
  if (catalog->Rewind() != 0) return;
  ArchiveItem* item;
  if (catalog->GetFolderData(&item) < 0) return;
  int depth = 1;
  while (depth > 0) {
    int32 kind = catalog->GetFolderItemType();
    if (kind < 0) return;
    if (kind == kCatalogEnd) {
      depth--;
      continue;
    }
    int32 status =
        kind == kFolderItem ? catalog->GetFolderData(&item) : catalog->GetItemData(&item, kind);
    if (status < 0 && status != kCatalogFormatError) return;
    if (kind == kFolderItem) depth++;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetAlertSink(SilentSink);
  PackData writer;
  MMallocIO package;
  static const char magic[8] = {'Z', 'i', 'D', 0x1A, (char)0xFF, 0x0A, 0x0D, 0x00};
  package.Write(magic, sizeof(magic));
  writer.WriteRecordHeader(&package, 'PhIn', kContainerRecord, 0);
  writer.WriteInt32(&package, 2, 'FVer');
  // Magic 8, record header 7, one int32 field 11, three int64 fields of 15 and end mark 7 make 78,
  // where the catalogue starts. An input of 100 bytes gives 178 for 'FSiz' and 'AOff'. A field
  // added to the header must be added here too.
  const int64 headerSize = 8 + 7 + 11 + 15 * 3 + 7;
  writer.WriteInt64(&package, headerSize + (int64)size, 'FSiz');
  writer.WriteInt64(&package, headerSize, 'COff');
  writer.WriteInt64(&package, headerSize + (int64)size, 'AOff');
  writer.WriteEndHeader(&package);
  package.Write(data, size);
  std::string path = ScratchPath("catalog");
  WriteScratch(path, package.Buffer(), package.Size());

  entry_ref ref;
  BEntry(path.c_str()).GetRef(&ref);
  InstallPack pack(ref, false);
  if (pack.Entry() != nullptr && !pack.SetFile()) {
    ArcCatalog catalog;
    if (catalog.Set(&pack)) {
      Walk(&catalog);
      // Walk may stop anywhere, so the group list needs a fresh start.
      catalog.Rewind();
      FileEntry table[16];
      FileEntry* cursor = table;
      uint32 mask = 0;
      BuildGroupList(&catalog, &cursor, table + 16, true, mask);
    }
  }
  unlink(path.c_str());
  return 0;
}
