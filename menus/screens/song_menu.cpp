#include "menus/screens/song_menu.h"

#include <algorithm>
#include <sys/stat.h>

#include <cctype>

#include "core/lang_ids.h"
#include "core/log.h"
#include "core/md5.h"
#include "core/settings.h"
#include "core/utils.h"
#include "devices/input/device_files.h"
#include "game/lane_map.h"
#include "game/level/level_session.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/threads.h"
#include "song/career.h"
#include "song/profile.h"
#include "song/song.h"
#include "song/song_list.h"

namespace menus {

const std::array<const char*, kColumnCount> kColumnNames{
    "list_name", "list_artist", "list_album", "list_genre", "list_year", "list_rating", "list_play_count",
    "list_song_length", "list_difficulty_band", "list_difficulty_drums", "list_difficulty_bass",
    "list_difficulty_guitar", "list_difficulty_keys", "list_difficulty_vocals", "list_difficulty_drums_real",
    "list_difficulty_bass_real", "list_difficulty_guitar_real", "list_difficulty_keys_real",
    "list_difficulty_vocals_harm", "list_difficulty_dance", "list_difficulty_drums_real_vl",
    "list_difficulty_keys_real_vl", "list_difficulty_guitar_coop", "list_difficulty_rhythm", "list_topscore_rank",
    "list_topscore_score", "list_topscore_accuracy", "list_topscore_skill", "list_filetype", "list_tierstars",
    "list_icon", "list_playlist"};

namespace {

// The sixteen difficulty columns in column order.
constexpr std::array<int32_t SongInfo::*, 16> kDifficulty{
    &SongInfo::diff_band, &SongInfo::diff_drums, &SongInfo::diff_bass, &SongInfo::diff_guitar,
    &SongInfo::diff_keys, &SongInfo::diff_vocals, &SongInfo::diff_drums_real, &SongInfo::diff_bass_real,
    &SongInfo::diff_guitar_real, &SongInfo::diff_keys_real, &SongInfo::diff_vocals_harm, &SongInfo::diff_dance,
    &SongInfo::diff_drums_real_vl, &SongInfo::diff_keys_real_vl, &SongInfo::diff_guitar_coop,
    &SongInfo::diff_rhythm};

constexpr std::array<int32_t, 9> kSortNames{
    LANG("LANG_SONG_SELECT_SORT_NAME"), LANG("LANG_SONG_SELECT_SORT_ARTIST"),
    LANG("LANG_SONG_SELECT_SORT_ALBUM"), LANG("LANG_SONG_SELECT_SORT_DIFFICULTY"),
    LANG("LANG_SONG_SELECT_SORT_RATING"), LANG("LANG_SONG_SELECT_SORT_PLAY_COUNT"),
    LANG("LANG_SONG_SELECT_SORT_GENRE"), LANG("LANG_SONG_SELECT_SORT_YEAR"), LANG("LANG_SONG_SELECT_SORT_TRACK")};

constexpr std::array<int32_t, 4> kFunctionNames{
    LANG("LANG_BUTTONS_CHANGE_SORTING"), LANG("LANG_BUTTONS_CHANGE_SCORE_FILTER"), LANG("LANG_BUTTONS_EDIT_INFO"),
    LANG("LANG_BUTTONS_CHANGE_RATING")};

// The score filter: 0..12 one instrument each (LaneMap::TrackToIndexA), then the band's
// scores, then the part of the chooser's controller kind.
constexpr int32_t kLastInstrumentFilter = 12;
constexpr int32_t kBandFilter = 13;
constexpr int32_t kAutoFilter = 14;
// Whose scores the columns show (the players argument of the score table): a band's or
// one player's.
constexpr int32_t kBandScores = -1, kOnePlayerScores = 1;

constexpr std::array<int32_t, 15> kInstrumentNames{
    LANG("LANG_INSTRUMENT_DRUMS"), LANG("LANG_INSTRUMENT_BASS"), LANG("LANG_INSTRUMENT_GUITAR"),
    LANG("LANG_INSTRUMENT_KEYS"), LANG("LANG_INSTRUMENT_VOCALS"), LANG("LANG_INSTRUMENT_DRUMS_ADV"),
    LANG("LANG_INSTRUMENT_BASS_REAL"), LANG("LANG_INSTRUMENT_GUITAR_REAL"), LANG("LANG_INSTRUMENT_KEYS_ADV"),
    LANG("LANG_INSTRUMENT_VOCALS_HARM"), LANG("LANG_INSTRUMENT_GUITAR_RHYTHM"), LANG("LANG_INSTRUMENT_GUITAR_COOP"),
    LANG("LANG_INSTRUMENT_DANCE"), LANG("LANG_INSTRUMENT_DRUMS_REAL"), LANG("LANG_INSTRUMENT_KEYS_REAL")};

constexpr uint32_t kPollMs = 50;

std::u16string Decimal(int64_t v) { return ToWide(std::to_string(v)); }

std::u16string WithSlash(std::u16string folder) {
  folder = platform::ToSlashes(folder);
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder;
}

// A song's length as minutes and seconds. FAULT-FIX: the minutes alone leave out
// whole hours, so a 65-minute song would read as 5 minutes; the hours go before them
// where there are.
std::u16string LengthText(int32_t ms) {
  std::u16string h, m, s;
  SplitTimeMs(static_cast<uint32_t>(ms), &h, &m, &s, nullptr);
  return ms >= 3600000 ? h + u":" + m + u":" + s : m + u":" + s;
}

std::u16string Lower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

bool SameHash(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// What a stat of a chart says of it before anything opens it: a FIFO would block the
// reader, so only a regular file counts as there.
constexpr int64_t kNoFile = -1, kNotRegular = -2;

int64_t ChartFileBytes(const std::u16string& path) {
  struct stat st {};
  const std::string native = platform::ResolvePath(platform::PathToNative(path));
  if (::stat(native.c_str(), &st) != 0) return kNoFile;
  if (!S_ISREG(st.st_mode)) return kNotRegular;
  return static_cast<int64_t>(st.st_size);
}

int64_t FileBytes(const std::u16string& path) { return std::max<int64_t>(ChartFileBytes(path), kNoFile); }

bool FileNonEmpty(const std::u16string& path) { return FileBytes(path) > 0; }

}  // namespace

SongMenu::SongMenu(ScreenHost& host) : Screen(host), art_([&presentation = host.Context().presentation()](const std::u16string& path) {
        return presentation.DecodePicture(path);
      }) {
  const std::u16string& folder = host.MusicFolder();
  legendBack = owner_.settings().Text(LANG("LANG_BUTTONS_BACK"));
  legendSelect = owner_.settings().Text(LANG("LANG_BUTTONS_SELECT"));
  functionName = FunctionName(owner_, 0);
  rootFolder = WithSlash(folder);
  currentFolder = rootFolder;
  EnterFolder(true, false, rootFolder);
}

SongMenu::~SongMenu() { WaitPreviewThread(); }

void SongMenu::Enter(menu::Id from) {
  // Back at the list, no play is under way (one left at player select never began).
  owner_.alerts.EndPlay(owner_.presentation().Now());
  if (from == Menu::kMain) actingController = host_.Hand().chooser;
  if (from == Menu::kCareerProfile) {
    // A save was chosen: its track is listed. The acting player changes only with a
    // press on this screen.
    Career* career = owner_.session().Level().careerData;
    if (owner_.session().Level().career && career && career->selectedTrack) Reload(career->selectedTrack);
    return;
  }
  // Back from editing the selected song's information: show what was written.
  if (from == Menu::kSongOptions && selectedRow >= kOptionRows && selectedRow < library_.count &&
      states_[static_cast<size_t>(selectedRow)].isSong) {
    SongInfo& info = library_.entries[static_cast<size_t>(selectedRow)].info;
    const std::u16string path = info.path;
    info.ReadIni(path);
    RefreshEntries();
  }
  HandOff& hand = host_.Hand();
  // The options changed the music folder since this list was made: open the new one.
  if (!host_.MusicFolder().empty() && WithSlash(host_.MusicFolder()) != rootFolder) {
    rootFolder = WithSlash(host_.MusicFolder());
    currentFolder = rootFolder;
    hand.reopenMusicFolder = true;
  }
  if (hand.reopenMusicFolder) {
    hand.reopenMusicFolder = false;
    EnterFolder(true, false, rootFolder);
  }
  if (!hand.showPath.empty()) {
    const std::u16string path = std::move(hand.showPath);
    hand.showPath.clear();
    OpenPath(path);
  }
  if (hand.songFolder.empty()) return;
  // The calibration song lives in the run folder, outside the music folder.
  const std::u16string folder = std::move(hand.songFolder);
  hand.songFolder.clear();
  EnterFolder(true, false, folder);
  ChooseSong(false, false);
}

void SongMenu::Leave(menu::Id to) {
  WaitPreviewThread();
  if (to != Menu::kStartSong) host_.RestartMenuMusic();
}

void SongMenu::Legend(LegendHints& hints) const {
  const bool career = owner_.session().Level().career;
  hints[LegendHints::kSelect] = legendSelect;
  hints[LegendHints::kBack] = legendBack;
  hints[LegendHints::kSearch] = career ? u"" : owner_.settings().Text(LANG("LANG_BUTTONS_SEARCH"));
  hints[LegendHints::kFunction] = career ? u"" : functionName;
  hints[LegendHints::kLeftRight] = career ? u"" : owner_.settings().Text(LANG("LANG_BUTTONS_CHANGE_FUNCTION"));
}

void SongMenu::PlayerChanged(int32_t controller, PlayerChange what) {
  (void)controller;
  if (what == PlayerChange::kKind) UpdateScoreFilter(actingController);
}

void SongMenu::AfterSong() {
  // A career's set list is the career's own and is chosen again from its screen; a
  // play list the player built stays, so the way back from a song keeps it.
  if (owner_.session().Level().career) {
    const int32_t selected = selectedRow;
    // The song just played may have opened the next tier: progress first, then the
    // track is listed again with its new locks and results.
    Career* career = owner_.session().Level().careerData;
    if (career && career->selectedTrack) {
      career->RefreshProgress();
      Reload(career->selectedTrack);
    }
    // The row goes back before the playlist is emptied, whose row states then move the
    // highlight onto it. (A track read again may be shorter: the row stays on it.)
    selectedRow = std::clamp(selected, kOptionRows, std::max<int32_t>(kOptionRows, library_.count - 1));
    ClearPlaylist();
  }
  RefreshAfterSong();
}

std::u16string SongMenu::FunctionName(MenuContext& ctx, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(kFunctionNames.size())) return {};
  return ctx.settings().Text(kFunctionNames[static_cast<size_t>(index)]);
}

bool SongMenu::FreeMode() const {
  const LevelSession* s = &owner_.session().Level();
  return !(s && (s->practice || s->career)) && !owner_.session().Connected();
}

Song* SongMenu::PlaylistSlot(int32_t i) const {
  if (i < 0 || i >= kSongSlotCount) return nullptr;
  Song* slots = owner_.session().Level().Slots();
  return slots ? &slots[i] : nullptr;
}

std::u16string SongMenu::PlaylistFolder(int32_t i) const {
  const Song* s = PlaylistSlot(i);
  return s ? s->folder : std::u16string();
}

void SongMenu::ThemeLoaded() { BindColumns(); }

// ---- Folders ---------------------------------------------------------------------

void SongMenu::RebuildStates() {
  states_.assign(static_cast<size_t>(library_.count), EntryState());
  for (int32_t i = kOptionRows; i < library_.count; ++i) {
    const SongInfo& info = library_.entries[static_cast<size_t>(i)].info;
    EntryState& st = states_[static_cast<size_t>(i)];
    st.displayName = FolderName(info.path);
    st.isSong = info.iniFound;
    st.disabled = info.careerLocked != 0;
  }
  // Marks for the songs already in the playlist.
  for (int32_t k = 0; playlistMode && k < playlistCount_; ++k) {
    const std::u16string f = PlaylistFolder(k);
    for (int32_t i = kOptionRows; i < library_.count; ++i)
      if (library_.entries[static_cast<size_t>(i)].info.path == f) states_[static_cast<size_t>(i)].inPlaylist = true;
  }
  shownMarks_.assign(states_.size(), 0);
  shownDisabled_.assign(states_.size(), 0);
}

int32_t SongMenu::FindByDisplayName(const std::u16string& name) const {
  for (int32_t i = kOptionRows; i < library_.count; ++i)
    if (states_[static_cast<size_t>(i)].displayName == name) return i;
  return -1;
}

void SongMenu::EnterFolder(bool keepSelection, bool rememberSelected, const std::u16string& folder) {
  std::u16string name = rememberedName;
  if (rememberSelected && selectedRow >= kOptionRows && selectedRow < library_.count)
    name = states_[static_cast<size_t>(selectedRow)].displayName;
  library_ = SongLibrary(kOptionRows, sortOrder, false, WithSlash(folder));
  currentFolder = library_.root;
  selectedRow = kOptionRows;
  RebuildStates();
  if (!keepSelection) {
    const int32_t found = FindByDisplayName(name);
    if (found >= 0) selectedRow = found;
  }
  UpdateOptionRows();
  LoadAlbumArt();
  BindColumns();
  previewTimer = owner_.presentation().Now();
}

const CareerSong* SongMenu::CareerSongAt(int32_t row) const {
  if (!careerTrack_ || row < kOptionRows || row >= library_.count) return nullptr;
  // Songs are counted through the tiers in order; the tier rows are not songs.
  int32_t index = 0;
  for (int32_t i = kOptionRows; i < row; ++i) index += states_[static_cast<size_t>(i)].isSong ? 1 : 0;
  return careerTrack_->SongAtIndex(index);
}

void SongMenu::Reload(CareerTrack* track) {
  careerTrack_ = track;
  library_ = SongLibrary();
  library_.BuildFromCareerTrack(*track);
  RebuildStates();
  // HARDENING: a track without entries has no row 2; the cursor stays on the list.
  selectedRow = std::min<int32_t>(kOptionRows, library_.count - 1);
  previousRow = -1;
  UpdateOptionRows();
  LoadAlbumArt();
  BindColumns();
  previewTimer = owner_.presentation().Now();
}

void SongMenu::OpenPath(const std::u16string& pathIn) {
  std::u16string path = platform::ToSlashes(pathIn);
  if (!path.empty() && (path.back() == u'/' || path.back() == u'"')) path.pop_back();
  const size_t cut = path.rfind(u'/');
  const std::u16string parent = cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1);
  rememberedName = cut == std::u16string::npos ? path : path.substr(cut + 1);
  EnterFolder(false, false, parent.empty() ? rootFolder : parent);
  // FAULT-FIX: only the song of that name is chosen; a folder that is gone leaves the
  // list open without starting whatever happens to sit on the first row. A path with
  // no parent opens the music folder, not the working folder.
  if (selectedRow < kOptionRows || selectedRow >= library_.count) return;
  if (states_[static_cast<size_t>(selectedRow)].displayName != rememberedName) return;
  if (!states_[static_cast<size_t>(selectedRow)].inPlaylist) ChooseSong(false, false);
}

