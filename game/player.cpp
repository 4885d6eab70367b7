/*
 * Drives one player's board each frame: SetupBoard picks the assists, loads the chart part into
 * the track and fills the note and beat-line windows, and Update then runs local or remote miss
 * checks, reads the frame's input, runs the assist and scrolls the windows. Controller events pass
 * through HandleEvent or HandleEventPro, which turn button codes into lane numbers and call
 * SetLaneState, Strum, OnStrum or the energy and menu requests. The whammy is tracked on the
 * shared track fields and timed out here for local players. laneHit, pieceHit and pieceMissed are
 * per-frame flags, cleared at set-up and at the start of every Update.
 */
#include "game/player.h"

#include <algorithm>

#include "core/folders.h"
#include "core/log.h"
#include "core/utils.h"
#include "game/demo_player.h"
#include "game/game_type.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "song/instrument.h"
#include "song/midi_file.h"

namespace {

// The effects object the track points at whenever no real one is set, so track.fx can be called
// without a null check.
BoardEffects g_noBoardEffects;

// Turns backslashes into forward slashes and adds one trailing slash, so u"themes\\rock" becomes
// u"themes/rock/"; an empty path stays empty and gains no slash.
std::u16string WithSlashes(std::u16string path) {
  std::replace(path.begin(), path.end(), u'\\', u'/');
  if (!path.empty() && path.back() != u'/') path += u'/';
  return path;
}

// Keyboard lanes follow the piano: MIDI note 21, its lowest key, is lane 1 and note
// 108, its highest, lane 88; the notes either side count on from there.
constexpr uint32_t kLowestKeyNote = 21;
// Takes code as at or above kMidiNoteBase, which both callers check first. Note 60 gives 60 - 21 +
// 1 = 40; note 20 gives lane 0 and note 109 gives lane 89.
int32_t KeyLane(uint32_t code) {
  return static_cast<int32_t>(code - button::kMidiNoteBase) - static_cast<int32_t>(kLowestKeyNote) + 1;
}

}  // namespace

// A value of -1 in laneVoices marks a lane with no sounding voice, which OnWhammy skips.
Player::Player() {
  context = &ownContext;
  track.fx = &g_noBoardEffects;
  std::fill(std::begin(laneVoices), std::end(laneVoices), -1);
}

// The neck is released only when a load succeeded, matching the neckLoaded flag that SetupBoard
// keeps.
Player::~Player() {
  if (neckLoaded && track.fx) track.fx->ReleaseNeck();
  neckLoaded = false;
}

// Pro kinds read their own speed setting, and a remote board may take the settings' override.
// After the clamp, speed 42 gives (52 - 42) * 0.1 = 1.0, speed 2 gives 5.0 and speed 50 gives 0.2.
float Player::NoteSpeedFactor() const {
  int32_t noteSpeed = IsProKind(kind) ? options.proNoteSpeed : options.noteSpeed;
  const Settings* s = context ? context->settings : nullptr;
  if (remote && s && s->OVERRIDEREMOTEBOARDSPEED) noteSpeed = s->REMOTEBOARDSPEED;
  // HARDENING: the speed comes from a profile (or a peer) as stored, and the factor
  // divides by 52 - speed: 52 would stop the board, more would run it backwards, and
  // the far ends of the integer would overflow. It is held to the editor's 2..50.
  noteSpeed = std::clamp(noteSpeed, 2, 50);
  return static_cast<float>(52 - noteSpeed) * 0.1f;
}

// True only when the setting asks for recording and a recorder exists.
bool Player::LocalRecording() const {
  return context && context->settings && context->settings->RECORDGAMEPLAY && context->recorder;
}

