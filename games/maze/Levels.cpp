// Level file reading, the level tables and level choice.
#include "Levels.h"

#include "Fatal.h"
#include "Sprites.h"

#include <RegularFile.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

LevelList gLevels = {0, 0, nullptr};
uint8* gLevelsFlag = nullptr;
int16 beginLevelFile = 0, beginLevelNum = 0;
// Working copy of the level being played; changes through SetMazeCell leave the loaded level in
// gLevels intact.
uint8 CurMaze[kMazeCells];
int16 CurFile = 0, CurLevel = 0;
int16 ToGo = 0, totalBlocks = 0;

namespace {

uint32 be32(const uint8* p) {
  // The casts come first because a byte promotes to int, where shifting by 24 could reach the sign
  // bit.
  return (uint32)p[0] << 24 | (uint32)p[1] << 16 | (uint32)p[2] << 8 | p[3];
}

// A level's offset in gLevelsFlag.
int32 flatIndex(int16 file, int16 level) {
  int32 index = level;
  for (int16 i = 0; i < file; i++) index += gLevels.files[i]->levelCount;
  return index;
}

bool readFile(const std::string& path, std::vector<uint8>* data) {
  int fd = open_regular_file(path.c_str());
  if (fd < 0) return false;
  StampDataType(path.c_str());
  uint8 chunk[65536];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) data->insert(data->end(), chunk, chunk + got);
  close(fd);
  // Zero means the end was reached; a negative result is a read error, and the data gathered so
  // far does not count.
  return got == 0;
}

}  // namespace

int32 CellPoints(uint8 cell) {
  switch (cell) {
    case 46:
      return 100;
    case 48:
      return 250;
    case 76:
      return 400;
    case 47:
      return 10;
    case 77:
      return 15;
    case 78:
      return 20;
    case 79:
      return 25;
    case 80:
      return 30;
    default:
      return 0;
  }
}

// SetCurrentLevel counts the cells to clear with this, so it has to agree with CellPoints on what
// can be eaten.
bool IsEatable(uint8 cell) { return cell == 46 || cell == 47 || cell == 48 || cell > 75; }

// A 48-byte header comes first, big-endian: the level count at 4, the title from 6, the kind at
// 40. The levels follow, kMazeCells bytes each. Null means the data does not fit this form or
// memory ran out.
LevelFile* ParseLevelFile(const uint8* data, size_t size, const char* name) {
  if (size < 48) return nullptr;
  // Counts from 0x8000 up turn negative here and are refused together with zero below.
  int16 count = (int16)(data[4] << 8 | data[5]);
  uint32 kind = be32(data + 40);
  if ((kind != 'Defa' && kind != 'Cust') || count <= 0) return nullptr;
  size_t bytes = (size_t)count * kMazeCells;
  // Subtracting is safe from wrapping because size is at least 48 by now. Bytes after the last
  // level are ignored.
  if (size - 48 < bytes) return nullptr;
  for (size_t i = 0; i < bytes; i++)
    if (data[48 + i] > kMaxCell) return nullptr;
  // Header and levels share one block, so a single free releases the file; FreeLevels relies on
  // that.
  LevelFile* file = (LevelFile*)calloc(1, sizeof(LevelFile) + bytes);
  if (file == nullptr) return nullptr;
  snprintf(file->name, sizeof file->name, "%s", name);
  file->unused1 = (int32)be32(data);
  file->levelCount = count;
  memcpy(file->title, data + 6, sizeof file->title);
  file->kind = kind;
  file->unused2 = (int32)be32(data + 44);
  memcpy(file->levels, data + 48, bytes);
  return file;
}

// Leaves an empty list behind, so it can be called again or before the first load; free and
// delete[] accept null.
void FreeLevels() {
  for (int16 i = 0; i < gLevels.fileCount; i++) free(gLevels.files[i]);
  delete[] gLevels.files;
  delete[] gLevelsFlag;
  gLevels = {0, 0, nullptr};
  gLevelsFlag = nullptr;
}

