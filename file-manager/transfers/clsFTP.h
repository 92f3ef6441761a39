// clsFTP: the file manager's FTP client - one object, one control connection
// to one server (IPv4), with the folder commands and the LIST, STOR and RETR
// transfers over active (PORT) or passive (PASV) data connections.
//
// Every call blocks its thread until it is done, and nothing waits for ever:
// - the commands a call sends and the replies it reads (all their lines),
//   the connection to the server and the server's data connection must all
//   come within one time-out in all, however slowly the server hands out its
//   bytes and however many replies the call reads (an ABOR's included);
//   only a transfer's data moving at its pace gives its end reply a time-out
//   of its own;
// - a transfer must keep a pace: in every span of one time-out at least
//   kFtpMinProgress bytes must move (a transfer that ends within a span is
//   never judged), else it ends with FTP_TIMEOUT. A server dribbling a byte
//   now and then cannot hold a listing or a download open.
// Stop (from any thread) ends the running call at once and every later one
// with FTP_CANCELLED; the client is then only good for Disconnect, which
// closes without a QUIT. Otherwise one client is used by one thread at a
// time; two clients share nothing. Operations return the result codes below (never throw):
// 0 success, small numbers for local failures, otherwise the server's
// unexpected three-digit reply code. Every command, reply and error goes
// through the callback as a log line; a PASS line is logged as
// "PASS ******". Callers call Disconnect before deleting a connected client.
#pragma once

#include <SupportDefs.h>

#include "FtpLink.h"

#include <netinet/in.h>

#include <atomic>
#include <string>

// Result codes of every operation that returns int.
enum {
  FTP_OK = 0,
  FTP_DATA_CONNECTION = 1,  // data connection not set up, PORT refused, bad 227
  FTP_TIMEOUT = 2,          // no reply or data in time; the reply text is "TIMEOUT"
  FTP_BAD_ARGUMENT = 3,     // a name with CR or LF (or an unusable local name): nothing sent
  FTP_HOST_UNKNOWN = 4,
  FTP_NO_SOCKET = 5,
  FTP_CONNECT_FAILED = 6,
  FTP_LOCAL_FILE = 7,  // the local file could not be opened, read, created or written
  FTP_SKIPPED = 8,     // the overwrite question said skip: nothing sent, nothing written
  FTP_CANCELLED = 9,   // the overwrite question said cancel, the callback or Stop stopped
  FTP_DATA_LOST = 10,  // data connection broke, fewer bytes than announced, over FtpMemoryLimit()
  FTP_NO_GREETING = 421,  // no reply: the server closed the connection or it was dropped
};

// The least a transfer moves in every span of one time-out.
const int64 kFtpMinProgress = 16 * 1024;

// Log and progress callback: code -1 with bytes 0 for a log line; code =
// percent done (0 when the size is unknown) and bytes = bytes moved so far
// during a transfer, when 0 is returned the transfer stops.
typedef int (*FtpCallback)(int code, int64 bytes, char* text, void* userData);

// Asked by Download before it replaces an existing local file. The
// operation window answers through its overwrite prompt; without one the
// file is replaced.
class FtpOverwriteAsk {
 public:
  enum Answer { kReplace, kSkip, kCancel };
  virtual ~FtpOverwriteAsk() = default;
  virtual Answer Ask(const char* localPath, const char* remoteName) = 0;
};

class clsFTP {
 public:
  clsFTP(unsigned int timeoutMs, FtpCallback callback, void* userData);
  clsFTP(const char* host, unsigned int port, const char* proxyHost, unsigned int proxyPort,
         unsigned int timeoutMs, FtpCallback callback, void* userData);
  // Closes a socket left open without a QUIT.
  ~clsFTP();
  clsFTP(const clsFTP&) = delete;
  clsFTP& operator=(const clsFTP&) = delete;

  // A null proxy host means no proxy. With one, the connection goes to the
  // proxy and the user name carries "@host:port" of the real server.
  void SetHost(const char* host, unsigned int port, const char* proxyHost, unsigned int proxyPort);
  void SetTimeout(unsigned int ms);
  // Any thread: the running call returns FTP_CANCELLED at once, and so does
  // every later one (Disconnect only closes the socket).
  void Stop();
  bool Stopped() const { return m_Stopped.load(); }
  // Not owned; null = replace existing files without asking.
  void SetOverwriteAsk(FtpOverwriteAsk* ask) { m_OverwriteAsk = ask; }

  // Connects and logs in: 0 logged in; 220 (no user), 331 (no password),
  // 332 (no account) with the socket left open; else the failure code with
  // the client unconnected (2, 3, 4, 5, 6, 421 or the refusing reply).
  int Connect(const char* user, const char* password, const char* account);
  int SendUser(const char* user);
  int SendPass(const char* password);
  int SendAcct(const char* account);
  bool IsConnected();
  // Takes an already connected control socket (closing any other) as if
  // Connect had opened it, without a greeting or login.
  void Adopt(int socket);
  // QUIT, one reply, close: 0 when the reply was 221, else the stored code.
  int Disconnect();

  // ".." sends CDUP; "" sends nothing and gives 0.
  int ChangeDir(const char* dir);
  // The current remote folder, without its quotes.
  int PrintDir(std::string* dir);
  int MakeDir(const char* name);
  int RemoveDir(const char* name);
  int DeleteFile(const char* name);
  int RenameFile(const char* from, const char* to);

