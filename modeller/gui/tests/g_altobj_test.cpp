/* The slide, the RGB swatch, the plot and the clock over the port in
   memory; their drawing is read from the port's log. (The swatch's pixels
   are checked on the real port, in live/colour_dialogs_test.) */
#include "g_altobj.h"

#include <time.h>

#include "fixed.h"
#include "listkinds.h"

namespace {

/* The minute hand of a clock centred at (61, 61) with radii 50. */
std::string minuteHand(int minute) {
  int a = 90 - minute * 6;
  while (a < 0) a += 360;
  char line[64];
  snprintf(line, sizeof line, "line 2: 61 61 %d %d", 61 + ((fixedCos(a) * 38) >> 12), 61 - ((fixedSin(a) * 38) >> 12));
  return line;
}

/* The hour hand of the same clock, for the hour and minute given. */
std::string hourHand(int hour, int minute) {
  int a = 90 - minute / 2 - (hour % 12) * 30;
  while (a < 0) a += 360;
  char line[64];
  snprintf(line, sizeof line, "line 2: 61 61 %d %d", 61 + ((fixedCos(a) * 30) >> 12), 61 - ((fixedSin(a) * 30) >> 12));
  return line;
}

class AltObj : public ::testing::Test {
 protected:
  ScopedKinds kinds;
  grWindowDef window{};
  int id = 0;
  void SetUp() override {
    fakePortReset();
    installButtonKinds(kinds);
    initFixed();
    id = addWindow(&window, 4, 4, "alt", 300, 200);
    fakeLog.clear();
  }
  void TearDown() override {
    rmWindow(id);
    cleanWindow(&window);
  }
  grObjDef at(int x, int y, int w, int h) {
    grObjDef t = makeWidget<grObjDef>(grButton, &window, x, y, w, h);
    t.resize = 15;
    t.hasFocus = 1;
    return t;
  }
};

TEST_F(AltObj, SlideShowsThePerMilleAsABarAndAPercentage) {
  grObjDef t = at(10, 10, 100, 20);
  grUserDef *s = makeSlide(&t, 0, 215, 180);
  EXPECT_EQ(s->type, grUser);
  EXPECT_EQ(s->resize, 0);
  EXPECT_EQ(s->hasFocus, 0);
  EXPECT_EQ(s->eventFn(grEvButtonDown, 20, 20, 0, s), 1);
  const struct {
    int value;
    const char *rest, *done, *text;
  } cases[] = {
      {450, "55 11 108 28", "11 11 54 28", "46 27 45 %"},
      {1000, "109 11 108 28", "11 11 108 28", "42 27 100 %"},
      {1500, "109 11 108 28", "11 11 108 28", "42 27 150 %"},
      {-50, "11 11 108 28", "11 11 10 28", "46 27 -5 %"},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.value);
    ((slideDef *)s->data)->value = c.value;
    fakeLog.clear();
    objDraw(s);
    EXPECT_EQ(lastColorOf("rect 2: 10 10 110 30"), "0");
    EXPECT_EQ(lastColorOf(std::string("rect 2: ") + c.rest), "215");
    EXPECT_EQ(lastColorOf(std::string("rect 2: ") + c.done), "180");
    EXPECT_EQ(lastColorOf(std::string("string 2: ") + c.text), "215");
  }
  freeSlide(s);
  freeSlide(nullptr);

  /* 1000 inner pixels: the clamp at 0 and at 1000 shows to the pixel. */
  grObjDef wide = at(0, 10, 1002, 20);
  s = makeSlide(&wide, 0, 215, 180);
  const struct {
    int value;
    const char *done;
  } clamps[] = {{1000, "rect 2: 1 11 1000 28"}, {1500, "rect 2: 1 11 1000 28"}, {-5, "rect 2: 1 11 0 28"}};
  for (auto c : clamps) {
    ((slideDef *)s->data)->value = c.value;
    fakeLog.clear();
    objDraw(s);
    EXPECT_EQ(lastColorOf(c.done), "180") << c.value;
  }
  freeSlide(s);
}

/* Drawn inside a holder, each turns the holder's clipping off again. */
TEST_F(AltObj, DrawingInsideAHolderLeavesNoClipping) {
  grObjDef holder = at(0, 0, 300, 200);
  grObjDef t = at(10, 10, 102, 102);
  t.parent = &holder;
  short values[2] = {0, 1};
  plotDef p = {1, 3, 10, -10, 5, -5, 2, 5, values};
  grUserDef *objects[] = {makeSlide(&t, 500, 215, 180), makeDitherRgb(&t, 0x0000FF, 0, 2), makePlotObj(&t, &p),
                          makeClock(&t)};
  for (grUserDef *o : objects) {
    o->parent = &holder;
    fakeLog.clear();
    objDraw(o);
    auto clips = logged("pclip");
    EXPECT_FALSE(clips.empty());
    EXPECT_EQ(clips.back(), "pclip 2: 0 0 0 0");
  }
  freeSlide(objects[0]);
  freeDitherRgb(objects[1]);
  freePlotObj(objects[2]);
  freeClock(objects[3]);
}

