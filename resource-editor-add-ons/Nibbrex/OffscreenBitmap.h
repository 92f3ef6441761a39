// OffscreenBitmap: where the dump view draws one line before it reaches
// the screen. BeginBlitting gives the view to draw into (the frame erased
// to the low colour when asked) and DoneBlitting puts the result on the
// target. The kit's bitmaps take no views, so this stand-in draws straight
// into the target (with the target's own state) and flushes it at the end;
// the drawing code is the same either way.
#pragma once

#include <Rect.h>

class BView;

class OffscreenBitmap {
 public:
  OffscreenBitmap();
  OffscreenBitmap(BView* target, BRect frame);
  ~OffscreenBitmap();
  OffscreenBitmap(const OffscreenBitmap&) = delete;
  OffscreenBitmap& operator=(const OffscreenBitmap&) = delete;

  BView* BeginBlitting(BView* target, BRect frame, bool copyState, bool erase);
  void DoneBlitting();
  BView* OffscreenView() const { return fTarget; }
  void SetToCommon(BView* target, BRect frame);
  void SetUpState(BView* target, BRect frame);

 private:
  BView* fTarget = nullptr;
  BRect fFrame;
};
