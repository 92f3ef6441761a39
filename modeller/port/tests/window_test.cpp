// Port windows and views: platform input becomes the toolkit's records on
// the window threads (buttons, capture outside the view, keys and the
// Command shortcuts, resizes, activation), and the logic thread manages
// windows by id (positions, sizes, raising, closing, the window limit). And
// the system services that need the application: cursor, clipboard,
// modifier keys.
#include <gtest/gtest.h>

#include <AppHooks.h>
#include <Clipboard.h>
#include <InterfaceDefs.h>
#include <Keymap.h>
#include <Message.h>
#include <TestKit.h>

#include <algorithm>
#include <string>
#include <vector>

#include "porttest.h"
#include "zkbe_main.h"
#include "zkmem.h"

namespace {

struct Record {
  int window, type, x, y, key;
  bool operator==(const Record &o) const {
    return window == o.window && type == o.type && x == o.x && y == o.y && key == o.key;
  }
};
std::ostream &operator<<(std::ostream &out, const Record &r) {
  return out << "{" << r.window << ", type " << r.type << ", " << r.x << ", " << r.y << ", key " << std::hex << r.key
             << std::dec << "}";
}

// Logic thread only; read by the test after the program ended.
std::vector<Record> events;
std::vector<int> closed;

int record(int window, int type, int x, int y, int key) {
  if (window == 0) return 0;  // the test's end-of-phase record
  events.push_back({window, type, x, y, key});
  return 1;
}
void recordClose(int window) { closed.push_back(window); }
// Redraw records: the window and the full flag.
std::vector<std::pair<int, int>> redraws;
void recordRedraw(int window, int full) { redraws.push_back({window, full}); }

void postEnd() {
  zkbeMsgDef end = {};
  end.eventFn = record;
  end.type = grEvKey;
  zkgui_app->postZkBeMsg(&end);
}

// Handles records on the logic thread until `done` holds (at most 10 s).
template <class F>
void waitFor(F done) {
  bigtime_t deadline = system_time() + 10000000;
  while (!done()) {
    if (system_time() > deadline) {
      ADD_FAILURE() << "the awaited record did not come";
      return;
    }
    waitEvent(0);
    snooze(1000);
  }
}

int count(int window, int type) {
  int n = 0;
  for (const Record &r : events) n += r.window == window && r.type == type;
  return n;
}

BRect frameOf(int id) {
  zkguiWindow *window = zkbeFindWindow(id);
  BRect frame;
  if (window && window->Lock()) {
    frame = window->Frame();
    window->Unlock();
  }
  return frame;
}

}  // namespace

