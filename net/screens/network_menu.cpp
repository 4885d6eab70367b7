#include "net/screens/network_menu.h"

#include "menus/screen_registry.h"

namespace net {

void NetworkMenu::Update() {
  menus::ForEachPress(owner_, events_, [&](int32_t, uint32_t, const menus::MenuActions& a) {
    if (!a.back) return true;
    owner_.presentation().PlaySound(menus::Sound::kBack);
    Request(menu::Id::kMain);
    return false;
  });
}

void RegisterNetScreens(menus::ScreenRegistry& registry) {
  registry.Add(menu::Id::kNetwork, "Network Menu", menus::MakeScreen<NetworkMenu>());
}

}  // namespace net
