// The list over the boards when a player pauses a song: resume (after a three-second
// count-down offline), restart, back to the menus, the three in-game options screens,
// the player's achievements and leaving the program. Only the controller of the player
// who paused drives it; a pause with nobody behind it waits for a player's pause,
// except a spectator's (no player of the level plays here), which takes every joined
// controller. What the player chose goes to the level as its in-game action.
// The options and achievements pages are screens of their own, hosted over the boards
// too: each names its row through PausePage, and the list hands the player to it and
// shows again once the page says it is done.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "game/level/in_game_action.h"
#include "menus/screen.h"
#include "menus/screen_input.h"
#include "menus/screens/ingame_menus.h"
#include "menus/screens/level_seat.h"

namespace menus {

class PausePage;

class PauseMenu : public Screen, public LevelScreen {
 public:
  enum Row : int32_t {
    kResume = 0,
    kRestart,
    kMenu,
    kGameOptions,
    kProfileOptions,
    kSongOptions,
    kAchievements,
    kExit,
    kRows
  };
  // Offline, a resume waits this long with the count-down on screen.
  static constexpr uint32_t kResumeCountDownMs = 3000;

  explicit PauseMenu(ScreenHost& host);

  std::string DocumentName() const override { return "game_pause"; }
  void Update() override;
  void Render(float screenWidth, float screenHeight) override;
  void AttachLevel(InGameScreens& screens) override;
  void DetachLevel(InGameScreens& screens) override;

  // Opened for the player who paused (null: nobody, and the list then waits for a
  // player's pause unless the level has no player here); the cursor goes to Resume.
  void Open(const Player* player);
  // The level held the song again under the list (a spectator's pause, a seek that
  // kept the pause): the list and the page it shows are bound to `player` (null:
  // whoever is at a controller) and the page is built again; the cursor stays.
  void Rebind(const Player* player);
  bool IsOpen() const { return open_; }
  // Whether the song is held by a pause its pages may stand over (not in practice, not
  // counting down to its resume, not over): a page the pause ended under closes. A
  // resume asked in the frame a page opened starts the count-down over it, and the
  // page, which is not drawn under the count-down, takes no presses there either.
  static bool SongHeld(MenuContext& ctx);
  // The page shown in place of the list: 0 the list, else the row that opened it.
  int32_t Page() const { return page_; }
  const Player* ActivePlayer() const { return seat_.player(); }

  int32_t cursor = 0;

 protected:
  void ThemeLoaded() override;

 private:
  bool Shown() const;
  void ShowHover();
  // The request the cursor's row makes of the level, if any; the options and
  // achievements rows open their page instead.
  std::optional<InGameAction> Confirm(int32_t controller);
  void Resume();
  void RaiseAction(InGameAction action);
  PausePage* FindPage(int32_t row) const;
  // The page shown in place of the list runs its frame; once it is done (its Back, or
  // the pause gone from under it) the list is back.
  void UpdatePage();

  LevelSeat seat_;
  EventBuffer events_{};
  std::array<ListRow, kRows> names_{};
  std::array<ListRow, kRows> descriptions_{};
  bool open_ = false;
  int32_t page_ = 0;
  // The controller whose press opened the page (the catalogue's number).
  int32_t pageController_ = -1;
  int32_t hovered_ = -1;
};

// A screen the pause menu shows in place of its list (the game, profile and song
// options, the achievements). The options pages are registered over the boards like
// the pause menu (ScreenRegistry::AddInGame); a menu screen that is a page too (the
// achievements, menu 15) is handed to the display by the menus, so the pause shows
// that one screen rather than a copy. A page draws and takes input only between
// OpenFromPause and the frame it reports done; the pause list runs its update (its
// Screen::Update) in its own, so the list is back in the frame the page is left. It
// reads the presses of `controller`: the catalogue's number of the controller whose
// press chose the row (in a pause with nobody behind it, whichever joined controller
// that was); -1 when the catalogue does not know it.
class PausePage {
 public:
  virtual ~PausePage() = default;
  // The pause row that opens this page (PauseMenu::kGameOptions .. kAchievements).
  virtual int32_t PauseRow() const = 0;
  virtual void OpenFromPause(const Player* player, int32_t controller) = 0;
  // True once the player backed out of the page.
  virtual bool PauseDone() = 0;
  bool Shown() const { return shown_; }
  // Whether the page is up over the boards now (a pause that ended takes it down).
  bool ShownOverBoards(MenuContext& ctx) { return StillShown(ctx); }

 protected:
  // True while the page is up: opened from the pause and the song still held. A pause
  // that ended under the page (the song went on or ended) takes the page along.
  bool StillShown(MenuContext& ctx) {
    if (shown_ && !PauseMenu::SongHeld(ctx)) shown_ = false;
    return shown_;
  }
  // A page's PauseDone: done once the page is down or the player asked to leave it;
  // the page and the request are cleared then.
  bool CloseOn(bool& leaveRequested) {
    if (shown_ && !leaveRequested) return false;
    shown_ = false;
    leaveRequested = false;
    return true;
  }
  // Runs the update of a page that is also a menu of its own, where Start opens the
  // player's drop-down box. Over the boards there is no box to open, and a box left
  // open would take the player's controller from the page: what the update did to
  // the boxes is undone.
  template <class Update>
  static void WithoutProfileBoxes(MenuContext& ctx, Update&& update) {
    std::array<std::pair<bool, bool>, kMaxControllers> boxes;
    for (size_t c = 0; c < boxes.size(); ++c) boxes[c] = {ctx.seats[c].boxOpen, ctx.seats[c].boxOpenEvent};
    update();
    for (size_t c = 0; c < boxes.size(); ++c) std::tie(ctx.seats[c].boxOpen, ctx.seats[c].boxOpenEvent) = boxes[c];
  }

  bool shown_ = false;
};

}  // namespace menus
