/*
 * Runs the game options as a pause page: opening binds the seat to the paused player and shows
 * that player's name, while updates and draws happen only while StillShown holds, and each update
 * writes the name again.
 */
#include "menus/screens/paused_game_options.h"

#include "core/utils.h"
#include "song/profile.h"

namespace menus {

void PausedGameOptions::OpenFromPause(const Player* player, int32_t controller) {
  seat_.Bind(player);
  shown_ = true;
  Open(controller);
  ShowPlayerName();
}

bool PausedGameOptions::PauseDone() {
  if (!CloseOn(changeRequested)) return false;
  // The active controller is cleared only once CloseOn reports the page done; until then the page
  // stays as it was.
  activeController = -1;
  return true;
}

// A pause opened for nobody (a spectator's) keeps the name that was shown.
void PausedGameOptions::ShowPlayerName() {
  if (!theme_) return;
  if (const Profile* profile = seat_.PlayerProfile()) theme_->SetText("active_player", ToWide(profile->PLAYERNAME));
}

void PausedGameOptions::Update() {
  if (!StillShown(owner_)) return;
  GameOptionsMenu::Update();
  ShowPlayerName();
}

void PausedGameOptions::Render(float screenWidth, float screenHeight) {
  if (StillShown(owner_)) GameOptionsMenu::Render(screenWidth, screenHeight);
}

}  // namespace menus
