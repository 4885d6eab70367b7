// The credits: a slide show of sections (a title and its lines), each fading in,
// holding and fading out, the last one with the game's logo; the show loops for as
// long as the screen stays open. Five presses in a row, each within a second of the
// last, turn the boards upside down (or back). Back returns to the extras screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "menus/screen.h"
#include "menus/screen_input.h"

namespace menus {

// One slide of the show.
struct CreditsSection {
  std::u16string title;
  std::vector<std::u16string> lines;
  uint32_t holdMs = 5000;
  float fadeSpeed = 2.0f;  // fades per second: 2.0 fades in or out in half a second
  bool logo = false;
};

class CreditsMenu : public Screen {
 public:
  static constexpr int32_t kMaxLines = 20;
  static constexpr size_t kSequenceLength = 5;
  static constexpr uint32_t kSymbolGapMs = 1000;
  // The hidden sequence in symbols: 1 confirm, 2 an up-like button, 3 a down-like one.
  static constexpr std::array<int32_t, kSequenceLength> kSequence{2, 2, 3, 3, 1};

  enum class Phase { kFadingIn = 1, kHolding = 2, kFadingOut = 3, kDone = 4 };

  explicit CreditsMenu(ScreenHost& host);

  std::string DocumentName() const override { return "menu_credits"; }
  void Enter(menu::Id from) override;
  void Update() override;

  // Starts the show again at its first section.
  void Start();
  // One symbol of the hidden sequence, entered now.
  void EnterSymbol(int32_t symbol);
  // The symbol a pressed button enters, or 0 for none.
  static int32_t SymbolOf(uint32_t id, const MenuActions& a);

  const std::vector<CreditsSection>& Sections() const { return sections_; }
  int32_t section = 0;
  Phase phase = Phase::kFadingIn;
  float fade = 0.0f;  // 0 unseen .. 1 fully shown
  // With a stereoscopic method set, each section comes toward the viewer as it fades
  // in: 0 where it starts .. 1 where it stays (the theme's "depth" fxs carry it).
  float depth = 0.0f;
  bool depthOn = false;
  int32_t matched = 0;

 protected:
  void ThemeLoaded() override;

 private:
  void ShowSection();
  // A new section starts its fade (and its depth when the stereo method is set).
  void BeginSection(uint32_t now);
  uint32_t FadeMs() const;

  EventBuffer events_{};
  std::vector<CreditsSection> sections_;
  uint32_t phaseStart_ = 0;
  uint32_t lastSymbol_ = 0;
  bool anySymbol_ = false;
};

}  // namespace menus
