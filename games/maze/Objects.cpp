// Moving-object records: scripts, frames and collisions.
#include "Objects.h"

#include "Fatal.h"

#include <OS.h>

#include <algorithm>

// Holds the state the moving objects share, and turns a script number into what a Blit shows.
// SetSheet chooses script and sequences, AdvanceFrame steps the frame index by the game clock, and
// InterSection reads the pixels of that current frame. gXSheets, gFrames and gLayout must
// therefore be filled before objects are set up. InterSection leaves its overlap in collRect,
// which Caught then measures.
const int32 GhostPoints[4] = {200, 400, 800, 1600};
const int32 FruitPoints[4] = {500, 1000, 1500, 2000};

Blit* blits[6] = {};
int16 reqDir = 0;
int32 gCycle = 0;
int16 Eaten = 0;
bigtime_t FruitTime = 0, PillTime = 0;
BRect collRect;
// Stands in with the 800-pixel layout until StartSession replaces it for the real screen width.
GameLayout gLayout = LayoutForScreen(800);
FrameSet gFrames = {};
XSheet* gXSheets[kXSheetCount] = {};

namespace {

GameClockFunc sClock = system_time;

// The sequence a script kind and id name; kind receives 0-3 for ghosts and
// fruits. Null after the fatal report.
const FrameSequence* sequenceFor(uint32 code, int32 id, int16* kind, bool overlay) {
  *kind = -1;
  switch (code) {
    case 'eyeb':
      return gFrames.seq[9];
    case 'pelk':
      return gFrames.seq[10];
    case 'pntb':
      return gFrames.seq[8];
    case 'ghsb':
    case 'frub': {
      // Ghosts use sequences 0-3 and fruits 4-7, in the same order as kSequences: a fruit id found
      // at entry 6 gives kind 2 and seq[6].
      int first = code == 'ghsb' ? 0 : 4;
      for (int k = 0; k < 4; k++)
        if (kSequences[first + k].id == id) {
          *kind = (int16)k;
          return gFrames.seq[first + k];
        }
      DisplayFatalError(code == 'ghsb' ? "SetSheet: Unknown ghost type."
                                       : "SetSheet: Unknow fruit type.");
      return nullptr;
    }
    default:
      DisplayFatalError(overlay ? "SetSheet: Unknow impose sprite type."
                                : "SetSheet: Unknow main sprite type.");
      return nullptr;
  }
}

}  // namespace

// Null puts the system clock back, so sClock can be called without a check.
void SetGameClock(GameClockFunc clock) { sClock = clock != nullptr ? clock : system_time; }
bigtime_t GameNow() { return sClock(); }

int16 SetSheet(Blit* b, int16 sheet) {
  // The unsigned cast folds both range checks into one: -1 becomes 65535 and fails like 74 does.
  // The cleared sequences then make mainFrame return null, so the object cannot collide.
  if ((uint16)sheet > 73 || gXSheets[sheet] == nullptr) {
    b->mainSequence = b->overlaySequence = nullptr;
    b->script = nullptr;
    b->frameCount = b->frame = 0;
    b->sheet = -1;
    return -1;
  }
  const XSheet* script = gXSheets[sheet];
  b->sheet = sheet;
  b->script = script;
  // Whole microseconds per frame: 12 fps gives 83333. lastFrameChange is left alone, so the first
  // step of the new script is timed from the previous frame change.
  b->framePeriod = 1000000 / script->fps;  // fps is at least 1 once loaded
  b->frameCount = script->count;
  b->frame = 0;
  int16 kind, unused;
  b->mainSequence = sequenceFor(script->mainKind, script->mainId, &kind, false);
  // An overlay kind of 0 means none and must not reach sequenceFor, which would report it as
  // fatal. The overlay's own kind is dropped; the return value describes the main sprite.
  b->overlaySequence = script->overlayKind == 0
                           ? nullptr
                           : sequenceFor(script->overlayKind, script->overlayId, &unused, true);
  return kind;
}

