/*
 * Turns a player's score and judged hits into meter-table texture indexes: the fill of the chunk
 * bar, the multiplier badge, and an accuracy mark for each lane of each hand that fades out over
 * time. Setup runs Reset and then enables one of the two chunk bars; Update is fed the score each
 * frame and MarkAccuracy each judged hit, while the renderer reads Accuracy and AccuracyAlpha.
 * ValidMark bounds every lane and hand, so an out-of-range mark is dropped, reads as alpha 0, or
 * comes back as null.
 */
#include "game/track_meters.h"

#include <algorithm>

#include "game/player_score.h"

namespace {

// The multiplier values that have a badge, in the table's order.
constexpr int32_t kBadgeValues[] = {1, 2, 3, 4, 5, 6, 8, 10, 12};
constexpr int32_t kBadgeCount = int32_t(sizeof kBadgeValues / sizeof kBadgeValues[0]);

// Grades 0 late .. 4 early against the table's very-early .. very-late order.
constexpr int32_t kAccuracyByGrade[5] = {4, 3, 2, 1, 0};

bool ValidMark(int32_t lane, int32_t hand) {
  return lane >= 0 && lane < kLaneSlots && hand >= 0 && hand < TrackMeters::kHands;
}

}  // namespace

// Keeps the last badge whose value does not exceed the multiplier: 7 gives index 5 (value 6), so
// 16; 20 gives index 8, so 19; anything below 1 stays at index 0.
int32_t TrackMeters::MultiplierTexture(int32_t multiplier) {
  int32_t index = 0;
  for (int32_t i = 0; i < kBadgeCount; ++i)
    if (kBadgeValues[i] <= multiplier) index = i;
  return kMultiplierFirst + index;
}

int32_t TrackMeters::AccuracyTexture(int32_t grade) {
  // An out-of-range grade gives -1, which for a mark means nothing is drawn.
  if (grade < 0 || grade > 4) return -1;
  return kAccuracyFirst + kAccuracyByGrade[grade];
}

void TrackMeters::Reset() {
  for (BoardPart& c : chunks) c.index = kChunkBarFirst;
  multiplier.index = kMultiplierFirst;
  drunkMultiplierTexture = kMultiplierFirst;
  // Starts at 1 to match the first badge, so the first real change records the x1 badge as the
  // lagging one.
  lastMultiplier_ = 1;
  for (auto& hand : accuracy_)
    for (BoardPart& m : hand) m = BoardPart();
}

void TrackMeters::Setup(bool wideBoard) {
  Reset();
  chunks[0].enabled = !wideBoard;
  chunks[1].enabled = wideBoard;
  multiplier.enabled = true;
}

void TrackMeters::Update(const PlayerScore& score) {
  // At the cap the multiplier cannot rise: the bar stays full instead of counting on.
  const bool capped = score.multiplier >= score.MultiplierCap();
  // Below the cap a step-hit count of 7 lights bar index 7; counts outside 0..10 are clamped to
  // the bar's range.
  const int32_t lit = capped ? kChunkBarLast : std::clamp(score.stepHits, 0, kChunkBarLast);
  for (BoardPart& c : chunks) c.index = kChunkBarFirst + lit;
  // The lagging badge moves only when the multiplier changes, and then takes the value the
  // multiplier had just before.
  if (score.multiplier != lastMultiplier_) {
    drunkMultiplierTexture = MultiplierTexture(lastMultiplier_);
    lastMultiplier_ = score.multiplier;
  }
  multiplier.index = MultiplierTexture(score.multiplier);
}

void TrackMeters::MarkAccuracy(int32_t lane, int32_t hand, int32_t grade, uint32_t now) {
  if (!ValidMark(lane, hand)) return;
  BoardPart& m = accuracy_[hand][lane];
  m.index = AccuracyTexture(grade);
  m.shownAt = now;
}

float TrackMeters::AccuracyAlpha(int32_t lane, int32_t hand, uint32_t now) const {
  if (!ValidMark(lane, hand)) return 0.0f;
  const BoardPart& m = accuracy_[hand][lane];
  // An index of -1 means the lane was never marked since the last Reset.
  if (m.index < 0) return 0.0f;
  // A wrapping clock: the age is the unsigned difference.
  const uint32_t age = now - m.shownAt;
  if (age >= kAccuracyShowMs) return 0.0f;
  const uint32_t fadeFrom = kAccuracyShowMs - kAccuracyFadeMs;
  if (age <= fadeFrom) return 1.0f;
  // With 300 ms shown and 100 ms fading, fading starts at age 200, so an age of 250 gives 1 - 50 /
  // 100 = 0.5.
  return 1.0f - float(age - fadeFrom) / float(kAccuracyFadeMs);
}

const BoardPart* TrackMeters::Accuracy(int32_t lane, int32_t hand) const {
  return ValidMark(lane, hand) ? &accuracy_[hand][lane] : nullptr;
}
