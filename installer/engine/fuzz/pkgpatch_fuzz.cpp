// Fuzzes ApplyPatch: the first input byte sizes the unpatched file (a
// fixed pattern), the rest is the difference file.
#include "ArcCatalog.h"
#include "fuzzsupport.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  SetAlertSink(SilentSink);
  std::vector<uint8_t> old((size_t)data[0] * 257);
  for (size_t i = 0; i < old.size(); i++) old[i] = (uint8_t)(i * 13);
  std::string oldPath = ScratchPath("old");
  std::string newPath = ScratchPath("new");
  std::string patchPath = ScratchPath("patch");
  WriteScratch(oldPath, old.data(), old.size());
  WriteScratch(patchPath, data + 1, size - 1);
  ArchivePatchItem item;
  item.ApplyPatch(oldPath.c_str(), newPath.c_str(), patchPath.c_str(), 1000);
  unlink(oldPath.c_str());
  unlink(newPath.c_str());
  unlink(patchPath.c_str());
  return 0;
}
