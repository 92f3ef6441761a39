// Typed parameter lists: deep copies, and the "strucval" / "dispval " /
// "value   " chunks through writing, reading back and hostile input.
#include <gtest/gtest.h>

#include "txtgen_fixture.h"

// The list is created before the read and returned whether or not the read succeeds, so a caller
// must free it in both cases. The && skips the reader when the tag is not strucval and leaves *ok
// as exactly 0 or 1.
static valueStructDef *readList(const std::string &bytes, int *ok) {
  chunkDef header;
  FILE *f = payloadOf(bytes, &header);
  valueStructDef *list = newValueStruct(NULL);
  *ok = chunkIs(&header, "strucval") && readValueStructChunk(f, &header, list);
  fclose(f);
  return list;
}

// Takes the same const list that the size functions take, so a test can compare the bytes really
// written with the size computed beforehand.
static std::string listBytes(const valueStructDef *list) {
  return chunkBytes([&](FILE *f) { return writeValueStructChunk(f, list); });
}

TEST(ValueStructChunks, EveryKindReadsBackAsWrittenAndWritesTheSameBytesAgain) {
  valueStructDef *list = everyKindList();
  std::string bytes = listBytes(list);
  // The size word follows the eight-byte tag and counts the payload alone, which is why the next
  // check adds CHUNK_HEADER to reach the full length.
  EXPECT_EQ(bigAt(bytes, 8), (uint32_t)valueStructChunkSize(list));
  EXPECT_EQ(bytes.size(), (size_t)valueStructChunkSize(list) + CHUNK_HEADER);
  int ok;
  valueStructDef *back = readList(bytes, &ok);
  ASSERT_EQ(ok, 1);
  ASSERT_EQ(back->count, list->count);
  EXPECT_STREQ(back->name, "Every kind");
  for (int i = 0; i < list->count; i++) {
    const displayValueDef &a = list->values[i], &b = back->values[i];
    SCOPED_TRACE(a.name);
    EXPECT_EQ(b.kind, a.kind);
    EXPECT_STREQ(b.name, a.name);
    EXPECT_EQ(b.intValue, a.intValue);
    EXPECT_EQ(b.floatValue, a.floatValue);
    EXPECT_EQ(b.color, a.color);
    EXPECT_EQ(b.limits, 0u) << "limits are not stored";
    EXPECT_EQ(b.colorTable, nullptr) << "the colour table is rebuilt when needed";
    EXPECT_EQ(displayValueOptionCount(&b), displayValueOptionCount(&a));
    for (int k = 0; k < displayValueOptionCount(&a); k++) EXPECT_STREQ(b.options[k], a.options[k]);
  }
  // These indices depend on the order in which everyKindList adds its values: 3 is the text, 7 the
  // colour palette, 8 the mono palette and 9 the vector. Reordering that helper means changing the
  // numbers here and in the copy tests.
  EXPECT_STREQ(back->values[3].textValue, "hello");
  EXPECT_EQ(back->values[7].palette->colors[0].color, 0xFF0000);
  EXPECT_EQ(back->values[8].mPalette->count, 2);
  EXPECT_EQ(back->values[9].vector.x, 1.5f);
  EXPECT_EQ(back->values[9].vector.z, 3.0f);
  // Writing the list that was read covers whatever the field checks above leave out, as long as it
  // reaches the file.
  EXPECT_EQ(listBytes(back), bytes);
  freeValueStruct(back);
  freeValueStruct(list);
}

TEST(ValueStructChunks, AChoiceHoldsOneValueChunkAndOneStringPerOption) {
  valueStructDef *list = newValueStruct("L");
  displayValueDef *choice = valueStructAdd(list, VALUE_CHOICE, "Axis");
  for (const char *o : {"x", "y", "z"}) displayValueAddOption(choice, o);
  std::string bytes = listBytes(list);
  // strucval header, its name chunk (12 + 2), then the dispval chunk
  size_t dispval = 12 + 14;
  ASSERT_EQ(bytes.substr(dispval, 8), "dispval ");
  // The value chunk is the first child of dispval, so it starts right after the twelve-byte
  // dispval header.
  size_t value = dispval + 12;
  EXPECT_EQ(bytes.substr(value, 8), "value   ");
  // Jumps over the value header and the payload length it declares. The options are therefore
  // siblings of the value chunk inside dispval, not children of it.
  size_t after = value + 12 + bigAt(bytes, value + 8);
  for (const char *o : {"x", "y", "z"}) {
    EXPECT_EQ(bytes.substr(after, 8), "string  ");
    EXPECT_EQ(bytes.substr(after + 12, 2), std::string(o) + '\0');
    // Each option takes a twelve-byte header, one letter and its terminating zero, 14 bytes in
    // all.
    after += 14;
  }
  EXPECT_EQ(after, bytes.size());
  freeValueStruct(list);
}

