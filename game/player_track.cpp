/*
 * Builds and runs one player's note board. Chart events are read one at a time into a fixed pool
 * of note slots, moved against the song clock each frame, and freed once they are judged and have
 * passed off the board. SetupNotes prepares a song: it resets every slot, cursor and span and
 * builds the tempo map that turns ticks into milliseconds. SpawnNotes then passes events through
 * HandleEvent, which places notes, applies the chart's marker spans, sets hammer-on classes and
 * marks energy phrases. ScrollNotes moves everything, drains active energy and scores held
 * sustains. OnNoteHit, MarkMissed and UpdateFretState take hits, misses and released frets; they
 * start and stop sustains, count phrase hits and raise the energy that ActivateEnergy spends.
 */
#include "game/player_track.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "song/instrument.h"
#include "song/midi_file.h"

namespace {

// Shared do-nothing effects target, so fx can be called without a null check; the constructor and
// SetupNotes fall back to it.
BoardEffects g_noEffects;

// Board distance below which judged notes and passed beat lines are freed; positions are negative
// once a note's time is behind the current song time.
constexpr float kRetireDistance = -150.0f;
constexpr int32_t kPhraseCompleteSound = 96;
constexpr int32_t kEnergyOnSound = 94;
constexpr int32_t kEnergyOffSound = 95;
constexpr int32_t kEnergyLook = 68;
constexpr int32_t kNormalLook = 66;

// The chart's own phrases (its SysEx events): code 2k - 1 opens phrase k, code 2k
// closes it, for the difficulty the event names (or every one).
constexpr int32_t kPhraseKinds = 10;
// Phrase kind numbers index sysex_; which of them take effect depends on the instrument kind and,
// for most, on a song option.
constexpr int32_t kOpenBassPhrase = 1;
constexpr int32_t kSlideUpPhrase = 2, kSlideDownPhrase = 3;  // pro strings
constexpr int32_t kSliderPhrase = 4;
constexpr int32_t kHiHatOpenPhrase = 5, kHiHatPedalPhrase = 6, kRimshotPhrase = 7, kHiHatSizzlePhrase = 8;
constexpr int32_t kMutedPhrase = 9;  // pro strings: the notes play muted (the first channel flag)
// A SysEx difficulty byte with this value applies its phrase to every difficulty.
constexpr int32_t kEveryDifficulty = 255;

bool IsNoteOn(const MidiEvent* e) { return e->kind() == kMidiNoteOn; }
bool IsNoteOff(const MidiEvent* e) { return e->kind() == kMidiNoteOff; }

// Does nothing when there is no context or the context has no sound object.
void PlaySound(GameContext* context, int32_t id) {
  if (context && context->sound) context->sound->Play(id, 1.0f, 1.0f);
}

}  // namespace

PlayerTrack::PlayerTrack() : fx(&g_noEffects), context_(&defaultContext_) {
  // -1 marks a MIDI note with no note-on waiting for its note-off.
  std::fill(std::begin(lastSlotForNote_), std::end(lastSlotForNote_), -1);
  score.Reset(true);
}

void PlayerTrack::SetupNotes(const MidiEvent* partEvents, const MidiEvent* tempoEvents, int32_t ticksPerQuarter,
                             int32_t difficultyValue, int32_t kindValue, bool leftyValue, int32_t laneCountValue,
                             int32_t boardOptionValue, int32_t energyNoteValue, GameContext* context,
                             int32_t keysLow, int32_t keysHigh) {
  // A null context falls back to the track's own default, so later uses of context_ need no null
  // check.
  context_ = context ? context : &defaultContext_;
  if (!fx) fx = &g_noEffects;
  kind = kindValue;
  // Difficulty is kept in 0..4, so the difficulty-indexed lookups never see a value outside it.
  difficulty = std::clamp(difficultyValue, 0, 4);
  lefty = leftyValue;
  laneCount = LaneMap::NormalLaneCount(kind, laneCountValue);
  meters.Setup(kind == Instrument::keys_real);
  boardOption = boardOptionValue;
  energyNote = energyNoteValue;
  // A time-code division (high bit set) or 0 has no ticks per quarter note.
  ticksPerQuarter_ = (ticksPerQuarter > 0 && ticksPerQuarter < 0x8000) ? ticksPerQuarter : 480;
  baseNote = LaneMap::BaseNote(kind, difficulty);
  topNote = LaneMap::TopNote(kind, difficulty);

  for (NoteRecord& n : notes) n.Reset();
  for (BeatLine& b : beats) b = BeatLine();
  for (NoteGroup& g : groups) g = NoteGroup();
  for (int32_t s = 0; s < kLaneSlots; ++s) {
    lanes[s] = LaneState();
    // Lanes 0 through laneCount are enabled; with laneCount 5, slots 0 to 5 are on and the rest
    // stay off.
    lanes[s].enabled = s <= laneCount;
  }
  anySustainHeld_ = false;

  // The score takes the kind for its multiplier cap and points per note; a partial score reset
  // keeps it.
  score.kind = kind;
  score.sound = context_->sound;
  // The easiest difficulty never fails.
  if (difficulty == 0) score.noFail = true;

  // The tempo map, and how far the chart goes (for the beat lines).
  tempo.Reset(ticksPerQuarter_);
  // Ticks add up in a double from each event's delta, so positions are absolute ticks from the
  // chart's start.
  double tick = 0;
  double lastTick = 0;
  for (const MidiEvent* e = tempoEvents; e; e = e->next()) {
    tick += e->delta();
    if (e->kind() == kMetaTempo) tempo.AddTempo(tick, static_cast<uint32_t>(e->data1()));
    if (e->kind() == kMetaTimeSignature) tempo.AddTimeSignature(tick, e->data1());
    if (e->kind() == kMetaKeySignature) tempo.AddKeySignature(tick, e->data1(), e->data2());
  }
  lastTick = tick;
  tick = 0;
  // The part track is walked only to find its length; its events are read later, through cursor_.
  for (const MidiEvent* e = partEvents; e; e = e->next()) tick += e->delta();
  lastTick = std::max(lastTick, tick);
  // Beat lines run four beats past the later of the two track ends: a last tick of 9600 at 480
  // ticks a quarter gives ceil(20) + 4 = 24.
  lastBeat_ = static_cast<int64_t>(std::ceil(lastTick / ticksPerQuarter_)) + 4;

  // Sections and the mix get the settings the chart events will be read with, before any event is
  // handed to them.
  sections.Setup(energyNote, kind, laneCount, boardOption, difficulty);
  mix.Setup(energyNote, difficulty, kind);

  // Reading restarts at the first part event, with tick and time at zero.
  cursor_ = partEvents;
  partTick_ = 0;
  partTime_ = 0;
  keySigCursor_ = 0;
  serialCounter_ = 0;
  nextBeat_ = 0;
  beatSerial_ = 0;
  // No previous spawn, so the first note cannot be snapped into an earlier chord.
  lastSpawnSlot = -1;
  std::fill(std::begin(lastSlotForNote_), std::end(lastSlotForNote_), -1);
  for (CountedKey& c : counted_) c = CountedKey();
  forceHopo_ = forceStrum_ = proHopo_ = slideSpan_ = Span();
  for (Span& s : sysex_) s = Span();
  for (Span& s : tom_) s = Span();
  spawnMixFlip = false;
  mixFlipStart_ = 0;
  groupTick_ = -1;
  groupCount_ = 0;
  // With no previous group, the first note group of the song is never a hammer-on.
  prevGroupTick_ = -1;
  prevGroupLanes_ = 0;
  prevGroupValid_ = false;
  phraseOpen_ = false;
  phraseStart_ = 0;
  phraseNumber_ = 0;
  std::fill(std::begin(phraseFailed_), std::end(phraseFailed_), false);
  currentBeat = 0;
  currentTime = 0;
  whammyActive = false;
  whammyValue = 0;
  // Two hands of key windows; only keys_real moves the second one (see MoveKeyWindows).
  for (int h = 0; h < 2; ++h) {
    const int32_t wanted = h == 0 ? keysLow : keysHigh;
    // HARDENING: the lane count a profile stores is kept as it is; the window shows
    // at least one key and never more than the keyboard's 88.
    visibleKeys[h] = std::clamp(wanted, 1, 88);
    keyWindow[h] = keyWindowTarget[h] = 0;
    keyMoveSpeed_[h] = 0;
    shownRange_[h] = -1;
  }
  // Key windows move by the wall clock, so MoveKeyWindows measures its first step from here.
  keyMoveTime_ = platform::TimeGetTime();
  fx->IntroFade();
}

