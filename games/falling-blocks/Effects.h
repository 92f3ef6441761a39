// The game's drawing layer: explosion dots, faces, pictures, fades and the changed-block grid.
//
// Line-explosion effects, the game-over picture, palettes and fades, title
// pictures, the sine table, block and glyph drawing, and the grid of
// changed 16 x 16 blocks handed to the display once a drawing pass.
//
// Everything here runs on the main task and draws into virtual_screen
// (GameCore.h, 320 x 240 colour indices); the picture reaches the display
// thread only through QVDisplay.h (blit_blocks, move_to_mode_x). The tables
// below are static: nothing is allocated while playing. Drawing clips at
// the picture's edges; dots past the 4,096 limit and points past the
// 4,096 saved in one pass are dropped. A title picture that cannot be read
// ends the program through critical_file_error (VrlxFiles.h).
#pragma once

#include <SupportDefs.h>

#include "VrlxFiles.h"

enum {
  kMaxDots = 4096,
  kMaxPoints = 4096,
  kSineSteps = 2048,   // a full turn; cosine(a) = sinewave[(a + 512) & 2047]
  kBlocksAcross = 20,  // the changed-block grid: 16 x 16 blocks
  kBlocksDown = 15,
  kFaceX = 20,  // the face area, 50 x 50
  kFaceY = 140,
  kFaceSize = 50,
  kFaceTransparent = 32,
  kFacePopSteps = 6,
  kGameOverX = 85,  // the game-over picture, 128 x 36, colour 0 transparent
  kGameOverY = 83,
  kGameOverWidth = 128,
  kGameOverHeight = 36,
  kSweepRows = 160,  // the game-over sweep, one well row a step
};

// Page addresses the game passes when it shows a picture; they select
// nothing.
enum { video_address = 0xA0000, middle_address = 674560, draw_address = 693760 };

// ---- Dots ----

// A live dot: position and speed in 16.16 pixels, age 0..1023 growing by
// age_step a step, colour base = source colour x 4.
struct dot_node {
  dot_node* next;
  int32 x, y, dx, dy;
  int32 age, age_step;
  int32 color;
};

// A pixel a dot covered since the last clear_points.
struct saved_point {
  uint8* address;
  int32 x, y;
  uint8 color;
};

extern dot_node dot_nodes[kMaxDots + 1];      // [0] heads the live list, newest first
extern dot_node* empty_dot_nodes[kMaxDots];   // ring of free records
extern int32 empty_dot_head, empty_dot_tail;  // taken from head, returned at tail
extern int32 number_of_dots;
extern dot_node* current_dot;  // the list walk
extern dot_node* previous_dot;
// Entry 4c + s: the colour of a dot of source colour c in its age quarter s.
extern uint8 color_lookups[kDotTableBytes];
extern saved_point saved_points[kMaxPoints];
extern int32 number_of_points;

void init_dots();
void clear_dots();
// A dot at pixel (x, y) moving speed / 256 pixels a step towards angle
// (0 left, 512 up, 1,024 right, 1,536 down), living `life` steps (> 0).
void add_dot(int32 x, int32 y, int32 speed, int32 angle, int32 life, int32 colour);
// A dot that reaches (target_x, target_y) in `steps` steps (> 0).
void add_dot_ex(int32 x, int32 y, int32 target_x, int32 target_y, int32 steps, int32 colour);
void move_dots();
void draw_dots();
// The walk: reset_dot_list starts before the newest dot, get_next_dot
// steps (null at the end), remove_dot frees the current dot and steps back
// so that get_next_dot goes on with the one after it.
void reset_dot_list();
dot_node* get_next_dot();
void remove_dot();
// Saves the pixel, writes the colour and records its block; outside the
// picture nothing; past kMaxPoints "ACk! #points exceeded".
void plot_point(int32 colour, int32 x, int32 y);
// Puts the saved pixels back, newest first, and records their blocks.
void clear_points();

// ---- Line explosions and the game-over sweep ----

// The effect of level modulo 10 on board row `row`; records the row's band.
void explode_line(int32 row);
// The ten effects; each turns the 80 x 8 band of board row `row` into
// dots of its own colours and clears it.
void explode_all(int32 row);
void explode_x_split(int32 row);
void explode_up(int32 row);
void explode_up_2(int32 row);
void explode_ex(int32 row);
void explode_point(int32 row);
void explode_uneven_drop(int32 row);
void explode_implode(int32 row);
void explode_uneven_x_split(int32 row);
void explode_diag_split(int32 row);
// Dots from every second non-black pixel of the well's picture row, which
// is then cleared.
void explode_single_line(int32 picture_row);
// 1: idle; 2: start the sweep (board emptied); 0: one step of it, ending
// after kSweepRows steps with the game-over picture (explode_line_on -2).
void explode_board(int32 mode);

