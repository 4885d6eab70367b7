// The extras screen and the two screens it opens that need nothing else: the credits
// (their show on the fake clock, how they draw themselves, the hidden sequence) and the
// donate screen (its page and logo, where Back leads, the tenth start).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/lang_ids.h"
#include "core/settings.h"
#include "core/utils.h"
#include "menus/scene_drawing.h"
#include "menus/screens/credits_menu.h"
#include "menus/screens/donate_menu.h"
#include "menus/screens/extras_menu.h"
#include "platform/clock.h"
#include "recording_theme.h"
#include "theme/menu_records.h"
#include "tests/menus/menu_harness.h"

namespace menustest {
namespace {

using menus::CreditsMenu;
using menus::Menu;
using theme::CreditsState;

class ExtrasTest : public ::testing::Test {
 protected:
  void Open() {
    h.Init();
    h.Join(0);
    h.Frame();
    h.manager->SwitchTo(Menu::kExtras);
    h.Frame();
  }
  void Press(uint32_t id) {
    h.Press(0, id);
    h.Frame();
  }
  CreditsMenu& credits() { return *h.Screen<CreditsMenu>(Menu::kCredits); }
  const theme::CreditsSection& shown() { return credits().Current(); }
  // The screens' clock and the millisecond clock the credits' sections read move
  // together.
  void Advance(uint32_t ms) {
    h.presentation.clock += ms;
    clock_.clock.AdvanceMs(ms);
  }
  // `ms` of the show in frames of 100 ms.
  void Run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 100) {
      Advance(100);
      h.Frame();
    }
  }
  // A frame `ms` from now, updated and drawn as the shell does.
  void Show(uint32_t ms) {
    Advance(ms);
    h.Frame();
    h.presentation.drawnTexts.clear();
    h.presentation.drawnPictures.clear();
    h.presentation.drawn.clear();
    h.manager->Render(1280.0f, 720.0f);
  }
  // What the last frame shown drew right after the container: `n` entries of the
  // journal at most, depth test switches left out.
  std::vector<std::string> FirstDrawn(size_t n) const {
    const auto& all = h.presentation.drawn;
    auto it = std::find(all.begin(), all.end(), "menu_container");
    std::vector<std::string> out;
    if (it == all.end()) return out;
    for (++it; it != all.end() && out.size() < n; ++it)
      if (*it != "<depth on>" && *it != "<depth off>") out.push_back(*it);
    return out;
  }
  // What the screen drew in the last frame shown, text by text.
  std::vector<std::u16string> DrawnTexts() const {
    std::vector<std::u16string> texts;
    for (const auto& t : h.presentation.drawnTexts) texts.push_back(t.text);
    return texts;
  }

  // The screens' own draws go on to the recording device, through the same drawing as
  // the game's: a bitmap font "default" of 16 x 32 pictures for every printable ASCII
  // character, and the logo a decoded picture of 24 x 12.
  void DrawOnTheDevice() {
    std::u16string ascii;
    for (char16_t c = 32; c < 127; ++c) ascii += c;
    drawn.WriteFont("data/fonts", "default", ascii, 16, 32);
    ASSERT_TRUE(drawn.LoadFonts(drawn.dir.WPath("data/fonts/")));
    auto logo = std::make_shared<menus::Picture>();
    logo->width = 24;
    logo->height = 12;
    logo->rgba.assign(24 * 12 * 4, 0xFF);
    h.presentation.decodePicture = [logo](const std::u16string& path) -> std::shared_ptr<const menus::Picture> {
      return path == u"data/2d/logo_0.png" ? logo : nullptr;
    };
    h.presentation.drawText = [this](const std::u16string& font, const std::u16string& text,
                                     const menus::DrawPlace& at) { scene.Text(&drawn.context, font, text, at); };
    h.presentation.drawPicture = [this](const std::shared_ptr<const menus::Picture>& picture,
                                        const menus::DrawPlace& at) { scene.Picture(&drawn.context, picture, at); };
  }
  // The device's draws of the frame `ms` from now (in frames of 50 ms at most, as the
  // records only move on in a frame): the letters (16 x 32) and the logo (24 x 12).
  struct Drawn {
    std::vector<platform::gfx::RecordedDraw> letters, logos;
    // The rows of letters from the top: each row's height on the screen and its left end.
    std::vector<std::pair<float, float>> Rows() const {
      std::map<float, float, std::greater<float>> rows;
      for (const auto& l : letters) {
        const themetest::DrawnRect r = themetest::RectOf(l);
        const float y = std::round(r.Centre().y * 100.0f) / 100.0f;
        auto [it, added] = rows.emplace(y, r.min.x);
        if (!added) it->second = std::min(it->second, r.min.x);
      }
      return {rows.begin(), rows.end()};
    }
  };
  Drawn DrawnAfter(uint32_t ms) {
    for (; ms > 50; ms -= 50) Show(50);
    drawn.device.ClearLog();
    Show(ms);
    return {drawn.DrawsOfSize(16, 32), drawn.DrawsOfSize(24, 12)};
  }