// Returns the lowest inactive slot from 1 up, or -1 when all are in use; slot 0 is never handed
// out.
int32_t PlayerTrack::FreeNoteSlot() const {
  for (int32_t s = 1; s < kNoteSlots; ++s) {
    if (!notes[s].active) return s;
  }
  return -1;
}

// Reads events while a note slot is free, so how far ahead notes are spawned is bounded by the
// pool. Any event, note or not, waits until a slot frees up; the cursor stays where it stopped.
void PlayerTrack::SpawnNotes() {
  while (cursor_) {
    if (FreeNoteSlot() < 0) break;
    const MidiEvent* e = cursor_;
    cursor_ = cursor_->next();
    HandleEvent(e);
    // The last event of the chart closes the pending hammer-on group, since no later note will do
    // it.
    if (!cursor_) FinishHopoGroup();
  }
}

// The order of the steps matters: the note is placed first, so the spans, hammer-on class and
// phrase marking that follow all see it.
void PlayerTrack::HandleEvent(const MidiEvent* e) {
  partTick_ += e->delta();
  const std::vector<TempoMap::KeySignature>& keys = tempo.keySignatures();
  // Key signatures go to the mix in tick order once the part reaches them; keySigCursor_ makes
  // sure each is sent only once.
  while (keySigCursor_ < keys.size() && keys[keySigCursor_].tick <= partTick_) {
    const TempoMap::KeySignature& k = keys[keySigCursor_++];
    mix.AddKeySignature(tempo.TickToMs(k.tick), k.first, k.second);
  }
  partTime_ = tempo.TickToMs(partTick_);

  ChartEventInfo info;
  info.kind = e->kind();
  info.channel = e->channel();
  info.note = e->data1();
  info.velocity = e->data2();
  info.timeMs = partTime_;
  info.tick = partTick_;
  // Both pointers refer to the event's own storage and are valid only while the event lives.
  info.spanNotes = e->spanNotes().data();
  info.text = e->text().data();  // stored with a NUL after it

  // Only note-ons and note-offs in this kind's playable range for the difficulty count as
  // playable; markers and other notes are not.
  const bool playable = (IsNoteOn(e) || IsNoteOff(e)) && LaneMap::IsPlayableNote(kind, e->data1(), difficulty);
  int32_t newSlot = -1;
  if (IsNoteOn(e) && playable) {
    int32_t piece = 0;
    const int32_t lane =
        LaneMap::NoteLane(kind, e->data1(), difficulty, context_->song.drumLayoutSwap, &piece);
    // SpawnNotes calls this only with a slot free, so a playable note-on normally gets one;
    // newSlot stays -1 for every other event.
    newSlot = FreeNoteSlot();
    if (newSlot >= 0) AddNote(newSlot, lane, e, piece);
  }
  ApplySpans(e);
  sections.OnChartEvent(info, ticksPerQuarter_);
  // Drum kinds have no sustains, so their note-offs end nothing.
  if (playable && IsNoteOff(e) && !IsDrumKind(kind)) EndSustainOf(e);
  // Runs after ApplySpans, so a note already classified by a span keeps that class.
  if (IsProKind(kind) && newSlot >= 0) ApplyProHammerOn(newSlot);
  MarkPhrase(e, newSlot);
  mix.AddChartEvent(info);
  // The end-of-track event closes the pending group as well, in case events follow it.
  if (e->kind() == kMetaEndOfTrack) FinishHopoGroup();
}

// Frees a slot: the note leaves its chord group (an emptied group is cleared) and any lane
// sustaining it stops, with its effect ended.
void PlayerTrack::ReleaseSlot(int32_t slot) {
  NoteRecord& n = notes[slot];
  if (!n.active) return;
  if (n.group >= 0 && n.group < kNoteSlots) {
    NoteGroup& g = groups[n.group];
    int32_t kept = 0;
    // Compacts the group in place and keeps the order of the remaining slots.
    for (int32_t i = 0; i < g.count; ++i) {
      if (g.slots[i] != slot) g.slots[kept++] = g.slots[i];
    }
    g.count = kept;
    if (kept == 0) g = NoteGroup();
  }
  for (int32_t s = 0; s < kLaneSlots; ++s) {
    if (lanes[s].sustaining && lanes[s].sustainNote == slot) {
      lanes[s].sustaining = false;
      lanes[s].sustainNote = -1;
      fx->SustainEnd(s);
    }
  }
  n.Reset();
}

