// Extra lives and hall-of-fame insertion.
#include "Scores.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A lone keeper takes the steps in turn, so each score builds on the last. The jump from 170000 to
// 370000 passes 200000, 250000, 300000 and 350000 yet gives a single life; the three others are
// not paid later, as 370010 earns nothing and the next life comes at 400000.
TEST(MazeScores, ExtraLivesComeAt10000And50000AndEvery50000After) {
  const struct {
    int32 points;  // added in one call
    int32 score;
    bool life;
  } steps[] = {
      {9990, 9990, false},    {10, 10000, true},     {39990, 49990, false},  {10, 50000, true},
      {49999, 99999, false},  {1, 100000, true},     {30000, 130000, false}, {40000, 170000, true},
      {200000, 370000, true},  // at most one per call
      {10, 370010, false},    {29990, 400000, true},
  };
  ScoreKeeper keeper;
  NewScore(&keeper, 5000, 3);
  int16 lives = 3;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.score);
    EXPECT_EQ(AddScore(&keeper, s.points), s.life);
    lives = (int16)(lives + s.life);
    EXPECT_EQ(keeper.score, s.score);
    EXPECT_EQ(keeper.lives, lives);
  }
  EXPECT_EQ(keeper.highScore, 400000);
}

// The first call leaves 4000, below the 5000 given to NewScore; the second makes 5010, and the
// high score then follows the score.
TEST(MazeScores, TheHighScoreOnlyRises) {
  ScoreKeeper keeper;
  NewScore(&keeper, 5000, 3);
  AddScore(&keeper, 4000);
  EXPECT_EQ(keeper.highScore, 5000);
  AddScore(&keeper, 1010);
  EXPECT_EQ(keeper.highScore, 5010);
}

std::vector<int32> scoresOf(const ScoreList* list) {
  std::vector<int32> out;
  for (int i = 0; i < kScoreCount; i++) out.push_back(list[i].score);
  return out;
}

TEST(MazeScores, AScoreGoesBelowEqualOnesAndPushesTheLastOut) {
  const struct {
    int32 score;
    int16 rank;
    std::vector<int32> after;
  } cases[] = {
      {10001, 0, {10001, 10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000}},
      {8000, 3, {10000, 9000, 8000, 8000, 7000, 6000, 5000, 4000, 3000, 2000}},
      {1000, -1, {10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000}},
      {1001, 9, {10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1001}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    // A fresh default table for each case, 10000 down to 1000, so no insertion affects the next.
    ScoreList list[kScoreCount];
    ZapOutScores(list);
    strcpy(list[2].name, "Third");
    EXPECT_EQ(InsertScore(list, c.score, 4, 2, 77), c.rank);
    EXPECT_EQ(scoresOf(list), c.after);
    if (c.rank >= 0) {
      EXPECT_EQ(list[c.rank].levels, 4);
      EXPECT_EQ(list[c.rank].mode, 2);
      EXPECT_EQ(list[c.rank].date, 77);
    }
    // Slot 2 moves to slot 3 only when the new entry lands at or above it. With 8000 the rank is
    // 3, and "Third" stays where it was.
    if (c.rank >= 0 && c.rank <= 2) {
      EXPECT_STREQ(list[3].name, "Third") << "moved down whole";
    }
  }
}

}  // namespace
