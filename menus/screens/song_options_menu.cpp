/*
 * Edits one song's "song.ini" fields. Enter reads the folder the host hands over into the screen's
 * own SongInfo, and Bind points every settings row at one of its fields. Choosing a text row
 * starts device text entry straight into the bound string: typedInto_ holds the string being typed
 * and typedBefore_ its old value, and Update or StopTyping end that state. LeaveList saves, copies
 * the rating into the library record, and then either returns to song select or stays once to show
 * a save failure.
 */
#include "menus/screens/song_options_menu.h"

#include "core/lang_ids.h"
#include "core/log.h"
#include "core/utils.h"
#include "song/song_list.h"

// Expands to two arguments, the row's name id and its description id, by joining "_DESC" onto the
// key string.
#define SONG_ROW(key) LANG(key), LANG(key "_DESC")

namespace menus {

void GameOptionsSongMenu::Enter(menu::Id from) {
  (void)from;
  saveFailed_ = false;
  ShowSaveStatus(false);
  // An empty folder means nothing was handed over, so the screen keeps its current binding and
  // only clears the save status.
  std::u16string& folder = host_.Hand().editSong;
  if (folder.empty()) return;
  own_ = SongInfo();
  own_.ReadIni(folder);
  // The handoff is used up here, so a later Enter without a new folder does not read the file
  // again.
  folder.clear();
  // Song select opened this screen, so LeaveList will ask to go back to it.
  inGame = false;
  Bind(&own_);
  BuildLists();
}

void GameOptionsSongMenu::Leave(menu::Id to) {
  (void)to;
  StopTyping(true);
}

void GameOptionsSongMenu::Update() {
  // Until the device reports the entry finished, HandleInput is skipped, so keys pressed while
  // typing never move between rows.
  if (typing() && owner_.devices().TextEntryFinished()) {
    // Enter kept the text, Esc already put it back.
    typedInto_ = nullptr;
    settings.editing = 0;
  }
  // Runs every frame, so values typed or changed through the bound pointers show in the rows at
  // once.
  settings.SyncFromBindings();
  UpdateListStates();
  if (!typing()) HandleInput();
}

void GameOptionsSongMenu::StopTyping(bool restore) {
  if (!typing()) return;
  owner_.devices().CancelTextEntry();
  // typedBefore_ was saved by ActionRow just before typing began.
  if (restore) *typedInto_ = typedBefore_;
  typedInto_ = nullptr;
  settings.editing = 0;
}

void GameOptionsSongMenu::Bind(SongInfo* song) {
  if (!song) return;
  // The field must never outlive the text it edits.
  StopTyping(true);
  song_ = song;
  BuildSettings();
}

void GameOptionsSongMenu::Unbind(bool songKept) {
  // When the song is not kept, the typed text is left as it is and the old value is not written
  // back into it.
  StopTyping(songKept);
  song_ = nullptr;
  // With no rows counted, no row can reach the song that was just unbound.
  settings.count = 0;
  BuildLists();
}

void GameOptionsSongMenu::BuildSettings() {
  SongInfo& s = *song_;
  auto text = [&](int32_t row, int32_t name, int32_t description, std::string* bound) {
    ButtonRow(row, name, description).boundNarrow = bound;
  };
  // Each difficulty runs from -1 to 6.
  auto difficulty = [&](int32_t row, int32_t name, int32_t description, int32_t* bound) {
    NumberRow(row, name, description, bound, -1, 6);
  };
  ButtonRow(kResetCount, SONG_ROW("LANG_SONG_EDITOR_RESET")).boundInt = &s.count;
  text(kName, SONG_ROW("LANG_SONG_EDITOR_NAME"), &s.name);
  text(kArtist, SONG_ROW("LANG_SONG_EDITOR_ARTIST"), &s.artist);
  text(kAlbum, SONG_ROW("LANG_SONG_EDITOR_ALBUM"), &s.album);
  text(kYear, SONG_ROW("LANG_SONG_EDITOR_YEAR"), &s.year);
  text(kGenre, SONG_ROW("LANG_SONG_EDITOR_GENRE"), &s.genre);
  text(kCharter, SONG_ROW("LANG_SONG_EDITOR_CHARTER"), &s.charter);
  NumberRow(kDelay, SONG_ROW("LANG_SONG_EDITOR_DELAY"), &s.delay, -20000, 20000);
  NumberRow(kRating, SONG_ROW("LANG_SONG_EDITOR_RATING"), &s.rating, 0, 5);
  ChoiceRow(kKitType, SONG_ROW("LANG_SONG_EDITOR_KIT_TYPE"), &s.kit_type,
            {{T(LANG("LANG_SONG_EDITOR_VALUE_KIT_1")), 1},
             {T(LANG("LANG_SONG_EDITOR_VALUE_KIT_2")), 2},
             {T(LANG("LANG_SONG_EDITOR_VALUE_KIT_3")), 3},
             {T(LANG("LANG_SONG_EDITOR_VALUE_KIT_4")), 4},
             {T(LANG("LANG_SONG_EDITOR_VALUE_KIT_5")), 5},
             {T(LANG("LANG_SONG_EDITOR_VALUE_KIT_6")), 6}});
  ChoiceRow(kGuitarType, SONG_ROW("LANG_SONG_EDITOR_GUITAR_TYPE"), &s.guitar_type,
            {{T(LANG("LANG_SONG_EDITOR_VALUE_ELECTRIC_OD")), 1},
             {T(LANG("LANG_SONG_EDITOR_VALUE_ELECTRIC_DIS")), 2},
             {T(LANG("LANG_SONG_EDITOR_VALUE_ACOUSTIC")), 3}});
  ChoiceRow(kBassType, SONG_ROW("LANG_SONG_EDITOR_BASS_TYPE"), &s.bass_type,
            {{T(LANG("LANG_SONG_EDITOR_VALUE_ELECTRIC")), 1}});
  ChoiceRow(kKeysType, SONG_ROW("LANG_SONG_EDITOR_KEYS_TYPE"), &s.keys_type,
            {{T(LANG("LANG_SONG_EDITOR_VALUE_GRAND_PIANO")), 1},
             {T(LANG("LANG_SONG_EDITOR_VALUE_XYLOPHONE")), 2},
             {T(LANG("LANG_SONG_EDITOR_VALUE_SYNTHESIZER")), 3},
             {T(LANG("LANG_SONG_EDITOR_VALUE_ORGAN")), 4},
             {T(LANG("LANG_SONG_EDITOR_VALUE_STRINGS")), 5}});
  ChoiceRow(kDanceType, SONG_ROW("LANG_SONG_EDITOR_DANCE_TYPE"), &s.dance_type,
            {{T(LANG("LANG_SONG_EDITOR_VALUE_STOMP")), 1}});
  difficulty(kDiffDrums, SONG_ROW("LANG_SONG_EDITOR_DIFF_DRUMS"), &s.diff_drums);
  difficulty(kDiffGuitar, SONG_ROW("LANG_SONG_EDITOR_DIFF_GUITAR"), &s.diff_guitar);
  difficulty(kDiffBass, SONG_ROW("LANG_SONG_EDITOR_DIFF_BASS"), &s.diff_bass);
  difficulty(kDiffKeys, SONG_ROW("LANG_SONG_EDITOR_DIFF_KEYS"), &s.diff_keys);
  difficulty(kDiffVocals, SONG_ROW("LANG_SONG_EDITOR_DIFF_VOCALS"), &s.diff_vocals);
  difficulty(kDiffDance, SONG_ROW("LANG_SONG_EDITOR_DIFF_DANCE"), &s.diff_dance);
  difficulty(kDiffDrumsAdv, SONG_ROW("LANG_SONG_EDITOR_DIFF_DRUMS_ADV"), &s.diff_drums_real);
  difficulty(kDiffGuitarReal, SONG_ROW("LANG_SONG_EDITOR_DIFF_GUITAR_REAL"), &s.diff_guitar_real);
  difficulty(kDiffBassReal, SONG_ROW("LANG_SONG_EDITOR_DIFF_BASS_REAL"), &s.diff_bass_real);
  difficulty(kDiffKeysAdv, SONG_ROW("LANG_SONG_EDITOR_DIFF_KEYS_ADV"), &s.diff_keys_real);
  difficulty(kDiffVocalsHarm, SONG_ROW("LANG_SONG_EDITOR_DIFF_VOCALS_HARM"), &s.diff_vocals_harm);
  difficulty(kDiffBand, SONG_ROW("LANG_SONG_EDITOR_DIFF_BAND"), &s.diff_band);
  difficulty(kDiffDrumsReal, SONG_ROW("LANG_SONG_EDITOR_DIFF_DRUMS_REAL"), &s.diff_drums_real_vl);
  difficulty(kDiffKeysReal, SONG_ROW("LANG_SONG_EDITOR_DIFF_KEYS_REAL"), &s.diff_keys_real_vl);
  difficulty(kDiffCoop, SONG_ROW("LANG_SONG_EDITOR_DIFF_COOP"), &s.diff_guitar_coop);
  difficulty(kDiffRhythm, SONG_ROW("LANG_SONG_EDITOR_DIFF_RHYTHM"), &s.diff_rhythm);
  SwitchRow(kEighthNoteHopo, SONG_ROW("LANG_SONG_EDITOR_EIGHTH_NOTE_HOPO"), &s.eighthnote_hopo);
  NumberRow(kPreviewStart, SONG_ROW("LANG_SONG_EDITOR_PREVIEW_START"), &s.preview_start_time, -1, 20000);
  text(kVideoPath, SONG_ROW("LANG_SONG_EDITOR_VIDEO_PATH"), &s.video);
  SwitchRow(kVideoLoop, SONG_ROW("LANG_SONG_EDITOR_VIDEO_LOOP"), &s.video_loop);
  NumberRow(kVideoStart, SONG_ROW("LANG_SONG_EDITOR_VIDEO_START"), &s.video_start_time, 0, 20000);
  NumberRow(kVideoEnd, SONG_ROW("LANG_SONG_EDITOR_VIDEO_END"), &s.video_end_time, -1, 20000);
  text(kPhrase, SONG_ROW("LANG_SONG_EDITOR_PHRASE"), &s.loading_phrase);
  // The count is set only after every row is bound, and the sync then reads each bound field into
  // its row.
  settings.count = kRows;
  settings.SyncFromBindings();
}

void GameOptionsSongMenu::ActionRow(int32_t row) {
  if (!song_ || row < 0 || row >= settings.count) return;
  // The play count is reset at once; it reaches "song.ini" when the screen is left.
  if (row == kResetCount) {
    song_->count = 0;
    return;
  }
  std::string* text = settings.settings[row].boundNarrow;
  // Number, choice and switch rows have no bound string and do nothing here.
  if (!text) return;
  // The old text is kept so that StopTyping(true) can write it back.
  typedBefore_ = *text;
  // A song's texts (names, a video file, a loading phrase) take every character.
  if (!owner_.devices().BeginTextEntry(text, kMaxText, TextCharacters{true, true})) return;
  typedInto_ = text;
  settings.editing = 1;
}

bool GameOptionsSongMenu::Save() {
  if (!song_) return false;
  const bool saved = song_->SaveIni();
  // The library's record takes the rating whether or not the file was written, found by the song's
  // path.
  if (SongRecord* rec = owner_.session().Library().FindByPath(song_->path)) rec->rating = song_->rating;
  return saved;
}

void GameOptionsSongMenu::LeaveList() {
  // FAULT-FIX: a song whose "song.ini" was read but cannot be written now keeps the
  // screen once, so the player hears of it before the changes are dropped rather than
  // leaving as if they were saved; the file is untouched.
  const bool failed = !Save() && song_ && song_->iniFound && song_->iniRead;
  if (failed && !saveFailed_) {
    saveFailed_ = true;
    owner_.presentation().PlaySound(Sound::kRefused);
    ShowSaveStatus(true);
    return;
  }
  saveFailed_ = false;
  ShowSaveStatus(false);
  changeRequested = true;
  // Inside a game, only changeRequested is set and no screen is requested.
  if (!inGame) Request(Menu::kSongSelect);
}

void GameOptionsSongMenu::ShowSaveStatus(bool failed) {
  // Without a loaded theme there is no element to write to; the empty text clears the status.
  if (!theme_) return;
  theme_->SetText("save_status", failed ? T(LANG("LANG_SONG_EDITOR_SAVE_FAILED")) : std::u16string());
}

}  // namespace menus
