// The lane tables of every instrument kind: playable notes, lanes, fret slots,
// colours, pads and the drum-mix event text.
#include <gtest/gtest.h>

#include <vector>

#include "game/lane_map.h"
#include "song/instrument.h"

// Each case gives the lowest and highest note a kind accepts at one difficulty; probing one below,
// both ends and one above makes any range that drifts by a single note on either side fail. For
// example, kind 0 takes 96 to 101 at difficulty 3, but 95 to 101 at difficulty 4.
TEST(LaneMap, PlayableNoteRanges) {
  struct Case {
    int kind, difficulty, lo, hi;
  };
  // Kinds 8 and 9 keep the same span at difficulty 4 as lower ones (48 to 72, 36 to 84), while
  // kind 14 spans the whole 21 to 108 range.
  const std::vector<Case> cases = {
      {0, 0, 60, 65},  {5, 1, 72, 77},  {13, 2, 84, 89}, {0, 3, 96, 101}, {0, 4, 95, 101},
      {2, 0, 60, 64},  {1, 2, 84, 88},  {10, 3, 96, 100}, {11, 4, 96, 100}, {3, 3, 96, 100},
      {7, 0, 24, 29},  {6, 1, 48, 53},  {7, 2, 72, 77},  {6, 3, 96, 101}, {12, 0, 60, 63},
      {12, 3, 96, 99}, {8, 0, 48, 72},  {8, 4, 48, 72},  {14, 2, 21, 108}, {4, 1, 36, 84}, {9, 4, 36, 84},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " d" << c.difficulty);
    EXPECT_FALSE(LaneMap::IsPlayableNote(c.kind, c.lo - 1, c.difficulty));
    EXPECT_TRUE(LaneMap::IsPlayableNote(c.kind, c.lo, c.difficulty));
    EXPECT_TRUE(LaneMap::IsPlayableNote(c.kind, c.hi, c.difficulty));
    EXPECT_FALSE(LaneMap::IsPlayableNote(c.kind, c.hi + 1, c.difficulty));
  }
  // Keys, pro strings and dance have nothing above expert; unknown kinds nothing at all.
  for (int kind : {3, 6, 7, 12}) {
    // All 128 note numbers are refused at difficulty 4 for these kinds, not just the ones near
    // their expert range.
    for (int note = 0; note < 128; ++note) EXPECT_FALSE(LaneMap::IsPlayableNote(kind, note, 4)) << kind << " " << note;
  }
  // Kind 15 lies past the kinds the tables cover, so even a note that is common elsewhere is
  // refused.
  EXPECT_FALSE(LaneMap::IsPlayableNote(15, 60, 0));
  // Note 96 is playable for kind 2 at difficulty 3 (see the 96 to 100 row), so the refusal here
  // comes from difficulty 5 alone.
  EXPECT_FALSE(LaneMap::IsPlayableNote(2, 96, 5));
}

// The swap flag only exchanges lanes 1 and 5 of kind 0: note 100 is lane 1 normally and lane 5
// swapped, and note 101 goes the other way.
TEST(LaneMap, LaneOfNotes) {
  struct Case {
    int kind, difficulty, note;
    bool swap;
    int lane;
  };
  // Kind 14 puts note n on lane n minus 20 (21 to 1, 108 to 88), and kind 7 note 29 lands on lane
  // 9. Kind 2 note 101, one past its 96 to 100 range, has no lane (-1).
  const std::vector<Case> cases = {
      {0, 3, 96, false, 0},  {0, 3, 97, false, 2},  {0, 3, 99, false, 4},  {0, 3, 100, false, 1},
      {0, 3, 101, false, 5}, {0, 3, 100, true, 5},  {0, 3, 101, true, 1},  {0, 4, 95, false, 0},
      {0, 4, 96, false, 0},  {0, 4, 98, false, 3},  {2, 0, 60, false, 1},  {2, 3, 100, false, 5},
      {3, 1, 73, false, 2},  {7, 0, 24, false, 2},  {7, 0, 25, false, 1},  {7, 0, 29, false, 9},
      {6, 3, 98, false, 5},  {12, 2, 84, false, 2}, {12, 2, 87, false, 1}, {8, 0, 48, false, 28},
      {14, 0, 21, false, 1}, {14, 0, 108, false, 88}, {4, 0, 36, false, 1}, {2, 3, 101, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " note " << c.note);
    EXPECT_EQ(LaneMap::NoteLane(c.kind, c.note, c.difficulty, c.swap), c.lane);
  }
  // The optional fifth argument reports the drum piece: note 95 at difficulty 4 is lane 0 and
  // piece 1.
  int piece = 0;
  EXPECT_EQ(LaneMap::NoteLane(0, 95, 4, false, &piece), 0);
  EXPECT_EQ(piece, 1);
}