  // Made first: the harness's folder below is the current one while the test runs.
  themetest::RecordingTheme drawn;
  menus::SceneDrawing scene;
  platform::ScopedFakeClock clock_;
  MenuHarness h{1};
};

// The stereo method is on for the test, and put back however it ends (the settings
// record outlives the harness).
struct StereoOn {
  explicit StereoOn(Settings& settings) : s(settings), method(settings.STEREOSCOPICMETHOD) {
    s.STEREOSCOPICMETHOD = 1;
  }
  ~StereoOn() { s.STEREOSCOPICMETHOD = method; }
  Settings& s;
  int32_t method;
};

TEST_F(ExtrasTest, RowsLeadToTheirScreensAndBackToTheMainMenu) {
  Open();
  RecordingTheme* t = h.Theme("menu_extras");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Row("list_description", 3), u"T" + ToWide(std::to_string(LANG("LANG_MENU_EXTRAS_STUDIO_DESC"))));
  // Up on the first row moves nothing and sends nothing.
  const size_t before = t->events.size();
  Press(button::kUp);
  EXPECT_EQ(t->events.size(), before);
  const Menu expected[] = {Menu::kAchievements, Menu::kCredits, Menu::kDonate, Menu::kMusicStudio};
  for (int32_t row = 0; row < menus::ExtrasMenu::kRows; ++row) {
    h.manager->SwitchTo(Menu::kExtras);
    h.Screen<menus::ExtrasMenu>(Menu::kExtras)->selectedRow = row;
    Press(button::kGreen);
    EXPECT_EQ(h.manager->current, expected[row]) << row;
  }
  // Down on the last row stays; the hover moved on both lists.
  h.manager->SwitchTo(Menu::kExtras);
  h.Screen<menus::ExtrasMenu>(Menu::kExtras)->selectedRow = 0;
  const int descriptionOn = t->Count({"list_description", "3", "hover_on"});
  const int nameOff = t->Count({"list_name", "2", "hover_off"});
  for (int i = 0; i < 4; ++i) Press(button::kDown);
  EXPECT_EQ(h.Screen<menus::ExtrasMenu>(Menu::kExtras)->selectedRow, 3);
  EXPECT_EQ(t->Count({"list_description", "3", "hover_on"}), descriptionOn + 1);
  EXPECT_EQ(t->Count({"list_name", "2", "hover_off"}), nameOff + 1);
  Press(button::kRed);
  EXPECT_EQ(h.manager->current, Menu::kMain);
}

// Every press of a frame acts, in the order pressed: a Confirm on the credits and then a
// Back in one frame leave for the main menu, the later request standing.
TEST_F(ExtrasTest, EveryPressOfAFrameActsAndTheLastRequestStands) {
  Open();
  h.Screen<menus::ExtrasMenu>(Menu::kExtras)->selectedRow = 1;
  h.PressTogether(0, {button::kGreen, button::kRed});
  const size_t sounds = h.presentation.sounds.size();
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kMain);
  EXPECT_EQ(h.presentation.sounds.size(), sounds + 2) << "both presses were heard";
}

