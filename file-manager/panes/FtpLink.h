// FtpLink: the FTP client as a pane's list sees it - the calls of its FTP
// mode, made by a maker that the transfers side installs (the panes sit
// below the client; the application and the tests install the maker).
//
// Results are the client's: 0 success, small numbers for local failures
// (2 a time-out), else the server's unexpected reply code. Every call
// blocks until the server answered or the time-out passed. A link belongs
// to the list that made it; Disconnect before deleting a connected one.
#pragma once

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <memory>
#include <string>
#include <vector>

class DirListItem;

// Log lines (code -1) and progress; 0 stops a transfer.
typedef int (*FtpLinkCallback)(int code, int64 bytes, char* text, void* userData);

// The colours of the rows a listing makes.
struct FtpRowColours {
  rgb_color back, text, selText, selBack;
};

class FtpLink {
 public:
  virtual ~FtpLink() = default;
  virtual void SetHost(const char* host, unsigned int port) = 0;
  virtual int Connect(const char* user, const char* password) = 0;
  virtual int Disconnect() = 0;
  virtual int ChangeDir(const char* dir) = 0;
  virtual int PrintDir(std::string* dir) = 0;
  // LIST of the current folder (active data connection) into rows, in
  // the order of the lines; unsafe names give no row.
  virtual int ListRows(const FtpRowColours& colours,
                       std::vector<std::unique_ptr<DirListItem>>* rows) = 0;
  virtual int MakeDir(const char* name) = 0;
  virtual int RemoveDir(const char* name) = 0;
  virtual int DeleteFile(const char* name) = 0;
  virtual int RenameFile(const char* from, const char* to) = 0;
};

typedef FtpLink* (*FtpLinkMaker)(unsigned int timeoutMs, FtpLinkCallback callback,
                                 void* userData);

// Installs the maker (null removes it); thread-safe.
void SetFtpLinkMaker(FtpLinkMaker maker);
// A new link from the installed maker; null when none is installed.
FtpLink* MakeFtpLink(unsigned int timeoutMs, FtpLinkCallback callback, void* userData);