// The per-note value passed to the section lane counts: the fret for pro kinds, the pad variant
// for drums_real, otherwise 0.
int32_t PlayerTrack::LaneSpanValue(const NoteRecord& n) const {
  if (IsProKind(kind)) return n.fret;
  if (kind == Instrument::drums_real) return n.padVariant;
  return 0;
}

void PlayerTrack::AddNote(int32_t slot, int32_t lane, const MidiEvent* e, int32_t drumPiece) {
  // Clears whatever the slot's previous occupant left behind before the new note is written.
  ReleaseSlot(slot);
  CountedKey& counted = counted_[slot];
  // Takes back the lane count the slot's previous note added to sections, so each slot counts only
  // its current note.
  if (counted.slot >= 0) sections.AdjustLaneCount(counted.slot, counted.value, false, counted.tick);
  counted = CountedKey();
  NoteRecord& n = notes[slot];
  // With drumSwap 1 on the two advanced drum kinds, lanes 1 and 4 trade places; other lanes are
  // kept.
  if (IsDrumKind(kind) && drumSwap == 1 && (kind == Instrument::drums_adv || kind == Instrument::drums_real)) {
    if (lane == 1) {
      lane = 4;
    } else if (lane == 4) {
      lane = 1;
    }
  }
  n.lane = lane;
  n.fretSlot = LaneMap::FretIndex(lane, kind, laneCount);
  n.active = true;
  n.time = static_cast<float>(partTime_);
  n.endTime = n.time;
  n.tick = static_cast<float>(partTick_);
  n.endTick = n.tick;
  n.serial = serialCounter_++;
  n.drumPiece = drumPiece;
  n.note = e->data1();

  if (IsFiveFretKind(kind)) {
    // Notes less than 3 ticks apart are played as one chord.
    if (lastSpawnSlot >= 0 && lastSpawnSlot != slot && notes[lastSpawnSlot].active) {
      const NoteRecord& prev = notes[lastSpawnSlot];
      if (n.tick > prev.tick && n.tick - prev.tick < 3.0f) {
        n.time = n.endTime = prev.time;
        n.tick = n.endTick = prev.tick;
      }
    }
    // A new tick closes the group being collected; notes at the same tick join it.
    if (groupCount_ > 0 && n.tick != groupTick_) FinishHopoGroup();
    if (groupCount_ == 0) groupTick_ = n.tick;
    // Notes past kMaxGroupNotes are left out of the group, so FinishHopoGroup never classifies
    // them.
    if (groupCount_ < kMaxGroupNotes) groupSlots_[groupCount_++] = slot;
  }
  // keys_real hand comes from the channel: channel 1 or less is hand 0, channel 2 or more is hand
  // 1.
  if (kind == Instrument::keys_real) n.hand = std::clamp(e->channel() - 1, 0, 1);
  if (IsProKind(kind)) {
    // The fret is the velocity minus 100: a velocity of 105 gives fret 5.
    n.fret = e->data2() - 100;
    switch (e->channel()) {
      case 2: n.unscored = true; break;
      case 3: n.channelFlag[0] = true; break;
      case 4: n.anyFret = true; break;
      case 5: n.tap = true; break;
      case 6: n.channelFlag[1] = true; break;
      default: break;
    }
    // Join (or found) the chord group of the notes at the same time.
    for (int32_t s = 1; s < kNoteSlots; ++s) {
      NoteRecord& other = notes[s];
      if (s == slot || !other.active || other.time != n.time) continue;
      int32_t g = other.group;
      if (g < 0) {
        for (int32_t i = 0; i < kNoteSlots; ++i) {
          if (groups[i].count == 0) {
            g = i;
            break;
          }
        }
        // With no empty group left, the new note stays outside any group.
        if (g < 0) break;
        groups[g] = NoteGroup();
        groups[g].slots[groups[g].count++] = s;
        groups[g].lowLane = groups[g].highLane = other.lane;
        other.group = g;
      }
      NoteGroup& group = groups[g];
      // A full group leaves the new note ungrouped, and its lane does not widen the range.
      if (group.count < kMaxGroupNotes) {
        group.slots[group.count++] = slot;
        group.lowLane = std::min(group.lowLane, lane);
        group.highLane = std::max(group.highLane, lane);
        n.group = g;
      }
      break;
    }
  }
  if (kind == Instrument::dance && e->channel() == 2) n.forbidden = true;
  // The vocal kinds have no judging: their notes are shown, never scored or missed.
  if (IsVocalKind(kind)) n.unscored = true;

  lastSpawnSlot = slot;
  // The & 127 keeps the index inside the 128 MIDI notes; EndSustainOf uses this slot to find the
  // note a note-off ends.
  lastSlotForNote_[e->data1() & 127] = slot;
  // Notes with no fret slot are not counted in the section lane counts.
  if (n.fretSlot >= 0) {
    counted = {n.fretSlot, LaneSpanValue(n), n.tick};
    sections.AdjustLaneCount(counted.slot, counted.value, true, counted.tick);
  }
}

// The tick distance up to which a note after the previous group can be a hammer-on. At 480 ticks a
// quarter with no frequency and no eighth-note option it is 160 + 3 = 163; a frequency of 170 at
// 960 ticks gives 340 + 3 = 343. The 64-bit product keeps large values from overflowing.
double PlayerTrack::HopoThreshold() const {
  const SongOptions& song = context_->song;
  int32_t h;
  if (song.hopoFrequency > 0) {
    h = static_cast<int32_t>(static_cast<int64_t>(song.hopoFrequency) * ticksPerQuarter_ / 480);
  } else if (song.eighthNoteHopo) {
    h = ticksPerQuarter_ / 2;
  } else {
    h = ticksPerQuarter_ / 3;
  }
  return h + 3.0;
}

