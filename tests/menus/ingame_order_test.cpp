// The order of the display's own steps over the boards: the documents as a theme is
// read, and each slot's streak pop-up beside its solo box, before the frame's rules
// (failures, the pause list) run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/level/level.h"
#include "menus/screens/ingame_menus.h"
#include "menus/screens/pause_menu.h"
#include "menus/screens/player_alerts.h"
#include "tests/menus/ingame_fixture.h"

namespace {

using menus::InGameMenus;
using menus::PauseMenu;
using menus::PlayerAlerts;
using menus::Sound;

class InGameOrderTest : public menustest::InGameFixture {
 protected:
  // Where `sound` was first heard in the one journal of both sound roads, or -1.
  std::ptrdiff_t FirstHeard(Sound sound) const {
    const auto& heard = h.presentation.sounds;
    auto it = std::find(heard.begin(), heard.end(), sound);
    return it == heard.end() ? -1 : it - heard.begin();
  }
  // The level's sounds (the streak pop-up's) go into the menus' journal, so the two
  // are heard in one order.
  void OneJournal() {
    sounds.play = [this](int32_t id, float, float) {
      h.presentation.sounds.push_back(static_cast<Sound>(id));
      return 1;
    };
  }
};

TEST_F(InGameOrderTest, AThemeIsReadPopUpsFirstThenThePauseAfterItsPagesThenTheSlotsThenTheDisplay) {
  h.presentation.loads.clear();
  display->LoadTheme(u"dynamic/");
  std::vector<std::string> expected{"achievement_box", "game_options_game", "game_options_profile",
                                    "game_options_song", "game_pause",      "game_practice_menu"};
  for (int32_t slot = 0; slot < InGameMenus::kSlots; ++slot)
    for (const char* doc : {"game_playerbox", "game_player_solo", "game_player_alert"}) expected.push_back(doc);
  for (int32_t d = 0; d < static_cast<int32_t>(InGameMenus::Doc::kCount); ++d)
    expected.push_back(InGameMenus::DocumentName(static_cast<InGameMenus::Doc>(d)));
  const std::vector<std::string>& loads = h.presentation.loads;
  ASSERT_GE(loads.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(loads.begin(), loads.begin() + static_cast<std::ptrdiff_t>(expected.size())),
            expected);
}

// A streak mark reached in the frame another player fails, or the pause list takes a
// confirm, pops up first: the pop-ups run with the solo boxes, before the frame's rules.
TEST_F(InGameOrderTest, AStreakPopUpComesBeforeTheFramesFailuresAndPauseList) {
  h.ctx.settings().Record().COMBOALERTS = true;
  OneJournal();
  struct Case {
    const char* name;
    Sound after;
    bool pause;
  };
  const Case cases[] = {
      {"a player fails", Sound::kPlayerFailed, false},
      {"the pause list confirms", Sound::kConfirm, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session().practice = false;
    StartLevel(2, {"Alice", "Bob"});
    if (c.pause) {
      screens.OpenPauseMenu(&Level().players[0]);
      Session().ingame.paused = true;
      Frame();
      display->Hosted<PauseMenu>()->cursor = PauseMenu::kRestart;
    }
    h.presentation.sounds.clear();
    Level().players[0].score().streak = PlayerAlerts::kMilestones[1];
    if (c.pause) {
      pads[0].Press(button::kGreen);
    } else {
      Level().players[1].score().failed = true;
    }
    Frame();
    const std::ptrdiff_t popUp = FirstHeard(static_cast<Sound>(PlayerAlerts::kAlertSound));
    const std::ptrdiff_t other = FirstHeard(c.after);
    ASSERT_GE(popUp, 0);
    ASSERT_GE(other, 0);
    EXPECT_LT(popUp, other);
    Session().ingame = InGameState();
    Frame();
  }
}

}  // namespace
