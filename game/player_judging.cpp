// Judging: presses, strums and the passing of time turned into hits, misses and
// overhits on the notes of window A.
#include <algorithm>
#include <cmath>

#include "game/demo_player.h"
#include "game/player.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "song/instrument.h"

namespace {

constexpr int32_t kForbiddenSound = 100;
constexpr double kChordForgiveMs = 65.0;
constexpr int32_t kMaxCandidates = 19;
constexpr int32_t kFumbleChance[6] = {0, 1, 8, 12, 20, 35};
constexpr uint32_t kReactionDelay[6] = {0, 80, 120, 200, 300, 400};

// Comparing the signed difference keeps the test right across the wrap of the 32-bit millisecond
// clock: with now 5 and until 0xFFFFFFF0 the difference is 21, so the moment counts as reached.
bool Reached(uint32_t now, uint32_t until) { return static_cast<int32_t>(now - until) >= 0; }

// The first of the four miss sounds of a kind's family (the next three follow it), or
// -1. Real guitars and basses take the guitar's and the bass's sounds, every drum kit
// the drums', every keyboard the keys'; dance pads are struck like drum pads and take
// the drums'; the singers' pitch lanes are played like keys and take the keys'.
int32_t MissSoundBase(int32_t kind) {
  constexpr int32_t kDrums = 70, kBass = 75, kGuitar = 80, kKeys = 85;
  // The tests run in this order, so a kind that more than one predicate accepts takes the family
  // of the first that matches.
  if (IsDrumKind(kind) || IsDanceKind(kind)) return kDrums;
  if (kind == Instrument::bass || kind == Instrument::bass_real) return kBass;
  if (IsFiveFretKind(kind) || IsProKind(kind)) return kGuitar;
  if (IsKeysKind(kind) || IsVocalKind(kind)) return kKeys;
  return -1;
}

constexpr int32_t kMissSoundsPerKind = 4;
// The streak a miss must break before the broken-combo mode of PlayMissSound plays a sound.
constexpr int32_t kComboStreak = 10;

// The lane that first sits on a fret slot (the freestyle tables are by lane).
int32_t SlotToLane(int32_t slot, int32_t kind, int32_t laneCount) {
  // Scans every lane and returns the first whose fret index is the slot, or -1 when no lane maps
  // there, which makes FreestyleSound return -1 as well.
  for (int32_t lane = 0; lane < kLaneSlots; ++lane) {
    if (LaneMap::FretIndex(lane, kind, laneCount) == slot) return lane;
  }
  return -1;
}

}  // namespace

// The window is inclusive at both ends: a note at 1000 ms with hitWindow 100 is hittable from 900
// through 1100. Judged, inactive or unscored notes never are, but forbidden and activation notes
// still are.
bool Player::Hittable(const NoteRecord& n, double now) const {
  if (!n.active || n.hit || n.missed || n.unscored || n.unscored2) return false;
  const double t = n.time;
  return t - hitWindow <= now && now <= t + hitWindow;
}

int32_t Player::FindNoteOnLane(int32_t slot, int32_t value) const {
  // On real drums, unless assist bit 4 is set, the note's pad variant must equal the pressed
  // value, with variants 1 and 3 standing in for each other.
  const bool variants = kind == Instrument::drums_real && !(assistBits & 4);
  int32_t best = -1;
  for (int32_t s = 0; s < kNoteSlots; ++s) {
    const NoteRecord& n = track.notes[s];
    if (n.fretSlot != slot || !Hittable(n, songTime)) continue;
    if (variants && n.padVariant != value) {
      const bool pair = (n.padVariant == 1 && value == 3) || (n.padVariant == 3 && value == 1);
      if (!pair) continue;
    }
    // The strict comparison keeps the lowest slot index when two notes share the earliest time.
    if (best < 0 || n.time < track.notes[best].time) best = s;
  }
  return best;
}

void Player::SetLaneState(int32_t lane, bool pressed, int32_t value, int32_t velocity) {
  // A lane with no fret slot is dropped entirely: nothing is sent and nothing is judged.
  const int32_t slot = LaneMap::FretIndex(lane, kind, laneCount);
  if (slot < 0 || slot >= kLaneSlots) return;
  LaneState& state = track.lanes[slot];
  // The state is stored before OnLaneInput runs because the matchers read held. A disabled lane
  // skips only the local state and effects: it is still sent and judged.
  if (state.enabled) {
    state.held = pressed;
    if (pressed && IsKeysKind(kind)) track.fx->FretPress(slot);
    track.fx->FretHeld(slot, pressed, value);
    state.value = value;
  }
  SendLaneState(slot, value, pressed);
  UpdateOpenLane();
  // A failed or suppressed player still shows and sends its frets but is never judged.
  if (!failed() && !judgingSuppressed) OnLaneInput(slot, pressed, value, velocity);
}

void Player::Strum(int32_t string, int32_t velocity) {
  if (failed() || judgingSuppressed) return;
  OnStrum(string, velocity);
}

