// The game routine oldmain: start-up in its fixed order, then the main loop
// of drawing passes, each running the logic steps the ticks call for.
#include "GameCore.h"

#include "Effects.h"
#include "Menus.h"
#include "QVDisplay.h"
#include "QVKeys.h"
#include "QVModes.h"
#include "QVSound.h"
#include "VrlxFiles.h"

#include <cstdio>

namespace {

const int32 kTitleEntries[2] = {0, 2};
const int32 kGameEntry = 1;
const int32 kVolumeKeyMax = 64;

// One volume key pair: down lowers by 1 (not below 0), up raises by 1 (not
// above kVolumeKeyMax). True when the volume changed.
bool volume_keys(int32 down, int32 up, int32* volume) {
  int32 before = *volume;
  if (keys[down] && *volume > 0) --*volume;
  if (keys[up] && *volume < kVolumeKeyMax) ++*volume;
  return *volume != before;
}

}  // namespace

bool game_step() {
  if (last_key() == kKeyEscape) {
    clear_last_keys();
    if (explode_line_on == -2) {
      display_gameover_gfx_backup();
      menu_handler(MENU_HIGH_SCORE_ENTRY);
    } else {
      menu_handler(MENU_MAIN);
    }
    number_frames = 1;
    flip_pages(1);
    return true;
  }
  if (volume_keys(kKeyF5, kKeyF6, &music_volume)) set_music_volume(music_volume);
  volume_keys(kKeyF7, kKeyF8, &sound_fx_volume);
  move_dots();
  move_pieces(0);
  draw_all_faces(0);
  return false;
}

void game_pass() {
  clear_points();
  // A menu visit restarts the repetition with a single step.
  for (int32 step = 0; step < number_frames; ++step)
    if (game_step()) step = -1;
  draw_dots();
  blit_blocks();
  number_frames = flip_pages(0);
}

void oldmain(int argc, char** argv) {
  printf("Vrellix\nA falling-block game by Ombrixdes\n");
  fflush(stdout);
  bool setup = setup_requested(argc, argv);

  // The other pictures and tables are static or allocated by their own
  // modules; the archive reader keeps its own work buffer.
  virtual_screen = static_cast<uint8*>(QV_Malloc(kPictureBytes));

  init_dots();
  set_mode_x(19);
  install_kb_isr();
  init_sinwave(0);
  init_v_files();
  build_rand_table();
  init_menu_font();
  init_menu();

  if (load_config_file() != 0) setup = true;
  setup_vt_stuff(1);
  if (setup) {
    menu_handler(MENU_SETUP);
    menu_current_y_pos = 0;
  }

  if (!init_sound(sound_device, mix_rate, 1, bit_16_flag, stereo_flag))
    init_sound(4, mix_rate, 1, bit_16_flag, stereo_flag);

  // With sound running, a sample entry that holds no sample is a bad
  // archive; without it nothing is loaded.
  for (int32 n = 0; n < kSampleCount; ++n)
    if (load_sound_fp(n, v_open_fp(sample_entry(n))) != 0 && md_active_flag != 0)
      critical_file_error();
  for (int32 entry : kTitleEntries) load_picture(entry);

  load_effects_data();
  if (vrlx_load_picture(kGameEntry, game_pal, virtual_screen) != 0) critical_file_error();
  get_face_backup();
  QV_ClearDisplay(0);
  load_new_music(int32(uint32(starting_music) % kMusicCount));
  menu_handler(MENU_MAIN);

  flip_pages(1);
  for (;;) game_pass();
}
