// The achievements screen (menu 15): the game's 23 achievements, each with its status
// for one player, and how many of them that player holds. The player shown is the one
// whose controller chose the screen; any other player takes it over for their own
// profile by pressing up, down or confirm. Back returns to the extras.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "menus/screen.h"
#include "menus/screen_input.h"

namespace menus {

class AchievementsMenu : public Screen {
 public:
  static constexpr int32_t kRows = 23;

  explicit AchievementsMenu(ScreenHost& host) : Screen(host) {}

  std::string DocumentName() const override { return "menu_achievements"; }
  void Enter(menu::Id from) override;
  void Update() override;
  void PlayerChanged(int32_t controller, PlayerChange what) override;
  void AfterSong() override;

  // Shows controller `controller`'s player; nothing for a controller out of range.
  void BuildList(int32_t controller);
  // Hover, player name and total; with `rewrite` the rows' texts too.
  void RefreshList(bool rewrite);

  int32_t shownController = -1;
  int32_t unlockedCount = 0;
  int32_t cursor = 0;
  int32_t previousCursor = -1;
  std::array<bool, kRows> unlocked{};

 protected:
  void ThemeLoaded() override;

 private:
  EventBuffer events_{};
  std::array<ListRow, kRows> names_{}, statuses_{}, descriptions_{};
};

}  // namespace menus
