// The program as it starts, headless, with the stand-in modeller logic: the
// hidden first window, the ring's semaphore and the logic thread are up, the
// stand-in's toolkit window draws through the port, and input injected on
// the window's looper reaches the toolkit object in order, with redraws and
// drags coalesced and a full ring giving up only redraws and drags; a timer
// fires from the hidden window's pulse; Command+Q ends the program.
#include <ClockSource.h>
#include <Font.h>
#include <Handler.h>
#include <Message.h>
#include <OS.h>
#include <TestKit.h>
#include <Window.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

#include "color.h"
#include "mainapp_standin.h"
#include "zkbe_app.h"
#include "zkbe_main.h"

namespace {

struct Seen {
  int what, type, x, y, key;
};

std::mutex seenLock;
std::vector<Seen> seen;  // what the stand-in's object received, in order

// Key 'b' holds the logic thread inside the object's event function until
// the test opens the gate; key 't' starts a timer.
sem_id blocked, gate;
std::vector<int> ticks;  // the platform's clock (ms) at each firing (logic thread)
std::vector<thread_id> tickThreads;
std::atomic<int> tickCount{0};
int timerId = 0;

void onTick(void *) {
  ticks.push_back((int)(system_time() / 1000));
  tickThreads.push_back(find_thread(NULL));
  if (++tickCount == 3) delTimeEvent(timerId);
}

void observe(int what, int type, int x, int y, int key) {
  if (what == standinEvent && (type == grEvEnter || type == grEvLeave)) return;  // the toolkit's own
  {
    std::lock_guard<std::mutex> guard(seenLock);
    seen.push_back({what, type, x, y, key});
  }
  if (what != standinEvent || type != grEvKey) return;
  if (key == 'b') {
    release_sem(blocked);
    EXPECT_EQ(acquire_sem_etc(gate, 1, B_RELATIVE_TIMEOUT, 10000000), B_OK)
        << "the blocked handler waited 10 s for the test to open its gate";
  } else if (key == 't') {
    timerId = addTimeEvent(50, onTick, nullptr);
  }
}

// A handler on the window's looper: once it has handled a message posted
// after some input, the looper has handled that input too.
class Fence : public BHandler {
 public:
  Fence() : BHandler("fence"), sem(create_sem(0, "fence")) {}
  ~Fence() override { delete_sem(sem); }
  void MessageReceived(BMessage *) override { release_sem(sem); }
  bool Pass(BWindow *window) {
    if (window->PostMessage('fnce', this) != B_OK) return false;
    return acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 5000000) == B_OK;
  }
  sem_id sem;
};

// Redraw request for the whole view, as the platform makes for an exposed
// window; its Draw runs on the window's looper.
void invalidate(BWindow *window) {
  ASSERT_TRUE(window->Lock());
  static_cast<zkguiWindow *>(window)->view->Invalidate();
  window->Unlock();
}

uint32 cube(int index) { return (uint32)colorToRgb((unsigned char)index); }

}  // namespace