// Classifies the notes collected at groupTick_ and makes them the previous group for the next
// call.
void PlayerTrack::FinishHopoGroup() {
  if (groupCount_ == 0) return;
  uint32_t lanesMask = 0;
  int32_t live = 0;
  for (int32_t i = 0; i < groupCount_; ++i) {
    const NoteRecord& n = notes[groupSlots_[i]];
    // Notes freed or snapped to another tick since they were collected take no part.
    if (!n.active || n.tick != groupTick_) continue;
    ++live;
    if (n.lane >= 0 && n.lane < 32) lanesMask |= 1u << n.lane;
  }
  const double h = HopoThreshold();
  for (int32_t i = 0; i < groupCount_; ++i) {
    NoteRecord& n = notes[groupSlots_[i]];
    // Notes already classified by a span keep their class, but their lanes still count in the
    // mask.
    if (!n.active || n.tick != groupTick_ || n.classified) continue;
    n.classified = true;
    n.hammerOn = false;
    if (live > 1 || !prevGroupValid_) continue;  // a chord is never a hammer-on
    const double distance = groupTick_ - prevGroupTick_;
    // Example: a previous group on lane 2 at tick 0 and a single note on lane 3 at tick 120 with
    // threshold 163 gives a hammer-on; the same lane again would not.
    const bool laneInPrevious = n.lane >= 0 && n.lane < 32 && (prevGroupLanes_ & (1u << n.lane));
    n.hammerOn = distance > 0 && distance <= h && !laneInPrevious;
  }
  // A group with no live notes leaves the previous group as it was.
  if (live > 0) {
    prevGroupTick_ = groupTick_;
    prevGroupLanes_ = lanesMask;
    prevGroupValid_ = true;
  }
  groupCount_ = 0;
}

// Pro-kind hammer-on: a note is one when the nearest earlier note within the limit is on the same
// fret slot with a different fret.
void PlayerTrack::ApplyProHammerOn(int32_t slot) {
  NoteRecord& n = notes[slot];
  if (n.classified) return;
  // Unlike HopoThreshold, the song's hammer-on frequency is not used here.
  const int32_t third = context_->song.eighthNoteHopo ? ticksPerQuarter_ / 2 : ticksPerQuarter_ / 3;
  const double limit = third + 3.0;
  float nearest = -1;
  for (int32_t s = 1; s < kNoteSlots; ++s) {
    const NoteRecord& o = notes[s];
    if (s == slot || !o.active || o.tick >= n.tick) continue;
    // Finds the latest earlier tick within the limit; -1 means none, and the note is not a
    // hammer-on.
    if (n.tick - o.tick <= limit && o.tick > nearest) nearest = o.tick;
  }
  bool hammer = false;
  if (nearest >= 0) {
    for (int32_t s = 1; s < kNoteSlots; ++s) {
      const NoteRecord& o = notes[s];
      if (s != slot && o.active && o.tick == nearest && o.fretSlot == n.fretSlot && o.fret != n.fret) hammer = true;
    }
  }
  n.hammerOn = hammer;
  // Notes at one time are hammer-ons only when all of them are.
  bool all = hammer;
  for (int32_t s = 1; s < kNoteSlots; ++s) {
    const NoteRecord& o = notes[s];
    if (s != slot && o.active && o.time == n.time) all = all && o.hammerOn;
  }
  for (int32_t s = 1; s < kNoteSlots; ++s) {
    NoteRecord& o = notes[s];
    if (o.active && o.time == n.time && !o.classified) o.hammerOn = all;
  }
}

