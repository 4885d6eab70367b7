#include "menus/alert_board.h"

namespace menus {

namespace {
// Whether `now` lies before `until` on the wrapping millisecond clock.
bool Before(uint32_t now, uint32_t until) { return static_cast<int32_t>(until - now) > 0; }
}  // namespace

bool AlertBoard::Post(const std::u16string& text, uint32_t nowMs) {
  if (text.empty()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  const bool showing = !text_.empty() && Before(nowMs, until_);
  const bool fresh = !showing || text != text_;
  text_ = text;
  until_ = nowMs + kShowMs;
  return fresh;
}

std::u16string AlertBoard::Showing(uint32_t nowMs) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Before(nowMs, until_) ? text_ : std::u16string();
}

}  // namespace menus
