// The program "Mazlo Deluxe": the application object, its fatal-error path
// and start-up and quit around the game window.
#include "AboutWindow.h"
#include "Fatal.h"
#include "GameFonts.h"
#include "Levels.h"
#include "GameSound.h"
#include "MazeSession.h"
#include "PelkSounds.h"
#include "PelkWindow.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <DisplayServer.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <Screen.h>

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The folder that holds the program file, ending in "/".
std::string AppFolderOfProgram() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "./";
  std::string program(path, (size_t)length);
  return program.substr(0, program.rfind('/') + 1);
}

}  // namespace

class MazloApp : public BApplication {
 public:
  MazloApp() : BApplication("application/x-vnd.Tervolin-Mazlo_Deluxe") { fSession.started = false; }

  void ReadyToRun() override {
    BPath settings;
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings, true) != B_OK) {
      DisplayFatalError("%s $ Cannot access the settings folder.", TypeName(typeid(*this)));
      return;
    }
    BScreen screen;
    BRect frame = screen.Frame();
    const int32 width = (int32)(frame.right - frame.left + 1);
    if (!StartSession(&fSession, AppFolderOfProgram().c_str(), settings.Path(), width)) return;
    AdviseOnScreen(&fSession.prefs, screen.ColorSpace(), width,
                   (int32)(frame.bottom - frame.top + 1));
    // The game's titles need its two faces; without them it stops here.
    if (!FindGameFonts(TypeName(typeid(*this)))) return;
    RemoveObsoleteTypes();
    // The sound manager reports its own fatal errors; the game then ends.
    fSounds = std::make_unique<PelkSounds>(AppFolderOfProgram().c_str(), &fSession.prefs, 12);
    if (!fSounds->IsValid()) return;
    SetGameSounds(fSounds.get());
    fSounds->StartupMusic();
    // The main screen shows until the player starts a game.
    fWindow = new PelkWindow(&fSession.prefs, fSounds.get());
    fGame = BMessenger(fWindow);
    fWindow->Show();
  }

  // "About Mazlo Deluxe": the help pages beside the program, one window.
  void AboutRequested() override {
    BRect frame(0, 0, 0, 0);
    if (fGame.LockTarget()) {
      frame = fWindow->Frame();
      fWindow->Unlock();
    }
    const std::string help = AppFolderOfProgram() + kHelpFileName;
    RequestAboutWindow(&fAbout, frame, help.c_str(), BMessenger(this));
  }

  void MessageReceived(BMessage* message) override {
    if (message->what == 'rmAw') {
      fAbout = BMessenger();
      return;
    }
    BApplication::MessageReceived(message);
  }

  // The windows are gone by now (each stopped the game as it closed).
  void Quit() override {
    SetGameSounds(nullptr);
    fSounds.reset();
    EndSession(&fSession);
    BApplication::Quit();
  }

 private:
  MazeSession fSession;
  BMessenger fAbout;
  PelkWindow* fWindow = nullptr;  // the game window, alive while fGame is valid
  BMessenger fGame;
  std::unique_ptr<PelkSounds> fSounds;
};

namespace {

std::atomic<bool> sFatal{false};

// Standard error, a stop alert with one button "Quit" (where a display can
// show it: nobody could close one that no display shows), then quit with a
// failure status.
void fatalQuit(const char* text) {
  fprintf(stderr, "%s\n", text);
  sFatal = true;
  if (interface_kit::display_usable()) {
    BAlert* alert = new BAlert("", text, "Quit", nullptr, nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
    alert->Go();
  }
  be_app->PostMessage(B_QUIT_REQUESTED);
}

}  // namespace

int main() {
  // Before anything draws text: the game's font setup beside the program.
  UseGameFontConfig(AppFolderOfProgram().c_str());
  SetFatalHandler(fatalQuit);
  MazloApp* app = new MazloApp;
  app->Run();
  delete app;
  return sFatal ? 1 : 0;
}
