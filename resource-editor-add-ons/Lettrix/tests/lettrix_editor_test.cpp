// The string editors in resource-host's window, driven by keys: when the
// full editor stores (one "Edit Text" step per store), that no edit is
// lost to a refused lock, a change notice or closing, and the mini
// editor's one step per commit.
#include <StringAddon.h>
#include <StringEditors.h>

#include <HostWindow.h>
#include <OS.h>
#include <ScrollView.h>
#include <String.h>
#include <TextControl.h>

#include <TestKit.h>
#include <kernelthreads.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const uint32 kRawLeft = 0x61, kRawEnter = 0x47;
typedef std::vector<std::string> Names;

// resource-host's window on one 'CSTR' item, its full editor showing.
struct EditorFixture {
  explicit EditorFixture(const std::string& data = std::string("abc\0", 4),
                         type_code type = 'CSTR') {
    item = collection.Load(type, 1, "greeting", data.data(), data.size());
    loader.Adopt(new StringAddon(BResourceAddonArgs(&collection)));
    window = new ResourceHostWindow(&collection, &loader, "strings");
    window->Show();
    EXPECT_TRUE(window->Lock());
    window->ShowItem(item);
    editor = dynamic_cast<StringFullEditor*>(window->FullEditor());
    window->Unlock();
  }
  // The window goes before the collection it edits.
  ~EditorFixture() {
    const thread_id thread = window->Thread();
    if (window->Lock()) window->Quit();
    EXPECT_TRUE(testsupport::kernelThreadEnds(thread, 10))
        << "the editor window's thread after Quit";
  }
  std::string Data() {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    const BResourceItem* data = collection.ReadItem(item);
    return std::string(static_cast<const char*>(data->Buffer()), data->BufferLength());
  }
  std::string Shown() {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_TRUE(window->Lock());
    std::string text(editor->TextView()->Text(), (size_t)editor->TextView()->TextLength());
    window->Unlock();
    return text;
  }
  Names Steps() {
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    return collection.UndoNames();
  }

  BResourceCollection collection;
  ResourceAddonLoader loader{&collection};
  BResourceHandle item;
  ResourceHostWindow* window;
  StringFullEditor* editor = nullptr;
};

// Each key that moves the caret or leaves the text (Home, End, the page
// keys, a function key, Escape, the arrows, Enter) stores the typing before
// it as one step, as the focus leaving does; Enter's own line feed is part
// of the text stored.
TEST(StringFullEditor, StoresOneStepOnEachMovingKeyEnterEscapeOrFocusChange) {
  const std::string typed("xyabc\0", 6);
  struct Trigger {
    const char* what;
    uint32 key;  // raw key; 0: the focus moves to the line field
    std::string stored;
  };
  const Trigger triggers[] = {
      {"left", kRawLeft, typed},
      {"right", 0x63, typed},
      {"up", 0x57, typed},
      {"down", 0x62, typed},
      {"home", 0x20, typed},
      {"end", 0x35, typed},
      {"page up", 0x21, typed},
      {"page down", 0x36, typed},
      {"F1", 0x02, typed},
      {"escape", 0x01, typed},
      {"enter", kRawEnter, std::string("xy\nabc\0", 7)},
      {"focus", 0, typed},
  };
  for (const Trigger& trigger : triggers) {
    SCOPED_TRACE(trigger.what);
    EditorFixture f;
    ASSERT_NE(nullptr, f.editor);
    test_kit::TypeText(f.window, "xy");
    EXPECT_EQ(Names{}, f.Steps());
    if (trigger.key != 0) {
      test_kit::TypeKey(f.window, trigger.key);
    } else {
      ASSERT_TRUE(f.window->Lock());
      f.window->FindView("MiniEdit")->MakeFocus(true);
      f.window->Unlock();
    }
    EXPECT_EQ(Names{"Edit Text"}, f.Steps());
    EXPECT_EQ(trigger.stored, f.Data());
    // Nothing is left to store when the editor closes.
    ASSERT_TRUE(f.window->Lock());
    f.window->ShowItem(BResourceHandle());
    f.window->Unlock();
    EXPECT_EQ(Names{"Edit Text"}, f.Steps());
  }
}

