// The scene a suite of board tests draws in, made once for the suite.
#pragma once

#include <gtest/gtest.h>

#include "board_fixtures.h"
#include "graphics/camera.h"
#include "graphics/game_assets.h"
#include "platform/gfx/recording_device.h"
#include "test_support.h"

namespace boardtest {

// A suite of board tests over one scene: the fixture theme in a folder of its own, a
// 1280x720 Recording device with the theme's pictures and models loaded, and the
// cameras, made once for the suite.
class BoardSceneSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new testsupport::TempDir();
    ASSERT_TRUE(WriteBoardTheme(dir->path(), {}, {}, 0xFFFFFFFF));
    device = new platform::gfx::RecordingRenderDevice(1280, 720);
    assets = new graphics::GameAssets(device);
    assets->LoadTextures(u"themes/default/");
    assets->LoadModels(u"themes/default/");
    cameras = graphics::CreateCameras().release();
  }
  static void TearDownTestSuite() {
    delete cameras;
    delete assets;
    delete device;
    delete dir;
    cameras = nullptr;
    assets = nullptr;
    device = nullptr;
    dir = nullptr;
  }

  static inline testsupport::TempDir* dir = nullptr;
  static inline platform::gfx::RecordingRenderDevice* device = nullptr;
  static inline graphics::GameAssets* assets = nullptr;
  static inline graphics::Cameras* cameras = nullptr;
};

}  // namespace boardtest
