// The credits: a slide show of sections (a title and its lines), each fading in,
// holding and fading out, the last one with the game's logo; the show loops for as
// long as the screen stays open. The screen draws itself (it has no theme document).
// Five presses in a row, each within a second of the last, turn the boards upside
// down (or back). Back returns to the extras screen.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "menus/screen.h"
#include "menus/screen_input.h"
#include "theme/menu_records.h"

namespace menus {

class CreditsMenu : public Screen {
 public:
  static constexpr int32_t kSections = 22;
  static constexpr int32_t kMaxLines = theme::CreditsSection::kMaxLines;
  static constexpr size_t kSequenceLength = 5;
  static constexpr uint32_t kSymbolGapMs = 1000;
  // How a section is drawn: its letters at half their pictures' size, 800 units before
  // the menus' plane and another 800 nearer for each whole of its depth value; the
  // title, 70 units down to the first line, 50 between lines; the logo a little larger.
  static constexpr float kNearZ = -800.0f;
  static constexpr float kDepthTravel = 800.0f;
  static constexpr float kTextScale = 0.5f;
  static constexpr float kLogoScale = 0.6f;
  static constexpr int32_t kTitleGap = 70;
  static constexpr int32_t kLinePitch = 50;
  static constexpr const char16_t* kFont = u"default";
  // The hidden sequence in symbols: 1 confirm, 2 an up-like button, 3 a down-like one.
  static constexpr std::array<int32_t, kSequenceLength> kSequence{2, 2, 3, 3, 1};

  explicit CreditsMenu(ScreenHost& host);

  void Enter(menu::Id from) override;
  void Update() override;
  void Render(float screenWidth, float screenHeight) override;

  // Starts the show again at its first section.
  void Start();
  // One symbol of the hidden sequence, entered now.
  void EnterSymbol(int32_t symbol);
  // The symbol a pressed button enters, or 0 for none.
  static int32_t SymbolOf(uint32_t id, const MenuActions& a);

  // Each section keeps its own fade, hold and state; with a stereoscopic method set,
  // its second value is how far it has come toward the viewer. The section is drawn
  // from these: its opacity is the fade, and it stands kDepthTravel units nearer the
  // viewer for each whole of its second value.
  const std::array<theme::CreditsSection, kSections>& Sections() const { return sections_; }
  const theme::CreditsSection& Current() const { return sections_[static_cast<size_t>(section)]; }
  int32_t section = 0;
  int32_t matched = 0;

 private:
  // A new section starts its fade (and its depth when the stereo method is set).
  void BeginSection();

  EventBuffer events_{};
  std::shared_ptr<const Picture> logo_;
  std::array<theme::CreditsSection, kSections> sections_;
  uint32_t lastSymbol_ = 0;
  bool anySymbol_ = false;
};

}  // namespace menus
