// The hex dump editor's data copy: edits that do nothing take no lock,
// change notices and retargeting, the add-on's answers, and hostile sizes
// (an empty item, a 16 MiB one drawn by its visible lines only).
#include "dump_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

TEST(HexDumpFullEditor, EditsOutsideTheDataTakeNoLock) {
  DumpFixture f(std::string("abcd"));
  ASSERT_TRUE(f.window->Lock());
  const int32 before = f.collection.WriteLocksTaken();
  EXPECT_FALSE(f.editor->ModifyCharAt(4, 'x', "typing", true));
  EXPECT_FALSE(f.editor->DeleteRange(2, 2, "delete", true));
  EXPECT_FALSE(f.editor->DeleteRange(3, 5, "delete", true));
  EXPECT_FALSE(f.editor->Insert(1, "x", 0, "typing", true));
  EXPECT_FALSE(f.editor->Insert(5, "x", 1, "typing", true));
  EXPECT_FALSE(f.editor->Insert(1, nullptr, 1, "typing", true));
  EXPECT_EQ(before, f.collection.WriteLocksTaken());
  EXPECT_TRUE(f.editor->ModifyCharAt(3, 'x', "typing", true));
  EXPECT_TRUE(f.editor->DeleteRange(1, 4, "delete", true)) << "up to the end";
  EXPECT_TRUE(f.editor->Insert(1, "yz", 2, "typing", true)) << "at the end";
  f.window->Unlock();
  EXPECT_EQ("ayz", f.Item());
  EXPECT_EQ((Names{"typing", "delete", "typing"}), f.collection.UndoNames());
}

// An edit whose item the host no longer gives beeps, changes nothing and
// leaves no undo step open behind it.
TEST(HexDumpFullEditor, AnEditOfAnItemGoneBeepsAndLeavesNoStepOpen) {
  DumpFixture f(std::string("abcd"));
  ASSERT_TRUE(f.window->Lock());
  f.editor->SetPrimaryItem(BResourceHandle());
  EXPECT_FALSE(f.editor->ModifyCharAt(0, 'x', "gone", true));
  EXPECT_FALSE(f.editor->DeleteRange(0, 1, "gone", true));
  EXPECT_FALSE(f.editor->Insert(0, "x", 1, "gone", true));
  f.editor->SetPrimaryItem(f.item);
  EXPECT_TRUE(f.editor->ModifyCharAt(0, 'y', "typing", true));
  f.window->Unlock();
  EXPECT_EQ("ybcd", f.Item());
  EXPECT_EQ(Names{"typing"}, f.collection.UndoNames());
  EXPECT_TRUE(f.Beeped());
}

TEST(HexDumpFullEditor, PicksUpChangesOfItsItemOnly) {
  DumpFixture f(std::string("abcd"));
  BResourceHandle other = f.collection.Load('BITS', 2, "other", "zz", 2);
  struct Case {
    bool own;
    uint32 mask;
    bool reloads;
  };
  for (const Case& c :
       {Case{false, B_RES_DATA_CHANGED, false}, Case{true, 0, false},
        Case{true, B_RES_NAME_CHANGED, false}, Case{true, B_RES_DATA_CHANGED, true}}) {
    // The copy differs from the item until a reload.
    ASSERT_TRUE(f.window->Lock());
    f.editor->SetData("old", 3, true);
    BResourceHandle handle = c.own ? f.item : other;
    f.editor->PickUpDataChange(&f.collection, handle, c.mask);
    f.window->Unlock();
    EXPECT_EQ(c.reloads ? "abcd" : "old", f.Copy()) << c.own << " " << c.mask;
  }
  // Retarget always reloads, to the new item, and the dump's selection
  // stays within the shorter data.
  f.Select(3, 4);
  ASSERT_TRUE(f.window->Lock());
  f.editor->Retarget(other);
  uint32 start = 0, end = 0;
  f.view->GetSelection(&start, &end);
  f.window->Unlock();
  EXPECT_EQ("zz", f.Copy());
  EXPECT_EQ(2u, start);
  EXPECT_EQ(2u, end);
  // A change made elsewhere arrives as a notice and is taken over.
  BResourceCollection* collection = f.collection.WriteLock("elsewhere");
  collection->WriteItem(other, nullptr)->InsertData(0, "yy", 2);
  f.collection.WriteUnlock(collection);
  EXPECT_EQ("yyzz", f.Copy());
  // A notice that cannot have the read lock changes nothing.
  f.collection.RefuseLocks(true, false);
  collection = f.collection.WriteLock("late");
  collection->WriteItem(other, nullptr)->InsertData(0, "x", 1);
  f.collection.WriteUnlock(collection);
  EXPECT_EQ("yyzz", f.Copy());
  f.collection.RefuseLocks(false, false);
}

