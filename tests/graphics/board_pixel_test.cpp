// The board on the OpenGL back end (headless): a note reaches the fret's place on the
// screen at its time, and a held sustain's ribbon runs from the fret to its end.
// Probe points come from the same camera, layout and lane maths the board uses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "board_fixtures.h"
#include "gfx_fixtures.h"
#include "graphics/board_geometry.h"
#include "graphics/camera.h"
#include "graphics/gameplay_render.h"
#include "graphics/player_board.h"
#include "platform/gfx/render_device.h"
#include "test_support.h"

namespace {

namespace gfx = platform::gfx;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

class BoardPixelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context = std::make_unique<gfxtest::GlContext>(kWidth, kHeight);
    if (!context->Ok()) GTEST_SKIP() << "no OpenGL context could be made: " << context->Error();
    ASSERT_TRUE(boardtest::WriteBoardTheme(dir.path(), {"Note_Guitar"},
                                           {{"Note_Guitar_Yellow", 0xFF2020FF}, {"Tail_Hit_Yellow", 0x20FF20FF}},
                                           0x808080FF));
    device = gfx::CreateGlRenderDevice(kWidth, kHeight);
    assets = std::make_unique<graphics::GameAssets>(device.get());
    assets->LoadTextures(u"themes/default/");
    assets->LoadModels(u"themes/default/");
    cameras = graphics::CreateCameras();
    boardtest::SetupPlayer(player, 2, 5);
    board = std::make_unique<graphics::PlayerBoard>(player, assets.get(), device.get());
  }
  void TearDown() override {
    board.reset();
    assets.reset();
    device.reset();
    context.reset();
  }

  gfx::ImageData Frame(bool flipped = false) {
    gfx::ImageData img;
    EXPECT_TRUE(boardtest::DrawBoardFrame(*device, *assets, *cameras, player, *board, kWidth, kHeight, img, {}, flipped));
    return img;
  }

  // Where a point of lane `lane` at board distance `z` lands on the screen (on a board
  // drawn upside down when `flipped`).
  glm::ivec2 ScreenOf(int32_t lane, float z, bool flipped = false) {
    graphics::Transform t;
    graphics::BoardGeometry::LanePositions(t, lane, 5, 2, false, 0, false, 0.0f);
    return ScreenOfPoint(glm::vec3(t.position.x, t.position.y, z), flipped);
  }
  // Where lane line `line` (0 the left edge, 5 the right one) lies at board distance `z`.
  glm::ivec2 ScreenOfLine(int32_t line, float z) {
    graphics::Transform t;
    graphics::BoardGeometry::LanePositions(t, line, 5, 2, false, 0, true, 0.0f);
    return ScreenOfPoint(glm::vec3(t.position.x, t.position.y, z), false);
  }
  glm::ivec2 ScreenOfPoint(const glm::vec3& p, bool flipped) {
    graphics::BoardCameraPose pose;
    graphics::SetCameraPreset(pose, 4, flipped);
    graphics::Camera cam;
    graphics::Camera::SetStereoEye(cam, 0, pose.position, pose.yaw, pose.pitch, pose.roll, 0.0f, 0, 0.0f);
    const gfx::Matrix m =
        cam.GetViewMatrix() * gfx::Matrix::PerspectiveFovLH(3.1415927f / 5.0f, 1.18f, 1.0f, 5000.0f);
    const glm::vec3 ndc = gfx::TransformCoord(p, m);
    graphics::BoardLayout layout;
    layout.Allocate();
    layout.Append(false, false);
    layout.Order();
    const gfx::Viewport vp = layout.Viewport(0, !flipped, 1.0f, kWidth, kHeight);
    return {int(float(vp.x) + (ndc.x + 1.0f) * 0.5f * float(vp.width)),
            int(float(vp.y) + (1.0f - ndc.y) * 0.5f * float(vp.height))};
  }

  // The brightest channel sum in the pixels x0..x1 (inclusive) of row y.
  static int BrightestInRow(const gfx::ImageData& img, int y, int x0, int x1) {
    int best = 0;
    for (int x = std::max(0, x0); x <= std::min(img.width - 1, x1); ++x) {
      const glm::ivec3 p = Pixel(img, {x, y});
      best = std::max(best, p.x + p.y + p.z);
    }
    return best;
  }

  static glm::ivec3 Pixel(const gfx::ImageData& img, glm::ivec2 at) {
    const uint8_t* p = &img.rgba[(size_t(at.y) * size_t(img.width) + size_t(at.x)) * 4];
    return {p[0], p[1], p[2]};
  }

  testsupport::TempDir dir;
  std::unique_ptr<gfxtest::GlContext> context;
  std::unique_ptr<gfx::RenderDevice> device;
  std::unique_ptr<graphics::GameAssets> assets;
  std::unique_ptr<graphics::Cameras> cameras;
  Player player;
  std::unique_ptr<graphics::PlayerBoard> board;
};

