// The viewer's image view: decoding, scale modes, scroll bars and drawing.
#include "TImageView.h"

#include <Bitmap.h>
#include <Screen.h>
#include <ScrollBar.h>
#include <TranslatorRoster.h>
#include <Window.h>

#include <math.h>
#include <stdio.h>

// Keeps one decoded bitmap and draws the part of it that an update rectangle covers, scaled by two
// factors. SetImageScale settles scale and scale_mode, which GetMaxSize turns into a wanted size,
// FixupScrollbars into scroll ranges and Draw into source coordinates. The constructor calls it
// before the view has a window, when the wanted size is still 0, so AttachedToWindow works the
// scroll bars out again.
TImageView::TImageView(BRect frame, const char* path, float scale, long mode)
    : BView(frame, "imageView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS),
      origin(frame.LeftTop()) {
  bitmap.reset(BTranslationUtils::GetBitmapFile(path));
  if (bitmap != nullptr) {
    const BRect bounds = bitmap->Bounds();
    // Bounds hold edge coordinates, hence the + 1. The 64-bit product cannot wrap for large sides;
    // 8192 x 8192 is exactly the limit and is kept.
    const uint64 pixels = uint64(bounds.IntegerWidth() + 1) * uint64(bounds.IntegerHeight() + 1);
    if (pixels > kLargestViewedPixels) bitmap.reset();
  }
  if (bitmap == nullptr) printf("Image load failed.\n");
  SetImageScale(scale, mode);
}

TImageView::~TImageView() = default;

float TImageView::DivisorX() const {
  // A right edge of 99 gives floor(99.5) = 99; an edge of 0 or a missing bitmap ends up as 1.
  const float edge = bitmap != nullptr ? floorf(bitmap->Bounds().right + 1 - 0.5f) : 0;
  return edge >= 1 ? edge : 1;
}

float TImageView::DivisorY() const {
  const float edge = bitmap != nullptr ? floorf(bitmap->Bounds().bottom + 1 - 0.5f) : 0;
  return edge >= 1 ? edge : 1;
}

void TImageView::SetImageScale(float newScale, long newMode) {
  if (newScale > 0) scale = newScale;
  if (newMode <= kFitScreen) scale_mode = (int32)newMode;
  if (scale_mode == kFitScreen) {
    const BRect screen = Window() != nullptr ? BScreen(Window()).Frame() : BScreen().Frame();
    scale_mode = kFixedScale;
    scale = 1.0f;
    // On a 1920 x 1080 screen with the origin at 0, a 4000 x 3000 image gives 1893 / 3999 = 0.473
    // and 1033 / 2999 = 0.344. The smaller one is taken so that both sides fit; a small image is
    // enlarged.
    const float sx = ((screen.right - screen.left) - 14 - origin.x - 12) / DivisorX();
    const float sy = ((screen.bottom - screen.top) - 14 - origin.y - 32) / DivisorY();
    scale = sy < sx ? sy : sx;
  }
  if (scale_mode == kFixedScale)
    SetFlags(Flags() & ~B_FULL_UPDATE_ON_RESIZE);
  else
    SetFlags(Flags() | B_FULL_UPDATE_ON_RESIZE);
  FixupScrollbars();
  Invalidate();
}

void TImageView::GetMaxSize(float* width, float* height) {
  float w = 0, h = 0;
  BWindow* window = Window();
  if (window != nullptr && window->Lock()) {
    if (scale_mode == kFixedScale) {
      // Without a bitmap the image counts as 1 x 1 (edges at 0).
      const BRect bounds = bitmap != nullptr ? bitmap->Bounds() : BRect(0, 0, 0, 0);
      // This is a scaled edge, not a pixel count, which matches the right minus left that
      // FixupScrollbars compares it with.
      w = floorf(bounds.right * scale);
      h = floorf(bounds.bottom * scale);
    } else {
      if (scale_mode != kStretch)
        fprintf(stderr, "[%s:%d] scale_mode set to strange value (%ld)\n", "iview", 83,
                (long)scale_mode);
      w = h = -1;
    }
    window->Unlock();
  }
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
}

void TImageView::FixupScrollbars() {
  const BRect bounds = Bounds();
  const float w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  float mw = 0, mh = 0;
  GetMaxSize(&mw, &mh);
  if (bitmap == nullptr) {
    fprintf(stderr, "Image is null\n");
    mw = mh = 1;
  }
  // A proportion over a width below 1 (a one-pixel image, stretching)
  // shows everything.
  if (BScrollBar* bar = ScrollBar(B_HORIZONTAL)) {
    bar->SetProportion(w / (mw >= 1 ? mw : 1));
    // A view 400 wide over an image 1000 wide gets the proportion 0.4, the range 0 to 600 and
    // steps of 50 and 200. Stretching reports -1, which makes the range empty.
    bar->SetRange(0, mw - w > 0 ? mw - w : 0);
    bar->SetSteps(w * 0.125f, w * 0.5f);
  }
  if (BScrollBar* bar = ScrollBar(B_VERTICAL)) {
    bar->SetProportion(h / (mh >= 1 ? mh : 1));
    bar->SetRange(0, mh - h > 0 ? mh - h : 0);
    bar->SetSteps(h * 0.125f, h * 0.5f);
  }
}

void TImageView::Draw(BRect update) {
  if (bitmap == nullptr) return;
  float sx = scale, sy = scale;
  if (scale_mode == kStretch) {
    const BRect view = Bounds();
    sx = (view.right - view.left) / DivisorX();
    sy = (view.bottom - view.top) / DivisorY();
  }
  // A view with no width or height shows nothing (and divides by nothing).
  if (!(sx > 0) || !(sy > 0)) return;
  // Only the update rectangle is drawn: at scale 2, view columns 100 to 300 come from bitmap
  // columns 50 to 150.
  DrawBitmap(bitmap.get(),
             BRect(update.left / sx, update.top / sy, update.right / sx, update.bottom / sy),
             update);
}

// Called because the constructor sets B_FRAME_EVENTS; the scroll ranges depend on the view's size.
void TImageView::FrameResized(float, float) { FixupScrollbars(); }

void TImageView::AttachedToWindow() {
  FixupScrollbars();
  // Keeps the background from being painted before Draw, which would flicker.
  SetViewColor(B_TRANSPARENT_32_BIT);
}
