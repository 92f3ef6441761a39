// Input into the windows' loopers: the one translation from device events
// (the sdl backend) and injected events (tests) to the platform's messages.
#include "Server.h"

#include "Keymap.h"

#include <InterfaceDefs.h>
#include <Message.h>
#include <Screen.h>

#include <math.h>

namespace server {
namespace {

// Microseconds, so half a second between two presses. The slop is the greatest distance on each
// axis, in screen coordinates.
const bigtime_t kClickSpeed = 500000;
const float kClickSlop = 4;

// Attaches the state of the whole keyboard as it is now, so KeyChanged calls this after
// SetKeyDown: the message then includes the key it reports.
void add_states(BMessage* message) {
  key_info info;
  get_key_info(&info);
  message->AddData("states", B_UINT8_TYPE, info.key_states, sizeof info.key_states);
}

}  // namespace

// Takes a point in the window's coordinates and adds the frame's corner: (10, 20) in a window at
// (100, 50) is (110, 70) on the screen. A move brings no buttons, so those of the last button
// event are sent.
void Server::PointerMoved(int32 id, BPoint where, uint32 modifiers) {
  std::lock_guard<std::mutex> lock(fLock);
  WindowRecord* record = Find(id);
  if (record == nullptr) return;
  interface_kit::SetModifiers(modifiers);
  const BPoint screen = where + record->frame.LeftTop();
  const int64 sequence = RecordPointer(screen, fPointer.buttons);
  BMessage message(B_MOUSE_MOVED);
  message.AddInt64("when", system_time());
  message.AddPoint("where", where);
  message.AddPoint("screen_where", screen);
  message.AddInt32("buttons", (int32)fPointer.buttons);
  message.AddInt32("modifiers", (int32)modifiers);
  message.AddInt64(B_INPUT_SEQUENCE_FIELD, sequence);
  record->messenger.SendMessage(&message);
}

// Takes the full set of buttons now held and finds out what happened by comparing it with the
// recorded set.
void Server::PointerButtons(int32 id, BPoint where, uint32 buttons, uint32 modifiers,
                            int32 clicks) {
  std::lock_guard<std::mutex> lock(fLock);
  WindowRecord* record = Find(id);
  interface_kit::SetModifiers(modifiers);
  if (record == nullptr) {
    // The window is gone (a press closed it): the device's buttons change
    // all the same, or the next press would read as a drag with the button
    // still held.
    if (buttons != fPointer.buttons) RecordPointer(fPointer.where, buttons);
    return;
  }
  const BPoint screen = where + record->frame.LeftTop();
  const uint32 previous = fPointer.buttons;
  // A newly set bit makes it a press, even if another was released: 1 to 3 and 1 to 2 are presses,
  // 3 to 1 is a release, and 1 to 1 is sent as a move.
  const bool down = (buttons & ~previous) != 0;
  const bool up = !down && buttons != previous;
  const int64 sequence = RecordPointer(screen, buttons);
  BMessage message(down ? B_MOUSE_DOWN : up ? B_MOUSE_UP : B_MOUSE_MOVED);
  message.AddInt64("when", system_time());
  message.AddPoint("where", where);
  message.AddPoint("screen_where", screen);
  message.AddInt32("buttons", (int32)buttons);
  message.AddInt32("modifiers", (int32)modifiers);
  if (down) {
    const bigtime_t now = system_time();
    // A count from the device wins. Otherwise a press continues the series if window, buttons,
    // time and place fit the press before it: presses at 0, 300 and 900 ms count 1, 2, 1, as the
    // last gap is 600 ms.
    if (clicks > 0) {
      fClicks = clicks;
    } else if (fClickWindow == id && now - fClickTime <= kClickSpeed &&
               fabsf(screen.x - fClickWhere.x) <= kClickSlop &&
               fabsf(screen.y - fClickWhere.y) <= kClickSlop && buttons == fClickButtons) {
      fClicks++;
    } else {
      fClicks = 1;
    }
    // Kept for counts from the device too, so a later press without one carries on from there.
    fClickWindow = id;
    fClickTime = now;
    fClickWhere = screen;
    fClickButtons = buttons;
    message.AddInt32("clicks", fClicks);
  }
  message.AddInt64(B_INPUT_SEQUENCE_FIELD, sequence);
  record->messenger.SendMessage(&message);
}

void Server::WheelTurned(int32 id, float dx, float dy, uint32 modifiers) {
  std::lock_guard<std::mutex> lock(fLock);
  WindowRecord* record = Find(id);
  if (record == nullptr) return;
  interface_kit::SetModifiers(modifiers);
  BMessage message(B_MOUSE_WHEEL_CHANGED);
  message.AddInt64("when", system_time());
  message.AddFloat("be:wheel_delta_x", dx);
  message.AddFloat("be:wheel_delta_y", dy);
  // The wheel leaves the pointer as it was, so the number is drawn from the counter directly.
  message.AddInt64(B_INPUT_SEQUENCE_FIELD, ++fSequence);
  record->messenger.SendMessage(&message);
}

// Updates the shared key state first and then sends one message: a modifier change, an unmapped
// key or a key with its bytes.
void Server::KeyChanged(int32 id, uint32 rawKey, bool down, uint32 modifiers, const char* bytes,
                        int32 repeat) {
  std::lock_guard<std::mutex> lock(fLock);
  WindowRecord* record = Find(id);
  // Must be read before SetModifiers replaces it, as the message reports both old and new.
  const uint32 before = ::modifiers();
  interface_kit::SetModifiers(modifiers);
  interface_kit::SetKeyDown(rawKey, down);
  // Without its window (a key press closed it) the key still goes up.
  if (record == nullptr) return;
  const int64 sequence = ++fSequence;

  // Press and release of a modifier key send the same kind of message, and bytes are ignored.
  if (is_modifier_key(rawKey)) {
    BMessage message(B_MODIFIERS_CHANGED);
    message.AddInt64("when", system_time());
    message.AddInt32("modifiers", (int32)modifiers);
    message.AddInt32("be:old_modifiers", (int32)before);
    add_states(&message);
    message.AddInt64(B_INPUT_SEQUENCE_FIELD, sequence);
    record->messenger.SendMessage(&message);
    return;
  }

  // Declared outside the block because bytes may point into it until the message is built. Null
  // bytes ask for the keymap; an empty string is kept and makes the key unmapped.
  char mapped[8];
  if (bytes == nullptr) {
    key_bytes(rawKey, modifiers, mapped);
    bytes = mapped;
  }
  if (bytes[0] == 0) {
    BMessage message(down ? B_UNMAPPED_KEY_DOWN : B_UNMAPPED_KEY_UP);
    message.AddInt64("when", system_time());
    message.AddInt32("key", (int32)rawKey);
    message.AddInt32("modifiers", (int32)modifiers);
    add_states(&message);
    message.AddInt64(B_INPUT_SEQUENCE_FIELD, sequence);
    record->messenger.SendMessage(&message);
    return;
  }

  BMessage message(down ? B_KEY_DOWN : B_KEY_UP);
  message.AddInt64("when", system_time());
  message.AddInt32("modifiers", (int32)modifiers);
  message.AddInt32("key", (int32)rawKey);
  message.AddInt8("byte", (int8)bytes[0]);
  message.AddString("bytes", bytes);
  const uint32 rawChar = key_raw_char(rawKey);
  // Without a raw character the first byte stands in. The cast through uint8 keeps it positive:
  // 0xC3 gives 195, not -61.
  message.AddInt32("raw_char", rawChar != 0 ? (int32)rawChar : (int32)(uint8)bytes[0]);
  add_states(&message);
  if (repeat > 0) message.AddInt32("be:key_repeat", repeat);
  message.AddInt64(B_INPUT_SEQUENCE_FIELD, sequence);
  record->messenger.SendMessage(&message);
}

// Searches from the end of the list and stops at the first visible window under the point. If
// sending to that one fails the result is false, and no window behind it is tried.
bool Server::PostToWindowAt(BPoint screen, BMessage* message) {
  std::lock_guard<std::mutex> lock(fLock);
  for (auto record = fWindows.rbegin(); record != fWindows.rend(); ++record) {
    if (record->visible && record->frame.Contains(screen))
      return record->messenger.SendMessage(message) == B_OK;
  }
  return false;
}

void Server::UserResized(int32 id, float width, float height) {
  std::lock_guard<std::mutex> lock(fLock);
  WindowRecord* record = Find(id);
  if (record == nullptr || (record->flags & B_NOT_RESIZABLE)) return;
  // An axis that may not change keeps its present size, whatever was asked.
  if (record->flags & B_NOT_H_RESIZABLE) width = record->frame.Width();
  if (record->flags & B_NOT_V_RESIZABLE) height = record->frame.Height();
  // Rounded first, then limited: 250.6 with a maximum of 200 becomes 251 and then 200. The maximum
  // is applied last, so it wins over a larger minimum.
  width = std::min(std::max(roundf(width), record->minWidth), record->maxWidth);
  height = std::min(std::max(roundf(height), record->minHeight), record->maxHeight);
  record->frame.right = record->frame.left + width;
  record->frame.bottom = record->frame.top + height;
  BMessage message(B_WINDOW_RESIZED);
  message.AddInt64("when", system_time());
  message.AddFloat("width", width);
  message.AddFloat("height", height);
  record->messenger.SendMessage(&message);
}

void Server::UserMoved(int32 id, BPoint leftTop) {
  std::lock_guard<std::mutex> lock(fLock);
  WindowRecord* record = Find(id);
  if (record == nullptr) return;
  // Moves the frame without changing its size. Later pointer events use the new corner for their
  // screen position.
  record->frame.OffsetTo(leftTop);
  BMessage message(B_WINDOW_MOVED);
  message.AddInt64("when", system_time());
  message.AddPoint("where", leftTop);
  record->messenger.SendMessage(&message);
}

// Only asks: the record stays in place and the window's looper receives the request.
void Server::CloseRequested(int32 id) {
  std::lock_guard<std::mutex> lock(fLock);
  WindowRecord* record = Find(id);
  if (record == nullptr || (record->flags & B_NOT_CLOSABLE)) return;
  record->messenger.SendMessage(B_QUIT_REQUESTED);
}

void Server::FocusChanged(int32 id, bool focused) {
  std::lock_guard<std::mutex> lock(fLock);
  ActivateLocked(id, focused, false);
}

void Server::ScreenChanged(int32 width, int32 height, color_space space) {
  // The new mode is set before the messages go out, so a window that asks for it on receipt finds
  // the new one.
  interface_kit::SetScreenMode(width, height, space);
  std::lock_guard<std::mutex> lock(fLock);
  for (WindowRecord& record : fWindows) {
    BMessage message(B_SCREEN_CHANGED);
    message.AddInt64("when", system_time());
    // A BRect includes its last row and column: 1024 by 768 gives a right edge of 1023 and a
    // bottom of 767.
    message.AddRect("frame", BRect(0, 0, width - 1, height - 1));
    message.AddInt32("mode", (int32)space);
    record.messenger.SendMessage(&message);
  }
}

}  // namespace server