bool SongMenu::InsideRoot(const std::u16string& folder) const {
  const std::u16string f = Lower(WithSlash(folder)), r = Lower(rootFolder);
  return f.size() >= r.size() && f.compare(0, r.size(), r) == 0;
}

// ---- Columns ---------------------------------------------------------------------

void SongMenu::BindColumns() {
  if (!theme_) return;
  // The theme makes fresh rows for the lists handed to it: none shows a mark or a
  // disabled state until it is sent again.
  shownMarks_.assign(states_.size(), 0);
  shownDisabled_.assign(states_.size(), 0);
  const size_t n = static_cast<size_t>(library_.count);
  for (int32_t c = 0; c < kColumnCount; ++c) {
    if (c == kColPlaylist) continue;
    columns_[static_cast<size_t>(c)].assign(n, ListRow());
  }
  ++scoreStamp_;
  for (int32_t i = 0; i < library_.count; ++i) FillRow(i);
  // The fresh columns need the option rows' names again, or they stay blank until the
  // cursor first moves.
  UpdateOptionRows();
  scoreCursor_ = 0;
  RefreshScoreRows(true);
  for (int32_t c = 0; c < kColumnCount; ++c) {
    if (c == kColPlaylist) continue;
    theme_->SetListItems(kColumnNames[static_cast<size_t>(c)], columns_[static_cast<size_t>(c)].data(), &selectedRow,
                         library_.count);
  }
  RefreshPlaylistColumn();
  theme_->SetImage("album_art", albumArt_);
  UpdateRowStates(false);
}

