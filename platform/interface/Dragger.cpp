// The replicant handle: its drawing and the drag of its target's archive.
#include "Dragger.h"

#include "Archivable.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <Message.h>

#include <math.h>

// Paints the grip and turns a press into a drag: MouseDown polls the pointer, has ArchiveTarget
// fill the message, and drags only if that succeeds.
BDragger::BDragger(BRect frame, BView* target, uint32 resizingMode, uint32 flags)
    : BView(frame, "_dragger_", resizingMode, flags), fTarget(target) {}

void BDragger::Draw(BRect) {
  // Three diagonal grip lines on the parent's colour, like a corner handle.
  const BRect bounds = Bounds();
  SetHighColor(Parent() != nullptr ? Parent()->ViewColor() : ViewColor());
  FillRect(bounds);
  SetHighColor(96, 96, 96);
  // A width of 8 gives lines at 2, 5 and 8.
  for (float step = 2; step <= bounds.Width(); step += 3)
    StrokeLine(BPoint(bounds.left + step, bounds.top), BPoint(bounds.left, bounds.top + step));
}

status_t BDragger::ArchiveTarget(BMessage* into) const {
  // A null target also casts to null, so MouseDown stops before it dereferences fTarget.
  const BArchivable* archivable = dynamic_cast<const BArchivable*>(fTarget);
  if (archivable == nullptr) return B_BAD_VALUE;
  into->what = B_ARCHIVED_OBJECT;
  return archivable->Archive(into, true);
}

void BDragger::MouseDown(BPoint start) {
  BPoint where = start;
  uint32 buttons = B_PRIMARY_MOUSE_BUTTON;
  while (buttons != 0 && fabsf(where.x - start.x) < 3 && fabsf(where.y - start.y) < 3)
    GetMouse(&where, &buttons);
  // A release seen in the same reading as the movement still counts as a click.
  if (buttons == 0) return;
  BMessage drag;
  if (ArchiveTarget(&drag) != B_OK) return;
  // Screen coordinates link the two views: a target at 100 and a dragger at 150 give a left edge
  // of -50.
  const BRect area = ConvertFromScreen(fTarget->ConvertToScreen(fTarget->Bounds()));
  DragMessage(&drag, area);
}
