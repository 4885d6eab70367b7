// Lane lines and the board-wide lights over them: the effect values on a fixed
// millisecond clock and what each draw sends to the Recording back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "board_fx_fixtures.h"
#include "graphics/fret_manager.h"
#include "graphics/lane_lines.h"
#include "platform/clock.h"

namespace {

namespace gfx = platform::gfx;
using boardfxtest::DrawnObject;
using graphics::LaneLines;

constexpr int kLaneModel = 51, kLaneSidesModel = 52;
constexpr int kNormal = 60, kEnergy = 61, kGlow = 62, kMiss = 63, kRollEdge = 64, kOctave = 65;

class LaneLinesTest : public ::testing::Test {
 protected:
  // The clock is moved 5000 ms on before every test, so effect start times never sit at zero; an
  // ASSERT failing here ends the test before its body runs.
  void SetUp() override {
    board.FillFretTextures();
    ASSERT_TRUE(board.LoadSquare(kLaneModel, 1.0f, 300.0f));
    ASSERT_TRUE(board.LoadSquare(kLaneSidesModel, 120.0f, 300.0f));
    clock.clock.AdvanceMs(5000);
  }
  // Both panes are given together: index 0 of each array is pane 0, index 1 is pane 1, and pane
  // 0's offset is always 0, so only pane 1's view can be shifted.
  void Setup(int32_t kind, int32_t laneCount, int32_t visible0, int32_t visible1, float offset1 = 0.0f) {
    const float offsets[2] = {0.0f, offset1};
    const int32_t visible[2] = {visible0, visible1};
    lines.Setup(laneCount, 0, false, &board.scene, kind, offsets, visible);
  }
  // Time moves before Update, so Update reads the new elapsed time: Advance(250) after
  // EnergyGlowOn gives energyGlow 0.5.
  void Advance(uint32_t ms) {
    clock.clock.AdvanceMs(ms);
    lines.Update();
  }
  // The log is cleared first, so only this pane's draws come back.
  std::vector<DrawnObject> DrawPane(int32_t pane) {
    device.ClearLog();
    lines.Draw(pane);
    return boardfxtest::DrawnObjects(device, board);
  }
  // Draw order is kept, since tests compare sequences such as a plain line followed by its
  // overlay.
  static std::vector<int> Textures(const std::vector<DrawnObject>& drawn, int model) {
    std::vector<int> out;
    for (const DrawnObject& o : drawn) {
      if (o.model == model) out.push_back(o.texture);
    }
    return out;
  }

