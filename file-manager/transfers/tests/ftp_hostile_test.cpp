// The FTP client against a scripted server that sends what no real one does:
// a table of scripts, each paired with what the client must make of it - no
// crash, no hang, the right result, nothing written outside the target.
// Also the reply reader alone over a socket pair.
#include "DirListItem.h"
#include "GetEntries.h"
#include "clsFTP.h"

#include "ftp_peers.h"
#include "peer.h"
#include "tempdir.h"
#include "boundedthread.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace {

using ftptest::Log;
using testsupport::readFile;
using testsupport::TempDir;

// Both listing readers, GetEntries and FtpListRows, take four colours. The tests pass this one for
// all four, because they check names, counts and results but not colours.
const rgb_color kColor = {0, 0, 0, 255};
// However a script goes wrong, no wait of the server side lasts longer.
const int kGuardMs = 10000;
// A dribbling server hands out one byte per this many milliseconds.
const int kDribbleMs = 50;
// The client's time-out where a call must time out, and the longest such a
// call may take.
const int kTimeoutMs = 500;
// Comes to 2000 ms: four time-outs leave room for a slow machine while still catching a wait that
// starts again with each byte.
const auto kPromptly = std::chrono::milliseconds(4 * kTimeoutMs);
// The client's time-out where the server's replies must come: they come at
// once on a quiet machine, and a busy one may hold either side for seconds.
const int kCallMs = 10000;

// Opens a listening TCP socket on a port the kernel picks. The caller owns the returned
// descriptor; on failure the result is -1 and *port keeps its old value.
int ListenOn(const char* address, unsigned* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  inet_pton(AF_INET, address, &at.sin_addr);
  socklen_t length = sizeof at;
  // The zeroed address holds port 0, so bind takes any free port, and getsockname must come after
  // it to learn which. Fixed ports would collide between tests running side by side.
  if (bind(fd, (sockaddr*)&at, sizeof at) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, (sockaddr*)&at, &length) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(at.sin_port);
  return fd;
}

// Waits up to kGuardMs for one event. A hang-up or error on the socket also counts as ready, so
// the recv, send or accept that follows has to notice the failure itself. A time-out gives false.
bool Ready(int fd, short events) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, kGuardMs) == 1;
}

// The server's end of one control connection.
struct Peer {
  int fd = -1;

  // Loops because a blocking send may take only part of the text. MSG_NOSIGNAL keeps a client that
  // has hung up from killing the test process with SIGPIPE. A failed send is dropped silently,
  // since several scripts expect the client to leave in the middle of a long reply.
  void Send(const std::string& text) {
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += (size_t)n;
    }
  }
  // One command line without its CR LF; "" when the client closed.
  std::string Line() {
    // Reads a byte at a time so that nothing of the following command is swallowed. The guard runs
    // anew for each byte, not for the line. An empty result also comes of a blank line or of
    // silence past the guard, and a line cut short by a close is returned as far as it came.
    std::string line;
    char c;
    while (Ready(fd, POLLIN) && recv(fd, &c, 1, 0) == 1) {
      if (c == '\n') break;
      if (c != '\r') line += c;
    }
    return line;
  }
  // Expects exactly the user "u" and the password "p", so a case using it must call Connect with
  // those. A mismatch is recorded, but the script goes on.
  void Login() {
    Send("220 ready\r\n");
    EXPECT_EQ(Line(), "USER u");
    Send("331 password\r\n");
    EXPECT_EQ(Line(), "PASS p");
    Send("230 in\r\n");
  }
  // The next command, TYPE lines answered with 200 on the way.
  std::string Command() {
    // Lets a script ignore when the client chooses to set the transfer type. An empty line from a
    // closed connection does not match TYPE, so the loop ends there too. Scripts that test TYPE
    // itself must use Line instead.
    for (;;) {
      const std::string line = Line();
      if (line.compare(0, 4, "TYPE") != 0) return line;
      Send("200 type\r\n");
    }
  }
  // Answers PASV with `address` and the port of a new listener on
  // 127.0.0.1, which it returns.
  int Passive(const std::string& address = "127,0,0,1") {
    // The listener exists before the 227 goes out, so the client's connect finds it at once. The
    // port is sent as two bytes, high one first: 1025 becomes 4,1. `address` uses commas, as the
    // reply does, and only changes what is announced, not where the listener is. The caller must
    // see that the listener gets closed.
    EXPECT_EQ(Command(), "PASV");
    unsigned port = 0;
    const int listener = ListenOn("127.0.0.1", &port);
    Send("227 Entering Passive Mode (" + address + "," + std::to_string(port / 256) + "," +
         std::to_string(port % 256) + ")\r\n");
    return listener;
  }
  // Takes the data connection, sends the data and closes it.
  static void SendData(int listener, const std::string& data) {
    // The client may connect before this runs, as the kernel queues the connection until accept.
    // Closing the data connection is what tells the client the data has ended. The listener is
    // closed even when no client came.
    if (Ready(listener, POLLIN)) {
      Peer data_connection{accept(listener, nullptr, nullptr)};
      data_connection.Send(data);
      close(data_connection.fd);
    }
    close(listener);
  }
  // Takes the data connection and sends `piece` over and over until the
  // client stops taking it or `most` bytes went; true when they all went.
  static bool SendRepeatedly(int listener, const std::string& piece, size_t most) {
    // Stays false when no data connection came in time, so a caller takes that like a client that
    // stopped reading.
    bool all = false;
    if (Ready(listener, POLLIN)) {
      Peer data{accept(listener, nullptr, nullptr)};
      size_t sent = 0;
      // `sent` grows only after a whole piece has gone. A piece taken in part, or no room within
      // kGuardMs, counts as the client having stopped. With a 16 MiB limit and 64 KiB pieces, 256
      // rounds make the result true.
      for (; sent < most; sent += piece.size())
        if (!Ready(data.fd, POLLOUT) ||
            send(data.fd, piece.data(), piece.size(), MSG_NOSIGNAL) != (ssize_t)piece.size())
          break;
      all = sent >= most;
      close(data.fd);
    }
    close(listener);
    return all;
  }
  // Serves one passive transfer of `data` for the next command.
  void ServePassive(const std::string& data, const std::string& command) {
    const int listener = Passive();
    // Only the start of the command is compared, so "LIST" accepts arguments after it, and "RETR
    // ok" would accept "RETR ok3" as well.
    EXPECT_EQ(Command().compare(0, command.size(), command), 0);
    Send("150 here it comes\r\n");
    SendData(listener, data);
    Send("226 done\r\n");
  }
  // Sends `start`, then `filler` byte by byte, one per kDribbleMs, until
  // the client sends something, closes or resets.
  void Dribble(const std::string& start, const std::string& filler) {
    Send(start);
    for (size_t i = 0;; i++) {
      pollfd p{fd, POLLIN, 0};
      // The poll is both the pace and the exit. A result of 0 means kDribbleMs passed with the
      // client quiet, so one more byte is due; anything else is input, a hang-up or an error.
      // There is no limit of its own: the loop runs until the client acts.
      if (poll(&p, 1, kDribbleMs) != 0) return;
      // The filler repeats from its start, so it must not be empty or the remainder would divide
      // by zero.
      if (send(fd, &filler[i % filler.size()], 1, MSG_NOSIGNAL) != 1) return;
    }
  }
  // Answers an ABOR with the aborted transfer's end and its own reply,
  // then the PWD that shows the connection goes on.
  void AnswerAbortThenPwd() {
    EXPECT_EQ(Line(), "ABOR");
    // One ABOR gets two replies. A client that read only the 426 would take the 226 for the answer
    // to its PWD, and the caller's check of the folder would fail.
    Send("426 connection closed\r\n226 abort done\r\n");
    EXPECT_EQ(Line(), "PWD");
    Send("257 \"/\"\r\n");
  }
  // Answers QUIT and waits until the client has gone.
  void End() {
    // Reads on past QUIT until an empty line, so the client is the side that closes first. Other
    // leftover commands are read and ignored. Closing with unread input could reset the connection
    // and destroy replies the client has yet to read.
    for (std::string line = Line(); !line.empty(); line = Line())
      if (line == "QUIT") Send("221 bye\r\n");
  }
};