void SongMenu::FillRow(int32_t i) {
  auto& cols = columns_;
  const size_t r = static_cast<size_t>(i);
  const SongInfo& info = library_.entries[r].info;
  if (i < kOptionRows) {
    // The option rows' names are set by UpdateOptionRows; their numbers are the empty
    // entry's, 0 where a 0 is shown.
    for (size_t d = 0; d < kDifficulty.size(); ++d)
      cols[static_cast<size_t>(kColDiffBand) + d][r].text = Decimal(info.*kDifficulty[d]);
    cols[kColRating][r].text = Decimal(info.rating);
    cols[kColFileType][r].text = u"option";
    return;
  }
  // A folder without a song.ini goes by its path, whose beginning all such rows share:
  // too long for its column, it shows the folder's own name, as the options show a path.
  const std::u16string name = info.ShownName();
  cols[kColName][r].text =
      !info.folder.empty() && name == info.folder ? theme_->FitListTail(kColumnNames[kColName], name) : name;
  cols[kColArtist][r].text = ToWide(info.artist);
  cols[kColAlbum][r].text = ToWide(info.album);
  cols[kColGenre][r].text = ToWide(info.genre);
  cols[kColYear][r].text = ToWide(info.year);
  cols[kColIcon][r].text = ToWide(info.icon);
  for (size_t d = 0; d < kDifficulty.size(); ++d) cols[static_cast<size_t>(kColDiffBand) + d][r].text = Decimal(info.*kDifficulty[d]);
  cols[kColFileType][r].text = states_[r].isSong ? u"song" : u"folder";
  cols[kColTierStars][r].text.clear();
  if (careerTrack_ && owner_.session().Level().career) {
    // A career track lists tiers and their songs; a song whose result counts is done.
    if (!states_[r].isSong) {
      cols[kColFileType][r].text = u"tier";
      cols[kColTierStars][r].text = Decimal(info.careerUnlock);
    } else {
      const CareerSong* song = CareerSongAt(i);
      cols[kColFileType][r].text = song && (song->result.flags & 1) ? u"song_complete" : u"song";
    }
  }
  // HARDENING: a count or a length below 1 (a hand-edited file's negative) shows as
  // none, as 0 does.
  cols[kColPlayCount][r].text = info.count <= 0 ? std::u16string() : Decimal(info.count);
  cols[kColSongLength][r].text = info.song_length <= 0 ? std::u16string() : LengthText(info.song_length);
  cols[kColRating][r].text = Decimal(info.rating);
}

