// The rules that put players out of a head-to-head song before its end: weakest link,
// where every 30 s of chart time the player who gained the least since the last
// checkpoint is out (after five warning ticks a second apart), and last standing,
// where the song ends as soon as one player is left. The display follows what these
// report (the result boxes, the end of the song); the rules only change the players'
// scores and play the sounds.
#pragma once

#include <cstdint>
#include <vector>

#include "game/level/level_session.h"

class Player;

class EliminationRules {
 public:
  static constexpr double kWeakestLinkPeriodMs = 30000.0;
  static constexpr int32_t kWeakestLinkTicks = 5;
  static constexpr int32_t kEliminatedSound = 98;
  static constexpr int32_t kWarningTickSound = 102;

  // A song starts or restarts: the first checkpoint 30 s in; for each of the first
  // `count` players no checkpoint score, no mark and no survivor flag.
  void Reset(Player* players, int32_t count);
  // One step of weakest link at `chartTime` over the first `count` players: marks the
  // player with the lowest gain (a tie at the bottom marks no one anew), puts the
  // marked players out at the checkpoint and plays the warning ticks before it.
  // Returns the players put out by this step. Only for weakest link with two or more
  // players, while the song is neither passed nor failed.
  std::vector<int32_t> WeakestLink(LevelSession& session, Player* players, int32_t count, double chartTime);
  // Whether exactly one of `count` players is still in, in a head-to-head game of two
  // or more (a single player has no one to outlast). Null players are not yet bound:
  // the rule waits for them.
  static bool LastStanding(const LevelSession& session, const Player* const* players, int32_t count);

  double NextCheckpoint() const { return checkpoint_; }

 private:
  double checkpoint_ = kWeakestLinkPeriodMs;  // chart ms
  int32_t ticksLeft_ = kWeakestLinkTicks;
};
