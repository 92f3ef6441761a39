// Object set-up, object steps, ghost movers and the animation step.
#include "MazeGame.h"

#include "GameSound.h"
#include "Ghosts.h"
#include "Levels.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

ScoreKeeper gScore = {0, 0, 3, 0, 0, 10000};
bool gEatingSound = true;

namespace {

// Stands in while no sink is set, so users of GameSounds() need no null test. Its channels are
// never busy, so code that waits for a free channel goes straight on.
class SilentSounds : public GameSoundSink {
 public:
  void PlayChannelSound(int16, int16) override {}
  bool ChannelBusy(int16) const override { return false; }
  int16 SoundLast() const override { return -1; }
};
SilentSounds sSilent;
GameSoundSink* sSounds = &sSilent;

// Cells that the player and living ghosts may not enter; 0, 46 to 48 and everything from 76 up are
// open. Cell 45 is a wall here but not in eyesWall, so dead ghosts can pass it.
bool wall(uint8 v) { return (v >= 1 && v <= 45) || (v >= 49 && v <= 75); }
bool eyesWall(uint8 v) { return (v >= 1 && v <= 44) || (v >= 49 && v <= 75); }

int16 cellX(int16 column) { return (int16)(gLayout.playBounds.left + column * gLayout.sprSide); }
int16 cellY(int16 row) { return (int16)(gLayout.playBounds.top + row * gLayout.sprSide); }

// The move of one step: the new position and the target cell, wrapping at
// the maze edges onto the far edge cell.
struct Move {
  int16 x, y, column, row;
  bool wrapped;
};

// Looks one step ahead without changing b. The cell is the neighbour in the direction of travel,
// while x and y advance only by dx and dy. Callers therefore test the same cell on several steps
// and may store it in b only once the sprite has arrived. With moving false the neighbour is still
// worked out.
Move nextMove(const Blit* b, bool moving) {
  Move m = {b->x, b->y, b->column, b->row, false};
  if (moving) {
    m.x = (int16)(m.x + b->dx);
    m.y = (int16)(m.y + b->dy);
  }
  switch (b->direction) {
    case kLeft:
      m.column--;
      break;
    case kRight:
      m.column++;
      break;
    case kDown:
      m.row++;
      break;
    case kUp:
      m.row--;
      break;
    default:
      break;
  }
  if (m.column < 0 || m.column >= kMazeColumns || m.row < 0 || m.row >= kMazeRows) {
    // Adding the size first avoids a negative remainder: column -1 gives 19 and column 20 gives 0.
    // The sprite is put on that cell's origin at once instead of sliding there.
    m.column = (int16)((m.column + kMazeColumns) % kMazeColumns);
    m.row = (int16)((m.row + kMazeRows) % kMazeRows);
    m.x = cellX(m.column);
    m.y = cellY(m.row);
    m.wrapped = true;
  }
  return m;
}

void makeMove(Blit* b, const Move& m) {
  b->x = m.x;
  b->y = m.y;
  if (m.wrapped) b->wrapX = b->wrapY = 1;
}

// Indexed by direction; deltaPlayer and ChangePelkDir let only kLeft to kUp through as an index.
const int16 kFirstForm[5] = {-1, 43, 45, 40, 48};
const int16 kSecondForm[5] = {-1, 44, 46, 41, 49};

// The player was caught by g: everything stops.
void catchPlayer() {
  Blit* player = blits[0];
  // No life is taken yet. While dead is set the ghosts only advance their frames, and deltaPlayer
  // takes the life when the caught animation has ended.
  player->dead = 1;
  SetSheet(player, 42);
  GameSounds()->PlayChannelSound(6, gGameChannel2);
  for (int i = 0; i <= 4; i++) SetBlitDir(blits[i], kStopped);
}

bool playerAlive() { return blits[0] != nullptr && !blits[0]->dead; }

// As a 'fake' object it is handled by deltaFruitPlace from the next step on, and FruitTime starts
// the pause before another fruit.
void fruitLeaves(Blit* b) {
  b->type = 'fake';
  b->kind = -1;
  SetSheet(b, -1);
  FruitTime = GameNow();
}

// Points for the running game; an extra life rings sound 5.
void gainScore(int32 points) {
  if (AddScore(&gScore, points)) GameSounds()->PlayChannelSound(5, gGameChannel2);
}

// An uneaten fruit shows an appearing sheet, then a staying one, and leaves when that one ends
// too. An eaten fruit turns inactive, shows sheet kind + 17 and leaves once kFruitLength has
// passed since it was eaten.
bool deltaFruit(Blit* b) {
  int16 r = AdvanceFrame(b);
  if (b->active && playerAlive() && Caught(b, blits[0])) {
    SetSheet(b, (int16)(b->kind + 17));
    gainScore(FruitPoints[b->kind & 3]);
    GameSounds()->PlayChannelSound(2, gGameChannel1);
    b->active = 0;
    b->timestamp = GameNow();
  }
  static const int16 kStaying[4] = {25, 38, 0, 61};
  if (r == -3 && b->active) {
    if (b->sheet == 25 || b->sheet == 38 || b->sheet == 0 || b->sheet == 61) {
      fruitLeaves(b);
      return false;
    }
    SetSheet(b, kStaying[b->kind & 3]);
  }
  if (!b->active && GameNow() - b->timestamp >= kFruitLength) fruitLeaves(b);
  return false;
}

// Each step has one chance in a hundred, which counts only when kFruitStep has passed since the
// last fruit left and at most two ghosts are dead. The position needs no setting, as InitObjects
// placed this object and nothing moves it.
bool deltaFruitPlace(Blit* b) {
  int dead = 0;
  for (int i = 1; i <= 4; i++) dead += blits[i]->dead != 0;
  if (random() % 100 != 98 || GameNow() - FruitTime < kFruitStep || dead > 2) return false;
  b->type = 'frub';
  if (!GameSounds()->ChannelBusy(gGameChannel2)) GameSounds()->PlayChannelSound(10, gGameChannel2);
  static const int16 kAppearing[4] = {26, 39, 1, 62};
  b->kind = SetSheet(b, kAppearing[random() & 3]);
  b->timestamp = GameNow();
  b->lastFrameChange = b->timestamp;
  b->active = 1;
  return false;
}

// Needs b exactly on the cell, because the erased square is taken from b->x and b->y. GameStep has
// already restored the backgrounds, so only the maze is erased, and the background saved
// afterwards no longer shows the food.
void eatCell(Blit* b, uint8 v, PelkBitmap* image) {
  SetMazeCell(b->column, b->row, 0);
  if (image != nullptr) image->BlitterZap(b->x, b->y, gLayout.sprSide);
  ToGo--;
  gainScore(CellPoints(v));
}

PelkBitmap* sImage = nullptr;  // the image the current step draws into

// Between cells the player only moves; eating and turning wait until FixedPosition finds the
// sprite on the target cell. The life is taken before true is returned, so GameStep already sees
// the reduced count.
bool deltaPlayer(Blit* b) {
  int16 r = AdvanceFrame(b);
  if (b->dead) {
    if (r != -3) return false;
    if (gScore.lives > 0) gScore.lives--;
    if (gScore.lives == 0) SetSheet(b, -1);
    return true;
  }
  // When a run of frames ends, the second form always goes back to the first, while the first
  // changes to the second only about half the time.
  if (r == -3 && b->direction >= kLeft && b->direction <= kUp) {
    b->cycleCount++;
    if (b->alternateForm) {
      b->alternateForm = 0;
      SetSheet(b, kFirstForm[b->direction]);
    } else if (random() & 1) {
      b->alternateForm = 1;
      SetSheet(b, kSecondForm[b->direction]);
    }
  }
  b->prevDx = b->dx;
  b->prevDy = b->dy;
  // A living player stops only on a cell, so a waiting request can be tried on every step.
  if (b->direction == kStopped) {
    if (reqDir != kStopped) ChangePelkDir(b, &reqDir);
    if (b->direction == kStopped && !GameSounds()->ChannelBusy(gGameChannel1))
      GameSounds()->PlayChannelSound(7, gGameChannel1);
    if (b->direction != b->prevDirection) {
      if (b->direction == kStopped) SetSheet(b, 47);
      b->prevDirection = b->direction;
    }
    return false;
  }
  Move m = nextMove(b, true);
  if (wall(GetMazeCell(m.column, m.row))) {
    b->prevDirection = b->direction;
    SetBlitDir(b, kStopped);
    if (reqDir != kStopped) ChangePelkDir(b, &reqDir);
    return false;
  }
  makeMove(b, m);
  if (!FixedPosition(b->x, b->y, m.column, m.row)) return false;
  b->column = m.column;
  b->row = m.row;
  uint8 v = GetMazeCell(m.column, m.row);
  GameSoundSink* sounds = GameSounds();
  // Sound 7, played while the player stands still, may be cut off by eating; any other sound on
  // the channel is left to finish.
  bool quiet = !sounds->ChannelBusy(gGameChannel1) || sounds->SoundLast() == 7;
  if (v == 0) {
    if (quiet && gEatingSound) sounds->PlayChannelSound(9, gGameChannel1);
  } else if (v == 47 || (v >= 77 && v <= 80)) {
    if (quiet && gEatingSound) sounds->PlayChannelSound(8, gGameChannel1);
    eatCell(b, v, sImage);
  } else if (v == 46 || v == 48 || v == 76) {
    sounds->PlayChannelSound(3, gGameChannel2);
    eatCell(b, v, sImage);
    for (int i = 1; i <= 4; i++) {
      Blit* g = blits[i];
      // Dead ghosts stay dead, but ghosts still waiting at home are frightened as well.
      if (g->dead) continue;
      SetSheet(g, (int16)(70 - GhostSheetOffset(g->kind)));
      g->frightened = 1;
      ClearHistory(g);
      g->timestamp = GameNow();
    }
    // The next ghost caught counts as the first again, so the ghost points start over.
    Eaten = 0;
    PillTime = GameNow();
  }
  if (reqDir != kStopped) ChangePelkDir(b, &reqDir);
  return false;
}

}  // namespace

