// Level files (20 x 15 cells per level), the tables of all loaded levels,
// the maze being played and the choice of the next level.
#pragma once

#include <SupportDefs.h>

enum { kMazeColumns = 20, kMazeRows = 15, kMazeCells = 300, kMaxCell = 80 };

// One accepted level file; levels[300 * levelCount] follow the header.
struct LevelFile {
  char name[256];  // the folder entry's name
  int32 unused1;
  int16 levelCount;  // at least 1
  char title[34];
  uint32 kind;  // 'Defa' or 'Cust'
  int32 unused2;
  uint8 levels[1];
};

// All loaded files in folder order.
struct LevelList {
  int16 total;  // levels over all files
  int16 fileCount;
  LevelFile** files;
};

// Process-wide level state. Owned here; LoadLevels replaces it.
extern LevelList gLevels;
extern uint8* gLevelsFlag;  // one byte per level over all files, 1 = played
extern int16 beginLevelFile, beginLevelNum;
extern uint8 CurMaze[kMazeCells];
extern int16 CurFile, CurLevel;
extern int16 ToGo, totalBlocks;

// Points given for eating a cell, 0 for a cell that is not eaten.
int32 CellPoints(uint8 cell);
// Whether the cell counts toward ToGo (pills and food).
bool IsEatable(uint8 cell);

// Parses one level file from memory into a new block (free with free()).
// Null when it is short, of another kind than "Defa" or "Cust", has no
// levels (N <= 0) or a cell above 80.
LevelFile* ParseLevelFile(const uint8* data, size_t size, const char* name);

// Reads every file of AppFolder() "Pelk Levels" in name order, skipping the
// rejected ones, then sets the start of linear play from startFile and
// startLevel (file 0, level 0 when they name no loaded level). Reports its
// fatal errors through DisplayFatalError with reporter in front ("<reporter> $ Cannot access levels
// directory '...'.", "... No level files available in '...'.") and returns false.
bool LoadLevels(const char* reporter, const char* startFile, int16 startLevel);
// Drops all loaded levels.
void FreeLevels();

int16 LevelFileIndex(const char* name);
// Copies the level to CurMaze, counts ToGo and flags it played; false after
// "Bad level file selected." or "Bad level number selected.".
bool SetCurrentLevel(int16 file, int16 level);
int16 AdvanceLevel(int16* file);
int16 GetRandomLevel(int16* file);
void SetLevelFlag(int16 file, int16 level);
bool GetLevelFlag(int16 file, int16 level);
void ResetLevelFlags();
uint8 GetMazeCell(int16 column, int16 row);
void SetMazeCell(int16 column, int16 row, uint8 value);
// low + (r * (high - low)) / 65536 with r the low 16 bits of random().
uint16 GetRandom(uint16 low, uint16 high);
