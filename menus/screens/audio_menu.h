// The audio screen: the master, effect and menu volumes, the menu music and song
// preview, the miss and freestyle sounds, and the per-stem mix. The effect volume is
// heard at once as it is stepped; a change of the menu-music choice moves the jukebox
// on. Edits go straight into the settings record; the options screen saves it.
#pragma once

#include <cstdint>
#include <string>

#include "menus/screens/settings_menu.h"

namespace menus {

class AudioMenu : public SettingsMenu {
 public:
  enum Row : int32_t {
    kMaster, kSfx, kMenuVolume, kMenuMusic, kPreview, kMissCut, kMissSfx, kFreestyle, kCrowd, kDrumPlayAlong,
    kMixDrum, kMixBass, kMixGuitar, kMixKeys, kMixVocals, kMixSong, kMixCrowd,
    kMixDrum1, kMixDrum2, kMixDrum3, kMixDrum4, kMixVocals1, kMixVocals2, kRows
  };
  static constexpr int32_t kVolumeMax = 200;

  explicit AudioMenu(ScreenHost& host);
  std::string DocumentName() const override { return "menu_audio"; }

 protected:
  menu::Id BackMenu() const override { return Menu::kOptions; }
  void BeforeStep() override;
  void AfterStep() override;

 private:
  void BuildSettings();
  int32_t menuMusicBefore_ = 0;
};

}  // namespace menus