TEST(PortWindow, InputBecomesRecords) {
  events.clear();
  redraws.clear();
  int id = 0;
  std::vector<std::pair<int, int>> shown, drawnOnReturn;
  porttest::runPort(
      [&] {
        id = openWindow(4, 4, "events", 100, 60, 0, recordRedraw, record, recordClose);
        // The window has had its first update when openWindow returns, so
        // drawing from here on is not wiped by it.
        for (int served = 0; zkbeWaitingRecords() > 0 && served < 100; served++) waitEvent(0);
        drawnOnReturn = redraws;
        mainLoop();
        shown = redraws;
      },
      [&] {
        BWindow *w = test_kit::FindWindow("events", 30000000);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        // An update of part of the view asks for a partial redraw, one of
        // the whole view for a full one.
        zkguiView *view = dynamic_cast<zkguiWindow *>(w)->view;
        for (BRect part : {BRect(5, 5, 10, 10), view->Bounds()}) {
          ASSERT_TRUE(w->Lock());
          view->Invalidate(part);
          w->Unlock();
          ASSERT_TRUE(test_kit::WaitUntilIdle());
        }
        using namespace server;
        // The secondary button: pressed inside, dragged and released outside.
        test_kit::MouseDown(w, BPoint(10, 10), B_SECONDARY_MOUSE_BUTTON);
        test_kit::MouseMove(w, BPoint(150.7f, 70.2f));
        test_kit::MouseUp(w, BPoint(150, 70), B_SECONDARY_MOUSE_BUTTON);
        test_kit::MouseMove(w, BPoint(20, 20));
        test_kit::Click(w, BPoint(20, 20));
        test_kit::Wheel(w, 0, 3);             // the wheel posts nothing
        test_kit::TypeKey(w, kRawLeftShift);  // nor do modifiers alone
        test_kit::TypeKey(w, kRawF1);
        test_kit::TypeKey(w, kRawF1 + 9);   // F10
        test_kit::TypeKey(w, kRawF1 + 10);  // F11
        test_kit::TypeKey(w, kRawF12);
        test_kit::TypeKey(w, kRawPrint);                                 // a function key past F12: 0
        test_kit::TypeKey(w, 0x27, B_COMMAND_KEY | B_LEFT_COMMAND_KEY);  // Q
        test_kit::TypeKey(w, 0x52, B_COMMAND_KEY | B_LEFT_COMMAND_KEY);  // M
        test_kit::TypeKey(w, 0x3c, B_COMMAND_KEY | B_LEFT_COMMAND_KEY);  // A
        test_kit::TypeKey(w, 0x4c, B_COMMAND_KEY | B_LEFT_COMMAND_KEY);  // Z, the last shortcut
        BMessage pastTheShortcuts('ct-z' + 1);                           // default handling: nothing
        w->PostMessage(&pastTheShortcuts, view);
        test_kit::TypeKey(w, 0x4e, B_CONTROL_KEY | B_LEFT_CONTROL_KEY);  // Control+C
        test_kit::TypeKey(w, 0x4f, B_CONTROL_KEY | B_LEFT_CONTROL_KEY);  // Control+V
        test_kit::TypeKey(w, 0x4d, B_CONTROL_KEY | B_LEFT_CONTROL_KEY);  // Control+X
        test_kit::TypeKey(w, 0, 0, "\xc3\xa9");                          // a UTF-8 character: its first byte
        test_kit::TypeKey(w, kRawLeftArrow);
        test_kit::TypeKey(w, kRawEscape);
        test_kit::TypeKey(w, kRawEnter);
        test_kit::TypeKey(w, kRawBackspace);
        test_kit::TypeKey(w, 0x34);  // Delete
        test_kit::Resize(w, 200, 80);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        test_kit::Resize(w, 50, 30);  // not below the size it opened with
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        postEnd();
      });
  std::vector<Record> want = {
      {id, grEvActivate, 0, 0, 0},  // activated when shown
      {id, grEvButton2Down, 10, 10, 0},
      {id, grEvDrag, 150, 70, 0},
      {id, grEvButton2Up, 150, 70, 0},
      {id, grEvMove, 20, 20, 0},
      {id, grEvButtonDown, 20, 20, 0},
      {id, grEvButtonUp, 20, 20, 0},
      {id, grEvKey, 20, 20, grKeyF1},
      {id, grEvKey, 20, 20, grKeyF10},
      {id, grEvKey, 20, 20, grKeyF10 + 1},
      {id, grEvKey, 20, 20, grKeyF12},
      {id, grEvKey, 20, 20, 0},
      {id, grEvKey, 20, 20, grKeyCommand + 'q'},
      {id, grEvKey, 20, 20, grKeyCommand + 'M'},
      {id, grEvKey, 20, 20, grKeyHome},
      {id, grEvKey, 20, 20, grKeyCommand + 'z'},
      {id, grEvKey, 20, 20, grKeyCopy},
      {id, grEvKey, 20, 20, grKeyPaste},
      {id, grEvKey, 20, 20, grKeyCut},
      {id, grEvKey, 20, 20, 0xC3},
      {id, grEvKey, 20, 20, grKeyLeft},
      {id, grEvKey, 20, 20, grKeyEscape},
      {id, grEvKey, 20, 20, 13},
      {id, grEvKey, 20, 20, 8},
      {id, grEvKey, 20, 20, grKeyDelete},
      {id, grEvResize, 200, 80, 0},
      {id, grEvResize, 100, 60, 0},
  };
  // Moves between the recorded ones may arrive or not (pointer jitter is
  // the server's business): compare without the moves not asked for.
  std::vector<Record> got;
  for (const Record &r : events)
    if (r.type != grEvMove || (r.x == 20 && r.y == 20)) got.push_back(r);
  EXPECT_EQ(got, want);
  // The first update after showing, then the two asked for; then each
  // resize, growing or shrinking, redraws the whole view (the strip a
  // growth uncovers may come on its own before).
  EXPECT_EQ(drawnOnReturn, (std::vector<std::pair<int, int>>{{id, 1}}));
  ASSERT_GE(shown.size(), 3u);
  using Redraws = std::vector<std::pair<int, int>>;
  EXPECT_EQ(Redraws(shown.begin(), shown.begin() + 3), (Redraws{{id, 1}, {id, 0}, {id, 1}}));
  const Redraws afterResizes(shown.begin() + 3, shown.end());
  EXPECT_GE(std::count(afterResizes.begin(), afterResizes.end(), std::make_pair(id, 1)), 2)
      << "a resize must redraw the whole view: " << testing::PrintToString(afterResizes);
  EXPECT_TRUE(!afterResizes.empty() && afterResizes.back() == std::make_pair(id, 1))
      << "the last resize's redraw is not a full one";
}

