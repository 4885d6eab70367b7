// Drawing images, texts and backgrounds on the Recording back end: anchors, colour
// and alpha, device states of the flags, replacement of texts by child images,
// highlights, value fxs, swapped textures and background fall-backs.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "graphics/bitmap_font.h"
#include "platform/clock.h"
#include "recording_theme.h"
#include "theme/menu_theme.h"

namespace {

namespace gfx = platform::gfx;
using themetest::RecordingTheme;
using themetest::RectOf;

// This is the default theme's folder, in narrow form for the harness's file writers and in wide
// form for Load.
constexpr const char* kDir = "themes/default/dynamic/";
constexpr std::u16string_view kWDir = u"themes/default/dynamic/";

std::string At(const char* relative) { return std::string(kDir) + relative; }

// Screen units span 1440 vertically (+720 at the top, -720 at the bottom), and the width follows
// the aspect ratio. At 1920 x 1080 the half-width is 720 x 16/9 = 1280, so the position 0,0 lands
// at (-1280, 720). At 1024 x 768 the half-width is 960, so 100,100 lands at (960, -720).
TEST(ThemeImageDraw, ScreenAnchorMovesByTheWindowsAspect) {
  struct Case {
    int width, height;
    const char* screenPos;
    float x, y;
    bool drawn;
  } cases[] = {
      {1920, 1080, "0,0", -1280.0f, 720.0f, true},
      {1280, 720, "50,50", 0.0f, 0.0f, true},
      {1024, 768, "100,100", 960.0f, -720.0f, true},
      {1280, 720, "75,25", 640.0f, 360.0f, true},
      {1280, 0, "50,50", 0.0f, 0.0f, false},  // a minimised window draws nothing
      {0, 720, "50,50", 0.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    // The harness is built with a nonzero size, using 16 when a dimension is 0. The real size,
    // zero dimension included, reaches the theme only through SetWindowSize.
    RecordingTheme h(c.width > 0 ? c.width : 16, c.height > 0 ? c.height : 16);
    h.SetWindowSize(c.width, c.height);
    h.WritePicture(At("p.png"), 8, 8);
    h.WriteDocument(At("a.ini"), std::string("<image><path>p.png</path><screen_pos>") + c.screenPos +
                                     "</screen_pos></image>");
    auto theme = h.Load(kWDir, u"a");
    ASSERT_NE(theme, nullptr);
    const auto& draws = h.Render(*theme);
    ASSERT_EQ(draws.size(), c.drawn ? 1u : 0u) << c.screenPos << " " << c.width << "x" << c.height;
    if (!c.drawn) continue;
    const auto r = RectOf(draws[0]);
    EXPECT_NEAR(r.Centre().x, c.x, 0.01f) << c.screenPos;
    EXPECT_NEAR(r.Centre().y, c.y, 0.01f) << c.screenPos;
    // At the default scale an 8-pixel picture is 16 units wide, whatever the window's aspect.
    EXPECT_NEAR(r.Size().x, 16.0f, 0.01f) << "a pixel is two units at scale 100";
  }
}

// A colour of 100,0,0 with alpha 50 gives a diffuse of (1, 0, 0, 0.5). z_clear clears the depth
// buffer once before its element, and no_culling turns culling off for that element's draw only.
TEST(ThemeImageDraw, ColourAlphaAndFlags) {
  RecordingTheme h;
  h.WritePicture(At("p.png"), 8, 8);
  h.WriteDocument(At("c.ini"),
                  "<image><path>p.png</path><colour>100,0,0</colour><alpha>50</alpha></image>"
                  "<image><path>p.png</path><z_clear><no_culling><position>5,0,0</position></image>"
                  "<image><path>p.png</path><alpha>0</alpha></image>");
  auto theme = h.Load(kWDir, u"c");
  ASSERT_NE(theme, nullptr);
  const auto& draws = h.Render(*theme);
  // The alpha-0 image is skipped entirely, so only two draws are recorded.
  ASSERT_EQ(draws.size(), 2u) << "an invisible image is not drawn";
  EXPECT_EQ(draws[0].state.material.diffuse, gfx::Vec4(1.0f, 0.0f, 0.0f, 0.5f));
  EXPECT_EQ(draws[0].state.render[size_t(gfx::RenderState::kCullMode)], uint32_t(gfx::CullMode::kCounterClockwise));
  EXPECT_EQ(draws[1].state.render[size_t(gfx::RenderState::kCullMode)], uint32_t(gfx::CullMode::kNone));
  ASSERT_EQ(h.device.clears.size(), 1u);
  EXPECT_EQ(h.device.clears[0].flags, gfx::clear::kZBuffer);
  // The depth buffer is cleared to 1, the far value.
  EXPECT_FLOAT_EQ(h.device.clears[0].z, 1.0f);
  EXPECT_EQ(h.device.GetRenderState(gfx::RenderState::kCullMode), uint32_t(gfx::CullMode::kCounterClockwise))
      << "culling comes back after a no_culling element";
}

// The fake clock fixes time, so each fx is read at a known point with no frame timing involved.
TEST(ThemeImageDraw, FxsFoldIntoTheElementAndAdditiveAlphaAdds) {
  platform::ScopedFakeClock clock;
  RecordingTheme h;
  h.WritePicture(At("p.png"), 8, 8);
  h.WriteDocument(At("f.ini"),
                  "<image><id>pic</id><path>p.png</path><alpha>50</alpha><scale>50,50,100</scale>"
                  "<fx><target>scale_x</target><fx_type>set</fx_type><end>200</end></fx>"
                  "<fx><id>pic</id><trigger>warning_on</trigger><target>alpha</target><fx_type>set</fx_type>"
                  "<end>25</end><additive_alpha>true</additive_alpha></fx></image>");
  auto theme = h.Load(kWDir, u"f");
  ASSERT_NE(theme, nullptr);
  auto draws = h.Render(*theme);
  ASSERT_EQ(draws.size(), 1u);
  // The idle set fx, started by the load, raises scale_x from 0.5 to 2. 8 pixels x 2 units x 1 =
  // 16 units wide, while y stays at 0.5 and gives 8 units.
  EXPECT_NEAR(RectOf(draws[0]).Size().x, 16.0f, 0.01f) << "idle fx started by the load: 0.5 x 2";
  EXPECT_NEAR(RectOf(draws[0]).Size().y, 8.0f, 0.01f);
  EXPECT_FLOAT_EQ(draws[0].state.material.diffuse.a, 0.5f);
  theme->TriggerEvent("pic", "", "warning_on");
  draws = h.Render(*theme);
  // The additive alpha fx adds its 0.25 to the element's own 0.5, giving 0.75, instead of
  // replacing it.
  EXPECT_FLOAT_EQ(draws[0].state.material.diffuse.a, 0.75f);
  theme->TriggerEvent("pic", "", "warning_off");
  draws = h.Render(*theme);
  EXPECT_FLOAT_EQ(draws[0].state.material.diffuse.a, 0.5f);
  theme->StopAnimations();
  draws = h.Render(*theme);
  // StopAnimations drops every running fx, so scale_x returns to 0.5 and the width to 8 units.
  EXPECT_NEAR(RectOf(draws[0]).Size().x, 8.0f, 0.01f) << "stopped: back to the element's own look";
  theme->ResetElements();
  draws = h.Render(*theme);
  // ResetElements starts the idle fx again, so the width is back to 16 units.
  EXPECT_NEAR(RectOf(draws[0]).Size().x, 16.0f, 0.01f);
}

// The "ART" id matches both art images, but only the dynamic one takes the texture. The path-less
// banner is dynamic too and takes it.
TEST(ThemeImageDraw, SwappedTexturesAreHeldWhileShown) {
  RecordingTheme h;
  h.WritePicture(At("own.png"), 8, 8);
  h.WriteDocument(At("d.ini"),
                  "<image><id>art</id><dynamic>true</dynamic><path>own.png</path></image>"
                  "<image><id>art</id><path>own.png</path><position>100,0,0</position></image>"
                  "<image><id>banner</id><dynamic>true</dynamic></image>");
  auto theme = h.Load(kWDir, u"d");
  ASSERT_NE(theme, nullptr);
  gfx::ImageData pixels;
  pixels.width = 32;
  pixels.height = 16;
  // 32 x 16 pixels at four RGBA bytes each, all 0xFF.
  pixels.rgba.assign(32 * 16 * 4, 0xFF);
  std::shared_ptr<const gfx::Texture> art = h.device.CreateTexture(pixels);
  // The weak pointer watches whether anything still owns the texture once the test drops its own
  // reference.
  std::weak_ptr<const gfx::Texture> watch = art;
  theme->SetImageTexture(art, "ART");
  theme->SetImageTexture(art, "banner");
  art.reset();  // the screen lets go of its album art at once
  ASSERT_FALSE(watch.expired()) << "the theme keeps the texture it shows";
  h.Render(*theme);
  const auto swapped = h.DrawsOfSize(32, 16);
  ASSERT_EQ(swapped.size(), 2u) << "the dynamic image and the path-less one show the texture";
  EXPECT_EQ(h.DrawsOfSize(8, 8).size(), 1u) << "the image without dynamic keeps its picture";
  // Album art fills the frame of the element's own picture (8 x 8 pixels: 16 units),
  // whatever the art's size; the path-less image has no frame and takes the art's.
  EXPECT_NEAR(RectOf(swapped[0]).Size().x, 16.0f, 0.01f);
  EXPECT_NEAR(RectOf(swapped[0]).Size().y, 16.0f, 0.01f);
  // The banner has no picture of its own, so it takes the art's size: 32 x 16 pixels becomes 64 x
  // 32 units.
  EXPECT_NEAR(RectOf(swapped[1]).Size().x, 64.0f, 0.01f);
  EXPECT_NEAR(RectOf(swapped[1]).Size().y, 32.0f, 0.01f);
  theme->SetImageTexture(nullptr, "art");
  theme->SetImageTexture(nullptr, "banner");
  // Clearing both ids drops the theme's last references, so the texture is freed.
  EXPECT_TRUE(watch.expired()) << "released when no image shows it";
  h.Render(*theme);
  // Both art images show own.png again; the banner draws nothing.
  EXPECT_EQ(h.DrawsOfSize(8, 8).size(), 2u);
  EXPECT_EQ(h.device.draws.size(), 2u) << "a dynamic image without a picture of its own draws nothing again";
}

// Three fonts share one folder and name but differ in glyph sets and sizes. Lower case and digits
// are 16 x 32, upper case 20 x 32 and the full stop 8 x 32. Pictures of 6, 10 and 12 pixels let
// draws be told apart by their size alone.
class ThemeTextDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    h.WriteFont("themes/default/dynamic/fonts", "default", u"abcdefghxyz0123456789", 16, 32);
    h.WriteFont("themes/default/dynamic/fonts", "default", u"ABCDEFGHXYZ", 20, 32);
    h.WriteFont("themes/default/dynamic/fonts", "default", u".", 8, 32);
    h.WritePicture(At("true.png"), 6, 6);
    h.WritePicture(At("true2.png"), 10, 10);
    h.WritePicture(At("any.png"), 12, 12);
    ASSERT_TRUE(h.LoadFonts(u"themes/default/dynamic/fonts/"));
  }
  // Each call overwrites t.ini in the default folder and loads it, so one fixture can try several
  // documents.
  std::unique_ptr<theme::MenuTheme> LoadText(const std::string& document) {
    h.WriteDocument(At("t.ini"), document);
    return h.Load(kWDir, u"t");
  }
  RecordingTheme h;
};

