// The menu visit and its pages: main, options, keyboard, credits, high
// scores with name entry, and setup; the menus' tables and start-up loads.
#include "Menus.h"
#include "MenuPass.h"

#include "Effects.h"
#include "GameCore.h"
#include "QVApp.h"
#include "QVDisplay.h"
#include "QVKeys.h"
#include "QVSound.h"
#include "VrlxFiles.h"

#include <cstdio>
#include <cstring>

// The high-score page spreads a row over the three tables: name, score and lines. Other pages use
// only the first, where an empty string is a line that is not drawn.
char menu_strings[kMenuLines][kMenuLineBytes];
char menu_strings_2[kMenuLines][kMenuLineBytes];
char menu_strings_3[kMenuLines][kMenuLineBytes];
int32 menu_current_y_pos = 0;
uint8* menu_picture = nullptr;
uint8 menu_pal[768];
// Holds the game's picture during a menu visit, because the menus draw in the same virtual_screen.
uint8* menu_saved_screen = nullptr;
// No tune has the number -1, so the first load_new_music does not take the early return.
int32 current_music = -1;

// Indexed by key code. Each name is four characters plus the terminator, and codes without a name
// are blank.
const char key_strings[256][5] = {
    "    ", "Esc ", " 1  ", " 2  ", " 3  ", " 4  ", " 5  ", " 6  ",  // 0-7
    " 7  ", " 8  ", " 9  ", " 0  ", " -  ", " =  ", "BkSp", "Tab ",  // 8-15
    " Q  ", " W  ", " E  ", " R  ", " T  ", " Y  ", " U  ", " I  ",  // 16-23
    " O  ", " P  ", " [  ", " ]  ", "Entr", "CtLt", " A  ", " S  ",  // 24-31
    " D  ", " F  ", " G  ", " H  ", " J  ", " K  ", " L  ", " ;  ",  // 32-39
    " '  ", " `  ", "ShLt", "    ", " Z  ", " X  ", " C  ", " V  ",  // 40-47
    " B  ", " N  ", " M  ", " ,  ", " .  ", " /  ", "ShRt", "* KP",  // 48-55
    "AtLt", "Spce", "CapL", " F1 ", " F2 ", " F3 ", " F4 ", " F5 ",  // 56-63
    " F6 ", " F7 ", " F8 ", " F9 ", "F10 ", "NmLk", "ScLk", "HmKP",  // 64-71
    "UpKP", "PUKP", "- KP", "LtKP", "CnKP", "RtKP", "+ KP", "EdKP",  // 72-79
    "DnKP", "PDKP", "InKP", "DlKP", "    ", "    ", "    ", "F11 ",  // 80-87
    "F12 ", "    ", "    ", "    ", "    ", "    ", "    ", "    ",  // 88-95
    "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ",  // 96-103
    "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ",  // 104-111
    "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ",  // 112-119
    "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ",  // 120-127
    "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ",  // 128-135
    "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ",  // 136-143
    "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ",  // 144-151
    "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ",  // 152-159
    "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ",  // 160-167
    "    ", "    ", "PrSr", "    ", "    ", "    ", "    ", "    ",  // 168-175
    "    ", "    ", "    ", "    ", "    ", "/ KP", "    ", "    ",  // 176-183
    "AtRt", "    ", "    ", "    ", "    ", "    ", "    ", "    ",  // 184-191
    "    ", "    ", "    ", "    ", "    ", "    ", "    ", "Home",  // 192-199
    " Up ", "PgUp", "    ", "Left", "    ", "Rght", "    ", "End ",  // 200-207
    "Down", "PgDn", "Inst", "Del ", "    ", "    ", "    ", "    ",  // 208-215
    "    ", "    ", "    ", "    ", "EnKP", "CtRt", "    ", "    ",  // 216-223
    "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ",  // 224-231
    "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ",  // 232-239
    "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ",  // 240-247
    "    ", "    ", "    ", "    ", "    ", "    ", "    ", "    ",  // 248-255
};

// Indexed by sound_device, which setup_menu brings into 0..2 before use.
const char sd_strings[3][40] = {"Autodetect", "None", "BeOS Sound"};

// The titles of the archive's modules (tools/mkvrlx.py writes them).
const char* const music_titles[kMusicCount] = {"Pale Lanterns", "Copper Rain",    "Nine Steps Down",
                                               "Quiet Ferry",   "Salt and Chalk", "Last Orbit"};

