// The string add-on: its ratings and generators as one table, what
// GenerateResource makes and when it locks, and LooksLikeString.
#include <StringAddon.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct AddonFixture {
  BResourceCollection collection;
  BResourceAddonArgs args{&collection};
  StringAddon addon{args};
};

TEST(StringAddon, RatingsAndGeneratorsFollowTheTable) {
  AddonFixture f;
  struct Row {
    type_code type;
    std::string data;
    float quick, precise;
  };
  const Row rows[] = {
      {'CSTR', std::string("abc\0", 4), 0.5f, 0.5f},
      {'CSTR', "\xFF\xFE", 0.5f, 0.5f},
      {'MIMS', "text/plain", 0.3f, 0.3f},
      {'MIMS', "", 0.3f, 0.3f},
      {'TEXT', std::string("Hello, world\n\0", 14), -1.0f, 0.4f},
      {'TEXT', "caf\xC3\xA9", -1.0f, 0.4f},
      {'BITS', std::string("\x01\x02\x03", 3), -1.0f, -1.0f},
      {'BITS', "bad \xC3 utf-8", -1.0f, -1.0f},
      {'BITS', "", -1.0f, -1.0f},
  };
  for (const Row& row : rows) {
    BResourceHandle handle = f.collection.Load(row.type, 1, "", row.data.data(), row.data.size());
    const BResourceItem* item = f.collection.ReadItem(handle);
    EXPECT_FLOAT_EQ(row.quick, f.addon.QuickQuality(item)) << row.data;
    EXPECT_FLOAT_EQ(row.precise, f.addon.PreciseQuality(item)) << row.data;
  }
  struct Generator {
    int32 n;
    status_t result;
    const char* name;
    type_code type;
  };
  for (const Generator& g :
       {Generator{0, 0, "String", 'CSTR'}, Generator{1, 0, "MIME String", 'MIMS'},
        Generator{2, -1, "", 0}, Generator{-1, -1, "", 0}}) {
    BMessage info;
    EXPECT_EQ(g.result, f.addon.GetNthGenerateInfo(g.n, &info)) << g.n;
    const char* name = "";
    int32 type = 0;
    info.FindString(B_GENERATE_NAME, &name);
    info.FindInt32(B_GENERATE_TYPE, &type);
    EXPECT_STREQ(g.name, name);
    EXPECT_EQ((int32)g.type, type);
  }
  EXPECT_EQ(-1, f.addon.GetNthGenerateInfo(0, nullptr)) << "no message to fill";
}

TEST(StringAddon, GenerateResourceMakesTheItemsAndLocksOnlyWithAType) {
  AddonFixture f;
  struct Case {
    bool hasType;
    type_code type;
    status_t result;
    int32 locks;  // write locks taken
    std::string data;
  };
  const Case cases[] = {
      {false, 0, B_NAME_NOT_FOUND, 0, ""},
      {true, 'CSTR', B_OK, 1, std::string(1, '\0')},
      {true, 'MIMS', B_OK, 1, std::string("application/octet-stream\0", 25)},
      {true, 'LONG', B_BAD_TYPE, 1, ""},
  };
  int32 id = 10;
  for (const Case& c : cases) {
    BMessage request;
    if (c.hasType) request.AddInt32(B_GENERATE_TYPE, (int32)c.type);
    const int32 before = f.collection.WriteLocksTaken();
    BResourceHandle made;
    EXPECT_EQ(c.result, f.addon.GenerateResource(&made, &request, id, "new", true,
                                                 BResourceCollection::B_RENUMBER_ITEM));
    EXPECT_EQ(c.locks, f.collection.WriteLocksTaken() - before);
    if (c.result == B_OK) {
      const BResourceItem* item = f.collection.ReadItem(made);
      ASSERT_NE(nullptr, item);
      EXPECT_EQ(c.type, item->Type());
      EXPECT_EQ(id, item->ID());
      EXPECT_EQ(c.data,
                std::string(static_cast<const char*>(item->Buffer()), item->BufferLength()));
      EXPECT_EQ(made, f.collection.Selected());
    }
    id++;
  }
  // The lock was given back each time: a later step is its own.
  EXPECT_EQ((std::vector<std::string>{"", ""}), f.collection.UndoNames());
  f.collection.RefuseLocks(false, true);
  BMessage request;
  request.AddInt32(B_GENERATE_TYPE, (int32)'CSTR');
  EXPECT_EQ(-1, f.addon.GenerateResource(nullptr, &request, 1, "", false,
                                         BResourceCollection::B_ASK_USER));
}

TEST(LooksLikeString, AcceptsTextAndNothingElse) {
  struct Case {
    std::string data;
    bool text, cString;
  };
  const Case cases[] = {
      {"plain", true, false},
      {std::string("plain\0", 6), true, true},
      {std::string("two nuls\0\0", 10), true, false},
      {std::string("inner\0nul", 9), false, false},
      {"tab\tline\ncr\r", true, false},
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", true, false},
      {"\xC0\x80", false, false},          // overlong NUL
      {"\xED\xA0\x80", false, false},      // a surrogate
      {"\xF4\x90\x80\x80", false, false},  // past U+10FFFF
      {"cut \xE2\x82", false, false},
      {"bell\a", false, false},
      {"del\x7F", false, false},
      {std::string(1, '\0'), false, false},
      {"", false, false},
      {std::string(65537, 'a'), false, false},
  };
  for (const Case& c : cases) {
    bool cString = true;
    EXPECT_EQ(c.text, BResourceParser::LooksLikeString(c.data.data(), c.data.size(), &cString))
        << c.data.substr(0, 20);
    EXPECT_EQ(c.cString, cString) << c.data.substr(0, 20);
  }
}

}  // namespace
