// The extras screen: four rows leading to the achievements, the credits, the donate
// screen and the music studio, each with its description beside it. Back returns to
// the main menu.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "menus/screen.h"
#include "menus/screen_input.h"

namespace menus {

class ExtrasMenu : public Screen {
 public:
  static constexpr int32_t kRows = 4;

  explicit ExtrasMenu(ScreenHost& host) : Screen(host) {}

  std::string DocumentName() const override { return "menu_extras"; }
  void Update() override;

  int32_t selectedRow = 0;

 protected:
  void ThemeLoaded() override;

 private:
  void Hover(int32_t row, bool on);

  EventBuffer events_{};
  std::array<ListRow, kRows> names_{};
  std::array<ListRow, kRows> descriptions_{};
  int32_t shownRow_ = -1;  // the row whose hover the lists last showed; -1 for none
};

}  // namespace menus