void SongMenu::FillScores(int32_t i) {
  const size_t r = static_cast<size_t>(i);
  EntryState& st = states_[r];
  st.scoreStamp = scoreStamp_;
  if (i < kOptionRows) return;
  if (careerTrack_ && owner_.session().Level().career && st.isSong) {
    // In a career the columns show the save's own result for the song.
    const CareerSong* song = CareerSongAt(i);
    const CareerResult result = song ? song->result : CareerResult();
    columns_[kColTopRank][r].text = result.rating == 0 ? std::u16string() : Decimal(result.rating);
    columns_[kColTopScore][r].text = result.score == 0 ? std::u16string() : Decimal(result.score);
    columns_[kColTopAccuracy][r].text = result.percent == 200 ? u"FC"
                                        : result.percent == 0 ? std::u16string()
                                                              : Decimal(result.percent) + u"%";
    return;
  }
  const ScoreTable& t = library_.entries[r].scores;
  const int32_t players = scoreKind == kBandScores ? kBandScores : kOnePlayerScores;
  const auto show = [](int32_t v) { return v < 0 ? std::u16string() : Decimal(v); };
  columns_[kColTopRank][r].text = show(t.BestRating(scorePlayerName, scoreInstrument, players));
  columns_[kColTopScore][r].text = show(t.BestScore(scorePlayerName, scoreInstrument, players));
  const int32_t pct = t.BestPercent(scorePlayerName, scoreInstrument, players);
  columns_[kColTopAccuracy][r].text = pct < 0 ? std::u16string() : pct == 200 ? u"FC" : Decimal(pct) + u"%";
  columns_[kColTopSkill][r].text = show(t.BestDifficulty(scorePlayerName, scoreInstrument, players));
}

void SongMenu::RefreshScoreRows(bool all) {
  if (!theme_ || columns_[kColTopRank].size() != states_.size()) return;
  if (all) {
    for (int32_t i = 0; i < library_.count; ++i) FillScores(i);
    return;
  }
  // The rows on screen first, then a slice of the others.
  const int32_t from = std::max(0, selectedRow - kVisibleRows), to = std::min(library_.count, selectedRow + kVisibleRows);
  for (int32_t i = from; i < to; ++i)
    if (states_[static_cast<size_t>(i)].scoreStamp != scoreStamp_) FillScores(i);
  for (int32_t done = 0; done < kScoreRowsPerFrame && library_.count > 0; ++done) {
    if (scoreCursor_ >= library_.count) scoreCursor_ = 0;
    if (states_[static_cast<size_t>(scoreCursor_)].scoreStamp != scoreStamp_) FillScores(scoreCursor_);
    ++scoreCursor_;
  }
}

void SongMenu::RefreshPlaylistColumn() {
  if (!theme_) return;
  auto& rows = columns_[kColPlaylist];
  rows.assign(static_cast<size_t>(playlistCount_), ListRow());
  for (int32_t k = 0; k < playlistCount_; ++k) {
    const Song* s = PlaylistSlot(k);
    const std::u16string name = s && s->info ? s->info->ShownName() : std::u16string();
    rows[static_cast<size_t>(k)].text = Decimal(k + 1) + u"- " + name;
  }
  playlistRow = playlistCount_ - 1;
  theme_->SetListItems("list_playlist", rows.data(), &playlistRow, playlistCount_);
}

void SongMenu::UpdateRowStates(bool hoverOnly) {
  if (!theme_) return;
  if (selectedRow != previousRow) {
    if (previousRow >= 0) theme_->TriggerEvent("list_name", RowName(previousRow), "hover_off");
    theme_->TriggerEvent("list_name", RowName(selectedRow), "hover_on");
    previousRow = selectedRow;
  }
  if (hoverOnly) return;
  for (size_t i = 0; i < states_.size(); ++i) {
    const bool disabled = i < kOptionRows ? optionRowsDisabled_ : states_[i].disabled;
    if (states_[i].inPlaylist != (shownMarks_[i] != 0)) {
      shownMarks_[i] = states_[i].inPlaylist;
      theme_->TriggerEvent("list_name", RowName(static_cast<int32_t>(i)), states_[i].inPlaylist ? "select_on" : "select_off");
    }
    if (disabled != (shownDisabled_[i] != 0)) {
      shownDisabled_[i] = disabled;
      theme_->TriggerEvent("list_name", RowName(static_cast<int32_t>(i)), disabled ? "disable_on" : "disable_off");
    }
  }
}

void SongMenu::UpdateOptionRows() {
  int32_t row0 = LANG("LANG_SONG_SELECT_NEW_PLAYLIST");
  if (playlistMode)
    row0 = playlistCount_ > 0 ? LANG("LANG_SONG_SELECT_LAUNCH_PLAYLIST") : LANG("LANG_SONG_SELECT_CANCEL_PLAYLIST");
  if (columns_[kColName].size() >= kOptionRows) {
    columns_[kColName][0].text = u"[" + owner_.settings().Text(row0) + u"]";
    columns_[kColName][1].text = u"[" + owner_.settings().Text(LANG("LANG_SONG_SELECT_RANDOM_SONG")) + u"]";
  }
  legendBack = owner_.settings().Text(LANG("LANG_BUTTONS_BACK"));
  legendSelect = owner_.settings().Text(LANG("LANG_BUTTONS_SELECT"));
  if (playlistMode && selectedRow == 0) legendBack = owner_.settings().Text(LANG("LANG_BUTTONS_CANCEL_PLAYLIST"));
  if (playlistMode && selectedRow == 1) legendBack = owner_.settings().Text(LANG("LANG_BUTTONS_DELETE"));
}

// ---- Frame -----------------------------------------------------------------------