void Player::OnLaneInput(int32_t slot, bool pressed, int32_t value, int32_t velocity) {
  if (slot < 0 || slot >= kLaneSlots) return;
  if (IsDrumKind(kind)) {
    // Drums judge only presses. A release changes no score.
    if (!pressed) return;
    const int32_t found = FindNoteOnLane(slot, value);
    if (found >= 0 && track.notes[found].activation) {
      DrumActivationHit(found);
    } else if (found >= 0) {
      ApplyHits(&found, 1, false);
    } else {
      bool forgiven = false;
      // Presses that come within kChordForgiveMs of an activation chord, on one of its lanes, are
      // not overhits. For a chord taken at 5000 ms on lanes {1,3}, a press on 3 at 5050 is
      // forgiven and one at 5070 is not.
      if (songTime - activationChord.time <= kChordForgiveMs) {
        for (int32_t i = 0; i < activationChord.count; ++i) forgiven = forgiven || activationChord.lanes[i] == slot;
      }
      if (!forgiven) OnUnmatchedPress(slot, value, velocity);
    }
    return;
  }
  if (IsFiveFretKind(kind)) {
    // Five-fret frets are judged on release as well as press. Tap notes are tried first, and
    // hammer-ons only while strumFlag holds from the last strum or hit.
    if (track.UpdateFretState(slot)) SendScoreState();
    bool hit = FiveFretMatch(false, 1);
    if (!hit && strumFlag) hit = FiveFretMatch(false, 2);
    // Only a press that hit nothing can cut held sustains.
    if (!hit && pressed) RefreshFretStates(slot);
    return;
  }
  if (IsProKind(kind)) {
    if (track.UpdateFretState(slot)) SendScoreState();
    // A pro fret change only tries a hammer-on while strumFlag is set; otherwise the next strum
    // judges it.
    if (strumFlag) ProTryHammerOn();
    return;
  }
  if (IsKeysKind(kind) || IsDanceKind(kind)) {
    if (track.UpdateFretState(slot)) SendScoreState();
    // Keys and dance update fret state on release, but only presses are judged. Unmatched presses
    // pass value 0.
    if (!pressed) return;
    const int32_t found = FindNoteOnLane(slot, value);
    if (found >= 0 && track.notes[found].activation) {
      // Dance gets an activation note like drums; hitting it activates energy too.
      DrumActivationHit(found);
    } else if (found >= 0) {
      ApplyHits(&found, 1, false);
    } else {
      OnUnmatchedPress(slot, 0, velocity);
    }
  }
}

void Player::RefreshFretStates(int32_t pressedSlot) {
  // A fret pressed early for the next chord keeps the sustains that are held.
  int32_t next = -1;
  for (int32_t s = 0; s < kNoteSlots; ++s) {
    const NoteRecord& n = track.notes[s];
    // Finds the earliest unjudged scored note that is not yet past its window, however far ahead
    // it lies.
    if (!n.active || n.hit || n.missed || n.unscored || n.unscored2 || n.time + hitWindow < songTime) continue;
    if (next < 0 || n.time < track.notes[next].time) next = s;
  }
  if (next >= 0) {
    for (int32_t s = 0; s < kNoteSlots; ++s) {
      const NoteRecord& n = track.notes[s];
      // If the pressed fret belongs to that next chord, nothing is cut.
      if (n.active && !n.hit && !n.missed && n.time == track.notes[next].time && n.fretSlot == pressedSlot) return;
    }
  }
  // Otherwise a held fret above a sustained one that holds no sustain itself cuts it
  // (the sustained fret must stay the highest, as when it was hit).
  bool changed = false;
  // Lanes 0 through laneCount are scanned, and auto-held sustains are never cut. With a sustain on
  // slot 1, pressing slot 3 cuts it unless slot 3 is sustaining too.
  for (int32_t s = 0; s <= laneCount && s < kLaneSlots; ++s) {
    LaneState& lane = track.lanes[s];
    if (!lane.sustaining || lane.autoHold) continue;
    bool above = false;
    for (int32_t h = s + 1; h <= laneCount && h < kLaneSlots; ++h) {
      above = above || (track.lanes[h].held && !track.lanes[h].sustaining);
    }
    if (!above) continue;
    lane.sustaining = false;
    lane.sustainNote = -1;
    track.fx->SustainEnd(s);
    changed = true;
  }
  // One state is sent for all cuts together.
  if (changed) SendScoreState();
}

bool Player::HeldEquals(const int32_t* lanes, int32_t count) const {
  // An empty set never matches.
  if (count <= 0) return false;
  const int32_t top = std::min(laneCount, kLaneSlots - 1);
  // A single note matches with any lower frets held as well, but with none above it.
  if (count == 1) {
    const int32_t l = lanes[0];
    if (l < 0 || l > top || !track.lanes[l].held) return false;
    for (int32_t h = l + 1; h <= top; ++h) {
      if (track.lanes[h].held) return false;
    }
    return true;
  }
  // For a chord the held set must equal the wanted set over lanes 0..top. Out-of-range entries are
  // dropped, so they only match when nothing else is held.
  bool wanted[kLaneSlots] = {};
  for (int32_t i = 0; i < count; ++i) {
    if (lanes[i] >= 0 && lanes[i] < kLaneSlots) wanted[lanes[i]] = true;
  }
  for (int32_t s = 0; s <= top; ++s) {
    if (wanted[s] != track.lanes[s].held) return false;
  }
  return true;
}