// A one-connection server on 127.0.0.1 running a script on its own thread.
class ScriptedServer {
 public:
  // The listener is opened on the caller's thread before the server thread starts, so port() is
  // valid as soon as the constructor returns, and a client may connect before accept is reached.
  explicit ScriptedServer(std::function<void(Peer&)> script) {
    fListener = ListenOn("127.0.0.1", &fPort);
    fThread = std::make_unique<testsupport::BoundedThread>("the scripted server", [this, script] {
      Peer peer;
      if (Ready(fListener, POLLIN)) peer.fd = accept(fListener, nullptr, nullptr);
      if (peer.fd < 0) return;
      int on = 1;
      // Without this the kernel could hold back small sends and merge them, and the split replies
      // and single dribbled bytes would not reach the client as the scripts mean them to.
      setsockopt(peer.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      // An ASSERT that fails in a script only returns from the script. End and close still run, so
      // the client is not left waiting on an open connection.
      script(peer);
      peer.End();
      close(peer.fd);
    });
  }
  ~ScriptedServer() {
    // Each of the script's waits gives up after kGuardMs; a few of them in
    // a row is the longest a script that went wrong can take.
    EXPECT_TRUE(fThread->joinWithin(3 * kGuardMs / 1000.0))
        << "the scripted server had not ended " << 3 * kGuardMs / 1000
        << " s after the client was done with it";
    // Comes after the join, because the server thread polls and accepts on this descriptor.
    close(fListener);
  }
  unsigned port() const { return fPort; }

 private:
  int fListener = -1;
  unsigned fPort = 0;
  std::unique_ptr<testsupport::BoundedThread> fThread;
};

// Cases compare the text from List with this byte for byte, so the CR LF must come through
// unchanged.
const char kGoodListing[] = "-rw-r--r--   1 owner    group          10 Jan 01 12:00 good.txt\r\n";

// Lines no server should send, among two good ones.
const char kHostileListing[] =
    "total 12\r\n"
    "-rw-r--r--   1 owner    group          10 Jan 01 12:00 \r\n"
    "drwxr-xr-x   2 owner    group        4096 Jan 01 12:00 ..\r\n"
    "-rw-r--r--   1 owner    group          10 Jan 01 12:00 a/b\r\n"
    "-rw-r--r--   1 owner    group          10 Jan 01 12:00 ../x\r\n"
    "-rw-r--r--   1 owner    group          10 Jan 01 12:00 c\rd\r\n"
    "-rw-r--r--   1 owner    group          10 Jan 01 12:00 ok\r\n"
    "drwxr-xr-x 123 owner    group        4096 Jan 01 12:00 ok3\r\n"
    "12-25-20  10:30AM       <DIR>          dosdir\r\n"
    "12-25-20  10:31AM                 1234 dosfile.txt\r\n";

// One row of the table: `script` runs on the server's thread and `client` on the test's, at the
// same time. Both record failures themselves, and the folder handed to `client` is fresh for each
// case.
struct Case {
  const char* name;
  std::function<void(Peer&)> script;
  std::function<void(clsFTP&, Log&, const TempDir&)> client;
};

// Builds the table: first the cases written out, then three groups generated from small arrays.
// The generated closures copy their array element, since the arrays are gone when this returns
// while the closures run later. The names are plain pointers to string literals, which outlive
// both.
std::vector<Case> Cases() {
  std::vector<Case> cases = {
      {"a 120 then a 220 greeting",
       [](Peer& p) {
         p.Send("120 wait a moment\r\n");
         p.Login();
       },
       [](clsFTP& c, Log&, const TempDir&) { EXPECT_EQ(c.Connect("u", "p", nullptr), 0); }},
      {"four 120 greetings",
       [](Peer& p) { p.Send("120 a\r\n120 b\r\n120 c\r\n120 d\r\n220 late\r\n"); },
       [](clsFTP& c, Log& log, const TempDir&) {
         // The greeting has to be among the first four replies. Here the fourth is still a 120, so
         // the 220 behind it comes too late; in the next case the 220 is the fourth and the login
         // goes on.
         EXPECT_EQ(c.Connect("u", "p", nullptr), 421);
         EXPECT_TRUE(log.Mentions("Exception: 421 - Error connecting to server."));
         EXPECT_FALSE(c.IsConnected());
         EXPECT_EQ(c.Disconnect(), 120) << "the last reply read is the stored code";
       }},
      {"three 120 greetings, then a 220",
       [](Peer& p) {
         p.Send("120 a\r\n120 b\r\n120 c\r\n");
         p.Login();
       },
       [](clsFTP& c, Log&, const TempDir&) { EXPECT_EQ(c.Connect("u", "p", nullptr), 0); }},
      {"a refusing greeting, then a 220", [](Peer& p) { p.Send("500 no\r\n220 late\r\n"); },
       [](clsFTP& c, Log& log, const TempDir&) {
         EXPECT_EQ(c.Connect("u", "p", nullptr), 421);
         EXPECT_FALSE(log.Mentions("USER")) << "only a 120 waits for a later 220";
         EXPECT_EQ(c.Disconnect(), 500) << "the greeting is the stored code";
       }},
      {"a 120, two other replies, then a 220",
       [](Peer& p) {
         // Once a 120 has come, other codes do not end the wait. The 220 is the fourth reply here,
         // just within the limit.
         p.Send("120 a\r\n500 b\r\n421 c\r\n");
         p.Login();
       },
       [](clsFTP& c, Log&, const TempDir&) { EXPECT_EQ(c.Connect("u", "p", nullptr), 0); }},
      {"replies split across sends",
       [](Peer& p) {
         // The breaks fall inside the code and inside the text, so the client has to join the
         // pieces before it judges a line.
         p.Send("2");
         p.Send("20 hel");
         p.Send("lo\r\n");
         // The 230 to USER completes the login at once, so no password is needed and Connect gets
         // nullptr for it.
         EXPECT_EQ(p.Line(), "USER u");
         p.Send("230-first\r\n23");
         p.Send("0-second\r\n230");
         p.Send(" end\r\n");
       },
       [](clsFTP& c, Log&, const TempDir&) {
         EXPECT_EQ(c.Connect("u", nullptr, nullptr), 0);
         EXPECT_STREQ(c.GetReply(), "230-first\r\n230-second\r\n230 end\r\n");
       }},
      {"a multi-line reply ended by a bare code as the server closes",
       [](Peer& p) {
         p.Send("220 hi\r\n");
         EXPECT_EQ(p.Line(), "USER u");
         // The last line has neither a space nor a line end after the code. With the connection
         // ended it still counts as the final line, so the login succeeds; in the next case the
         // hyphen promises more, and the reply is incomplete.
         p.Send("230-first\r\n230");
         // Only the sending half is closed: the client sees the end of the input, while the script
         // can still read until the client leaves.
         shutdown(p.fd, SHUT_WR);
       },
       [](clsFTP& c, Log&, const TempDir&) { EXPECT_EQ(c.Connect("u", nullptr, nullptr), 0); }},
      {"a multi-line reply cut after a hyphen as the server closes",
       [](Peer& p) {
         p.Send("220 hi\r\n");
         EXPECT_EQ(p.Line(), "USER u");
         p.Send("230-first\r\n230-");
         shutdown(p.fd, SHUT_WR);
       },
       [](clsFTP& c, Log&, const TempDir&) { EXPECT_EQ(c.Connect("u", nullptr, nullptr), 421); }},
      {"a multi-line reply holding a line of another code",
       [](Peer& p) {
         p.Send("220 hi\r\n");
         EXPECT_EQ(p.Line(), "USER u");
         // A reply opened by "230-" ends only at a line with the same code and no hyphen. If "231
         // " ended it, the "230 end" would be left over as the answer to the next command.
         p.Send("230-first\r\n231 inner\r\n230 end\r\n");
       },
       [](clsFTP& c, Log&, const TempDir&) {
         EXPECT_EQ(c.Connect("u", nullptr, nullptr), 0);
         EXPECT_STREQ(c.GetReply(), "230-first\r\n231 inner\r\n230 end\r\n");
       }},
      {"two replies in one send",
       [](Peer& p) {
         p.Login();
         const int listener = p.Passive();
         EXPECT_EQ(p.Command(), "LIST");
         Peer::SendData(listener, kGoodListing);
         // The data is sent and closed before either reply, and both replies can arrive in one
         // read. The client must hand out the 150 and keep the 226 for later.
         p.Send("150 here\r\n226 done\r\n");
       },
       [](clsFTP& c, Log&, const TempDir&) {
         ASSERT_EQ(c.Connect("u", "p", nullptr), 0);
         std::string text;
         // The last argument picks the transfer mode: true makes the client ask PASV, false makes
         // it send PORT.
         EXPECT_EQ(c.List(nullptr, &text, true), 0);
         EXPECT_EQ(text, kGoodListing);
       }},
      {"silence past the time-out",
       [](Peer& p) {
         p.Login();
         EXPECT_EQ(p.Line(), "PWD");
       },
       [](clsFTP& c, Log& log, const TempDir&) {
         ASSERT_EQ(c.Connect("u", "p", nullptr), 0);
         // Shortened only after the login, so that a busy machine cannot time out the greeting.
         c.SetTimeout(kTimeoutMs);
         // Starts with a value so that the check below can tell a cleared string from an untouched
         // one.
         std::string dir = "/stale";
         const auto start = std::chrono::steady_clock::now();
         EXPECT_EQ(c.PrintDir(&dir), FTP_TIMEOUT);
         EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
         EXPECT_STREQ(c.GetReply(), "TIMEOUT");
         EXPECT_TRUE(log.Mentions("TIMEOUT"));
         EXPECT_EQ(dir, "") << "no folder comes of a failed PWD";
       }},
      {"the other answers a server may give to CDUP and PWD",
       [](Peer& p) {
         p.Login();
         EXPECT_EQ(p.Line(), "CDUP");
         p.Send("200 ok\r\n");
         EXPECT_EQ(p.Line(), "PWD");
         // The folder is taken from between the quotes, so "/up" comes back without the words
         // after it. A 250 is accepted here like the usual 257.
         p.Send("250 \"/up\" is current\r\n");
       },
       [](clsFTP& c, Log&, const TempDir&) {
         ASSERT_EQ(c.Connect("u", "p", nullptr), 0);
         EXPECT_EQ(c.ChangeDir(".."), 0);
         std::string dir;
         EXPECT_EQ(c.PrintDir(&dir), 0);
         EXPECT_EQ(dir, "/up");
       }},
      {"a refused TYPE, asked again by the next transfer",
       [](Peer& p) {
         p.Login();
         for (int i = 0; i < 2; i++) {
           // Read with Line, because Command would answer the TYPE with 200 by itself. The second
           // round shows that a refused type is not remembered as set.
           EXPECT_EQ(p.Line(), "TYPE I");
           p.Send("504 not that type\r\n");
         }
       },
       [](clsFTP& c, Log&, const TempDir& local) {
         ASSERT_EQ(c.Connect("u", "p", nullptr), 0);
         for (int i = 0; i < 2; i++)
           EXPECT_EQ(c.Download("data", local.path().c_str(), "data", true, true), 504);
       }},
      {"a greeting line of 1 MiB", [](Peer& p) { p.Send("220 " + std::string(1 << 20, 'x')); },
       [](clsFTP& c, Log&, const TempDir&) {
         // The line has no end, and its 1,048,576 bytes are far past the 64 KiB the next case
         // shows as the longest reply read.
         EXPECT_EQ(c.Connect("u", "p", nullptr), 421);
         EXPECT_FALSE(c.IsConnected());
       }},
      {"a greeting of exactly 64 KiB, the longest reply read",
       [](Peer& p) {
         std::string greeting;
         for (int i = 0; i < 65; i++) greeting += "220-" + std::string(994, 'x') + "\r\n";
         // The 65 lines before take 4 + 994 + 2 = 1000 bytes each, 65,000 in all. This adds 4 +
         // 519 + 2 = 525 and 11 more for "220 ready", which makes exactly 65,536. A change to one
         // length needs another changed to match.
         greeting += "220-" + std::string(519, 'x') + "\r\n220 ready\r\n";
         EXPECT_EQ(greeting.size(), 64u * 1024);
         p.Send(greeting);
         EXPECT_EQ(p.Line(), "USER u");
         p.Send("230 in\r\n");
       },
       [](clsFTP& c, Log&, const TempDir&) {
         EXPECT_EQ(c.Connect("u", "p", nullptr), 0);
         EXPECT_TRUE(c.IsConnected());
       }},
      {"a reply line of 1 MiB after the login",
       [](Peer& p) {
         p.Login();
         EXPECT_EQ(p.Line(), "PWD");
         p.Send("257 " + std::string(1 << 20, 'x'));
       },
       [](clsFTP& c, Log&, const TempDir&) {
         ASSERT_EQ(c.Connect("u", "p", nullptr), 0);
         std::string dir;
         EXPECT_EQ(c.PrintDir(&dir), FTP_NO_GREETING) << "no reply is no success";
         EXPECT_FALSE(c.IsConnected()) << "the connection is dropped";
       }},
      {"an account asked for after the password",
       [](Peer& p) {
         p.Send("220 ready\r\n");
         EXPECT_EQ(p.Line(), "USER u");
         p.Send("331 password\r\n");
         EXPECT_EQ(p.Line(), "PASS p");
         p.Send("332 account\r\n");
         // The third argument of Connect is sent only in answer to a 332.
         EXPECT_EQ(p.Line(), "ACCT a");
         p.Send("230 in\r\n");
       },
       [](clsFTP& c, Log&, const TempDir&) { EXPECT_EQ(c.Connect("u", "p", "a"), 0); }},
      {"an account asked for when none was given",
       [](Peer& p) {
         p.Send("220 ready\r\n");
         EXPECT_EQ(p.Line(), "USER u");
         p.Send("331 password\r\n");
         EXPECT_EQ(p.Line(), "PASS p");
         p.Send("332 account\r\n");
         // This QUIT comes from the Disconnect the test loop makes after the case. Reading it here
         // proves that nothing was sent between the 332 and the end.
         EXPECT_EQ(p.Line(), "QUIT") << "no ACCT line";
         p.Send("221 bye\r\n");
       },
       [](clsFTP& c, Log& log, const TempDir&) {
         EXPECT_EQ(c.Connect("u", "p", nullptr), 332);
         EXPECT_TRUE(c.IsConnected()) << "the connection is left to the caller";
         EXPECT_FALSE(log.Mentions("Exception"));
       }},
      {"an account not asked for is not sent",
       [](Peer& p) {
         p.Login();
         // The login ended at the 230, so the next line has to be PWD; an ACCT sent anyway would
         // show up here.
         EXPECT_EQ(p.Line(), "PWD");
         p.Send("257 \"/\"\r\n");
       },
       [](clsFTP& c, Log&, const TempDir&) {
         ASSERT_EQ(c.Connect("u", "p", "a"), 0);
         std::string dir;
         EXPECT_EQ(c.PrintDir(&dir), 0);
         EXPECT_EQ(dir, "/");
       }},
      {"a multi-line reply that never ends",
       [](Peer& p) {
         p.Send("220 hi\r\n");
         EXPECT_EQ(p.Line(), "USER u");
         std::string lines;
         // 20,000 lines of 10 bytes are 200,000 bytes, past the 64 KiB limit of a reply, though
         // each line alone is short and well formed.
         for (int i = 0; i < 20000; i++) lines += "230-more\r\n";
         p.Send(lines);
       },
       [](clsFTP& c, Log&, const TempDir&) {
         EXPECT_NE(c.Connect("u", "p", nullptr), 0);
         EXPECT_FALSE(c.IsConnected());
       }},
      {"a 227 naming another address",
       [](Peer& p) {
         p.Login();
         const int listener = p.Passive("127,0,0,2");
         EXPECT_EQ(p.Command(), "LIST");
         p.Send("150 here\r\n");
         Peer::SendData(listener, kGoodListing);
         p.Send("226 done\r\n");
       },
       [](clsFTP& c, Log&, const TempDir&) {
         ASSERT_EQ(c.Connect("u", "p", nullptr), 0);
         std::string text;
         EXPECT_EQ(c.List(nullptr, &text, true), 0);
         EXPECT_EQ(text, kGoodListing);
       }},
      {"an active data connection from 127.0.0.2 first",
       [](Peer& p) {
         p.Login();
         // Uses Line, so PORT has to be the first command after the login, ahead of any TYPE.
         const std::string port = p.Line();
         ASSERT_EQ(port.compare(0, 5, "PORT "), 0);
         unsigned n[6];
         ASSERT_EQ(sscanf(port.c_str() + 5, "%u,%u,%u,%u,%u,%u", &n[0], &n[1], &n[2], &n[3], &n[4],
                          &n[5]),
                   6);
         EXPECT_EQ(port.substr(5, 10), "127,0,0,1,");
         p.Send("200 ok\r\n");
         EXPECT_EQ(p.Command(), "LIST");
         p.Send("150 here\r\n");
         sockaddr_in to{};
         to.sin_family = AF_INET;
         // The last two numbers are the high and low byte of the port: 4,1 gives 4 * 256 + 1 =
         // 1025.
         to.sin_port = htons((uint16_t)(n[4] * 256 + n[5]));
         inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
         const int evil = socket(AF_INET, SOCK_STREAM, 0);
         sockaddr_in from{};
         from.sin_family = AF_INET;
         inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
         ASSERT_EQ(bind(evil, (sockaddr*)&from, sizeof from), 0);
         ASSERT_EQ(connect(evil, (sockaddr*)&to, sizeof to), 0);
         // A client that took the first connection it got would return this line as the listing,
         // and the comparison of the text would fail.
         Peer{evil}.Send("-rw-r--r-- 1 o g 1 Jan 01 12:00 planted\r\n");
         const int good = socket(AF_INET, SOCK_STREAM, 0);
         ASSERT_EQ(connect(good, (sockaddr*)&to, sizeof to), 0);
         Peer{good}.Send(kGoodListing);
         close(good);
         p.Send("226 done\r\n");
         // Held open until the 226 has gone, so the client must refuse this connection on its own
         // account and not because it ended.
         close(evil);
       },
       [](clsFTP& c, Log& log, const TempDir&) {
         ASSERT_EQ(c.Connect("u", "p", nullptr), 0);
         std::string text;
         EXPECT_EQ(c.List(nullptr, &text, false), 0);
         EXPECT_EQ(text, kGoodListing);
         EXPECT_TRUE(log.Mentions("Refused a data connection from 127.0.0.2."));
       }},
      {"hostile listing names, then downloads of every row",
       [](Peer& p) {
         p.Login();
         p.ServePassive(kHostileListing, "LIST");
         // Just two transfers are served after the listing. A client that kept another row would
         // ask for a third, and get no answer to its PASV.
         p.ServePassive("first", "RETR ok");
         p.ServePassive("second", "RETR ok3");
       },
       [](clsFTP& c, Log&, const TempDir& local) {
         ASSERT_EQ(c.Connect("u", "p", nullptr), 0);
         std::string text;
         ASSERT_EQ(c.List(nullptr, &text, true), 0);
         // The target lies one level below the temporary folder, so that a file written through
         // "../x" would land in a place the count below looks at.
         const std::string target = local.file("target");
         ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
         std::vector<std::string> names;
         for (const auto& row : GetEntries(text, kColor, kColor, kColor, kColor)) {
           names.push_back(row->name);
           EXPECT_EQ(c.Download(row->name.c_str(), target.c_str(), row->name.c_str(), true, true),
                     0);
         }
         // Rows keep the order of the listing. The lines with an empty name, "..", a slash or a
         // carriage return in the name, and the two that begin with a date, give no row.
         EXPECT_EQ(names, (std::vector<std::string>{"ok", "ok3"}));
         EXPECT_EQ(readFile(target + "/ok"), "first");
         EXPECT_EQ(readFile(target + "/ok3"), "second");
         // Nothing beside the target folder, nothing else in it.
         int entries = 0;
         for (const std::string& folder : {local.path(), target}) {
           DIR* dir = opendir(folder.c_str());
           while (dirent* entry = readdir(dir)) entries += entry->d_name[0] != '.';
           closedir(dir);
         }
         // The target folder itself, plus ok and ok3 inside it. Entries whose names begin with a
         // dot are not counted.
         EXPECT_EQ(entries, 3);
       }},
      {"a transfer shorter than the size its reply announced",
       [](Peer& p) {
         p.Login();
         const int listener = p.Passive();
         EXPECT_EQ(p.Command(), "RETR data");
         p.Send("150 Opening BINARY mode data connection for data (100 bytes).\r\n");
         // Ten bytes against the 100 announced: the 226 that follows must not turn the short
         // transfer into a success.
         Peer::SendData(listener, "only ten..");
         p.Send("226 done\r\n");
       },
       [](clsFTP& c, Log&, const TempDir& local) {
         ASSERT_EQ(c.Connect("u", "p", nullptr), 0);
         // The file stands there before the download, so the check after it shows that a failed
         // transfer does not replace what was there.
         ASSERT_TRUE(testsupport::writeFile(local.file("data"), "kept"));
         EXPECT_EQ(c.Download("data", local.path().c_str(), "data", true, true), FTP_DATA_LOST);
         EXPECT_EQ(readFile(local.file("data")), "kept");
       }},
      {"a transfer of just the size its reply announced",
       [](Peer& p) {
         p.Login();
         const int listener = p.Passive();
         EXPECT_EQ(p.Command(), "RETR data");
         p.Send("150 Opening BINARY mode data connection for data (10 bytes).\r\n");
         Peer::SendData(listener, "all ten...");
         p.Send("226 done\r\n");
       },
       [](clsFTP& c, Log& log, const TempDir& local) {
         ASSERT_EQ(c.Connect("u", "p", nullptr), 0);
         EXPECT_EQ(c.Download("data", local.path().c_str(), "data", true, true), 0);
         EXPECT_EQ(readFile(local.file("data")), "all ten...");
         ASSERT_FALSE(log.progress.empty());
         // Each progress entry pairs the percentage with the bytes so far, here 10 of 10.
         EXPECT_EQ(log.progress.back(), (std::pair<int, long long>{100, 10}));
       }},
      {"the data but no end reply before the server closes",
       [](Peer& p) {
         p.Login();
         const int listener = p.Passive();
         EXPECT_EQ(p.Command(), "RETR data");
         p.Send("150 here\r\n");
         Peer::SendData(listener, "cut short");
         // Without an announced size the data alone looks complete. Only the missing end reply
         // shows that the transfer may have been cut, so the old file has to stay.
         shutdown(p.fd, SHUT_RDWR);
       },
       [](clsFTP& c, Log&, const TempDir& local) {
         ASSERT_EQ(c.Connect("u", "p", nullptr), 0);
         ASSERT_TRUE(testsupport::writeFile(local.file("data"), "kept"));
         EXPECT_EQ(c.Download("data", local.path().c_str(), "data", true, true), FTP_NO_GREETING);
         EXPECT_EQ(readFile(local.file("data")), "kept");
       }},
      {"a data connection reset during an upload",
       [](Peer& p) {
         p.Login();
         const int listener = p.Passive();
         EXPECT_EQ(p.Command(), "STOR up");
         p.Send("150 go ahead\r\n");
         if (Ready(listener, POLLIN)) {
           const int data = accept(listener, nullptr, nullptr);
           char some[1024];
           // Waits for the first bytes, so that the reset hits an upload already under way.
           EXPECT_GT(recv(data, some, sizeof some, 0), 0);
           // Lingering with a time of 0 makes close send a reset instead of an ordinary end, so
           // the client's sends fail.
           linger reset{1, 0};
           setsockopt(data, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
           close(data);
         }
         close(listener);
         p.AnswerAbortThenPwd();
       },
       [](clsFTP& c, Log& log, const TempDir&) {
         ASSERT_EQ(c.Connect("u", "p", nullptr), 0);
         // At 32 MiB the block is much larger than what the kernel's socket buffers usually take,
         // so the client is still sending when the reset arrives.
         const std::string block(32 << 20, 'u');
         EXPECT_EQ(c.UploadBuffer(block.data(), (int64)block.size(), "up", true, true),
                   FTP_DATA_LOST);
         EXPECT_TRUE(log.Mentions("Exception: 10 - Error uploading file."));
         // Both replies of the abort were taken: the next command gets its own.
         std::string dir;
         EXPECT_EQ(c.PrintDir(&dir), 0);
         EXPECT_EQ(dir, "/");
       }},
  };
  // Listings that would fill the memory: the client refuses them, aborts
  // the transfer and keeps its connection.
  const struct {
    const char* name;
    std::string piece;
  } endless[] = {
      {"a listing line that never ends", std::string(64 * 1024, 'x')},
      {"a listing of short lines whose rows outgrow the memory",
       [] {
         // All nine fields of a row are cut to one character, 18 bytes with the line end, to get
         // as many rows as possible out of few bytes. The piece stops at 58,255 lines, just over 1
         // MiB, and 16 such pieces pass a 16 MiB limit.
         std::string lines;
         while (lines.size() < 1024 * 1024) lines += "- 1 o g 1 J 1 1 n\n";
         return lines;
       }()},
  };
  for (const auto& e : endless) {
    cases.push_back({e.name,
                     [e](Peer& p) {
                       p.Login();
                       const int listener = p.Passive();
                       EXPECT_EQ(p.Command(), "LIST");
                       p.Send("150 here it comes\r\n");
                       // The limit is read while the script runs, so it is the one the test has
                       // lowered. If the client takes everything, the 226 ends the transfer in the
                       // usual way, and the case fails on its result instead of hanging.
                       if (Peer::SendRepeatedly(listener, e.piece, FtpMemoryLimit())) {
                         p.Send("226 done\r\n");
                         return;
                       }
                       p.AnswerAbortThenPwd();
                     },
                     [](clsFTP& c, Log& log, const TempDir&) {
                       ASSERT_EQ(c.Connect("u", "p", nullptr), 0);
                       FtpListRows rows(kColor, kColor, kColor, kColor);
                       EXPECT_EQ(c.List(nullptr, &rows, true), FTP_DATA_LOST);
                       EXPECT_TRUE(
                           log.Mentions("The listing is more than the client keeps in memory."));
                       // Rows already parsed before the refusal are dropped, so a caller cannot
                       // mistake part of a folder for the whole.
                       EXPECT_TRUE(rows.TakeRows().empty());
                       std::string dir;
                       EXPECT_EQ(c.PrintDir(&dir), 0) << "the connection goes on";
                       EXPECT_EQ(dir, "/");
                     }});
  }
  // The size a RETR reply announces: what the progress shows in percent,
  // and the bytes that must come. A size past 64 bits is no size.
  const struct {
    // Text, not a number, because one value does not fit in 64 bits. It serves as the name of the
    // case too.
    const char* announced;
    const char* data;
    int result;
    int percent;  // at the end
  } announced[] = {
      {"12", "only ten..", FTP_DATA_LOST, 83},
      {"1", "x", FTP_OK, 100},
      {"9223372036854775799", "only ten..", FTP_DATA_LOST, 0},
      {"99999999999999999999", "only ten..", FTP_OK, 0},
  };
  // With 10 bytes received, 12 announced gives 1000 / 12 = 83 percent and lost data.
  // 9223372036854775799 is 8 below the largest signed 64-bit value, so it counts as a size, gives
  // 0 percent, and adding the 10 bytes to it would overflow. The twenty nines are ignored, so the
  // same data is then a success with no percentage.
  for (const auto& a : announced) {
    cases.push_back(
        {a.announced,
         [a](Peer& p) {
           p.Login();
           const int listener = p.Passive();
           EXPECT_EQ(p.Command(), "RETR data");
           p.Send(std::string("150 Opening data connection (") + a.announced + " bytes).\r\n");
           Peer::SendData(listener, a.data);
           p.Send("226 done\r\n");
         },
         [a](clsFTP& c, Log& log, const TempDir& local) {
           ASSERT_EQ(c.Connect("u", "p", nullptr), 0);
           EXPECT_EQ(c.Download("data", local.path().c_str(), "data", true, true), a.result);
           ASSERT_FALSE(log.progress.empty());
           EXPECT_EQ(log.progress.back(),
                     (std::pair<int, long long>{a.percent, (long long)strlen(a.data)}));
         }});
  }
  // In turn: no numbers, five instead of six, one above 255, port 0, empty fields, and a negative
  // number. Each reply is also the name of its case.
  for (const char* reply : {"227 no numbers at all", "227 (127,0,0,1,4)", "227 (1,2,3,4,5,999)",
                            "227 (127,0,0,1,0,0)", "227 (,,,,,)", "227 (127,0,0,1,-4,1)"}) {
    cases.push_back({reply,
                     [reply](Peer& p) {
                       p.Login();
                       EXPECT_EQ(p.Command(), "PASV");
                       p.Send(std::string(reply) + "\r\n");
                     },
                     [](clsFTP& c, Log& log, const TempDir&) {
                       ASSERT_EQ(c.Connect("u", "p", nullptr), 0);
                       std::string text;
                       // The client must give up before it opens a data connection: there is no
                       // listener behind these replies.
                       EXPECT_EQ(c.List(nullptr, &text, true), FTP_DATA_CONNECTION);
                       EXPECT_TRUE(log.Mentions("Exception: 1 - Error retrieving list."));
                     }});
  }
  return cases;
}

TEST(FtpHostileServer, EveryScriptEndsWithAClearResultAndNothingOutsideTheTarget) {
  // A lower limit on what the client keeps, so that a listing outgrowing
  // it takes seconds in the sanitizers' builds too.
  struct ScopedLimit {
    // Setting the limit returns the previous one, which the destructor puts back however the test
    // ends, so later tests in the process are not affected.
    size_t old = SetFtpMemoryLimit(16 << 20);
    ~ScopedLimit() { SetFtpMemoryLimit(old); }
  } limit;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    TempDir local;
    Log log;
    {
      // Locals are destroyed in reverse: first the client, then the server, whose destructor waits
      // for the script. The log and the folder lie outside this block and outlive both.
      ScriptedServer server(c.script);
      clsFTP client("127.0.0.1", server.port(), nullptr, 0, kCallMs, Log::Callback, &log);
      c.client(client, log, local);
      client.Disconnect();
    }
  }
}

// A server that never stops sending, a byte at a time, slowly: each reply
// must be whole within the time-out and each transfer keep its pace, so
// every call ends promptly (a per-read time-out would wait for hours: the
// next byte always comes in time).
TEST(FtpHostileServer, ADribblingServerHoldsNoCallPastItsTimeOut) {
  auto dribbleData = [](Peer& p, const std::string& command, const std::string& start = "") {
    p.Login();
    const int listener = p.Passive();
    EXPECT_EQ(p.Command(), command);
    // At one byte per 50 ms the announced 100,000 bytes would take 5000 s, so only the client's
    // own pace check can end the transfer soon.
    p.Send("150 here (100000 bytes)\r\n");
    if (Ready(listener, POLLIN)) {
      Peer data{accept(listener, nullptr, nullptr)};
      // Returns when the client closes the data connection, and only then is the ABOR read; one
      // sent earlier waits in the control connection.
      data.Dribble(start, "-");
      close(data.fd);
    }
    close(listener);
    EXPECT_EQ(p.Line(), "ABOR");
    p.Send("426 aborted\r\n226 abort done\r\n");
  };
  const struct {
    const char* name;
    std::function<void(Peer&)> script;
    bool loggedIn;  // the call under test comes after a login
    std::function<int(clsFTP&, const TempDir&)> call;
    int result;
  } cases[] = {
      // No whole greeting: no greeting.
      {"a greeting without end", [](Peer& p) { p.Dribble("220 hello", "."); }, false,
       [](clsFTP& c, const TempDir&) { return c.Connect("u", "p", nullptr); }, FTP_NO_GREETING},
      {"a multi-line greeting without end",
       [](Peer& p) { p.Dribble("220-hello\r\n", "220-more\r\n"); }, false,
       [](clsFTP& c, const TempDir&) { return c.Connect("u", "p", nullptr); }, FTP_NO_GREETING},
      {"a reply to PWD without end",
       [](Peer& p) {
         p.Login();
         EXPECT_EQ(p.Line(), "PWD");
         // The quote is opened and never closed, so there is no folder to take however long the
         // client reads.
         p.Dribble("257 \"/", "a");
       },
       true,
       [](clsFTP& c, const TempDir&) {
         std::string dir;
         return c.PrintDir(&dir);
       },
       FTP_TIMEOUT},
      // Whole lines first: what came of a broken listing is dropped.
      {"a listing without end", [&](Peer& p) { dribbleData(p, "LIST", kGoodListing); }, true,
       [](clsFTP& c, const TempDir&) {
         // These calls return a result, so they check with EXPECT: ASSERT returns nothing and
         // would not compile here.
         std::string text;
         const int result = c.List(nullptr, &text, true);
         EXPECT_EQ(text, "");
         return result;
       },
       FTP_TIMEOUT},
      {"a listing without end taken as rows",
       [&](Peer& p) { dribbleData(p, "LIST", kGoodListing); }, true,
       [](clsFTP& c, const TempDir&) {
         FtpListRows rows(kColor, kColor, kColor, kColor);
         const int result = c.List(nullptr, &rows, true);
         EXPECT_EQ(rows.TakeRows().size(), 0u);
         return result;
       },
       FTP_TIMEOUT},
      {"a download without end", [&](Peer& p) { dribbleData(p, "RETR data"); }, true,
       [](clsFTP& c, const TempDir& local) {
         EXPECT_TRUE(testsupport::writeFile(local.file("data"), "kept"));
         const int result = c.Download("data", local.path().c_str(), "data", true, true);
         EXPECT_EQ(readFile(local.file("data")), "kept");
         std::vector<std::string> names;
         DIR* dir = opendir(local.path().c_str());
         // Counts hidden files too, unlike the count in the test above, so that a temporary with a
         // leading dot would be noticed.
         while (dirent* entry = readdir(dir))
           if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
             names.push_back(entry->d_name);
         closedir(dir);
         EXPECT_EQ(names, std::vector<std::string>{"data"}) << "no temporary is left";
         return result;
       },
       FTP_TIMEOUT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir local;
    Log log;
    ScriptedServer server(c.script);
    // The login must come through, however long a busy machine takes; only
    // the call under test has the short time-out, and only it is timed.
    clsFTP client("127.0.0.1", server.port(), nullptr, 0, kCallMs, Log::Callback, &log);
    // For the greeting cases Connect is itself the call under test, so it must not be made here.
    if (c.loggedIn) {
      ASSERT_EQ(client.Connect("u", "p", nullptr), 0);
    }
    client.SetTimeout(kTimeoutMs);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.call(client, local), c.result);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kPromptly);
    client.Disconnect();
  }
}

