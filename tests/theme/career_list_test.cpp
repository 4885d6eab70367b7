// The shipped career list document with its font, in each language: every one of the
// fifteen instrument tracks has its song-count column shown under a heading of its own,
// in text as large as the song list's rows, on a 1280 x 720 screen, and no two headings
// run into each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/utils.h"
#include "graphics/bitmap_font.h"
#include "recording_theme.h"
#include "theme/menu_theme.h"
#include "theme/theme_list.h"
#include "theme/theme_text.h"

namespace {

// The tracks in the order the screen fills its columns.
const char* const kTracks[] = {"drums",       "bass",          "guitar",       "keys",        "vocals",
                               "drums_real",  "bass_real",     "guitar_real",  "keys_real",   "vocals_harm",
                               "dance",       "drums_real_vl", "keys_real_vl", "guitar_coop", "rhythm"};
// The song list's rows are drawn at this size: about 12 pixels of text at 720 lines.
constexpr float kReadableSize = 7.0f;

TEST(CareerListShipped, EveryTrackHasAReadableColumnUnderItsOwnHeading) {
  const std::u16string run = ToWide(VELORIN_TEST_RUN_DIR);
  for (int32_t language = 0; language < 4; ++language) {
    SCOPED_TRACE("language " + std::to_string(language));
    themetest::RecordingTheme h;
    h.SetLanguage(language);
    ASSERT_TRUE(h.LoadFonts(run + u"/themes/default/dynamic/fonts/"));
    auto theme = h.Load(run + u"/themes/default/dynamic/", u"menu_career");
    ASSERT_NE(theme, nullptr);
    struct Heading {
      std::string track;
      float y, left, right;  // menu units: 2560 across the screen, 0 in the middle
    };
    std::vector<Heading> headings;
    float previousColumn = -1.0f;
    for (const char* track : kTracks) {
      SCOPED_TRACE(track);
      const theme::ThemeList* column = nullptr;
      for (const auto& l : theme->Lists())
        if (theme::SameName(ToWide("list_career_" + std::string(track)), l->id)) column = dynamic_cast<const theme::ThemeList*>(l.get());
      const theme::ThemeText* heading = nullptr;
      for (const auto& t : theme->Texts())
        if (theme::SameName(ToWide("head_" + std::string(track)), t->id)) heading = t.get();
      ASSERT_NE(column, nullptr);
      ASSERT_NE(heading, nullptr) << "a column without a heading";
      EXPECT_TRUE(column->transform.Visible()) << "the column is hidden";
      EXPECT_TRUE(heading->transform.Visible());
      EXPECT_GE(column->size, kReadableSize);
      EXPECT_GE(heading->size, kReadableSize);
      EXPECT_GT(column->screenPos.x, previousColumn) << "the columns stand in the tracks' order";
      previousColumn = column->screenPos.x;
      EXPECT_NEAR(heading->screenPos.x, column->screenPos.x, 0.001f) << "the heading stands over its column";
      EXPECT_LT(heading->screenPos.y, column->screenPos.y);
      EXPECT_FALSE(heading->text.empty());
      const graphics::BitmapFont* font = h.context.fonts.FindFont(heading->font);
      ASSERT_NE(font, nullptr);
      const float width = graphics::FontManager::MeasureText(*font, heading->text, heading->size);
      const float centre = 2560.0f * heading->screenPos.x - 1280.0f;
      headings.push_back({track, heading->screenPos.y, centre - width / 2.0f, centre + width / 2.0f});
      EXPECT_GE(headings.back().left, -1280.0f) << "off the screen's left";
      EXPECT_LE(headings.back().right, 1280.0f) << "off the screen's right";
    }
    // Headings on one line keep a gap between them.
    const graphics::BitmapFont* font = h.context.fonts.FindFont(u"default");
    ASSERT_NE(font, nullptr);
    const float gap = graphics::FontManager::MeasureText(*font, u" ", kReadableSize);
    for (size_t a = 0; a < headings.size(); ++a)
      for (size_t b = a + 1; b < headings.size(); ++b) {
        if (headings[a].y != headings[b].y) continue;
        EXPECT_TRUE(headings[a].right + gap <= headings[b].left || headings[b].right + gap <= headings[a].left)
            << headings[a].track << " and " << headings[b].track << " overlap";
      }
  }
}

}  // namespace
