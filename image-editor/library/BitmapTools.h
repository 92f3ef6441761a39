// The library's process-wide painting context and its painting operations:
// pixel access, brush stamps and draw modes, thumbnails and pieces, and the
// 3x3 and 5x5 convolution filters. The context is shared and unlocked; one
// painting operation runs at a time. Nothing reports an error: writes
// outside the layer (or, when asked, the selection) and to a layer that is
// not 32-bit are dropped; reads outside the layer are clamped.
#pragma once

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <OS.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>
#include <SystemInfo.h>

#include "KorvaneHost.h"

class BMenu;
class BView;

// The selection mask: a B_CMAP8 bitmap, one byte a pixel, 0 = not
// selected. A NULL mask (or one of another space)
// is an empty mask.
extern system_info BTsystem;
extern uint8* BTselection;
extern BBitmap* BTselection_bitmap;
extern BRect BTselection_bounds;
extern int32 BTselection_width;
extern int32 BTselection_right;
extern int32 BTselection_bottom;

extern KorvaneCommon* BT_KCommon;
extern brush_record* TBrush;
extern BBitmap* TPattern;
extern rgb_color TFg_color;
extern rgb_color TBg_color;
extern int32 TMode;
extern int32 TFillMode;
extern int32 TTreshold_mode;
extern int32 TTreshold;
extern uint8 TPressure;
extern uint8 TAntialiase;

// The current layer and the one saved layer.
extern BBitmap* BTbitmap;
extern uint8* BTsrc;
extern BRect BTsrc_bounds;
extern int32 BTsrc_width;
extern int32 BTsrc_right;
extern int32 BTsrc_bottom;
extern int32 BTchannel;
extern int32 BTcolorspace;
extern BBitmap* BTbitmap_old;
extern uint8* BTsrc_old;
extern BRect BTsrc_bounds_old;
extern int32 BTsrc_width_old;
extern int32 BTsrc_right_old;
extern int32 BTsrc_bottom_old;
extern int32 BTchannel_old;
extern int32 BTcolorspace_old;

enum { TB_RND_SIZE = 32768 };
extern int32 TB_rnd[TB_RND_SIZE];
extern int32 TB_rnd_pointer;

// Draw modes of TMode and TFillMode; TMODE_NONE means no outline (TMode)
// or no fill (TFillMode) for frames and ellipses.
enum {
  TMODE_NORMAL = 0,
  TMODE_BLEND,
  TMODE_DISSOLVE,
  TMODE_SCREEN,
  TMODE_OVER,
  TMODE_LIGHTEN,
  TMODE_DARKEN,
  TMODE_DODGE,
  TMODE_BURN,
  TMODE_ADD,
  TMODE_SUB,
  TMODE_ERASE,
  TMODE_PATTERN,
  TMODE_DIFFERENCE,
  TMODE_HUE,
  TMODE_SATURATION,
  TMODE_VALUE,
  TMODE_SMUDGE,
  TMODE_SMEAR,
  TMODE_NONE
};

// The context. A NULL layer record leaves the current layer as it was.
void BitmapToolsInit(KorvaneCommon* common, bitmap_layer_info* layer, BBitmap* selection);
void SwitchBitmapLayer(bitmap_layer_info* layer);
void RestoreBitmapLayer();
void SetBitmapLayer(bitmap_layer_info* layer);

// The current layer.
rgb_color GetPixel(int32 x, int32 y);
rgb_color GetPixel(BPoint p);
void SetPixel(int32 x, int32 y, rgb_color color, bool use_selection);
void SetPixel(int32 x, int32 y, bool use_selection);
void SetPixel(BPoint p, rgb_color color, bool use_selection);
void SetPixel(BPoint p, bool use_selection);
rgb_color GetBilinear(float x, float y);
rgb_color GetBilinear(BPoint p);

