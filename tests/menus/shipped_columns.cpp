/*
 * Loads the default theme's fonts and menu documents from the test run folder onto a recording
 * render device of 1280 by 720, keeping each document by name so it is read only once. Every
 * document is built on the one shared scene context, so the documents are released before the
 * scene.
 */
#include "tests/menus/shipped_columns.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/utils.h"
#include "graphics/game_assets.h"
#include "graphics/image.h"
#include "graphics/scene_context.h"
#include "platform/gfx/recording_device.h"
#include "theme/menu_theme.h"

namespace menustest {

struct ShippedColumns::Scene {
  Scene() {
    quad.Create();
    context.screenWidth = &width;
    context.screenHeight = &height;
    context.device = &device;
    context.quad = &quad;
    context.assets = &assets;
    context.settings = &settings;
    context.fonts.Init(&device, &assets);
  }
  ~Scene() { context.Release(); }
  // Declared first so it is built before assets and quad, which take its address.
  platform::gfx::RecordingRenderDevice device{1280, 720};
  graphics::GameAssets assets{&device};
  graphics::Quad quad{&device};
  int width = 1280;
  int height = 720;
  Settings settings;
  graphics::SceneContext context;
};

ShippedColumns::ShippedColumns() : scene_(std::make_unique<Scene>()) {
  const std::u16string run = ToWide(VELORIN_TEST_RUN_DIR);
  scene_->context.fonts.LoadAll(run + u"/themes/default/dynamic/fonts/");
  EXPECT_GT(scene_->context.fonts.FontCount(), 0u) << "no shipped fonts";
}

ShippedColumns::~ShippedColumns() {
  documents_.clear();
  scene_.reset();
}

const theme::MenuTheme* ShippedColumns::Document(const std::string& name) {
  auto found = documents_.find(name);
  if (found != documents_.end()) return found->second.get();
  auto theme = std::make_unique<theme::MenuTheme>(&scene_->context);
  const std::u16string run = ToWide(VELORIN_TEST_RUN_DIR);
  if (!theme->Load(run + u"/themes/default/dynamic/", ToWide(name))) theme.reset();
  // A document that fails to load is stored as null, so later calls for that name return null
  // without reading it again.
  return (documents_[name] = std::move(theme)).get();
}

}  // namespace menustest
