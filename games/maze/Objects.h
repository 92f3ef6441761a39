// The maze game's moving objects (player, four ghosts, fruit place): the
// record, animation scripts, frames and the collision test.
#pragma once

#include "GamePrefs.h"
#include "Sprites.h"

#include <Rect.h>
#include <SupportDefs.h>

// Directions.
enum { kStopped = 0, kLeft = 1, kRight = 2, kDown = 3, kUp = 4 };

const bigtime_t kPillLength = 7000000;
const bigtime_t kOneNHalfSecondTime = 1500000;
const bigtime_t kFruitLength = 2500000;
const bigtime_t kFruitStep = 4000000;
const bigtime_t kOneSecond = 1000000;
const int64 kLurkTime = 30;
extern const int32 GhostPoints[4];
extern const int32 FruitPoints[4];
enum { kHistoryLength = 300 };

// One moving object.
struct Blit {
  uint32 type;  // 'pelk', 'ghsb', 'frub', 'fake'
  uint32 initialType;
  int16 x, y, prevX, prevY;
  int16 dx, dy, prevDx, prevDy;
  int16 column, row, homeColumn, homeRow;
  int16 wrapX, wrapY;
  int16 sheet, frame, frameCount;
  int16 kind;
  int16 direction, prevDirection, homeDirection, eatenOrder;
  bigtime_t timestamp;
  bigtime_t framePeriod, lastFrameChange;
  int64 cycleCount;
  int64 homeCounter;  // >= 0 waiting at home, -1 leaving, -2 free
  int64 frightened, dead, active, alternateForm;
  const FrameSequence* mainSequence;
  const FrameSequence* overlaySequence;
  const XSheet* script;
  uint8 history[kHistoryLength][4];  // column, row, direction, chosen; newest first
  uint8 background[3072];
};

// Game-wide state of a level.
extern Blit* blits[6];  // 0 player, 1-4 ghosts, 5 fruit place
extern int16 reqDir;
extern int32 gCycle;
extern int16 Eaten;
extern bigtime_t FruitTime, PillTime;
extern BRect collRect;
extern GameLayout gLayout;  // set from the screen at start
extern FrameSet gFrames;    // the cut sequences
extern XSheet* gXSheets[kXSheetCount];

// The game's clock in microseconds; tests may replace it.
typedef bigtime_t (*GameClockFunc)();
void SetGameClock(GameClockFunc clock);
bigtime_t GameNow();

// Takes script sheet (0-73) with its sequences; above 73 shows nothing.
// Returns the main sequence's kind (ghost or fruit 0-3) or -1. Unknown ids
// or kinds are fatal ("SetSheet: Unknown ghost type." ...).
int16 SetSheet(Blit* b, int16 sheet);
void SetBlitDir(Blit* b, int16 direction);
// -1 no change, -2 next frame, -3 wrapped to frame 0.
int16 AdvanceFrame(Blit* b);
bool FixedPosition(int16 x, int16 y, int16 column, int16 row);

// Whether the two objects' drawn pixels overlap (collRect gets the overlap).
bool InterSection(const Blit* a, const Blit* b);
// The catch rule: an overlap, a shared x or y, and at least a quarter of a
// sprite side in both directions.
bool Caught(const Blit* a, const Blit* b);
