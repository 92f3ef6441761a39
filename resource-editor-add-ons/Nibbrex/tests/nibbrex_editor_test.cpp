// The hex dump editor in resource-host's window, driven by keys and the
// mouse: hex-digit entry, Backspace and Delete at the ends, typing over a
// selection, refused locks, selection keys and drags, the column tests, and
// the drawn dump judged line by line by xxd.
#include "dump_fixture.h"

#include <AppHooks.h>
#include <Application.h>

#include <peer.h>
#include <tempdir.h>

#include <ScrollView.h>
#include <gtest/gtest.h>

#include <ctype.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Drives a live editor window with made-up key and mouse events, then compares the item, the
// editor's copy, the undo names, the selection and the pixels with what each step should leave.
// The fixture's Item, Copy and Selection wait for the window to go idle, so they see the effect of
// events sent before them. Direct calls on the view need the window locked, and the lock must be
// released before waiting, because the window's thread needs it to handle events. Drawing is
// judged twice: as text against xxd, and as pixels against a fresh window on the same bytes.
const uint32 kRawLeft = 0x61, kRawRight = 0x63, kRawDown = 0x62, kRawUp = 0x57,
             kRawBackspace = 0x1e, kRawDelete = 0x34;
// A held left Shift key reports both the general bit and its own, so the made-up events carry
// both.
const uint32 kShift = B_SHIFT_KEY | B_LEFT_SHIFT_KEY;

// A first digit inserts a whole byte with the digit in its high half, and the second digit fills
// in the low half: 4 gives 0x40, then 1 turns it into 0x41, which is 'A'.
TEST(HexDumpView, TwoHexDigitsMakeOneByte) {
  DumpFixture f(std::string("xy"));
  ASSERT_NE(nullptr, f.view);
  test_kit::TypeText(f.window, "4");
  EXPECT_EQ(std::string("\x40xy"), f.Item());
  ASSERT_TRUE(f.window->Lock());
  // HalfBytePending is read straight from the view, so it needs the lock; the call to Item above
  // has already waited for the keystroke to be handled.
  EXPECT_TRUE(f.view->HalfBytePending());
  f.window->Unlock();
  EXPECT_EQ("0..0", f.Selection());  // the cursor stays before the new byte
  test_kit::TypeText(f.window, "1");
  EXPECT_EQ(std::string("Axy"), f.Item());
  EXPECT_EQ("1..1", f.Selection());
  // Each digit is an undo step of its own, so undoing once takes back only the second digit.
  EXPECT_EQ((Names{"typing", "typing"}), f.collection.UndoNames());
  // A press elsewhere between the digits ends the half byte.
  test_kit::TypeText(f.window, "6");
  // The item is now 'A', 0x60, 'x', 'y', so offset 3 is the cell of 'y'. The press puts the cursor
  // there, and the 2 starts a new byte 0x20 before 'y' instead of completing 0x60 to 0x62.
  test_kit::Click(f.window, f.At(3, true));
  test_kit::TypeText(f.window, "2");
  EXPECT_EQ(std::string("A\x60x\x20y"), f.Item());
}

// One step of a user's: "left", "right", "shift-left", "shift-right" and
// "backspace" are those keys, "control-b" Control+B, "press" a click on the first byte's first
// digit, "press offset" one on the first line's offset; anything else is
// typed as text.
void act(DumpFixture& f, const std::string& key) {
  // Names are compared whole, so an entry such as "0A" or "g4" falls through to the last branch
  // and is typed as text in one step.
  if (key == "left")
    test_kit::TypeKey(f.window, kRawLeft);
  else if (key == "right")
    test_kit::TypeKey(f.window, kRawRight);
  else if (key == "shift-left")
    test_kit::TypeKey(f.window, kRawLeft, kShift);
  else if (key == "shift-right")
    test_kit::TypeKey(f.window, kRawRight, kShift);
  else if (key == "backspace")
    test_kit::TypeKey(f.window, kRawBackspace);
  else if (key == "control-b")
    test_kit::TypeKey(f.window, 0, B_CONTROL_KEY, "\x02");
  else if (key == "press")
    test_kit::Click(f.window, f.At(0, true));
  else if (key == "press offset")
    test_kit::Click(f.window, f.OnOffset(0));
  else
    test_kit::TypeText(f.window, key.c_str());
}

// Keys typed into "xy" with the cursor at its start: what the item holds
// after them and where the cursor stands.
TEST(HexDumpView, DigitsAndArrowsBetweenThem) {
  // Worked through for "Backspace ends the first digit": Right moves to 1, 4 inserts 0x40 there,
  // Backspace removes the 'x' before it and ends the half byte, and 1 then inserts 0x10 at offset
  // 0. At the start there is nothing to remove, so Backspace leaves the half byte open and 1
  // completes 0x41.
  const struct {
    const char* what;
    std::vector<std::string> keys;
    std::string item;
    const char* selection;
  } cases[] = {
      {"0 and an upper-case A", {"0A"}, std::string("\x0Axy"), "1..1"},
      {"F and a lower-case f", {"Ff"}, std::string("\xFFxy"), "1..1"},
      {"Left at the start keeps the first digit", {"4", "left", "1"}, "Axy", "1..1"},
      {"Right ends the first digit", {"4", "right", "1"}, std::string("\x40\x10xy"), "1..1"},
      {"a key that is no digit", {"g4"}, std::string("\x40xy"), "0..0"},
      {"Tab takes the focus out of the dump", {"\t", "4"}, "xy", "0..0"},
      {"a press on the cursor keeps the first digit", {"4", "press", "1"}, "Axy", "1..1"},
      {"a press on an offset keeps the hex column", {"press offset", "4"}, "\x40xy", "0..0"},
      {"Backspace at the start keeps the first digit", {"4", "backspace", "1"}, "Axy", "1..1"},
      {"Backspace ends the first digit",
       {"right", "4", "backspace", "1"},
       std::string("\x10\x40y"),
       "0..0"},
      {"Shift+Right after a whole byte selects the next", {"41", "shift-right"}, "Axy", "1..2"},
      {"Shift+Right after a first digit typed over a selection",
       {"right", "shift-left", "4", "shift-right"},
       std::string("\x40y"),
       "0..1"},
  };
  for (const auto& c : cases) {
    // A new window for each case, because the half byte, the focus and the active column would
    // otherwise carry over from the case before.
    DumpFixture f(std::string("xy"));
    for (const std::string& key : c.keys) act(f, key);
    EXPECT_EQ(c.item, f.Item()) << c.what;
    EXPECT_EQ(c.selection, f.Selection()) << c.what;
  }
}

