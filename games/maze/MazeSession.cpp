// Start-up and quit of the game's data.
#include "MazeSession.h"

#include "Fatal.h"
#include "Levels.h"
#include "Objects.h"

#include <Alert.h>
#include <Mime.h>

// Fills the shared frames, scripts and levels at start and releases them at quit. StartSession
// reads the preferences first, because the level load takes its start file and level from them,
// and sets gLayout before choosing and cutting the sprite sheet. EndSession frees those globals
// and writes the preferences back only when no fatal error was recorded.
bool StartSession(MazeSession* session, const char* appFolder, const char* settingsFolder,
                  int32 screenWidth) {
  ClearFatalError();
  session->started = false;
  session->prefsPath = std::string(settingsFolder) + "/" + kPrefsFileName;
  if (!ReadPrefs(session->prefsPath.c_str(), &session->prefs)) DefaultPrefs(&session->prefs);
  gLayout = LayoutForScreen(screenWidth);
  if (!SetAppFolder(appFolder)) {
    DisplayFatalError("%s $ The application folder's path is too long.", "MazloApp");
    return false;
  }
  BitmapGrabber grabber(gLayout.bigSprites ? "Pelk Graphics Big" : "Pelk Graphics", true);
  if (!grabber.HasData()) return false;
  if (grabber.CreateBitmap(true) == nullptr) {
    DisplayFatalError("%s $ Cannot create main bitmap.", "MazloApp");
    return false;
  }
  session->started = true;
  return LoadFrames(grabber, gLayout.sprSide, &gFrames) && LoadXSheets("PelkWindow", gXSheets) &&
         LoadLevels("PelkWindow", session->prefs.startFile, session->prefs.startLevel);
}

void AdviseOnScreen(GamePrefs* prefs, color_space space, int32 width, int32 height) {
  if (!ScreenDeservesWarning(*prefs, space, width, height)) return;
  BAlert* alert =
      new BAlert("",
                 "Mazlo Deluxe runs best in an 8-bits (256 colors), 800x600 or bigger "
                 "workspace.",
                 "Got It", "Don't Tell Me Again", nullptr, B_WIDTH_FROM_LABEL, B_INFO_ALERT);
  // Go() blocks until an answer and returns the button's index from zero, so 1 is "Don't Tell Me
  // Again"; only bit 0 of flags changes.
  if (alert->Go() == 1) prefs->flags |= 1;
}

void RemoveObsoleteTypes() {
  BMimeType obsolete("data/x-Mazlo_Deluxe");
  if (obsolete.IsInstalled()) obsolete.Delete();
}

bool EndSession(MazeSession* session) {
  FreeFrames(&gFrames);
  // The reference lets the loop clear the slot itself, so SetSheet sees a freed script as absent
  // instead of following a dangling pointer.
  for (XSheet*& sheet : gXSheets) {
    FreeXSheet(sheet);
    sheet = nullptr;
  }
  FreeLevels();
  bool ok = true;
  if (LastFatalError()[0] == '\0') ok = WritePrefs(session->prefsPath.c_str(), session->prefs);
  session->started = false;
  return ok;
}
