// The painting context's globals, the blending tables, layer switching,
// pixel access, sampling and the table of pseudo-random numbers.
#include "BitmapTools.h"

#include <cmath>
#include <cstdlib>

// Keeps one process-wide painting target in globals and reads and writes its pixels straight in
// bitmap memory. BitmapToolsInit comes first: it records the selection mask, passes the layer to
// SetBitmapLayer and seeds the random table. GetPixel, SetPixel and GetBilinear then work on that
// current layer, and SwitchBitmapLayer with RestoreBitmapLayer redirects them to another one for a
// while. The functions that take a BBitmap read or write that bitmap instead and leave the current
// layer alone. Nothing here takes a lock, so callers on several threads share the same state.
system_info BTsystem;
uint8* BTselection;
BBitmap* BTselection_bitmap;
BRect BTselection_bounds(0, 0, -1, -1);
int32 BTselection_width;
// A last column and row of -1 mean no selection, since every coordinate from 0 up is then out of
// range.
int32 BTselection_right = -1;
int32 BTselection_bottom = -1;

KorvaneCommon* BT_KCommon;
brush_record* TBrush;
BBitmap* TPattern;
rgb_color TFg_color;
rgb_color TBg_color;
int32 TMode;
int32 TFillMode;
int32 TTreshold_mode;
int32 TTreshold;
uint8 TPressure;
uint8 TAntialiase;

BBitmap* BTbitmap;
// Points into the pixels of BTbitmap and is not owned here, so it is valid only as long as that
// bitmap lives.
uint8* BTsrc;
BRect BTsrc_bounds(0, 0, -1, -1);
int32 BTsrc_width;
int32 BTsrc_right = -1;
int32 BTsrc_bottom = -1;
int32 BTchannel;
int32 BTcolorspace;
// There is a single set of saved values, not a stack.
BBitmap* BTbitmap_old;
uint8* BTsrc_old;
BRect BTsrc_bounds_old(0, 0, -1, -1);
int32 BTsrc_width_old;
int32 BTsrc_right_old = -1;
int32 BTsrc_bottom_old = -1;
int32 BTchannel_old;
int32 BTcolorspace_old;

int32 TB_rnd[TB_RND_SIZE];
int32 TB_rnd_pointer;

// Both tables are indexed by value * 256 + opacity. Each entry is rounded down, so a pair can sum
// to one less than the value: 200 at opacity 128 gives 100 here and 99 in trans_inv_tab.
uint8 trans_tab[65536];
uint8 trans_inv_tab[65536];

namespace {

// The constructor of the one static instance fills the tables during static initialization, before
// main runs. Static constructors in other source files may run earlier and would still read zeros.
struct TablesFiller {
  TablesFiller() {
    for (int value = 0; value < 256; value++) {
      for (int opacity = 0; opacity < 256; opacity++) {
        trans_tab[value * 256 + opacity] = uint8(value * opacity / 255);
        trans_inv_tab[value * 256 + opacity] = uint8(value * (255 - opacity) / 255);
      }
    }
  }
} gTablesFiller;

bool is32Bit(const BBitmap* bitmap) {
  return bitmap != nullptr && bitmap->IsValid() &&
         (bitmap->ColorSpace() == B_RGB32 || bitmap->ColorSpace() == B_RGBA32);
}

// Pixels lie in memory as blue, green, red, alpha, hence the reversed indexes.
rgb_color storedToRGB(const uint8* p) { return rgb_color{p[2], p[1], p[0], p[3]}; }

const rgb_color kNoPixel = {128, 128, 128, 0};

// The last column and row of a bitmap's pixels (-1 when it has none).
int32 lastColumn(const BBitmap* bitmap) { return bitmap->PixelWidth() - 1; }
int32 lastRow(const BBitmap* bitmap) { return bitmap->PixelHeight() - 1; }

// Bilinear sample of 32-bit rows; lastX and lastY are the last column and
// row. A bitmap one pixel wide or high samples that one column or row.
rgb_color bilinear(const uint8* bits, int32 bytesPerRow, float lastX, float lastY, float x,
                   float y) {
  // Coordinates outside the bitmap are pulled to its edge, so the reads below stay within the
  // pixels.
  if (x > lastX) x = lastX > 0 ? lastX : 0;
  if (x <= 0) x = 0;
  if (y > lastY) y = lastY > 0 ? lastY : 0;
  if (y <= 0) y = 0;
  int32 column = int32(x), row = int32(y);
  if (column == int32(lastX) && column > 0) column--;
  if (row == int32(lastY) && row > 0) row--;
  float fx = x - float(int32(x));
  float fy = y - float(int32(y));
  // A step of 0 makes both neighbours the same pixel, so a bitmap with a single column or row
  // never reads beyond it.
  int32 nextColumn = column + 1 <= int32(lastX) ? 4 : 0;
  int32 nextRow = row + 1 <= int32(lastY) ? bytesPerRow : 0;
  const uint8* upper = bits + size_t(row) * bytesPerRow + size_t(column) * 4;
  const uint8* lower = upper + nextRow;
  uint8 out[4];
  for (int c = 0; c < 4; c++) {
    // Alpha is weighted like the colours. With fx 0.25, neighbours of 100 and 200 blend to 125.
    float up = (1 - fx) * upper[c] + fx * upper[c + nextColumn];
    float down = (1 - fx) * lower[c] + fx * lower[c + nextColumn];
    out[c] = uint8(int32((1 - fy) * up + fy * down));
  }
  return storedToRGB(out);
}

// The stored pixel of a 32-bit bitmap, or NULL outside it.
uint8* bitmapPixel(BBitmap* bitmap, int32 x, int32 y) {
  // is32Bit must be tested first, because lastColumn and lastRow dereference the pointer.
  if (!is32Bit(bitmap) || x < 0 || y < 0 || x > lastColumn(bitmap) || y > lastRow(bitmap))
    return nullptr;
  return static_cast<uint8*>(bitmap->Bits()) + size_t(y) * bitmap->BytesPerRow() + size_t(x) * 4;
}

}  // namespace