GameSoundSink* GameSounds() { return sSounds; }
void SetGameSounds(GameSoundSink* sink) { sSounds = sink != nullptr ? sink : &sSilent; }

// The sheet decides the kind, which must be known before homeCounter is set. Kind 0 waits
// kLurkTime steps and kind 3 four times as long, so the ghosts leave home one after another.
void SetBlit(uint32 type, Blit* b, int16 sheet, int16 column, int16 row, int16 direction) {
  b->kind = SetSheet(b, sheet);
  b->type = b->initialType = type;
  b->x = b->prevX = cellX(column);
  b->y = b->prevY = cellY(row);
  b->column = b->homeColumn = column;
  b->row = b->homeRow = row;
  SetBlitDir(b, direction);
  b->prevDirection = direction;
  if (type == 'ghsb') {
    b->frightened = b->dead = 0;
    b->homeDirection = direction;
    b->homeCounter = (b->kind + 1) * kLurkTime;
  }
  if (type == 'pelk') b->alternateForm = 0;
  b->lastFrameChange = GameNow();
}

// Clearing each record first resets the fields that SetBlit does not set. blits points into
// records, so the caller must keep them alive while the level runs.
void InitObjects(Blit records[6]) {
  for (int i = 0; i < 6; i++) {
    memset(&records[i], 0, sizeof records[i]);
    blits[i] = &records[i];
  }
  SetBlit('pelk', blits[0], 47, 7, 8, kStopped);
  reqDir = kStopped;
  SetBlit('ghsb', blits[1], 65, 9, 6, kRight);
  SetBlit('ghsb', blits[2], 4, 10, 6, kLeft);
  SetBlit('ghsb', blits[3], 29, 9, 7, kRight);
  SetBlit('ghsb', blits[4], 52, 10, 7, kLeft);
  SetBlit('fake', blits[5], -1, 7, 8, kStopped);
}