bool Player::HeldIsLastStrum() const {
  // Returns false until FiveFretMatch records a chord. The comparison is an exact set match, as
  // for a chord in HeldEquals.
  if (lastStrumCount <= 0) return false;
  bool wanted[kLaneSlots] = {};
  for (int32_t i = 0; i < lastStrumCount; ++i) {
    if (lastStrumLanes[i] >= 0 && lastStrumLanes[i] < kLaneSlots) wanted[lastStrumLanes[i]] = true;
  }
  for (int32_t s = 0; s <= laneCount && s < kLaneSlots; ++s) {
    if (wanted[s] != track.lanes[s].held) return false;
  }
  return true;
}

// Five-fret matcher. onlyFlag 0: a strum; 1: fret-only play of tap notes; 2: of
// hammer-on notes.
bool Player::FiveFretMatch(bool strum, int32_t onlyFlag) {
  const double now = songTime;
  const double w = hitWindow;
  float times[kMaxCandidates];
  int32_t count = 0;
  // earliest covers every hittable note whatever the onlyFlag filter, so fret-only play can tell
  // when an earlier chord would be skipped.
  float earliest = 0;
  bool anyHittable = false;
  for (const NoteRecord& n : track.notes) {
    if (!Hittable(n, now)) continue;
    if (!anyHittable || n.time < earliest) earliest = n.time;
    anyHittable = true;
    if (onlyFlag == 1 && !n.tap) continue;
    if (onlyFlag == 2 && !n.hammerOn) continue;
    bool seen = false;
    for (int32_t i = 0; i < count; ++i) seen = seen || times[i] == n.time;
    // Distinct note times are collected, at most kMaxCandidates of them. Later times beyond the
    // cap are never tried.
    if (!seen && count < kMaxCandidates) times[count++] = n.time;
  }
  if (count == 0) return false;
  // With no streak, the chord nearest now is tried first; with a streak, the order is
  // chronological. At now 1000, candidates at 950 and 1030 are tried as 1030 then 950 without a
  // streak, and as 950 then 1030 with one.
  const bool byDistance = track.score.streak == 0;
  std::sort(times, times + count, [&](float a, float b) {
    if (byDistance) {
      const double da = std::fabs(a - now), db = std::fabs(b - now);
      if (da != db) return da < db;
    }
    return a < b;
  });

  const int32_t top = std::min(laneCount, kLaneSlots - 1);
  for (int32_t c = 0; c < count; ++c) {
    const float t = times[c];
    int32_t chord[kNoteSlots];
    int32_t n = 0;
    bool inChord[kLaneSlots] = {};
    // Rebuilds the chord at this time with the same filters, marking its frets in inChord.
    for (int32_t s = 0; s < kNoteSlots; ++s) {
      const NoteRecord& note = track.notes[s];
      if (note.time != t || !Hittable(note, now)) continue;
      if (onlyFlag == 1 && !note.tap) continue;
      if (onlyFlag == 2 && !note.hammerOn) continue;
      chord[n++] = s;
      if (note.fretSlot >= 0 && note.fretSlot < kLaneSlots) inChord[note.fretSlot] = true;
    }
    if (n == 0) continue;
    bool match = true;
    // A lone note uses the same rule as HeldEquals: its fret held and nothing above it.
    if (n == 1) {
      const int32_t l = track.notes[chord[0]].fretSlot;
      match = l >= 0 && l <= top && track.lanes[l].held;
      for (int32_t h = l + 1; match && h <= top; ++h) match = !track.lanes[h].held;
    } else {
      // In a chord every chord fret must be held. An extra held fret is allowed on lane 0, or when
      // it is sustaining within hitWindow of its sustain's span.
      for (int32_t s = 0; match && s <= top; ++s) {
        const LaneState& lane = track.lanes[s];
        if (inChord[s]) {
          match = lane.held;
        } else if (lane.held && s > 0) {
          // Another held fret must be holding a sustain that is still in play.
          match = lane.sustaining && lane.sustainStart - w <= now && now <= lane.sustainEnd + w;
        }
      }
    }
    if (!match) continue;

    // A matching later chord ends the search with false instead of trying the next candidate.
    if (!strum) {
      // Fret-only play never skips an earlier chord.
      if (t != earliest) return false;
    } else {
      // With a streak going, a strum of the frets of the last chord, within hitWindow of its hit,
      // is not taken as a jump to a later chord.
      if (t != earliest && track.score.streak > 0 && HeldIsLastStrum() && now - strumTime < w) return false;
      // Earlier chords that are still hittable are missed.
      for (int32_t guard = 0; guard < kMaxCandidates; ++guard) {
        float first = t;
        bool found = false;
        for (const NoteRecord& note : track.notes) {
          if (Hittable(note, now) && note.time < t && (!found || note.time < first)) {
            first = note.time;
            found = true;
          }
        }
        if (!found) break;
        MissChordAt(first);
      }
    }
    // The chord's frets, at most ten, become the last strum that HeldIsLastStrum compares against.
    ApplyHits(chord, n, false);
    lastStrumCount = 0;
    for (int32_t i = 0; i < n && lastStrumCount < 10; ++i)
      lastStrumLanes[lastStrumCount++] = track.notes[chord[i]].fretSlot;
    return true;
  }
  return false;
}

