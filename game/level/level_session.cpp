/*
 * Holds the process's one LevelSession and the in-game screens' frame rules. Session() builds the
 * session on first use, and Reset points its settings at the global ones and every service at
 * null, so Screens, Visuals and Menus fall back to this file's empty defaults. InGameScreens reads
 * and writes session.ingame: Start and Restart clear the end flags, and Update runs once a frame.
 * Update turns an ended count-down into a resume, loops practice, marks the song failed once every
 * player has, and lifts the end-screen lock. It then passes presses to the end screen or the
 * paused song. Actions are raised by setting action together with actionPending.
 */
#include "game/level/level_session.h"

#include <algorithm>
#include <vector>

#include "devices/audio/song_audio.h"
#include "devices/input/ctrl.h"
#include "game/game_type.h"
#include "game/level/level.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "song/shell_services.h"
#include "song/song.h"

namespace {

constexpr int32_t kPauseSound = 97;
constexpr int32_t kAllFailedSound = 92;
constexpr int32_t kConfirmSound = 105;
constexpr int32_t kBackSound = 104;
// The MIDI base itself is left out, so only ids above it are read by their place in the octave.
constexpr uint32_t kFirstNoteId = button::kMidiNoteBase + 1;
constexpr uint32_t kCountDownMs = 3000;
// A practice range this short or shorter never loops.
constexpr double kPracticeMinRangeMs = 1000.0;

// The fallbacks for null services; their entries are empty, so every call on them does nothing.
InGameScreens g_defaultScreens;
LevelVisuals g_defaultVisuals;
LevelMenus g_defaultMenus;

// A wrapping millisecond time has been reached (signed difference).
bool Reached(uint32_t now, uint32_t at) { return static_cast<int32_t>(now - at) >= 0; }

// The menus' reading of a button: a note id counts by its place in the octave.
bool IsConfirmButton(uint32_t id) {
  // Example: base+12 gives 12 % 12 == 0, a confirm; base+14 gives 2, a back (see IsBackButton).
  return id == button::kGreen || id == button::kGreenTom ||
         (id >= kFirstNoteId && (id - button::kMidiNoteBase) % 12 == 0);
}
bool IsBackButton(uint32_t id) {
  return id == button::kRed || (id >= kFirstNoteId && (id - button::kMidiNoteBase) % 12 == 2);
}

}  // namespace

// Each entry captures the raw device pointer, so the device must outlive the controller. A null
// device gives the same answers as LevelController's own fallbacks: no events, false, 4 lanes,
// tilt -1.
CtrlDeviceController::CtrlDeviceController(CtrlDevice* device) {
  getEvents = [device](InputEvent* events, int32_t& count) {
    // The count is zeroed first so that a null device reports zero events.
    count = 0;
    return device ? device->GetEvents(events, &count) : false;
  };
  clearEvents = [device] {
    if (device) device->ClearEvents();
  };
  isKeyboard = [device] { return device && device->desc.kind == kind::kKeyboard; };
  isGamepad = [device] { return device && device->desc.kind == kind::kGamepad; };
  detectedDrumLanes = [device] { return device ? device->desc.drumLanes : 4; };
  setLefty = [device](bool on) {
    if (device) device->lefty = on ? 1 : 0;
  };
  tiltThreshold = [device] { return device ? device->desc.tiltThreshold : -1; };
}

LevelSession::LevelSession() { Reset(); }

void LevelSession::Reset() {
  settings = &g_Settings;
  songs = nullptr;
  songCount = 1;
  songIndex = 0;
  library = nullptr;
  songHashes.Clear();
  // A reset session plays co-op, the only game type whose results ShowHighScoreResult stores.
  gameType = GameTypeIndex(GameType::kCoop);
  practice = career = demoPlayback = boardRolled = false;
  leaderId = -1;
  roster.fill(LevelSlot());
  rosterCount = 0;
  careerSlot = LevelSlot();
  careerData = nullptr;
  songLoadStart = false;
  ingame = InGameState();
  sound = nullptr;
  net = nullptr;
  limbo = nullptr;
  screens = nullptr;
  visuals = nullptr;
  menus = nullptr;
  // The controller manager is looked up at call time, not at reset, so a manager made later is
  // still reached.
  resetHeld = [](bool waitForRelease) {
    if (g_CtrlMain) g_CtrlMain->ResetHeld(waitForRelease);
  };
  clearAllEvents = [] {
    if (g_CtrlMain) g_CtrlMain->ClearAllEvents();
  };
  // Fetching takes the events, so a start press seen here is gone for other readers of that device
  // this frame.
  spectatorPausePressed = [] {
    if (!g_CtrlMain) return false;
    bool pressed = false;
    InputEvent events[kMaxFetchEvents];
    for (int32_t d = 0; d < g_CtrlMain->count && d < CtrlMain::kMaxDevices; ++d) {
      int32_t n = 0;
      g_CtrlMain->devices[d].GetEvents(events, &n);
      for (int32_t i = 0; i < n && i < static_cast<int32_t>(kMaxFetchEvents); ++i) {
        if (events[i].id == button::kStart && events[i].pressed) pressed = true;
      }
    }
    return pressed;
  };
  controllerEvents = [](std::vector<InputEvent>& out) {
    if (!g_CtrlMain) return;
    InputEvent events[kMaxFetchEvents];
    for (int32_t d = 0; d < g_CtrlMain->count && d < CtrlMain::kMaxDevices; ++d) {
      int32_t n = 0;
      g_CtrlMain->devices[d].GetEvents(events, &n);
      // The count is clamped to [0, kMaxFetchEvents], so a negative or oversized count copies
      // nothing past the buffer.
      out.insert(out.end(), events, events + std::clamp<int32_t>(n, 0, static_cast<int32_t>(kMaxFetchEvents)));
    }
  };
}

