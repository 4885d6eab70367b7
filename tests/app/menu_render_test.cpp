// The menus drawn by the composed game on the Recording back end: the depth states the
// game's own presentation sets around the menus' layers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/shell/services.h"
#include "graphics/render_layers.h"
#include "graphics/scene_context.h"
#include "platform/gfx/recording_device.h"
#include "tests/app/composed_game.h"

namespace {

namespace gfx = platform::gfx;

// The container flat (depth reads and writes off, then on again), the screen and the
// overlays with depth (the drop-down boxes over a depth clear of their own, boxes in use
// or not), a depth clear to 1.0, the legend flat: the device's depth calls in that
// order, and nothing else of depth.
TEST(MenuRender, TheContainerAndTheLegendAreFlatAndTheLegendLiesOverAFreshDepthBuffer) {
  composedgame::ComposedGame& game = composedgame::Game();
  gfx::RecordingRenderDevice device;
  graphics::SceneGlobals& g = graphics::Globals();
  gfx::RenderDevice* saved = g.device;
  g.device = &device;
  static int width = 1280, height = 720;
  shell::SceneContextInit init;
  init.backBufferWidth = &width;
  init.backBufferHeight = &height;
  game.services.graphics.createSceneContext(init);
  ASSERT_TRUE(graphics::Layers().renderMenus);

  device.ClearLog();
  graphics::Layers().renderMenus(0);
  const std::string z = "SetRenderState " + std::to_string(int(gfx::RenderState::kZEnable)) + " ";
  const std::string zWrite = "SetRenderState " + std::to_string(int(gfx::RenderState::kZWriteEnable)) + " ";
  std::vector<std::string> depth;
  for (const std::string& line : device.log)
    if (line.rfind(z, 0) == 0 || line.rfind(zWrite, 0) == 0 || line.rfind("Clear ", 0) == 0) depth.push_back(line);
  const std::string clear = "Clear " + std::to_string(gfx::clear::kZBuffer);
  EXPECT_EQ(depth, (std::vector<std::string>{z + "0", zWrite + "0", z + "1", zWrite + "1", clear, clear, z + "0",
                                             zWrite + "0", z + "1", zWrite + "1"}));
  for (const gfx::RecordingRenderDevice::RecordedClear& c : device.clears) EXPECT_EQ(c.z, 1.0f);

  game.services.graphics.destroySceneContext();
  g.device = saved;
}

}  // namespace