TEST(StringFullEditor, TypingOverASelectionStoresAtOnce) {
  EditorFixture f;
  ASSERT_TRUE(f.window->Lock());
  f.editor->TextView()->Select(0, 3);
  f.window->Unlock();
  test_kit::TypeText(f.window, "Z");
  EXPECT_EQ(Names{"Edit Text"}, f.Steps());
  EXPECT_EQ(std::string("Z\0", 2), f.Data());
}

// Cut, paste and clear store at once; another message stores only typing
// over a selection.
TEST(StringFullEditor, CutPasteAndClearStoreAtOnce) {
  EditorFixture f;
  BTextView* text = f.editor->TextView();
  const struct {
    const char* what;
    uint32 message;
    int32 from, to;
    std::string stored;
  } steps[] = {
      {"cut", B_CUT, 0, 1, std::string("bc\0", 3)},
      {"paste", B_PASTE, 2, 2, std::string("bca\0", 4)},
      {"clear", 'CLER', 0, 1, std::string("ca\0", 3)},
  };
  size_t stored = 0;
  for (const auto& step : steps) {
    ASSERT_TRUE(f.window->Lock());
    text->Select(step.from, step.to);
    f.window->Unlock();
    f.window->PostMessage(step.message, text);
    EXPECT_EQ(++stored, f.Steps().size()) << step.what;
    EXPECT_EQ(step.stored, f.Data()) << step.what;
  }
  test_kit::TypeText(f.window, "x");
  f.window->PostMessage(B_SELECT_ALL, text);
  EXPECT_EQ(stored, f.Steps().size()) << "typing alone waits for a key or the focus";
  // The text view still does its own part of every other message.
  ASSERT_TRUE(f.window->Lock());
  int32 from = -1, to = -1;
  text->GetSelection(&from, &to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, text->TextLength()) << "Select All selects the whole text";
  f.window->Unlock();
}

// A string item keeps its terminating NUL; bytes that had none get none.
TEST(StringFullEditor, AStoreKeepsWhetherTheBytesEndedInANul) {
  const struct {
    type_code type;
    std::string data, stored;
  } cases[] = {
      {'TEXT', "abc", "xabc"},
      {'TEXT', std::string("abc\0", 4), std::string("xabc\0", 5)},
      {'TEXT', "", "x"},
      {'TEXT', std::string(1, '\0'), std::string("x\0", 2)},
      {'TEXT', "ab\x01", "xab\x01"},
      {'CSTR', "abc", std::string("xabc\0", 5)},
      {'MIMS', "abc", std::string("xabc\0", 5)},
  };
  for (const auto& c : cases) {
    EditorFixture f(c.data, c.type);
    test_kit::TypeText(f.window, "x");
    test_kit::TypeKey(f.window, kRawLeft);
    EXPECT_EQ(c.stored, f.Data()) << c.data;
  }
}

// The text keeps 3 pixels from the text view's edges as the window is
// resized, and a line longer than the view wraps.
TEST(StringFullEditor, TheTextKeepsAThreePixelMarginAsTheWindowResizes) {
  std::string words;
  for (int i = 0; i < 200; i++) words += "word ";
  EditorFixture f(words + '\0');
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(f.window->Lock());
  EXPECT_GT(f.editor->TextView()->CountLines(), 1);
  f.window->Unlock();
  for (float grow : {0.0f, 40.0f}) {
    ASSERT_TRUE(f.window->Lock());
    f.window->ResizeBy(grow, grow);
    f.window->Unlock();
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(f.window->Lock());
    BTextView* text = f.editor->TextView();
    EXPECT_EQ(text->Bounds().InsetByCopy(3, 3), text->TextRect()) << grow;
    // The text view keeps 2 pixels from the editor's top left and 16 from
    // its bottom right, where the scroll bars go.
    BRect inEditor = text->ConvertToScreen(text->Bounds());
    inEditor = f.editor->ConvertFromScreen(inEditor);
    BRect expected = f.editor->Bounds();
    expected.left += 2;
    expected.top += 2;
    expected.right -= 16;
    expected.bottom -= 16;
    EXPECT_EQ(expected, inEditor) << grow;
    BScrollView* scroll = dynamic_cast<BScrollView*>(f.editor->FindView("StringScroll"));
    ASSERT_NE(nullptr, scroll);
    EXPECT_NE(nullptr, scroll->ScrollBar(B_HORIZONTAL));
    EXPECT_NE(nullptr, scroll->ScrollBar(B_VERTICAL));
    // The editor and its text take their parents' colour.
    const rgb_color host = f.editor->Parent()->ViewColor();
    for (BView* view : {(BView*)f.editor, (BView*)text}) {
      const rgb_color colour = view->ViewColor();
      EXPECT_EQ(host.red, colour.red) << view->Name();
      EXPECT_EQ(host.green, colour.green) << view->Name();
      EXPECT_EQ(host.blue, colour.blue) << view->Name();
    }
    f.window->Unlock();
  }
}