void SongMenu::Update() {
  // The preview starts once the selection has rested on a song for a second.
  if (library_.count > kOptionRows && previewTimer != 0 && owner_.presentation().Now() - previewTimer >= kPreviewDelayMs) {
    const bool song = selectedRow >= kOptionRows && selectedRow < library_.count &&
                      states_[static_cast<size_t>(selectedRow)].isSong && !states_[static_cast<size_t>(selectedRow)].disabled;
    if (song && owner_.settings().Record().mixer.SONGPREVIEWTYPE != PreviewType::kOff) {
      StartPreview();
      host_.FadeMenuMusic();
    }
    previewTimer = 0;
  }
  if (chartCheckPending) AnalyseChosenSong();
  // FAULT-FIX: the server is told of a play list's first song alone, while the start
  // counts every song of it: a play list kept into an online game would have this
  // player go on to songs the other players never got. It is dropped while connected.
  if (playlistMode && owner_.session().Connected()) ClearPlaylist();
  HandleInput();
  UpdateScoreFilter(actingController);
  if (actingController != scoreController) scoreController = actingController;
  RefreshScoreRows(false);
  TakeAlbumArt();
  UpdateStatusTexts();
  const bool disable = !FreeMode();
  if (disable != optionRowsDisabled_) {
    optionRowsDisabled_ = disable;
    UpdateRowStates(false);
  }
}

void SongMenu::UpdateStatusTexts() {
  if (!theme_) return;
  const LevelSession* s = &owner_.session().Level();
  int32_t mode = LANG("LANG_MENU_MAIN_QUICKPLAY");
  if (s && s->practice) mode = LANG("LANG_MENU_MAIN_PRACTICE");
  else if (s && s->career) mode = LANG("LANG_MENU_MAIN_CAREER");
  else if (owner_.session().Connected()) mode = LANG("LANG_MENU_MAIN_NETWORK");
  theme_->SetText("game_mode", owner_.settings().Text(mode));
  const bool careerShown = careerTrack_ && s && s->career;
  theme_->SetText("career_stars", careerShown ? Decimal(careerTrack_->ratingTotal) : u"");
  theme_->SetText("current_sorting", owner_.settings().Text(LANG("LANG_SONG_SELECT_SORTING")) + u": " +
                                         owner_.settings().Text(kSortNames[static_cast<size_t>(std::clamp(sortOrder, 0, 8))]));
}

void SongMenu::HandleInput() {
  ForEachPress(owner_, events_, [&](int32_t c, uint32_t id, const MenuActions& a) {
    const bool career = owner_.session().Level().career;
    if (a.up) MoveUp(c);
    if (a.down) MoveDown(c);
    if (a.left || a.right) {
      actingController = c;
      if (!career) {
        if (a.left) PreviousFunction();
        else NextFunction();
      }
    }
    if (a.confirm) Confirm(c);
    if (a.back) {
      if (controllerMismatch) controllerMismatch = false;
      else Back();
    }
    if (a.profileBox) owner_.seats[static_cast<size_t>(c)].RequestBox();
    if (a.extra) RunFunction(c);
    if (IsSearchButton(id) && !career) {
      Request(Menu::kSearch);
    }
    if (endOfInput) {
      endOfInput = false;
      return false;
    }
    return true;
  });
}

void SongMenu::MoveUp(int32_t controller) {
  if (library_.count <= kOptionRows || clearPrompt || controllerMismatch) return;
  actingController = controller;
  previewTimer = owner_.presentation().Now();
  if (FreeMode()) selectedRow = selectedRow <= 0 ? library_.count - 1 : selectedRow - 1;
  else selectedRow = selectedRow <= kOptionRows ? library_.count - 1 : selectedRow - 1;
  LoadAlbumArt();
  UpdateRowStates(true);
  UpdateOptionRows();
}

void SongMenu::MoveDown(int32_t controller) {
  if (library_.count <= kOptionRows || clearPrompt || controllerMismatch) return;
  actingController = controller;
  previewTimer = owner_.presentation().Now();
  if (selectedRow >= library_.count - 1) selectedRow = FreeMode() ? 0 : kOptionRows;
  else ++selectedRow;
  LoadAlbumArt();
  UpdateRowStates(true);
  UpdateOptionRows();
}

void SongMenu::Confirm(int32_t controller) {
  actingController = controller;
  if (library_.count <= kOptionRows) return;
  if (controllerMismatch) { controllerMismatch = false; return; }
  if (clearPrompt) { clearPrompt = false; ClearPlaylist(); return; }
  // A career is played by whoever confirms, on the track's instrument: a controller
  // that has no such part (a guitar in a drums career) is told so and starts nothing.
  if (careerTrack_ && owner_.session().Level().career &&
      !LaneMap::CanPlayPart(owner_.devices().Kind(controller), careerTrack_->instrument, nullptr)) {
    controllerMismatch = true;
    return;
  }
  if (selectedRow == 0) {
    if (!playlistMode) {
      playlistMode = true;
      UpdateOptionRows();
      RefreshEntries();
      return;
    }
    if (playlistCount_ == 0) { ClearPlaylist(); return; }
    StartSongs();
    return;
  }
  if (selectedRow == 1) { ChooseSong(true, false); return; }
  const EntryState& st = states_[static_cast<size_t>(selectedRow)];
  if (st.disabled) { owner_.presentation().PlaySound(Sound::kRefused); return; }
  if (st.isSong) {
    owner_.presentation().PlaySound(Sound::kConfirm);
    if (playlistMode && st.inPlaylist) RemoveFromPlaylist(library_.entries[static_cast<size_t>(selectedRow)].info.path);
    else ChooseSong(false, false);
    return;
  }
  if (owner_.session().Level().career) {
    ChooseTier();
    return;
  }
  owner_.presentation().PlaySound(Sound::kConfirm);
  EnterFolder(true, false, library_.entries[static_cast<size_t>(selectedRow)].info.path);
}

void SongMenu::ChooseTier() {
  // A tier plays its songs in order, all or none: a locked song keeps the tier back.
  const int32_t tier = selectedRow;
  owner_.alerts.BeginPlay(owner_.presentation().Now());
  ClearPlaylist();
  playlistMode = true;
  for (int32_t row = tier + 1; row < library_.count && states_[static_cast<size_t>(row)].isSong; ++row) {
    if (states_[static_cast<size_t>(row)].disabled) {
      ClearPlaylist();
      selectedRow = tier;
      owner_.presentation().PlaySound(Sound::kRefused);
      return;
    }
    // Past a full play list each song is still taken, into the spare slot without
    // being counted, so that a locked song anywhere in the tier holds it back.
    selectedRow = row;
    ChooseSong(false, true);
  }
  selectedRow = tier;
  if (playlistCount_ == 0) return;
  StartSongs();
}

