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
#include "tests/support/test_support.h"

namespace composedgame {

struct ComposedGame {
  ComposedGame();
  ~ComposedGame();

  // A level played in the composed game replaces every board, this one's too: a test
  // that plays one makes the board again, and the effects table checked is the new one.
  void RemakeBoard();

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

}  // namespace composedgame