// ---- Faces ----

extern uint8 face_pictures[kFaceBytes];  // 13 faces of 50 x 50
extern uint8 face_backup[kFaceSize * kFaceSize];
extern int32 current_face;         // -1 none
extern int32 face_frame_counter;   // steps left; -1 until reset; 0 no face
extern int32 scale_frame_counter;  // pop-in steps left

void draw_new_face(int32 face, int32 duration);
// 1: no face (new game; also resets vrt_last, num_lines_last and the
// danger triggers); 0: one step of the face's time and pop-in.
void draw_all_faces(int32 reset);
void get_face_backup();
void restore_face_backup();
void draw_face(int32 face);
// `height` rows (1..50) of the face centred on picture row 165.
void draw_face_scaled(int32 face, int32 height);

// ---- Game over ----

extern uint8 gameover_gfx[kGameOverBytes];
extern uint8 gameover_backup[kGameOverBytes];

void display_gameover_gfx();
void display_gameover_gfx_backup();

// ---- Palettes and pictures ----

// The last palette set, 8-bit values.
extern uint8 backup_pal[kPaletteBytes];
// 6-bit palette (values above 63 give 255) to the display.
void set_pal(const uint8* palette);
// out = palette x (64 - level) / 64, level limited to 0..64.
void fade_pal_256(const uint8* palette, uint8* out, int32 level);
// One step a tick over 63 ticks; fade_in_pal's last step is the palette itself.
void fade_in_pal(const uint8* palette);
void fade_out_pal(const uint8* palette);
// A title picture from the archive entry, faded in, held 120 ticks and
// faded out; Escape (the latest released key) ends it at once.
void load_picture(int32 entry);
void abort_picture();

// The block graphics of archive entry 3: 7 piece blocks of 8 x 8, then the
// 5 x 5 digit glyphs of 0 to 9.
extern uint8 block_graphics[kBlockBytes];
// The digit glyph of d (0..9) in block_graphics.
const uint8* digit_glyph(int32 d);
// Archive entries 3, 6 and 8 into color_lookups, block_graphics,
// face_pictures and gameover_gfx; ends the program on a bad archive.
void load_effects_data();

// ---- Sine table ----

extern int32 sinewave[kSineSteps];
// sin(2 pi i / 2048) x 32,769, truncated. The table is static; the
// argument (0: allocate it) is kept for the callers.
void init_sinwave(int32 allocate);

// ---- Changed blocks and the pass timing ----

extern uint8 block_array[kBlocksAcross * kBlocksDown];  // 3: changed

// Shows the whole buffer; the page is ignored.
void move_to_mode_x(const uint8* buffer, int32 page);
// Records every block the rectangle touches (within the picture).
void update_blocks(int32 x, int32 y, int32 width, int32 height);
void clear_block_array();
// Each horizontal run of changed blocks becomes one rectangle copied from
// virtual_screen (QV_UpdateDisplayPartial); the grid is cleared.
void blit_blocks();
// reset: notes the tick, returns 0. Else waits for the next tick and
// returns the ticks since the last pass, at most 6.
int32 flip_pages(int32 reset);
// Waits until the tick counter differs from `since` (checking every
// 1,000 us) and returns it: the wait of the fades, the title pictures and
// the pass timing. Tests put a clock of their own here.
extern int32 (*effects_wait_tick)(int32 since);

void lock_display();
void unlock_display();
void pal_dot();
int32 print_t(int32 a, int32 b, int32 c);

// ---- Drawing primitives (virtual_screen, rows 320 bytes apart) ----

// Raw copies at a picture address: 8 pixels wide, `rows` rows.
void draw_block(const uint8* block, uint8* destination, int32 rows);
void clear_block(uint8* destination, int32 rows);
// A 5 x 5 glyph, opaque.
void plot_font_char(const uint8* glyph, uint8* destination);
// Clipped to the picture and recorded.
void clear_virt(int32 x, int32 y, int32 width, int32 height);
void draw_block_2(int32 x, int32 y, int32 piece);
void erase_block_2(int32 x, int32 y);
