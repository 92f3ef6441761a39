// Constants and global calls of the Interface Kit that programs see by
// value: key bytes and raw key codes, modifier bits, window types and flags,
// view flags and resizing modes, mouse buttons and event masks. All keep the
// platform's values (they reach files, tests and message fields).
#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>

// Bytes of B_KEY_DOWN's "byte" field for the special keys.
enum {
  B_BACKSPACE = 0x08,
  B_RETURN = 0x0a,
  B_ENTER = 0x0a,
  B_SPACE = 0x20,
  B_TAB = 0x09,
  B_ESCAPE = 0x1b,
  B_SUBSTITUTE = 0x1a,
  B_LEFT_ARROW = 0x1c,
  B_RIGHT_ARROW = 0x1d,
  B_UP_ARROW = 0x1e,
  B_DOWN_ARROW = 0x1f,
  B_INSERT = 0x05,
  B_DELETE = 0x7f,
  B_HOME = 0x01,
  B_END = 0x04,
  B_PAGE_UP = 0x0b,
  B_PAGE_DOWN = 0x0c,
  B_FUNCTION_KEY = 0x10,
};

// Raw codes ("key" field) of the function keys, sent with B_FUNCTION_KEY.
enum {
  B_F1_KEY = 0x02,
  B_F2_KEY = 0x03,
  B_F3_KEY = 0x04,
  B_F4_KEY = 0x05,
  B_F5_KEY = 0x06,
  B_F6_KEY = 0x07,
  B_F7_KEY = 0x08,
  B_F8_KEY = 0x09,
  B_F9_KEY = 0x0a,
  B_F10_KEY = 0x0b,
  B_F11_KEY = 0x0c,
  B_F12_KEY = 0x0d,
  B_PRINT_KEY = 0x0e,
  B_SCROLL_KEY = 0x0f,
  B_PAUSE_KEY = 0x10,
};

// Modifier bits, as modifiers() and the "modifiers" field give them.
enum {
  B_SHIFT_KEY = 0x00000001,
  B_COMMAND_KEY = 0x00000002,
  B_CONTROL_KEY = 0x00000004,
  B_CAPS_LOCK = 0x00000008,
  B_SCROLL_LOCK = 0x00000010,
  B_NUM_LOCK = 0x00000020,
  B_OPTION_KEY = 0x00000040,
  B_MENU_KEY = 0x00000080,
  B_LEFT_SHIFT_KEY = 0x00000100,
  B_RIGHT_SHIFT_KEY = 0x00000200,
  B_LEFT_COMMAND_KEY = 0x00000400,
  B_RIGHT_COMMAND_KEY = 0x00000800,
  B_LEFT_CONTROL_KEY = 0x00001000,
  B_RIGHT_CONTROL_KEY = 0x00002000,
  B_LEFT_OPTION_KEY = 0x00004000,
  B_RIGHT_OPTION_KEY = 0x00008000,
};

// Window types.
enum window_type {
  B_UNTYPED_WINDOW = 0,
  B_TITLED_WINDOW = 1,
  B_MODAL_WINDOW = 3,
  B_DOCUMENT_WINDOW = 11,
  B_BORDERED_WINDOW = 20,
  B_FLOATING_WINDOW = 21,
};

// Window flags.
enum {
  B_NOT_MOVABLE = 0x00000001,
  B_NOT_CLOSABLE = 0x00000020,
  B_NOT_ZOOMABLE = 0x00000040,
  B_NOT_MINIMIZABLE = 0x00004000,
  B_NOT_RESIZABLE = 0x00000002,
  B_NOT_H_RESIZABLE = 0x00000004,
  B_NOT_V_RESIZABLE = 0x00000008,
  B_AVOID_FRONT = 0x00000080,
  B_AVOID_FOCUS = 0x00002000,
  B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
  B_OUTLINE_RESIZE = 0x00001000,
  B_NO_WORKSPACE_ACTIVATION = 0x00000100,
  B_NOT_ANCHORED_ON_ACTIVATE = 0x00020000,
  B_ASYNCHRONOUS_CONTROLS = 0x00080000,
  B_QUIT_ON_WINDOW_CLOSE = 0x00100000,
};

#define B_CURRENT_WORKSPACE 0
#define B_ALL_WORKSPACES 0xffffffff

// View flags.
const uint32 B_FULL_UPDATE_ON_RESIZE = 0x80000000UL;
const uint32 B_WILL_DRAW = 0x20000000UL;
const uint32 B_PULSE_NEEDED = 0x10000000UL;
const uint32 B_NAVIGABLE_JUMP = 0x08000000UL;
const uint32 B_FRAME_EVENTS = 0x04000000UL;
const uint32 B_NAVIGABLE = 0x02000000UL;
const uint32 B_SUBPIXEL_PRECISE = 0x01000000UL;
const uint32 B_DRAW_ON_CHILDREN = 0x00800000UL;

