// The game's score, lives and extra-life schedule, and entering a score
// into the hall of fame.
#pragma once

#include "GamePrefs.h"

// Counters of the running game.
struct ScoreKeeper {
  int32 score;
  int32 highScore;
  int16 lives;
  int16 levelsCompleted;
  int32 scoreStep;   // where the last extra life was counted from
  int32 scoreRange;  // points between extra lives
};

// The lives a new game starts with.
const int16 kStartLives = 5;

// A new game: score 0, the given lives, first extra life at 10 000.
void NewScore(ScoreKeeper* keeper, int32 highScore, int16 lives);
// Adds points; raises the high score; gives at most one extra life per
// call, at 10 000, 50 000, 100 000, 150 000 and so on. Returns whether a
// life was given.
bool AddScore(ScoreKeeper* keeper, int32 points);

// Enters score into the ten entries below every entry at least as high
// (equal scores stay above), moving the rest down and dropping the last.
// The name of the slot is kept for the score window to replace. Returns the
// rank, or -1 when ten scores are at least as high.
int16 InsertScore(ScoreList* scores, int32 score, int16 levels, int16 mode, int32 date);