TEST(PortWindow, ManagedByIdFromTheLogicThread) {
  events.clear();
  closed.clear();
  BRect centred, right, leftBottom;
  float resizedWidth = 0;
  int refused = -1, opened = 0, b = 0, drawnTo = -1, drawnFirst = -1, eventsOfClose = -1;
  bool drawsToC = false, drawsToD = false, drawsToHidden = false, hiddenStays = false, startedAgain = false,
       hiddenKnown = false, unknownDrawsToHidden = false;
  porttest::runPort([&] {
    // Before any window opens, drawing goes to the hidden one.
    drawnFirst = zkbeDrawWindow() ? zkbeDrawWindow()->id : 0;
    // Starting again changes nothing: the same hidden window, no other
    // logic thread.
    zkguiWindow *hidden = zkgui_app->windows[0];
    startedAgain = zkgui_app->runApp() == 1 && zkgui_app->windows[0] == hidden && zkgui_app->nbWindows == 1;
    int a = openWindow(4, 4, "a", 300, 100, 0, nullptr, record, recordClose);
    centred = frameOf(a);
    setFrontWindow(9999);  // no such window: nothing
    setWindowSizes(9999, 10, 10);
    closeWindow(9999);
    setDrawWindow(9999);  // no such window: the hidden one
    unknownDrawsToHidden = zkbeDrawWindow() == zkgui_app->windows[0];
    b = openWindow(0, 1, "b", 300, 100, 0, nullptr, record, recordClose);
    right = frameOf(b);
    int c = openWindow(2, 3, "c", 300, 100, 0, nullptr, record, recordClose);
    leftBottom = frameOf(c);

    setWindowSizes(a, 350, 120);
    waitFor([&] { return count(a, grEvResize) > 0; });
    resizedWidth = frameOf(a).Width();
    waitFor([&] { return count(c, grEvActivate) > 0; });  // c was activated when shown
    int activations = count(a, grEvActivate);
    setFrontWindow(a);
    waitFor([&] { return count(a, grEvActivate) > activations; });

    int beforeClose = 0;
    for (const Record &r : events) beforeClose += r.window == b;
    closeWindow(b);
    closeWindow(b);  // no longer open: nothing
    waitFor([&] { return !closed.empty(); });
    // The close record calls the close function alone.
    eventsOfClose = -beforeClose;
    for (const Record &r : events) eventsOfClose += r.window == b;

    // Drawing stays with its window when an earlier one closes.
    int d = openWindow(4, 4, "d", 50, 50, 0, nullptr, nullptr, nullptr);
    setDrawWindow(c);
    closeWindow(a);
    drawsToC = zkbeDrawWindow()->id == c;
    closeWindow(c);  // the drawing window itself: the next one, d
    drawsToD = zkbeDrawWindow()->id == d;
    closeWindow(d);  // the last one and the drawing window: the one before it
    drawsToHidden = zkbeDrawWindow() == zkgui_app->windows[0];
    setDrawWindow(9999);  // no such window: the hidden one
    drawnTo = zkbeDrawWindow()->id;
    int open = zkgui_app->nbWindows;
    closeWindow(1);  // the hidden window stays for the application's life
    hiddenStays = zkgui_app->nbWindows == open && zkgui_app->windows[0]->id == 1;

    // The array holds 256 windows, the hidden one included.
    std::vector<int> more;
    while (zkgui_app->nbWindows < 256) {
      int id = openWindow(4, 4, "many", 10, 10, 0, nullptr, nullptr, nullptr);
      if (id == 0) break;
      more.push_back(id);
    }
    opened = (int)more.size();
    refused = openWindow(4, 4, "one too many", 10, 10, 0, nullptr, nullptr, nullptr);
    for (int id : more) closeWindow(id);
    // Closing at the full array moved no entry past it: the hidden window,
    // whose pulse drives the timers, is still known.
    hiddenKnown = zkgui_app->firstWindow == zkgui_app->windows[0];
    waitFor([&] { return closed.size() >= 3; });
  });
  EXPECT_EQ(centred, BRect(362, 334, 663, 435));
  // at the right or bottom edge the frame ends on the screen's last column or row
  EXPECT_EQ(right, BRect(722, 20, 1023, 121));
  EXPECT_EQ(leftBottom, BRect(20, 666, 321, 767));
  EXPECT_EQ(resizedWidth, 350);
  EXPECT_TRUE(drawsToC);
  EXPECT_TRUE(drawsToD);
  EXPECT_TRUE(drawsToHidden);
  EXPECT_TRUE(hiddenKnown);
  EXPECT_TRUE(unknownDrawsToHidden);
  EXPECT_EQ(drawnFirst, 1);
  EXPECT_TRUE(startedAgain);
  EXPECT_EQ(drawnTo, 1);
  EXPECT_TRUE(hiddenStays);
  EXPECT_EQ(opened, 256 - 1);  // the hidden window was open
  EXPECT_EQ(refused, 0);
  ASSERT_GE(closed.size(), 1u);
  EXPECT_EQ(closed[0], b);
  EXPECT_EQ(eventsOfClose, 0);
  EXPECT_EQ(closed.size(), 3u);  // the many had no close function
}

