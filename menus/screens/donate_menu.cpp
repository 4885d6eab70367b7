#include "menus/screens/donate_menu.h"

#include "core/lang_ids.h"
#include "menus/menu_services.h"

namespace menus {

void DonateMenu::ThemeLoaded() {
  for (int32_t i = 0; i < kLines; ++i)
    theme_->SetText("donate_line_" + std::to_string(i), owner_.settings().Text(LANG("LANG_MENU_DONATE_1") + i));
  if (const auto logo = owner_.presentation().DecodePicture(u"data/2d/logo_0.png")) theme_->SetImage("logo", logo);
}

void DonateMenu::Enter(menu::Id from) {
  // Anything but the extras screen before it is the start of the game.
  openedAtStart = from != menu::Id::kExtras;
  start_ = owner_.presentation().Now();
  logoShown = false;
  if (theme_) theme_->TriggerEvent("logo", "", "logo_hide");
}

void DonateMenu::Update() {
  if (!logoShown && owner_.presentation().Now() - start_ >= kLogoDelayMs) {
    logoShown = true;
    if (theme_) theme_->TriggerEvent("logo", "", "logo_in");
  }
  ForEachPress(owner_, events_, [&](int32_t c, uint32_t, const MenuActions& a) {
    if (a.confirm) {
      owner_.presentation().PlaySound(Sound::kConfirm);
      owner_.session().OpenUrl(owner_.session().ServiceAddress("/index_donate.html"));
    }
    if (a.back) {
      owner_.presentation().PlaySound(Sound::kBack);
      Request(openedAtStart ? menu::Id::kMain : menu::Id::kExtras);
      openedAtStart = false;
    }
    if (a.profileBox) {
      owner_.seats[static_cast<size_t>(c)].boxOpen = true;
      owner_.seats[static_cast<size_t>(c)].boxOpenEvent = true;
    }
    return !PendingRequest().has_value();
  });
}

}  // namespace menus
