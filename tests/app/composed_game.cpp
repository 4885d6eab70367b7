#include "tests/app/composed_game.h"

#include "app/composition.h"
#include "core/settings.h"
#include "graphics/render_layers.h"
#include "menus/menu_context.h"
#include "menus/shell_services.h"
#include "net/screens/net_screen_services.h"
#include "net/shell_services.h"

namespace composedgame {

ComposedGame::ComposedGame() {
  g_Settings.UPDATECHECK = 0;
  services = app::ComposeGame();
  services.net.installMessageHandler();
  services.menus.createMenuManager();
  services.menus.initMenus(u"");
  Session().Visuals().CreateBoard(player, 0);
  controller = std::make_unique<CtrlDeviceController>(&device);

  Add("shell::SongServices", &services.song);
  Add("shell::DeviceServices", &services.devices);
  Add("shell::GameplayServices", &services.gameplay);
  Add("shell::GraphicsServices", &services.graphics);
  Add("shell::MenuServices", &services.menus);
  Add("shell::NetServices", &services.net);
  LevelSession& session = Session();
  Add("LevelSession", &session);
  Add("InGameScreens", session.screens);
  Add("LevelVisuals", session.visuals);
  Add("LevelMenus", session.menus);
  Add("GameSound", session.sound);
  Add("GameNetLink", session.net);
  Add("BoardEffects", player.track.fx);
  Add("PlayerInput", static_cast<const PlayerInput*>(controller.get()));
  Add("LevelController", static_cast<const LevelController*>(controller.get()));
  Add("graphics::RenderLayers", &graphics::Layers());
  if (const menus::MenuContext* context = menus::Context()) {
    Add("menus::SettingsStore", &context->settings());
    Add("menus::DeviceCatalogue", &context->devices());
    Add("menus::ProfileStore", &context->profiles());
    Add("menus::SessionActions", &context->session());
    Add("menus::Presentation", &context->presentation());
  }
  Add("net::NetScreenServices", &net::ScreenServices());
}

void ComposedGame::RemakeBoard() {
  Session().Visuals().CreateBoard(player, 0);
  Add("BoardEffects", player.track.fx);
}

ComposedGame::~ComposedGame() {
  Session().Visuals().DestroyBoards();
  services.menus.destroyMenus();
}

ComposedGame& Game() {
  static ComposedGame game;
  return game;
}

}  // namespace composedgame