// Context and effects are restored first, as every later step dereferences them. Clearing
// scoreStateSent_ makes the next score post count as the first after set-up.
void Player::SetupBoard(MidiFile* chartValue, int32_t trackIndex) {
  if (!context) context = &ownContext;
  if (!track.fx) track.fx = &g_noBoardEffects;
  chart = chartValue;
  scoreStateSent_ = false;
  laneCount = LaneMap::NormalLaneCount(kind, laneCount);
  if (IsDrumKind(kind)) {
    lefty = options.leftyDrums;
  } else if (kind == Instrument::keys) {
    lefty = options.leftyKeys;
  } else if (kind == Instrument::dance) {
    lefty = false;
  } else {
    lefty = options.leftyGuitar;
  }

  // In career play the assist options are not copied from the player's options and keep the values
  // they already hold.
  if (!context->career) {
    drumOption = options.drumAssist;
    fiveFretOption = options.fiveFretAssist;
    keysOption = options.keysAssist;
    danceOption = options.danceAssist;
  }
  // Each kind builds its own bits. For example drumOption 4 on drums_real sets 2 and 4, so
  // assistBits is 6; keys_real with keysOption 3 gives 16.
  assistBits = 0;
  if (IsDrumKind(kind)) {
    if (drumOption == 1) assistBits |= 1;
    if (drumOption == 2 || drumOption == 4) assistBits |= 2;
    if (kind == Instrument::drums_real && (drumOption == 3 || drumOption == 4)) assistBits |= 4;
  } else if (kind == Instrument::bass || kind == Instrument::guitar || kind == Instrument::bass_real ||
             kind == Instrument::guitar_real || kind == Instrument::guitar_rhythm || kind == Instrument::guitar_coop) {
    if (fiveFretOption == 1) assistBits |= 1;
  } else if (IsKeysKind(kind)) {
    if (keysOption == 1) assistBits |= 1;
    if (kind == Instrument::keys_real && keysOption == 2) assistBits |= 8;
    if (kind == Instrument::keys_real && keysOption == 3) assistBits |= 16;
  } else if (kind == Instrument::dance) {
    if (danceOption == 1) assistBits |= 1;
  }

  // Without a chart, or with a track index outside the slots, the notes are set up from no events,
  // a division of 480 and the default energy note.
  const MidiEvent* partEvents = nullptr;
  const MidiEvent* tempoEvents = nullptr;
  int32_t energyNote = kEnergyNote;
  int32_t division = 480;
  int32_t keysLow = options.keysOption1, keysHigh = options.keysOption2;
  if (chart) {
    division = chart->header.division;
    tempoEvents = chart->tracks[0].events;
    if (trackIndex >= 0 && trackIndex < kMidiTrackSlots) {
      const MidiTrack& part = chart->tracks[static_cast<size_t>(trackIndex)];
      partEvents = part.events;
      energyNote = part.energyNote;
      // The keyboard lane counts take the larger of the player's option and the chart part's
      // value.
      keysLow = std::max(keysLow, part.keysLaneCountLeft);
      keysHigh = std::max(keysHigh, part.keysLaneCountRight);
    }
  }
  // A non-zero multiplier note from the song overrides the part's energy note.
  if (context->song.multiplierNote != 0) energyNote = context->song.multiplierNote;
  track.drumSwap = options.drumSwap;
  const int32_t board = IsDrumKind(kind) ? options.drumBoardOption : options.boardOption;
  track.SetupNotes(partEvents, tempoEvents, division, difficulty, kind, lefty, laneCount, board, energyNote, context,
                   keysLow, keysHigh);
  // Running retire, spawn and beat-line spawn once here fills the windows before the first Update
  // scrolls them.
  track.RetireNotes();
  track.SpawnNotes();
  track.SpawnBeatLines();

  // Practice skips the neck, so neckLoaded keeps its earlier value there.
  if (!context->practice) {
    const Settings* s = context->settings;
    const std::u16string theme = s ? WithSlashes(s->themeFolder.empty() ? s->THEME : s->themeFolder) : u"";
    std::u16string path = PickRandomFile(0, theme + u"static/necks/", options.neckName, u"*.png");
    if (path.empty()) {
      Log(0, u"Loading From Default Necks");
      path = PickRandomFile(0, u"themes/default/static/necks/", u"[Random]", u"*.png");
    }
    // Releasing the previous neck first keeps a second set-up from holding two.
    if (neckLoaded) track.fx->ReleaseNeck();
    neckLoaded = !path.empty() && track.fx->LoadNeck(path);
    if (!neckLoaded) Log(0, u"ERROR! Could Not Load Neck:" + path);
  }

  // Head-to-head modes and single-player games get board mode 0 and no revives; other games get
  // mode 3 and three revives.
  const bool head = IsHeadToHead(context->gameMode) || context->playerCount == 1;
  boardMode = head ? 0 : 3;
  revivesLeft = head ? 0 : 3;
  std::fill(std::begin(laneHit), std::end(laneHit), false);
  std::fill(std::begin(pieceHit), std::end(pieceHit), false);
  std::fill(std::begin(pieceMissed), std::end(pieceMissed), false);
  UpdateOpenLane();
}

