// Fuzzes the path the FTP client takes from a server's 257 reply (to PWD
// and MKD): the input is all the server sends; the path must be text of the
// reply, never longer than it.
#include "clsFTP.h"

#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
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
    std::string dir;
    if (client.PrintDir(&dir) == FTP_OK) {
      if (dir.size() > size || dir.find('\0') != std::string::npos) abort();
      if (!dir.empty() && memmem(data, size, dir.data(), dir.size()) == nullptr) abort();
    }
    client.MakeDir("folder");
  }
  shutdown(pair[1], SHUT_RD);
  writer.join();
  close(pair[1]);
  return 0;
}
