// Bitmap fonts on tiny picture fixtures: loading by code, measuring, justification,
// highlights, case, length limits and font choice, read from the Recording log.
#include <gtest/gtest.h>

#include "gfx_fixtures.h"
#include "graphics/bitmap_font.h"
#include "graphics/game_assets.h"
#include "platform/gfx/recording_device.h"
#include "test_support.h"

namespace {

namespace gfx = platform::gfx;
using graphics::FontManager;

class BitmapFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.MakeDir("fonts/Big");
    dir.MakeDir("fonts/big2");
    // 'A' 8 wide, 'B' 16 wide (named with a leading zero), space 4 wide, all 16 high.
    ASSERT_TRUE(gfxtest::WritePng(dir.Path("fonts/Big/65.png"), 8, 16, 0xFFFFFFFF));
    ASSERT_TRUE(gfxtest::WritePng(dir.Path("fonts/Big/066.png"), 16, 16, 0xFFFFFFFF));
    ASSERT_TRUE(gfxtest::WritePng(dir.Path("fonts/Big/32.png"), 4, 16, 0xFFFFFFFF));
    ASSERT_TRUE(gfxtest::WritePng(dir.Path("fonts/Big/C.png"), 50, 16, 0xFFFFFFFF));    // code 0: ignored
    ASSERT_TRUE(gfxtest::WritePng(dir.Path("fonts/Big/300.png"), 50, 16, 0xFFFFFFFF));  // past 255: ignored
    ASSERT_TRUE(gfxtest::WritePng(dir.Path("fonts/big2/65.png"), 2, 16, 0xFFFFFFFF));
    fonts.Init(&device, &assets);
    ASSERT_TRUE(fonts.LoadAll(dir.WPath("fonts/")));
    device.ClearLog();
  }
  // Left and right edges of each drawn glyph.
  std::vector<std::pair<float, float>> Edges() const {
    std::vector<std::pair<float, float>> out;
    for (const auto& d : device.draws) {
      float lo = 1e9f, hi = -1e9f;
      for (const auto& v : d.vertices) {
        lo = std::min(lo, v.world.x);
        hi = std::max(hi, v.world.x);
      }
      out.emplace_back(lo, hi);
    }
    return out;
  }
  testsupport::TempDir dir;
  gfx::RecordingRenderDevice device;
  graphics::GameAssets assets{&device};
  FontManager fonts;
};

TEST_F(BitmapFontTest, LoadsCodesFromNumberedFiles) {
  EXPECT_EQ(fonts.FontCount(), 2u);
  const graphics::BitmapFont* big = fonts.FindFont(u"BIG");
  ASSERT_NE(big, nullptr);
  EXPECT_NE(big->glyphs['A'].texture, nullptr);
  EXPECT_NE(big->glyphs['B'].texture, nullptr);
  EXPECT_NE(big->glyphs[' '].texture, nullptr);
  for (int c = 0; c < 256; ++c)
    if (c != 'A' && c != 'B' && c != ' ') {
      EXPECT_EQ(big->glyphs[c].texture, nullptr) << c;
    }
}

