// The drag in progress, between BView::DragMessage and the windows that
// show it to their views and deliver the drop. Internal to the interface
// kit. Thread-safe: one drag per process.
#pragma once

#include <Point.h>

#include <memory>

class BMessage;

namespace interface_kit {

void start_drag(const BMessage& message, BPoint offset);
// The message being dragged, or null when no drag is in progress.
std::shared_ptr<const BMessage> current_drag();
// Ends the drag: copies its message into `dropped`, marked as dropped at
// the point; false (and `dropped` untouched) when there was none.
bool take_drop(BPoint screenWhere, BMessage* dropped);
// Marks a message as dropped (for a drop handed on to another window).
void mark_dropped(BMessage* message, BPoint screenWhere, BPoint offset);

}  // namespace interface_kit