TEST(StringFullEditor, ARefusedLockKeepsTheEditsForTheNextStore) {
  EditorFixture f;
  f.collection.RefuseLocks(false, true);
  test_kit::TypeText(f.window, "q");
  test_kit::TypeKey(f.window, kRawLeft);
  EXPECT_EQ(Names{}, f.Steps());
  f.collection.RefuseLocks(false, false);
  test_kit::TypeText(f.window, "r");
  test_kit::TypeKey(f.window, kRawLeft);
  EXPECT_EQ(Names{"Edit Text"}, f.Steps());
  EXPECT_EQ(std::string("rqabc\0", 6), f.Data());
}

TEST(StringFullEditor, AChangeFromElsewhereNeverDropsUnstoredEdits) {
  EditorFixture f;
  // Without edits the notice just reloads.
  StringMiniEditor other(BResourceAddonArgs(&f.collection), f.item);
  EXPECT_EQ(B_OK, other.WriteData("new"));
  EXPECT_EQ(std::string("new\0", 4), f.Shown());
  // With edits, they are stored before the reload; the selection's offsets
  // stay.
  test_kit::TypeText(f.window, "q");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(f.window->Lock());
  f.editor->TextView()->Select(1, 3);
  f.window->Unlock();
  EXPECT_EQ(B_OK, other.WriteData("other"));
  EXPECT_EQ((Names{"Edit Text", "Edit Text", "Edit Text"}), f.Steps());
  EXPECT_EQ(std::string("qnew\0", 5), f.Data());
  EXPECT_EQ(std::string("qnew\0", 5), f.Shown());
  ASSERT_TRUE(f.window->Lock());
  int32 from = -1, to = -1;
  f.editor->TextView()->GetSelection(&from, &to);
  f.window->Unlock();
  EXPECT_EQ(1, from);
  EXPECT_EQ(3, to);
  // A notice that cannot have the read lock changes nothing.
  f.collection.RefuseLocks(true, false);
  EXPECT_EQ(B_OK, other.WriteData("late"));
  EXPECT_EQ(std::string("qnew\0", 5), f.Shown());
  f.collection.RefuseLocks(false, false);
}

// A notice for the item without the data bit, or for another item, leaves
// the edits pending.
TEST(StringFullEditor, ANoticeWithoutTheDataBitLeavesTheEditsPending) {
  EditorFixture f;
  BResourceHandle other = f.collection.Load('CSTR', 2, "other", "zz", 3);
  test_kit::TypeText(f.window, "q");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(f.window->Lock());
  const BResourceCollection* collection = f.collection.ReadLock();
  ASSERT_NE(nullptr, collection);
  f.editor->ExecDataChanged(collection, f.item, B_RES_NAME_CHANGED);
  f.editor->ExecDataChanged(collection, other, B_RES_DATA_CHANGED);
  f.collection.ReadUnlock(collection);
  f.window->Unlock();
  EXPECT_EQ(Names{}, f.Steps());
  EXPECT_EQ(std::string("qabc\0", 5), f.Shown());
}