void SongMenu::Back() {
  if (clearPrompt) { clearPrompt = false; return; }
  if (playlistMode && selectedRow == 0) { clearPrompt = true; return; }
  if (playlistMode && selectedRow == 1) {
    if (playlistCount_ > 0) RemoveFromPlaylist(PlaylistFolder(playlistCount_ - 1));
    return;
  }
  owner_.presentation().PlaySound(Sound::kBack);
  if (owner_.session().Level().career) {
    // The career's saves are the way out of its track. FAULT-FIX: the playlist is
    // emptied and the track let go, so that a tier's playlist mode is not carried into
    // free play and no pointer into a career that may be unloaded is kept.
    owner_.session().Level().career = false;
    ClearPlaylist();
    Request(Menu::kCareerProfile);
    careerTrack_ = nullptr;
    return;
  }
  const bool atRoot = Lower(WithSlash(currentFolder)) == Lower(rootFolder);
  if (atRoot) {
    Request(owner_.session().Connected() ? Menu::kLobby : Menu::kMain);
    owner_.session().Level().practice = false;
    if (selectedRow < kOptionRows) selectedRow = kOptionRows;
    ClearPlaylist();
    return;
  }
  // FAULT-FIX: a folder outside the music folder (the calibration song, a command-line
  // song) never reaches it by going up, so Back could never leave for the main menu:
  // back lands on the music folder itself.
  if (!InsideRoot(currentFolder)) {
    rememberedName.clear();
    EnterFolder(true, false, rootFolder);
    return;
  }
  std::u16string f = WithSlash(currentFolder);
  f.pop_back();
  const size_t cut = f.rfind(u'/');
  if (cut == std::u16string::npos) {
    EnterFolder(true, false, rootFolder);
    return;
  }
  rememberedName = f.substr(cut + 1);
  EnterFolder(false, false, f.substr(0, cut + 1));
}

// ---- Choosing --------------------------------------------------------------------

void SongMenu::ChooseSong(bool random, bool quiet) {
  int32_t row = selectedRow;
  if (random) {
    std::vector<int32_t> songs;
    for (int32_t i = kOptionRows; i < library_.count; ++i)
      if (states_[static_cast<size_t>(i)].isSong && !states_[static_cast<size_t>(i)].inPlaylist) songs.push_back(i);
    if (songs.empty()) return;
    platform::SRand(static_cast<uint32_t>(platform::CalendarTime()));
    row = songs[static_cast<size_t>(platform::Rand()) % songs.size()];
  }
  if (row < kOptionRows || row >= library_.count) return;
  // A play begins with its song's choice (a tier's songs are one choice).
  if (!quiet) owner_.alerts.BeginPlay(owner_.presentation().Now());
  // The slot after the last playlist song takes the choice; a full playlist's spare slot
  // takes it without counting it.
  chosenSlot_ = playlistMode ? playlistCount_ : 0;
  // Before the song slots are made there is nothing to hold the choice.
  Song* slot = PlaylistSlot(chosenSlot_);
  if (!slot) return;
  const SongLibraryEntry& entry = library_.entries[static_cast<size_t>(row)];
  slot->folder = entry.info.path;
  slot->LoadInfo();
  slot->LoadScores();
  if (playlistMode && playlistCount_ < kMaxPlaylist) {
    ++playlistCount_;
    states_[static_cast<size_t>(row)].inPlaylist = true;
    UpdateOptionRows();
    BindColumns();
  }
  // A chart that is missing or empty has nothing to check or start. Only a regular file
  // is read: a FIFO in its place would block the game in the read.
  const std::u16string chart = entry.info.path + u"notes.mid";
  if (ChartFileBytes(chart) <= 0) return;
  const std::string md5 = GetFileMD5(chart);
  const bool fresh = !states_[static_cast<size_t>(row)].isSong ||
                     (entry.scores.hasAvailability && SameHash(entry.scores.chartHash, md5) && entry.scores.version > 1);
  if (!fresh) {
    chartCheckEntry = row;
    if (quiet) AnalyseChosenSong();
    else chartCheckPending = true;
    return;
  }
  if (!playlistMode) StartSongs();
}

void SongMenu::AnalyseChosenSong() {
  chartCheckPending = false;
  if (chartCheckEntry < kOptionRows || chartCheckEntry >= library_.count) return;
  SongLibraryEntry& entry = library_.entries[static_cast<size_t>(chartCheckEntry)];
  Song analysed;
  analysed.Load(entry.info.path);
  // The table as analysed serves play, whether or not its save reached the disk: a
  // song in a folder that cannot be written (read-only, a full disk) still offers its
  // parts, and the song's next score write carries the availability with it.
  if (analysed.scores) {
    const uint8_t reload = entry.scores.reloadFlag;
    entry.scores = *analysed.scores;
    entry.scores.reloadFlag = reload;
  }
  // The chosen slot takes the refreshed scores too.
  if (Song* slot = PlaylistSlot(chosenSlot_)) {
    slot->scores = std::make_unique<ScoreTable>(entry.scores);
    slot->scores->reloadFlag = 0;
  }
  if (!playlistMode) StartSongs();
}

