/*
 * Converts between chart ticks and milliseconds through a list of tempo segments, each holding its
 * start tick, the song time at that tick and the length of a quarter in ms, and also keeps the
 * time-signature meters and key signatures. Reset must come first: it installs the opening segment
 * and a four-beat meter, so neither list is ever empty. Each Add extends or replaces the last
 * entry, so events are expected in tick order. Lookups binary-search the segments by tick or by ms
 * and extend the found segment linearly.
 */
#include "game/tempo_map.h"

#include <algorithm>
#include <cmath>

void TempoMap::Reset(int32_t ticksPerQuarter) {
  // A chart header with 0 ticks per quarter would make every conversion divide by 0.
  tpq_ = ticksPerQuarter > 0 ? ticksPerQuarter : 480;
  segments_.clear();
  segments_.push_back({0.0, 0.0, kDefaultMsPerQuarter});
  meters_.clear();
  meters_.push_back({0, 4});
  keySignatures_.clear();
}

void TempoMap::AddTempo(double tick, uint32_t microsecondsPerQuarter) {
  // An earlier tick is pinned to the last segment's start, so segment ticks never decrease and the
  // binary searches stay valid.
  if (tick < segments_.back().tick) tick = segments_.back().tick;
  const Segment& last = segments_.back();
  // The new segment's time extends the last one: with tpq 480, a segment at tick 960, 1000 ms and
  // 500 ms per quarter puts tick 1440 at 1000 + 480 * 500 / 480 = 1500 ms.
  const double ms = last.ms + (tick - last.tick) * last.msPerQuarter / tpq_;
  // A tempo of 0 cannot be played: it reads as the default tempo, as the chart
  // reader reads it.
  const double msPerQuarter = microsecondsPerQuarter > 0 ? microsecondsPerQuarter / 1000.0 : kDefaultMsPerQuarter;
  // A second tempo on the same tick replaces the first instead of adding an empty segment.
  if (tick == last.tick) {
    segments_.back() = {tick, ms, msPerQuarter};
  } else {
    segments_.push_back({tick, ms, msPerQuarter});
  }
}

void TempoMap::AddTimeSignature(double tick, int32_t numerator) {
  // Rounds up to a whole beat; the small epsilon keeps a tick a hair above a beat (tpq 480, tick
  // 960.0000000001) on beat 2 instead of 3.
  const int64_t beat = static_cast<int64_t>(std::ceil(tick / tpq_ - 1e-9));
  const int32_t n = numerator > 0 ? numerator : 4;
  // A meter on or before the last one's beat overwrites it rather than going back in time.
  if (beat <= meters_.back().firstBeat) {
    meters_.back() = {std::max<int64_t>(beat, meters_.back().firstBeat), n};
  } else {
    meters_.push_back({beat, n});
  }
}

void TempoMap::AddKeySignature(double tick, int32_t first, int32_t second) {
  keySignatures_.push_back({tick, first, second});
}

const TempoMap::Segment& TempoMap::SegmentAtTick(double tick) const {
  auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                             [](double t, const Segment& s) { return t < s.tick; });
  // A tick before the first segment uses the first one and is extrapolated backwards.
  if (it == segments_.begin()) return segments_.front();
  return *(it - 1);
}

double TempoMap::TickToMs(double tick) const {
  const Segment& s = SegmentAtTick(tick);
  return s.ms + (tick - s.tick) * s.msPerQuarter / tpq_;
}

double TempoMap::MsToTick(double ms) const {
  // The same search as by tick, on ms, which also never decrease because every tempo is positive.
  auto it = std::upper_bound(segments_.begin(), segments_.end(), ms,
                             [](double t, const Segment& s) { return t < s.ms; });
  const Segment& s = it == segments_.begin() ? segments_.front() : *(it - 1);
  return s.tick + (ms - s.ms) * tpq_ / s.msPerQuarter;
}

double TempoMap::MsPerQuarterAt(double tick) const { return SegmentAtTick(tick).msPerQuarter; }

bool TempoMap::IsMeasureStart(int64_t k) const {
  auto it = std::upper_bound(meters_.begin(), meters_.end(), k,
                             [](int64_t b, const Meter& m) { return b < m.firstBeat; });
  const Meter& m = it == meters_.begin() ? meters_.front() : *(it - 1);
  const int64_t into = k - m.firstBeat;
  // For a meter starting on beat 2 with numerator 3, beats 2, 5 and 8 start measures.
  return into >= 0 && into % m.numerator == 0;
}
