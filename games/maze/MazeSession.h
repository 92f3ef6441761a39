// The data side of the game's start and quit: preferences, layout, sprite
// frames, animation scripts and levels, loaded in start-up order and given
// back at quit. The application object drives it; any fatal error on the
// way stops the start and keeps "Mazlo Data" as it was.
#pragma once

#include "GamePrefs.h"

#include <string>

struct MazeSession {
  GamePrefs prefs;
  std::string prefsPath;  // settings folder + "Mazlo Data"
  bool started;
};

// Reads the preferences from settingsFolder (defaults when missing or
// short), picks the layout for the screen width, cuts the frames from the
// sheet in appFolder and loads its scripts and levels. False after a fatal
// error (reported through DisplayFatalError, and left in LastFatalError()).
bool StartSession(MazeSession* session, const char* appFolder, const char* settingsFolder,
                  int32 screenWidth);
// The start-up advice about the screen: unless the preferences' flag says
// not to, a screen that is not 8-bit or is smaller than 800 x 600 gets an
// information alert with "Got It" and "Don't Tell Me Again"; the second
// sets the flag, so the advice never comes again. Waits for the answer.
void AdviseOnScreen(GamePrefs* prefs, color_space space, int32 width, int32 height);
// Deletes the type the game once registered for its data
// ("data/x-Mazlo_Deluxe") from the suite's type store. The shared
// "audio/x-STrk" and the supertype "data" belong to others and stay.
void RemoveObsoleteTypes();
// Frees what StartSession loaded and writes the preferences unless a fatal
// error happened during the run. False when the write failed.
bool EndSession(MazeSession* session);