// With a selection either key removes just the selected bytes; without one Backspace takes the
// byte before the cursor and Delete the byte after it, and at the ends there is no such byte.
TEST(HexDumpView, BackspaceAtTheStartAndDeleteAtTheEndDeleteNothing) {
  struct Case {
    std::string data;
    uint32 at;
    uint32 key;
    std::string after;
    // Left at 0 the case has no selection: the larger of the two offsets is then the cursor
    // itself. With at 2 and selectedTo 4 the bytes "cd" are selected.
    uint32 selectedTo = 0;
  };
  const Case cases[] = {
      {"abc", 0, kRawBackspace, "abc"},
      {"abc", 3, kRawDelete, "abc"},
      {"", 0, kRawBackspace, ""},
      {"", 0, kRawDelete, ""},
      {"abc", 1, kRawBackspace, "bc"},
      {"abc", 1, kRawDelete, "ac"},
      {"abcdef", 2, kRawBackspace, "abef", 4},
      {"abcdef", 2, kRawDelete, "abef", 4},
      {"abcdef", 4, kRawDelete, "abcd", 6},
  };
  for (const Case& c : cases) {
    DumpFixture f(c.data);
    f.Select(c.at, std::max(c.at, c.selectedTo));
    test_kit::TypeKey(f.window, c.key);
    EXPECT_EQ(c.after, f.Item()) << c.data << " at " << c.at;
    EXPECT_EQ(c.after, f.Copy());
    // A key that removes nothing must not leave an empty step in the undo list either.
    EXPECT_EQ(c.after == c.data ? Names{} : Names{"delete"}, f.collection.UndoNames());
  }
}

// Typing over a selection of "abcdef" in either column is a removal and an
// insertion, both named "typing"; with no selection only the insertion. The
// cursor stands after the typed character, or before the byte a first digit
// made, and is where Shift+arrows start from.
TEST(HexDumpView, TypingOverASelectionReplacesIt) {
  const struct {
    const char* what;
    // True types into the character column, false into the hex column, which is active when the
    // window opens.
    bool characters;
    uint32 start, end;
    std::vector<std::string> keys;
    // The literals are split after \x70 where "ef" or "cdef" follows, because a hex escape takes
    // in every hex digit that comes after it.
    std::string item;
    // The undo names in the order the edits were made. A digit over bytes 1 to 4 removes "bcd" and
    // then inserts 0x70 at 1, which makes two steps.
    Names steps;
    const char* selection;
    // Whether the next digit would complete the byte just made. A typed character is a whole byte,
    // so it stays false for the character column.
    bool halfByte = false;
  } cases[] = {
      {"a character over three bytes", true, 1, 4, {"Z"}, "aZef", {"typing", "typing"}, "2..2"},
      {"a character over the last bytes", true, 3, 6, {"Z"}, "abcZ", {"typing", "typing"}, "4..4"},
      {"a character at the cursor", true, 2, 2, {"Z"}, "abZcdef", {"typing"}, "3..3"},
      {"Shift+Right after a character",
       true,
       2,
       2,
       {"Z", "shift-right"},
       "abZcdef",
       {"typing"},
       "3..4"},
      {"a control character is not typed", true, 2, 2, {"control-b"}, "abcdef", {}, "2..2"},
      {"a digit over three bytes",
       false,
       1,
       4,
       {"7"},
       std::string("a\x70"
                   "ef"),
       {"typing", "typing"},
       "1..1",
       true},
      {"a digit over one byte",
       false,
       1,
       2,
       {"7"},
       std::string("a\x70"
                   "cdef"),
       {"typing", "typing"},
       "1..1",
       true},
      {"a digit over the last bytes",
       false,
       3,
       6,
       {"7"},
       std::string("abc\x70"),
       {"typing", "typing"},
       "3..3",
       true},
  };
  for (const auto& c : cases) {
    DumpFixture f(std::string("abcdef"));
    if (c.characters) {
      // The click also moves the cursor to byte 1, so the case's selection has to be set after it.
      test_kit::Click(f.window, f.At(1, false));  // the character column takes the cursor
      // HexColumnActive does not wait for events by itself, so the click has to be handled before
      // it is asked.
      ASSERT_TRUE(test_kit::WaitUntilIdle());
      ASSERT_TRUE(f.window->Lock());
      EXPECT_FALSE(f.view->HexColumnActive());
      f.window->Unlock();
    }
    f.Select(c.start, c.end);
    for (const std::string& key : c.keys) act(f, key);
    EXPECT_EQ(c.item, f.Item()) << c.what;
    EXPECT_EQ(c.steps, f.collection.UndoNames()) << c.what;
    EXPECT_EQ(c.selection, f.Selection()) << c.what;
    ASSERT_TRUE(f.window->Lock());
    // Selection above has already waited for the last key, so the flag can be read as soon as the
    // lock is held.
    EXPECT_EQ(c.halfByte, f.view->HalfBytePending()) << c.what;
    f.window->Unlock();
  }
}

// Declared ahead of its definition because the next test compares pixels too.
std::vector<uint32> view_pixels(DumpFixture& f);