TEST_F(BitmapFontTest, MeasureTable) {
  const graphics::BitmapFont& big = *fonts.FindFont(u"Big");
  struct Case {
    std::u16string text;
    float size;
    float width;
  };
  const Case cases[] = {
      {u"AB", 0.0f, 48.0f},           // pixel widths, 2 units a pixel
      {u"AB", 4.0f, 24.0f},           // 2 x size high: A 8, B 16 wide
      {u"A B", 0.0f, 56.0f},
      {u"A\tB", 0.0f, 48.0f},         // a tab takes no room
      {u"A\u0100B", 0.0f, 48.0f},     // nor does a code past 255
      {u"Ac", 0.0f, 16.0f},           // nor a code without a picture
      {u"", 0.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(FontManager::MeasureText(big, c.text, c.size), c.width);
}

TEST_F(BitmapFontTest, JustificationTable) {
  struct Case {
    float justification;
    float scaleX;
    float firstLeft;
  };
  // "AB" is 48 units wide at size 0.
  const Case cases[] = {{0.0f, 1.0f, 100.0f}, {0.5f, 1.0f, 76.0f}, {1.0f, 1.0f, 52.0f}, {0.5f, 2.0f, 52.0f}};
  for (const Case& c : cases) {
    graphics::Transform t;
    t.position.x = 100.0f;
    t.justification.x = c.justification;
    t.scale.x = c.scaleX;
    device.ClearLog();
    ASSERT_TRUE(fonts.DrawText(&t, 0, 0, -1, -1, u"AB", u"Big", 0.0f));
    auto edges = Edges();
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_NEAR(edges[0].first, c.firstLeft, 1e-3) << c.justification;
    EXPECT_NEAR(edges[0].second, edges[1].first, 1e-3) << "glyphs sit edge to edge";
    EXPECT_NEAR(edges[1].second - edges[0].first, 48.0f * c.scaleX, 1e-3);
  }
}

TEST_F(BitmapFontTest, ALineStandsItsLineHeightTimesTheScaleHighWhateverThePictures) {
  // The pictures are 16 pixels high; a font of 64-pixel pictures stands as high.
  dir.MakeDir("fonts/Tall");
  ASSERT_TRUE(gfxtest::WritePng(dir.Path("fonts/Tall/65.png"), 32, 64, 0xFFFFFFFF));
  ASSERT_TRUE(fonts.LoadFont(dir.WPath("fonts/Tall/"), u"Tall"));
  for (const char16_t* font : {u"Big", u"Tall"}) {
    for (float scale : {1.0f, 0.5f}) {
      graphics::Transform t;
      t.scale.y = scale;
      device.ClearLog();
      ASSERT_TRUE(fonts.DrawText(&t, 0, 0, -1, -1, u"A", font, 6.0f));
      ASSERT_EQ(device.draws.size(), 1u);
      float lo = 1e9f, hi = -1e9f;
      for (const auto& v : device.draws[0].vertices) {
        lo = std::min(lo, v.world.y);
        hi = std::max(hi, v.world.y);
      }
      EXPECT_NEAR(hi - lo, FontManager::LineHeight(6.0f) * scale, 1e-3);
    }
  }
}

TEST_F(BitmapFontTest, HighlightCaseAndLengthTable) {
  struct Case {
    const char* what;
    int32_t textCase, maxLength, first, last;
    std::u16string text;
    std::vector<bool> highlighted;  // per drawn glyph
  };
  const Case cases[] = {
      {"third to fifth highlighted", 0, 0, 2, 4, u"ABABAB", {false, false, true, true, true, false}},
      {"first after last: none", 0, 0, 4, 2, u"ABAB", {false, false, false, false}},
      {"length limit", 0, 3, -1, -1, u"ABABA", {false, false, false}},
      {"limit past the end", 0, 9, -1, -1, u"AB", {false, false}},
      {"upper case", 1, 0, -1, -1, u"ab", {false, false}},
      {"lower case leaves nothing drawable", 2, 0, -1, -1, u"AB", {}},
  };
  graphics::Transform t;
  t.colour = {1, 0, 0};
  t.highlight = {0, 0, 1};
  for (const Case& c : cases) {
    device.ClearLog();
    EXPECT_TRUE(fonts.DrawText(&t, c.textCase, c.maxLength, c.first, c.last, c.text, u"big", 0.0f)) << c.what;
    ASSERT_EQ(device.draws.size(), c.highlighted.size()) << c.what;
    for (size_t i = 0; i < c.highlighted.size(); ++i) {
      glm::vec4 expected = c.highlighted[i] ? glm::vec4(0, 0, 1, 1) : glm::vec4(1, 0, 0, 1);
      EXPECT_EQ(device.draws[i].state.material.diffuse, expected) << c.what << " glyph " << i;
      EXPECT_EQ(glm::vec3(device.draws[i].state.material.emissive), glm::vec3(expected)) << c.what;
    }
  }
}

// A text longer than its element's max_length shows its first max_length characters,
// as they are: no dots are put in, no space taken out.
TEST_F(BitmapFontTest, ATextOverItsMaxLengthKeepsItsFirstCharacters) {
  dir.MakeDir("fonts/Dots");
  // Each character its own width, so the drawn glyphs spell what was drawn.
  ASSERT_TRUE(gfxtest::WritePng(dir.Path("fonts/Dots/65.png"), 8, 16, 0xFFFFFFFF));  // A
  ASSERT_TRUE(gfxtest::WritePng(dir.Path("fonts/Dots/66.png"), 16, 16, 0xFFFFFFFF));  // B
  ASSERT_TRUE(gfxtest::WritePng(dir.Path("fonts/Dots/32.png"), 4, 16, 0xFFFFFFFF));  // space
  ASSERT_TRUE(gfxtest::WritePng(dir.Path("fonts/Dots/46.png"), 2, 16, 0xFFFFFFFF));  // .
  ASSERT_TRUE(fonts.LoadFont(dir.WPath("fonts/Dots/"), u"Dots"));
  auto drawn = [&] {
    std::string out;
    for (const auto& [left, right] : Edges()) {
      const float w = right - left;
      out += w > 24.0f ? 'B' : w > 12.0f ? 'A' : w > 6.0f ? ' ' : '.';
    }
    return out;
  };
  struct Case {
    const char* what;
    int32_t maxLength;
    std::u16string text;
    std::string shown;
  } cases[] = {
      {"the first six", 6, u"ABABABAB", "ABABAB"},
      {"a space at the cut stays", 3, u"AB ABAB", "AB "},
      {"dots of the text itself are kept", 5, u"A.B..AB", "A.B.."},
      {"exactly the limit: whole", 4, u"ABAB", "ABAB"},
      {"no limit: whole", 0, u"ABABABABAB", "ABABABABAB"},
      {"one", 1, u"BA", "B"},
  };
  for (const Case& c : cases) {
    device.ClearLog();
    graphics::Transform t;
    ASSERT_TRUE(fonts.DrawText(&t, 0, c.maxLength, -1, -1, c.text, u"Dots", 0.0f)) << c.what;
    EXPECT_EQ(drawn(), c.shown) << c.what;
  }
}

TEST_F(BitmapFontTest, LaterFontOfTheSameNameWinsAndMissingDrawsNothing) {
  ASSERT_TRUE(fonts.LoadFont(dir.WPath("fonts/big2/"), u"bIG"));
  graphics::Transform t;
  ASSERT_TRUE(fonts.DrawText(&t, 0, 0, -1, -1, u"A", u"Big", 0.0f));
  auto edges = Edges();
  ASSERT_EQ(edges.size(), 1u);
  EXPECT_NEAR(edges[0].second - edges[0].first, 4.0f, 1e-3);  // the 2-pixel picture
  device.ClearLog();
  EXPECT_FALSE(fonts.DrawText(&t, 0, 0, -1, -1, u"A", u"Nope", 0.0f));
  t.alpha = 0.001f;
  EXPECT_FALSE(fonts.DrawText(&t, 0, 0, -1, -1, u"A", u"Big", 0.0f));
  EXPECT_TRUE(device.draws.empty());
  FontManager empty;
  empty.Init(&device, &assets);
  t.alpha = 1.0f;
  EXPECT_FALSE(empty.DrawText(&t, 0, 0, -1, -1, u"A", u"Big", 0.0f));
}

// The themes' fonts are read again at every theme reload: the list keeps one copy of
// each folder, and the folder read last is the one drawn.
TEST_F(BitmapFontTest, AFolderLoadedAgainReplacesItsCopyAndGoesLast) {
  for (int again = 0; again < 3; ++again) ASSERT_TRUE(fonts.LoadAll(dir.WPath("fonts/")));
  EXPECT_EQ(fonts.FontCount(), 2u);
  auto widthOfA = [&] {
    device.ClearLog();
    graphics::Transform t;
    EXPECT_TRUE(fonts.DrawText(&t, 0, 0, -1, -1, u"A", u"Big", 0.0f));
    const auto edges = Edges();
    return edges.size() == 1 ? edges[0].second - edges[0].first : -1.0f;
  };
  ASSERT_TRUE(fonts.LoadFont(dir.WPath("fonts/big2/"), u"Big"));
  EXPECT_NEAR(widthOfA(), 4.0f, 1e-3);  // big2's 2-pixel picture
  ASSERT_TRUE(fonts.LoadFont(dir.WPath("fonts/Big/"), u"Big"));
  EXPECT_NEAR(widthOfA(), 16.0f, 1e-3);  // Big's own 8-pixel picture, read last
  EXPECT_EQ(fonts.FontCount(), 2u);
}

TEST_F(BitmapFontTest, RotatedStringTurnsAboutItsAnchor) {
  graphics::Transform t;
  t.position = {100, 0, 0};
  t.rotation.z = 3.14159265f;  // half a turn: the string lies left of the anchor
  ASSERT_TRUE(fonts.DrawText(&t, 0, 0, -1, -1, u"AB", u"Big", 0.0f));
  auto edges = Edges();
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_NEAR(edges[0].second, 100.0f, 1e-3);
  EXPECT_NEAR(edges[1].first, 52.0f, 1e-3);
}

}  // namespace
