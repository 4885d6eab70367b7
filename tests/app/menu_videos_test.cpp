// The composed game under the window's device messages: the video commands of a device
// lost and reset reach a menu document's video background and the reactive
// background's videos (a video whose file has gone cannot be made again, which the
// video code says in the log).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/menu_ids.h"
#include "core/settings.h"
#include "graphics/scene_context.h"
#include "tests/app/composed_game.h"
#include "video_writer.h"

namespace {

using composedgame::Game;

int LogCount(const std::string& line) {
  const std::vector<std::string> log = Game().dir.GameLogTexts();
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

// A device lost and then reset: the menus' commands reach the main menu's video
// background, the graphics entries the reactive background's video.
TEST(MenuVideos, DeviceLostAndResetReachTheMenusAndTheReactiveBackgroundsVideos) {
  composedgame::ComposedGame& game = Game();
  const bool videosWereOn = g_Settings.MENUVIDEOBG;
  g_Settings.MENUVIDEOBG = true;
  static int width = 1280, height = 720;
  shell::SceneContextInit init;
  init.backBufferWidth = &width;
  init.backBufferHeight = &height;
  init.settings = &g_Settings;
  game.services.graphics.createSceneContext(init);

  // The main menu's document and a reactive background's both show the clip.
  game.dir.MakeDir("videothemes/dynamic/video");
  videotest::ClipLayout layout;
  layout.frames = 20;
  ASSERT_TRUE(videotest::WriteVideo(game.dir.Path("videothemes/dynamic/video/loop.avi"), layout,
                                    videotest::SolidColours([](int) { return 0x3366CCu; })));
  const std::string background = "<background><bg_type>video</bg_type><path>video\\loop.avi</path></background>";
  game.dir.WriteUtf16("videothemes/dynamic/menu_main.ini", background);
  game.dir.WriteUtf16("videothemes/dynamic/reactive_video.ini", background);
  game.services.menus.loadMenuThemes(game.dir.WPath("videothemes/"));
  Session().Visuals().LoadReactive("reactive_video", game.dir.WPath("videothemes/dynamic/"));
  // Gone from under them: each video the reset reaches fails to open again.
  std::filesystem::remove(game.dir.Path("videothemes/dynamic/video/loop.avi"));
  const std::string failed = "Failed To Reset The Video Device!";
  const int before = LogCount(failed);

  game.services.menus.controlAllVideos(static_cast<int>(menu::VideoCommand::kDeviceLost));
  game.services.menus.controlAllVideos(static_cast<int>(menu::VideoCommand::kDeviceReset));
  EXPECT_EQ(LogCount(failed), before + 1) << "the main menu's video background";
  game.services.graphics.videosDeviceLost();
  game.services.graphics.videosDeviceReset();
  EXPECT_EQ(LogCount(failed), before + 2) << "the reactive background's video";
  game.services.graphics.reactiveVideoEvent();  // a video that failed to open again takes no events

  Session().Visuals().DeleteReactive();
  game.services.menus.loadMenuThemes(g_Settings.themeFolder);
  game.services.graphics.destroySceneContext();
  g_Settings.MENUVIDEOBG = videosWereOn;
}

}  // namespace