// The copy and the screen may change only once the host has granted the write lock; otherwise the
// editor would show bytes that the item does not hold.
TEST(HexDumpView, ARefusedLockChangesNeitherScreenNorItem) {
  DumpFixture f(std::string("abcdef"));
  // The first argument refuses read locks and the second write locks, so the editor can still read
  // the item but not change it.
  f.collection.RefuseLocks(false, true);
  f.Select(2, 2);
  test_kit::TypeText(f.window, "4");
  test_kit::TypeKey(f.window, kRawBackspace);
  // A digit over a selection is a removal and an insertion. Both have to be refused together, or
  // the selection would be gone with nothing typed in its place.
  f.Select(1, 4);
  test_kit::TypeText(f.window, "7");
  EXPECT_EQ("1..4", f.Selection()) << "the selection a digit was typed over stays";
  test_kit::Click(f.window, f.At(0, false));  // into the character column
  f.Select(1, 4);
  test_kit::TypeText(f.window, "Z");
  EXPECT_EQ("abcdef", f.Item());
  EXPECT_EQ("abcdef", f.Copy());
  EXPECT_EQ(Names{}, f.collection.UndoNames());
  EXPECT_TRUE(f.Beeped());
  EXPECT_EQ("1..4", f.Selection()) << "the selection a character was typed over stays";
  const std::vector<uint32> refused = view_pixels(f);
  // The comparison window gets no edits, only the same active column and selection, since both
  // change how the dump is drawn. Any trace of the refused keys would show as a difference.
  DumpFixture fresh(std::string("abcdef"));
  test_kit::Click(fresh.window, fresh.At(0, false));
  fresh.Select(1, 4);
  EXPECT_EQ(view_pixels(fresh), refused);
}

// One window serves the whole test, so each part sets the selection it starts from or relies on
// the one the part before it left.
TEST(HexDumpView, SelectionKeysAndDrags) {
  DumpFixture f(std::string(40, 'q'));
  f.Select(5, 5);
  // Shift+arrow moves one end and leaves the other at 5: Left twice stretches the selection down
  // to 3, and Right then shrinks it back to 4.
  const char* wanted[] = {"4..5", "3..5", "4..5"};
  const uint32 keys[] = {kRawLeft, kRawLeft, kRawRight};
  for (int i = 0; i < 3; i++) {
    test_kit::TypeKey(f.window, keys[i], kShift);
    EXPECT_EQ(wanted[i], f.Selection()) << i;
  }
  // The selection is 4..5 here, so a plain Left goes to its start and does not step on to 3.
  test_kit::TypeKey(f.window, kRawLeft);
  EXPECT_EQ("4..4", f.Selection());
  // Plain arrows move the cursor, held within the data, or collapse a
  // selection at the end they point to.
  const struct {
    // Up and Down move by a line of 16 bytes and are held to 0 and 40: 17 goes up to 1, 15 up to
    // 0, 24 down to 40, and 25 would reach 41 but stops at 40.
    uint32 start, end, key;
    const char* wanted;
  } moves[] = {
      {5, 5, kRawLeft, "4..4"},     {5, 5, kRawRight, "6..6"},    {17, 17, kRawUp, "1..1"},
      {16, 16, kRawUp, "0..0"},     {15, 15, kRawUp, "0..0"},     {23, 23, kRawDown, "39..39"},
      {24, 24, kRawDown, "40..40"}, {25, 25, kRawDown, "40..40"}, {3, 8, kRawLeft, "3..3"},
      {3, 8, kRawRight, "8..8"},
  };
  for (const auto& m : moves) {
    f.Select(m.start, m.end);
    test_kit::TypeKey(f.window, m.key);
    EXPECT_EQ(m.wanted, f.Selection()) << m.start << ".." << m.end << " key " << m.key;
  }
  // Drag from 10 to 20, across the press to 5 and back, and back to 10:
  // the selection always runs from where the press was.
  test_kit::MouseDown(f.window, f.At(10, true));
  // The press at 10 stays as one end. Dragging to 5 therefore gives 5..10, and returning to 20
  // gives 10..20 again and not 5..20.
  for (const auto& [to, wanted] :
       {std::pair<uint32, const char*>{20, "10..20"}, {5, "5..10"}, {20, "10..20"}}) {
    test_kit::MouseMove(f.window, f.At(to, true));
    EXPECT_EQ(wanted, f.Selection()) << "dragged to " << to;
  }
  // Back on the press both ends meet, which leaves a plain cursor and not a selection of one byte.
  test_kit::MouseMove(f.window, f.At(10, true));
  test_kit::MouseUp(f.window, f.At(10, true));
  EXPECT_EQ("10..10", f.Selection());
  // Coming back over the dump with no button held selects nothing.
  test_kit::MouseMove(f.window, BPoint(20, 20));  // over the item list
  // The button went up before this move, so the drag must have ended; if it had not, the selection
  // would become 10..20.
  test_kit::MouseMove(f.window, f.At(20, true));
  EXPECT_EQ("10..10", f.Selection()) << "entered with no button held";
  // A press on a byte's second digit puts the cursor after that byte.
  ASSERT_TRUE(f.window->Lock());
  // The width of one character, taken from two neighbouring character cells. The hex digits have
  // the same width, so adding it to a point on a first digit lands on the second.
  const float w = f.view->OffsetToAsciiPoint(1).x - f.view->OffsetToAsciiPoint(0).x;
  f.window->Unlock();
  test_kit::Click(f.window, f.At(3, true) + BPoint(w, 0));
  EXPECT_EQ("4..4", f.Selection());
  // Gestures in a row, each step with the selection after it; the hex
  // column is active at the start. Left of the dump is the item list.
  enum Action { kDown, kMove, kUp };
  // Only the x matters here: it lies left of the dump, and the steps add the y of the line they
  // want.
  const BPoint left(20, 0);
  const struct {
    const char* what;
    uint32 start, end;
    // What to do, where, and the selection expected right after that step, so a wrong state in the
    // middle of a gesture is caught as well as a wrong result.
    std::vector<std::tuple<Action, BPoint, const char*>> steps;
  } gestures[] = {
      {"a drag onto a byte's second digit takes that byte in",
       3,
       8,
       {{kDown, f.At(10, true), "10..10"},
        {kMove, f.At(20, true) + BPoint(w, 0), "10..21"},
        {kUp, f.At(20, true) + BPoint(w, 0), "10..21"}}},
      {"a drag before the press held on one byte keeps the press as the end",
       0,
       0,
       {{kDown, f.At(10, true), "10..10"},
        {kMove, f.At(5, true), "5..10"},
        {kMove, f.At(5, true) + BPoint(1, 0), "5..10"},
        {kUp, f.At(5, true), "5..10"}}},
      {"a press in the other column moves the cursor there at once",
       3,
       8,
       {{kDown, f.At(20, false), "20..20"}, {kUp, f.At(20, false), "20..20"}}},
      {"a drag from the characters into the hex column keeps selecting",
       0,
       0,
       {{kDown, f.At(10, false), "10..10"},
        {kMove, f.At(20, true), "10..20"},
        {kUp, f.At(20, true), "10..20"}}},
      {"a release outside the dump still ends the selection there",
       0,
       0,
       {{kDown, f.At(10, true), "10..10"},
        {kMove, left + BPoint(0, f.At(16, true).y), "10..16"},
        {kUp, left + BPoint(0, f.At(32, true).y), "10..32"}}},
  };
  // Only the selection is set anew for each gesture. The active column carries over, which is why
  // the press in the character column comes after gestures in the hex column.
  for (const auto& g : gestures) {
    f.Select(g.start, g.end);
    for (const auto& [action, where, wanted] : g.steps) {
      if (action == kDown)
        test_kit::MouseDown(f.window, where);
      else if (action == kMove)
        test_kit::MouseMove(f.window, where);
      else
        test_kit::MouseUp(f.window, where);
      // Checking after each step also waits for it, so the next event is sent to a window that has
      // handled this one.
      EXPECT_EQ(wanted, f.Selection()) << g.what << ", step " << action;
    }
  }
}

