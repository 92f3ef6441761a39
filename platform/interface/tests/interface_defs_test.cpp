// Values that reach files, message fields and the modeller's tables, a
// view's archived base fields, and the live keyboard state.
#include <gtest/gtest.h>

#include <Archivable.h>
#include <InterfaceDefs.h>
#include <View.h>

#include "boundedthread.h"

// Pins constants to literal numbers, then sets the keyboard state and reads it back, then archives
// a view and compares what is read from that archive and from two poorer ones. The keyboard state
// belongs to the whole process, so the test that presses keys also releases them, or later tests
// in the same run would see them held. The archive test depends on neither of the others.
TEST(InterfaceDefs, PlatformValues) {
  EXPECT_EQ(B_NOT_CLOSABLE | B_OUTLINE_RESIZE, 0x1020);
  EXPECT_EQ(B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, 0x26000000u);
  EXPECT_EQ(B_FOLLOW_ALL_SIDES, 0x2143u);
  const int keys[] = {B_HOME,       B_END,         B_INSERT,    B_BACKSPACE,    B_TAB,
                      B_ENTER,      B_PAGE_UP,     B_PAGE_DOWN, B_FUNCTION_KEY, B_ESCAPE,
                      B_LEFT_ARROW, B_RIGHT_ARROW, B_UP_ARROW,  B_DOWN_ARROW,   B_DELETE};
  // Paired with keys by position, as B_DELETE with 127. The loop takes its bound from keys, so
  // extend both lists together.
  const int bytes[] = {1, 4, 5, 8, 9, 10, 11, 12, 16, 27, 28, 29, 30, 31, 127};
  for (size_t i = 0; i < sizeof(keys) / sizeof(keys[0]); i++) EXPECT_EQ(keys[i], bytes[i]);
  // Key codes are numbered apart from the bytes above: 11 is B_F10_KEY here and B_PAGE_UP there.
  EXPECT_EQ(B_F1_KEY, 2);
  EXPECT_EQ(B_F10_KEY, 11);
  EXPECT_EQ(B_LEFT_SHIFT_KEY | B_RIGHT_SHIFT_KEY | B_LEFT_CONTROL_KEY | B_RIGHT_CONTROL_KEY |
                B_LEFT_OPTION_KEY | B_RIGHT_OPTION_KEY,
            0xf300);
  EXPECT_EQ(B_CMAP8, 4);
  EXPECT_EQ(B_RGB32, 8);
  EXPECT_EQ(B_TRANSPARENT_MAGIC_RGBA32, 0x00777477u);
}

TEST(InterfaceDefs, LiveKeyState) {
  interface_kit::SetModifiers(B_SHIFT_KEY | B_LEFT_SHIFT_KEY);
  // Read from a second thread to show that the modifiers are not kept per thread.
  testsupport::BoundedThread other("the thread reading the modifiers", [] {
    EXPECT_EQ(modifiers(), (uint32)(B_SHIFT_KEY | B_LEFT_SHIFT_KEY));
  });
  ASSERT_TRUE(other.joinWithin(10)) << "reading the modifiers on another thread took over 10 s";
  interface_kit::SetKeyDown(0x01, true);  // Escape
  interface_kit::SetKeyDown(0x47, true);  // Enter
  // At eight keys to a byte, 500 would fall in byte 62, past the end of key_states.
  interface_kit::SetKeyDown(500, true);   // no such key: ignored
  key_info info;
  ASSERT_EQ(get_key_info(&info), B_OK);
  EXPECT_EQ(info.modifiers, (uint32)(B_SHIFT_KEY | B_LEFT_SHIFT_KEY));
  // Key k is bit 0x80 >> (k & 7) of byte k >> 3, so 0x01 gives 0x40 in byte 0, and 0x47 (71) gives
  // the lowest bit of byte 8.
  EXPECT_EQ(info.key_states[0], 0x40);
  EXPECT_EQ(info.key_states[8], 0x80 >> 7);
  interface_kit::SetKeyDown(0x01, false);
  interface_kit::SetKeyDown(0x47, false);
  interface_kit::SetModifiers(0);
  ASSERT_EQ(get_key_info(&info), B_OK);
  for (uint8 state : info.key_states) EXPECT_EQ(state, 0);
  EXPECT_EQ(get_key_info(nullptr), B_BAD_VALUE);
}

// A view's base fields come back as archived; an absent, mistyped or
// impossible field leaves its default rather than a value no view has.
TEST(ViewArchive, TheBaseFieldsReadBackOrKeepTheirDefaults) {
  BView view(BRect(5, 6, 105, 56), "pane", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE);
  BMessage archived;
  ASSERT_EQ(archive_view(&view, &archived, true), B_OK);
  BMessage empty, impossible;
  // Right (5) is less than left (10), so the rectangle is invalid; the resize mode below is a
  // string where a number is expected.
  impossible.AddRect("_frame", BRect(10, 10, 5, 5));
  impossible.AddString("_resize_mode", "all");
  struct Case {
    const char* what;
    const BMessage* archive;
    const char* name;
    BRect frame;
    uint32 resizingMode, flags;
  } cases[] = {
      {"archived", &archived, "pane", BRect(5, 6, 105, 56), B_FOLLOW_ALL_SIDES,
       B_WILL_DRAW | B_NAVIGABLE},
      {"empty", &empty, "", BRect(0, 0, 0, 0), 0, 0},
      {"impossible", &impossible, "", BRect(0, 0, 0, 0), 0, 0},
  };
  for (const Case& c : cases) {
    const ArchivedView read = read_view_archive(c.archive);
    EXPECT_EQ(read.name, c.name) << c.what;
    EXPECT_EQ(read.frame, c.frame) << c.what;
    EXPECT_EQ(read.resizingMode, c.resizingMode) << c.what;
    EXPECT_EQ(read.flags, c.flags) << c.what;
  }
}
