// Texts fitted to a list's column: measured with the list's font, size and widest
// scale, cut to end in "..." before the next shown column, drawn inside it; on a
// fixture font of known widths and on the shipped song select document and font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/utils.h"
#include "graphics/bitmap_font.h"
#include "platform/clock.h"
#include "platform/gfx/device.h"
#include "recording_theme.h"
#include "theme/menu_theme.h"

namespace {

constexpr std::u16string_view kWDir = u"themes/default/dynamic/";

// The right edge of everything the last Render drew.
float RightmostDrawn(const themetest::RecordingTheme& h) {
  float right = -1.0e9f;
  for (const auto& draw : h.device.draws) right = std::max(right, themetest::RectOf(draw).max.x);
  return right;
}

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

class ListTextFit : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every glyph 16 x 32: at size 10 each is 20 units wide.
    h.WriteFont("themes/default/dynamic/fonts", "default", u"xy. ", 16, 32);
    ASSERT_TRUE(h.LoadFonts(u"themes/default/dynamic/fonts/"));
  }
  themetest::RecordingTheme h;
};

TEST_F(ListTextFit, ColumnEndsOneSpaceBeforeTheNextShownListBesideIt) {
  // 1280 x 720: menu space is 2560 units wide, anchors at 2560 x screen_pos - 1280.
  // "a" starts at 256; "hidden" (alpha 0) and "below" (rows lower down) do not end its
  // column; "b" at 1024 does: 768 units, less a space (20), hold 37 glyphs.
  h.WriteDocument("themes/default/dynamic/t.ini",
                  "<list><id>a</id><size>10</size><view_count>5</view_count><screen_pos>10,30</screen_pos></list>"
                  "<list><id>hidden</id><size>10</size><screen_pos>30,30</screen_pos><alpha>0</alpha></list>"
                  "<list><id>below</id><size>10</size><view_count>2</view_count><screen_pos>20,80</screen_pos></list>"
                  "<list><id>b</id><size>10</size><screen_pos>40,30</screen_pos></list>"
                  "<list><id>limited</id><size>10</size><max_length>10</max_length><screen_pos>10,80</screen_pos></list>"
                  "<list><id>grows</id><size>10</size><screen_pos>60,10</screen_pos><view_count>1</view_count>"
                  " <fx><id>grows</id><inherit_sub_id>true</inherit_sub_id><trigger>hover_on</trigger>"
                  "<target>scale_x</target><fx_type>set</fx_type><end>125</end></fx></list>"
                  "<list><id>centred</id><size>10</size><justification>center</justification>"
                  "<max_length>6</max_length><screen_pos>80,80</screen_pos></list>"
                  "<list><id>narrow</id><size>10</size><view_count>1</view_count><screen_pos>70,50</screen_pos></list>"
                  "<list><id>wall</id><size>10</size><view_count>1</view_count><screen_pos>72,50</screen_pos></list>");
  auto theme = h.Load(kWDir, u"t");
  ASSERT_NE(theme, nullptr);
  struct Case {
    const char* what;
    const char* list;
    std::u16string text;
    std::u16string shown;
  } cases[] = {
      {"fits whole", "a", Repeat(u'x', 37), Repeat(u'x', 37)},
      {"one glyph too many: 34 and the dots", "a", Repeat(u'x', 38), Repeat(u'x', 34) + u"..."},
      {"spaces before the dots go", "a", Repeat(u'x', 33) + u"  yyyyyy", Repeat(u'x', 33) + u"..."},
      {"short", "a", u"xy", u"xy"},
      {"empty", "a", u"", u""},
      {"characters over max_length", "limited", Repeat(u'y', 11), Repeat(u'y', 7) + u"..."},
      {"max_length exactly", "limited", Repeat(u'y', 10), Repeat(u'y', 10)},
      // The screen's right edge (2560 - 1536 = 1024) over the hovered row's 1.25, less
      // a space: 799 units, 39 glyphs, or 36 and the dots.
      {"to the screen's edge at its widest", "grows", Repeat(u'x', 41), Repeat(u'x', 36) + u"..."},
      {"a centred list keeps only max_length", "centred", Repeat(u'x', 60) , Repeat(u'x', 3) + u"..."},
      {"no room for the dots: what fits", "narrow", u"xyxy", u"x"},
      {"no such list", "none", Repeat(u'x', 80), Repeat(u'x', 80)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToNarrow(theme->FitListText(c.list, c.text)), ToNarrow(c.shown)) << c.what;
  }

  // Drawn, the cut text ends left of "b".
  theme::MenuListEntry row;
  row.text = theme->FitListText("a", Repeat(u'x', 200));
  theme->SetListItems(&row, nullptr, 1, "a");
  h.Render(*theme);
  ASSERT_EQ(h.device.draws.size(), 37u);
  EXPECT_LE(RightmostDrawn(h), 1024.0f - 1280.0f);
}

