// An alert the player must see, shown in the message box over whatever is on screen:
// over any menu (the screen beneath keeps its input) and over the boards, said once
// however often its cause repeats, and gone by itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utils.h"

#include "menus/alert_board.h"
#include "menus/menu_manager.h"
#include "menus/screens/alert_box.h"
#include "menus/screens/main_menu.h"
#include "tests/menus/ingame_fixture.h"
#include "tests/menus/menu_harness.h"

namespace menustest {
namespace {

using menus::AlertBoard;

TEST(AlertBoard, AnAlertIsSaidOnceWhileItShowsAndGoesByItself) {
  AlertBoard board;
  EXPECT_FALSE(board.Post(u"", 1000)) << "nothing to say";
  EXPECT_TRUE(board.Post(u"Disk full, not saved", 1000));
  EXPECT_FALSE(board.Post(u"Disk full, not saved", 1500)) << "the same cause again, every frame";
  EXPECT_EQ(board.Showing(1500 + AlertBoard::kShowMs - 1), u"Disk full, not saved") << "kept up while it repeats";
  EXPECT_EQ(board.Showing(1500 + AlertBoard::kShowMs), u"");
  EXPECT_TRUE(board.Post(u"Disk full, not saved", 1500 + AlertBoard::kShowMs)) << "said again once it went";
  EXPECT_EQ(board.Showing(1500 + AlertBoard::kShowMs + 10), u"Disk full, not saved");
  EXPECT_EQ(board.Showing(1500 + 2 * AlertBoard::kShowMs), u"");
  EXPECT_TRUE(board.Post(u"Folder is read-only", 1500 + 2 * AlertBoard::kShowMs + 10)) << "another alert, alone";
  EXPECT_EQ(board.Showing(1500 + 2 * AlertBoard::kShowMs + 20), u"Folder is read-only");
  // Across the wrap of the millisecond clock.
  AlertBoard wrapped;
  EXPECT_TRUE(wrapped.Post(u"late", 0xFFFFFF00u));
  EXPECT_TRUE(wrapped.Post(u"later", 0xFFFFFF00u));
  EXPECT_EQ(wrapped.Showing(0x100u), u"late");
  EXPECT_EQ(wrapped.Showing(0xFFFFFF00u + AlertBoard::kShowMs), u"later");
}

// Alerts said while one shows wait their turn, each for its full time, in the order
// said; a repeat of a waiting one makes no second, and a cause that repeats every frame
// cannot keep the others from their turn.
TEST(AlertBoard, AlertsOfOneInstantShowInTurn) {
  AlertBoard board;
  const uint32_t t = 10000;
  EXPECT_TRUE(board.Post(u"Disk full, not saved: songs/a/vl.dat", t));
  EXPECT_TRUE(board.Post(u"Disk full, not saved: songs/a/song.ini", t));
  EXPECT_FALSE(board.Post(u"Disk full, not saved: songs/a/song.ini", t + 5)) << "waiting already";
  EXPECT_TRUE(board.Post(u"Unknown Controller (Please Profile Your Device)", t + 10));
  // The first repeats every frame while it shows: not kept up past its time.
  for (uint32_t at = t; at < t + AlertBoard::kShowMs; at += 16) {
    ASSERT_FALSE(board.Post(u"Disk full, not saved: songs/a/vl.dat", at));
    ASSERT_EQ(board.Showing(at), u"Disk full, not saved: songs/a/vl.dat");
  }
  // The second's full time runs from the moment the first went, looked at late or not.
  const uint32_t second = t + AlertBoard::kShowMs + 500;
  EXPECT_EQ(board.Showing(second), u"Disk full, not saved: songs/a/song.ini");
  EXPECT_EQ(board.Showing(second + AlertBoard::kShowMs - 1), u"Disk full, not saved: songs/a/song.ini");
  EXPECT_EQ(board.Showing(second + AlertBoard::kShowMs), u"Unknown Controller (Please Profile Your Device)");
  EXPECT_EQ(board.Showing(second + 2 * AlertBoard::kShowMs), u"");
}

// A flood of different alerts keeps the one showing and the newest ones; nothing
// grows without bound.
TEST(AlertBoard, AFloodKeepsTheNewest) {
  AlertBoard board;
  const int said = static_cast<int>(AlertBoard::kMaxWaiting) + 5;
  for (int i = 0; i < said; ++i) EXPECT_TRUE(board.Post(u"alert " + ToWide(std::to_string(i)), 100));
  std::vector<std::u16string> seen;
  for (uint32_t at = 100;; at += AlertBoard::kShowMs) {
    const std::u16string shown = board.Showing(at);
    if (shown.empty()) break;
    seen.push_back(shown);
  }
  ASSERT_EQ(seen.size(), AlertBoard::kMaxWaiting + 1);
  EXPECT_EQ(seen.front(), u"alert 0");
  EXPECT_EQ(seen[1], u"alert " + ToWide(std::to_string(said - static_cast<int>(AlertBoard::kMaxWaiting))));
  EXPECT_EQ(seen.back(), u"alert " + ToWide(std::to_string(said - 1)));
}

class AlertInTheMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    h.presentation.now = [this] { return now; };
    h.Init();
    box = h.manager->FindOverlay<menus::AlertBox>();
    ASSERT_NE(box, nullptr);
    theme = static_cast<RecordingTheme*>(box->theme());
    ASSERT_NE(theme, nullptr);
  }
  int Drawn() {
    const int before = theme->renders;
    h.manager->Render(1280.0f, 720.0f);
    return theme->renders - before;
  }