// The request is cleared only when the turn succeeds; before a wall it stays, and deltaPlayer
// tries it again later. b must stand on its cell, as the neighbours of b->column and b->row are
// tested. Edges wrap: left from column 0 tests column 19.
void ChangePelkDir(Blit* b, int16* direction) {
  int16 d = *direction;
  if (d < kLeft || d > kUp) return;
  int16 column = b->column, row = b->row;
  if (d == kLeft) column = column == 0 ? kMazeColumns - 1 : column - 1;
  if (d == kRight) column = column + 1 >= kMazeColumns ? 0 : column + 1;
  if (d == kDown) row = row + 1 >= kMazeRows ? 0 : row + 1;
  if (d == kUp) row = row == 0 ? kMazeRows - 1 : row - 1;
  if (wall(GetMazeCell(column, row))) return;
  SetBlitDir(b, d);
  *direction = kStopped;
  if ((random() & 1) == 0) {
    b->alternateForm = 1;
    SetSheet(b, kSecondForm[d]);
  } else {
    SetSheet(b, kFirstForm[d]);
  }
}

bool DeltaBlit(Blit* b) {
  switch (b->type) {
    case 'frub':
      return deltaFruit(b);
    case 'fake':
      return deltaFruitPlace(b);
    case 'pelk':
      return deltaPlayer(b);
    case 'ghsb':
      AdvanceFrame(b);
      // The count stops at -1, which tells LurkGhost to leave; -2, set there, marks a ghost that
      // is out.
      if (b->homeCounter >= 0) b->homeCounter--;
      if (playerAlive()) DispatchGhost(b);
      return false;
    default:
      return false;
  }
}

