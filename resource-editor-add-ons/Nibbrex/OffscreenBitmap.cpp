// OffscreenBitmap: one line's drawing, erased first and flushed after.
#include <OffscreenBitmap.h>

#include <View.h>

// Keeps the target and frame it was last given, so BeginBlitting has to come before DoneBlitting,
// and a null target makes both skip their drawing.
OffscreenBitmap::OffscreenBitmap() = default;

OffscreenBitmap::OffscreenBitmap(BView* target, BRect frame) { SetToCommon(target, frame); }

OffscreenBitmap::~OffscreenBitmap() = default;

void OffscreenBitmap::SetToCommon(BView* target, BRect frame) { SetUpState(target, frame); }

void OffscreenBitmap::SetUpState(BView* target, BRect frame) {
  fTarget = target;
  fFrame = frame;
}

BView* OffscreenBitmap::BeginBlitting(BView* target, BRect frame, bool, bool erase) {
  SetToCommon(target, frame);
  if (erase && fTarget != nullptr) fTarget->FillRect(fFrame, B_SOLID_LOW);
  return fTarget;
}

void OffscreenBitmap::DoneBlitting() {
  // A view that is in no window has nothing to flush to.
  if (fTarget != nullptr && fTarget->Window() != nullptr) fTarget->Flush();
}
