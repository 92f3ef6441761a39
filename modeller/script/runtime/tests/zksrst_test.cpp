// Run-time strings called as the machine calls them: the 64-byte capacity
// rule, copies and appends that grow geometrically, trimming, searching and cutting, and
// null, stale and forged handles taken as null.
#include "zksrst.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reports are collected but not checked in TearDown, because one test provokes a report on
// purpose. A test that cares about them has to look at errors itself.
class ScriptStrings : public ::testing::Test {
 protected:
  scriptMachineDef *m = nullptr;
  std::vector<std::string> errors;
  void SetUp() override {
    m = zkScriptNewMachine(0);
    zkScriptRegisterErrorFunc(
        m, [](const char *text, void *data) { static_cast<std::vector<std::string> *>(data)->push_back(text); },
        &errors);
  }
  void TearDown() override { zkScriptFreeMachine(m); }

  uint32_t make(const char *text) { return zksStrNewFromStr(m, text); }
  std::string text(uint32_t s) {
    const char *t = zksStrText(m, s);
    return t ? t : "<null>";
  }
  // Reads through the object without a null check, so the handle must be a live string.
  int32_t capacity(uint32_t s) { return zksString(m, s)->capacity; }
};

// The capacity is the buffer size less one byte for the closing zero. 63 characters fill a buffer
// of 64, while 64 characters need 65 bytes, hence a buffer of 128 and a capacity of 127.
TEST_F(ScriptStrings, BuffersAreWholeMultiplesOf64) {
  struct {
    size_t length;
    int32_t capacity;
  } cases[] = {{0, 63}, {1, 63}, {63, 63}, {64, 127}, {127, 127}, {128, 191}};
  for (auto &c : cases) {
    uint32_t s = make(std::string(c.length, 'x').c_str());
    EXPECT_EQ(zksStrLen(m, s), (int32_t)c.length);
    EXPECT_EQ(capacity(s), c.capacity) << c.length;
  }
  EXPECT_EQ(capacity(zksStrNew(m)), 63);
  // A null host text gives the null handle, not an empty string.
  EXPECT_EQ(make(nullptr), 0u);
}

TEST_F(ScriptStrings, CopyAndAppendGrowOnlyWhenTheTextNoLongerFits) {
  uint32_t s1 = make(std::string(100, 'a').c_str()), s2 = make(std::string(30, 'b').c_str());
  EXPECT_EQ(capacity(s1), 127);
  // 130 characters need 131 bytes, more than the buffer of 128. It doubles to 256, where a fresh
  // string of that length would get 192.
  zksStrCat(m, s1, s2);
  EXPECT_EQ(zksStrLen(m, s1), 130);
  EXPECT_EQ(capacity(s1), 255) << "twice the old buffer";
  EXPECT_EQ(text(s1), std::string(100, 'a') + std::string(30, 'b'));

  zksStrCpy(m, s1, s2);
  EXPECT_EQ(text(s1), std::string(30, 'b'));
  EXPECT_EQ(capacity(s1), 255) << "the buffer is reused";

  uint32_t ab = make("ab");
  // Source and target are the same string, so the append must use the length from before it began,
  // or it would chase its own end.
  zksStrCat(m, ab, ab);
  EXPECT_EQ(text(ab), "abab");
  uint32_t big = make(std::string(40, 'c').c_str());
  // 40 + 40 characters pass the capacity of 63, so the buffer being read is replaced in the middle
  // of the append. The old text has to stay readable until it is copied.
  zksStrCat(m, big, big);
  EXPECT_EQ(text(big), std::string(80, 'c')) << "a string appended to itself across a growth";

  uint32_t dup = zksStrNewCpy(m, s1);
  EXPECT_EQ(text(dup), text(s1));
  EXPECT_EQ(capacity(dup), 63) << "a copy is a fresh string, sized by its text";
  // 70 characters need 71 bytes, so the buffer becomes 128. The short text afterwards fits and
  // keeps that buffer.
  zksStrUpdateFromStr(m, dup, std::string(70, 'd').c_str());
  EXPECT_EQ(text(dup), std::string(70, 'd'));
  EXPECT_EQ(capacity(dup), 127);
  zksStrUpdateFromStr(m, dup, "short");
  EXPECT_EQ(text(dup), "short");
  EXPECT_EQ(capacity(dup), 127);
}

