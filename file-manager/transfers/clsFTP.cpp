// The FTP client: control connection, reply reading, login, folder commands
// and the data transfers over active or passive connections.
#include "clsFTP.h"

#include "Helpers.h"

#include <RegularFile.h>
#include <SafeSave.h>
#include <String.h>
#include <Utf8.h>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <memory>

namespace {

// A reply (all its lines) longer than this is refused and the connection
// dropped: no server needs it and a hostile one cannot grow it without end.
const size_t kReplyLimit = 64 * 1024;
// Data reads move at most this much at a time.
const size_t kBlock = 256 * 1024;
// The callback hears of progress at most once per this many bytes.
const int64 kProgressStep = 64 * 1024;

// Arguments may be null: they are then empty texts.
const char* Text(const char* text) { return text != nullptr ? text : ""; }

// A command ends at its line break, so a name such as "a\r\nDELE b" would reach the server as two
// commands. The public methods ask this before they build a line. Null has no break and passes.
bool HasLineBreak(const char* text) { return text != nullptr && strpbrk(text, "\r\n") != nullptr; }

// A local file name the client may create: no folder part, not "." or "..".
bool IsPlainName(const char* name) {
  // Null and the empty name are refused as well. "a/b" fails for its slash, while "..a" is an
  // ordinary name and passes.
  return name != nullptr && *name != '\0' && strchr(name, '/') == nullptr &&
         strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

// The pace of a transfer: spans of one time-out each, in which at least
// kFtpMinProgress bytes must move.
class Pace {
 public:
  // The first span starts here, so a Pace is made right before the transfer loop it measures.
  explicit Pace(int timeoutMs) : fTimeout(timeoutMs), fStart(clsFTP::NowMs()) {}
  int64 Deadline() const { return fStart + fTimeout; }
  // False when a span has ended with too little moved; a span that moved
  // enough gives way to the next.
  bool Kept(int64 bytes) {
    const int64 now = clsFTP::NowMs();
    if (now < Deadline()) return true;
    // Only what moved within this span counts, so a fast start cannot make up for a later stall.
    if (bytes - fBytes < kFtpMinProgress) return false;
    // The next span starts now and not at the old deadline: a call that comes late does not
    // shorten it.
    fStart = now;
    fBytes = bytes;
    return true;
  }

 private:
  int64 fTimeout;
  int64 fStart;
  int64 fBytes = 0;
};

// Setting -1 makes a second call do nothing. Abort, Fail and Finish may close the same transfer's
// sockets one after another, and a number closed twice could by then belong to another descriptor.
void CloseSocket(int* socket) {
  if (*socket >= 0) close(*socket);
  *socket = -1;
}

// Closes with a reset, so the peer sees an aborted transfer and not an
// ordinary end of data.
void ResetSocket(int* socket) {
  if (*socket < 0) return;
  // Lingering switched on with zero seconds makes close drop unsent data and send a reset instead
  // of the usual end of stream.
  linger l{1, 0};
  setsockopt(*socket, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  CloseSocket(socket);
}

// The value of the digits after the last "(" of a RETR reply (servers
// announce the size as "(2048 bytes)"); 0 when there are none.
int64 AnnouncedSize(const char* reply) {
  // The last parenthesis is taken because the file name may hold one too: "150 Opening a(1).bin
  // (2048 bytes)" gives 2048, not 1. A result of 0 means an unknown size, for which the callers
  // show no percentage and check no length.
  const char* open = strrchr(reply, '(');
  if (open == nullptr) return 0;
  int64 value = 0;
  for (const char* p = open + 1; *p >= '0' && *p <= '9'; p++) {
    // The largest value that can still take a digit 9 without overflow; a longer number is treated
    // as no size at all.
    if (value > (INT64_MAX - 9) / 10) return 0;
    value = value * 10 + (*p - '0');
  }
  return value;
}

}  // namespace

// One data transfer's sockets and counts.
struct clsFTP::Transfer {
  // This and `passive` are filled by position where a Transfer is made, so they must stay the
  // first two fields, in this order. Fail logs this text.
  const char* failText;
  bool passive;
  // The socket on which an active transfer waits for the server; -1 means none, which CloseSocket
  // skips. A passive transfer never opens it.
  int listener = -1;
  int data = -1;
  // Bytes moved so far, beside the expected total in `size`, where 0 stands for unknown.
  int64 bytes = 0;
  int64 size = 0;
};

// Where sent data comes from; Read gives -1 on a local failure, 0 at the end.
class clsFTP::Source {
 public:
  virtual ~Source() = default;
  virtual ssize_t Read(char* buffer, size_t length) = 0;
};

namespace {

// Collects a transfer in memory, up to FtpMemoryLimit(). The text belongs to the caller and must
// outlive the sink.
class StringSink : public clsFTP::Sink {
 public:
  explicit StringSink(std::string* text) : fText(text) {}
  bool Write(const char* data, size_t length) override {
    // Compared by subtraction, so that a large length cannot overflow a sum. The text must not
    // already be over the limit; the callers start with an empty one. False makes Receive stop
    // with FTP_LOCAL_FILE.
    if (length > FtpMemoryLimit() - fText->size()) return false;
    fText->append(data, length);
    return true;
  }
  void Discard() override { fText->clear(); }

 private:
  std::string* fText;
};

// Only passes the bytes on. Whether the file is kept is settled by Download, which owns the save
// and ends it with Commit or Discard.
class SaveSink : public clsFTP::Sink {
 public:
  explicit SaveSink(SafeSave* save) : fSave(save) {}
  bool Write(const char* data, size_t length) override {
    return fSave->Write(data, length) == B_OK;
  }

 private:
  SafeSave* fSave;
};

// Reads from a descriptor it does not own: Upload opens it and closes it after the transfer.
class FileSource : public clsFTP::Source {
 public:
  explicit FileSource(int fd) : fFd(fd) {}
  ssize_t Read(char* buffer, size_t length) override {
    for (;;) {
      const ssize_t n = read(fFd, buffer, length);
      if (n < 0 && errno == EINTR) continue;
      return n < 0 ? -1 : n;
    }
  }

 private:
  int fFd;
};

class BufferSource : public clsFTP::Source {
 public:
  BufferSource(const char* data, int64 length) : fData(data), fLeft(length) {}
  ssize_t Read(char* buffer, size_t length) override {
    // With 600 KiB left and blocks of 256 KiB the reads give 256, 256 and 88 KiB, then 0, which
    // tells Send that the end is reached.
    const size_t n = (int64)length < fLeft ? length : (size_t)fLeft;
    memcpy(buffer, fData, n);
    fData += n;
    fLeft -= (int64)n;
    return (ssize_t)n;
  }

 private:
  const char* fData;
  int64 fLeft;
};

// kTimedOut stands for every wait that failed, a Stop or a socket error included; FTPReadString
// asks m_Stopped to tell a stop from the rest.
enum LineStatus { kLine, kClosed, kTimedOut, kTooLong };

}  // namespace

clsFTP::clsFTP(unsigned int timeoutMs, FtpCallback callback, void* userData)
    : m_UserData(userData), m_Callback(callback) {
  m_Reply[0] = '\0';
  SetTimeout(timeoutMs);
  // Non-blocking, so Stop can never hang on its write. If it cannot be made, ReadyBefore watches
  // the socket alone, and a Stop is noticed when that wait ends.
  m_StopEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

clsFTP::clsFTP(const char* host, unsigned int port, const char* proxyHost, unsigned int proxyPort,
               unsigned int timeoutMs, FtpCallback callback, void* userData)
    : clsFTP(timeoutMs, callback, userData) {
  SetHost(host, port, proxyHost, proxyPort);
}

// Closes the connection without a QUIT; a caller who wants a proper farewell calls Disconnect
// first.
clsFTP::~clsFTP() {
  CloseControl();
  if (m_StopEvent >= 0) close(m_StopEvent);
  free(m_Host);
  free(m_ProxyHost);
}

// Keeps its own copies of the names, made by strdup and therefore released with free. A null proxy
// host switches the proxy off, and the proxy port is then ignored. An open connection is not
// touched: the new host counts from the next Connect.
void clsFTP::SetHost(const char* host, unsigned int port, const char* proxyHost,
                     unsigned int proxyPort) {
  free(m_Host);
  free(m_ProxyHost);
  m_Host = host != nullptr ? strdup(host) : nullptr;
  m_Port = port;
  m_UseProxy = proxyHost != nullptr;
  m_ProxyHost = m_UseProxy ? strdup(proxyHost) : nullptr;
  if (m_UseProxy) m_ProxyPort = proxyPort;
}

// The field is an int, so larger values are capped: 4,000,000,000 becomes 2,147,483,647 instead of
// turning negative and putting every deadline in the past.
void clsFTP::SetTimeout(unsigned int ms) { m_TimeoutMs = (int)(ms > INT32_MAX ? INT32_MAX : ms); }

void clsFTP::Log(const char* format, ...) {
  if (m_Callback == nullptr) return;
  char line[2048];
  va_list args;
  va_start(args, format);
  utf8_vformat(line, sizeof line, format, args);
  va_end(args);
  // A percentage of -1 marks a line of text; Progress passes 0 to 100 for the same argument.
  m_Callback(-1, 0, line, m_UserData);
}

void clsFTP::CloseControl() {
  CloseSocket(&m_Socket);
  // Bytes left over from the old connection would otherwise be read as the first replies of the
  // next one.
  m_Pending.clear();
}

// Takes over an open control connection: the client owns the socket from here and closes it. The
// transfer type goes back to 0, unknown, so the next transfer sends TYPE again.
void clsFTP::Adopt(int socket) {
  CloseControl();
  m_Socket = socket;
  m_TransferType = 0;
}

int64 clsFTP::NowMs() {
  timespec now;
  // The monotonic clock, so that setting the system time neither cuts a wait short nor stretches
  // it.
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (int64)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void clsFTP::Stop() {
  // The flag is set before the wake-up, so a thread that the event wakes from poll already finds
  // it. No method here clears the flag or empties the event: every later wait is cancelled as
  // well.
  m_Stopped.store(true);
  const uint64_t one = 1;
  if (m_StopEvent >= 0 && write(m_StopEvent, &one, sizeof one) < 0) {
    // The counter is full: a wake-up is pending anyway.
  }
}

// Bounds the waits of one public call by one time-out in all: nested calls
// (Connect's login) share the outermost one's deadline.
class clsFTP::Operation {
 public:
  // An end time other than 0 means that an outer call already set the limit. SendUser inside
  // Connect finds it and leaves it alone, both here and on destruction; called on its own, it sets
  // and clears a limit of its own.
  explicit Operation(clsFTP* client) : fClient(client), fOuter(client->m_OperationEnd != 0) {
    if (!fOuter) fClient->m_OperationEnd = NowMs() + fClient->m_TimeoutMs;
  }
  ~Operation() {
    if (!fOuter) fClient->m_OperationEnd = 0;
  }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

 private:
  clsFTP* fClient;
  bool fOuter;
};

int64 clsFTP::StepDeadline() const {
  // The earlier of the two limits wins. With a time-out of 60,000 ms, a step that begins 45,000 ms
  // into an operation gets the remaining 15,000 and not another 60,000.
  const int64 step = NowMs() + m_TimeoutMs;
  return m_OperationEnd != 0 && m_OperationEnd < step ? m_OperationEnd : step;
}

// A transfer may rightly run far longer than one time-out, since Pace watches it. Without a new
// limit at its successful end, the wait for the closing reply would find the operation's deadline
// already past.
void clsFTP::DataMoved() {
  if (m_OperationEnd != 0) m_OperationEnd = NowMs() + m_TimeoutMs;
}

// Waits until the socket can be read or written. False covers a stop, the deadline, a bad socket
// and a socket error alike; callers that care look at m_Stopped and the clock afterwards.
bool clsFTP::ReadyBefore(int socket, bool forReading, int64 deadlineMs) {
  if (socket < 0) return false;
  const short events = forReading ? POLLIN : POLLOUT;
  pollfd p[2] = {{socket, events, 0}, {m_StopEvent, POLLIN, 0}};
  // Once past the deadline, what is ready at that moment still counts.
  for (bool polled = false;; polled = true) {
    if (m_Stopped.load()) return false;
    const int64 left = deadlineMs - NowMs();
    if (left <= 0 && polled) return false;
    // poll takes an int, so a longer wait is cut to the largest one; the loop then waits again for
    // the rest.
    const int wait = left <= 0 ? 0 : left > INT32_MAX ? INT32_MAX : (int)left;
    const int n = poll(p, m_StopEvent >= 0 ? 2 : 1, wait);
    if (n < 0 && errno == EINTR) continue;
    // The flag is asked again after the wait, so a stop wins even when the socket became ready at
    // the same moment.
    if (n < 0 || m_Stopped.load()) return false;
    if (n == 0) continue;
    if (p[0].revents & (POLLERR | POLLNVAL)) return false;
    // A hang-up counts as ready, because data may still be waiting to be read before the end of
    // the stream.
    if (p[0].revents & (events | POLLHUP)) return true;
  }
}

// Asks the local system only and sends nothing: a server that has gone away without notice still
// reads as connected until the next exchange with it.
bool clsFTP::IsConnected() {
  sockaddr_in peer;
  socklen_t length = sizeof peer;
  return m_Socket >= 0 && getpeername(m_Socket, (sockaddr*)&peer, &length) == 0;
}

// Sends one command, which brings its own CR LF, and shows it to the callback. A failed send is
// not reported here; the reply read after it shows the failure.
void clsFTP::FTPWriteString(const char* text) {
  const char* p = text;
  size_t left = strlen(text);
  const int64 deadline = StepDeadline();
  // A command line nearly always fits at once: it is sent first and only
  // a full socket is waited on. After Stop nothing more goes out.
  while (left > 0 && !m_Stopped.load()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error code instead of a signal
    // that would end the process.
    const ssize_t n = send(m_Socket, p, left, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      p += n;
      left -= (size_t)n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
    if (!ReadyBefore(m_Socket, false, deadline)) break;
  }
  if (m_Callback == nullptr) return;
  // The password is kept out of the log, and the fixed row of stars does not give away its length.
  // This relies on SendPass starting its line with "PASS".
  if (strncmp(text, "PASS", 4) == 0) {
    char masked[] = "PASS ******\r\n";
    m_Callback(-1, 0, masked, m_UserData);
  } else {
    std::string line(text);
    m_Callback(-1, 0, &line[0], m_UserData);
  }
}

// Takes the next whole line (LF included) from the control connection,
// joining pieces that came in separate reads, by the reply's deadline. A
// last line without LF before the server closed counts as a line.
static LineStatus ReadControlLine(clsFTP* client, int socket, int64 deadline, std::string* pending,
                                  std::string* line) {
  size_t scanned = 0;
  for (;;) {
    // The search resumes where the last one ended, so a line that comes in many small pieces is
    // not scanned from its start each time. What follows the LF stays in `pending` for the next
    // call.
    const size_t lf = pending->find('\n', scanned);
    if (lf != std::string::npos) {
      line->assign(*pending, 0, lf + 1);
      pending->erase(0, lf + 1);
      return kLine;
    }
    scanned = pending->size();
    // Reached only when no LF was found, so it bounds a single endless line; FTPReadString bounds
    // the sum of the lines.
    if (scanned > kReplyLimit) return kTooLong;
    if (!client->ReadyBefore(socket, true, deadline)) return kTimedOut;
    char chunk[4096];
    const ssize_t n = recv(socket, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (pending->empty()) return kClosed;
      line->swap(*pending);
      pending->clear();
      return kLine;
    }
    pending->append(chunk, (size_t)n);
  }
}

// Reads one reply and leaves its text in m_Reply for PrintDir, the passive reply and the announced
// size. Gives the server's code, FTP_TIMEOUT, FTP_CANCELLED, or 0 when the connection closed or
// was dropped. A client without a socket gets FTP_TIMEOUT at once.
int clsFTP::FTPReadString() {
  m_Reply[0] = '\0';
  size_t used = 0;
  size_t total = 0;
  int code = 0;
  std::string line;
  char prefix[3] = {0, 0, 0};
  bool multi = false;
  // The whole reply, every line of it, within one time-out and within what
  // is left of the operation's.
  const int64 deadline = StepDeadline();
  for (bool first = true;; first = false) {
    const LineStatus status =
        m_Socket < 0 ? kTimedOut : ReadControlLine(this, m_Socket, deadline, &m_Pending, &line);
    if (status == kTimedOut) {
      const bool stopped = m_Stopped.load();
      strcpy(m_Reply, stopped ? "STOPPED" : "TIMEOUT");
      Log("%s", m_Reply);
      return stopped ? FTP_CANCELLED : FTP_TIMEOUT;
    }
    if (status == kLine) total += line.size();
    if (status == kTooLong || total > kReplyLimit) {
      Log("Reply longer than %u bytes: connection dropped.", (unsigned)kReplyLimit);
      // The rest of the long reply would be taken for the answers to later commands, so the
      // connection cannot be used further.
      CloseControl();
      m_Reply[0] = '\0';
      return 0;
    }
    if (status == kClosed) {
      // A close before any line leaves no text at all. A close in the middle of a reply also gives
      // 0, but what came before it stays in m_Reply.
      if (first) return 0;
      code = 0;
      break;
    }
    // The first line is kept as far as it fits; a later line only whole.
    if (first || used + line.size() < sizeof m_Reply) {
      // A line cut to fit splits no character.
      const size_t n = utf8_prefix_length(line.data(), line.size(), sizeof m_Reply - 1 - used);
      memcpy(m_Reply + used, line.data(), n);
      used += n;
      m_Reply[used] = '\0';
    }
    if (first) {
      code = fm::atoi(line.c_str());
      // "230-Welcome" opens a reply of several lines, which runs until a line with the same three
      // characters and no hyphen after them, such as "230 Done". Lines between may start with
      // anything, other digits included.
      multi = line.size() >= 4 && line[3] == '-';
      memcpy(prefix, line.data(), std::min<size_t>(3, line.size()));
      if (!multi) break;
    } else if (line.size() >= 3 && memcmp(line.data(), prefix, 3) == 0 &&
               (line.size() == 3 || line[3] != '-')) {
      break;
    }
  }
  Log("%s", m_Reply);
  return code;
}

// The result of a reply that was not the one hoped for. No reply at all
// (the connection closed or was dropped) reads as code 0, which must not
// pass for FTP_OK.
static int Unexpected(int code) { return code == 0 ? FTP_NO_GREETING : code; }

// Sends one whole line and reads its one reply. Gives FTP_OK for either expected code, otherwise
// the server's code or a local error. Commands with a single good code pass it twice. The caller
// has already refused line breaks.
int clsFTP::Command(const std::string& line, int expected1, int expected2) {
  FTPWriteString(line.c_str());
  const int code = FTPReadString();
  m_LastCode = code;
  return code == expected1 || code == expected2 ? FTP_OK : Unexpected(code);
}

// The reply code, with a closed connection (no code) as 421.
static int LoginResult(int code) { return code == 230 || code == 202 ? FTP_OK : Unexpected(code); }

// A 331 is returned as it is: it asks for the password, and Connect goes on with SendPass.
int clsFTP::SendUser(const char* user) {
  Operation operation(this);
  if (HasLineBreak(user)) return FTP_BAD_ARGUMENT;
  std::string line = std::string("USER ") + Text(user);
  // The proxy learns the real server from the user name: user "bob" for "host" on port 21 is sent
  // as "USER bob@host:21".
  if (m_UseProxy) {
    char suffix[300];
    snprintf(suffix, sizeof suffix, "@%s:%u", m_Host != nullptr ? m_Host : "", m_Port);
    line += suffix;
  }
  line += "\r\n";
  FTPWriteString(line.c_str());
  m_LastCode = FTPReadString();
  return LoginResult(m_LastCode);
}

int clsFTP::SendPass(const char* password) {
  Operation operation(this);
  if (HasLineBreak(password)) return FTP_BAD_ARGUMENT;
  FTPWriteString((std::string("PASS ") + Text(password) + "\r\n").c_str());
  m_LastCode = FTPReadString();
  return LoginResult(m_LastCode);
}

int clsFTP::SendAcct(const char* account) {
  Operation operation(this);
  if (HasLineBreak(account)) return FTP_BAD_ARGUMENT;
  FTPWriteString((std::string("ACCT ") + Text(account) + "\r\n").c_str());
  m_LastCode = FTPReadString();
  return LoginResult(m_LastCode);
}

int clsFTP::ConnectSocket(int sock, const sockaddr_in* address) {
  // Without blocking, connect returns at once and the waiting is left to ReadyBefore, which keeps
  // the deadline and hears a Stop. The old flags come back at the end, on failure too. The caller
  // closes the socket.
  const int flags = fcntl(sock, F_GETFL);
  fcntl(sock, F_SETFL, flags | O_NONBLOCK);
  int result = connect(sock, (const sockaddr*)address, sizeof *address);
  if (result != 0 && errno == EINPROGRESS) {
    // Starts as an error, so that a wait that failed counts as a failed connection. A writable
    // socket alone proves nothing: SO_ERROR tells how the attempt ended.
    int error = ETIMEDOUT;
    socklen_t length = sizeof error;
    if (ReadyBefore(sock, false, StepDeadline()))
      getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length);
    result = error == 0 ? 0 : -1;
  }
  fcntl(sock, F_SETFL, flags);
  return result == 0 ? FTP_OK : FTP_CONNECT_FAILED;
}

// Opens the connection, reads the greeting and goes through the login as far as the given texts
// allow. A failure closes the socket, so the client is left either with a usable session or with
// none.
int clsFTP::Connect(const char* user, const char* password, const char* account) {
  Operation operation(this);
  CloseControl();
  // A new session starts with the server's own transfer type, so what was set on the last
  // connection no longer counts.
  m_TransferType = 0;
  if (m_Stopped.load()) return FTP_CANCELLED;
  if (HasLineBreak(user) || HasLineBreak(password) || HasLineBreak(account)) {
    Log("Refused a login text holding a line break: nothing sent.");
    return FTP_BAD_ARGUMENT;
  }
  // With a proxy the connection goes to the proxy; the real host then appears only in the USER
  // line.
  const char* host = m_UseProxy ? m_ProxyHost : m_Host;
  const unsigned int port = m_UseProxy ? m_ProxyPort : m_Port;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons((uint16_t)port);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host == nullptr || getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) {
    Log("Error initailizing local host.");
    return FTP_HOST_UNKNOWN;
  }
  address.sin_addr = ((sockaddr_in*)found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  m_Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_Socket < 0) {
    Log("Error initializing control socket.");
    return FTP_NO_SOCKET;
  }
  if (ConnectSocket(m_Socket, &address) != FTP_OK) {
    CloseControl();
    if (m_Stopped.load()) return FTP_CANCELLED;
    Log("Unable to connect to host");
    return FTP_CONNECT_FAILED;
  }
  int code = FTPReadString();
  // A server that is not ready yet says 120; up to three more replies may
  // come before its 220, whatever they are.
  if (code == 120)
    for (int more = 0; code != 220 && more < 3; more++) code = FTPReadString();
  m_LastCode = code;
  if (m_Stopped.load()) {
    code = FTP_CANCELLED;
  } else if (code != 220) {
    code = FTP_NO_GREETING;
  } else if (user != nullptr) {
    // Each answer asks for the next step: 331 for the password, 332 for the account. A text that
    // was not given ends the chain there.
    code = SendUser(user);
    if (code == 331 && password != nullptr) code = SendPass(password);
    if (code == 332 && account != nullptr) code = SendAcct(account);
  }
  // These codes keep the connection open: 220 when no user was given, 331 or 332 when the next
  // text is missing, which the caller can still send with SendPass or SendAcct.
  if (code == FTP_OK || code == 220 || code == 331 || code == 332) return code;
  Log("Exception: %d - Error connecting to server.", code);
  CloseControl();
  return code;
}

int clsFTP::Disconnect() {
  Operation operation(this);
  // Already closed: the answer comes from the last code, so a second call after a good QUIT gives
  // FTP_OK again.
  if (m_Socket < 0) return m_LastCode == 221 ? FTP_OK : m_LastCode;
  if (m_Stopped.load()) {
    CloseControl();
    return FTP_CANCELLED;
  }
  FTPWriteString("QUIT\r\n");
  m_LastCode = FTPReadString();
  CloseControl();
  return m_LastCode == 221 ? FTP_OK : m_LastCode;
}

// Folder commands.

int clsFTP::Refused() {
  Log("Refused a name holding a line break: nothing sent.");
  return FTP_BAD_ARGUMENT;
}

// No folder means staying where we are, which is a success without a command. Only the exact text
// ".." becomes CDUP; "../a" is sent with CWD.
int clsFTP::ChangeDir(const char* dir) {
  Operation operation(this);
  if (dir == nullptr || *dir == '\0') return FTP_OK;
  if (HasLineBreak(dir)) return Refused();
  if (strcmp(dir, "..") == 0) return Command("CDUP\r\n", 200, 250);
  return Command(std::string("CWD ") + dir + "\r\n", 250, 250);
}

int clsFTP::PrintDir(std::string* dir) {
  Operation operation(this);
  dir->clear();
  const int result = Command("PWD\r\n", 257, 250);
  if (result != FTP_OK) return result;
  // After the code, the blank and the opening quote, up to the last quote.
  const size_t length = strlen(m_Reply);
  if (length <= 5) return result;
  // In the reply 257 "/pub" is current, the text from position 5 starts with /pub, and the last
  // quote ends it there. Searching from the end keeps a quote inside the folder name.
  const char* start = m_Reply + 5;
  const char* quote = strrchr(start, '"');
  dir->assign(start, quote != nullptr ? (size_t)(quote - start) : strlen(start));
  return result;
}

int clsFTP::MakeDir(const char* name) {
  Operation operation(this);
  if (HasLineBreak(name)) return Refused();
  return Command(std::string("MKD ") + Text(name) + "\r\n", 257, 257);
}

int clsFTP::RemoveDir(const char* name) {
  Operation operation(this);
  if (HasLineBreak(name)) return Refused();
  return Command(std::string("RMD ") + Text(name) + "\r\n", 250, 250);
}

int clsFTP::DeleteFile(const char* name) {
  Operation operation(this);
  if (HasLineBreak(name)) return Refused();
  return Command(std::string("DELE ") + Text(name) + "\r\n", 250, 250);
}

int clsFTP::RenameFile(const char* from, const char* to) {
  Operation operation(this);
  if (HasLineBreak(from) || HasLineBreak(to)) return Refused();
  // The server keeps this name until RNTO, which must follow directly. A refused name, for
  // instance of a missing file, ends the call before RNTO is sent.
  const int result = Command(std::string("RNFR ") + Text(from) + "\r\n", 350, 350);
  if (result != FTP_OK) return result;
  return Command(std::string("RNTO ") + Text(to) + "\r\n", 250, 250);
}

// Data connections.

int clsFTP::SetType(int type) {
  if (m_TransferType == type) return FTP_OK;
  const int result = Command(type == 2 ? "TYPE I\r\n" : "TYPE A\r\n", 200, 200);
  if (result == FTP_OK) m_TransferType = type;
  return result;
}

// Opens the listening socket of an active transfer and fills `address` with what PORT must
// announce. On a failure the socket may still be open; Begin closes it through Fail.
int clsFTP::FTPInitDataConnection(int* listener, sockaddr_in* address) {
  *listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (*listener < 0) {
    Log("Error initializing data connection.");
    return FTP_DATA_CONNECTION;
  }
  // The address the server already reaches us on, whatever the host name
  // maps to; the system picks the port.
  socklen_t length = sizeof *address;
  if (getsockname(m_Socket, (sockaddr*)address, &length) != 0) {
    Log("Error getting host IP for data connection.");
    return FTP_DATA_CONNECTION;
  }
  address->sin_port = 0;
  if (bind(*listener, (sockaddr*)address, sizeof *address) != 0) {
    Log("Error binding data connection.");
    return FTP_DATA_CONNECTION;
  }
  length = sizeof *address;
  // Asked again after bind, because only now does the address hold the port that the system picked
  // in place of 0.
  if (getsockname(*listener, (sockaddr*)address, &length) != 0) {
    Log("Error getting port number for data connection.");
    return FTP_DATA_CONNECTION;
  }
  if (listen(*listener, 5) != 0) {
    Log("Error listening on data connection.");
    return FTP_DATA_CONNECTION;
  }
  return FTP_OK;
}

int clsFTP::FTPSendPort(const sockaddr_in* address) {
  const uint32_t host = ntohl(address->sin_addr.s_addr);
  const unsigned int port = ntohs(address->sin_port);
  char line[64];
  // The port goes out as two numbers, high byte first: 50000 is sent as 195,80, since 195 * 256 +
  // 80 = 50000. The address was turned to host order above, so the shifts give its parts from left
  // to right.
  snprintf(line, sizeof line, "PORT %u,%u,%u,%u,%u,%u\r\n", host >> 24, (host >> 16) & 255,
           (host >> 8) & 255, host & 255, port >> 8, port & 255);
  return Command(line, 200, 200);
}

// Takes the port from the six numbers after the last parenthesis: a group ending in 195,80 gives
// 50000. The first four are checked for form only and not handed out. False for a missing number,
// one above 255 or port 0.
bool clsFTP::ParsePassiveReply(const char* reply, unsigned int* port) {
  const char* p = strrchr(reply, '(');
  if (p == nullptr) return false;
  p++;
  unsigned int numbers[6];
  for (int i = 0; i < 6; i++) {
    if (i > 0 && *p++ != ',') return false;
    while (*p == ' ') p++;
    if (*p < '0' || *p > '9') return false;
    unsigned int value = 0;
    for (int digits = 0; *p >= '0' && *p <= '9'; p++, digits++) {
      // A fourth digit ends the attempt, which also keeps `value` far from overflow.
      if (digits == 3) return false;
      value = value * 10 + (unsigned)(*p - '0');
    }
    if (value > 255) return false;
    numbers[i] = value;
  }
  *port = numbers[4] * 256 + numbers[5];
  return *port != 0;
}

int clsFTP::FTPSendPASV(sockaddr_in* address) {
  FTPWriteString("PASV\r\n");
  m_LastCode = FTPReadString();
  if (m_LastCode != 227) return Unexpected(m_LastCode);
  unsigned int port = 0;
  socklen_t length = sizeof *address;
  // The address comes from the control connection and not from the reply, so the data connection
  // goes to the machine we already talk to, even when the server announces an address that cannot
  // be reached from here.
  if (!ParsePassiveReply(m_Reply, &port) ||
      getpeername(m_Socket, (sockaddr*)address, &length) != 0) {
    Log("Unusable passive reply.");
    return FTP_DATA_CONNECTION;
  }
  address->sin_port = htons((uint16_t)port);
  return FTP_OK;
}

int clsFTP::AcceptFromServer(int listener, int* data) {
  sockaddr_in server;
  socklen_t length = sizeof server;
  if (getpeername(m_Socket, (sockaddr*)&server, &length) != 0) return FTP_DATA_CONNECTION;
  // One deadline for all rounds: refused connections do not prolong the wait for the right one.
  const int64 deadline = StepDeadline();
  for (;;) {
    if (!ReadyBefore(listener, true, deadline)) return m_Stopped ? FTP_CANCELLED : FTP_TIMEOUT;
    sockaddr_in peer;
    length = sizeof peer;
    const int fd = accept4(listener, (sockaddr*)&peer, &length, SOCK_CLOEXEC);
    // The connection may have gone between the wait and the accept; the next round waits again
    // within the same deadline.
    if (fd < 0) continue;
    if (peer.sin_family == AF_INET && peer.sin_addr.s_addr == server.sin_addr.s_addr) {
      *data = fd;
      return FTP_OK;
    }
    // Only the server may send or take our data.
    char text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    Log("Refused a data connection from %s.", text);
    close(fd);
  }
}

// Logs the failure, closes the transfer's own sockets and hands the result back, so callers can
// return it in one step. The control connection stays open for further commands.
int clsFTP::Fail(Transfer* transfer, int result) {
  Log("Exception: %d - %s", result, transfer->failText);
  CloseSocket(&transfer->listener);
  CloseSocket(&transfer->data);
  return result;
}

// Prepares the data connection, sends the command and returns FTP_OK once data can flow. On any
// other result the transfer's sockets are already closed, and callers just return.
int clsFTP::Begin(Transfer* transfer, int type, const std::string& command) {
  sockaddr_in address{};
  // An active transfer must listen before the command goes out, since the server may connect as
  // soon as it reads it. A passive one connects first, to the port that PASV gave.
  if (!transfer->passive) {
    if (FTPInitDataConnection(&transfer->listener, &address) != FTP_OK ||
        FTPSendPort(&address) != FTP_OK)
      return Fail(transfer, FTP_DATA_CONNECTION);
  }
  int result = SetType(type);
  if (result != FTP_OK) return Fail(transfer, result);
  if (transfer->passive) {
    result = FTPSendPASV(&address);
    if (result != FTP_OK) return Fail(transfer, result);
    transfer->data = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (transfer->data < 0) {
      Log("Error initializing data socket.");
      return FTP_NO_SOCKET;
    }
    if (ConnectSocket(transfer->data, &address) != FTP_OK) {
      CloseSocket(&transfer->data);
      Log("Unable to connect to host");
      return FTP_CONNECT_FAILED;
    }
  }
  FTPWriteString(command.c_str());
  m_LastCode = FTPReadString();
  // Only 125 and 150 announce a transfer. Any other reply ends the command, so nothing is left to
  // abort.
  if (m_LastCode != 125 && m_LastCode != 150) return Fail(transfer, Unexpected(m_LastCode));
  if (!transfer->passive) {
    result = AcceptFromServer(transfer->listener, &transfer->data);
    CloseSocket(&transfer->listener);
    if (result != FTP_OK) {
      // The server has already agreed to the transfer and owes a closing reply; Abort collects it,
      // so that it is not read as the answer to the next command.
      Abort(transfer);
      return Fail(transfer, result);
    }
  }
  return FTP_OK;
}

int clsFTP::Finish(Transfer* transfer) {
  // Closing our side marks the end of an upload. It must come before the reply is read: the server
  // confirms only after it has seen the end, and both sides would wait for each other.
  if (transfer->data >= 0) shutdown(transfer->data, SHUT_WR);
  CloseSocket(&transfer->data);
  m_LastCode = FTPReadString();
  return m_LastCode == 226 || m_LastCode == 250 ? FTP_OK : Unexpected(m_LastCode);
}

// Ends a transfer that the server has accepted and brings the replies back in step with the
// commands. It gives no result: the caller returns the error that led here.
void clsFTP::Abort(Transfer* transfer) {
  FTPWriteString("ABOR\r\n");
  ResetSocket(&transfer->data);
  CloseSocket(&transfer->listener);
  // The aborted transfer's own end reply, then the one to ABOR, unless the
  // server had nothing left to abort.
  int code = FTPReadString();
  // A server that breaks off sends two replies, such as 426 for the transfer and 226 for ABOR, so
  // a second one is read. A 225 says that nothing was running and stands alone; after a time-out,
  // a stop or a close no second one is awaited.
  if (code != 225 && code != FTP_TIMEOUT && code != FTP_CANCELLED && code != 0)
    code = FTPReadString();
  // Replies still to come would be taken for later commands' own.
  if (code == FTP_TIMEOUT) {
    Log("No answer to ABOR in time: connection closed.");
    CloseControl();
  }
}

// False when the callback asks to cancel by returning 0. The `final` call reports what the steps
// left out: a file of 100 bytes is below one step and is heard of only there. An empty transfer
// reports nothing.
bool clsFTP::Progress(int64 bytes, int64 size, int64* lastReported, bool final) {
  if (m_Callback == nullptr) return true;
  if (bytes - *lastReported < kProgressStep && !(final && bytes > *lastReported)) return true;
  *lastReported = bytes;
  int percent = 0;
  // More bytes than expected still show as 100, and an unknown size as 0.
  if (size > 0) percent = bytes >= size ? 100 : (int)(bytes * 100 / size);
  return m_Callback(percent, bytes, m_Reply, m_UserData) != 0;
}

// Moves data from the server to the sink until the server closes the connection. FTP_OK means only
// that the stream ended in order; whether it was complete shows in Finish and, for files, in the
// size check of Download.
int clsFTP::Receive(Transfer* transfer, Sink* sink) {
  std::unique_ptr<char[]> buffer(new char[kBlock]);
  int64 reported = 0;
  Pace pace(m_TimeoutMs);
  for (;;) {
    if (!pace.Kept(transfer->bytes)) return FTP_TIMEOUT;
    if (!ReadyBefore(transfer->data, true, pace.Deadline())) {
      if (m_Stopped.load()) return FTP_CANCELLED;
      // The span has run out: going round lets Kept start a new one if enough moved. A wait that
      // failed earlier for another reason falls through to recv, which then finds the socket's
      // error or end.
      if (NowMs() >= pace.Deadline()) continue;  // the pace decides
    }
    // Does not block even if the socket turns out to have nothing after all, so neither the pace
    // nor a Stop can be missed here.
    const ssize_t n = recv(transfer->data, buffer.get(), kBlock, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FTP_DATA_LOST;
    if (n == 0) break;
    transfer->bytes += n;
    if (!sink->Write(buffer.get(), (size_t)n)) return FTP_LOCAL_FILE;
    if (!Progress(transfer->bytes, transfer->size, &reported, false)) return FTP_CANCELLED;
  }
  // The answer is ignored: all data has arrived, and there is nothing left to cancel.
  Progress(transfer->bytes, transfer->size, &reported, true);
  DataMoved();
  return FTP_OK;
}

int clsFTP::Send(Transfer* transfer, Source* source) {
  std::unique_ptr<char[]> buffer(new char[kBlock]);
  int64 reported = 0;
  Pace pace(m_TimeoutMs);
  for (;;) {
    const ssize_t n = source->Read(buffer.get(), kBlock);
    if (n < 0) return FTP_LOCAL_FILE;
    if (n == 0) break;
    // The block goes out as far as the socket has room, and only a full
    // socket is waited on: asking before every send would cost a poll per
    // block and wait for more room than the next piece needs.
    for (ssize_t done = 0; done < n;) {
      // Asked before each piece, because a send that succeeds at once never reaches ReadyBefore,
      // where a stop would otherwise be noticed.
      if (m_Stopped.load()) return FTP_CANCELLED;
      // transfer->bytes grows only after a whole block, so the part of this block already sent is
      // added; a slow line could otherwise seem to stand still.
      if (!pace.Kept(transfer->bytes + done)) return FTP_TIMEOUT;
      const ssize_t sent = send(transfer->data, buffer.get() + done, (size_t)(n - done),
                                MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent > 0) {
        done += sent;
        continue;
      }
      if (sent < 0 && errno == EINTR) continue;
      if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return FTP_DATA_LOST;
      if (!ReadyBefore(transfer->data, false, pace.Deadline())) {
        if (m_Stopped.load()) return FTP_CANCELLED;
        if (NowMs() >= pace.Deadline()) continue;  // the pace decides
        // Neither stopped nor out of time, so the wait failed on the socket itself.
        return FTP_DATA_LOST;
      }
    }
    transfer->bytes += n;
    if (!Progress(transfer->bytes, transfer->size, &reported, false)) return FTP_CANCELLED;
  }
  Progress(transfer->bytes, transfer->size, &reported, true);
  DataMoved();
  return FTP_OK;
}

// Transfers.

int clsFTP::List(const char* path, std::string* text, bool passive) {
  text->clear();
  StringSink sink(text);
  return List(path, &sink, passive);
}

// Fetches a listing as text type and hands it to the sink as it arrives. A null path asks for the
// current folder.
int clsFTP::List(const char* path, Sink* sink, bool passive) {
  Operation operation(this);
  if (HasLineBreak(path)) return Refused();
  Transfer transfer{"Error retrieving list.", passive};
  int result =
      Begin(&transfer, 1,
            path != nullptr ? std::string("LIST ") + path + "\r\n" : std::string("LIST\r\n"));
  if (result != FTP_OK) return result;
  result = Receive(&transfer, sink);
  if (result != FTP_OK) {
    if (result == FTP_LOCAL_FILE) Log("The listing is more than the client keeps in memory.");
    // The sink may already hold part of the listing, which must not pass for a whole one.
    sink->Discard();
    Abort(&transfer);
    // No local file is involved here: a sink that refused data means lost data to the caller.
    // DownloadBuffer changes the code in the same way.
    return Fail(&transfer, result == FTP_LOCAL_FILE ? FTP_DATA_LOST : result);
  }
  Log("Read %lld bytes from server.", (long long)transfer.bytes);
  return Finish(&transfer);
}

int clsFTP::Upload(const char* localPath, const char* remoteName, bool binary, bool passive) {
  Operation operation(this);
  if (HasLineBreak(remoteName)) return Refused();
  Transfer transfer{"Error uploading file.", passive};
  // Opened before STOR, so a file we cannot read never empties the remote
  // one; without blocking, so a FIFO in its place is refused, not waited on.
  const int fd = open_regular_file(Text(localPath));
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    if (fd >= 0) close(fd);
    Log("Error opening local file.");
    return Fail(&transfer, FTP_LOCAL_FILE);
  }
  // Used for the percentage and the log only. Send reads to the real end of the file, even if the
  // file has grown since.
  transfer.size = info.st_size;
  FileSource source(fd);
  const int result = UploadFrom(&transfer, &source, remoteName, binary);
  close(fd);
  return result;
}

// The bytes are read straight from `data` during the call, so they must stay in place until it
// returns.
int clsFTP::UploadBuffer(const char* data, int64 length, const char* remoteName, bool binary,
                         bool passive) {
  Operation operation(this);
  if (HasLineBreak(remoteName)) return Refused();
  Transfer transfer{"Error uploading file.", passive};
  transfer.size = length;
  BufferSource source(data, length);
  return UploadFrom(&transfer, &source, remoteName, binary);
}

int clsFTP::UploadFrom(Transfer* transfer, Source* source, const char* remoteName, bool binary) {
  int result = Begin(transfer, binary ? 2 : 1, std::string("STOR ") + Text(remoteName) + "\r\n");
  if (result != FTP_OK) return result;
  Log("Sending %lld bytes to server.", (long long)transfer->size);
  result = Send(transfer, source);
  if (result != FTP_OK) {
    // Whatever reached the server is incomplete: abort, never report success.
    Abort(transfer);
    return Fail(transfer, result);
  }
  return Finish(transfer);
}

int clsFTP::Download(const char* remoteName, const char* localFolder, const char* localName,
                     bool binary, bool passive) {
  // The folder the user chose, links and all; one that cannot be opened
  // fails as a file that cannot be made there.
  const int folder =
      localFolder != nullptr ? open(localFolder, O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
  const int result = Download(remoteName, folder, localFolder, localName, binary, passive);
  if (folder >= 0) close(folder);
  return result;
}

int clsFTP::Download(const char* remoteName, int localFolder, const char* shownFolder,
                     const char* localName, bool binary, bool passive) {
  Operation operation(this);
  if (HasLineBreak(remoteName)) return Refused();
  if (!IsPlainName(localName) || shownFolder == nullptr) {
    Log("Refused the local name: not a plain file name.");
    return FTP_BAD_ARGUMENT;
  }
  // Only for messages and the question to the user; the file itself is made beneath the
  // descriptor. "/a//" with "b" shows as "/a/b", and "/" as "/b" without a doubled slash.
  std::string folder(shownFolder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string path = (folder == "/" ? std::string() : folder) + "/" + localName;
  struct stat existing;
  // Asked before RETR, so a skipped file costs no transfer. A link counts as existing even when
  // its target does not, since it is not followed. Without an object to ask, the download goes
  // ahead.
  if (m_OverwriteAsk != nullptr &&
      fstatat(localFolder, localName, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    switch (m_OverwriteAsk->Ask(path.c_str(), remoteName)) {
      case FtpOverwriteAsk::kReplace:
        break;
      case FtpOverwriteAsk::kSkip:
        Log("Skipped %s", path.c_str());
        return FTP_SKIPPED;
      case FtpOverwriteAsk::kCancel:
        return FTP_CANCELLED;
    }
  }
  Transfer transfer{"Error downloading file.", passive};
  int result = Begin(&transfer, binary ? 2 : 1, std::string("RETR ") + Text(remoteName) + "\r\n");
  if (result != FTP_OK) return result;
  // m_Reply still holds the reply that opened the transfer; the next reply read would overwrite
  // it.
  transfer.size = AnnouncedSize(m_Reply);
  // Made only after the server has agreed, so a refused RETR leaves the local folder as it was.
  SafeSave save(localFolder, localName);
  if (save.InitCheck() != B_OK) {
    Log("Error creating file: %s", path.c_str());
    Log("Error opening local file.");
    // The server is already sending at this point and must be told to stop.
    Abort(&transfer);
    return Fail(&transfer, FTP_LOCAL_FILE);
  }
  SaveSink sink(&save);
  result = Receive(&transfer, &sink);
  if (result == FTP_OK) {
    Log("Read %lld bytes from server.", (long long)transfer.bytes);
    result = Finish(&transfer);
    // A connection that closes early looks like an ordinary end of data; a file announced with
    // 2048 bytes that brought 1000 is caught here. An unknown size is not checked.
    if (result == FTP_OK && transfer.size > 0 && transfer.bytes != transfer.size) {
      Log("Received %lld of %lld bytes.", (long long)transfer.bytes, (long long)transfer.size);
      result = FTP_DATA_LOST;
    }
  } else {
    Abort(&transfer);
    Fail(&transfer, result);
  }
  // The save ends in just one of two ways: discarded after any failure, the server's final reply
  // included, or committed once everything has succeeded. A failed commit turns the good result
  // into FTP_LOCAL_FILE.
  if (result != FTP_OK) {
    save.Discard();
  } else if (save.Commit() != B_OK) {
    Log("Error creating file: %s", path.c_str());
    result = FTP_LOCAL_FILE;
  }
  return result;
}

// Like Download, but into memory: no local name, no question to the user and no check against the
// announced size, which serves the percentage alone.
int clsFTP::DownloadBuffer(std::string* data, const char* remoteName, bool binary, bool passive) {
  Operation operation(this);
  data->clear();
  if (HasLineBreak(remoteName)) return Refused();
  Transfer transfer{"Error downloading file.", passive};
  int result = Begin(&transfer, binary ? 2 : 1, std::string("RETR ") + Text(remoteName) + "\r\n");
  if (result != FTP_OK) return result;
  transfer.size = AnnouncedSize(m_Reply);
  StringSink sink(data);
  result = Receive(&transfer, &sink);
  if (result != FTP_OK) {
    Abort(&transfer);
    return Fail(&transfer, result == FTP_LOCAL_FILE ? FTP_DATA_LOST : result);
  }
  Log("Read %lld bytes from server.", (long long)transfer.bytes);
  return Finish(&transfer);
}