bool LoadLevels(const char* reporter, const char* startFile, int16 startLevel) {
  FreeLevels();
  std::string folder = std::string(AppFolder()) + "Pelk Levels";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    DisplayFatalError("%s $ Cannot access levels directory '%s'.", reporter, folder.c_str());
    return false;
  }
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir))
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
      names.push_back(entry->d_name);
  closedir(dir);
  // readdir promises no order. Sorting fixes the file indices, and with them the sequence
  // AdvanceLevel follows.
  std::sort(names.begin(), names.end());
  gLevels.files = new (std::nothrow) LevelFile*[names.size() + 1];
  if (gLevels.files == nullptr) {
    DisplayFatalError("Not enough memory to read levels list.");
    return false;
  }
  for (const std::string& name : names) {
    std::vector<uint8> data;
    std::string path = folder + "/" + name;
    // A folder, FIFO or device under the folder is no level file.
    if (!readFile(path, &data)) {
      DisplayFatalError("%s $ Cannot access level file '%s'.", reporter, name.c_str());
      FreeLevels();
      return false;
    }
    LevelFile* file = ParseLevelFile(data.data(), data.size(), name.c_str());
    // A readable file that is no level file is passed over silently, while one that cannot be read
    // fails the whole load.
    if (file == nullptr) continue;
    // Every file holds a level, so the file count stays within the total.
    if (gLevels.total > INT16_MAX - file->levelCount) {
      free(file);
      continue;
    }
    gLevels.files[gLevels.fileCount++] = file;
    gLevels.total = (int16)(gLevels.total + file->levelCount);
  }
  if (gLevels.fileCount == 0) {
    DisplayFatalError("%s $ No level files available in '%s'.", reporter, folder.c_str());
    FreeLevels();
    return false;
  }
  // The trailing parentheses zero the array, so every level starts out unvisited.
  gLevelsFlag = new (std::nothrow) uint8[gLevels.total]();
  if (gLevelsFlag == nullptr) {
    DisplayFatalError("Not enough memory to setup levels list.");
    FreeLevels();
    return false;
  }
  beginLevelNum = startLevel;
  beginLevelFile = LevelFileIndex(startFile);
  // The file index is checked before it is used. An unknown file or a level out of range falls
  // back to the very first level without an error.
  if (beginLevelFile < 0 || beginLevelNum < 0 ||
      beginLevelNum >= gLevels.files[beginLevelFile]->levelCount) {
    beginLevelFile = 0;
    beginLevelNum = 0;
  }
  return true;
}

int16 LevelFileIndex(const char* name) {
  for (int16 i = 0; i < gLevels.fileCount; i++)
    if (strcmp(gLevels.files[i]->name, name) == 0) return i;
  return -1;
}

bool SetCurrentLevel(int16 file, int16 level) {
  if (file < 0 || file >= gLevels.fileCount) {
    DisplayFatalError("Bad level file selected.");
    return false;
  }
  if (level < 0 || level >= gLevels.files[file]->levelCount) {
    DisplayFatalError("Bad level number selected.");
    return false;
  }
  memcpy(CurMaze, gLevels.files[file]->levels + (size_t)level * kMazeCells, kMazeCells);
  ToGo = 0;
  for (uint8 cell : CurMaze)
    if (IsEatable(cell)) ToGo++;
  totalBlocks = ToGo;
  // Loading a level marks it visited, which is what makes GetRandomLevel pass it over. CurFile and
  // CurLevel are not updated here.
  SetLevelFlag(file, level);
  return true;
}

// Continues from CurLevel, which must be a level of *file. After the last level of the last file
// it wraps to level 0 of file 0.
int16 AdvanceLevel(int16* file) {
  if (CurLevel + 1 < gLevels.files[*file]->levelCount) return (int16)(CurLevel + 1);
  *file = (int16)((*file + 1) % gLevels.fileCount);
  return 0;
}

int16 GetRandomLevel(int16* file) {
  int16 i = (int16)GetRandom(0, (uint16)gLevels.fileCount);
  if (i == gLevels.fileCount) i--;
  int16 n = gLevels.files[i]->levelCount;
  int16 j = (int16)GetRandom(0, (uint16)n);
  if (j == n) j--;
  // From the random start it walks on to the next unvisited level, crossing into following files.
  // The step limit is one full round, so when all are visited it ends on the level it started
  // from.
  for (int32 steps = 0; GetLevelFlag(i, j) && steps < gLevels.total; steps++) {
    if (++j == n) {
      i = (int16)((i + 1) % gLevels.fileCount);
      j = 0;
      n = gLevels.files[i]->levelCount;
    }
  }
  *file = i;
  return j;
}

void SetLevelFlag(int16 file, int16 level) { gLevelsFlag[flatIndex(file, level)] = 1; }
bool GetLevelFlag(int16 file, int16 level) { return gLevelsFlag[flatIndex(file, level)] != 0; }
void ResetLevelFlags() {
  if (gLevelsFlag != nullptr) memset(gLevelsFlag, 0, (size_t)gLevels.total);
}

// Row by row, with no range check: callers pass wrapped coordinates, as step produces.
uint8 GetMazeCell(int16 column, int16 row) { return CurMaze[column + kMazeColumns * row]; }
void SetMazeCell(int16 column, int16 row, uint8 value) {
  CurMaze[column + kMazeColumns * row] = value;
}

// The result runs from low up to but not including high: for 0 and 10 the largest draw gives 65535
// * 10 / 65536 = 9. high must not be below low; the product always fits in 32 bits.
uint16 GetRandom(uint16 low, uint16 high) {
  uint32 r = (uint32)random() & 0xffff;
  return (uint16)(low + (r * (uint32)(high - low)) / 65536);
}