TEST_F(AltObj, SwatchDrawsOneImageOfItsSizeAndNothingWithoutArea) {
  grObjDef t = at(10, 10, 70, 20);
  grUserDef *s = makeDitherRgb(&t, 0x0000FF, 0, 2);
  objDraw(s);
  EXPECT_EQ(fakeLog, (std::vector<std::string>{"image 2: 10 10 70 20"}));
  EXPECT_EQ(fakeImageCount(), 0);
  /* One pixel of either side is enough. */
  for (int side : {0, 1}) {
    s->width = side ? 70 : 1;
    s->height = side ? 1 : 20;
    fakeLog.clear();
    objDraw(s);
    EXPECT_EQ(logged("image").size(), 1u) << side;
  }
  s->width = 70;
  s->height = 0;
  fakeLog.clear();
  objDraw(s);
  EXPECT_TRUE(fakeLog.empty());
  freeDitherRgb(s);
}

TEST_F(AltObj, PlotDrawsTheChosenAxesAndJoinsTheSamples) {
  short values[3] = {0, 5, -5};
  plotDef p = {1, 1, 10, -10, 5, -5, 3, 5, values};
  grObjDef t = at(10, 10, 100, 50);
  grUserDef *o = makePlotObj(&t, &p);
  const std::string vertical = "line 2: 60 10 60 60", horizontal = "line 2: 10 35 110 35";
  const struct {
    unsigned axes;
    bool v, h;
  } axes[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}, {4, true, true}};
  for (auto a : axes) {
    SCOPED_TRACE(a.axes);
    p.axes = a.axes;
    fakeLog.clear();
    objDraw(o);
    EXPECT_EQ(wasLogged(vertical), a.v);
    EXPECT_EQ(wasLogged(horizontal), a.h);
  }
  EXPECT_EQ(lastColorOf(vertical), "180");
  EXPECT_EQ(lastColorOf("rect 2: 10 10 110 60"), "0");
  EXPECT_EQ(lastColorOf("line 2: 60 35 85 10"), "5");
  EXPECT_EQ(lastColorOf("line 2: 85 10 110 60"), "5");
  EXPECT_EQ(fakeLog.front(), "clip 2: 10 10 110 60");
  EXPECT_EQ(fakeLog.back(), "clip 2: 0 0 0 0");

  /* One sample: no curve; two: one line. Equal bounds or another kind:
     the background; a range of 1 is a range. */
  p.count = 1;
  fakeLog.clear();
  objDraw(o);
  EXPECT_EQ(logged("line").size(), 2u);
  p.count = 2;
  fakeLog.clear();
  objDraw(o);
  EXPECT_EQ(logged("line").size(), 3u);
  p.xMin = 0;
  p.xMax = 1;
  fakeLog.clear();
  objDraw(o);
  EXPECT_FALSE(logged("line").empty());
  p.xMin = p.xMax = 10; /* no x range */
  fakeLog.clear();
  objDraw(o);
  EXPECT_TRUE(logged("line").empty());
  p.xMin = -10;
  for (int k = 0; k < 2; k++) {
    p.count = 3;
    p.kind = (unsigned char)(k ? 2 : 1);
    p.yMax = (short)(k ? 5 : -5);
    fakeLog.clear();
    objDraw(o);
    EXPECT_TRUE(logged("line").empty());
    EXPECT_TRUE(wasLogged("rect 2: 10 10 110 60"));
  }
  freePlotObj(o);
}

/* The clocks read a settable time for the test's length: ten past ten and
   seventeen minutes, local time, unless a case moves it. */
class ClockTime {
 public:
  static time_t now;
  ClockTime() {
    struct tm local = {};
    local.tm_year = 126;
    local.tm_mon = 11;
    local.tm_mday = 17;
    local.tm_hour = 10;
    local.tm_min = 17;
    local.tm_isdst = -1;
    now = mktime(&local);
    clockSetTimeSource(read);
  }
  ~ClockTime() { clockSetTimeSource(nullptr); }
  static time_t read() { return now; }
  static void advance(int seconds) { now += seconds; }
};
time_t ClockTime::now;

