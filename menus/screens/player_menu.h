// Player select: each player takes one of fifteen boxes with a controller, chooses an
// instrument and a skill and becomes ready; remote players' boxes follow the game
// server's messages. When every box is ready a confirm starts the song, and the boxes
// become the session's players.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/game_message.h"
#include "menus/menu_context.h"
#include "menus/screen.h"
#include "menus/screen_input.h"
#include "menus/screens/player_slot.h"

class LevelMenus;

namespace menus {

// Where the n-th of `count` boxes 500 units wide sits across a screen of the given
// size (theme units, 0 in the middle), and at which scale.
struct BoxPlacement {
  float x = 0;
  float scale = 1;
};
BoxPlacement PlaceBox(int32_t index, int32_t count, float screenWidth, float screenHeight);

class PlayerMenu : public Screen {
 public:
  static constexpr int32_t kSlots = 15;
  static constexpr int32_t kGameTypes = 7;

  explicit PlayerMenu(ScreenHost& host);
  std::string DocumentName() const override { return "menu_playerselect"; }
  // The slots' boxes, then the screen's own document.
  bool LoadTheme(const std::u16string& dynamicFolder) override;
  bool BuildLists();
  // The set list and the game type are shown afresh each time the screen opens.
  void Enter(menu::Id from) override;
  // Left for the start of the song: the boxes in use then become the session's players.
  void Leave(menu::Id to) override;
  void Update() override;
  void Render(float screenWidth, float screenHeight) override;
  void Legend(LegendHints& hints) const override;
  // The player's box tells the others of a new kind or profile.
  void PlayerChanged(int32_t controller, PlayerChange what) override;
  void AfterSong() override { ResetSlots(); }
  void ResetSlots();
  void RemovePlayer(int32_t playerId);
  // A type 2 message of the game server (codes 16, 17, 19, 20, 21, 27, 33, 36);
  // values out of range are dropped. Returns the menu the manager must show, if any.
  std::optional<menu::Id> ApplyNetMessage(const GameMessage& m);
  // The boxes in use become the session's players.
  void FillSession();

  PlayerSlot& Slot(int32_t i) { return *slots_[static_cast<size_t>(i)]; }
  int32_t slotCount = 0;
  bool allReady = false;
  int32_t shownGameType = -1;

 private:
  PlayerSlot* SlotOf(int32_t controller);
  void HandleInput();
  void OnUpDown(int32_t controller, int32_t step);
  void OnConfirm(int32_t controller);
  void OnBack(int32_t controller);
  void OnStart(int32_t controller);
  void NextGameType();
  void AddSlot(int32_t controller, int32_t playerId, bool remote);
  void RemoveAt(int32_t i);
  void RefreshTexts();
  bool CalibrationSong() const;
  bool EveryBoxReady() const;
  int32_t& GameType();

  EventBuffer events_{};
  std::array<std::unique_ptr<PlayerSlot>, kSlots> slots_;
  std::vector<ListRow> playlistRows_;
  std::vector<std::u16string> playlistNames_;  // each row's name as last written
  std::array<ListRow, kGameTypes> gameTypeRows_{};
  // A confirm of this frame asked for the start offline.
  bool startPressed_ = false;
  // Start requests to the server made by this frame's presses, sent at its end.
  int32_t loadGameAsks_ = 0;
};

// Fills the level session's player-select entries, through which the game's handler
// of the server's messages reaches the screen `players` finds (none: the message is
// dropped): boxes joined, numbered, changed, filled and left, the start and the reset.
void FillPlayerSelectEntries(LevelMenus& m, std::function<PlayerMenu*()> players);

}  // namespace menus
