// The control connection an FTP fuzz target hands the client: a socket pair
// whose far end a thread feeds with the input, then closes for writing.
// Owns both ends and the thread; one per input, on the calling thread.
#pragma once

#include <stdint.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

class FedControl {
 public:
  // The client's end is Near() (-1 when no pair could be made); the client
  // that adopts it closes it.
  FedControl(const uint8_t* data, size_t size) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fPair) != 0) return;
    fWriter = std::thread([this, data, size] {
      for (size_t done = 0; done < size;) {
        const ssize_t n = send(fPair[1], data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += (size_t)n;
      }
      shutdown(fPair[1], SHUT_WR);
    });
  }
  // Ends the feeding (a client that stopped reading no longer holds it up).
  ~FedControl() {
    if (fPair[1] < 0) return;
    shutdown(fPair[1], SHUT_RD);
    fWriter.join();
    close(fPair[1]);
  }
  FedControl(const FedControl&) = delete;
  FedControl& operator=(const FedControl&) = delete;

  int Near() const { return fPair[0]; }

 private:
  int fPair[2] = {-1, -1};
  std::thread fWriter;
};