  platform::ScopedFakeClock clock;
  gfx::RecordingRenderDevice device;
  boardfxtest::BoardScene board{&device};
  LaneLines lines;
};

// Five lanes have six boundaries, so six plain lines are drawn, and with no effect running the
// sides draw nothing.
TEST_F(LaneLinesTest, FiveLaneBoardDrawsSixPlainLinesWithoutEffects) {
  Setup(2, 5, 5, 5);
  const auto drawn = DrawPane(0);
  EXPECT_EQ(Textures(drawn, kLaneModel), std::vector<int>(6, kNormal));
  EXPECT_TRUE(Textures(drawn, kLaneSidesModel).empty());
  // Boundary i lies at the start of lane i: the lines run left to right across the
  // board, the outer ones at its edges.
  float lastX = -1000.0f;
  for (int i = 0; i <= 5; ++i) {
    const float x = lines.Line(i).place[0].position.x;
    EXPECT_GT(x, lastX);
    lastX = x;
  }
  // The board is symmetric: the two outer lines mirror each other about x = 0.
  EXPECT_NEAR(lines.Line(0).place[0].position.x, -lines.Line(5).place[0].position.x, 1e-3f);
}

// The glow moves at 2 per second, clamped to 0..1: 250 ms gives 0.5, 500 ms gives 1, and it stays
// at 1.
TEST_F(LaneLinesTest, EnergyGlowFadesInOverHalfASecondAndOut) {
  Setup(2, 5, 5, 5);
  lines.EnergyGlowOn();
  EXPECT_EQ(lines.energyGlow, 0.0f);
  Advance(250);
  EXPECT_NEAR(lines.energyGlow, 0.5f, 1e-4f);
  auto drawn = DrawPane(0);
  std::vector<int> expected;
  // While the glow is above zero, each of the six lines draws twice, plain then energy, which
  // makes 12 line draws before the sides.
  for (int i = 0; i <= 5; ++i) {
    expected.push_back(kNormal);
    expected.push_back(kEnergy);
  }
  EXPECT_EQ(Textures(drawn, kLaneModel), expected);
  ASSERT_EQ(Textures(drawn, kLaneSidesModel), std::vector<int>{kEnergy});
  const auto sides =
      std::find_if(drawn.begin(), drawn.end(), [](const DrawnObject& o) { return o.model == kLaneSidesModel; });
  EXPECT_NEAR(sides->alpha, 0.5f, 1e-4f);
  EXPECT_EQ(sides - drawn.begin(), 12) << "the sides follow the lines";
  Advance(250);
  EXPECT_EQ(lines.energyGlow, 1.0f);
  Advance(250);
  EXPECT_EQ(lines.energyGlow, 1.0f) << "and stays";

  // The fade out runs at the same rate: 250 ms brings it to 0.5 and 500 ms to 0, after which the
  // sides no longer draw.
  lines.EnergyGlowOff();
  Advance(250);
  EXPECT_NEAR(lines.energyGlow, 0.5f, 1e-4f);
  Advance(250);
  EXPECT_EQ(lines.energyGlow, 0.0f);
  EXPECT_TRUE(Textures(DrawPane(0), kLaneSidesModel).empty());
}

// Both flashes start at 1 and fall 1.5 per second: 200 ms leaves 1 - 0.3 = 0.7, 666 ms leaves
// about 0.001, and 668 ms rests at 0.
TEST_F(LaneLinesTest, HitAndMissFlashesFallInTwoThirdsOfASecond) {
  Setup(2, 5, 5, 5);
  lines.StartHitFlash();
  lines.StartMissFlash();
  Advance(200);
  EXPECT_NEAR(lines.hitFlash, 0.7f, 1e-4f);
  EXPECT_NEAR(lines.missFlash, 0.7f, 1e-4f);
  const auto drawn = DrawPane(0);
  const auto lane0 = Textures(drawn, kLaneModel);
  ASSERT_GE(lane0.size(), 3u);
  // Each line draws plain, then the hit glow, then the miss overlay, in that order; the sides draw
  // the two flash textures alone.
  EXPECT_EQ((std::vector<int>{lane0[0], lane0[1], lane0[2]}), (std::vector<int>{kNormal, kGlow, kMiss}));
  EXPECT_EQ(Textures(drawn, kLaneSidesModel), (std::vector<int>{kGlow, kMiss}));
  Advance(467);
  EXPECT_NEAR(lines.hitFlash, 0.0f, 1e-3f);
  Advance(1);
  EXPECT_EQ(lines.hitFlash, 0.0f);
  EXPECT_EQ(lines.missFlash, 0.0f);
}

// A drum fill lights the sides alone, in the lane-glow picture, for 200 ms; the lines
// stay plain.
TEST_F(LaneLinesTest, FillGlowLightsTheSidesForAFifthOfASecond) {
  // Four lanes give five lines. The fill glow starts at alpha 1 and falls 5 per second, so it is
  // 0.5 at 100 ms and 0 at 200 ms.
  Setup(0, 4, 4, 4);
  lines.StartFillGlow();
  auto drawn = DrawPane(0);
  EXPECT_EQ(Textures(drawn, kLaneModel), std::vector<int>(5, kNormal));
  ASSERT_EQ(Textures(drawn, kLaneSidesModel), std::vector<int>{kGlow});
  auto sides = std::find_if(drawn.begin(), drawn.end(), [](const DrawnObject& o) { return o.model == kLaneSidesModel; });
  EXPECT_NEAR(sides->alpha, 1.0f, 1e-4f);
  Advance(100);
  drawn = DrawPane(0);
  sides = std::find_if(drawn.begin(), drawn.end(), [](const DrawnObject& o) { return o.model == kLaneSidesModel; });
  ASSERT_NE(sides, drawn.end());
  EXPECT_NEAR(sides->alpha, 0.5f, 1e-3f);
  Advance(100);
  EXPECT_EQ(lines.fillGlow, 0.0f);
  EXPECT_TRUE(Textures(DrawPane(0), kLaneSidesModel).empty());
}

// The warning rises at 2 per second to 1 and then falls back, repeating while warningOn holds.
TEST_F(LaneLinesTest, WarningSwellsUntilSwitchedOffThenFinishesItsTurn) {
  Setup(2, 5, 5, 5);
  lines.SetWarning(true);
  Advance(250);
  EXPECT_NEAR(lines.warning, 0.5f, 1e-4f);
  // Calling SetWarning(true) while the warning is on keeps its phase instead of restarting from 0.
  lines.SetWarning(true);  // no restart
  EXPECT_NEAR(lines.warning, 0.5f, 1e-4f);
  Advance(250);
  EXPECT_NEAR(lines.warning, 1.0f, 1e-4f);
  Advance(250);
  EXPECT_NEAR(lines.warning, 0.5f, 1e-4f) << "and fades again";
  EXPECT_EQ(Textures(DrawPane(0), kLaneSidesModel), std::vector<int>{kMiss});

  // Switching off zeroes the value at once and clears warningOn, yet Update still runs one more
  // swell and fade.
  lines.SetWarning(false);
  EXPECT_EQ(lines.warning, 0.0f);
  EXPECT_FALSE(lines.warningOn);
  EXPECT_TRUE(Textures(DrawPane(0), kLaneSidesModel).empty());
  // One last swell and fade, then it rests at 0 for good.
  float highest = 0.0f;
  // 24 steps of 125 ms cover 3000 ms, enough for that last cycle to peak at 1 and end at 0.
  for (int i = 0; i < 24; ++i) {
    Advance(125);
    highest = std::max(highest, lines.warning);
  }
  EXPECT_NEAR(highest, 1.0f, 1e-4f);
  EXPECT_EQ(lines.warning, 0.0f);
  for (int i = 0; i < 8; ++i) {
    Advance(125);
    EXPECT_EQ(lines.warning, 0.0f) << "no second swell";
  }
  EXPECT_TRUE(Textures(DrawPane(0), kLaneSidesModel).empty());
  lines.SetWarning(false);
  EXPECT_FALSE(lines.warningOn);
  // Switched on again, it swells afresh and repeats.
  lines.SetWarning(true);
  Advance(250);
  EXPECT_NEAR(lines.warning, 0.5f, 1e-4f);
  // 16 steps of 125 ms plus 250 ms is 2250 ms after the restart, and the warning is still cycling
  // above 0.
  for (int i = 0; i < 16; ++i) Advance(125);
  Advance(250);
  EXPECT_GT(lines.warning, 0.0f);
}

TEST_F(LaneLinesTest, KeyboardLinesAreFullAtOctaveAndFifthOnly) {
  Setup(14, 88, 88, 88);
  const auto drawn = DrawPane(0);
  const auto textures = Textures(drawn, kLaneModel);
  ASSERT_EQ(textures.size(), 89u);
  int full = 0;
  for (int i = 0; i <= 88; ++i) {
    const int note = ((i - 1) % 12 + 12) % 12;
    const bool strong = note == 2 || note == 7;
    full += strong ? 1 : 0;
    EXPECT_EQ(lines.Line(i).alpha[0], strong ? 1.0f : 0.25f) << "line " << i;
    EXPECT_EQ(textures[static_cast<size_t>(i)], note == 2 ? kOctave : kNormal) << "line " << i;
  }
  EXPECT_EQ(full, 15);
}

TEST_F(LaneLinesTest, RealKeyLinesFadeAtTheBoardsEdge) {
  // 24 of 48 keys in view, the window part-way through a move to key 12: line 12 lies
  // just past the board's edge, where keys and lines fade out.
  Setup(8, 48, 24, 24, 12.3f);
  EXPECT_EQ(lines.firstLine[1], 12);
  EXPECT_EQ(lines.endLine[1], 37);
  const auto drawn = DrawPane(1);
  const float x = lines.Line(12).place[1].position.x;
  ASSERT_GT(std::fabs(x), 118.0f);
  ASSERT_LT(std::fabs(x), 121.0f);
  const float v = graphics::KeyVisibility(8, x);
  EXPECT_NEAR(lines.Line(12).alpha[1], 0.25f * v, 1e-6f) << "a quarter line, faded";
  ASSERT_FALSE(drawn.empty());
  EXPECT_NEAR(drawn[0].alpha, 0.25f * v, 1e-6f);
  EXPECT_EQ(lines.Line(15).alpha[1], 1.0f) << "an octave line well inside the board";
}

TEST_F(LaneLinesTest, RangeMovePulsesItsEdgesForFourSecondsThenFades) {
  Setup(8, 48, 24, 24);
  lines.ShowRangeMove(0, 0);
  EXPECT_EQ(lines.edgeEnvelope[0], 1.0f);
  Advance(333);
  // At 333 ms a rate of 1.5 per second gives 0.5, and a rate of 3 per second gives 1.0.
  EXPECT_NEAR(lines.edgePulse[0], 0.5f, 1e-3f);  // 1.5 a second, there and back
  EXPECT_NEAR(lines.pulse2[0], 1.0f, 2e-3f);     // 3 a second
  auto drawn = DrawPane(0);
  std::vector<int> edges;
  for (int i = 0; i < static_cast<int>(drawn.size()); ++i) {
    if (drawn[static_cast<size_t>(i)].texture == kRollEdge) edges.push_back(i);
  }
  ASSERT_EQ(edges.size(), 2u) << "lines 0 and 24, the edges of the range";
  EXPECT_NEAR(drawn[static_cast<size_t>(edges[0])].alpha, 0.5f, 1e-3f);
  EXPECT_TRUE(Textures(DrawPane(1), kLaneModel).size() > 0);
  // Only pane 0 had the range move, so pane 1's draws carry no kRollEdge texture.
  EXPECT_EQ(
      std::count_if(device.draws.begin(), device.draws.end(),
                    [&](const gfx::RecordedDraw& d) { return board.FretSlotOf(d.state.textures[0]) == kRollEdge; }),
      0)
      << "the other sub-board does not pulse";

  // At 3000 ms envelope2 is still 1; it then falls 1.5 per second, reaching 0.5 after 333 ms more.
  Advance(2667);  // 3 s: the second envelope starts to fall
  EXPECT_EQ(lines.envelope2[0], 1.0f);
  Advance(333);
  EXPECT_NEAR(lines.envelope2[0], 0.5f, 1e-3f);
  Advance(666);  // 3999 ms
  // edgeEnvelope holds at 1 through 4000 ms, then falls 1.5 per second: 0.5 at 4333 ms and 0 at
  // 4667 ms, when the edges stop drawing.
  EXPECT_EQ(lines.edgeEnvelope[0], 1.0f);
  Advance(1);
  EXPECT_EQ(lines.edgeEnvelope[0], 1.0f);
  Advance(333);
  EXPECT_NEAR(lines.edgeEnvelope[0], 0.5f, 1e-3f);
  Advance(334);
  EXPECT_EQ(lines.edgeEnvelope[0], 0.0f);
  drawn = DrawPane(0);
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](const DrawnObject& o) { return o.texture == kRollEdge; }), 0);
  EXPECT_GE(lines.edgePulse[0], 0.0f) << "the pulse runs on under the closed envelope";

  // A new move while the old one fades opens the envelope again.
  lines.ShowRangeMove(0, 0);
  Advance(100);
  EXPECT_EQ(lines.edgeEnvelope[0], 1.0f);
}

TEST_F(LaneLinesTest, LaneCountBeyondTheLinesIsClamped) {
  // A count above kMaxLaneCount is clamped: endLine becomes kLines, no more than kLines lines
  // draw, and the rejected count is written to the game log.
  Setup(8, 300, 300, 300);
  EXPECT_EQ(lines.laneCount, LaneLines::kMaxLaneCount);
  EXPECT_EQ(lines.endLine[0], LaneLines::kLines);
  const auto drawn = DrawPane(0);
  const size_t shown = Textures(drawn, kLaneModel).size();
  EXPECT_GT(shown, 0u);
  EXPECT_LE(shown, static_cast<size_t>(LaneLines::kLines));
  const auto log = board.dir.GameLogTexts();
  EXPECT_TRUE(std::find(log.begin(), log.end(), "Lane lines: lane count 300 out of range") != log.end());
}

}  // namespace
