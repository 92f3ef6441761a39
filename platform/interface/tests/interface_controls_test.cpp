// Controls: buttons, check boxes and radio groups invoking their targets
// with the fields callers read, the default button, the status bar's
// arithmetic and drawing, aligned string views, a dragger's grip on its
// parent's colour, scrolling and scroll bars, and a picture of a panel for
// people.
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <Dragger.h>
#include <Message.h>
#include <RadioButton.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StatusBar.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>

#include <TestKit.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <stdio.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Builds small windows of controls, sends them synthetic mouse and key input, and checks the
// resulting messages, values, frames and pixels. PanelWindow turns each message it handles into a
// line of text, and Take() hands over the lines gathered since the last call. Input is processed
// on the window's thread, so tests wait for idle before reading results and hold the window's lock
// while touching attached views. The lock is released before waiting, as the window could not
// handle its input otherwise. Many step tables are cumulative: a row starts from the state the
// previous one left.
const uint32 kRawEnter = 0x47, kRawSpace = 0x5e, kRawTab = 0x26;
const uint32 kShift = B_SHIFT_KEY | B_LEFT_SHIFT_KEY;

// A window that writes every message it gets from a control into a log:
// "what source value".
class PanelWindow : public BWindow {
 public:
  explicit PanelWindow(const char* title)
      : BWindow(BRect(100, 100, 399, 299), title, B_TITLED_WINDOW, 0) {
    // The panel covers the window from its origin, so panel coordinates equal window coordinates
    // in the tests.
    panel = new BView(Bounds(), "panel", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(panel);
  }
  void MessageReceived(BMessage* message) override {
    void* source = nullptr;
    // The defaults show a missing field in the log: a value of -1, "-" for the source, " no-when"
    // for the time.
    int32 value = -1;
    int64 when = 0;
    message->FindPointer("source", &source);
    message->FindInt32("be:value", &value);
    message->FindInt64("when", &when);
    // Casts back through BControl first, since the view part need not lie at the same address as
    // the pointer. Senders must therefore be controls.
    BView* view = static_cast<BView*>(static_cast<BControl*>(source));
    char line[128];
    const uint32 w = message->what;
    // Spells the message code highest byte first, so 'pres' reads "pres".
    snprintf(line, sizeof line, "%c%c%c%c %s %d%s", (char)(w >> 24), (char)(w >> 16),
             (char)(w >> 8), (char)w, view != nullptr ? view->Name() : "-", value,
             when > 0 ? "" : " no-when");
    // The window's thread appends here while the test's thread takes lines out.
    std::lock_guard<std::mutex> lock(fMutex);
    fLog.push_back(line);
  }
  std::vector<std::string> Take() {
    // Waits before taking the mutex; holding it while waiting would block the window's thread in
    // MessageReceived().
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<std::string> lines;
    // Swapping leaves the log empty, so each expectation covers just the input since the previous
    // Take().
    lines.swap(fLog);
    return lines;
  }
  BView* panel;

 private:
  std::mutex fMutex;
  std::vector<std::string> fLog;
};

typedef std::vector<std::string> Lines;

void quit(BWindow* window) {
  // Quit() must be called locked and ends the window, lock included.
  if (window->Lock()) window->Quit();
}

TEST(Controls, AButtonInvokesOnReleaseInsideOnlyAndByEnterOrSpaceWhenFocused) {
  PanelWindow* window = new PanelWindow("button");
  BButton* button = new BButton(BRect(10, 10, 89, 34), "ok", "OK", new BMessage('pres'));
  window->panel->AddChild(button);
  window->Show();

  test_kit::Click(window, BPoint(50, 20));
  // The logged value is 0: the button reads 1 while pressed and is 0 again in its message.
  EXPECT_EQ(window->Take(), (Lines{"pres ok 0"}));

  // Pressed inside, released outside: pushed in while inside, no message.
  test_kit::MouseDown(window, BPoint(50, 20));
  // The press must have been handled before the value is read.
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(button->Value(), 1);
  window->Unlock();
  // (150, 100) lies outside the button's frame of (10, 10) to (89, 34), so the release cancels the
  // press.
  test_kit::MouseMove(window, BPoint(150, 100));
  test_kit::MouseUp(window, BPoint(150, 100));
  EXPECT_EQ(window->Take(), Lines{});
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(button->Value(), 0);
  EXPECT_TRUE(button->IsFocus());
  window->Unlock();

  // The cancelled press still left the focus on the button, so both keys reach it.
  test_kit::TypeKey(window, kRawEnter);
  test_kit::TypeKey(window, kRawSpace);
  EXPECT_EQ(window->Take(), (Lines{"pres ok 0", "pres ok 0"}));

  ASSERT_TRUE(window->Lock());
  // Disabling must stop the mouse and the keyboard alike.
  button->SetEnabled(false);
  window->Unlock();
  test_kit::Click(window, BPoint(50, 20));
  test_kit::TypeKey(window, kRawEnter);
  EXPECT_EQ(window->Take(), Lines{});
  quit(window);
}

TEST(Controls, TheDefaultButtonTakesEnterWhateverHasTheFocusAndStopsWhenRemoved) {
  PanelWindow* window = new PanelWindow("default");
  BButton* ok = new BButton(BRect(10, 10, 89, 34), "ok", "OK", new BMessage('okay'));
  BButton* other = new BButton(BRect(100, 10, 179, 34), "other", "Other", new BMessage('othr'));
  ok->MakeDefault(true);  // before it is attached: becomes the default when it is
  window->panel->AddChild(ok);
  window->panel->AddChild(other);
  window->Show();
  ASSERT_TRUE(window->Lock());
  EXPECT_TRUE(ok->IsDefault());
  // Separates the two keys: Enter goes to the default button, Space to the focused one.
  other->MakeFocus(true);
  window->Unlock();
  test_kit::TypeKey(window, kRawEnter);
  test_kit::TypeKey(window, kRawSpace);
  EXPECT_EQ(window->Take(), (Lines{"okay ok 0", "othr other 0"}));

  ASSERT_TRUE(window->Lock());
  // Removal clears the window's default button, which would otherwise point at the view deleted
  // next. A removed view belongs to the caller, hence the delete.
  ok->RemoveSelf();
  EXPECT_EQ(window->DefaultButton(), nullptr);
  delete ok;
  window->Unlock();
  // Without a default button, Enter falls to the focused one.
  test_kit::TypeKey(window, kRawEnter);
  EXPECT_EQ(window->Take(), (Lines{"othr other 0"}));
  quit(window);
}

TEST(Controls, CheckBoxesFlipAndRadioButtonsExcludeTheirSiblingsOnly) {
  PanelWindow* window = new PanelWindow("choices");
  BCheckBox* check = new BCheckBox(BRect(10, 10, 140, 29), "check", "Check", new BMessage('chck'));
  window->panel->AddChild(check);
  // Two groups: two buttons on the panel, two in a box.
  BRadioButton* a = new BRadioButton(BRect(10, 40, 140, 59), "a", "A", new BMessage('radi'));
  BRadioButton* b = new BRadioButton(BRect(10, 60, 140, 79), "b", "B", new BMessage('radi'));
  BBox* box = new BBox(BRect(150, 30, 290, 120), "box");
  // Frames inside the box are relative to it: with the box at (150, 30), this button begins at
  // window point (160, 50), and a click at (170, 60) hits it.
  BRadioButton* c = new BRadioButton(BRect(10, 20, 130, 39), "c", "C", new BMessage('radi'));
  BRadioButton* d = new BRadioButton(BRect(10, 40, 130, 59), "d", "D", new BMessage('radi'));
  window->panel->AddChild(a);
  window->panel->AddChild(b);
  window->panel->AddChild(box);
  box->AddChild(c);
  box->AddChild(d);
  window->Show();

  test_kit::Click(window, BPoint(20, 20));
  test_kit::Click(window, BPoint(20, 20));
  test_kit::TypeKey(window, kRawSpace);  // the check box has the focus now
  EXPECT_EQ(window->Take(), (Lines{"chck check 1", "chck check 0", "chck check 1"}));

  struct Step {
    BPoint click;
    const char* log;
    int32 a, b, c, d;
  };
  const Step steps[] = {
      {BPoint(20, 50), "radi a 1", 1, 0, 0, 0},  {BPoint(20, 70), "radi b 1", 0, 1, 0, 0},
      {BPoint(170, 60), "radi c 1", 0, 1, 1, 0}, {BPoint(170, 80), "radi d 1", 0, 1, 0, 1},
      {BPoint(20, 70), "radi b 1", 0, 1, 0, 1},  // again: invokes, stays on
  };
  // Expected values carry over. After c is clicked b is still 1, because the box forms its own
  // group; clicking d then turns off c alone.
  for (const Step& step : steps) {
    test_kit::Click(window, step.click);
    EXPECT_EQ(window->Take(), (Lines{step.log})) << step.log;
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ((std::vector<int32>{a->Value(), b->Value(), c->Value(), d->Value()}),
              (std::vector<int32>{step.a, step.b, step.c, step.d}))
        << step.log;
    window->Unlock();
  }
  // SetValue turns the group's others off too, without a message.
  ASSERT_TRUE(window->Lock());
  // Turning a on clears b on the panel, but d, inside the box, stays on.
  a->SetValue(B_CONTROL_ON);
  EXPECT_EQ(b->Value(), 0);
  EXPECT_EQ(d->Value(), 1);
  window->Unlock();
  EXPECT_EQ(window->Take(), Lines{});
  quit(window);
}

TEST(Controls, TabMovesTheFocusThroughNavigableViewsInTreeOrder) {
  PanelWindow* window = new PanelWindow("tabs");
  BButton* button = new BButton(BRect(10, 10, 89, 34), "button", "OK", nullptr);
  BStringView* label = new BStringView(BRect(10, 40, 89, 55), "label", "not navigable");
  BBox* box = new BBox(BRect(100, 10, 290, 100), "box");
  // The focus goes to the text view inside this control, so the steps compare with TextView()
  // rather than with the control.
  BTextControl* field = new BTextControl(BRect(5, 15, 180, 35), "field", "Name:", "x", nullptr);
  BCheckBox* check = new BCheckBox(BRect(5, 45, 180, 65), "check", "Check", nullptr);
  BCheckBox* hidden = new BCheckBox(BRect(5, 70, 180, 85), "hidden", "Hidden", nullptr);
  window->panel->AddChild(button);
  window->panel->AddChild(label);
  window->panel->AddChild(box);
  box->AddChild(field);
  box->AddChild(check);
  box->AddChild(hidden);
  // Stays in the tree but must be skipped by Tab in both directions.
  hidden->Hide();
  button->MakeFocus(true);
  window->Show();
  struct Step {
    uint32 modifiers;
    BView* focus;
  };
  // From the button, Tab visits the text field and the check box, then wraps to the button past
  // the label and the hidden box. Shift reverses this, so the first step back wraps to the check
  // box.
  const Step steps[] = {
      {0, field->TextView()}, {0, check}, {0, button}, {kShift, check}, {kShift, field->TextView()},
  };
  for (const Step& step : steps) {
    test_kit::TypeKey(window, kRawTab, step.modifiers);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(window->CurrentFocus(), step.focus) << step.focus->Name();
    window->Unlock();
  }
  ASSERT_TRUE(window->Lock());
  EXPECT_STREQ(field->Text(), "x");  // Tab is not typed into the field
  window->Unlock();
  quit(window);
}

TEST(Controls, AStatusBarKeepsItsValueInRangeAndFillsItsBarInProportion) {
  // Not attached to a window: the arithmetic has to work without one.
  BStatusBar bar(BRect(0, 0, 201, 40), "progress");
  struct Step {
    const char* what;
    float arg;
    float value;
    float max;
    const char* text;
  };
  // Updates add to the value and clamp it: 30 + 100 stops at 100, then 100 - 150 stops at 0.
  // Lowering the maximum to 5 pulls the value 7 down with it, and a reset restores 0 and a maximum
  // of 100.
  const Step steps[] = {
      {"update", 30, 30, 100, "a"}, {"update", 100, 100, 100, "b"}, {"update", -150, 0, 100, "c"},
      {"max", 10, 0, 10, ""},       {"update", 7, 7, 10, ""},       {"max", 5, 5, 5, ""},
      {"reset", 0, 0, 100, ""},
  };
  for (const Step& step : steps) {
    const std::string what = step.what;
    if (what == "update")
      bar.Update(step.arg, step.text[0] ? step.text : nullptr, "t");
    else if (what == "max")
      bar.SetMaxValue(step.arg);
    else
      bar.Reset("label", nullptr);
    EXPECT_EQ(bar.CurrentValue(), step.value) << what << " " << step.arg;
    EXPECT_EQ(bar.MaxValue(), step.max) << what << " " << step.arg;
    if (what == "update") {
      EXPECT_STREQ(bar.Text(), step.text);  // null clears
      EXPECT_STREQ(bar.TrailingText(), "t");
    }
  }
  EXPECT_STREQ(bar.Label(), "label");
  // The null passed to Reset() empties the trailing text that the updates had set.
  EXPECT_STREQ(bar.TrailingText(), "");

  // Drawn: 200 inner pixels of bar, a quarter filled.
  PanelWindow* window = new PanelWindow("status");
  // The frame is 202 pixels wide, and a border pixel on each side leaves 200.
  BStatusBar* shown = new BStatusBar(BRect(10, 10, 211, 60), "progress");
  shown->SetBarHeight(22);
  shown->SetMaxValue(400);
  shown->Update(100);
  window->panel->AddChild(shown);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  // BarFrame() is in the status bar's own coordinates, while pixels are read in the window's.
  const BRect barFrame = shown->ConvertToParent(shown->BarFrame());
  window->Unlock();
  // Height() is bottom less top, so 22 rows measure 21.
  EXPECT_EQ(barFrame.Height(), 21);
  const int32 y = (int32)(barFrame.top + 10);
  // The fill colour itself is not prescribed. It must differ from white and reach column 50, since
  // 100 of 400 fills a quarter of 200 pixels; column 51 is the first white one.
  const uint32 fill = test_kit::PixelAt(window, (int32)barFrame.left + 1, y);
  EXPECT_NE(fill, 0xffffffU);
  EXPECT_EQ(test_kit::PixelAt(window, (int32)barFrame.left + 50, y), fill);
  EXPECT_EQ(test_kit::PixelAt(window, (int32)barFrame.left + 51, y), 0xffffffU);
  quit(window);
}

// The first and last columns where a row of the window holds a dark pixel.
void ink_span(BWindow* window, BRect area, int32* first, int32* last) {
  test_kit::Capture capture;
  // An ASSERT needs a function returning void, so the results go out through pointers. Both stay
  // -1 if no dark pixel is found.
  ASSERT_TRUE(test_kit::ReadPixels(window, &capture));
  *first = *last = -1;
  for (int32 x = (int32)area.left; x <= (int32)area.right; x++)
    for (int32 y = (int32)area.top; y <= (int32)area.bottom; y++)
      if ((capture.At(x, y) & 0xff) < 0x80) {
        // Columns are scanned left to right, so the first hit is the leftmost and the latest hit
        // the rightmost.
        if (*first < 0) *first = x;
        *last = x;
      }
}

TEST(Controls, AStringViewAlignsItsTextWithinItsBounds) {
  PanelWindow* window = new PanelWindow("strings");
  const alignment aligns[] = {B_ALIGN_LEFT, B_ALIGN_CENTER, B_ALIGN_RIGHT};
  BStringView* views[3];
  for (int i = 0; i < 3; i++) {
    views[i] = new BStringView(BRect(10, 10 + 20 * i, 209, 25 + 20 * i), "s", "Wide text");
    views[i]->SetAlignment(aligns[i]);
    window->panel->AddChild(views[i]);
  }
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  int32 first[3], last[3];
  for (int i = 0; i < 3; i++) ink_span(window, views[i]->Frame(), &first[i], &last[i]);
  // The view spans columns 10 to 209. A few pixels of slack at each end allow for the space around
  // the glyphs.
  EXPECT_LE(first[0], 11);
  EXPECT_GE(last[2], 206);
  // Compares the gaps left and right of the centred text; they may differ by 2 pixels for
  // rounding.
  EXPECT_NEAR((first[1] - 10) - (209 - last[1]), 0, 2);
  // The same text must keep its width whichever way it is aligned.
  EXPECT_EQ(last[0] - first[0], last[2] - first[2]);
  quit(window);
}

TEST(Controls, ADraggerDrawsItsGripOnItsParentsColour) {
  PanelWindow* window = new PanelWindow("dragger");
  // These channels are 0xc8, 0x28 and 0x28, the colour expected beside the grip lines. It differs
  // from the default panel colour, so a fixed background would show.
  window->panel->SetViewColor(200, 40, 40);
  BView* target = new BView(BRect(10, 10, 59, 59), "target", B_FOLLOW_NONE, B_WILL_DRAW);
  window->panel->AddChild(target);
  // The dragger is a child of the panel, not of its target, so the panel's colour must show
  // through.
  window->panel->AddChild(new BDragger(BRect(60, 60, 69, 69), target));
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(test_kit::PixelAt(window, 60, 60), 0xc82828U) << "beside the grip lines";
  EXPECT_EQ(test_kit::PixelAt(window, 62, 60), 0x606060U) << "on the first grip line";
  quit(window);
}

// A view showing a grid of numbered stripes: row r (20 pixels) is drawn in
// grey level r * 10, so what shows tells where it is scrolled.
class StripesView : public BView {
 public:
  explicit StripesView(BRect frame) : BView(frame, "stripes", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}
  void Draw(BRect update) override {
    // Draws just the stripes the update touches: rows 45 to 99 need stripes 2 to 4.
    for (int32 r = (int32)update.top / 20; r <= (int32)update.bottom / 20; r++) {
      // The level goes into the red channel alone. It fits a byte up to stripe 25; scrolling to
      // 400 in a view 100 pixels high reaches stripe 24, level 240.
      SetHighColor((uint8)(r * 10), 0, 0);
      FillRect(BRect(update.left, r * 20, update.right, r * 20 + 19));
    }
  }
  // Records the point as delivered, in the view's scrolled coordinates.
  void MouseDown(BPoint where) override { downs.push_back(where); }
  std::vector<BPoint> downs;
};

TEST(Controls, AScrollBarScrollsItsTargetAndFollowsItsTargetsOwnScrolling) {
  PanelWindow* window = new PanelWindow("scroll");
  StripesView* stripes = new StripesView(BRect(0, 0, 99, 99));
  BScrollView* scroller =
      new BScrollView("scroller", stripes, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true);
  scroller->MoveTo(10, 10);
  window->panel->AddChild(scroller);
  BScrollBar* bar = scroller->ScrollBar(B_VERTICAL);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(stripes->ScrollBar(B_VERTICAL), bar);
  // The target's 99, a 2-pixel border on both sides and 15 for the bar make the width; the height
  // has no bar to add.
  EXPECT_EQ(scroller->Frame(), BRect(10, 10, 10 + 99 + 4 + 15, 10 + 99 + 4));
  EXPECT_EQ(stripes->Frame(), BRect(2, 2, 101, 101));
  bar->SetRange(0, 400);
  bar->SetSteps(20, 80);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // The target starts at window point (12, 12), so this is its point (50, 5) while unscrolled.
  const BPoint inside(12 + 50, 12 + 5);  // window point over the target's top
  // The shift isolates red, the channel that carries the stripe's level.
  EXPECT_EQ(test_kit::PixelAt(window, (int32)inside.x, (int32)inside.y) >> 16, 0u);

  struct Step {
    const char* what;
    float arg;
    float value;  // the bar's value and the target's Bounds().top after it
  };
  // Each row continues from the last. Values clamp to the range: 1000 gives 400, and narrowing the
  // range to 100 pulls 120 back. Arrows move by 20 and the track by 80, so "track-below" from 80
  // stops at 100 and "track-above" then gives 20.
  const Step steps[] = {
      {"bar", 60, 60},        {"bar", 1000, 400},     {"bar", -5, 0},      {"target", 120, 120},
      {"range", 100, 100},    {"down-arrow", 0, 100}, {"up-arrow", 0, 80}, {"track-below", 0, 100},
      {"track-above", 0, 20}, {"bar", 100, 100},
  };
  // The bar's frame is relative to the scroll view, which was moved to (10, 10).
  const BRect barFrame = bar->Frame().OffsetByCopy(10, 10);
  for (const Step& step : steps) {
    const std::string what = step.what;
    if (what == "down-arrow")
      test_kit::Click(window, BPoint(barFrame.left + 7, barFrame.bottom - 3));
    else if (what == "up-arrow")
      test_kit::Click(window, BPoint(barFrame.left + 7, barFrame.top + 3));
    else if (what == "track-below")
      test_kit::Click(window, BPoint(barFrame.left + 7, barFrame.bottom - 20));
    else if (what == "track-above")  // the first pixel past the up arrow
      test_kit::Click(window, BPoint(barFrame.left + 7, barFrame.top + barFrame.Width() + 1));
    // Clicks are sent unlocked and waited for, since the window's thread must handle them. The
    // direct calls below run under the lock instead.
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ASSERT_TRUE(window->Lock());
    if (what == "bar") bar->SetValue(step.arg);
    if (what == "target") stripes->ScrollTo(0, step.arg);
    if (what == "range") bar->SetRange(0, step.arg);
    EXPECT_EQ(bar->Value(), step.value) << what;
    // The bar and its target must agree whichever of them started the scrolling.
    EXPECT_EQ(stripes->Bounds().top, step.value) << what;
    EXPECT_EQ(stripes->Bounds().Height(), 99) << what;
    window->Unlock();
    // What shows at the target's top is the stripe of the scrolled-to row.
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    // The sampled point is 5 pixels below the top. At 60, 65 / 20 is stripe 3 in whole numbers, so
    // red is 30.
    EXPECT_EQ(test_kit::PixelAt(window, (int32)inside.x, (int32)inside.y) >> 16,
              (uint32)((int32)(step.value + 5) / 20 * 10))
        << what;
  }
  // Clicks reach the view in its scrolled coordinates.
  test_kit::Click(window, inside);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  ASSERT_EQ(stripes->downs.size(), 1u);
  // With the target scrolled to 100, its visible point (50, 5) is (50, 105).
  EXPECT_EQ(stripes->downs[0], BPoint(50, 105));
  // Subtracts the scroll offset of 100 and adds the target's position of (2, 2).
  EXPECT_EQ(stripes->ConvertToParent(BPoint(50, 105)), BPoint(52, 7));
  window->Unlock();
  // The wheel moves three small steps a notch (up, from the end).
  test_kit::MouseMove(window, inside);
  test_kit::Wheel(window, 0, -1);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  // Three steps of 20 up from 100.
  EXPECT_EQ(bar->Value(), 40);
  // A range whose minimum alone changes is taken, and the value raised into it.
  bar->SetRange(60, 100);
  float min = 0, max = 0;
  bar->GetRange(&min, &max);
  EXPECT_EQ(min, 60);
  EXPECT_EQ(max, 100);
  // The value was 40, below the new minimum.
  EXPECT_EQ(bar->Value(), 60);
  bar->SetRange(0, 100);
  // A deleted target leaves the bar working on nothing.
  stripes->RemoveSelf();
  // The view is detached before the delete, and the bar must drop its pointer to it. The
  // SetValue() that follows would otherwise scroll a deleted view.
  delete stripes;
  EXPECT_EQ(bar->Target(), nullptr);
  bar->SetValue(0);
  window->Unlock();
  quit(window);
}

// A thinner or thicker border moves the edges of the children that touch
// the border, so the target and its bar still fill the inside.
TEST(Controls, AScrollViewsNewBorderKeepsItsChildrenAgainstItsEdges) {
  StripesView* stripes = new StripesView(BRect(0, 0, 99, 99));
  // Lives on the stack without a window. Its children are deleted with it, so the test does not
  // delete the stripes.
  BScrollView scroller("scroller", stripes, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true);
  BScrollBar* bar = scroller.ScrollBar(B_VERTICAL);
  struct Case {
    border_style border;
    BRect target, bar;
  } cases[] = {
      {B_FANCY_BORDER, BRect(2, 2, 101, 101), BRect(102, 2, 116, 101)},
      {B_PLAIN_BORDER, BRect(1, 1, 101, 102), BRect(102, 1, 117, 102)},
      {B_NO_BORDER, BRect(0, 0, 101, 103), BRect(102, 0, 118, 103)},
      {B_FANCY_BORDER, BRect(2, 2, 101, 101), BRect(102, 2, 116, 101)},
  };
  // From fancy to plain the border shrinks from 2 to 1: the target's left edge moves to 1 and its
  // bottom to 102. Its right edge stays at 101, where it meets the bar, and the bar's right edge
  // moves to 117. The last case returns to the first border and must give the first frames
  // exactly, so repeated changes do not drift.
  for (const Case& c : cases) {
    scroller.SetBorder(c.border);
    EXPECT_EQ(stripes->Frame(), c.target) << c.border;
    EXPECT_EQ(bar->Frame(), c.bar) << c.border;
  }
}

TEST(Controls, APanelOfControlsLooksPlainForPeople) {
  PanelWindow* window = new PanelWindow("Controls");
  BView* panel = window->panel;
  BButton* ok = new BButton(BRect(10, 10, 89, 34), "ok", "OK", new BMessage('okay'));
  panel->AddChild(ok);
  ok->MakeDefault(true);
  panel->AddChild(new BButton(BRect(100, 10, 179, 34), "cancel", "Cancel", nullptr));
  BCheckBox* check = new BCheckBox(BRect(10, 45, 140, 62), "check", "Show hidden", nullptr);
  check->SetValue(B_CONTROL_ON);
  panel->AddChild(check);
  BBox* box = new BBox(BRect(150, 45, 290, 110), "box");
  box->SetLabel("Sort by");
  panel->AddChild(box);
  BRadioButton* name = new BRadioButton(BRect(8, 18, 130, 35), "name", "Name", nullptr);
  box->AddChild(name);
  box->AddChild(new BRadioButton(BRect(8, 38, 130, 55), "size", "Size", nullptr));
  // Set after the button joined the box, where its sibling already is.
  name->SetValue(B_CONTROL_ON);
  panel->AddChild(new BStringView(BRect(10, 70, 140, 85), "text", "A line of text"));
  panel->AddChild(
      new BTextControl(BRect(150, 118, 289, 138), "name", "Name:", "notes.txt", nullptr));
  BStatusBar* bar = new BStatusBar(BRect(10, 150, 289, 190), "bar", "Copying: ", "files");
  // 40 of the default maximum of 100, so the picture shows a bar partly filled.
  bar->Update(40, "notes.txt", "4 of 10 ");
  panel->AddChild(bar);
  StripesView* stripes = new StripesView(BRect(0, 0, 80, 20));
  panel->AddChild(
      new BScrollView("scroller", stripes, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, true, true));
  // The parent is the scroll view just added, which is moved under the text as a whole.
  stripes->Parent()->MoveTo(10, 90);
  window->Show();
  ASSERT_TRUE(window->Lock());
  // Gives the picture a focused control; the window is running by now, so the lock is needed.
  check->MakeFocus(true);
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const std::string png = testsupport::besideProgram("controls-panel.png");
  // Only the saving is checked; judging the looks is left to whoever opens the picture.
  EXPECT_EQ(test_kit::SavePng(window, png.c_str()), B_OK);
  printf("picture: %s\n", png.c_str());
  quit(window);
}

// A scroll bar that grows with the view around it is drawn anew whole:
// its end arrows and thumb move, and what it showed before stays nowhere.
TEST(Controls, AScrollBarThatGrowsIsDrawnWhole) {
  BWindow* window = new BWindow(BRect(50, 50, 149, 249), "bar", B_TITLED_WINDOW, 0);
  BView* box = new BView(BRect(0, 0, 99, 99), "box", B_FOLLOW_NONE, B_WILL_DRAW);
  // Has no target: just the bar's own drawing is under test.
  BScrollBar* bar = new BScrollBar(BRect(85, 0, 99, 99), "bar", nullptr, 0, 50, B_VERTICAL);
  box->AddChild(bar);
  window->AddChild(box);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  // Doubles the box from 100 to 200 rows, and the bar stretches with it.
  box->ResizeTo(99, 199);
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // One capture follows the resize alone, the other a forced full redraw that serves as the
  // reference.
  test_kit::Capture grown, redrawn;
  ASSERT_TRUE(test_kit::ReadPixels(window, &grown));
  ASSERT_TRUE(window->Lock());
  bar->Invalidate();
  window->Unlock();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(test_kit::ReadPixels(window, &redrawn));
  // Equal sizes must hold before the loop below indexes both captures.
  ASSERT_EQ(grown.pixels.size(), redrawn.pixels.size());
  int32 stale = 0;
  // Counts differing pixels; a single one means that the resize left part of the old drawing in
  // place.
  for (size_t i = 0; i < grown.pixels.size(); i++) stale += grown.pixels[i] != redrawn.pixels[i];
  EXPECT_EQ(stale, 0) << "pixels left from before the bar grew";
  if (window->Lock()) window->Quit();
}

}  // namespace
