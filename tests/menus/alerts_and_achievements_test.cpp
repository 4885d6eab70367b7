// The streak pop-ups over each board and the achievement pop-ups at the screen's
// edge: which marks show and when they hide, where the pop-ups stand for each number
// of boards, and the rows of achievements as they come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/log.h"
#include "game/level/level.h"
#include "graphics/transform.h"
#include "menus/screens/achievement_box.h"
#include "menus/screens/player_alerts.h"
#include "recording_theme.h"
#include "tests/menus/ingame_fixture.h"
#include "core/utils.h"
#include "theme/theme_element.h"

namespace {

using menus::AchievementBox;
using menus::PlayerAlerts;
using menustest::InGameFixture;
using menustest::RecordingTheme;
using menustest::ThemeEvent;

class AlertsTest : public InGameFixture {
 protected:
  void SetUp() override {
    InGameFixture::SetUp();
    alerts = display->Hosted<PlayerAlerts>();
    ASSERT_NE(alerts, nullptr);
    h.ctx.settings().Record().COMBOALERTS = true;
  }
  RecordingTheme* Alert(int32_t slot) const { return static_cast<RecordingTheme*>(alerts->SlotTheme(slot)); }
  int Shows(int32_t slot) const { return Alert(slot)->Count({"state_event", "", "new_combo_on"}); }
  int Hides(int32_t slot) const { return Alert(slot)->Count({"state_event", "", "new_combo_off"}); }
  void Streak(int32_t slot, int32_t streak) { Level().players[static_cast<size_t>(slot)].score().streak = streak; }