// Without the read lock, or without an item, the editor opens empty.
TEST(StringFullEditor, ARefusedReadLockOrNoItemOpensAnEmptyText) {
  BResourceCollection collection;
  BResourceHandle item = collection.Load('CSTR', 1, "", "abc", 4);
  BResourceHandle none;
  collection.RefuseLocks(true, false);
  StringFullEditor refused(BResourceAddonArgs(&collection), item);
  collection.RefuseLocks(false, false);
  StringFullEditor missing(BResourceAddonArgs(&collection), none);
  StringFullEditor granted(BResourceAddonArgs(&collection), item);
  EXPECT_EQ(0, refused.TextView()->TextLength());
  EXPECT_EQ(0, missing.TextView()->TextLength());
  EXPECT_EQ(4, granted.TextView()->TextLength());
  // Out of a window it retargets all the same; without the read lock it
  // keeps its text; with its item gone an edit is kept, not stored.
  granted.Retarget(collection.Load('CSTR', 2, "", "de", 3));
  EXPECT_EQ(3, granted.TextView()->TextLength());
  collection.RefuseLocks(true, false);
  granted.Retarget(item);
  EXPECT_EQ(3, granted.TextView()->TextLength());
  collection.RefuseLocks(false, false);
  granted.TextView()->Insert("x");
  granted.SetPrimaryItem(none);
  granted.UpdateText();
  EXPECT_TRUE(granted.TextView()->IsDirty());
}

// Retargeting stores the pending edits in the old item and shows the new.
TEST(StringFullEditor, RetargetingStoresTheEditsAndShowsTheNewItem) {
  EditorFixture f;
  BResourceHandle other = f.collection.Load('CSTR', 2, "other", "zz", 3);
  test_kit::TypeText(f.window, "q");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(f.window->Lock());
  f.editor->Retarget(other);
  f.window->Unlock();
  EXPECT_EQ(std::string("qabc\0", 5), f.Data());
  EXPECT_EQ(std::string("zz\0", 3), f.Shown());
  EXPECT_EQ(Names{"Edit Text"}, f.Steps());
}

TEST(StringFullEditor, ClosingStoresUnstoredEdits) {
  EditorFixture f;
  test_kit::TypeText(f.window, "q");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(f.window->Lock());
  f.window->ShowItem(BResourceHandle());
  f.window->Unlock();
  EXPECT_EQ(Names{"Edit Text"}, f.Steps());
  EXPECT_EQ(std::string("qabc\0", 5), f.Data());
}

// Taken out of its window with edits, the editor stores them.
TEST(StringFullEditor, DetachingStoresUnstoredEdits) {
  EditorFixture f;
  test_kit::TypeText(f.window, "q");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(f.window->Lock());
  BView* area = f.editor->Parent();
  f.editor->RemoveSelf();
  area->AddChild(f.editor);
  f.window->Unlock();
  EXPECT_EQ(Names{"Edit Text"}, f.Steps());
  EXPECT_EQ(std::string("qabc\0", 5), f.Data());
}

// The focus goes to the text; the editor drops it itself. The preferred
// size holds ten "WW" across and five lines, each with 16 pixels more.
TEST(StringFullEditor, FocusGoesToTheTextAndTheSizeFitsFiveLinesOfTwentyW) {
  EditorFixture f;
  ASSERT_TRUE(f.window->Lock());
  f.editor->MakeFocus(true);
  EXPECT_EQ(f.editor->TextView(), f.window->CurrentFocus());
  f.editor->MakeFocus(false);
  EXPECT_EQ(f.editor->TextView(), f.window->CurrentFocus()) << "the editor did not have it";
  f.editor->BView::MakeFocus(true);
  f.editor->MakeFocus(false);
  EXPECT_EQ(nullptr, f.window->CurrentFocus());
  BFont font;
  f.editor->GetFont(&font);
  font.SetSize(font.Size() * 2);  // a font of the editor's own, not the plain one
  f.editor->SetFont(&font);
  font_height metrics;
  font.GetHeight(&metrics);
  float width = 0, height = 0;
  f.editor->GetPreferredSize(&width, &height);
  EXPECT_FLOAT_EQ(10 * font.StringWidth("WW") + 16, width);
  EXPECT_FLOAT_EQ(5 * (metrics.ascent + metrics.descent + metrics.leading) + 16, height);
  f.editor->GetPreferredSize(nullptr, nullptr);
  f.window->Unlock();
}