TEST(ValueStructChunks, AnEmptyListAndANamelessValueReadBack) {
  valueStructDef *empty = newValueStruct("nothing");
  std::string bytes = listBytes(empty);
  // The strucval header, the name's string header, and the seven letters of the name with their
  // zero: 32 bytes.
  EXPECT_EQ(bytes.size(), 12u + 12 + 8);
  int ok;
  valueStructDef *back = readList(bytes, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(back->count, 0);
  freeValueStruct(back);
  valueStructAdd(empty, VALUE_INT, NULL);
  back = readList(listBytes(empty), &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_STREQ(back->values[0].name, "") << "a none name is a one-byte string";
  freeValueStruct(back);
  freeValueStruct(empty);
}

TEST(ValueStructCopies, AreDeepAndGivePalettesTheirColourTable) {
  EXPECT_EQ(valueStructDup(NULL), nullptr);
  freeValueStruct(NULL);
  valueStructDef *list = everyKindList();
  // Set here so that the copy has a script identity to duplicate as well.
  list->script = newScriptIdentity("id", "me", 1.5f);
  valueStructDef *copy = valueStructDup(list);
  ASSERT_EQ(copy->count, list->count);
  EXPECT_NE(copy->values[3].textValue, list->values[3].textValue);
  EXPECT_NE(copy->values[7].palette, list->values[7].palette);
  // Duplicating builds the colour table at once, whereas reading from a file leaves it null. Only
  // the colour palette gets one; the mono palette at index 8 stays without.
  ASSERT_NE(copy->values[7].colorTable, nullptr);
  EXPECT_EQ(copy->values[7].colorTable[0], 0xFF0000);
  EXPECT_EQ(copy->values[8].colorTable, nullptr);
  EXPECT_EQ(copy->values[1].limits, list->values[1].limits);
  EXPECT_EQ(copy->values[1].maximum, 100.0f);
  EXPECT_STREQ(copy->values[4].options[2], "z");
  // Three options are followed by a null pointer that ends the array, and the copy has to keep
  // that terminator.
  EXPECT_EQ(copy->values[4].options[3], nullptr);
  EXPECT_STREQ(copy->script->author, "me");
  // Writing through the copy shows that the two texts do not share a buffer.
  copy->values[3].textValue[0] = 'j';
  EXPECT_STREQ(list->values[3].textValue, "hello");
  freeValueStruct(copy);
  freeValueStruct(list);
}

TEST(ValueStructCopies, CarryLimitsOnlyForNumbersAndChoicesAndCopyMonoPalettes) {
  valueStructDef *list = everyKindList();
  for (int i = 0; i < list->count; i++) {
    // Limits are forced onto every kind, even those that do not carry them, so the copy has
    // something to drop.
    list->values[i].limits = VALUE_LIMIT_MIN | VALUE_LIMIT_MAX;
    list->values[i].minimum = -1;
    list->values[i].maximum = 100;
  }
  valueStructDef *copy = valueStructDup(list);
  for (int i = 0; i < copy->count; i++) {
    const displayValueDef &v = copy->values[i];
    SCOPED_TRACE(v.name);
    // The <= relies on the numeric kinds standing first in the enum, up to VALUE_FLOAT. A kind
    // inserted before it would count as limited here.
    bool limited = v.kind <= VALUE_FLOAT || v.kind == VALUE_CHOICE || v.kind == VALUE_COMBO;
    // 3 is both limit bits together. For other kinds the copy must hold zeros, not the -1 and 100
    // set above.
    EXPECT_EQ(v.limits, limited ? 3u : 0u);
    EXPECT_EQ(v.minimum, limited ? -1.0f : 0.0f);
    EXPECT_EQ(v.maximum, limited ? 100.0f : 0.0f);
  }
  const mPaletteObjDef *mono = copy->values[8].mPalette;
  ASSERT_NE(mono, nullptr);
  EXPECT_NE(mono, list->values[8].mPalette);
  EXPECT_EQ(mono->count, list->values[8].mPalette->count);
  EXPECT_EQ(mono->levels[1].level, list->values[8].mPalette->levels[1].level);
  freeValueStruct(copy);
  freeValueStruct(list);

  valueStructDef *one = newValueStruct("one");
  valueStructAdd(one, VALUE_INT, "only")->intValue = 5;
  copy = valueStructDup(one);
  ASSERT_EQ(copy->count, 1);
  EXPECT_EQ(copy->values[0].intValue, 5);
  freeValueStruct(copy);
  freeValueStruct(one);
}

// What a writer that is expected to refuse puts in a file: nothing.
template <typename Write>
static std::string refusedBytes(Write write) {
  FILE *f = tmpfile();
  EXPECT_EQ(write(f), 0);
  long written = ftell(f);
  fclose(f);
  // Only the length matters, so one question mark stands for each byte written, and a failing
  // comparison shows how many there were.
  return std::string((size_t)written, '?');
}

TEST(ValueStructChunks, NoValueOrAKindPastTheLastHasNoSizeAndWritesNothing) {
  displayValueDef vector = {};
  vector.kind = VALUE_VECTOR;
  displayValueDef past = {};
  past.kind = VALUE_KIND_COUNT;
  // The payload of a nameless vector: a string header, the lone zero of the empty name, the typed
  // header and 24 bytes, 49 in total. The value chunk's own header is not included, so the dispval
  // payload is 12 more, 61.
  EXPECT_EQ(valueChunkSize(&vector), 12 + 1 + 12 + 24);
  EXPECT_EQ(displayValueChunkSize(&vector), 12 + valueChunkSize(&vector));
  // The casts give both elements one type; without them the braced list could not be deduced.
  for (const displayValueDef *v : {(const displayValueDef *)nullptr, (const displayValueDef *)&past}) {
    SCOPED_TRACE(v ? "kind past the last" : "no value");
    EXPECT_EQ(valueChunkSize(v), 0);
    EXPECT_EQ(displayValueChunkSize(v), 0);
    EXPECT_EQ(refusedBytes([&](FILE *f) { return writeDisplayValueChunk(f, v); }), "");
    EXPECT_EQ(refusedBytes([&](FILE *f) { return writeValueChunk(f, v); }), "");
  }
  // a list holding such a value still saves, without it
  valueStructDef *list = newValueStruct("L");
  valueStructAdd(list, VALUE_INT, "before")->intValue = 1;
  valueStructAdd(list, VALUE_KIND_COUNT, "unknown");
  valueStructAdd(list, VALUE_VECTOR, "after");
  std::string bytes = listBytes(list);
  // The size calculation has to skip the unknown value just as the writer does, or the header
  // would promise more bytes than follow.
  EXPECT_EQ(bytes.size(), (size_t)valueStructChunkSize(list) + CHUNK_HEADER);
  int ok;
  valueStructDef *back = readList(bytes, &ok);
  ASSERT_EQ(ok, 1);
  ASSERT_EQ(back->count, 2);
  EXPECT_STREQ(back->values[0].name, "before");
  EXPECT_STREQ(back->values[1].name, "after");
  freeValueStruct(back);
  freeValueStruct(list);
  EXPECT_EQ(valueStructChunkSize(nullptr), 0);
  EXPECT_EQ(refusedBytes([](FILE *f) { return writeValueStructChunk(f, nullptr); }), "");
}

// The bytes with the big-endian word at offset replaced.
static std::string withWord(std::string bytes, size_t at, uint32_t word) {
  // The string was passed by value, so the caller's good bytes stay intact for the next case.
  putBigUint32((unsigned char *)&bytes[at], word);
  return bytes;
}

static std::string chunk(const char *tag, const std::string &payload) {
  // Exactly eight characters are read, so shorter tags must be padded with spaces by the caller.
  std::string out(tag, 8);
  out.resize(12);
  putBigUint32((unsigned char *)&out[8], (uint32_t)payload.size());
  return out + payload;
}

static std::string intPayload(int v) {
  std::string p(4, '\0');
  putBigUint32((unsigned char *)&p[0], (uint32_t)v);
  return p;
}

TEST(ValueStructChunks, HostileInputIsRefusedWholeAndLeavesNothing) {
  valueStructDef *list = everyKindList();
  std::string good = listBytes(list);
  freeValueStruct(list);
  // The explicit length keeps the zero byte, which a plain literal conversion would cut off.
  const std::string name = chunk("string  ", std::string("n\0", 2));
  const std::string goodValue = chunk("value   ", name + chunk("valint  ", intPayload(3)));
  // Each case breaks one rule. In the first, the true payload is good.size() - 12, so the header
  // claims twelve bytes too many. In the second, 0x7FFFFFF0 replaces the first child's size and is
  // still positive as a signed int, so a sign check alone would not catch it.
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"a payload longer than the file", withWord(good, 8, (uint32_t)good.size())},
      {"a child longer than its parent", withWord(good, 12 + 8, 0x7FFFFFF0)},
      {"a dispval without value", chunk("strucval", chunk("dispval ", name))},
      {"a value without typed child", chunk("strucval", chunk("dispval ", chunk("value   ", name)))},
      {"an integer of three bytes",
       chunk("strucval", chunk("dispval ", chunk("value   ", chunk("valint  ", std::string(3, '\0')))))},
      {"an integer of five bytes",
       chunk("strucval", chunk("dispval ", chunk("value   ", name + chunk("valint  ", intPayload(3) + "x"))))},
      {"a palette of one colour",
       chunk("strucval",
             chunk("dispval ",
                   chunk("value   ", chunk("valpal  ", chunk("palobj  ", intPayload(1) + std::string(8, '\0'))))))},
      {"a text whose inner chunk does not fill its typed chunk",
       chunk("strucval", chunk("dispval ", chunk("value   ", chunk("valstr  ", chunk("string  ", "a") + "zz"))))},
      {"half a header at the end", chunk("strucval", chunk("dispval ", goodValue) + std::string(6, 'x'))},
  };
  {
    SCOPED_TRACE("a value chunk read alone without typed child");
    chunkDef header;
    FILE *f = payloadOf(chunk("value   ", name), &header);
    displayValueDef value = {};
    EXPECT_EQ(readValueChunk(f, &header, &value), 0);
    // The name chunk comes before the failure, so a refused read must also give up the name it had
    // already met. The same struct is then used again for a good read.
    EXPECT_EQ(value.name, nullptr);
    fclose(f);
    f = payloadOf(goodValue, &header);
    EXPECT_EQ(readValueChunk(f, &header, &value), 1) << "and one with it is read";
    EXPECT_STREQ(value.name, "n");
    EXPECT_EQ(value.intValue, 3);
    clearDisplayValue(&value);
    fclose(f);
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int ok;
    valueStructDef *back = readList(c.bytes, &ok);
    EXPECT_EQ(ok, 0);
    // The last case has a complete dispval before its six stray bytes, so values already read must
    // be dropped too, not just the broken one.
    EXPECT_EQ(back->count, 0);
    EXPECT_EQ(back->values, nullptr);
    freeValueStruct(back);
  }
  // every cut of a good chunk fails cleanly
  for (size_t cut = 12; cut < good.size(); cut++) {
    int ok;
    valueStructDef *back = readList(good.substr(0, cut), &ok);
    EXPECT_EQ(ok, 0) << cut;
    freeValueStruct(back);
  }
}

TEST(ValueStructChunks, UnknownChildrenAreSkippedAndAMissingValueNameIsDefaulted) {
  const std::string typed = chunk("valint  ", intPayload(7));
  std::string bytes =
      chunk("strucval", chunk("unknown ", "abc") + chunk("dispval ", chunk("value   ", chunk("whatever", "") + typed)));
  int ok;
  valueStructDef *back = readList(bytes, &ok);
  ASSERT_EQ(ok, 1);
  // A missing list name becomes an empty string, while a missing value name becomes "Unnamed". A
  // value written with a null name differs again: its string chunk exists, so it reads back empty.
  EXPECT_STREQ(back->name, "");
  ASSERT_EQ(back->count, 1);
  EXPECT_STREQ(back->values[0].name, "Unnamed");
  EXPECT_EQ(back->values[0].intValue, 7);
  freeValueStruct(back);
}