TEST(PortServices, CursorClipboardAndModifiers) {
  std::vector<uint8> cursor(68);
  std::vector<std::string> pasted;
  char *none = (char *)1;
  std::vector<int> keys;
  porttest::runPort([&] {
    // Row 0: columns 0 to 3 transparent; image bits set in columns 0, 7, 8
    // and 15.
    unsigned char transparency[32] = {0xF0, 0x00}, image[32] = {0x81, 0x81};
    setAppCursor(3, 4, transparency, image);
    setAppCursor(5, 5, nullptr, image);  // no bits: the cursor stays
    setAppCursor(5, 5, transparency, nullptr);
    platform::current_cursor(cursor.data());

    if (be_clipboard->Lock()) {
      be_clipboard->Clear();
      be_clipboard->Commit();
      be_clipboard->Unlock();
    }
    none = getClipboard();  // no text there
    // Each text read back after it is set, the clipboard keeping what it
    // has when given no text or a negative length; a shorter text after a
    // longer one ends where it ends; an empty one leaves nothing to paste.
    auto paste = [&] {
      char *text = getClipboard();
      pasted.push_back(text ? text : "(none)");
      gFree(text);
    };
    setClipboard("hello world", 11);
    paste();
    setClipboard("hello world", 5);
    setClipboard(nullptr, 3);
    setClipboard("abc", -1);
    paste();
    setClipboard("", 0);
    paste();

    const int codes[] = {0xFF40, 0xFF41, 0xFF45, 0xFF46, 0xFF4A, 0xFF50, 0xFF00, 0xFFFF};
    test_kit::SetModifiers(B_SHIFT_KEY | B_RIGHT_SHIFT_KEY | B_OPTION_KEY | B_LEFT_OPTION_KEY);
    for (int code : codes) keys.push_back(checkKey(code));
    keys.push_back(checkKey(0x1FF41));  // only the low 16 bits count
    keys.push_back(checkKey(grKeyF1));  // neither a modifier nor a key asked while held
    test_kit::SetModifiers(0);
    keys.push_back(checkKey(0xFF41));
    // Escape, End and the arrows held down, as a long operation asks them.
    interface_kit::SetKeyDown(server::kRawEscape, true);
    interface_kit::SetKeyDown(server::kRawEnd, true);
    for (int code : {grKeyEscape, grKeyEnd, grKeyHome, grKeyRight}) keys.push_back(checkKey(code));
    interface_kit::SetKeyDown(server::kRawEscape, false);
    interface_kit::SetKeyDown(server::kRawEnd, false);
    keys.push_back(checkKey(grKeyEscape));
  });
  EXPECT_EQ(cursor[0], 16);
  EXPECT_EQ(cursor[1], 1);
  EXPECT_EQ(cursor[2], 3);
  EXPECT_EQ(cursor[3], 4);
  // Colour bits: only opaque pixels; mask bits: every opaque pixel.
  EXPECT_EQ(cursor[4], 0x01);
  EXPECT_EQ(cursor[5], 0x81);
  EXPECT_EQ(cursor[36], 0x0F);
  EXPECT_EQ(cursor[37], 0xFF);
  EXPECT_EQ(cursor[38], 0xFF);  // row 1 wholly opaque
  EXPECT_EQ(cursor[67], 0xFF);  // and the last row
  EXPECT_EQ(cursor[6], 0x00);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(pasted, (std::vector<std::string>{"hello world", "hello", "(none)"}));
  EXPECT_EQ(keys, (std::vector<int>{0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0}));
}
