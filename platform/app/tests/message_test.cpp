// BMessage: typed fields, failed finds that leave the output alone, field
// order, flattening and its checked reader.
#include <Message.h>
#include <Point.h>

#include "MessagePrivate.h"
#include <Rect.h>

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

namespace {

TEST(Message, WhatCodesAreFourCharacterConstants) {
  EXPECT_EQ((uint32)B_QUIT_REQUESTED, 0x5F515251u);  // '_QRQ'
  EXPECT_EQ((uint32)B_KEY_DOWN, 0x5F4B5944u);
  EXPECT_EQ((uint32)B_MOUSE_DOWN, 0x5F4D444Eu);
  EXPECT_EQ((uint32)'ct-a', 0x63742D61u);
  BMessage message('ct-z');
  EXPECT_EQ(message.what, 0x63742D7Au);
  EXPECT_TRUE(message.IsEmpty());
  EXPECT_TRUE(BMessage(B_KEY_DOWN).IsSystem());
  EXPECT_FALSE(message.IsSystem());
}

TEST(Message, EveryTypeRoundTripsAndKeepsItsType) {
  BMessage m;
  int marker = 7;
  ASSERT_EQ(m.AddInt8("i8", -8), B_OK);
  ASSERT_EQ(m.AddInt16("i16", -1600), B_OK);
  ASSERT_EQ(m.AddInt32("i32", -320000), B_OK);
  ASSERT_EQ(m.AddInt64("i64", -((int64)1 << 40)), B_OK);
  ASSERT_EQ(m.AddBool("bool", true), B_OK);
  ASSERT_EQ(m.AddBool("off", false), B_OK);
  ASSERT_EQ(m.AddFloat("float", 1.5f), B_OK);
  ASSERT_EQ(m.AddDouble("double", -2.25), B_OK);
  ASSERT_EQ(m.AddString("string", "text"), B_OK);
  ASSERT_EQ(m.AddPointer("pointer", &marker), B_OK);
  const char raw[] = {1, 0, 2};
  ASSERT_EQ(m.AddData("raw", B_RAW_TYPE, raw, 3, false), B_OK);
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

  struct {
    const char* name;
    type_code type;
  } types[] = {{"i8", B_INT8_TYPE},       {"i16", B_INT16_TYPE},      {"i32", B_INT32_TYPE},
               {"i64", B_INT64_TYPE},     {"bool", B_BOOL_TYPE},      {"float", B_FLOAT_TYPE},
               {"double", B_DOUBLE_TYPE}, {"string", B_STRING_TYPE},  {"pointer", B_POINTER_TYPE},
               {"raw", B_RAW_TYPE},       {"message", B_MESSAGE_TYPE}};
  for (auto& entry : types) {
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
  ASSERT_EQ(m.AddRect("frame", BRect(1, 2, 3, 4)), B_OK);
  BPoint point;
  BRect rect;
  EXPECT_EQ(m.FindPoint("where", &point), B_OK);
  EXPECT_EQ(point, BPoint(3.5f, -2));
  EXPECT_EQ(m.FindRect("frame", 1, &rect), B_OK);
  EXPECT_EQ(rect, BRect(1, 2, 3, 4));
  EXPECT_EQ(m.ReplaceRect("frame", BRect(0, 0, 9, 9)), B_OK);
  EXPECT_EQ(m.FindRect("frame", &rect), B_OK);
  EXPECT_EQ(rect, BRect(0, 0, 9, 9));
  BRect untouched(5, 6, 7, 8);
  EXPECT_EQ(m.FindRect("where", &untouched), B_BAD_TYPE);
  EXPECT_EQ(untouched, BRect(5, 6, 7, 8));
  type_code type;
  m.GetInfo("where", &type);
  EXPECT_EQ(type, (type_code)B_POINT_TYPE);
  m.GetInfo("frame", &type);
  EXPECT_EQ(type, (type_code)B_RECT_TYPE);
}

TEST(Message, FailedFindsLeaveTheOutputUntouched) {
  BMessage m;
  m.AddInt32("value", 5);
  m.AddInt32("value", 6);
  m.AddString("name", "x");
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
  EXPECT_EQ(m.FindInt32("value", -1, &out), B_BAD_INDEX);
  EXPECT_EQ(out, 99);

  const char* text = "untouched";
  EXPECT_EQ(m.FindString("value", &text), B_BAD_TYPE);
  EXPECT_STREQ(text, "untouched");
  bool flag = true;
  EXPECT_EQ(m.FindBool("value", &flag), B_BAD_TYPE);
  EXPECT_TRUE(flag);
  BMessage message('keep');
  message.AddInt32("kept", 1);
  EXPECT_EQ(m.FindMessage("name", &message), B_BAD_TYPE);
  EXPECT_EQ(message.what, (uint32)'keep');
  EXPECT_TRUE(message.HasInt32("kept"));
  const void* data = &out;
  ssize_t size = -7;
  EXPECT_EQ(m.FindData("nothing", B_ANY_TYPE, &data, &size), B_NAME_NOT_FOUND);
  EXPECT_EQ(data, &out);
  EXPECT_EQ(size, -7);
  EXPECT_EQ(m.FindInt32("value", nullptr), B_BAD_VALUE);
  EXPECT_EQ(m.FindInt32("value", 1, &out), B_OK);
  EXPECT_EQ(out, 6);
}

TEST(Message, ReplaceRemoveAndInfo) {
  BMessage m;
  m.AddInt32("a", 1);
  m.AddString("b", "one");
  m.AddInt32("a", 2);
  m.AddString("b", "two");
  m.AddInt32("c", 3);
  EXPECT_EQ(m.ReplaceInt32("a", 1, 20), B_OK);
  EXPECT_EQ(m.ReplaceString("b", "uno"), B_OK);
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
  EXPECT_EQ(m.GetInfo(B_ANY_TYPE, 1, &name, &type, &count), B_OK);
  EXPECT_STREQ(name, "b");
  EXPECT_EQ(type, (type_code)B_STRING_TYPE);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(m.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), B_OK);
  EXPECT_STREQ(name, "c");
  EXPECT_EQ(m.GetInfo(B_INT32_TYPE, 2, &name, &type), B_BAD_INDEX);
  EXPECT_EQ(m.GetInfo(B_REF_TYPE, 0, &name, &type), B_BAD_TYPE);
  EXPECT_EQ(m.CountNames(B_INT32_TYPE), 2);
  EXPECT_EQ(m.CountNames(B_ANY_TYPE), 3);

  EXPECT_EQ(m.RemoveData("a", 0), B_OK);
  m.FindInt32("a", &value);
  EXPECT_EQ(value, 20);
  EXPECT_EQ(m.RemoveData("a", 0), B_OK);  // the last item takes the field
  EXPECT_FALSE(m.HasInt32("a"));
  EXPECT_EQ(m.RemoveName("a"), B_NAME_NOT_FOUND);
  EXPECT_EQ(m.Rename("c", "b"), B_NAME_IN_USE);
  EXPECT_EQ(m.Rename("c", "d"), B_OK);
  EXPECT_TRUE(m.HasInt32("d"));
  EXPECT_EQ(m.MakeEmpty(), B_OK);
  EXPECT_TRUE(m.IsEmpty());
}

TEST(Message, DataOfTheWrongSizeOrShapeIsRefused) {
  BMessage m;
  int32 value = 1;
  EXPECT_EQ(m.AddData("short", B_INT32_TYPE, &value, 2), B_BAD_VALUE);
  EXPECT_EQ(m.AddData("fixed", B_RAW_TYPE, "abcd", 4, true), B_OK);
  EXPECT_EQ(m.AddData("fixed", B_RAW_TYPE, "abc", 3, true), B_BAD_VALUE);
  EXPECT_EQ(m.AddData("string", B_STRING_TYPE, "abc", 3), B_BAD_VALUE);  // no terminator
  EXPECT_EQ(m.AddData("message", B_MESSAGE_TYPE, "junk", 4), B_BAD_VALUE);
  EXPECT_EQ(m.AddData("any", B_ANY_TYPE, "a", 1), B_BAD_VALUE);
  EXPECT_EQ(m.AddString(nullptr, "x"), B_BAD_VALUE);
  EXPECT_EQ(m.AddString("x", nullptr), B_BAD_VALUE);
  // Text as the clipboard keeps it: raw bytes of MIME type, NULs included.
  const char text[] = {'a', 0, 'b'};
  EXPECT_EQ(m.AddData("text/plain", B_MIME_TYPE, text, 3), B_OK);
  const void* data;
  ssize_t size;
  EXPECT_EQ(m.FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
  EXPECT_EQ(size, 3);
}

BMessage sample() {
  BMessage m('smpl');
  m.AddInt32("count", 3);
  m.AddInt32("count", -4);
  m.AddString("name", "first");
  m.AddString("name", "");
  m.AddBool("flag", false);
  m.AddDouble("ratio", 0.125);
  m.AddData("bytes", B_RAW_TYPE, "\0\1\2", 3, false);
  BMessage inner('in  ');
  inner.AddInt64("big", 1LL << 50);
  BMessage innermost('most');
  innermost.AddString("leaf", "x");
  inner.AddMessage("child", &innermost);
  m.AddMessage("inner", &inner);
  return m;
}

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
  EXPECT_EQ(flatten(again), flat);
  // Too small a buffer is refused.
  EXPECT_EQ(original.Flatten(flat.data(), flat.size() - 1), B_BAD_VALUE);
}

TEST(Message, CorruptFlattenedDataIsRejectedWithoutChange) {
  std::vector<char> flat = flatten(sample());
  BMessage target('keep');
  target.AddInt32("kept", 1);
  auto unchanged = [&] { return target.what == (uint32)'keep' && target.HasInt32("kept"); };
  // Every truncation fails.
  for (size_t length = 0; length < flat.size(); length++) {
    EXPECT_EQ(target.Unflatten(flat.data(), length), B_BAD_VALUE) << length;
    ASSERT_TRUE(unchanged());
  }
  // Every single-byte change fails or gives a message that flattens back
  // to exactly the changed bytes (a changed value, not a changed shape).
  for (size_t i = 0; i < flat.size(); i++) {
    std::vector<char> bad = flat;
    bad[i] ^= 0x41;
    BMessage probe;
    if (probe.Unflatten(bad.data(), bad.size()) == B_OK) {
      EXPECT_EQ(flatten(probe), bad) << i;
    }
  }
  std::vector<char> bad = flat;
  bad.push_back(0);  // trailing bytes beyond the recorded size are ignored
  EXPECT_EQ(target.Unflatten(bad.data(), bad.size()), B_OK);
  EXPECT_EQ(target.Unflatten(nullptr, 10), B_BAD_VALUE);
  EXPECT_EQ(target.Unflatten(flat.data(), -1), B_BAD_VALUE) << "a negative size";
}

// Flattened bytes written field by field, as a hostile file may hold them.
class FlatBuilder {
 public:
  FlatBuilder& Field(type_code type, bool fixed, const std::string& name, uint32 count) {
    fieldCount++;
    Put(type);
    Put(fixed ? 1 : 0);
    Put((uint32)name.size());
    body += name;
    Put(count);
    return *this;
  }
  FlatBuilder& Put(uint32 value) {
    for (int i = 0; i < 4; i++) body += (char)(value >> (8 * i));
    return *this;
  }
  FlatBuilder& Bytes(size_t count) {
    body.append(count, 'b');
    return *this;
  }
  std::string Take(uint32 what = 'test') const {
    FlatBuilder head;
    head.body = "BMF1";
    head.Put((uint32)(16 + body.size())).Put(what).Put(fieldCount);
    return head.body + body;
  }
  uint32 fieldCount = 0;
  std::string body;
};

// Lowers the memory limit of unflattened messages for one test.
class ScopedMessageLimit {
 public:
  explicit ScopedMessageLimit(uint64 bytes) : fOld(platform::set_message_memory_limit(bytes)) {}
  ~ScopedMessageLimit() { platform::set_message_memory_limit(fOld); }