// A server whose every reply comes within the time-out, slowly: a call that
// reads several (the greeting, USER's and PASS's) still ends within one
// time-out in all, not one per reply.
TEST(FtpHostileServer, ACallReadingManySlowRepliesEndsWithinOneTimeOut) {
  REQUIRE_TOOL(ftptest::PyFtpServer::kPython, "python3");
  ftptest::PyFtpServer server("slowftp.py", {});
  ASSERT_NE(server.port(), 0u);
  // Each reply takes about 7 * 0.3 = 2.1 s, inside the time-out, but the greeting and the replies
  // to USER and PASS together take about 6.3 s. A time-out for each reply alone would let the
  // login succeed.
  const int timeoutMs = 2500;  // a reply of 7 bytes at 0.3 s each fits
  Log log;
  clsFTP client("127.0.0.1", server.port(), nullptr, 0, timeoutMs, Log::Callback, &log);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Connect("u", "p", nullptr), FTP_TIMEOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(timeoutMs + 1000));
  client.Disconnect();
}

// Stop, from another thread, ends a call that would wait a whole minute,
// and the client closes without a QUIT.
TEST(FtpHostileServer, StopEndsTheWaitingCallAtOnce) {
  // Set once the server has read the PWD, so that Stop falls while the client waits for the answer
  // and not before it asks. Declared ahead of the server, whose script refers to it, so it
  // outlives the server's thread.
  std::promise<void> asked;
  ScriptedServer server([&](Peer& p) {
    p.Login();
    EXPECT_EQ(p.Line(), "PWD");
    asked.set_value();
    EXPECT_EQ(p.Line(), "") << "nothing more after the stop";
  });
  Log log;
  clsFTP client("127.0.0.1", server.port(), nullptr, 0, 60000, Log::Callback, &log);
  ASSERT_EQ(client.Connect("u", "p", nullptr), 0);
  testsupport::BoundedThread stopper("the thread stopping the client", [&] {
    // Stops the client whether or not the listing came, so that it ends.
    EXPECT_EQ(asked.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "waited 10 s for the client to ask for the listing; it did not";
    client.Stop();
  });
  std::string dir;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.PrintDir(&dir), FTP_CANCELLED);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_STREQ(client.GetReply(), "STOPPED");
  // Has to come before the client is used again, as the other thread may still be inside Stop. It
  // is an ASSERT so that the test does not go on beside a thread still at work.
  ASSERT_TRUE(stopper.joinWithin(15)) << "the thread stopping the client had not ended in 15 s";
  // The stop is not undone by closing: Disconnect reports it as well, and the script sees the
  // connection end without a QUIT.
  EXPECT_EQ(client.Disconnect(), FTP_CANCELLED);
  EXPECT_FALSE(client.IsConnected());
}