// The order matters: a ghost at home lurks even when frightened. Since frightened is tested before
// dead, AwayGhost has to clear it when the ghost is eaten, or DeadGhost would not be reached.
void DispatchGhost(Blit* g) {
  if (g->homeCounter >= -1)
    LurkGhost(g);
  else if (g->frightened)
    AwayGhost(g);
  else if (g->dead)
    DeadGhost(g);
  else if (g->homeCounter == -2)
    MoveGhost(g);
}

// Paces left and right until homeCounter is -1, then heads right until column 12, where -2
// releases the ghost. At -1 the turn back to the left is ruled out, so even a wall cell such as 45
// does not hold it.
void LurkGhost(Blit* g) {
  const int16 o = GhostSheetOffset(g->kind);
  if (g->homeCounter == -1) SetBlitDir(g, kRight);
  int16 newX = (int16)(g->x + g->dx);
  int16 target = (int16)(g->column + (g->direction == kLeft ? -1 : g->direction == kRight ? 1 : 0));
  // This path does not wrap: a target outside the maze counts as a wall.
  uint8 cell = target >= 0 && target < kMazeColumns ? GetMazeCell(target, g->row) : 1;
  if (wall(cell) || (cell != 45 && g->homeCounter == -1)) {
    if (g->direction == kLeft) {
      newX = g->x;
      target = (int16)(g->column + 1);
      SetBlitDir(g, kRight);
    } else if (g->direction == kRight && g->homeCounter != -1) {
      newX = g->x;
      target = (int16)(g->column - 1);
      SetBlitDir(g, kLeft);
    }
  }
  g->x = newX;
  if (!FixedPosition(g->x, g->y, target, g->row)) return;
  g->column = target;
  if (target != 12) return;
  g->homeCounter = -2;
  // A pill eaten during the wait still works, but its time runs from PillTime, so a ghost that
  // leaves late is frightened only for the rest.
  if (GameNow() - PillTime < kPillLength) {
    g->frightened = 1;
    ClearHistory(g);
    g->timestamp = PillTime;
  }
  if (g->frightened)
    SetAwayDir(g, g->direction);
  else
    SetSheet(g, (int16)(68 - o));
}