// Appends double the buffer, so a text built by n appends costs bytes in
// proportion to n; a text far beyond twice the old buffer takes its own size,
// and where the heap's limit refuses the doubled buffer the exact one serves.
TEST_F(ScriptStrings, AppendsGrowTheBufferGeometrically) {
  uint32_t s = zksStrNew(m), x = make("x");
  std::vector<int32_t> capacities;
  for (int i = 0; i < 600; i++) {
    zksStrCat(m, s, x);
    // Notes a capacity only when it changes, so 600 appends leave five entries, that is four
    // growths.
    if (capacities.empty() || capacities.back() != capacity(s)) capacities.push_back(capacity(s));
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{63, 127, 255, 511, 1023}));
  EXPECT_EQ(text(s), std::string(600, 'x'));

  uint32_t small = make("ab");
  // 1002 characters need 1003 bytes, far beyond the doubled 128, so the size is rounded up to 1024
  // instead.
  zksStrCat(m, small, make(std::string(1000, 'c').c_str()));
  EXPECT_EQ(capacity(small), 1023);

  uint32_t tight = make(std::string(127, 't').c_str()), more = make(std::string(200, 'u').c_str());
  // Leaves room for 192 more bytes. The strings x and more are made before this, as making them
  // now would use up that room.
  m->cpu.heapLimit = m->cpu.heap.bytes + 192;
  // 128 characters need 129 bytes: doubling asks for 256, which the limit refuses, while the exact
  // size of 192 just fits.
  zksStrCat(m, tight, x);
  EXPECT_EQ(capacity(tight), 191) << "the fresh size fits where the doubled one does not";
  EXPECT_EQ(text(tight), std::string(127, 't') + "x");
  // 328 characters need 384 bytes even at the exact size, so this append fails and must leave text
  // and length untouched.
  zksStrCat(m, tight, more);
  EXPECT_EQ(text(tight), std::string(127, 't') + "x") << "no memory: the string stays as it was";
}

TEST_F(ScriptStrings, ConversionsFromValues) {
  EXPECT_EQ(text(zksStrFromBool(m, true)), "TRUE");
  EXPECT_EQ(text(zksStrFromBool(m, false)), "FALSE");
  // Written as a difference because 2147483648 does not fit an int before the minus sign applies.
  EXPECT_EQ(text(zksStrFromInt(m, -2147483647 - 1)), "-2147483648");
  EXPECT_EQ(text(zksStrFromFloat(m, 1.5f)), "1.5");
  EXPECT_EQ(text(zksStrFromFloat(m, 1e6f)), "1e+06");
  uint32_t c = zksStrFromChar(m, 0xE9);
  EXPECT_EQ(zksStrLen(m, c), 1);
  // Characters come back unsigned: 0xE9 is 233, not a negative number.
  EXPECT_EQ(zksStrGetChar(m, c, 0), 0xE9);
}

TEST_F(ScriptStrings, CharactersOutsideTheTextReadZeroAndWriteNothing) {
  uint32_t s = make("abc");
  EXPECT_EQ(zksStrGetChar(m, s, 3), 0);
  EXPECT_EQ(zksStrGetChar(m, s, -1), 0);
  // Index 3 is the place of the closing zero. Writing there would leave the text without its end.
  zksStrSetChar(m, s, 3, 'x');
  zksStrSetChar(m, s, -1, 'x');
  EXPECT_EQ(text(s), "abc");
  zksStrSetChar(m, s, 1, 0);
  EXPECT_EQ(zksStrLen(m, s), 3) << "a zero inside keeps the length";
  uint32_t a = make("a");
  // s now reads as "a" up to its zero, just like this string, but the lengths are 3 and 1, and
  // that decides.
  EXPECT_FALSE(zksStrEqual(m, s, a)) << "lengths differ";
  zksStrSetChar(m, a, 0, 'a');
  uint32_t t = make("axc");
  zksStrSetChar(m, t, 1, 0);
  EXPECT_TRUE(zksStrEqual(m, s, t)) << "texts compare up to the first zero";
}

TEST_F(ScriptStrings, TrimRemovesBlanksAndTabsOnly) {
  struct {
    const char *in, *out;
  } cases[] = {{" \tab \t", "ab"}, {"   ", ""}, {"", ""}, {"\nab\n", "\nab\n"}, {"a b", "a b"}};
  for (auto &c : cases) {
    uint32_t s = make(c.in);
    zksStrTrim(m, s);
    EXPECT_EQ(text(s), c.out);
    // The stored length must shrink along with the text. The buffer keeps its size.
    EXPECT_EQ(zksStrLen(m, s), (int32_t)strlen(c.out));
    EXPECT_EQ(capacity(s), 63);
  }
  uint32_t blanks = make("  ");
  zksStrTrim(m, blanks);
  // An append starts at the stored length, so a length left at 2 after trimming would put "ok"
  // behind the zero and the text would read as empty.
  zksStrCat(m, blanks, make("ok"));
  EXPECT_EQ(text(blanks), "ok");
}

