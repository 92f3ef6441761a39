// Ghost direction choice: free cells, the four chasing choosers, fleeing,
// eyes going home with their loop guard, and the sheets of each direction.
#pragma once

#include "Objects.h"

// Sheet offset of ghost kind 0-3 (its sheets are kind 0's minus this).
int16 GhostSheetOffset(int16 kind);

// Whether the next cell from (column, row) that way, wrapping at the maze
// edges, is free for a living ghost (walls 1-45, 49-75) or for eyes (the
// door 45 is open to them).
bool CheckDir(int16 direction, int16 column, int16 row);
bool CheckEyesDir(int16 direction, int16 column, int16 row);

void SetGhostDir(Blit* g, int16 d);
void SetAwayDir(Blit* g, int16 d);
void SetEyesDir(Blit* g, int16 d);

// Choosers; each applies its result when it differs from the direction.
void ChooseDir(Blit* g);  // by kind
void StraightDir(Blit* g);
void QuasiStraightDir(Blit* g);
void OrthoDir(Blit* g);
void RandomDir(Blit* g);
void AwayDir(Blit* g);
void DeadDir(Blit* g);

int16 GhostAvoidLoop(Blit* g, int16 proposed, int16 homeColumn, int16 homeRow, const bool free[4]);
void ClearHistory(Blit* g);