void SongMenu::StartSongs() {
  LevelSession* s = &owner_.session().Level();
  Menu next = Menu::kMain;
  if (!owner_.session().Connected()) {
    next = s && s->career ? Menu::kStartSong : Menu::kPlayerSelect;
  } else if (Song* first = PlaylistSlot(0)) {
    const std::u16string chart = first->folder + u"notes.mid";
    NetOut song;
    song.Set(SessionCode::kChooseSong);
    song.a3() = static_cast<int32_t>(std::max<int64_t>(FileBytes(chart), 0));
    if (first->info) song.str1 = first->info->artist + " - " + first->info->name;
    song.str2 = FileNonEmpty(chart) ? GetFileMD5(chart) : std::string();
    owner_.session().Send(song);
    NetOut loaded;
    loaded.Set(SessionCode::kRosterState);
    loaded.a3() = RosterStateIndex(RosterState::kSongLoaded);
    owner_.session().Send(loaded);
    next = Menu::kLobby;
  }
  if (s) {
    s->songCount = std::max(1, playlistCount_);
    s->songIndex = 0;
  }
  if (s && s->career && actingController >= 0 && actingController < kMaxControllers) {
    // The career is played by whoever chose its songs, with that player's profile.
    s->careerSlot.controller = owner_.devices().ControllerFor(actingController);
    Profile& profile = owner_.seats[static_cast<size_t>(actingController)].profile;
    s->careerSlot.profile = &profile;
    s->careerSlot.guest = IsGuestProfilePath(profile.path);
  }
  const int32_t chosen = std::max(1, playlistCount_);
  for (int32_t k = 0; k < chosen; ++k) {
    const std::u16string f = PlaylistFolder(k);
    for (SongLibraryEntry& e : library_.entries)
      if (!f.empty() && e.info.path == f) e.scores.reloadFlag = 1;
  }
  Request(next);
  endOfInput = true;
  previewTimer = owner_.presentation().Now();
}

void SongMenu::ClearPlaylist() {
  playlistCount_ = 0;
  playlistMode = false;
  for (EntryState& st : states_) st.inPlaylist = false;
  UpdateOptionRows();
  BindColumns();
}

bool SongMenu::RemoveFromPlaylist(const std::u16string& folder) {
  if (playlistCount_ <= 0) return false;
  int32_t at = -1;
  for (int32_t k = 0; k < playlistCount_ && at < 0; ++k)
    if (PlaylistFolder(k) == folder) at = k;
  if (at < 0) return false;
  for (int32_t k = at; k + 1 < playlistCount_; ++k) {
    Song* to = PlaylistSlot(k);
    to->folder = PlaylistSlot(k + 1)->folder;
    to->LoadInfo();
    to->LoadScores();
  }
  --playlistCount_;
  for (int32_t i = kOptionRows; i < library_.count; ++i)
    if (library_.entries[static_cast<size_t>(i)].info.path == folder) states_[static_cast<size_t>(i)].inPlaylist = false;
  UpdateOptionRows();
  BindColumns();
  return true;
}

std::vector<std::u16string> SongMenu::MessageRows() const {
  std::vector<std::u16string> rows;
  if (!chartCheckPending && !clearPrompt && !controllerMismatch) return rows;
  rows.assign(5, std::u16string());
  if (chartCheckPending) {
    rows[1] = owner_.settings().Text(LANG("LANG_SONG_SELECT_UPDATE_1"));
    rows[3] = owner_.settings().Text(LANG("LANG_SONG_SELECT_UPDATE_2"));
  }
  if (clearPrompt) {
    rows[1] = owner_.settings().Text(LANG("LANG_SONG_SELECT_CLEAR_1"));
    rows[3] = owner_.settings().Text(LANG("LANG_SONG_SELECT_CLEAR_2"));
  }
  if (controllerMismatch) {
    rows[1] = owner_.settings().Text(LANG("LANG_SONG_SELECT_CONTROLLER_MATCH_1"));
    rows[2] = owner_.settings().Text(LANG("LANG_SONG_SELECT_CONTROLLER_MATCH_2"));
    rows[3] = owner_.settings().Text(LANG("LANG_SONG_SELECT_CONTROLLER_MATCH_3"));
  }
  return rows;
}

// ---- Functions -------------------------------------------------------------------

void SongMenu::PreviousFunction() {
  owner_.presentation().PlaySound(Sound::kBack);
  functionIndex = functionIndex == 0 ? 3 : functionIndex - 1;
  functionName = FunctionName(owner_, functionIndex);
}

void SongMenu::NextFunction() {
  owner_.presentation().PlaySound(Sound::kConfirm);
  functionIndex = functionIndex == 3 ? 0 : functionIndex + 1;
  functionName = FunctionName(owner_, functionIndex);
}

void SongMenu::RunFunction(int32_t controller) {
  if (owner_.session().Level().career) return;
  actingController = controller;
  owner_.presentation().PlaySound(Sound::kConfirm);
  switch (functionIndex) {
    case 0: SetSortOrder(sortOrder >= 8 ? 0 : sortOrder + 1); break;
    // FAULT-FIX: a career leaves the filter on its track's place, which may lie past
    // the automatic one; counting on from there would run through numbers that name no
    // filter and never come back, so past the automatic filter it starts again at 0.
    case 1: scoreFilter = scoreFilter >= kAutoFilter ? 0 : scoreFilter + 1; break;
    case 2:
      if (library_.count > kOptionRows && selectedRow >= kOptionRows && states_[static_cast<size_t>(selectedRow)].isSong) {
        host_.Hand().editSong = library_.entries[static_cast<size_t>(selectedRow)].info.path;
        Request(Menu::kSongOptions);
      }
      break;
    case 3: ChangeRating(); break;
    default: break;
  }
}

void SongMenu::SetSortOrder(int32_t order) {
  const std::u16string name =
      selectedRow >= kOptionRows && selectedRow < library_.count ? states_[static_cast<size_t>(selectedRow)].displayName : u"";
  sortOrder = order;
  library_.Sort(kOptionRows, order);
  const bool keepMode = playlistMode;
  RebuildStates();
  playlistMode = keepMode;
  if (selectedRow > 1) {
    const int32_t found = FindByDisplayName(name);
    if (found >= 0) selectedRow = found;
  }
  BindColumns();
}

bool SongMenu::ChangeRating() {
  if (library_.count <= kOptionRows || selectedRow < kOptionRows || clearPrompt) return false;
  if (!states_[static_cast<size_t>(selectedRow)].isSong) return false;
  SongInfo& info = library_.entries[static_cast<size_t>(selectedRow)].info;
  info.rating = info.rating >= 5 ? 0 : info.rating + 1;
  SetSongIniValue(info.path, "rating", std::to_string(info.rating));
  if (SongRecord* rec = owner_.session().Library().FindByPath(info.path)) rec->rating = info.rating;
  owner_.presentation().PlaySound(Sound::kBack);
  if (theme_) columns_[kColRating][static_cast<size_t>(selectedRow)].text = Decimal(info.rating);
  return true;
}

