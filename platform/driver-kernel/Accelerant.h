// The display-mode record shared by a graphics driver and its accelerant
// (40 bytes), with the colour-space codes a driver tells apart.
#pragma once

#include <SupportDefs.h>

typedef struct {
  uint32 pixel_clock;  // kHz
  uint16 h_display;
  uint16 h_sync_start;
  uint16 h_sync_end;
  uint16 h_total;
  uint16 v_display;
  uint16 v_sync_start;
  uint16 v_sync_end;
  uint16 v_total;
  uint32 flags;
} display_timing;

typedef struct {
  display_timing timing;
  uint32 space;
  uint16 virtual_width;
  uint16 virtual_height;
  uint16 h_display_start;
  uint16 v_display_start;
  uint32 flags;
} display_mode;

// Timing flags.
#define B_TIMING_INTERLACED 0x10000000
#define B_POSITIVE_HSYNC 0x20000000
#define B_POSITIVE_VSYNC 0x40000000

// Colour spaces.
enum {
  B_SPACE_RGB24 = 0x0003,
  B_SPACE_CMAP8 = 0x0004,
  B_SPACE_RGB16 = 0x0005,
  B_SPACE_RGB32 = 0x0008,
  B_SPACE_RGB15 = 0x0010
};
