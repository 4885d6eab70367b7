// The extras screen and the two screens it opens that need nothing else: the credits
// (their show on the fake clock, the hidden sequence) and the donate screen (its page,
// where Back leads, the tenth start).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/lang_ids.h"
#include "core/settings.h"
#include "core/utils.h"
#include "menus/screens/credits_menu.h"
#include "menus/screens/donate_menu.h"
#include "menus/screens/extras_menu.h"
#include "menus/theme_screen.h"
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
    h.manager->Render(1280.0f, 720.0f);
  }

  // The credits' own document through the theme engine, on the recording device (every
  // other document stays the harness's recording stand-in). The bitmap fonts hold the
  // harness's language texts ("T<id>"): the lines in "default", the section titles in
  // "title"; the logo's stand-in picture is 24 x 12.
  void DrawCreditsWith(const std::string& document) {
    drawn.WriteDocument("themes/default/dynamic/menu_credits.ini", document);
    drawn.WritePicture("themes/default/dynamic/images/message_panel.png", 24, 12);
    drawn.WriteFont("themes/default/dynamic/fonts", "default", u"T0123456789", 16, 32);
    drawn.WriteFont("themes/default/dynamic/fonts", "title", u"T0123456789", 18, 34);
    ASSERT_TRUE(drawn.LoadFonts(drawn.dir.WPath("themes/default/dynamic/fonts/")));
    const std::u16string folder = drawn.dir.WPath("themes/default/dynamic/");
    h.presentation.loadTheme = [this, folder](const std::string& name,
                                              const std::u16string&) -> std::unique_ptr<menus::ScreenTheme> {
      if (name == "menu_credits") return menus::LoadMenuTheme(&drawn.context, name, folder);
      auto stand = std::make_unique<RecordingTheme>(name);
      h.presentation.themes[name].push_back(stand.get());
      return stand;
    };
  }
  // What the frame drawn `ms` from now shows of the section (its title's and lines'
  // letters, the farthest of them) and of the logo.
  struct Drawn {
    int letters = 0;
    float alpha = 0.0f, alphaSpread = 0.0f, z = -1e9f;
    int logos = 0;
    float logoAlpha = 0.0f, logoZ = 0.0f;
  };
  Drawn DrawnAfter(uint32_t ms) {
    // Frames of 50 ms at most, as the record only moves on in a frame.
    for (; ms > 50; ms -= 50) Show(50);
    drawn.device.ClearLog();
    Show(ms);
    Drawn d;
    float low = 2.0f;
    for (const auto& size : {std::pair{16, 32}, std::pair{18, 34}}) {
      for (const auto& draw : drawn.DrawsOfSize(size.first, size.second)) {
        const float a = draw.state.material.diffuse.a;
        if (a <= 0.001f) continue;
        ++d.letters;
        d.alpha = std::max(d.alpha, a);
        low = std::min(low, a);
        d.z = std::max(d.z, themetest::RectOf(draw).z);
      }
    }
    if (d.letters) d.alphaSpread = d.alpha - low;
    for (const auto& draw : drawn.DrawsOfSize(24, 12)) {
      if (draw.state.material.diffuse.a <= 0.001f) continue;
      ++d.logos;
      d.logoAlpha = draw.state.material.diffuse.a;
      d.logoZ = themetest::RectOf(draw).z;
    }
    return d;
  }

  // Made first: the harness's folder below is the current one while the test runs.
  themetest::RecordingTheme drawn;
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