// m is worked out before the catch, so the ghost still takes this step after catchPlayer has
// stopped it. Before a wall it stays in place and only chooses a new direction.
void MoveGhost(Blit* g) {
  g->prevDx = g->dx;
  g->prevDy = g->dy;
  Move m = nextMove(g, true);
  if (!wall(GetMazeCell(m.column, m.row))) {
    if (playerAlive() && Caught(g, blits[0])) catchPlayer();
    makeMove(g, m);
    if (!FixedPosition(g->x, g->y, m.column, m.row)) return;
    g->column = m.column;
    g->row = m.row;
  }
  ChooseDir(g);
}

void AwayGhost(Blit* g) {
  const int16 o = GhostSheetOffset(g->kind);
  // The sheet changes for the last kOneNHalfSecondTime of the fright; comparing it first keeps
  // SetSheet from being repeated on each step.
  if (GameNow() - g->timestamp >= kPillLength - kOneNHalfSecondTime && g->sheet != 71 - o)
    SetSheet(g, (int16)(71 - o));
  g->prevDx = g->dx;
  g->prevDy = g->dy;
  // Moving only on odd cycles gives a frightened ghost half as many moves.
  Move m = nextMove(g, (gCycle & 1) != 0);
  if (wall(GetMazeCell(m.column, m.row))) {
    AwayDir(g);
    return;
  }
  if (playerAlive() && Caught(g, blits[0])) {
    // The order runs from 0 to 3 and picks both points and sheet: the third ghost after a pill has
    // order 2, earns GhostPoints[2] and shows sheet 23.
    g->eatenOrder = Eaten;
    Eaten = (int16)((Eaten + 1) % 4);
    g->frightened = 0;
    g->dead = 1;
    ClearHistory(g);
    gainScore(GhostPoints[g->eatenOrder & 3]);
    GameSounds()->PlayChannelSound(11, gGameChannel1);
    SetSheet(g, (int16)(21 + g->eatenOrder));
    g->timestamp = GameNow();
  }
  makeMove(g, m);
  if (FixedPosition(g->x, g->y, m.column, m.row)) {
    g->column = m.column;
    g->row = m.row;
    if (g->frightened) AwayDir(g);
  }
  if (g->frightened && GameNow() - g->timestamp >= kPillLength) {
    g->frightened = 0;
    ClearHistory(g);
    SetGhostDir(g, g->direction);
  }
}

// The sheet set when the ghost was caught stays for a second before the eyes replace it, while the
// ghost already travels. On its home cell it comes back to life and waits there as at the start of
// the level.
void DeadGhost(Blit* g) {
  if (GameNow() - g->timestamp > kOneSecond && g->sheet >= 21 && g->sheet <= 24)
    SetEyesDir(g, g->direction);
  g->prevDx = g->dx;
  g->prevDy = g->dy;
  Move m = nextMove(g, true);
  if (eyesWall(GetMazeCell(m.column, m.row))) {
    DeadDir(g);
    return;
  }
  makeMove(g, m);
  if (!FixedPosition(g->x, g->y, m.column, m.row)) return;
  g->column = m.column;
  g->row = m.row;
  DeadDir(g);
  if (g->column == g->homeColumn && g->row == g->homeRow) {
    g->frightened = g->dead = 0;
    ClearHistory(g);
    g->homeCounter = (g->kind + 1) * kLurkTime;
    SetBlitDir(g, g->homeDirection);
    SetSheet(g, (int16)(65 - GhostSheetOffset(g->kind)));
  }
}

void DrawMaze(PelkBitmap* image) {
  const FrameSequence* pieces = gFrames.seq[kPiecesSequence];
  const int16 side = gLayout.sprSide;
  const BRect square(0, 0, side - 1, side - 1);
  for (int16 row = 0; row < kMazeRows; row++)
    for (int16 column = 0; column < kMazeColumns; column++) {
      uint8 v = GetMazeCell(column, row);
      image->BlitterZap(cellX(column), cellY(row), side);
      // Cell value v uses piece v - 1, as 0 means an empty cell. The square was erased above, so a
      // cell without a piece stays blank.
      const BBitmap* piece = v == 0 || pieces == nullptr ? nullptr : pieces->GetBitImage(v - 1);
      if (piece != nullptr)
        image->BlitterSprite(piece, square, BRect(cellX(column), cellY(row), 0, 0));
    }
}