void SongMenu::UpdateScoreFilter(int32_t controller) {
  std::string name = "EMPTY";
  if (controller >= 0 && controller < kMaxControllers) name = owner_.seats[static_cast<size_t>(controller)].profile.PLAYERNAME;
  int32_t instrument = scoreInstrument;
  // A career track's scores are its own instrument's, and the filter shows its place.
  if (careerTrack_ && owner_.session().Level().career) {
    instrument = careerTrack_->instrument;
    scoreFilter = LaneMap::TrackToIndexB(instrument);
  } else if (scoreFilter >= 0 && scoreFilter <= kLastInstrumentFilter) {
    instrument = LaneMap::TrackToIndexA(scoreFilter);
  } else if (scoreFilter == kBandFilter) {
    instrument = InstrumentIndex(Instrument::drums);
  } else if (scoreFilter == kAutoFilter) {
    const int32_t favouriteDrums = controller >= 0 && controller < kMaxControllers
                                       ? owner_.seats[static_cast<size_t>(controller)].profile.FAVOURITEDRUMS
                                       : InstrumentIndex(Instrument::drums);
    switch (owner_.devices().Kind(controller)) {
      // A drum kit's scores are those of the drum part its player takes by choice.
      // HARDENING: a stored favourite that names no instrument shows the drums.
      case kind::kDrums: case kind::kRealDrums:
        instrument = IsInstrumentIndex(favouriteDrums) ? favouriteDrums : InstrumentIndex(Instrument::drums);
        break;
      // A pad or the keyboard starts on the drums in player select: its scores are
      // drum scores.
      case kind::kGamepad: case kind::kKeyboard: instrument = InstrumentIndex(Instrument::drums); break;
      case kind::kGuitar: instrument = InstrumentIndex(Instrument::guitar); break;
      case kind::kKeys: instrument = InstrumentIndex(Instrument::keys); break;
      case kind::kRealGuitar: instrument = InstrumentIndex(Instrument::guitar_real); break;
      case kind::kDancePad: instrument = InstrumentIndex(Instrument::dance); break;
      default: break;
    }
  }
  const int32_t kind = scoreFilter == kBandFilter ? kBandScores : kOnePlayerScores;
  if (name != scorePlayerName || instrument != scoreInstrument || kind != scoreKind) {
    scorePlayerName = name;
    scoreInstrument = instrument;
    scoreKind = kind;
    ++scoreStamp_;  // every row's score columns are now stale
  }
  if (!theme_) return;
  std::u16string subject = scoreFilter == kBandFilter
                               ? owner_.settings().Text(LANG("LANG_INSTRUMENT_BAND"))
                               : owner_.settings().Text(kInstrumentNames[static_cast<size_t>(std::clamp(scoreInstrument, 0, 14))]);
  if (scoreFilter == kAutoFilter) subject += u" (" + owner_.settings().Text(LANG("LANG_GENERAL_AUTO")) + u")";
  const std::u16string text = owner_.settings().Text(LANG("LANG_SONG_SELECT_FILTER")) + u" " + ToWide(scorePlayerName) + u" - " + subject;
  theme_->SetText("current_filter", text);
}

void SongMenu::RefreshAfterSong() {
  // The songs chosen to play carry the reload mark: the level wrote their score file
  // and their play count into their "song.ini". FAULT-FIX: reloading the scores alone
  // would leave the row showing the count from before the play until the folder is
  // read again, one short of what the file now holds.
  for (SongLibraryEntry& e : library_.entries) {
    if (!e.scores.reloadFlag || e.info.path.empty()) continue;
    SongInfo now;
    now.ReadIni(e.info.path);
    e.info.count = now.count;
  }
  library_.ReloadScores();
  RefreshEntries();
}

void SongMenu::RefreshEntries() {
  ++scoreStamp_;
  if (!theme_ || columns_[kColName].size() != states_.size()) return;
  for (int32_t i = 0; i < library_.count; ++i) FillRow(i);
  UpdateOptionRows();
  RefreshScoreRows(true);
  RefreshPlaylistColumn();
  theme_->SetImage("album_art", albumArt_);
}

// ---- Preview and album art -------------------------------------------------------

bool SongMenu::WaitPreviewThread() {
  if (previewFlag_.load() != kPreviewNone) {
    previewFlag_.store(kPreviewStopRequested);
    while (previewFlag_.load() != kPreviewNone) platform::SleepMs(kPollMs);
  }
  // The thread writes 0 as its last act, so the join returns at once.
  if (previewThread_.joinable()) previewThread_.join();
  return true;
}

void SongMenu::StartPreview() {
  WaitPreviewThread();
  if (selectedRow < kOptionRows || selectedRow >= library_.count) return;
  previewFolder_ = library_.entries[static_cast<size_t>(selectedRow)].info.path;
  previewStart_ = library_.entries[static_cast<size_t>(selectedRow)].info.preview_start_time;
  previewType_ = owner_.settings().Record().mixer.SONGPREVIEWTYPE;
  previewFlag_.store(kPreviewRunning);
  previewThread_ = std::thread([this] {
    platform::RunAtOrdinaryPriority();
    PreviewThread();
  });
}

void SongMenu::PreviewThread() {
  std::unique_ptr<PreviewStream> stream;
  stream = owner_.session().LoadPreview(previewFolder_, static_cast<double>(previewStart_), previewType_);
  if (!stream) {
    LogNarrow("Could Not Load Preview");
    previewFlag_.store(kPreviewNone);
    return;
  }
  while (previewFlag_.load() != kPreviewStopRequested) {
    stream->Update();
    platform::SleepMs(kPollMs);
  }
  stream->Stop();
  stream.reset();
  previewFlag_.store(kPreviewNone);
}

void SongMenu::LoadAlbumArt() {
  if (library_.count <= kOptionRows || selectedRow < 0 || selectedRow >= library_.count) return;
  // Every move asks again, the option rows too. Their entries name no folder: the file
  // asked for is then a "label.png" of the game's own folder, which holds none, and the
  // element shows its own image.
  const std::u16string& folder = library_.entries[static_cast<size_t>(selectedRow)].info.path;
  art_.Request(folder + (states_[static_cast<size_t>(selectedRow)].isSong ? u"album.png" : u"label.png"));
}

void SongMenu::TakeAlbumArt() {
  std::shared_ptr<const Picture> picture;
  if (!art_.TakeResult(&picture)) return;
  albumArt_ = std::move(picture);
  if (theme_) theme_->SetImage("album_art", albumArt_);
}

}  // namespace menus