// The pointer last set, as one of the two shapes (empty for another).
std::string Pointer() {
  uint8 data[68];
  // Without a cursor to read, the buffer holds nothing to compare, so the answer is the same as
  // for an unknown shape.
  if (platform::current_cursor(data) == 0) return "";
  if (memcmp(data, B_I_BEAM_CURSOR, sizeof data) == 0) return "I-beam";
  if (memcmp(data, B_HAND_CURSOR, sizeof data) == 0) return "pointer";
  return "";
}

TEST(HexDumpView, ThePointerIsAnIBeamOverTheDumpWhileTheWindowIsActive) {
  // Declared before the fixture so that it outlives the window; SetCursor below is called on it.
  BApplication app("application/x-vnd.suite-nibbrex-test");
  DumpFixture f(std::string(40, 'q'));
  // The I-beam is expected only while the window is active, so the window is made active first.
  test_kit::Focus(f.window);
  const BPoint outside(20, 20);  // over the item list
  const struct {
    BPoint where;
    bool press;
    const char* pointer;
  } steps[] = {
      {outside, false, "pointer"},      {f.At(3, true), false, "I-beam"},
      {outside, false, "pointer"},      {f.At(3, false), false, "I-beam"},
      {f.At(8, false), true, "I-beam"},
  };
  // Starting from the hand means that an I-beam seen later must have been set by the dump.
  app.SetCursor(B_HAND_CURSOR);
  for (const auto& step : steps) {
    if (step.press) {
      // The pointer is already over the dump and may already be an I-beam. Setting the hand again
      // shows that the press itself brings the I-beam back.
      app.SetCursor(B_HAND_CURSOR);
      test_kit::Click(f.window, step.where);
    } else {
      test_kit::MouseMove(f.window, step.where);
    }
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(step.pointer, Pointer()) << step.where.x << "," << step.where.y;
  }
}

// Without this rule, clicking back into the dump would lose the selection the user had left there.
TEST(HexDumpView, TheFirstPressOnAViewWithoutFocusOnlyTakesTheFocus) {
  DumpFixture f(std::string(40, 'q'));
  f.Select(5, 5);
  ASSERT_TRUE(f.window->Lock());
  // Any other view that takes the focus will do. The click that follows is at byte 20, so a press
  // that acted on the data would give 20..20 and not 5..5.
  f.window->FindView("MiniEdit")->MakeFocus(true);
  f.window->Unlock();
  test_kit::Click(f.window, f.At(20, true));
  EXPECT_EQ("5..5", f.Selection());
  ASSERT_TRUE(f.window->Lock());
  EXPECT_TRUE(f.view->IsFocus());
  f.window->Unlock();
}

// The loose tests split the whole line at three past the hex column's end,
// so every point belongs to one column; the strict ones hold only the
// columns' own extent. Edges are probed a little inside and outside: the
// character width may be fractional.
TEST(HexDumpView, TheColumnTestsSplitTheLineBetweenHexAndCharacters) {
  DumpFixture f(std::string(40, 'q'));
  ASSERT_TRUE(f.window->Lock());
  const float hexLeft = f.view->OffsetToHexPoint(0).x;
  const float asciiLeft = f.view->OffsetToAsciiPoint(0).x;
  const float w = f.view->OffsetToAsciiPoint(1).x - asciiLeft;
  // The character column holds 16 characters, and the hex column ends 20 pixels before it starts.
  // The gap between them belongs to neither column in the strict tests.
  const float asciiRight = asciiLeft + 16 * w, hexRight = asciiLeft - 20;
  struct Case {
    const char* what;
    float x;
    // The expected answers of the loose and the strict test for each column. In each case exactly
    // one loose answer is true, while both strict ones can be false.
    bool hex, hexStrict, ascii, asciiStrict;
  };
  const Case cases[] = {
      {"the offset column", 3, true, false, false, false},
      {"the hex column's start", hexLeft, true, true, false, false},
      {"the hex column's end", hexRight - 0.05f, true, true, false, false},
      {"just within three past the hex column", hexRight + 2.9f, true, false, false, false},
      {"just beyond that", hexRight + 3.1f, false, false, true, false},
      {"the character column's start", asciiLeft, false, false, true, true},
      {"the character column's end", asciiRight - 0.05f, false, false, true, true},
      {"past the character column", asciiRight + 1, false, false, true, false},
  };
  for (const Case& c : cases) {
    // The same height serves every case, since only x decides the column.
    const BPoint p(c.x, 10);
    EXPECT_EQ(c.hex, f.view->InHexColumn(p, false)) << c.what;
    EXPECT_EQ(c.hexStrict, f.view->InHexColumn(p, true)) << c.what;
    EXPECT_EQ(c.ascii, f.view->InAsciiColumn(p, false)) << c.what;
    EXPECT_EQ(c.asciiStrict, f.view->InAsciiColumn(p, true)) << c.what;
  }
  f.window->Unlock();
}

