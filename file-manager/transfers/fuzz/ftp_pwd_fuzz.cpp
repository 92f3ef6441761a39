// Fuzzes the path the FTP client takes from a server's 257 reply (to PWD
// and MKD): the input is all the server sends; the path must be text of the
// reply, never longer than it.
#include "clsFTP.h"
#include "fed_control.h"

#include <stdlib.h>
#include <string.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FedControl control(data, size);
  if (control.Near() < 0) return 0;
  {
    clsFTP client(1000, nullptr, nullptr);
    client.Adopt(control.Near());
    std::string dir;
    if (client.PrintDir(&dir) == FTP_OK) {
      if (dir.size() > size || dir.find('\0') != std::string::npos) abort();
      if (!dir.empty() && memmem(data, size, dir.data(), dir.size()) == nullptr) abort();
    }
    client.MakeDir("folder");
  }
  return 0;
}
