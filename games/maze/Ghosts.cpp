// Ghost direction choosers and the eyes' loop guard.
#include "Ghosts.h"

#include "Levels.h"

#include <cstdlib>
#include <cstring>

namespace {

// Indexed by ghost kind and subtracted from the sheet numbers of kind 0.
const int16 kOffsets[4] = {0, 61, 36, 13};

// Anything but the four directions gives kStopped, so for a ghost that is not moving the "no
// turning back" tests rule out none of the four.
int16 reverse(int16 d) {
  switch (d) {
    case kLeft:
      return kRight;
    case kRight:
      return kLeft;
    case kDown:
      return kUp;
    case kUp:
      return kDown;
    default:
      return kStopped;
  }
}

// The cell one step that way, wrapping at the edges.
void step(int16 d, int16& column, int16& row) {
  // Other directions leave the cell as it is, so CheckDir and CheckEyesDir then test the given
  // cell itself.
  if (d == kLeft) column = column == 0 ? kMazeColumns - 1 : column - 1;
  if (d == kRight) column = column + 1 >= kMazeColumns ? 0 : column + 1;
  if (d == kDown) row = row + 1 >= kMazeRows ? 0 : row + 1;
  if (d == kUp) row = row == 0 ? kMazeRows - 1 : row - 1;
}

// Open values are 0, 46 to 48 and those above 75; apart from 0 these are the ones IsEatable
// accepts.
bool ghostWall(uint8 v) { return (v >= 1 && v <= 45) || (v >= 49 && v <= 75); }
bool eyesWall(uint8 v) { return (v >= 1 && v <= 44) || (v >= 49 && v <= 75); }

// The neighbourhood a chooser looks at: free(d) for d = 1-4 and the target.
struct Look {
  bool free[5];
  int16 targetColumn, targetRow;
};

Look look(const Blit* g, bool eyes, int16 targetColumn, int16 targetRow) {
  Look l;
  // Slot 0 is none of the four directions. Holding it blocked means that indexing free with 0 does
  // not pass for an open way.
  l.free[0] = false;
  for (int16 d = kLeft; d <= kUp; d++)
    l.free[d] = eyes ? CheckEyesDir(d, g->column, g->row) : CheckDir(d, g->column, g->row);
  l.targetColumn = targetColumn;
  l.targetRow = targetRow;
  return l;
}

// Whether moving that way brings the ghost closer, by plain coordinates that ignore the wrap at
// the edges. Being level with the target on that axis counts as not ahead.
bool ahead(const Blit* g, const Look& l, int16 d) {
  switch (d) {
    case kLeft:
      return l.targetColumn < g->column;
    case kRight:
      return l.targetColumn > g->column;
    case kDown:
      return l.targetRow > g->row;
    case kUp:
      return l.targetRow < g->row;
    default:
      return false;
  }
}

// The turn at right angles to the current direction that leads towards the target, or kStopped
// when the ghost is already level with it on that axis. The result may be blocked; callers check
// free themselves.
int16 across(const Blit* g, const Look& l) {
  if (g->direction == kLeft || g->direction == kRight)
    return l.targetRow > g->row ? kDown : l.targetRow < g->row ? kUp : kStopped;
  if (g->direction == kDown || g->direction == kUp)
    return l.targetColumn > g->column ? kRight : l.targetColumn < g->column ? kLeft : kStopped;
  return kStopped;
}

// Only the reverse is excluded, so the current direction can be the answer as well. Lower
// direction numbers win.
int16 firstTurn(const Blit* g, const Look& l) {
  for (int16 d = kLeft; d <= kUp; d++)
    if (l.free[d] && d != reverse(g->direction)) return d;
  return kStopped;
}

// Compares direction numbers, not geometry: for direction 1 it skips 1 and 2 and tries 3 and 4.
// With no match the candidate is returned as given.
int16 fallback(const Blit* g, const Look& l, int16 candidate) {
  for (int16 d = kLeft; d <= kUp; d++)
    if (l.free[d] && d != g->direction - 1 && d != g->direction && d != g->direction + 1) return d;
  return candidate;
}

// The first blit is the target of the chasing choosers and of AwayDir, seen with the walls of a
// living ghost; only DeadDir looks elsewhere.
Look chaseLook(const Blit* g) { return look(g, false, blits[0]->column, blits[0]->row); }

void applyGhost(Blit* g, int16 d) {
  if (d != g->direction) SetGhostDir(g, d);
}

}  // namespace

int16 GhostSheetOffset(int16 kind) { return kind >= 0 && kind < 4 ? kOffsets[kind] : 0; }

