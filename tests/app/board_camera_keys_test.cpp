// The board-camera debug keys through the window's key presses: with debug mode off
// Page Up moves nothing; with it on, Page Up tilts the camera of the board being played
// from its neck-angle preset, and the board stays tilted on the frames after, which
// place the preset anew each time; the next song's set-up puts it back on its preset.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/shell/shell.h"
#include "graphics/camera.h"
#include "graphics/gameplay_render.h"
#include "platform/gfx/window_messages.h"
#include "tests/app/composed_game.h"
#include "tests/app/drawn_level.h"

namespace {

using composedgame::Game;
namespace gfx = platform::gfx;

class BoardCameraKeys : public drawnlevel::DrawnLevel {
 protected:
  void SetUp() override {
    DrawnLevel::SetUp();
    savedDebug = g_Settings.DEBUGMODE;
    shell::AttachForTesting(nullptr, Game().services);
  }
  void TearDown() override {
    shell::AttachForTesting(nullptr, shell::Services());
    g_Settings.DEBUGMODE = savedDebug;
    DrawnLevel::TearDown();
  }
  static void PageUp() {
    bool noFurther = false;
    shell::MsgProc(nullptr, gfx::WM_KEYDOWN, gfx::VK_PRIOR, 0, &noFurther);
  }
  // The board camera's pitch as the last pass placed it.
  float BoardPitch() const { return cameras->Get(graphics::CameraId::kBoard)->pitch; }

  bool savedDebug = false;
};

TEST_F(BoardCameraKeys, PageUpTiltsThePlayedBoardInDebugModeOnlyAndTheTiltStays) {
  g_Settings.DEBUGMODE = false;
  Start();
  Frame();
  const float preset = BoardPitch();
  const gfx::Matrix before = NeckView();
  ASSERT_NE(NeckPicture(), nullptr);
  // Without debug mode the key moves nothing.
  PageUp();
  Frame();
  EXPECT_EQ(BoardPitch(), preset);
  EXPECT_TRUE(NeckView() == before);

  g_Settings.DEBUGMODE = true;
  PageUp();
  Frame();
  EXPECT_NEAR(BoardPitch(), preset + 0.04f, 1e-5f);
  const gfx::Matrix tilted = NeckView();
  EXPECT_FALSE(tilted == before) << "the board is drawn from the moved camera";
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_NEAR(BoardPitch(), preset + 0.04f, 1e-5f) << "later frames keep the move";
  EXPECT_TRUE(NeckView() == tilted);
  End();

  // The next song starts on the preset again.
  Start();
  Frame();
  EXPECT_NEAR(BoardPitch(), preset, 1e-6f);
  EXPECT_TRUE(NeckView() == before);
  End();
}

}  // namespace
