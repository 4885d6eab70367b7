// The screens the menu manager runs, by kind: a menu screen under its menu number, an
// overlay drawn over every screen, and a screen over the boards hosted by InGameMenus.
// Each layer adds its screens from its RegisterShellServices (menus/ its own, net/ the
// network screens), before the menus are made; the manager makes every registered
// screen when it starts and never names a concrete one. The order of registration is
// the order overlays update and draw in; the start-up order, which the log tells, is
// set apart from it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/menu_ids.h"
#include "menus/screen.h"

namespace menus {

using ScreenFactory = std::function<std::unique_ptr<Screen>(ScreenHost& host)>;

// The factory of a screen made from its host alone.
template <class T>
ScreenFactory MakeScreen() {
  return [](ScreenHost& host) -> std::unique_ptr<Screen> { return std::make_unique<T>(host); };
}

struct ScreenEntry {
  menu::Id id = menu::Id::kMain;  // menu screens only
  std::string name;               // what the log calls it ("Main Menu")
  ScreenFactory make;
};

class ScreenRegistry {
 public:
  // A menu screen under `id`; a second registration of the same id replaces the first
  // (logged), so a layer can put its own screen in place of a built-in one.
  void Add(menu::Id id, std::string name, ScreenFactory make);
  void AddOverlay(std::string name, ScreenFactory make);
  void AddInGame(std::string name, ScreenFactory make);

  const ScreenEntry* Find(menu::Id id) const;
  // Menu screens in number order.
  const std::map<menu::Id, ScreenEntry>& Menus() const { return menus_; }
  const std::vector<ScreenEntry>& Overlays() const { return overlays_; }
  const std::vector<ScreenEntry>& InGame() const { return inGame_; }
  // The order the menus make their screens in at start-up, by the names the log gives
  // them (the display over the boards among them, as "In Game Menus"): each is made
  // after its "Initializing: <name>" line. Screens it does not name are made after
  // them, without a line. It changes neither the update nor the draw order.
  void SetStartOrder(std::vector<std::string> names) { startOrder_ = std::move(names); }
  const std::vector<std::string>& StartOrder() const { return startOrder_; }
  // The order the menus read the screens' theme documents in, by the same names (the
  // display over the boards among them), after the documents every screen shares.
  // Screens it does not name read theirs after them.
  void SetThemeOrder(std::vector<std::string> names) { themeOrder_ = std::move(names); }
  const std::vector<std::string>& ThemeOrder() const { return themeOrder_; }
  // The screens whose documents the menus' video commands reach, in the order they are
  // sent, by the same names (the display over the boards among them), between the
  // container and the legend before them and the message box after. A screen it does
  // not name gets none.
  void SetVideoOrder(std::vector<std::string> names) { videoOrder_ = std::move(names); }
  const std::vector<std::string>& VideoOrder() const { return videoOrder_; }
  void Clear();

 private:
  std::map<menu::Id, ScreenEntry> menus_;
  std::vector<ScreenEntry> overlays_;
  std::vector<ScreenEntry> inGame_;
  std::vector<std::string> startOrder_;
  std::vector<std::string> themeOrder_;
  std::vector<std::string> videoOrder_;
};

// The program's registry, which the game's layers fill at registration.
ScreenRegistry& Screens();

// The front end's own screens (main menu, song select, player select, song load,
// calibration; the drop-down boxes and the message box as overlays).
void RegisterMenuScreens(ScreenRegistry& registry);

}  // namespace menus