// Each call reapplies every open span to the active notes at or after its start, so notes spawned
// later while a span is open get it too.
void PlayerTrack::ApplySpans(const MidiEvent* e) {
  const bool on = IsNoteOn(e);
  const bool off = IsNoteOff(e);
  const int32_t note = e->data1();
  const SongOptions& song = context_->song;
  // A note-on opens the span at the current part time; a note-off closes it and keeps its start.
  auto openClose = [&](Span& span) {
    if (on) {
      span.open = true;
      span.start = partTime_;
    } else if (off) {
      span.open = false;
    }
  };

  if (IsDrumKind(kind)) {
    // Notes 110 to 112 open and close the three tom spans.
    if ((on || off) && note >= 110 && note <= 112) openClose(tom_[note - 110]);
    if (e->kind() == kMetaText) {
      bool flipOn = false;
      // A mix text event for this difficulty turns the lane-2/lane-3 flip on or off from now on.
      if (LaneMap::ParseMixEvent(difficulty, e->text(), &flipOn)) {
        spawnMixFlip = flipOn;
        mixFlipStart_ = partTime_;
      }
    }
    static constexpr int32_t kTomLanes[3] = {3, 4, 1};
    static constexpr int32_t kTomLanes7[3] = {6, 7, 8};
    for (int32_t i = 0; i < 3; ++i) {
      if (!tom_[i].open) continue;
      for (NoteRecord& n : notes) {
        // Inside a tom span, each note on that span's lane becomes drum piece 4 once; in a
        // seven-lane layout it also moves to its own tom lane.
        if (!n.active || n.activation || n.tomDone || n.time < tom_[i].start || n.lane != kTomLanes[i]) continue;
        n.tomDone = true;
        n.drumPiece = 4;
        if (laneCount == 7) {
          n.lane = kTomLanes7[i];
          n.fretSlot = LaneMap::FretIndex(n.lane, kind, laneCount);
        }
      }
    }
    // The flip swaps lanes 2 and 3 by pad variant, and moves the note only in five- and seven-lane
    // layouts; mixDone keeps a note from flipping back on the next event.
    if (spawnMixFlip) {
      const bool moves = laneCount == 5 || laneCount == 7;
      for (NoteRecord& n : notes) {
        if (!n.active || n.activation || n.mixDone || n.time < mixFlipStart_) continue;
        if (n.lane == 2) {
          n.padVariant = 3;
          if (moves) n.lane = 3;
        } else if (n.lane == 3) {
          n.padVariant = 2;
          if (moves) n.lane = 2;
        } else {
          continue;
        }
        n.mixDone = true;
        n.fretSlot = LaneMap::FretIndex(n.lane, kind, laneCount);
      }
    }
  }

  if (e->kind() == kMidiSysEx) {
    const int32_t d = e->data2();
    // An event for difficulty 3 also applies at difficulty 4.
    const bool forMe = d == difficulty || d == kEveryDifficulty || (d == 3 && difficulty == 4);
    const int32_t code = e->data1();
    if (forMe && code >= 1 && code <= 2 * kPhraseKinds) {
      // Codes pair up by kind: 1 and 2 give kind 1, 19 and 20 give kind 10; an odd code opens, an
      // even one closes.
      Span& span = sysex_[(code + 1) / 2];
      span.open = (code % 2) == 1;
      if (span.open) span.start = partTime_;
    }
  }
  for (int32_t t = 1; t <= kPhraseKinds; ++t) {
    if (!sysex_[t].open) continue;
    for (NoteRecord& n : notes) {
      if (!n.active || n.activation || n.time < sysex_[t].start) continue;
      if (IsFiveFretKind(kind)) {
        // Open bass moves lane-1 notes to lane 0 and fixes them as not hammer-ons.
        if (t == kOpenBassPhrase && song.sysexOpenBass && n.lane == 1) {
          n.lane = 0;
          n.fretSlot = LaneMap::FretIndex(0, kind, laneCount);
          n.classified = true;
          n.hammerOn = false;
        } else if (t == kSliderPhrase && song.sysexSlider) {
          n.classified = true;
          n.hammerOn = false;
          n.tap = true;
        }
      } else if (IsProKind(kind)) {
        if (t == kSlideUpPhrase && song.sysexProSlide) n.slide = 1;
        if (t == kSlideDownPhrase && song.sysexProSlide) n.slide = 2;
        if (t == kMutedPhrase) n.channelFlag[0] = true;
      } else if (IsDrumKind(kind)) {
        // Hi-hat phrases set the pad variant only on lane 3, and only with the song option on.
        if (song.sysexHighHatCtrl && n.lane == 3) {
          if (t == kHiHatOpenPhrase) n.padVariant = 1;
          if (t == kHiHatPedalPhrase) n.padVariant = 2;
          if (t == kHiHatSizzlePhrase) n.padVariant = 3;
        }
        if (t == kRimshotPhrase && n.lane == 2) n.rim = true;
      }
    }
  }

  if (IsFiveFretKind(kind)) {
    // Two markers above the base note force the notes in their span to hammer-on or to strum.
    if ((on || off) && note == baseNote + 5) openClose(forceHopo_);
    if ((on || off) && note == baseNote + 6) openClose(forceStrum_);
    for (int32_t which = 0; which < 2; ++which) {
      const Span& span = which == 0 ? forceHopo_ : forceStrum_;
      if (!span.open) continue;
      for (NoteRecord& n : notes) {
        // Only unclassified notes are forced, so the first class a note gets is the one it keeps.
        if (!n.active || n.classified || n.time < span.start) continue;
        n.classified = true;
        n.hammerOn = which == 0;
      }
    }
  }

  if (IsProKind(kind)) {
    // Note 102 marks a pro hammer-on span.
    if ((on || off) && note == 102) openClose(proHopo_);
    if (on && note == baseNote + 7) {
      slideSpan_.open = true;
      slideSpan_.start = partTime_;
      // Velocity above 107 means up on any channel but 1, and channel 1 reverses it: velocity 108
      // on channel 0 is up (1), on channel 1 down (2).
      const bool up = (e->data2() > 107 && e->channel() != 1) || (e->data2() <= 107 && e->channel() == 1);
      slideSpan_.value = up ? 1 : 2;
    } else if (off && note == baseNote + 7) {
      slideSpan_.open = false;
    }
    if (proHopo_.open) {
      for (NoteRecord& n : notes) {
        if (!n.active || n.classified || n.time < proHopo_.start) continue;
        n.classified = true;
        n.hammerOn = true;
      }
    }
    // The slide span sets slide and sustain on every note from its start, whether classified or
    // not.
    if (slideSpan_.open) {
      for (int32_t s = 1; s < kNoteSlots; ++s) {
        NoteRecord& n = notes[s];
        if (!n.active || n.time < slideSpan_.start) continue;
        n.slide = slideSpan_.value;
        n.hasSustain = true;
      }
    }
  }
}

// Sets the end of the note whose note-on this note-off closes.
void PlayerTrack::EndSustainOf(const MidiEvent* e) {
  const int32_t slot = lastSlotForNote_[e->data1() & 127];
  if (slot < 0) return;
  NoteRecord& n = notes[slot];
  // The slot must still hold that same note, and the note-off cannot come before it.
  if (!n.active || n.note != e->data1() || partTick_ < n.tick) return;
  n.endTime = static_cast<float>(partTime_);
  n.endTick = static_cast<float>(partTick_);
  // Only notes held over a quarter of a beat get a sustain: at 480 ticks that means more than 120
  // ticks.
  if (partTick_ - n.tick > ticksPerQuarter_ / 4) n.hasSustain = true;
  // A second note-off for the same note then finds no slot and changes nothing.
  lastSlotForNote_[e->data1() & 127] = -1;
}

// Energy phrases: notes read while a phrase is open are counted in score.phrases under its number.
void PlayerTrack::MarkPhrase(const MidiEvent* e, int32_t newSlot) {
  const bool canMark = phraseNumber_ < kMaxEnergyPhrases;
  // Unscored notes are marked but not counted, so they are never needed to complete the phrase.
  if (newSlot >= 0 && phraseOpen_ && canMark) {
    NoteRecord& n = notes[newSlot];
    n.energyPhrase = true;
    n.phrase = phraseNumber_;
    if (!n.unscored) score.phrases[phraseNumber_].notes += 1;
  }
  // Only events whose first data byte is the energy note go further.
  if (e->data1() != energyNote) return;
  if (IsNoteOn(e)) {
    phraseStart_ = partTime_;
    phraseOpen_ = canMark;
    if (!canMark) return;  // a part holds at most 100 phrases; later ones give no energy
    const float t = static_cast<float>(partTime_);
    // Notes read at the same tick just before the phrase start are also marked, so their order
    // within that tick does not matter.
    for (NoteRecord& n : notes) {
      if (!n.active || n.activation || n.phrase >= 0 || n.time != t) continue;
      n.energyPhrase = true;
      n.phrase = phraseNumber_;
      if (!n.unscored) score.phrases[phraseNumber_].notes += 1;
    }
  } else if (IsNoteOff(e)) {
    // The phrase number advances on every close, even past the limit, so later phrases are never
    // marked.
    const int32_t closing = phraseNumber_;
    phraseOpen_ = false;
    phraseNumber_ += 1;
    // FAULT-FIX: a phrase longer than the note window completes here, once its end is
    // read, since every note of it may have been hit before then (see OnNoteHit).
    if (closing < kMaxEnergyPhrases && !phraseFailed_[closing]) {
      const PhraseCounter& p = score.phrases[closing];
      // A phrase with no counted notes completes nothing.
      if (p.notes > 0 && p.hits == p.notes) {
        score.energy = std::min(100.0f, score.energy + 25.0f);
        if (score.energyActive) ComputeEnergyEnd();
        PlaySound(context_, kPhraseCompleteSound);
        fx->EnergyFlash();
      }
    }
  }
}

