// The viewer's image view: a decoded image drawn at a fixed scale, or
// stretched to the view's shape, with scroll bars that follow the scaled
// size. "Fit to the screen" is a request, turned at once into the fixed
// scale that makes the image fit the screen the view is on.
//
// The view owns its bitmap (null when the file could not be decoded; such
// a view draws nothing and sizes itself as a 1 x 1 image). Images of more
// than kLargestViewedPixels pixels are treated as undecodable. A side of
// one pixel counts as 1 in the scale rules, so no rule divides by 0.
#pragma once

#include <View.h>

#include <memory>

class BBitmap;

// 64 Mpixel: the largest image the viewer keeps.
const uint64 kLargestViewedPixels = uint64(1) << 26;

class TImageView : public BView {
 public:
  enum { kFixedScale = 0, kStretch = 1, kFitScreen = 2 };

  // Decodes `path` and applies SetImageScale(scale, mode); "Image load
  // failed." goes to standard output when it cannot.
  TImageView(BRect frame, const char* path, float scale, long mode);
  ~TImageView() override;

  void AttachedToWindow() override;
  void Draw(BRect update) override;
  void FrameResized(float width, float height) override;

  // A scale above 0 is taken; a mode above kFitScreen is refused.
  void SetImageScale(float newScale, long newMode);
  void FixupScrollbars();
  // The size the scaled image wants: (-1, -1) when stretching, (0, 0) when
  // the view has no window or it cannot be locked. Either pointer may be
  // null.
  void GetMaxSize(float* width, float* height);

  const BBitmap* Bitmap() const { return bitmap.get(); }
  float Scale() const { return scale; }
  int32 ScaleMode() const { return scale_mode; }

 private:
  // The bitmap's right and bottom edge coordinates, each at least 1: the
  // divisors of the fit and stretch rules.
  float DivisorX() const;
  float DivisorY() const;

  std::unique_ptr<BBitmap> bitmap;
  float scale = 1.0f;
  int32 scale_mode = kFixedScale;
  BPoint origin;
};