// View resizing modes: what each edge of a view follows in its parent.
#define _VIEW_TOP_ 1UL
#define _VIEW_LEFT_ 2UL
#define _VIEW_BOTTOM_ 3UL
#define _VIEW_RIGHT_ 4UL
#define _VIEW_CENTER_ 5UL
#define _rule_(l, t, r, b) (((l) << 12) | ((t) << 8) | ((r) << 4) | (b))
const uint32 B_FOLLOW_NONE = 0;
const uint32 B_FOLLOW_LEFT = _rule_(_VIEW_LEFT_, 0, _VIEW_LEFT_, 0);
const uint32 B_FOLLOW_RIGHT = _rule_(_VIEW_RIGHT_, 0, _VIEW_RIGHT_, 0);
const uint32 B_FOLLOW_LEFT_RIGHT = _rule_(_VIEW_LEFT_, 0, _VIEW_RIGHT_, 0);
const uint32 B_FOLLOW_H_CENTER = _rule_(_VIEW_CENTER_, 0, _VIEW_CENTER_, 0);
const uint32 B_FOLLOW_TOP = _rule_(0, _VIEW_TOP_, 0, _VIEW_TOP_);
const uint32 B_FOLLOW_BOTTOM = _rule_(0, _VIEW_BOTTOM_, 0, _VIEW_BOTTOM_);
const uint32 B_FOLLOW_TOP_BOTTOM = _rule_(0, _VIEW_TOP_, 0, _VIEW_BOTTOM_);
const uint32 B_FOLLOW_V_CENTER = _rule_(0, _VIEW_CENTER_, 0, _VIEW_CENTER_);
const uint32 B_FOLLOW_ALL_SIDES = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM;
const uint32 B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES;

// Mouse buttons ("buttons" field, GetMouse).
enum {
  B_PRIMARY_MOUSE_BUTTON = 0x01,
  B_SECONDARY_MOUSE_BUTTON = 0x02,
  B_TERTIARY_MOUSE_BUTTON = 0x04,
};

// SetMouseEventMask: which events, and options.
enum {
  B_POINTER_EVENTS = 0x00000001,
  B_KEYBOARD_EVENTS = 0x00000002,
};
enum {
  B_LOCK_WINDOW_FOCUS = 0x00000001,
  B_SUSPEND_VIEW_FOCUS = 0x00000002,
  B_NO_POINTER_HISTORY = 0x00000004,
};

// Transit codes of MouseMoved.
enum {
  B_ENTERED_VIEW = 0,
  B_INSIDE_VIEW,
  B_EXITED_VIEW,
  B_OUTSIDE_VIEW,
};

// Orientation of scroll bars and bars.
enum orientation { B_HORIZONTAL, B_VERTICAL };

// Frames of boxes and scroll views.
enum border_style { B_PLAIN_BORDER, B_FANCY_BORDER, B_NO_BORDER };

// Horizontal alignment of text.
enum alignment { B_ALIGN_LEFT, B_ALIGN_RIGHT, B_ALIGN_CENTER };

// The colours of the user interface, for ui_color.
enum color_which {
  B_PANEL_BACKGROUND_COLOR = 1,
  B_MENU_BACKGROUND_COLOR = 2,
  B_WINDOW_TAB_COLOR = 3,
  B_KEYBOARD_NAVIGATION_COLOR = 4,
  B_DESKTOP_COLOR = 5,
  B_MENU_SELECTION_BACKGROUND_COLOR = 6,
  B_MENU_ITEM_TEXT_COLOR = 7,
  B_MENU_SELECTED_ITEM_TEXT_COLOR = 8,
  B_PANEL_TEXT_COLOR = 10,
  B_DOCUMENT_BACKGROUND_COLOR = 11,
  B_DOCUMENT_TEXT_COLOR = 12,
  B_CONTROL_BACKGROUND_COLOR = 13,
  B_CONTROL_TEXT_COLOR = 14,
  B_CONTROL_BORDER_COLOR = 15,
  B_CONTROL_HIGHLIGHT_COLOR = 16,
  B_NAVIGATION_BASE_COLOR = 17,
  B_SHINE_COLOR = 18,
  B_SHADOW_COLOR = 19,
};
// A fixed colour per name (a grey panel, white documents, black text);
// black for names it does not know.
rgb_color ui_color(color_which which);

struct key_info {
  uint32 modifiers;
  uint8 key_states[16];  // bit 0x80 >> (code % 8) of byte code / 8: key down
};

// The modifier keys held now (not those of the message being handled).
uint32 modifiers();
// The live modifiers and the state of every key by raw code.
status_t get_key_info(key_info* info);

namespace interface_kit {

// The live keyboard state that modifiers() and get_key_info() report. The
// display server sets it from real input; tests set it directly.
void SetModifiers(uint32 modifiers);
void SetKeyDown(uint32 rawCode, bool down);

}  // namespace interface_kit
