// The falling-block game itself: the well, the pieces, gravity, line removal,
// scoring, the danger faces and the game routine oldmain with its main loop.
//
// Plain functions over the globals below, all owned here and used only on
// the main task (the key table and vrt_counter are written by other threads
// and read here without locks). The game has no failure states of its own:
// a bad "vrlx.dat" ends the program through the archive reader (alert,
// status 1), a missing sound device only silences it.
#pragma once

#include <SupportDefs.h>

#include <atomic>

// ---- The well and the picture's layout ----

enum {
  kBoardWidth = 10,
  kBoardHeight = 20,
  kPieceCount = 7,
  kRotations = 4,
  kPieceCells = 4,
  kCell = 8,     // a cell is an 8 x 8 block of the picture
  kWellX = 109,  // the well, 80 x 160 pixels
  kWellY = 21,
  kPreviewX = 30,  // the next piece, its box 32 x 16
  kPreviewY = 56,
  kRepeatSteps = 16,     // steps between repeats of a held key
  kDropLockSteps = 840,  // soft drop held off after a clear
  kSoftDropSpeed = 0x8000,
  kFallPerLevel = 1024,  // fall speed at level 0, in 1/65536 of a row a step
  kFallRaise = 512,      // added at each level up
  kIdleFaceTicks = 1800,
  kMaxFramesPerPass = 6,
};

// The five game keys in key_struct's order.
enum game_key { KEY_DOWN = 0, KEY_LEFT = 1, KEY_RIGHT = 2, KEY_ROT_LEFT = 3, KEY_ROT_RIGHT = 4 };

// Game key codes the main loop reads itself.
enum {
  kKeyEscape = 1,
  kKeyF5 = 63,
  kKeyF6 = 64,
  kKeyF7 = 65,
  kKeyF8 = 66,
};

// ---- Game state ----

extern uint8 board[kBoardHeight * kBoardWidth];  // row 0 at the top; 1 filled
// Cells (x, y) of each piece and rotation, y downwards.
extern const int32 piece_def[kPieceCount][kRotations][kPieceCells][2];

extern int32 current_piece, next_piece;  // 0..6
extern int32 current_x_pos, current_y_pos, current_rotate;
extern int32 y_speed;    // fall per step, 1/65536 of a row
extern int32 y_counter;  // accumulated fall
extern int32 level, starting_level, lines, score;
extern int32 piece_nums[kPieceCount];  // pieces dealt
extern int32 lines_to_clear;           // rows still to be removed
extern int32 line_list[4];             // in the order they are removed
extern int32 explode_line_on;          // -1 play, 0..159 game-over sweep, -2 over
extern int32 can_return_to_game;
extern int32 key_repeat[5];  // repeat counters, in key_struct's order
// The tick counter, 70 a second, advanced by timer thread 2.
extern std::atomic<int32> vrt_counter;
extern int32 vrt_last;        // tick of the last clear (or game start)
extern int32 num_lines_last;  // rows of the last clear
extern int32 triggered_high_last, triggered_higher_last, triggered_highest_last;
extern int32 number_frames;  // logic steps before the next drawing pass

// The game picture, 320 x 240 colour indices (QV_Malloc'd by oldmain).
extern uint8* virtual_screen;
// The game background's palette, 768 bytes of 6-bit values.
extern uint8 game_pal[768];

// Points for 0..4 rows cleared at once, times (level + 1).
extern const int32 line_scores[5];

// ---- Functions ----

// The game routine: start-up, then the main loop. Never returns; the game
// ends through QV_exit.
[[noreturn]] void oldmain(int argc, char** argv);
// The game state (GameState.cpp) calls nothing of the other modules, so
// that their tests link without the game routine.

// Whether the start arguments ask for the setup menu: argument 0 begins with
// "setup" or any other argument equals "setup".
bool setup_requested(int argc, char** argv);
void start_new();
// One logic step; with reset = 1 only clears the repeat counters.
void move_pieces(int32 reset);
void get_next_piece();
// 1 when a cell of the piece (rotation modulo 4) is left of column 0, right
// of column 9, below row 19 or on a filled cell; cells above row 0 never
// collide.
int32 check_piece_colision(int32 x, int32 y, int32 rotation, int32 piece);
void clear_board();
// The first row from the top holding a filled cell; 20 when empty.
int32 find_empty();
void almost_to_top();
// Line-removal animation: 1 starts it, 0 advances it a step.
void scroll_lines(int32 start);
void draw_piece(int32 x, int32 y, int32 piece, int32 rotation);
void erase_piece(int32 x, int32 y, int32 piece, int32 rotation);
// The last `count` decimal digits of value, leading zeros included.
void plot_number(int32 x, int32 y, int32 count, int32 value);
// Seeds the C library's generator with the tick counter.
void build_rand_table();

// One logic step of the main loop: Escape (opens a menu), the volume keys,
// the dots, move_pieces(0) and the face. Returns true when a menu was
// visited (the pass timing then restarts).
bool game_step();
// One drawing pass of the main loop: restore under the dots, number_frames
// logic steps, draw the dots, send the changed blocks, wait for the tick.
void game_pass();
