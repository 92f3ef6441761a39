// The string add-on: its ratings and generators as one table, and what
// GenerateResource makes and when it locks.
#include <StringAddon.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Checks a StringAddon by calling it directly, with no window or loader in between. The fixture's
// members stand in order of dependence: args takes the collection's address and the addon is built
// from args. The first two tests each build their own fixture, so lock counts, undo names and the
// selection start fresh. Items are read back through the collection, which also reports the locks
// taken and the steps left behind. The last test reaches the add-on through make_nth_resourcer
// instead.
struct AddonFixture {
  BResourceCollection collection;
  BResourceAddonArgs args{&collection};
  StringAddon addon{args};
};

TEST(StringAddon, RatingsAndGeneratorsFollowTheTable) {
  AddonFixture f;
  // The TEXT rows expect -1 from the quick rating and 0.4 from the precise one, so the two must be
  // able to differ for the same item.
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
    // The size is passed explicitly so that NULs count as data: "abc\0" loads as 4 bytes.
    BResourceHandle handle = f.collection.Load(row.type, 1, "", row.data.data(), row.data.size());
    const BResourceItem* item = f.collection.ReadItem(handle);
    EXPECT_FLOAT_EQ(row.quick, f.addon.QuickQuality(item)) << row.data;
    EXPECT_FLOAT_EQ(row.precise, f.addon.PreciseQuality(item)) << row.data;
  }
  EXPECT_FLOAT_EQ(-1.0f, f.addon.QuickQuality(nullptr)) << "no item";
  EXPECT_FLOAT_EQ(-1.0f, f.addon.PreciseQuality(nullptr)) << "no item";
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
    // The rows for 2 and -1 expect these starting values, so a refused index must leave both
    // fields out of the message.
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
  // A request without a type must fail before the write lock is taken, while LONG is refused only
  // after it, hence its count of 1.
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
    // The count runs on across the cases, so each is judged by the difference.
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
    // Moves on after failures too, so MIMS is made with ID 12 and no two cases ask for the same
    // one.
    id++;
  }
  BResourceHandle none;
  EXPECT_EQ(B_BAD_VALUE, f.addon.GenerateResource(&none, nullptr, id, "new", true,
                                                  BResourceCollection::B_RENUMBER_ITEM))
      << "no request";
  // The lock was given back each time: a later step is its own.
  EXPECT_EQ((std::vector<std::string>{"", ""}), f.collection.UndoNames());
  // The request below has a valid type, so the -1 comes from the refused write lock.
  f.collection.RefuseLocks(false, true);
  BMessage request;
  request.AddInt32(B_GENERATE_TYPE, (int32)'CSTR');
  EXPECT_EQ(-1, f.addon.GenerateResource(nullptr, &request, 1, "", false,
                                         BResourceCollection::B_ASK_USER));
}

TEST(StringAddon, TheEntryMakesOneAddOnThatDeclinesDrops) {
  BResourceCollection collection;
  BResourceAddonArgs args(&collection);
  std::unique_ptr<BResourceAddon> first(make_nth_resourcer(0, nullptr, args));
  // Stops the test on another type, which the static_cast below relies on.
  ASSERT_NE(nullptr, dynamic_cast<StringAddon*>(first.get()));
  EXPECT_EQ(nullptr, make_nth_resourcer(1, nullptr, args));
  EXPECT_EQ(-1, static_cast<StringAddon*>(first.get())->HandleDrop((BMessage*)nullptr));
}

}  // namespace
