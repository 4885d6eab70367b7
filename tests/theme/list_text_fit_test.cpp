// Texts and list rows as the theme draws them: whole, or cut to their first max_length
// characters, at the element's own size; a path longer than its list's max_length shows
// "..." and its last name from its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/utils.h"
#include "graphics/bitmap_font.h"
#include "recording_theme.h"
#include "theme/menu_theme.h"

namespace {

constexpr std::u16string_view kWDir = u"themes/default/dynamic/";

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

class ListTextFit : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every glyph 16 x 32: at size 10 each is 20 units wide.
    h.WriteFont("themes/default/dynamic/fonts", "default", u"xy. ", 16, 32);
    ASSERT_TRUE(h.LoadFonts(u"themes/default/dynamic/fonts/"));
  }
  // The characters the last Render drew, read back from their glyphs' pictures.
  std::string Drawn() const {
    const graphics::BitmapFont* font = h.context.fonts.FindFont(u"default");
    std::string out;
    for (const auto& draw : h.device.draws) {
      for (char16_t c = 32; c < 256; ++c) {
        if (font && font->glyphs[c].texture && font->glyphs[c].texture == draw.state.textures[0]) {
          out += static_cast<char>(c);
          break;
        }
      }
    }
    return out;
  }
  themetest::RecordingTheme h;
};

TEST(PathTail, ALongPathShowsItsLastNameFromItsStart) {
  const std::u16string packs = u"Music/Packs/";
  struct Case {
    const char* what;
    std::u16string path;
    int32_t maxLength;
    std::u16string shown;
  } cases[] = {
      {"fits whole", packs + u"Rock", 30, packs + u"Rock"},
      {"no max_length: whole", packs + u"Alpha Pack - Community Songs Collection 2026", 0,
       packs + u"Alpha Pack - Community Songs Collection 2026"},
      {"a long last name from its start", packs + u"Alpha Pack - Community Songs Collection 2026", 30,
       u".../Alpha Pack - Community Songs Collection 2026"},
      {"the folders before it that still fit", u"C:/Users/someone/Music/Packs/Rock", 20, u".../Music/Packs/Rock"},
      {"a folder's closing separator stays with its name", u"/home/someone/Music/Songs/", 12, u".../Songs/"},
      {"backslashes are separators too", u"Music\\Packs\\A long folder name", 12, u"...\\A long folder name"},
      {"one name alone: as it is", u"A name without any folder", 10, u"A name without any folder"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToNarrow(theme::PathTail(c.path, c.maxLength)), ToNarrow(c.shown)) << c.what;

  // Names that differ only at their start, or only at their end, read apart once the
  // row's max_length cuts them where they are drawn.
  std::vector<std::u16string> rows;
  for (const char16_t* name : {u"Alpha Pack - Community Songs Collection 2026",
                               u"Bravo Pack - Community Songs Collection 2026", u"Rock", u"Pop"})
    rows.push_back(theme::PathTail(u"C:/Users/someone/Music/Song Packs/" + std::u16string(name), 30).substr(0, 30));
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(std::unique(rows.begin(), rows.end()), rows.end()) << "every row reads differently";
  EXPECT_NE(std::find(rows.begin(), rows.end(), u".../Alpha Pack - Community Son"), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), u".../Music/Song Packs/Rock"), rows.end());
}

TEST_F(ListTextFit, APathIsCutByItsListsMaxLengthAndDrawnToIt) {
  h.WriteDocument("themes/default/dynamic/t.ini",
                  "<list><id>paths</id><size>10</size><max_length>12</max_length><screen_pos>10,30</screen_pos></list>"
                  "<list><id>open</id><size>10</size><screen_pos>10,60</screen_pos></list>");
  auto theme = h.Load(kWDir, u"t");
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(ToNarrow(theme->FitListTail("paths", u"xx/yyyy/xxxxxxxx")), ".../xxxxxxxx");
  EXPECT_EQ(ToNarrow(theme->FitListTail("paths", u"xx/yy")), "xx/yy");
  EXPECT_EQ(ToNarrow(theme->FitListTail("open", u"xx/yyyy/xxxxxxxxxxxxxxxxxxxx")), "xx/yyyy/xxxxxxxxxxxxxxxxxxxx")
      << "a list without max_length shows a path whole";
  EXPECT_EQ(ToNarrow(theme->FitListTail("none", u"xx/yyyy/xxxxxxxx")), "xx/yyyy/xxxxxxxx");

  theme::MenuListEntry row;
  row.text = theme->FitListTail("paths", u"xx/yyyy/xxxxxxxxyyyy");
  theme->SetListItems(&row, nullptr, 1, "paths");
  h.Render(*theme);
  EXPECT_EQ(Drawn(), "...xxxxxxxx") << "the '/' has no picture; the first 12 characters are drawn";
}

// A list row or a text longer than its max_length draws its first max_length
// characters, as they are; the keys "fit" and "fit_width" and "colour_selected" are
// no keys: a text draws at its own width wherever it stands, and the selected row in
// the list's colour.
TEST_F(ListTextFit, MaxLengthKeepsTheFirstCharactersAndNothingElseFitsATextToItsRoom) {
  h.WriteDocument("themes/default/dynamic/t.ini",
                  "<list><id>rows</id><size>10</size><max_length>7</max_length><screen_pos>10,30</screen_pos>"
                  "<colour>50,50,50</colour><colour_selected>100,0,0</colour_selected></list>"
                  "<text><id>hint</id><dynamic>true</dynamic><size>10</size><fit>squeeze</fit>"
                  "<fit_width>100</fit_width><screen_pos>10,80</screen_pos></text>"
                  "<text><id>next</id><dynamic>true</dynamic><size>10</size><screen_pos>12,80</screen_pos></text>");
  auto theme = h.Load(kWDir, u"t");
  ASSERT_NE(theme, nullptr);
  theme::MenuListEntry row;
  row.text = u"xxxx yyyy";
  int32_t selected = 0;
  theme->SetListItems(&row, &selected, 1, "rows");
  h.Render(*theme);
  EXPECT_EQ(Drawn(), "xxxx yy");
  for (const auto& draw : h.device.draws) EXPECT_FLOAT_EQ(draw.state.material.diffuse.r, 0.5f);

  theme->SetListItems(nullptr, nullptr, 0, "rows");
  theme->SetText("next", u"x");
  theme->SetText("hint", Repeat(u'y', 30));
  h.Render(*theme);
  EXPECT_EQ(Drawn(), std::string(30, 'y') + "x");
  for (const auto& draw : h.device.draws)
    EXPECT_FLOAT_EQ(themetest::RectOf(draw).Size().x, 20.0f) << "every glyph at its own width";
}

}  // namespace
