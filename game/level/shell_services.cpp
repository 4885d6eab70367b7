/*
 * Fills the shell's gameplay service table with the level's update, setup and teardown functions,
 * and gives the session a sound player when it has none. The lambdas read and reset the state
 * behind Level() and Session() directly, so the shell reaches the level through these entries.
 */
#include "game/shell_services.h"

#include "game/level/level.h"
#include "game/level/level_audio.h"

namespace game {

namespace {

SoundPlayerSound g_levelSound;

}  // namespace

void RegisterShellServices(shell::Services& services) {
  LevelSession& session = Session();
  // A sound player already set on the session is kept; the file's own one is only a default.
  if (!session.sound) session.sound = &g_levelSound;

  shell::GameplayServices& g = services.gameplay;
  g.updateSongLoad = UpdateSongLoad;
  g.updateOnlineStart = UpdateOnlineStart;
  g.updateGameplay = UpdateGameplay;
  g.checkAchievements = CheckAchievements;
  g.setupLevel = SetupLevel;
  g.setPracticeMode = [](bool on) { Session().practice = on; };
  g.quitToMenus = QuitToMenus;
  g.hasLevelPlayers = [] { return Level().playerCount > 0; };
  // Losing focus pauses for the first player alone: one pause sound, one pause list.
  g.requestPause = [] {
    LevelState& level = Level();
    if (level.players && level.playerCount > 0) level.players[0].RequestPause();
  };
  g.hasSongClock = [] { return Level().clock != nullptr; };
  g.songTime = LevelSongTime;
  g.ratingValue = [] {
    const LevelState& level = Level();
    return level.rating ? level.rating->level : 0.0f;
  };
  g.destroyScoreRating = [] { Level().rating.reset(); };
  g.destroySongClock = [] { Level().clock.reset(); };
  g.destroyPlayers = [] {
    LevelState& level = Level();
    level.players.reset();
    level.playerCount = 0;
    // Zeroing the count along with the reset keeps loops bounded by playerCount from reaching
    // players that are gone.
    level.info.fill(LevelPlayerInfo());
  };
  g.destroyVocalTrack = [] { Level().lyrics.reset(); };

  // The set list's current song: the level owns the set list.
  services.graphics.currentSongIndex = [] { return Session().songIndex; };
}

}  // namespace game
