// The streak pop-ups over each player's board: each time a player's streak reaches
// the next mark of a fixed table (0, 50, 100, 250 ... 10000) the slot's alert document
// is told to show it, with the mark as its text and a sound; three seconds later it is
// told to hide it. A broken streak starts the table over. The alerts stand where the
// boards stand, for 1 to 15 players, placed as the display places its boxes, and lie
// under the pause and practice menus (a pop-up still shows under the open practice
// menu).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "menus/screen.h"
#include "menus/screens/ingame_menus.h"

namespace menus {

class PlayerAlerts : public Screen, public LevelScreen, public BoardScreen {
 public:
  static constexpr std::array<int32_t, 10> kMilestones{0, 50, 100, 250, 500, 1000, 2500, 5000, 10000, 1000000};
  static constexpr uint32_t kShowMs = 3000;
  static constexpr int32_t kAlertSound = 103;

  explicit PlayerAlerts(ScreenHost& host) : Screen(host) {}

  std::string DocumentName() const override { return "game_player_alert"; }
  // One document per slot, so each board's pop-up runs its own animation.
  bool LoadTheme(const std::u16string& dynamicFolder) override;
  bool LoadSlot(int32_t slot, const std::u16string& dynamicFolder);
  // BeginFrame, then every slot. The display runs the two itself, each slot's pop-up
  // right after its solo box.
  void Update() override;
  // The tables start over when the level bound its players again.
  void BeginFrame();
  void UpdateSlot(int32_t slot);
  // Drawn by the display at each board (RenderOnBoard), nothing over the boards' menus.
  void Render(float screenWidth, float screenHeight) override { (void)screenWidth, (void)screenHeight; }
  void RenderOnBoard(int32_t slot, const InGameMenus::BoxPlacement& at) override;
  void AttachLevel(InGameScreens& screens) override;
  void DetachLevel(InGameScreens& screens) override;

  ScreenTheme* SlotTheme(int32_t slot) const { return slots_[static_cast<size_t>(slot)].theme.get(); }
  int32_t NextMilestone(int32_t slot) const { return slots_[static_cast<size_t>(slot)].next; }

 private:
  struct Slot {
    std::unique_ptr<ScreenTheme> theme;
    int32_t next = 0;
    int32_t lastStreak = 0;
    uint32_t hideAt = 0;
    bool hiding = false;
  };
  void Show(Slot& slot, int32_t milestone);
  InGameMenus* Display() const { return dynamic_cast<InGameMenus*>(&host_); }

  std::array<Slot, InGameMenus::kSlots> slots_;
  // Set when the level binds its players again (maybe from the thread that builds the
  // level); the next update starts every table over.
  std::atomic<bool> rebind_{true};
};

}  // namespace menus
