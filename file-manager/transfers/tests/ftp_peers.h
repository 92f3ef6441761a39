// What the FTP client's tests and benchmarks run against: a real server
// (python3-pyftpdlib serving a folder on 127.0.0.1, or another script of
// ours), a server that never finishes its greeting, and a log that records the client's callback
// lines.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "sourcetree.h"
#include "boundedthread.h"
#include "xdisplay.h"

namespace ftptest {

// The folder of this header: the server script lies beside it.
inline std::string HereFolder() { return testsupport::sourcePath("file-manager/transfers/tests"); }

// pyftpdlib serving `root` to user "tester" with password "s3cret!pw" on
// a free port of 127.0.0.1; started by the constructor (which returns once
// the server said "ready", or after 60 s without it), stopped by the
// destructor. Serve points it at another folder without starting it again.
class PyFtpServer {
 public:
  static constexpr const char* kUser = "tester";
  static constexpr const char* kPassword = "s3cret!pw";
  // Debian's Python, where python3-pyftpdlib installs (not another one
  // that may stand earlier on PATH).
  static constexpr const char* kPython = "/usr/bin/python3";

  explicit PyFtpServer(const std::string& root)
      : PyFtpServer("ftpserve.py", {root, kUser, kPassword}) {}
  // Another server script beside this header, with its arguments, that
  // says "ready <port>" and ends when its standard input closes.
  PyFtpServer(const char* scriptName, const std::vector<std::string>& arguments) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    fChild.pid = fork();
    if (fChild.pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      const std::string script = HereFolder() + "/" + scriptName;
      std::vector<char*> argv = {const_cast<char*>(kPython), const_cast<char*>(script.c_str())};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(kPython, argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    fStdin = in[1];
    fStdout = out[0];
    const std::string line = ReadLine(60);
    if (line.compare(0, 6, "ready ") == 0) fPort = (unsigned)atoi(line.c_str() + 6);
  }
  // A server still running 10 s after its input closed is told of and
  // killed (by the child's guard).
  ~PyFtpServer() {
    if (fStdin >= 0) close(fStdin);
    if (fStdout >= 0) close(fStdout);
    if (!fChild.waitExit(10))
      fprintf(stderr, "the FTP server had not ended 10 s after its input closed\n");
  }
  PyFtpServer(const PyFtpServer&) = delete;
  PyFtpServer& operator=(const PyFtpServer&) = delete;

  // 0 when the server did not start.
  unsigned port() const { return fPort; }
  std::string url(const std::string& path = "") const {
    return "ftp://" + std::string(kUser) + ":" + kPassword + "@127.0.0.1:" + std::to_string(fPort) +
           "/" + path;
  }
  // Logins from now on get `root` (ftpserve.py only); false when the
  // server did not confirm it within 10 s.
  bool Serve(const std::string& root) { return Tell("home " + root + "\n"); }
  // The next RETR of a file named `file` first renames the local `folder`
  // to `folder`.moved and puts a link to `target` in its place, before the
  // server answers (ftpserve.py only); false when the server did not
  // confirm it within 10 s.
  bool SwapAtRetr(const std::string& file, const std::string& folder, const std::string& target) {
    return Tell("swap " + file + "\t" + folder + "\t" + target + "\n");
  }

 private:
  // Writes a command line to the server; true when it answered "ok".
  bool Tell(const std::string& line) {
    return fPort != 0 && write(fStdin, line.data(), line.size()) == (ssize_t)line.size() &&
           ReadLine(10) == "ok";
  }
  // One line of the server's output without its end, waited for at most
  // `seconds`; what came when the time ran out or the output ended.
  std::string ReadLine(int seconds) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (char c;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd readable{fStdout, POLLIN, 0};
      if (left.count() <= 0 || poll(&readable, 1, (int)left.count()) != 1 ||
          read(fStdout, &c, 1) != 1 || c == '\n')
        return line;
      line += c;
    }
  }

