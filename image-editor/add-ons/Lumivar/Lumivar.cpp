// Lumivar: the gamma table, the transforms through it, the slider panel
// and the add-on's exported entry points.
#include "Lumivar.h"

#include <cmath>

#include <Bitmap.h>
#include <Message.h>
#include <Window.h>

#include "BitmapTools.h"
#include "SpinSlider.h"

// Maps colours through a 256-entry table built from one gamma value. SetGamma clamps the value and
// rebuilds the table, so the two change together, and both Transform calls look up red, green and
// blue there and keep alpha. The slider sends GAMMA_SET to its panel, which passes the new value
// to SetGamma. The object and the panel point at each other, and whichever ends first clears the
// other's pointer.
KORVANE_EXPORT const int32 CMS_API_VERSION = 1;
KORVANE_EXPORT const char CMS_NAME[] = "Lumivar";
KORVANE_EXPORT KorvaneCMS* instantiate_cms(BMessage* settings) { return new GammaCMS(settings); }

namespace {

const double kDefaultGamma = 1.8;

}  // namespace

double ClampGamma(double gamma) {
  // NaN fails both comparisons below and would come out unclamped, so it is caught first.
  if (std::isnan(gamma)) return kDefaultGamma;
  if (gamma < 1.0) return 1.0;
  if (gamma > 3.0) return 3.0;
  return gamma;
}

void BuildGammaTable(double gamma, uint8 table[256]) {
  // Gamma 1.8 gives the exponent 1, a straight line. Larger values brighten: at 3.0 the exponent
  // is 0.6 and 128 becomes 168, while 0 and 255 stay put.
  const double exponent = kDefaultGamma / gamma;
  for (int i = 0; i < 256; i++) table[i] = uint8(int32(255.0 * std::pow(i / 255.0, exponent)));
}

// ---- GammaConfig ----

GammaConfig::GammaConfig(GammaCMS* cms)
    : BView(BRect(0, 0, 200, 200), nullptr, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0), fCMS(cms) {
  // The slider counts hundredths, so 100 to 300 covers the 1.0 to 3.0 that ClampGamma allows.
  fSlider = new SpinSlider(BRect(0, 0, 200, 10), "Gamma", nullptr, new BMessage(GAMMA_SET), 100,
                           300, B_TRIANGLE_THUMB, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
                           B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS);
  fSlider->SetScale(100);
  fSlider->SetValue(int32(cms->Gamma() * 100));
  AddChild(fSlider);
}

GammaConfig::~GammaConfig() {
  if (fCMS != nullptr) fCMS->fConfig = nullptr;
}

void GammaConfig::AttachedToWindow() {
  if (Parent() != nullptr) SetViewColor(Parent()->ViewColor());
  fSlider->SetTarget(this);
}

void GammaConfig::MessageReceived(BMessage* message) {
  if (message->what == GAMMA_SET) {
    if (fCMS != nullptr) fCMS->SetGamma(fSlider->Value() / 100.0);
    return;
  }
  BView::MessageReceived(message);
}

// ---- GammaCMS ----

GammaCMS::GammaCMS(BMessage* settings) : KorvaneCMS(settings), fGamma(kDefaultGamma) {
  double stored;
  if (settings != nullptr && settings->FindDouble("gamma", &stored) == B_OK) fGamma = stored;
  // Clamps a stored value and fills the table. It comes before the panel is made, because the
  // panel reads the gamma for its slider.
  SetGamma(fGamma);
  fConfig = new GammaConfig(this);
}

GammaCMS::~GammaCMS() {
  if (fConfig == nullptr) return;
  BWindow* window = fConfig->Window();
  if (window != nullptr && window->Lock()) {
    // The window keeps the view; it must no longer reach this object.
    fConfig->fCMS = nullptr;
    window->Unlock();
  } else {
    fConfig->fCMS = nullptr;
    delete fConfig;
  }
}

void GammaCMS::SetGamma(double gamma) {
  fGamma = ClampGamma(gamma);
  BuildGammaTable(fGamma, fTable);
}

status_t GammaCMS::SaveState(BMessage* settings) {
  if (settings == nullptr) return B_BAD_VALUE;
  return settings->AddDouble("gamma", fGamma);
}

void GammaCMS::Transform(BBitmap* bitmap, BRect rect) { MapBitmap(bitmap, rect); }

status_t GammaCMS::MapBitmap(BBitmap* bitmap, BRect rect) {
  if (bitmap == nullptr || !bitmap->IsValid() ||
      (bitmap->ColorSpace() != B_RGB32 && bitmap->ColorSpace() != B_RGBA32))
    return B_BAD_VALUE;
  // Converting NaN or infinity to int32 is undefined, so such a rectangle changes nothing and
  // still counts as success.
  if (!std::isfinite(rect.left) || !std::isfinite(rect.top) || !std::isfinite(rect.right) ||
      !std::isfinite(rect.bottom))
    return B_OK;
  const BRect bounds = bitmap->Bounds();
  BRect area = CorrectRect(rect & bounds);
  if (!area.IsValid() || !(rect & bounds).IsValid()) return B_OK;
  // Columns and rows counted from the bitmap's first pixel.
  int32 left = int32(area.left - bounds.left), right = int32(area.right - bounds.left);
  int32 top = int32(area.top - bounds.top), bottom = int32(area.bottom - bounds.top);
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right >= bitmap->PixelWidth()) right = bitmap->PixelWidth() - 1;
  if (bottom >= bitmap->PixelHeight()) bottom = bitmap->PixelHeight() - 1;
  uint8* bits = static_cast<uint8*>(bitmap->Bits());
  for (int32 y = top; y <= bottom; y++) {
    uint8* p = bits + size_t(y) * bitmap->BytesPerRow() + size_t(left) * 4;
    for (int32 x = left; x <= right; x++, p += 4) {
      // The bytes are blue, green, red and alpha; the fourth is left as it is.
      p[0] = fTable[p[0]];
      p[1] = fTable[p[1]];
      p[2] = fTable[p[2]];
    }
  }
  return B_OK;
}

void GammaCMS::Transform(rgb_color in, rgb_color* out) {
  if (out != nullptr) *out = rgb_color{fTable[in.red], fTable[in.green], fTable[in.blue], in.alpha};
}

BView* GammaCMS::GetConfigView() { return fConfig; }
