// Theme documents: value syntax, loading with its fall-back and log lines, malformed
// documents, depth spreading, languages and the setters of the container.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/text_document.h"
#include "recording_theme.h"
#include "theme/menu_theme.h"
#include "theme/theme_values.h"

namespace {

using themetest::RecordingTheme;

// Words are matched whole and without regard to case, so "1" and " true" are false. ParseInt reads
// the leading digits and stops at the first other character, so "42px" gives 42. When no digit
// leads, as in "x1", it gives 0.
TEST(ThemeValues, ReadAsDocumentsWriteThem) {
  EXPECT_TRUE(theme::ParseBool(u"TRUE"));
  EXPECT_TRUE(theme::ParseBool(u"Yes"));
  EXPECT_FALSE(theme::ParseBool(u"1"));
  EXPECT_FALSE(theme::ParseBool(u" true"));
  EXPECT_EQ(theme::ParseInt(u"42px"), 42);
  EXPECT_EQ(theme::ParseInt(u"-7"), -7);
  EXPECT_EQ(theme::ParseInt(u"x1"), 0);
  // 99999999999 does not fit in 32 bits, and the expected result is a clamp to INT32_MAX rather
  // than a wrapped value.
  EXPECT_EQ(theme::ParseInt(u"99999999999"), INT32_MAX);
  EXPECT_FLOAT_EQ(theme::ParseFloat(u"0.5"), 0.5f);
  EXPECT_FLOAT_EQ(theme::ParseFloat(u"-1.25e1"), -12.5f);
  EXPECT_FLOAT_EQ(theme::ParseFloat(u"abc"), 0.0f);
  // 1e999 overflows a float, and the expected result is the finite ceiling 3.0e38 rather than
  // infinity.
  EXPECT_FLOAT_EQ(theme::ParseFloat(u"1e999"), 3.0e38f);
  // Four hundred nines followed by e-400 is close to 1 as a whole. Its digits alone go far past
  // the float range, so only a finite result is demanded.
  EXPECT_TRUE(std::isfinite(theme::ParseFloat(std::u16string(400, u'9') + u"e-400"))) << "never NaN or inf";

  // Each case reads up to three comma-separated numbers scaled by the unit. kPercent divides by
  // 100, so "100,50,25" gives 1, 0.5 and 0.25. kDegrees turns degrees into radians, so 180 gives
  // pi. kAsWritten keeps the number. Missing components read 0, and a fourth one is dropped.
  struct Case {
    std::u16string_view text;
    theme::ValueUnit unit;
    // Only the x, y and z components are compared, so a fourth number in the text can never show
    // up.
    glm::vec3 expected;
  } cases[] = {
      {u"100,50,25", theme::ValueUnit::kPercent, {1.0f, 0.5f, 0.25f}},
      {u"10", theme::ValueUnit::kAsWritten, {10.0f, 0.0f, 0.0f}},
      {u"", theme::ValueUnit::kPercent, {0.0f, 0.0f, 0.0f}},
      {u"1,2,3,4", theme::ValueUnit::kAsWritten, {1.0f, 2.0f, 3.0f}},
      {u"180,0,90", theme::ValueUnit::kDegrees, {3.1415927f, 0.0f, 1.5707963f}},
      {u",5", theme::ValueUnit::kAsWritten, {0.0f, 5.0f, 0.0f}},
      {u"x,1,2,3", theme::ValueUnit::kAsWritten, {0.0f, 1.0f, 2.0f}},  // no number reads 0
      {u"10,20", theme::ValueUnit::kPercent, {0.1f, 0.2f, 0.0f}},
      // Exponents and a fraction without its leading zero, as documents may write them.
      {u"1e-3,2.5E+2,-.5", theme::ValueUnit::kAsWritten, {0.001f, 250.0f, -0.5f}},
      {u"5e1,-2E0,.25e2", theme::ValueUnit::kPercent, {0.5f, -0.02f, 0.25f}},
  };
  for (const Case& c : cases) {
    const glm::vec3 v = theme::ParseVector(c.text, c.unit);
    // The 1e-5 tolerance absorbs float rounding in the percent and radian conversions. The failure
    // message narrows the UTF-16 text one unit at a time, which is exact for these ASCII cases.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], c.expected[k], 1e-5f) << std::string(c.text.begin(), c.text.end());
  }
  // Texts and lists read their justification and case words alike; an unknown word
  // keeps what the element had.
  struct WordCase {
    std::u16string_view word;
    // This is the justification expected when 0.25 is passed as the element's current value. left,
    // center and right map to 0, 0.5 and 1.
    float justification;
    // This is the case code expected when 7 is passed as the current value. normal, upper and
    // lower map to 0, 1 and 2.
    int32_t textCase;
  } words[] = {
      {u"left", 0.0f, 7},   {u"CENTER", 0.5f, 7}, {u"Right", 1.0f, 7}, {u"normal", 0.25f, 0},
      {u"UPPER", 0.25f, 1}, {u"lower", 0.25f, 2}, {u"centre", 0.25f, 7}, {u" left", 0.25f, 7},
      {u"", 0.25f, 7},
  };
  // Both parsers get a fallback (0.25 and 7) that no known word produces. Getting the fallback
  // back therefore proves the word went unrecognised. This is how "centre", " left" and the empty
  // word are told apart from real matches.
  for (const WordCase& w : words) {
    const std::string name(w.word.begin(), w.word.end());
    EXPECT_FLOAT_EQ(theme::ParseJustification(w.word, 0.25f), w.justification) << name;
    EXPECT_EQ(theme::ParseTextCase(w.word, 7), w.textCase) << name;
  }
  // Letters fold, but the leading space makes the lengths differ, so the second pair does not
  // match.
  EXPECT_TRUE(theme::SameName("List_Name", u"list_name"));
  EXPECT_FALSE(theme::SameName("list_name", u" list_name"));
  // The relative path is appended to the folder as it stands, and its backslash becomes a forward
  // slash.
  EXPECT_EQ(theme::JoinThemePath(u"themes/a/dynamic/", u"images\\x.png"), u"themes/a/dynamic/images/x.png");
}

// Element names given by the program (UTF-8) against names read from documents:
// ASCII letters fold, lengths must agree, and a name with non-ASCII letters matches
// its widened form only.
TEST(ThemeNames, NarrowNamesMatchWideOnesIgnoringAsciiCase) {
  // narrow holds UTF-8 bytes, so the accented letter takes two bytes there but one UTF-16 unit in
  // wide. The first accented case matches with 7 bytes against 6 units, so lengths are compared
  // after decoding, not as raw counts.
  struct Case {
    const char* narrow;
    std::u16string_view wide;
    bool same;
  } cases[] = {
      {"song_name", u"SONG_NAME", true},
      {"song_name", u"song_nam", false},
      {"song_nam", u"song_name", false},
      {"", u"", true},
      {"", u"a", false},
      {"a", u"", false},
      {"b_caf\xc3\xa9", u"B_CAF\u00e9", true},   // ASCII folds, the accented letter as it is
      {"b_caf\xc3\xa9", u"b_caf\u00c9", false},  // no folding beyond ASCII
      {"x_caf\xc3\xa9", u"b_caf\u00e9", false},  // differs before the wide letter
      {"caf\xc3\xa9", u"caf\u00e9s", false},
      {"[name]", u"{name}", false},               // no folding of the other ASCII signs
  };
  // The narrow name is printed on failure because gtest can stream it directly.
  for (const Case& c : cases) EXPECT_EQ(theme::SameName(c.narrow, c.wide), c.same) << c.narrow;
}

// The document opens and parses, but its only tag is unknown. The theme still loads, reports
// itself empty and keeps the folder it was asked for.
TEST(MenuThemeLoad, DocumentWithoutElementsLoadsAndDrawsNothing) {
  RecordingTheme h;
  h.WriteDocument("themes/t/dynamic/empty.ini", "<menu><foo>bar</foo></menu>");
  auto theme = h.Load(u"themes/t/dynamic/", u"empty");
  ASSERT_NE(theme, nullptr);
  EXPECT_TRUE(theme->Empty());
  EXPECT_EQ(theme->Folder(), u"themes/t/dynamic/");
  EXPECT_TRUE(h.Render(*theme).empty());
}

// The custom folder has no document, so loading moves to the default folder. The picture path is
// then resolved in the default folder, where the document was found.
TEST(MenuThemeLoad, FallsBackToTheDefaultThemeAndLogsEachStep) {
  RecordingTheme h;
  h.WritePicture("themes/default/dynamic/images/logo.png", 8, 4);
  h.WriteDocument("themes/default/dynamic/menu_main.ini",
                  "<image><path>images\\logo.png</path></image>");
  auto theme = h.Load(u"themes/custom/dynamic/", u"menu_main");
  ASSERT_NE(theme, nullptr);
  // Folder() reports the folder the document was actually read from, not the one requested.
  EXPECT_EQ(theme->Folder(), u"themes/default/dynamic/");
  ASSERT_EQ(theme->Images().size(), 1u);
  EXPECT_NE(theme->Images()[0]->DisplayedTexture(), nullptr) << "pictures resolve in the folder the document came from";
  const auto log = h.LogTexts();
  ASSERT_GE(log.size(), 2u);
  // The first log line names the requested path before any attempt. The second names the same path
  // and announces the fall-back.
  EXPECT_EQ(log[0], "Loading Theme Data themes/custom/dynamic/menu_main.ini");
  EXPECT_EQ(log[1], "Could NOT open Theme themes/custom/dynamic/menu_main.ini ... Loading Default");
  // No picture fall-back line appears, because the picture was found in the folder the document
  // came from.
  EXPECT_EQ(h.CountLogLines("Could Not File File:"), 0u);
}

// The theme is built directly on the harness context rather than through h.Load. This lets the
// test read Load's false result and then check that the theme is left empty.
TEST(MenuThemeLoad, MissingEverywhereReturnsFalseWithThreeLinesInOrder) {
  RecordingTheme h;
  auto theme = std::make_unique<theme::MenuTheme>(&h.context);
  EXPECT_FALSE(theme->Load(u"themes/custom/dynamic/", u"nothing"));
  EXPECT_TRUE(theme->Empty());
  const std::vector<std::string> expected = {
      "Loading Theme Data themes/custom/dynamic/nothing.ini",
      "Could NOT open Theme themes/custom/dynamic/nothing.ini ... Loading Default",
      "Could NOT open Theme themes/default/dynamic/nothing.ini ... No Theme Loaded For This Menu!"};
  // The whole log is compared, so these three lines must be the only ones and must appear in this
  // order.
  EXPECT_EQ(h.LogTexts(), expected);
}

// The document is in the custom folder but its picture is only in the default one. The picture
// alone falls back, with one log line naming the custom path, and it still draws once.
TEST(MenuThemeLoad, PictureMissingInTheThemeComesFromTheDefaultWithOneLine) {
  RecordingTheme h;
  h.WritePicture("themes/default/dynamic/images/bar.png", 16, 8);
  h.WriteDocument("themes/t/dynamic/m.ini", "<image><path>images/bar.png</path></image>");
  auto theme = h.Load(u"themes/t/dynamic/", u"m");
  ASSERT_NE(theme, nullptr);
  EXPECT_NE(theme->Images()[0]->DisplayedTexture(), nullptr);
  EXPECT_EQ(h.CountLogLines("Could Not File File: themes/t/dynamic/images/bar.png Loading Default"), 1u);
  EXPECT_EQ(h.Render(*theme).size(), 1u);
}

// One picture that cannot be loaded, named by many elements and documents: each
// element's request is tried and reported by the asset store, and the element says it
// loads the default's picture instead, in the default theme too, where that is the
// same file and is tried and reported again.
TEST(MenuThemeLoad, APictureThatCannotLoadIsReportedAtEveryRequest) {
  RecordingTheme h;
  h.dir.MakeDir("themes/default/dynamic/images");
  // Only a PNG header is written, and it declares a 30000 x 30000 size. The asset store refuses it
  // with an "Image too large" line.
  h.dir.WriteBytes("themes/default/dynamic/images/huge.png", testsupport::PngHeader(30000, 30000));
  std::string elements;
  for (int i = 0; i < 5; ++i) elements += "<image><path>images/huge.png</path></image>";
  h.WriteDocument("themes/default/dynamic/a.ini", elements);
  h.WriteDocument("themes/default/dynamic/b.ini", elements);
  // Both documents are loaded from the default folder itself. The picture's fall-back therefore
  // points at the very file that just failed.
  ASSERT_NE(h.Load(u"themes/default/dynamic/", u"a"), nullptr);
  ASSERT_NE(h.Load(u"themes/default/dynamic/", u"b"), nullptr);
  // Only the lines naming huge.png are kept, so other log lines from loading do not affect the
  // comparison.
  std::vector<std::string> naming;
  for (const std::string& line : h.LogTexts())
    if (line.find("huge.png") != std::string::npos) naming.push_back(line);
  std::vector<std::string> expected;
  // There are ten requests: five elements in each of two documents. Each request logs five lines,
  // for 50 in all. The theme path gives a refusal and a texture error, then comes the fall-back
  // line, then the default copy (the same file) gives the refusal and texture error again.
  for (int i = 0; i < 10; ++i) {
    expected.push_back("Image too large, not loaded: themes/default/dynamic/images/huge.png (30000x30000)");
    expected.push_back("ERROR! Could Not Load Texture:themes/default/dynamic/images/huge.png");
    expected.push_back("Could Not File File: themes/default/dynamic/images/huge.png Loading Default");
    expected.push_back("Image too large, not loaded: themes/default/dynamic/images/huge.png (30000x30000)");
    expected.push_back("ERROR! Could Not Load Texture:themes/default/dynamic/images/huge.png");
  }
  EXPECT_EQ(naming, expected);

  h.dir.MakeDir("themes/t/dynamic/images");
  // The custom folder's bar.png holds bytes that are not a picture, so it gives only a texture
  // error and no size line. The default's valid copy then loads.
  h.dir.WriteBytes("themes/t/dynamic/images/bar.png", "no picture");
  h.WritePicture("themes/default/dynamic/images/bar.png", 16, 8);
  std::string bars;
  for (int i = 0; i < 5; ++i) bars += "<image><path>images/bar.png</path></image>";
  h.WriteDocument("themes/t/dynamic/m.ini", bars);
  auto theme = h.Load(u"themes/t/dynamic/", u"m");
  ASSERT_NE(theme, nullptr);
  // Every element ends up with the default's texture even though its own file failed.
  for (const auto& image : theme->Images()) EXPECT_NE(image->DisplayedTexture(), nullptr);
  naming.clear();
  for (const std::string& line : h.LogTexts())
    if (line.find("bar.png") != std::string::npos) naming.push_back(line);
  expected.clear();
  // Five elements give two lines each, ten in all. No line is logged for the default copy, because
  // that copy loads.
  for (int i = 0; i < 5; ++i) {
    expected.push_back("ERROR! Could Not Load Texture:themes/t/dynamic/images/bar.png");
    expected.push_back("Could Not File File: themes/t/dynamic/images/bar.png Loading Default");
  }
  EXPECT_EQ(naming, expected);
}

// Every one of these must load without a crash or hang and keep what it can.
TEST(MenuThemeLoad, MalformedDocuments) {
  // bytes are written to disk unchanged. loads says whether Load returns a theme, and images and
  // texts are the top-level counts expected afterwards.
  struct Case {
    const char* name;
    std::string bytes;  // raw file bytes
    bool loads;
    size_t images, texts;
  };
  // Documents built with this helper are encoded by testsupport::Utf16Bytes. The raw-byte cases
  // show that plain UTF-8, a big-endian mark and a single byte are all refused.
  const auto u16 = [](std::string_view s) { return testsupport::Utf16Bytes(std::u16string(s.begin(), s.end())); };
  const Case cases[] = {
      {"utf-8 without mark", "<image></image>", false, 0, 0},
      {"big-endian mark", std::string("\xFE\xFF\0<", 4), false, 0, 0},
      {"one byte", "\xFF", false, 0, 0},
      {"odd trailing byte", u16("<image></image>") + "x", true, 1, 0},
      {"no tags at all", u16("just words"), true, 0, 0},
      {"comment hides an element", u16("<!-- <image> --><text></text>"), true, 0, 1},
      {"unterminated comment", u16("<!-- <image><image>"), true, 0, 0},
      {"block without end tag", u16("<image><id>a</id>"), true, 1, 0},
      {"value swallowing a block", u16("<text><id>x<fx></text><image></image>"), true, 1, 1},
      {"image nested in a child image", u16("<text><image><image></image></image></text>"), true, 0, 1},
      {"fx cut off", u16("<image><fx><target>alpha"), true, 1, 0},
      {"unclosed tag reads to the end", u16("<image"), true, 1, 0},
      {"lone end tags", u16("</image></text></fx>"), true, 0, 0},
  };
  // Each case gets a fresh harness, so files and log lines never carry over between cases.
  for (const Case& c : cases) {
    RecordingTheme h;
    // The file goes only into the default folder, which is also the folder loaded. A refusal
    // therefore cannot be hidden by some other document.
    h.dir.WriteBytes("themes/default/dynamic/bad.ini", c.bytes);
    auto theme = h.Load(u"themes/default/dynamic/", u"bad");
    EXPECT_EQ(theme != nullptr, c.loads) << c.name;
    if (!theme) continue;
    EXPECT_EQ(theme->Images().size(), c.images) << c.name;
    EXPECT_EQ(theme->Texts().size(), c.texts) << c.name;
    // Rendering, firing an event with an empty id and rendering again check only that a
    // half-parsed theme survives. The draws are not examined.
    h.Render(*theme);
    theme->TriggerEvent("", "", "hover_on");
    h.Render(*theme);
  }
}

// A document naming more elements than any screen needs (top-level or nested effects)
// is refused whole before any element is made, and the default theme's is used; one
// at the bound loads all of its elements.
TEST(MenuThemeLoad, DocumentsWithTooManyElementsAreRefusedBeforeAnyIsMade) {
  // The count is int64_t because one case repeats a piece 200000 times.
  const auto repeat = [](std::string_view piece, int64_t times) {
    std::string out;
    for (int64_t i = 0; i < times; ++i) out += piece;
    return out;
  };
  // The log line checked below spells the bound as 4096, while the element counts use the
  // constant.
  const int64_t bound = theme::kMaxDocumentElements;
  struct Case {
    const char* name;
    std::string text;
    bool refused;
  };
  // One image with 200000 nested FX children is a single top-level element. Its nested effects
  // still count toward the bound, so it is refused.
  const Case cases[] = {
      {"a screenful of images too many", repeat("<image></image>", bound + 1), true},
      {"effects nested in one image", "<image>" + repeat("<FX></FX>", 200000) + "</image>", true},
      {"exactly the bound", repeat("<image></image>", bound), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingTheme h;
    // The default document holds a single text and no image. A refused document therefore shows as
    // exactly one text with the default folder.
    h.WriteDocument("themes/default/dynamic/d.ini", "<text></text>");
    h.WriteDocument("themes/t/dynamic/d.ini", c.text);
    auto theme = h.Load(u"themes/t/dynamic/", u"d");
    ASSERT_NE(theme, nullptr);
    if (c.refused) {
      // The refusal is logged once, naming the custom document, before the fall-back loads the
      // default.
      EXPECT_EQ(h.CountLogLines("Theme document has over 4096 elements, not loaded: themes/t/dynamic/d.ini"), 1u);
      EXPECT_EQ(theme->Folder(), u"themes/default/dynamic/");
      EXPECT_TRUE(theme->Images().empty());
      EXPECT_EQ(theme->Texts().size(), 1u);
    } else {
      EXPECT_EQ(h.CountLogLines("Theme document has over"), 0u);
      // At exactly the bound every image is made, and no refusal line appears.
      EXPECT_EQ(theme->Images().size(), static_cast<size_t>(bound));
    }
  }
}

// The UTF-8 file sits in the default folder and is the one requested. It is tried once as the
// theme's document and once as the default's, giving two error lines and no theme.
TEST(MenuThemeLoad, NotUnicodeDocumentIsReportedByName) {
  RecordingTheme h;
  h.dir.WriteBytes("themes/default/dynamic/plain.ini", "<image></image>");
  EXPECT_EQ(h.Load(u"themes/default/dynamic/", u"plain"), nullptr);
  EXPECT_EQ(h.CountLogLines("ERROR:Not Unicode Document:"), 2u);  // the theme's, then the default's
}

// Values are compared untrimmed, so an id wrapped in line breaks never matches "score".
TEST(MenuThemeLoad, ValuesWithSpacesOrLineBreaksDoNotMatchIds) {
  RecordingTheme h;
  h.WriteDocument("themes/default/dynamic/m.ini",
                  "<text><id>\nscore\n</id><dynamic>true</dynamic></text>"
                  "<text><id>score</id><dynamic>1</dynamic></text>"
                  "<text><ID>score</ID><Dynamic>YES</Dynamic></text>");
  auto theme = h.Load(u"themes/default/dynamic/", u"m");
  ASSERT_NE(theme, nullptr);
  theme->SetText("score", u"12");
  EXPECT_EQ(theme->Texts()[0]->text, u"");
  // The second text's dynamic value is "1", which ParseBool does not accept. That text stays
  // static and ignores SetText.
  EXPECT_EQ(theme->Texts()[1]->text, u"") << "\"1\" is not a true value";
  // Tag names such as ID and Dynamic are matched without regard to case, and the value YES reads
  // as true.
  EXPECT_EQ(theme->Texts()[2]->text, u"12") << "keys are read without regard to case";
}

// Elements that share a depth are pushed back 0.5 each, in load order. The three images at 10
// become 10, 9.5 and 9, and the lone image at 4 keeps 4.
TEST(MenuThemeDepths, EqualDepthsAreSpreadAcrossKinds) {
  RecordingTheme h;
  h.WriteDocument("themes/default/dynamic/d.ini",
                  "<text><position>0,0,10</position></text>"
                  "<image><position>0,0,10</position></image>"
                  "<image><position>0,0,10</position></image>"
                  "<image><position>0,0,10</position></image>"
                  "<image><position>0,0,4</position></image>"
                  "<background><path>x.png</path></background>");
  auto theme = h.Load(u"themes/default/dynamic/", u"d");
  ASSERT_NE(theme, nullptr);
  const auto& images = theme->Images();
  EXPECT_FLOAT_EQ(images[0]->transform.position.z, 10.0f);
  EXPECT_FLOAT_EQ(images[1]->transform.position.z, 9.5f);
  EXPECT_FLOAT_EQ(images[2]->transform.position.z, 9.0f);
  EXPECT_FLOAT_EQ(images[3]->transform.position.z, 4.0f);
  // The text is placed after every image in the same depth table. Its depth of 10 is the fourth
  // use of that value, so it becomes 8.5.
  EXPECT_FLOAT_EQ(theme->Texts()[0]->transform.position.z, 8.5f) << "texts come after images in the shared table";
}

TEST(MenuThemeDepths, OnlyTwoHundredDistinctDepthsAreTracked) {
  RecordingTheme h;
  std::string doc;
  // These 201 images use depths 0 to 200, one each. The table holds only 200 distinct values, so 0
  // to 199 are recorded and 200 is not.
  for (int i = 0; i < 201; ++i) doc += "<image><position>0,0," + std::to_string(i) + "</position></image>";
  doc += "<image><position>0,0,200</position></image><image><position>0,0,0</position></image>";
  h.WriteDocument("themes/default/dynamic/d.ini", doc);
  auto theme = h.Load(u"themes/default/dynamic/", u"d");
  ASSERT_NE(theme, nullptr);
  // This image repeats depth 200, but 200 never made it into the table, so it is not pushed back.
  EXPECT_FLOAT_EQ(theme->Images()[201]->transform.position.z, 200.0f) << "the 201st depth is not recorded";
  // Depth 0 was recorded by the first image, so this repeat moves back by 0.5 to -0.5.
  EXPECT_FLOAT_EQ(theme->Images()[202]->transform.position.z, -0.5f);
}

// Only the English and French text values are given. Every language other than 1 shows the English
// word, and language 7 gives the English results throughout.
TEST(MenuThemeLanguages, TextsPicturesAndReplaceIdsFollowTheLanguage) {
  struct Case {
    int32_t language;
    std::u16string text;
    bool frenchPicture;
    std::u16string replaceText;
  } cases[] = {
      {0, u"Play", false, u"Guitar"},
      {1, u"Jouer", true, u"Guitare"},
      {2, u"Play", false, u"Guitarra"},
      {3, u"Play", false, u"Chitarra"},
      {7, u"Play", false, u"Guitar"},
  };
  for (const Case& c : cases) {
    RecordingTheme h;
    auto& tables = h.settings.language.tables;
    // Each language table's entry 5 is filled. The replace_id "Guitar" is expected to read back as
    // that entry in the current language.
    tables[0].entries[5] = u"Guitar";
    tables[1].entries[5] = u"Guitare";
    tables[2].entries[5] = u"Guitarra";
    tables[3].entries[5] = u"Chitarra";
    h.SetLanguage(c.language);
    h.WritePicture("themes/default/dynamic/fr.png", 4, 4);
    h.WriteDocument("themes/default/dynamic/l.ini",
                    "<text><english>Play</english><french>Jouer</french></text>"
                    "<image><path_french>fr.png</path_french></image>"
                    "<image><replace_id>Guitar</replace_id></image>");
    auto theme = h.Load(u"themes/default/dynamic/", u"l");
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->Texts()[0]->text, c.text) << c.language;
    // The first image has only a French path. It gets a texture only in language 1 and otherwise
    // has no path at all.
    EXPECT_EQ(theme->Images()[0]->DisplayedTexture() != nullptr, c.frenchPicture) << c.language;
    EXPECT_EQ(theme->Images()[1]->replaceText, c.replaceText) << c.language;
    // A path-less image loads nothing and logs no fall-back, in any language.
    EXPECT_EQ(h.CountLogLines("Could Not File File:"), 0u) << "an image without a path loads nothing";
  }
}

TEST(MenuThemeLanguages, ALanguageSwitchShowsOnTheNextLoad) {
  RecordingTheme h;
  h.WriteDocument("themes/default/dynamic/l.ini", "<text><english>Play</english><italian>Gioca</italian></text>");
  auto before = h.Load(u"themes/default/dynamic/", u"l");
  ASSERT_NE(before, nullptr);
  h.SetLanguage(3);
  // The text was resolved at load time, so switching language leaves an already loaded theme
  // unchanged.
  EXPECT_EQ(before->Texts()[0]->text, u"Play") << "a loaded theme keeps its language";
  auto after = h.Load(u"themes/default/dynamic/", u"l");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->Texts()[0]->text, u"Gioca");
}

