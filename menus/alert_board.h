// The alert the player must see: a controller nobody profiled, a save that failed. The
// newest alert shows for a few seconds over whatever is on screen, the menus or the
// boards; the same alert again while it shows only keeps it up, so a cause that
// repeats every frame (a button held down) makes one alert, not a stream of them.
// Any thread may post; the screens read it on the main thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace menus {

class AlertBoard {
 public:
  static constexpr uint32_t kShowMs = 6000;
  // The caption the box shows above the text.
  static constexpr const char16_t* kCaption = u"Alert!";

  // Shows `text` from `nowMs` on. True when it was not already showing (the caller
  // says it then, once); an empty text is ignored.
  bool Post(const std::u16string& text, uint32_t nowMs);
  // The alert showing at `nowMs`; empty when none.
  std::u16string Showing(uint32_t nowMs) const;

 private:
  mutable std::mutex mutex_;
  std::u16string text_;
  uint32_t until_ = 0;
};

}  // namespace menus