void Player::OnStrum(int32_t lane, int32_t velocity) {
  // A new strum first settles a pending chord as an overhit on the lane saved with it.
  if (autoStrumGuard && pendingChord) {
    pendingChord = false;
    OnUnmatchedPress(pendingLane, 0, 128);
    strumFlag = false;
  }
  const double now = songTime;
  if (IsFiveFretKind(kind)) {
    if (FiveFretMatch(true, 0)) {
      strumFlag = true;
      return;
    }
    // Forgiveness lasts only once: with strumTime set to -hitWindow, now - strumTime is now +
    // hitWindow, never below hitWindow while now is not negative. The next scored hit resets
    // strumTime.
    if (HeldIsLastStrum() && now - strumTime < hitWindow) {
      // A second stroke of the chord just played: forgiven once.
      strumTime = -hitWindow;
      return;
    }
    // With the guard on, a strum that matched nothing stores the frets of the earliest hittable
    // chord, up to ten. PendingStrumStep then waits for them to be held.
    if (autoStrumGuard) {
      // The earliest hittable chord becomes the pending strum, waiting for its frets.
      int32_t first = -1;
      for (int32_t s = 0; s < kNoteSlots; ++s) {
        if (Hittable(track.notes[s], now) && (first < 0 || track.notes[s].time < track.notes[first].time)) first = s;
      }
      if (first >= 0) {
        strumFlag = false;
        pendingStrum = ChordRecord();
        for (int32_t s = 0; s < kNoteSlots; ++s) {
          const NoteRecord& n = track.notes[s];
          if (Hittable(n, now) && n.time == track.notes[first].time && pendingStrum.count < 10) {
            pendingStrum.lanes[pendingStrum.count++] = n.fretSlot;
          }
        }
        pendingStrum.time = now;
        pendingLane = HighestHeldLane();
        pendingChord = true;
        return;
      }
    }
    // Without the guard, or with nothing hittable, the strum is an overhit on the highest held
    // lane.
    OnUnmatchedPress(HighestHeldLane(), 0, velocity);
    strumFlag = false;
    return;
  }
  if (IsProKind(kind)) {
    static constexpr int32_t kStringLanes[6] = {2, 1, 5, 4, 3, 9};
    // Only strings 1 to 6 index kStringLanes; any other string is ignored.
    if (lane < 1 || lane > 6) return;
    const int32_t slot = LaneMap::FretIndex(kStringLanes[lane - 1], kind, laneCount);
    if (slot < 0) return;
    const int32_t heldFret = track.lanes[slot].value;
    int32_t found = -1;
    for (int32_t s = 0; s < kNoteSlots; ++s) {
      const NoteRecord& n = track.notes[s];
      // A string hits its earliest hittable note whose fret is held on that string, or one that
      // takes any fret.
      if (n.fretSlot != slot || !Hittable(n, now) || !(n.anyFret || n.fret == heldFret)) continue;
      if (found < 0 || n.time < track.notes[found].time) found = s;
    }
    if (found < 0) {
      // A pluck that finds nothing is put in history, not counted as an overhit.
      history.Record(slot, heldFret, velocity, now);
      return;
    }
    const int32_t g = track.notes[found].group;
    if (g < 0) {
      ApplyHits(&found, 1, false);
      strumFlag = true;
      return;
    }
    NoteGroup& group = track.groups[g];
    // Plucks add up across calls until the chord is taken.
    group.plucks += 1;
    int32_t unplayed[kMaxGroupNotes];
    int32_t count = 0;
    bool fretsHeld = true;
    for (int32_t i = 0; i < group.count; ++i) {
      const NoteRecord& n = track.notes[group.slots[i]];
      if (!n.active || n.hit || n.missed || n.unscored) continue;
      unplayed[count++] = group.slots[i];
      const int32_t fs = n.fretSlot;
      fretsHeld = fretsHeld && fs >= 0 && (n.anyFret || track.lanes[fs].value == n.fret);
    }
    // A chord needs count - 1 plucks, at most three. Four unplayed notes need three plucks, two
    // notes need one, and six still need three. Frets not held keep the count and wait.
    if (group.plucks < count - 1 && group.plucks < 3) return;
    if (!fretsHeld) return;
    history.Flush(now);
    ApplyHits(unplayed, count, false);
    group.plucks = 0;
    strumFlag = true;
  }
}