// Frees hit or missed notes once they are past the retire distance; a sustained note is freed only
// when its end is past.
void PlayerTrack::RetireNotes() {
  for (int32_t s = 0; s < kNoteSlots; ++s) {
    NoteRecord& n = notes[s];
    if (!n.active || !(n.hit || n.missed)) continue;
    const float passed = n.hasSustain ? n.endPosition : n.position;
    if (passed < kRetireDistance) ReleaseSlot(s);
  }
  // Of the beat lines that have passed, the most recent one stays.
  int32_t newest = -1;
  // Keeps only the most recent beat line among those past the retire distance.
  for (int32_t s = 1; s < kNoteSlots; ++s) {
    const BeatLine& b = beats[s];
    if (b.active && b.position < kRetireDistance && (newest < 0 || b.time > beats[newest].time)) newest = s;
  }
  for (int32_t s = 1; s < kNoteSlots; ++s) {
    BeatLine& b = beats[s];
    if (b.active && b.position < kRetireDistance && s != newest) b = BeatLine();
  }
}

// Fills free beat slots with the next beats, up to lastBeat_; a measure line is chosen where the
// tempo map starts a measure.
void PlayerTrack::SpawnBeatLines() {
  for (int32_t s = 1; s < kNoteSlots && nextBeat_ <= lastBeat_; ++s) {
    BeatLine& b = beats[s];
    if (b.active) continue;
    b.active = true;
    b.kind = tempo.IsMeasureStart(nextBeat_) ? BeatKind::kMeasure : BeatKind::kBeat;
    b.time = static_cast<float>(tempo.BeatToMs(static_cast<double>(nextBeat_)));
    b.beat = static_cast<float>(nextBeat_);
    b.serial = beatSerial_++;
    // Uses the calibration and speed factor stored by the last ScrollNotes, so new lines match the
    // notes around them.
    b.position = (b.time - videoCalibration_ - currentTime) / noteSpeedFactor_;
    ++nextBeat_;
  }
}

// Per-frame update: positions, fade, sections, mix, key windows, activation note, energy drain,
// sustain scoring and the meter warning, in that order.
void PlayerTrack::ScrollNotes(float videoCalibration, double hitWindow, float speed, double songTime,
                              float noteSpeedFactor) {
  videoCalibration_ = videoCalibration;
  hitWindow_ = hitWindow;
  // Speed factor is kept at 0.01 or more, since every position divides by it.
  noteSpeedFactor_ = noteSpeedFactor > 0.01f ? noteSpeedFactor : 0.01f;
  const float f = noteSpeedFactor_;
  const float t = static_cast<float>(songTime);
  currentTime = t;
  currentBeat = BeatAt(songTime);
  boardScroll = t / f - 100.0f;

  const bool limit = context_->practice && practiceLimitOn;
  for (NoteRecord& n : notes) {
    if (!n.active) continue;
    // In practice with a limit set, notes later than the limit time minus 1001 ms are marked as
    // beyond it.
    n.unscored2 = limit && n.time > practiceLimitTime - 1001.0;
    // Example: a note at 2000 ms, calibration 0, song time 1500 ms and factor 1 gives position
    // 500.
    const float d = (n.time - videoCalibration - t) / f;
    n.position = d;
    n.endPosition = (n.endTime - videoCalibration - t) / f;
    // Fades from 350 to 570: at 500 the alpha is 1 - 150/220, about 0.32; unscored notes are drawn
    // at 30% of that.
    float alpha = d <= 350.0f ? 1.0f : 1.0f - (d - 350.0f) / 220.0f;
    if (alpha < 0) alpha = 0;
    if (n.unscored) alpha *= 0.3f;
    n.alpha = alpha;
    n.drawn = d <= 700.0f;
  }
  for (BeatLine& b : beats) {
    if (b.active) b.position = (b.time - videoCalibration - t) / f;
  }

  sections.FindActive(songTime, hitWindow);
  // A section bonus waiting to be taken is added to the score.
  if (const int32_t bonus = sections.TakePendingBonus()) score.score += static_cast<float>(bonus);
  mix.Advance(songTime, speed);
  if (kind == Instrument::keys_adv || kind == Instrument::keys_real) MoveKeyWindows();
  // Only drum and dance kinds get an activation note.
  if (IsDrumKind(kind) || IsDanceKind(kind)) UpdateActivationNote();

  if (score.energyActive) {
    const double span = static_cast<double>(score.energyEnd) - score.energyStart;
    const double e0 = score.energyAtActivation;
    // Energy falls in a straight line from its value at activation to 0 at energyEnd: 50 at 10000
    // ms ending at 20000 ms leaves 25 at 15000 ms.
    const double energy = span > 0 ? e0 - (songTime - score.energyStart) / span * e0 : 0.0;
    score.energy = static_cast<float>(std::min(energy, 100.0));
    if (score.energy <= 0) {
      score.energy = 0;
      score.energyActive = false;
      // Halving undoes the doubling made when energy began.
      score.multiplier /= 2;
      EndEnergy();
    }
  }
  ScoreSustains();

  // The warning turns on at 20 or below and off above 20, and fx is told only when the state
  // changes.
  if (score.rockMeter <= 20.0f && !score.meterWarning) {
    score.meterWarning = 1;
    fx->Warning(true);
  } else if (score.rockMeter > 20.0f && score.meterWarning) {
    score.meterWarning = 0;
    fx->Warning(false);
  }
  meters.Update(score);
}