// The order matters: misses and due parked presses are judged before this frame's input, and the
// windows are retired, spawned and scrolled only after all judging.
void Player::Update(bool readInput, bool suppressJudging, double songTimeMs, float speedValue) {
  speed = speedValue;
  songTime = songTimeMs;
  judgingSuppressed = suppressJudging;
  std::fill(std::begin(laneHit), std::end(laneHit), false);
  std::fill(std::begin(pieceHit), std::end(pieceHit), false);
  std::fill(std::begin(pieceMissed), std::end(pieceMissed), false);
  track.flashRaised = false;
  missSoundPlayed_ = false;
  track.currentTime = static_cast<float>(songTime);
  track.currentBeat = track.BeatAt(songTime);

  if (!remote) {
    if (!demoPlayback) CheckMissedNotes();
    ParkedPress due[InputHistory::kSlots];
    // Presses parked in the history whose time has come are judged as unmatched presses, and any
    // such press clears strumFlag.
    const int32_t n = history.TakeDue(due, songTime);
    for (int32_t i = 0; i < n; ++i) OnUnmatchedPress(due[i].lane, due[i].value, due[i].velocity);
    if (n > 0) strumFlag = false;
    if (IsFiveFretKind(kind)) PendingStrumStep();
  } else {
    RemoteMissStep();
  }

  if (readInput) {
    if (IsProKind(kind)) {
      ReadInputPro();
    } else {
      ReadInput();
    }
    WhammyTimeout();
  }
  if (assistBits != 0 && !remote && readInput && !failed()) AssistStep();

  track.RetireNotes();
  track.SpawnNotes();
  track.SpawnBeatLines();
  const float videoCalibration =
      context && context->settings ? static_cast<float>(context->settings->VIDEOCALIBRATION) : 0.0f;
  track.ScrollNotes(videoCalibration, hitWindow, speed, songTime, NoteSpeedFactor());
  // Last, so that a repeated state holds the points the scroll added.
  PostScoreState(ScoreStatePost::kRepeat);
}

void Player::ReadInput() {
  eventCount = 0;
  if (input) input->GetEvents(events, eventCount);
  // The device count is held to the size of the events array.
  eventCount = std::clamp(eventCount, 0, kMaxEvents);
  for (int32_t i = 0; i < eventCount; ++i) events[i].time = songTime;
  // During playback the recorded events keep their own times, which the loop below uses.
  if (demoPlayback) {
    // The recorded events stand in for the controller's.
    eventCount = 0;
    DemoEventList* list = context && context->playback ? context->playback->List(demoIndex) : nullptr;
    if (list) list->FetchEvents(events, eventCount, songTime);
  }
  // Recording is checked once per call; each event is recorded as handled, including events
  // replayed from a demo while recording.
  DemoEventList* recorder = LocalRecording() ? context->recorder->List(demoIndex) : nullptr;
  for (int32_t i = 0; i < eventCount; ++i) {
    const InputEvent& e = events[i];
    savedSongTime = songTime;
    // While replaying, song time and track time move to the event's own time for judging and are
    // restored after it, so judging sees the recorded timing.
    if (demoPlayback) {
      songTime = e.time;
      track.currentTime = static_cast<float>(songTime);
      track.currentBeat = track.BeatAt(songTime);
    }
    if (recorder) recorder->Record(e);
    // A recorded miss event with flag 1 replays the miss of the note serial in word; any other
    // flag is dropped.
    if (demoPlayback && e.id == kRecordedMissCode) {
      if (e.flag == 1) MissNotes(static_cast<int32_t>(e.word));
    } else {
      HandleEvent(e);
    }
    if (demoPlayback) {
      songTime = savedSongTime;
      track.currentTime = static_cast<float>(songTime);
      track.currentBeat = track.BeatAt(songTime);
    }
  }
}

