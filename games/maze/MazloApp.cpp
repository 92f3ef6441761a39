// The program "Mazlo Deluxe": the application object, its fatal-error path
// and start-up and quit around the game window.
#include "Fatal.h"
#include "Levels.h"
#include "MazeSession.h"
#include "PelkWindow.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <FindDirectory.h>
#include <Path.h>
#include <Screen.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

class MazloApp : public BApplication {
 public:
  MazloApp() : BApplication("application/x-vnd.Tervolin-Mazlo_Deluxe") {
    fSession.started = false;
  }

  void ReadyToRun() override {
    BPath settings;
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings, true) != B_OK) {
      DisplayFatalError("%s $ Cannot access the settings folder.", TypeName(typeid(*this)));
      return;
    }
    BScreen screen;
    BRect frame = screen.Frame();
    if (!StartSession(&fSession, AppFolderOfProgram().c_str(), settings.Path(),
                      (int32)(frame.right - frame.left + 1)))
      return;
    PelkWindow* window = new PelkWindow(&fSession.prefs);
    window->Show();
    window->Lock();
    if (!window->NewGame(beginLevelFile, beginLevelNum))
      DisplayFatalError("%s $ Cannot start the game thread.", TypeName(typeid(*this)));
    window->Unlock();
  }

  // The windows are gone by now (each stopped the game as it closed).
  void Quit() override {
    EndSession(&fSession);
    BApplication::Quit();
  }

 private:
  // The folder that holds the program file, ending in "/".
  static std::string AppFolderOfProgram() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "./";
    std::string program(path, (size_t)length);
    return program.substr(0, program.rfind('/') + 1);
  }

  MazeSession fSession;
};

namespace {

// Standard error, a stop alert with one button "Quit", then quit.
void fatalQuit(const char* text) {
  fprintf(stderr, "%s\n", text);
  BAlert* alert = new BAlert("", text, "Quit", nullptr, nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
  alert->Go();
  be_app->PostMessage(B_QUIT_REQUESTED);
}

}  // namespace

int main() {
  SetFatalHandler(fatalQuit);
  MazloApp* app = new MazloApp;
  app->Run();
  delete app;
  return 0;
}
