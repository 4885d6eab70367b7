// The composed game's menus at start-up: the free-look camera put where the menus
// start it.
#include <gtest/gtest.h>

#include "graphics/camera.h"
#include "graphics/scene_context.h"
#include "tests/app/composed_game.h"

namespace {

using composedgame::Game;

// The menus made as at start-up put the free-look camera, and the view keys' copy of
// it, back at (0, 0, -2200) with no turn and a field of view of pi / 5, wherever the
// view keys had left it.
TEST(MenuStart, TheFreeLookCameraAndTheViewKeysCopyStartAtTheMenusPlace) {
  composedgame::ComposedGame& game = Game();
  const bool madeHere = graphics::Globals().cameras == nullptr;
  if (madeHere) game.services.graphics.createCameras();
  ASSERT_NE(graphics::Globals().cameras, nullptr);
  graphics::Camera& camera = *graphics::Globals().cameras->Get(graphics::CameraId::kFreeLook);
  camera.position = glm::vec3(1.0f, 2.0f, 3.0f);
  camera.yaw = camera.pitch = camera.roll = 0.3f;
  camera.fovDivisor = 2.0f;
  shell::FreeLookCamera* keys = game.services.graphics.freeLookCamera();
  ASSERT_NE(keys, nullptr);
  keys->position = shell::Vec3{4.0f, 5.0f, 6.0f};
  keys->yaw = keys->pitch = keys->roll = 1.0f;

  game.services.menus.destroyMenus();
  game.services.menus.createMenuManager();
  game.services.menus.initMenus(u"");

  EXPECT_EQ(camera.position, glm::vec3(0.0f, 0.0f, -2200.0f));
  EXPECT_EQ(camera.yaw, 0.0f);
  EXPECT_EQ(camera.pitch, 0.0f);
  EXPECT_EQ(camera.roll, 0.0f);
  EXPECT_EQ(camera.fovDivisor, 5.0f);
  EXPECT_EQ(keys->position.x, 0.0f);
  EXPECT_EQ(keys->position.y, 0.0f);
  EXPECT_EQ(keys->position.z, -2200.0f);
  EXPECT_EQ(keys->yaw + keys->pitch + keys->roll, 0.0f);
  if (madeHere) game.services.graphics.destroyCameras();
}

}  // namespace