// Stop during an upload to a server that takes every byte at once (every
// send finds room): the upload ends at its next block, and nothing more
// goes out on the control connection - not even ABOR.
TEST(FtpHostileServer, AStoppedUploadSendsNothingMore) {
  ScriptedServer server([&](Peer& p) {
    p.Login();
    const int listener = p.Passive();
    EXPECT_EQ(p.Command(), "STOR up");
    p.Send("150 go\r\n");
    if (Ready(listener, POLLIN)) {
      Peer data{accept(listener, nullptr, nullptr)};
      char buffer[65536];
      // Reads and throws away the data until the client closes, so that the upload never has to
      // wait for room.
      while (Ready(data.fd, POLLIN) && recv(data.fd, buffer, sizeof buffer, 0) > 0) {
      }
      close(data.fd);
    }
    close(listener);
    EXPECT_EQ(p.Line(), "") << "nothing more after the stop";
  });
  struct Stopper {
    // Filled in after the client is built, as the client needs the address of this struct first.
    // It has to be set before Connect, because the callback uses it without a check.
    clsFTP* client = nullptr;
    int reports = 0;
  } stopper;
  // Stop comes from the progress report, as it would from another thread
  // while the upload runs.
  clsFTP client(
      "127.0.0.1", server.port(), nullptr, 0, kCallMs,
      [](int code, int64, char*, void* data) {
        Stopper* s = static_cast<Stopper*>(data);
        // Codes of 0 and up are counted as progress reports here; calls with a negative code are
        // let through and do not stop anything.
        if (code >= 0) {
          s->reports++;
          s->client->Stop();
        }
        return 1;
      },
      &stopper);
  stopper.client = &client;
  ASSERT_EQ(client.Connect("u", "p", nullptr), 0);
  const std::string data(8 * 1024 * 1024, 'u');
  EXPECT_EQ(client.UploadBuffer(data.data(), (int64)data.size(), "up", true, true), FTP_CANCELLED);
  // The 8 MiB would bring further reports if the upload went on, so a single one shows that it
  // ended at the first check after Stop.
  EXPECT_EQ(stopper.reports, 1) << "blocks went on after Stop";
  EXPECT_EQ(client.Disconnect(), FTP_CANCELLED);
}