// PointToOffset is asked twice about each point: once for the byte under it, as for a press, and
// once for the nearest boundary between bytes, as for the moving end of a drag.
TEST(HexDumpView, APointMapsToTheByteUnderItAndPastItsMiddleToTheNextWhileDragging) {
  DumpFixture f(std::string(40, 'q'));
  ASSERT_TRUE(f.window->Lock());
  const float hexLeft = f.view->OffsetToHexPoint(0).x;
  const float asciiLeft = f.view->OffsetToAsciiPoint(0).x;
  const float w = f.view->OffsetToAsciiPoint(1).x - asciiLeft, h = f.view->LineHeight();
  const float hexRight = asciiLeft - 20;
  // The first line starts 3 pixels from the top, so the middle of line n is at 3 plus n and a half
  // line heights.
  const float line0 = 3 + h / 2, line1 = 3 + h * 1.5f, line2 = 3 + h * 2.5f;
  struct Case {
    const char* what;
    float x, y;
    // The answers without and with dragging. At 4.6 characters the byte under the point is 4, but
    // the point is past its middle, so a drag ends at 5; at 4.4 both give 4.
    uint32 offset, nearest;
  };
  // Byte 2 stands at hex characters 5 and 6, byte 3 at 7 and 8, then the
  // group's space at 9.
  const Case cases[] = {
      {"the offset column", 3, line1, 16, 16},
      {"hex: byte 2's first digit", hexLeft + 5.4f * w, line0, 2, 2},
      {"hex: byte 2's second digit", hexLeft + 6.4f * w, line0, 2, 3},
      {"hex: byte 3's second digit", hexLeft + 8.4f * w, line0, 3, 4},
      {"hex: the group's space", hexLeft + 9.4f * w, line0, 4, 4},
      {"hex: a point left of the column", hexLeft - 1.5f * w, line1, 16, 16},
      {"hex: within three past the column", hexRight + 2.5f, line1, 32, 32},
      {"hex: three past the column", hexRight + 3, line1, 32, 32},
      {"characters: just beyond that", hexRight + 3.5f, line1, 16, 16},
      {"characters: half a pixel left of byte 4", asciiLeft + 4 * w - 0.5f, line0, 3, 4},
      {"characters: left of byte 4's middle", asciiLeft + 4.4f * w, line0, 4, 4},
      {"characters: right of byte 4's middle", asciiLeft + 4.6f * w, line0, 4, 5},
      {"characters: the last byte of a line", asciiLeft + 15.4f * w, line0, 15, 15},
      {"characters: just past the line", asciiLeft + 16.4f * w, line0, 16, 16},
      {"characters: far past the line", asciiLeft + 20.4f * w, line0, 16, 16},
      {"characters: just left of the column", asciiLeft - 0.4f * w, line1, 16, 16},
      {"the last byte's line, before the end", asciiLeft + 7.4f * w, line2, 39, 39},
      {"the end of the data", asciiLeft + 8.4f * w, line2, 40, 40},
      {"past the end of the data", asciiLeft + 9.4f * w, line2, 40, 40},
      {"the top of line 1", asciiLeft + 1.4f * w, 3 + h + 0.5f, 17, 17},
      {"the bottom of line 0", asciiLeft + 1.4f * w, 3 + h - 0.5f, 1, 1},
      {"above the first line", asciiLeft + 1.4f * w, 1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.offset, f.view->PointToOffset(BPoint(c.x, c.y), false)) << c.what;
    EXPECT_EQ(c.nearest, f.view->PointToOffset(BPoint(c.x, c.y), true)) << c.what << ", dragging";
  }
  f.window->Unlock();
}

// Each line's offset, hex and character columns as drawn, keyed by the
// line's baseline.
std::vector<std::string> drawn_lines(const std::vector<interface_kit::DrawRecord>& log,
                                     HexDumpView* view) {
  const float hexLeft = view->OffsetToHexPoint(0).x, asciiLeft = view->OffsetToAsciiPoint(0).x;
  // Keyed by y and then by x, so the pieces come out from top to bottom and left to right whatever
  // order they were drawn in, and a piece drawn twice at one place counts once.
  std::map<float, std::map<float, std::string>> lines;
  for (const auto& record : log)
    if (record.view == "HexDumpView") lines[record.where.y][record.where.x] = record.text;
  std::vector<std::string> out;
  for (const auto& line : lines) {
    std::string offset, hex, ascii;
    for (const auto& slice : line.second) {
      // A piece belongs to the column in which it starts. This relies on no single drawn piece
      // running from one column into the next.
      if (slice.first < hexLeft)
        offset += slice.second;
      else if (slice.first < asciiLeft)
        hex += slice.second;
      else
        ascii += slice.second;
    }
    while (!hex.empty() && hex.back() == ' ') hex.pop_back();
    // The bars keep the columns apart, so a byte drawn in the wrong column cannot pass. Padding
    // after the hex is dropped here and in xxd_lines, so only the digits and the spaces between
    // them count.
    out.push_back(offset + "|" + hex + "|" + ascii);
  }
  return out;
}

// Has xxd dump the same bytes and puts its lines into the form of drawn_lines, so the expected
// text does not come from the editor's own code.
std::vector<std::string> xxd_lines(const std::string& data) {
  testsupport::TempDir dir;
  EXPECT_TRUE(testsupport::writeFile(dir.file("data"), data));
  // Upper-case digits, groups of two bytes and 16 bytes to a line give the layout that the dump
  // draws.
  std::istringstream xxd(
      testsupport::runOutput("xxd -u -g2 -c16 " + testsupport::shellQuote(dir.file("data"))));
  std::vector<std::string> wanted;
  for (std::string line; std::getline(xxd, line);) {
    // The offset and ": " take the first 10 columns. Sixteen bytes in pairs take 8 times 4 digits
    // and 7 spaces, 39 columns, and two more spaces follow, so the text starts at column 51.
    std::string hex = line.substr(10, 40);
    while (!hex.empty() && hex.back() == ' ') hex.pop_back();
    std::string offset = line.substr(0, 8);  // xxd writes it in lower case
    for (char& c : offset) c = (char)toupper((unsigned char)c);
    wanted.push_back(offset + "|" + hex + "|" + line.substr(51));
  }
  return wanted;
}

