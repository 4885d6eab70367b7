// The default theme's documents, checked through the theme reader against what the
// screens need (menus/screen_manifest.txt), and each seasonal theme's the same way;
// the check itself, shown to find each fault it looks for; and third-party documents
// that are broken in many ways, which load with log lines and never crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "core/lang_ids.h"
#include "core/language.h"
#include "core/utils.h"
#include "graphics/bitmap_font.h"
#include "graphics/game_assets.h"
#include "platform/gfx/device.h"
#include "theme/menu_theme.h"
#include "theme/theme_list.h"
#include "tests/support/test_support.h"
#include "theme_document_check.h"
#include "theme_fixture.h"

namespace theme {
namespace {

namespace fs = std::filesystem;
using testing::CheckPanelsBehindLists;
using testing::CheckTextSizes;
using testing::CheckThemeDocument;
using testing::DocumentCheck;
using testing::ManifestRow;
using testing::ThemeScene;

const std::string kRunDir = VELORIN_TEST_RUN_DIR;
const std::string kDefaultDynamic = kRunDir + "/themes/default/dynamic/";
// The default theme's documents and the two seasons' that dress them.
const std::vector<std::string> kDressedFolders = {kDefaultDynamic, kRunDir + "/data/seasonal/halloween/dynamic/",
                                                  kRunDir + "/data/seasonal/christmas/dynamic/"};

std::vector<ManifestRow> Manifest() {
  std::vector<ManifestRow> rows;
  std::vector<std::string> errors;
  ReadScreenManifest(std::string(VELORIN_TEST_SOURCE_DIR) + "/menus/screen_manifest.txt", &rows, &errors);
  for (const std::string& e : errors) ADD_FAILURE() << e;
  return rows;
}

struct CheckScene : ThemeScene {
  CheckScene() { context.assets = &assets; }
  DocumentCheck For(const std::string& folder) {
    DocumentCheck check;
    check.context = &context;
    check.folder = folder;
    check.fontsFolder = kDefaultDynamic + "fonts/";
    check.logLines = [this] { return dir.GameLogTexts(); };
    return check;
  }
  graphics::GameAssets assets{&device};
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The text-size rule of a document: the screens send their state to these lists as row
// events ("active_on" on row n) and never give them rows.
testing::TextSizeRule TextSizeRuleFor(const std::string& name) {
  static const std::map<std::string, std::vector<std::string>> unfilled = {
      {"menu_dropdownbox", {"state"}}, {"menu_playerslot", {"state"}}, {"menu_musicstudio", {"state"}}};
  testing::TextSizeRule rule;
  if (auto it = unfilled.find(name); it != unfilled.end()) rule.unfilledLists = it->second;
  return rule;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".ini") names.push_back(entry.path().stem().string());
  }
  return names;
}

TEST(DefaultThemeDocuments, EveryDocumentLoadsCleanAndHoldsWhatItsScreenNeeds) {
  const std::vector<ManifestRow> manifest = Manifest();
  const std::vector<std::string> names = Names(kDefaultDynamic);
  ASSERT_FALSE(names.empty()) << "no theme documents in " << kDefaultDynamic << " (build velorin_content first)";
  for (const ManifestRow& row : manifest) {
    EXPECT_TRUE(fs::exists(kDefaultDynamic + row.document + ".ini"))
        << "manifest line " << row.line << ": the default theme has no document " << row.document;
  }
  CheckScene scene;
  for (const std::string& name : names) {
    for (const std::string& fault : CheckThemeDocument(scene.For(kDefaultDynamic), name, manifest)) {
      ADD_FAILURE() << name << ": " << fault;
    }
  }
}

TEST(DefaultThemeDocuments, EveryPanelLiesBehindTheListsItBacks) {
  const std::vector<std::string> names = Names(kDefaultDynamic);
  ASSERT_FALSE(names.empty()) << "no theme documents in " << kDefaultDynamic << " (build velorin_content first)";
  CheckScene scene;
  for (const std::string& name : names) {
    for (const std::string& fault : CheckPanelsBehindLists(scene.For(kDefaultDynamic), name)) {
      ADD_FAILURE() << name << ": " << fault;
    }
  }
}

// The bands a box is made of meet edge to edge: none is wider than the others.
TEST(DefaultThemeDocuments, TheBandsOfABoxShareItsEdges) {
  const std::vector<std::string> names = Names(kDefaultDynamic);
  ASSERT_FALSE(names.empty()) << "no theme documents in " << kDefaultDynamic << " (build velorin_content first)";
  CheckScene scene;
  for (const std::string& name : names) {
    for (const std::string& fault : testing::CheckJoinedBands(scene.For(kDefaultDynamic), name)) {
      ADD_FAILURE() << name << ": " << fault;
    }
  }
}

TEST(DefaultThemeDocuments, EveryTextAPlayerReadsStandsAboutTwelvePixelsHighAt720p) {
  const std::vector<std::string> names = Names(kDefaultDynamic);
  ASSERT_FALSE(names.empty()) << "no theme documents in " << kDefaultDynamic << " (build velorin_content first)";
  CheckScene scene;
  for (const std::string& name : names) {
    for (const std::string& fault : CheckTextSizes(scene.For(kDefaultDynamic), name, TextSizeRuleFor(name))) {
      ADD_FAILURE() << name << ": " << fault;
    }
  }
}

// The names of the profile editor's rows: the run of keys from the name to the tilt.
std::vector<std::string> ProfileEditorRowNames() {
  std::vector<std::string> keys;
  for (int id = LANG("LANG_PROFILE_EDITOR_NAME"); id <= LANG("LANG_PROFILE_EDITOR_GUITAR_TILT"); ++id)
    keys.push_back(LanguageKeyName(id));
  return keys;
}

// The rows of the game options over the boards, each a key of another option page.
std::vector<std::string> GameOptionRows(const std::string& end = "") {
  std::vector<std::string> keys;
  for (const char* key :
       {"LANG_OPTIONS_CALIBRATION_AUDIO_DELAY", "LANG_OPTIONS_CALIBRATION_VIDEO_DELAY", "LANG_OPTIONS_OSD_LYRICS",
        "LANG_OPTIONS_GAME_DRAW_NOTE_ID", "LANG_OPTIONS_OSD_ACCURACY", "LANG_OPTIONS_OSD_FPS", "LANG_OPTIONS_OSD_DELAY",
        "LANG_OPTIONS_AUDIO_DRUM_PLAY_ALONG", "LANG_OPTIONS_GRAPHICS_PARTICLE_FX",
        "LANG_OPTIONS_GRAPHICS_STEREOSCOPIC_METHOD", "LANG_OPTIONS_GRAPHICS_STEREOSCOPIC_DEPTH",
        "LANG_OPTIONS_GAME_OVERRIDE_REMOTE_NECK_SPEED", "LANG_OPTIONS_GAME_REMOTE_NECK_SPEED",
        "LANG_OPTIONS_GAME_REMOTE_BOARD_SCALE", "LANG_OPTIONS_GAME_COWBELL", "LANG_OPTIONS_GAME_VIDEO_SCALING"})
    keys.push_back(key + end);
  return keys;
}

// The texts the alert box says, before the file, folder or port they name: the failed
// saves' words, and the other alerts the program words in the languages. An alert
// text added to the languages gets a line here (a key or a pattern of keys).
const std::vector<std::string> kAlertTexts = {"LANG_ALERT_SAVE_*",
                                              "LANG_NETWORK_HOST_PORT_IN_USE",
                                              "LANG_MENU_DDBOX_PROFILE_UNREADABLE",
                                              "LANG_GENERAL_SETTINGS_UNREADABLE"};

// The alert box's place with the rows it breaks each alert text into, in each language:
// the box breaks an alert as menus::AlertBox does, between words into rows of
// AlertBox::kRowLength characters.
testing::PlaceTexts AlertPlace(const testing::LanguageText& language) {
  constexpr int kRowLength = 44;  // menus::AlertBox::kRowLength
  testing::PlaceTexts place{"message_box", "list_message", {}};
  for (const std::string& key : kAlertTexts) {
    std::vector<int> ids;
    const size_t star = key.find('*');
    for (int id = 0; id < kLanguageStringCount; ++id) {
      const std::string known = LanguageKeyName(id);
      if (star == std::string::npos ? known == key : (!known.empty() && known.rfind(key.substr(0, star), 0) == 0))
        ids.push_back(id);
    }
    if (ids.empty()) ADD_FAILURE() << "no alert text " << key;
    for (int id : ids) {
      for (int l = 0; l < 4; ++l) {
        const std::string words = ToNarrow(language(l, id));
        if (words.empty()) ADD_FAILURE() << key << " has no text in language " << l;
        for (int row = 0;; ++row) {
          const std::string line = GetWrappedLine(words, kRowLength, row);
          if (line.empty()) break;
          place.languageTexts.push_back({l, ToWide(line)});
        }
      }
    }
  }
  return place;
}

// The places the screens write language texts into, and the texts each may show.
const std::vector<testing::PlaceTexts>& Places() {
  static const std::vector<testing::PlaceTexts> places = {
      {"menu_overlay", "button_green", {"LANG_BUTTONS_*"}},
      {"menu_overlay", "button_red", {"LANG_BUTTONS_*"}},
      {"menu_overlay", "button_orange", {"LANG_BUTTONS_*"}},
      {"menu_overlay", "button_start", {"LANG_BUTTONS_*"}},
      {"menu_overlay", "button_select", {"LANG_BUTTONS_*"}},
      {"menu_overlay", "button_leftright", {"LANG_BUTTONS_*"}},
      {"menu_dropdownbox", "list_options", {"LANG_MENU_DDBOX_*"}},
      {"menu_dropdownbox", "list_ctrl", {"LANG_INSTRUMENT_*"}},
      {"menu_lobby", "list_name", {"LANG_LOBBY_START", "LANG_LOBBY_RESIGN", "LANG_LOBBY_CHOOSE", "LANG_LOBBY_SEND"}},
      {"menu_lobby", "list_roster_state",
       {"LANG_LOBBY_WAITING", "LANG_GENERAL_ERROR", "LANG_GENERAL_READY", "LANG_LOBBY_IN_GAME"}},
      {"menu_lobby", "list_roster_leader", {"LANG_LOBBY_LEADER", "LANG_LOBBY_FOLLOWER"}},
      {"menu_midilink", "list_name", {"LANG_MIDI_LINK_UNLINK"}},
      {"menu_playerslot", "list_instrument", {"LANG_INSTRUMENT_*"}},
      {"menu_playerslot", "list_skill", {"LANG_SKILL_*"}},
      {"menu_playerslot", "player_ready", {"LANG_PLAYER_PRESS_GREEN", "LANG_PLAYER_NOT_READY", "LANG_GENERAL_READY"}},
      {"menu_main", "list_name", {"LANG_MENU_MAIN_*"}},
      {"menu_extras", "list_name",
       {"LANG_MENU_EXTRAS_ACHIEVEMENTS", "LANG_MENU_EXTRAS_CREDITS", "LANG_MENU_EXTRAS_DONATE",
        "LANG_MENU_EXTRAS_STUDIO"}},
      {"menu_extras", "list_description", {"LANG_MENU_EXTRAS_*_DESC"}},
      {"menu_profile", "list_name", ProfileEditorRowNames()},
      {"menu_profile", "list_description", {"LANG_PROFILE_EDITOR_*_DESC"}},
      {"game_options_profile", "list_name", ProfileEditorRowNames()},
      {"game_options_profile", "list_description", {"LANG_PROFILE_EDITOR_*_DESC"}},
      {"menu_achievements", "list_description", {"LANG_MENU_ACHIEVEMENTS_*_DESC"}},
      {"menu_achievements", "list_status", {}, {u"Unlocked", u"Locked"}},
      {"menu_musicstudio", "song_ctrl_list_name",
       {"LANG_PRACTICE_PLAY_PAUSE", "LANG_PRACTICE_BACKWARDS", "LANG_PRACTICE_FORWARD", "LANG_PRACTICE_RESTART",
        "LANG_PRACTICE_SECTION_ACTIVE", "LANG_STUDIO_RESET_FADERS", "LANG_STUDIO_SONG_LIST"}},
      {"message_box", "list_message",
       {"LANG_SONG_SELECT_UPDATE_*", "LANG_SONG_SELECT_CLEAR_*", "LANG_SONG_SELECT_CONTROLLER_MATCH_*"}},
      // Every row of the other screens' questions and notes in the message box, and the
      // calibration's hints over the boards.
      {"message_box", "list_message",
       {"LANG_OPTIONS_BOX_APPLY_*", "LANG_OPTIONS_BOX_RESTART_*", "LANG_OPTIONS_GRAPHICS_BOX_RESTART_*",
        "LANG_CAREER_PROFILE_DELETE_*", "LANG_LOBBY_SEARCH_*", "LANG_LOBBY_NOT_FOUND_*", "LANG_LOBBY_QUIT_CONFIRM_*",
        "LANG_NETWORK_IP_INFO_*", "LANG_SERVER_LIST_CONNECTING_*"}},
      {"game_osd_calibration", "button_helper_a", {"LANG_GAME_CALIBRATE_HELPER_*A", "LANG_GAME_CALIBRATE_NO_HITS"}},
      {"game_osd_calibration", "button_helper_b", {"LANG_GAME_CALIBRATE_HELPER_*B"}},
      // The option pages: every row's name and every value a row steps through that is
      // a text of the languages (names of files, devices and folders are fitted by the
      // screens), and the descriptions and status lines under them.
      {"menu_options", "list_name", {"LANG_OPTIONS_GAME_*", "-LANG_OPTIONS_GAME_*_DESC", "-LANG_OPTIONS_GAME_VALUE_*"}},
      {"menu_options", "list_value",
       {"LANG_OPTIONS_GAME_VALUE_*", "LANG_GENERAL_DISABLED", "LANG_GENERAL_ENABLED", "LANG_GENERAL_LOW",
        "LANG_GENERAL_MEDIUM", "LANG_GENERAL_HIGH", "[LANG_GENERAL_RANDOM]", "[LANG_GENERAL_NORMAL]"},
       {u"English", u"Fran\u00e7ais", u"Espa\u00f1ol", u"Italiano"}},
      {"menu_display", "list_name",
       {"LANG_OPTIONS_GRAPHICS_*", "-LANG_OPTIONS_GRAPHICS_*_DESC", "-LANG_OPTIONS_GRAPHICS_VALUE_*",
        "-LANG_OPTIONS_GRAPHICS_BOX_*"}},
      {"menu_display", "list_value",
       {"LANG_OPTIONS_GRAPHICS_VALUE_*", "LANG_GENERAL_DISABLED", "LANG_GENERAL_ENABLED", "LANG_GENERAL_VERY_LOW",
        "LANG_GENERAL_LOW", "LANG_GENERAL_MEDIUM", "LANG_GENERAL_HIGH", "LANG_GENERAL_VERY_HIGH",
        "LANG_GENERAL_NORMAL"}},
      {"menu_audio", "list_name", {"LANG_OPTIONS_AUDIO_*", "-LANG_OPTIONS_AUDIO_*_DESC", "-LANG_OPTIONS_AUDIO_VALUE_*"}},
      {"menu_audio", "list_value",
       {"LANG_OPTIONS_AUDIO_VALUE_*", "LANG_GENERAL_DISABLED", "LANG_GENERAL_ENABLED", "[LANG_GENERAL_RANDOM]"}},
      {"menu_audio", "list_description", {"LANG_OPTIONS_AUDIO_*_DESC"}},
      {"menu_options", "list_description", {"LANG_OPTIONS_GAME_*_DESC"}},
      {"menu_display", "list_description", {"LANG_OPTIONS_GRAPHICS_*_DESC"}},
      {"menu_calibration", "list_description", {"LANG_OPTIONS_CALIBRATION_*_DESC"}},
      {"menu_osd", "list_description", {"LANG_OPTIONS_OSD_*_DESC"}},
      {"game_options_song", "list_description", {"LANG_SONG_EDITOR_*_DESC"}},
      {"menu_calibration", "list_name",
       {"LANG_OPTIONS_CALIBRATION_*", "-LANG_OPTIONS_CALIBRATION_*_DESC", "-LANG_OPTIONS_CALIBRATION_VALUE_*"}},
      {"menu_calibration", "list_value", {"LANG_OPTIONS_CALIBRATION_VALUE_*", "LANG_GENERAL_NORMAL"}},
      {"menu_osd", "list_name", {"LANG_OPTIONS_OSD_*", "-LANG_OPTIONS_OSD_*_DESC"}},
      {"menu_osd", "list_value", {"LANG_GENERAL_DISABLED", "LANG_GENERAL_ENABLED"}},
      {"game_options_game", "list_name", GameOptionRows()},
      {"game_options_game", "list_value",
       {"LANG_GENERAL_DISABLED", "LANG_GENERAL_ENABLED", "LANG_OPTIONS_GRAPHICS_VALUE_SIDE_BY_SIDE",
        "LANG_OPTIONS_GRAPHICS_VALUE_ANAGLYPH_*", "LANG_GENERAL_VERY_LOW", "LANG_GENERAL_LOW", "LANG_GENERAL_MEDIUM",
        "LANG_GENERAL_HIGH", "LANG_GENERAL_VERY_HIGH", "LANG_OPTIONS_GAME_VALUE_LOBBY_*",
        "LANG_OPTIONS_GAME_VALUE_FIT_SCREEN", "LANG_OPTIONS_GAME_VALUE_MAINTAIN_ASPECT"}},
      {"game_options_game", "list_description", GameOptionRows("_DESC")},
      {"game_options_song", "list_name",
       {"LANG_SONG_EDITOR_*", "-LANG_SONG_EDITOR_*_DESC", "-LANG_SONG_EDITOR_VALUE_*", "-LANG_SONG_EDITOR_SAVE_FAILED"}},
      {"game_options_song", "list_value", {"LANG_SONG_EDITOR_VALUE_*", "LANG_GENERAL_DISABLED", "LANG_GENERAL_ENABLED"}},
      {"game_options_song", "save_status", {"LANG_SONG_EDITOR_SAVE_FAILED"}},
      {"menu_profile", "list_value",
       {"LANG_PROFILE_EDITOR_VALUE_*", "LANG_GENERAL_DISABLED", "LANG_GENERAL_ENABLED", "LANG_GENERAL_UP",
        "LANG_GENERAL_DOWN", "LANG_GENERAL_FULL"}},
      {"game_options_profile", "list_value",
       {"LANG_PROFILE_EDITOR_VALUE_*", "LANG_GENERAL_DISABLED", "LANG_GENERAL_ENABLED", "LANG_GENERAL_UP",
        "LANG_GENERAL_DOWN", "LANG_GENERAL_FULL"}},
      // The calibration's step, and the streak a player's alert counts (its marks).
      {"game_osd_calibration", "state", {"LANG_GAME_CALIBRATE_AUDIO", "LANG_GAME_CALIBRATE_VIDEO"}},
      {"game_player_alert", "combo_tier", {}, {u"50", u"100", u"500", u"1000"}},
      // The result line: a reason nothing was stored, or how the stored result compares.
      {"game_playerbox", "player_scoreinfo", {"LANG_SCORE_ERROR_*"},
       {u"New High Score", u"You Beat Your High Score", u"You Matched Your High Score",
        u"You Didn't Beat Your High Score"}},
  };
  return places;
}

struct FontScene : CheckScene {
  FontScene() {
    context.fonts.Init(&device, &assets);
    context.fonts.LoadAll(ToWide(kDefaultDynamic + "fonts/"));
  }
};

// Every text a player reads, in each of the four languages, holds its place: captions
// and the language texts the screens write into the places named above, in the default
// theme and in each season's.
TEST(DefaultThemeDocuments, EveryLanguagesTextsFitTheirPlaces) {
  Language languages;
  ASSERT_TRUE(languages.LoadAll(ToWide(kRunDir + "/data/languages/")));
  const testing::LanguageText text = [&](int l, int id) {
    return languages.tables[static_cast<size_t>(l)].entries[static_cast<size_t>(id)];
  };
  const std::vector<std::string> names = Names(kDefaultDynamic);
  ASSERT_FALSE(names.empty());
  std::vector<testing::PlaceTexts> places = Places();
  places.push_back(AlertPlace(text));
  // The seasons dress the same documents in their own pictures (a bar with snow on it).
  for (const std::string& folder : kDressedFolders) {
    SCOPED_TRACE(folder);
    FontScene scene;
    for (const std::string& name : names) {
      for (const std::string& fault : testing::CheckTextFits(scene.For(folder), name, places, text)) {
        ADD_FAILURE() << name << ": " << fault;
      }
    }
  }
}

// A row on its cursor bar (a list's text, a setting's name and value beside it, a line
// being typed) reads against the bar, on every screen of the default theme and of
// each season.
TEST(DefaultThemeDocuments, ARowOnItsCursorBarReadsAgainstTheBar) {
  const std::vector<std::string> names = Names(kDefaultDynamic);
  ASSERT_FALSE(names.empty());
  for (const std::string& folder : kDressedFolders) {
    SCOPED_TRACE(folder);
    CheckScene scene;
    for (const std::string& name : names) {
      for (const std::string& fault : testing::CheckBarContrast(scene.For(folder), name)) {
        ADD_FAILURE() << name << ": " << fault;
      }
    }
  }
}

// How each document is shown, for the contrast of its texts: the screens over the
// boards ("game_" documents, and the achievements, a page of the pause list too) draw
// their pictures as they are, over the play; the menus light theirs dimly.
std::vector<testing::TextContrastRule> ContrastRulesFor(const std::string& name) {
  testing::TextContrastRule menus;
  menus.unfilledLists = TextSizeRuleFor(name).unfilledLists;
  // An achievement's status is read locked or not: its row is not a control.
  if (name == "menu_achievements") menus.statusLists = {"list_status"};
  // The controls legend lies at the screen's foot, on the container's footer band and
  // whatever the background paints there (a season's snow).
  if (name == "menu_overlay") menus.underDocuments = {"menu_container"};
  testing::TextContrastRule overBoards = menus;
  overBoards.pictureLight = 1.0f;
  overBoards.backdropBehind = false;
  if (name.rfind("game_", 0) == 0) return {overBoards};
  if (name == "menu_achievements") return {menus, overBoards};
  return {menus};
}

// Every text a player reads stands out from what is behind it, in every state the
// document gives it, on every screen of the default theme and of each season.
TEST(DefaultThemeDocuments, EveryTextReadsAgainstWhatStandsBehindIt) {
  const std::vector<std::string> names = Names(kDefaultDynamic);
  ASSERT_FALSE(names.empty());
  for (const std::string& folder : kDressedFolders) {
    SCOPED_TRACE(folder);
    CheckScene scene;
    for (const std::string& name : names) {
      for (const testing::TextContrastRule& rule : ContrastRulesFor(name)) {
        for (const std::string& fault : testing::CheckTextContrast(scene.For(folder), name, rule)) {
          ADD_FAILURE() << name << " (pictures lit " << rule.pictureLight << "): " << fault;
        }
      }
    }
  }
}

// The lobby keeps fifteen chat lines and shows them all, newest at the bottom: the last
// row stays clear of the band of the controls legend that every menu screen draws
// along its bottom (the container's footer bar).
TEST(DefaultThemeDocuments, TheLobbysFullChatEndsAboveTheLegend) {
  constexpr int32_t kChatLines = 15;
  constexpr float kHalfRowPx = 12.0f;  // half a row of the chat's text, with a margin
  CheckScene scene;
  MenuTheme lobby(&scene.context), container(&scene.context);
  ASSERT_TRUE(lobby.Load(ToWide(kDefaultDynamic), u"menu_lobby"));
  ASSERT_TRUE(container.Load(ToWide(kDefaultDynamic), u"menu_container"));
  const ThemeList* chat = nullptr;
  for (const auto& l : lobby.Lists()) {
    if (SameName(u"list_chat", l->id)) chat = dynamic_cast<const ThemeList*>(l.get());
  }
  const ThemeImage* footer = nullptr;
  for (const auto& i : container.Images()) {
    if (SameName(u"footer_bar", i->id)) footer = i.get();
  }
  ASSERT_NE(chat, nullptr);
  ASSERT_NE(footer, nullptr);
  EXPECT_GE(chat->viewCount, kChatLines);
  EXPECT_EQ(chat->listAlign, 0.0f) << "the rows hang from the list's anchor";
  // Pixels of a 720-line frame: menu units are two to a pixel.
  const float lastRow = chat->screenPos.y * 720.0f - chat->transform.position.y / 2.0f +
                        static_cast<float>(kChatLines - 1) * chat->leading / 2.0f;
  const float footerTop = footer->screenPos.y * 720.0f - static_cast<float>(footer->image.height) *
                                                              footer->transform.scale.y / 2.0f;
  EXPECT_LE(lastRow + kHalfRowPx, footerTop);
}

// A chat line is one row of the lobby's chat, however long the player made it: a name
// of 16 letters, ": " and 70 letters fit from the chat's left edge to the screen's
// right edge even in the font's widest letter, and no other element of the page stands
// in the band of the chat's rows.
TEST(DefaultThemeDocuments, TheLobbysChatHoldsAFullLineInOneRow) {
  FontScene scene;
  MenuTheme lobby(&scene.context);
  ASSERT_TRUE(lobby.Load(ToWide(kDefaultDynamic), u"menu_lobby"));
  const ThemeList* chat = nullptr;
  for (const auto& l : lobby.Lists())
    if (SameName(u"list_chat", l->id)) chat = dynamic_cast<const ThemeList*>(l.get());
  ASSERT_NE(chat, nullptr);
  const graphics::BitmapFont* font = scene.context.fonts.FindFont(chat->font);
  ASSERT_NE(font, nullptr);
  // Pixels of a 16:9 frame 720 lines high (menu units are two to a pixel).
  const float screenWidth = 1280.0f, toPx = 0.5f;
  const std::u16string line = std::u16string(16, u'W') + u": " + std::u16string(70, u'W');
  ASSERT_TRUE(chat->maxLength <= 0 || static_cast<size_t>(chat->maxLength) >= line.size())
      << "the chat's max_length cuts a full line";
  const float left = chat->screenPos.x * screenWidth + chat->transform.position.x * toPx;
  const float wide = graphics::FontManager::MeasureText(*font, line, chat->size) * chat->transform.scale.x * toPx;
  EXPECT_LE(left + wide, screenWidth) << "a full line is " << wide << " px wide from x " << left;

  // The vertical band an element's rows or line take (pixels from the top).
  auto band = [&](const ThemeElement& e, float size, float leading, int32_t rows, float align) {
    const float half = graphics::FontManager::LineHeight(size) * e.transform.scale.y * toPx / 2.0f;
    const float step = leading * toPx;
    const float first = e.screenPos.y * 720.0f - e.transform.position.y * toPx -
                        static_cast<float>(rows - 1) * step * align;
    return std::pair<float, float>{first - half, first + static_cast<float>(rows - 1) * step + half};
  };
  const auto chatBand = band(*chat, chat->size, chat->leading, chat->viewCount, chat->listAlign);
  auto clear = [&](const ThemeElement& e, const std::pair<float, float>& b) {
    EXPECT_TRUE(b.second <= chatBand.first || b.first >= chatBand.second)
        << ToNarrow(e.id) << " stands in the chat's rows: " << b.first << " to " << b.second << " against "
        << chatBand.first << " to " << chatBand.second;
  };
  for (const auto& l : lobby.Lists()) {
    const auto* list = dynamic_cast<const ThemeList*>(l.get());
    if (!list || list == chat) continue;
    clear(*list, band(*list, list->size, list->leading, list->viewCount, list->listAlign));
  }
  for (const auto& t : lobby.Texts()) clear(*t, band(*t, t->size, 0.0f, 1, 0.0f));
}

// Christmas hangs icicles under the top edge of its cards. On the achievements page
// the card is stretched tall, and the icicles must end above the player row under its
// top edge: clear of the label and of a name of 16 wide letters beside it. An icicle
// is what Christmas paints over the card's picture: a pixel that differs from the
// default theme's.
TEST(SeasonalThemeDocuments, TheChristmasIciclesHangClearOfTheAchievementsPlayerRow) {
  const std::string christmas = kRunDir + "/data/seasonal/christmas/dynamic/";
  FontScene scene;
  MenuTheme page(&scene.context);
  ASSERT_TRUE(page.Load(ToWide(christmas), u"menu_achievements"));
  const ThemeImage* card = nullptr;
  const ThemeText* label = nullptr;
  const ThemeText* name = nullptr;
  for (const auto& i : page.Images()) {
    if (SameName(u"page_backdrop", i->id)) card = i.get();
  }
  for (const auto& t : page.Texts()) {
    if (SameName(u"player_label", t->id)) label = t.get();
    if (SameName(u"active_player", t->id)) name = t.get();
  }
  ASSERT_NE(card, nullptr);
  ASSERT_NE(label, nullptr);
  ASSERT_NE(name, nullptr);
  const graphics::BitmapFont* font = scene.context.fonts.FindFont(name->font);
  ASSERT_NE(font, nullptr);
  platform::gfx::ImageData dressed, plain;
  ASSERT_TRUE(platform::gfx::DecodeImageFile(christmas + ToNarrow(card->path), dressed));
  ASSERT_TRUE(platform::gfx::DecodeImageFile(kDefaultDynamic + ToNarrow(card->path), plain));
  ASSERT_EQ(dressed.width, plain.width);
  ASSERT_EQ(dressed.height, plain.height);

  // Pixels of a 16:9 frame 720 lines high (menu units are two to a pixel).
  const float screenWidth = 1280.0f, toPx = 0.5f;
  const float cardX = card->screenPos.x * screenWidth + card->transform.position.x * toPx;
  const float cardY = card->screenPos.y * 720.0f - card->transform.position.y * toPx;
  const float cardHalfW = static_cast<float>(card->image.width) * card->transform.scale.x * toPx;
  const float cardHalfH = static_cast<float>(card->image.height) * card->transform.scale.y * toPx;
  const float rowY = label->screenPos.y * 720.0f - label->transform.position.y * toPx;
  const float halfLine = graphics::FontManager::LineHeight(label->size) * label->transform.scale.y * toPx / 2.0f;
  const float rowLeft = label->screenPos.x * screenWidth + label->transform.position.x * toPx;
  const float rowRight = name->screenPos.x * screenWidth + name->transform.position.x * toPx +
                         graphics::FontManager::MeasureText(*font, u"WWWWWWWWWWWWWWWW", name->size) * toPx;
  int inked = 0;
  float lowest = 0.0f;
  for (float y = rowY - halfLine; y <= rowY + halfLine; y += 0.5f) {
    for (float x = rowLeft; x <= rowRight; x += 0.5f) {
      const int px = static_cast<int>((x - (cardX - cardHalfW)) / (2.0f * cardHalfW) * static_cast<float>(plain.width));
      const int py = static_cast<int>((y - (cardY - cardHalfH)) / (2.0f * cardHalfH) * static_cast<float>(plain.height));
      if (px < 0 || py < 0 || px >= plain.width || py >= plain.height) continue;
      const size_t at = static_cast<size_t>((py * plain.width + px) * 4);
      int difference = 0;
      for (size_t c = 0; c < 4; ++c)
        difference = std::max(difference, std::abs(int(dressed.rgba[at + c]) - int(plain.rgba[at + c])));
      if (difference <= 24) continue;
      ++inked;
      lowest = std::max(lowest, y);
    }
  }
  EXPECT_EQ(inked, 0) << "icicles reach y " << lowest << " over the player row at y " << rowY - halfLine << " to "
                      << rowY + halfLine << " (pixels of 720 lines)";
}

// A season's decorations (snow and icicles on its cards, a web in a corner, a tree, a
// ghost) stand clear of every row of text in front of them, on every screen and at
// every window shape: the menu screens' own and the container's under them.
TEST(SeasonalThemeDocuments, EveryDecorationStandsClearOfTheTextRows) {
  Language languages;
  ASSERT_TRUE(languages.LoadAll(ToWide(kRunDir + "/data/languages/")));
  const testing::LanguageText text = [&](int l, int id) {
    return languages.tables[static_cast<size_t>(l)].entries[static_cast<size_t>(id)];
  };
  std::vector<testing::PlaceTexts> places = Places();
  places.push_back(AlertPlace(text));
  const std::vector<std::string> names = Names(kDefaultDynamic);
  ASSERT_FALSE(names.empty());
  for (const char* season : {"halloween", "christmas"}) {
    SCOPED_TRACE(season);
    FontScene scene;
    const std::string folder = kRunDir + "/data/seasonal/" + season + "/dynamic/";
    for (const std::string& name : names) {
      testing::DecorationRule rule;
      rule.plainFolder = kDefaultDynamic;
      rule.unfilled = TextSizeRuleFor(name).unfilledLists;
      // The container is drawn under every menu screen and box; the song-load screen
      // and the screens over the boards stand on black or on the play instead.
      if (name.rfind("game_", 0) != 0 && name != "menu_container" && name != "menu_songload" &&
          name != "achievement_box")
        rule.underDocuments = {"menu_container"};
      for (const std::string& fault : testing::CheckDecorationsClearOfText(scene.For(folder), name, rule, places, text))
        ADD_FAILURE() << name << ": " << fault;
    }
  }
}

// What the game finds in a seasonal theme folder on the season's days: a twin of every
// file of the default theme (its documents, pictures, fonts and the static folder of
// boards, notes, models and sounds), every document loading clean, holding what its
// screen needs, its panels behind its lists and its texts large enough to read, and the
// documents in the season's colours rather than the default's warm accent.
TEST(SeasonalThemeDocuments, EachSeasonHoldsTheWholeDefaultThemeInItsOwnColours) {
  const std::vector<ManifestRow> manifest = Manifest();
  const std::vector<std::string> names = Names(kDefaultDynamic);
  ASSERT_FALSE(names.empty());
  // The documents are UTF-16LE: the accent is looked for as its bytes.
  const std::string accent = testsupport::Utf16Bytes(u"<colour>69,51,14</colour>", false);
  for (const char* season : {"halloween", "christmas"}) {
    SCOPED_TRACE(season);
    const std::string folder = kRunDir + "/data/seasonal/" + season + "/";
    ASSERT_TRUE(fs::is_directory(folder)) << folder << " (build velorin_content first)";
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kRunDir + "/themes/default")) {
      if (!entry.is_regular_file()) continue;
      ++files;
      const fs::path relative = fs::relative(entry.path(), kRunDir + "/themes/default");
      EXPECT_TRUE(fs::is_regular_file(folder + relative.string())) << relative << " is missing";
    }
    EXPECT_GT(files, 500);
    CheckScene scene;
    int dressed = 0;
    for (const std::string& name : names) {
      DocumentCheck check = scene.For(folder + "dynamic/");
      check.fontsFolder = folder + "dynamic/fonts/";
      for (const std::string& fault : CheckThemeDocument(check, name, manifest)) ADD_FAILURE() << name << ": " << fault;
      for (const std::string& fault : CheckPanelsBehindLists(check, name)) ADD_FAILURE() << name << ": " << fault;
      for (const std::string& fault : CheckTextSizes(check, name, TextSizeRuleFor(name))) {
        ADD_FAILURE() << name << ": " << fault;
      }
      const std::string defaultText = ReadBytes(kDefaultDynamic + name + ".ini");
      const std::string seasonText = ReadBytes(folder + "dynamic/" + name + ".ini");
      EXPECT_EQ(seasonText.find(accent), std::string::npos) << name << " keeps the default's accent";
      dressed += defaultText.find(accent) != std::string::npos;
    }
    EXPECT_GT(dressed, 20) << "the default documents' accent is no longer the one looked for";
  }
}