TEST_F(ListTextFit, ATypedLineKeepsItsEndAndALongLineBreaksBetweenWords) {
  // "a" starts at 256 and ends before "b" at 1024: 37 glyphs of 20 units.
  h.WriteDocument("themes/default/dynamic/t.ini",
                  "<list><id>a</id><size>10</size><view_count>5</view_count><screen_pos>10,30</screen_pos></list>"
                  "<list><id>b</id><size>10</size><screen_pos>40,30</screen_pos></list>"
                  "<list><id>limited</id><size>10</size><max_length>10</max_length><screen_pos>10,80</screen_pos></list>");
  auto theme = h.Load(kWDir, u"t");
  ASSERT_NE(theme, nullptr);
  // The end of a typed line: the dots, then its last 34 characters.
  const std::u16string typed = Repeat(u'x', 30) + Repeat(u'y', 40);
  EXPECT_EQ(ToNarrow(theme->FitListTail("a", typed)), "..." + std::string(34, 'y'));
  EXPECT_EQ(ToNarrow(theme->FitListTail("a", Repeat(u'x', 37))), std::string(37, 'x'));
  EXPECT_EQ(ToNarrow(theme->FitListTail("limited", Repeat(u'y', 11))), "..." + std::string(7, 'y'));

  struct Case {
    const char* what;
    std::u16string text;
    std::vector<std::string> rows;
  } cases[] = {
      {"fits", u"xy yx", {"xy yx"}},
      {"broken at the last space that fits",
       Repeat(u'x', 20) + u" " + Repeat(u'y', 10) + u" " + Repeat(u'x', 10),
       {std::string(20, 'x') + " " + std::string(10, 'y'), std::string(10, 'x')}},
      {"spaces at the break go", Repeat(u'x', 36) + u"   y", {std::string(36, 'x'), "y"}},
      {"a word longer than a row is broken where the row ends", Repeat(u'y', 80),
       {std::string(37, 'y'), std::string(37, 'y'), std::string(6, 'y')}},
      {"empty", u"", {""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows;
    for (const std::u16string& row : theme->WrapListText("a", c.text)) rows.push_back(ToNarrow(row));
    EXPECT_EQ(rows, c.rows) << c.what;
  }
  std::vector<std::string> limited;
  for (const std::u16string& row : theme->WrapListText("limited", u"xx yy xxyy yx")) limited.push_back(ToNarrow(row));
  EXPECT_EQ(limited, (std::vector<std::string>{"xx yy xxyy", "yx"})) << "max_length bounds a row too";
}

// A hint that squeezes: wider than the room before the next icon on its line, its
// letters draw narrower and end before that icon; a short one keeps its width.
TEST_F(ListTextFit, ASqueezedTextEndsBeforeTheIconBesideIt) {
  h.WriteDocument("themes/default/dynamic/t.ini",
                  "<text><id>hint</id><dynamic>true</dynamic><size>10</size><fit>squeeze</fit>"
                  "<screen_pos>10,50</screen_pos></text>"
                  "<text><id>next</id><dynamic>true</dynamic><size>10</size><screen_pos>30,50</screen_pos></text>"
                  "<text><id>below</id><dynamic>true</dynamic><size>10</size><screen_pos>20,60</screen_pos></text>"
                  "<text><id>boxed</id><dynamic>true</dynamic><size>10</size><fit>squeeze</fit><fit_width>120</fit_width>"
                  "<justification>center</justification><screen_pos>50,80</screen_pos></text>");
  auto theme = h.Load(kWDir, u"t");
  ASSERT_NE(theme, nullptr);
  const theme::ThemeText* hint = nullptr;
  for (const auto& t : theme->Texts())
    if (t->id == u"hint") hint = t.get();
  ASSERT_NE(hint, nullptr);
  // From 256 to "next" at 768, less a space (20): 492 units; "below" is on another line.
  EXPECT_FLOAT_EQ(theme->TextRoom(*hint), 492.0f);
  // A text on a bar narrower than its line holds to the bar's width.
  for (const auto& t : theme->Texts()) {
    if (t->id == u"boxed") {
      EXPECT_FLOAT_EQ(theme->TextRoom(*t), 120.0f);
    }
  }
  theme->SetText("next", u"x");
  struct Case {
    const char* what;
    size_t glyphs;
    float right;  // where the hint's letters end
  } cases[] = {
      {"fits as it is", 20, 256.0f + 400.0f},
      {"squeezed to the room", 30, 256.0f + 492.0f},
      {"at its tightest, then cut", 60, 256.0f + 492.0f},
  };
  for (const Case& c : cases) {
    theme->SetText("hint", Repeat(u'y', c.glyphs));
    h.Render(*theme);
    float right = -1.0e9f;
    for (const auto& draw : h.device.draws) {
      const themetest::DrawnRect rect = themetest::RectOf(draw);
      if (rect.Centre().x < 768.0f - 1280.0f - 15.0f) right = std::max(right, rect.max.x);
    }
    // Within one squeezed glyph of the room's end, never past it.
    EXPECT_LE(right, c.right - 1280.0f + 0.5f) << c.what;
    EXPECT_GE(right, c.right - 1280.0f - 14.5f) << c.what;
  }
}

TEST(ListTextFitShipped, SongSelectNamesAndArtistsEndInDotsInsideTheirColumns) {
  // The shipped song select document and font of the run folder.
  themetest::RecordingTheme h;
  const std::u16string run = ToWide(VELORIN_TEST_RUN_DIR);
  ASSERT_TRUE(h.LoadFonts(run + u"/themes/default/dynamic/fonts/"));
  auto theme = h.Load(run + u"/themes/default/dynamic/", u"menu_songselect");
  ASSERT_NE(theme, nullptr);
  const graphics::BitmapFont* font = h.context.fonts.FindFont(u"default");
  ASSERT_NE(font, nullptr);

  // Wide capitals, too many for either column, and short texts that fit.
  const std::u16string longArtist = u"WWWW MMMM WWWW MMMM WWWW MMMM WWWW";
  const std::u16string longName = u"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMM";
  // The first row of both lists, 34 % down the screen: 1440 x (0.5 - 0.34) up from the middle.
  constexpr float kRowY = 230.4f;
  struct Case {
    const char* list;
    float nextColumn;  // the screen_pos x of the next shown column, in percent
    float widest;      // the rows' largest scale
  } cases[] = {{"list_artist", 52.0f, 1.0f}, {"list_name", 30.0f, 1.08f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const std::u16string text = std::string(c.list) == "list_artist" ? longArtist : longName;
    const std::u16string shown = theme->FitListText(c.list, text);
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
    EXPECT_EQ(text.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << "a beginning of the text";
    EXPECT_EQ(theme->FitListText(c.list, u"Abba"), u"Abba");

    // Drawn as the hovered row would be, it ends before the next column.
    theme::MenuListEntry row;
    row.text = shown;
    int32_t selected = 0;
    theme->SetListItems(&row, &selected, 1, c.list);
    theme->TriggerEvent(c.list, "0", "hover_on");
    h.Render(*theme);
    const float nextLeft = 2560.0f * (c.nextColumn / 100.0f) - 1280.0f;
    float right = -1.0e9f;
    size_t glyphs = 0;
    for (const auto& draw : h.device.draws) {
      const auto* texture = draw.state.textures[0];
      const bool glyph = std::any_of(font->glyphs.begin(), font->glyphs.end(),
                                     [&](const graphics::Image& g) { return g.texture && g.texture == texture; });
      // The row's glyphs: not the cursor bar, nor the letters of the other texts.
      const themetest::DrawnRect rect = themetest::RectOf(draw);
      if (!glyph || std::fabs(rect.Centre().y - kRowY) > 30.0f) continue;
      ++glyphs;
      right = std::max(right, rect.max.x);
    }
    const auto drawable = std::count_if(shown.begin(), shown.end(), [&](char16_t c) {
      return c < 256 && font->glyphs[c].texture != nullptr;
    });
    EXPECT_EQ(glyphs, static_cast<size_t>(drawable)) << "the row's glyphs, every one";
    EXPECT_LE(right, nextLeft);
    // And it is not cut much shorter than it must be: three more glyphs would not fit.
    const float start = c.list == std::string("list_artist") ? 2560.0f * 0.30f - 1280.0f : 2560.0f * 0.06f - 1280.0f;
    const float wider = graphics::FontManager::MeasureText(*font, text.substr(0, shown.size()), 7.0f) * c.widest;
    EXPECT_GT(start + wider, nextLeft - graphics::FontManager::MeasureText(*font, u"W...", 7.0f) * c.widest);
    theme->TriggerEvent(c.list, "0", "hover_off");
    theme->SetListItems(nullptr, nullptr, 0, c.list);
  }
}

}  // namespace

namespace {

// Song select shows a song's play count and length whole: the largest count a file
// holds and a length of hundreds of hours fit their columns of the shipped document
// and font.
TEST(ListTextFitShipped, SongSelectHoldsTheLargestCountAndLengthWhole) {
  themetest::RecordingTheme h;
  const std::u16string run = ToWide(VELORIN_TEST_RUN_DIR);
  ASSERT_TRUE(h.LoadFonts(run + u"/themes/default/dynamic/fonts/"));
  auto theme = h.Load(run + u"/themes/default/dynamic/", u"menu_songselect");
  ASSERT_NE(theme, nullptr);
  const struct {
    const char* list;
    std::u16string_view text;
  } cases[] = {
      {"list_play_count", u"2147483647"},
      {"list_song_length", u"596:31:23"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToNarrow(theme->FitListText(c.list, c.text)), ToNarrow(c.text)) << c.list;
}

}  // namespace

namespace {

// The song's title and artist on the band over the board, as the shipped document and
// fonts draw them: a long one takes the band's face, its letters narrower where they
// must be, and ends in "..." within it; a short one draws whole.
TEST(ListTextFitShipped, TheTitleAndArtistOverTheBoardFitTheirBandAndEndInDots) {
  platform::ScopedFakeClock clock;
  themetest::RecordingTheme h;
  const std::u16string run = ToWide(VELORIN_TEST_RUN_DIR);
  ASSERT_TRUE(h.LoadFonts(run + u"/themes/default/dynamic/fonts/"));
  auto theme = h.Load(run + u"/themes/default/dynamic/", u"game_osd");
  ASSERT_NE(theme, nullptr);
  const theme::ThemeImage* band = nullptr;
  for (const auto& image : theme->Images())
    if (image->id == u"title_band") band = image.get();
  ASSERT_NE(band, nullptr);
  // The band's face: the opaque span of its picture's middle row.
  platform::gfx::ImageData picture;
  ASSERT_TRUE(platform::gfx::DecodeImageFile(ToNarrow(run) + "/themes/default/dynamic/" + ToNarrow(band->path), picture));
  int faceFrom = -1, faceTo = -1;
  for (int x = 0; x < picture.width; ++x) {
    if (picture.rgba[static_cast<size_t>(((picture.height / 2) * picture.width + x) * 4 + 3)] < 128) continue;
    if (faceFrom < 0) faceFrom = x;
    faceTo = x + 1;
  }
  ASSERT_GE(faceFrom, 0);

  std::u16string title = u"Copper Lanterns", artist = u"The Quiet Meridian";
  while (title.size() < 160) title += u" Reflected On The Water Of The Old Harbour";
  while (artist.size() < 160) artist += u" And The Long Winding Orchestra";
  struct Case {
    const char* id;
    const char16_t* font;
    std::u16string text;
    bool cut;
  } cases[] = {
      {"song_name", u"title", title, true},
      {"song_artist", u"default", artist, true},
      {"song_name", u"title", u"Copper Lanterns", false},
      {"song_artist", u"default", u"The Quiet Meridian", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + (c.cut ? " long" : " short"));
    theme->SetText("song_name", u"");
    theme->SetText("song_artist", u"");
    theme->SetText(c.id, c.text);
    clock.clock.AdvanceMs(2000);  // past the texts' fade in
    h.Render(*theme);
    const graphics::BitmapFont* font = h.context.fonts.FindFont(c.font);
    ASSERT_NE(font, nullptr);
    float bandLeft = 0.0f, bandRight = 0.0f;
    std::vector<themetest::DrawnRect> glyphs;
    std::vector<bool> dots;
    for (const auto& draw : h.device.draws) {
      const auto* texture = draw.state.textures[0];
      const themetest::DrawnRect rect = themetest::RectOf(draw);
      if (band->image.texture && texture == band->image.texture) {
        bandLeft = rect.min.x + rect.Size().x * static_cast<float>(faceFrom) / static_cast<float>(picture.width);
        bandRight = rect.min.x + rect.Size().x * static_cast<float>(faceTo) / static_cast<float>(picture.width);
        continue;
      }
      const auto glyph = std::find_if(font->glyphs.begin(), font->glyphs.end(),
                                      [&](const graphics::Image& g) { return g.texture && g.texture == texture; });
      if (glyph == font->glyphs.end()) continue;
      glyphs.push_back(rect);
      dots.push_back(glyph - font->glyphs.begin() == '.');
    }
    ASSERT_LT(bandLeft, bandRight) << "the band is drawn";
    ASSERT_FALSE(glyphs.empty());
    float left = 1.0e9f, right = -1.0e9f;
    for (const auto& g : glyphs) {
      left = std::min(left, g.min.x);
      right = std::max(right, g.max.x);
    }
    EXPECT_GE(left, bandLeft) << "the letters stand on the band's face";
    EXPECT_LE(right, bandRight);
    const size_t n = glyphs.size();
    if (c.cut) {
      ASSERT_GT(n, 3u);
      EXPECT_TRUE(dots[n - 1] && dots[n - 2] && dots[n - 3]) << "it ends in dots";
      EXPECT_GT(n, 48u) << "the band's room, not a count of characters";
      EXPECT_GT(right - left, 0.8f * (bandRight - bandLeft)) << "it takes the band's room";
    } else {
      const auto drawable = std::count_if(c.text.begin(), c.text.end(),
                                          [&](char16_t ch) { return ch < 256 && font->glyphs[ch].texture != nullptr; });
      EXPECT_EQ(n, static_cast<size_t>(drawable)) << "whole";
    }
  }
}

}  // namespace