// SetText reaches only dynamic texts, and ids match without regard to case. "Score" therefore sets
// both score and SCORE, while the static title keeps its text.
TEST(MenuThemeSetters, DynamicTextsAndHighlights) {
  RecordingTheme h;
  h.WriteDocument("themes/default/dynamic/s.ini",
                  "<text><id>title</id><english>Fixed</english></text>"
                  "<text><id>score</id><dynamic>true</dynamic></text>"
                  "<text><id>SCORE</id><dynamic>true</dynamic></text>");
  auto theme = h.Load(u"themes/default/dynamic/", u"s");
  ASSERT_NE(theme, nullptr);
  theme->SetText("title", u"Changed");
  EXPECT_EQ(theme->Texts()[0]->text, u"Fixed");
  theme->SetText("Score", u"1,234");
  EXPECT_EQ(theme->Texts()[1]->text, u"1,234");
  EXPECT_EQ(theme->Texts()[2]->text, u"1,234");
  EXPECT_EQ(theme->GetText("score"), u"1,234");
  // GetText answers only from dynamic texts, so a static id and an unknown id both give an empty
  // string.
  EXPECT_EQ(theme->GetText("title"), u"") << "only dynamic texts answer";
  EXPECT_EQ(theme->GetText("nothing"), u"");
  theme->SetTextHighlight(0, 2, "score");
  EXPECT_EQ(theme->Texts()[1]->highlightFrom, 0);
  EXPECT_EQ(theme->Texts()[1]->highlightTo, 2);
  // Passing -1 and -1 reaches both texts with that id, which shows on the second one.
  theme->SetTextHighlight(-1, -1, "score");
  EXPECT_EQ(theme->Texts()[2]->highlightFrom, -1);
  // An unknown id with null items, and an event for an unknown id, still return true.
  EXPECT_TRUE(theme->SetListItems(nullptr, nullptr, 0, "nothing"));
  EXPECT_TRUE(theme->TriggerEvent("nothing", "", "hover_on"));
}

// An image inside a list belongs to the list. Only the image written after the lists is a
// top-level image; the model element does not change either count.
TEST(MenuThemeLoad, AListsChildImagesStayInTheList) {
  RecordingTheme h;
  h.WriteDocument("themes/default/dynamic/k.ini",
                  "<list><image><id>inner</id></image></list><model><path>m.x</path></model>"
                  "<list></list><image><id>after</id></image>");
  auto theme = h.Load(u"themes/default/dynamic/", u"k");
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->Lists().size(), 2u);
  ASSERT_EQ(theme->Images().size(), 1u) << "the list's child image is not a top-level image";
  EXPECT_EQ(theme->Images()[0]->id, u"after");
}

}  // namespace
