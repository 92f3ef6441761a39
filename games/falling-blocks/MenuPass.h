// The menus' screen pass, shared by every page, fade and animation of the
// menus (main task only).
#pragma once

#include "Effects.h"
#include "Menus.h"

// Runs screen passes until step() returns true. A pass erases the dots
// drawn last pass, runs its logic steps (each moves the dots, then calls
// step()), calls after(), draws the dots, hands the changed blocks to the
// display and waits for the next tick (flip_pages), which gives the next
// pass's number of steps.
template <typename Step, typename After>
void menu_passes(Step step, After after) {
  int32 frames = 1;
  for (;;) {
    erase_menu_dots();
    bool done = false;
    for (int32 i = 0; i < frames && !done; i++) {
      move_menu_dots();
      done = step();
    }
    after();
    draw_menu_dots();
    blit_blocks();
    if (done) return;
    frames = flip_pages(0);
    if (frames < 1) frames = 1;
  }
}

template <typename Step>
void menu_passes(Step step) {
  menu_passes(step, [] {});
}

// How scale_in and scale_out draw the current page at a size (0 clears).
extern void (*menu_page_drawer)(int32 size);
// The page of menu_strings: line k at (160, 100 + 17k).
void draw_menu_page(int32 size);
// High-score row k: name at x = 105, score at 220, lines at 280.
void draw_hs_row(int32 row, int32 size);
// The y of menu line k.
inline int32 menu_line_y(int32 line) { return 100 + 17 * line; }
