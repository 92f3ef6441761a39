// Duotrane: the filter add-on that turns a bitmap layer into black and
// white by a threshold on the average of red, green and blue, with a
// settings view holding the threshold and a 150-pixel preview.
#pragma once

#include <View.h>

#include "KorvaneAddOn.h"

class BBitmap;
class MyFilter;
class SpinControl;

enum { DUOTRANE_UPDATE = 'updS' };

// The settings view: the threshold's spin control and the preview (the
// filter's thumbnail filtered at the current threshold). The view and the
// filter may end in either order: whichever goes first unlinks itself.
class ConfigView : public BView {
 public:
  explicit ConfigView(MyFilter* filter);
  ~ConfigView() override;

  void MessageReceived(BMessage* message) override;
  void AttachedToWindow() override;
  void Draw(BRect updateRect) override;

  SpinControl* Spin() const { return fSpin; }
  // The filtered thumbnail last drawn (the view's), or NULL.
  BBitmap* Preview() const { return fPreview; }

 private:
  friend class MyFilter;
  BBitmap* fPreview;
  bool fFresh;
  MyFilter* fFilter;
  SpinControl* fSpin;
};

class MyFilter : public KorvaneFilter {
 public:
  MyFilter(BMessage* settings, KorvaneCommon* common);
  // Deletes the thumbnail, and the settings view unless a window holds it.
  ~MyFilter() override;

  BView* GetSettingsView() override;
  // -1 unless the layer is a "Bitmap" layer with a 32-bit bitmap; then
  // filters the library's current layer over the mode's area and gives 0.
  int32 Filter(KorvaneLayer* layer, filter_mode mode, proof_quality quality) override;

  // The pixel work on the library's current layer: average below the
  // threshold -> black, else white; alpha kept. Progress from 0 to 100
  // over the rows (a single row reports 0, then 100), then 0.
  void RunFilter(bitmap_layer_info* info, filter_mode mode, proof_quality quality);

  int32 Threshold() const { return fThreshold; }
  void SetThreshold(int32 threshold) { fThreshold = threshold; }
  BBitmap* Thumbnail() const { return fThumbnail; }

 private:
  friend class ConfigView;
  BBitmap* fThumbnail;
  int32 fThreshold;
  ConfigView* fView;
};

namespace duotrane {
// x truncated toward zero, plus 1 when the remainder is 0.5 or more.
int32 round(float x);
}  // namespace duotrane

// The entry point the host calls.
KORVANE_EXPORT KorvaneFilter* instantiate_filter(BMessage* settings, KorvaneCommon* common);
