// BMessage: typed fields, failed finds that leave the output alone, field
// order, flattening and its checked reader.
#include <Message.h>
#include <Point.h>
#include <Rect.h>

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string.h>

#include <vector>

#include "MessagePrivate.h"

namespace {

TEST(Message, WhatCodesAreFourCharacterConstants) {
  // The first character lands in the highest byte: 'ct-a' is 63 74 2D 61. C++ leaves the value of
  // such constants to the compiler, so the expected layout is pinned here.
  EXPECT_EQ((uint32)B_QUIT_REQUESTED, 0x5F515251u);  // '_QRQ'
  EXPECT_EQ((uint32)B_KEY_DOWN, 0x5F4B5944u);
  EXPECT_EQ((uint32)B_MOUSE_DOWN, 0x5F4D444Eu);
  EXPECT_EQ((uint32)'ct-a', 0x63742D61u);
  BMessage message('ct-z');
  EXPECT_EQ(message.what, 0x63742D7Au);
  // A what code alone does not count as content; IsEmpty looks at the fields.
  EXPECT_TRUE(message.IsEmpty());
  EXPECT_TRUE(BMessage(B_KEY_DOWN).IsSystem());
  EXPECT_FALSE(message.IsSystem());
}

// Adds one field for nearly every kind of value, reads them all back, then checks the type code
// and item count stored for each name.
TEST(Message, EveryTypeRoundTripsAndKeepsItsType) {
  BMessage m;
  int marker = 7;
  ASSERT_EQ(m.AddInt8("i8", -8), B_OK);
  ASSERT_EQ(m.AddInt16("i16", -1600), B_OK);
  ASSERT_EQ(m.AddInt32("i32", -320000), B_OK);
  // Minus 2 to the 40th does not fit in 32 bits, so a value cut short on the way would show.
  ASSERT_EQ(m.AddInt64("i64", -((int64)1 << 40)), B_OK);
  ASSERT_EQ(m.AddBool("bool", true), B_OK);
  ASSERT_EQ(m.AddBool("off", false), B_OK);
  ASSERT_EQ(m.AddFloat("float", 1.5f), B_OK);
  ASSERT_EQ(m.AddDouble("double", -2.25), B_OK);
  ASSERT_EQ(m.AddString("string", "text"), B_OK);
  ASSERT_EQ(m.AddPointer("pointer", &marker), B_OK);
  // The zero in the middle would end a string copy after one byte; the size and memcmp checks
  // below would catch that.
  const char raw[] = {1, 0, 2};
  ASSERT_EQ(m.AddData("raw", B_RAW_TYPE, raw, 3, false), B_OK);
  // The nested message has its own what and field, and both must come back from the copy found
  // under "message".
  BMessage inner('innr');
  inner.AddString("deep", "value");
  ASSERT_EQ(m.AddMessage("message", &inner), B_OK);

  int8 i8;
  int16 i16;
  int32 i32;
  int64 i64;
  bool b;
  float f;
  double d;
  const char* s;
  void* p;
  const void* data;
  ssize_t size;
  BMessage found;
  EXPECT_EQ(m.FindInt8("i8", &i8), B_OK);
  EXPECT_EQ(i8, -8);
  EXPECT_EQ(m.FindInt16("i16", &i16), B_OK);
  EXPECT_EQ(i16, -1600);
  EXPECT_EQ(m.FindInt32("i32", &i32), B_OK);
  EXPECT_EQ(i32, -320000);
  EXPECT_EQ(m.FindInt64("i64", &i64), B_OK);
  EXPECT_EQ(i64, -((int64)1 << 40));
  EXPECT_EQ(m.FindBool("bool", &b), B_OK);
  EXPECT_TRUE(b);
  EXPECT_EQ(m.FindBool("off", &b), B_OK);
  EXPECT_FALSE(b);
  EXPECT_EQ(m.FindFloat("float", &f), B_OK);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(m.FindDouble("double", &d), B_OK);
  EXPECT_EQ(d, -2.25);
  EXPECT_EQ(m.FindString("string", &s), B_OK);
  EXPECT_STREQ(s, "text");
  EXPECT_EQ(m.FindPointer("pointer", &p), B_OK);
  EXPECT_EQ(p, &marker);
  EXPECT_EQ(m.FindData("raw", B_RAW_TYPE, &data, &size), B_OK);
  ASSERT_EQ(size, 3);
  EXPECT_EQ(memcmp(data, raw, 3), 0);
  EXPECT_EQ(m.FindMessage("message", &found), B_OK);
  EXPECT_EQ(found.what, (uint32)'innr');
  EXPECT_EQ(found.FindString("deep", &s), B_OK);
  EXPECT_STREQ(s, "value");

  // Pairs each name with the type code its Add call should have stored. "off" is left out, as it
  // has the same type as "bool".
  struct {
    const char* name;
    type_code type;
  } types[] = {{"i8", B_INT8_TYPE},       {"i16", B_INT16_TYPE},      {"i32", B_INT32_TYPE},
               {"i64", B_INT64_TYPE},     {"bool", B_BOOL_TYPE},      {"float", B_FLOAT_TYPE},
               {"double", B_DOUBLE_TYPE}, {"string", B_STRING_TYPE},  {"pointer", B_POINTER_TYPE},
               {"raw", B_RAW_TYPE},       {"message", B_MESSAGE_TYPE}};
  for (auto& entry : types) {
    // Reset for each entry, so a failed GetInfo cannot pass on the values of the entry before.
    type_code type = 0;
    int32 count = 0;
    EXPECT_EQ(m.GetInfo(entry.name, &type, &count), B_OK) << entry.name;
    EXPECT_EQ(type, entry.type) << entry.name;
    EXPECT_EQ(count, 1) << entry.name;
  }
  // A field of one type refuses items of another.
  EXPECT_EQ(m.AddInt16("i32", 1), B_BAD_TYPE);
  EXPECT_EQ(m.AddString("i32", "x"), B_BAD_TYPE);
}

TEST(Message, PointsAndRectsKeepTheirCoordinates) {
  BMessage m;
  ASSERT_EQ(m.AddPoint("where", BPoint(3.5f, -2)), B_OK);
  ASSERT_EQ(m.AddRect("frame", BRect(20, 20, 220, 220)), B_OK);
  // A second item under the same name gets index 1.
  ASSERT_EQ(m.AddRect("frame", BRect(1, 2, 3, 4)), B_OK);
  BPoint point;
  BRect rect;
  EXPECT_EQ(m.FindPoint("where", &point), B_OK);
  EXPECT_EQ(point, BPoint(3.5f, -2));
  EXPECT_EQ(m.FindRect("frame", 1, &rect), B_OK);
  EXPECT_EQ(rect, BRect(1, 2, 3, 4));
  // Without an index the first item is replaced: index 0 becomes (0, 0, 9, 9).
  EXPECT_EQ(m.ReplaceRect("frame", BRect(0, 0, 9, 9)), B_OK);
  EXPECT_EQ(m.FindRect("frame", &rect), B_OK);
  EXPECT_EQ(rect, BRect(0, 0, 9, 9));
  // Odd coordinates, so that a failed find that cleared or partly wrote the output would be seen.
  BRect untouched(5, 6, 7, 8);
  EXPECT_EQ(m.FindRect("where", &untouched), B_BAD_TYPE);
  EXPECT_EQ(untouched, BRect(5, 6, 7, 8));
  type_code type;
  m.GetInfo("where", &type);
  EXPECT_EQ(type, (type_code)B_POINT_TYPE);
  m.GetInfo("frame", &type);
  EXPECT_EQ(type, (type_code)B_RECT_TYPE);
}

// Callers may set a default and ignore the status of a find, which works only if a failure writes
// nothing. Each output here is given a recognisable value first and compared afterwards.
TEST(Message, FailedFindsLeaveTheOutputUntouched) {
  BMessage m;
  m.AddInt32("value", 5);
  m.AddInt32("value", 6);
  m.AddString("name", "x");
  // The three failures have codes of their own: no such name, a name of another type, and an index
  // past the last item. "value" holds two items, so index 2 is the first one out of range.
  struct {
    status_t status;
    status_t expected;
  } cases[3];
  int32 out = 99;
  cases[0] = {m.FindInt32("missing", &out), B_NAME_NOT_FOUND};
  cases[1] = {m.FindInt32("name", &out), B_BAD_TYPE};
  cases[2] = {m.FindInt32("value", 2, &out), B_BAD_INDEX};
  for (auto& c : cases) EXPECT_EQ(c.status, c.expected);
  EXPECT_EQ(out, 99);
  // A negative index is out of range too and does not count from the end.
  EXPECT_EQ(m.FindInt32("value", -1, &out), B_BAD_INDEX);
  EXPECT_EQ(out, 99);

  const char* text = "untouched";
  EXPECT_EQ(m.FindString("value", &text), B_BAD_TYPE);
  EXPECT_STREQ(text, "untouched");
  bool flag = true;
  EXPECT_EQ(m.FindBool("value", &flag), B_BAD_TYPE);
  EXPECT_TRUE(flag);
  // The output message has contents of its own, so a find that emptied it before checking the type
  // would be noticed.
  BMessage message('keep');
  message.AddInt32("kept", 1);
  EXPECT_EQ(m.FindMessage("name", &message), B_BAD_TYPE);
  EXPECT_EQ(message.what, (uint32)'keep');
  EXPECT_TRUE(message.HasInt32("kept"));
  // Both outputs get marks no successful find would give: the address of a local and a negative
  // size.
  const void* data = &out;
  ssize_t size = -7;
  EXPECT_EQ(m.FindData("nothing", B_ANY_TYPE, &data, &size), B_NAME_NOT_FOUND);
  EXPECT_EQ(data, &out);
  EXPECT_EQ(size, -7);
  // The field exists and has the right type; the null output alone is the error.
  EXPECT_EQ(m.FindInt32("value", nullptr), B_BAD_VALUE);
  // Ends with a find that succeeds, showing that out could have been written all along.
  EXPECT_EQ(m.FindInt32("value", 1, &out), B_OK);
  EXPECT_EQ(out, 6);
}

// The two items of "a" are added around the first of "b", so the test can show that a field keeps
// the place of its first item and that later items join it there.
TEST(Message, ReplaceRemoveAndInfo) {
  BMessage m;
  m.AddInt32("a", 1);
  m.AddString("b", "one");
  m.AddInt32("a", 2);
  m.AddString("b", "two");
  m.AddInt32("c", 3);
  // Index 1 is the second item, so "a" now holds 1 and 20.
  EXPECT_EQ(m.ReplaceInt32("a", 1, 20), B_OK);
  EXPECT_EQ(m.ReplaceString("b", "uno"), B_OK);
  // Replace does not append: an index equal to the count is refused.
  EXPECT_EQ(m.ReplaceInt32("a", 2, 0), B_BAD_INDEX);
  EXPECT_EQ(m.ReplaceInt32("b", 0), B_BAD_TYPE);
  EXPECT_EQ(m.ReplaceInt32("z", 0), B_NAME_NOT_FOUND);
  int32 value;
  const char* text;
  m.FindInt32("a", 1, &value);
  EXPECT_EQ(value, 20);
  m.FindString("b", 0, &text);
  EXPECT_STREQ(text, "uno");

  // Fields in the order they were added, by type or any type.
  char* name;
  type_code type;
  int32 count;
  // The index counts fields, not items, so 1 is "b" although "a" has two items.
  EXPECT_EQ(m.GetInfo(B_ANY_TYPE, 1, &name, &type, &count), B_OK);
  EXPECT_STREQ(name, "b");
  EXPECT_EQ(type, (type_code)B_STRING_TYPE);
  EXPECT_EQ(count, 2);
  // With a type given, the index runs over the fields of that type alone: "a" is 0 and "c" is 1,
  // with "b" passed over.
  EXPECT_EQ(m.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), B_OK);
  EXPECT_STREQ(name, "c");
  EXPECT_EQ(m.GetInfo(B_INT32_TYPE, 2, &name, &type), B_BAD_INDEX);
  // No field of the type at all gives B_BAD_TYPE, while an index past the matching fields gives
  // B_BAD_INDEX as above.
  EXPECT_EQ(m.GetInfo(B_REF_TYPE, 0, &name, &type), B_BAD_TYPE);
  EXPECT_EQ(m.CountNames(B_INT32_TYPE), 2);
  EXPECT_EQ(m.CountNames(B_ANY_TYPE), 3);

