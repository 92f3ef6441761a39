// Fuzzes the FTP client's reply reader: the input is what a server sends on
// the control connection, read reply after reply until it ends.
#include "clsFTP.h"
#include "fed_control.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FedControl control(data, size);
  if (control.Near() < 0) return 0;
  {
    clsFTP client(1000, nullptr, nullptr);
    client.Adopt(control.Near());
    // Every read takes at least one byte or ends the connection.
    for (size_t reads = 0; reads <= size && client.IsConnected(); reads++) {
      if (client.FTPReadString() == 0 && !client.IsConnected()) break;
      if (client.GetReply()[0] == '\0') break;
    }
  }
  return 0;
}