// Stop as the greeting comes in (here from its log line, as it could come
// from another thread): no login goes out or into the log, and the call
// answers as stopped.
TEST(FtpHostileServer, AStopDuringTheGreetingSendsNoLogin) {
  ScriptedServer server([](Peer& p) {
    p.Send("220 ready\r\n");
    EXPECT_EQ(p.Line(), "") << "nothing after the stop";
  });
  // Carries both the client to stop and the log to write to, because the callback has no captures
  // and gets a single pointer for its state.
  struct Stopper {
    clsFTP* client = nullptr;
    Log log;
  } stopper;
  clsFTP client(
      "127.0.0.1", server.port(), nullptr, 0, kCallMs,
      [](int code, int64 bytes, char* text, void* data) {
        Stopper* s = static_cast<Stopper*>(data);
        // Stops on the greeting's own text, which is before the client has sent anything. The line
        // is passed on to the log afterwards, so that the log can be searched for a USER.
        if (strncmp(text, "220", 3) == 0) s->client->Stop();
        return Log::Callback(code, bytes, text, &s->log);
      },
      &stopper);
  stopper.client = &client;
  EXPECT_EQ(client.Connect("u", "p", nullptr), FTP_CANCELLED);
  EXPECT_EQ(stopper.log.Count("USER"), 0);
  EXPECT_FALSE(client.IsConnected());
}