Song* LevelSession::Slots() const { return songs ? songs : song::SongSlots(); }

Song* LevelSession::CurrentSong() const {
  Song* slots = Slots();
  // An index outside 0..kSongSlotCount-1, or no slots at all, gives null; callers of CurrentSong
  // must check it.
  if (!slots || songIndex < 0 || songIndex >= kSongSlotCount) return nullptr;
  return &slots[songIndex];
}

bool LevelSession::CurrentSongFlagged() const {
  Song* song = CurrentSong();
  return song && song->audio && song->audio->Preview();
}

SongAudio* LevelSession::CurrentAudio() const {
  Song* song = CurrentSong();
  return song && song->audio ? song->audio->Audio() : nullptr;
}

GameSound* LevelSession::Sound() const { return sound; }
InGameScreens& LevelSession::Screens() const { return screens ? *screens : g_defaultScreens; }
LevelVisuals& LevelSession::Visuals() const { return visuals ? *visuals : g_defaultVisuals; }
LevelMenus& LevelSession::Menus() const { return menus ? *menus : g_defaultMenus; }

void LevelSession::PlaySound(int32_t id) const {
  if (sound) sound->Play(id, 1.0f, 1.0f);
}

LevelSession& Session() {
  // A function-local static: it is built on the first call, and every caller shares it.
  static LevelSession session;
  return session;
}

void InGameScreens::Start(int32_t playerCount) {
  InGameState& s = Session().ingame;
  s.songFinished = s.songFailed = s.songPassed = false;
  s.inputLocked = false;
  for (std::u16string& t : s.resultText) t.clear();
  // countDownEnd is left as it is here; only Restart arms it.
  if (startDisplay) startDisplay(playerCount);
}

void InGameScreens::Restart() {
  InGameState& s = Session().ingame;
  s.songFinished = s.songFailed = s.songPassed = false;
  s.inputLocked = false;
  // Example: a Restart at 10000 ms sets countDownEnd to 13000.
  s.countDownEnd = platform::TimeGetTime() + kCountDownMs;
  for (std::u16string& t : s.resultText) t.clear();
  if (restartDisplay) restartDisplay();
}

void InGameScreens::LockSongEndInput() {
  LevelSession& session = Session();
  InGameState& s = session.ingame;
  // Pending events are dropped so that presses meant for the last notes cannot act on the end
  // screen once the lock lifts.
  if (session.clearAllEvents) session.clearAllEvents();
  LevelState& level = Level();
  for (int32_t i = 0; i < level.playerCount; ++i) {
    if (LevelController* c = level.info[static_cast<size_t>(i)].controller) c->ClearEvents();
  }
  s.inputLocked = true;
  // Example: a lock at 50000 ms lifts at 52000, checked in Update with a wrap-safe compare.
  s.inputLockUntil = platform::TimeGetTime() + kSongEndLockMs;
}

void InGameScreens::SongEndInput() {
  LevelSession& session = Session();
  InGameState& s = session.ingame;
  std::vector<InputEvent> events;
  if (session.controllerEvents) session.controllerEvents(events);
  // Every press of the frame acts, in order: the last one asked is carried out.
  for (const InputEvent& e : events) {
    if (!e.pressed) continue;
    if (IsConfirmButton(e.id)) {
      session.PlaySound(kConfirmSound);
      // After a failure the end screen's confirm replays the song; after a pass it goes to the
      // next song.
      s.action = s.songFailed ? InGameAction::kRestart : InGameAction::kNextSong;
      s.actionPending = true;
    } else if (IsBackButton(e.id)) {
      session.PlaySound(kBackSound);
      s.action = s.songFailed ? InGameAction::kQuit : InGameAction::kRestart;
      s.actionPending = true;
    }
  }
}