TEST_F(AltObj, ClockDrawsItsFaceOnceAMinuteAndStopsWithItsTimer) {
  ClockTime clockTime;
  int timersBefore = fakeTimerCount();
  grObjDef t = at(10, 10, 102, 102);
  grUserDef *c = makeClock(&t);
  clockDef *k = (clockDef *)c->data;
  EXPECT_EQ(c->resize, 15); /* the whole head is kept */
  EXPECT_EQ(fakeTimerCount(), timersBefore + 1);
  EXPECT_EQ(k->forced, 1);
  EXPECT_EQ(k->numbers, 1);

  objDraw(c);
  EXPECT_EQ(k->forced, 0);
  EXPECT_EQ(k->hour, 10);
  EXPECT_EQ(k->minute, 17);
  /* Centre (61, 61), radii 50. */
  for (const char *s : {"string 2: 54 40 12", "string 2: 92 69 3", "string 2: 58 99 6", "string 2: 23 69 9"})
    EXPECT_EQ(lastColorOf(s), "5") << s;
  EXPECT_EQ(lastColorOf("ellipse 2: 61 61 50 50"), "5");
  EXPECT_EQ(lastColorOf("line 2: 111 61 103 61"), "5"); /* 3 o'clock: an hour tick */
  int c6 = fixedCos(6), s6 = fixedSin(6);
  char minuteTick[64];
  snprintf(minuteTick, sizeof minuteTick, "line 2: %d %d %d %d", 61 + ((c6 * 50) >> 12), 61 + ((s6 * 50) >> 12),
           61 + ((c6 * 46) >> 12), 61 + ((s6 * 46) >> 12));
  EXPECT_EQ(lastColorOf(minuteTick), "0");
  EXPECT_EQ(lastColorOf("disc 2: 61 61 4 4"), "0");
  EXPECT_EQ(lastColorOf(minuteHand(17)), "0");
  EXPECT_EQ(lastColorOf(hourHand(10, 17)), "0");

  /* Within the same minute (to 10:17:42) the timer draws nothing; at 10:18 it
     erases the old hands and draws the new ones. */
  ClockTime::advance(42);
  fakeLog.clear();
  fakeFireTimers();
  EXPECT_TRUE(fakeLog.empty());
  ClockTime::advance(18);
  fakeFireTimers();
  EXPECT_EQ(k->minute, 18);
  EXPECT_EQ(lastColorOf(minuteHand(18)), "0");
  EXPECT_TRUE(wasLogged(minuteHand(17))) << "the old hand erased";

  /* Drawn by its window within the same minute: the whole face again. */
  fakeLog.clear();
  clockDraw(c);
  EXPECT_TRUE(wasLogged("line 2: 110 10 11 10")) << "the raised frame";
  EXPECT_TRUE(wasLogged("ellipse 2: 61 61 50 50"));
  int c30 = fixedCos(30), s30 = fixedSin(30);
  char hourTick[64];
  snprintf(hourTick, sizeof hourTick, "line 2: %d %d %d %d", 61 + ((c30 * 50) >> 12), 61 + ((s30 * 50) >> 12),
           61 + ((c30 * 42) >> 12), 61 + ((s30 * 42) >> 12));
  EXPECT_EQ(lastColorOf(hourTick), "5");

  /* Another minute: the old hands are erased in the background colour
     first, the hour hand turning half a degree a minute from noon; at
     3:02 or 3:03 it stands at 359 degrees, not 0. */
  const struct { int hour, minute; } drawn[] = {{0, 48}, {3, 48}, {11, 48}, {13, 48}, {23, 48}, {3, 2}, {3, 3}};
  for (auto d : drawn) {
    k->hour = d.hour;
    k->minute = d.minute;
    fakeLog.clear();
    clockUpdate(c);
    EXPECT_EQ(lastColorOf(minuteHand(d.minute)), "172") << d.hour << ":" << d.minute;
    EXPECT_EQ(lastColorOf(hourHand(d.hour, d.minute)), "172") << d.hour << ":" << d.minute;
  }

  /* Another hour at the same minute is a change too. */
  k->hour = 9;
  k->minute = 18;
  fakeLog.clear();
  clockUpdate(c);
  EXPECT_EQ(k->hour, 10);
  EXPECT_EQ(lastColorOf(hourHand(10, 18)), "0");

  /* Drawn after another window: in its own. */
  grWindowDef other{};
  addWindow(&other, 4, 4, "other", 100, 100);
  setDrawWindow(other.id);
  fakeLog.clear();
  clockDraw(c);
  EXPECT_TRUE(wasLogged("ellipse 2: 61 61 50 50"));

  /* Without numbers the face has no text. */
  k->numbers = 0;
  fakeLog.clear();
  clockDraw(c);
  EXPECT_TRUE(logged("string").empty());
  k->numbers = 1;

  /* An odd size: centre and radii from the size less the frame, halved. */
  c->width = c->height = 103;
  fakeLog.clear();
  clockDraw(c);
  EXPECT_TRUE(wasLogged("ellipse 2: 61 61 50 50"));
  c->width = c->height = 102;

  /* A closed window is not drawn into. */
  window.isOpen = 0;
  fakeLog.clear();
  clockDraw(c);
  EXPECT_TRUE(fakeLog.empty());
  window.isOpen = 1;

  /* Nor is a clock not yet put in a window. */
  grObjDef loose = at(10, 10, 102, 102);
  loose.owner = nullptr;
  grUserDef *unowned = makeClock(&loose);
  fakeLog.clear();
  clockDraw(unowned);
  EXPECT_TRUE(fakeLog.empty());
  freeClock(unowned);

  freeClock(c);
  EXPECT_EQ(fakeTimerCount(), timersBefore);
}

}  // namespace