// A child image stands in for the whole text when its replace_id matches, without regard to case.
// "TRUE" therefore shows true.png. A generic replacer stands in for any other non-empty text.
TEST_F(ThemeTextDraw, ChildImagesStandInForWords) {
  auto theme = LoadText(
      "<text><id>flag</id><dynamic>true</dynamic>"
      "<image><replace_id>True</replace_id><path>true.png</path></image>"
      "<image><replace_id>true2</replace_id><path>true2.png</path></image>"
      "<image><generic_replacer>true</generic_replacer><path>any.png</path></image></text>"
      "<text><id>plain</id><dynamic>true</dynamic></text>");
  ASSERT_NE(theme, nullptr);
  struct Case {
    std::u16string text;
    size_t sixes, tens, twelves, glyphs;
  } cases[] = {
      {u"TRUE", 1, 0, 0, 0},
      {u"true2", 0, 1, 0, 0},
      {u"xyz", 0, 0, 1, 0},
      {u"", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    theme->SetText("flag", c.text);
    theme->SetText("plain", u"");
    h.Render(*theme);
    EXPECT_EQ(h.DrawsOfSize(6, 6).size(), c.sixes) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(h.DrawsOfSize(10, 10).size(), c.tens) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(h.DrawsOfSize(12, 12).size(), c.twelves) << std::string(c.text.begin(), c.text.end());
    // glyphs is 0 in every case: once a text has child images, its own letters are never drawn.
    EXPECT_EQ(h.device.draws.size(), c.sixes + c.tens + c.twelves + c.glyphs);
  }
  theme->SetText("plain", u"xyz");
  h.Render(*theme);
  // With no children, "xyz" draws one 16 x 32 lower-case glyph per letter.
  EXPECT_EQ(h.DrawsOfSize(16, 32).size(), 3u) << "a text without children draws its letters";
}

// max_length cuts "abcdefgh" to "abcde", and upper case swaps in the 20 x 32 glyphs. The later
// unknown case word keeps the earlier upper setting.
TEST_F(ThemeTextDraw, MaxLengthCaseAndHighlight) {
  auto theme = LoadText(
      "<text><id>t</id><dynamic>true</dynamic><max_length>5</max_length><case>upper</case>"
      "<colour>0,0,100</colour><colour_highlight>100,0,0</colour_highlight><case>shouting</case></text>");
  ASSERT_NE(theme, nullptr);
  theme->SetText("t", u"abcdefgh");
  theme->SetTextHighlight(0, 2, "t");
  const auto& draws = h.Render(*theme);
  ASSERT_EQ(draws.size(), 5u);
  EXPECT_EQ(h.DrawsOfSize(20, 32).size(), 5u)
      << "its first five characters, in upper case glyphs; an unknown case word changes nothing";
  for (size_t i = 0; i < 5; ++i) {
    const gfx::Vec4 d = draws[i].state.material.diffuse;
    // The highlight from 0 to 2 includes both ends, so characters 0, 1 and 2 are red and the last
    // two keep the blue base colour.
    EXPECT_EQ(d, i < 3 ? gfx::Vec4(1, 0, 0, 1) : gfx::Vec4(0, 0, 1, 1)) << "character " << i;
  }
  theme->SetTextHighlight(-1, -1, "t");
  h.Render(*theme);
  EXPECT_EQ(h.device.draws[0].state.material.diffuse, gfx::Vec4(0, 0, 1, 1));
}

// A value fx maps the number shown, 75, from its range of 0 to 100 onto scale_x, giving 0.75. Text
// b's span from its first glyph's left edge to its second glyph's right edge should be 0.75 of
// text a's.
TEST_F(ThemeTextDraw, ValueFxFollowsTheNumberShown) {
  auto theme = LoadText(
      "<text><id>a</id><dynamic>true</dynamic></text>"
      "<text><id>b</id><dynamic>true</dynamic><position>0,300,0</position>"
      "<fx><target>scale_x</target><fx_type>value</fx_type><start>0</start><end>100</end></fx></text>");
  ASSERT_NE(theme, nullptr);
  theme->SetText("a", u"75");
  theme->SetText("b", u"75");
  const auto& draws = h.Render(*theme);
  ASSERT_EQ(draws.size(), 4u);
  // Each text draws two digit glyphs, so draw 0 and draw 2 start texts a and b.
  auto span = [&](size_t first) {
    return RectOf(draws[first + 1]).max.x - RectOf(draws[first]).min.x;
  };
  EXPECT_NEAR(span(2) / span(0), 0.75f, 1e-3f);
}

// A character the font has no picture for is no error: it is left out, and the log
// says nothing of it.
TEST_F(ThemeTextDraw, CharactersWithoutGlyphsAreLeftOutSilently) {
  auto theme = LoadText("<text><id>t</id><dynamic>true</dynamic></text>");
  ASSERT_NE(theme, nullptr);
  const size_t before = h.LogTexts().size();
  theme->SetText("t", u"a\u00e9a\u20ac\u00e9");
  h.Render(*theme);
  // Neither é nor € is in any loaded font, so only the two a's draw.
  EXPECT_EQ(h.device.draws.size(), 2u) << "only the two a's have pictures";
  h.Render(*theme);
  // A second render logs nothing either, so missing glyphs are never reported.
  EXPECT_EQ(h.LogTexts().size(), before);
}

// A screen sets its texts every frame. Setting the same text again must draw exactly
// what it drew before, and a changed one draws as it now reads.
TEST_F(ThemeTextDraw, TextSetAgainDrawsTheSameAndAChangedOneAsItReads) {
  auto theme = LoadText("<text><id>t</id><dynamic>true</dynamic></text>");
  ASSERT_NE(theme, nullptr);
  auto rects = [&](const auto& draws) {
    std::vector<std::array<float, 4>> out;
    for (const auto& d : draws) {
      const auto r = RectOf(d);
      out.push_back({r.min.x, r.min.y, r.max.x, r.max.y});
    }
    return out;
  };
  theme->SetText("t", u"a\u00e9aa");
  const auto first = rects(h.Render(*theme));
  // The é has no glyph, so "a", "é", "a", "a" draws three rectangles.
  ASSERT_EQ(first.size(), 3u);
  for (int frame = 0; frame < 3; ++frame) {
    theme->SetText("t", u"a\u00e9aa");
    EXPECT_EQ(rects(h.Render(*theme)), first) << "frame " << frame;
  }
  // GetText returns the text as set, including the character that cannot be drawn.
  EXPECT_EQ(theme->GetText("t"), u"a\u00e9aa");

  theme->SetText("t", u"a\u00e8");
  // "aè" draws only its a, since è also has no glyph.
  EXPECT_EQ(h.Render(*theme).size(), 1u);
  theme->SetText("t", u"aa");
  EXPECT_EQ(h.Render(*theme).size(), 2u);
}

// The document lists text, image, background, image. Drawing still goes background first, images
// in document order, then the text.
TEST_F(ThemeTextDraw, KindsDrawInAFixedOrderWhateverTheDocumentSays) {
  h.WritePicture(At("bg.png"), 32, 18);
  auto theme = LoadText(
      "<text><english>x</english></text><image><path>true.png</path></image>"
      "<background><path>bg.png</path></background><image><path>true2.png</path></image>");
  ASSERT_NE(theme, nullptr);
  const auto& draws = h.Render(*theme);
  ASSERT_EQ(draws.size(), 4u);
  // The text "x" draws as a single 16 x 32 lower-case glyph.
  const int expected[4][2] = {{32, 18}, {6, 6}, {10, 10}, {16, 32}};  // background, images in order, text
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_NE(draws[i].state.textures[0], nullptr);
    EXPECT_EQ(draws[i].state.textures[0]->Width(), expected[i][0]) << "draw " << i;
    EXPECT_EQ(draws[i].state.textures[0]->Height(), expected[i][1]) << "draw " << i;
  }
}