// The lists show the cursor's row: on entry the selected row's hover alone (every
// other description stays as the document starts it, hidden), and a move shows with the
// next frame, when the lists follow the cursor.
TEST_F(ExtrasTest, TheListsFollowTheCursorAFrameLater) {
  Open();
  RecordingTheme* t = h.Theme("menu_extras");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->events, (std::vector<ThemeEvent>{{"list_name", "0", "hover_on"}, {"list_description", "0", "hover_on"}}));
  t->events.clear();
  Press(button::kDown);
  EXPECT_EQ(h.Screen<menus::ExtrasMenu>(Menu::kExtras)->selectedRow, 1);
  EXPECT_TRUE(t->events.empty()) << "shown with the next frame";
  h.Frame();
  EXPECT_EQ(t->events, (std::vector<ThemeEvent>{{"list_name", "0", "hover_off"},
                                                {"list_description", "0", "hover_off"},
                                                {"list_name", "1", "hover_on"},
                                                {"list_description", "1", "hover_on"}}));
}

// The credits are the screen's own plain texts, the same in every language (the
// harness's language texts are "T<id>"), drawn by the screen: it has no document.
TEST_F(ExtrasTest, TheCreditsAreTheScreensOwnTexts) {
  Open();
  h.Screen<menus::ExtrasMenu>(Menu::kExtras)->selectedRow = 1;
  Press(button::kGreen);
  ASSERT_EQ(h.manager->current, Menu::kCredits);
  EXPECT_EQ(h.Theme("menu_credits"), nullptr);
  Show(100);
  EXPECT_EQ(DrawnTexts(), (std::vector<std::u16string>{u"velorin", u"A music rhythm game for one to fifteen players",
                                                       u"Made by the velorin developers"}));
  for (const theme::CreditsSection& section : credits().Sections()) {
    std::vector<std::u16string> all(section.lines.begin(), section.lines.begin() + section.lineCount);
    all.push_back(section.title);
    for (const std::u16string& line : all)
      EXPECT_FALSE(line.size() > 1 && line[0] == u'T' && line[1] >= u'0' && line[1] <= u'9') << ToNarrow(line);
  }
}

TEST_F(ExtrasTest, CreditsLoopOnTheClockAndBackLeavesAtOnce) {
  Open();
  h.Screen<menus::ExtrasMenu>(Menu::kExtras)->selectedRow = 1;
  Press(button::kGreen);
  ASSERT_EQ(h.manager->current, Menu::kCredits);
  // Fade in (500 ms), hold (5 s), fade out (500 ms): the next section.
  Advance(500);
  h.Frame();
  EXPECT_EQ(shown().state, CreditsState::kHolding);
  EXPECT_FLOAT_EQ(shown().fadeValue, 1.0f);
  Advance(5000);
  h.Frame();
  EXPECT_EQ(shown().state, CreditsState::kFadingOut);
  Advance(250);
  h.Frame();
  EXPECT_NEAR(shown().fadeValue, 0.5f, 0.01f);
  Advance(250);
  h.Frame();
  EXPECT_EQ(credits().section, 1);
  Show(0);
  ASSERT_EQ(DrawnTexts().size(), 2u);
  EXPECT_EQ(DrawnTexts()[1], credits().Sections()[1].lines[0]);
  // Run the show through: after the last section (the logo) it starts again. Every
  // text is drawn at the section's fade; the logo only with its own section.
  const int32_t count = static_cast<int32_t>(credits().Sections().size());
  int logoFrames = 0;
  for (int guard = 0; guard < 100000 && credits().section != 0; ++guard) {
    Show(100);
    for (const auto& t : h.presentation.drawnTexts) {
      ASSERT_FLOAT_EQ(t.at.alpha, shown().fadeValue);
    }
    ASSERT_EQ(h.presentation.drawnPictures.size(), shown().logo ? 1u : 0u) << "section " << credits().section;
    if (shown().logo) {
      EXPECT_FLOAT_EQ(h.presentation.drawnPictures[0].at.alpha, shown().fadeValue);
    }
    logoFrames += shown().logo ? 1 : 0;
  }
  EXPECT_EQ(credits().section, 0);
  EXPECT_TRUE(credits().Sections()[static_cast<size_t>(count - 1)].logo);
  EXPECT_GT(logoFrames, 300) << "the logo's section holds thirty seconds";
  // Back in the middle of a fade leaves at once; coming back starts at the beginning.
  Advance(500);
  h.Frame();
  Advance(5000);
  h.Frame();
  Advance(200);
  h.Frame();
  ASSERT_EQ(shown().state, CreditsState::kFadingOut);
  Press(button::kRed);
  EXPECT_EQ(h.manager->current, Menu::kExtras);
  Press(button::kGreen);
  EXPECT_EQ(credits().section, 0);
  EXPECT_EQ(shown().state, CreditsState::kFadingIn);
}

