// The options screen over the menus' harness, as its tests drive it: the settings at
// their defaults with no menu music, English, the harness's music folder and a
// config.ini of the test's own; the first controller in play.
#pragma once

#include <gtest/gtest.h>

#include "core/settings.h"
#include "menus/menu_manager.h"
#include "menus/screens/options_menu.h"
#include "tests/menus/menu_harness.h"

namespace menustest {

class OptionsFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kUp = 14, kDown = 13, kConfirm = 1, kBack = 2;

  OptionsFixture() {
    Settings& s = S();
    s.SetDefaults();
    s.mixer = MixerSettings();
    s.mixer.MENUMUSIC = 0;
    s.language.index = 0;
    s.MUSICPATH = h.music;
    s.configPath = h.dir.WPath("settings/config.ini");
    s.CheckTheme();
    h.ctx.seats[0].inPlay = true;
  }
  ~OptionsFixture() override {
    S().SetDefaults();
    S().mixer = MixerSettings();
  }

  // The menus made over the music folder, the options screen current.
  void OpenOptions() {
    h.Init();
    h.manager->SwitchTo(menus::Menu::kOptions);
  }
  Settings& S() { return h.settings.record; }
  menus::OptionsMenu& Options() { return *h.Screen<menus::OptionsMenu>(menus::Menu::kOptions); }
  // One press, then the frame that reads it.
  void Press(uint32_t id) {
    h.Press(0, id);
    h.Frame();
  }

  MenuHarness h{1};
};

}  // namespace menustest