// Page kMusicCreditPage lists the music lines below its heading.
const char credits[kCreditPages][kMenuLines][kMenuLineBytes] = {
    {"Vrellix", "", "A falling block game", "", "Seven pieces", "Ten explosions", "", ""},
    {"Programming", "", "The Vrellix team", "", "Porting layer", "Game and menus", "", ""},
    {"Graphics", "", "Pictures drawn by", "the build tools", "", "Font and faces", "made by mkvrlx",
     ""},
    {"Sound", "", "Modules and samples", "made by mkvrlx", "", "Played by the", "module player",
     ""},
    {"Music", "", "", "", "", "", "", ""},
    {"Thanks", "", "To everyone who", "plays it", "", "Press Escape", "to leave", ""},
};

namespace {

enum { kMusicCreditPage = 4, kCreditHold = 300, kReturnLine = 6 };

// The latest released key, taken once (0 when none).
int32 take_release() {
  const int32 key = last_key();
  // Clearing the key here keeps one release from acting on two steps.
  if (key != 0) clear_last_keys();
  return key;
}

bool held(int32 code) { return keys != nullptr && keys[code] != 0; }

// Copies text into a line, cut to its 39 characters.
void copy_line(char* out, const char* text) {
  // The bounded length leaves room for the terminator, so longer text is cut, not overrun.
  const size_t length = strnlen(text, kMenuLineBytes - 1);
  memcpy(out, text, length);
  out[length] = 0;
}

// Changes only the stored text; the screen follows when the line is next drawn.
void set_line(int32 line, const char* text) { copy_line(menu_strings[line], text); }

// Wiping all the lines first keeps a short page from showing the tail of a longer one.
void clear_lines() { memset(menu_strings, 0, sizeof menu_strings); }

// Changes a line's text, clearing the old text first (the new one may be
// narrower); the cursor pulse draws the new text on its next step.
void renew_line(int32 line, const char* text) {
  // The clearing has to come first: it measures the old string to find the area to wipe.
  clear_string(160, menu_line_y(line), menu_strings[line], 1);
  set_line(line, text);
}

void music_line(int32 music, char* out) {
  // The unsigned remainder keeps the index inside the title table even for a negative number.
  snprintf(out, kMenuLineBytes, "Music:`%s'", music_titles[(uint32)music % kMusicCount]);
}

// A page of lines 0..count - 1 with a pulsing cursor line. Moves (Up, Down,
// wrapping) and choices (Enter, Escape) wait for the pulse to rest.
class ListPage {
 public:
  virtual ~ListPage() = default;
  // The page's lines and cursor; runs until a choice gives a mode.
  int32 run(int32* cursor, int32 count, bool sounds);

