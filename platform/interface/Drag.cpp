// Drag and drop inside the process: the drag in progress, starting it, and
// the drop marks on the delivered message.
#include <View.h>

#include <Bitmap.h>
#include <Message.h>
#include <Window.h>

#include "DragState.h"

#include <memory>
#include <mutex>

namespace interface_kit {

// The one place that marks a message as dropped.
struct DropMark {
  static void Mark(BMessage* message, BPoint where, BPoint offset) {
    message->fDrop.dropped = true;
    message->fDrop.x = where.x;
    message->fDrop.y = where.y;
    message->fDrop.offsetX = offset.x;
    message->fDrop.offsetY = offset.y;
  }
  static BPoint Point(const BMessage& message, BPoint* offset) {
    if (offset != nullptr) *offset = BPoint(message.fDrop.offsetX, message.fDrop.offsetY);
    return BPoint(message.fDrop.x, message.fDrop.y);
  }
};

namespace {

std::mutex gDragMutex;
// The message being dragged, shared with the windows that show it to their
// views; replaced by the next drag, taken by the drop.
std::shared_ptr<const BMessage> gDrag;
BPoint gDragOffset;

}  // namespace

void start_drag(const BMessage& message, BPoint offset) {
  std::lock_guard<std::mutex> lock(gDragMutex);
  gDrag = std::make_shared<const BMessage>(message);
  gDragOffset = offset;
}

std::shared_ptr<const BMessage> current_drag() {
  std::lock_guard<std::mutex> lock(gDragMutex);
  return gDrag;
}

bool take_drop(BPoint screenWhere, BMessage* dropped) {
  std::lock_guard<std::mutex> lock(gDragMutex);
  if (!gDrag) return false;
  *dropped = *gDrag;
  DropMark::Mark(dropped, screenWhere, gDragOffset);
  gDrag.reset();
  return true;
}

void mark_dropped(BMessage* message, BPoint screenWhere, BPoint offset) {
  DropMark::Mark(message, screenWhere, offset);
}

}  // namespace interface_kit

BPoint BMessage::DropPoint(BPoint* offset) const {
  return interface_kit::DropMark::Point(*this, offset);
}

void BView::DragMessage(BMessage* message, BRect dragRect, BHandler*) {
  if (message == nullptr) return;
  BPoint where;
  GetMouse(&where, nullptr, false);
  interface_kit::start_drag(*message, where - dragRect.LeftTop());
}

void BView::DragMessage(BMessage* message, BBitmap* image, BPoint offset, BHandler* replyTo) {
  DragMessage(message, image, B_OP_COPY, offset, replyTo);
}

void BView::DragMessage(BMessage* message, BBitmap* image, drawing_mode, BPoint offset, BHandler*) {
  delete image;
  if (message == nullptr) return;
  interface_kit::start_drag(*message, offset);
}