void PlayerTrack::MoveKeyWindows() {
  const uint32_t now = platform::TimeGetTime();
  // Elapsed wall time in seconds; the unsigned subtraction stays right across a wrap of the
  // millisecond clock.
  const float seconds = static_cast<float>(now - keyMoveTime_) / 1000.0f;
  keyMoveTime_ = now;
  const int32_t hands = kind == Instrument::keys_real ? 2 : 1;
  for (int32_t h = 0; h < hands; ++h) {
    if (mix.rangeChangeActive[h]) {
      mix.rangeChangeActive[h] = false;
      // The window's start is kept inside the keyboard: with 24 visible keys the largest start is
      // 64.
      const int32_t last = std::max(0, 88 - visibleKeys[h]);
      keyWindowTarget[h] = static_cast<float>(std::clamp(mix.currentRange[h], 0, last));
      // Half a second for any distance.
      keyMoveSpeed_[h] = std::fabs(keyWindowTarget[h] - keyWindow[h]) * 2.0f;
    }
    // Example: from 10 to 30 the speed is 40 keys a second, so a 16 ms frame moves 0.64 keys,
    // never past the target.
    const float step = keyMoveSpeed_[h] * seconds;
    if (keyWindow[h] < keyWindowTarget[h]) {
      keyWindow[h] = std::min(keyWindowTarget[h], keyWindow[h] + step);
    } else if (keyWindow[h] > keyWindowTarget[h]) {
      keyWindow[h] = std::max(keyWindowTarget[h], keyWindow[h] - step);
    }
    const int32_t shown = static_cast<int32_t>(keyWindow[h]);
    // fx hears only when the whole-key start changes, not on every fractional step.
    if (shown != shownRange_[h]) {
      shownRange_[h] = shown;
      fx->KeyRangeMove(h, shown);
    }
  }
}

void PlayerTrack::UpdateActivationNote() {
  NoteRecord& a = notes[kActivationSlot];
  if (score.energy >= 50.0f && !score.energyActive && !a.active) {
    int32_t best = -1;
    for (int32_t s = 1; s < kNoteSlots; ++s) {
      const BeatLine& b = beats[s];
      if (!b.active || b.kind != BeatKind::kMeasure || b.beat < currentBeat + 25.0) continue;
      if (best < 0 || b.beat < beats[best].beat) best = s;
    }
    if (best >= 0) {
      const BeatLine& b = beats[best];
      a.Reset();
      a.active = true;
      a.activation = true;
      // Five-lane drums use lane 5; every other case uses lane 1.
      a.lane = (kind == Instrument::drums && laneCount == 5) ? 5 : 1;
      a.fretSlot = LaneMap::FretIndex(a.lane, kind, laneCount);
      a.time = a.endTime = b.time;
      // The note's tick is the beat times ticks per quarter; its serial is kActivationSerialBase
      // plus the whole beat.
      a.tick = a.endTick = b.beat * ticksPerQuarter_;
      a.serial = kActivationSerialBase + static_cast<int32_t>(b.beat);
      a.position = (a.time - videoCalibration_ - currentTime) / noteSpeedFactor_;
      a.endPosition = a.position;
      fx->FillGlow();
    }
  }
  if (!a.active || !a.activation || a.hit || a.missed) return;
  // Move off a pad that other notes of the same moment use.
  bool used[kLaneSlots] = {};
  bool crowded = false;
  for (int32_t s = 1; s < kNoteSlots; ++s) {
    const NoteRecord& n = notes[s];
    // Notes within 8 ms of the activation note count as the same moment.
    if (!n.active || std::fabs(n.time - a.time) > 8.0f) continue;
    crowded = true;
    if (n.fretSlot >= 0 && n.fretSlot < kLaneSlots) used[n.fretSlot] = true;
  }
  if (!crowded) return;
  // Takes the first of pads 0 to 3 whose lane is above 0 and whose fret slot is free; if none is
  // free, the note stays put.
  for (int32_t pad = 0; pad < 4; ++pad) {
    const int32_t lane = LaneMap::PadToLane(kind, laneCount, pad);
    const int32_t slot = LaneMap::FretIndex(lane, kind, laneCount);
    if (lane > 0 && slot >= 0 && !used[slot]) {
      a.lane = lane;
      a.fretSlot = slot;
      return;
    }
  }
}

// Records a hit: starts a sustain when the note has one, then counts solo and phrase hits unless
// the note is unscored or an activation note.
void PlayerTrack::OnNoteHit(int32_t slot, bool assistAll) {
  if (slot < 0 || slot >= kNoteSlots) return;
  NoteRecord& n = notes[slot];
  n.hit = true;
  const int32_t fret = n.fretSlot;
  if (fret >= 0 && fret < kLaneSlots) {
    fx->NoteHitEffect(fret, false, SubBoardOf(n));
    // A sustain starts only when the note has one and its end is after its start.
    if (n.hasSustain && n.endTime > n.time) {
      LaneState& lane = lanes[fret];
      lane.sustaining = true;
      lane.sustainNote = slot;
      lane.sustainStart = n.time;
      lane.sustainEnd = n.endTime;
      // Sustain scoring is kept in beats, from the note's start to its end, through BeatAt.
      lane.sustainEndBeat = BeatAt(n.endTime);
      lane.lastScoredBeat = BeatAt(n.time);
      lane.sustainPhrase = n.energyPhrase;
      lane.sustainFret = n.fret;
      lane.sustainAnyFret = n.anyFret;
      lane.sustainSlide = n.slide;
      // With assistAll set, the sustain stays held in UpdateFretState whatever the fret state.
      lane.autoHold = assistAll;
      anySustainHeld_ = true;
      fx->SustainStart(fret, slot);
    }
  }
  if (n.unscored || n.activation) return;
  sections.CountSoloHit(n.tick);
  // Failed phrases and notes outside a phrase count no hit.
  if (!n.energyPhrase || n.phrase < 0 || n.phrase >= kMaxEnergyPhrases || phraseFailed_[n.phrase]) return;
  PhraseCounter& p = score.phrases[n.phrase];
  p.hits += 1;
  // FAULT-FIX: a phrase still being read may gain notes, so it completes only when its
  // end is read. Counted against the notes read so far, a phrase longer than the note
  // window would complete early, and again with each later batch.
  const bool stillOpen = phraseOpen_ && phraseNumber_ == n.phrase;
  if (p.hits == p.notes && !stillOpen) {
    score.energy = std::min(100.0f, score.energy + 25.0f);
    if (score.energyActive) ComputeEnergyEnd();
    PlaySound(context_, kPhraseCompleteSound);
    fx->EnergyFlash();
  }
}

// Marks a miss; a miss on a phrase note fails the whole phrase.
void PlayerTrack::MarkMissed(int32_t slot) {
  if (slot < 0 || slot >= kNoteSlots) return;
  NoteRecord& n = notes[slot];
  n.missed = true;
  if (n.energyPhrase) FailPhrase(n.phrase);
}

