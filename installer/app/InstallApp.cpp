// The installer application's start-up and its modal alert functions.
#include "InstallApp.h"

#include "Alerts.h"
#include "InstallPack.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Errors.h>
#include <Path.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

// Starts the installer on its own executable and shows messages as modal alerts. The constructor
// settles which file is the package and points the engine's alert sink at ModalAlerts, so errors
// met while ReadyToRun opens the package reach the user. A package with an entry passes to
// OpenInstallWindow, which keeps it until the destructor frees it and resets the sink.
const char* errCONTINUE = "Continue";
entry_ref InstallApp::appRef;

static const char* kSignature = "application/x-qorel-Inst";

int32 doError(const char* fmt, const char* arg, const char* button0, const char* button1,
              const char* button2) {
  std::string text;
  if (arg != nullptr) {
    // Room for both texts and two more bytes, as the message was sized.
    size_t size = strlen(fmt) + strlen(arg) + 2;
    // The two characters of "%s" vanish in the result, which leaves room for the closing zero: "a
    // %s" with "xy" gets 4 + 2 + 2 = 8 bytes and needs 5.
    text.resize(size);
    snprintf(&text[0], size, fmt, arg);
    // Cuts off the unused zero bytes, which would otherwise count as part of the string.
    text.resize(strlen(text.c_str()));
  } else {
    text = fmt;
  }
  BAlert* alert =
      new BAlert("", text.c_str(), button0, button1, button2, B_WIDTH_FROM_WIDEST, B_WARNING_ALERT);
  // Go() blocks until a button is pressed and deletes the alert itself.
  return alert->Go();
}

int32 doError(const char* fmt, const char* arg) {
  return doError(fmt, arg, "OK", nullptr, nullptr);
}

int32 doFatal(const char* fmt, const char* arg) {
  return doError(fmt, arg, "Quit", nullptr, nullptr);
}

int32 handleInstallError(const char* fmt, const char* arg, status_t, DestManager*) {
  return doError(fmt, arg, errCONTINUE, "Cancel", nullptr) == 1 ? (int32)B_CANCELED : 0;
}

// The engine's alerts shown as the application's modal alerts. The
// engine's texts are complete: "%" in them is not a format.
static int32 ModalAlerts(AlertKind kind, const char* text) {
  switch (kind) {
    case kAlertFatal:
      return doError(text, nullptr, "Quit", nullptr, nullptr);
    case kAlertQuestion:
      return doError(text, nullptr, errCONTINUE, "Cancel", nullptr) == 1 ? 1 : 0;
    case kAlertError:
    default:
      return doError(text, nullptr, "OK", nullptr, nullptr);
  }
}

InstallApp::InstallApp(const entry_ref* self) : BApplication(kSignature), fPackage(nullptr) {
  entry_ref ref;
  if (self != nullptr) {
    ref = *self;
  } else {
    char path[B_PATH_NAME_LENGTH];
    // readlink() writes no closing zero, so one byte is kept for it. On failure the reference
    // stays unset.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length > 0) {
      path[length] = 0;
      get_ref_for_path(path, &ref);
    }
  }
  appRef = ref;
  SetAlertSink(ModalAlerts);
  SetGlobals(appRef);
}

InstallApp::~InstallApp() {
  delete fPackage;
  SetAlertSink(nullptr);
}

void InstallApp::SetGlobals(const entry_ref&) {}

void InstallApp::FreeGlobals() {}

void InstallApp::ReadyToRun() {
  InstallPack* package = new InstallPack(appRef, true);
  // Nothing was handed over, so the package is deleted here. The quit message is queued and ends
  // the loop after this method returns.
  if (package->Entry() == nullptr) {
    delete package;
    PostMessage(B_QUIT_REQUESTED);
    return;
  }
  char name[B_FILE_NAME_LENGTH] = "";
  package->Entry()->GetName(name);
  OpenInstallWindow(name, package);
}

bool InstallApp::QuitRequested() { return BApplication::QuitRequested(); }

// Takes ownership and frees the package held before, which must therefore be a different object.
void InstallApp::OpenInstallWindow(const char*, InstallPack* package) {
  delete fPackage;
  fPackage = package;
}
