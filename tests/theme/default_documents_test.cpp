// The default theme's own documents against the engine's alpha rule: an element's
// alpha multiplies its fxs' alpha, so an element that starts hidden (alpha 0) can only
// be shown by an fx that adds its alpha. A showing fx that multiplies leaves it hidden
// for good, which is how the settings screens once lost every row description.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "recording_theme.h"
#include "theme/menu_theme.h"

namespace {

namespace fs = std::filesystem;
using themetest::RecordingTheme;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path DefaultDynamic() { return fs::path(VELORIN_TEST_SOURCE_DIR) / "content/themes/default/dynamic"; }

// A default document loaded as the game loads it, over a 24x12 stand-in of the panel
// picture its hidden elements show.
std::unique_ptr<theme::MenuTheme> LoadDefaultDocument(RecordingTheme& h, const std::string& name) {
  h.WritePicture("themes/default/dynamic/images/message_panel.png", 24, 12);
  h.WriteDocument("themes/default/dynamic/" + name + ".ini", ReadText(DefaultDynamic() / (name + ".ini")));
  return h.Load(u"themes/default/dynamic/", std::u16string(name.begin(), name.end()));
}

TEST(DefaultThemeAlpha, TheDropDownPanelShowsWhileOpenAndHidesWhenClosed) {
  RecordingTheme h;
  auto theme = LoadDefaultDocument(h, "menu_dropdownbox");
  ASSERT_NE(theme, nullptr);
  h.Render(*theme);
  EXPECT_TRUE(h.DrawsOfSize(24, 12).empty()) << "closed: the panel is hidden";

  theme->TriggerEvent("open", "", "active_on");
  h.Render(*theme);
  auto panel = h.DrawsOfSize(24, 12);
  // Drawn twice over, so that nothing beneath shows through the box.
  ASSERT_EQ(panel.size(), 2u) << "open: the panel shows";
  for (const auto& draw : panel) EXPECT_FLOAT_EQ(draw.state.material.diffuse.a, 1.0f);

  theme->TriggerEvent("open", "", "active_off");
  h.Render(*theme);
  EXPECT_TRUE(h.DrawsOfSize(24, 12).empty()) << "closed again";
}

// The menus draw every box in use, closed ones too: every part of a closed box is
// hidden, its rows, cursor bars and texts as well as its panel, and opening it shows
// the profile list (state 1) without the options that share its place.
TEST(DefaultThemeAlpha, EveryPartOfAClosedDropDownIsHidden) {
  RecordingTheme h;
  h.WriteFont("themes/default/dynamic/fonts", "default", u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 16, 32);
  ASSERT_TRUE(h.LoadFonts(u"themes/default/dynamic/fonts/"));
  h.WritePicture("themes/default/dynamic/images/row_hilite.png", 10, 10);
  auto theme = LoadDefaultDocument(h, "menu_dropdownbox");
  ASSERT_NE(theme, nullptr);
  auto rows = [](std::initializer_list<const char16_t*> texts) {
    std::vector<theme::MenuListEntry> entries;
    for (const char16_t* text : texts) entries.push_back({0, 0, 0, text});
    return entries;
  };
  const auto profiles = rows({u"Add", u"New", u"Ada", u"Bob"}), options = rows({u"Edit", u"Deto", u"Toad", u"Go"}),
             kinds = rows({u"Drum", u"Gat", u"Pad", u"Key", u"Keys", u"DD", u"GG", u"Pad"});
  const int32_t profileCursor = 2, optionCursor = 0, kind = 2;
  theme->SetListItems(profiles.data(), &profileCursor, 4, "list_profiles");
  theme->SetListItems(options.data(), &optionCursor, 4, "list_options");
  theme->SetListItems(kinds.data(), &kind, 8, "list_ctrl");
  theme->SetText("current_profile", u"Ada");
  theme->SetText("default_profile", u"Bob");
  theme->TriggerEvent("state", "1", "active_on");  // the box signals its list each frame, closed or not
  auto shown = [&](int width, int height) {
    h.Render(*theme);
    size_t n = 0;
    for (const auto& draw : h.DrawsOfSize(width, height)) n += draw.state.material.diffuse.a > 0.001f;
    return n;
  };
  const auto nothingShows = [&](const char* when) {
    EXPECT_EQ(shown(16, 32), 0u) << when << ": no letter";
    EXPECT_EQ(shown(10, 10), 0u) << when << ": no cursor bar";
    EXPECT_EQ(shown(24, 12), 0u) << when << ": no panel";
  };
  nothingShows("closed");

  theme->TriggerEvent("open", "", "active_on");
  // Four profile rows, the kind and the two names: 3 + 3 + 3 + 3, 3, 3 + 3 letters.
  EXPECT_EQ(shown(16, 32), 21u) << "open: the profile list, the kind and the names, no option";
  EXPECT_EQ(shown(10, 10), 1u) << "open: the profile list's cursor bar alone";
  EXPECT_EQ(shown(24, 12), 2u) << "open: the panel";

  theme->TriggerEvent("open", "", "active_off");
  nothingShows("closed again");
}

// The MIDI link is drawn over the open box of its player with the depth the boxes
// left: every part of it stands nearer than every part of a box.
TEST(DefaultThemeDepth, TheMidiLinkStandsNearerThanTheDropDownBox) {
  RecordingTheme h;
  h.WriteFont("themes/default/dynamic/fonts", "default", u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz[]", 16,
              32);
  h.WriteFont("themes/default/dynamic/fonts", "title", u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 16, 32);
  ASSERT_TRUE(h.LoadFonts(u"themes/default/dynamic/fonts/"));
  h.WritePicture("themes/default/dynamic/images/row_hilite.png", 10, 10);
  auto box = LoadDefaultDocument(h, "menu_dropdownbox");
  auto link = LoadDefaultDocument(h, "menu_midilink");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(link, nullptr);
  const std::vector<theme::MenuListEntry> rows = {{0, 0, 0, u"Unlink"}, {0, 0, 0, u"Kit"}};
  const int32_t cursor = 0;
  for (const char* list : {"list_profiles", "list_options", "list_ctrl"}) box->SetListItems(rows.data(), &cursor, 2, list);
  for (const char* list : {"list_name", "list_description", "list_status"}) link->SetListItems(rows.data(), &cursor, 2, list);
  box->SetText("current_profile", u"Ada");
  box->TriggerEvent("open", "", "active_on");
  box->TriggerEvent("list_profiles", "0", "hover_on");
  float boxNearest = 1e9f, linkFarthest = -1e9f;
  for (const auto& draw : h.Render(*box)) boxNearest = std::min(boxNearest, themetest::RectOf(draw).z);
  for (const auto& draw : h.Render(*link)) linkFarthest = std::max(linkFarthest, themetest::RectOf(draw).z);
  ASSERT_LT(boxNearest, 1e9f) << "the box drew nothing";
  ASSERT_GT(linkFarthest, -1e9f) << "the link drew nothing";
  EXPECT_LT(linkFarthest, boxNearest);
}

// The career saves' new-career form shows only while "new_career" is active: the page
// opens on the saves with no word about the form.
TEST(DefaultThemeAlpha, TheNewCareerFormStartsHidden) {
  RecordingTheme h;
  auto theme = LoadDefaultDocument(h, "menu_career_profile");
  ASSERT_NE(theme, nullptr);
  h.Render(*theme);
  EXPECT_TRUE(h.DrawsOfSize(24, 12).empty() || h.DrawsOfSize(24, 12)[0].state.material.diffuse.a < 0.001f)
      << "the form's panel is hidden";
  theme->TriggerEvent("new_career", "", "active_on");
  h.Render(*theme);
  auto panel = h.DrawsOfSize(24, 12);
  ASSERT_EQ(panel.size(), 1u);
  EXPECT_FLOAT_EQ(panel[0].state.material.diffuse.a, 1.0f) << "open: the form's panel shows";
  theme->TriggerEvent("new_career", "", "active_off");
  h.Render(*theme);
  panel = h.DrawsOfSize(24, 12);
  EXPECT_TRUE(panel.empty() || panel[0].state.material.diffuse.a < 0.001f) << "closed again";
}

// The streak alert stands over a board only from a reached mark until it fades: a
// song that starts, or a streak that has not reached its first mark, shows no band.
TEST(DefaultThemeAlpha, TheStreakAlertShowsOnlyFromItsMarkUntilItFades) {
  platform::ScopedFakeClock clock;
  RecordingTheme h;
  auto theme = LoadDefaultDocument(h, "game_player_alert");
  ASSERT_NE(theme, nullptr);
  h.Render(*theme);
  EXPECT_TRUE(h.DrawsOfSize(24, 12).empty()) << "before any mark: no band";

  // Speeds are in percent a second: the band rises to 90 % in 0.6 s and falls in 0.3 s.
  theme->TriggerEvent("state_event", "", "new_combo_on");
  clock.clock.AdvanceMs(1000);
  h.Render(*theme);
  auto band = h.DrawsOfSize(24, 12);
  ASSERT_EQ(band.size(), 1u) << "a mark reached: the band shows";
  EXPECT_NEAR(band[0].state.material.diffuse.a, 0.9f, 0.01f);

  theme->TriggerEvent("state_event", "", "new_combo_off");
  clock.clock.AdvanceMs(150);
  h.Render(*theme);
  band = h.DrawsOfSize(24, 12);
  ASSERT_EQ(band.size(), 1u) << "half way through the fade";
  EXPECT_GT(band[0].state.material.diffuse.a, 0.2f);
  EXPECT_LT(band[0].state.material.diffuse.a, 0.7f);
  clock.clock.AdvanceMs(400);
  h.Render(*theme);
  EXPECT_TRUE(h.DrawsOfSize(24, 12).empty()) << "faded out";
}

// Every hidden element of every default document: each triggered fx that raises its
// alpha must add, or the element never shows.
TEST(DefaultThemeAlpha, EveryHiddenElementCanBeShownByItsOwnFx) {
  const std::regex elementStart(R"(^\s*<(image|text|list|model|background)>)");
  const std::regex alphaEnd(R"(<target>alpha</target>.*<end>([0-9.]+)</end>)");
  std::vector<std::string> stuck;
  int hiddenShown = 0;
  for (const auto& entry : fs::directory_iterator(DefaultDynamic())) {
    if (entry.path().extension() != ".ini") continue;
    std::istringstream lines(ReadText(entry.path()));
    bool hidden = false;
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
      ++number;
      if (std::regex_search(line, elementStart)) {
        hidden = line.find("<alpha>0</alpha>") != std::string::npos;
        continue;
      }
      std::smatch m;
      if (!hidden || line.find("<fx>") == std::string::npos || line.find("<trigger>") == std::string::npos ||
          !std::regex_search(line, m, alphaEnd) || std::stof(m[1].str()) <= 0.0f)
        continue;
      ++hiddenShown;
      if (line.find("<additive_alpha>true</additive_alpha>") == std::string::npos)
        stuck.push_back(entry.path().filename().string() + ":" + std::to_string(number));
    }
  }
  EXPECT_GT(hiddenShown, 10) << "the settings screens' descriptions are among them";
  EXPECT_TRUE(stuck.empty()) << "hidden for good: " << ::testing::PrintToString(stuck);
}

}  // namespace