// The show's shape: 22 sections with their line counts; each holds five seconds and
// fades in half a second, the second to last holds seven, and the last (the logo)
// holds thirty and fades in two. Every line holds words the default font can draw.
TEST_F(ExtrasTest, CreditsAreTwentyTwoSectionsOfTheirLineCountsAndHolds) {
  Open();
  const auto& sections = credits().Sections();
  const int32_t lineCounts[] = {2, 1, 1, 2, 5, 5, 4, 6, 6, 6, 6, 5, 5, 5, 5, 5, 5, 5, 4, 5, 3};
  ASSERT_EQ(sections.size(), 22u);
  for (size_t i = 0; i < sections.size(); ++i) {
    const theme::CreditsSection& s = sections[i];
    SCOPED_TRACE(i);
    if (i < std::size(lineCounts)) {
      EXPECT_EQ(s.lineCount, lineCounts[i]);
    }
    EXPECT_LE(s.lineCount, CreditsMenu::kMaxLines);
    EXPECT_EQ(s.holdMs, i == 21 ? 30000 : i == 20 ? 7000 : 5000);
    EXPECT_FLOAT_EQ(s.fadeSpeed, i == 21 ? 0.5f : 2.0f);
    EXPECT_EQ(s.logo != 0, i == 21);
    EXPECT_FALSE(s.title.empty());
    for (int32_t k = 0; k < s.lineCount; ++k) {
      const std::u16string& line = s.lines[static_cast<size_t>(k)];
      EXPECT_FALSE(line.empty());
      // The bitmap fonts hold the codes 32 to 255.
      for (const char16_t c : line) EXPECT_TRUE(c >= 32 && c <= 255) << ToNarrow(line);
    }
  }
}

// With a stereo method set, a section comes toward the viewer at its own pace, a tenth
// of the way a second from its start whatever its fade does, and the next section
// starts again from the back: with the usual timings (half a second in, five held,
// half a second out) the second section is four seconds in at ten seconds.
TEST_F(ExtrasTest, WithAStereoMethodEachSectionComesForwardATenthASecondFromItsStart) {
  Settings& settings = h.settings.Record();
  StereoOn stereo(settings);
  Open();
  h.manager->SwitchTo(Menu::kCredits);
  EXPECT_TRUE(shown().secondValueEnabled);
  const auto z = [&] { return h.presentation.drawnTexts.at(0).at.z; };

  Run(900);
  Show(100);
  ASSERT_EQ(credits().section, 0);
  EXPECT_FLOAT_EQ(shown().fadeValue, 1.0f);
  EXPECT_NEAR(shown().secondValue, 0.1f, 0.011f) << "the depth must not follow the fade";
  EXPECT_NEAR(z(), -880.0f, 1.0f) << "eight hundred units for the whole way, from 800 before the menus";
  Run(4000);
  EXPECT_NEAR(shown().secondValue, 0.5f, 0.011f);
  Run(4900);
  Show(100);
  ASSERT_EQ(credits().section, 1);
  EXPECT_NEAR(shown().secondValue, 0.4f, 0.03f) << "the next section starts from the back";
  EXPECT_FLOAT_EQ(z(), -800.0f - 800.0f * shown().secondValue);

  // Without a method the sections stay 800 units before the menus; a method chosen
  // or dropped meanwhile applies from the next section on.
  settings.STEREOSCOPICMETHOD = 0;
  for (int guard = 0; guard < 200 && credits().section == 1; ++guard) Run(100);
  ASSERT_EQ(credits().section, 2);
  EXPECT_FALSE(shown().secondValueEnabled);
  Run(900);
  Show(100);
  EXPECT_FLOAT_EQ(shown().secondValue, 0.0f);
  EXPECT_FLOAT_EQ(z(), -800.0f);
}

