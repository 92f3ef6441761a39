// One level of the maze game in motion: setting up the six objects, each
// object's step (player, ghosts, fruit), the ghost movers, and the
// animation step that moves everything and redraws the off-screen image.
#pragma once

#include "Objects.h"
#include "PelkBitmap.h"
#include "Scores.h"

// The running game's counters, shared with the view.
extern ScoreKeeper gScore;
// Whether the eating sound is on (the menu's flag).
extern bool gEatingSound;

void SetBlit(uint32 type, Blit* b, int16 sheet, int16 column, int16 row, int16 direction);
// Sets up the six objects of the level into the six records given.
void InitObjects(Blit records[6]);
void ChangePelkDir(Blit* b, int16* direction);
// One step of one object; true only when the player's caught animation
// has just ended (a life was taken).
bool DeltaBlit(Blit* b);

void DispatchGhost(Blit* g);
void LurkGhost(Blit* g);
void MoveGhost(Blit* g);
void AwayGhost(Blit* g);
void DeadGhost(Blit* g);

// Draws CurMaze into the play area of image.
void DrawMaze(PelkBitmap* image);

enum StepResult { kStepGoing, kStepLifeLost, kStepGameOver, kStepLevelDone };
// The animation step: restores what lay under each sprite, moves the six
// objects, saves the new backgrounds and draws the sprites. After a lost
// life the level restarts with fresh objects (the maze keeps its food).
StepResult GameStep(PelkBitmap* image, Blit records[6]);
// One frame of the wait behind "Get Ready": objects 0-4 get back what lay
// under them, advance their frame and are drawn in place. Answers the union
// of their squares (the area to copy to the screen).
BRect AnimateWaitingObjects(PelkBitmap* image);
