// The alerts the player must see: a controller nobody profiled, a save that failed.
// Each alert shows for a few seconds over whatever is on screen, the menus or the
// boards; alerts said while one shows wait their turn, in the order said, so two
// failures of one instant (a full disk refusing two files) are both read. The same
// alert again while it shows or waits makes no second one, so a cause that repeats
// every frame (a button held down) makes one alert, not a stream of them; a repeat of
// the one showing keeps it up only while no other waits. Any thread may post; the
// screens read it on the main thread.
// A play (from the choice of a song to the menus after its result) says each alert
// once: every save of the play fails alike for one cause (a folder that cannot be
// written), and the player was told at the first. Nothing shows over the song's
// result, nor over the open practice menu; what is said meanwhile waits for them to go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "core/language.h"
#include "platform/file.h"

namespace menus {

// A failed save in the player's language: the words of its kind, then the file or
// folder; a refusal a layer words itself (SaveFailure::kOther) as it was said.
std::string SaveFailureAlert(const platform::SaveFailureNote& note, const Language& language);

class AlertBoard {
 public:
  static constexpr uint32_t kShowMs = 6000;
  // Alerts waiting behind the one showing; beyond this the oldest waiting one is let
  // go (it was said in the log) so that the newest is seen.
  static constexpr size_t kMaxWaiting = 8;
  // The alerts a play remembers having said.
  static constexpr size_t kMaxSaidInPlay = 32;
  // The caption the box shows above the text.
  static constexpr const char16_t* kCaption = u"Alert!";

  // Shows `text` from `nowMs` on, or after the alerts before it. True when it was
  // neither showing nor waiting (the caller says it then, once); an empty text is
  // ignored.
  bool Post(const std::u16string& text, uint32_t nowMs);
  // The alert showing at `nowMs`; empty when none. The next waiting alert takes its
  // full time from the moment the one before it went.
  std::u16string Showing(uint32_t nowMs) const;
  // Takes `text` down, showing or waiting: what it said no longer holds (a host that
  // failed, then succeeded). The alert after it, if any, shows from `nowMs` for its
  // full time.
  void Withdraw(const std::u16string& text, uint32_t nowMs);

  // A song was chosen (the first of a set list, or another added to it): from now until
  // EndPlay an alert said once is not said again.
  void BeginPlay(uint32_t nowMs);
  // The song's result shows: no alert shows over it, and those said wait.
  void HoldForResult();
  // The result is gone (the song starts over, the next song of the set starts): what
  // waited shows, the first for its full time from now.
  void Release(uint32_t nowMs);
  // Whether a menu nothing may be drawn over (the practice menu) is open from `nowMs`:
  // while it is, no alert shows and those said wait; once it closes they show, the first
  // for its full time from then.
  void HoldUnderMenu(bool open, uint32_t nowMs);
  // Back in the menus: the play is over (Release, the menu's hold gone, and alerts may
  // be said again).
  void EndPlay(uint32_t nowMs);

 private:
  // Lets the alert whose time is over go, and starts the next one's time.
  void Advance(uint32_t nowMs) const;

  mutable std::mutex mutex_;
  // The front shows until `until_`; the rest wait.
  mutable std::deque<std::u16string> queue_;
  mutable uint32_t until_ = 0;
  bool held_ = false;
  bool menuHeld_ = false;
  bool inPlay_ = false;
  std::deque<std::u16string> saidInPlay_;
};

}  // namespace menus
