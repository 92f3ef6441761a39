// The game's three small windows around its levels and scores: the
// starting-level chooser "Select Starting Level", the name entry "Enter
// Your Name" after a high score, and "Mazlo Deluxe Hall Of Fame".
#pragma once

#include "GamePrefs.h"

#include <Messenger.h>
#include <Window.h>

class BMenuField;
class BPopUpMenu;
class BStringView;
class BTextControl;

// Chooses the level file and level number where linear play starts. On
// "Okay" (or the close box) the preferences and the game's start take
// them and play becomes linear; "Cancel" changes nothing. owner, the game
// window, gets 'rmLW' either way and has its 'pLin' item marked and 'pRan'
// unmarked on "Okay". prefs must outlive the window; the level table must
// not change while it is open.
class PelkLevelsWindow : public BWindow {
 public:
  PelkLevelsWindow(BPoint leftTop, GamePrefs* prefs, BMessenger owner);

  bool QuitRequested() override;
  void DispatchMessage(BMessage* message, BHandler* handler) override;
  void BuildLevelsNumMenu(int16 count, bool clear);

  int16 StartingLevel() const { return fStartingLevel; }
  const char* LevelFileName() const { return fFileName; }

 private:
  BPopUpMenu* fFileMenu;
  BMenuField* fFileField;
  BPopUpMenu* fNumberMenu;
  BMenuField* fNumberField;
  bool fSaveOnClose;
  int16 fStartingLevel;
  char fFileName[256];
  GamePrefs* fPrefs;
  BMessenger fOwner;
};

// A modal window that asks for the player's name; on closing the typed
// name (at most 31 bytes) goes into name, the 32-byte name field of the new
// hall-of-fame entry at index, and an open hall-of-fame window highlights
// that row.
class PelkScoreWindow : public BWindow {
 public:
  PelkScoreWindow(BPoint leftTop, char* name, int16 index);

  bool QuitRequested() override;

 private:
  BTextControl* fNameControl;
  char* fName;
  int16 fIndex;
};

// The ten best scores; the highlighted row (none when outside 0 ... 9) is
// red. scores (ten entries) must outlive the window; owner gets 'rmHf' when
// it closes.
class PelkHOFWindow : public BWindow {
 public:
  PelkHOFWindow(BPoint leftTop, int16 highlighted, const ScoreList* scores, BMessenger owner);

  bool QuitRequested() override;
  void MessageReceived(BMessage* message) override;
  void FillFields();
  void SetHilited(int16 row);
  // The text a row's view shows: column 0 name ... 4 date.
  const char* CellText(int16 row, int16 column) const;
  rgb_color RowColor(int16 row) const;

 private:
  BStringView* fRows[kScoreCount][5];
  int16 fHighlighted;
  const ScoreList* fScores;
  BMessenger fOwner;
};
