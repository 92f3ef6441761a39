/* The dispatch over the port in memory: hits, focus, captures, hover, rescaling, commits, loops. */
#include "graphobj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "fakeport.h"
#include "kindtable.h"

/* Every kind's functions record what reaches them: "name type x y key" for
   events, "draw name" (in the port's log, so the order against the port's
   drawing shows) and "commit name". */
static std::vector<std::string> events;
static std::map<const grObjDef *, std::string> names;
static std::map<std::pair<const grObjDef *, int>, int> results; /* (object, type) -> result */
static std::map<const grObjDef *, int> commitResults;

static int recordEvent(int type, int x, int y, int key, grObjDef *object) {
  events.push_back(names[object] + " " + std::to_string(type) + " " + std::to_string(x) + " " + std::to_string(y) +
                   " " + std::to_string(key));
  auto it = results.find({object, type});
  return it == results.end() ? 1 : it->second;
}

static void recordDraw(grObjDef *object) { fakeLog.push_back("draw " + names[object]); }

static int recordCommit(grObjDef *object) {
  events.push_back("commit " + names[object]);
  auto it = commitResults.find(object);
  return it == commitResults.end() ? 1 : it->second;
}

/* Only the events themselves, without the hover enter and leave. */
static std::vector<std::string> withoutHover() {
  std::vector<std::string> out;
  for (auto &e : events) {
    size_t space = e.find(' ');
    std::string type = e.substr(space + 1, 3);
    if (type != "128" && type != "129") out.push_back(e);
  }
  return out;
}

class Dispatch : public ::testing::Test {
 protected:
  ScopedKinds kinds;
  std::deque<grUserDef> objects; /* stable addresses; big enough for every kind's head */
  std::deque<grWindowDef> windows;
  int lastNode = 0;

  void SetUp() override {
    fakePortReset();
    events.clear();
    names.clear();
    results.clear();
    commitResults.clear();
    for (int kind = 1; kind < GR_NB_KINDS; kind++) kinds.install(kind, recordEvent, recordDraw, recordCommit);
  }

  void TearDown() override { freeGraphobj(); }

  grWindowDef *window() {
    windows.emplace_back();
    return &windows.back();
  }

  grObjDef *object(grWindowDef *owner, const std::string &name, int type, int x, int y, int w, int h, int resize = 0) {
    objects.emplace_back();
    grUserDef *o = &objects.back();
    o->type = (unsigned char)type;
    o->owner = owner;
    o->x = x;
    o->y = y;
    o->width = w;
    o->height = h;
    o->resize = resize;
    o->eventFn = recordEvent;
    o->drawFn = recordDraw;
    names[o] = name;
    lastNode = addObject(owner, o);
    return o;
  }

  int open(grWindowDef *w, int width = 200, int height = 100) { return addWindow(w, 4, 4, "test", width, height); }
};

TEST_F(Dispatch, PressReachesTheFirstKindThatDoesNotPassAndFocusFollowsTheKind) {
  const std::vector<int> passing = {4, 5, 10, 13, 16, 17};
  const std::vector<int> focusing = {0, 1, 2, 3, 8, 14, 19, 20, 21, 22, 24, 25, 27, 28};
  auto in = [](const std::vector<int> &set, int kind) { return std::find(set.begin(), set.end(), kind) != set.end(); };
  for (int kind : {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,  15,
                   16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 100, 255}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    freeGraphobj();
    fakePortReset();
    events.clear();
    grWindowDef *w = window();
    grObjDef *below = object(w, "below", grUser, 0, 0, 100, 100);
    grObjDef *probe = object(w, "probe", kind, 10, 10, 50, 50); /* added last: in front */
    int id = open(w);

    EXPECT_EQ(mainEvent(id, grEvButtonDown, 20, 20, 0), 1);
    bool passes = kind >= GR_NB_KINDS || in(passing, kind);
    std::vector<std::string> expected = {std::string(passes ? "below" : "probe") + " 0 20 20 0"};
    EXPECT_EQ(withoutHover(), expected);
    /* The passed-through object takes the capture in its turn. */
    EXPECT_EQ(grLeftCapture, passes ? below : probe);
    grObjDef *focus = passes ? below : in(focusing, kind) ? probe : nullptr;
    EXPECT_EQ(w->focus, focus);
    if (focus) {
      EXPECT_EQ(focus->hasFocus, 1);
    }
  }
}

