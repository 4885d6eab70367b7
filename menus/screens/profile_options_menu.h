// The paused player's own profile settings over the boards: board angle and speed,
// whammy, the real guitar's legacy strumming, blind mode, the drums' velocities,
// ghosting, free-style sounds and camera shake, and the guitar's tilt. Only that
// player's controller steers it. Each value is written into the profile at once, and
// what the song reads as it plays follows at once too (the board's speed and angle
// among them); leaving the page saves the profile's file and hands back to the pause
// list. A read-only profile is never opened here, so it is never changed or
// saved.
#pragma once

#include <cstdint>
#include <string>

#include "menus/screens/level_seat.h"
#include "menus/screens/pause_menu.h"
#include "menus/screens/settings_menu.h"

class Profile;

namespace menus {

class ProfileOptionsMenu : public SettingsMenu, public PausePage {
 public:
  enum Row : int32_t {
    kNeckAngle,
    kNeckSpeed,
    kWhammyFx,
    kWhammyDirection,
    kLegacyCutoff,
    kLegacyStringFilter,
    kBlindMode,
    kVelocities,
    kHandGhosting,
    kFreestyleSounds,
    kCameraShake,
    kGuitarTilt,
    kRows
  };

  explicit ProfileOptionsMenu(ScreenHost& host) : SettingsMenu(host) {}
  std::string DocumentName() const override { return "game_options_profile"; }

  void Update() override;
  void Render(float screenWidth, float screenHeight) override;

  int32_t PauseRow() const override { return PauseMenu::kProfileOptions; }
  void OpenFromPause(const Player* player, int32_t controller) override;
  bool PauseDone() override;
  // The profile the rows are bound to (null before the first open).
  const Profile* Edited() const { return profile_; }

  bool changeRequested = false;  // the player left; the pause list shows again

 protected:
  menu::Id BackMenu() const override { return Menu::kMain; }
  void HandleInput() override;
  void ThemeLoaded() override;

 private:
  void BuildSettings();
  void ShowPlayerName();
  void FollowInPlay();

  LevelSeat seat_;
  Profile* profile_ = nullptr;
};

}  // namespace menus
