#include "menus/alert_board.h"

#include <algorithm>

#include "core/lang_ids.h"
#include "platform/text.h"

namespace menus {

std::string SaveFailureAlert(const platform::SaveFailureNote& note, const Language& language) {
  int32_t words = -1;
  switch (note.kind) {
    case platform::SaveFailure::kFolderReadOnly: words = LANG("LANG_ALERT_SAVE_FOLDER_READ_ONLY"); break;
    case platform::SaveFailure::kFileReadOnly: words = LANG("LANG_ALERT_SAVE_FILE_READ_ONLY"); break;
    case platform::SaveFailure::kDiskFull: words = LANG("LANG_ALERT_SAVE_DISK_FULL"); break;
    case platform::SaveFailure::kNotSaved: words = LANG("LANG_ALERT_SAVE_FAILED"); break;
    case platform::SaveFailure::kOther: break;
  }
  if (words < 0) return note.text;
  const std::u16string said = language.GetString(words);
  // Languages not loaded yet, or a file without the text: what happened, in English.
  if (said.empty() || said == LanguageTable::kMissingText) return note.text;
  return platform::Utf16ToUtf8(said) + " " + note.place;
}

namespace {
// Whether `now` lies before `until` on the wrapping millisecond clock.
bool Before(uint32_t now, uint32_t until) { return static_cast<int32_t>(until - now) > 0; }
}  // namespace

void AlertBoard::Advance(uint32_t nowMs) const {
  if (held_ || menuHeld_) return;  // the time of those waiting starts when the hold ends
  while (!queue_.empty() && !Before(nowMs, until_)) {
    queue_.pop_front();
    if (!queue_.empty()) until_ = nowMs + kShowMs;
  }
}

bool AlertBoard::Post(const std::u16string& text, uint32_t nowMs) {
  if (text.empty()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  Advance(nowMs);
  const bool saidInPlay = inPlay_ && std::find(saidInPlay_.begin(), saidInPlay_.end(), text) != saidInPlay_.end();
  if (!queue_.empty() && queue_.front() == text) {
    // Kept up while it repeats, unless another waits for the place.
    if (queue_.size() == 1) until_ = nowMs + kShowMs;
    return false;
  }
  if (saidInPlay) return false;
  if (std::find(queue_.begin(), queue_.end(), text) != queue_.end()) return false;
  if (queue_.empty()) until_ = nowMs + kShowMs;
  else if (queue_.size() > kMaxWaiting) queue_.erase(queue_.begin() + 1);
  queue_.push_back(text);
  if (inPlay_) {
    // Within reason: a play that says more than this many alerts may say the oldest again.
    if (saidInPlay_.size() >= kMaxSaidInPlay) saidInPlay_.pop_front();
    saidInPlay_.push_back(text);
  }
  return true;
}

void AlertBoard::Withdraw(const std::u16string& text, uint32_t nowMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  Advance(nowMs);
  const auto found = std::find(queue_.begin(), queue_.end(), text);
  if (found == queue_.end()) return;
  const bool wasShowing = found == queue_.begin();
  queue_.erase(found);
  if (wasShowing && !queue_.empty()) until_ = nowMs + kShowMs;
}

std::u16string AlertBoard::Showing(uint32_t nowMs) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Advance(nowMs);
  return queue_.empty() || held_ || menuHeld_ ? std::u16string() : queue_.front();
}

void AlertBoard::BeginPlay(uint32_t nowMs) {
  Release(nowMs);
  std::lock_guard<std::mutex> lock(mutex_);
  inPlay_ = true;  // a second song chosen into the play's set list adds to the same play
}

void AlertBoard::HoldForResult() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = true;
}

void AlertBoard::Release(uint32_t nowMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!held_) return;
  held_ = false;
  if (!queue_.empty() && !menuHeld_) until_ = nowMs + kShowMs;
}

void AlertBoard::HoldUnderMenu(bool open, uint32_t nowMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (open == menuHeld_) return;
  if (open) Advance(nowMs);  // an alert whose time ran out before the menu opened is gone
  menuHeld_ = open;
  if (!open && !held_ && !queue_.empty()) until_ = nowMs + kShowMs;
}

void AlertBoard::EndPlay(uint32_t nowMs) {
  HoldUnderMenu(false, nowMs);
  Release(nowMs);
  std::lock_guard<std::mutex> lock(mutex_);
  inPlay_ = false;
  saidInPlay_.clear();
}

}  // namespace menus
