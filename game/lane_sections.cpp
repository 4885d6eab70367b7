/*
 * Builds, from chart events fed in time order, a list of timed sections for one part: breaks
 * (before the first playable note, in gaps of five seconds or more, and after the end of the
 * track), solos, and lane spans that carry per-slot counters. Each frame, FindActive marks which
 * sections hold at a time, grades solos once they are over, and leaves their bonus pending until
 * TakePendingBonus collects it. MixSectionList queues timed nodes (phrases, mix flips, keys
 * ranges, key signatures); Advance applies and drops those whose time has passed and looks ahead
 * for coming range changes. Setup must run before any event is fed, since it clears both lists.
 */
#include "game/lane_sections.h"
#include "song/instrument.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr double kOpenEnd = 900000.0;   // a marker without its note-off lasts this long
// A break is added when a playable note-on comes at least this long after the last counted note
// time.
constexpr double kBreakGapMs = 5000.0;
// The intro break starts far before chart zero, so any time before the first playable note falls
// inside it.
constexpr double kIntroStart = -90000.0;
// A solo stays reported as active this long past its end.
constexpr double kSoloShownAfterEnd = 3000.0;
// MIDI event kinds compared with the event's kind: note-on, note-off, the end-of-track meta event
// and the text meta event.
constexpr int32_t kNoteOn = 0x90;
constexpr int32_t kNoteOff = 0x80;
constexpr int32_t kEndOfTrack = 0x2F;
constexpr int32_t kText = 0x01;
}  // namespace

// Counters are stored slot by slot, kLaneSpanValues per slot: slot 1, value 2 lands at
// kLaneSpanValues + 2. Gives null for an index out of range and for sections without counters,
// since only lane spans get them.
int32_t* LaneSection::Counter(int32_t slot, int32_t value) {
  if (!counters || slot < 0 || slot >= kLaneSlots || value < 0 || value >= kLaneSpanValues) return nullptr;
  return &counters[static_cast<size_t>(slot * kLaneSpanValues + value)];
}

// Shares the bounds checks of the non-const overload; the result is only read through a const
// pointer.
const int32_t* LaneSection::Counter(int32_t slot, int32_t value) const {
  return const_cast<LaneSection*>(this)->Counter(slot, value);
}

void GradeSolo(int32_t hits, int32_t notes, int32_t* grade, int32_t* pointsPerHit) {
  // No notes gives the lowest grade and no bonus, and keeps the division below from dividing by
  // zero.
  if (notes <= 0) {
    *grade = 6;
    *pointsPerHit = 0;
    return;
  }
  // Whole percent in integers: 38 of 40 is 95, not 94.999...
  const int64_t p = static_cast<int64_t>(hits) * 100 / notes;
  if (p >= 100) {
    *grade = 0, *pointsPerHit = 100;
  } else if (p >= 95) {
    *grade = 1, *pointsPerHit = 50;
  } else if (p >= 90) {
    *grade = 2, *pointsPerHit = 30;
  } else if (p >= 80) {
    *grade = 3, *pointsPerHit = 20;
  } else if (p >= 70) {
    *grade = 4, *pointsPerHit = 10;
  } else if (p >= 60) {
    *grade = 5, *pointsPerHit = 5;
  } else {
    *grade = 6, *pointsPerHit = 0;
  }
}

// Clear runs first; the stored kind, lane count, options and difficulty are read later by Append
// and OnChartEvent.
void LaneSectionList::Setup(int32_t energyNote, int32_t kind, int32_t laneCount, int32_t options,
                            int32_t difficulty) {
  Clear();
  energyNote_ = energyNote;
  kind_ = kind;
  laneCount_ = laneCount;
  options_ = options;
  difficulty_ = difficulty;
}