/* The flags of the table in place decide, not the kind's number. */
TEST_F(Dispatch, FocusAndLookingThroughFollowTheFlagsOfTheKindTable) {
  const struct {
    int flags;
    const char *reached;
    bool focused;
  } cases[] = {{0, "probe", false},
               {GR_KIND_TAKES_FOCUS, "probe", true},
               {GR_KIND_PASSES, "below", false},
               {GR_KIND_CONTAINER, "probe", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags));
    freeGraphobj();
    events.clear();
    kinds.setFlags(grPrompt, c.flags);
    grWindowDef *w = window();
    object(w, "below", grSlider, 0, 0, 100, 100);
    grObjDef *probe = object(w, "probe", grPrompt, 10, 10, 50, 50);
    int id = open(w);
    mainEvent(id, grEvButtonDown, 20, 20, 0);
    EXPECT_EQ(withoutHover(), (std::vector<std::string>{std::string(c.reached) + " 0 20 20 0"}));
    EXPECT_EQ(w->focus, c.focused ? probe : nullptr);
    /* Only a container is committed again while it holds the focus. */
    w->focus = probe;
    events.clear();
    setFocus(w, probe);
    EXPECT_EQ(events,
              c.flags == GR_KIND_CONTAINER ? std::vector<std::string>{"commit probe"} : std::vector<std::string>{});
  }
}

TEST_F(Dispatch, TheBorderOfAnObjectIsOutsideIt) {
  grWindowDef *w = window();
  object(w, "a", grButton, 10, 20, 30, 40);
  int id = open(w);
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{10, 30, false}, {40, 30, false}, {25, 20, false}, {25, 60, false},
               {11, 21, true},  {39, 59, true},  {9, 30, false},  {25, 61, false}};
  for (auto c : cases) {
    events.clear();
    mainEvent(id, grEvMove, c.x, c.y, 0);
    EXPECT_EQ(withoutHover().size(), c.inside ? 1u : 0u) << c.x << "," << c.y;
  }
}

TEST_F(Dispatch, HeldButtonsRouteEveryEventToThePressedObject) {
  grWindowDef *w = window();
  grObjDef *a = object(w, "a", grUser, 10, 10, 30, 30);
  object(w, "b", grUser, 50, 10, 30, 30);
  static int keyFnCalls;
  keyFnCalls = 0;
  w->keyFn = [](int) {
    keyFnCalls++;
    return 0;
  };
  int id = open(w);

  mainEvent(id, grEvButtonDown, 20, 20, 0);
  EXPECT_EQ(grLeftCapture, a);
  mainEvent(id, grEvDrag, 60, 20, 0);
  mainEvent(id, grEvKey, 60, 20, 'k');
  mainEvent(id, grEvMove, 60, 20, 0);
  mainEvent(id, grEvButtonUp, 60, 20, 0);
  EXPECT_EQ(grLeftCapture, nullptr);
  mainEvent(id, grEvMove, 61, 20, 0);
  EXPECT_EQ(keyFnCalls, 0); /* the held button comes before the window's key function */
  EXPECT_EQ(withoutHover(), (std::vector<std::string>{"a 0 20 20 0", "a 2 60 20 0", "a 3 60 20 107", "a 7 60 20 0",
                                                      "a 1 60 20 0", "b 7 61 20 0"}));

  /* The secondary button likewise, released over the other object. */
  events.clear();
  mainEvent(id, grEvButton2Down, 60, 20, 0);
  mainEvent(id, grEvDrag, 20, 20, 0);
  mainEvent(id, grEvButton2Up, 20, 20, 0);
  EXPECT_EQ(grRightCapture, nullptr);
  EXPECT_EQ(withoutHover(), (std::vector<std::string>{"b 4 60 20 0", "b 2 20 20 0", "b 5 20 20 0"}));
}

TEST_F(Dispatch, AReleaseInAnotherWindowEndsTheCaptureWithoutReachingTheObject) {
  grWindowDef *w1 = window(), *w2 = window();
  grObjDef *a = object(w1, "a", grUser, 10, 10, 30, 30);
  object(w2, "other", grUser, 0, 0, 100, 100);
  int id1 = open(w1), id2 = open(w2);
  results[{a, grEvButtonUp}] = 0;
  results[{a, grEvButton2Up}] = 0;

  mainEvent(id1, grEvButtonDown, 20, 20, 0);
  mainEvent(id2, grEvDrag, 20, 20, 0);
  EXPECT_EQ(mainEvent(id2, grEvButtonUp, 20, 20, 0), 1);
  EXPECT_EQ(grLeftCapture, nullptr);
  /* The same with the other button. */
  mainEvent(id1, grEvButton2Down, 20, 20, 0);
  EXPECT_EQ(mainEvent(id2, grEvButton2Up, 20, 20, 0), 1);
  EXPECT_EQ(grRightCapture, nullptr);
  /* An activation reaches no object; a window that is not registered
     gets nothing and ends no loop. */
  EXPECT_EQ(mainEvent(id1, grEvActivate, 20, 20, 0), 1);
  EXPECT_EQ(mainEvent(9999, grEvKey, 20, 20, 'x'), 1);
  EXPECT_EQ(withoutHover(), (std::vector<std::string>{"a 0 20 20 0", "a 2 20 20 0", "a 4 20 20 0"}));
}

