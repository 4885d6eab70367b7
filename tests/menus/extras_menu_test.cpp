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
#include "tests/menus/menu_harness.h"

namespace menustest {
namespace {

using menus::CreditsMenu;
using menus::Menu;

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
  for (const menus::CreditsSection& section : credits().Sections()) {
    std::vector<std::u16string> all = section.lines;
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
  h.presentation.clock += 500;
  h.Frame();
  EXPECT_EQ(credits().phase, CreditsMenu::Phase::kHolding);
  EXPECT_FLOAT_EQ(credits().fade, 1.0f);
  h.presentation.clock += 5000;
  h.Frame();
  EXPECT_EQ(credits().phase, CreditsMenu::Phase::kFadingOut);
  EXPECT_EQ(t->Count({"section", "", "fade_out"}), 1);
  h.presentation.clock += 250;
  h.Frame();
  EXPECT_NEAR(credits().fade, 0.5f, 0.01f);
  h.presentation.clock += 250;
  h.Frame();
  EXPECT_EQ(credits().section, 1);
  EXPECT_EQ(t->texts["credits_line_0"], credits().Sections()[1].lines[0]);
  EXPECT_EQ(t->texts["credits_line_19"], u"");
  // Run the show through: after the last section (the logo) it starts again.
  const int32_t count = static_cast<int32_t>(credits().Sections().size());
  for (int guard = 0; guard < 100000 && credits().section != 0; ++guard) {
    h.presentation.clock += 100;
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
  h.presentation.clock += 500;
  h.Frame();
  h.presentation.clock += 5000;
  h.Frame();
  h.presentation.clock += 200;
  h.Frame();
  ASSERT_EQ(credits().phase, CreditsMenu::Phase::kFadingOut);
  Press(button::kRed);
  EXPECT_EQ(h.manager->current, Menu::kExtras);
  Press(button::kGreen);
  EXPECT_EQ(credits().section, 0);
  EXPECT_EQ(credits().phase, CreditsMenu::Phase::kFadingIn);
}

// The show's shape: 22 sections with their line counts; each holds five seconds and
// fades in half a second, the second to last holds seven, and the last (the logo)
// holds thirty and fades in two. Every line holds words the default font can draw.
TEST_F(ExtrasTest, CreditsAreTwentyTwoSectionsOfTheirLineCountsAndHolds) {
  Open();
  const std::vector<menus::CreditsSection>& sections = credits().Sections();
  const size_t lineCounts[] = {2, 1, 1, 2, 5, 5, 4, 6, 6, 6, 6, 5, 5, 5, 5, 5, 5, 5, 4, 5, 3};
  ASSERT_EQ(sections.size(), 22u);
  for (size_t i = 0; i < sections.size(); ++i) {
    const menus::CreditsSection& s = sections[i];
    SCOPED_TRACE(i);
    if (i < std::size(lineCounts)) {
      EXPECT_EQ(s.lines.size(), lineCounts[i]);
    }
    EXPECT_LE(s.lines.size(), static_cast<size_t>(CreditsMenu::kMaxLines));
    EXPECT_EQ(s.holdMs, i == 21 ? 30000u : i == 20 ? 7000u : 5000u);
    EXPECT_FLOAT_EQ(s.fadeSpeed, i == 21 ? 0.5f : 2.0f);
    EXPECT_EQ(s.logo, i == 21);
    EXPECT_FALSE(s.title.empty());
    for (const std::u16string& line : s.lines) {
      EXPECT_FALSE(line.empty());
      // The bitmap fonts hold the codes 32 to 255.
      for (const char16_t c : line) EXPECT_TRUE(c >= 32 && c <= 255) << ToNarrow(line);
    }
  }
}

TEST_F(ExtrasTest, WithAStereoMethodEachSectionComesForwardAsItFadesIn) {
  Settings& settings = h.settings.Record();
  // The record outlives the harness: the method is put back however the test ends.
  struct KeepMethod {
    Settings& s;
    int32_t method;
    ~KeepMethod() { s.STEREOSCOPICMETHOD = method; }
  } keep{settings, settings.STEREOSCOPICMETHOD};
  settings.STEREOSCOPICMETHOD = 0;
  Open();
  h.manager->SwitchTo(Menu::kCredits);
  h.Frame();
  RecordingTheme* t = h.Theme("menu_credits");
  ASSERT_NE(t, nullptr);
  // Without stereo the sections stay where the theme puts them.
  h.presentation.clock += 250;
  h.Frame();
  EXPECT_FALSE(credits().depthOn);
  EXPECT_FLOAT_EQ(credits().depth, 0.0f);
  EXPECT_EQ(t->Count({"depth", "", "come_in"}), 0);

  // A method chosen meanwhile applies from the next section on: it comes forward
  // with its fade and stays there while it holds and fades out.
  settings.STEREOSCOPICMETHOD = 1;
  for (uint32_t step : {250u, 5000u, 500u}) {
    h.presentation.clock += step;
    h.Frame();
  }
  ASSERT_EQ(credits().section, 1);
  EXPECT_TRUE(credits().depthOn);
  EXPECT_EQ(t->Count({"depth", "", "come_in"}), 1);
  EXPECT_FLOAT_EQ(credits().depth, 0.0f);
  h.presentation.clock += 250;
  h.Frame();
  EXPECT_NEAR(credits().depth, 0.5f, 0.01f);
  EXPECT_NEAR(credits().depth, credits().fade, 1e-6f);
  h.presentation.clock += 250;
  h.Frame();
  EXPECT_FLOAT_EQ(credits().depth, 1.0f);
  h.presentation.clock += 5000;
  h.Frame();
  h.presentation.clock += 250;
  h.Frame();
  ASSERT_EQ(credits().phase, CreditsMenu::Phase::kFadingOut);
  EXPECT_FLOAT_EQ(credits().depth, 1.0f);

  // The logo's section comes forward as slowly as it fades in.
  for (int guard = 0; guard < 100000 && !credits().Sections()[static_cast<size_t>(credits().section)].logo; ++guard) {
    h.presentation.clock += 100;
    h.Frame();
  }
  EXPECT_EQ(t->Count({"depth", "", "come_slow"}), 1);
  h.presentation.clock += 1000;
  h.Frame();
  EXPECT_NEAR(credits().depth, 0.5f, 0.06f);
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
      h.presentation.clock += gapMs;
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
  h.presentation.clock += 700;
  h.Frame();
  EXPECT_EQ(t->Count({"logo", "", "logo_in"}), 0);
  h.presentation.clock += 50;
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
