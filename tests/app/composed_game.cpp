/*
 * Builds the game once from its composition and records each seam table's object by name in
 * `tables`, so tests can look up the object behind every hook. The constructor then runs the
 * start-up steps that make tables which only exist after registration: the network handler, the
 * menus, the player's board and the controller. The methods after it drive a song through the
 * shell's states and clean up after it.
 */
#include "tests/app/composed_game.h"

#include "app/composition.h"
#include "core/settings.h"
#include "core/shell/shell_state.h"
#include "graphics/render_layers.h"
#include "menus/menu_context.h"
#include "menus/shell_services.h"
#include "net/screens/net_screen_services.h"
#include "net/shell_services.h"
#include "song/shell_services.h"
#include "song/song.h"
#include "tests/support/midi_builder.h"

namespace composedgame {

ComposedGame::ComposedGame() {
  g_Settings.UPDATECHECK = 0;
  services = app::ComposeGame();
  services.net.installMessageHandler();
  services.menus.createMenuManager();
  services.menus.initMenus(u"");
  Session().Visuals().CreateBoard(player, 0);
  controller = std::make_unique<CtrlDeviceController>(&device);

  // `Add` skips null objects, so a table whose object is missing stays out of `tables` instead of
  // mapping to null.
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
  // The menu tables are only recorded when the menus made a context.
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
  // The new board has a new effects object, and the map entry is overwritten so that it points at
  // that object.
  Add("BoardEffects", player.track.fx);
}

void ComposedGame::StartSong() {
  // The state, the level set-up, the task and the load flag are set in this order, as the shell
  // does, before the song-load step reads them.
  shell::SetState(shell::State::kSongLoading);
  services.gameplay.setupLevel(true);
  shell::SetTask(shell::Task::kLevelLoadDone);
  Session().songLoadStart = true;
  services.gameplay.updateSongLoad();
}

bool ComposedGame::PlayToItsEnd(platform::FakeClock& clock) {
  LevelSession& s = Session();
  // At most 100 frames of 100 ms each, so ten seconds of fake time at most; the loop stops early
  // once the song is finished.
  for (int frame = 0; frame < 100 && !s.ingame.songFinished; ++frame) {
    clock.AdvanceMs(100);
    services.gameplay.updateGameplay();
  }
  return s.ingame.songFinished;
}

void ComposedGame::ClearPlayedSong() {
  LevelSession& s = Session();
  s.rosterCount = 0;
  s.roster[0] = LevelSlot();
  s.songLoadStart = false;
  if (Song* slots = song::SongSlots()) slots[0].FreeParts();
  RemakeBoard();
}

platform::input::DeviceStore* ComposedGame::MakeCtrlMain() {
  services.devices.createCtrlMain(true);
  // This is null when there is no controller manager, or when its input is not a device store.
  return g_CtrlMain ? dynamic_cast<platform::input::DeviceStore*>(g_CtrlMain->input) : nullptr;
}

ComposedGame::~ComposedGame() {
  Session().Visuals().DestroyBoards();
  services.menus.destroyMenus();
}

ComposedGame& Game() {
  static ComposedGame game;
  return game;
}

std::string OneNoteChart() {
  // 480 ticks per quarter note at 500000 µs per quarter is 120 bpm, so tick 1920 (four quarters)
  // falls at 2 s.
  testsupport::MidiFileBuilder midi(480);
  midi.Track("tempo").Tempo(0, 500000).TimeSignature(0, 4, 2);
  midi.Track("PART GUITAR").Note(1920, 96, 60);
  return midi.Build();
}

}  // namespace composedgame