 protected:
  // Enter on a line: the next mode, or 0 to stay on the page.
  virtual int32 choose(int32 line) = 0;
  // The mode for Escape, 0 when Escape does nothing.
  virtual int32 escape() { return 0; }
  // Every step, before the keys (held keys act here).
  virtual void every_step(int32) {}
  // A released key while the page waits for one; true while it waits.
  virtual bool waiting() { return false; }
  virtual void take_key(int32, int32) {}
};

// Scales the page in, runs one step per tick, then scales it out and returns the chosen mode. A
// key only records what is pending; the action follows once the cursor line has pulsed to rest, so
// the line left behind stays at its normal size.
int32 ListPage::run(int32* cursor, int32 count, bool sounds) {
  enum Pending { kNone, kUp, kDown, kChoose, kEscape };
  if (*cursor < 0 || *cursor >= count) *cursor = 0;
  menu_page_drawer = draw_menu_page;
  scale_in();
  Pending pending = kNone;
  // Escape still held from the page before does not act here.
  bool escapeArmed = !held(kMenuKeyEscape);
  int32 mode = 0;
  menu_passes([&] {
    // No key is read while a pulse is finishing, so a later key cannot replace the pending action.
    if (pending == kNone) {
      every_step(*cursor);
      // Escape counts only after it has been seen up once on this page; otherwise one long press
      // would leave several pages.
      if (!held(kMenuKeyEscape)) escapeArmed = true;
      const int32 key = take_release();
      if (waiting()) {
        // Escape is passed over here, so it cannot be assigned and the page goes on waiting.
        if (key != 0 && key != kMenuKeyEscape) take_key(*cursor, key);
      } else if (escapeArmed && held(kMenuKeyEscape) && escape() != 0) {
        // Escape acts while held down, the other keys on release. escape() is asked here and again
        // when the action is taken, so overrides must have no side effects.
        pending = kEscape;
      } else if (key == kMenuKeyEnter) {
        pending = kChoose;
      } else if (key == kMenuKeyUp || key == kMenuKeyPad8 || key == kMenuKeyDown ||
                 key == kMenuKeyPad2) {
        pending = key == kMenuKeyUp || key == kMenuKeyPad8 ? kUp : kDown;
        if (sounds) play_sound(1, 0, sound_fx_volume, 128);
      }
    }
    if (pending == kNone) {
      scale_line(*cursor, 0);
      return false;
    }
    // The cursor still names the old line here; it changes only after this line has come to rest.
    if (!scale_line(*cursor, 1)) return false;
    const Pending taken = pending;
    // Reset before the action, so a page that stays open reads keys again on the next step.
    pending = kNone;
    switch (taken) {
      case kUp:
        *cursor = (*cursor + count - 1) % count;
        return false;
      case kDown:
        *cursor = (*cursor + 1) % count;
        return false;
      case kChoose:
        // A result of 0 keeps the page open with the cursor where it is.
        mode = choose(*cursor);
        break;
      case kEscape:
        mode = escape();
        break;
      case kNone:
        break;
    }
    return mode != 0;
  });
  scale_out();
  return mode;
}

class MainPage : public ListPage {
 protected:
  int32 choose(int32 line) override {
    switch (line) {
      case 0:
        return MENU_NEW_GAME;
      case 1:
        return MENU_OPTIONS;
      case 2: {
        // Comes before the text is built because it updates starting_music, which the new line
        // shows. It blocks until the old tune has faded.
        load_new_music((starting_music + 1) % kMusicCount);
        char text[kMenuLineBytes];
        music_line(starting_music, text);
        renew_line(2, text);
        return 0;
      }
      case 3: {
        // Levels run 0 to 9 and wrap, so 9 is followed by 0.
        starting_level = (starting_level + 1) % 10;
        char text[kMenuLineBytes];
        snprintf(text, sizeof text, "Level %d", (int)starting_level);
        renew_line(3, text);
        return 0;
      }
      case 4:
        return MENU_HIGH_SCORES;
      case 5:
        return MENU_CREDITS;
      case 6:
        return MENU_EXIT;
      default:
        return MENU_RETURN;
    }
  }
  // With no game to return to, the 0 makes ListPage ignore Escape.
  int32 escape() override { return can_return_to_game ? MENU_RETURN : 0; }
};

void volume_line(int32 line, char* out) {
  if (line == 0)
    snprintf(out, kMenuLineBytes, "Music Volume:%d", (int)music_volume);
  else
    snprintf(out, kMenuLineBytes, "Sound FX Volume:%d", (int)sound_fx_volume);
}

// The two volume lines react to held keys in every_step, so Enter does nothing on them.
class OptionsPage : public ListPage {
 protected:
  int32 choose(int32 line) override {
    return line == 2 ? MENU_KEYBOARD : line == 3 ? MENU_MAIN : 0;
  }
  int32 escape() override { return MENU_MAIN; }
  void every_step(int32 line) override {
    if (line > 1) return;
    // Left and right held together cancel out. A held key moves the volume by 1 on each step.
    const int32 change = (held(kMenuKeyLeft) || held(kMenuKeyPad4) ? -1 : 0) +
                         (held(kMenuKeyRight) || held(kMenuKeyPad6) ? 1 : 0);
    int32& volume = line == 0 ? music_volume : sound_fx_volume;
    const int32 next = volume + change < 0 ? 0 : volume + change > 100 ? 100 : volume + change;
    // At a limit nothing has changed, so the line is not cleared and written again.
    if (next == volume) return;
    volume = next;
    // The music player must be told of a new volume, while the effects volume is handed over with
    // each play_sound call.
    if (line == 0) set_music_volume(music_volume);
    char text[kMenuLineBytes];
    volume_line(line, text);
    renew_line(line, text);
  }
};

// In the order of key_struct, as both are indexed by the page's line number.
const char* const kKeyLabels[5] = {"Down", "Left", "Right", "Rotate Left", "Rotate Right"};

void key_line(int32 line, char* out) {
  snprintf(out, kMenuLineBytes, "%s:%s", kKeyLabels[line], key_strings[key_struct[line]]);
}

// Assigning a key takes two stages: Enter shows the prompt and sets fWaiting, then ListPage::run
// passes the next release to take_key. The Enter that opened the prompt has been taken by then, so
// it does not assign itself.
class KeyboardPage : public ListPage {
 protected:
  int32 choose(int32 line) override {
    if (line == 5) return MENU_OPTIONS;
    char text[kMenuLineBytes];
    snprintf(text, sizeof text, "%s:_", kKeyLabels[line]);
    renew_line(line, text);
    fWaiting = true;
    return 0;
  }
  // Never asked while a key is awaited: the page then takes Escape as no key.
  int32 escape() override { return MENU_MAIN; }
  bool waiting() override { return fWaiting; }
  void take_key(int32 line, int32 key) override {
    // The code fits a byte, and key_strings has an entry for each of the 256 values, so the lookup
    // in key_line stays in range.
    key_struct[line] = (uint8)key;
    char text[kMenuLineBytes];
    key_line(line, text);
    renew_line(line, text);
    fWaiting = false;
  }