TEST_F(Dispatch, HoverEntersAndLeavesAndIgnoresTheirResults) {
  grWindowDef *w = window();
  grObjDef *button = object(w, "button", grButton, 10, 10, 60, 30);
  grObjDef *prompt = object(w, "prompt", grPrompt, 20, 15, 20, 10); /* in front of the button */
  grObjDef *other = object(w, "other", grUser, 100, 10, 30, 30);
  results[{other, grEvEnter}] = 0;
  results[{other, grEvLeave}] = 0;
  (void)button;
  (void)prompt;
  int id = open(w);

  EXPECT_EQ(mainEvent(id, grEvMove, 105, 20, 0), 1);
  EXPECT_EQ(mainEvent(id, grEvMove, 110, 20, 0), 1); /* still over it: no second enter */
  EXPECT_EQ(mainEvent(id, grEvMove, 15, 20, 0), 1);
  EXPECT_EQ(mainEvent(id, grEvMove, 25, 20, 0), 1); /* over the prompt, which passes */
  EXPECT_EQ(mainEvent(id, grEvMove, 150, 90, 0), 1);
  EXPECT_EQ(w->hover, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"other 128 105 20 0", "other 7 105 20 0", "other 7 110 20 0",    //
                                              "other 129 15 20 0", "button 128 15 20 0", "button 7 15 20 0",   //
                                              "button 129 25 20 0", "prompt 128 25 20 0",                      //
                                              "prompt 129 25 20 0", "button 128 25 20 0", "button 7 25 20 0",  //
                                              "button 129 150 90 0"}));
}

TEST_F(Dispatch, ResizeRescalesFromTheDesignGeometryWhichClosingRestores) {
  grWindowDef *w = window();
  grObjDef *wide = object(w, "wide", grUser, 10, 5, 50, 20, GR_RESIZE_WIDTH | GR_RESIZE_X);
  grObjDef *tall = object(w, "tall", grUser, 70, 10, 20, 30, GR_RESIZE_HEIGHT | GR_RESIZE_Y);
  grObjDef *still = object(w, "still", grUser, 100, 10, 20, 30);
  grWindowDef *other = window();
  grObjDef *elsewhere = object(other, "elsewhere", grUser, 0, 0, 10, 10);
  open(other);
  int id = open(w, 200, 100);

  mainEvent(id, grEvResize, 400, 200, 0);
  EXPECT_EQ(wide->x, 20);
  EXPECT_EQ(wide->width, 100);
  EXPECT_EQ(wide->y, 5);
  EXPECT_EQ(wide->height, 20);
  EXPECT_EQ(tall->y, 20);
  EXPECT_EQ(tall->height, 60);
  EXPECT_EQ(tall->x, 70);
  EXPECT_EQ(still->width, 20);
  mainEvent(id, grEvResize, 301, 150, 0); /* from the saved head, truncated: 301 * 10 / 200 */
  EXPECT_EQ(wide->x, 15);
  EXPECT_EQ(wide->width, 75);

  /* Closing puts back the design geometry and flags, and forgets the
     hover and the captures its objects hold, not another window's. */
  wide->resize = 0;
  w->hover = still;
  grLeftCapture = wide;
  grRightCapture = elsewhere;
  rmWindow(id);
  EXPECT_EQ(wide->x, 10);
  EXPECT_EQ(wide->width, 50);
  EXPECT_EQ(wide->resize, GR_RESIZE_WIDTH | GR_RESIZE_X);
  EXPECT_EQ(tall->height, 30);
  EXPECT_EQ(tall->y, 10);
  EXPECT_EQ(w->hover, nullptr);
  EXPECT_EQ(grLeftCapture, nullptr);
  EXPECT_EQ(grRightCapture, elsewhere);
  id = open(w, 200, 100);
  mainEvent(id, grEvResize, 400, 100, 0);
  EXPECT_EQ(wide->x, 20);
  EXPECT_EQ(wide->width, 100);

  /* A window's own resize function replaces the rescaling. */
  static int seen[2];
  w->resizeFn = [](int width, int height) { seen[0] = width, seen[1] = height; };
  mainEvent(id, grEvResize, 600, 300, 0);
  EXPECT_EQ(seen[0], 600);
  EXPECT_EQ(seen[1], 300);
  EXPECT_EQ(wide->width, 100);

  grLeftCapture = elsewhere;
  grRightCapture = tall;
  rmWindow(id);
  EXPECT_EQ(grLeftCapture, elsewhere);
  EXPECT_EQ(grRightCapture, nullptr);
  grLeftCapture = nullptr;

  /* A window opened with no size has nothing to scale from: its objects
     keep their geometry. */
  grWindowDef *sizeless = window();
  grObjDef *kept =
      object(sizeless, "kept", grUser, 10, 5, 50, 20, GR_RESIZE_WIDTH | GR_RESIZE_HEIGHT | GR_RESIZE_X | GR_RESIZE_Y);
  mainEvent(open(sizeless, 0, 0), grEvResize, 400, 200, 0);
  EXPECT_EQ(kept->x, 10);
  EXPECT_EQ(kept->y, 5);
  EXPECT_EQ(kept->width, 50);
  EXPECT_EQ(kept->height, 20);
}

