// BDragger: the small handle in a view's corner by which the view is dragged
// out as a replicant. Pressing it and moving the pointer starts a drag whose
// message (B_ARCHIVED_OBJECT) carries the target view's deep archive; a
// program on the same display receives it as any drop. No desktop shelf
// takes replicants on this system, so a drop nobody handles ends unused.
#pragma once

#include <View.h>

class BDragger : public BView {
 public:
  // `target` is the view dragged out (usually the dragger's parent); it is
  // not owned. A target that is not a BArchivable gives no drag.
  BDragger(BRect frame, BView* target, uint32 resizingMode = B_FOLLOW_NONE,
           uint32 flags = B_WILL_DRAW);

  void Draw(BRect updateRect) override;
  // Waits (reading the pointer) until it moved 3 pixels with the button
  // held, then drags the target's archive over the target's bounds.
  void MouseDown(BPoint where) override;

  BView* Target() const { return fTarget; }
  // The drag's message: B_ARCHIVED_OBJECT with the target's deep archive.
  // B_BAD_VALUE when the target is not archivable, else the archive's status.
  status_t ArchiveTarget(BMessage* into) const;

 private:
  BView* fTarget;
};
