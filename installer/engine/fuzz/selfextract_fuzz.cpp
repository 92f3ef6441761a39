// A self-extracting installer of any content: the ".rsrc" section of the
// executable before its package is found, its 'INsz' offset judged against
// the file, and the package behind it opened and its catalogue walked as
// the install window does. Nothing may read outside the file or the
// section.
#include "ArcCatalog.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    SetAlertSink(SilentSink);
    return ScratchFolder() + "/installer";
  }();
  WriteScratch(path, data, size);
  entry_ref ref;
  if (get_ref_for_path(path.c_str(), &ref) != B_OK) abort();
  InstallPack pack(ref, true);
  if (pack.Entry() == nullptr) return 0;
  if (pack.PackageStart() < 0 || pack.PackageStart() > (int64)size) abort();
  PackAttrib attributes;
  ArcCatalog catalog;
  if (pack.SetFile() || pack.NewReadAttributes(&attributes) != 0 || !catalog.Set(&pack)) return 0;
  FileEntry table[16];
  FileEntry* cursor = table;
  uint32 mask = 0;
  if (catalog.Rewind() == 0) BuildGroupList(&catalog, &cursor, table + 16, true, mask);
  return 0;
}