bool Player::ProTryHammerOn() {
  const double now = songTime;
  int32_t found = -1;
  for (int32_t s = 0; s < kNoteSlots; ++s) {
    const NoteRecord& n = track.notes[s];
    // Takes the earliest hittable hammer-on note.
    if (!n.hammerOn || !Hittable(n, now)) continue;
    if (found < 0 || n.time < track.notes[found].time) found = s;
  }
  if (found < 0) return false;
  const NoteRecord& note = track.notes[found];
  auto fretHeld = [this](const NoteRecord& n) {
    return n.fretSlot >= 0 && (n.anyFret || track.lanes[n.fretSlot].value == n.fret);
  };
  // A lone hammer-on is played by the fret change itself, on whatever string; only a
  // chord waits until each of its strings holds its fret.
  if (note.group < 0) {
    ApplyHits(&found, 1, false);
    return true;
  }
  const NoteGroup& group = track.groups[note.group];
  int32_t unplayed[kMaxGroupNotes];
  int32_t count = 0;
  for (int32_t i = 0; i < group.count; ++i) {
    const NoteRecord& n = track.notes[group.slots[i]];
    if (!n.active || n.hit || n.missed || n.unscored) continue;
    // Any unplayed note of the chord without its fret held stops the whole chord.
    if (!fretHeld(n)) return false;
    unplayed[count++] = group.slots[i];
  }
  if (count == 0) return false;
  ApplyHits(unplayed, count, false);
  return true;
}

void Player::PendingStrumStep() {
  if (!pendingChord) return;
  // The pending chord lasts speed * 50 ms: 50 ms at speed 1, 100 at speed 2. After that it is an
  // overhit with velocity 128.
  if (songTime > pendingStrum.time + speed * 50.0) {
    pendingChord = false;
    OnUnmatchedPress(pendingLane, 0, 128);
    strumFlag = false;
    return;
  }
  if (!HeldEquals(pendingStrum.lanes, pendingStrum.count)) return;
  // The guard is off while the strum runs again, so OnStrum neither settles this chord as an
  // overhit nor stores a new one. pendingChord is cleared and the guard restored afterwards.
  autoStrumGuard = false;
  OnStrum(0, 128);
  autoStrumCount += 1;
  pendingChord = false;
  autoStrumGuard = true;
}

void Player::FretMissEffect() {
  // The flash is raised only while flashRaised is false; this sets it, so later wrong presses skip
  // the flash.
  if (!track.flashRaised) {
    track.flashRaised = true;
    track.fx->MissFlash();
  }
  // A wrong press during an energy phrase loses that phrase.
  if (track.mix.phraseActive) track.FailPhrase(track.mix.phraseNumber);
}

void Player::MarkPiece(const NoteRecord& n, bool hit) {
  // Only drum kinds with a piece from 1 to kDrumPieceFlags - 1 are marked; piece 0 is never
  // recorded.
  if (!IsDrumKind(kind) || n.drumPiece < 1 || n.drumPiece >= kDrumPieceFlags) return;
  (hit ? pieceHit : pieceMissed)[n.drumPiece] = true;
}

void Player::OnUnmatchedPress(int32_t slot, int32_t value, int32_t velocity) {
  if (!track.sections.inBreak()) {
    // On real drums, value 2 at this point is the pedal, which never counts as an overhit. Neither
    // do covered presses or any press on dance.
    const bool pedal = kind == Instrument::drums_real && value == 2;
    if (!pedal && !track.sections.Covered(slot, value) && kind != Instrument::dance) {
      // The streak is read before AddOverhit changes the score, so the miss sound is judged
      // against the streak the press broke.
      const int32_t streak = track.score.streak;
      FretMissEffect();
      track.score.AddOverhit();
      PlayMissSound(streak);
    }
  } else {
    Freestyle(slot, value);
  }
  // The press and a score state are sent whether it counted, was forgiven or played a freestyle
  // sound.
  SendPress(slot, value, velocity);
  SendScoreState();
}