 private:
  bool fWaiting = false;
};

class SetupPage : public ListPage {
 protected:
  int32 choose(int32 line) override {
    switch (line) {
      case 0:
        // Steps through 0, 1, 2 and back to 0; for 2, (2 % 3 + 1) % 3 = 0. The unsigned cast keeps
        // a negative value in range too.
        sound_device = ((uint32)sound_device % 3 + 1) % 3;
        renew_line(0, sd_strings[sound_device]);
        return 0;
      case 1:
        stereo_flag = !stereo_flag;
        renew_line(1, stereo_flag ? "Stereo" : "Mono");
        return 0;
      case 2:
        return MENU_RETURN;
      default:
        return MENU_EXIT;
    }
  }
  // Escape does the same as "Play Game".
  int32 escape() override { return MENU_RETURN; }
};

// ---- High scores ----

void draw_hs_page(int32 size) {
  for (int32 row = 0; row < kHighScoreCount; row++) draw_hs_row(row, size);
  // The return line is drawn apart from the score rows because it is centred on the page and has a
  // single column.
  plot_string(160, menu_line_y(kReturnLine), menu_strings[kReturnLine], 1, size);
}

// Wipes the old name while its text is still stored, then writes the new one; the row's next pulse
// step draws it.
void hs_name_line(int32 row, const char* name, bool cursor) {
  const int32 y = menu_line_y(row);
  clear_string(105, y, menu_strings[row], 1);
  snprintf(menu_strings[row], kMenuLineBytes, "%s%s", name, cursor ? "_" : "");
}

// ---- Credits ----

void credit_page(int32 page) {
  for (int32 line = 0; line < kMenuLines; line++) set_line(line, credits[page][line]);
  if (page == kMusicCreditPage) {
    for (int32 music = 0; music < kMusicCount; music++) music_line(music, menu_strings[1 + music]);
  }
}

// The music fades step on timer thread 2's ticks.
void wait_music_fade() {
  while (bg_music_fade_state() != 0) effects_wait_tick(vrt_counter);
}

// The main menu's lines for the current state (7, or 8 with "Return to
// Game" while a game runs); returns the number of lines.
int32 build_main_menu() {
  clear_lines();
  set_line(0, "New Game");
  set_line(1, "Options");
  music_line(starting_music, menu_strings[2]);
  snprintf(menu_strings[3], kMenuLineBytes, "Level %d", (int)starting_level);
  set_line(4, "High Scores");
  set_line(5, "Credits");
  set_line(6, "Exit Game");
  // "Return to Game" comes last so that the other lines keep their numbers, which MainPage::choose
  // depends on, whether or not it is present.
  if (!can_return_to_game) return 7;
  set_line(7, "Return to Game");
  return 8;
}

// The mix rate the setup menu uses: the first rate of kMixRates at least
// as high, the highest when none is.
int32 setup_mix_rate(int32 rate) {
  // The first match is the nearest higher rate only because kMixRates is in ascending order.
  for (int32 listed : kMixRates) {
    if (listed >= rate) return listed;
  }
  return kMixRates[6];
}

}  // namespace

// ---- Start-up ----

