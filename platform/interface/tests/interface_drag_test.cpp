// Drag and drop inside the process: the drag message seen by MouseMoved,
// the drop delivered to the view under the pointer (in the same window or
// another, also when the source window kept the pointer) with WasDropped,
// DropPoint and GetMouse giving the drop point, and drops climbing from a
// view that ignores them to its parent and past every view to the window.
#include <InterfaceDefs.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include <TestKit.h>

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

void quit(BWindow* window) {
  if (window->Lock()) window->Quit();
}

class Notes {
 public:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(fMutex);
    fLines.push_back(line);
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<std::string> lines;
    lines.swap(fLines);
    return lines;
  }

 private:
  std::mutex fMutex;
  std::vector<std::string> fLines;
};

std::string point(BPoint p) {
  char text[64];
  snprintf(text, sizeof text, "%g,%g", p.x, p.y);
  return text;
}

// Starts a drag once the pointer has moved 10 pixels with the button held,
// reading the pointer the way a list does in its mouse-down loop.
class SourceView : public BView {
 public:
  explicit SourceView(BRect frame) : BView(frame, "source", B_FOLLOW_NONE, B_WILL_DRAW) {}
  void MouseDown(BPoint start) override {
    BPoint where = start;
    uint32 buttons = B_PRIMARY_MOUSE_BUTTON;
    while (buttons != 0 && fabsf(where.x - start.x) < 10 && fabsf(where.y - start.y) < 10)
      GetMouse(&where, &buttons);
    if (buttons == 0) return;
    BMessage drag(B_SIMPLE_DATA);
    drag.AddString("name", "notes.txt");
    DragMessage(&drag, nullptr, B_OP_ALPHA, BPoint(8, 15));
  }
};

// Notes drags passing over it and drops reaching it.
class TargetView : public BView {
 public:
  TargetView(BRect frame, const char* name, Notes* notes)
      : BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW), fNotes(notes) {}
  void MouseMoved(BPoint, uint32 transit, const BMessage* drag) override {
    if (drag != nullptr) fNotes->Add(std::string(Name()) + " over " + std::to_string(transit));
  }
  void MessageReceived(BMessage* message) override {
    if (!message->WasDropped()) {
      BView::MessageReceived(message);
      return;
    }
    BPoint offset;
    const BPoint drop = message->DropPoint(&offset);
    BPoint mouse;
    GetMouse(&mouse, nullptr);
    const char* name = "";
    message->FindString("name", &name);
    fNotes->Add(std::string(Name()) + " drop " + name + " at " + point(drop) + " offset " +
                point(offset) + " mouse " + point(mouse));
  }

 private:
  Notes* fNotes;
};

// Notes drops that climbed past every view.
class DropWindow : public BWindow {
 public:
  DropWindow(BRect frame, Notes* notes)
      : BWindow(frame, "other", B_TITLED_WINDOW, 0), fNotes(notes) {}
  void MessageReceived(BMessage* message) override {
    if (message->WasDropped())
      fNotes->Add("window drop at " + point(message->DropPoint()));
    else
      BWindow::MessageReceived(message);
  }

 private:
  Notes* fNotes;
};

}  // namespace

TEST(Drag, TheDropReachesTheViewUnderThePointerWithItsPointInThisWindowOrAnother) {
  Notes notes;
  BWindow* window = new BWindow(BRect(100, 100, 399, 299), "panes", B_TITLED_WINDOW, 0);
  window->AddChild(new SourceView(BRect(0, 0, 99, 99)));
  TargetView* target = new TargetView(BRect(150, 0, 249, 99), "target", &notes);
  window->AddChild(target);
  // A view that ignores drops: they climb to its parent.
  target->AddChild(new BView(BRect(50, 50, 89, 89), "plain", B_FOLLOW_NONE, 0));
  BWindow* other = new DropWindow(BRect(500, 100, 699, 299), &notes);
  other->AddChild(new TargetView(BRect(10, 10, 109, 109), "elsewhere", &notes));
  window->Show();
  other->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());

  test_kit::Drag(window, BPoint(20, 20), window, BPoint(170, 30));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(notes.Take(),
            (std::vector<std::string>{"target over 0",
                                      "target drop notes.txt at 270,130 offset 8,15 mouse 20,30"}));

  test_kit::Drag(window, BPoint(20, 20), window, BPoint(210, 60));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(notes.Take(),
            (std::vector<std::string>{"target over 2", "target over 0", "target over 2",
                                      "target drop notes.txt at 310,160 offset 8,15 mouse 60,60"}));

  test_kit::Drag(window, BPoint(20, 20), other, BPoint(30, 40));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(notes.Take(), (std::vector<std::string>{
                              "target over 0", "target over 2", "elsewhere over 0",
                              "elsewhere drop notes.txt at 530,140 offset 8,15 mouse 20,30"}));

  // With the pointer kept by the source window (as a real display does
  // while a button is held) the release comes there, outside it, and the
  // window under the pointer delivers the drop.
  test_kit::MouseDown(window, BPoint(20, 20));
  test_kit::MouseMove(window, BPoint(60, 20));
  test_kit::MouseUp(window, BPoint(430, 40));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(
      notes.Take(),
      (std::vector<std::string>{"elsewhere drop notes.txt at 530,140 offset 8,15 mouse 20,30"}));

  // Over no view of its own the drop climbs to the window.
  test_kit::Drag(window, BPoint(20, 20), other, BPoint(150, 150));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(notes.Take(), (std::vector<std::string>{"target over 0", "target over 2",
                                                    "elsewhere over 2", "window drop at 650,250"}));

  // The drag is over: moving again carries no message, and a click that
  // never moved far enough starts none.
  test_kit::MouseMove(window, BPoint(170, 30));
  test_kit::Click(window, BPoint(20, 20));
  test_kit::MouseMove(window, BPoint(171, 31));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(notes.Take(), std::vector<std::string>{});
  quit(other);
  quit(window);
}
