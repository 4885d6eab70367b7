// The network settings screen (menu 6): the player's network name, the address, port
// and password to join with, the name, description, player limit, location and
// privacy of a server to host; and the actions: find a public game, host, join by
// address, and show the machine's public address in a box. The client's last status
// lines show beneath, so each step of a connection can be read; once the server has
// let the client in, the screen moves on to the lobby by itself.
#pragma once

#include <string>
#include <vector>

#include "menus/screens/settings_menu.h"
#include "net/screens/net_screen_services.h"

namespace menus {
class ScreenRegistry;
}

namespace net {

class NetworkMenu : public menus::SettingsMenu {
 public:
  enum Row : int32_t {
    kFindGame = 0,
    kHostGame,
    kDirectConnect,
    kAddress,
    kPort,
    kPassword,
    kPrivateHost,
    kNetName,
    kServerName,
    kServerDescription,
    kPlayerLimit,
    kLocation,
    kPublicAddress,
    kRows
  };

  NetworkMenu(menus::ScreenHost& host, NetScreenServices& net);
  explicit NetworkMenu(menus::ScreenHost& host) : NetworkMenu(host, DefaultNetScreenServices()) {}
  std::string DocumentName() const override { return "menu_network"; }
  void Update() override;
  void Leave(menu::Id to) override;
  std::vector<std::u16string> MessageRows() const override;

  bool AddressBoxShown() const { return addressBox_; }

 protected:
  menu::Id BackMenu() const override { return menu::Id::kMain; }
  void HandleInput() override;

 private:
  void BuildSettings();
  void Select();
  void RefreshStatusList();
  void StartTextEntry(std::string* target, const TextLimits& limits);

  NetScreenServices& net_;
  menus::EventBuffer events_{};
  std::vector<menus::ListRow> output_;
  int32_t outputSelected_ = 0;
  bool addressBox_ = false;
  bool typing_ = false;
  uint8_t privateHost_ = 0;
  // The alert of the last host that failed, taken down once a host succeeds.
  std::string hostFailureAlert_;
};

// The network layer's screens, added to the menus' registry, over the given
// services (the game's, or a test's fake).
void RegisterNetScreens(menus::ScreenRegistry& registry, NetScreenServices& services);
void RegisterNetScreens(menus::ScreenRegistry& registry);

}  // namespace net