TEST(DefaultThemeDocuments, AbstractBackgroundsLoadCleanFromTheirOwnFolders) {
  const std::vector<ManifestRow> manifest = Manifest();
  const std::string abstractRoot = kRunDir + "/data/backgrounds/abstract/";
  int checked = 0;
  CheckScene scene;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(abstractRoot, error)) {
    if (!entry.is_directory()) continue;
    const std::string folder = entry.path().string() + "/";
    ASSERT_TRUE(fs::exists(folder + "abstract_main.ini")) << folder;
    for (const std::string& fault : CheckThemeDocument(scene.For(folder), "abstract_main", manifest)) {
      ADD_FAILURE() << folder << ": " << fault;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0) << "no abstract backgrounds in " << abstractRoot;
}

TEST(ThemeDocumentCheckTest, FindsEachFault) {
  struct Case {
    const char* name;
    const char* document;  // nullptr: raw bytes below
    const char* wantFault;
  };
  const Case cases[] = {
      {"fx without id", "<image><fx><trigger>hover_on</trigger></fx></image>", "has no id"},
      {"stray spaces", "<list><id> list_message</id></list>", "stray spaces"},
      {"line break in a value", "<text><id>a\r\n</id><dynamic>true</dynamic></text>", "stray spaces"},
      {"missing picture", "<image><path>images/nothing_here.png</path></image>", "missing picture images/nothing_here.png"},
      {"missing font", "<text><font>no_such_font</font></text>", "missing or incomplete font no_such_font"},
      {"duplicate id", "<list><id>l</id></list><list><id>L</id></list>", "duplicate id: 2 of list 'l'"},
      {"manifest list missing", "<list><id>list_other</id></list>", "no list 'list_wanted'"},
      {"manifest text not dynamic", "<text><id>caption</id></text><list><id>list_wanted</id></list>", "no text 'caption'"},
      {"manifest event nobody answers",
       "<list><id>list_wanted</id><fx><id>list_wanted</id><trigger>hover_on</trigger></fx></list>",
       "no event 'list_wanted' answering 'select_on'"},
  };
  std::vector<ManifestRow> manifest = {
      {"doc", "list", "list_wanted", "", 1},
      {"doc", "event", "list_wanted", "select_on", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckScene scene;
    scene.dir.WriteUtf16("theme/doc.ini", c.document);
    std::vector<ManifestRow> rows = manifest;
    if (std::string(c.name) == "manifest text not dynamic") rows.push_back({"doc", "text", "caption", "", 3});
    const std::vector<std::string> faults = CheckThemeDocument(scene.For(scene.dir.Path("theme/")), "doc", rows);
    bool found = false;
    for (const std::string& f : faults) found = found || f.find(c.wantFault) != std::string::npos;
    EXPECT_TRUE(found) << "faults found:\n" << ::testing::PrintToString(faults);
  }

  // Not UTF-16, and a document only the default theme would have: both are faults.
  CheckScene scene;
  scene.dir.WriteBytes("theme/doc.ini", "<list><id>list_wanted</id></list>");
  const std::vector<std::string> faults = CheckThemeDocument(scene.For(scene.dir.Path("theme/")), "doc", {});
  bool notUnicode = false, logged = false;
  for (const std::string& f : faults) {
    notUnicode = notUnicode || f.find("does not read as a UTF-16") != std::string::npos;
    logged = logged || f.find("log: ") != std::string::npos;
  }
  EXPECT_TRUE(notUnicode);
  EXPECT_TRUE(logged);
}

TEST(ThemeDocumentCheckTest, ACleanDocumentHasNoFaults) {
  CheckScene scene;
  scene.dir.WriteUtf16("theme/doc.ini",
                       "<!-- fine -->\n<list><id>list_wanted</id><font>default</font>\n"
                       " <fx><id>list_wanted</id><inherit_sub_id>true</inherit_sub_id><trigger>select_on</trigger></fx>"
                       "</list>\n<text><id>t</id><dynamic>true</dynamic></text>");
  const std::vector<ManifestRow> rows = {{"doc", "list", "list_wanted", "", 1},
                                         {"doc", "event", "list_wanted", "select_on", 2},
                                         {"doc", "text", "t", "", 3}};
  EXPECT_EQ(CheckThemeDocument(scene.For(scene.dir.Path("theme/")), "doc", rows), std::vector<std::string>());
}

TEST(ThemeDocumentCheckTest, FindsAPanelDrawnInFrontOfTheListItBacks) {
  // The 768 x 384 picture at scale 50 spans 768 x 384 menu units about its anchor, the
  // middle of a 16:9 screen (2560 x 1440 units): 35 % to 65 % across, 36.7 % to 63.3 % down.
  const std::string panel = "<image><id>panel</id><path>images/message_panel.png</path><screen_pos>50,50</screen_pos>"
                            "<scale>50,50,100</scale><position>0,0,%d</position></image>";
  struct Case {
    const char* name;
    int panelDepth;
    const char* list;
    bool wantFault;
  };
  const Case cases[] = {
      {"panel in front of its list", 8, "<list><id>rows</id><screen_pos>50,45</screen_pos><view_count>3</view_count>"
                                         "<leading>40</leading><position>0,0,10</position></list>", true},
      {"panel behind its list", 30, "<list><id>rows</id><screen_pos>50,45</screen_pos><view_count>3</view_count>"
                                     "<leading>40</leading><position>0,0,10</position></list>", false},
      {"panel and list at one depth (the list is pulled forward)", 10,
       "<list><id>rows</id><screen_pos>50,45</screen_pos><position>0,0,10</position></list>", false},
      {"panel in front of a list elsewhere", 8,
       "<list><id>rows</id><screen_pos>10,80</screen_pos><view_count>3</view_count><position>0,0,10</position></list>",
       false},
      {"only the last row of a long list under the panel", 8,
       "<list><id>rows</id><screen_pos>50,20</screen_pos><view_count>6</view_count><leading>50</leading>"
       "<list_align>top</list_align><position>0,0,10</position></list>", true},
      {"a box's panel over the screen's list, carrying its own rows in front of it", 8,
       "<list><id>rows</id><screen_pos>50,45</screen_pos><position>0,0,10</position></list>"
       "<list><id>box_rows</id><screen_pos>50,55</screen_pos><position>0,0,4</position></list>", false},
      {"a right-justified column whose text ends left of the panel", 8,
       "<list><id>rows</id><screen_pos>35.5,50</screen_pos><justification>right</justification>"
       "<position>0,0,10</position></list>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckScene scene;
    char image[512];
    std::snprintf(image, sizeof image, panel.c_str(), c.panelDepth);
    scene.dir.WriteUtf16("theme/doc.ini", std::string(image) + c.list);
    const std::string folder = scene.dir.Path("theme/");
    fs::create_directories(folder + "images");
    fs::copy_file(kDefaultDynamic + "images/message_panel.png", folder + "images/message_panel.png");
    const std::vector<std::string> faults = CheckPanelsBehindLists(scene.For(folder), "doc");
    if (c.wantFault) {
      ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
      EXPECT_NE(faults[0].find("picture 'panel' (depth 8) is drawn in front of list 'rows' (depth 10)"),
                std::string::npos) << faults[0];
    } else {
      EXPECT_EQ(faults, std::vector<std::string>());
    }
  }
}

TEST(ThemeDocumentCheckTest, TextSizeCheckMeasuresTheTextsAPlayerReads) {
  struct Case {
    const char* name;
    const char* document;
    const char* wantFault;  // nullptr: no fault
  };
  const char* const raised =
      "<fx><id>t</id><trigger>active_on</trigger><target>alpha</target><fx_type>set</fx_type><end>100</end></fx>";
  const std::string hiddenRaised =
      std::string("<text><id>t</id><dynamic>true</dynamic><size>3</size><alpha>0</alpha>") + raised + "</text>";
  const Case cases[] = {
      {"small dynamic text", "<text><id>t</id><dynamic>true</dynamic><size>4</size></text>",
       "text 't' stands 8.0 px high at 720 lines (size 4.0, scale 100.0%, depth 0.0): under 11.5"},
      {"size 6.2 on the menus' plane", "<text><id>t</id><dynamic>true</dynamic><size>6.2</size></text>", nullptr},
      {"scaled down", "<text><id>t</id><dynamic>true</dynamic><size>8</size><scale>50,50,100</scale></text>",
       "text 't' stands 8.0 px"},
      {"far behind the plane", "<text><id>t</id><dynamic>true</dynamic><size>6</size><position>0,0,500</position></text>",
       "text 't' stands 9.8 px"},
      {"in front of the plane", "<text><id>t</id><dynamic>true</dynamic><size>5</size><position>0,0,-400</position></text>",
       nullptr},
      {"a caption", "<text><id>t</id><size>3</size><english>Hello</english></text>", "text 't' stands 6.0 px"},
      {"no words", "<text><id>t</id><size>3</size></text>", nullptr},
      {"never shown", "<text><id>t</id><dynamic>true</dynamic><size>3</size><alpha>0</alpha></text>", nullptr},
      {"shown by an fx", hiddenRaised.c_str(), "text 't' stands 6.0 px"},
      {"an icon in its place",
       "<text><id>t</id><dynamic>true</dynamic><size>3</size><image><generic_replacer>true</generic_replacer>"
       "<path>images/x.png</path></image></text>",
       nullptr},
      {"list rows", "<list><id>l</id><size>4</size><leading>40</leading></list>", "list 'l' stands 8.0 px"},
      {"an unfilled list", "<list><id>State</id><size>1</size><leading>1</leading></list>", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckScene scene;
    scene.dir.WriteUtf16("theme/doc.ini", c.document);
    testing::TextSizeRule rule;
    rule.unfilledLists = {"state"};
    const std::vector<std::string> faults = CheckTextSizes(scene.For(scene.dir.Path("theme/")), "doc", rule);
    if (!c.wantFault) {
      EXPECT_EQ(faults, std::vector<std::string>());
      continue;
    }
    ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
    EXPECT_NE(faults[0].find(c.wantFault), std::string::npos) << faults[0];
  }
}

TEST(ThemeDocumentCheckTest, TextFitCheckFindsATextItsPlaceCannotHold) {
  // Every language's text of a place is "Search" here; captions are the document's.
  const testing::LanguageText language = [](int, int) { return std::u16string(u"Search"); };
  const std::string wide(20, 'W');
  struct Case {
    const char* name;
    std::string document;
    std::vector<testing::PlaceTexts> places;
    const char* wantFault;  // nullptr: no fault
  };
  const std::string neighbour = "<text><id>n</id><size>6</size><screen_pos>20,50</screen_pos><english>next</english></text>";
  const Case cases[] = {
      {"a caption too wide for the room before its neighbour",
       "<text><id>t</id><size>6</size><screen_pos>10,50</screen_pos><english>short</english><french>" + wide +
           "</french></text>" + neighbour,
       {}, "text 't' (french) \"WWWWWWWWWWWWWWWWWWWW\" is "},
      {"the same caption on a line of its own",
       "<text><id>t</id><size>6</size><screen_pos>10,50</screen_pos><french>" + wide + "</french></text>", {}, nullptr},
      {"a fit key squeezes nothing: a little too wide is too wide",
       "<text><id>t</id><size>6</size><fit>squeeze</fit><screen_pos>10,50</screen_pos><english>" + wide.substr(0, 14) +
           "</english></text>" + neighbour,
       {}, "text 't' (english) \"WWWWWWWWWWWWWW\" is "},
      {"a language text over max_length",
       "<text><id>d</id><dynamic>true</dynamic><size>6</size><max_length>5</max_length></text>",
       {{"doc", "d", {"LANG_BUTTONS_SEARCH"}}}, "text 'd' (english) \"Search\" is cut at 5 characters"},
      {"a column cut short by the next one",
       "<list><id>l</id><size>6</size><screen_pos>10,50</screen_pos></list>"
       "<list><id>m</id><size>6</size><screen_pos>11,50</screen_pos></list>",
       {{"doc", "l", {"LANG_BUTTONS_*"}}}, "list 'l' (english) \"Search\" is "},
      {"a screen's column whose max_length its room cannot hold",
       "<list><id>l</id><size>6</size><max_length>40</max_length><screen_pos>10,50</screen_pos></list>"
       "<list><id>m</id><size>6</size><screen_pos>20,50</screen_pos></list>",
       {}, "list 'l': its max_length of 40 letters is "},
      {"a screen's column whose room holds its max_length",
       "<list><id>l</id><size>6</size><max_length>8</max_length><screen_pos>10,50</screen_pos></list>"
       "<list><id>m</id><size>6</size><screen_pos>20,50</screen_pos></list>",
       {}, nullptr},
      {"a screen's text whose max_length its place cannot hold",
       "<text><id>d</id><dynamic>true</dynamic><size>6</size><max_length>40</max_length><screen_pos>10,50</screen_pos>"
       "</text>" + neighbour,
       {}, "text 'd': its max_length of 40 letters is "},
      {"a key the languages do not have", "<list><id>l</id><size>6</size></list>",
       {{"doc", "l", {"LANG_NO_SUCH_TEXT"}}}, "a place names a key the languages do not have"},
      {"another document's place", "<list><id>l</id><size>6</size><max_length>2</max_length></list>",
       {{"other", "l", {"LANG_BUTTONS_SEARCH"}}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FontScene scene;
    scene.dir.WriteUtf16("theme/doc.ini", c.document);
    const std::vector<std::string> faults =
        testing::CheckTextFits(scene.For(scene.dir.Path("theme/")), "doc", c.places, language);
    if (!c.wantFault) {
      EXPECT_EQ(faults, std::vector<std::string>());
      continue;
    }
    ASSERT_FALSE(faults.empty());
    EXPECT_NE(faults[0].find(c.wantFault), std::string::npos) << ::testing::PrintToString(faults);
  }
}

// A line tall enough whose font leaves much room around its letters draws small
// capitals: the check measures the ink of the font's "H" on the line.
TEST(ThemeDocumentCheckTest, TextSizeCheckMeasuresTheCapitalsTheFontDraws) {
  CheckScene scene;
  scene.dir.WriteUtf16("theme/doc.ini", "<text><id>t</id><dynamic>true</dynamic><size>6.2</size></text>");
  DocumentCheck check = scene.For(scene.dir.Path("theme/"));
  EXPECT_EQ(CheckTextSizes(check, "doc"), std::vector<std::string>()) << "the shipped font: capitals 7.1 px";
  // A font whose "H" is the shipped full stop: a little ink at the foot of a tall picture.
  const std::string small = scene.dir.Path("small_fonts/");
  fs::create_directories(small + "default");
  fs::copy_file(kDefaultDynamic + "fonts/default/46.png", small + "default/72.png");
  check.fontsFolder = small;
  const std::vector<std::string> faults = CheckTextSizes(check, "doc");
  ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
  EXPECT_NE(faults[0].find("text 't' draws capitals "), std::string::npos) << faults[0];
  EXPECT_NE(faults[0].find(": under 7.0"), std::string::npos) << faults[0];
}

TEST(ThemeDocumentCheckTest, BarContrastCheckFindsAColumnThatDoesNotReadOnTheBar) {
  // A name column with its cursor bar and a value column beside it on the same rows.
  const std::string names = "<list><id>names</id><size>6</size><screen_pos>40,20</screen_pos><leading>48</leading>"
                            "<colour>61,61,65</colour><image><colour>%s</colour><selector>true</selector>"
                            "<path>images/row_hilite.png</path><scale>70,45,100</scale></image></list>";
  const std::string values = "<list><id>values</id><size>6</size><screen_pos>48,20</screen_pos><leading>48</leading>"
                             "<colour>69,51,14</colour>%s</list>";
  struct Case {
    const char* name;
    const char* tint;
    const char* valueKeys;  // more keys of the value column
    std::vector<std::string> wantFaults;
  };
  const Case cases[] = {
      {"a bright bar: both columns too weak", "151,151,148", "",
       {"list 'names' reads at 3.4:1", "list 'values' reads at 2.8:1"}},
      {"a darker bar: the accent value still too weak", "115,115,113", "", {"list 'values' reads at 4.2:1"}},
      {"a darker bar and the value white on it", "115,115,113", "<colour>100,100,100</colour>", {}},
      // The selected row takes the colour its "hover_on" animations give it.
      {"a darker bar and the value white but for the hovered row", "115,115,113",
       "<colour>100,100,100</colour>"
       "<fx><inherit_sub_id>true</inherit_sub_id><trigger>hover_on</trigger><target>colour_r</target>"
       "<fx_type>set</fx_type><end>69</end></fx>"
       "<fx><inherit_sub_id>true</inherit_sub_id><trigger>hover_on</trigger><target>colour_g</target>"
       "<fx_type>set</fx_type><end>51</end></fx>"
       "<fx><inherit_sub_id>true</inherit_sub_id><trigger>hover_on</trigger><target>colour_b</target>"
       "<fx_type>set</fx_type><end>14</end></fx>",
       {"list 'values' reads at 4.2:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckScene scene;
    char document[2048];
    std::snprintf(document, sizeof document, (names + values).c_str(), c.tint, c.valueKeys);
    scene.dir.WriteUtf16("theme/doc.ini", document);
    const std::string folder = scene.dir.Path("theme/");
    fs::create_directories(folder + "images");
    fs::copy_file(kDefaultDynamic + "images/row_hilite.png", folder + "images/row_hilite.png");
    const std::vector<std::string> faults = testing::CheckBarContrast(scene.For(folder), "doc");
    ASSERT_EQ(faults.size(), c.wantFaults.size()) << ::testing::PrintToString(faults);
    for (size_t i = 0; i < faults.size(); ++i) EXPECT_NE(faults[i].find(c.wantFaults[i]), std::string::npos) << faults[i];
  }
}

// A scene over a document of its own whose pictures are the default theme's.
struct PictureScene : FontScene {
  explicit PictureScene(const std::string& document) {
    dir.WriteUtf16("theme/doc.ini", document);
    folder = dir.Path("theme/");
    fs::create_directories(folder + "images");
    for (const char* picture : {"row_hilite.png", "message_panel.png", "result_band.png"})
      fs::copy_file(kDefaultDynamic + "images/" + picture, folder + "images/" + picture);
  }
  DocumentCheck Check() { return For(folder); }
  std::string folder;
};

// A picture of w x h pixels of one colour (0xRRGGBBAA), with rows from..to (inclusive)
// of another.
void WritePicture(const std::string& path, int w, int h, uint32_t rgba, int from = -1, int to = -1,
                  uint32_t band = 0) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    const uint32_t c = y >= from && y <= to ? band : rgba;
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      p[0] = uint8_t(c >> 24);
      p[1] = uint8_t(c >> 16);
      p[2] = uint8_t(c >> 8);
      p[3] = uint8_t(c);
    }
  }
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) << path;
}

// The decoration check on small documents: a season's own picture, and what a season
// paints lighter over a picture it shares with the plain theme, reach a caption or
// stand clear of it; a caption behind the picture, one the screen's state never shows
// with it, and a picture only darker than its plain twin are not measured; a picture
// placed by a fraction of the screen's width reaches a caption only in a narrow window.
TEST(ThemeDocumentCheckTest, DecorationCheckFindsAPictureOverALineOfText) {
  // The caption at the middle of the screen, about 7 pixels of ink high, 40 wide.
  const std::string caption = "<text><id>c</id><size>6</size><screen_pos>50,50</screen_pos>"
                              "<justification>center</justification><position>0,0,10</position>"
                              "<english>Caption</english></text>";
  // A picture of 32 x 32 pixels, at 20 % about 6 pixels of a 720 frame square.
  auto picture = [](const char* path, float x, float y, float z, const std::string& more = "", int scale = 20) {
    char out[512];
    std::snprintf(out, sizeof out,
                  "<image><id>p</id><path>%s</path><screen_pos>%g,%g</screen_pos><scale>%d,%d,100</scale>"
                  "<position>0,0,%g</position>%s</image>",
                  path, x, y, scale, scale, z, more.c_str());
    return std::string(out);
  };
  const std::string hiddenInStep1 = "<fx><id>state</id><sub_id>1</sub_id><trigger>active_on</trigger>"
                                    "<target>alpha</target><fx_type>set</fx_type><end>0</end></fx>";
  const std::string hiddenInStep0 = "<fx><id>state</id><sub_id>0</sub_id><trigger>active_on</trigger>"
                                    "<target>alpha</target><fx_type>set</fx_type><end>0</end></fx>";
  struct Case {
    const char* name;
    std::string document;
    bool fault;
    std::vector<float> aspects = {16.0f / 9.0f};
  } cases[] = {
      {"a season's picture over the caption", picture("images/own.png", 50, 50, 20) + caption, true},
      {"a season's picture well above it", picture("images/own.png", 50, 40, 20) + caption, false},
      {"a caption in front of the picture's band", picture("images/shared.png", 50, 50, 20) + caption, true},
      {"a band only darker than the plain one", picture("images/darker.png", 50, 50, 20) + caption, false},
      {"a caption behind the picture", picture("images/own.png", 50, 50, 5) + caption, false},
      {"shown in different steps", picture("images/own.png", 50, 50, 20, hiddenInStep1) +
                                        caption.substr(0, caption.size() - 7) + hiddenInStep0 + "</text>",
       false},
      // 32 pixels wide at 53.4 %, its near edge stands 27 pixels right of the middle at
      // 16:9, clear of the caption's half (about 21), and 17 at 4:3, over it.
      {"placed by the width: clear in a wide window", picture("images/own.png", 53.4, 50, 20, "", 100) + caption,
       false},
      {"placed by the width: over it in a narrow one", picture("images/own.png", 53.4, 50, 20, "", 100) + caption,
       true, {16.0f / 9.0f, 4.0f / 3.0f}},
  };
  const testing::LanguageText language = [](int, int) { return std::u16string(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureScene scene(c.document);
    const std::string plain = scene.dir.Path("plain/");
    WritePicture(scene.folder + "images/own.png", 32, 32, 0xFFFFFFFFu);
    // Shared with the plain theme: a dark card, and in the season a light band across
    // its middle rows, or a darker one.
    WritePicture(plain + "images/shared.png", 32, 32, 0x303040FFu);
    WritePicture(scene.folder + "images/shared.png", 32, 32, 0x303040FFu, 12, 20, 0xF0F0FFFFu);
    WritePicture(plain + "images/darker.png", 32, 32, 0x606070FFu);
    WritePicture(scene.folder + "images/darker.png", 32, 32, 0x606070FFu, 12, 20, 0x200810FFu);
    testing::DecorationRule rule;
    rule.plainFolder = plain;
    rule.aspects = c.aspects;
    const std::vector<std::string> faults =
        testing::CheckDecorationsClearOfText(scene.Check(), "doc", rule, {}, language);
    if (!c.fault) {
      EXPECT_EQ(faults, std::vector<std::string>());
      continue;
    }
    ASSERT_FALSE(faults.empty());
    EXPECT_NE(faults[0].find("reaches text 'c' (english) \"Caption\""), std::string::npos) << faults[0];
  }
}

// Letters stay on what they stand on: a list's rows on their cursor bar, and a text on
// the face of the picture behind it (not on one drawn in front of it).
TEST(ThemeDocumentCheckTest, TextFitCheckKeepsLettersOnWhatTheyStandOn) {
  // "Search" at size 6 is about 34 pixels wide: 68 menu units; the other languages'
  // "Go" fits everywhere.
  const testing::LanguageText language = [](int l, int) { return std::u16string(l == 0 ? u"Search" : u"Go"); };
  const std::string bar = "<list><id>l</id><size>6</size><screen_pos>10,50</screen_pos>%s<image><selector>true</selector>"
                          "<path>images/row_hilite.png</path><scale>%d,50,100</scale></image></list>";
  const char* const centred = "<justification>center</justification>";
  const std::string panel = "<image><id>panel</id><path>images/message_panel.png</path><screen_pos>50,50</screen_pos>"
                            "<scale>%d,20,100</scale><position>0,0,%d</position></image>";
  const std::string text = "<text><id>t</id><dynamic>true</dynamic><size>6</size><screen_pos>50,50</screen_pos>"
                           "<justification>center</justification>%s<position>0,0,10</position></text>";
  auto format = [](const std::string& pattern, auto... values) {
    char out[1024];
    std::snprintf(out, sizeof out, pattern.c_str(), values...);
    return std::string(out);
  };
  const std::vector<testing::PlaceTexts> places = {{"doc", "l", {"LANG_BUTTONS_SEARCH"}},
                                                   {"doc", "t", {"LANG_BUTTONS_SEARCH"}}};
  struct Case {
    const char* name;
    std::string document;
    const char* wantFault;  // nullptr: no fault
  };
  const Case cases[] = {
      {"a row on a bar wider than it", format(bar, "", 20), nullptr},
      {"a row on a bar narrower than it", format(bar, centred, 5), "list 'l' (english) \"Search\" runs "},
      {"a text on a panel wider than it", format(panel, 20, 30) + format(text, ""), nullptr},
      {"a text on a panel narrower than it", format(panel, 4, 30) + format(text, ""),
       "text 't' (english) \"Search\" runs "},
      {"a text behind a narrow panel", format(panel, 4, 5) + format(text, ""), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureScene scene(c.document);
    const std::vector<std::string> faults = testing::CheckTextFits(scene.Check(), "doc", places, language);
    if (!c.wantFault) {
      EXPECT_EQ(faults, std::vector<std::string>());
      continue;
    }
    ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
    EXPECT_NE(faults[0].find(c.wantFault), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find(std::string(c.document.find("panel") != std::string::npos ? "past the picture it stands on"
                                                                                       : "past its cursor bar")),
              std::string::npos)
        << faults[0];
  }
}

// A left-justified column on a cursor bar ends where the bar's face ends: a row longer
// than that runs past the bar, which the check reports.
TEST(ThemeDocumentCheckTest, AColumnOnACursorBarEndsAtTheBarsFace) {
  const testing::LanguageText language = [](int, int) { return std::u16string(u"Search"); };
  const std::vector<testing::PlaceTexts> places = {{"doc", "v", {"LANG_BUTTONS_SEARCH"}}};
  for (const int scale : {40, 9}) {
    SCOPED_TRACE(scale);
    // The value column "v" stands on the bar of the name column "n", as on a settings page.
    PictureScene scene("<list><id>n</id><size>6</size><screen_pos>40,50</screen_pos><justification>right</justification>"
                       "<image><selector>true</selector><path>images/row_hilite.png</path><scale>" +
                       std::to_string(scale) + ",50,100</scale><position>60,0,3</position></image></list>"
                       "<list><id>v</id><size>6</size><screen_pos>42,50</screen_pos></list>");
    const std::vector<std::string> faults = testing::CheckTextFits(scene.Check(), "doc", places, language);
    if (scale == 40) {
      EXPECT_EQ(faults, std::vector<std::string>());
    } else {
      ASSERT_EQ(faults.size(), 4u) << ::testing::PrintToString(faults);
      EXPECT_NE(faults[0].find("list 'v' (english) \"Search\" runs "), std::string::npos) << faults[0];
      EXPECT_NE(faults[0].find("past its cursor bar"), std::string::npos) << faults[0];
    }
  }
}

// The bands of a box meet edge to edge; one wider than the others sticks out.
TEST(ThemeDocumentCheckTest, JoinedBandsCheckFindsABandWiderThanItsBox) {
  const std::string band = "<image><id>%s</id><path>images/result_band.png</path><screen_pos>50,%s</screen_pos>"
                           "<scale>%d,4.4,100</scale><position>0,0,40</position></image>";
  auto doc = [&](int lowerWidth, const char* lowerAt) {
    char a[512], b[512];
    std::snprintf(a, sizeof a, band.c_str(), "upper", "50", 38);
    std::snprintf(b, sizeof b, band.c_str(), "lower", lowerAt, lowerWidth);
    return std::string(a) + b;
  };
  struct Case {
    const char* name;
    std::string document;
    bool wantFault;
  };
  const Case cases[] = {
      {"two bands of one width meeting", doc(38, "52.2"), false},
      {"a wider band meeting the other", doc(46, "52.2"), true},
      {"a wider picture standing apart", doc(46, "60"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureScene scene(c.document);
    const std::vector<std::string> faults = testing::CheckJoinedBands(scene.Check(), "doc");
    if (!c.wantFault) {
      EXPECT_EQ(faults, std::vector<std::string>());
      continue;
    }
    ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
    EXPECT_NE(faults[0].find("pictures 'upper' and 'lower' join into one backing but their edges stand"),
              std::string::npos)
        << faults[0];
  }
}

// A text reads against the picture behind it in every state: a status column dimmed
// for a locked row, a pulse at its faintest; a disabled control row, and a text that
// steps back while a form stands over the screen, are dim on purpose.
TEST(ThemeDocumentCheckTest, TextContrastCheckFindsAFaintTextInEachOfItsStates) {
  const std::string card = "<image><id>card</id><path>images/message_panel.png</path><screen_pos>50,50</screen_pos>"
                           "<scale>100,100,100</scale><colour>30,32,42</colour><position>0,0,60</position></image>";
  const std::string rows =
      "<list><id>names</id><size>6</size><screen_pos>30,40</screen_pos><leading>46</leading><colour>61,61,65</colour>"
      "<position>0,0,10</position><image><colour>115,115,113</colour><selector>true</selector>"
      "<path>images/row_hilite.png</path><scale>20,45,100</scale></image></list>"
      "<list><id>status</id><size>6</size><screen_pos>60,40</screen_pos><leading>46</leading><colour>69,51,14</colour>"
      "<position>0,0,10</position><fx><id>status</id><inherit_sub_id>true</inherit_sub_id><trigger>disable_on</trigger>"
      "<target>alpha</target><fx_type>set</fx_type><end>%d</end></fx></list>";
  const std::string band = "<image><id>band</id><path>images/result_band.png</path><screen_pos>50,50</screen_pos>"
                           "<scale>38,5,100</scale><position>0,0,40</position></image>";
  const std::string pulse = "<text><id>t</id><dynamic>true</dynamic><size>6</size><screen_pos>50,50</screen_pos>"
                            "<colour>39,44,54</colour><position>0,0,20</position><fx><target>alpha</target>"
                            "<fx_type>sine</fx_type><start>%d</start><end>100</end><rate>2</rate></fx></text>";
  const std::string dimmed = "<text><id>t</id><dynamic>true</dynamic><size>6</size><screen_pos>50,50</screen_pos>"
                             "<colour>39,44,54</colour><position>0,0,20</position><fx><id>%s</id>"
                             "<trigger>active_on</trigger><target>alpha</target><fx_type>set</fx_type><end>25</end>"
                             "</fx></text>";
  auto format = [](const std::string& pattern, auto value) {
    char out[2048];
    std::snprintf(out, sizeof out, pattern.c_str(), value);
    return std::string(out);
  };
  testing::TextContrastRule menus, statusColumn, overBoards;
  statusColumn.statusLists = {"status"};
  overBoards.pictureLight = 1.0f;
  overBoards.backdropBehind = false;
  struct Case {
    const char* name;
    std::string document;
    const testing::TextContrastRule* rule;
    const char* wantFault;  // nullptr: no fault
  };
  const Case cases[] = {
      {"a status column dimmed to 40 % when locked", card + format(rows, 40), &statusColumn,
       "list 'status' reads at 2.9:1 on picture 'card' (disable_on, alpha 40.0%): under 4.5:1"},
      {"a status column dimmed to 75 %", card + format(rows, 75), &statusColumn, nullptr},
      {"a disabled control row", card + format(rows, 40), &menus, nullptr},
      {"a pulse down to 60 %", band + format(pulse, 80), &overBoards, "text 't' reads at 4.1:1 on picture 'band'"},
      {"a pulse down to 80 %", band + format(pulse, 90), &overBoards, nullptr},
      {"a text dimmed by a form opened over it", card + format(dimmed, "form"), &menus, nullptr},
      {"a text dimmed by an event of its own", card + format(dimmed, "t"), &menus, "text 't' reads at "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureScene scene(c.document);
    const std::vector<std::string> faults = testing::CheckTextContrast(scene.Check(), "doc", *c.rule);
    if (!c.wantFault) {
      EXPECT_EQ(faults, std::vector<std::string>());
      continue;
    }
    ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
    EXPECT_NE(faults[0].find(c.wantFault), std::string::npos) << faults[0];
  }
}

TEST(ThirdPartyThemes, BrokenDocumentsLoadWithLogLinesAndNeverCrash) {
  struct Case {
    const char* name;
    std::string bytes;
    bool utf16;
  };
  const std::string many(20000, '<');
  const Case cases[] = {
      {"no byte-order mark", "<list><id>a</id></list>", false},
      {"one byte", "<", false},
      {"odd trailing byte", std::string("\xff\xfe<\0l\0", 6) + "i", false},
      {"unterminated list", "<list><id>a</id><fx><trigger>x</trigger><image><selector>true", true},
      {"unterminated comment", "<list><!-- <image> ", true},
      {"value swallowing a block", "<list><id>x<fx><target>alpha</target></fx></list>", true},
      {"nested child images", "<list><image><image><image><path>a.png</path></image></image></image></list>", true},
      {"huge view count and negative leading",
       "<list><view_count>2147483647</view_count><leading>-1e30</leading><size>nan</size></list>", true},
      {"many open tags", many, true},
      {"model that is not there", "<model><path>models/none.x</path><system>no_culling</system></model>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckScene scene;
    if (c.utf16) scene.dir.WriteUtf16("theme/menu_x.ini", c.bytes);
    else scene.dir.WriteBytes("theme/menu_x.ini", c.bytes);
    MenuTheme theme(&scene.context);
    theme.Load(scene.dir.WPath("theme/"), u"menu_x");
    std::vector<MenuListEntry> rows(30);
    int32_t selected = 29;
    theme.SetListItems(rows.data(), &selected, 30, "a");
    theme.SetListItems(rows.data(), &selected, 30, "x");
    theme.TriggerEvent("x", "3", "hover_on");
    EXPECT_TRUE(theme.Render());
    EXPECT_FALSE(scene.dir.GameLogTexts().empty());
  }
}

}  // namespace
}  // namespace theme