  // Takes a transfer's bytes as they arrive. False from Write ends the
  // transfer as failed; List calls Discard when the data connection
  // failed, the bytes taken so far being an incomplete listing.
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual bool Write(const char* data, size_t length) = 0;
    virtual void Discard() {}
  };

  // LIST (of `path` when not null) in ASCII type into `text` (empty when
  // no byte came or the data connection failed).
  int List(const char* path, std::string* text, bool passive);
  // The same handing the listing to `sink` as it arrives, so that work on
  // its lines overlaps the server's sending them; a false Write gives
  // FTP_DATA_LOST.
  int List(const char* path, Sink* sink, bool passive);
  // STOR of a local file or a block; data that cannot be read or sent
  // makes the client send ABOR and fail.
  int Upload(const char* localPath, const char* remoteName, bool binary, bool passive);
  int UploadBuffer(const char* data, int64 length, const char* remoteName, bool binary,
                   bool passive);
  // RETR into localFolder/localName through a safe save (SafeSave.h): the
  // new file replaces the name only after the server confirmed the
  // transfer (and, when it announced a size, all of it came) and the data
  // is on the disk; any failure - a full disk, the file-size limit - leaves
  // an existing file as it was and no temporary. A link at the name is
  // replaced, never written through. localName must be a plain name.
  int Download(const char* remoteName, const char* localFolder, const char* localName, bool binary,
               bool passive);
  // The same into the open folder `localFolder` (O_PATH will do; the
  // caller keeps and closes it), which stays the folder written into
  // whatever its path `shownFolder` leads to meanwhile; that path names
  // the file to the overwrite question and in the log.
  int Download(const char* remoteName, int localFolder, const char* shownFolder,
               const char* localName, bool binary, bool passive);
  int DownloadBuffer(std::string* data, const char* remoteName, bool binary, bool passive);

  // The last reply read (also "TIMEOUT").
  const char* GetReply() const { return m_Reply; }

  // Reads one reply into the reply text and returns its code: 0 when no
  // code could be read (connection closed, reply longer than 64 KiB - then
  // the connection is dropped), 2 when the whole reply did not come within
  // the time-out (the reply text "TIMEOUT"), 9 after Stop ("STOPPED").
  int FTPReadString();
  // Writes one command line (ending in CR LF) whole, then logs it.
  void FTPWriteString(const char* text);
  // Waits for the socket to be readable (or writable) until `deadlineMs`
  // (on the CLOCK_MONOTONIC scale of NowMs); false on time-out, an error
  // condition or Stop.
  bool ReadyBefore(int socket, bool forReading, int64 deadlineMs);
  // The clock of the deadlines, in milliseconds.
  static int64 NowMs();
  // The data port of a 227 reply: six numbers of 0 to 255 after its last
  // "(", the port being the fifth times 256 plus the sixth and not 0. The
  // address numbers are checked but not used: passive connections go to
  // the control connection's peer.
  static bool ParsePassiveReply(const char* reply, unsigned int* port);

  // Pieces of a transfer, named here so the source file's helpers can
  // implement them.
  struct Transfer;
  class Source;

 private:
  class Operation;
  // The deadline of the next wait on the control connection: one time-out
  // from now, or the operation's end when that comes first.
  int64 StepDeadline() const;
  // A transfer's data all moved: its end reply gets a fresh time-out.
  void DataMoved();
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void CloseControl();
  int Command(const std::string& line, int expected1, int expected2);
  int SetType(int type);
  int FTPInitDataConnection(int* listener, sockaddr_in* address);
  int FTPSendPort(const sockaddr_in* address);
  int FTPSendPASV(sockaddr_in* address);
  int ConnectSocket(int sock, const sockaddr_in* address);
  int AcceptFromServer(int listener, int* data);
  int Begin(Transfer* transfer, int type, const std::string& command);
  int UploadFrom(Transfer* transfer, Source* source, const char* remoteName, bool binary);
  int Refused();
  int Finish(Transfer* transfer);
  void Abort(Transfer* transfer);
  int Receive(Transfer* transfer, Sink* sink);
  int Send(Transfer* transfer, Source* source);
  int Fail(Transfer* transfer, int result);
  bool Progress(int64 bytes, int64 size, int64* lastReported, bool final);

  char* m_Host = nullptr;
  char* m_ProxyHost = nullptr;
  char m_Reply[1024];
  int m_LastCode = 0;
  int m_TransferType = 0;
  unsigned int m_Port = 0;
  unsigned int m_ProxyPort = 0;
  int m_Socket = -1;
  bool m_UseProxy = false;
  void* m_UserData;
  int m_TimeoutMs = 0;
  // When the running public call's time is up (CLOCK_MONOTONIC ms); 0
  // between calls.
  int64 m_OperationEnd = 0;
  FtpCallback m_Callback;
  FtpOverwriteAsk* m_OverwriteAsk = nullptr;
  // Bytes of the control connection read but not yet taken as lines.
  std::string m_Pending;
  // Stop's flag, and the descriptor that wakes a waiting poll.
  std::atomic<bool> m_Stopped{false};
  int m_StopEvent = -1;
};
