/*
 * Applies the head-to-head rules that end a player's song early. WeakestLink runs each frame: it
 * measures each remaining player's score gain since the last checkpoint, marks a single lowest
 * gainer, and at the checkpoint fails the marked players, resets every checkpoint score and sets
 * the next checkpoint 30 s later, ticking a warning in the last seconds before it. LastStanding
 * reports when one player is left. Reset must run at each song start.
 */
#include "game/level/elimination.h"

#include <algorithm>

#include "game/game_type.h"
#include "game/player.h"

namespace {

bool SongOver(const LevelSession& session) { return session.ingame.songPassed || session.ingame.songFailed; }

}  // namespace

void EliminationRules::Reset(Player* players, int32_t count) {
  checkpoint_ = kWeakestLinkPeriodMs;
  ticksLeft_ = kWeakestLinkTicks;
  for (int32_t i = 0; players && i < count; ++i) {
    players[i].checkpointScore = 0.0f;
    players[i].eliminationMark = false;
    players[i].survivor = false;
  }
}

std::vector<int32_t> EliminationRules::WeakestLink(LevelSession& session, Player* players, int32_t count,
                                                   double chartTime) {
  std::vector<int32_t> out;
  count = std::min(count, kMaxLevelPlayers);
  if (session.gameType != GameType::kWeakestLink || count < 2 || !players || SongOver(session)) return out;
  auto gain = [&](int32_t i) { return players[i].score().score - players[i].checkpointScore; };
  bool any = false;
  float lowest = 0.0f;
  int32_t atLowest = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (players[i].failed()) continue;
    const float g = gain(i);
    // Failed players are skipped, so only those still in compete for the mark.
    if (!any || g < lowest) {
      lowest = g;
      atLowest = 1;
    } else if (g == lowest) {
      ++atLowest;
    }
    any = true;
  }
  // A tie at the bottom leaves the marks as they were: no one is put out for it.
  if (any && atLowest == 1) {
    // Example: gains 800, 500 and 500 tie at the bottom, so the marks stay as they were.
    for (int32_t i = 0; i < count; ++i) players[i].eliminationMark = !players[i].failed() && gain(i) <= lowest;
  }
  if (chartTime >= checkpoint_) {
    for (int32_t i = 0; i < count; ++i) {
      Player& p = players[i];
      if (p.eliminationMark && !p.failed()) {
        p.score().failed = true;
        session.PlaySound(kEliminatedSound);
        out.push_back(i);
      }
      p.eliminationMark = false;
      p.checkpointScore = p.score().score;
    }
    // The next checkpoint counts from this call's time, not from the old checkpoint.
    checkpoint_ = chartTime + kWeakestLinkPeriodMs;
    ticksLeft_ = kWeakestLinkTicks;
  }
  // Example: checkpoint 30000 with five ticks left gives a tick at 25000, then at 26000 and on;
  // each call plays at most one.
  if (ticksLeft_ > 0 && chartTime >= checkpoint_ - ticksLeft_ * 1000.0) {
    session.PlaySound(kWarningTickSound);
    --ticksLeft_;
  }
  return out;
}

bool EliminationRules::LastStanding(const LevelSession& session, const Player* const* players, int32_t count) {
  if (!IsHeadToHead(session.gameType) || SongOver(session) || count < 2) return false;
  int32_t failed = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!players[i]) return false;
    failed += players[i]->failed() ? 1 : 0;
  }
  // True only when exactly count - 1 players have failed.
  return failed == count - 1;
}