// Scans one byte per pixel and treats any nonzero byte as selected, so the caller must pass an
// 8-bit mask. Selected pixels at (3, 2) and (7, 5) give the rectangle (3, 2, 7, 5); an empty mask
// gives right and bottom of -1.
BRect SelectionBounds(BBitmap* selection) {
  BRect none(0, 0, -1, -1);
  if (selection == nullptr || !selection->IsValid()) return none;
  const uint8* bits = static_cast<const uint8*>(selection->Bits());
  int32 left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  for (int32 y = 0; y < selection->PixelHeight(); y++) {
    const uint8* row = bits + size_t(y) * selection->BytesPerRow();
    for (int32 x = 0; x < selection->PixelWidth(); x++) {
      if (row[x] == 0) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      // Rows are visited downwards, so the latest hit is always the lowest.
      bottom = y;
    }
  }
  if (right < 0) return none;
  return BRect(left, top, right, bottom);
}

// A null layer leaves the current one in place. A layer without a valid bitmap clears the pixel
// pointer and bounds, which turns later reads into kNoPixel and later writes into nothing.
void SetBitmapLayer(bitmap_layer_info* layer) {
  if (layer == nullptr) return;
  BBitmap* bitmap = layer->bitmap;
  BTbitmap = bitmap;
  if (bitmap != nullptr && bitmap->IsValid()) {
    BTsrc = static_cast<uint8*>(bitmap->Bits());
    BTsrc_bounds = bitmap->Bounds();
    BTsrc_width = bitmap->BytesPerRow();
    BTsrc_right = int32(BTsrc_bounds.right);
    BTsrc_bottom = int32(BTsrc_bounds.bottom);
    BTcolorspace = layer->colorspace;
    // A layer whose pixels are not 32-bit is never painted, whatever the
    // record claims.
    if (!is32Bit(bitmap)) BTcolorspace = 0;
  } else {
    BTsrc = nullptr;
    BTsrc_bounds = BRect(0, 0, -1, -1);
    BTsrc_width = 0;
    BTsrc_right = -1;
    BTsrc_bottom = -1;
    BTcolorspace = 0;
  }
  BTchannel = layer->channels;
}

// A second switch before RestoreBitmapLayer overwrites the saved values, and the first layer can
// no longer be restored.
void SwitchBitmapLayer(bitmap_layer_info* layer) {
  BTbitmap_old = BTbitmap;
  BTsrc_old = BTsrc;
  BTsrc_bounds_old = BTsrc_bounds;
  BTsrc_width_old = BTsrc_width;
  BTsrc_right_old = BTsrc_right;
  BTsrc_bottom_old = BTsrc_bottom;
  BTchannel_old = BTchannel;
  BTcolorspace_old = BTcolorspace;
  SetBitmapLayer(layer);
}