int32_t Player::FreestyleSound(int32_t slot, int32_t value) const {
  int32_t lane = SlotToLane(slot, kind, laneCount);
  if (lane < 0) return -1;
  if (IsDrumKind(kind)) {
    // The mirror is applied before the kit swap, which exchanges lanes 1 and 4 on the advanced and
    // real kits.
    if (track.mix.mixFlip) lane = LaneMap::MirrorDrumLane(lane, kind, laneCount);
    if (options.drumSwap == 1 && (kind == Instrument::drums_adv || kind == Instrument::drums_real)) {
      if (lane == 1) {
        lane = 4;
      } else if (lane == 4) {
        lane = 1;
      }
    }
    const int32_t kit = std::clamp(options.drumKit, 1, 6);
    // Each kit owns a block of 11 ids. Kit 3 starts at 22, so on five lanes lane 2 gives 22 +
    // k5[2] = 23.
    const int32_t base = (kit - 1) * 11;
    int32_t piece = -1;
    if (laneCount == 5) {
      static constexpr int32_t k5[6] = {0, 5, 1, 2, 4, 6};
      if (lane >= 0 && lane < 6) piece = k5[lane];
    } else if (laneCount == 4) {
      static constexpr int32_t k4[5] = {0, 5, 1, 3, 4};
      if (lane >= 0 && lane < 5) piece = k4[lane];
    } else if (laneCount == 7) {
      static constexpr int32_t k7[9] = {0, 6, 1, 2, 7, -1, 3, 4, 5};
      static constexpr int32_t kHiHat[4] = {2, 8, 9, 10};
      // On seven lanes, lane 3 picks from kHiHat by value clamped to 0..3, and lane 5 has no
      // sound.
      if (lane == 3) {
        piece = kHiHat[std::clamp(value, 0, 3)];
      } else if (lane >= 0 && lane < 9) {
        piece = k7[lane];
      }
    }
    return piece < 0 ? -1 : base + piece;
  }
  if (IsFiveFretKind(kind) || IsProKind(kind)) {
    if (kind == Instrument::bass || kind == Instrument::bass_real) return 165;
    // Guitar ids are a 15-id bank per guitarSound. Sound 1 on slot 2 gives 120 + 15 + 2 = 137.
    // Every bass returns the one id.
    const int32_t bank = 120 + 15 * std::clamp(options.guitarSound, 0, 2);
    return bank + std::clamp(slot, 0, 14);
  }
  if (kind == Instrument::dance) {
    static constexpr int32_t kDance[5] = {-1, 293, 292, 290, 291};
    return lane >= 1 && lane <= 4 ? kDance[lane] : -1;
  }
  if (IsKeysKind(kind)) {
    // The key bank: ids 181..268 are the keys 1..88 of a piano.
    int32_t key = lane;
    if (kind == Instrument::keys) {
      static constexpr int32_t kWhite[6] = {0, 0, 2, 4, 5, 7};
      // Keys lanes 1..5 land on white keys from 40: lane 3 is key 44, id 224. Other keys kinds use
      // the lane as the key.
      key = lane >= 1 && lane <= 5 ? 40 + kWhite[lane] : -1;
    } else if (kind == Instrument::keys_adv) {
      key = lane;  // lanes 28..52 are keys 28..52
    }
    return key >= 1 && key <= 88 ? 180 + key : -1;
  }
  return -1;
}

void Player::Freestyle(int32_t slot, int32_t value) {
  if (slot < 0 || slot >= kLaneSlots) return;
  // laneHit is set even when no sound plays.
  laneHit[slot] = true;
  const Settings* s = context ? context->settings : nullptr;
  GameSound* sound = context ? context->sound : nullptr;
  if (!s || !sound) return;
  const int32_t mode = s->mixer.FREESTYLESFX;
  // Freestyle sounds can be off, or limited to local players, which silences remote ones. Local
  // drums are silent during play-along.
  if (mode == FreestyleSounds::kOff || (mode == FreestyleSounds::kLocalPlayers && remote)) return;
  if (!remote && IsDrumKind(kind) && s->mixer.DRUMPLAYALONG) return;
  const int32_t id = FreestyleSound(slot, value);
  if (id < 0) return;
  // The slot's previous voice is muted before the new one starts, so each slot sounds one voice at
  // a time.
  if (laneVoices[slot] >= 0) sound->SetVolume(laneVoices[slot], 0.0f);
  laneVoices[slot] = sound->Play(id, 1.0f, 1.0f);
}

void Player::RecordMiss(int32_t serial) {
  // The miss goes into the demo as an input event carrying the note's serial, stamped with
  // songTime. Nothing is recorded without local recording or a list.
  if (!LocalRecording()) return;
  DemoEventList* list = context->recorder->List(demoIndex);
  if (!list) return;
  InputEvent e;
  e.id = kRecordedMissCode;
  e.pressed = true;
  e.flag = 1;
  e.word = static_cast<uint32_t>(serial);
  e.time = songTime;
  list->Record(e);
}

// Marks the note of a slot missed. An activation note only ends; a ghost, a second
// unscored note or a mine cannot be missed and counts as taken. True when it was a
// scored note, which the caller counts as a miss.
bool Player::MissSlot(int32_t slot) {
  NoteRecord& n = track.notes[slot];
  // An activation note is flagged missed without MarkMissed, so the score is untouched.
  if (n.activation) {
    n.missed = true;
    return false;
  }
  if (n.unscored || n.unscored2 || n.forbidden) {
    n.hit = true;
    return false;
  }
  track.MarkMissed(slot);
  MarkPiece(n, false);
  return true;
}

void Player::PlayMissSound(int32_t brokenStreak) {
  // One sound at most while missSoundPlayed_ stays set. Remote players never play one.
  if (remote || missSoundPlayed_) return;
  const Settings* s = context ? context->settings : nullptr;
  GameSound* sound = context ? context->sound : nullptr;
  if (!s || !sound) return;
  const int32_t mode = s->mixer.MISSSFX;
  // Either every miss plays a sound, or only one that breaks a streak of at least kComboStreak.
  if (!(mode == MissSounds::kEvery || (mode == MissSounds::kBrokenCombo && brokenStreak >= kComboStreak))) return;
  const int32_t base = MissSoundBase(kind);
  if (base < 0) return;
  missSoundPlayed_ = true;
  // Picks one of the four sounds of the family at random.
  sound->Play(base + platform::Rand() % kMissSoundsPerKind, 1.0f, 1.0f);
}