TEST_F(Dispatch, ReziseObjectRebasesAChangedObjectOnTheCurrentSize) {
  grWindowDef *w = window();
  grObjDef *o = object(w, "o", grUser, 10, 10, 50, 20, GR_RESIZE_X);
  int id = open(w, 200, 100); /* the fake's last column is 199 */
  o->x = 30;
  reziseObject(w, o);
  EXPECT_EQ(o->x, 199 * 30 / 200);
  EXPECT_EQ(winGetNthObject(w, 0)->x, 30);
  mainEvent(id, grEvResize, 400, 100, 0);
  EXPECT_EQ(o->x, 60);

  grUserDef stranger = {};
  stranger.x = 7;
  reziseObject(w, &stranger);
  EXPECT_EQ(stranger.x, 7);
}

TEST_F(Dispatch, ACommitReturningZeroEndsTheModalLoop) {
  grWindowDef *w = window();
  grObjDef *input = object(w, "input", grInput, 10, 10, 50, 20);
  grObjDef *user = object(w, "user", grUser, 10, 40, 50, 20);
  int id = open(w);
  EXPECT_EQ(setFocus(w, input), 1);
  EXPECT_EQ(input->hasFocus, 1);
  commitResults[input] = 0;

  fakePostEvent(id, grEvButtonDown, 20, 50, 0);
  fakePostRedraw(id, 0);
  mainBlockLoop();
  EXPECT_EQ(grModalDepth, 0);
  EXPECT_EQ(fakeStarved, 0);
  EXPECT_EQ(fakeWaiting(), 1);                                           /* the loop ended with the press */
  EXPECT_EQ(withoutHover(), (std::vector<std::string>{"commit input"})); /* the press itself is not delivered */
  EXPECT_EQ(input->hasFocus, 0);
  EXPECT_EQ(user->hasFocus, 1);
  EXPECT_EQ(w->focus, user);
}

TEST_F(Dispatch, SetFocusCommitsOnlyWhatHoldsTheFocus) {
  grWindowDef *w = window();
  grObjDef *input = object(w, "input", grIntInput, 10, 10, 50, 20);
  grObjDef *box = object(w, "box", grContainer, 10, 40, 50, 50);
  open(w);

  EXPECT_EQ(setFocus(w, input), 1);
  fakeLog.clear();
  EXPECT_EQ(setFocus(w, input), 1); /* already focused: nothing */
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(fakeLog.empty());

  input->hasFocus = 0; /* a focus that lost its flag has nothing to commit */
  EXPECT_EQ(setFocus(w, box), 1);
  EXPECT_TRUE(events.empty());

  /* A container is committed again (its children with it) even when it
     already holds the focus, and whatever its flag says. */
  commitResults[box] = 0;
  box->hasFocus = 0;
  fakeLog.clear();
  EXPECT_EQ(setFocus(w, box), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"commit box"}));
  EXPECT_EQ(fakeLog, (std::vector<std::string>{"draw box", "draw box"}));
  EXPECT_EQ(box->hasFocus, 1);

  /* No object: the holder is committed and the window keeps no focus;
     with none held, nothing is committed. No window: nothing. */
  commitResults[box] = 1;
  events.clear();
  EXPECT_EQ(setFocus(w, nullptr), 1);
  EXPECT_EQ(w->focus, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"commit box"}));
  events.clear();
  EXPECT_EQ(setFocus(w, nullptr), 1);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(setFocus(nullptr, input), 1);
  EXPECT_EQ(commitObject(nullptr), 1);

  /* A closed window takes no focus. */
  rmWindow(w->id);
  EXPECT_EQ(setFocus(w, input), 1);
  EXPECT_EQ(w->focus, nullptr);
  EXPECT_EQ(box->hasFocus, 0);
}

/* Nested dialogs: the main window, a dialog whose button opens a second
   dialog from its release and runs a nested loop, and the second dialog
   whose button closes it and ends the inner loop. */
static grWindowDef *nestedMain, *nestedOuter, *nestedInner;
static std::vector<int> depths;

