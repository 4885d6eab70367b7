// The donate screen: fifteen lines asking for a donation and the game's logo fading
// in, drawn by the screen itself (it has no theme document); Confirm opens the
// donation page in the desktop's browser (the screen stays). It is the first screen
// of the tenth start, and Back then leads to the main menu; entered from the extras
// screen, Back returns there.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "menus/screen.h"
#include "menus/screen_input.h"

namespace menus {

class DonateMenu : public Screen {
 public:
  static constexpr int32_t kLines = 15;
  // How the page is drawn: its lines down the left of the screen, 50 units apart, at
  // their letters' own size; the logo below them, a little larger, showing from
  // kLogoDelayMs after the screen opens over a tenth of a second.
  static constexpr float kLineX = -955.0f;
  static constexpr float kFirstLineY = 450.0f;
  static constexpr float kLinePitch = 50.0f;
  static constexpr float kLogoX = -770.0f;
  static constexpr float kLogoY = -400.0f;
  static constexpr float kLogoScale = 0.6f;
  static constexpr uint32_t kLogoDelayMs = 750;
  static constexpr const char16_t* kFont = u"default";

  explicit DonateMenu(ScreenHost& host);

  void Enter(menu::Id from) override;
  void Update() override;
  void Render(float screenWidth, float screenHeight) override;
  // The logo's opacity `elapsed` ms after the screen's clock started.
  static float LogoAlpha(uint32_t elapsed);

  bool openedAtStart = false;
  // Set when the screen is entered: its clock starts at its first update, so the
  // frame it is entered in draws nothing.
  bool timerStart = false;

 private:
  EventBuffer events_{};
  std::shared_ptr<const Picture> logo_;
  std::array<std::u16string, kLines> lines_;
  uint32_t start_ = 0;
};

}  // namespace menus
