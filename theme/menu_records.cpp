/*
 * Runs one credits section through fade-in, hold and fade-out. Start and FadeOut aim fadeAnimator
 * at the section's own fadeValue, toward 1 or 0. Each Update advances the animators, then reads
 * the platform clock and moves state on when a fade stops or the hold time passes. Update never
 * moves a section out of kIdle or kDone.
 */
#include "theme/menu_records.h"

#include <algorithm>
#include <utility>

#include "platform/clock.h"

namespace theme {

// ---------------------------------------------------------------------------
// CreditsSection

void CreditsSection::Start() {
  fadeValue = 0.0f;
  fadeAnimator.Start(&fadeValue, false, false, 0, fadeSpeed, 1.0f);
  secondValue = 0.0f;
  if (secondValueEnabled) secondAnimator.Start(&secondValue, false, false, 0, kSecondValueSpeed, 1.0f);
}

void CreditsSection::FadeOut() {
  fadeValue = 1.0f;
  fadeAnimator.Start(&fadeValue, false, false, 0, fadeSpeed, 0.0f);
}

void CreditsSection::Update() {
  fadeAnimator.Update();
  if (secondValueEnabled) secondAnimator.Update();
  const uint32_t now = platform::TimeGetTime();
  switch (state) {
    case CreditsState::kFadingIn:
      if (!fadeAnimator.running) {
        // A negative holdMs counts as 0. For example, holdMs 5000 at now 1000 ends the hold at
        // 6000.
        holdEnd = now + static_cast<uint32_t>(std::max(holdMs, 0));
        state = CreditsState::kHolding;
      }
      break;
    case CreditsState::kHolding:
      // A difference, so a hold across the clock's wrap-around ends on time.
      if (static_cast<int32_t>(now - holdEnd) >= 0) {
        FadeOut();
        state = CreditsState::kFadingOut;
      }
      break;
    case CreditsState::kFadingOut:
      if (!fadeAnimator.running) state = CreditsState::kDone;
      break;
    default:
      break;
  }
}

}  // namespace theme