// The fall-back line names the theme's path whenever the theme lacks the picture, even when the
// default lacks it too. bg_type is read without regard to case, and the later unknown word film
// leaves the background as a picture.
TEST(ThemeBackground, PictureFallsBackToTheDefaultTheme) {
  struct Case {
    bool inTheme, inDefault;
    bool loaded;
    size_t fallbackLines;
  } cases[] = {
      {true, false, true, 0},
      {false, true, true, 1},
      {false, false, false, 1},
  };
  for (const Case& c : cases) {
    RecordingTheme h;
    if (c.inTheme) h.WritePicture("themes/t/dynamic/bg.png", 16, 9);
    if (c.inDefault) h.WritePicture("themes/default/dynamic/bg.png", 16, 9);
    h.WriteDocument("themes/t/dynamic/b.ini",
                    "<background><bg_type>IMAGE</bg_type><path>bg.png</path><bg_type>film</bg_type></background>"
                    "<image><path>bg.png</path></image>");
    auto theme = h.Load(u"themes/t/dynamic/", u"b");
    ASSERT_NE(theme, nullptr);
    ASSERT_EQ(theme->Backgrounds().size(), 1u);
    EXPECT_EQ(theme->Backgrounds()[0]->loaded, c.loaded);
    EXPECT_EQ(h.CountLogLines("Failed To Load BG Image: themes/t/dynamic/bg.png Loading Default"), c.fallbackLines);
    // Backgrounds take no events, so this call must not change what is drawn.
    theme->TriggerEvent("", "", "hover_on");  // backgrounds take no events
    const auto& draws = h.Render(*theme);
    if (!c.loaded) {
      // A background that failed to load reports false from Draw.
      EXPECT_FALSE(theme->Backgrounds()[0]->Draw());
      continue;
    }
    ASSERT_EQ(draws.size(), 2u) << "the background and then the image";
    const auto r = RectOf(draws[0]);
    // The background is stretched to 1280 x 720 units whatever its 16 x 9 pixel size.
    EXPECT_NEAR(r.Size().x, 1280.0f, 0.5f) << "stretched over the window";
    EXPECT_NEAR(r.Size().y, 720.0f, 0.5f);
  }
}

