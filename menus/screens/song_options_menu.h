// The song options screen: the values of one song's "song.ini" (play count, texts,
// delay, rating, instrument sounds, difficulties, preview and video times) as settings
// rows. Shown over song select as its own menu for the selected song, and from the
// pause menu for the song being played. Leaving it writes "song.ini" (only the keys
// the game owns; every other line stays) and copies the rating into the library.
//
// The text rows (name, artist, album, year, genre, charter, video, loading phrase) are
// typed on the keyboard: Confirm starts the keyboard's text field on the row's text,
// Enter keeps what was typed and Esc puts the text back; no controller steers
// meanwhile. A "song.ini" that cannot be written is left as it was, and the screen
// says so and stays once, with the changes still shown; Back again leaves them.
#pragma once

#include <cstdint>
#include <string>

#include "menus/screens/settings_menu.h"
#include "song/song_info.h"

namespace menus {

class GameOptionsSongMenu : public SettingsMenu {
 public:
  enum Row : int32_t {
    kResetCount = 0, kName, kArtist, kAlbum, kYear, kGenre, kCharter, kDelay, kRating, kKitType, kGuitarType,
    kBassType, kKeysType, kDanceType, kDiffDrums, kDiffGuitar, kDiffBass, kDiffKeys, kDiffVocals, kDiffDance,
    kDiffDrumsAdv, kDiffGuitarReal, kDiffBassReal, kDiffKeysAdv, kDiffVocalsHarm, kDiffBand, kDiffDrumsReal,
    kDiffKeysReal, kDiffCoop, kDiffRhythm, kEighthNoteHopo, kPreviewStart, kVideoPath, kVideoLoop, kVideoStart,
    kVideoEnd, kPhrase, kRows
  };

  static constexpr int32_t kMaxText = 150;  // characters a text row takes when typed

  explicit GameOptionsSongMenu(ScreenHost& host) : SettingsMenu(host) {}
  std::string DocumentName() const override { return "game_options_song"; }
  // As its own menu: the song song select handed over is read and its rows built.
  void Enter(menu::Id from) override;
  // A text still being typed is put back as it was.
  void Leave(menu::Id to) override;
  void Update() override;

  // Binds the rows to `song` (kept by the caller) and builds them; null keeps the rows
  // of the last build.
  void Bind(SongInfo* song);
  // Lets go of the bound song, which its keeper may free or read again: the rows,
  // which point into the song, are dropped until the next Bind, and a text being typed
  // is put back (with `songKept`) or, the song being gone already, only let go.
  void Unbind(bool songKept = true);
  // Writes the bound song's "song.ini" and the library's copy of its rating.
  bool Save();

  bool inGame = false;        // shown from the pause menu: Back returns there
  bool changeRequested = false;
  SongInfo* bound() const { return song_; }
  bool typing() const { return typedInto_ != nullptr; }

 protected:
  menu::Id BackMenu() const override { return Menu::kSongSelect; }
  void ActionRow(int32_t row) override;
  bool ValueShowsEnd(int32_t row) const override { return row == kVideoPath; }
  void LeaveList() override;

 private:
  void BuildSettings();
  void StopTyping(bool restore);
  void ShowSaveStatus(bool failed);
  SongInfo own_;  // the song read for the menu of its own
  SongInfo* song_ = nullptr;
  std::string* typedInto_ = nullptr;  // the text the keyboard's field is editing
  std::string typedBefore_;
  bool saveFailed_ = false;  // the last Back could not write "song.ini"
};

}  // namespace menus