  PlayerAlerts* alerts = nullptr;
};

TEST_F(AlertsTest, EachMarkShowsOnceAFrameAndABreakStartsTheTableOver) {
  StartLevel(1, {"Alice"});
  // The table starts at 0, which passes on the first frame without a pop-up or a sound.
  EXPECT_EQ(Shows(0), 0);
  EXPECT_EQ(sounds.Count(PlayerAlerts::kAlertSound), 0);
  EXPECT_EQ(alerts->NextMilestone(0), 1);
  Streak(0, 40);
  Frame();
  EXPECT_EQ(Shows(0), 0);
  Streak(0, 120);  // past 50 and 100 in one frame
  Frame();
  EXPECT_EQ(Alert(0)->GetText("combo_tier"), u"50");
  Frame();
  EXPECT_EQ(Alert(0)->GetText("combo_tier"), u"100");
  Frame();
  EXPECT_EQ(Shows(0), 2);
  EXPECT_EQ(sounds.Count(PlayerAlerts::kAlertSound), 2);
  // Two marks within three seconds: one hide, three seconds after the last.
  Advance(PlayerAlerts::kShowMs - 1);
  Frame();
  EXPECT_EQ(Hides(0), 0);
  Advance(1);
  Frame();
  EXPECT_EQ(Hides(0), 1);
  Advance(10000);
  Frame();
  EXPECT_EQ(Hides(0), 1);
  // The streak broke: the table starts over silently, and 50 shows again once reached.
  Streak(0, 0);
  Frame();
  Frame();
  EXPECT_EQ(Shows(0), 2);
  EXPECT_EQ(alerts->NextMilestone(0), 1);
  Streak(0, 50);
  Frame();
  EXPECT_EQ(Shows(0), 3);
  EXPECT_EQ(Alert(0)->GetText("combo_tier"), u"50");
}

TEST_F(AlertsTest, WithAlertsSwitchedOffNothingShowsButTheTableStillMoves) {
  h.ctx.settings().Record().COMBOALERTS = false;
  StartLevel(1, {"Alice"});
  Streak(0, 60);
  Frame();
  EXPECT_EQ(Shows(0), 0);
  EXPECT_EQ(sounds.Count(PlayerAlerts::kAlertSound), 0);
  EXPECT_EQ(alerts->NextMilestone(0), 2);
  // A new level starts the table over; a restart of the display alone does not.
  screens.Restart();
  Frame();
  EXPECT_EQ(alerts->NextMilestone(0), 2);
  screens.Start(1);
  Frame();
  EXPECT_EQ(alerts->NextMilestone(0), 1);
  Frame();
  EXPECT_EQ(alerts->NextMilestone(0), 2) << "the streak of 60 passes 0 and 50 again, a mark a frame";
  Streak(0, 0);
  Frame();
  EXPECT_EQ(alerts->NextMilestone(0), 0);
}

// Each player's pop-up is drawn where its board stands, the player box's place, for
// every count of boards; slots without a player draw nothing.
TEST_F(AlertsTest, ThePopUpsStandAtTheirBoardsForOneToFifteenPlayers) {
  for (int32_t count : {1, 2, 4, 7, 15}) {
    SCOPED_TRACE(count);
    StartLevel(count);
    std::vector<int> before;
    for (int32_t i = 0; i < 15; ++i) before.push_back(Alert(i)->renders);
    display->Render(1920.0f, 1080.0f);
    float lastX = -1e9f;
    for (int32_t i = 0; i < 15; ++i) {
      RecordingTheme* alert = Alert(i);
      if (i >= count) {
        EXPECT_EQ(alert->renders, before[static_cast<size_t>(i)]) << "slot " << i;
        continue;
      }
      ASSERT_EQ(alert->renders, before[static_cast<size_t>(i)] + 1) << "slot " << i;
      const menus::InGameMenus::BoxPlacement at = display->PlaceBoxes(i, 1920.0f, 1080.0f);
      EXPECT_FLOAT_EQ(alert->lastRender.x, at.x);
      EXPECT_FLOAT_EQ(alert->lastRender.y, at.y);
      EXPECT_FLOAT_EQ(alert->lastRender.scale, at.scale);
      EXPECT_GT(at.scale, 0.0f);
      if (count <= 4) {
        EXPECT_GT(at.x, lastX) << "boards in one row run left to right";
        lastX = at.x;
      }
    }
  }
}

// A pop-up stands on its board, under everything drawn over the boards: one showing
// when the player pauses lies under the pause list, and one showing while the
// practice menu is open is still drawn, under the menu. Both lie under the display.
TEST_F(AlertsTest, APopUpLiesUnderThePauseListAndThePracticeMenu) {
  struct Case {
    bool practice;
    const char* menu;     // the menu's document
    const char* display;  // the display's document for that play
  };
  for (const Case& c : {Case{false, "game_pause", "game_osd_main"}, Case{true, "game_practice_menu", "game_osd_practice"}}) {
    SCOPED_TRACE(c.menu);
    Session().practice = c.practice;
    StartLevel(1, {"Alice"});
    Streak(0, 60);
    Frame();
    ASSERT_EQ(Alert(0)->GetText("combo_tier"), u"50");
    // What the level does when the player asks for the menu mid-song.
    Player& player = Level().players[0];
    screens.OpenPauseMenu(&player);
    Session().ingame.paused = true;
    if (c.practice) {
      screens.BindPracticeProfile(&player);
      Session().ingame.practiceMenuOpen = true;
    }
    Frame();
    std::vector<std::string>& drawn = h.presentation.drawn;
    drawn.clear();
    display->Render();
    const auto alert = std::find(drawn.begin(), drawn.end(), "game_player_alert");
    const auto menu = std::find(drawn.begin(), drawn.end(), c.menu);
    const auto osd = std::find(drawn.begin(), drawn.end(), c.display);
    ASSERT_NE(alert, drawn.end()) << "the pop-up is not drawn";
    ASSERT_NE(menu, drawn.end()) << "the menu is not drawn";
    ASSERT_NE(osd, drawn.end()) << "the display is not drawn";
    EXPECT_LT(alert, menu) << "the pop-up is drawn over the menu";
    EXPECT_LT(alert, osd) << "the pop-up is drawn over the display";
    Session().practice = false;
  }
}

class AchievementBoxTest : public InGameFixture {
 protected:
  void SetUp() override {
    InGameFixture::SetUp();
    box = display->Hosted<AchievementBox>();
    ASSERT_NE(box, nullptr);
    theme = h.Theme("achievement_box");
    ASSERT_NE(theme, nullptr);
  }
  AchievementBox* box = nullptr;
  RecordingTheme* theme = nullptr;
};

TEST_F(AchievementBoxTest, PopUpsFillRowsFromTheTopAndCloseUpAsTheyLeave) {
  StartLevel(1, {"Alice"});
  display->Render();
  EXPECT_EQ(theme->renders, 0) << "nothing to show";
  ASSERT_TRUE(box->Push(3, u"Big Band", u"Alice"));
  Advance(100);
  ASSERT_TRUE(box->Push(4, u"Comeback", u"Bob"));
  ASSERT_TRUE(box->Push(5, u"Perfectionist", u"Alice"));
  EXPECT_EQ(theme->Row("list_name", 0), u"Big Band");
  EXPECT_EQ(theme->Row("list_player", 0), u"Alice");
  EXPECT_EQ(theme->Row("list_name", 2), u"Perfectionist");
  EXPECT_EQ(theme->Row("list_player", 1), u"Bob");
  display->Render(1920.0f, 1080.0f);
  EXPECT_EQ(theme->renders, 1);
  // From the screen's left edge, 500 above its middle.
  EXPECT_FLOAT_EQ(theme->lastRender.x, -0.5f * (1920.0f / 1080.0f) * 1440.0f);
  EXPECT_FLOAT_EQ(theme->lastRender.y, 500.0f);
  EXPECT_FLOAT_EQ(theme->lastRender.scale, 1.0f);
  Advance(AchievementBox::kShowMs - 100);
  Frame();
  EXPECT_EQ(box->Count(), 2);
  EXPECT_EQ(theme->Row("list_name", 0), u"Comeback");
  EXPECT_EQ(theme->Row("list_name", 1), u"Perfectionist");
  EXPECT_EQ(theme->Row("list_name", 2), u"");
  Advance(100);
  Frame();
  EXPECT_EQ(box->Count(), 0);
  display->Render();
  EXPECT_EQ(theme->renders, 1);
}

// The shipped box drawn on the recording device from where the display places it (the
// screen's left edge, 500 above the middle): its title begins at the left edge of the
// screen near the top, where the rows below it have room.
TEST(AchievementBoxDocument, TheShippedBoxStandsAtTheScreensLeftEdgeNearTheTop) {
  themetest::RecordingTheme drawn(1280, 720);
  std::u16string ascii;
  for (char16_t c = 32; c < 127; ++c) ascii += c;
  drawn.WriteFont("data/fonts", "default", ascii, 16, 32);
  ASSERT_TRUE(drawn.LoadFonts(drawn.dir.WPath("data/fonts/")));
  std::unique_ptr<theme::MenuTheme> box =
      drawn.Load(ToWide(std::string(VELORIN_TEST_RUN_DIR) + "/themes/default/dynamic/"), u"achievement_box");
  ASSERT_NE(box, nullptr);
  const float edge = -0.5f * (1280.0f / 720.0f) * theme::kMenuSpaceHeight;
  graphics::Transform corner;
  corner.position = glm::vec3(edge, AchievementBox::kTop, 0.0f);
  drawn.device.ClearLog();
  box->Render(&corner);
  float left = 1e9f, top = -1e9f;
  for (const platform::gfx::RecordedDraw& d : drawn.device.draws) {
    const platform::gfx::Texture* t = d.state.textures[0];
    if (!t || t->Width() != 16 || t->Height() != 32) continue;
    const themetest::DrawnRect r = themetest::RectOf(d);
    left = std::min(left, r.min.x);
    top = std::max(top, r.max.y);
  }
  ASSERT_LT(left, 1e9f) << "no letter of the title drawn";
  EXPECT_GE(left, edge) << "the title begins left of the screen";
  EXPECT_LT(left, edge + 150.0f) << "the title stands away from the left edge";
  EXPECT_GT(top, 400.0f);
  EXPECT_LE(top, 720.0f) << "the title stands above the screen's top";
}

// A push into a full box is dropped without a word: every row keeps its pop-up and
// nothing is logged.
TEST_F(AchievementBoxTest, ATwentyFirstPopUpIsDroppedSilently) {
  StartLevel(1, {"Alice"});
  const size_t logged = h.dir.GameLogTexts().size();
  for (int i = 0; i < AchievementBox::kSlots; ++i) ASSERT_TRUE(box->Push(i, u"A" + ToWide(std::to_string(i)), u"Alice"));
  EXPECT_FALSE(box->Push(99, u"One Too Many", u"Bob"));
  EXPECT_EQ(box->Count(), AchievementBox::kSlots);
  for (int row = 0; row < AchievementBox::kSlots; ++row)
    EXPECT_EQ(theme->Row("list_name", row), u"A" + ToWide(std::to_string(row)));
  EXPECT_EQ(h.dir.GameLogTexts().size(), logged);
  Advance(AchievementBox::kShowMs);
  Frame();
  EXPECT_TRUE(box->Push(7, u"Room Again", u"Bob"));
  EXPECT_EQ(theme->Row("list_name", 0), u"Room Again");
}

// The level's check of the song's achievements reaches the box through the menus'
// table, the achievement's name first and the player's second. Each is won once:
// checked again in the next frames, nothing more shows.
TEST_F(AchievementBoxTest, AnAchievementWonMidSongAppearsOnce) {
  StartLevel(3, {"Alice", "Bob", "Carol"});
  for (int32_t i = 0; i < 3; ++i) profileStore[static_cast<size_t>(i)].path = h.dir.WPath("profiles/p" + std::to_string(i) + ".dat");
  profileStore[2].READONLY = true;  // a read-only profile wins nothing
  LevelMenus menusTable;
  menusTable.pushAchievement = [this](int32_t kind, const std::u16string& title, const std::u16string& name) {
    box->Push(kind, title, name);
  };
  Session().menus = &menusTable;
  Session().ingame.songPassed = true;  // a passed song of more than two players
  for (int frame = 0; frame < 3; ++frame) {
    CheckAchievements();
    Frame();
  }
  EXPECT_EQ(box->Count(), 2);
  EXPECT_EQ(theme->Row("list_player", 0), u"Alice");
  EXPECT_EQ(theme->Row("list_player", 1), u"Bob");
  EXPECT_EQ(theme->Row("list_player", 2), u"");
  EXPECT_TRUE(profileStore[0].achievements[2]);
  Session().menus = nullptr;
}

}  // namespace
