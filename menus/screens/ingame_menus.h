// What is drawn over the game board while a song plays: the on-screen display (time
// left, progress, score, the rank list, song name and artist, the pass or fail hint),
// the lyrics with their sung part lit, the count-in and resume count-down, the
// calibration read-out, the wait for an online start, and the pass and fail art.
// The level keeps the rules (who failed, when the song ends, the end screen's input
// and its lock); this object follows them through the level's InGameScreens entries
// and writes its theme documents. Each player slot has a player box (the result panel
// over the board once the player is out or the song is over) and a solo box (over the
// board during a solo), placed at the player's board. The boxes follow the level's
// elimination rules (game/level/elimination.h). The screens registered to show over
// the boards (ScreenRegistry::AddInGame) are hosted here: made with this object,
// themed, updated, and drawn in their place among its documents: those that stand on
// each board (BoardScreen) with the solo boxes, the open practice menu in place of
// everything after the pass or fail art, the pause list and its pages on a fresh depth
// buffer before the song's banner, the achievement pop-ups over all of these, and any
// other hosted screen (the alert box) last, except over the open practice menu.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/level/elimination.h"
#include "menus/menu_context.h"
#include "menus/screen.h"
#include "menus/screen_registry.h"
#include "menus/screens/ingame_player_box.h"

class InGameScreens;

namespace menus {

// A hosted screen that answers the level's own calls (a player's pause, the practice
// menu's lists): it fills its entries of the level's in-game screens table when the
// display is attached, and empties them in DetachLevel.
class LevelScreen {
 public:
  virtual ~LevelScreen() = default;
  virtual void AttachLevel(InGameScreens& screens) = 0;
  virtual void DetachLevel(InGameScreens& screens) = 0;
};

class BoardScreen;
class PausePage;
class PlayerAlerts;

class InGameMenus : public ScreenHost {
 public:
  // The documents, in the order they load.
  enum class Doc : int32_t {
    kOsd = 0,         // "game_osd": song name and artist, the end hint, the count-down
    kOsdMain,         // "game_osd_main": time, progress, score, rank list
    kCalibration,     // "game_osd_calibration"
    kPractice,        // "game_osd_practice"
    kRemoteWait,      // "game_osd_remote_wait"
    kLyrics,          // "game_osd_lyrics"
    kAlert,           // "game_osd_alert"
    kFailHolder,      // "game_fail_holder"
    kPassHolder,      // "game_pass_holder"
    kCount
  };
  // What the menus' start-up order and log call it.
  static constexpr const char* kStartName = "In Game Menus";
  static constexpr int32_t kMaxRankRows = 6;
  static constexpr uint32_t kBannerMs = 3000;
  static constexpr int32_t kSlots = 15;
  // The boxes stand over the boards as the boards are laid out, on a base width of
  // 1130 theme units filling 96% of the screen's width.
  static constexpr float kBoxBaseWidth = 1130.0f;
  static constexpr float kBoxFill = 0.96f;

  // The screens registered for over the boards are made from `registry` (none without).
  explicit InGameMenus(MenuContext& owner, const ScreenRegistry* registry = nullptr);
  ~InGameMenus() override;
  InGameMenus(const InGameMenus&) = delete;
  InGameMenus& operator=(const InGameMenus&) = delete;

  static const char* DocumentName(Doc doc);

  // Loads the slots' boxes and the nine documents from the theme's dynamic folder; one
  // that does not load stays missing and is skipped wherever it would be used. Always
  // true.
  bool LoadTheme(const std::u16string& folder);
  // Passes a video command to every document it has: its nine, the pause list's and its
  // pages', the practice menu's, the achievement pop-ups', then each bound player's box,
  // solo box and streak alert, then any other hosted screen's.
  void ControlVideo(int32_t command);

  // Bound to the level's players. Start and Restart may come from the Task thread
  // (the level is built there): they are recorded and carried out by the next
  // Update or Render on the main thread.
  void Start(int32_t playerCount);
  void Restart();
  void Update(double chartTime, double songPosition, double speed);
  // The end of the song, passed or failed: the art, the end hint, a full update.
  void ShowSongEnd();
  // The phrase cursor moved to `time` and the two lines of lyrics written.
  void UpdateLyrics(double time);
  // Each frame: the running game's total score and rating level; the rank list grows
  // with the level. Flag bit 0 ends the speed-change warning, bit 1 starts it.
  void ShowRankAlert(uint32_t flags, float totalScore, float ratingLevel);
  // The display's texts: the per-frame part, and with `perFrame` false the state
  // texts as well.
  void UpdateOsd(bool perFrame);
  // Everything over the boards of a screen of that size (the boxes follow the boards).
  void Render(float screenWidth = 1920.0f, float screenHeight = 1080.0f);

  // Fills the level's InGameScreens display entries with this object, and the hosted
  // screens that answer the level fill theirs; Detach empties them all.
  void Attach(InGameScreens& screens);
  void Detach(InGameScreens& screens);
  // The level's player bound to `slot`, or none.
  const Player* SlotPlayer(int32_t slot) const { return PlayerAt(slot); }