 private:
  uint64 fOld;
};

TEST(Message, FlattenedCountsAreBoundByWhatTheirItemsTakeInMemory) {
  const uint64 kLimit = 64 * 1024;
  ScopedMessageLimit limit(kLimit);
  // Empty items: 4 bytes each flattened, a vector each in memory.
  const uint32 kVectors = (uint32)(kLimit / sizeof(std::vector<uint8>));
  auto emptyItems = [](uint32 count, uint32 present) {
    FlatBuilder flat;
    flat.Field(B_RAW_TYPE, false, "e", count);
    for (uint32 i = 0; i < present; i++) flat.Put(0);
    return flat.Take();
  };
  auto fixedBytes = [](uint32 count, uint32 itemSize, size_t present) {
    FlatBuilder flat;
    flat.Field(B_RAW_TYPE, true, "f", count).Put(itemSize).Bytes(present);
    return flat.Take();
  };
  auto oneByteFields = [](uint32 fields) {
    FlatBuilder flat;
    for (uint32 i = 0; i < fields; i++)
      flat.Field(B_RAW_TYPE, true, std::to_string(i), 1).Put(1).Bytes(1);
    return flat.Take();
  };
  // Items of `bytes` bytes each.
  auto variableBytes = [](uint32 count, uint32 bytes) {
    FlatBuilder flat;
    flat.Field(B_RAW_TYPE, false, "v", count);
    for (uint32 i = 0; i < count; i++) flat.Put(bytes).Bytes(bytes);
    return flat.Take();
  };
  // A nested message of `inner` empty items beside `outer` raw bytes.
  auto nestedBeside = [emptyItems](size_t outer, uint32 inner) {
    const std::string child = emptyItems(inner, inner);
    FlatBuilder flat;
    flat.Field(B_RAW_TYPE, true, "o", 1).Put((uint32)outer).Bytes(outer);
    flat.Field(B_MESSAGE_TYPE, false, "m", 1).Put((uint32)child.size());
    flat.body += child;
    return flat.Take();
  };
  const struct {
    const char* name;
    std::string flat;
    status_t result;
  } cases[] = {
      {"empty items well within the limit", emptyItems(kVectors / 2, kVectors / 2), B_OK},
      {"empty items whose vectors pass the limit", emptyItems(kVectors + 1, kVectors + 1),
       B_BAD_VALUE},
      {"more empty items than the bytes hold", emptyItems(kVectors / 2, kVectors / 2 - 1),
       B_BAD_VALUE},
      {"empty items whose vectors wrap 32 bits to 8 bytes", emptyItems(0x0AAAAAABu, 16),
       B_BAD_VALUE},
      {"fixed bytes within the limit", fixedBytes(1, (uint32)(kLimit / 2), kLimit / 2), B_OK},
      {"fixed bytes of just the limit beside their field", fixedBytes(1, (uint32)kLimit, kLimit),
       B_BAD_VALUE},
      {"fixed items whose bytes wrap 32 bits", fixedBytes(0x10000, 0x10001, 64), B_BAD_VALUE},
      {"fixed items whose bytes wrap 64 bits negative", fixedBytes(0x7FFFFFFF, 0xFFFFFFFF, 64),
       B_BAD_VALUE},
      {"a few one-byte fields", oneByteFields(16), B_OK},
      {"one-byte fields whose records pass the limit", oneByteFields((uint32)(kLimit / 64)),
       B_BAD_VALUE},
      {"items within the limit", variableBytes(2, (uint32)(kLimit / 4)), B_OK},
      {"items whose bytes pass the limit", variableBytes(2, (uint32)(kLimit / 2)), B_BAD_VALUE},
      {"a nested message within the limit", nestedBeside(kLimit / 4, kVectors / 4), B_OK},
      // Its flattened bytes fit beside the parent's, not what it takes in memory.
      {"a nested message that fits only without its parent",
       nestedBeside(kLimit / 2, kVectors * 3 / 4), B_BAD_VALUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BMessage target('keep');
    target.AddInt32("kept", 1);
    EXPECT_EQ(target.Unflatten(c.flat.data(), (ssize_t)c.flat.size()), c.result);
    if (c.result != B_OK) {
      EXPECT_EQ(target.what, (uint32)'keep');
      EXPECT_TRUE(target.HasInt32("kept")) << "a refused message leaves the target as it was";
    }
  }
}

TEST(Message, DeepNestingIsBounded) {
  BMessage message('leaf');
  for (int depth = 0; depth < 70; depth++) {
    BMessage outer('nest');
    ASSERT_EQ(outer.AddMessage("m", &message), depth < 65 ? B_OK : B_BAD_VALUE) << depth;
    if (depth >= 65) break;
    message = outer;
  }
}

}  // namespace
