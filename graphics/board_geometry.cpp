// Lane placement on the arc of the neck, and the left-to-right layout of the boards.
#include "graphics/board_geometry.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/log.h"
#include "core/utils.h"
#include "song/instrument.h"

namespace graphics {

namespace {

// Trigonometry in double precision, rounded back as the rest of the maths is single.
float Sin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float Cos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float Tan(float a) { return static_cast<float>(std::tan(static_cast<double>(a))); }

}  // namespace

// Returns the clamped lane count and fills `visibleOut` from `visibleIn`, so the row keeps only
// values its frets and lines can index.
int32_t BoardGeometry::RowLaneCounts(std::u16string_view row, int32_t laneCount, int32_t maxLaneCount,
                                     const int32_t visibleIn[2], int32_t visibleOut[2]) {
  // HARDENING: a lane count outside the row's slots would index past its frets and
  // lines; it is clamped, with a line naming the row.
  if (laneCount < 0 || laneCount > maxLaneCount) {
    // Logged at level 0, and the row's name comes first so the message says which row was set up
    // wrong.
    Log(0, std::u16string(row) + u": lane count " + ToWide(std::to_string(laneCount)) + u" out of range");
    laneCount = std::clamp(laneCount, 0, maxLaneCount);
  }
  // Each of the two panes is copied with negatives raised to 0, e.g. visibleIn {3, -2} gives {3,
  // 0}; a null `visibleIn` gives {0, 0}.
  for (int s = 0; s < 2; ++s) visibleOut[s] = std::max(0, visibleIn ? visibleIn[s] : 0);
  return laneCount;
}

void BoardGeometry::LanePositions(Transform& out, int32_t lane, int32_t laneCount, int32_t kind, bool lefty,
                                  int32_t mode, bool edge, float laneOffset) {
  // All three fields are reset first, so every early return leaves the board centre at unit scale
  // and with no turn.
  out.position = glm::vec3(0.0f);
  out.scale = glm::vec3(1.0f);
  out.rotation = glm::vec3(0.0f);
  // Without `edge`, lanes are 1-based: lane 0 (the open lane) stays at the centre and lane 1
  // becomes index 0 below.
  if (!edge) {
    if (lane == 0) return;
    --lane;
  }
  // A board without lanes has no widths to divide; it keeps the centre.
  if (laneCount <= 0) return;

  // `half` and `rest` count the lanes of each width; `parity` picks this lane's width, with even
  // indices taking the first width.
  int32_t half = laneCount / 2;
  int32_t parity = lane & 1;
  // Narrow-first flips the parity, so even lanes are narrow, and moves one more lane into `half`.
  if (mode == static_cast<int32_t>(LaneSpacing::kNarrowFirst)) {
    parity ^= 1;
    half += 1;
  }
  const int32_t rest = laneCount - half;

  float narrow = 0.0f;
  float wide = 0.0f;
  if (mode == static_cast<int32_t>(LaneSpacing::kEqual)) {
    // Example: with 5 equal lanes each takes kArcSpan / 5, and lane 2's centre below works out to
    // 2/5 + 1/10 - 1/2 of the span, i.e. angle 0.
    narrow = wide = kArcSpan / static_cast<float>(laneCount);
  } else if (mode == static_cast<int32_t>(LaneSpacing::kWideFirst) ||
             mode == static_cast<int32_t>(LaneSpacing::kNarrowFirst)) {
    // The widths are chosen so that `rest` wide lanes and `half` narrow ones fill the span.
    // Example: wide-first with 5 lanes gives half 2 and rest 3, so narrow = span / 6.5 and 3 x
    // 1.5n + 2n = span.
    narrow = kArcSpan / (static_cast<float>(rest) * 1.5f + static_cast<float>(half));
    wide = 1.5f * narrow;
  }
  const float laneWidth = parity == 1 ? narrow : wide;
  const float firstWidth = mode == static_cast<int32_t>(LaneSpacing::kNarrowFirst) ? narrow : wide;

  // This is the angle of the lane's centre. Because widths alternate, k lanes before this one plus
  // half of its own always sum to (wide + narrow) / 2 x k + firstWidth / 2, for both odd and even
  // k.
  float a = (wide + narrow) / 2.0f * static_cast<float>(lane) + firstWidth / 2.0f - kHalfArc;
  // `r` is the distance from the arc's centre to the middle of the lane's chord, slightly less
  // than kRadius.
  const float r = Cos(laneWidth / 2.0f) * kRadius;
  // 2 r tan(w/2) is the chord length, i.e. 2 kRadius sin(w/2); dividing by the model's authored
  // width stretches the model to fill it.
  out.scale.x = 2.0f * r * Tan(laneWidth / 2.0f) / kLaneModelWidth;

  const bool mirrored = lefty && !IsDrumKind(kind);
  // Mirroring negates the angle before the offset is applied, so a positive `laneOffset` shifts
  // toward smaller angles on both normal and mirrored boards.
  if (mirrored) a = -a;
  a -= laneWidth * laneOffset;

  // The arc's centre is at (0, -kRadius), so at angle 0 the lane sits at y = r - kRadius, just
  // below the board origin.
  const glm::vec3 centre(r * Sin(a), r * Cos(a) - kRadius, 0.0f);
  out.position = centre;
  out.rotation.x = -a;
  if (!edge) return;

  // The boundary is where the chord starts: half a chord to the left of the lane's
  // centre (to the right on a mirrored board), turned with the lane.
  const float along = (mirrored ? 1.0f : -1.0f) * 0.5f * kLaneModelWidth * out.scale.x;
  // Steps along the chord's direction (cos(-a), sin(-a)). Boundaries keep scale 1 on x, so
  // boundary models are not stretched to the lane.
  out.position = glm::vec3(centre.x + along * Cos(-a), centre.y + along * Sin(-a), 0.0f);
  out.scale.x = 1.0f;
}

void BoardLayout::Allocate() {
  input.fill(BoardSlot());
  ordered.fill(BoardSlot());
  count = localCount = remoteCount = orderedCount = 0;
}

bool BoardLayout::Append(bool wide, bool remote) {
  if (count >= kMaxBoards) return false;
  BoardSlot& s = input[static_cast<size_t>(count)];
  // The slot is reset in full, so a slot left over from an earlier frame brings back no order,
  // width or share.
  s = BoardSlot();
  s.wide = wide ? 1 : 0;
  s.remote = remote ? 1 : 0;
  ++count;
  if (remote) {
    ++remoteCount;
  } else {
    ++localCount;
  }
  return true;
}

// Example: input L, R, R, L, R (players 0 to 4) with 3 remotes gives leftRemotes 1, so the ordered
// list is 1, 0, 3, 2, 4.
void BoardLayout::Order() {
  orderedCount = 0;
  auto take = [this](bool remote, int32_t limit, bool mark) {
    int32_t taken = 0;
    for (int32_t i = 0; i < count && taken < limit && orderedCount < kMaxBoards; ++i) {
      BoardSlot& s = input[static_cast<size_t>(i)];
      if (s.order != -1 || (s.remote != 0) != remote) continue;
      // Only the left pass writes `order` into `input`. That is what makes the last pass skip the
      // remotes already placed; locals need no mark because the remote flag already filters them.
      if (mark) s.order = i;
      BoardSlot& o = ordered[static_cast<size_t>(orderedCount++)];
      o = s;
      o.order = i;
      ++taken;
    }
  };
  const int32_t leftRemotes = remoteCount / 2;
  take(true, leftRemotes, true);
  take(false, localCount, false);
  take(true, remoteCount - leftRemotes, false);
}

int32_t BoardLayout::OrderedIndexOf(int32_t board) const {
  for (int32_t i = 0; i < orderedCount; ++i) {
    if (ordered[static_cast<size_t>(i)].order == board) return i;
  }
  // When the board is not in the ordered list (for instance before Order), its own index is
  // returned; callers check the result against orderedCount.
  return board;
}

BoardLayout::Spacing BoardLayout::Widths(int32_t board, float avail, float normalWidth, float wideWidth, float height,
                                         bool square, float remoteScale) {
  Spacing out;
  out.index = OrderedIndexOf(board);
  float total = 0.0f;
  for (int32_t i = 0; i < orderedCount; ++i) {
    BoardSlot& s = ordered[static_cast<size_t>(i)];
    s.width = s.wide ? wideWidth : normalWidth;
    s.height = square ? s.width : height;
    if (s.remote) {
      s.width *= remoteScale;
      s.height *= remoteScale;
    }
    total += s.width;
  }
  // When the boards fit, any spare width goes to the remote boards, in proportion to their aspect
  // weights. Each remote grows no wider than its unscaled width, and its height grows with it.
  if (total <= avail) {
    if (remoteCount != 0) {
      float remoteShares = 0.0f;
      for (int32_t i = 0; i < orderedCount; ++i) {
        BoardSlot& s = ordered[static_cast<size_t>(i)];
        s.share = s.wide ? kWideAspect : kNormalAspect;
        if (s.remote) remoteShares += s.share;
      }
      const float spare = avail - total;
      for (int32_t i = 0; i < orderedCount; ++i) {
        BoardSlot& s = ordered[static_cast<size_t>(i)];
        if (!s.remote || remoteShares <= 0.0f) continue;
        s.share /= remoteShares;
        const float full = s.wide ? wideWidth : normalWidth;
        // Example: avail 1000, one local at 300 and one remote at 150 (remoteScale 0.5). The spare
        // is 550, the share is 1, so the remote grows to min(700, 300) = 300 and its height
        // doubles.
        const float grown = std::min(s.width + s.share * spare, full);
        if (s.width > 0.0f) s.height *= grown / s.width;
        s.width = grown;
      }
      total = 0.0f;
      for (int32_t i = 0; i < orderedCount; ++i) total += ordered[static_cast<size_t>(i)].width;
    }
  } else if (total > 0.0f) {
    // Boards that do not fit are all shrunk by the same ratio, so their widths sum exactly to
    // `avail`.
    const float shrink = avail / total;
    for (int32_t i = 0; i < orderedCount; ++i) {
      BoardSlot& s = ordered[static_cast<size_t>(i)];
      s.width *= shrink;
      s.height *= shrink;
    }
  }
  // What is left over is split into two equal gaps per board, one on each side. Continuing the
  // example above: (1000 - 600) / 4 = 100.
  if (total < avail && count > 0) out.gap = (avail - total) / (2.0f * static_cast<float>(count));
  // `left` sums the widths and both gaps of the boards before this one, e.g. 300 + 200 = 500 for
  // the second board; callers add one more gap to reach the board's own edge.
  for (int32_t i = 0; i < out.index && i < orderedCount; ++i) {
    out.left += ordered[static_cast<size_t>(i)].width + 2.0f * out.gap;
  }
  return out;
}

platform::gfx::Viewport BoardLayout::Viewport(int32_t board, bool bottom, float remoteScale, int32_t screenWidth,
                                              int32_t screenHeight) {
  platform::gfx::Viewport vp;
  if (screenWidth <= 0 || screenHeight <= 0) return vp;
  const float w = static_cast<float>(screenWidth);
  const float h = static_cast<float>(screenHeight);
  const float aspect = w / h;
  // This equals h x 1.18 x 0.666: a board two thirds of the screen high at the normal aspect. For
  // 1920x1080 it gives about 849 for normal boards and 1683 for wide ones.
  const float normalWidth = w / (aspect / kNormalAspect) * 0.666f;
  const float wideWidth = w / (aspect / kWideAspect) * 0.666f;
  const Spacing sp = Widths(board, w, normalWidth, wideWidth, h * 0.666f, false, remoteScale);
  if (sp.index < 0 || sp.index >= orderedCount) return vp;
  const BoardSlot& s = ordered[static_cast<size_t>(sp.index)];
  // HARDENING: a viewport larger than the screen, or hanging off it, is refused by the
  // device; whatever size a board is asked for, the viewport stays on the screen.
  vp.width = std::clamp(static_cast<int>(s.width), 0, screenWidth);
  vp.height = std::clamp(static_cast<int>(s.height), 0, screenHeight);
  vp.x = std::clamp(static_cast<int>(sp.left + sp.gap), 0, screenWidth - vp.width);
  vp.y = bottom ? screenHeight - vp.height : 0;
  return vp;
}

// Widths run in units where the screen height is 1440, with square boards; the result is the
// board's offset from the screen centre, plus its scale relative to `baseWidth`.
void BoardLayout::Arrange(float screenWidth, float screenHeight, float baseWidth, glm::vec2& position,
                          glm::vec2& scale, float fill, int32_t board, float remoteScale) {
  position = glm::vec2(0.0f);
  scale = glm::vec2(0.0f);
  if (screenWidth <= 0.0f || screenHeight <= 0.0f || baseWidth <= 0.0f) return;
  const float avail = screenWidth / screenHeight * 1440.0f;
  const Spacing sp = Widths(board, avail, baseWidth, baseWidth * 1.9830508f, 0.0f, true, remoteScale);
  if (sp.index < 0 || sp.index >= orderedCount) return;
  const float requestedWidth = ordered[static_cast<size_t>(sp.index)].width;

  bool anyNormal = false;
  for (int32_t i = 0; i < orderedCount; ++i) anyNormal = anyNormal || !ordered[static_cast<size_t>(i)].wide;
  float sum = 0.0f;
  for (int32_t i = 0; i < orderedCount; ++i) {
    BoardSlot& s = ordered[static_cast<size_t>(i)];
    // Wide boards are scaled down by this factor only when the row also holds a normal board.
    if (anyNormal && s.wide) {
      s.width *= 0.50427353f;
      s.height *= 0.50427353f;
    }
    sum += s.width;
  }
  // Scales the whole row to fill the fraction `fill` of the available width. Any board that would
  // then be wider than `baseWidth` is set square at `baseWidth`.
  const float factor = sum > 0.0f ? avail * fill / sum : 0.0f;
  for (int32_t i = 0; i < orderedCount; ++i) {
    BoardSlot& s = ordered[static_cast<size_t>(i)];
    s.width *= factor;
    s.height *= factor;
    if (s.width > baseWidth) s.width = s.height = baseWidth;
  }
  const BoardSlot& s = ordered[static_cast<size_t>(sp.index)];
  scale = glm::vec2(s.width / baseWidth, s.height / baseWidth);
  // The position uses the width from Widths (before the rescale above) and measures from the
  // screen's centre; e.g. at 16:9, avail is 2560, so x is taken relative to 1280.
  position = glm::vec2(requestedWidth / 2.0f + sp.left + sp.gap - avail / 2.0f, 0.0f);
}

}  // namespace graphics
