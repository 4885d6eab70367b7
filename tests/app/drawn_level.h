// A song played in the composed game and drawn through the game's own gameplay pass on
// the Recording back end: the board tests' fixture theme (a flat quad for every model, a
// plain picture for every texture) with one neck picture for a profile to pick, the
// scene context the start-up load makes, and a fake clock the frames move.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board_scene_suite.h"
#include "core/shell/shell_state.h"
#include "graphics/player_board.h"
#include "platform/clock.h"
#include "platform/gfx/recording_device.h"

class LevelController;

namespace drawnlevel {

class DrawnLevel : public boardtest::BoardSceneSuite {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The song chosen, loaded and started as the song-load screen's start does, then
  // played until its board has come in (unless `untilIn` is false); the player plays
  // with `controller` (the composed game's own when null).
  void Start(LevelController* controller = nullptr, bool untilIn = true);
  // 100 ms of the song, then one gameplay pass (the device's log holds that pass only).
  void Frame();
  // Back to the menus, as the pause list's Quit does.
  void End();

  // The board of the level's first player.
  graphics::PlayerBoard* Board() const;
  // The picture the board's neck was drawn with in the last pass: the practice neck,
  // the profile's neck, or null when the pass drew neither.
  const platform::gfx::Texture* NeckPicture() const;
  const platform::gfx::Texture* PracticeNeck() const;
  // The view transform the last pass drew the board's neck with.
  platform::gfx::Matrix NeckView() const;
  // The alpha scale the last pass drew the board's neck with; 0 when it drew none.
  uint32_t NeckAlphaScale() const;

  platform::ScopedFakeClock clock;
  // The neck picture a profile's board picks (its own size tells it apart).
  static constexpr int kProfileNeckWidth = 8;

 private:
  const platform::gfx::RecordedDraw* NeckDraw() const;
  shell::State savedState_ = shell::State::kStartupLoading;
  std::u16string folder_;
};

}  // namespace drawnlevel