void LaneSectionList::Clear() {
  sections_.clear();
  inBreak_ = soloActive_ = laneSpanActive_ = false;
  currentSolo_ = currentSpan_ = -1;
  lastNoteTime_ = 0;
  std::fill(std::begin(lastTick_), std::end(lastTick_), 0.0f);
  firstNoteSeen_ = false;
}

// Lane spans get their counters zeroed (make_unique of an array value-initialises) and copy the
// list's kind, lane count and options as they are now. The returned reference lasts only until the
// next Append, since push_back may move the elements.
LaneSection& LaneSectionList::Append(int32_t type, double startMs, double endMs, double startTick,
                                     double endTick) {
  LaneSection s;
  s.type = type;
  s.start = static_cast<float>(startMs);
  s.end = static_cast<float>(endMs);
  s.startTick = static_cast<float>(startTick);
  s.endTick = static_cast<float>(endTick);
  if (type == kSectionLaneSpan) {
    s.counters = std::make_unique<int32_t[]>(static_cast<size_t>(kLaneSlots * kLaneSpanValues));
    s.kind = kind_;
    s.laneCount = laneCount_;
    s.options = options_;
  }
  sections_.push_back(std::move(s));
  return sections_.back();
}

// Searches from the back, so an off event closes the section of that type opened most recently;
// with none, the off is ignored.
LaneSection* LaneSectionList::LastOfType(int32_t type) {
  for (auto it = sections_.rbegin(); it != sections_.rend(); ++it) {
    if (it->type == type) return &*it;
  }
  return nullptr;
}

// Break gaps are measured from the last playable note time fed in, so events must arrive in chart
// order.
void LaneSectionList::OnChartEvent(const ChartEventInfo& e, int32_t ticksPerQuarter) {
  const bool on = e.kind == kNoteOn;
  const bool off = e.kind == kNoteOff;
  if (!on && !off && e.kind != kEndOfTrack) return;
  const bool pro = IsProKind(kind_);

  if (on || off) {
    const int32_t n = e.note;
    // Pro kinds use note 115 for solos; the others use 103, except when 103 is the energy note.
    const bool solo = (n == 103 && energyNote_ != 103 && !pro) || (n == 115 && pro);
    if (solo) {
      if (on) {
        LaneSection& s = Append(kSectionSolo, e.timeMs, e.timeMs + kOpenEnd, e.tick, e.tick + kOpenEnd);
        if (e.spanNotes && difficulty_ >= 0 && difficulty_ < 5) {
          // The note count is taken for this difficulty only (0 to 4) and capped at 2^30 so it
          // fits an int32.
          s.soloNotes = static_cast<int32_t>(std::min<uint32_t>(e.spanNotes[difficulty_], 1u << 30));
        }
      } else if (LaneSection* s = LastOfType(kSectionSolo)) {
        s->end = static_cast<float>(e.timeMs);
        s->endTick = static_cast<float>(e.tick);
      }
    }
    // Note 126 opens a lane span for every kind but keys; note 127 does so for every kind.
    const bool span = (n == 126 && !IsKeysKind(kind_)) || n == 127;
    if (span) {
      if (on) {
        Append(kSectionLaneSpan, e.timeMs, e.timeMs + kOpenEnd, e.tick, e.tick + kOpenEnd);
      } else if (LaneSection* s = LastOfType(kSectionLaneSpan)) {
        s->end = static_cast<float>(e.timeMs);
        s->endTick = static_cast<float>(e.tick);
      }
    }
  }

  const bool playable = (on || off) && LaneMap::IsPlayableNote(kind_, e.note, difficulty_);
  if (playable && on) {
    const float t = static_cast<float>(e.timeMs);
    if (!firstNoteSeen_) {
      Append(kSectionBreak, kIntroStart, t, 0, e.tick);
      firstNoteSeen_ = true;
    } else if (t - lastNoteTime_ >= kBreakGapMs) {
      Append(kSectionBreak, lastNoteTime_, t, 0, e.tick);
    }
    lastNoteTime_ = t;
    // The note is masked to 0..127 to index the per-note tick of its last note-on.
    lastTick_[e.note & 127] = static_cast<float>(e.tick);
  } else if (playable && off) {
    // Only a note held longer than a quarter of a beat moves the last note time to its release: at
    // 480 ticks per quarter, more than 120 ticks.
    if (e.tick - lastTick_[e.note & 127] > ticksPerQuarter / 4) lastNoteTime_ = static_cast<float>(e.timeMs);
  } else if (e.kind == kEndOfTrack) {
    // The outro break runs from the last note time to an open end.
    Append(kSectionBreak, lastNoteTime_, e.timeMs + kOpenEnd, 0, e.tick + kOpenEnd);
  }
}

