// An alert the player must see, shown in the message box over whatever is on screen:
// over any menu (the screen beneath keeps its input) and over the boards, said once
// however often its cause repeats, and gone by itself.
#include <gtest/gtest.h>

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
  EXPECT_TRUE(board.Post(u"Folder is read-only", 1500 + AlertBoard::kShowMs + 10)) << "another alert takes its place";
  EXPECT_EQ(board.Showing(1500 + AlertBoard::kShowMs + 20), u"Folder is read-only");
  // Across the wrap of the millisecond clock.
  EXPECT_TRUE(board.Post(u"late", 0xFFFFFF00u));
  EXPECT_EQ(board.Showing(0x100u), u"late");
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