// y grows downwards, so kDown is positive. Any direction other than the four leaves both steps at
// 0.
void SetBlitDir(Blit* b, int16 direction) {
  const int16 speed = gLayout.pixelSpeed;
  b->direction = direction;
  b->dx = direction == kLeft ? -speed : direction == kRight ? speed : 0;
  b->dy = direction == kDown ? speed : direction == kUp ? -speed : 0;
}

int16 AdvanceFrame(Blit* b) {
  bigtime_t now = GameNow();
  if (now - b->lastFrameChange < b->framePeriod) return -1;
  // Taking now, not the old time plus the period, means a late call moves one frame and does not
  // catch up afterwards.
  b->lastFrameChange = now;
  if (++b->frame >= b->frameCount) {
    b->frame = 0;
    return -3;
  }
  return -2;
}

// True only on the exact pixel of the cell's corner: with a left edge of 8 and a side of 32,
// column 3 matches x 104 and not 103.
bool FixedPosition(int16 x, int16 y, int16 column, int16 row) {
  return x == gLayout.playBounds.left + column * gLayout.sprSide &&
         y == gLayout.playBounds.top + row * gLayout.sprSide;
}

namespace {

// The current main frame's pixels, or null when nothing is drawn.
const BBitmap* mainFrame(const Blit* b) {
  if (b->mainSequence == nullptr || b->script == nullptr || b->frame < 0 ||
      b->frame >= b->script->count)
    return nullptr;
  int16 index = b->script->pairs[b->frame].main;
  return index < 0 ? nullptr : b->mainSequence->GetBitImage(index);
}
// Frames hold B_TRANSPARENT_8_BIT where nothing is drawn: only bytes that show can touch.
bool opaque(uint8 v) { return v != 0 && v != B_TRANSPARENT_8_BIT; }

}  // namespace

bool InterSection(const Blit* a, const Blit* b) {
  if (a->type == 'fake' || b->type == 'fake') return false;
  const int16 side = gLayout.sprSide;
  // The rectangle is half-open: with a side of 32, objects at x 0 and x 32 give left = right = 32
  // and do not touch. collRect is overwritten even when the answer is false, so read it only after
  // true.
  collRect = BRect(std::max(a->x, b->x), std::max(a->y, b->y), std::min(a->x + side, b->x + side),
                   std::min(a->y + side, b->y + side));
  if (collRect.left >= collRect.right || collRect.top >= collRect.bottom) return false;
  const BBitmap* fa = mainFrame(a);
  const BBitmap* fb = mainFrame(b);
  if (fa == nullptr || fb == nullptr) return false;
  const uint8* pa = (const uint8*)fa->Bits();
  const uint8* pb = (const uint8*)fb->Bits();
  // The smaller of the two frame sizes bounds the lookups in both, so neither pixel buffer is read
  // past its end.
  const int32 w = std::min(fa->PixelWidth(), fb->PixelWidth());
  const int32 h = std::min(fa->PixelHeight(), fb->PixelHeight());
  for (int32 y = (int32)collRect.top; y < (int32)collRect.bottom; y++)
    for (int32 x = (int32)collRect.left; x < (int32)collRect.right; x++) {
      int32 ax = x - a->x, ay = y - a->y, bx = x - b->x, by = y - b->y;
      if (ax >= w || ay >= h || bx >= w || by >= h) continue;
      if (opaque(pa[ay * fa->BytesPerRow() + ax]) && opaque(pb[by * fb->BytesPerRow() + bx]))
        return true;
    }
  return false;
}

bool Caught(const Blit* a, const Blit* b) {
  // InterSection has to run first, since it fills the collRect measured below.
  if (!InterSection(a, b) || (a->x != b->x && a->y != b->y)) return false;
  // With a side of 32 the quarter is 8: on the same row, objects 24 pixels apart overlap by 8 and
  // count, 25 apart they do not.
  const int32 quarter = gLayout.sprSide / 4;
  return collRect.right - collRect.left >= quarter && collRect.bottom - collRect.top >= quarter;
}
