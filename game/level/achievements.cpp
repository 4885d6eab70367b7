/*
 * Checks each frame whether local players met any achievement condition. Some conditions (a
 * calibrator song, any player with assists, a no-fail run whose meter emptied, a given hit window)
 * stop the check for everyone. For each local player with a writable profile, a condition met for
 * the first time sets the flag, saves the profile and queues a pop-up with the title in the
 * current language. The song-count families enter the chart hash into a profile list once and
 * compare the list's size with a threshold.
 */
#include "game/level/achievements.h"

#include "core/lang_ids.h"
#include "core/utils.h"
#include "game/level/level.h"
#include "song/profile.h"
#include "song/song.h"
#include "song/song_record.h"

namespace {

// Title ids run consecutively from this one, one per achievement number; the assert fails the
// build if the last number does not reach the last title.
constexpr int32_t kTitleBase = LANG("LANG_MENU_ACHIEVEMENTS_PERFECTION_DENIED");
static_assert(LANG("LANG_MENU_ACHIEVEMENTS_BAT_HERO") == kTitleBase + kAchievementKinds - 1,
              "achievement titles follow the achievement numbers");

constexpr double kDrunkHitWindow = 170.0;

// Needs at least one note, so an empty part never counts as a full combo.
bool FullCombo(const Player& p) {
  const PlayerScore& s = p.score();
  return s.noteCount > 0 && s.hits >= s.noteCount;
}

// Enters the song once into the profile's list; the list's size afterwards.
int32_t EnterSong(Profile& profile, int32_t list, const std::string& hash) {
  // The entry check keeps a replayed song from growing the list.
  if (!profile.HasListEntry(hash, list)) profile.AddListEntry(list, hash);
  return profile.listCounts[static_cast<size_t>(list)];
}

}  // namespace

// Example: kind 5 gives kTitleBase + 5.
int32_t AchievementTitleId(int32_t kind) { return kTitleBase + kind; }

namespace Achievement {

bool CheckThreshold(Profile& profile, const Player& player, int32_t threshold, const std::string& songHash,
                    bool passed, float rating) {
  // FAULT-FIX: a song without a valid chart hash ("-1" for an unreadable chart, empty
  // when none was taken) cannot be told apart from another; entered under that key,
  // every such song would count as one song the list cannot name.
  if (!passed || rating < 6.0f || player.score().noteCount <= 0 || !IsValidChartHash(songHash)) return false;
  // The first call of a frame enters the song; later calls with higher thresholds only compare. A
  // profile at 19 songs that adds one meets both 1 and 20.
  return EnterSong(profile, kTopRatedList, songHash) >= threshold;
}

bool CheckCompletion(Profile& profile, const Player& player, int32_t threshold, const std::string& songHash,
                     bool passed) {
  if (!passed || player.difficulty != 3 || !FullCombo(player) || !IsValidChartHash(songHash)) return false;
  return EnterSong(profile, kFullComboList, songHash) >= threshold;
}

bool AllPlayersAbove(const Player* players, int32_t count, bool passed, float rating) {
  // Needs two or more players and a shared pass at the top rating; every player must also have
  // notes.
  if (count < 2 || !passed || rating < 6.0f) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (players[i].score().noteCount <= 0) return false;
  }
  return true;
}

bool OtherPlayerNamed(const Player* players, int32_t count, int32_t index) {
  // The player at index is skipped, so only another player's name counts.
  for (int32_t i = 0; i < count; ++i) {
    if (i != index && EqualsNoCase(players[i].options.name, "your mother")) return true;
  }
  return false;
}

}  // namespace Achievement

void CheckAchievements() {
  LevelState& level = Level();
  LevelSession& session = Session();
  const int32_t count = level.playerCount;
  if (!level.players || count <= 0) return;
  Player* players = level.players.get();
  Song* song = session.CurrentSong();

  // Aids switch achievements off for everybody.
  if (song && song->info && song->info->vl_calibrator) return;
  bool anyFailed = false;
  int32_t failedCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    const Player& p = players[i];
    // Any one player's assists, emptied no-fail meter or that hit window ends the check for all
    // players.
    if (p.assistBits != 0) return;
    if (p.score().noFail && p.score().meterEmptied) return;
    if (p.hitWindow == kDrunkHitWindow) return;
    if (p.failed()) {
      anyFailed = true;
      ++failedCount;
    }
  }

  const InGameState& ui = session.ingame;
  const bool passed = ui.songPassed;
  const float rating = level.rating ? level.rating->level : 0.0f;
  // Without stored scores the hash is empty; the list checks refuse it.
  const std::string hash = song && song->scores ? song->scores->chartHash : std::string();
  const Settings& settings = *session.settings;

  for (int32_t i = 0; i < count; ++i) {
    Player& p = players[i];
    Profile* profile = level.info[static_cast<size_t>(i)].profile;
    // Remote players and missing or read-only profiles get nothing.
    if (p.remote || !profile || profile->READONLY) continue;
    const PlayerScore& s = p.score();
    const bool fc = FullCombo(p);
    // An already set flag is left alone, so each achievement is saved and announced once per
    // profile.
    auto award = [&](int32_t k, bool condition) {
      if (!condition || profile->achievements[static_cast<size_t>(k)]) return;
      profile->achievements[static_cast<size_t>(k)] = true;
      profile->Save();
      session.Menus().PushAchievement(k, settings.language.GetString(AchievementTitleId(k)),
                                      ToWide(profile->PLAYERNAME));
    };
    // All players must pass on difficulty 3 with a full combo; it needs more than one player.
    bool allExpertFc = count > 1 && passed;
    for (int32_t j = 0; j < count && allExpertFc; ++j) {
      allExpertFc = !players[j].failed() && players[j].difficulty == 3 && FullCombo(players[j]);
    }
    const LevelController* controller = level.info[static_cast<size_t>(i)].controller;

    award(22, session.boardRolled && passed && p.difficulty == 3 && fc && s.noteCount >= 100);
    // Exactly one note missed: 499 hits of 500.
    award(0, passed && p.difficulty == 3 && s.hits == s.noteCount - 1);
    award(1, s.energyActive && settings.BACKGROUND == BackgroundMode::kStage);
    award(2, passed && count > 2);
    award(3, passed && count > 8);
    award(4, passed && s.graceCount >= 1 && !anyFailed);
    award(5, passed && s.graceCount > 4);
    award(7, passed && p.difficulty == 2 && fc);
    award(8, Achievement::CheckThreshold(*profile, p, 1, hash, passed, rating));
    award(11, Achievement::CheckThreshold(*profile, p, 20, hash, passed, rating));
    award(12, Achievement::CheckThreshold(*profile, p, 50, hash, passed, rating));
    award(13, Achievement::CheckThreshold(*profile, p, 100, hash, passed, rating));
    award(6, Achievement::CheckCompletion(*profile, p, 1, hash, passed));
    award(14, Achievement::CheckCompletion(*profile, p, 20, hash, passed));
    award(15, Achievement::CheckCompletion(*profile, p, 50, hash, passed));
    award(16, Achievement::CheckCompletion(*profile, p, 100, hash, passed));
    award(10, allExpertFc);
    award(9, Achievement::AllPlayersAbove(players, count, passed, rating));
    award(17, s.energyActivations > 6);
    award(18, ui.songFailed && ui.failedSecondsLeft <= 15.0f);
    award(19, Achievement::OtherPlayerNamed(players, count, i));
    award(20, controller && controller->IsGamepad() && p.track.mix.mixFlip);
    // Passed while this player, alone among several, failed.
    award(21, passed && count > 1 && p.failed() && failedCount == 1);
  }
}
