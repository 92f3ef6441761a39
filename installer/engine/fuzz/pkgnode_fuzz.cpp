// Fuzzes ExtractNode: the input is a packed node restored into a scratch
// file (contents and attributes).
#include "SPackData.h"
#include "fuzzsupport.h"

#include <File.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetAlertSink(SilentSink);
  std::vector<char> bytes(data, data + size);
  MMallocIO in(bytes.data(), (uint32)bytes.size());
  std::string path = ScratchPath("node");
  {
    BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
    SPackData pack(nullptr);
    pack.ExtractNode(&in, &file);
  }
  unlink(path.c_str());
  return 0;
}