// Clears the flags and scans every section; when several overlap t, the last in list order becomes
// the current one.
void LaneSectionList::FindActive(double t, double margin) {
  inBreak_ = soloActive_ = laneSpanActive_ = false;
  currentSolo_ = currentSpan_ = -1;
  for (size_t i = 0; i < sections_.size(); ++i) {
    LaneSection& s = sections_[i];
    switch (s.type) {
      case kSectionBreak:
        if (s.start <= t && t <= s.end) inBreak_ = true;
        break;
      case kSectionLaneSpan:
        if (s.start <= t && t <= s.end) {
          laneSpanActive_ = true;
          currentSpan_ = static_cast<int32_t>(i);
        }
        break;
      case kSectionSolo:
        if (s.start <= t && t <= s.end + kSoloShownAfterEnd) {
          currentSolo_ = static_cast<int32_t>(i);
          soloActive_ = true;
        }
        // The finished flag grades each solo once, margin ms after its end; the bonus is points
        // per hit times hits, e.g. 31 hits at grade 4 gives 310.
        if (t >= s.end + margin && !s.finished) {
          s.finished = true;
          s.bonusPending = true;
          GradeSolo(s.soloHits, s.soloNotes, &s.grade, &s.bonusPerHit);
          s.bonus = s.bonusPerHit * s.soloHits;
        }
        break;
      default:
        break;
    }
  }
}

void LaneSectionList::AdjustLaneCount(int32_t slot, int32_t value, bool increase, double tick) {
  for (LaneSection& s : sections_) {
    // A span covers the tick from its start up to, not including, its end; every covering span is
    // adjusted, and out-of-range slots or values are skipped.
    if (s.type != kSectionLaneSpan || !(s.startTick <= tick && tick < s.endTick)) continue;
    if (int32_t* c = s.Counter(slot, value)) *c += increase ? 1 : -1;
  }
}

bool LaneSectionList::Covered(int32_t slot, int32_t value) const {
  // Reads the span chosen by the last FindActive, so FindActive must run before this in a frame.
  if (!laneSpanActive_ || currentSpan_ < 0) return false;
  const int32_t* c = sections_[static_cast<size_t>(currentSpan_)].Counter(slot, value);
  return c && *c != 0;
}

void LaneSectionList::CountSoloHit(double tick) {
  for (LaneSection& s : sections_) {
    if (s.type == kSectionSolo && s.startTick <= tick && tick < s.endTick) s.soloHits += 1;
  }
}

// Clears each pending flag as it sums, so each solo's bonus is paid once.
int32_t LaneSectionList::TakePendingBonus() {
  int32_t bonus = 0;
  for (LaneSection& s : sections_) {
    if (s.type == kSectionSolo && s.bonusPending) {
      bonus += s.bonus;
      s.bonusPending = false;
    }
  }
  return bonus;
}

const LaneSection* LaneSectionList::currentSolo() const {
  return currentSolo_ >= 0 ? &sections_[static_cast<size_t>(currentSolo_)] : nullptr;
}

void MixSectionList::Setup(int32_t energyNote, int32_t difficultyValue, int32_t kindValue) {
  Clear();
  energyNote_ = energyNote;
  difficulty = difficultyValue;
  kind = kindValue;
}

