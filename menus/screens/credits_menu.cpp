#include "menus/screens/credits_menu.h"

#include <algorithm>

#include "core/lang_ids.h"
#include "core/settings.h"
#include "devices/input_event.h"
#include "menus/menu_services.h"

namespace menus {
namespace {

// Who made the game and what it is built on. Names of projects stay as their makers
// write them in every language, so the sections need no language texts.
std::vector<CreditsSection> MakeSections() {
  std::vector<CreditsSection> s = {
      {u"velorin", {u"The velorin developers"}},
      {u"SDL 2", {u"libepoxy", u"OpenGL Mathematics (GLM)"}},
      {u"OpenAL Soft", {u"libvorbis", u"libogg"}},
      {u"FFmpeg", {u"libavformat", u"libavcodec", u"libswscale"}},
      {u"FreeType", {u"DejaVu fonts", u"stb_image"}},
      {u"Open Asset Import Library", {u"libjpeg-turbo"}},
      {u"RtMidi", {u"libcurl"}},
      {u"GoogleTest", {u"Google Benchmark"}},
      {u"velorin", {u"The velorin developers"}},
  };
  // The last words stay a little longer; the logo closes the show slowly.
  s[s.size() - 2].holdMs = 7000;
  s.back().holdMs = 30000;
  s.back().fadeSpeed = 0.5f;
  s.back().logo = true;
  return s;
}

}  // namespace

CreditsMenu::CreditsMenu(ScreenHost& host) : Screen(host), sections_(MakeSections()) {}

void CreditsMenu::ThemeLoaded() {
  if (const auto logo = owner_.presentation().DecodePicture(u"data/2d/logo_0.png")) theme_->SetImage("logo", logo);
  ShowSection();
}

void CreditsMenu::Enter(menu::Id from) {
  (void)from;
  Start();
}

void CreditsMenu::Start() {
  section = 0;
  BeginSection(owner_.presentation().Now());
}

void CreditsMenu::BeginSection(uint32_t now) {
  phase = Phase::kFadingIn;
  fade = 0.0f;
  depth = 0.0f;
  // Read at every section, so a method chosen meanwhile applies from the next one.
  depthOn = owner_.settings().Record().STEREOSCOPICMETHOD != 0;
  phaseStart_ = now;
  ShowSection();
}

uint32_t CreditsMenu::FadeMs() const {
  const float speed = std::max(sections_[static_cast<size_t>(section)].fadeSpeed, 0.01f);
  return static_cast<uint32_t>(1000.0f / speed);
}

void CreditsMenu::ShowSection() {
  if (!theme_) return;
  const CreditsSection& s = sections_[static_cast<size_t>(section)];
  theme_->SetText("credits_title", s.title);
  for (int32_t i = 0; i < kMaxLines; ++i)
    theme_->SetText("credits_line_" + std::to_string(i),
                    i < static_cast<int32_t>(s.lines.size()) ? s.lines[static_cast<size_t>(i)] : u"");
  theme_->TriggerEvent("section", "", s.logo ? "logo_in" : "fade_in");
  // The depth fxs run as long as the fade in: the logo's slower.
  if (depthOn) theme_->TriggerEvent("depth", "", s.logo ? "come_slow" : "come_in");
}

void CreditsMenu::Update() {
  const uint32_t now = owner_.presentation().Now();
  const uint32_t elapsed = now - phaseStart_;
  const CreditsSection& s = sections_[static_cast<size_t>(section)];
  switch (phase) {
    case Phase::kFadingIn:
      fade = std::min(1.0f, static_cast<float>(elapsed) / static_cast<float>(FadeMs()));
      depth = depthOn ? fade : 0.0f;
      if (elapsed >= FadeMs()) {
        phase = Phase::kHolding;
        phaseStart_ = now;
      }
      break;
    case Phase::kHolding:
      if (elapsed >= s.holdMs) {
        phase = Phase::kFadingOut;
        phaseStart_ = now;
        if (theme_) theme_->TriggerEvent("section", "", s.logo ? "logo_out" : "fade_out");
      }
      break;
    case Phase::kFadingOut:
      fade = std::max(0.0f, 1.0f - static_cast<float>(elapsed) / static_cast<float>(FadeMs()));
      if (elapsed >= FadeMs()) phase = Phase::kDone;
      break;
    case Phase::kDone: break;
  }
  if (phase == Phase::kDone) {
    // After the last section the show begins again.
    section = (section + 1) % static_cast<int32_t>(sections_.size());
    BeginSection(now);
  }

  ForEachPress(owner_, events_, [&](int32_t c, uint32_t id, const MenuActions& a) {
    if (const int32_t symbol = SymbolOf(id, a)) EnterSymbol(symbol);
    if (a.back) {
      owner_.presentation().PlaySound(Sound::kBack);
      Request(menu::Id::kExtras);
    }
    if (a.profileBox) {
      owner_.seats[static_cast<size_t>(c)].boxOpen = true;
      owner_.seats[static_cast<size_t>(c)].boxOpenEvent = true;
    }
    return !PendingRequest().has_value();
  });
}

int32_t CreditsMenu::SymbolOf(uint32_t id, const MenuActions& a) {
  const int32_t note = id > button::kMidiNoteBase ? static_cast<int32_t>((id - button::kMidiNoteBase) % 12) : -1;
  if (a.confirm) return 1;
  if (id == 3 || id == 7 || (id >= 24 && id <= 27) || note == 4) return 2;
  if (id == 4 || id == 8 || note == 5) return 3;
  return 0;
}

void CreditsMenu::EnterSymbol(int32_t symbol) {
  const uint32_t now = owner_.presentation().Now();
  if (!anySymbol_ || now - lastSymbol_ >= kSymbolGapMs) matched = 0;
  matched = symbol == kSequence[static_cast<size_t>(matched)] ? matched + 1 : 0;
  if (matched >= static_cast<int32_t>(kSequenceLength)) {
    owner_.presentation().PlaySound(Sound::kSecret);
    owner_.session().ToggleBoardFlip();
    matched = 0;
  }
  lastSymbol_ = now;
  anySymbol_ = true;
}

void CreditsMenu::Legend(LegendHints& hints) const {
  // Confirm only ever feeds the hidden sequence.
  hints[LegendHints::kSelect].clear();
}

}  // namespace menus
