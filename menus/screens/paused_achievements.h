// The achievements as the pause list's page: the paused player's achievements
// over the boards (another player in play takes it over for their own by
// pressing up, down or confirm, as on the menu of its own); Back hands back to
// the pause list. Start opens no drop-down box here.
#pragma once

#include <cstdint>

#include "menus/screens/achievements_menu.h"
#include "menus/screens/pause_menu.h"

namespace menus {

class PausedAchievements : public AchievementsMenu, public PausePage {
 public:
  explicit PausedAchievements(ScreenHost& host) : AchievementsMenu(host) {}

  void Update() override;
  void Render(float screenWidth, float screenHeight) override;

  int32_t PauseRow() const override { return PauseMenu::kAchievements; }
  void OpenFromPause(const Player* player, int32_t controller) override;
  bool PauseDone() override;

 private:
  bool done_ = false;
};

}  // namespace menus