// The credits on the device: a fresh depth buffer, then the shown section alone, its
// letters at half their size and at the section's fade, 800 units before the menus and
// with a stereo method 800 nearer for each whole of its depth value, the next section
// starting again from there; the title at (lines x 50 + 70) / 2, the first line 70
// below it and each further one 50 below, every line starting at the middle; the logo
// only with its own section, where the next line would stand, at 0.6 of its size and
// at that section's fade.
TEST_F(ExtrasTest, TheCreditsDrawTheShownSectionAtItsFadeAndDepth) {
  StereoOn stereo(h.settings.Record());
  DrawOnTheDevice();
  Open();
  h.Screen<menus::ExtrasMenu>(Menu::kExtras)->selectedRow = 1;
  Press(button::kGreen);
  ASSERT_EQ(h.manager->current, Menu::kCredits);
  struct Step {
    uint32_t ms;  // after the step before
    int32_t section;
    float fade, depth;
  };
  const Step steps[] = {
      {250, 0, 0.5f, 0.025f},  // fading in
      {250, 0, 1.0f, 0.05f},   // held
      {2500, 0, 1.0f, 0.3f},
      {2500, 0, 1.0f, 0.55f},  // the hold ends
      {250, 0, 0.5f, 0.575f},  // fading out
      {250, 1, 0.0f, 0.0f},    // gone; the next section begins
      {250, 1, 0.5f, 0.025f},  // from 800 units before the menus again
      {5500, 1, 0.5f, 0.575f},
  };
  for (const Step& step : steps) {
    const Drawn d = DrawnAfter(step.ms);
    ASSERT_EQ(credits().section, step.section);
    SCOPED_TRACE(::testing::Message() << "section " << step.section << ", depth " << step.depth);
    EXPECT_EQ(FirstDrawn(3), (std::vector<std::string>{"<depth clear>", "<text>", "<text>"}));
    EXPECT_TRUE(d.logos.empty()) << "the logo waits for its own section";
    if (step.fade == 0.0f) {
      EXPECT_TRUE(d.letters.empty());
      continue;
    }
    ASSERT_FALSE(d.letters.empty());
    for (const auto& letter : d.letters) {
      ASSERT_NEAR(letter.state.material.diffuse.a, step.fade, 0.02f);
      ASSERT_FLOAT_EQ(letter.state.material.diffuse.a, shown().fadeValue);
      ASSERT_NEAR(themetest::RectOf(letter).z, -800.0f - 800.0f * step.depth, 2.0f);
      ASSERT_FLOAT_EQ(themetest::RectOf(letter).Size().y, 32.0f) << "a 32-pixel letter at half size";
    }
    // Section 0 has two lines, section 1 one.
    std::vector<std::pair<float, float>> rows;
    if (step.section == 0) rows = {{85.0f, 0.0f}, {15.0f, 0.0f}, {-35.0f, 0.0f}};
    else rows = {{60.0f, 0.0f}, {-10.0f, 0.0f}};
    EXPECT_EQ(d.Rows(), rows);
  }
  // On to the logo's section (no lines), which fades in at a quarter of the pace.
  int logoShown = 0;
  for (int guard = 0; guard < 4000 && credits().section != CreditsMenu::kSections - 1; ++guard)
    logoShown += static_cast<int>(DrawnAfter(50).logos.size());
  ASSERT_EQ(credits().section, CreditsMenu::kSections - 1);
  EXPECT_EQ(logoShown, 0);
  const float start = shown().secondValue;
  const Drawn logo = DrawnAfter(1000);
  ASSERT_EQ(logo.logos.size(), 1u);
  const themetest::DrawnRect r = themetest::RectOf(logo.logos[0]);
  EXPECT_NEAR(logo.logos[0].state.material.diffuse.a, 0.5f, 0.02f);
  EXPECT_NEAR(r.z, -800.0f - 800.0f * (start + 0.1f), 2.0f);
  EXPECT_NEAR(r.Centre().x, 0.0f, 0.01f);
  EXPECT_NEAR(r.Centre().y, 35.0f - 70.0f, 0.01f) << "the title at 35, the logo where a first line would be";
  EXPECT_NEAR(r.Size().x, 2.0f * 24.0f * 0.6f, 0.01f);
  EXPECT_NEAR(r.Size().y, 2.0f * 12.0f * 0.6f, 0.01f);
  Press(button::kRed);
  EXPECT_EQ(h.manager->current, Menu::kExtras);
}