// With a proxy given, the client connects to the proxy's address and port and puts the real server
// into the user name as user@host:port. The real name never has to resolve. The proxy's 230 to
// USER ends the login, hence no PASS in the log.
TEST(FtpHostileServer, AProxyIsToldTheRealServerInTheUserName) {
  Log log;
  ScriptedServer proxy([](Peer& p) {
    p.Send("220 proxy\r\n");
    EXPECT_EQ(p.Line(), "USER u@ftp.example.test:2121");
    p.Send("230 in\r\n");
  });
  clsFTP client("ftp.example.test", 2121, "127.0.0.1", proxy.port(), kCallMs, Log::Callback, &log);
  EXPECT_EQ(client.Connect("u", "p", nullptr), 0);
  EXPECT_EQ(log.Count("PASS"), 0);
  client.Disconnect();
}

// The reply reader alone: bytes written into a socket pair, then closed;
// the codes and texts of the replies read one after the other.
TEST(FtpPassiveReply, TakesSixNumbersOfUpTo255AndAPortThatIsNot0) {
  // The port is the fifth number times 256 plus the sixth: 4,1 gives 1025 and 255,255 gives 65535.
  // Spaces after the commas are allowed. A number of 256, an empty field, four digits as in 0001,
  // and port 0 are refused.
  const struct {
    const char* reply;
    bool taken;
    unsigned int port;
  } cases[] = {
      {"227 Entering Passive Mode (127,0,0,1,4,1)", true, 1025},
      {"227 (127, 0, 0, 1, 255, 255)", true, 65535},
      {"227 (127,0,0,1,1,256)", false, 0},
      {"227 (127,0,0,256,1,1)", false, 0},
      {"227 (127,0,0,1,,1)", false, 0},
      {"227 (127,0,0,1,0001,1)", false, 0},
      {"227 (127,0,0,1,0,0)", false, 0},
  };
  for (const auto& c : cases) {
    unsigned int port = 0;
    EXPECT_EQ(clsFTP::ParsePassiveReply(c.reply, &port), c.taken) << c.reply;
    // On a refusal the port is not compared, so nothing is promised about its value then.
    if (c.taken) {
      EXPECT_EQ(port, c.port) << c.reply;
    }
  }
}

