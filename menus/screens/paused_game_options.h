// The game options as the pause list's page: hosted over the boards, drawn and steered
// only between the paused player's choosing its row and backing out of it. It shows
// the name of the player the pause was opened for.
#pragma once

#include <cstdint>

#include "menus/screens/game_options_menu.h"
#include "menus/screens/level_seat.h"
#include "menus/screens/pause_menu.h"

namespace menus {

class PausedGameOptions : public GameOptionsMenu, public PausePage {
 public:
  explicit PausedGameOptions(ScreenHost& host) : GameOptionsMenu(host) {}

  void Update() override;
  void Render(float screenWidth, float screenHeight) override;

  int32_t PauseRow() const override { return PauseMenu::kGameOptions; }
  void OpenFromPause(const Player* player, int32_t controller) override;
  bool PauseDone() override;

 private:
  void ShowPlayerName();

  LevelSeat seat_;
};

}  // namespace menus
