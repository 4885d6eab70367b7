// The graphics start-up and shutdown entries of the shell, run in the shell's order
// on a device without a context: everything is made, reachable from the scene
// context, and gone again afterwards.
#include <gtest/gtest.h>

#include "gfx_fixtures.h"
#include "game/level/level_session.h"
#include "graphics/camera.h"
#include "graphics/scene_context.h"
#include "graphics/shell_services.h"
#include "platform/gfx/device.h"
#include "test_support.h"

namespace {

// The entries are called in the order the shell uses, on a device made without a context.
TEST(GraphicsShellServicesTest, StartUpAndTearDownInOrder) {
  testsupport::TempDir dir;
  dir.MakeDir("data/fonts/Small");
  ASSERT_TRUE(gfxtest::WritePng(dir.Path("data/fonts/Small/65.png"), 4, 8, 0xFFFFFFFF));
  shell::Services services;
  graphics::RegisterShellServices(services);
  auto& g = services.graphics;
  platform::gfx::Device device(false);
  device.SetBackBufferSize(320, 240);
  // The scene context is handed pointers to these sizes, and its screen width reads through them.
  int width = 320, height = 240;
  {
    auto sprite = g.createSprite(device);
    auto font = g.createFont(device, 18, 700, u"Arial");
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(font, nullptr);
    g.createCameras();
    g.createGameAssets();
    g.createSharedQuad(&device);
    shell::SceneContextInit init;
    init.backBufferWidth = &width;
    init.backBufferHeight = &height;
    init.device = &device;
    g.createSceneContext(init);
    g.loadTextures(u"themes/default/");
    // The theme's textures are counted as loaded even though none were written to the temporary
    // folder.
    EXPECT_EQ(g.texturesLoaded(), 294);
    graphics::SceneContext* scene = graphics::CurrentSceneContext();
    ASSERT_NE(scene, nullptr);
    // The fonts get their quad only from createQuads, which needs the scene context to exist
    // already.
    EXPECT_EQ(scene->fonts.GetQuad(), nullptr);
    g.createQuads();
    EXPECT_NE(scene->fonts.GetQuad(), nullptr);
    // The folder holds one face, Small, with one letter picture, so exactly one font loads.
    g.loadFonts(u"data/fonts/");
    EXPECT_EQ(scene->device, &device.Render());
    EXPECT_NE(scene->cameras[0], nullptr);
    EXPECT_NE(scene->assets, nullptr);
    EXPECT_NE(scene->quad, nullptr);
    EXPECT_NE(scene->systemFont, nullptr);
    ASSERT_NE(scene->sprite, nullptr);
    EXPECT_NE(*scene->sprite, nullptr);
    EXPECT_EQ(scene->fonts.FontCount(), 1u);
    EXPECT_EQ(*scene->screenWidth, 320);
    graphics::Transform t;
    // The face is named in lower case here while its folder is Small, and the draw still succeeds.
    EXPECT_TRUE(scene->fonts.DrawText(&t, 0, 0, -1, -1, u"A", u"small", 0.0f));

    // Teardown goes in the reverse order of building: the scene context first, then the quad,
    // cameras and assets.
    g.destroySceneContext();
    g.destroySharedQuad();
    g.destroyCameras();
    g.destroyGameAssets();
    EXPECT_EQ(graphics::CurrentSceneContext(), nullptr);
    EXPECT_EQ(graphics::Globals().assets, nullptr);
    EXPECT_EQ(graphics::Globals().quad, nullptr);
    EXPECT_EQ(graphics::Globals().cameras, nullptr);
  }
  // The sprite and system font are cleared from the globals only once the handles made in the
  // scope above are gone.
  EXPECT_EQ(graphics::Globals().sprite, nullptr);
  EXPECT_EQ(graphics::Globals().systemFont, nullptr);
}

// The level's set-up puts its cameras where a song starts: whatever a song before moved
// them to (the stage's camera cycle, the debug keys) is undone, and the fields the
// set-up does not name keep their values.
TEST(GraphicsShellServicesTest, TheLevelsCameraResetPlacesTheThreeCameras) {
  shell::Services services;
  graphics::RegisterShellServices(services);
  services.graphics.createCameras();
  graphics::Cameras& cameras = *graphics::Globals().cameras;
  // The three cameras the reset names are moved and turned away from their start, so that every
  // reset field can be seen changing.
  for (graphics::CameraId id : {graphics::CameraId::kBoard, graphics::CameraId::kStage, graphics::CameraId::kFifth}) {
    graphics::Camera& c = *cameras.Get(id);
    c.position = glm::vec3(11.0f, 22.0f, 33.0f);
    c.yaw = c.pitch = c.roll = 0.5f;
    c.fovDivisor = 3.0f;
    c.stereoAngle = 0.25f;
  }
  graphics::Camera& freeLook = *cameras.Get(graphics::CameraId::kFreeLook);
  freeLook.position = glm::vec3(1.0f, 2.0f, 3.0f);

  Session().Visuals().ResetCameras();
  const graphics::Camera& board = *cameras.Get(graphics::CameraId::kBoard);
  EXPECT_EQ(board.position, glm::vec3(0.0f, 280.0f, -288.0f));
  EXPECT_EQ(board.pitch, 0.62f);
  // Yaw and roll are checked as a sum; since the reset puts both at zero, the sum is zero.
  EXPECT_EQ(board.yaw + board.roll, 0.0f);
  EXPECT_EQ(board.stereoScale, 1.0f);
  EXPECT_EQ(board.stereoAngle, 0.0f);
  const graphics::Camera& stage = *cameras.Get(graphics::CameraId::kStage);
  EXPECT_EQ(stage.position, glm::vec3(0.0f));
  EXPECT_EQ(stage.yaw + stage.pitch + stage.roll, 0.0f);
  // The board's stereo angle is reset, but the stage's is left untouched.
  EXPECT_EQ(stage.stereoAngle, 0.25f) << "a field the set-up does not name";
  const graphics::Camera& fifth = *cameras.Get(graphics::CameraId::kFifth);
  EXPECT_EQ(fifth.position, glm::vec3(0.0f, 0.0f, -1570.0f));
  for (const graphics::Camera* c : {&board, &stage, &fifth}) EXPECT_EQ(c->fovDivisor, 5.0f);
  EXPECT_EQ(freeLook.position, glm::vec3(1.0f, 2.0f, 3.0f)) << "the free-look camera is the view keys'";

  services.graphics.destroyCameras();
  Session().Visuals().ResetCameras();  // no cameras: nothing to place, nothing breaks
  // Clearing the session's visuals keeps later tests from reaching services that this test has
  // torn down.
  Session().visuals = nullptr;
}

}  // namespace
