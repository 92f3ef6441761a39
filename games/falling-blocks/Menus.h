// The game's menus: full-screen pages over the menu background with scaled
// text and a cloud of 1,024 dots morphing between 3D shapes; the main,
// options, keyboard, credits, high-score (with name entry) and setup pages.
//
// Everything runs on the main task and draws into virtual_screen (GameCore.h)
// through the changed-block grid (Effects.h). Keys come from the key table
// (QVKeys.h) without locks. The menus have no failure states of their own: a
// bad archive entry ends the program through the archive reader.
#pragma once

#include <SupportDefs.h>

// Menu modes: each screen returns the next one.
enum menu_mode {
  MENU_MAIN = 1,
  MENU_RETURN = 2,
  MENU_EXIT = 3,
  MENU_NEW_GAME = 4,
  MENU_SETUP = 5,
  MENU_OPTIONS = 6,
  MENU_KEYBOARD = 7,
  MENU_HIGH_SCORES = 8,
  MENU_HIGH_SCORE_ENTRY = 9,
  MENU_CREDITS = 10,
};

enum {
  kMenuLines = 8,
  kMenuLineBytes = 40,
  kMenuDots = 1024,
  kMenuShapes = 8,
  kMusicCount = 6,
  kCreditPages = 6,
  kMenuFontGlyphs = 66,
  kCursorGlyph = 66,  // "_", blinks
  kHighScoreNameMax = 10,
  kScaleSteps = 48,  // page scale-in/out steps; also the resting text size
};

// Game key codes the menus read.
enum {
  kMenuKeyEscape = 1,
  kMenuKeyBackspace = 14,
  kMenuKeyEnter = 28,
  kMenuKeyShiftLeft = 42,
  kMenuKeyShiftRight = 54,
  kMenuKeySpace = 57,
  kMenuKeyCapsLock = 58,
  kMenuKeyPad8 = 72,
  kMenuKeyPad4 = 75,
  kMenuKeyPad6 = 77,
  kMenuKeyPad2 = 80,
  kMenuKeyUp = 200,
  kMenuKeyLeft = 203,
  kMenuKeyRight = 205,
  kMenuKeyDown = 208,
};

// A menu dot: position, projection and whether the last pass wrote it.
struct menu_dot {
  int32 x, y, z;
  int32 screen_x, screen_y;
  int32 colour;
  int32 drawn;
};

// ---- Text ----

extern char menu_strings[kMenuLines][kMenuLineBytes];
extern char menu_strings_2[kMenuLines][kMenuLineBytes];  // high-score scores
extern char menu_strings_3[kMenuLines][kMenuLineBytes];  // high-score lines
extern int32 menu_current_y_pos;                         // the main menu's cursor line

// Menu background (76,800 bytes) and its palette (6-bit values), allocated
// by init_menu; the game picture is saved in menu_saved_screen while a menu
// visit runs.
extern uint8* menu_picture;
extern uint8 menu_pal[768];
extern uint8* menu_saved_screen;

// The font: glyph g (1..number_of_chars) has width width_table[g - 1] and
// 192 bytes at menu_font + 192 (g - 1): 12 rows of 16, bottom row first.
extern int32 number_of_chars;
extern uint8 width_table[kMenuFontGlyphs];
extern uint8* menu_font;
// Character to glyph number, 0 when not in the font.
extern const uint8 xlat_table[256];

// Names by game key code, 4 characters (blank when the key has none).
extern const char key_strings[256][5];
// Sound devices in the module player's order: 0 "Autodetect", 1 "None",
// 2 the game's output.
extern const char sd_strings[3][40];
// Music titles by music number (the archive's modules' own titles).
extern const char* const music_titles[kMusicCount];
extern const char credits[kCreditPages][kMenuLines][kMenuLineBytes];
extern int32 current_music;  // the music playing, -1 before the first

// ---- Dots and view ----

extern menu_dot* menu_dots;         // kMenuDots
extern menu_dot* source_menu_dots;  // kMenuShapes x kMenuDots
extern int32* morph_table;          // kMenuDots x (dx, dy, dz)
extern int32 menu_shape, menu_next_shape, menu_shape_step;
extern int32 obj_x, obj_y, obj_z, z_angle, y_angle;
extern int32 obj_x_angle, obj_y_angle, obj_z_angle;
extern int32 menu_scale_angle, hs_scale_angle;  // cursor pulses, 0..2047

// ---- Visit and screens ----

// One menu visit starting at `mode`; returns when the player goes back to
// the game or starts one; ends the program for MENU_EXIT.
void menu_handler(int32 mode);
int32 main_menu();
int32 options_menu();
int32 keyboard_menu();
int32 credits_menu();
// entry = 1 inserts the last game's score and lines first.
int32 high_scores_menu(int32 entry);
int32 setup_menu();
// Fades the music out, saves the settings and ends the program (QV_exit).
[[noreturn]] void exit_prog();

// Loads the menu background and palette (colour 255 black), clears the
// changed-block grid and puts the cursor on line 0.
void init_menu();
// Loads the font and the dot shapes, allocates the dot tables, setup_dots.
void init_menu_font();

// One released key of the high-score name entry: Backspace, Caps Lock
// (flips *caps), a character key (capital when exactly one of a held shift
// and *caps); at most 10 characters, further ones replace the tenth.
// Returns 1 for Enter.
int32 name_entry_key(char* name, int32 code, bool shift, int32* caps);

// ---- Text drawing ----

// Width of text at size 48: glyph width + 2 a character, 6 for others.
int32 string_width(const char* text);
void plot_string(int32 x, int32 y, const char* text, int32 centred, int32 size);
void clear_string(int32 x, int32 y, const char* text, int32 centred);
// Glyph (1..number_of_chars) at (x, y), size 0..64; cells outside the
// picture are skipped.
void draw_menu_char(int32 x, int32 y, int32 glyph, int32 size);
void plot_menu_char_scaled(int32 x, int32 y, int32 glyph, int32 size);
// One step of the cursor pulse; 1 when finishing and at rest.
int32 scale_line(int32 line, int32 finishing);
int32 scale_line_hs(int32 row, int32 finishing);
void scale_in();
void scale_out();

// ---- Dots ----

void setup_dots();
void move_menu_dots();
void build_morph_table();
void morph_dots(int32 step);
void erase_menu_dots();
void draw_menu_dots();
// Writes colour at (x, y) only inside the picture and onto colour 0,
// recording the block; 1 when written.
int32 plot_point_menu(int32 colour, int32 x, int32 y);
void erase_point_menu(int32 x, int32 y);

// ---- Fades and music ----

// Palette fades run as screen passes (the dots keep moving).
void fade_in_menu_pal(const uint8* palette);
void fade_out_menu_pal(const uint8* palette);
// Changes the music with a fade; also the starting music of the settings.
void load_new_music(int32 music);