void MixSectionList::Clear() {
  nodes_.clear();
  phraseActive = false;
  phraseNumber = 0;
  mixFlip = false;
  keySignature[0] = keySignature[1] = 0;
  for (int h = 0; h < 2; ++h) {
    currentRange[h] = nextRange[h] = 0;
    rangeChangeActive[h] = rangeChangeComing[h] = false;
  }
}

// Nodes are appended unsorted; Advance applies passed ones in list order, so the last one of a
// kind wins.
void MixSectionList::Add(double time, int32_t type, int32_t a, int32_t b) {
  Node n;
  n.time = static_cast<float>(time);
  n.type = type;
  n.a = a;
  n.b = b;
  nodes_.push_back(n);
}

void MixSectionList::AddChartEvent(const ChartEventInfo& e) {
  if ((e.kind == kNoteOn || e.kind == kNoteOff) && e.note == energyNote_) {
    Add(e.timeMs, e.kind == kNoteOn ? kPhraseOn : kPhraseOff, 0, 0);
  }
  if (e.kind == kText && e.text) {
    bool flipOn = false;
    if (LaneMap::ParseMixEvent(difficulty, e.text, &flipOn)) Add(e.timeMs, flipOn ? kMixFlipOn : kMixFlipOff, 0, 0);
  }
  if (e.kind == kNoteOn) {
    // Notes 0 to 11 set hand 0's range to the note plus 27: note 5 gives 32.
    if (kind == Instrument::keys_adv && e.note >= 0 && e.note <= 11) Add(e.timeMs, kKeysRange, 0, e.note + 27);
    // The range comes from the velocity minus 21: velocity 60 gives 39; note 12 sets hand 1, note
    // 13 hand 0.
    if (kind == Instrument::keys_real && e.note == 12) Add(e.timeMs, kKeysRange, 1, e.velocity - 21);
    if (kind == Instrument::keys_real && e.note == 13) Add(e.timeMs, kKeysRange, 0, e.velocity - 21);
  }
}

// Advance stores these swapped: keySignature[0] gets second, keySignature[1] gets first.
void MixSectionList::AddKeySignature(double timeMs, int32_t first, int32_t second) {
  Add(timeMs, kKeySignature, first, second);
}

// Nodes strictly before t are applied and removed; the rest are compacted in place in their order.
void MixSectionList::Advance(double t, double speed) {
  size_t kept = 0;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const Node n = nodes_[i];
    if (!(n.time < t)) {
      nodes_[kept++] = n;
      continue;
    }
    switch (n.type) {
      case kPhraseOn: phraseActive = true; break;
      case kPhraseOff:
        phraseNumber += 1;
        phraseActive = false;
        break;
      case kMixFlipOn: mixFlip = true; break;
      case kMixFlipOff: mixFlip = false; break;
      case kKeysRange:
        if (n.a == 0 || n.a == 1) {
          currentRange[n.a] = n.b;
          rangeChangeActive[n.a] = true;
          rangeChangeComing[n.a] = false;
        }
        break;
      case kKeySignature:
        keySignature[0] = n.b;
        keySignature[1] = n.a;
        break;
      default: break;
    }
  }
  nodes_.resize(kept);
  if (kind != Instrument::keys_adv && kind != Instrument::keys_real) return;
  // For each hand, the first pending range node in list order within speed * 3000 ms ahead becomes
  // the next range: at speed 1.0 and t = 10000, nodes before 13000. The shown flag raises the
  // coming flag once per node.
  for (int32_t hand = 0; hand < 2; ++hand) {
    for (Node& n : nodes_) {
      if (n.type != kKeysRange || n.a != hand || !(n.time < t + speed * 3000.0)) continue;
      nextRange[hand] = n.b;
      if (!n.shown) {
        n.shown = true;
        rangeChangeComing[hand] = true;
      }
      break;
    }
  }
}
