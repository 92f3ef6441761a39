// The installer application: it opens its own executable as a
// self-extracting package and, when the package is sound, hands it to the
// install window; otherwise it has told the user why (the reader's alerts)
// and quits. Also the installer's modal alert functions, which the engine's
// alert sink is pointed at while the application lives.
#pragma once

#include <Application.h>
#include <Entry.h>

class DestManager;
class InstallPack;

extern const char* errCONTINUE;  // "Continue"

class InstallApp : public BApplication {
 public:
  // `self` names the package file; null: the running executable.
  explicit InstallApp(const entry_ref* self = nullptr);
  ~InstallApp() override;

  // Opens the package; a sound one goes to OpenInstallWindow, otherwise
  // the application quits.
  void ReadyToRun() override;
  bool QuitRequested() override;

  // The sound package (owned by the application until a window takes it),
  // or null.
  InstallPack* Package() const { return fPackage; }

  static entry_ref appRef;
  static void SetGlobals(const entry_ref& self);
  static void FreeGlobals();

 protected:
  // Where a validated package goes, with the executable's file name. The
  // installer's application overrides it to hand the package to its install
  // window; this one keeps it with the application, where a host without
  // windows finds it through Package().
  virtual void OpenInstallWindow(const char* name, InstallPack* package);

 private:
  InstallPack* fPackage;
};

// The alerts (modal: they wait for the answer on the calling thread; empty
// title, buttons sized from the widest label, warning icon). With `arg`
// the message is `fmt` formatted with it (one "%s"). The index of the
// pressed button.
int32 doError(const char* fmt, const char* arg, const char* button0, const char* button1,
              const char* button2);
int32 doError(const char* fmt, const char* arg);
// "Quit"; the caller then ends the program's work.
int32 doFatal(const char* fmt, const char* arg);
// "Continue" (0) and "Cancel" (1): B_CANCELED for "Cancel", else 0. The
// status and the destination manager are not examined.
int32 handleInstallError(const char* fmt, const char* arg, status_t status, DestManager* dest);
