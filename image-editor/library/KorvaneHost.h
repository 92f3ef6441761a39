// What the library adds to the image editor's host interface: the
// blending tables and the selection's bounds.
#pragma once

#include <KorvaneAddOn.h>

// Indexed value * 256 + opacity: value * opacity / 255 and
// value * (255 - opacity) / 255. Filled before main runs.
extern uint8 trans_tab[65536];
extern uint8 trans_inv_tab[65536];

// The smallest rectangle holding every non-zero byte of a one-byte-a-pixel
// mask (B_CMAP8 rows); (0, 0, -1, -1) for none or NULL.
BRect SelectionBounds(BBitmap* selection);
