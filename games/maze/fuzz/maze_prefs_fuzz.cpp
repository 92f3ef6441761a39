// "Mazlo Data" of any content at the game's start, over the standard game
// levels: the preferences are read (defaults when they cannot be) and the
// levels loaded from what they name, as a session starts (its sprite frames
// do not depend on them and are not cut); the level named (or the first) is
// set, a random pick and the next level are chosen and a score goes into
// the hall of fame as play would; the preferences written at quit read back
// the same.
#include "Fatal.h"
#include "GamePrefs.h"
#include "Levels.h"
#include "Scores.h"
#include "Sprites.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

void Silent(const char*) {}

// A folder of this process's own: in TMPDIR, else on the memory file
// system when there is one (the preferences are saved and synced each run).
std::string SettingsFolder() {
  const char* tmp = getenv("TMPDIR");
  struct stat shm;
  const char* base = tmp != nullptr                                        ? tmp
                     : stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm"
                                                                           : "/tmp";
  std::string folder = std::string(base) + "/maze-prefs-fuzz-" + std::to_string(getpid());
  mkdir(folder.c_str(), 0700);
  return folder;
}

// Removes the folder and its file at exit.
char gFolderToRemove[4096];
void RemoveFolder() {
  unlink((std::string(gFolderToRemove) + "/" + kPrefsFileName).c_str());
  rmdir(gFolderToRemove);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = SettingsFolder();
  static const std::string path = folder + "/" + kPrefsFileName;
  static const bool removed = [] {
    snprintf(gFolderToRemove, sizeof gFolderToRemove, "%s", folder.c_str());
    return atexit(RemoveFolder) == 0;
  }();
  (void)removed;
  SetFatalHandler(Silent);
  SetAppFolder(MAZE_DATA);
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) abort();
  if (size != 0 && fwrite(data, 1, size, file) != size) abort();
  fclose(file);

  ClearFatalError();
  GamePrefs prefs;
  if (!ReadPrefs(path.c_str(), &prefs)) DefaultPrefs(&prefs);
  if (!LoadLevels("PelkWindow", prefs.startFile, prefs.startLevel)) abort();
  if (!SetCurrentLevel(beginLevelFile, beginLevelNum)) abort();
  CurFile = beginLevelFile;
  CurLevel = beginLevelNum;
  int16 next = CurFile;
  if (AdvanceLevel(&next) < 0 || next < 0 || next >= gLevels.fileCount) abort();
  int16 randomFile = CurFile;
  if (!SetCurrentLevel(randomFile, GetRandomLevel(&randomFile))) abort();
  int32 score =
      size >= 4 ? (int32)(data[0] | data[1] << 8 | data[2] << 16 | (uint32)data[3] << 24) : 0;
  int16 rank = InsertScore(prefs.scores, score, 1, prefs.playMode, 0);
  if (rank >= kScoreCount) abort();

  uint8 written[kPrefsFileSize];
  EncodePrefs(prefs, written);
  FreeLevels();
  if (!WritePrefs(path.c_str(), prefs)) abort();
  GamePrefs back;
  if (!ReadPrefs(path.c_str(), &back)) abort();
  uint8 reread[kPrefsFileSize];
  EncodePrefs(back, reread);
  if (memcmp(written, reread, kPrefsFileSize) != 0) abort();
  if (LastFatalError()[0] != '\0') abort();
  unlink(path.c_str());
  return 0;
}