// A dump scrolled to the middle of a line draws every line that shows, as
// xxd writes it, and at most two lines beyond each edge.
TEST(HexDumpView, AScrolledDumpDrawsTheLinesThatShow) {
  REQUIRE_TOOL("xxd", "xxd");
  // A fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string data(4096, '\0');
  for (char& c : data) c = (char)(random() % 256);
  DumpFixture f(data);
  const std::vector<std::string> wanted = xxd_lines(data);
  // Begun once the fixture has gone idle, so the drawing done while the window opened is already
  // over.
  test_kit::ScopedRecording recording;
  ASSERT_TRUE(f.window->Lock());
  const float h = f.view->LineHeight();
  // Half a line off a line boundary, so that the lines at the top and bottom edges can be cut by
  // the view.
  f.view->ScrollTo(0, 100.5f * h);
  // Scrolling alone may redraw only the strip that came into view; this asks for every visible
  // line.
  f.view->Invalidate();
  f.window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(f.window->Lock());
  const BRect bounds = f.view->Bounds();
  const std::vector<std::string> drawn = drawn_lines(recording.TakeDrawLog(), f.view);
  f.window->Unlock();
  // Undoes the 3 pixel margin and divides by the line height. With the top at 100.5 lines and
  // lines more than 6 pixels high, the first visible line is 100.
  const int first = (int)floorf((bounds.top - 3) / h), last = (int)floorf((bounds.bottom - 3) / h);
  ASSERT_FALSE(drawn.empty());
  // Each line begins with its own offset, so the first drawn line can match in just one place.
  const auto at = std::find(wanted.begin(), wanted.end(), drawn.front());
  ASSERT_NE(wanted.end(), at) << drawn.front();
  const int drawnFirst = (int)(at - wanted.begin());
  const int drawnLast = drawnFirst + (int)drawn.size() - 1;
  // Lines may be drawn beyond the edges, up to two on each side, but a visible line may not be
  // missing.
  EXPECT_TRUE(drawnFirst <= first && drawnFirst >= first - 2) << drawnFirst << " for " << first;
  EXPECT_TRUE(drawnLast >= last && drawnLast <= last + 2) << drawnLast << " for " << last;
  // Has to stop the test here, because the range built below would otherwise run past the end of
  // the xxd lines.
  ASSERT_LE(drawnLast, (int)wanted.size() - 1);
  EXPECT_EQ(std::vector<std::string>(at, at + (long)drawn.size()), drawn);
}

TEST(HexDumpView, DrawnLinesEqualXxd) {
  REQUIRE_TOOL("xxd", "xxd");
  std::mt19937 random(99);
  // 208 bytes make 13 lines. All of them have to be in view without scrolling, because the drawn
  // lines are compared with the whole xxd output.
  std::string data(208, '\0');  // whole lines: none is drawn past the last
  for (char& c : data) c = (char)(random() % 256);
  // Replaces 12 bytes with 12, so the size stays the same, and gives the picture some readable
  // text.
  data.replace(0, 12, "Hello, dump!");
  DumpFixture f(data);
  const std::vector<std::string> wanted = xxd_lines(data);
  test_kit::ScopedRecording recording;
  ASSERT_TRUE(f.window->Lock());
  f.view->Invalidate();
  f.window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(f.window->Lock());
  // Needs the lock, because drawn_lines asks the view where its columns begin.
  const std::vector<std::string> drawn = drawn_lines(recording.TakeDrawLog(), f.view);
  f.window->Unlock();
  EXPECT_EQ(wanted, drawn);
  // The picture is for looking at only; nothing is compared with it.
  test_kit::SavePng(f.window, testsupport::besideProgram("nibbrex-dump.png").c_str());
}

// The view's part of the window, leaving out the pixel columns where a
// cursor bar can stand: the cursor blinks between two captures.
std::vector<uint32> view_pixels(DumpFixture& f) {
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(f.window->Lock());
  // Goes through screen coordinates and then takes off the window's corner, because the capture is
  // indexed from the window's top left.
  const BRect frame = f.view->ConvertToScreen(f.view->Bounds())
                          .OffsetByCopy(-f.window->Frame().left, -f.window->Frame().top);
  // Counted from the view's left edge and not the window's, which is why the loop below subtracts
  // frame.left before looking a column up.
  std::set<int32> cursorColumns;
  const float w = f.view->OffsetToAsciiPoint(1).x - f.view->OffsetToAsciiPoint(0).x;
  for (int32 i = 0; i <= 16; i++) {
    const float hexX = f.view->OffsetToHexPoint(i).x, asciiX = f.view->OffsetToAsciiPoint(i).x;
    // The bar stands one pixel left of a byte's first digit, its second digit or its character. If
    // that falls at 41.4, both 41 and 42 are left out; if it falls at exactly 41, only that one
    // is.
    for (float x : {hexX, hexX + w, asciiX}) {
      cursorColumns.insert((int32)floorf(x - 1));  // the bar's fractional
      cursorColumns.insert((int32)ceilf(x - 1));   // x may round either way
    }
  }
  f.window->Unlock();
  // The window could not draw while the lock was held above, so drawing that is still due is let
  // through before the capture.
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  test_kit::Capture capture;
  EXPECT_TRUE(test_kit::ReadPixels(f.window, &capture));
  std::vector<uint32> pixels;
  // Pixels are collected row by row without their positions, so two results can be compared only
  // for windows of the same size and layout.
  for (int32 y = (int32)frame.top; y <= (int32)frame.bottom && y < capture.height; y++)
    for (int32 x = (int32)frame.left; x <= (int32)frame.right && x < capture.width; x++)
      if (cursorColumns.count(x - (int32)frame.left) == 0) pixels.push_back(capture.At(x, y));
  return pixels;
}

