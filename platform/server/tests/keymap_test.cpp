// The US keymap: the bytes of keys that type nothing, and the key that
// types each character when text is typed key by key.
#include "Keymap.h"

#include <InterfaceDefs.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Keymap, KeysThatTypeNoCharacterGiveNoBytes) {
  struct Case {
    const char* what;
    uint32 raw;
  } const cases[] = {
      {"no key", 0},
      {"left Shift", server::kRawLeftShift},
      {"Caps Lock", server::kRawCapsLock},
      {"right Option", server::kRawRightOption},
      {"a code past the keyboard", 0x7f},
  };
  for (const Case& c : cases) {
    char bytes[8] = {'x', 'x', 'x'};
    server::key_bytes(c.raw, B_SHIFT_KEY, bytes);
    EXPECT_EQ(std::string(bytes), "") << c.what;
    EXPECT_EQ(server::key_raw_char(c.raw), 0u) << c.what;
  }
}

TEST(Keymap, EachCharacterIsTypedOnTheMainKeysWithShiftWhereTheLayoutNeedsIt) {
  struct Case {
    char c;
    uint32 raw;
    bool shift;
  } const cases[] = {
      {'a', 0x3c, false},
      {'A', 0x3c, true},
      {'1', 0x12, false},
      {'!', 0x12, true},
      // Also on the keypad or the second backslash key: the main key.
      {'+', 0x1d, true},
      {'\\', 0x33, false},
      {'|', 0x33, true},
      {'/', 0x55, false},
      {'*', 0x19, true},
      {'-', 0x1c, false},
      {' ', 0x5e, false},
  };
  for (const Case& c : cases) {
    uint32 raw = 0;
    bool shift = !c.shift;
    ASSERT_TRUE(server::key_for_char(c.c, &raw, &shift)) << c.c;
    EXPECT_EQ(raw, c.raw) << c.c;
    EXPECT_EQ(shift, c.shift) << c.c;
    // The key gives the character back under that Shift.
    char bytes[8];
    server::key_bytes(raw, shift ? B_SHIFT_KEY : 0, bytes);
    EXPECT_EQ(std::string(bytes), std::string(1, c.c));
  }
}

}  // namespace
