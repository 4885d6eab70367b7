// The check of theme documents the tests run over the default theme: the screens'
// manifest (menus/screen_manifest.txt) says which named elements each document must
// hold; every document is read through the theme reader and through a plain walk of
// its tags, and every fault found is described in one line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace graphics {
struct SceneContext;
}

namespace theme::testing {

struct ManifestRow {
  std::string document;
  std::string kind;  // "document", "list", "text", "image", "event"
  std::string id;
  std::string event;
  int line = 0;
};

// Reads the manifest; malformed lines are reported in errors.
bool ReadScreenManifest(const std::string& path, std::vector<ManifestRow>* rows, std::vector<std::string>* errors);

struct DocumentCheck {
  graphics::SceneContext* context = nullptr;  // with assets, so pictures really load
  std::string folder;                         // the document's folder, ending in '/'
  std::string fontsFolder;                    // where the bitmap fonts are, ending in '/'
  // The game log's lines so far (the check compares before and after loading).
  std::function<std::vector<std::string>()> logLines;
};

// The faults of folder + name + ".ini": a document that does not read, a log line of a
// fall-back or a failed load, a value with stray spaces or line breaks, an fx with a
// trigger but no id, a missing picture or font, two elements of one kind and role with
// the same id, and every manifest row of the document that is not met.
std::vector<std::string> CheckThemeDocument(const DocumentCheck& check, const std::string& name,
                                            const std::vector<ManifestRow>& manifest);

// Pictures drawn in front of the lists they back: a top-level picture whose rectangle
// holds rows of a list (on a 16:9 screen) and that lies nearer the viewer than the
// list hides those rows, since the depth test keeps the nearer of the two. A picture
// that has a list of its own in front of it, or that is hidden at rest and shown on
// an event, is a box over the screen (a form, a browser) and may cover the screen's
// lists. One line per picture and list.
std::vector<std::string> CheckPanelsBehindLists(const DocumentCheck& check, const std::string& name);

// Pictures that join into one backing (the bands of a box: the same picture, one under
// the other, meeting) and whose faces do not share their left and right edges, one
// line a pair: a band wider than the others sticks out of the box.
std::vector<std::string> CheckJoinedBands(const DocumentCheck& check, const std::string& name);

// The smallest text a player must read: this many pixels high in a window this many
// lines high ("about 12 px at 720p").
struct TextSizeRule {
  int32_t windowHeight = 720;
  float minPixels = 11.5f;
  // What the letters draw of that line: the capitals' height (the ink of the font's
  // "H" picture, as a share of the picture's height, times the line's pixels).
  float minCapitalPixels = 7.0f;
  // Ids (lower case) of the document's lists that its screen only sends row events to
  // and never fills with rows: they draw no text.
  std::vector<std::string> unfilledLists;
};

// The texts and list rows of folder + name + ".ini" that a player reads and that stand
// lower than the rule allows, one line each. A line's height is the engine's: its font
// size as drawn (graphics::FontManager::LineHeight) times the element's scale, seen
// through the menus' camera at the element's depth; its capitals are the share of that
// line the font's pictures fill with ink (a font with much room around its letters
// draws small capitals on a tall line). Not read, so not measured: an
// element never shown (alpha 0 and no fx that raises it), a text with no words (not
// dynamic and no caption), text an icon stands in for (a generic replacer image), text
// drawn at size 0 (its font pictures' own size), and the lists the rule names as never
// filled.
std::vector<std::string> CheckTextSizes(const DocumentCheck& check, const std::string& name,
                                        const TextSizeRule& rule = {});

// A place the program writes language texts into: a dynamic text or a list of a
// document, and the key names of the texts it may show there ("LANG_BUTTONS_*": every
// key of that beginning; "LANG_MENU_*_DESC": of that beginning and that end; "-" before
// a name or pattern takes its keys back out; "[LANG_X]" is the text in brackets), and
// the texts it shows as written in every language.
struct PlaceTexts {
  std::string document;
  std::string element;
  std::vector<std::string> keys;
  std::vector<std::u16string> literals = {};
  // Texts of one language each (language, text): what a screen makes of a language
  // text, such as the rows a long one is broken into.
  std::vector<std::pair<int, std::u16string>> languageTexts = {};
};

// The four languages' texts by id (english, french, spanish, italian).
using LanguageText = std::function<std::u16string(int language, int id)>;

// The texts of the four languages that do not fit the place they stand in, one line
// each: a text's captions, and what the places name for its dynamic texts and lists.
// Texts are drawn at their own width, cut only at max_length characters. A text's
// place is its room on its line at 16:9: from its anchor to the nearest shown text,
// icon or column beside it on its line, less a space, else to the screen's edge (a
// centred text twice its nearer side); a left-justified column ends a space before the
// next column beside its rows, other columns at the screen's edge. A language text
// must show whole: a max_length that cuts it is a fault. A screen's own texts and rows
// (names, songs), which no place names, are cut at their max_length: that many letters
// of a typical width must hold the place. Widths count the largest scale the element's
// animations give it (a hovered row grows). Letters also stay on what they stand on:
// a list's rows within the face of its cursor bar (its own, or the bar of a list whose
// rows it shares, as a setting's value stands on its name's bar), and a text or a
// list's rows within the face of the picture behind them (the smallest shown picture
// whose face holds the element's anchor: a band of a box, a panel), each a space in
// from its edges. A picture's face is the opaque span of its middle row.
std::vector<std::string> CheckTextFits(const DocumentCheck& check, const std::string& name,
                                       const std::vector<PlaceTexts>& places, const LanguageText& language);

// How a season's decorations are measured against a document's text rows.
struct DecorationRule {
  // The default theme's folder (ending in '/'): a picture the season shares with it is
  // measured by what the season paints over it, lighter than it was (snow, ice, a web,
  // a light); a picture of the season's own is a decoration wherever it is inked.
  std::string plainFolder;
  // Documents of the same folder drawn under this one (the menus' container): their
  // decorations stand behind its texts as its own do.
  std::vector<std::string> underDocuments;
  // The window shapes measured (width over height), each 720 lines high.
  std::vector<float> aspects = {4.0f / 3.0f, 1.56f, 16.0f / 10.0f, 16.0f / 9.0f};
  // The least room, in pixels of 720 lines, between a decoration and a text's letters.
  float minGapPixels = 1.0f;
  // Ids (lower case) of the lists and dynamic texts the screen never fills (as in
  // TextSizeRule): they draw no letters.
  std::vector<std::string> unfilled;
  // Ids (lower case) of the document's pictures its screen shows with none of its texts
  // (a closing logo): measured against no text of the document.
  std::vector<std::string> shownAlone;
};

// The decorations of folder + name + ".ini" (and of the documents under it) that reach
// a text row drawn in front of them, one line each, at each window shape of the rule.
// Pictures and letters are placed as the menus' camera shows them at their depths; a
// picture turned half round is measured upside down, one that turns as the disc its
// ink sweeps. A row's letters span the ink of its font's glyphs, as wide as its text: a
// caption in each language, a place's texts (cut at max_length), else the room a
// screen's text may take (max_length characters; without one, a left column up to the
// next one, or a dozen). A picture and a row
// that the screen's state shows apart (each hidden in the other's steps of an element's
// "active_on" rows) are not measured together; nor are elements never shown and those
// never filled.
std::vector<std::string> CheckDecorationsClearOfText(const DocumentCheck& check, const std::string& name,
                                                     const DecorationRule& rule,
                                                     const std::vector<PlaceTexts>& places = {},
                                                     const LanguageText& language = {});

// The rows that stand on a list's cursor bar (its selector picture) and do not read
// against it, one line each: the list's own rows and the columns beside them within
// the bar's width, in the colour their selected row takes: the list's, as its rows'
// "hover_on" animations leave it. The bar's colour is its
// picture's middle times its tint, lit as the menus light pictures and laid over the
// menus' dark background; a text's is its colour plus the menus' ambient light. Small
// text needs 4.5:1, text of size 9 and more 3:1.
std::vector<std::string> CheckBarContrast(const DocumentCheck& check, const std::string& name);

// How a screen shows its document for the contrast of its texts.
struct TextContrastRule {
  // Pictures are drawn at their colour times this: the menus light them at about
  // 0.57; the screens over the boards draw them as they are.
  float pictureLight = 0.57f;
  // What a text with no picture behind it stands on: the menus' dark backdrop (true),
  // or the play over the boards, which is not the document's to measure (false).
  bool backdropBehind = true;
  // Lists the screen never fills with rows (as in TextSizeRule).
  std::vector<std::string> unfilledLists;
  // Ids (lower case) of status columns: lists beside a cursor whose disabled rows still
  // say something the player reads (an achievement that is locked).
  std::vector<std::string> statusLists;
  // Ids (lower case) of pictures the screen shows with none of the document's texts (a
  // closing logo): they stand behind no text.
  std::vector<std::string> shownAlone;
  // Documents of the same folder drawn under this one, first to last (the menus'
  // container): their pictures stand behind the document's texts where none of its
  // own does, and their background picture, stretched over the screen and lit as
  // pictures are, is what stands behind everything in place of the dark backdrop.
  std::vector<std::string> underDocuments;
};

// The texts and list rows of folder + name + ".ini" that read too faintly against
// what stands behind them, one line each: the picture behind (as the text fit check
// finds it), at the text's place in it, lit as the rule says; the text in its colour
// plus the menus' ambient light, at its alpha. Each state is measured: at rest and as
// each event of its own leaves it (a disabled row, a hovered one), and an animation
// that runs on its own (a pulse) at its faintest. Not measured: a disabled row of a
// list a cursor moves over (one with a cursor bar, or a column on its rows, but for
// the rule's status columns), dim on purpose as a control switched off; and a text
// stepping back on another element's event (a form opened over it). Small text needs
// 4.5:1, text of size 9 and more 3:1.
std::vector<std::string> CheckTextContrast(const DocumentCheck& check, const std::string& name,
                                           const TextContrastRule& rule);

}  // namespace theme::testing