// What an edit redraws equals what a new window on the edited bytes shows:
// no line is left with old bytes, and the line that emptied is cleared.
TEST(HexDumpView, EachEditLeavesTheScreenAsANewWindowShowsIt) {
  const struct {
    const char* what;
    size_t bytes;
    // The selection before the edit; equal values place a plain cursor.
    uint32 start, end;
    // Sent only when text is null.
    uint32 rawKey, modifiers;
    const char* text;
    // How often the key or text is sent. The drag case sets it to 0, so that no key follows the
    // mouse.
    int presses = 1;
    float scrolledLines = 0;
    bool characters = false;     // typed into the character column
    std::vector<uint32> drag{};  // pressed, dragged over and released
  } cases[] = {
      {"Delete empties the last line", 33, 3, 3, kRawDelete, 0, nullptr},
      {"Delete takes the only byte", 1, 0, 0, kRawDelete, 0, nullptr},
      {"Delete takes two lines' worth", 64, 3, 40, kRawDelete, 0, nullptr},
      {"Delete takes every byte of two lines", 17, 0, 17, kRawDelete, 0, nullptr},
      {"Backspace takes the only byte", 1, 1, 1, kRawBackspace, 0, nullptr},
      {"Delete leaves a full last line", 34, 3, 3, kRawDelete, 0, nullptr},
      {"Backspace shifts the lines below", 40, 20, 20, kRawBackspace, 0, nullptr},
      {"Backspace in a line's last byte", 40, 16, 16, kRawBackspace, 0, nullptr},
      {"a digit over three bytes", 40, 2, 5, 0, 0, "7"},
      {"a digit starts a new last line", 32, 32, 32, 0, 0, "7"},
      {"a digit grows the last line", 31, 5, 5, 0, 0, "7"},
      {"the second digit", 40, 5, 5, 0, 0, "7e"},
      {"Shift+Down selects across lines", 40, 5, 5, kRawDown, kShift, nullptr},
      {"Shift+Down twice outlines three lines", 40, 5, 5, kRawDown, kShift, nullptr, 2},
      {"Left collapses a selection", 40, 5, 30, kRawLeft, 0, nullptr},
      {"Right collapses a selection", 40, 5, 30, kRawRight, 0, nullptr},
      {"Delete in a scrolled dump", 4096, 1620, 1620, kRawDelete, 0, nullptr, 1, 100.5f},
      {"Shift+Down in a scrolled dump", 4096, 1620, 1620, kRawDown, kShift, nullptr, 2, 100.5f},
      {"a character shifts the lines below", 40, 5, 5, 0, 0, "Z", 1, 0, true},
      {"a character over one byte", 40, 5, 6, 0, 0, "Z", 1, 0, true},
      {"a character over two lines' worth", 64, 3, 40, 0, 0, "Z", 1, 0, true},
      {"a digit over one byte", 40, 5, 6, 0, 0, "7"},
      {"a digit over two bytes", 40, 5, 7, 0, 0, "7"},
      {"a digit over two lines' worth", 64, 3, 40, 0, 0, "7"},
      {"a drag back across the press", 64, 0, 0, 0, 0, nullptr, 0, 0, false, {20, 40, 5}},
  };
  for (const auto& c : cases) {
    std::string data(c.bytes, '\0');
    // The letters repeat after 26 bytes but a line holds 16, so neighbouring lines differ and a
    // line left undrawn after a shift is seen.
    for (size_t i = 0; i < data.size(); i++) data[i] = (char)('A' + i % 26);
    DumpFixture f(data);
    ASSERT_TRUE(f.window->Lock());
    f.view->ScrollTo(0, c.scrolledLines * f.view->LineHeight());
    f.window->Unlock();
    // Comes before Select because the click moves the cursor. It needs byte 0 in view, and the
    // cases that type characters are not scrolled.
    if (c.characters) test_kit::Click(f.window, f.At(0, false));
    f.Select(c.start, c.end);
    if (!c.drag.empty()) {
      test_kit::MouseDown(f.window, f.At(c.drag.front(), true));
      // The first move stays on the press. For 20, 40, 5 the selection grows to 20..40 and then
      // flips to 5..20, so the lines it has left must be drawn again.
      for (uint32 to : c.drag) test_kit::MouseMove(f.window, f.At(to, true));
      test_kit::MouseUp(f.window, f.At(c.drag.back(), true));
    }
    for (int i = 0; i < c.presses; i++) {
      if (c.text != nullptr)
        test_kit::TypeText(f.window, c.text);
      else
        test_kit::TypeKey(f.window, c.rawKey, c.modifiers);
    }
    const std::vector<uint32> edited = view_pixels(f);
    // The last line that holds bytes (line 0 when none) shows its offset,
    // when scrolled into view.
    ASSERT_TRUE(f.window->Lock());
    const uint32 size = f.editor->Size();
    const BPoint baseline = f.view->OffsetToHexPoint(size == 0 ? 0 : (int32)(size - 1) / 16 * 16);
    const float w = f.view->OffsetToAsciiPoint(1).x - f.view->OffsetToAsciiPoint(0).x;
    int inked = 0;
    // Looks at the half line above the baseline, across the eight digits of the offset, and counts
    // what is not white. Comparing two windows alone would not notice an offset missing from both.
    for (float y = baseline.y - f.view->LineHeight() / 2; y < baseline.y; y++)
      for (float x = 3; x < 3 + 8 * w; x++) {
        const BPoint at = f.window->ConvertFromScreen(f.view->ConvertToScreen(BPoint(x, y)));
        if (test_kit::PixelAt(f.window, (int32)at.x, (int32)at.y) != 0xFFFFFF) inked++;
      }
    f.window->Unlock();
    // In the scrolled cases the last line is far below the view, so there is nothing of it to look
    // for.
    if (c.scrolledLines == 0) {
      EXPECT_GT(inked, 0) << c.what << ": the offset of the last line";
    }
    // A new window on the edited bytes, scrolled and selected the same.
    DumpFixture fresh(f.Copy());
    ASSERT_TRUE(fresh.window->Lock());
    fresh.view->ScrollTo(0, c.scrolledLines * fresh.view->LineHeight());
    fresh.window->Unlock();
    // The highlight depends on the active column, so the new window must have the same one. As
    // above, the click has to come before the selection is set.
    if (c.characters) test_kit::Click(fresh.window, fresh.At(0, false));
    ASSERT_TRUE(f.window->Lock());
    uint32 start, end;
    f.view->GetSelection(&start, &end);
    f.window->Unlock();
    // Uses the selection the edit left, not the one the case started with, since the edit may have
    // moved or collapsed it.
    fresh.Select(start, end);
    EXPECT_EQ(view_pixels(fresh), edited) << c.what;
  }
}

