#include "menus/screens/credits_menu.h"

#include <algorithm>
#include <vector>

#include "core/lang_ids.h"
#include "core/settings.h"
#include "devices/input_event.h"
#include "menus/menu_services.h"

namespace menus {
namespace {

struct SectionText {
  std::u16string title;
  std::vector<std::u16string> lines;
};

// Who made the game, what it is made of, the libraries it stands on with their licences,
// and how its art, music and sounds are made, in the player's language. Names of
// projects and licences stay as their makers write them; a line of names alone is the
// same in every language. The font draws Latin-1 only, so the lines keep to it.
std::array<SectionText, CreditsMenu::kSections> SectionTexts(const SettingsStore& settings) {
  const auto T = [&settings](int32_t id) { return settings.Text(id); };
  return {{
      {u"velorin", {T(LANG("LANG_CREDITS_1")), T(LANG("LANG_CREDITS_2"))}},
      {T(LANG("LANG_CREDITS_3")), {T(LANG("LANG_CREDITS_4"))}},
      {T(LANG("LANG_CREDITS_5")), {T(LANG("LANG_CREDITS_6"))}},
      {T(LANG("LANG_CREDITS_7")), {T(LANG("LANG_CREDITS_8")), T(LANG("LANG_CREDITS_9"))}},
      {T(LANG("LANG_CREDITS_10")),
       {T(LANG("LANG_CREDITS_11")), T(LANG("LANG_CREDITS_12")), T(LANG("LANG_CREDITS_13")),
        T(LANG("LANG_CREDITS_14")), T(LANG("LANG_CREDITS_15"))}},
      {T(LANG("LANG_CREDITS_16")),
       {T(LANG("LANG_CREDITS_17")), T(LANG("LANG_CREDITS_18")),
        T(LANG("LANG_CREDITS_19")), T(LANG("LANG_CREDITS_20")), T(LANG("LANG_CREDITS_21"))}},
      {T(LANG("LANG_CREDITS_22")),
       {T(LANG("LANG_CREDITS_23")), T(LANG("LANG_CREDITS_24")), T(LANG("LANG_CREDITS_25")),
        T(LANG("LANG_CREDITS_26"))}},
      {T(LANG("LANG_CREDITS_27")),
       {T(LANG("LANG_CREDITS_28")), T(LANG("LANG_CREDITS_29")), T(LANG("LANG_CREDITS_30")),
        T(LANG("LANG_CREDITS_31")), T(LANG("LANG_CREDITS_32")),
        T(LANG("LANG_CREDITS_33"))}},
      {T(LANG("LANG_CREDITS_34")),
       {T(LANG("LANG_CREDITS_35")), T(LANG("LANG_CREDITS_36")), T(LANG("LANG_CREDITS_37")),
        T(LANG("LANG_CREDITS_38")), T(LANG("LANG_CREDITS_39")),
        T(LANG("LANG_CREDITS_40"))}},
      {T(LANG("LANG_CREDITS_41")),
       {T(LANG("LANG_CREDITS_42")), T(LANG("LANG_CREDITS_43")), T(LANG("LANG_CREDITS_44")),
        T(LANG("LANG_CREDITS_45")), T(LANG("LANG_CREDITS_46")),
        T(LANG("LANG_CREDITS_47"))}},
      {T(LANG("LANG_CREDITS_48")),
       {T(LANG("LANG_CREDITS_49")), T(LANG("LANG_CREDITS_50")),
        T(LANG("LANG_CREDITS_51")), T(LANG("LANG_CREDITS_52")),
        T(LANG("LANG_CREDITS_53")), T(LANG("LANG_CREDITS_54"))}},
      {T(LANG("LANG_CREDITS_55")),
       {u"FFmpeg: libavformat, libavcodec,", u"libavutil and libswscale", T(LANG("LANG_CREDITS_56")),
        T(LANG("LANG_CREDITS_57")), T(LANG("LANG_CREDITS_58"))}},
      {T(LANG("LANG_CREDITS_59")),
       {T(LANG("LANG_CREDITS_60")), T(LANG("LANG_CREDITS_61")), T(LANG("LANG_CREDITS_62")),
        T(LANG("LANG_CREDITS_63")), T(LANG("LANG_CREDITS_64"))}},
      {T(LANG("LANG_CREDITS_65")),
       {T(LANG("LANG_CREDITS_66")), T(LANG("LANG_CREDITS_67")), T(LANG("LANG_CREDITS_68")),
        T(LANG("LANG_CREDITS_69")), T(LANG("LANG_CREDITS_70"))}},
      {T(LANG("LANG_CREDITS_71")),
       {T(LANG("LANG_CREDITS_72")), T(LANG("LANG_CREDITS_73")),
        T(LANG("LANG_CREDITS_74")), T(LANG("LANG_CREDITS_75")),
        T(LANG("LANG_CREDITS_76"))}},
      {T(LANG("LANG_CREDITS_77")),
       {T(LANG("LANG_CREDITS_78")), T(LANG("LANG_CREDITS_79")),
        T(LANG("LANG_CREDITS_80")), T(LANG("LANG_CREDITS_81")),
        T(LANG("LANG_CREDITS_82"))}},
      {T(LANG("LANG_CREDITS_83")),
       {T(LANG("LANG_CREDITS_84")), T(LANG("LANG_CREDITS_85")),
        T(LANG("LANG_CREDITS_86")), T(LANG("LANG_CREDITS_87")),
        T(LANG("LANG_CREDITS_88"))}},
      {T(LANG("LANG_CREDITS_89")),
       {T(LANG("LANG_CREDITS_90")), T(LANG("LANG_CREDITS_91")),
        T(LANG("LANG_CREDITS_92")), T(LANG("LANG_CREDITS_93")),
        T(LANG("LANG_CREDITS_94"))}},
      {T(LANG("LANG_CREDITS_95")),
       {u"CMake - BSD 3-clause, Ninja - Apache 2.0", u"GCC - GNU GPL 3, Clang - Apache 2.0",
        T(LANG("LANG_CREDITS_96")), T(LANG("LANG_CREDITS_97"))}},
      {T(LANG("LANG_CREDITS_98")),
       {T(LANG("LANG_CREDITS_99")), T(LANG("LANG_CREDITS_100")),
        T(LANG("LANG_CREDITS_101")), T(LANG("LANG_CREDITS_102")), T(LANG("LANG_CREDITS_103"))}},
      {T(LANG("LANG_CREDITS_104")), {T(LANG("LANG_CREDITS_105")), T(LANG("LANG_CREDITS_106")), T(LANG("LANG_CREDITS_107"))}},
      {u"velorin", {}},
  }};
}

void FillSections(std::array<theme::CreditsSection, CreditsMenu::kSections>& sections, const SettingsStore& settings) {
  const std::array<SectionText, CreditsMenu::kSections> texts = SectionTexts(settings);
  for (size_t i = 0; i < sections.size(); ++i) {
    theme::CreditsSection& s = sections[i];
    s.title = texts[i].title;
    s.lineCount = static_cast<int32_t>(std::min(texts[i].lines.size(), s.lines.size()));
    for (size_t k = 0; k < static_cast<size_t>(s.lineCount); ++k) s.lines[k] = texts[i].lines[k];
  }
  // The last words stay a little longer; the logo closes the show slowly.
  sections[sections.size() - 2].holdMs = 7000;
  sections.back().holdMs = 30000;
  sections.back().fadeSpeed = 0.5f;
  sections.back().logo = 1;
}

}  // namespace

CreditsMenu::CreditsMenu(ScreenHost& host) : Screen(host) { FillSections(sections_, owner_.settings()); }

void CreditsMenu::ThemeLoaded() {
  if (const auto logo = owner_.presentation().DecodePicture(u"data/2d/logo_0.png")) theme_->SetImage("logo", logo);
  ShowSection();
}

void CreditsMenu::Enter(menu::Id from) {
  (void)from;
  Start();
}

void CreditsMenu::Start() {
  // In the language chosen now.
  FillSections(sections_, owner_.settings());
  section = 0;
  BeginSection();
}

void CreditsMenu::BeginSection() {
  theme::CreditsSection& s = sections_[static_cast<size_t>(section)];
  // Read at every section, so a method chosen meanwhile applies from the next one.
  s.secondValueEnabled = owner_.settings().Record().STEREOSCOPICMETHOD != 0 ? 1 : 0;
  s.Start();
  s.state = theme::CreditsState::kFadingIn;
  ShowSection();
}

void CreditsMenu::ShowSection() {
  if (!theme_) return;
  const theme::CreditsSection& s = Current();
  theme_->SetText("credits_title", s.title);
  for (int32_t i = 0; i < kMaxLines; ++i)
    theme_->SetText("credits_line_" + std::to_string(i), i < s.lineCount ? s.lines[static_cast<size_t>(i)] : u"");
}

void CreditsMenu::PlaceSection() {
  const theme::CreditsSection& s = Current();
  // Toward the viewer: the menus' camera looks along +z.
  const float depth = -kDepthTravel * s.secondValue;
  theme_->PlaceElement("credits_title", depth, s.fadeValue);
  for (int32_t i = 0; i < kMaxLines; ++i) theme_->PlaceElement("credits_line_" + std::to_string(i), depth, s.fadeValue);
  theme_->PlaceElement("logo", depth, s.logo ? s.fadeValue : 0.0f);
}

void CreditsMenu::Render(float screenWidth, float screenHeight) {
  if (theme_) PlaceSection();
  Screen::Render(screenWidth, screenHeight);
}

void CreditsMenu::Update() {
  theme::CreditsSection& s = sections_[static_cast<size_t>(section)];
  s.Update();
  if (s.state == theme::CreditsState::kDone) {
    // After the last section the show begins again.
    section = (section + 1) % kSections;
    BeginSection();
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
}  // namespace menus
