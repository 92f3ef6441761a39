// Styled text: run arrays flattened and read back, hostile flattened data
// refused, runs kept through edits, and each run drawn in its own font
// and colour.
#include <TextView.h>
#include <Window.h>

#include <TestKit.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Run arrays come from BTextView and go back through its own FreeRunArray. unique_ptr skips the
// deleter for null, so a refused unflatten simply gives an empty Runs.
struct RunFree {
  void operator()(text_run_array* runs) const { BTextView::FreeRunArray(runs); }
};
typedef std::unique_ptr<text_run_array, RunFree> Runs;

struct Wanted {
  int32 offset;
  float size;
  rgb_color color;
};

// Each run starts as a copy of the fixed font and differs only in size. Offsets are stored as
// given, without sorting or checking, so a test can also build an array whose offsets go back.
Runs make_runs(const std::vector<Wanted>& wanted) {
  Runs runs(BTextView::AllocRunArray((int32)wanted.size()));
  for (size_t i = 0; i < wanted.size(); i++) {
    runs->runs[i].offset = wanted[i].offset;
    runs->runs[i].font = *be_fixed_font;
    runs->runs[i].font.SetSize(wanted[i].size);
    runs->runs[i].color = wanted[i].color;
  }
  return runs;
}

// The flattened block belongs to the caller and is released with free. The string is built with an
// explicit size because the data holds zero bytes.
std::string flatten(const text_run_array* runs) {
  int32 size = 0;
  void* flat = BTextView::FlattenRunArray(runs, &size);
  std::string bytes(static_cast<const char*>(flat), (size_t)size);
  free(flat);
  return bytes;
}

Runs unflatten(const std::string& bytes) {
  int32 size = (int32)bytes.size();
  return Runs(BTextView::UnflattenRunArray(bytes.data(), &size));
}

const rgb_color kBlack = {0, 0, 0, 255}, kRed = {200, 0, 0, 255}, kBlue = {0, 0, 180, 255};

bool same(rgb_color a, rgb_color b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

TEST(StyledText, FlattenedRunsReadBackAsWritten) {
  // Two runs share offset 6 on purpose: equal offsets are kept, whereas decreasing ones are
  // refused in the next test.
  Runs runs = make_runs({{0, 11, kBlack}, {6, 14, kRed}, {6, 9, kBlue}, {40, 20, kRed}});
  const std::string bytes = flatten(runs.get());
  // The header is the four letters followed by the count, 4, with its high byte first.
  ASSERT_EQ(0, memcmp(bytes.data(), "SRUN\0\0\0\4", 8));
  Runs back = unflatten(bytes);
  ASSERT_NE(nullptr, back);
  ASSERT_EQ(4, back->count);
  for (int32 i = 0; i < 4; i++) {
    EXPECT_EQ(runs->runs[i].offset, back->runs[i].offset);
    EXPECT_EQ(runs->runs[i].font, back->runs[i].font) << i;
    EXPECT_TRUE(same(runs->runs[i].color, back->runs[i].color)) << i;
  }
}

TEST(StyledText, MalformedFlattenedRunsAreRefused) {
  const std::string good = flatten(make_runs({{0, 11, kBlack}, {5, 12, kRed}}).get());
  // Every truncation and one byte too many.
  for (size_t length = 0; length < good.size(); length++)
    EXPECT_EQ(nullptr, unflatten(good.substr(0, length))) << length;
  EXPECT_EQ(nullptr, unflatten(good + '\0'));
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
  };
  // The positions fall in the header and the first run: count at byte 4, that run's offset at 8,
  // its size as a float at 12, a name length at 22. The size bytes 44 fa 00 00, for example, are
  // 2000.0, and the count 00 01 00 01 is 65537. Lengths are given explicitly because a plain
  // literal would end at its first zero byte.
  const Case cases[] = {
      {"magic", 0, "SRUX"},
      {"count 0", 4, std::string("\0\0\0\0", 4)},
      {"count too big", 4, std::string("\0\1\0\1", 4)},
      {"count past the data", 4, std::string("\0\0\0\3", 4)},
      {"size 0", 12, std::string("\0\0\0\0", 4)},
      {"size NaN", 12, std::string("\x7f\xc0\0\0", 4)},
      {"size 2000", 12, std::string("\x44\xfa\0\0", 4)},
      {"negative offset", 8, std::string("\x80\0\0\0", 4)},
      {"name length past the data", 22, std::string("\xff", 1)},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    // The replacement is as long as what it overwrites, so the total size stays right and only the
    // named field can cause the refusal.
    bad.replace(c.at, c.bytes.size(), c.bytes);
    EXPECT_EQ(nullptr, unflatten(bad)) << c.what;
  }
  // Offsets going back.
  std::string back = flatten(make_runs({{0, 11, kBlack}, {5, 12, kRed}, {3, 12, kRed}}).get());
  EXPECT_EQ(nullptr, unflatten(back));
  EXPECT_EQ(nullptr, BTextView::UnflattenRunArray(nullptr));
}

