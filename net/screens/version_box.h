// The box that offers a newer version, drawn over whichever menu screen is current
// once the start-up version check has found one: the reply's three lines and two
// language texts. Confirm opens the reply's page and closes the box, Back only closes
// it; either way it does not come back in this run. While it shows, it takes the
// players' presses and holds the menus: the screen beneath and the controls legend
// wait until the box is answered (players still join, and the drop-down boxes run).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "menus/screen.h"
#include "menus/screen_input.h"
#include "net/screens/net_screen_services.h"

namespace net {

class VersionBox : public menus::Screen {
 public:
  static constexpr int32_t kRows = 5;

  VersionBox(menus::ScreenHost& host, NetScreenServices& net) : Screen(host), net_(net) {}
  std::string DocumentName() const override { return "message_box"; }
  void Update() override;
  void Render(float screenWidth, float screenHeight) override;
  bool HoldsMenus() const override { return Shown(); }
  // Once the menus are up, the check is started when the settings ask for it.
  void MenusStarted() override;
  std::array<std::u16string, kRows> Rows() const;

 private:
  // A box that could not load its document is never drawn, so it neither takes the
  // players' presses nor holds the screen beneath: held by a box nobody sees, the menus
  // would look hung.
  bool Shown() const { return theme_ != nullptr && net_.NewerVersionFound(); }

  NetScreenServices& net_;
  menus::EventBuffer events_{};
  std::array<menus::ListRow, kRows> rows_{};
  int32_t selected_ = 0;
};

}  // namespace net