TEST(ThemeBackground, VideoBackgrounds) {
  {
    RecordingTheme h;
    // With video backgrounds disabled, setup is skipped with one line and the element is never
    // loaded.
    h.settings.MENUVIDEOBG = false;
    h.WriteDocument(At("v.ini"), "<background><bg_type>video</bg_type><path>loop.avi</path></background>");
    auto theme = h.Load(kWDir, u"v");
    ASSERT_NE(theme, nullptr);
    EXPECT_FALSE(theme->Backgrounds()[0]->loaded);
    EXPECT_EQ(h.CountLogLines("Video Background Setup Skipped (Disabled)"), 1u);
    EXPECT_FALSE(theme->Backgrounds()[0]->Draw());
    // The theme's ControlVideo still returns true when its only background has no video, while the
    // background itself returns false.
    EXPECT_TRUE(theme->ControlVideo(0));
    EXPECT_FALSE(theme->Backgrounds()[0]->ControlVideo(0)) << "no video to command";
  }
  {
    RecordingTheme h;
    h.settings.MENUVIDEOBG = true;
    h.WriteDocument("themes/t/dynamic/v.ini", "<background><bg_type>video</bg_type><path>missing.avi</path></background>");
    auto theme = h.Load(u"themes/t/dynamic/", u"v");
    ASSERT_NE(theme, nullptr);
    EXPECT_FALSE(theme->Backgrounds()[0]->loaded);
    // The missing video is tried in the theme's folder and then in the default's. Each attempt
    // logs a setup failure, giving two, with one fall-back line between them.
    EXPECT_EQ(h.CountLogLines("Could Not Setup Menu Video Background!"), 2u);
    EXPECT_EQ(h.CountLogLines("Failed To Load BG Video: themes/t/dynamic/missing.avi Loading Default"), 1u);
    EXPECT_EQ(theme->Backgrounds()[0]->video, nullptr);
  }
  {
    // The default theme's own file failed: the line is the same, and the default
    // folder's file, the same one, is tried again.
    RecordingTheme h;
    h.settings.MENUVIDEOBG = true;
    h.WriteDocument("themes/default/dynamic/v.ini",
                    "<background><bg_type>video</bg_type><path>missing.avi</path></background>");
    auto theme = h.Load(u"themes/default/dynamic/", u"v");
    ASSERT_NE(theme, nullptr);
    EXPECT_FALSE(theme->Backgrounds()[0]->loaded);
    EXPECT_EQ(h.CountLogLines("Could Not Setup Menu Video Background!"), 2u);
    // Loading from the default folder gives the same line counts, because the fall-back tries the
    // same path a second time.
    EXPECT_EQ(h.CountLogLines("Failed To Load BG Video: themes/default/dynamic/missing.avi Loading Default"), 1u);
  }
}

