// Duotrane: the threshold filter, its settings view with the preview, and
// the add-on's exported entry points.
#include "Duotrane.h"

#include <cmath>
#include <cstring>

#include <Bitmap.h>
#include <Message.h>
#include <Window.h>

#include "BitmapTools.h"
#include "SpinControl.h"

// Turns pixels black or white by comparing the average of red, green and blue with a threshold.
// The host gets its filter from instantiate_filter; Filter checks the layer and hands over to
// RunFilter, which works on the painting library's current layer and ignores the record it is
// given. The settings view calls the same RunFilter on a copy of the thumbnail, so it makes that
// copy current first and restores the library afterwards. Filter and view point at each other, and
// each clears the other's pointer when it ends.
KORVANE_EXPORT const int32 FILTER_API_VERSION = 8;
KORVANE_EXPORT const char FILTER_NAME[] = "DUOTRANE_FILTER";
KORVANE_EXPORT const char FILTER_CATAGORY[255] = "FILTER_COLOR_CATAGORY";
KORVANE_EXPORT const int32 FILTER_SUBCATAGORY = 4;
KORVANE_EXPORT const char FILTER_DESCRIPTION[255] =
    "Converts the image to black and white using a treshold value.";
KORVANE_EXPORT const char FILTER_AUTHOR[] = "The suite's developers";
KORVANE_EXPORT const char FILTER_EMAIL[] = "noreply@example.invalid";
KORVANE_EXPORT const char FILTER_COPYRIGHT[] = "2026 the suite's developers";
KORVANE_EXPORT const char FILTER_VERSION[] = "1.0";
KORVANE_EXPORT KorvaneFilter* instantiate_filter(BMessage* settings, KorvaneCommon* common) {
  return new MyFilter(settings, common);
}

namespace {

// One size for making the thumbnail and for the square it is drawn in. Drawn from x = 5, the
// square ends before the spin control at x = 160.
const int32 kPreviewSize = 150;

bool is32Bit(const BBitmap* bitmap) {
  return bitmap != nullptr && bitmap->IsValid() &&
         (bitmap->ColorSpace() == B_RGB32 || bitmap->ColorSpace() == B_RGBA32);
}

// A row or column bound of the area, kept inside the int32 range (the
// loops clamp to the layer further on).
int32 truncated(float value) {
  // The negated test also catches NaN, which fails every comparison. Converting a float beyond the
  // int32 range is undefined, so 1e30 becomes 1000000000 here.
  if (!(value > -1e9f)) return -1000000000;
  if (value > 1e9f) return 1000000000;
  return int32(value);
}

}  // namespace

int32 duotrane::round(float x) {
  int32 whole = int32(x);
  return (x - float(whole)) >= 0.5f ? whole + 1 : whole;
}

// ---- MyFilter ----

MyFilter::MyFilter(BMessage* settings, KorvaneCommon* common)
    : KorvaneFilter(settings, common, true), fThumbnail(nullptr), fThreshold(128) {
  fThumbnail = Thumb(kPreviewSize);
  // The view's constructor reads the threshold and the thumbnail from this filter, so both must be
  // set by now.
  fView = new ConfigView(this);
}

MyFilter::~MyFilter() {
  if (fView != nullptr) {
    BWindow* window = fView->Window();
    if (window != nullptr && window->Lock()) {
      // The window keeps the view; it must no longer reach this filter.
      fView->fFilter = nullptr;
      window->Unlock();
    } else {
      // Cleared before the delete, so that ~ConfigView does not write to the fView of a filter
      // being destroyed.
      fView->fFilter = nullptr;
      delete fView;
    }
  }
  delete fThumbnail;
}

BView* MyFilter::GetSettingsView() { return fView; }

int32 MyFilter::Filter(KorvaneLayer* layer, filter_mode mode, proof_quality quality) {
  if (layer == nullptr || layer->GetType() == nullptr ||
      std::strcmp(layer->GetType(), "Bitmap") != 0)
    return -1;
  // The record comes as an untyped pointer, so the type name has to be checked before this cast.
  bitmap_layer_info* info = static_cast<bitmap_layer_info*>(layer->GetLayerInfo());
  if (info == nullptr || !is32Bit(info->bitmap)) return -1;
  RunFilter(info, mode, quality);
  return 0;
}

