// The numbers by which the shell, the level and the menus name menu screens, and the
// song-load screen's states. One table for the whole program: the numbers are the
// ones the menus' documents, the stored settings and the network screens use.
#pragma once

#include <cstdint>

namespace menu {

// A menu screen, or a request a screen raises that is not a screen of its own (quit,
// the jukebox's steps, the options' apply step).
enum class Id : int32_t {
  kMain = 0,
  kSongSelect = 1,
  kPlayerSelect = 2,
  kOptions = 3,
  kCalibration = 4,
  kDisplay = 5,
  kNetwork = 6,
  kStartSong = 7,  // the chosen songs go to the level: the song-load screen
  kQuit = 9,
  kLobby = 10,
  kOsd = 11,
  kAudio = 12,
  kServerList = 13,
  kExtras = 14,
  kAchievements = 15,
  kCredits = 16,
  kSongOptions = 17,
  kCareer = 20,
  kCareerProfile = 21,
  kDonate = 22,
  kMusicStudio = 23,
  kSearch = 24,
  kJukeboxPrevious = 63,
  kJukeboxNext = 64,
  kShowJukeboxSong = 65,
  kApplyOptions = 99,
};

constexpr int32_t Number(Id id) { return static_cast<int32_t>(id); }

// What the song-load screen shows while the level loads.
enum LoadState : int32_t {
  kLoadStarted = 0,
  kLevelSetUp = 1,
  kLoadFinished = 2,
};

// What the menus' background videos are told (MenuManager::ControlAllVideos).
enum class VideoCommand : int32_t {
  kRunMuted = 0,
  kStop = 1,
  kPause = 2,
  kHandleEvents = 3,
  kDeviceLost = 4,   // keep the position and release the video
  kDeviceReset = 5,  // make the video again where it was
};

// Why the menus ended their part of the game.
enum class ExitCode : int32_t {
  kQuit = 0,
  kPlaySong = 1,
};

}  // namespace menu