void Player::CheckMissedNotes() {
  const double now = songTime;
  const int32_t streak = track.score.streak;
  int32_t judged = 0, missed = 0;
  for (int32_t s = 0; s < kNoteSlots; ++s) {
    NoteRecord& n = track.notes[s];
    // A note is missed once songTime reaches its time plus hitWindow: one at 2000 ms with window
    // 100 goes at 2100.
    if (!n.active || n.missed || n.hit || now < n.time + hitWindow) continue;
    // Recording and sending cover every passed note, ghosts and activation notes too. Only scored
    // ones count as misses.
    RecordMiss(n.serial);
    if (MissSlot(s)) ++missed;
    SendMiss(n.serial);
    ++judged;
  }
  if (missed > 0) {
    track.score.AddMisses(missed);
    strumFlag = false;
    PlayMissSound(streak);
  }
  // Only when a note passed: this check runs every frame, and a state every frame
  // (as many a second as frames run, without a bound when they are not paced) would
  // take a client over what the host relays for it, which then drops its hits and
  // misses too. A frame that judges nothing leaves its state to the repeat.
  if (judged > 0) SendScoreState();
}

void Player::MissChordAt(float time) {
  int32_t missed = 0;
  for (int32_t s = 0; s < kNoteSlots; ++s) {
    NoteRecord& n = track.notes[s];
    // Each hittable note at exactly this time is missed through MarkMissed, not MissSlot. It sends
    // no score state of its own; the ApplyHits that follows in FiveFretMatch does.
    if (n.time != time || !Hittable(n, songTime)) continue;
    RecordMiss(n.serial);
    track.MarkMissed(s);
    MarkPiece(n, false);
    SendMiss(n.serial);
    ++missed;
  }
  if (missed > 0) track.score.AddMisses(missed);
}

void Player::MissNotes(int32_t serial) {
  int32_t missed = 0;
  for (int32_t s = 0; s < kNoteSlots; ++s) {
    NoteRecord& n = track.notes[s];
    // Every unjudged note with the serial is judged. The score state is sent even when none was
    // found.
    if (!n.active || n.serial != serial || n.hit || n.missed) continue;
    if (MissSlot(s)) ++missed;
    SendMiss(n.serial);
  }
  if (missed > 0) {
    track.score.AddMisses(missed);
    strumFlag = false;
  }
  SendScoreState();
}

void Player::GradeTiming(const NoteRecord& n) {
  // d is positive when late. |d| up to 10 ms is grade 2. Late by 10 to 40 ms is grade 1, early by
  // the same is 3. Anything further counts in lateCount as 0 if late or 4 if early: d = 25 gives
  // 1, d = -55 gives 4.
  const double d = songTime - n.time;
  int32_t grade;
  if (std::fabs(d) <= 10.0) {
    ++perfectCount;
    grade = 2;
  } else if (d > 10.0 && d <= 40.0) {
    ++goodCount;
    grade = 1;
  } else if (d < -10.0 && d >= -40.0) {
    ++goodCount;
    grade = 3;
  } else {
    ++lateCount;
    grade = d > 0 ? 0 : 4;
  }
  const int32_t audio = context && context->settings ? context->settings->AUDIOCALIBRATION : 0;
  // The calibration is added to each delay, so the average includes it.
  hitDelaySum += audio + d;
  hitDelayCount += 1;
  track.meters.MarkAccuracy(n.lane, track.SubBoardOf(n), grade, platform::TimeGetTime());
  track.fx->TimingGrade(n.fretSlot, grade);
}

void Player::ApplyHits(const int32_t* slots, int32_t count, bool perNote) {
  int32_t scored = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t s = slots[i];
    // Out-of-range slots are skipped without a message.
    if (s < 0 || s >= kNoteSlots) continue;
    NoteRecord& n = track.notes[s];
    if (n.fretSlot >= 0 && n.fretSlot < kLaneSlots) laneHit[n.fretSlot] = true;
    MarkPiece(n, true);
    if (n.unscored || n.unscored2) {
      n.hit = true;
    } else if (n.forbidden) {
      n.hit = true;
      FretMissEffect();
      track.score.AddOverhit();
      track.fx->BadHit(n.fretSlot, track.SubBoardOf(n));
      if (context && context->sound) context->sound->Play(kForbiddenSound, 1.0f, 1.0f);
    } else {
      // Only scored hits set strumTime, which the re-strum checks in FiveFretMatch and OnStrum
      // measure from.
      strumTime = n.time;
      lastHitTime = n.time;
      track.OnNoteHit(s, (assistBits & 1) != 0);
      // Activation notes are neither graded nor counted.
      if (!n.activation) {
        GradeTiming(n);
        ++scored;
      }
    }
    // Every hit is sent, mines and ghosts included.
    SendHit(n.serial);
  }
  // One chord is one judgement even when none of its notes scores (a mine stepped on):
  // the meter and the step count still move.
  if (perNote) {
    for (int32_t i = 0; i < scored; ++i) track.score.AddHits(1);
  } else {
    track.score.AddHits(scored);
  }
  SendScoreState();
}