TEST(HexDumpView, ThePreferredHeightShowsSixteenToThirtyTwoLinesAndTheEditorAddsItsBars) {
  const struct {
    size_t bytes;
    // 16 bytes fill one line but still ask for 16, and 4096 bytes fill 256 lines but ask for no
    // more than 32.
    int lines;
  } cases[] = {{16, 16}, {4096, 32}};
  for (const auto& c : cases) {
    DumpFixture f(std::string(c.bytes, 'q'));
    ASSERT_TRUE(f.window->Lock());
    float width = 0, height = 0, editorWidth = 0, editorHeight = 0;
    f.view->GetPreferredSize(width, height);
    f.editor->GetPreferredSize(&editorWidth, &editorHeight);
    // The 6 pixels are margin and do not depend on the number of lines.
    EXPECT_FLOAT_EQ(c.lines * f.view->LineHeight() + 6, height) << c.bytes << " bytes";
    EXPECT_FLOAT_EQ(width + 19, editorWidth) << c.bytes << " bytes";
    EXPECT_FLOAT_EQ(height + 19, editorHeight) << c.bytes << " bytes";
    // The dump keeps 2 pixels from the editor's top left and 16 from its
    // bottom right, where the scroll bars go.
    BRect inEditor = f.editor->ConvertFromScreen(f.view->ConvertToScreen(f.view->Bounds()));
    BRect expected = f.editor->Bounds();
    expected.left += 2;
    expected.top += 2;
    expected.right -= 16;
    expected.bottom -= 16;
    EXPECT_EQ(expected, inEditor);
    BScrollView* scroll = dynamic_cast<BScrollView*>(f.editor->FindView("StringScroll"));
    ASSERT_NE(nullptr, scroll);
    EXPECT_NE(nullptr, scroll->ScrollBar(B_HORIZONTAL));
    EXPECT_NE(nullptr, scroll->ScrollBar(B_VERTICAL));
    // Both results may be left out; the call only has to return.
    f.editor->GetPreferredSize(nullptr, nullptr);
    // The focus goes to the dump; the editor drops only its own.
    f.editor->MakeFocus(true);
    EXPECT_EQ(f.view, f.window->CurrentFocus());
    f.editor->MakeFocus(false);
    EXPECT_EQ(f.view, f.window->CurrentFocus());
    // Calling the base class directly skips the editor's own MakeFocus, which passes the focus on
    // to the dump. The editor then holds the focus itself, the one case in which MakeFocus(false)
    // has something to drop.
    f.editor->BView::MakeFocus(true);
    f.editor->MakeFocus(false);
    EXPECT_EQ(nullptr, f.window->CurrentFocus());
    f.window->Unlock();
  }
}

TEST(HexDumpView, EmptyDataShowsOneOffsetAndTakesAFirstByte) {
  // The braces matter: with round brackets this line would declare a function instead of a
  // fixture.
  DumpFixture f{std::string()};
  test_kit::ScopedRecording recording;
  ASSERT_TRUE(f.window->Lock());
  f.view->Invalidate();
  f.window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(f.window->Lock());
  // An offset with both columns empty, so an empty item still shows a line to type into.
  EXPECT_EQ(std::vector<std::string>{"00000000||"}, drawn_lines(recording.TakeDrawLog(), f.view));
  f.window->Unlock();
  // The digits 7 and f make the single byte 0x7f, first as 0x70 and then with its low half filled
  // in.
  test_kit::TypeText(f.window, "7f");
  EXPECT_EQ("\x7f", f.Item());
}

TEST(HexDumpView, TheSelectionIsHighlightedInTheActiveColumnAndOutlinedInTheOther) {
  DumpFixture f(std::string(64, 'w'));
  f.Select(5, 37);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(f.window->Lock());
  // The probes below rely on the look of a focused dump in an active window, so the test stops if
  // either is missing.
  ASSERT_TRUE(f.view->IsFocus() && f.window->IsActive());
  // The top row of line 0's cells: above every glyph.
  auto pixel = [&](BPoint cell) {
    // The cell's point is on the baseline, so going up by a line height reaches the top of the
    // row; the 2 pixels step inside the cell.
    BPoint top(cell.x + 2, cell.y - f.view->LineHeight() + 2);
    top = f.window->ConvertFromScreen(f.view->ConvertToScreen(top));
    return test_kit::PixelAt(f.window, (int32)top.x, (int32)top.y);
  };
  const uint32 grey = 0xC8C8C8;
  struct Probe {
    const char* what;
    BPoint cell;
    // Whether the pixel has the selection's grey. The hex cell is filled with it, while over the
    // characters only the outline's edge has it.
    bool grey;
  };
  const Probe probes[] = {
      {"hex before the selection", f.view->OffsetToHexPoint(2), false},
      {"hex inside the selection", f.view->OffsetToHexPoint(8), true},
      {"characters before the selection", f.view->OffsetToAsciiPoint(2), false},
      {"outline's top edge over the characters", f.view->OffsetToAsciiPoint(8), true},
  };
  for (const Probe& probe : probes) {
    const uint32 found = pixel(BPoint(probe.cell.x, probe.cell.y + 1));
    EXPECT_EQ(probe.grey, found == grey) << probe.what << " " << std::hex << found;
  }
  f.window->Unlock();
  test_kit::SavePng(f.window, testsupport::besideProgram("nibbrex-selection.png").c_str());
}

}  // namespace
