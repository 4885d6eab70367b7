// The reactive background is put in place and taken away by the level's set-up on the
// Task thread while the main thread draws it, feeds it the song's events, resets its
// elements, reloads it after a device reset and sends its videos commands.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "game/level/level_session.h"
#include "graphics/render_layers.h"
#include "theme/reactive_background.h"

namespace {

TEST(ReactiveBackgroundThreads, TheSetUpReplacesItWhileTheFrameUsesIt) {
  LevelVisuals visuals;
  graphics::RenderLayers layers;
  theme::RegisterReactiveBackground(visuals, layers);
  constexpr int kRounds = 500;
  std::atomic<bool> go{false}, stop{false};
  std::atomic<int> loaded{0};
  std::thread task([&] {
    while (!go.load()) std::this_thread::yield();
    // Until the frames stop, every other background taken away again; the last one stays.
    for (int i = 0; !stop.load() || i % 2 == 1; ++i) {
      visuals.LoadReactive("abstract_main", u"nowhere/");
      if (i % 2 == 0) visuals.DeleteReactive();
      loaded.fetch_add(1);
    }
  });
  go.store(true);
  // The frames go on until both sides have had their rounds, so the two overlap.
  for (int i = 0; i < kRounds || loaded.load() < kRounds; ++i) {
    if (visuals.HasReactive()) visuals.SendReactiveEvents();
    visuals.ResetReactiveTheme();
    layers.DrawReactiveBackground(0);
    layers.reloadReactiveBackground();
  }
  stop.store(true);
  task.join();
  // The video commands from the window's messages hold the same lock.
  layers.ControlReactiveVideos(0);
  // The last round loaded one and left it in place.
  EXPECT_TRUE(visuals.HasReactive());
  layers.destroyReactiveBackground();
  EXPECT_FALSE(visuals.HasReactive());
}

}  // namespace
