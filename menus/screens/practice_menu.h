// The practice menu: in practice mode a player's pause opens this instead of the pause
// list. It plays and holds the song, skips ten seconds either way, starts over, sets a
// loop from a start section to an end section of the chart (or its points A and B at
// the current position), switches the loop on and off, and leaves. The loop is the
// level's practice range: once the song passes B the level jumps back to A, and each
// such pass of the first player is counted here for the practice read-out (the best
// pass, the averages). The song's speed is the level's, set by the speed buttons.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/level/in_game_action.h"
#include "game/level/level_session.h"
#include "menus/screen.h"
#include "menus/screen_input.h"
#include "menus/screens/ingame_menus.h"
#include "menus/screens/level_seat.h"

namespace menus {

class PracticeMenu : public Screen, public LevelScreen {
 public:
  enum Row : int32_t {
    kPlayPause = 0,
    kBackwards,
    kForward,
    kRestart,
    kSections,
    kLoop,
    kPointA,
    kPointB,
    kExit,
    kRows
  };
  // The loop's margins around the chosen sections and the current position.
  static constexpr double kMarginMs = 1000.0;
  static constexpr int32_t kMaxSections = 100;

  explicit PracticeMenu(ScreenHost& host);

  std::string DocumentName() const override { return "game_practice_menu"; }
  void Update() override;
  void Render(float screenWidth, float screenHeight) override;
  void AttachLevel(InGameScreens& screens) override;
  void DetachLevel(InGameScreens& screens) override;

  // Opened for the player who asked (null: nobody, any joined controller).
  void Open(const Player* player);
  // The level's sections read again (a new song): the lists rebuilt, the loop back to
  // the whole song.
  void BuildLists();
  // One pass of the loop: the first is the best; a later one replaces it only with
  // both fewer misses and more hits.
  void AddPass(int32_t hits, int32_t misses);

  struct Passes {
    int32_t count = 0;
    int32_t bestHits = 0, bestMisses = 0;
    int64_t totalHits = 0, totalMisses = 0;
  };
  const Passes& PassCounts() const { return passes_; }
  double PointA() const { return pointA_; }
  double PointB() const { return pointB_; }
  // The mode is kept with the in-game state, where the board reads it too.
  PracticeMode Mode() const { return owner_.session().Level().ingame.practiceMode; }

  int32_t cursor = 0;
  int32_t sectionCursor = 0;

 protected:
  void ThemeLoaded() override;

 private:
  void ReadSections();
  void BindLists();
  void HandlePress(const MenuActions& a);
  void ConfirmRow();
  void ChooseSections();
  void SetRange(double a, double b);
  void Raise(InGameAction action);
  void RequestResets(bool freshPass);
  void ApplyRequests();
  void CountPass();
  void RefreshStates();
  void SetMode(PracticeMode mode);
  double SongPosition() const;
  double SongEndMs() const;
  double SongDelayMs() const;

  LevelSeat seat_;
  EventBuffer events_{};
  std::array<ListRow, kRows> names_{};
  std::array<ListRow, kRows> descriptions_{};
  std::vector<ListRow> sectionNames_, sectionTimes_, sectionPoints_;
  std::vector<std::string> sectionText_;
  std::vector<double> sectionStart_;  // ms from the song's start, the delay included
  int32_t sectionCount_ = 0;
  int32_t startCursor_ = -1, endCursor_ = -1;
  int32_t chosenStart_ = -1, chosenEnd_ = -1;
  int32_t hovered_ = -1, hoveredSection_ = -1;
  bool rowLocked_ = false;
  bool loopOn_ = true;
  double pointA_ = 0.0, pointB_ = 0.0;
  double seenA_ = -1.0, seenB_ = -1.0;
  bool resetCounters_ = false, freshPass_ = false;
  Passes passes_;
  // What the document shows: each row's lock and selection, each section's selection.
  std::array<uint8_t, kRows> shownLocked_{}, shownSelected_{};
  std::vector<uint8_t> shownSectionSelected_;
};

}  // namespace menus