TEST(StyledText, RunsFollowTheTextThroughEdits) {
  BTextView view(BRect(0, 0, 299, 99), "styled", BRect(0, 0, 299, 99), B_FOLLOW_NONE);
  view.SetStylable(true);
  // The red run starts at 6. The insertion at 8 falls inside it, the one at 0 pushes its start to
  // 7, and deleting 3 to 8 removes its first character and pulls the start back to 3.
  Runs runs = make_runs({{0, 12, kBlack}, {6, 12, kRed}});
  view.SetText("Hello World", runs.get());
  view.Insert(8, "xx", 2);  // inside the red run
  view.Insert(0, ">", 1);   // before everything: the first style
  view.Delete(3, 8);        // "He" + "llo W" removed up to inside red
  EXPECT_STREQ(">Heoxxrld", view.Text());
  struct Probe {
    int32 offset;
    rgb_color color;
  };
  // Offsets 2 and 3 lie on either side of the border between the runs; 8 is the last character.
  for (const Probe& probe : {Probe{0, kBlack}, Probe{2, kBlack}, Probe{3, kRed}, Probe{8, kRed}}) {
    rgb_color color;
    view.GetFontAndColor(probe.offset, nullptr, &color);
    EXPECT_TRUE(same(probe.color, color)) << probe.offset;
  }
  Runs read(view.RunArray(0, view.TextLength()));
  // Exactly two runs: the edits must not leave empty or split ones behind.
  ASSERT_EQ(2, read->count);
  EXPECT_EQ(3, read->runs[1].offset);
}

TEST(StyledText, AViewThatIsNotStylableTakesOneStyleForAll) {
  BTextView view(BRect(0, 0, 299, 99), "plain", BRect(0, 0, 299, 99), B_FOLLOW_NONE);
  view.SetText("some text");
  BFont font(be_fixed_font);
  font.SetSize(11);
  view.Select(2, 4);
  // Only two characters are selected, yet the single run read back must carry this style for the
  // whole text.
  view.SetFontAndColor(&font, B_FONT_ALL, &kBlue);
  Runs read(view.RunArray(0, view.TextLength()));
  ASSERT_EQ(1, read->count);
  EXPECT_EQ(11, read->runs[0].font.Size());
  EXPECT_TRUE(same(kBlue, read->runs[0].color));
  // A style given for a range is the whole text's too.
  view.SetFontAndColor(0, 2, &font, B_FONT_ALL, &kRed);
  Runs again(view.RunArray(0, view.TextLength()));
  ASSERT_EQ(1, again->count);
  EXPECT_TRUE(same(kRed, again->runs[0].color));
}

TEST(StyledText, EachRunIsDrawnInItsOwnColourAndSize) {
  // Begun before the window exists, so that its first drawing is recorded too.
  test_kit::ScopedRecording recording;
  BWindow* window = new BWindow(BRect(40, 40, 339, 139), "styled text", B_TITLED_WINDOW, 0);
  BTextView* view =
      new BTextView(BRect(0, 0, 299, 99), "styled", BRect(2, 2, 297, 97), B_FOLLOW_NONE);
  view->SetStylable(true);
  window->AddChild(view);
  // Offset 6 is the W, so the space before it still belongs to the black run.
  Runs runs = make_runs({{0, 12, kBlack}, {6, 16, kRed}});
  view->SetText("Hello World", runs.get());
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  std::vector<std::string> drawn;
  for (const auto& record : recording.TakeDrawLog()) {
    if (record.view != "styled") continue;
    drawn.push_back(record.text + "/" + std::to_string((int)record.size) + "/" +
                    std::to_string(record.color.red));
  }
  // The view may be drawn more than once, so only the last two records are compared. The check
  // also keeps size() - 2 from wrapping below zero.
  ASSERT_GE(drawn.size(), 2u);
  EXPECT_EQ("Hello /12/0", drawn[drawn.size() - 2]);
  EXPECT_EQ("World/16/200", drawn.back());
  ASSERT_TRUE(window->Lock());
  window->Quit();
}

}  // namespace
