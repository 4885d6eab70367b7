// The achievements screen (menu 15): the game's 23 achievements, each with its status
// for one player, and how many of them that player holds. The player shown is the one
// whose controller chose the screen; any other player takes it over for their own
// profile by pressing up, down or confirm. Back returns to the extras.
// The same screen is the pause list's achievements page over the boards (the manager
// hands it to the display): there it shows the paused player's achievements, keeps its
// cursor, opens no drop-down box, and its Back hands back to the pause list.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "menus/screen.h"
#include "menus/screen_input.h"
#include "menus/screens/pause_menu.h"

namespace menus {

class AchievementsMenu : public Screen, public PausePage {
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

  int32_t PauseRow() const override { return PauseMenu::kAchievements; }
  void OpenFromPause(const Player* player, int32_t controller) override;
  bool PauseDone() override;

  int32_t shownController = -1;
  int32_t unlockedCount = 0;
  int32_t cursor = 0;
  int32_t previousCursor = -1;
  std::array<bool, kRows> unlocked{};
  // Shown by the pause list over the boards rather than as a menu.
  bool inGame = false;

 protected:
  void ThemeLoaded() override;

 private:
  void HandleInput();

  EventBuffer events_{};
  std::array<ListRow, kRows> names_{}, statuses_{}, descriptions_{};
  bool leave_ = false;  // Back over the boards: the pause list shows again
};

}  // namespace menus