TEST(StringMiniEditor, ReadingNeedsTheLockAnItemAndAPlaceForTheText) {
  EditorFixture f;
  StringMiniEditor gone(BResourceAddonArgs(&f.collection), BResourceHandle());
  StringMiniEditor mini(BResourceAddonArgs(&f.collection), f.item);
  BString text;
  EXPECT_EQ(-1, gone.ReadData(&text));
  EXPECT_EQ(-1, mini.ReadData(nullptr));
  f.collection.RefuseLocks(true, false);
  EXPECT_EQ(-1, mini.ReadData(&text));
  f.collection.RefuseLocks(false, false);
  EXPECT_EQ(B_OK, mini.MakeText(&text));
  EXPECT_EQ(std::string("abc\0", 4), std::string(text.String(), (size_t)text.Length()));
  EXPECT_EQ(B_BAD_VALUE, gone.WriteData("x"));
}

// The item's row shows the text after its label in the row's own text
// colour: neither greyed nor inverted.
TEST(StringMiniEditor, TheRowShowsTheTextPlain) {
  EditorFixture f(std::string("WWWW\0", 5));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(f.window->Lock());
  BView* list = f.window->FindView("Items");
  ASSERT_NE(list, nullptr);
  const BRect row = list->ConvertToScreen(BRect(112, 0, 160, 14))
                        .OffsetByCopy(-f.window->Frame().left, -f.window->Frame().top);
  f.window->Unlock();
  int black = 0;
  for (int y = int(row.top); y <= int(row.bottom); y++)
    for (int x = int(row.left); x <= int(row.right); x++)
      black += test_kit::PixelAt(f.window, x, y) == 0x000000;
  EXPECT_GT(black, 0) << "no pixel of the text in black";
}

TEST(StringMiniEditor, EachCommitIsOneStepAndLineFeedsAreEscaped) {
  EditorFixture f(std::string("a\nb\0", 4));
  EXPECT_EQ(std::string("a\nb\0", 4), f.Shown());  // raw in the full editor
  ASSERT_TRUE(f.window->Lock());
  BString line;
  ASSERT_EQ(B_OK, f.window->MiniEditor()->ReadData(&line));
  EXPECT_EQ(std::string("a\\nb\0", 5), std::string(line.String(), (size_t)line.Length()));
  BTextControl* field = dynamic_cast<BTextControl*>(f.window->FindView("MiniEdit"));
  ASSERT_NE(nullptr, field);
  field->SetText("one\\ntwo");
  EXPECT_EQ(B_OK, f.window->CommitMiniEdit());
  field->SetText("three");
  EXPECT_EQ(B_OK, f.window->CommitMiniEdit());
  f.window->Unlock();
  EXPECT_EQ((Names{"Edit Text", "Edit Text"}), f.Steps());
  EXPECT_EQ(std::string("three\0", 6), f.Data());
  f.collection.Undo();
  EXPECT_EQ(std::string("one\ntwo\0", 8), f.Data());
  f.collection.RefuseLocks(false, true);
  ASSERT_TRUE(f.window->Lock());
  EXPECT_EQ(-1, f.window->CommitMiniEdit());
  f.window->Unlock();
}

TEST(StringFullEditor, HostileBytesComeBackExactlyAfterAnEdit) {
  std::string data;
  for (int byte = 255; byte >= 0; byte--) data += (char)byte;
  data += "\xE0\x80\x80\xC0\x80\xED\xA0\x80";  // overlong and surrogate forms
  data += '\0';
  EditorFixture f(data);
  test_kit::TypeText(f.window, "x");
  test_kit::TypeKey(f.window, kRawLeft);
  EXPECT_EQ(Names{"Edit Text"}, f.Steps());
  EXPECT_EQ("x" + data, f.Data());
}

}  // namespace