MATCHER_P2(NearColour, want, tolerance, "") {
  return std::abs(arg.x - want.x) <= tolerance && std::abs(arg.y - want.y) <= tolerance &&
         std::abs(arg.z - want.z) <= tolerance;
}

TEST_F(BoardPixelTest, NoteOnLaneThreeReachesTheFretAtItsTime) {
  const glm::ivec3 red(0xFF, 0x20, 0x20), black(0, 0, 0);
  const glm::ivec2 fret = ScreenOf(3, 0.0f);
  const glm::ivec2 ahead = ScreenOf(3, 250.0f);
  ASSERT_GT(fret.y, ahead.y) << "further up the board is higher on the screen";

  // Still on its way: the note is ahead of the fret.
  boardtest::PutNote(player, 1, 3, 250.0f);
  gfx::ImageData img = Frame();
  EXPECT_THAT(Pixel(img, ahead), NearColour(red, 8));
  EXPECT_THAT(Pixel(img, fret), NearColour(black, 8));

  // At its time the note is on the fret; the neighbouring lanes stay empty.
  boardtest::PutNote(player, 1, 3, 0.0f);
  img = Frame();
  EXPECT_THAT(Pixel(img, fret), NearColour(red, 8));
  EXPECT_THAT(Pixel(img, ahead), NearColour(black, 8));
  EXPECT_THAT(Pixel(img, ScreenOf(1, 0.0f)), NearColour(black, 8));
  EXPECT_THAT(Pixel(img, ScreenOf(5, 0.0f)), NearColour(black, 8));
}

TEST_F(BoardPixelTest, HeldSustainRunsFromTheFretToItsEnd) {
  const glm::ivec3 green(0x20, 0xFF, 0x20), black(0, 0, 0);
  boardtest::PutNote(player, 1, 3, -40.0f);
  boardtest::PutSustain(player, 1, 300.0f, true, true);
  const gfx::ImageData img = Frame();
  for (float z : {5.0f, 100.0f, 200.0f, 290.0f}) {
    EXPECT_THAT(Pixel(img, ScreenOf(3, z)), NearColour(green, 10)) << "along the ribbon at " << z;
  }
  EXPECT_THAT(Pixel(img, ScreenOf(3, 330.0f)), NearColour(black, 8)) << "beyond its end";
  EXPECT_THAT(Pixel(img, ScreenOf(3, -30.0f)), NearColour(black, 8)) << "behind the fret";
  EXPECT_THAT(Pixel(img, ScreenOf(2, 150.0f)), NearColour(black, 8)) << "on the next lane";
  // Ten units wide: lit a little inside its edges, dark a little beyond them.
  const glm::vec3 lane = [] {
    graphics::Transform t;
    graphics::BoardGeometry::LanePositions(t, 3, 5, 2, false, 0, false, 0.0f);
    return t.position;
  }();
  for (float z : {10.0f, 100.0f}) {
    for (float side : {-3.0f, 3.0f}) {
      const glm::ivec3 inside = Pixel(img, ScreenOfPoint(lane + glm::vec3(side, 0.0f, z), false));
      EXPECT_GT(inside.y, 0x80) << side << " inside the ribbon at " << z;
    }
    for (float side : {-8.0f, 8.0f}) {
      EXPECT_THAT(Pixel(img, ScreenOfPoint(lane + glm::vec3(side, 0.0f, z), false)), NearColour(black, 8))
          << side << " beyond the ribbon at " << z;
    }
  }
}

TEST_F(BoardPixelTest, FlippedBoardIsDrawnUpsideDownAndBackAgain) {
  // The leftmost lane's gem has the fixture's plain grey picture.
  const glm::ivec3 grey(0x80, 0x80, 0x80), black(0, 0, 0);
  // A note on the leftmost lane, a little ahead of the fret.
  boardtest::PutNote(player, 1, 1, 60.0f);
  const glm::ivec2 upright = ScreenOf(1, 60.0f), upsideDown = ScreenOf(1, 60.0f, true);
  // Turned over, the near end of the board is at the top and the lanes run right to left.
  ASSERT_LT(upsideDown.y, kHeight / 2);
  ASSERT_GT(upright.y, kHeight / 2);
  ASSERT_GT(upsideDown.x, kWidth / 2);
  ASSERT_LT(upright.x, kWidth / 2);

  gfx::ImageData img = Frame(true);
  EXPECT_THAT(Pixel(img, upsideDown), NearColour(grey, 8));
  EXPECT_THAT(Pixel(img, upright), NearColour(black, 8));
  // The far end now lies below the fret.
  EXPECT_GT(ScreenOf(1, 250.0f, true).y, upsideDown.y);

  // Cleared again, the board is drawn the right way up.
  img = Frame(false);
  EXPECT_THAT(Pixel(img, upright), NearColour(grey, 8));
  EXPECT_THAT(Pixel(img, upsideDown), NearColour(black, 8));
}