// A downloaded theme names files of its own folder only: a path that climbs out or
// is absolute loads nothing, even where that file exists, and the log says why.
TEST(ThemePaths, PathsOutsideTheThemeAreRefused) {
  RecordingTheme h;
  h.settings.MENUVIDEOBG = true;
  h.WritePicture("outside.png", 8, 8);
  h.WritePicture("themes/default/outside.png", 8, 8);
  const std::string absolute = h.dir.Path("outside.png");
  // The three paths climb out with forward slashes, climb out with backslashes, or are absolute.
  // Pictures exist both at the root and at themes/default/outside.png, so no refusal can be put
  // down to a missing file.
  const std::string outward[] = {"../outside.png", "..\\..\\..\\outside.png", absolute};
  for (const std::string& path : outward) {
    SCOPED_TRACE(path);
    h.WriteDocument("themes/t/dynamic/o.ini",
                    "<image><path>" + path + "</path></image>"
                    "<background><bg_type>image</bg_type><path>" + path + "</path></background>"
                    "<background><bg_type>video</bg_type><path>" + path + "</path></background>");
    auto theme = h.Load(u"themes/t/dynamic/", u"o");
    ASSERT_NE(theme, nullptr);
    // Backgrounds() holds only the two background elements, not the image.
    ASSERT_EQ(theme->Backgrounds().size(), 2u);
    EXPECT_FALSE(theme->Backgrounds()[0]->loaded);
    EXPECT_FALSE(theme->Backgrounds()[1]->loaded);
    EXPECT_TRUE(h.Render(*theme).empty()) << "nothing of the outside file is drawn";
    // The image, the picture background and the video background each log one refusal naming the
    // path as written.
    EXPECT_EQ(h.CountLogLines("Theme Path Refused, Outside The Theme: " + path), 3u);
  }
  // The same picture inside the theme's folder is drawn.
  h.WritePicture("themes/t/dynamic/inside.png", 8, 8);
  h.WriteDocument("themes/t/dynamic/i.ini", "<image><path>inside.png</path></image>");
  auto inside = h.Load(u"themes/t/dynamic/", u"i");
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(h.Render(*inside).size(), 1u);
}

