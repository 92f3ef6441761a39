// Score keeping and hall-of-fame insertion.
#include "Scores.h"

#include <cstring>

// These functions work on a keeper and a score table owned by the caller and keep no state of
// their own. A keeper must go through NewScore before AddScore, which divides by its range.
void NewScore(ScoreKeeper* keeper, int32 highScore, int16 lives) {
  keeper->score = 0;
  keeper->highScore = highScore;
  keeper->lives = lives;
  keeper->levelsCompleted = 0;
  keeper->scoreStep = 0;
  keeper->scoreRange = 10000;
}

bool AddScore(ScoreKeeper* keeper, int32 points) {
  keeper->score += points;
  if (keeper->score > keeper->highScore) keeper->highScore = keeper->score;
  if (keeper->score - keeper->scoreStep < keeper->scoreRange) return false;
  keeper->lives++;
  keeper->scoreStep = keeper->score / keeper->scoreRange * keeper->scoreRange;
  if (keeper->scoreRange <= 49999) {
    // Counting again from 0 puts the second life at 50 000; a step left at 10 000 would put it at
    // 60 000.
    keeper->scoreStep = 0;
    keeper->scoreRange = 50000;
  }
  return true;
}

int16 InsertScore(ScoreList* scores, int32 score, int16 levels, int16 mode, int32 date) {
  int16 rank = 0;
  while (rank < kScoreCount && scores[rank].score >= score) rank++;
  if (rank == kScoreCount) return -1;
  // At rank 9 this moves zero bytes.
  memmove(&scores[rank + 1], &scores[rank], sizeof(ScoreList) * (kScoreCount - 1 - rank));
  scores[rank].score = score;
  scores[rank].levels = levels;
  scores[rank].mode = mode;
  scores[rank].date = date;
  return rank;
}
