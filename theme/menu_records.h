// Small records the menu screens and the network lobby keep in arrays: a lobby roster
// entry, a jukebox slot and a timed section of the credits (the chat's history is a
// TextLines, core/text_lines.h). They hold no drawing code.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/animators.h"

namespace theme {

// One player of the lobby's roster as the server announced them.
struct RosterSlot {
  std::string name = "Blank";
  int32_t id = -1;    // -1: no player
  int32_t state = 0;  // the player's song state as the server sends it; 0 choosing
};

// One song of the jukebox's short history.
struct JukeboxSlot {
  std::u16string songPath;  // the song's folder
  uint8_t filled = 0;       // the slot holds a song
  uint8_t newest = 0;       // the song most recently drawn: "next" draws another
};

enum class CreditsState : int32_t {
  kIdle = 0,
  kFadingIn = 1,
  kHolding = 2,
  kFadingOut = 3,
  kDone = 4,
};

// One page of the credits: fades in, holds, fades out. Its animators point at its own
// values, so a section stays where it was made (it cannot be copied).
class CreditsSection {
 public:
  static constexpr int32_t kMaxLines = 20;
  static constexpr float kSecondValueSpeed = 0.1f;  // per second

  CreditsSection() = default;
  CreditsSection(const CreditsSection&) = delete;
  CreditsSection& operator=(const CreditsSection&) = delete;

  // Begins fading in; the owner sets the state to kFadingIn right after.
  void Start();
  void FadeOut();
  // Advances the fades and the state; once per frame for the shown section.
  void Update();

  std::u16string title;
  std::array<std::u16string, kMaxLines> lines;
  int32_t lineCount = 0;
  int32_t holdMs = 5000;
  uint32_t holdEnd = 0;
  float fadeSpeed = 2.0f;  // opacity units per second
  float fadeValue = 1.0f;  // the section's opacity
  float secondValue = 0.0f;  // rises from 0 toward 1 at kSecondValueSpeed from each Start
  CreditsState state = CreditsState::kIdle;
  uint8_t secondValueEnabled = 0;  // set by the owner while a stereo mode is on
  uint8_t logo = 0;                // the section shows the game's logo
  ValueAnimator fadeAnimator;
  ValueAnimator secondAnimator;
};

}  // namespace theme