void Player::HandleEvent(const InputEvent& e) {
  const bool p = e.pressed;
  const int32_t v = e.value;
  const uint32_t code = e.id;
  const bool drums = IsDrumKind(kind);

  // Every code at or above the MIDI note base returns here, whichever kind handles it.
  if (code >= button::kMidiNoteBase) {
    if (kind == Instrument::keys) {
      // The pitch class within the octave picks the lane. With the default layout, note 62 gives
      // 62 % 12 = 2 and lane 2; a pitch class not in the layout reaches no lane.
      const int32_t n = static_cast<int32_t>((code - button::kMidiNoteBase) % 12);
      static constexpr int32_t kLayout1[5] = {0, 1, 2, 3, 4};
      static constexpr int32_t kLayout2[5] = {4, 6, 8, 10, 11};
      static constexpr int32_t kLayoutDefault[5] = {0, 2, 4, 5, 7};
      const int32_t* layout =
          options.keyLayout == 1 ? kLayout1 : options.keyLayout == 2 ? kLayout2 : kLayoutDefault;
      for (int32_t i = 0; i < 5; ++i) {
        if (layout[i] == n) SetLaneState(i + 1, p, 0, v);
      }
    } else if (kind == Instrument::keys_adv && code >= button::kKey1 && code <= button::kKey25) {
      SetLaneState(KeyLane(code), p, 0, v);
    } else if (kind == Instrument::keys_real) {
      // Every key reaches the board, the note below the piano's lowest and the three
      // above its highest on the outer fret slots. HARDENING: a key whose lane falls
      // outside the fret slots has no slot, and SetLaneState drops it.
      SetLaneState(KeyLane(code), p, 0, v);
    }
    return;
  }

  // A string-velocity axis strums when it is the chosen axis (0 takes any) and its value passes
  // the threshold.
  if (code >= button::kStringVelocity1 && code <= button::kStringVelocity6) {
    const int32_t axis = static_cast<int32_t>(code - button::kStringVelocity1) + 1;
    if ((options.strumAxis == 0 || options.strumAxis == axis) && v > options.strumAxisThreshold) Strum(0, 128);
    return;
  }

  switch (code) {
    case button::kBass:
      if (drums) SetLaneState(0, p, 0, v);
      break;
    case button::kBass2:
      if (kind == Instrument::drums || kind == Instrument::drums_adv) {
        SetLaneState(0, p, 0, v);
      } else if (kind == Instrument::drums_real) {
        // The second kick's velocity sets the hi-hat pedal: 120 and up gives 0, below 80 gives 1,
        // and 80 to 119 gives 3, so 100 gives 3.
        pedalState = v >= 120 ? 0 : (v < 80 ? 1 : 3);
        SetLaneState(lefty ? 1 : 3, p, 2, v);
      }
      break;
    case button::kGreen:
      // On drums_real the hi-hat side (green when lefty, yellow otherwise) carries the pedal state
      // as its value.
      SetLaneState(1, p, (kind == Instrument::drums_real && lefty) ? pedalState : 0, v);
      break;
    case button::kRed: SetLaneState(2, p, 0, v); break;
    case button::kYellow:
      SetLaneState(3, p, (kind == Instrument::drums_real && !lefty) ? pedalState : 0, v);
      break;
    case button::kYellowC:
    case button::kYellowO:
    case button::kYellowP:
    // The four yellow variants give values 0 to 3 by their order after kYellowC.
    case button::kYellowS: SetLaneState(3, p, static_cast<int32_t>(code - button::kYellowC), v); break;
    case button::kBlue: SetLaneState(4, p, 0, v); break;
    case button::kOrange:
      if (laneCount == 5) SetLaneState(5, p, 0, v);
      break;
    // The toms are lanes 6 to 8.
    case button::kYellowTom:
    case button::kBlueTom:
    case button::kGreenTom: SetLaneState(static_cast<int32_t>(code - button::kYellowTom) + 6, p, 0, v); break;
    case button::kStrumUp:
    case button::kStrumDown:
    case button::kUp:
    case button::kDown:
      // Strums count only on press, and not once the player has failed or while judging is
      // suppressed.
      if (p && !failed() && !judgingSuppressed) OnStrum(0, 128);
      break;
    case button::kStart:
      if (p) RequestPause();
      break;
    case button::kLeft:
    case button::kRight:
      if (p) {
        menuRequest = true;
        menuRequestCode = code == button::kLeft ? MenuRequest::kSlower : MenuRequest::kFaster;
      }
      break;
    case button::kBack:
      if (p && (IsFiveFretKind(kind) || IsKeysKind(kind)) && !failed()) RequestEnergy();
      break;
    case button::kYGyro:
      if (options.tiltOption) Tilt(e);
      break;
    case button::kWhammy:
      if (kind != Instrument::dance) {
        // FAULT-FIX: the bend is handed on as 0..1 of the axis' travel; the raw axis
        // value (up to 65535 on a pushed bar) taken as the ratio offset would bend the
        // sustain thousands of times its pitch.
        float amount;
        // Without a rest-to-range travel the value is read on a 0..128 scale. With rest 0 and
        // range 65535, a value of 32767 gives about 0.5.
        if (e.range != e.rest) {
          amount = static_cast<float>(v - e.rest) / static_cast<float>(e.range - e.rest);
        } else {
          amount = static_cast<float>(v) / 128.0f;
        }
        OnWhammy(std::clamp(amount, 0.0f, 1.0f));
      }
      break;
    default: break;
  }
}