// The saved values are kept, so calling this again is harmless.
void RestoreBitmapLayer() {
  BTbitmap = BTbitmap_old;
  BTsrc = BTsrc_old;
  BTsrc_bounds = BTsrc_bounds_old;
  BTsrc_width = BTsrc_width_old;
  BTsrc_right = BTsrc_right_old;
  BTsrc_bottom = BTsrc_bottom_old;
  BTchannel = BTchannel_old;
  BTcolorspace = BTcolorspace_old;
}

void BitmapToolsInit(KorvaneCommon* common, bitmap_layer_info* layer, BBitmap* selection) {
  get_system_info(&BTsystem);
  // GetSelect reads one byte per pixel, so a mask in another colour space is treated as no
  // selection.
  if (selection != nullptr && selection->IsValid() && selection->ColorSpace() == B_CMAP8) {
    BTselection_bitmap = selection;
    BTselection = static_cast<uint8*>(selection->Bits());
    BTselection_bounds = selection->Bounds();
    BTselection_width = selection->BytesPerRow();
    BTselection_right = int32(BTselection_bounds.right);
    BTselection_bottom = int32(BTselection_bounds.bottom);
  } else {
    BTselection_bitmap = nullptr;
    BTselection = nullptr;
    BTselection_bounds = BRect(0, 0, -1, -1);
    BTselection_width = 0;
    BTselection_right = -1;
    BTselection_bottom = -1;
  }
  SetBitmapLayer(layer);
  BT_KCommon = common;
  // Without a common object, the brush, pattern and colours keep their earlier values.
  if (common != nullptr) {
    TBrush = common->GetBrush();
    TPattern = common->GetPattern();
    TFg_color = common->GetFgColor();
    TBg_color = common->GetBgColor();
  }
  TMode = 0;
  TTreshold_mode = 0;
  TTreshold = 0;
  TPressure = 255;
  TAntialiase = 1;
  // The fixed seed restarts the same random sequence at each initialization.
  SetRandomSeed(314159265);
}

// Coordinates outside the layer read the nearest edge pixel: in a layer 100 pixels wide, x of -5
// reads column 0 and 250 reads column 99.
rgb_color GetPixel(int32 x, int32 y) {
  if (BTcolorspace != 1 || BTsrc == nullptr) return kNoPixel;
  if (x > BTsrc_right) x = BTsrc_right;
  if (x < 0) x = 0;
  if (y > BTsrc_bottom) y = BTsrc_bottom;
  if (y < 0) y = 0;
  return storedToRGB(BTsrc + size_t(y) * BTsrc_width + size_t(x) * 4);
}

// The conversion drops the fraction towards zero, so 3.9 becomes 3 and -0.5 becomes 0.
rgb_color GetPixel(BPoint p) { return GetPixel(int32(p.x), int32(p.y)); }

// Returns 0 when there is no selection, so SetPixel with use_selection then paints nothing.
uint8 GetSelect(int32 x, int32 y) {
  if (BTselection == nullptr || x < 0 || y < 0 || x > BTselection_right || y > BTselection_bottom)
    return 0;
  return BTselection[size_t(y) * BTselection_width + x];
}

uint8 GetSelect(BPoint p) { return GetSelect(int32(p.x), int32(p.y)); }

void SetPixel(int32 x, int32 y, rgb_color color, bool use_selection) {
  if (x < 0 || x > BTsrc_right || y < 0 || y > BTsrc_bottom) return;
  // The mask only allows or blocks the write; its value does not blend the colour.
  if (use_selection && GetSelect(x, y) == 0) return;
  if (BTcolorspace != 1 || BTsrc == nullptr) return;
  uint8* p = BTsrc + size_t(y) * BTsrc_width + size_t(x) * 4;
  // Bits 1, 2, 4 and 8 of BTchannel admit red, green, blue and alpha. A mask of 7 changes the
  // colours and leaves the stored alpha.
  if (BTchannel & 4) p[0] = color.blue;
  if (BTchannel & 2) p[1] = color.green;
  if (BTchannel & 1) p[2] = color.red;
  if (BTchannel & 8) p[3] = color.alpha;
}

void SetPixel(int32 x, int32 y, bool use_selection) { SetPixel(x, y, TFg_color, use_selection); }
void SetPixel(BPoint p, rgb_color color, bool use_selection) {
  SetPixel(int32(p.x), int32(p.y), color, use_selection);
}
void SetPixel(BPoint p, bool use_selection) { SetPixel(int32(p.x), int32(p.y), use_selection); }