// Without the read lock, or without an item, the editor opens empty; out of
// a window it still follows a new item.
TEST(HexDumpFullEditor, ARefusedReadLockOrNoItemOpensAnEmptyCopy) {
  BResourceCollection collection;
  BResourceHandle item = collection.Load('BITS', 1, "", "abc", 3);
  BResourceHandle none;
  collection.RefuseLocks(true, false);
  HexDumpFullEditor refused(BResourceAddonArgs(&collection), item);
  collection.RefuseLocks(false, false);
  HexDumpFullEditor missing(BResourceAddonArgs(&collection), none);
  HexDumpFullEditor granted(BResourceAddonArgs(&collection), item);
  EXPECT_EQ(0u, refused.Size());
  EXPECT_EQ(0u, missing.Size());
  EXPECT_EQ(3u, granted.Size());
  // Before it is in a window there is no looper to lock: it retargets all
  // the same.
  granted.Retarget(collection.Load('BITS', 2, "", "de", 2));
  EXPECT_EQ(2u, granted.Size());
  collection.RefuseLocks(true, false);
  granted.Retarget(item);
  EXPECT_EQ(2u, granted.Size()) << "no read lock, no reload";
  collection.RefuseLocks(false, false);
  granted.Retarget(none);
  EXPECT_EQ(0u, granted.Size()) << "an item gone leaves nothing to show";
}

TEST(HexDumpAddon, RatesEverythingLowAndMakesOnlyAFullEditor) {
  BResourceCollection collection;
  BResourceAddonArgs args(&collection);
  HexDumpAddon addon(args);
  BResourceHandle item = collection.Load('CSTR', 1, "", "abc", 4);
  EXPECT_FLOAT_EQ(0.01f, addon.QuickQuality(collection.ReadItem(item)));
  EXPECT_FLOAT_EQ(0.01f, addon.PreciseQuality(collection.ReadItem(item)));
  EXPECT_EQ(nullptr, addon.MakeMiniEditor(args, item, nullptr));
  EXPECT_EQ(-1, addon.HandleDrop((BMessage*)nullptr));
  BMessage info;
  EXPECT_NE(B_OK, addon.GetNthGenerateInfo(0, &info));
  // The entry makes this one add-on and no other.
  std::unique_ptr<BResourceAddon> first(make_nth_resourcer(0, nullptr, args));
  EXPECT_NE(nullptr, dynamic_cast<HexDumpAddon*>(first.get()));
  EXPECT_EQ(nullptr, make_nth_resourcer(1, nullptr, args));
}

TEST(HexDumpView, HugeAndEmptyItemsOpenAndDrawOnlyWhatShows) {
  for (size_t size : {size_t(0), size_t(16) << 20}) {
    std::string data(size, '\x5a');
    test_kit::ScopedRecording recording;
    DumpFixture f(data);
    EXPECT_EQ(size, f.Copy().size());
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    // Only the visible lines (about 30) are drawn, whatever the size and
    // however many times the view is drawn while it is laid out.
    std::set<float> lines;
    for (const auto& record : recording.TakeDrawLog())
      if (record.view == "HexDumpView") lines.insert(record.where.y);
    EXPECT_GT(lines.size(), 0u);
    EXPECT_LT(lines.size(), 40u) << size;
    // A keystroke in the middle changes one byte.
    f.Select((uint32)size / 2, (uint32)size / 2);
    test_kit::TypeText(f.window, "7");
    EXPECT_EQ(size + 1, f.Item().size());
  }
}

TEST(HexDumpFullEditor, UndoInTheHostReachesTheCopy) {
  DumpFixture f(std::string("xy"));
  test_kit::TypeText(f.window, "41");
  EXPECT_EQ("Axy", f.Copy());
  EXPECT_TRUE(f.collection.Undo());  // the second digit
  EXPECT_EQ("\x40xy", f.Copy());
  EXPECT_TRUE(f.collection.Undo());  // the first
  EXPECT_EQ("xy", f.Item());
  EXPECT_EQ("xy", f.Copy());
}

}  // namespace