  MenuHarness h{1};
  uint32_t now = 5000;
  menus::AlertBox* box = nullptr;
  RecordingTheme* theme = nullptr;
};

TEST_F(AlertInTheMenus, TheBoxShowsTheCaptionAndTheTextOverTheScreenWhichKeepsItsInput) {
  EXPECT_EQ(Drawn(), 0) << "no alert, no box";
  h.ctx.alerts.Post(u"Unknown Controller (Please Profile Your Device)", now);
  const int clears = h.presentation.depthClears;
  EXPECT_EQ(Drawn(), 1);
  EXPECT_GT(h.presentation.depthClears, clears) << "drawn over what is beneath it";
  EXPECT_EQ(theme->Row("list_message", 1), u"Alert!");
  EXPECT_EQ(theme->Row("list_message", 2), u"Unknown Controller (Please Profile Your");
  EXPECT_EQ(theme->Row("list_message", 3), u"Device)");
  EXPECT_EQ(theme->Row("list_message", 4), u"");

  // The main menu beneath still moves.
  h.Join(0);
  h.Frame();
  h.Press(0, button::kDown);
  h.Frame();
  EXPECT_EQ(h.Screen<menus::MainMenu>(menus::Menu::kMain)->selectedRow, 1);

  // On every screen: song select's own rows do not hide it.
  h.manager->SwitchTo(menus::Menu::kSongSelect);
  EXPECT_EQ(Drawn(), 1);
  now += AlertBoard::kShowMs;
  EXPECT_EQ(Drawn(), 0) << "gone by itself";
}

// Over the boards the same box stands over the display while the song goes on.
class AlertOverTheBoards : public InGameFixture {};

TEST_F(AlertOverTheBoards, TheBoxShowsOverTheBoards) {
  auto* box = display->Hosted<menus::AlertBox>();
  ASSERT_NE(box, nullptr);
  auto* theme = static_cast<RecordingTheme*>(box->theme());
  ASSERT_NE(theme, nullptr);
  StartLevel(1, {"Alice"});
  h.ctx.alerts.Post(u"Disk full, not saved", clock.clock.ms);
  const int before = theme->renders;
  display->Render();
  EXPECT_EQ(theme->renders, before + 1);
  EXPECT_EQ(theme->Row("list_message", 2), u"Disk full, not saved");
  EXPECT_EQ(box->Rows().size(), static_cast<size_t>(menus::AlertBox::kRows));
  Advance(AlertBoard::kShowMs);
  EXPECT_TRUE(box->Rows().empty());
}

}  // namespace
}  // namespace menustest
