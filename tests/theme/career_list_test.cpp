// The shipped career list document with its font, in each language: every one of the
// fifteen instrument tracks has its song-count column shown under a heading of its own
// that begins at the column (a slanted heading rises from the column's top), in text as
// large as the song list's rows, on a 1280 x 720 screen, and no two headings run into
// each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/glm.hpp>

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

// A heading as drawn: the band its line of text covers, in menu units (2560 across the
// screen, 0 in the middle, y upwards), from where the line begins to where it ends, as
// high as a line of its size; a slanted heading turns about its anchor.
struct Heading {
  std::string track;
  glm::vec2 from, to;
  float height;
  glm::vec2 Along() const { return glm::normalize(to - from); }
  glm::vec2 Across() const { return {-Along().y, Along().x}; }
  glm::vec2 Centre() const { return (from + to) * 0.5f; }
};

// The two bands, each widened by half the gap all round, share a point: no axis of
// either band separates them.
bool RunInto(const Heading& a, const Heading& b, float gap) {
  for (const glm::vec2 axis : {a.Along(), a.Across(), b.Along(), b.Across()}) {
    auto halfExtent = [&](const Heading& h) {
      const float length = glm::length(h.to - h.from) + gap;
      const float height = h.height + gap;
      return 0.5f * (length * std::fabs(glm::dot(h.Along(), axis)) + height * std::fabs(glm::dot(h.Across(), axis)));
    };
    if (std::fabs(glm::dot(a.Centre() - b.Centre(), axis)) >= halfExtent(a) + halfExtent(b)) return false;
  }
  return true;
}

TEST(CareerListShipped, EveryTrackHasAReadableColumnUnderItsOwnHeading) {
  const std::u16string run = ToWide(VELORIN_TEST_RUN_DIR);
  for (int32_t language = 0; language < 4; ++language) {
    SCOPED_TRACE("language " + std::to_string(language));
    themetest::RecordingTheme h;
    h.SetLanguage(language);
    ASSERT_TRUE(h.LoadFonts(run + u"/themes/default/dynamic/fonts/"));
    auto theme = h.Load(run + u"/themes/default/dynamic/", u"menu_career");
    ASSERT_NE(theme, nullptr);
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
      const glm::vec2 anchor(2560.0f * heading->screenPos.x - 1280.0f, 720.0f - 1440.0f * heading->screenPos.y);
      const float turn = heading->transform.rotation.z;
      const glm::vec2 along(std::cos(turn), std::sin(turn));
      const float before = heading->transform.justification.x * width;
      const Heading drawn{track, anchor - along * before, anchor + along * (width - before),
                          graphics::FontManager::LineHeight(heading->size) * 0.5f};
      for (const glm::vec2 end : {drawn.from, drawn.to}) {
        EXPECT_GE(end.x, -1280.0f) << "off the screen's left";
        EXPECT_LE(end.x, 1280.0f) << "off the screen's right";
        EXPECT_LE(end.y, 720.0f) << "off the screen's top";
      }
      // Its near end stands over its own column, not over a neighbour's.
      const float columnX = 2560.0f * column->screenPos.x - 1280.0f;
      const glm::vec2 nearEnd = drawn.from.y < drawn.to.y ? drawn.from : drawn.to;
      EXPECT_NEAR(nearEnd.x, columnX, 0.3f * 2560.0f * 0.043f) << "the heading begins away from its column";
      headings.push_back(drawn);
    }
    // Headings keep a gap between them.
    const graphics::BitmapFont* font = h.context.fonts.FindFont(u"default");
    ASSERT_NE(font, nullptr);
    const float gap = graphics::FontManager::MeasureText(*font, u" ", kReadableSize);
    for (size_t a = 0; a < headings.size(); ++a)
      for (size_t b = a + 1; b < headings.size(); ++b) {
        EXPECT_FALSE(RunInto(headings[a], headings[b], gap)) << headings[a].track << " and " << headings[b].track << " overlap";
      }
  }
}

}  // namespace