bool CheckDir(int16 direction, int16 column, int16 row) {
  step(direction, column, row);
  return !ghostWall(GetMazeCell(column, row));
}

bool CheckEyesDir(int16 direction, int16 column, int16 row) {
  step(direction, column, row);
  return !eyesWall(GetMazeCell(column, row));
}

void SetGhostDir(Blit* g, int16 d) {
  SetBlitDir(g, d);
  const int16 sheets[5] = {-1, 66, 68, 63, 72};
  // Kind 1 going left, for example, shows sheet 66 - 61 = 5. Slot 0 of the table is a filler the
  // range test keeps out of use.
  if (d >= kLeft && d <= kUp) SetSheet(g, (int16)(sheets[d] - GhostSheetOffset(g->kind)));
}

void SetAwayDir(Blit* g, int16 d) {
  SetBlitDir(g, d);
  if (d < kLeft || d > kUp) return;
  const int16 o = GhostSheetOffset(g->kind);
  // The direction above is set in every case; only the sheet may be held back. Sheet 71 - o is not
  // replaced here at all, and 70 - o stays until kOneSecond has passed since the timestamp.
  if (g->sheet == 71 - o) return;
  if (g->sheet == 70 - o && GameNow() - g->timestamp < kOneSecond) return;
  const int16 sheets[5] = {-1, 67, 69, 64, 73};
  SetSheet(g, (int16)(sheets[d] - o));
}

void SetEyesDir(Blit* g, int16 d) {
  SetBlitDir(g, d);
  if (d < kLeft || d > kUp || GameNow() - g->timestamp < kOneSecond) return;
  // No kind offset here: eyes look the same for every ghost.
  const int16 sheets[5] = {-1, 14, 15, 13, 16};
  SetSheet(g, sheets[d]);
}

void ChooseDir(Blit* g) {
  switch (g->kind) {
    case 0:
      StraightDir(g);
      break;
    case 1:
      QuasiStraightDir(g);
      break;
    case 2:
      OrthoDir(g);
      break;
    default:
      RandomDir(g);
      break;
  }
}

// Priority is straight on while that nears the target, then the turn across, then straight on
// regardless, then any turn. A ghost at column 5, row 3 going left after a target at column 2, row
// 7 keeps left while it is free, and tries down once it is not.
void StraightDir(Blit* g) {
  Look l = chaseLook(g);
  int16 d = g->direction;
  if (ahead(g, l, d) && l.free[d]) return;
  int16 a = across(g, l);
  if (a != kStopped) {
    if (l.free[a]) return applyGhost(g, a);
    d = a;
  }
  if (l.free[g->direction]) return applyGhost(g, g->direction);
  int16 t = firstTurn(g, l);
  applyGhost(g, t != kStopped ? t : fallback(g, l, d));
}

// Differs from StraightDir in taking the first open way in direction order before weighing the
// turn towards the target, so it chases less directly.
void QuasiStraightDir(Blit* g) {
  Look l = chaseLook(g);
  int16 d = g->direction;
  if (ahead(g, l, d) && l.free[d]) return;
  int16 t = firstTurn(g, l);
  if (t != kStopped) return applyGhost(g, t);
  int16 a = across(g, l);
  if (a != kStopped) {
    if (l.free[a]) return applyGhost(g, a);
    d = a;
  }
  applyGhost(g, fallback(g, l, d));
}

// Tries the turn across first, so the ghost leaves its line at the first opening that leads
// towards the target. Straight on is tested only when it is already level on the other axis.
void OrthoDir(Blit* g) {
  Look l = chaseLook(g);
  int16 d = g->direction;
  int16 a = across(g, l);
  if (a != kStopped) {
    if (l.free[a]) return applyGhost(g, a);
    d = a;
  }
  if (ahead(g, l, d) && l.free[d]) return applyGhost(g, d);
  int16 t = firstTurn(g, l);
  applyGhost(g, t != kStopped ? t : fallback(g, l, d));
}

void RandomDir(Blit* g) {
  Look l = chaseLook(g);
  bool drawn[5] = {};
  int counted = 0;
  while (counted < 4) {
    int16 d = (int16)((random() & 3) + 1);
    // Repeats do not count, so the loop ends after four distinct directions. The first open one
    // that does not turn back is taken.
    if (drawn[d]) continue;
    drawn[d] = true;
    if (l.free[d] && d != reverse(g->direction)) return applyGhost(g, d);
    counted++;
  }
  // Reached when at most the reverse is open. If that is blocked too, the direction stays
  // unchanged.
  for (int16 d = kLeft; d <= kUp; d++)
    if (l.free[d]) return applyGhost(g, d);
}