std::string SourceText(const std::string& relative) {
  std::ifstream in(std::string(VELORIN_TEST_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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

// The credits speak the player's language: every line and title but the names is a
// language text (the harness's texts are "T<id>").
TEST_F(ExtrasTest, TheCreditsAreTextsOfThePlayersLanguage) {
  Open();
  h.Screen<menus::ExtrasMenu>(Menu::kExtras)->selectedRow = 1;
  Press(button::kGreen);
  ASSERT_EQ(h.manager->current, Menu::kCredits);
  RecordingTheme* t = h.Theme("menu_credits");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->texts["credits_line_0"], u"T" + ToWide(std::to_string(LANG("LANG_CREDITS_1"))));
  int languageTexts = 0, words = 0;
  for (const theme::CreditsSection& section : credits().Sections()) {
    std::vector<std::u16string> all(section.lines.begin(), section.lines.begin() + section.lineCount);
    all.push_back(section.title);
    for (const std::u16string& line : all) {
      ++words;
      if (line.size() > 1 && line[0] == u'T' && line[1] >= u'0' && line[1] <= u'9') ++languageTexts;
    }
  }
  // Only the game's name and the two lines of tool names are the same in every language.
  EXPECT_EQ(words - languageTexts, 6);
}

TEST_F(ExtrasTest, CreditsLoopOnTheClockAndBackLeavesAtOnce) {
  Open();
  h.Screen<menus::ExtrasMenu>(Menu::kExtras)->selectedRow = 1;
  Press(button::kGreen);
  ASSERT_EQ(h.manager->current, Menu::kCredits);
  RecordingTheme* t = h.Theme("menu_credits");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->texts["credits_title"], u"velorin");
  EXPECT_EQ(t->texts["credits_line_0"], credits().Sections()[0].lines[0]);
  EXPECT_EQ(t->texts["credits_line_1"], credits().Sections()[0].lines[1]);
  EXPECT_EQ(t->texts["credits_line_2"], u"");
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
  EXPECT_EQ(t->texts["credits_line_0"], credits().Sections()[1].lines[0]);
  EXPECT_EQ(t->texts["credits_line_19"], u"");
  // Run the show through: after the last section (the logo) it starts again. The logo
  // is placed at nothing but with its own section, and then at the section's fade.
  const int32_t count = static_cast<int32_t>(credits().Sections().size());
  int logoFrames = 0;
  for (int guard = 0; guard < 100000 && credits().section != 0; ++guard) {
    Show(100);
    const auto placed = [&](const char* element) { return t->placed[element].alpha; };
    ASSERT_FLOAT_EQ(placed("credits_line_0"), shown().fadeValue);
    ASSERT_FLOAT_EQ(placed("logo"), shown().logo ? shown().fadeValue : 0.0f) << "section " << credits().section;
    logoFrames += placed("logo") > 0.0f;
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
  RecordingTheme* t = h.Theme("menu_credits");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(shown().secondValueEnabled);

  Run(900);
  Show(100);
  ASSERT_EQ(credits().section, 0);
  EXPECT_FLOAT_EQ(shown().fadeValue, 1.0f);
  EXPECT_NEAR(shown().secondValue, 0.1f, 0.011f) << "the depth must not follow the fade";
  EXPECT_NEAR(t->placed["credits_title"].depth, -80.0f, 1.0f) << "eight hundred units for the whole way";
  Run(4000);
  EXPECT_NEAR(shown().secondValue, 0.5f, 0.011f);
  Run(4900);
  Show(100);
  ASSERT_EQ(credits().section, 1);
  EXPECT_NEAR(shown().secondValue, 0.4f, 0.03f) << "the next section starts from the back";
  EXPECT_FLOAT_EQ(t->placed["credits_line_0"].depth, -800.0f * shown().secondValue);

  // Without a method the sections stay where the theme puts them; a method chosen
  // or dropped meanwhile applies from the next section on.
  settings.STEREOSCOPICMETHOD = 0;
  for (int guard = 0; guard < 200 && credits().section == 1; ++guard) Run(100);
  ASSERT_EQ(credits().section, 2);
  EXPECT_FALSE(shown().secondValueEnabled);
  Run(900);
  Show(100);
  EXPECT_FLOAT_EQ(shown().secondValue, 0.0f);
  EXPECT_FLOAT_EQ(t->placed["credits_line_0"].depth, 0.0f);
}

// The credits as the engine draws them, from the shown section alone: its letters at
// the section's fade (in over half a second, held five, out over half a second), and,
// with a stereo method on, 800 units nearer the viewer for each whole of its depth
// value than where the document stands them, the next section starting again from
// there; the logo only with its own section, at that section's fade. The same holds
// for a player's theme that still carries fade and depth effects on these elements
// (the screen sends them no events, so nothing dims or moves the text twice).
TEST_F(ExtrasTest, TheCreditsAreDrawnAtTheShownSectionsFadeAndDepth) {
  struct Case {
    const char* name;
    std::string document;
    float restDepth;  // where the document stands the section
  };
  const std::string oldFades =
      R"(<fx><id>section</id><trigger>fade_in</trigger><target>alpha</target><fx_type>linear</fx_type>)"
      R"(<start>0</start><end>100</end><speed>200</speed><loop>false</loop></fx>)"
      R"(<fx><id>section</id><trigger>fade_out</trigger><target>alpha</target><fx_type>linear</fx_type>)"
      R"(<start>100</start><end>0</end><speed>200</speed><loop>false</loop></fx>)"
      R"(<fx><id>depth</id><trigger>come_in</trigger><target>position_z</target><fx_type>linear</fx_type>)"
      R"(<start>800</start><end>0</end><speed>80</speed><loop>false</loop></fx>)";
  const Case cases[] = {
      {"the default theme", SourceText("content/themes/default/dynamic/menu_credits.ini"), -800.0f},
      {"a theme with the old effects",
       "<text><id>credits_title</id><dynamic>true</dynamic><font>title</font><size>8</size><screen_pos>50,24"
       "</screen_pos><justification>center</justification><position>0,0,20</position>" + oldFades + "</text>\n"
       "<text><id>credits_line_0</id><dynamic>true</dynamic><font>default</font><size>7</size><screen_pos>50,34"
       "</screen_pos><justification>center</justification><position>0,0,20</position>" + oldFades + "</text>\n"
       "<image><id>logo</id><dynamic>true</dynamic><path>images/message_panel.png</path><screen_pos>50,62"
       "</screen_pos><position>0,0,20</position><fx><id>section</id><trigger>fade_in</trigger><target>alpha"
       "</target><fx_type>set</fx_type><end>0</end></fx></image>\n",
       20.0f},
  };
  StereoOn stereo(h.settings.Record());
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawCreditsWith(c.document);
    h.manager->LoadMenuThemes(u"themes/default/");  // every screen reads its document again
    h.manager->SwitchTo(Menu::kExtras);
    h.Frame();
    h.Screen<menus::ExtrasMenu>(Menu::kExtras)->selectedRow = 1;
    Press(button::kGreen);
    ASSERT_EQ(h.manager->current, Menu::kCredits);
    // Letters a depth of `d` brought forward stand within the spread of the section's
    // own elements (half a unit each) of where the document puts them.
    const auto at = [&](float d) { return c.restDepth - 800.0f * d; };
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
        {250, 1, 0.5f, 0.025f},  // from the document's depth again
        {5500, 1, 0.5f, 0.575f},
    };
    for (const Step& step : steps) {
      const Drawn d = DrawnAfter(step.ms);
      ASSERT_EQ(credits().section, step.section);
      SCOPED_TRACE(::testing::Message() << "section " << step.section << ", depth " << step.depth);
      EXPECT_EQ(d.logos, 0) << "the logo waits for its own section";
      if (step.fade == 0.0f) {
        EXPECT_EQ(d.letters, 0);
        continue;
      }
      ASSERT_GT(d.letters, 0);
      EXPECT_NEAR(d.alpha, step.fade, 0.02f);
      EXPECT_NEAR(d.alpha, shown().fadeValue, 0.001f) << "the fade once, and the record's";
      EXPECT_LT(d.alphaSpread, 0.001f) << "the section fades as one";
      EXPECT_NEAR(d.z, at(step.depth), 2.0f);
    }
    // On to the logo's section, which fades in at a quarter of the pace.
    int logoShown = 0;
    for (int guard = 0; guard < 4000 && credits().section != CreditsMenu::kSections - 1; ++guard)
      logoShown += DrawnAfter(50).logos;
    ASSERT_EQ(credits().section, CreditsMenu::kSections - 1);
    EXPECT_EQ(logoShown, 0);
    const float start = shown().secondValue;
    const Drawn logo = DrawnAfter(1000);
    ASSERT_EQ(logo.logos, 1);
    EXPECT_NEAR(logo.logoAlpha, 0.5f, 0.02f);
    EXPECT_NEAR(logo.logoZ, at(start + 0.1f), 2.0f);
    Press(button::kRed);
    ASSERT_EQ(h.manager->current, Menu::kExtras);
  }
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
  RecordingTheme* t = h.Theme("menu_donate");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->texts["donate_line_14"], u"T" + ToWide(std::to_string(LANG("LANG_MENU_DONATE_15"))));
  // The logo waits 750 ms after the entry.
  Advance(700);
  h.Frame();
  EXPECT_EQ(t->Count({"logo", "", "logo_in"}), 0);
  Advance(50);
  h.Frame();
  EXPECT_EQ(t->Count({"logo", "", "logo_in"}), 1);
  Press(button::kGreen);
  Press(button::kGreen);
  ASSERT_EQ(h.actions.urls.size(), 2u);
  EXPECT_EQ(h.actions.urls[0], "http://service.test/index_donate.html");
  EXPECT_EQ(h.manager->current, Menu::kDonate);
  Press(button::kRed);
  EXPECT_EQ(h.manager->current, Menu::kExtras);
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
