// The song-load screen, shown while a chosen song becomes a level. The level-load job
// on the Task thread reports its step here; the main thread refreshes the texts from
// that shared state every frame and, when the level is ready, takes a player's
// confirm as the start of the song. The step, the start flag and the texts are
// guarded by the named mutex "Song Load Mutex". It is the screen of the start-song
// request: made current, it hands the menus' part of the game to the shell, which
// then draws it through the render layers while the level loads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "menus/menu_context.h"
#include "menus/screen.h"
#include "menus/screen_input.h"
#include "platform/threads.h"

namespace menus {

class SongLoadMenu : public Screen {
 public:
  static constexpr int32_t kPhraseLines = 5;
  static constexpr int32_t kPhraseWidth = 60;

  explicit SongLoadMenu(ScreenHost& host) : Screen(host) {}
  std::string DocumentName() const override { return "menu_songload"; }
  // One frame after the request: the shell leaves the menus for the song.
  void Update() override;
  // Drawn by the shell's song-load state, not by the menus.
  void Render(float, float) override {}
  // Task thread: 0 song loading, 1 last checks, 2 ready to begin.
  void SetLoadState(int32_t step);
  void Refresh();
  void Input();
  void LoadBanner();
  // Reads and clears the start flag (a confirm at step 2).
  bool TakeStart();
  int32_t Step() const { return step_.load(); }

 private:
  platform::MutexHandle OpenMutex();

  void ThemeLoaded() override;

  EventBuffer events_{};
  std::mutex fallback_;
  std::string phrase_, author_, linkNameA_, linkNameB_, linkA_, linkB_;
  std::atomic<int32_t> step_{0};
  bool start_ = false;
  bool changed_ = true;
  int32_t shownStep_ = -1;
  std::atomic<bool> mutexErrorLogged_{false};
  std::shared_ptr<const Picture> banner_;
};

// Whether a text from a song file or a web reply may be opened as a web address:
// http or https only, no control characters, at most 2048 bytes.
bool IsSafeWebAddress(const std::string& url);

}  // namespace menus