rgb_color GetBilinear(float x, float y) {
  if (BTcolorspace != 1 || BTsrc == nullptr) return kNoPixel;
  return bilinear(BTsrc, BTsrc_width, float(BTsrc_right), float(BTsrc_bottom), x, y);
}

rgb_color GetBilinear(BPoint p) { return GetBilinear(p.x, p.y); }

rgb_color GetBilinearRGB(BBitmap* bitmap, float x, float y) {
  if (!is32Bit(bitmap)) return kNoPixel;
  return bilinear(static_cast<const uint8*>(bitmap->Bits()), bitmap->BytesPerRow(),
                  float(lastColumn(bitmap)), float(lastRow(bitmap)), x, y);
}

rgb_color GetBilinearRGB(BBitmap* bitmap, BPoint p) { return GetBilinearRGB(bitmap, p.x, p.y); }

// Clamps to the edge like GetPixel, whereas GetBGR returns kNoPixel outside the bitmap.
rgb_color GetRGB(BBitmap* bitmap, int32 x, int32 y) {
  if (!is32Bit(bitmap)) return kNoPixel;
  x = x < 0 ? 0 : (x > lastColumn(bitmap) ? lastColumn(bitmap) : x);
  y = y < 0 ? 0 : (y > lastRow(bitmap) ? lastRow(bitmap) : y);
  return storedToRGB(bitmapPixel(bitmap, x, y));
}

rgb_color GetRGB(BBitmap* bitmap, BPoint p) { return GetRGB(bitmap, int32(p.x), int32(p.y)); }

rgb_color GetBGR(BBitmap* bitmap, int32 x, int32 y) {
  const uint8* p = bitmapPixel(bitmap, x, y);
  if (p == nullptr) return kNoPixel;
  // The stored order goes unchanged into red, green, blue, so red receives the blue byte.
  return rgb_color{p[0], p[1], p[2], p[3]};
}

rgb_color GetBGR(BBitmap* bitmap, BPoint p) { return GetBGR(bitmap, int32(p.x), int32(p.y)); }

// Writes all four bytes, regardless of the selection and BTchannel.
void PlotRGB(BBitmap* bitmap, int32 x, int32 y, rgb_color color) {
  uint8* p = bitmapPixel(bitmap, x, y);
  if (p == nullptr) return;
  p[0] = color.blue;
  p[1] = color.green;
  p[2] = color.red;
  p[3] = color.alpha;
}

void PlotRGB(BBitmap* bitmap, BPoint p, rgb_color color) {
  PlotRGB(bitmap, int32(p.x), int32(p.y), color);
}

// PlotRGB with red and blue trading places.
void PlotBGR(BBitmap* bitmap, int32 x, int32 y, rgb_color color) {
  PlotRGB(bitmap, x, y, rgb_color{color.blue, color.green, color.red, color.alpha});
}

void PlotBGR(BBitmap* bitmap, BPoint p, rgb_color color) {
  PlotBGR(bitmap, int32(p.x), int32(p.y), color);
}

BRect SelectionBounds() { return SelectionBounds(BTselection_bitmap); }

// Edges are swapped before rounding down: (7.8, 2.5, 3.2, 9.9) becomes (3, 2, 7, 9).
BRect CorrectRect(BRect r) {
  if (r.right < r.left) std::swap(r.left, r.right);
  if (r.bottom < r.top) std::swap(r.top, r.bottom);
  return BRect(std::floor(r.left), std::floor(r.top), std::floor(r.right), std::floor(r.bottom));
}

float Distance(BPoint a, BPoint b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Takes an int so that sums beyond a byte arrive intact: 300 gives 255 and -20 gives 0.
uint8 Saturate(int value) { return uint8(value < 0 ? 0 : (value > 255 ? 255 : value)); }

// Also reseeds the C library's rand for the whole process.
void SetRandomSeed(int32 seed) {
  srand(unsigned(seed));
  for (int32 i = 0; i < TB_RND_SIZE; i++) TB_rnd[i] = rand();
  TB_rnd_pointer = 0;
}

// Any index is accepted, even a negative one, because Random reduces it when reading.
void SetRandom(int32 index) { TB_rnd_pointer = index; }

int32 Random() {
  int32 value = TB_rnd[uint32(TB_rnd_pointer) % TB_RND_SIZE];
  // Adding as unsigned avoids signed overflow when the position reaches the largest int32.
  TB_rnd_pointer = int32(uint32(TB_rnd_pointer) + 1);
  return value;
}

// Reads an entry without moving the position that Random() advances.
int32 Random(int32 index) { return TB_rnd[uint32(index) % TB_RND_SIZE]; }
