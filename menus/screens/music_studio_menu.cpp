/*
 * Runs the music studio screen and a player thread that drives the song's audio. The thread calls
 * the audio's Update about every 50 ms and is steered through an atomic control word guarded by a
 * mutex and a condition variable. Each seek, start or stop on the audio first pauses that thread,
 * which then rests between passes, and resumes it afterwards. Each frame, Update checks the A-B
 * loop, refreshes the theme's texts and dispatches presses to the column handlers. Refresh keeps
 * shown* copies of what the theme was last told, so hover, disable, edit and active events fire
 * only on change.
 */
#include "menus/screens/music_studio_menu.h"

#include <algorithm>
#include <chrono>

#include "core/lang_ids.h"
#include "core/log.h"
#include "core/utils.h"
#include "menus/menu_services.h"

namespace menus {
namespace {

// The player thread streams the stems once per period; between passes it sleeps, woken
// early only by a pause or stop asked of it.
constexpr auto kPumpPeriod = std::chrono::milliseconds(50);

// Entry i gives the text of stem row i in every levels list; Refresh reads it by stem index.
constexpr std::array<int32_t, MusicStudioMenu::kStems> kStemNames{
    LANG("LANG_STEMS_DRUMS_MIX"), LANG("LANG_STEMS_BASS"),    LANG("LANG_STEMS_GUITAR"),
    LANG("LANG_STEMS_KEYS"),      LANG("LANG_STEMS_VOCALS_MIX"), LANG("LANG_STEMS_VOCALS_1"),
    LANG("LANG_STEMS_VOCALS_2"),  LANG("LANG_STEMS_DRUMS_1"), LANG("LANG_STEMS_DRUMS_2"),
    LANG("LANG_STEMS_DRUMS_3"),   LANG("LANG_STEMS_DRUMS_4"), LANG("LANG_STEMS_SONG"),
    LANG("LANG_STEMS_CROWD")};

// One control row. Its name is a language id, or -1 with a literal letter shown instead, which is
// how the A and B rows are written.
struct ControlRow {
  int32_t name;  // -1: the letter below
  const char16_t* letter;
  int32_t description;
};
// The order must follow the Control enum, because Act receives the control cursor as the control:
// entry 5 is kSetA and shows "A".
constexpr std::array<ControlRow, MusicStudioMenu::kControls> kControlRows{{
    {LANG("LANG_PRACTICE_PLAY_PAUSE"), nullptr, LANG("LANG_PRACTICE_PLAY_PAUSE_DESC")},
    {LANG("LANG_PRACTICE_BACKWARDS"), nullptr, LANG("LANG_PRACTICE_BACKWARDS_DESC")},
    {LANG("LANG_PRACTICE_FORWARD"), nullptr, LANG("LANG_PRACTICE_FORWARD_DESC")},
    {LANG("LANG_PRACTICE_RESTART"), nullptr, LANG("LANG_PRACTICE_RESTART_DESC")},
    {LANG("LANG_PRACTICE_SECTION_ACTIVE"), nullptr, LANG("LANG_PRACTICE_SECTION_ACTIVE_DESC")},
    {-1, u"A", LANG("LANG_PRACTICE_A_DESC")},
    {-1, u"B", LANG("LANG_PRACTICE_B_DESC")},
    {LANG("LANG_STUDIO_RESET_FADERS"), nullptr, LANG("LANG_STUDIO_RESET_FADERS_DESC")},
    {LANG("LANG_STUDIO_SONG_LIST"), nullptr, LANG("LANG_STUDIO_SONG_LIST_DESC")},
}};

// The seconds are narrowed to float for FormatMinutesSeconds, and its two parts are joined with a
// colon.
std::u16string MinutesSeconds(double seconds) {
  std::u16string m, s;
  FormatMinutesSeconds(static_cast<float>(seconds), &m, &s);
  return m + u":" + s;
}

// A negative time is clamped to 0 before the cast to uint32_t. The hours part is split off but not
// shown.
std::u16string PointText(double ms) {
  std::u16string h, m, s, hundredths;
  SplitTimeMs(static_cast<uint32_t>(std::max(ms, 0.0)), &h, &m, &s, &hundredths);
  return m + u":" + s + u":" + hundredths;
}

std::u16string Number(int32_t n) { return ToWide(std::to_string(n)); }

// Moves the hover from the row last shown to row now, where -1 means no row. For example, shown 2
// and now -1 sends only hover_off to row 2. Without a theme no event is sent, but shown is still
// updated.
void Trigger(ScreenTheme* theme, const char* list, int32_t& shown, int32_t now) {
  if (now == shown) return;
  if (theme) {
    if (shown >= 0) theme->TriggerEvent(list, RowName(shown), "hover_off");
    if (now >= 0) theme->TriggerEvent(list, RowName(now), "hover_on");
  }
  shown = now;
}

}  // namespace

// The mixer starts at its defaults and the browser opens at the root, so the list has rows before
// any song is loaded.
MusicStudioMenu::MusicStudioMenu(ScreenHost& host) : Screen(host) {
  mixer.Reset();
  browserFolder = Root();
  OpenSongBrowser(browserFolder);
}

// The thread is stopped before the audio is released because the thread calls audio_->Update. In
// the other order it would use freed audio.
MusicStudioMenu::~MusicStudioMenu() {
  StopPlayer();
  audio_.reset();
}

// Takes the host's music folder, or else the settings' MUSICPATH, and adds a trailing slash. An
// empty root stays empty.
std::u16string MusicStudioMenu::Root() const {
  std::u16string root = host_.MusicFolder();
  if (root.empty()) root = owner_.settings().Record().MUSICPATH;
  if (!root.empty() && root.back() != u'/') root += u'/';
  return root;
}

// ---- The player thread ------------------------------------------------------------

void MusicStudioMenu::StartPlayer() {
  // The word is running before the thread exists, so a pause or stop asked at once is
  // never overwritten by the thread's start.
  control_.store(kRunning);
  // The thread captures this, so it must be joined through StopPlayer before the screen is
  // destroyed; a joinable std::thread terminates the program when destroyed.
  player_ = std::thread([this] { PlayerLoop(); });
}

// Holds the mutex except while updating the audio. A pause ask is answered at the top of a pass
// with kPaused. The wait wakes early only for stop or pause asks, so after a resume the streaming
// starts again within one 50 ms period.
void MusicStudioMenu::PlayerLoop() {
  std::unique_lock<std::mutex> lock(playerMutex_);
  while (control_.load() != kStopAsked) {
    const int32_t word = control_.load();
    if (word == kPauseAsked) {
      control_.store(kPaused);
      playerWake_.notify_all();
    } else if (word == kRunning && audio_) {
      // The lock is released around Update so the main thread can post a word without waiting out
      // a whole update pass.
      lock.unlock();
      audio_->Update();
      lock.lock();
    }
    playerWake_.wait_for(lock, kPumpPeriod, [&] {
      const int32_t w = control_.load();
      return w == kStopAsked || w == kPauseAsked;
    });
  }
  // kNoThread is the answer the StopPlayer waiting in WaitFor looks for.
  control_.store(kNoThread);
  playerWake_.notify_all();
}

// The player thread answers every word within one pass of its loop.
void MusicStudioMenu::WaitFor(int32_t word) {
  // The thread writes its answers while holding this mutex, and the wait releases it while
  // waiting, so an answer cannot slip between the check and the wait.
  std::unique_lock<std::mutex> lock(playerMutex_);
  playerWake_.wait(lock, [&] { return control_.load() == word; });
}

// With no thread there is nothing to pause. Otherwise this returns only after the thread stored
// kPaused, which it does between passes and never inside audio_->Update.
void MusicStudioMenu::PausePlayer() {
  if (control_.load() == kNoThread) return;
  {
    std::lock_guard<std::mutex> lock(playerMutex_);
    control_.store(kPauseAsked);
  }
  playerWake_.notify_all();
  WaitFor(kPaused);
}

// Only a paused or pause-asked word becomes kRunning. A stopped or absent thread is left alone, so
// calling Resume with no song never claims a running thread.
void MusicStudioMenu::ResumePlayer() {
  {
    std::lock_guard<std::mutex> lock(playerMutex_);
    int32_t w = control_.load();
    if (w == kPaused || w == kPauseAsked) control_.store(kRunning);
  }
  playerWake_.notify_all();
}

// A thread that is not joinable was never started or was already joined.
void MusicStudioMenu::StopPlayer() {
  if (!player_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(playerMutex_);
    control_.store(kStopAsked);
  }
  playerWake_.notify_all();
  WaitFor(kNoThread);
  player_.join();
  control_.store(kNoThread);
}

// ---- Song and playback -------------------------------------------------------------

void MusicStudioMenu::OpenSongBrowser(const std::u16string& folder) {
  browserFolder = folder;
  // Folder paths are kept ending in '/', so later joins and Back's trimming work the same way.
  if (!browserFolder.empty() && browserFolder.back() != u'/') browserFolder += u'/';
  browser_ = SongLibrary(1, 0, false, browserFolder);
  // Entry 0 is the way out, so the selection starts on the first real entry when one exists.
  browserSelection = browser_.count > 1 ? 1 : 0;
  // After Back, the folder just left is selected by name: leaving ".../Rock/" sets lastFolderName_
  // to "Rock", and the parent's "Rock" row gets the cursor.
  for (int32_t i = 1; i < browser_.count && !lastFolderName_.empty(); ++i) {
    if (FolderName(browser_.entries[static_cast<size_t>(i)].info.path) == lastFolderName_) {
      browserSelection = i;
      break;
    }
  }
  // The entry count changed, so the browser rows are built again.
  BuildLists();
}

void MusicStudioMenu::MusicFolderChanged(const std::u16string& folder) {
  OpenSongBrowser(folder);
}

bool MusicStudioMenu::LoadSong(const std::u16string& folder) {
  // The old thread is stopped before the old audio is dropped, since the thread is still using it.
  StopPlayer();
  audio_.reset();
  meterReadings_.fill(0.0f);
  meterPosition_ = -1.0;
  // The audio is given this screen's mixer, which is why mixer changes go through ChangeMix.
  audio_ = owner_.session().LoadStudioAudio(folder, &mixer);
  column = kControlsColumn;
  // A controls cursor left at -1 by ChangeColumn takes the remembered control back.
  if (controlCursor < 0) controlCursor = rememberedControl_;
  levelCursor = muteCursor = soloCursor = -1;
  levelEdit = false;
  pointA = 0.0;
  // The loop spans the whole song. With no audio, B is 0, so CheckLoop's B-after-A test fails and
  // nothing loops.
  pointB = audio_ ? audio_->LengthMs() : 0.0;
  // When loading fails, no thread is started and audio_ stays null.
  if (!audio_) return false;
  StartPlayer();
  TogglePlay();
  return true;
}

bool MusicStudioMenu::TogglePlay() {
  if (!audio_) return false;
  PausePlayer();
  // Pauses if playing and starts otherwise, returning the audio call's result.
  const bool ok = audio_->Playing() ? audio_->Pause() : audio_->Start();
  ResumePlayer();
  return ok;
}

bool MusicStudioMenu::SeekBy(double ms) {
  if (!audio_) return false;
  PausePlayer();
  // The audio's own seek lands a jump before the start or past the end on it.
  const bool ok = audio_->SeekMs(audio_->PositionMs() + ms);
  ResumePlayer();
  return ok;
}

bool MusicStudioMenu::SeekToA() {
  if (!audio_) return false;
  PausePlayer();
  const bool ok = audio_->SeekMs(pointA);
  ResumePlayer();
  return ok;
}

bool MusicStudioMenu::StopPlayback() {
  if (!audio_) return false;
  PausePlayer();
  const bool ok = audio_->Stop();
  ResumePlayer();
  return ok;
}

// For example, with A = 30000 and B = 45000, a position of 45020 seeks back to 30000. A B at or
// before A turns the loop off.
void MusicStudioMenu::CheckLoop() {
  if (!audio_ || !loop || !(pointB > pointA)) return;
  if (audio_->PositionMs() < pointB) return;
  PausePlayer();
  audio_->SeekMs(pointA);
  ResumePlayer();
}

// A stem is locked only when the song has some stems but not this one. With no stems at all, or no
// audio, no stem is locked.
bool MusicStudioMenu::StemLocked(int32_t stem) const {
  return audio_ && audio_->AnyStem() && !audio_->HasStem(stem);
}

// PLATFORM: a meter reading of our audio device covers what played since the reading
// before. The device plays in periods of its own (about 25 ms), not in step with the
// frames, so a frame often finds nothing played since the last one: a reading then
// would say 0 for a stem that sounds. The readings are taken afresh only once the play position has moved on, and
// stand until then; the position is read after them, so a position that moved means
// frames the next readings measure.
void MusicStudioMenu::ReadMeters() {
  // When stopped, the readings go to 0 and the position goes to -1, so the first frame of playing
  // always reads afresh.
  if (!audio_ || !audio_->Playing()) {
    meterReadings_.fill(0.0f);
    meterPosition_ = -1.0;
    return;
  }
  if (audio_->PositionMs() == meterPosition_) return;
  for (int32_t i = 0; i < kStems; ++i) meterReadings_[static_cast<size_t>(i)] = audio_->Meter(i);
  meterPosition_ = audio_->PositionMs();
}

// The shown value is the reading times 100, scaled by the stem's level over 100, then capped at
// 100. A reading of 0.6 at level 150 gives 90; 0.8 at level 150 gives 120, shown as 100.
int32_t MusicStudioMenu::ShownMeter(int32_t stem) {
  if (!audio_ || stem < 0 || stem >= kStems) return 0;
  ReadMeters();
  bool anySolo = false;
  for (int32_t i = 0; i < kStems; ++i) anySolo = anySolo || mixer.stemSolo[i];
  // While any stem is soloed, only soloed stems show a meter, and a muted stem shows 0.
  if (mixer.stemMute[stem] || (anySolo && !mixer.stemSolo[stem])) return 0;
  const float level =
      meterReadings_[static_cast<size_t>(stem)] * 100.0f * static_cast<float>(mixer.stemVolume[stem]) * 0.01f;
  return std::min(100, static_cast<int32_t>(level));
}

void MusicStudioMenu::ChangeMix(const std::function<void()>& change) {
  // With no song loaded no player thread exists, so the change can run here directly.
  if (audio_) audio_->ChangeMix(change);
  else change();
}

// ---- The screen --------------------------------------------------------------------

void MusicStudioMenu::ThemeLoaded() { BuildLists(); }

void MusicStudioMenu::BuildLists() {
  // A negative count is treated as zero. The names are cleared so that Refresh writes every row of
  // the new browser.
  browserRows_.assign(static_cast<size_t>(std::max(browser_.count, 0)), ListRow{});
  browserNames_.assign(browserRows_.size(), std::u16string());
  if (!theme_) return;
  theme_->SetListItems("song_ctrl_list_name", controlNames_.data(), &controlCursor, kControls);
  theme_->SetListItems("song_ctrl_list_description", controlDescriptions_.data(), &controlCursor, kControls);
  theme_->SetListItems("song_levels_list_name", stemNames_.data(), &levelCursor, kStems);
  theme_->SetListItems("song_levels_list_value", stemValues_.data(), &levelCursor, kStems);
  theme_->SetListItems("song_levels_list_meter", stemMeters_.data(), &levelCursor, kStems);
  theme_->SetListItems("song_levels_list_mute", stemMutes_.data(), &muteCursor, kStems);
  theme_->SetListItems("song_levels_list_solo", stemSolos_.data(), &soloCursor, kStems);
  // After the resize, the browser list is handed the vector's current data and size.
  theme_->SetListItems("song_browser_list", browserRows_.data(), &browserSelection,
                       static_cast<int32_t>(browserRows_.size()));
  // The theme made new rows, which no earlier event reached: every state is signalled
  // to them afresh, or a new folder would leave the cursor rows unlit.
  shownControl_ = shownLevel_ = shownMute_ = shownSolo_ = shownBrowser_ = shownColumn_ = shownLoop_ = shownEdit_ = -1;
  // -1 matches neither 0 nor 1, so every stem gets a disable event on the next Refresh.
  shownLocked_.fill(-1);
  Refresh();
}

void MusicStudioMenu::Enter(menu::Id from) {
  if (from == menu::Id::kExtras) host_.FadeMenuMusic();
}

void MusicStudioMenu::Leave(menu::Id to) {
  (void)to;
  // The song stays loaded and its thread waits; only the sound stops.
  StopPlayback();
  host_.RestartMenuMusic();
}

void MusicStudioMenu::Update() {
  CheckLoop();
  Refresh();
  ForEachPress(owner_, events_, [&](int32_t c, uint32_t, const MenuActions& a) {
    if (a.up) Up();
    if (a.down) Down();
    if (a.left) Left();
    if (a.right) Right();
    if (a.confirm) Confirm();
    if (a.back) Back();
    // A profile-box press asks the box of the pressing controller's seat.
    if (a.profileBox) owner_.seats[static_cast<size_t>(c)].RequestBox();
    // Every press of the frame acts, in order, also after a Back asked to leave.
    return true;
  });
}

// Cycles only columns 0..3: column 3 forwards gives (3+1)%4 = 0, and column 0 backwards gives
// (0+3)%4 = 3. The three stem columns share rememberedStem_, so leaving levels row 4 lands on mute
// row 4. A -1 cursor is remembered as 0.
void MusicStudioMenu::ChangeColumn(bool forwards) {
  if (column == kControlsColumn) {
    rememberedControl_ = controlCursor;
    controlCursor = -1;
  } else {
    int32_t& cursor = column == kLevelsColumn ? levelCursor : column == kMuteColumn ? muteCursor : soloCursor;
    rememberedStem_ = std::max(cursor, 0);
    cursor = -1;
  }
  column = forwards ? (column + 1) % 4 : (column + 3) % 4;
  if (column == kControlsColumn) controlCursor = rememberedControl_;
  else if (column == kLevelsColumn) levelCursor = rememberedStem_;
  else if (column == kMuteColumn) muteCursor = rememberedStem_;
  else soloCursor = rememberedStem_;
}

// While a level is edited, Up raises it by 5 up to 150, so 148 becomes 150. In the browser it
// moves the selection up with wrap. Otherwise it moves to the previous column.
void MusicStudioMenu::Up() {
  if (column == kLevelsColumn && levelEdit) {
    ChangeMix([this] {
      int32_t& level = mixer.stemVolume[levelCursor];
      level = std::min(kLevelMax, level + kLevelStep);
    });
  } else if (column == kBrowserColumn) {
    // From row 0, the selection wraps to the last entry.
    if (browser_.count > 0) browserSelection = browserSelection <= 0 ? browser_.count - 1 : browserSelection - 1;
  } else {
    ChangeColumn(false);
  }
}

// Lowers an edited level by 5 down to 0. In the browser, the row after the last wraps to 0.
// Otherwise it moves to the next column.
void MusicStudioMenu::Down() {
  if (column == kLevelsColumn && levelEdit) {
    ChangeMix([this] {
      int32_t& level = mixer.stemVolume[levelCursor];
      level = std::max(0, level - kLevelStep);
    });
  } else if (column == kBrowserColumn) {
    if (browser_.count > 0) browserSelection = browserSelection + 1 >= browser_.count ? 0 : browserSelection + 1;
  } else {
    ChangeColumn(true);
  }
}

// Moves within the focused column, stopping at row 0. The levels row is held while editing so the
// edited stem stays put. The browser ignores Left and Right.
void MusicStudioMenu::Left() {
  if (column == kControlsColumn) controlCursor = std::max(0, controlCursor - 1);
  else if (column == kLevelsColumn && !levelEdit) levelCursor = std::max(0, levelCursor - 1);
  else if (column == kMuteColumn) muteCursor = std::max(0, muteCursor - 1);
  else if (column == kSoloColumn) soloCursor = std::max(0, soloCursor - 1);
}

void MusicStudioMenu::Right() {
  if (column == kControlsColumn) controlCursor = std::min(kControls - 1, controlCursor + 1);
  else if (column == kLevelsColumn && !levelEdit) levelCursor = std::min(kStems - 1, levelCursor + 1);
  else if (column == kMuteColumn) muteCursor = std::min(kStems - 1, muteCursor + 1);
  else if (column == kSoloColumn) soloCursor = std::min(kStems - 1, soloCursor + 1);
}

// Runs the control at the cursor. Set A and Set B record the play position, or 0 with no song, and
// tell the theme's section.
void MusicStudioMenu::Act(int32_t control) {
  switch (control) {
    case kPlayPause: TogglePlay(); break;
    case kBackTen: SeekBy(-kJumpMs); break;
    case kForwardTen: SeekBy(kJumpMs); break;
    case kToA: SeekToA(); break;
    case kLoop: loop = !loop; break;
    case kSetA:
    case kSetB: {
      const double at = audio_ ? audio_->PositionMs() : 0.0;
      (control == kSetA ? pointA : pointB) = at;
      if (theme_) theme_->TriggerEvent("section", "", control == kSetA ? "change_a" : "change_b");
      break;
    }
    case kResetFaders:
      ChangeMix([this] { mixer.Reset(); });
      break;
    // Focus moves to the browser; the controls cursor is remembered for the way back.
    case kSongList:
      rememberedControl_ = controlCursor;
      column = kBrowserColumn;
      break;
    default: break;
  }
}

void MusicStudioMenu::Confirm() {
  owner_.presentation().PlaySound(Sound::kConfirm);
  switch (column) {
    case kControlsColumn: Act(controlCursor); break;
    case kLevelsColumn:
      // A locked stem cannot enter level editing.
      if (!StemLocked(levelCursor)) levelEdit = !levelEdit;
      break;
    case kMuteColumn:
      ChangeMix([this] { mixer.stemMute[muteCursor] = !mixer.stemMute[muteCursor]; });
      break;
    case kSoloColumn:
      ChangeMix([this] { mixer.stemSolo[soloCursor] = !mixer.stemSolo[soloCursor]; });
      break;
    case kBrowserColumn: {
      if (browser_.count <= 0) break;
      // Row 0 is the exit: focus goes back to the controls and the selection resets to the first
      // entry.
      if (browserSelection == 0) {
        column = kControlsColumn;
        if (browser_.count > 1) browserSelection = 1;
        break;
      }
      const SongLibraryEntry& entry = browser_.entries[static_cast<size_t>(browserSelection)];
      // An entry with song info loads as a song; any other entry is browsed into as a folder.
      if (entry.info.iniFound) {
        songName = entry.info.name;
        songArtist = entry.info.artist;
        LoadSong(entry.info.path);
      } else {
        OpenSongBrowser(entry.info.path);
      }
      break;
    }
    default: break;
  }
}

void MusicStudioMenu::LeaveStudio() {
  StopPlayback();
  Request(menu::Id::kExtras);
}

// In the browser at the root, Back returns to the controls. Deeper, "/music/Rock/Live/" is trimmed
// to "/music/Rock/Live", "Live" is remembered, and "/music/Rock/" opens. A path with no slash goes
// back to the root. While a level is edited, Back only ends the edit.
void MusicStudioMenu::Back() {
  owner_.presentation().PlaySound(Sound::kBack);
  if (column == kBrowserColumn) {
    if (browserFolder == Root() || browserFolder.empty()) {
      column = kControlsColumn;
      return;
    }
    // Up one folder, with the folder just left selected there.
    std::u16string folder = browserFolder;
    while (!folder.empty() && folder.back() == u'/') folder.pop_back();
    const size_t slash = folder.find_last_of(u'/');
    lastFolderName_ = slash == std::u16string::npos ? folder : folder.substr(slash + 1);
    OpenSongBrowser(slash == std::u16string::npos ? Root() : folder.substr(0, slash + 1));
    return;
  }
  if (column == kLevelsColumn && levelEdit) {
    levelEdit = false;
    return;
  }
  LeaveStudio();
}

// Texts are written every frame, but events go out only when a shown* copy differs from the
// current state.
void MusicStudioMenu::Refresh() {
  if (!theme_) return;
  ScreenTheme* t = theme_.get();
  for (size_t i = 0; i < kControlRows.size(); ++i) {
    const ControlRow& r = kControlRows[i];
    controlNames_[i].text = r.name >= 0 ? owner_.settings().Text(r.name) : std::u16string(r.letter);
    controlDescriptions_[i].text = owner_.settings().Text(r.description);
  }
  static const char* const kStemLists[] = {"song_levels_list_name", "song_levels_list_value", "song_levels_list_meter",
                                           "song_levels_list_mute", "song_levels_list_solo"};
  for (int32_t i = 0; i < kStems; ++i) {
    const size_t k = static_cast<size_t>(i);
    stemNames_[k].text = owner_.settings().Text(kStemNames[k]);
    stemValues_[k].text = Number(mixer.stemVolume[i]);
    stemMeters_[k].text = Number(ShownMeter(i));
    stemMutes_[k].text = mixer.stemMute[i] ? u"On" : u"Off";
    stemSolos_[k].text = mixer.stemSolo[i] ? u"On" : u"Off";
    // A change in a stem's lock state is told to all five stem lists for that row.
    const int8_t locked = StemLocked(i) ? 1 : 0;
    if (locked != shownLocked_[k]) {
      for (const char* list : kStemLists) t->TriggerEvent(list, RowName(i), locked ? "disable_on" : "disable_off");
      shownLocked_[k] = locked;
    }
  }
  // -1 when no level is being edited, which lights no value row.
  const int32_t editRow = levelEdit ? levelCursor : -1;
  if (editRow != shownEdit_) {
    if (shownEdit_ >= 0) t->TriggerEvent("song_levels_list_value", RowName(shownEdit_), "edit_off");
    if (editRow >= 0) t->TriggerEvent("song_levels_list_value", RowName(editRow), "edit_on");
    shownEdit_ = editRow;
  }
  for (int32_t i = 0; i < browser_.count; ++i) {
    const SongLibraryEntry& e = browser_.entries[static_cast<size_t>(i)];
    // Row 0 shows the exit text in brackets, song entries show their name, and folders show their
    // folder name.
    std::u16string name = i == 0 ? u"[" + owner_.settings().Text(LANG("LANG_STUDIO_EXIT")) + u"]"
                                 : (e.info.iniFound ? e.info.ShownName() : FolderName(e.info.path));
    // Written only when it changes, not every frame.
    std::u16string& shown = browserNames_[static_cast<size_t>(i)];
    if (shown != name) {
      browserRows_[static_cast<size_t>(i)].text = name;
      shown = std::move(name);
    }
  }
  // The theme hears the cursors on these five lists only; a column without the focus
  // has cursor -1, which lights no row. The browser's selection is always signalled.
  Trigger(t, "song_ctrl_list_name", shownControl_, controlCursor);
  Trigger(t, "song_levels_list_value", shownLevel_, levelCursor);
  Trigger(t, "song_levels_list_mute", shownMute_, muteCursor);
  Trigger(t, "song_levels_list_solo", shownSolo_, soloCursor);
  Trigger(t, "song_browser_list", shownBrowser_, browserSelection);
  // Every column's state is switched off before the current one is lit, so no earlier column stays
  // active.
  if (column != shownColumn_) {
    t->TriggerEvent("state", RowName(shownColumn_), "active_off");
    for (int32_t c = 0; c <= kBrowserColumn; ++c) t->TriggerEvent("state", RowName(c), "active_off");
    t->TriggerEvent("state", RowName(column), "active_on");
    shownColumn_ = column;
  }
  // For a 200 s song at 50 s, the texts show 150 s remaining, 50 s elapsed, 200 s total and a
  // progress of 25.
  if (audio_ && audio_->AnyStem()) {
    const double length = audio_->LengthMs() / 1000.0;
    const double at = audio_->PositionMs() / 1000.0;
    t->SetText("song_time_remaining", u"-" + MinutesSeconds(length - at));
    t->SetText("song_time_elapsed", MinutesSeconds(at));
    t->SetText("song_time_total", MinutesSeconds(length));
    // A zero length gives a progress of 0 instead of dividing by zero; other values are clamped to
    // 0..100.
    const double progress = length > 0.0 ? std::clamp(at / length * 100.0, 0.0, 100.0) : 0.0;
    t->SetText("song_time_progress", Number(static_cast<int32_t>(progress)));
  } else {
    t->SetText("song_time_remaining", u"-0:00");
    t->SetText("song_time_elapsed", u"0:00");
    t->SetText("song_time_total", u"0:00");
    t->SetText("song_time_progress", u"0");
  }
  t->SetText("song_name", ToWide(songName));
  t->SetText("song_artist", ToWide(songArtist));
  t->SetText("point_a", PointText(pointA));
  t->SetText("point_b", PointText(pointB));
  // The loop control's row is selected while looping is on.
  if ((loop ? 1 : 0) != shownLoop_) {
    t->TriggerEvent("song_ctrl_list_name", RowName(kLoop), loop ? "select_on" : "select_off");
    shownLoop_ = loop ? 1 : 0;
  }
}

}  // namespace menus