// Range and rest serve as the tilt's two ends, held in 64 bits so the products with sensitivity
// cannot overflow.
void Player::Tilt(const InputEvent& e) {
  if (failed()) return;
  const int64_t s = options.tiltSensitivity;
  const int64_t low = e.range;
  const int64_t high = e.rest;
  const int64_t v = e.value;
  bool request = false;
  // Sensitivity -1 is a digital tilt: the request comes when the pressed state differs from lefty.
  if (s == -1) {
    request = e.pressed != lefty;
  } else if (high < low) {
    // For example low 1000 and sensitivity 80 request at a value of 800 or more; equal ends never
    // request.
    request = v >= low * s / 100;
  } else if (low < high) {
    request = v <= high * (100 - s) / 100;
  }
  if (request) RequestEnergy();
}

// Pro events are neither replayed from a demo nor recorded; each is stamped with the song time and
// handled at once.
void Player::ReadInputPro() {
  eventCount = 0;
  if (input) input->GetEvents(events, eventCount);
  eventCount = std::clamp(eventCount, 0, kMaxEvents);
  for (int32_t i = 0; i < eventCount; ++i) {
    events[i].time = songTime;
    HandleEventPro(events[i]);
  }
}

void Player::HandleEventPro(const InputEvent& e) {
  // Fret buttons 1 to 6 map to lanes through these tables, the lefty table being the right-handed
  // one reversed.
  static constexpr int32_t kFretLanes[6] = {2, 1, 5, 4, 3, 9};
  static constexpr int32_t kFretLanesLefty[6] = {9, 3, 4, 5, 1, 2};
  const uint32_t code = e.id;
  if ((code == button::kLeft || code == button::kRight) && e.pressed) {
    menuRequest = true;
    menuRequestCode = code == button::kLeft ? MenuRequest::kSlower : MenuRequest::kFaster;
  } else if (code >= button::kStringFret1 && code <= button::kStringFret6) {
    const int32_t i = static_cast<int32_t>(code - button::kStringFret1);
    SetLaneState(lefty ? kFretLanesLefty[i] : kFretLanes[i], e.pressed, e.value, 128);
  } else if (code >= button::kStringVelocity1 && code <= button::kStringVelocity6) {
    // FAULT-FIX: a string's velocity going back to 0 (the damped string, sent by the
    // controllers as a note-on of velocity 0 or a changed state word) is not a pluck;
    // taken as one, every release would park a stray pluck and cost an overhit.
    const int32_t i = static_cast<int32_t>(code - button::kStringVelocity1);
    // String index 0 is string 1, or string 6 when lefty.
    if (e.pressed) Strum(lefty ? 6 - i : i + 1, e.value);
  } else if (code == button::kStart && e.pressed) {
    menuRequest = true;
    menuRequestCode = MenuRequest::kPause;
    ReleaseAllLanes();
  } else if ((code == button::kBack && e.pressed) || (code == button::kYGyro && e.pressed && options.tiltOption)) {
    if (!failed()) RequestEnergy();
  }
}

