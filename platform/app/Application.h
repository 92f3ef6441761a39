// BApplication: the program's looper, run on the main thread.
//
// Run() runs the message loop on the calling thread (after ReadyToRun) and
// returns when the application quits. B_QUIT_REQUESTED may be posted from
// any thread; the default QuitRequested() asks every window in turn (its
// QuitRequested(), with the window locked from the application's thread),
// quits those that agree and, when all did, lets the loop end. Windows are
// the interface kit's: each window registers itself with the application
// kit while it exists (AppHooks.h), which is the list CountWindows(),
// WindowAt() and the quit handling walk.
//
// SetCursor takes the legacy 68-byte cursor (16, 1, hot x, hot y, 32 bytes
// of colour bits, 32 bytes of mask bits); the server and tests read it back
// through AppHooks.h. The constructor makes be_app, be_app_messenger and
// be_clipboard; the destructor clears them.
#pragma once

#include <Looper.h>
#include <Messenger.h>

#include <string>

class BWindow;
class BClipboard;

// The system's pointer in the legacy format, for SetCursor: an arrow whose
// tip is the hot spot.
extern const unsigned char B_HAND_CURSOR[68];
// The text pointer, an I-beam whose middle is the hot spot.
extern const unsigned char B_I_BEAM_CURSOR[68];

class BApplication : public BLooper {
 public:
  explicit BApplication(const char* signature);
  BApplication(const char* signature, status_t* error);
  ~BApplication() override;

  status_t InitCheck() const;

  thread_id Run() override;
  void Quit() override;
  bool QuitRequested() override;
  void DispatchMessage(BMessage* message, BHandler* handler) override;

  virtual void ReadyToRun();
  virtual void ArgvReceived(int32 argc, char** argv);
  virtual void RefsReceived(BMessage* message);
  virtual void AboutRequested();

  void SetCursor(const void* cursor);

  int32 CountWindows() const;
  BWindow* WindowAt(int32 index) const;

  // Platform extension: the signature given to the constructor.
  const char* Signature() const;
  // Platform extension: the program's command line, copied. When it holds
  // arguments after the program's name, Run delivers it first as
  // B_ARGV_RECEIVED ("argc", "argv" strings), before ReadyToRun; with none,
  // nothing is delivered. It waits in the queue from this call on (the
  // platform is not idle until it is handled). Called before Run (later
  // calls do nothing); a second call replaces the first.
  void SetCommandLine(int argc, const char* const* argv);

 private:
  std::string fSignature;
  BMessage* fCommandLine = nullptr;  // queued until Run moves it first
  status_t fInitStatus;
  BClipboard* fOwnClipboard = nullptr;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;