void InGameScreens::Update(double chartTime, double songTime, double speed) {
  LevelSession& session = Session();
  InGameState& s = session.ingame;
  // Stored first: a failure found below stamps the players' boxes with this frame's time.
  s.chartTime = chartTime;
  const uint32_t now = platform::TimeGetTime();
  // An action already pending, such as a quit, is not replaced by the resume.
  if (s.countDownShown && Reached(now, s.countDownEnd)) {
    s.countDownShown = false;
    if (!s.actionPending) {
      s.actionPending = true;
      s.action = InGameAction::kResume;
    }
  }
  // Example: with rangeStart 10000 and rangeEnd 15000, a songTime of 15200 ms jumps back to 10000.
  // A range of 10000 to 10500 never loops.
  if (session.practice && s.rangeFlag && s.rangeEnd - s.rangeStart > kPracticeMinRangeMs && !s.actionPending &&
      (songTime < s.rangeStart || songTime > s.rangeEnd)) {
    s.jumpPoint = s.rangeStart;
    s.actionPending = true;
    s.action = InGameAction::kJump;
  }
  // Every player failed: the song is failed and what the controllers still hold is dropped.
  LevelState& level = Level();
  if (level.players && level.playerCount > 0 && !s.songFailed && !s.songFinished) {
    bool all = true;
    // The loop stops at the first player who has not failed.
    for (int32_t i = 0; i < level.playerCount && all; ++i) all = level.players[i].failed();
    if (all) {
      s.songFailed = true;
      s.songPassed = false;
      // Example: in a 180 s song, failing at songTime 45000 ms leaves 135 s.
      s.failedSecondsLeft = static_cast<float>(LevelSongLengthSeconds() - songTime / 1000.0);
      LockSongEndInput();
      // The display sees the last players out first, each with its failure's sound;
      // the song's failure sounds after them.
      if (songEndDisplay) songEndDisplay();
      session.PlaySound(kAllFailedSound);
    }
  }
  if (s.inputLocked && Reached(now, s.inputLockUntil)) s.inputLocked = false;
  // End-screen input waits for the lock, the count-down and any pending action to clear.
  if ((s.songFailed || s.songFinished) && !s.inputLocked && !s.countDownShown && !s.actionPending) SongEndInput();
  // Online, a paused song is not answered here.
  if (s.paused && !openPauseMenu && !s.countDownShown && !s.actionPending && !s.songFailed && !s.songFinished &&
      !session.Online()) {
    PausedInput();
  }
  if (updateDisplay) updateDisplay(chartTime, songTime, speed);
}

void InGameScreens::PausedInput() {
  LevelSession& session = Session();
  InGameState& s = session.ingame;
  LevelState& level = Level();
  InputEvent events[kMaxFetchEvents];
  // Every press of the frame acts, in order; the last one stands: a count-down started
  // by a press is called off by a later back, and a quit by a later resume.
  for (int32_t i = 0; i < level.playerCount; ++i) {
    LevelController* c = level.info[static_cast<size_t>(i)].controller;
    if (!c) continue;
    int32_t n = 0;
    c->GetEvents(events, n);
    for (int32_t e = 0; e < n && e < static_cast<int32_t>(kMaxFetchEvents); ++e) {
      if (!events[e].pressed) continue;
      // Clearing actionPending lets a later press override an earlier quit from the same frame.
      if (events[e].id == button::kStart || IsConfirmButton(events[e].id)) {
        session.PlaySound(kConfirmSound);
        s.actionPending = false;
        s.countDownShown = true;
        s.countDownEnd = platform::TimeGetTime() + kCountDownMs;
      } else if (IsBackButton(events[e].id)) {
        session.PlaySound(kBackSound);
        s.countDownShown = false;
        s.action = InGameAction::kQuit;
        s.actionPending = true;
      }
    }
  }
}

void InGameScreens::UpdateLyrics(double chartTime) {
  if (updateLyricsDisplay) {
    updateLyricsDisplay(chartTime);  // advances the phrases itself, to see their change
  } else if (VocalTrack* lyrics = Level().lyrics.get()) {
    lyrics->Advance(static_cast<float>(chartTime));
  }
}

void InGameScreens::ShowSongEnd() {
  LevelSession& session = Session();
  InGameState& s = session.ingame;
  s.songFinished = true;
  s.songPassed = !s.songFailed;
  // One of two end sounds, chosen at random.
  session.PlaySound(platform::Rand() % 2 == 0 ? 90 : 91);
  LockSongEndInput();
  if (songEndDisplay) songEndDisplay();
}

void InGameScreens::Pause(Player* /*player*/) {
  LevelSession& session = Session();
  InGameState& s = session.ingame;
  // Pausing again, or pausing after the song has ended, does nothing; in practice the pause makes
  // no sound.
  if (s.paused || s.songFinished || s.songFailed) return;
  s.paused = true;
  if (!session.practice) session.PlaySound(kPauseSound);
}

// A pause pressed during the resume count-down stops it and opens the list again, for
// the player who pressed.
void InGameScreens::OpenPauseForPlayer(Player* player) {
  // The count-down is stopped first, so its end cannot raise a resume while the menu is open.
  Session().ingame.countDownShown = false;
  OpenPauseMenu(player);
}
