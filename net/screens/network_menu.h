// The network screen (menu 6), where a player hosts a game or joins one by address.
// For now it holds the place the network settings take: it draws nothing of its own
// and Back returns to the main menu, so the main menu's Network row leads somewhere
// and back again.
#pragma once

#include <string>

#include "menus/screen.h"
#include "menus/screen_input.h"

namespace menus {
class ScreenRegistry;
}

namespace net {

class NetworkMenu : public menus::Screen {
 public:
  explicit NetworkMenu(menus::ScreenHost& host) : Screen(host) {}
  void Update() override;

 private:
  menus::EventBuffer events_{};
};

// The network layer's screens, added to the menus' registry.
void RegisterNetScreens(menus::ScreenRegistry& registry);

}  // namespace net