TEST_F(Dispatch, ModalLoopsNestAndServeOnlyTheFrontWindow) {
  nestedMain = window();
  nestedOuter = window();
  nestedInner = window();
  grObjDef *mainObj = object(nestedMain, "main", grUser, 0, 0, 100, 100);
  grUserDef *opener = (grUserDef *)object(nestedOuter, "opener", grUser, 0, 0, 100, 100);
  grUserDef *closer = (grUserDef *)object(nestedInner, "closer", grUser, 0, 0, 100, 100);
  (void)mainObj;
  depths.clear();
  opener->eventFn = [](int type, int x, int y, int key, grObjDef *o) {
    recordEvent(type, x, y, key, o);
    if (type == grEvButtonUp) {
      depths.push_back(grModalDepth);
      addWindow(nestedInner, 4, 4, "inner", 100, 100);
      mainBlockLoop();
      depths.push_back(grModalDepth);
    }
    return 1;
  };
  closer->eventFn = [](int type, int x, int y, int key, grObjDef *o) {
    recordEvent(type, x, y, key, o);
    if (type != grEvButtonUp) return 1;
    depths.push_back(grModalDepth);
    rmWindow(nestedInner->id);
    return 0;
  };
  nestedOuter->keyFn = [](int) { return -1; };

  int mainId = open(nestedMain);
  int outerId = open(nestedOuter);
  int innerId = outerId + 1;                        /* the fake's next id */
  fakePostEvent(mainId, grEvButtonDown, 10, 10, 0); /* not the modal window: dropped */
  fakePostEvent(mainId, grEvActivate, 0, 0, 0);     /* raises the modal window instead */
  fakePostEvent(outerId, grEvButtonDown, 10, 10, 0);
  fakePostEvent(outerId, grEvButtonUp, 10, 10, 0);   /* opens the inner dialog */
  fakePostEvent(outerId, grEvButtonDown, 20, 20, 0); /* the inner one is modal now */
  fakePostEvent(innerId, grEvButtonDown, 10, 10, 0);
  fakePostEvent(innerId, grEvButtonUp, 10, 10, 0); /* closes it: rmWindow polls one record */
  fakePostRedraw(mainId, 1);                       /* redraws pass the modal filter */
  fakePostEvent(innerId, grEvDrag, 30, 30, 0);     /* a stale event of the closed dialog */
  fakePostEvent(outerId, grEvMove, 30, 30, 0);
  fakePostEvent(outerId, grEvKey, 30, 30, 27); /* the key function ends the outer loop */
  fakePostRedraw(mainId, 0);
  mainBlockLoop();

  EXPECT_EQ(grModalDepth, 0);
  EXPECT_EQ(fakeStarved, 0);
  EXPECT_EQ(fakeWaiting(), 2); /* the last redraw and the inner dialog's close record */
  EXPECT_EQ(depths, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(withoutHover(), (std::vector<std::string>{"opener 0 10 10 0", "opener 1 10 10 0", "closer 0 10 10 0",
                                                      "closer 1 10 10 0", "opener 7 30 30 0"}));
  EXPECT_NE(std::find(fakeLog.begin(), fakeLog.end(), "front " + std::to_string(outerId)), fakeLog.end());
  EXPECT_NE(std::find(fakeLog.begin(), fakeLog.end(), "draw main"), fakeLog.end());
  EXPECT_EQ(getWindow(innerId), nullptr);
  EXPECT_EQ(fakeQuitRequests, 0);
}

TEST_F(Dispatch, OtherWindowsDuringAModalLoopOnlyReleaseCapturesAndResize) {
  grWindowDef *back = window(), *front = window();
  grObjDef *wide = object(back, "back", grUser, 0, 0, 100, 100, GR_RESIZE_WIDTH);
  int backId = open(back);
  open(front);
  grLeftCapture = grRightCapture = back->objects ? (grObjDef *)back->objects->element : nullptr;
  grModalDepth = 1;
  EXPECT_EQ(mainEvent(backId, grEvButtonUp, 10, 10, 0), 1);
  EXPECT_EQ(grLeftCapture, nullptr);
  EXPECT_NE(grRightCapture, nullptr);
  /* Moves and keys of another window leave the capture; its activation
     raises the modal window instead. */
  mainEvent(backId, grEvMove, 10, 10, 0);
  mainEvent(backId, grEvKey, 10, 10, 'x');
  EXPECT_NE(grRightCapture, nullptr);
  fakeLog.clear();
  EXPECT_EQ(mainEvent(backId, grEvActivate, 0, 0, 0), 1);
  EXPECT_EQ(fakeLog, (std::vector<std::string>{"front " + std::to_string(front->id)}));
  EXPECT_EQ(mainEvent(backId, grEvButton2Up, 10, 10, 0), 1);
  EXPECT_EQ(grRightCapture, nullptr);
  EXPECT_EQ(mainEvent(12345, grEvMove, 10, 10, 0), 1);
  EXPECT_EQ(grModalDepth, 1);
  /* A window behind the modal one still follows its size. */
  EXPECT_EQ(mainEvent(backId, grEvResize, 400, 100, 0), 1);
  EXPECT_EQ(wide->width, 200);
  EXPECT_TRUE(events.empty());
  grModalDepth = 0;
}

static int closedWith;
static grWindowDef *closedRecord;

TEST_F(Dispatch, ClosingFromThePlatformEndsTheLoopAndTheLastOneQuits) {
  grWindowDef *main = window(), *dialog = window();
  object(main, "main", grUser, 0, 0, 100, 100);
  grObjDef *field = object(dialog, "field", grUser, 10, 10, 40, 20, GR_RESIZE_WIDTH);
  dialog->closeFn = [](grWindowDef *w) { closedRecord = w, closedWith = w->isOpen; };
  closedRecord = nullptr;
  int mainId = open(main);
  int dialogId = open(dialog);
  setFocus(dialog, field);
  mainEvent(dialogId, grEvResize, 400, 100, 0);
  EXPECT_EQ(field->width, 80);

  fakePostClose(dialogId);
  fakePostRedraw(mainId, 0);
  mainBlockLoop();
  EXPECT_EQ(fakeWaiting(), 1);
  EXPECT_EQ(closedRecord, dialog);
  EXPECT_EQ(closedWith, 0);
  EXPECT_EQ(getWindow(dialogId), nullptr);
  EXPECT_EQ(dialog->focus, nullptr);
  EXPECT_EQ(field->hasFocus, 0);
  EXPECT_EQ(field->width, 40);
  EXPECT_EQ(fakeQuitRequests, 0);

  mainClose(mainId);
  EXPECT_EQ(fakeQuitRequests, 1);
}

/* Without a modal loop, the front window closed by the platform ends no
   loop: the records after its close are still served. */
TEST_F(Dispatch, APlatformCloseWithoutAModalLoopEndsNoLoop) {
  grWindowDef *back = window(), *front = window();
  grObjDef *stop = object(back, "stop", grUser, 0, 0, 100, 100);
  int backId = open(back);
  int frontId = open(front);
  results[{stop, grEvButtonDown}] = 0;
  fakePostClose(frontId);
  fakePostEvent(backId, grEvButtonDown, 10, 10, 0);
  mainLoop();
  EXPECT_EQ(getWindow(frontId), nullptr);
  EXPECT_EQ(fakeWaiting(), 0);
}

TEST_F(Dispatch, RmWindowClosesPollsOnceAndNeverQuits) {
  grWindowDef *w = window();
  static int closeCalls;
  closeCalls = 0;
  w->closeFn = [](grWindowDef *) { closeCalls++; };
  grObjDef *o = object(w, "o", grUser, 0, 0, 100, 100);
  int id = open(w);
  fakePostRedraw(id, 0);
  fakePostRedraw(id, 0);
  fakeLog.clear();
  rmWindow(id);
  EXPECT_EQ(fakeLog, (std::vector<std::string>{"close " + std::to_string(id)}));
  EXPECT_EQ(fakeWaiting(), 2); /* one redraw handled (for a window gone), one left, then the close */
  EXPECT_EQ(w->isOpen, 0);
  EXPECT_EQ(grWindowList, nullptr);
  while (fakeWaiting()) waitEvent(0); /* the platform's close record finds nothing */
  EXPECT_EQ(closeCalls, 0);
  EXPECT_EQ(fakeQuitRequests, 0);
  EXPECT_EQ(w->objects->element, o); /* the objects stay until cleanWindow */
  rmWindow(id);                      /* unknown now: nothing */
}

/* Only the "front" lines of the port's log. */
static std::vector<std::string> fronted() {
  std::vector<std::string> out;
  for (auto &line : fakeLog)
    if (line.rfind("front ", 0) == 0) out.push_back(line);
  return out;
}

/* A dialog opened from a window (the last one pressed or typed in) gives
   it the keyboard back when it closes, however it closes; a dialog within
   a dialog gives it to the first dialog. */
TEST_F(Dispatch, AClosingWindowBringsBackTheWindowItWasOpenedFrom) {
  grWindowDef *main = window(), *editor = window(), *dialog = window(), *inner = window();
  int mainId = open(main), editorId = open(editor);
  const std::string frontEditor = "front " + std::to_string(editorId);
  for (int input : {grEvButtonDown, grEvButton2Down, grEvKey}) {
    SCOPED_TRACE(input);
    mainEvent(mainId, grEvButtonDown, 1, 1, 0);
    mainEvent(editorId, input, 1, 1, 'y');
    mainEvent(editorId, grEvButtonUp, 1, 1, 0);
    int dialogId = open(dialog);
    mainEvent(mainId, grEvActivate, 0, 0, 0); /* activation and resizes are not input */
    mainEvent(mainId, grEvResize, 200, 100, 0);
    fakeLog.clear();
    rmWindow(dialogId);
    EXPECT_EQ(fronted(), (std::vector<std::string>{frontEditor}));
  }

  /* Closed by the platform. */
  int dialogId = open(dialog);
  fakeLog.clear();
  mainClose(dialogId);
  EXPECT_EQ(fronted(), (std::vector<std::string>{frontEditor}));

  /* Nested: the inner dialog was opened from the outer one. */
  dialogId = open(dialog);
  mainEvent(dialogId, grEvButtonDown, 1, 1, 0);
  int innerId = open(inner);
  fakeLog.clear();
  rmWindow(innerId);
  rmWindow(dialogId);
  EXPECT_EQ(fronted(), (std::vector<std::string>{"front " + std::to_string(dialogId), frontEditor}));

  /* The opener went first: the platform chooses. */
  mainEvent(editorId, grEvButtonDown, 1, 1, 0);
  dialogId = open(dialog);
  rmWindow(editorId);
  fakeLog.clear();
  rmWindow(dialogId);
  EXPECT_TRUE(fronted().empty());
}

TEST_F(Dispatch, AddWindowOpensOnceAndLeavesARefusedRecordUnregistered) {
  grWindowDef *w = window(), *fixed = window(), *refused = window();
  fixed->fixedSize = 1;
  int id = open(w, 300, 120);
  EXPECT_EQ(open(w, 300, 120), id);
  EXPECT_EQ(fakeOpenCount(), 1);
  EXPECT_EQ(fakeWindow(id)->resizable, 1);
  EXPECT_EQ(w->initWidth, 300);
  EXPECT_EQ(w->isOpen, 1);
  EXPECT_EQ(getWindow(id), w);
  EXPECT_EQ(fakeWindow(open(fixed))->resizable, 0);
  EXPECT_EQ(grWindowList->element, fixed);

  fakeRefuseOpen = true;
  refused->id = 77; /* what a record opened before kept */
  EXPECT_EQ(open(refused), 0);
  EXPECT_EQ(refused->id, 0);
  EXPECT_EQ(refused->isOpen, 0);
  EXPECT_EQ(elemPos(grWindowList, refused), -1);
  EXPECT_EQ(getWindow(0), nullptr);
}

TEST_F(Dispatch, ObjectsAndTheirSavedHeadsStayInStep) {
  grWindowDef *w = window();
  grObjDef *a = object(w, "a", grUser, 1, 0, 10, 10);
  grObjDef *b = object(w, "b", grUser, 2, 0, 10, 10);
  object(w, "gone", grUser, 9, 0, 10, 10);
  rmObject(w, lastNode);
  grObjDef *c = object(w, "c", grUser, 3, 0, 10, 10);
  EXPECT_EQ(nbElem(w->objects), 3);
  EXPECT_EQ(w->objects->id, lastNode);
  EXPECT_EQ(winGetNthObject(w, 0)->x, 3);
  EXPECT_EQ(winGetNthObject(w, 1)->x, 2);
  c->x = 99; /* the saved head is a copy */
  EXPECT_EQ(winGetNthObject(w, 0)->x, 3);

  int id = open(w);
  mainEvent(id, grEvButtonDown, 5, 5, 0); /* c has moved away: b takes hover, focus and capture */
  EXPECT_EQ(grLeftCapture, b);
  EXPECT_EQ(w->focus, b);
  delObject(w, b);
  EXPECT_EQ(grLeftCapture, nullptr);
  EXPECT_EQ(w->focus, nullptr);
  EXPECT_EQ(w->hover, nullptr);
  EXPECT_EQ(nbElem(w->objects), 2);
  EXPECT_EQ(winGetNthObject(w, 0)->x, 3);
  EXPECT_EQ(winGetNthObject(w, 1)->x, 1);
  delObject(w, b); /* no longer registered: nothing */
  rmObject(w, 424242);
  EXPECT_EQ(nbElem(w->savedHeads), 2);

  /* Removing the front object forgets what it held, and only that. */
  w->focus = w->hover = grLeftCapture = grRightCapture = a;
  delObject(w, c);
  EXPECT_EQ(nbElem(w->objects), 1);
  EXPECT_EQ(std::vector<grObjDef *>({w->focus, w->hover, grLeftCapture, grRightCapture}),
            std::vector<grObjDef *>(4, a));
  delObject(w, a);
  EXPECT_EQ(std::vector<grObjDef *>({w->focus, w->hover, grLeftCapture, grRightCapture}),
            std::vector<grObjDef *>(4, nullptr));

  cleanWindow(w);
  EXPECT_EQ(w->objects, nullptr);
  EXPECT_EQ(w->savedHeads, nullptr);
}

TEST_F(Dispatch, RedrawFillsOnlyAFullRedrawAndDrawsFrontFirst) {
  grWindowDef *w = window();
  object(w, "first", grUser, 0, 0, 10, 10);
  object(w, "second", grButton, 0, 0, 10, 10);
  object(w, "unknown", 77, 0, 0, 10, 10);
  int id = open(w, 120, 80);
  fakeLog.clear();
  mainRedraw(id, 1);
  EXPECT_EQ(fakeLog, (std::vector<std::string>{"color 172", "rect " + std::to_string(id) + ": 0 0 119 79",
                                               "draw second", "draw first"}));
  fakeLog.clear();
  mainRedraw(id, 0);
  EXPECT_EQ(fakeLog, (std::vector<std::string>{"draw second", "draw first"}));
  fakeLog.clear();
  mainRedraw(id + 1, 1);
  EXPECT_TRUE(fakeLog.empty());
}

static void dotAtOrigin(grObjDef *) { putPixel(0, 0); }

/* A user object's function draws at once: it must land in the object's own
   window even when another window was drawn in last (the event that asks
   for the redraw does not choose a window). */
TEST_F(Dispatch, AnObjectIsDrawnIntoItsOwnWindowWhateverWasDrawnBefore) {
  grWindowDef *main = window(), *tool = window();
  grUserDef *inMain = (grUserDef *)object(main, "inMain", grUser, 0, 0, 10, 10);
  grUserDef *inTool = (grUserDef *)object(tool, "inTool", grUser, 0, 0, 10, 10);
  inMain->drawFn = inTool->drawFn = dotAtOrigin;
  int mainId = open(main), toolId = open(tool);
  const struct {
    int current;
    grUserDef *drawn;
    int expected;
  } cases[] = {{mainId, inTool, toolId}, {toolId, inMain, mainId}, {toolId, inTool, toolId}};
  for (auto c : cases) {
    setDrawWindow(c.current);
    fakeLog.clear();
    objDraw(c.drawn);
    EXPECT_EQ(fakeLog, (std::vector<std::string>{"pixel " + std::to_string(c.expected) + ": 0 0"}));
  }
  /* A partial redraw selects nothing of its own either. */
  setDrawWindow(mainId);
  fakeLog.clear();
  mainRedraw(toolId, 0);
  EXPECT_EQ(fakeLog, (std::vector<std::string>{"pixel " + std::to_string(toolId) + ": 0 0"}));
}

static int popupShown;
TEST_F(Dispatch, AShownPopupTakesTheEventsAndIsDrawnLast) {
  grWindowDef *w = window();
  object(w, "o", grUser, 0, 0, 100, 100);
  popupMenuDef *popup = (popupMenuDef *)&popupShown; /* the hooks only pass it on */
  w->popup = popup;
  popupShown = 0;
  grPopupHooks.shown = [](popupMenuDef *) { return popupShown; };
  grPopupHooks.event = [](int type, int, int, int, popupMenuDef *) {
    events.push_back("popup " + std::to_string(type));
    return 0;
  };
  grPopupHooks.draw = [](popupMenuDef *) { fakeLog.push_back("draw popup"); };
  int id = open(w);

  mainEvent(id, grEvButtonDown, 10, 10, 0); /* not shown: the object, which takes the capture */
  popupShown = 1;
  EXPECT_EQ(mainEvent(id, grEvDrag, 10, 10, 0), 0);
  EXPECT_EQ(grLeftCapture, nullptr);
  EXPECT_EQ(withoutHover(), (std::vector<std::string>{"o 0 10 10 0", "popup 2"}));
  fakeLog.clear();
  mainRedraw(id, 0);
  EXPECT_EQ(fakeLog, (std::vector<std::string>{"draw o", "draw popup"}));
}

TEST_F(Dispatch, ACapturedMenuBarOrComboGetsEverythingAndKeepsItsCapture) {
  for (int kind : {grMenuBar, grCombo}) {
    events.clear();
    grWindowDef *w = window();
    object(w, "bar", kind, 0, 0, 100, 20);
    object(w, "other", grUser, 0, 30, 100, 20);
    int id = open(w);
    mainEvent(id, grEvButtonDown, 10, 10, 0);
    mainEvent(id, grEvButtonUp, 10, 40, 0);
    mainEvent(id, grEvMove, 10, 40, 0);
    EXPECT_EQ(withoutHover(), (std::vector<std::string>{"bar 0 10 10 0", "bar 1 10 40 0", "bar 7 10 40 0"}));
    grLeftCapture = nullptr; /* the widget's own business */
    freeGraphobj();
  }
}

TEST_F(Dispatch, TheKeyFunctionSeesKeysBeforeTheFocus) {
  grWindowDef *w = window();
  grObjDef *focus = object(w, "focus", grUser, 0, 0, 50, 50);
  object(w, "under", grUser, 60, 0, 50, 50);
  static int answer;
  w->keyFn = [](int) { return answer; };
  int id = open(w);

  answer = -1;
  EXPECT_EQ(mainEvent(id, grEvKey, 70, 10, 'a'), 0);
  answer = 5;
  EXPECT_EQ(mainEvent(id, grEvKey, 70, 10, 'b'), 1);
  answer = 0;
  mainEvent(id, grEvKey, 70, 10, 'c'); /* no focus: the object under the pointer */
  setFocus(w, focus);
  mainEvent(id, grEvKey, 70, 10, 'd');
  EXPECT_EQ(withoutHover(), (std::vector<std::string>{"under 3 70 10 99", "focus 3 70 10 100"}));
}

TEST_F(Dispatch, LockWindowRaisesAWindowAndTheDepthWithoutALoop) {
  grWindowDef *a = window(), *b = window();
  int idA = open(a);
  open(b);
  int oldNode = a->nodeId;
  fakePostRedraw(idA, 0);
  fakePostRedraw(idA, 0);
  lockWindow(idA);
  EXPECT_EQ(grWindowList->element, a);
  EXPECT_EQ(nbElem(grWindowList), 2); /* moved, not added twice */
  EXPECT_NE(a->nodeId, oldNode);
  EXPECT_EQ(grWindowList->id, a->nodeId);
  EXPECT_EQ(grModalDepth, 1);
  EXPECT_EQ(fakeWaiting(), 1);
  lockWindow(999); /* unknown: nothing */
  EXPECT_EQ(grModalDepth, 1);
  stopBlockLoop();
  stopBlockLoop();
  EXPECT_EQ(grModalDepth, 0);

  /* A modal loop with no window left ends at the next event. */
  freeGraphobj();
  startBlockLoop();
  EXPECT_EQ(mainEvent(idA, grEvMove, 0, 0, 0), 0);
  stopBlockLoop();
  EXPECT_EQ(emptyShortcut(), 0);
}