TEST(ThemeBackground, StereoDepthOffset) {
  struct Case {
    bool linked;
    int32_t boardDepth;
    float factor;
  } cases[] = {{false, 0, 0.034f}, {false, 5, 0.034f}, {true, 0, 0.008f}, {true, 1, 0.021f}, {true, 2, 0.034f},
               {true, 3, 0.047f}, {true, 4, 0.052f}, {true, 5, -0.012f}, {true, 9, 0.008f}, {true, -1, 0.008f}};
  // Unlinked, the factor is always 0.034. Linked, board depths 0 to 5 give the listed values, and
  // the out-of-range depths 9 and -1 give the depth-0 value, 0.008.
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(theme::ThemeBackground::DepthFactor(c.linked, c.boardDepth), c.factor)
        << c.linked << " " << c.boardDepth;
  }
  RecordingTheme h;
  theme::ThemeBackground background;
  background.owner = &h.context;
  background.boardDepthStereoLink = true;
  h.settings.BOARDDEPTH = 1;
  h.settings.STEREOSCOPICMETHOD = 0;
  // With stereoscopic method 0 there is no offset at all.
  EXPECT_FLOAT_EQ(background.DepthOffset(), 0.0f);
  h.settings.STEREOSCOPICMETHOD = 2;
  // Method 2 with board depth 1 uses factor 0.021. 1280 x 0.021 / (1280 / 720) = 26.88 / 1.778,
  // which is about 15.12.
  EXPECT_NEAR(background.DepthOffset(), 1280.0f * 0.021f / (1280.0f / 720.0f), 1e-3f);
}

}  // namespace