TEST(FtpReplyReader, JoinsLinesAndHandsOutEachReplyOnce) {
  struct Case {
    std::string bytes;
    // What successive reads must return. The closing 0 in most rows stands for the end of the
    // input and shows that no reply is handed out twice.
    std::vector<int> codes;
    // The text kept after the first read. Lines of 500 and 523 bytes fill the 1023 exactly, so the
    // last line is left out. With 524 the second line does not fit and is skipped, yet the 7-byte
    // last line still goes in. The 70,000-byte line is past what a reply may hold, so it leaves no
    // text.
    std::string firstText;
  } cases[] = {
      {"220 hi\r\n", {220, 0}, "220 hi\r\n"},
      {"150 go\r\n226 ok\r\n", {150, 226, 0}, "150 go\r\n"},
      {"230-a\r\n230-b still\r\n230 c\r\n221 x\r\n",
       {230, 221, 0},
       "230-a\r\n230-b still\r\n230 c\r\n"},
      {"211-a\r\n 211 indented\r\n211 end\r\n", {211, 0}, "211-a\r\n 211 indented\r\n211 end\r\n"},
      {"221 no line end", {221, 0}, "221 no line end"},
      {"230-", {0, 0}, "230-"},
      // The text keeps 1023 bytes: a first line is cut to them, a later one
      // is left out unless it fits whole.
      {"220 " + std::string(1500, 'x') + "\r\n", {220, 0}, "220 " + std::string(1019, 'x')},
      {"230-" + std::string(494, 'a') + "\r\n230-" + std::string(517, 'b') + "\r\n230 e\r\n",
       {230, 0},
       "230-" + std::string(494, 'a') + "\r\n230-" + std::string(517, 'b') + "\r\n"},
      {"230-" + std::string(494, 'a') + "\r\n230-" + std::string(518, 'b') + "\r\n230 e\r\n",
       {230, 0},
       "230-" + std::string(494, 'a') + "\r\n230 e\r\n"},
      // Cut off inside a reply: no code, though its lines are kept and logged.
      {"230-a\r\n230-b\r\n", {0, 0}, "230-a\r\n230-b\r\n"},
      {"hello\r\n", {0, 0}, "hello\r\n"},
      {"", {0}, ""},
      {"230-" + std::string(70000, 'y') + "\r\n230 end\r\n", {0}, ""},
  };
  for (const Case& c : cases) {
    // Shortened, so that a failure in one of the long cases does not print thousands of filler
    // characters.
    SCOPED_TRACE(c.bytes.substr(0, 40));
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Writes on its own thread, because the longest case could fill the socket's buffer and block
    // before anyone reads.
    testsupport::BoundedThread writer("the writer of the reply", [&] {
      Peer{pair[1]}.Send(c.bytes);
      // Ends the input, so the reader meets the end of the stream and not a wait of kCallMs.
      shutdown(pair[1], SHUT_WR);
    });
    Log log;
    clsFTP client(kCallMs, Log::Callback, &log);
    // The client takes over this end of the pair; only the other end is closed here.
    client.Adopt(pair[0]);
    std::vector<int> codes;
    for (size_t i = 0; i < c.codes.size(); i++) {
      codes.push_back(client.FTPReadString());
      // Checked before the next read, as GetReply gives the text of the latest reply.
      if (i == 0) {
        EXPECT_EQ(client.GetReply(), c.firstText);
        if (!c.firstText.empty()) {
          EXPECT_TRUE(log.Mentions(c.firstText));
        }
      }
    }
    EXPECT_EQ(codes, c.codes);
    // The writer must be done before its end of the pair is closed, or it could send into a
    // descriptor number that has been given out again.
    EXPECT_TRUE(writer.joinWithin(10))
        << "the writer of the reply had not ended 10 s after the client read it";
    close(pair[1]);
  }
}

}  // namespace
