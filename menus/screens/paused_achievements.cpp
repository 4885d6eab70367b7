#include "menus/screens/paused_achievements.h"

namespace menus {

void PausedAchievements::OpenFromPause(const Player* player, int32_t controller) {
  (void)player;
  // The pausing player's controller, else (a controller the catalogue does not
  // know) the first player in play, as the menu of its own does.
  if (controller < 0 || controller >= kMaxControllers || !owner_.seats[static_cast<size_t>(controller)].inPlay) {
    controller = -1;
    for (int32_t c = 0; c < kMaxControllers && controller < 0; ++c)
      if (owner_.seats[static_cast<size_t>(c)].inPlay) controller = c;
  }
  TakeRequest();
  cursor = 0;
  previousCursor = -1;
  done_ = false;
  if (controller < 0) {
    // Nobody's achievements to show: the list stays.
    shown_ = false;
    return;
  }
  shown_ = true;
  BuildList(controller);
}

bool PausedAchievements::PauseDone() { return CloseOn(done_); }

void PausedAchievements::Update() {
  if (!StillShown(owner_) || done_) return;
  WithoutProfileBoxes(owner_, [this] { AchievementsMenu::Update(); });
  // Its Back asks for the extras as the menu of its own; over the boards it
  // means the pause list.
  if (TakeRequest()) done_ = true;
}

void PausedAchievements::Render(float screenWidth, float screenHeight) {
  if (StillShown(owner_)) AchievementsMenu::Render(screenWidth, screenHeight);
}

}  // namespace menus
