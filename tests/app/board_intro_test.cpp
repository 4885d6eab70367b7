// A played song's board comes in by fading: from its first frame on screen every part of
// it is drawn at the intro's opacity, rising from nothing to whole in half a second,
// beneath the level's own fade-in, and it stands in its place all the while.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/level/level.h"
#include "tests/app/drawn_level.h"

namespace {

class BoardIntro : public drawnlevel::DrawnLevel {};

TEST_F(BoardIntro, APlayedSongsBoardFadesInWhereItStands) {
  Start(nullptr, false);
  if (HasFatalFailure()) return;
  struct Seen {
    uint32_t scale;
    float levelFade;
    platform::gfx::Matrix view;
  };
  std::vector<Seen> seen;
  for (int frame = 0; frame < 30; ++frame) {
    Frame();
    if (const uint32_t scale = NeckAlphaScale()) seen.push_back({scale, Level().playFade.value, NeckView()});
  }
  ASSERT_GE(seen.size(), 10u) << "the neck was drawn";
  // Frames of 100 ms: the intro is done by the sixth frame after the board was first
  // seen, and at its first drawn frames it holds the board well below the level's fade.
  EXPECT_LT(double(seen.front().scale), 0.5 * seen.front().levelFade * 255.0) << "the intro's first frames";
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GE(seen[i].scale, seen[i - 1].scale) << "rising, frame " << i;
    EXPECT_TRUE(seen[i].view == seen.front().view) << "the board stands in its place, frame " << i;
  }
  const Seen& last = seen.back();
  EXPECT_NEAR(double(last.scale), std::lround(last.levelFade * 255.0f), 1.0) << "whole once the intro is done";
  End();
}

}  // namespace
