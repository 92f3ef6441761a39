// The image editor's host services as the library and its add-ons see them:
// the layer record, the brush record, the blending tables and the services
// object the host hands in.
#pragma once

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

class BMessage;
class BView;

// One layer as the painting code reaches it. colorspace 1 is the only one
// painted (32-bit, bytes blue, green, red, alpha); channels is a mask of
// 1 red, 2 green, 4 blue, 8 alpha. The bitmap stays the host's.
struct bitmap_layer_info {
  int32 colorspace;
  int32 channels;
  BBitmap* bitmap;
};

// The current brush: its stamp (the host's bitmap, 32-bit; the blue byte
// of a pixel is its coverage, 0 full, 255 none) and the stroke spacing in
// percent of the stamp's width.
struct brush_record {
  BBitmap* bitmap;
  int32 reserved1;
  int32 reserved2;
  int32 reserved3;
  int32 spacing;
};

// Indexed value * 256 + opacity: value * opacity / 255 and
// value * (255 - opacity) / 255. Filled before main runs.
extern uint8 trans_tab[65536];
extern uint8 trans_inv_tab[65536];

// The host's services. The host owns the object and every pointer it
// answers; the library never deletes them.
class KorvaneCommon {
 public:
  virtual ~KorvaneCommon() = default;
  virtual rgb_color GetFgColor() = 0;
  virtual rgb_color GetBgColor() = 0;
  // NULL when there is no brush.
  virtual brush_record* GetBrush() = 0;
  // NULL when there is no pattern.
  virtual BBitmap* GetPattern() = 0;
  // The display text of a key; the key itself when the host knows none.
  virtual const char* GetLanguageKey(const char* key) = 0;
  // Changes the bitmap's pixels inside the rectangle in place.
  virtual void CMSTransform(const char* profile, BBitmap* bitmap, BRect rect) = 0;
  virtual void UpdateProgress(int32 percent) = 0;
  // Hands a message to the named host add-on ("ColorWindowAddon"); the
  // message stays the caller's.
  virtual void SendMessage(const char* addon, BMessage* message) = 0;
  // Shows `tip` over the view while the pointer rests on it.
  virtual void AddTip(BView* view, const char* tip) = 0;
};

// The smallest rectangle holding every non-zero byte of a one-byte-a-pixel
// mask (B_CMAP8 rows); (0, 0, -1, -1) for none or NULL.
BRect SelectionBounds(BBitmap* selection);