namespace {

// Null means there is nothing to draw: no sequence or script, a frame outside the script, or a
// negative index in the pair.
const BBitmap* currentFrame(const Blit* b, bool overlay) {
  const FrameSequence* seq = overlay ? b->overlaySequence : b->mainSequence;
  if (seq == nullptr || b->script == nullptr || b->frame < 0 || b->frame >= b->script->count)
    return nullptr;
  const XSheetPair& pair = b->script->pairs[b->frame];
  int16 index = overlay ? pair.overlay : pair.main;
  return index < 0 ? nullptr : seq->GetBitImage(index);
}

}  // namespace

StepResult GameStep(PelkBitmap* image, Blit records[6]) {
  const int16 side = gLayout.sprSide;
  const int16 words = gLayout.sprSteps;
  sImage = image;
  // Backgrounds are saved in the order 0 to 5 while sprites are being drawn, so a later one may
  // contain an earlier sprite. Restoring from 5 down to 0 undoes overlaps correctly.
  for (int i = 5; i >= 0; i--)
    image->OffLongTransfer(blits[i]->x, blits[i]->y, words, side, blits[i]->background);
  gCycle++;
  StepResult result = kStepGoing;
  for (int i = 0; i < 6; i++) {
    Blit* b = blits[i];
    b->wrapX = b->wrapY = 0;
    b->prevDx = b->prevDy = 0;
    b->prevX = b->x;
    b->prevY = b->y;
    if (DeltaBlit(b)) {
      // The count is already reduced: losing the last life leaves 0 and ends the game.
      result = gScore.lives > 0 ? kStepLifeLost : kStepGameOver;
      break;
    }
  }
  if (result == kStepLifeLost) {
    DrawMaze(image);
    InitObjects(records);
    // All backgrounds are saved before any sprite is drawn, so they hold only the maze. The
    // drawing loop below must not save them again.
    for (int i = 0; i < 6; i++)
      image->OffLongRecord(blits[i]->x, blits[i]->y, words, side, blits[i]->background);
  }
  const BRect square(0, 0, side - 1, side - 1);
  for (int i = 0; i < 6; i++) {
    Blit* b = blits[i];
    if (result != kStepLifeLost) image->OffLongRecord(b->x, b->y, words, side, b->background);
    for (bool overlay : {false, true}) {
      const BBitmap* frame = currentFrame(b, overlay);
      if (frame != nullptr) image->BlitterSprite(frame, square, BRect(b->x, b->y, 0, 0));
    }
  }
  sImage = nullptr;
  // Being caught does not change result in that step, so a player who eats the last cell and is
  // caught in the same step still finishes the level.
  if (result == kStepGoing && ToGo == 0) result = kStepLevelDone;
  return result;
}

// Nothing moves here, so the saved backgrounds stay valid and are restored each time without being
// saved again.
BRect AnimateWaitingObjects(PelkBitmap* image) {
  const int16 side = gLayout.sprSide;
  const BRect square(0, 0, side - 1, side - 1);
  BRect dirty;
  for (int i = 0; i < 5; i++) {
    Blit* b = blits[i];
    image->OffLongTransfer(b->x, b->y, gLayout.sprSteps, side, b->background);
    AdvanceFrame(b);
    for (bool overlay : {false, true}) {
      const BBitmap* frame = currentFrame(b, overlay);
      if (frame != nullptr) image->BlitterSprite(frame, square, BRect(b->x, b->y, 0, 0));
    }
    const BRect at(b->x, b->y, b->x + side - 1, b->y + side - 1);
    // A default BRect is invalid, so the first square is taken as it is and the others are joined
    // to it.
    dirty = dirty.IsValid() ? dirty | at : at;
  }
  return dirty;
}
