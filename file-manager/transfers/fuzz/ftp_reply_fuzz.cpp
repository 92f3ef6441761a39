// Fuzzes the FTP client's reply reader: the input is what a server sends on
// the control connection, read reply after reply until it ends.
#include "clsFTP.h"

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  std::thread writer([&] {
    for (size_t done = 0; done < size;) {
      const ssize_t n = send(pair[1], data + done, size - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += (size_t)n;
    }
    shutdown(pair[1], SHUT_WR);
  });
  {
    clsFTP client(1000, nullptr, nullptr);
    client.Adopt(pair[0]);
    // Every read takes at least one byte or ends the connection.
    for (size_t reads = 0; reads <= size && client.IsConnected(); reads++) {
      if (client.FTPReadString() == 0 && !client.IsConnected()) break;
      if (client.GetReply()[0] == '\0') break;
    }
  }
  shutdown(pair[1], SHUT_RD);
  writer.join();
  close(pair[1]);
  return 0;
}