void MyFilter::RunFilter(bitmap_layer_info*, filter_mode mode, proof_quality) {
  if (common != nullptr) common->SetStatus("Filtering ...");
  const float top = mode.top, bottom = mode.bottom;
  const float span = bottom - top;
  int32 firstRow = truncated(top), lastRow = truncated(bottom);
  int32 firstColumn = truncated(mode.left), lastColumn = truncated(mode.right);
  // Reads clamp and writes outside are dropped: only the layer's pixels
  // can change, so the loops stay inside it.
  if (firstRow < 0) firstRow = 0;
  if (lastRow > BTsrc_bottom) lastRow = BTsrc_bottom;
  if (firstColumn < 0) firstColumn = 0;
  if (lastColumn > BTsrc_right) lastColumn = BTsrc_right;
  const bool flag = mode.flag != 0;
  for (int32 y = firstRow; y <= lastRow; y++) {
    // Progress is measured from the area's own top: rows 1 to 3 give 0, 50 and 100. A height of
    // zero or one that is not finite gives 0.
    if (common != nullptr)
      common->UpdateProgress(span != 0 && std::isfinite(span) ? int32((y - top) * 100 / span) : 0);
    for (int32 x = firstColumn; x <= lastColumn; x++) {
      rgb_color c = GetPixel(x, y);
      // The division is between integers and drops the fraction: 127 + 127 + 128 = 382 gives 127,
      // which is black at threshold 128.
      int32 lum = duotrane::round(float((c.red + c.green + c.blue) / 3));
      const uint8 level = lum < fThreshold ? 0 : 255;
      c.red = c.green = c.blue = level;
      SetPixel(x, y, c, flag);
    }
  }
  if (common != nullptr) {
    // A single row divides by nothing: it reports its start and its end.
    if (span == 0 && firstRow <= lastRow) common->UpdateProgress(100);
    common->SetStatus("");
    common->UpdateProgress(0);
  }
}

// ---- ConfigView ----

ConfigView::ConfigView(MyFilter* filter)
    : BView(BRect(0, 0, 250, 170), nullptr, B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
      fPreview(nullptr),
      fFresh(false),
      fFilter(filter) {
  SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  const char* label =
      filter->common != nullptr ? filter->common->GetLanguageKey("TRESHOLD") : "TRESHOLD";
  fSpin = new SpinControl(BRect(160, 10, 248, 28), nullptr, label, new BMessage(DUOTRANE_UPDATE), 1,
                          255, filter->Threshold(), 1, B_FOLLOW_LEFT | B_FOLLOW_TOP,
                          B_WILL_DRAW | B_NAVIGABLE);
  AddChild(fSpin);
  if (is32Bit(filter->Thumbnail())) fPreview = new BBitmap(filter->Thumbnail());
}

ConfigView::~ConfigView() {
  if (fFilter != nullptr) fFilter->fView = nullptr;
  delete fPreview;
}

void ConfigView::AttachedToWindow() { fSpin->SetTarget(this); }

void ConfigView::MessageReceived(BMessage* message) {
  if (message->what == DUOTRANE_UPDATE) {
    if (fFilter != nullptr) fFilter->SetThreshold(fSpin->Value());
    // Marks the preview as stale so that Draw filters again. Once the filter is gone, Draw shows
    // the old preview instead.
    fFresh = false;
    Draw(Bounds());
    return;
  }
  BView::MessageReceived(message);
}

void ConfigView::Draw(BRect) {
  if (!fFresh && fFilter != nullptr && is32Bit(fFilter->Thumbnail())) {
    // The filter writes in place, so it gets a copy and the thumbnail stays unfiltered for the
    // next threshold.
    BBitmap* copy = new BBitmap(fFilter->Thumbnail());
    bitmap_layer_info info = {1, 15, copy};
    SwitchBitmapLayer(&info);
    filter_mode mode;
    // Zeroing leaves the flag at 0, so the selection does not limit the preview.
    std::memset(&mode, 0, sizeof mode);
    const BRect bounds = copy->Bounds();
    mode.left = bounds.left;
    mode.top = bounds.top;
    mode.right = bounds.right;
    mode.bottom = bounds.bottom;
    fFilter->RunFilter(&info, mode, proof_quality(0));
    RestoreBitmapLayer();
    delete fPreview;
    fPreview = new BBitmap(copy);
    delete copy;
    fFresh = true;
  }
  DrawThumb(fPreview, BPoint(5, 5), this, kPreviewSize);
}
