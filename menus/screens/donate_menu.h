// The donate screen: fifteen lines asking for a donation and the game's logo fading
// in; Confirm opens the donation page in the desktop's browser (the screen stays).
// It is the first screen of the tenth start, and Back then leads to the main menu;
// entered from the extras screen, Back returns there.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "menus/screen.h"
#include "menus/screen_input.h"

namespace menus {

class DonateMenu : public Screen {
 public:
  static constexpr int32_t kLines = 15;
  // The logo shows this long after the screen opens, over a tenth of a second.
  static constexpr uint32_t kLogoDelayMs = 750;

  explicit DonateMenu(ScreenHost& host) : Screen(host) {}

  std::string DocumentName() const override { return "menu_donate"; }
  void Enter(menu::Id from) override;
  void Update() override;

  bool openedAtStart = false;
  bool logoShown = false;

 protected:
  void ThemeLoaded() override;

 private:
  EventBuffer events_{};
  uint32_t start_ = 0;
};

}  // namespace menus