  // The items behind the removed one move up, so the 20 is now at index 0.
  EXPECT_EQ(m.RemoveData("a", 0), B_OK);
  m.FindInt32("a", &value);
  EXPECT_EQ(value, 20);
  EXPECT_EQ(m.RemoveData("a", 0), B_OK);  // the last item takes the field
  EXPECT_FALSE(m.HasInt32("a"));
  EXPECT_EQ(m.RemoveName("a"), B_NAME_NOT_FOUND);
  // Renaming does not merge fields. The refusal leaves "c" as it was, so the next rename can
  // succeed.
  EXPECT_EQ(m.Rename("c", "b"), B_NAME_IN_USE);
  EXPECT_EQ(m.Rename("c", "d"), B_OK);
  EXPECT_TRUE(m.HasInt32("d"));
  EXPECT_EQ(m.MakeEmpty(), B_OK);
  EXPECT_TRUE(m.IsEmpty());
}

TEST(Message, DataOfTheWrongSizeOrShapeIsRefused) {
  BMessage m;
  int32 value = 1;
  // An int32 item needs 4 bytes, and 2 are offered.
  EXPECT_EQ(m.AddData("short", B_INT32_TYPE, &value, 2), B_BAD_VALUE);
  EXPECT_EQ(m.AddData("fixed", B_RAW_TYPE, "abcd", 4, true), B_OK);
  // The first item set the size of this fixed-size field to 4, so one of 3 bytes cannot follow.
  EXPECT_EQ(m.AddData("fixed", B_RAW_TYPE, "abc", 3, true), B_BAD_VALUE);
  EXPECT_EQ(m.AddData("string", B_STRING_TYPE, "abc", 3), B_BAD_VALUE);  // no terminator
  // A nested message has to be valid flattened data at the time it is added.
  EXPECT_EQ(m.AddData("message", B_MESSAGE_TYPE, "junk", 4), B_BAD_VALUE);
  // B_ANY_TYPE is for asking about fields; it cannot be the type of a stored one.
  EXPECT_EQ(m.AddData("any", B_ANY_TYPE, "a", 1), B_BAD_VALUE);
  EXPECT_EQ(m.AddString(nullptr, "x"), B_BAD_VALUE);
  EXPECT_EQ(m.AddString("x", nullptr), B_BAD_VALUE);
  // Text as the clipboard keeps it: raw bytes of MIME type, NULs included.
  const char text[] = {'a', 0, 'b'};
  // Unlike B_STRING_TYPE, this type needs no terminator, and the size comes back as given.
  EXPECT_EQ(m.AddData("text/plain", B_MIME_TYPE, text, 3), B_OK);
  const void* data;
  ssize_t size;
  EXPECT_EQ(m.FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
  EXPECT_EQ(size, 3);
}

// Gathers the shapes that flattening has to cope with: several items in a field, a negative
// number, an empty string, a false, raw bytes with a NUL, and messages nested two deep.
BMessage sample() {
  BMessage m('smpl');
  m.AddInt32("count", 3);
  m.AddInt32("count", -4);
  m.AddString("name", "first");
  m.AddString("name", "");
  m.AddBool("flag", false);
  m.AddDouble("ratio", 0.125);
  // The length is given because the bytes begin with a NUL and cannot be measured as a string.
  m.AddData("bytes", B_RAW_TYPE, "\0\1\2", 3, false);
  BMessage inner('in  ');
  inner.AddInt64("big", 1LL << 50);
  BMessage innermost('most');
  innermost.AddString("leaf", "x");
  inner.AddMessage("child", &innermost);
  m.AddMessage("inner", &inner);
  return m;
}

// Flattens into a buffer of exactly FlattenedSize bytes. The tests also use the result to compare
// messages, since equal bytes mean the same fields in the same order.
std::vector<char> flatten(const BMessage& m) {
  std::vector<char> buffer(m.FlattenedSize());
  EXPECT_EQ(m.Flatten(buffer.data(), buffer.size()), B_OK);
  return buffer;
}

TEST(Message, FlattenRoundTrip) {
  BMessage original = sample();
  std::vector<char> flat = flatten(original);
  EXPECT_EQ(memcmp(flat.data(), "BMF1", 4), 0);
  BMessage copy;
  ASSERT_EQ(copy.Unflatten(flat.data(), flat.size()), B_OK);
  EXPECT_EQ(copy.what, (uint32)'smpl');
  // Flattening the copy must give the same bytes again, which covers the fields not read one by
  // one below.
  EXPECT_EQ(flatten(copy), flat);
  int32 count;
  copy.FindInt32("count", 1, &count);
  EXPECT_EQ(count, -4);
  const char* name;
  copy.FindString("name", 1, &name);
  EXPECT_STREQ(name, "");
  BMessage inner, innermost;
  ASSERT_EQ(copy.FindMessage("inner", &inner), B_OK);
  ASSERT_EQ(inner.FindMessage("child", &innermost), B_OK);
  innermost.FindString("leaf", &name);
  EXPECT_STREQ(name, "x");
  // The unsized form trusts the recorded size.
  BMessage again;
  EXPECT_EQ(again.Unflatten(flat.data()), B_OK);
  // Without a length the end is found from the size stored in the data, and the result must be the
  // same.
  EXPECT_EQ(flatten(again), flat);
  // Too small a buffer is refused.
  EXPECT_EQ(original.Flatten(flat.data(), flat.size() - 1), B_BAD_VALUE);
}

TEST(Message, CorruptFlattenedDataIsRejectedWithoutChange) {
  std::vector<char> flat = flatten(sample());
  BMessage target('keep');
  target.AddInt32("kept", 1);
  // Looks at the what code and at a field, since a reader could damage either before it fails.
  auto unchanged = [&] { return target.what == (uint32)'keep' && target.HasInt32("kept"); };
  // Every truncation fails.
  for (size_t length = 0; length < flat.size(); length++) {
    // The same target is used for every length, so damage from any one failed attempt would show.
    EXPECT_EQ(target.Unflatten(flat.data(), length), B_BAD_VALUE) << length;
    ASSERT_TRUE(unchanged());
  }
  // Every single-byte change fails or gives a message that flattens back
  // to exactly the changed bytes (a changed value, not a changed shape).
  for (size_t i = 0; i < flat.size(); i++) {
    std::vector<char> bad = flat;
    // The mask is not zero, so the byte differs from the original whatever its value was.
    bad[i] ^= 0x41;
    // A new message for each byte, because a successful read replaces the contents.
    BMessage probe;
    if (probe.Unflatten(bad.data(), bad.size()) == B_OK) {
      // A changed byte of the what code, for instance, still reads as a message; flattening it
      // must give that changed byte back and not a repaired one.
      EXPECT_EQ(flatten(probe), bad) << i;
    }
  }
  std::vector<char> bad = flat;
  bad.push_back(0);  // trailing bytes beyond the recorded size are ignored
  // This read succeeds and replaces the contents of target, so unchanged() is not asked from here
  // on.
  EXPECT_EQ(target.Unflatten(bad.data(), bad.size()), B_OK);
  EXPECT_EQ(target.Unflatten(nullptr, 10), B_BAD_VALUE);
  EXPECT_EQ(target.Unflatten(flat.data(), -1), B_BAD_VALUE) << "a negative size";
}

TEST(Message, DeepNestingIsBounded) {
  BMessage message('leaf');
  for (int depth = 0; depth < 70; depth++) {
    BMessage outer('nest');
    // At this point message already has depth levels inside it. Adding works for 0 to 64 and is
    // refused at 65, where the loop stops.
    ASSERT_EQ(outer.AddMessage("m", &message), depth < 65 ? B_OK : B_BAD_VALUE) << depth;
    if (depth >= 65) break;
    // The outer message becomes the next inner one, so each round adds one level.
    message = outer;
  }
}

// Writes into out (zeros, and large enough) a flattened message of the
// given fields, each of that many empty raw items: their 4-byte sizes,
// zeros, alone. Returns its size.
size_t emptyItems(uint8* out, const std::vector<uint32>& counts) {
  size_t at = 0;
  auto put = [&](uint32 v) {
    // Lowest byte first: 0x01020304 is written as 04 03 02 01. The cursor at moves along with
    // every byte.
    for (int i = 0; i < 4; i++) out[at++] = (uint8)(v >> (8 * i));
  };
  memcpy(out, "BMF1", 4);
  // Skips the 4 bytes of the total size, which is known only after the fields are laid out.
  at = 8;
  put('many');
  put((uint32)counts.size());
  for (size_t f = 0; f < counts.size(); f++) {
    put(B_RAW_TYPE);
    put(0);  // variable-size items
    // The length of the name, which is the single letter that follows: the first field is "a" and
    // the second "b".
    put(1);
    out[at++] = (uint8)('a' + f);
    put(counts[f]);
    // Moves the cursor without writing, because the zeros already there are the item sizes. For a
    // huge count the memory behind them stays untouched.
    at += 4 * (size_t)counts[f];
  }
  size_t total = at;
  // Goes back to fill in the total size; the value to return was saved before.
  at = 4;
  put((uint32)total);
  return total;
}

// Sets the limit on an unflattened message's records for one scope.
struct RecordLimit {
  uint64 before;
  // Setting a limit returns the one it replaces, which the destructor puts back, so no later test
  // runs under this one.
  explicit RecordLimit(uint64 bytes) : before(platform::set_unflatten_record_limit(bytes)) {}
  ~RecordLimit() { platform::set_unflatten_record_limit(before); }
  // A copy would put the old limit back a second time, perhaps in the middle of another scope.
  RecordLimit(const RecordLimit&) = delete;
  RecordLimit& operator=(const RecordLimit&) = delete;
};

// Each empty item is four bytes of the buffer but a record and a heap block
// in memory: the counts are held to what those take as well, and a message
// past it is refused, the target left as it was.
TEST(Message, ItemCountsAreHeldToWhatTheirRecordsTakeInMemory) {
  const uint64 item = platform::kUnflattenItemBytes, field = platform::kUnflattenFieldBytes;
  // Each limit is what the fields and items cost together. With two fields, 500 and 500 items just
  // fit and 500 and 501 do not, so the room is shared and not granted per field. The last row
  // fails before any item is counted.
  struct {
    const char* what;
    std::vector<uint32> counts;
    uint64 limit;
    bool read;
  } rows[] = {
      {"one field just fitting", {1000}, field + 1000 * item, true},
      {"one item past it", {1001}, field + 1000 * item, false},
      {"two fields together just fitting", {500, 500}, 2 * field + 1000 * item, true},
      {"two fields together one item past it", {500, 501}, 2 * field + 1000 * item, false},
      {"a field's own record past the room", {1}, field - 1, false},
  };
  for (auto& row : rows) {
    RecordLimit limit(row.limit);
    // Room for two fields and 2000 items, more than any row uses. The vector starts as zeros,
    // which emptyItems relies on.
    std::vector<uint8> flat(16 + 2 * 17 + 4 * 2000);
    size_t size = emptyItems(flat.data(), row.counts);
    BMessage target('keep');
    target.AddInt32("kept", 1);
    EXPECT_EQ(target.Unflatten((const char*)flat.data(), size), row.read ? B_OK : B_BAD_VALUE)
        << row.what;
    type_code type;
    int32 count = 0;
    // A successful read replaces the old contents, so "a" is there and "kept" is gone; after a
    // refusal it is the other way round.
    EXPECT_EQ(target.GetInfo("a", &type, &count), row.read ? B_OK : B_NAME_NOT_FOUND) << row.what;
    EXPECT_EQ(count, row.read ? (int32)row.counts[0] : 0) << row.what;
    EXPECT_EQ(target.HasInt32("kept"), !row.read) << row.what;
  }
  // The records of a nested message share the outer one's room.
  BMessage inner;
  for (int i = 0; i < 3; i++) ASSERT_EQ(inner.AddData("x", B_RAW_TYPE, "", 0, false), B_OK);
  BMessage outer;
  outer.AddMessage("m", &inner);
  std::vector<char> nested(outer.FlattenedSize());
  ASSERT_EQ(outer.Flatten(nested.data(), nested.size()), B_OK);
  // Two fields and four items in all: the outer "m" with one item and the inner "x" with three.
  // One byte less than their cost is refused.
  for (uint64 room : {2 * field + 4 * item - 1, 2 * field + 4 * item}) {
    RecordLimit limit(room);
    BMessage target;
    EXPECT_EQ(target.Unflatten(nested.data(), nested.size()),
              room == 2 * field + 4 * item ? B_OK : B_BAD_VALUE)
        << room;
  }
  // At the default limit, a count one item past it: 215 MB of zero pages,
  // which the refusal never touches.
  const uint32 past = (uint32)((0x7FFFFFFFull - field) / item) + 1;
  // The 33 bytes are the header of 16 and one field's 17.
  const size_t bytes = 33 + 4 * (size_t)past;
  // The mapping reads as zeros without being written, and the system supplies memory just for the
  // pages that are touched.
  void* zeros = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(zeros, MAP_FAILED);
  // Writes the first 33 bytes and no more, and confirms the size worked out above.
  ASSERT_EQ(emptyItems((uint8*)zeros, {past}), bytes);
  BMessage target;
  EXPECT_EQ(target.Unflatten((const char*)zeros, bytes), B_BAD_VALUE);
  munmap(zeros, bytes);
}

}  // namespace
