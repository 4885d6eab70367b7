// The board shown upside down is one flag, the level's: the credits' secret sequence
// asks the game's session actions for it, the next song's board is drawn with its
// camera rolled over and the results read the same flag, and a second sequence rights
// the board again. The scene context the start-up load makes is there all along, as in
// the game.
#include <gtest/gtest.h>

#include "game/level/level_session.h"
#include "menus/menu_context.h"
#include "menus/shell_services.h"
#include "tests/app/drawn_level.h"

namespace {

class BoardFlip : public drawnlevel::DrawnLevel {
 protected:
  void TearDown() override {
    Session().boardRolled = false;
    DrawnLevel::TearDown();
  }
  // A song played a few frames: the view its board's neck was drawn with.
  platform::gfx::Matrix PlayedView() {
    Start();
    if (HasFatalFailure()) return {};
    Frame();
    const platform::gfx::Matrix view = NeckView();
    End();
    return view;
  }
};

TEST_F(BoardFlip, TheCreditsFlipRollsTheNextSongsBoardOverUntilItIsAskedForAgain) {
  menus::MenuContext* context = menus::Context();
  ASSERT_NE(context, nullptr);
  ASSERT_FALSE(Session().boardRolled);
  const platform::gfx::Matrix upright = PlayedView();
  ASSERT_FALSE(upright == platform::gfx::Matrix()) << "no neck drawn";

  context->session().ToggleBoardFlip();
  EXPECT_TRUE(Session().boardRolled) << "the results read the level's flag";
  const platform::gfx::Matrix rolled = PlayedView();
  // Rolled half a turn about the line of sight: the camera's right and up axes point
  // the other way, its line of sight stays.
  for (int row = 1; row <= 4; ++row) {
    EXPECT_NEAR(rolled.at(row, 1), -upright.at(row, 1), 1e-4f) << row;
    EXPECT_NEAR(rolled.at(row, 2), -upright.at(row, 2), 1e-4f) << row;
    EXPECT_NEAR(rolled.at(row, 3), upright.at(row, 3), 1e-4f) << row;
  }

  context->session().ToggleBoardFlip();
  EXPECT_FALSE(Session().boardRolled);
  const platform::gfx::Matrix again = PlayedView();
  for (int row = 1; row <= 4; ++row)
    for (int col = 1; col <= 3; ++col) EXPECT_NEAR(again.at(row, col), upright.at(row, col), 1e-4f);
}

}  // namespace