// Each game allocates its blocks anew: the quit sequence's QV_FreeAll has
// freed those of a game before it in the same process.
void init_menu() {
  menu_picture = (uint8*)QV_Malloc(kPictureBytes);
  menu_saved_screen = (uint8*)QV_Malloc(kPictureBytes);
  if (vrlx_load_picture(4, menu_pal, menu_picture) != 0) critical_file_error();
  // Bytes 765 to 767 are colour 255, forced to black whatever the picture's palette holds.
  menu_pal[765] = menu_pal[766] = menu_pal[767] = 0;
  clear_block_array();
  menu_current_y_pos = 0;
}

void init_menu_font() {
  // Sized for the largest font, since the real number of glyphs is known only after loading.
  menu_font = (uint8*)QV_Malloc(kFontMaxGlyphs * kGlyphBytes);
  if (vrlx_load_font(&number_of_chars, width_table, menu_font) != 0) critical_file_error();
  source_menu_dots = (menu_dot*)QV_Malloc((int32)sizeof(menu_dot) * kMenuShapes * kMenuDots);
  menu_dots = (menu_dot*)QV_Malloc((int32)sizeof(menu_dot) * kMenuDots);
  // Three 4-byte differences, for x, y and z, per dot.
  morph_table = (int32*)QV_Malloc(3 * 4 * kMenuDots);
  // The shapes are read as raw bytes straight over the records, so both sizes must agree exactly.
  static_assert(sizeof(menu_dot) * kMenuShapes * kMenuDots == kShapeBytes, "shape records");
  uint8* bytes = (uint8*)source_menu_dots;
  if (vrlx_load_shapes(bytes) != 0) critical_file_error();
  // Little-endian words in the file, decoded in place.
  int32* words = (int32*)source_menu_dots;
  // Each word is put together from its own four bytes before it is overwritten, so no second
  // buffer is needed. The bytes 10 00 00 01 (hex) become 0x01000010 on any byte order.
  for (int32 i = 0; i < kShapeBytes / 4; i++) {
    const uint8* b = bytes + 4 * i;
    words[i] = (int32)((uint32)b[0] | (uint32)b[1] << 8 | (uint32)b[2] << 16 | (uint32)b[3] << 24);
  }
  // Has to come last: it copies the first shape out of the decoded records.
  setup_dots();
}

// ---- Pages ----

int32 main_menu() {
  const int32 count = build_main_menu();
  MainPage page;
  // Passing the global cursor is what makes the main menu reopen on the line last used.
  return page.run(&menu_current_y_pos, count, true);
}

int32 options_menu() {
  clear_lines();
  volume_line(0, menu_strings[0]);
  volume_line(1, menu_strings[1]);
  set_line(2, "Keyboard Setup");
  set_line(3, "Back To Main Menu");
  int32 cursor = 0;
  OptionsPage page;
  return page.run(&cursor, 4, true);
}

int32 keyboard_menu() {
  clear_lines();
  for (int32 line = 0; line < 5; line++) key_line(line, menu_strings[line]);
  set_line(5, "Back to Options Menu");
  int32 cursor = 0;
  KeyboardPage page;
  return page.run(&cursor, 6, true);
}

int32 setup_menu() {
  // Rate and device are brought to values the page can show before its lines are built.
  mix_rate = setup_mix_rate(mix_rate);
  // As unsigned, a negative device is also above 2, so one test covers both ends.
  if ((uint32)sound_device > 2) sound_device = 0;
  clear_lines();
  set_line(0, sd_strings[sound_device]);
  set_line(1, stereo_flag ? "Stereo" : "Mono");
  set_line(2, "Play Game");
  set_line(3, "Quit");
  int32 cursor = 0;
  SetupPage page;
  // Moves are silent here because at start-up this page runs before init_sound.
  return page.run(&cursor, 4, false);
}

int32 credits_menu() {
  menu_page_drawer = draw_menu_page;
  // One flag serves the whole slide show, so Escape has to be released only once after entering.
  bool escapeArmed = !held(kMenuKeyEscape);
  // The pages go round, the last followed by the first, until Escape is held.
  for (int32 page = 0;; page = (page + 1) % kCreditPages) {
    clear_lines();
    credit_page(page);
    scale_in();
    int32 hold = 1;
    bool leave = false;
    menu_passes([&] {
      if (!held(kMenuKeyEscape)) escapeArmed = true;
      leave = escapeArmed && held(kMenuKeyEscape);
      // hold starts at 1, so a page stands for 299 steps between its scaling in and out.
      return leave || ++hold >= kCreditHold;
    });
    // Runs before the test for leaving, so the text is cleared either way.
    scale_out();
    if (leave) return MENU_MAIN;
  }
}

