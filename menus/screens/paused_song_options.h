// The song options as the pause list's page: the values of the song being
// played, shown over the boards between the paused player's choosing the row
// and backing out of it; backing out writes the song's "song.ini". The page lets
// go of the song when it goes down.
#pragma once

#include <cstdint>

#include "menus/screens/pause_menu.h"
#include "menus/screens/song_options_menu.h"

namespace menus {

class PausedSongOptions : public GameOptionsSongMenu, public PausePage {
 public:
  explicit PausedSongOptions(ScreenHost& host) : GameOptionsSongMenu(host) {}

  void Update() override;
  void Render(float screenWidth, float screenHeight) override;

  int32_t PauseRow() const override { return PauseMenu::kSongOptions; }
  void OpenFromPause(const Player* player, int32_t controller) override;
  bool PauseDone() override;

 protected:
  void ThemeLoaded() override;

 private:
  bool StillUp();
};

}  // namespace menus
