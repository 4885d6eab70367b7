// The game as its main composes it, built headless once per test program (no window,
// no sound device), with the start-up steps that fill the tables made after
// registration: the game client's handler (the level's network link and the lobby's
// entries), the menus (the menus' services, the display over the boards), a player's
// board (its effects table) and a controller the level plays with.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/shell/services.h"
#include "devices/input/ctrl.h"
#include "game/level/level_session.h"
#include "game/player.h"
#include "platform/clock.h"
#include "platform/input/device_store.h"
#include "tests/support/test_support.h"

namespace composedgame {

struct ComposedGame {
  ComposedGame();
  ~ComposedGame();

  // A level played in the composed game replaces every board, this one's too: a test
  // that plays one makes the board again, and the effects table checked is the new one.
  void RemakeBoard();

  // The song of the session's roster and song slots loaded and started as the shell
  // does after the menus: the level-load job, then the song-load screen's start. The
  // game then plays it, unless the load failed.
  void StartSong();
  // 100 ms of the fake clock, then a frame of play, until the song has finished (its
  // end screen is up) or ten seconds have passed; whether it finished.
  bool PlayToItsEnd(platform::FakeClock& clock);
  // What a played song leaves behind taken away, for the next test: the session's
  // roster and start, the first song slot's parts, and the level's boards (this one's
  // made again).
  void ClearPlayedSong();

  // The controller manager made as the start-up load makes it, over the device store
  // of the XInput pads; null when it has none. The shell's controller mutex must be
  // there first.
  platform::input::DeviceStore* MakeCtrlMain();

  // The game's log and whatever it writes go to a folder of the test's own.
  testsupport::TempDir dir;
  shell::Services services;
  Player player;
  CtrlDevice device;
  std::unique_ptr<CtrlDeviceController> controller;
  // An object of each seam table, by the table's qualified name.
  std::map<std::string, const void*> tables;

 private:
  template <class T>
  void Add(const std::string& table, const T* object) {
    if (object) tables[table] = object;
  }
};

ComposedGame& Game();

// A chart of one guitar note at 2 s (no count-in): without stems its song lasts to the
// chart's end and three seconds more.
std::string OneNoteChart();

}  // namespace composedgame
