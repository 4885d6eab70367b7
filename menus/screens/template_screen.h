// The whole life of a screen on one page: what the next screen's author copies.
// A list of rows the player moves through; Confirm asks for the screen of the row,
// Back returns to the main menu. It is compiled and tested with the others but not
// registered: copy it, rename it, give it its document and its rows, and add one line
// to RegisterMenuScreens (menus/screens/menu_screens.cpp), or to the registration of
// the layer it belongs to (net/screens for the online screens).
//
// The life, in the order the manager calls it:
//   made       once, when the menus are made (the factory passed to the registry);
//   LoadTheme  at start-up and at every theme reload: DocumentName is loaded, then
//              ThemeLoaded binds the lists to the new document;
//   Enter      when the screen becomes current (from the screen before);
//   Update     once a frame while current: input, then anything that changes with time;
//              a Request(menu) makes the manager switch after this frame's Update;
//   Legend     once a frame while current: the controls legend's hints;
//   Render     once a frame while current, over the menus' container;
//   Leave      when another screen becomes current;
//   destroyed  with the menus.
// Broadcasts (PlayerJoined, PlayerChanged, AfterSong) reach every screen made, current
// or not.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "menus/screen.h"
#include "menus/screen_input.h"

namespace menus {

class TemplateScreen : public Screen {
 public:
  static constexpr int32_t kRows = 3;

  explicit TemplateScreen(ScreenHost& host) : Screen(host) {}

  std::string DocumentName() const override { return "menu_template"; }
  void Enter(menu::Id from) override;
  void Leave(menu::Id to) override;
  void Update() override;
  void Legend(LegendHints& hints) const override;

  int32_t selectedRow = 0;
  int32_t entries = 0;  // how often the screen was entered
  menu::Id cameFrom = menu::Id::kMain;

 protected:
  void ThemeLoaded() override;

 private:
  void Hover(int32_t row, bool on);

  EventBuffer events_{};
  std::array<ListRow, kRows> rows_{};
};

}  // namespace menus