void Player::DrumActivationHit(int32_t slot) {
  const float t = track.notes[slot].time;
  int32_t chord[kNoteSlots];
  int32_t count = 0;
  activationChord = ChordRecord();
  for (int32_t s = 0; s < kNoteSlots; ++s) {
    const NoteRecord& n = track.notes[s];
    // The activation note takes along every unjudged scored note within 10 ms of its time,
    // forbidden notes excepted.
    if (!n.active || n.hit || n.missed || n.unscored || n.unscored2 || n.forbidden) continue;
    if (std::fabs(n.time - t) >= 10.0f) continue;
    chord[count++] = s;
    // Up to ten non-activation lanes and the moment of the hit are kept for the drum forgiveness
    // in OnLaneInput.
    if (!n.activation && activationChord.count < 10) activationChord.lanes[activationChord.count++] = n.fretSlot;
  }
  activationChord.time = songTime;
  ApplyHits(chord, count, true);
  // A revive is requested and energy sent only when ActivateEnergy reports success.
  if (track.ActivateEnergy()) {
    reviveRequest = true;
    SendEnergy();
  }
}

bool Player::AssistCooldown(uint32_t now) {
  // HARDENING: the skill indexes the six-row tables whatever the options were given.
  const int32_t level = std::clamp(options.assistLevel, 0, 5);
  // Level 0 has no delay, so since is never below it and the assist never waits.
  const uint32_t delay = kReactionDelay[level];
  const uint32_t since = now - assistLastHit;
  if (since >= delay) return false;
  const uint32_t remaining = delay - since;
  // The chance grows with the time left. At level 3, 60 ms after a hit, 140 ms remain: 12 * (1 +
  // 4) = 60 percent.
  const int32_t chance = kFumbleChance[level] * (1 + static_cast<int32_t>(remaining / 35));
  if (platform::Rand() % 100 < chance) {
    if (platform::Rand() % 2 == 0) {
      const int32_t lane = 1 + platform::Rand() % 4;
      const int32_t fret = LaneMap::FretIndex(lane, kind, laneCount);
      // Half of the fumbles also press a random lane 1..4 as an overhit with velocity 80. Any
      // fumble pauses the assist for 500 ms.
      if (fret >= 0) OnUnmatchedPress(fret, 0, 80);
    }
    assistFumbleUntil = now + 500;
  }
  return true;
}

void Player::AssistStep() {
  const uint32_t now = platform::TimeGetTime();
  // Nothing is played while a fumble lasts.
  if (!Reached(now, assistFumbleUntil)) return;
  const int32_t level = std::clamp(options.assistLevel, 0, 5);
  if (Reached(now, assistNextCheck)) {
    // About once a second a fumble is rolled. A fumble returns before the next check is set, so
    // the roll comes again when it ends.
    if (kFumbleChance[level] > 0 && platform::Rand() % 100 < kFumbleChance[level]) {
      assistFumbleUntil = now + 500;
      return;
    }
    assistNextCheck = now + 1000;
  }

  int32_t kept[kNoteSlots];
  int32_t count = 0;
  float earliest = 0;
  int32_t activation = -1;
  for (int32_t s = 0; s < kNoteSlots; ++s) {
    const NoteRecord& n = track.notes[s];
    if (!n.active || n.hit || n.missed || n.unscored || n.unscored2 || n.forbidden) continue;
    // Notes ahead of songTime are skipped, so the assist never plays early.
    if (n.time > songTime) continue;
    // Bit 1 takes every note, bit 2 lane 0, bit 8 hand 1, bit 16 hand 0.
    const bool chosen = (assistBits & 1) || ((assistBits & 2) && n.lane == 0) || ((assistBits & 8) && n.hand == 1) ||
                        ((assistBits & 16) && n.hand == 0);
    if (!chosen) continue;
    // An earlier time restarts the kept set, so only the earliest chord due is kept.
    if (count == 0 || n.time < earliest) {
      earliest = n.time;
      count = 0;
      activation = -1;
    }
    if (n.time == earliest) {
      kept[count++] = s;
      if (n.activation) activation = s;
    }
  }
  // An activation note in that chord takes the whole chord through DrumActivationHit, cooldown or
  // not.
  if (activation >= 0) {
    DrumActivationHit(activation);
  } else if (count > 0 && !AssistCooldown(now)) {
    // Drums count each note as its own judgement; other kinds count the chord once.
    ApplyHits(kept, count, IsDrumKind(kind));
    assistLastHit = now;
  }
  // Energy is requested and the whammy held on at every step, whether or not a note was played.
  if (IsFiveFretKind(kind) || IsProKind(kind) || IsKeysKind(kind)) RequestEnergy();
  OnWhammy(1.0f);
}