// A pattern fits from every start up to the text's length less its own, the last start
// included; a start beyond that finds nothing, a negative start searches from the beginning.
TEST_F(ScriptStrings, FindSearchesFromEveryStartThatLeavesRoomForThePattern) {
  // For "ab" in "abcab" the last start is 5 - 2 = 3: searching from 3 finds it there, from 4 finds
  // nothing. By the same rule an empty pattern is found at 3 in "abc" but not at 4. The start
  // 2147483647 is one to which the pattern's length cannot be added within an int32_t.
  struct {
    const char *s, *p;
    int32_t pos, found;
  } finds[] = {{"abcab", "ab", 1, 3},  {"abcab", "ab", 3, 3}, {"abcab", "ab", 4, -1},      {"abc", "c", 2, 2},
               {"abc", "c", 3, -1},    {"abc", "abc", 0, 0},  {"abc", "abcd", 0, -1},      {"aaab", "ab", 0, 2},
               {"abc", "", 2, 2},      {"abc", "", 3, 3},     {"abc", "", 4, -1},          {"", "", 0, 0},
               {"abcab", "ab", -7, 0}, {"ab", "abc", -1, -1}, {"abc", "c", 2147483647, -1}};
  for (auto &f : finds)
    EXPECT_EQ(zksStrFind(m, make(f.s), make(f.p), f.pos), f.found) << f.s << " " << f.p << " " << f.pos;
}

// Both positions are inclusive, so 1 to 3 gives three characters. A range that is reversed or
// starts past the text gives an empty string, not null.
TEST_F(ScriptStrings, SubCutsBetweenClampedPositions) {
  uint32_t hello = make("hello");
  EXPECT_EQ(text(zksStrSubString(m, hello, 1, 3)), "ell");
  EXPECT_EQ(text(zksStrSubString(m, hello, -5, 99)), "hello");
  EXPECT_EQ(text(zksStrSubString(m, hello, 3, 1)), "");
  EXPECT_EQ(text(zksStrSubString(m, hello, 7, 9)), "");
  // The end 5 is clamped to 4, the last index, so the length must be 4 and not count the closing
  // zero.
  uint32_t tail = zksStrSubString(m, hello, 1, 5);  // the end one past the last character
  EXPECT_EQ(text(tail), "ello");
  EXPECT_EQ(zksStrLen(m, tail), 4);
}

TEST_F(ScriptStrings, NullsAreAcceptedEverywhere) {
  uint32_t s = make("x");
  EXPECT_TRUE(zksStrEqual(m, 0, 0));
  EXPECT_FALSE(zksStrEqual(m, 0, s));
  // -1 sets null apart from an empty string, whose length is 0.
  EXPECT_EQ(zksStrLen(m, 0), -1);
  EXPECT_EQ(zksStrNewCpy(m, 0), 0u);
  EXPECT_EQ(zksStrFind(m, s, 0, 0), -1);
  EXPECT_EQ(zksStrSubString(m, 0, 0, 1), 0u);
  zksStrCat(m, s, 0);
  zksStrCpy(m, 0, s);
  zksStrTrim(m, 0);
  // Freeing null makes no report, as the check of errors below shows, unlike freeing a stale
  // handle.
  zksStrFree(m, 0);
  EXPECT_EQ(text(s), "x");
  EXPECT_TRUE(errors.empty());
}

TEST_F(ScriptStrings, AFreedOrForgedHandleIsNull) {
  uint32_t s = make("gone"), keep = make("kept");
  zksStrFree(m, s);
  EXPECT_EQ(zksStrLen(m, s), -1);
  EXPECT_EQ(zksStrText(m, s), nullptr);
  zksStrCat(m, keep, s);
  EXPECT_EQ(text(keep), "kept");
  // The second free is the one call here that is reported. The reads and the append through the
  // stale handle treat it as null silently, so errors holds a single entry.
  zksStrFree(m, s);
  EXPECT_EQ(errors, std::vector<std::string>{"Free non allocated block"});

  uint32_t list = 0;
  zksNewObject(m, 12, RM_KIND_LIST, nullptr, &list);
  EXPECT_EQ(zksStrLen(m, list), -1) << "another kind of object";
  EXPECT_EQ(zksStrLen(m, 0x12345), -1);
  // One bit of a live handle is flipped. It must not reach the string keep, whose text is checked
  // next.
  EXPECT_EQ(zksStrLen(m, keep ^ 0x40000), -1);
  EXPECT_EQ(text(keep), "kept");
}

TEST_F(ScriptStrings, TheHeapCapMakesNoStringAndChangesNone) {
  uint32_t s = make("ab");
  // One byte more than half the heap's limit, so one such string fits and a second cannot.
  std::string huge(RM_MAX_HEAP_BYTES / 2 + 1, 'h');
  uint32_t half = make(huge.c_str());
  ASSERT_NE(half, 0u);
  EXPECT_EQ(make(huge.c_str()), 0u);
  // The copy needs a buffer as large as the source, which no longer fits, so s must keep its old
  // text rather than be cut or emptied.
  zksStrCpy(m, s, half);
  EXPECT_EQ(text(s), "ab");
}

}  // namespace