// Each row lists the colour and fret slot by lane index, ending with the first lane that has none
// (-1). For kind 0, lane 1 is slot 4 on four lanes but slot 5 on five lanes.
TEST(LaneMap, FretSlotsAndColours) {
  struct Row {
    int kind, laneCount;
    std::vector<int> colour, fret;
  };
  const std::vector<Row> rows = {
      {0, 4, {0, 2, 3, 4, 1, -1}, {0, 4, 1, 2, 3, 4, 2, 3, 4, -1}},
      {0, 5, {0, 2, 3, 4, 5, 1, -1}, {0, 5, 1, 2, 3, 4, 2, 3, 5, -1}},
      {2, 5, {0, 1, 2, 3, 4, 5, -1}, {0, 1, 2, 3, 4, 5, -1}},
      {3, 5, {0, 1, 2, 3, 4, 5, -1}, {0, 1, 2, 3, 4, 5, -1}},
      {13, 7, {0, 2, 3, 6, 4, 7, 1, 8, -1}, {0, 6, 1, 2, 4, 6, 3, 5, 7, -1}},
      {7, 6, {0, 2, 1, 5, 4, 3, -1, -1, -1, 9, -1}, {0, 2, 1, 5, 4, 3, -1, -1, -1, 6, -1}},
      {12, 4, {0, 2, 4, 3, 1, -1}, {0, 4, 1, 3, 2, 0, -1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "kind " << r.kind << " lanes " << r.laneCount);
    for (size_t lane = 0; lane < r.colour.size(); ++lane)
      EXPECT_EQ(LaneMap::ColourIndex(static_cast<int>(lane), r.kind, r.laneCount), r.colour[lane]) << lane;
    for (size_t lane = 0; lane < r.fret.size(); ++lane)
      EXPECT_EQ(LaneMap::FretIndex(static_cast<int>(lane), r.kind, r.laneCount), r.fret[lane]) << lane;
  }
  // Wide boards: the lane itself, but never outside the 92 slots.
  EXPECT_EQ(LaneMap::FretIndex(88, 14, 88), 88);
  // Wide boards use the lane as its slot only inside 0 to 91; -20 and 92 both fall outside.
  EXPECT_EQ(LaneMap::FretIndex(-20, 14, 88), -1);
  EXPECT_EQ(LaneMap::FretIndex(92, 14, 88), -1);
  // Combinations the tables do not hold have no slot at all.
  EXPECT_EQ(LaneMap::FretIndex(1, 0, 7), -1);
  // Kinds 5 and 12 have no five-lane table, and kind 15 has no table at all.
  EXPECT_EQ(LaneMap::FretIndex(1, 5, 5), -1);
  EXPECT_EQ(LaneMap::FretIndex(1, 12, 5), -1);
  EXPECT_EQ(LaneMap::FretIndex(1, 15, 5), -1);
}

// For kind 0, only 5 survives as asked; every other request, including 0, negatives and 1000,
// falls back to 4. The inner loop checks that lanes 0 to 4 of that fallback still have slots.
TEST(LaneMap, LaneCountsAreAlwaysPlayable) {
  EXPECT_EQ(LaneMap::NormalLaneCount(0, 5), 5);
  for (int bad : {0, 3, 6, 7, -1, 1000}) {
    const int lanes = LaneMap::NormalLaneCount(0, bad);
    EXPECT_EQ(lanes, 4) << bad;
    for (int lane = 0; lane <= 4; ++lane) EXPECT_GE(LaneMap::FretIndex(lane, 0, lanes), 0);
  }
  EXPECT_EQ(LaneMap::NormalLaneCount(13, 4), 7);
  EXPECT_EQ(LaneMap::NormalLaneCount(7, 5), 6);
  EXPECT_EQ(LaneMap::NormalLaneCount(14, 5), 88);
  EXPECT_EQ(LaneMap::NormalLaneCount(12, 5), 4);
  EXPECT_EQ(LaneMap::NormalLaneCount(9, 5), 49);
  EXPECT_EQ(LaneMap::NormalLaneCount(2, 9), 5);
}

// The level's set-up and a player's own normalisation share the counts a kind fixes;
// only drums, five-fret guitars and plain keys take theirs from the controller.
TEST(LaneMap, FixedLaneCountsMatchTheBoards) {
  // Zero entries mark kinds whose count comes from the controller; the normalisation check below
  // skips them.
  const int32_t fixedCount[kInstrumentCount] = {0, 0, 0, 0, 49, 7, 6, 6, 88, 49, 0, 0, 4, 7, 88};
  for (int32_t kind = 0; kind < kInstrumentCount; ++kind) {
    EXPECT_EQ(LaneMap::FixedLaneCount(kind), fixedCount[kind]) << kind;
    if (fixedCount[kind] == 0) continue;
    // Whatever count is requested, even 0 or 88, a fixed kind returns its own; kind 12 gives 4
    // when asked for 88.
    for (int32_t requested : {0, 4, 5, 7, 88}) EXPECT_EQ(LaneMap::NormalLaneCount(kind, requested), fixedCount[kind]);
  }
  // Kinds just below and just above the valid range both report no fixed count.
  EXPECT_EQ(LaneMap::FixedLaneCount(-1), 0);
  EXPECT_EQ(LaneMap::FixedLaneCount(kInstrumentCount), 0);
}

// Only kinds 0, 12 and 13 map pads to lanes here; kind 2 gives 0 for every pad, as does pad 4,
// which lies past the four pads.
TEST(LaneMap, PadsIndexesAndEffects) {
  const int dance[4] = {1, 3, 4, 2}, d4[4] = {1, 4, 3, 2}, d5[4] = {5, 1, 4, 3}, d7[4] = {1, 4, 8, 7};
  for (int pad = 0; pad < 4; ++pad) {
    EXPECT_EQ(LaneMap::PadToLane(12, 4, pad), dance[pad]);
    EXPECT_EQ(LaneMap::PadToLane(0, 4, pad), d4[pad]);
    EXPECT_EQ(LaneMap::PadToLane(0, 5, pad), d5[pad]);
    EXPECT_EQ(LaneMap::PadToLane(13, 7, pad), d7[pad]);
    EXPECT_EQ(LaneMap::PadToLane(2, 5, pad), 0);
  }
  EXPECT_EQ(LaneMap::PadToLane(0, 4, 4), 0);
  // Indices 13, 14 and 17 have no entry, while 15 and 16 fill the gaps at 4 and 9 that the first
  // thirteen skip.
  const std::vector<int> a = {0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 14, -1, -1, 4, 9, -1};
  for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(LaneMap::TrackToIndexA(static_cast<int>(k)), a[k]) << k;
  // B runs the other way from A for these rows: A sends 15 to 4 and B sends 4 to 15; A sends 16 to
  // 9 and B sends 9 to 16.
  const std::vector<int> b = {0, 1, 2, 3, 15, 4, 5, 6, 7, 16, 8, 9, 10, 11, 12, -1};
  for (size_t k = 0; k < b.size(); ++k) EXPECT_EQ(LaneMap::TrackToIndexB(static_cast<int>(k)), b[k]) << k;
  EXPECT_EQ(LaneMap::TrackToIndexA(-1), -1);
  // Effects 0, 2, 5, 7, 8 and 10 have their own slots (30, 31, 26, 27, 28, 29); the rest up to 10
  // share slot 25.
  const std::vector<int> fx = {30, 25, 31, 25, 25, 26, 25, 27, 28, 25, 29};
  for (size_t e = 0; e < fx.size(); ++e) EXPECT_EQ(LaneMap::EffectSlot(static_cast<int>(e)), fx[e]) << e;
  EXPECT_EQ(LaneMap::EffectSlot(11), -1);
  EXPECT_EQ(LaneMap::EffectSlot(-1), -1);
}

TEST(LaneMap, CanPlayPart) {
  const bool present[6] = {true, false, false, true, false, false};
  const bool absent[6] = {false, true, true, true, true, true};
  const bool empty[6] = {true, false, false, false, false, false};
  EXPECT_TRUE(LaneMap::CanPlayPart(0, 13, present));
  EXPECT_FALSE(LaneMap::CanPlayPart(0, 2, present));
  EXPECT_TRUE(LaneMap::CanPlayPart(1, 3, present));
  EXPECT_FALSE(LaneMap::CanPlayPart(1, 6, present));
  EXPECT_TRUE(LaneMap::CanPlayPart(2, 12, present));
  EXPECT_FALSE(LaneMap::CanPlayPart(3, 9, present));
  EXPECT_TRUE(LaneMap::CanPlayPart(4, 14, present));
  EXPECT_TRUE(LaneMap::CanPlayPart(6, 7, present));
  EXPECT_TRUE(LaneMap::CanPlayPart(7, 12, present));
  EXPECT_FALSE(LaneMap::CanPlayPart(8, 2, present));
  EXPECT_FALSE(LaneMap::CanPlayPart(2, 2, absent));
  EXPECT_FALSE(LaneMap::CanPlayPart(2, 2, empty));
  // No availability: only the controller decides.
  EXPECT_TRUE(LaneMap::CanPlayPart(0, 0, nullptr));
  EXPECT_TRUE(LaneMap::CanPlayPart(5, 13, nullptr));
  EXPECT_FALSE(LaneMap::CanPlayPart(1, 0, nullptr));
  EXPECT_TRUE(LaneMap::CanPlayPart(1, 2, nullptr));
  EXPECT_FALSE(LaneMap::CanPlayPart(3, 4, nullptr));
  EXPECT_FALSE(LaneMap::CanPlayPart(8, 0, nullptr));
}

TEST(LaneMap, MirrorDrumLane) {
  // Five lanes: slots 1..5 mirror to 5..1.
  EXPECT_EQ(LaneMap::MirrorDrumLane(2, 0, 5), 1);  // slot 1 -> slot 5
  EXPECT_EQ(LaneMap::MirrorDrumLane(3, 0, 5), 5);  // slot 2 -> slot 4
  EXPECT_EQ(LaneMap::MirrorDrumLane(4, 0, 5), 4);  // slot 3 stays
  EXPECT_EQ(LaneMap::MirrorDrumLane(0, 0, 5), 0);
  EXPECT_EQ(LaneMap::MirrorDrumLane(2, 2, 5), 2);  // not a drum kind
}

// Difficulty 4 reads the difficulty-3 mix text, any text may come before the bracket, and a
// trailing noflip clears the flag.
TEST(LaneMap, ParseMixEvent) {
  struct Case {
    int difficulty;
    const char* text;
    bool match, flip;
  };
  const std::vector<Case> cases = {
      {3, "[mix 3 drums0d]", true, true},  {4, "[mix 3 drums0d]", true, true},
      {3, "[mix 3 drums0]", true, false},  {3, "[mix 2 drums0d]", false, false},
      {2, "[mix 2 drums1d]", true, true},  {3, "[mix 3 drums0dnoflip]", true, false},
      {3, "x [mix 3 drums2d]", true, true}, {3, "[mix 3 guitar0d]", false, false},
      {3, "[mix 3", false, false},         {0, "[mix x drums0d]", true, true},
      {3, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.difficulty << " " << c.text);
    // The flag starts as the opposite of the expected value, so a match that never writes it
    // fails. Unmatched cases leave it unchecked.
    bool flip = !c.flip;
    EXPECT_EQ(LaneMap::ParseMixEvent(c.difficulty, c.text, &flip), c.match);
    if (c.match) {
      EXPECT_EQ(flip, c.flip);
    }
  }
}