TEST(Standin, StartsHeadlessAndEventsReachTheToolkitInOrder) {
  blocked = create_sem(0, "blocked");
  gate = create_sem(0, "gate");
  standinObserver = observe;
  std::future<int> program = std::async(std::launch::async, [] { return zkguiMain(); });

  BWindow *w = test_kit::FindWindow(STANDIN_TITLE, 10000000);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_STREQ(test_kit::BackendName(), "headless");

  // Start-up: the hidden first window (id 1, never shown), the logic thread
  // by its name, the ring's free semaphore.
  BWindow *dummy = test_kit::FindWindow("zkgui_dummy");
  ASSERT_NE(dummy, nullptr);
  EXPECT_FALSE(test_kit::IsShown(dummy));
  EXPECT_EQ(zkgui_app->windows[0], dummy);
  EXPECT_EQ(zkgui_app->windows[0]->id, 1);
  EXPECT_TRUE(test_kit::IsShown(w));
  thread_id logic = zkgui_app->thread;
  EXPECT_GT(logic, 0);
  EXPECT_EQ(find_thread("zkguiThread"), logic);
  thread_info logicInfo;
  ASSERT_EQ(get_thread_info(logic, &logicInfo), B_OK);
  EXPECT_EQ(logicInfo.priority, 15);
  int32 semCount = -1;
  EXPECT_EQ(get_sem_count(zkguiSem, &semCount), B_OK);
  EXPECT_EQ(semCount, 1);
  EXPECT_EQ(zkgui_app->windows[1]->id, 2);  // the first id a window gets
  // Text is laid out in cells of the fixed font at 12 pixels: the box of
  // "X" plus 2.5 wide, ascent plus descent plus 0.5 high and 3 more between
  // lines, each truncated; the baseline sits the descent above a cell's
  // bottom.
  BFont fixed(be_fixed_font);
  fixed.SetSize(12);
  BRect box;
  fixed.GetBoundingBoxesAsGlyphs("X", 1, B_SCREEN_METRIC, &box);
  font_height metrics;
  fixed.GetHeight(&metrics);
  ASSERT_GT(box.Width(), 0);
  EXPECT_EQ(charWidth, (int)(box.right - box.left + 2.5f));
  EXPECT_EQ(lineHeight, (int)(metrics.ascent + metrics.descent + 0.5f) + 3);
  EXPECT_EQ(zkgui_app->fontDescent, (int)metrics.descent);

  // What the stand-in drew through the port: the view colour around, a
  // white panel framed in black, a red disc in the middle.
  test_kit::Capture shot;
  ASSERT_TRUE(test_kit::ReadPixels(w, &shot));
  ASSERT_EQ(shot.width, STANDIN_WIDTH + 2);
  ASSERT_EQ(shot.height, STANDIN_HEIGHT + 2);
  EXPECT_EQ(shot.At(5, 5), cube(172));
  EXPECT_EQ(shot.At(10, 10), cube(0));
  EXPECT_EQ(shot.At(15, 15), cube(215));
  EXPECT_EQ(shot.At(shot.width - 11, shot.height - 11), cube(0));
  EXPECT_EQ(shot.At((shot.width - 1) / 2, (shot.height - 1) / 2), cube(180));
  {
    std::lock_guard<std::mutex> guard(seenLock);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].what, standinDraw);
    seen.clear();
  }

  Fence fence;
  ASSERT_TRUE(w->Lock());
  w->AddHandler(&fence);
  w->Unlock();

  // Hold the logic thread, then let input pile up in the ring.
  test_kit::MouseMove(w, BPoint(100, 100));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::TypeText(w, "b");
  ASSERT_EQ(acquire_sem_etc(blocked, 1, B_RELATIVE_TIMEOUT, 10000000), B_OK);
  EXPECT_EQ(zkbeWaitingRecords(), 0);

  test_kit::MouseDown(w, BPoint(100, 100));
  ASSERT_TRUE(fence.Pass(w));
  EXPECT_EQ(zkbeWaitingRecords(), 1);
  for (int x = 101; x <= 110; x++) test_kit::MouseMove(w, BPoint(x, 100));  // one drag
  test_kit::TypeText(w, "c");
  ASSERT_TRUE(fence.Pass(w));
  EXPECT_EQ(zkbeWaitingRecords(), 3);
  invalidate(w);
  ASSERT_TRUE(fence.Pass(w));
  EXPECT_EQ(zkbeWaitingRecords(), 4);
  test_kit::MouseMove(w, BPoint(120, 100));  // replaces the waiting drag
  invalidate(w);                             // replaces the waiting redraw
  ASSERT_TRUE(fence.Pass(w));
  EXPECT_EQ(zkbeWaitingRecords(), 4);
  // Fill the ring: of 520 keys the first 508 find room, the next two take
  // the places of the waiting drag and redraw, the rest are dropped.
  for (int i = 0; i < 520; i++) test_kit::TypeText(w, "k");
  ASSERT_TRUE(fence.Pass(w));
  EXPECT_EQ(zkbeWaitingRecords(), ZKBE_RING_SIZE);
  // Full of records that must arrive: a drag, a key and a redraw are
  // dropped.
  test_kit::MouseMove(w, BPoint(130, 100));
  test_kit::TypeText(w, "z");
  invalidate(w);
  ASSERT_TRUE(fence.Pass(w));
  EXPECT_EQ(zkbeWaitingRecords(), ZKBE_RING_SIZE);

  release_sem(gate);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::MouseUp(w, BPoint(130, 100));

  // A timer of 50 ms fires at the hidden window's pulses, every 100 ms of
  // the platform's clock, on the logic thread. From here on that is a
  // test's clock: each pulse comes when the test advances it, and the
  // platform is idle once the tick has been handled.
  platform::ScopedVirtualClock clock(system_time());
  test_kit::TypeText(w, "t");
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  for (int pulse = 1; pulse <= 4; pulse++) {
    clock.Advance(100000);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(tickCount, std::min(pulse, 3));  // the third tick deletes the timer
  }
  EXPECT_EQ(dummy->PulseRate(), 100000);

  ASSERT_TRUE(w->Lock());
  w->RemoveHandler(&fence);
  w->Unlock();
  test_kit::TypeKey(w, 0x27, B_COMMAND_KEY | B_LEFT_COMMAND_KEY);  // Command+Q
  ASSERT_EQ(program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(program.get(), 0);
  EXPECT_EQ(zkgui_app, nullptr);
  standinObserver = nullptr;
  delete_sem(blocked);
  delete_sem(gate);

  ASSERT_EQ(tickCount, 3);
  for (thread_id t : tickThreads) EXPECT_EQ(t, logic);
  // Two pulse periods between the first and the third.
  EXPECT_EQ(ticks[2] - ticks[0], 200);

  // In order: the key that held the logic thread, the press, the key c, the
  // 510 keys that found room, then what came after the gate opened.
  std::vector<Seen> want = {{standinEvent, grEvKey, 0, 0, 'b'},
                            {standinEvent, grEvButtonDown, 100, 100, 0},
                            {standinEvent, grEvKey, 0, 0, 'c'}};
  for (int i = 0; i < 510; i++) want.push_back({standinEvent, grEvKey, 0, 0, 'k'});
  want.push_back({standinEvent, grEvButtonUp, 130, 100, 0});
  want.push_back({standinEvent, grEvKey, 0, 0, 't'});
  want.push_back({standinEvent, grEvKey, 0, 0, grKeyCommand + 'q'});
  // The first record seen is the pointer's move before the hold.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].type, grEvMove);
  std::vector<Seen> got(seen.begin() + 1, seen.end());
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    const Seen &g = got[i], &e = want[i];
    bool mouse = e.what == standinEvent && e.type != grEvKey;
    EXPECT_TRUE(g.what == e.what && g.type == e.type && g.key == e.key && (!mouse || (g.x == e.x && g.y == e.y)))
        << "record " << i << ": got what " << g.what << " type " << g.type << " at " << g.x << ", " << g.y << " key "
        << g.key << "; want what " << e.what << " type " << e.type << " key " << e.key;
  }
}
