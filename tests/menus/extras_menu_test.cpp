// The extras screen and the two screens it opens that need nothing else: the credits
// (their show on the fake clock, the hidden sequence) and the donate screen (its page,
// where Back leads, the tenth start).
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "core/lang_ids.h"
#include "core/settings.h"
#include "core/utils.h"
#include "menus/screens/credits_menu.h"
#include "menus/screens/donate_menu.h"
#include "menus/screens/extras_menu.h"
#include "platform/clock.h"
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
  platform::ScopedFakeClock clock_;
  MenuHarness h{1};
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
  EXPECT_EQ(t->Count({"section", "", "fade_out"}), 1);
  Advance(250);
  h.Frame();
  EXPECT_NEAR(shown().fadeValue, 0.5f, 0.01f);
  Advance(250);
  h.Frame();
  EXPECT_EQ(credits().section, 1);
  EXPECT_EQ(t->texts["credits_line_0"], credits().Sections()[1].lines[0]);
  EXPECT_EQ(t->texts["credits_line_19"], u"");
  // Run the show through: after the last section (the logo) it starts again.
  const int32_t count = static_cast<int32_t>(credits().Sections().size());
  for (int guard = 0; guard < 100000 && credits().section != 0; ++guard) {
    Advance(100);
    h.Frame();
  }
  EXPECT_EQ(credits().section, 0);
  EXPECT_TRUE(credits().Sections()[static_cast<size_t>(count - 1)].logo);
  EXPECT_GE(t->Count({"section", "", "logo_in"}), 1);
  // Each section first stops the other kind's fades: the logo's before every other
  // section, the others' before the logo's.
  EXPECT_EQ(t->Count({"section", "", "logo_reset"}), t->Count({"section", "", "fade_in"}));
  EXPECT_EQ(t->Count({"section", "", "fade_reset"}), t->Count({"section", "", "logo_in"}));
  EXPECT_GE(t->Count({"section", "", "fade_in"}), count);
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
  // The record outlives the harness: the method is put back however the test ends.
  struct KeepMethod {
    Settings& s;
    int32_t method;
    ~KeepMethod() { s.STEREOSCOPICMETHOD = method; }
  } keep{settings, settings.STEREOSCOPICMETHOD};
  settings.STEREOSCOPICMETHOD = 1;
  Open();
  h.manager->SwitchTo(Menu::kCredits);
  RecordingTheme* t = h.Theme("menu_credits");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(shown().secondValueEnabled);
  EXPECT_EQ(t->Count({"depth", "", "come_in"}), 1);

  Run(1000);
  ASSERT_EQ(credits().section, 0);
  EXPECT_FLOAT_EQ(shown().fadeValue, 1.0f);
  EXPECT_NEAR(shown().secondValue, 0.1f, 0.011f) << "the depth must not follow the fade";
  Run(4000);
  EXPECT_NEAR(shown().secondValue, 0.5f, 0.011f);
  Run(5000);
  ASSERT_EQ(credits().section, 1);
  EXPECT_EQ(t->Count({"depth", "", "come_in"}), 2);
  EXPECT_NEAR(shown().secondValue, 0.4f, 0.03f) << "the next section starts from the back";

  // Without a method the sections stay where the theme puts them; a method chosen
  // or dropped meanwhile applies from the next section on.
  settings.STEREOSCOPICMETHOD = 0;
  for (int guard = 0; guard < 200 && credits().section == 1; ++guard) Run(100);
  ASSERT_EQ(credits().section, 2);
  EXPECT_FALSE(shown().secondValueEnabled);
  Run(1000);
  EXPECT_FLOAT_EQ(shown().secondValue, 0.0f);
  EXPECT_EQ(t->Count({"depth", "", "come_in"}), 2);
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