TEST_F(BoardPixelTest, LaneLinesLieOnTheBoardToItsFarEnd) {
  // A long thin line model in place of the fixture's quad, so a line tilted along its
  // length would show at the far end.
  board.reset();
  assets.reset();
  {
    std::ofstream out(dir.path() + "/themes/default/static/board/Lane.X", std::ios::binary);
    out << boardtest::QuadModelText(3.0f, 1200.0f);
    ASSERT_TRUE(out.good());
  }
  assets = std::make_unique<graphics::GameAssets>(device.get());
  assets->LoadTextures(u"themes/default/");
  assets->LoadModels(u"themes/default/");
  board = std::make_unique<graphics::PlayerBoard>(player, assets.get(), device.get());
  const gfx::ImageData img = Frame();

  for (float z : {100.0f, 300.0f, 500.0f}) {
    for (int32_t line = 0; line <= 5; ++line) {
      const glm::ivec2 at = ScreenOfLine(line, z);
      EXPECT_GT(BrightestInRow(img, at.y, at.x - 2, at.x + 2), 300) << "line " << line << " at " << z;
    }
    // Beyond the edge lines, where the rails stand, nothing of a line shows.
    const glm::ivec2 right = ScreenOfLine(5, z), left = ScreenOfLine(0, z);
    EXPECT_EQ(BrightestInRow(img, right.y, right.x + 4, right.x + 40), 0) << "right of the board at " << z;
    EXPECT_EQ(BrightestInRow(img, left.y, left.x - 40, left.x - 4), 0) << "left of the board at " << z;
  }
}

TEST_F(BoardPixelTest, AMissedNotesStreakLiesOverTheFretAndItsSustainUnderIt) {
  // The game's own streak of a missed note, over fixture frets and ribbons.
  const std::string run = std::string(VELORIN_TEST_RUN_DIR) + "/themes/default/static/notes/";
  const std::string theme = dir.path() + "/themes/default/static/";
  if (!std::filesystem::exists(run + "Note_Miss_Trail.X")) GTEST_SKIP() << "the game's models are not built";
  board.reset();
  assets.reset();
  std::filesystem::copy_file(run + "Note_Miss_Trail.X", theme + "notes/Note_Miss_Trail.X",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(run + "Tail_Miss.png", theme + "notes/Tail_Miss.png",
                             std::filesystem::copy_options::overwrite_existing);
  {
    std::ofstream out(theme + "frets/Fret.X", std::ios::binary);
    out << boardtest::QuadModelText(48.0f, boardtest::QuadDepthOf(19));
    ASSERT_TRUE(out.good());
  }
  ASSERT_TRUE(gfxtest::WritePng(theme + "frets/Fret_Yellow.png", 2, 2, 0x20FF20FF));
  ASSERT_TRUE(gfxtest::WritePng(theme + "tails/Tail_Miss.png", 2, 2, 0x2020FFFF));
  assets = std::make_unique<graphics::GameAssets>(device.get());
  assets->LoadTextures(u"themes/default/");
  assets->LoadModels(u"themes/default/");
  board = std::make_unique<graphics::PlayerBoard>(player, assets.get(), device.get());

  // A sustain on the middle lane whose head went past the fret unplayed.
  boardtest::PutNote(player, 1, 3, -20.0f).missed = true;
  boardtest::PutSustain(player, 1, 300.0f, false, false);
  const gfx::ImageData img = Frame();

  // The streak is the first of the note heads: it lies over the fret, whose ring shows
  // beside it.
  const glm::vec3 centre = [] {
    graphics::Transform t;
    graphics::BoardGeometry::LanePositions(t, 3, 5, 2, false, 0, false, 0.0f);
    return t.position;
  }();
  const glm::ivec3 green(0x20, 0xFF, 0x20), black(0, 0, 0);
  const glm::ivec3 overFret = Pixel(img, ScreenOfPoint(centre, false));
  EXPECT_LT(overFret.y, 0xC0) << "the streak over the fret";
  EXPECT_GT(overFret.x + overFret.y + overFret.z, 60) << "the streak over the fret";
  EXPECT_THAT(Pixel(img, ScreenOfPoint(centre + glm::vec3(14.0f, 0.0f, 0.0f), false)), NearColour(green, 10))
      << "the fret beside the streak";
  // Beyond the fret the missed sustain is a ribbon-wide streak: lit along its middle,
  // nothing a little more than half a ribbon to either side.
  for (float z : {30.0f, 60.0f, 150.0f}) {
    const glm::vec3 at = centre + glm::vec3(0.0f, 0.0f, z);
    const glm::ivec3 middle = Pixel(img, ScreenOfPoint(at, false));
    EXPECT_GT(middle.x + middle.y + middle.z, 60) << "the streak at " << z;
    for (float side : {-8.0f, 8.0f}) {
      EXPECT_THAT(Pixel(img, ScreenOfPoint(at + glm::vec3(side, 0.0f, 0.0f), false)), NearColour(black, 8))
          << side << " beside the streak at " << z;
    }
  }
}

}  // namespace