void AwayDir(Blit* g) {
  Look l = chaseLook(g);
  int16 d = g->direction;
  // The mirror of ahead: true when moving that way widens the distance on its axis.
  auto away = [&](int16 way) {
    switch (way) {
      case kLeft:
        return l.targetColumn > g->column;
      case kRight:
        return l.targetColumn < g->column;
      case kDown:
        return l.targetRow < g->row;
      case kUp:
        return l.targetRow > g->row;
      default:
        return false;
    }
  };
  int16 result = d;
  if (!(away(d) && l.free[d])) {
    int16 a = kStopped;
    if (d == kLeft || d == kRight)
      a = g->row > l.targetRow ? kDown : g->row < l.targetRow ? kUp : kStopped;
    else if (d == kDown || d == kUp)
      a = g->column > l.targetColumn ? kRight : g->column < l.targetColumn ? kLeft : kStopped;
    if (a != kStopped && l.free[a]) {
      result = a;
    } else {
      int16 candidate = a != kStopped ? a : d;
      // The first open turn is only a candidate here, unlike in the chasing choosers: fallback may
      // still replace it with an open direction whose number is not next to the current one.
      int16 t = firstTurn(g, l);
      if (t != kStopped) candidate = t;
      result = fallback(g, l, candidate);
    }
  }
  if (result != g->direction)
    SetAwayDir(g, result);
  else if (g->sheet == 70 - GhostSheetOffset(g->kind) && GameNow() - g->timestamp >= kOneSecond)
    SetAwayDir(g, g->direction);
}

void DeadDir(Blit* g) {
  Look l = look(g, true, g->homeColumn, g->homeRow);
  int16 d = g->direction;
  int16 result;
  int16 a = across(g, l);
  int16 t = firstTurn(g, l);
  if (ahead(g, l, d) && l.free[d])
    result = d;
  else if (a != kStopped && l.free[a])
    result = a;
  else if (l.free[d])
    result = d;
  else if (t != kStopped)
    result = t;
  else
    result = fallback(g, l, d);
  // The loop guard has the last word over the choice above. It counts directions from 0, hence the
  // skipped slot.
  result = GhostAvoidLoop(g, result, g->homeColumn, g->homeRow, l.free + 1);
  if (result != g->direction) SetEyesDir(g, result);
}

int16 GhostAvoidLoop(Blit* g, int16 proposed, int16 homeColumn, int16 homeRow, const bool free[4]) {
  // Shifts the history down by one and drops the oldest entry, making room for the newest in
  // front. The ranges overlap, so memcpy would not do.
  memmove(g->history[1], g->history[0], sizeof g->history - sizeof g->history[0]);
  const uint8 newest[4] = {(uint8)g->column, (uint8)g->row, (uint8)g->direction, (uint8)proposed};
  memcpy(g->history[0], newest, 4);
  bool seen = false;
  // A zero direction or choice marks an unused entry, as ClearHistory leaves them, and ends the
  // search. A match on cell, direction and proposal means the eyes have been here before.
  for (int i = 1; i < kHistoryLength && g->history[i][2] != 0 && g->history[i][3] != 0; i++)
    if (memcmp(g->history[i], newest, 4) == 0) {
      seen = true;
      break;
    }
  int16 result = proposed;
  if (seen) {
    auto isFree = [&](int16 d) { return d >= kLeft && d <= kUp && free[d - 1]; };
    int16 r = reverse(proposed);
    // For a proposed side turn, take the opposite side if it is open. If the proposal was straight
    // on, its reverse would mean turning back, so the side turns below are tried instead.
    if (isFree(r) && r != reverse(g->direction)) {
      result = r;
    } else {
      int16 first, second;
      if (g->direction == kLeft || g->direction == kRight) {
        // Prefers the side leading home: at row 3 with home in row 7, down comes before up.
        first = g->row < homeRow ? kDown : kUp;
        second = first == kDown ? kUp : kDown;
      } else {
        first = g->column > homeColumn ? kLeft : kRight;
        second = first == kLeft ? kRight : kLeft;
      }
      result = isFree(first) ? first : isFree(second) ? second : proposed;
    }
  }
  // Records the choice actually made, so later visits are compared with that and not with the
  // rejected proposal.
  g->history[0][3] = (uint8)result;
  return result;
}

void ClearHistory(Blit* g) { memset(g->history, 0, sizeof g->history); }
