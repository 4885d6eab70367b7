// The calibration screen: the audio and video delays, the song clock's sync method,
// and a row that takes the player to the calibration song, whose play measures both
// delays. Edits write straight into the settings record; the options screen saves it.
#pragma once

#include <cstdint>
#include <string>

#include "menus/screens/settings_menu.h"

namespace menus {

// Where the build puts the calibration song, relative to the run folder.
inline const std::u16string kCalibratorFolder = u"data/calibrator/";

class CalibrationMenu : public SettingsMenu {
 public:
  enum Row : int32_t { kAudioDelay = 0, kVideoDelay = 1, kSyncMethod = 2, kCalibrationSong = 3, kRows = 4 };
  static constexpr int32_t kDelayLimitMs = 500;

  explicit CalibrationMenu(ScreenHost& host);
  std::string DocumentName() const override { return "menu_calibration"; }

 protected:
  menu::Id BackMenu() const override { return Menu::kOptions; }
  void ActionRow(int32_t row) override;

 private:
  void BuildSettings();
};

}  // namespace menus
