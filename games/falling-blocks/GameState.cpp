// The game's state, the piece table and the rules that only read the board.
#include "GameCore.h"

#include <cstring>

// Cell (x, y) sits at y * kBoardWidth + x, row 0 at the top. Zero is an empty cell; any other
// value blocks a piece.
uint8 board[kBoardHeight * kBoardWidth];

// Each pair is an {x, y} offset from the piece's position. Offsets can be negative, so a turned
// piece can reach above or left of its origin: piece 5 in rotation 1 fills column x + 2 from row y
// - 2 to y + 1.
const int32 piece_def[kPieceCount][kRotations][kPieceCells][2] = {
    {{{1, 1}, {2, 1}, {2, 0}, {3, 0}},
     {{2, -1}, {2, 0}, {3, 0}, {3, 1}},
     {{1, 1}, {2, 1}, {2, 0}, {3, 0}},
     {{2, -1}, {2, 0}, {3, 0}, {3, 1}}},
    {{{1, 0}, {2, 0}, {2, 1}, {3, 1}},
     {{3, -1}, {3, 0}, {2, 0}, {2, 1}},
     {{1, 0}, {2, 0}, {2, 1}, {3, 1}},
     {{3, -1}, {3, 0}, {2, 0}, {2, 1}}},
    {{{1, 0}, {2, 0}, {3, 0}, {3, 1}},
     {{2, -1}, {2, 0}, {2, 1}, {1, 1}},
     {{1, 0}, {2, 0}, {3, 0}, {1, -1}},
     {{2, -1}, {2, 0}, {2, 1}, {3, -1}}},
    {{{1, 0}, {2, 0}, {3, 0}, {1, 1}},
     {{2, -1}, {2, 0}, {2, 1}, {1, -1}},
     {{1, 0}, {2, 0}, {3, 0}, {3, -1}},
     {{2, -1}, {2, 0}, {2, 1}, {3, 1}}},
    {{{1, 0}, {2, 0}, {3, 0}, {2, 1}},
     {{2, -1}, {2, 0}, {2, 1}, {1, 0}},
     {{1, 0}, {2, 0}, {3, 0}, {2, -1}},
     {{2, -1}, {2, 0}, {2, 1}, {3, 0}}},
    {{{0, 0}, {1, 0}, {2, 0}, {3, 0}},
     {{2, -2}, {2, -1}, {2, 0}, {2, 1}},
     {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
     {{2, -2}, {2, -1}, {2, 0}, {2, 1}}},
    {{{2, 0}, {3, 0}, {2, 1}, {3, 1}},
     {{2, 0}, {3, 0}, {2, 1}, {3, 1}},
     {{2, 0}, {3, 0}, {2, 1}, {3, 1}},
     {{2, 0}, {3, 0}, {2, 1}, {3, 1}}},
};

const int32 line_scores[5] = {0, 100, 300, 600, 1200};

int32 current_piece, next_piece;
int32 current_x_pos, current_y_pos, current_rotate;
int32 y_speed, y_counter;
int32 level, starting_level, lines, score;
int32 piece_nums[kPieceCount];
int32 lines_to_clear;
int32 line_list[4];
// While this is -2, Escape in game_step leads to the high-score entry instead of the main menu.
int32 explode_line_on = -2;
int32 can_return_to_game;
int32 key_repeat[5];
int32 vrt_last, num_lines_last;
int32 triggered_high_last, triggered_higher_last, triggered_highest_last;
int32 number_frames = 1;
uint8* virtual_screen;
uint8 game_pal[768];
std::atomic<int32> vrt_counter{0};

int32 check_piece_colision(int32 x, int32 y, int32 rotation, int32 piece) {
  // The mask wraps the rotation in both directions: 4 becomes 0 and -1 becomes 3.
  const int32(*cells)[2] = piece_def[piece][rotation & 3];
  for (int32 c = 0; c < kPieceCells; ++c) {
    int32 cx = x + cells[c][0], cy = y + cells[c][1];
    // There is no test for cy < 0, so cells above the top row are free while the side walls still
    // hold there.
    if (cx < 0 || cx >= kBoardWidth || cy >= kBoardHeight) return 1;
    if (cy >= 0 && board[cy * kBoardWidth + cx]) return 1;
  }
  return 0;
}

void clear_board() { memset(board, 0, sizeof board); }

// Scans from the top, so the result is the highest row with a filled cell, or kBoardHeight on an
// empty board.
int32 find_empty() {
  for (int32 row = 0; row < kBoardHeight; ++row)
    for (int32 x = 0; x < kBoardWidth; ++x)
      if (board[row * kBoardWidth + x]) return row;
  return kBoardHeight;
}

bool setup_requested(int argc, char** argv) {
  // Only the first five characters of the program name count, so a longer name that starts with
  // "setup" matches too; the arguments below must match whole.
  if (argc > 0 && argv[0] != nullptr && strncmp(argv[0], "setup", 5) == 0) return true;
  for (int i = 1; i < argc; ++i)
    if (argv[i] != nullptr && strcmp(argv[i], "setup") == 0) return true;
  return false;
}
