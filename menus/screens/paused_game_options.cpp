#include "menus/screens/paused_game_options.h"

namespace menus {

void PausedGameOptions::OpenFromPause(const Player* player, int32_t controller) {
  (void)player;
  shown_ = true;
  Open(controller);
}

bool PausedGameOptions::PauseDone() {
  if (!CloseOn(changeRequested)) return false;
  activeController = -1;
  return true;
}

void PausedGameOptions::Update() {
  if (StillShown(owner_)) GameOptionsMenu::Update();
}

void PausedGameOptions::Render(float screenWidth, float screenHeight) {
  if (StillShown(owner_)) GameOptionsMenu::Render(screenWidth, screenHeight);
}

}  // namespace menus