// Applies one released key to the name and returns 1 only for Enter. The caller's buffer must hold
// kHighScoreNameMax + 1 bytes and be terminated.
int32 name_entry_key(char* name, int32 code, bool shift, int32* caps) {
  // The four strings follow the key codes of the keyboard rows: code 2 gives '1', 11 gives '0', 16
  // gives 'q' and 44 gives 'z'.
  static const char kCharacters[] = "1234567890";
  static const char kTop[] = "qwertyuiop";
  static const char kMiddle[] = "asdfghjkl";
  static const char kBottom[] = "zxcvbnm";
  if (code == kMenuKeyEnter) return 1;
  size_t length = strnlen(name, kHighScoreNameMax);
  if (code == kMenuKeyBackspace) {
    if (length > 0) name[length - 1] = 0;
    return 0;
  }
  if (code == kMenuKeyCapsLock) {
    *caps = !*caps;
    return 0;
  }
  char c = 0;
  if (code >= 2 && code <= 11)
    c = kCharacters[code - 2];
  else if (code >= 16 && code <= 25)
    c = kTop[code - 16];
  else if (code >= 30 && code <= 38)
    c = kMiddle[code - 30];
  else if (code >= 44 && code <= 50)
    c = kBottom[code - 44];
  else if (code == kMenuKeySpace)
    c = ' ';
  // A key without a character leaves the name as it was.
  if (c == 0) return 0;
  // Shift and Caps Lock cancel each other, so a letter becomes a capital when just one of them is
  // on. Digits and the space are unaffected.
  if (shift != (*caps != 0) && c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  // In a full name the new character replaces the last one, which keeps the terminator inside the
  // buffer.
  if (length == kHighScoreNameMax) length--;
  name[length] = c;
  name[length + 1] = 0;
  return 0;
}

int32 high_scores_menu(int32 entry) {
  // The insertion comes before the rows are copied below, so the page already shows the new entry.
  // A negative place means there is no name to type.
  const int32 place = entry == 1 ? insert_high_score(score, lines) : -1;
  clear_lines();
  for (int32 row = 0; row < kHighScoreCount; row++) {
    copy_line(menu_strings[row], high_scores[row].name);
    snprintf(menu_strings_2[row], kMenuLineBytes, "%d", (int)high_scores[row].score);
    snprintf(menu_strings_3[row], kMenuLineBytes, "%d", (int)high_scores[row].lines);
  }
  set_line(kReturnLine, "Return to Main Menu");
  // Set before scale_in, so the rows appear in three columns from the first step.
  menu_page_drawer = draw_hs_page;

  char name[kHighScoreNameMax + 1] = "";
  int32 caps = 0;
  // Replaces the stored name with the bare cursor before the page scales in.
  if (place >= 0) hs_name_line(place, name, true);
  scale_in();

  // Phases: typing the name, the row coming to rest, then the return line
  // pulsing until Enter or Escape lets it rest.
  enum Phase { kTyping, kStoring, kWaiting, kLeaving };
  Phase phase = place >= 0 ? kTyping : kWaiting;
  bool escapeArmed = !held(kMenuKeyEscape);
  menu_passes([&] {
    if (!held(kMenuKeyEscape)) escapeArmed = true;
    switch (phase) {
      case kTyping: {
        const int32 key = take_release();
        if (key != 0) {
          // Letters arrive on release, so Shift has to be down at the moment the letter is let go.
          const bool shift = held(kMenuKeyShiftLeft) || held(kMenuKeyShiftRight);
          const bool done = name_entry_key(name, key, shift, &caps) == 1;
          // The finishing Enter redraws the name without its cursor mark.
          hs_name_line(place, name, !done);
          if (done) {
            // The table gets the name only now; until then the typing stays in the local buffer.
            snprintf(high_scores[place].name, kHighScoreNameBytes, "%s", name);
            phase = kStoring;
          }
        }
        scale_line_hs(place, 0);
        return false;
      }
      case kStoring:
        // The name row must be back at rest size before the return line begins to pulse.
        if (scale_line_hs(place, 1)) {
          phase = kWaiting;
          // Escape was not acted on while typing; testing it afresh keeps a press held since then
          // from closing the page at once.
          escapeArmed = !held(kMenuKeyEscape);
        }
        return false;
      case kWaiting: {
        const int32 key = take_release();
        if (key == kMenuKeyEnter || (escapeArmed && held(kMenuKeyEscape))) phase = kLeaving;
        // The comparison passes 1 as soon as the phase changes, so the line starts coming to rest
        // on this very step.
        scale_line(kReturnLine, phase == kLeaving);
        return false;
      }
      case kLeaving:
        return scale_line(kReturnLine, 1) == 1;
    }
    return true;
  });
  scale_out();
  // Puts the usual drawer back once scale_out has used the high-score one.
  menu_page_drawer = draw_menu_page;
  return MENU_MAIN;
}

// ---- Music and the visit ----

void load_new_music(int32 music) {
  music = (int32)((uint32)music % kMusicCount);
  // Choosing the tune already playing returns before the fade, so it plays on without a break.
  if (music == current_music) return;
  bg_music_fade(2, 32);
  // The old tune must finish fading before the new module takes its place; the volume is then set
  // to 0 so that the new one starts silent and is faded in.
  wait_music_fade();
  set_music_volume(0);
  // With sound running, a music entry that holds no module is a bad
  // archive, as a sample entry that holds no sample is.
  if (play_uni_fp(v_open_fp(kFirstMusicEntry + music)) != 0 && md_active_flag != 0)
    critical_file_error();
  bg_music_fade(1, 32);
  current_music = music;
  // Keeps the main menu's music line in step with what is playing.
  starting_music = music;
}

void exit_prog() {
  // Lets a fade already under way end before another is started.
  wait_music_fade();
  bg_music_fade(2, 64);
  fade_out_menu_pal(menu_pal);
  save_config_file();
  QV_exit();
}

void menu_handler(int32 mode) {
  // Saved first, because the menu picture is about to overwrite the game's screen. The palette
  // fades out before the pictures are exchanged, so the change itself is not seen.
  memcpy(menu_saved_screen, virtual_screen, kPictureBytes);
  fade_out_pal(game_pal);
  memcpy(virtual_screen, menu_picture, kPictureBytes);
  move_to_mode_x(virtual_screen, video_address);
  if (menu_dots != nullptr) {
    // The old dots are not in the fresh picture. With the flags left set, the first erase would
    // write zeros into it at their old positions.
    for (int32 i = 0; i < kMenuDots; i++) menu_dots[i].drawn = 0;
  }
  flip_pages(1);
  fade_in_menu_pal(menu_pal);
  // Each page returns the mode to show next, so going from options to the keyboard page and back
  // is two turns of this loop. It ends only on a return to the game or a new game.
  while (mode != MENU_RETURN && mode != MENU_NEW_GAME) {
    switch (mode) {
      case MENU_MAIN:
        mode = main_menu();
        break;
      case MENU_SETUP:
        mode = setup_menu();
        break;
      case MENU_OPTIONS:
        mode = options_menu();
        break;
      case MENU_KEYBOARD:
        mode = keyboard_menu();
        break;
      case MENU_HIGH_SCORES:
        mode = high_scores_menu(0);
        break;
      case MENU_HIGH_SCORE_ENTRY:
        mode = high_scores_menu(1);
        break;
      case MENU_CREDITS:
        mode = credits_menu();
        break;
      case MENU_EXIT:
        // There is no break here: were exit_prog to return, control would run on into the default
        // case and open the main menu.
        exit_prog();
      default:
        mode = MENU_MAIN;
        break;
    }
  }
  // Places the cursor on "Return to Game" for the next visit; if that line is absent then,
  // ListPage::run moves it to the top.
  if (mode == MENU_RETURN) menu_current_y_pos = 7;
  // An Escape release left over from the menu would make game_step open the menu again at once.
  clear_last_keys();
  fade_out_menu_pal(menu_pal);
  save_config_file();
  // Clears the dots and their flags while the menu picture is still in virtual_screen; after the
  // copy below it would punch holes in the game's picture.
  erase_menu_dots();
  memcpy(virtual_screen, menu_saved_screen, kPictureBytes);
  move_to_mode_x(virtual_screen, video_address);
  if (mode == MENU_NEW_GAME) {
    // A new game is set up only after the saved screen is back, so its changes are not
    // overwritten, and before the fade-in.
    clear_block_array();
    start_new();
  }
  fade_in_pal(game_pal);
  // Sets the exact game palette once the fade has run.
  set_pal(game_pal);
}
