// The on-screen display screen: switches for what play shows beside the boards (hit
// accuracy, frame rate, average delay, version, lyrics, combo alerts). Edits go
// straight into the settings record; the options screen saves it.
#pragma once

#include <cstdint>
#include <string>

#include "menus/screens/settings_menu.h"

namespace menus {

class OsdMenu : public SettingsMenu {
 public:
  enum Row : int32_t { kAccuracy, kFps, kDelay, kVersion, kLyrics, kComboAlerts, kRows };

  explicit OsdMenu(ScreenHost& host);
  std::string DocumentName() const override { return "menu_osd"; }

 protected:
  menu::Id BackMenu() const override { return Menu::kOptions; }

 private:
  void BuildSettings();
};

}  // namespace menus
