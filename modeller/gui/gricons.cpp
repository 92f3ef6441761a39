/* The toolkit's small built-in images. Pixel -1 is transparent. The
   letters name the colours so that the shapes can be read in the source. */
#include "gricons.h"

// -1 lies outside the range 0x000000 to 0xFFFFFF, so it cannot be mistaken for a colour. These
// one-letter macros stay in force to the end of the source: a header included below them would
// have its own identifiers of the same names replaced.
#define _ -1
#define K 0x000000 /* black */
#define G 0x808080 /* grey */
#define W 0xFFFFFF /* white */
#define R 0xFF0000 /* red */
#define B 0x0000A0 /* dark blue */
#define L 0x4080FF /* light blue */

// Pixels run row by row from the top left, but the line breaks in these tables need not fall at
// the ends of rows. Here the second row starts at index 7 and reads _ _ K K K _ _.
static int upArrow[7 * 4] = {
    _, _, _, K, _, _, _, _, _, K, K, K, _, _, _, K, K, K, K, K, _, K, K, K, K, K, K, K,
};
// Width, height, pixels: the two numbers must agree with the array's dimensions, as nothing else
// ties them together. The record only points at the array, which is static and so lasts as long as
// the program.
rasterDef rstUpArrow = {7, 4, upArrow};

// The rows of upArrow in reverse order; a change to one shape needs the mirrored change in the
// other.
static int downArrow[7 * 4] = {
    K, K, K, K, K, K, K, _, K, K, K, K, K, _, _, _, K, K, K, _, _, _, _, _, K, _, _, _,
};
rasterDef rstDownArrow = {7, 4, downArrow};

// Four wide and seven high, the reverse of the other arrows: the rows hold 1, 2, 3, 4, 3, 2 and 1
// black pixels from the left edge.
static int rightArrow[4 * 7] = {
    K, _, _, _, K, K, _, _, K, K, K, _, K, K, K, K, K, K, K, _, K, K, _, _, K, _, _, _,
};
rasterDef rstRightArrow = {4, 7, rightArrow};

// The last row is wholly transparent, so the visible mark is six rows high and sits slightly above
// the middle of its square.
static int checked[7 * 7] = {
    _, _, _, _, _, _, K, _, _, _, _, _, K, K, K, _, _, _, K, K, _, K, K, _, K,
    K, _, _, _, K, K, K, _, _, _, _, _, K, _, _, _, _, _, _, _, _, _, _, _,
};
rasterDef rstChecked = {7, 7, checked};

// The rows hold 3, 5, 7, 7, 7, 5 and 3 black pixels, centred.
static int marked[7 * 7] = {
    _, _, K, K, K, _, _, _, K, K, K, K, K, _, K, K, K, K, K, K, K, K, K, K, K,
    K, K, K, K, K, K, K, K, K, K, _, K, K, K, K, K, _, _, _, K, K, K, _, _,
};
rasterDef rstMarked = {7, 7, marked};

// The first row is solid dark blue; each later row starts and ends one pixel further in, with
// light blue between its dark ends, down to the single pixel of the tip.
static int menu[9 * 5] = {
    B, B, B, B, B, B, B, B, B, _, B, L, L, L, L, L, B, _, _, _, B, L, L,
    L, B, _, _, _, _, _, B, L, B, _, _, _, _, _, _, _, B, _, _, _, _,
};
rasterDef i_menu = {9, 5, menu};

// The rim is grey at the upper left and white at the lower right, the shading of a sunken frame.
// The outermost rows and columns are transparent, so the visible button measures 14 by 14.
static int radioOn[16 * 16] = {
    _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, G, G, G, G, G, G, _, _, _, _, _, _, _, _, _, G,
    G, G, G, G, G, G, G, _, _, _, _, _, _, _, G, G, K, K, K, K, K, K, G, W, _, _, _, _, _, G, G, K, K, R, R, R, R,
    K, K, W, W, _, _, _, G, G, K, K, R, R, R, R, R, R, K, K, W, W, _, _, G, G, K, R, R, R, R, R, R, R, R, K, W, W,
    _, _, G, G, K, R, R, R, R, R, R, R, R, K, W, W, _, _, G, G, K, R, R, R, R, R, R, R, R, K, W, W, _, _, G, G, K,
    R, R, R, R, R, R, R, R, K, W, W, _, _, G, G, K, K, R, R, R, R, R, R, K, K, W, W, _, _, _, G, G, K, K, R, R, R,
    R, K, K, W, W, _, _, _, _, _, W, W, K, K, K, K, K, K, W, W, _, _, _, _, _, _, _, W, W, W, W, W, W, W, W, _, _,
    _, _, _, _, _, _, _, W, W, W, W, W, W, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _,
};
rasterDef i_radio_on = {16, 16, radioOn};

// Equal to radioOn except that black replaces each red pixel. The transparent pixels coincide, so
// either image drawn at the same place fully replaces the other.
static int radioOff[16 * 16] = {
    _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, G, G, G, G, G, G, _, _, _, _, _, _, _, _, _, G,
    G, G, G, G, G, G, G, _, _, _, _, _, _, _, G, G, K, K, K, K, K, K, G, W, _, _, _, _, _, G, G, K, K, K, K, K, K,
    K, K, W, W, _, _, _, G, G, K, K, K, K, K, K, K, K, K, K, W, W, _, _, G, G, K, K, K, K, K, K, K, K, K, K, W, W,
    _, _, G, G, K, K, K, K, K, K, K, K, K, K, W, W, _, _, G, G, K, K, K, K, K, K, K, K, K, K, W, W, _, _, G, G, K,
    K, K, K, K, K, K, K, K, K, W, W, _, _, G, G, K, K, K, K, K, K, K, K, K, K, W, W, _, _, _, G, G, K, K, K, K, K,
    K, K, K, W, W, _, _, _, _, _, W, W, K, K, K, K, K, K, W, W, _, _, _, _, _, _, _, W, W, W, W, W, W, W, W, _, _,
    _, _, _, _, _, _, _, W, W, W, W, W, W, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _, _,
};
rasterDef i_radio_off = {16, 16, radioOff};

/* The open and close boxes of the trees: a white box in a black border
   with a black bar across, the cross adding the upright arm. */
static int minusBox[9 * 9] = {
    K, K, K, K, K, K, K, K, K, K, W, W, W, W, W, W, W, K, K, W, W, W, W, W, W, W, K,
    K, W, W, W, W, W, W, W, K, K, W, K, K, K, K, K, W, K, K, W, W, W, W, W, W, W, K,
    K, W, W, W, W, W, W, W, K, K, W, W, W, W, W, W, W, K, K, K, K, K, K, K, K, K, K,
};
rasterDef t_minus = {9, 9, minusBox};

// The upright arm fills column 4 from row 2 to row 6 and meets the bar at the centre pixel; the
// odd size of 9 is what gives the box a centre.
static int crossBox[9 * 9] = {
    K, K, K, K, K, K, K, K, K, K, W, W, W, W, W, W, W, K, K, W, W, W, K, W, W, W, K,
    K, W, W, W, K, W, W, W, K, K, W, K, K, K, K, K, W, K, K, W, W, W, K, W, W, W, K,
    K, W, W, W, K, W, W, W, K, K, W, W, W, W, W, W, W, K, K, K, K, K, K, K, K, K, K,
};
rasterDef t_cross = {9, 9, crossBox};
