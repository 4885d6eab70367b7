// The main menu: the first screen, seven rows from quick play to quit, and the
// jukebox line. The jukebox's steps are requests the manager carries out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "menus/menu_context.h"
#include "menus/screen.h"
#include "menus/screen_input.h"

namespace menus {

class MainMenu : public Screen {
 public:
  static constexpr int32_t kRows = 7;

  explicit MainMenu(ScreenHost& host) : Screen(host) {}
  std::string DocumentName() const override { return "menu_main"; }
  void BuildList();
  void Update() override;
  void Legend(LegendHints& hints) const override;

  int32_t selectedRow = 0;

 private:
  void MoveUp();
  void MoveDown();
  void Select(int32_t controller);

  void ThemeLoaded() override { BuildList(); }

  EventBuffer events_{};
  std::array<ListRow, kRows> rows_{};
};

}  // namespace menus