// Any 32-bit bitmap.
rgb_color GetRGB(BBitmap* bitmap, int32 x, int32 y);
rgb_color GetRGB(BBitmap* bitmap, BPoint p);
rgb_color GetBGR(BBitmap* bitmap, int32 x, int32 y);
rgb_color GetBGR(BBitmap* bitmap, BPoint p);
rgb_color GetBilinearRGB(BBitmap* bitmap, float x, float y);
rgb_color GetBilinearRGB(BBitmap* bitmap, BPoint p);
void PlotRGB(BBitmap* bitmap, int32 x, int32 y, rgb_color color);
void PlotRGB(BBitmap* bitmap, BPoint p, rgb_color color);
void PlotBGR(BBitmap* bitmap, int32 x, int32 y, rgb_color color);
void PlotBGR(BBitmap* bitmap, BPoint p, rgb_color color);

uint8 GetSelect(int32 x, int32 y);
uint8 GetSelect(BPoint p);
BRect SelectionBounds();
BRect CorrectRect(BRect r);
float Distance(BPoint a, BPoint b);
uint8 Saturate(int value);

void SetRandomSeed(int32 seed);
void SetRandom(int32 index);
int32 Random();
int32 Random(int32 index);

// Painting with TFg_color through the draw mode; the trailing bitmap
// arguments are accepted and not used.
void DrawPixel(int32 x, int32 y, bool use_selection);
void DrawPixel(BPoint p, bool use_selection);
void BlitBrush(BPoint center, BBitmap* unused);
void BlitBrush(int32 x, int32 y, BBitmap* unused);
void BlitLine(BPoint from, BPoint to, BBitmap* unused);
void BlitLine(int32 x1, int32 y1, int32 x2, int32 y2, BBitmap* unused);
void BlitFrame(BRect r, BBitmap* unused);
void BlitFrame(BPoint a, BPoint b, BBitmap* unused);
void BlitFrame(int32 left, int32 top, int32 right, int32 bottom, BBitmap* unused);
void BlitEllipse(BPoint center, int32 rx, int32 ry, BBitmap* unused);
void BlitEllipse(int32 cx, int32 cy, int32 rx, int32 ry, BBitmap* unused);
void BlitEllipse(BRect r, BBitmap* unused);

// New menus the caller owns; each item carries a message `what` with the
// int32 "mode".
BMenu* DrawModeMenu(int32 current, bool with_pattern, uint32 what);
BMenu* TresholdMenu(int32 current, uint32 what);

// Thumbnails and pieces. New bitmaps are B_RGBA32 and the caller's.
BBitmap* GetThumb(int32 size, BBitmap* source);
void DrawThumb(BBitmap* thumb, BPoint where, BView* view, int32 size);
void GUISquare(BRect r, BView* view);
// NULL when the area lies beside the source.
BBitmap* CutBitmap(BBitmap* source, BRect area, rgb_color fill);
BBitmap* CopyBitmap(BBitmap* source, BRect area);
void PasteBitmap(BBitmap* target, BBitmap* piece, BPoint where);

// Convolution of the current layer: bias + sum / div per channel, clamped.
// Done, worker included, when they return; div 0 does nothing. Filter3x3
// filters every pixel of the layer (the area is not used); Filter5x5 only
// the pixels of the area, and keeps alpha.
extern thread_id m_thread;
void Filter3x3(BRect area, int32 m11, int32 m12, int32 m13, int32 m21, int32 m22, int32 m23,
               int32 m31, int32 m32, int32 m33, int32 div, int32 bias, int32 progress_from,
               int32 progress_to, bool use_selection);
void Filter5x5(BRect area, int32 m11, int32 m12, int32 m13, int32 m14, int32 m15, int32 m21,
               int32 m22, int32 m23, int32 m24, int32 m25, int32 m31, int32 m32, int32 m33,
               int32 m34, int32 m35, int32 m41, int32 m42, int32 m43, int32 m44, int32 m45,
               int32 m51, int32 m52, int32 m53, int32 m54, int32 m55, int32 div, int32 bias,
               int32 progress_from, int32 progress_to, bool use_selection);
