#include "menus/screens/donate_menu.h"

#include <algorithm>

#include "core/lang_ids.h"
#include "menus/menu_services.h"

namespace menus {

DonateMenu::DonateMenu(ScreenHost& host)
    : Screen(host), logo_(owner_.presentation().DecodePicture(u"data/2d/logo_0.png")) {
  // The page in the language the game started in.
  for (int32_t i = 0; i < kLines; ++i)
    lines_[static_cast<size_t>(i)] = owner_.settings().Text(LANG("LANG_MENU_DONATE_1") + i);
}

void DonateMenu::Enter(menu::Id from) {
  // Anything but the extras screen before it is the start of the game.
  openedAtStart = from != menu::Id::kExtras;
  timerStart = true;
}

void DonateMenu::Update() {
  ForEachPress(owner_, events_, [&](int32_t c, uint32_t, const MenuActions& a) {
    if (a.confirm) owner_.session().OpenUrl(owner_.session().ServiceAddress("/index_donate.html"));
    if (a.back) {
      Request(openedAtStart ? menu::Id::kMain : menu::Id::kExtras);
      openedAtStart = false;
    }
    if (a.profileBox) owner_.seats[static_cast<size_t>(c)].RequestBox();
    return true;
  });
  if (timerStart) {
    start_ = owner_.presentation().Now();
    timerStart = false;
  }
}

float DonateMenu::LogoAlpha(uint32_t elapsed) {
  // Held to 0..1: counted in the clock's unsigned milliseconds, the time before the
  // delay would wrap to a huge opacity and show the logo at once.
  const float a = (static_cast<float>(elapsed) - static_cast<float>(kLogoDelayMs)) * 0.01f;
  return std::clamp(a, 0.0f, 1.0f);
}

void DonateMenu::Render(float screenWidth, float screenHeight) {
  (void)screenWidth, (void)screenHeight;
  Presentation& p = owner_.presentation();
  p.ClearDepth();
  // The frame the screen is entered in: its clock has not started yet.
  if (timerStart) return;
  DrawPlace at;
  at.x = kLineX;
  for (int32_t i = 0; i < kLines; ++i) {
    at.y = kFirstLineY - kLinePitch * static_cast<float>(i);
    p.DrawText(kFont, lines_[static_cast<size_t>(i)], at);
  }
  DrawPlace logo;
  logo.x = kLogoX;
  logo.y = kLogoY;
  logo.scale = kLogoScale;
  logo.alpha = LogoAlpha(p.Now() - start_);
  p.DrawPicture(logo_, logo);
}

}  // namespace menus