bool Player::RequestPause() {
  menuRequestCode = MenuRequest::kPause;
  menuRequest = true;
  ReleaseAllLanes();
  return true;
}

// Each lane that maps to a fret slot is released, the held state and effect cleared only when it
// was held, while the release message is sent for every mapped slot, held or not.
void Player::ReleaseAllLanes() {
  for (int32_t lane = 0; lane < kLaneSlots; ++lane) {
    const int32_t slot = LaneMap::FretIndex(lane, kind, laneCount);
    if (slot < 0) continue;
    LaneState& state = track.lanes[slot];
    if (state.held) {
      state.held = false;
      track.fx->FretHeld(slot, false, 0);
      state.value = 0;
    }
    SendLaneState(slot, 0, false);
    UpdateOpenLane();
    if (!failed() && !judgingSuppressed) OnLaneInput(slot, false, 0, 128);
  }
}

// reviveRequest is set and energy sent only when the track accepts the activation.
bool Player::RequestEnergy() {
  if (failed()) return false;
  if (!track.ActivateEnergy()) return false;
  reviveRequest = true;
  SendEnergy();
  return true;
}

// The value and time feed WhammyTimeout; the start message is sent only on the change from
// inactive.
void Player::OnWhammy(float value) {
  track.whammyValue = value;
  track.whammyTime = platform::TimeGetTime();
  if (!track.whammyActive) {
    track.whammyActive = true;
    SendWhammy(true);
  }
  GameSound* sound = context ? context->sound : nullptr;
  if (!sound || remote || !(IsFiveFretKind(kind) || IsProKind(kind))) return;
  // For example value 0.5 adds 0.06123 to each voice's base ratio, upward when whammyDirection is
  // 1 and downward otherwise; voices whose base ratio is negative are left alone.
  const float bend = value * 0.12246f * (options.whammyDirection == 1 ? 1.0f : -1.0f);
  for (int32_t slot = 0; slot < kLaneSlots; ++slot) {
    if (laneVoices[slot] < 0) continue;
    const float base = sound->BaseRatio(laneVoices[slot]);
    if (base >= 0) sound->SetRatio(laneVoices[slot], base + bend);
  }
}

void Player::WhammyTimeout() {
  // FAULT-FIX: a remote player's whammy is held from the sender's start to its end
  // message; the sender times the bar out on its own machine. Its messages carry no
  // time, so timing it out here would clear it the next frame and the remote copy
  // would never gain the whammy energy its sender gains.
  if (remote || !track.whammyActive) return;
  // A local whammy ends 100 ms after its last axis event.
  if (platform::TimeGetTime() - track.whammyTime < 100) return;
  track.whammyActive = false;
  track.whammyValue = 0;
  SendWhammy(false);
}

// Lane 0, the open lane, counts as held exactly when none of lanes 1 to laneCount is held.
void Player::UpdateOpenLane() {
  if (!IsFiveFretKind(kind)) return;
  bool any = false;
  for (int32_t s = 1; s <= laneCount && s < kLaneSlots; ++s) any = any || track.lanes[s].held;
  track.lanes[0].held = !any;
}

// Searches from the highest lane down, so the top held fret wins; 0, the open lane, comes back
// when none is held.
int32_t Player::HighestHeldLane() const {
  for (int32_t s = std::min(laneCount, kLaneSlots - 1); s >= 1; --s) {
    if (track.lanes[s].held) return s;
  }
  return 0;
}
