// The game options of a paused song: delays, on-screen extras, particles, stereoscopy,
// the remote boards and the video scaling, changed while the song waits. Only the
// player who paused steers it; each change takes effect in the running song at once,
// and leaving it saves "settings/config.ini" and hands back to the pause menu.
#pragma once

#include <cstdint>
#include <string>

#include "menus/screens/settings_menu.h"

namespace menus {

class GameOptionsMenu : public SettingsMenu {
 public:
  enum Row : int32_t {
    kAudioDelay, kVideoDelay, kLyrics, kNoteIds, kAccuracy, kFps, kAverageDelay, kDrumPlayAlong, kParticles,
    kStereoMethod, kStereoDepth, kOverrideRemoteSpeed, kRemoteSpeed, kRemoteScale, kCowbell, kVideoScaling, kRows
  };

  explicit GameOptionsMenu(ScreenHost& host) : SettingsMenu(host) {}
  std::string DocumentName() const override { return "game_options_game"; }

  // The pause menu's open: the paused player's controller steers, the rows are built
  // in the current language. A negative controller leaves the screen without input.
  void Open(int32_t controller);
  void BuildSettings();

  int32_t activeController = -1;
  bool changeRequested = false;  // the player left; the pause menu shows its list again

 protected:
  menu::Id BackMenu() const override { return Menu::kMain; }
  void HandleInput() override;
  void ThemeLoaded() override {}
};

}  // namespace menus