// A failed phrase can no longer complete: its notes and any sustains on it stop counting toward
// energy.
void PlayerTrack::FailPhrase(int32_t phrase) {
  if (phrase < 0 || phrase >= kMaxEnergyPhrases) return;
  phraseFailed_[phrase] = true;
  for (NoteRecord& n : notes) {
    if (n.active && n.phrase == phrase) n.energyPhrase = false;
  }
  for (LaneState& l : lanes) {
    if (l.sustaining && l.sustainNote >= 0 && notes[l.sustainNote].phrase == phrase) l.sustainPhrase = false;
  }
  // Closing an open phrase keeps the notes read after it from being marked; its note-off then
  // finds it failed and gives nothing.
  if (phraseOpen_ && phraseNumber_ == phrase) phraseOpen_ = false;
}

// Returns true only when the call ends the lane's sustain; a lane that is not sustaining, or is
// kept, gives false.
bool PlayerTrack::UpdateFretState(int32_t slot) {
  if (slot < 0 || slot >= kLaneSlots) return false;
  LaneState& lane = lanes[slot];
  if (!lane.sustaining) return false;
  bool keep;
  if (IsProKind(kind)) {
    // Pro kinds keep the sustain on the note's fret, or beyond it in the slide direction: with
    // fret 5 and slide up, 7 keeps it and 3 ends it.
    const int32_t v = lane.value;
    keep = lane.autoHold || lane.sustainAnyFret || v == lane.sustainFret ||
           (lane.sustainSlide == 1 && v > lane.sustainFret) || (lane.sustainSlide == 2 && v < lane.sustainFret);
  } else {
    keep = lane.held || lane.autoHold;
  }
  if (keep) return false;
  lane.sustaining = false;
  lane.sustainNote = -1;
  fx->SustainEnd(slot);
  // Recomputed over all lanes, since another lane may still be sustaining.
  anySustainHeld_ = false;
  for (const LaneState& l : lanes) anySustainHeld_ = anySustainHeld_ || l.sustaining;
  return true;
}

// Needs at least half energy and no energy already active; the end time comes from
// ComputeEnergyEnd.
bool PlayerTrack::ActivateEnergy() {
  if (score.energy < 50.0f || score.energyActive) return false;
  score.energyActivations += 1;
  fx->BoardState(kEnergyLook);
  fx->EnergyGlow(true);
  PlaySound(context_, kEnergyOnSound);
  ComputeEnergyEnd();
  return true;
}

void PlayerTrack::ComputeEnergyEnd() {
  const double beatNow = BeatAt(currentTime);
  // Full energy lasts 64 beats and half lasts 32: at beat 10.5 with 50 energy the end is beat
  // 42.5, half-way between the times of beats 42 and 43.
  const double p = beatNow + score.energy * 64.0 / 100.0;
  const double b = std::floor(p);
  const double t0 = tempo.BeatToMs(b);
  const double t1 = tempo.BeatToMs(b + 1);
  double end = t0 + (p - b) * (t1 - t0);
  // Beats past the chart's end come from its last tempo, so the end is always ahead.
  if (end <= currentTime) end = currentTime + 1.0;
  score.energyStart = currentTime;
  score.energyEnd = static_cast<float>(end);
  score.energyAtActivation = score.energy;
  // The multiplier doubles only when energy begins, not when a phrase extends it.
  if (!score.energyActive) score.multiplier *= 2;
  score.energyActive = true;
}

void PlayerTrack::EndEnergy() {
  fx->BoardState(kNormalLook);
  PlaySound(context_, kEnergyOffSound);
  fx->EnergyGlow(false);
}

// Scores each sustaining lane up to the current beat or its end, whichever is first, and ends the
// lanes that reached their end.
void PlayerTrack::ScoreSustains() {
  double bestPhraseStep = 0;
  bool any = false;
  for (int32_t s = 0; s <= laneCount && s < kLaneSlots; ++s) {
    LaneState& lane = lanes[s];
    if (!lane.sustaining) continue;
    const double upTo = std::min(currentBeat, lane.sustainEndBeat);
    const double step = upTo - lane.lastScoredBeat;
    if (step > 0) {
      // Sustains earn 5 points a beat times the multiplier: multiplier 2 over 0.25 beat adds 2.5.
      score.score += static_cast<float>(score.multiplier * step * 5.0);
      lane.lastScoredBeat = upTo;
      if (lane.sustainPhrase && step > bestPhraseStep) bestPhraseStep = step;
    }
    if (currentBeat >= lane.sustainEndBeat) {
      lane.sustaining = false;
      lane.sustainNote = -1;
      fx->SustainEnd(s);
    } else {
      any = true;
    }
  }
  anySustainHeld_ = any;
  // With whammy on, energy grows by 1.1 per beat of the largest phrase-sustain step this frame,
  // not by the sum over lanes: 0.5 beats adds 0.55.
  if (whammyActive && bestPhraseStep > 0) {
    score.energy = static_cast<float>(std::min(100.0, score.energy + bestPhraseStep * 1.1));
    if (score.energyActive) ComputeEnergyEnd();
  }
}

// Drops everything before t and fills the board again from there; it always returns true.
bool PlayerTrack::SeekTo(double t) {
  for (LaneState& l : lanes) {
    // The lane index comes from the element's offset in the lanes array.
    if (l.sustaining) fx->SustainEnd(static_cast<int32_t>(&l - lanes));
    l.sustaining = false;
    l.sustainNote = -1;
  }
  // Repeats until a pass frees nothing, since each fill may read more notes and beat lines that
  // are still before t.
  for (;;) {
    int32_t reset = 0;
    for (int32_t s = 0; s < kNoteSlots; ++s) {
      if (notes[s].active && notes[s].time < t) {
        ReleaseSlot(s);
        ++reset;
      }
    }
    for (BeatLine& b : beats) {
      if (b.active && b.time < t) {
        b = BeatLine();
        ++reset;
      }
    }
    SpawnNotes();
    SpawnBeatLines();
    // Scrolls at speed 1 with the last calibration, window and speed factor, so the refilled board
    // is placed at t.
    ScrollNotes(videoCalibration_, hitWindow_, 1.0f, t, noteSpeedFactor_);
    if (reset == 0) break;
  }
  return true;
}