TEST_F(ExtrasTest, TheHiddenSequenceFlipsTheBoardsOnlyWhenEnteredInTime) {
  Open();
  h.manager->SwitchTo(Menu::kCredits);
  h.Frame();
  // The symbols of the buttons: confirm, the up-like and the down-like ones.
  struct Case {
    uint32_t id;
    int32_t symbol;
  };
  const Case cases[] = {{1, 1}, {9, 1}, {112, 1}, {3, 2}, {7, 2}, {25, 2}, {104, 2}, {4, 3}, {8, 3}, {105, 3},
                        {2, 0}, {14, 0}, {18, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(CreditsMenu::SymbolOf(c.id, menus::MapButton(c.id, 3)), c.symbol) << c.id;
  const uint32_t sequence[] = {3, 7, 4, 8, 1};  // 2 2 3 3 1
  auto enter = [&](const std::vector<uint32_t>& ids, uint32_t gapMs) {
    for (uint32_t id : ids) {
      Advance(gapMs);
      Press(id);
    }
  };
  std::vector<uint32_t> whole(std::begin(sequence), std::end(sequence));
  // In time: the boards turn over and the secret sound plays.
  enter(whole, 999);
  EXPECT_TRUE(h.actions.boardFlipped);
  EXPECT_EQ(std::count(h.presentation.sounds.begin(), h.presentation.sounds.end(), menus::Sound::kSecret), 1);
  // Again: back the right way up.
  enter(whole, 100);
  EXPECT_FALSE(h.actions.boardFlipped);
  // A pause of a whole second restarts the match: nothing happens.
  enter({3, 7, 4}, 100);
  enter({8, 1}, 1000);
  EXPECT_FALSE(h.actions.boardFlipped);
  // A wrong symbol in the middle resets the count.
  enter({3, 7, 1, 4, 8, 1}, 100);
  EXPECT_FALSE(h.actions.boardFlipped);
  EXPECT_EQ(h.manager->current, Menu::kCredits);
}

TEST_F(ExtrasTest, DonateOpensThePageEachConfirmAndBackReturnsToWhereItCameFrom) {
  Open();
  h.Screen<menus::ExtrasMenu>(Menu::kExtras)->selectedRow = 2;
  Press(button::kGreen);
  ASSERT_EQ(h.manager->current, Menu::kDonate);
  EXPECT_EQ(h.Theme("menu_donate"), nullptr) << "the page draws itself";
  Press(button::kGreen);
  Press(button::kGreen);
  ASSERT_EQ(h.actions.urls.size(), 2u);
  EXPECT_EQ(h.actions.urls[0], "http://service.test/index_donate.html");
  EXPECT_EQ(h.manager->current, Menu::kDonate);
  Press(button::kRed);
  EXPECT_EQ(h.manager->current, Menu::kExtras);
}

// The donate page on the device: a fresh depth buffer every frame and nothing more in
// the frame the screen is entered; then its fifteen lines (the language's texts) at
// their letters' own size, line i starting at x -955 and standing at y 450 - 50 i, and
// the logo at (-770, -400, 0) at 0.6 of its size, unseen for 750 ms after the screen's
// clock starts and whole 100 ms later. Every entry starts the clock again.
TEST_F(ExtrasTest, DonateDrawsItsLinesAndFadesItsLogoIn) {
  DrawOnTheDevice();
  Open();
  for (int entry = 0; entry < 2; ++entry) {
    SCOPED_TRACE(entry);
    h.manager->SwitchTo(Menu::kExtras);
    h.Screen<menus::ExtrasMenu>(Menu::kExtras)->selectedRow = 2;
    h.Press(0, button::kGreen);
    const Drawn entered = DrawnAfter(0);
    ASSERT_EQ(h.manager->current, Menu::kDonate);
    const std::vector<std::string> justTheClear = FirstDrawn(2);
    ASSERT_FALSE(justTheClear.empty());
    EXPECT_EQ(justTheClear[0], "<depth clear>");
    EXPECT_TRUE(h.presentation.drawnTexts.empty());
    EXPECT_TRUE(h.presentation.drawnPictures.empty());
    EXPECT_TRUE(entered.letters.empty());

    const Drawn first = DrawnAfter(0);  // the clock starts in this frame's update
    EXPECT_EQ(FirstDrawn(2), (std::vector<std::string>{"<depth clear>", "<text>"}));
    ASSERT_EQ(h.presentation.drawnTexts.size(), 15u);
    EXPECT_EQ(h.presentation.drawnTexts[14].text, u"T" + ToWide(std::to_string(LANG("LANG_MENU_DONATE_15"))));
    std::vector<std::pair<float, float>> rows;
    for (int i = 0; i < 15; ++i) rows.push_back({450.0f - 50.0f * static_cast<float>(i), -955.0f});
    EXPECT_EQ(first.Rows(), rows);
    for (const auto& letter : first.letters) {
      ASSERT_FLOAT_EQ(themetest::RectOf(letter).Size().y, 64.0f) << "a 32-pixel letter at its own size";
      ASSERT_FLOAT_EQ(themetest::RectOf(letter).z, 0.0f);
    }
    EXPECT_TRUE(first.logos.empty());
    struct Step {
      uint32_t ms;  // after the step before
      float alpha;
    };
    for (const Step& step : {Step{700, 0.0f}, Step{50, 0.0f}, Step{50, 0.5f}, Step{50, 1.0f}, Step{5000, 1.0f}}) {
      const Drawn d = DrawnAfter(step.ms);
      if (step.alpha == 0.0f) {
        EXPECT_TRUE(d.logos.empty());
        continue;
      }
      ASSERT_EQ(d.logos.size(), 1u);
      const themetest::DrawnRect r = themetest::RectOf(d.logos[0]);
      EXPECT_NEAR(d.logos[0].state.material.diffuse.a, step.alpha, 0.001f);
      EXPECT_NEAR(r.Centre().x, -770.0f, 0.01f);
      EXPECT_NEAR(r.Centre().y, -400.0f, 0.01f);
      EXPECT_NEAR(r.z, 0.0f, 0.01f);
      EXPECT_NEAR(r.Size().x, 2.0f * 24.0f * 0.6f, 0.01f);
    }
    Press(button::kRed);
    EXPECT_EQ(h.manager->current, Menu::kExtras);
  }
}

// The logo's fade from the screen's clock: held to 0..1, however long before or after.
TEST(DonateLogo, ItsOpacityIsHeldBetweenNothingAndWhole) {
  const std::pair<uint32_t, float> cases[] = {{0, 0.0f}, {749, 0.0f}, {760, 0.1f}, {850, 1.0f}, {4000000000u, 1.0f}};
  for (const auto& [ms, alpha] : cases) EXPECT_NEAR(menus::DonateMenu::LogoAlpha(ms), alpha, 1e-4f) << ms;
}

TEST(DonateAtStart, TheTenthStartOpensOnItAndBackLeadsToTheMainMenu) {
  MenuHarness h(1);
  h.settings.record.PLAYCOUNT = 10;
  h.Init();
  h.settings.record.PLAYCOUNT = 0;
  EXPECT_EQ(h.manager->current, Menu::kDonate);
  EXPECT_TRUE(h.Screen<menus::DonateMenu>(Menu::kDonate)->openedAtStart);
  h.Join(0);
  h.Frame();
  h.Press(0, button::kRed);
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kMain);
}

}  // namespace
}  // namespace menustest