  testsupport::Child fChild;
  int fStdin = -1;
  int fStdout = -1;
  unsigned fPort = 0;
};

// One ftpserve.py for all the tests of a suite, so each pays Python's
// start-up once: started by the first test that asks, pointed at each
// asking test's own folder, stopped by Stop (the suite's teardown) or at
// exit. Used by one thread.
class SharedFtpServer {
 public:
  // The server serving `root` to its next logins; null when it could not
  // be started or told.
  PyFtpServer* For(const std::string& root) {
    if (fServer && fServer->Serve(root)) return fServer.get();
    fServer = std::make_unique<PyFtpServer>(root);
    return fServer->port() != 0 ? fServer.get() : nullptr;
  }
  void Stop() { fServer.reset(); }

 private:
  std::unique_ptr<PyFtpServer> fServer;
};

// A server on a free port of 127.0.0.1 that takes one connection, greets
// "220 hello" and then sends a byte every 50 ms without ever ending the
// line, until the client closes or says something: a reply that never
// completes however long the client's time-out is. The destructor waits for
// the connection's end.
class DribblingServer {
 public:
  DribblingServer() {
    fListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fListener, (sockaddr*)&address, sizeof address) != 0 || listen(fListener, 4) != 0 ||
        getsockname(fListener, (sockaddr*)&address, &length) != 0)
      return;
    fPort = ntohs(address.sin_port);
    fThread = std::make_unique<testsupport::BoundedThread>("the dribbling server", [this] {
      pollfd waiting{fListener, POLLIN, 0};
      const int peer = poll(&waiting, 1, 10000) == 1 ? accept(fListener, nullptr, nullptr) : -1;
      fAccepted = peer >= 0;
      fConnected.set_value();
      if (peer < 0) return;
      if (write(peer, "220 hello", 9) == 9) {
        for (pollfd p{peer, POLLIN, 0}; poll(&p, 1, 50) == 0;)
          if (write(peer, ".", 1) != 1) break;
      }
      close(peer);
    });
  }
  // A client that never lets go keeps the dribble going: that is told
  // here, and the thread's guard then ends the process naming it.
  ~DribblingServer() {
    if (fThread && !fThread->joinWithin(10))
      fprintf(stderr, "the dribbling server's client had not gone 10 s after the test\n");
    close(fListener);
  }
  DribblingServer(const DribblingServer&) = delete;
  DribblingServer& operator=(const DribblingServer&) = delete;

  // 0 when the listener could not be made.
  unsigned port() const { return fPort; }
  // Returns once a client has connected (true), or when none came within
  // the server's 10 s.
  bool WaitConnected() {
    return fConnected.get_future().wait_for(std::chrono::seconds(15)) ==
               std::future_status::ready &&
           fAccepted;
  }

 private:
  int fListener = -1;
  std::atomic<bool> fAccepted{false};
  unsigned fPort = 0;
  std::promise<void> fConnected;
  std::unique_ptr<testsupport::BoundedThread> fThread;
};

// The client's log lines, and a progress record; the callback goes on
// while `stopAfter` bytes (when not negative) have not been reached.
struct Log {
  std::vector<std::string> lines;
  std::vector<std::pair<int, long long>> progress;
  long long stopAfter = -1;

  static int Callback(int code, int64_t bytes, char* text, void* userData) {
    Log* log = static_cast<Log*>(userData);
    if (code == -1) {
      log->lines.push_back(text);
      return 1;
    }
    log->progress.emplace_back(code, (long long)bytes);
    return log->stopAfter < 0 || bytes < log->stopAfter ? 1 : 0;
  }
  // Lines that begin with the text.
  int Count(const std::string& start) const {
    int n = 0;
    for (const std::string& line : lines) n += line.compare(0, start.size(), start) == 0;
    return n;
  }
  bool Mentions(const std::string& text) const {
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace ftptest
