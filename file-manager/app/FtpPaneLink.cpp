// The panes' FTP link on the file manager's own client and listing parser.
#include "FtpPaneLink.h"

#include "DirListItem.h"
#include "FtpLink.h"
#include "GetEntries.h"
#include "clsFTP.h"

namespace {

// Adapts clsFTP to the FtpLink interface that the panes use. InstallFtpPaneLink registers Make,
// and each call of Make builds a ClientLink with its own client, timeout and callback. Most
// methods pass straight through; ListRows also turns the listing into pane rows in the given
// colours, and Disconnect first asks whether there is a connection.
class ClientLink : public FtpLink {
 public:
  ClientLink(unsigned int timeoutMs, FtpLinkCallback callback, void* userData)
      : fClient(timeoutMs, callback, userData) {}
  void SetHost(const char* host, unsigned int port) override {
    fClient.SetHost(host, port, nullptr, 0);
  }
  int Connect(const char* user, const char* password) override {
    return fClient.Connect(user, password, nullptr);
  }
  // Without a connection this answers 0, the same as success, so it can be called twice.
  int Disconnect() override { return fClient.IsConnected() ? fClient.Disconnect() : 0; }
  int ChangeDir(const char* dir) override { return fClient.ChangeDir(dir); }
  int PrintDir(std::string* dir) override { return fClient.PrintDir(dir); }
  int ListRows(const FtpRowColours& colours,
               std::vector<std::unique_ptr<DirListItem>>* rows) override {
    FtpListRows listing(colours.back, colours.text, colours.selText, colours.selBack);
    const int result = fClient.List(nullptr, &listing, false);
    // On an error the caller's rows stay as they were; they are replaced only after a complete
    // listing.
    if (result != 0) return result;
    *rows = listing.TakeRows();
    return 0;
  }
  int MakeDir(const char* name) override { return fClient.MakeDir(name); }
  int RemoveDir(const char* name) override { return fClient.RemoveDir(name); }
  int DeleteFile(const char* name) override { return fClient.DeleteFile(name); }
  int RenameFile(const char* from, const char* to) override { return fClient.RenameFile(from, to); }
  void Stop() override { fClient.Stop(); }

 private:
  clsFTP fClient;
};

FtpLink* Make(unsigned int timeoutMs, FtpLinkCallback callback, void* userData) {
  return new ClientLink(timeoutMs, callback, userData);
}

}  // namespace

void InstallFtpPaneLink() { SetFtpLinkMaker(Make); }
