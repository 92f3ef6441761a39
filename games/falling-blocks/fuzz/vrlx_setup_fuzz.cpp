// "setup.dat" of any content, read as the game starts: what is read keeps
// the promised ranges, the menus' lines of it (keys, the high-score names at
// every size, a new name typed in) stay inside the picture, and the file
// saved at exit reads back to the same settings.
#include "Effects.h"
#include "GameCore.h"
#include "Menus.h"
#include "VrlxFiles.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The globals the file holds, packed for comparison.
std::vector<uint8> Settings() {
  std::vector<uint8> out;
  auto add = [&out](const void* p, size_t n) {
    out.insert(out.end(), (const uint8*)p, (const uint8*)p + n);
  };
  for (const int32* v : {&sound_device, &mix_rate, &stereo_flag, &bit_16_flag, &music_volume,
                         &sound_fx_volume, &starting_music})
    add(v, sizeof *v);
  add(key_struct, sizeof key_struct);
  add(high_scores, sizeof high_scores);
  return out;
}

bool InRange() {
  bool rate = false;
  for (int32 listed : kMixRates) rate = rate || listed == mix_rate;
  for (const high_score& entry : high_scores)
    if (memchr(entry.name, 0, sizeof entry.name) == nullptr) return false;
  return rate && music_volume >= 0 && music_volume <= 100 && sound_fx_volume >= 0 &&
         sound_fx_volume <= 100 && starting_music >= 0 && starting_music < kMusicCount;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The game reads and writes "setup.dat" in the settings folder and reads
  // it in its current folder: a folder of this process's own, both (in TMPDIR, else on the memory
  // file system when there is one: the file is saved and synced each run). A font of every glyph
  // and a picture to draw on.
  static std::vector<uint8> screen(kPictureBytes), font(kFontMaxGlyphs * kGlyphBytes, 0xff);
  static const bool ready = [] {
    const char* tmp = getenv("TMPDIR");
    struct stat shm;
    const char* base = tmp != nullptr                                        ? tmp
                       : stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm"
                                                                             : "/tmp";
    const std::string folder = std::string(base) + "/vrlx-setup-fuzz-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    if (chdir(folder.c_str()) != 0) abort();
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    static char made[4096];
    snprintf(made, sizeof made, "%s", folder.c_str());
    atexit([] {
      unlink(setup_path().c_str());
      rmdir((std::string(made) + "/Vrellix").c_str());
      rmdir(made);
    });
    virtual_screen = screen.data();
    menu_font = font.data();
    number_of_chars = kFontMaxGlyphs;
    for (int i = 0; i < kFontMaxGlyphs; i++) width_table[i] = (uint8)(4 + i % 13);
    return true;
  }();
  (void)ready;
  FILE* file = fopen(setup_path().c_str(), "wb");
  if (file == nullptr) abort();
  if (size != 0 && fwrite(data, 1, size, file) != size) abort();
  fclose(file);

  set_default_config();
  load_config_file();
  if (!InRange()) abort();
  clear_block_array();
  for (int32 row = 0; row < kHighScoreCount; row++) {
    plot_string(160, 40 + 30 * row, high_scores[row].name, 1, 48);
    plot_string(0, 40 + 30 * row, high_scores[row].name, 0, 64);
    clear_string(160, 40 + 30 * row, high_scores[row].name, 1);
  }
  for (uint8 key : key_struct) (void)strlen(key_strings[key]);

  // A new best score, its name typed with the keys the file holds.
  const int32 best = high_scores[0].score;
  const int place = insert_high_score(best == INT32_MAX ? best : best + 1, 1);
  if (place == 0) {
    int32 caps = 0;
    for (uint8 key : key_struct) name_entry_key(high_scores[0].name, key, (key & 1) != 0, &caps);
    plot_string(160, 40, high_scores[0].name, 1, 48);
  }

  const std::vector<uint8> saved = Settings();
  if (!save_config_file()) abort();
  set_default_config();
  if (load_config_file() != 0 || Settings() != saved) abort();
  return 0;
}