  MenuContext& Context() override { return owner_; }
  // The hosted screen of that type, or null.
  template <class T>
  T* Hosted() const {
    for (const auto& s : hosted_)
      if (T* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }
  // Every hosted screen of that type (or interface).
  template <class T>
  std::vector<T*> AllHosted() const {
    std::vector<T*> found;
    for (const auto& s : hosted_)
      if (T* t = dynamic_cast<T*>(s.get())) found.push_back(t);
    return found;
  }

  // A menu screen that is a page of the pause list too (the achievements): the menus
  // hand it over once made, and the pause list shows that screen in place of its rows
  // rather than a copy of its own. Not owned; its document and its video commands stay
  // the menus'.
  void AddPausePage(PausePage* page);
  // The pause list's pages: the menus', then the hosted ones in their registration
  // order (a page registered over the boards for a row takes the menus' place).
  std::vector<PausePage*> PausePages() const;

  ScreenTheme* Theme(Doc doc) const { return themes_[static_cast<size_t>(doc)].get(); }
  // The song position (ms) of the frame's update.
  double SongPosition() const { return songPosition_; }
  int32_t RankRowCount() const { return rankRowCount_; }
  bool BannerOn() const { return bannerOn_; }
  bool LyricsPresent() const { return lyricsPresent_; }
  PlayerBox& Box(int32_t slot) { return *boxes_[static_cast<size_t>(slot)]; }
  SoloBox& Solo(int32_t slot) { return *solos_[static_cast<size_t>(slot)]; }
  // Where the boxes of `slot` are drawn (theme units from the screen's centre, and
  // their scale), by the boards' layout of the bound players.
  struct BoxPlacement {
    float x = 0.0f, y = 0.0f, scale = 1.0f;
  };
  BoxPlacement PlaceBoxes(int32_t slot, float screenWidth, float screenHeight) const;

 private:
  void ApplyPending();
  // False when it stopped at the open practice menu, which nothing is drawn over.
  bool RenderDisplay(float screenWidth, float screenHeight);
  void RebuildRankRows();
  void UpdateCountDown();
  bool Passed() const;
  bool Failed() const;
  bool IsCalibrationSong() const;
  bool Practice() const;
  bool HeadToHead() const;  // game types whose own result screen replaces the main display
  // The level's player of a bound slot, or none (the level may be torn down between
  // songs while this object stays bound).
  const Player* PlayerAt(int32_t slot) const;
  void BindSlots();
  void CheckNewFailures();
  void CheckRevivedPlayers();
  void CheckLastStanding();
  void WeakestLink();

  MenuContext& owner_;
  std::array<std::unique_ptr<ScreenTheme>, static_cast<size_t>(Doc::kCount)> themes_;
  std::array<std::unique_ptr<PlayerBox>, kSlots> boxes_;
  std::array<std::unique_ptr<SoloBox>, kSlots> solos_;
  EliminationRules elimination_;
  std::vector<std::unique_ptr<Screen>> hosted_;
  // The hosted screens by where they are drawn: on each board; the practice menu; the
  // pause list and its pages; the achievement pop-ups; every other one, over all.
  std::vector<BoardScreen*> boardScreens_;
  std::vector<Screen*> practiceScreens_;
  std::vector<Screen*> pauseScreens_;
  std::vector<Screen*> popUpScreens_;
  std::vector<Screen*> topScreens_;
  // The streak pop-ups, updated and loaded slot by slot with the boxes.
  PlayerAlerts* alerts_ = nullptr;
  // The hosted screens this object updates itself in its last step: not the streak
  // pop-ups, nor the pause list's pages, which the list runs in its own update.
  std::vector<Screen*> updated_;
  std::vector<PausePage*> menuPages_;
  std::array<ListRow, kMaxRankRows> rankRows_{};
  int32_t rankSelected_ = 0;
  int32_t rankRowCount_ = 1;
  int32_t playerCount_ = 0;
  double chartTime_ = 0.0, songPosition_ = 0.0, speed_ = 1.0;
  float totalScore_ = 0.0f;
  float ratingLevel_ = 0.0f;
  bool lyricsPresent_ = false;
  bool bannerOn_ = false;
  uint32_t bannerUntil_ = 0;
  bool countDownShown_ = false;
  bool endShown_ = false;
  // Requests from the thread that builds the level: -1 none.
  std::atomic<int32_t> pendingStart_{-1};
  std::atomic<bool> pendingRestart_{false};
};

// A hosted screen that draws something at each player's board (the streak pop-ups):
// drawn with the solo boxes, before the display's documents and the other hosted
// screens, so the pause and practice menus lie over it and it shows under them.
class BoardScreen {
 public:
  virtual ~BoardScreen() = default;
  // Slot `slot`'s part, at its board's place and scale (scale above 0).
  virtual void RenderOnBoard(int32_t slot, const InGameMenus::BoxPlacement& at) = 0;
};

}  // namespace menus
