// The history of text lines the game client's status and the lobby's chat keep: the
// newest lines in order at any limit, the logging append's line in the game log (a
// peer's repeats folded under the log's bounds, control bytes escaped), the quiet
// append's none.
#include "core/text_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

TEST(TextLinesTest, KeepsTheNewestLinesInOrder) {
  struct Case {
    const char* name;
    int32_t limit;  // set after Reset; 0 and 60 are out of range
    int appends;
    int32_t wantCount;
    int wantFirst;  // number of the oldest kept line
  };
  const Case cases[] = {
      {"default limit, eleven lines", TextLines::kDefaultLimit, 11, 10, 2},
      {"below the limit", 10, 4, 4, 1},
      {"limit 0 keeps one line", 0, 3, 1, 3},
      {"limit above the slots keeps 50", 60, 55, 50, 6},
  };
  for (const Case& c : cases) {
    for (bool logged : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (logged ? ", logged" : ", quiet"));
      testsupport::TempDir dir;
      TextLines t;
      t.Reset();
      t.limit = c.limit;
      for (int i = 1; i <= c.appends; ++i) {
        const std::string line = "line " + std::to_string(i);
        if (logged) {
          EXPECT_TRUE(t.AddLine(line));
        } else {
          t.AppendQuiet(line);
        }
      }
      ASSERT_EQ(t.count, c.wantCount);
      for (int32_t k = 0; k < t.count; ++k) EXPECT_EQ(t.lines[static_cast<size_t>(k)], "line " + std::to_string(c.wantFirst + k));
      EXPECT_EQ(dir.GameLogTexts().size(), logged ? static_cast<size_t>(c.appends) : 0u);
    }
  }
  TextLines neverReset;  // limit 0 without Reset must stay inside the array
  neverReset.AppendQuiet("a");
  neverReset.AddLine("b");
  EXPECT_EQ(neverReset.count, 1);
  EXPECT_EQ(neverReset.lines[0], "b");
}

TEST(TextLinesTest, ResetEmptiesEveryLineAndKeepsTen) {
  TextLines t;
  t.limit = 50;
  for (int i = 0; i < 50; ++i) t.AppendQuiet("x");
  t.Reset();
  EXPECT_EQ(t.limit, 10);
  EXPECT_EQ(t.count, 0);
  for (const std::string& line : t.lines) EXPECT_TRUE(line.empty());
}

// A line a peer caused goes into the history every time, but its repeats are folded in
// the log; a line's control bytes never reach the log as such.
TEST(TextLinesTest, APeersLinesAreLoggedUnderTheBoundsAndEscaped) {
  testsupport::TempDir dir;
  TextLines t;
  t.Reset();
  constexpr int kRepeats = 500;
  for (int i = 0; i < kRepeats; ++i) t.AddLine("Receive:Said Again", true);
  t.AddLine("two\nlines", true);
  EXPECT_EQ(t.count, 10);
  EXPECT_EQ(t.lines[9], "two\nlines") << "the history keeps the text as it came";
  const auto log = dir.GameLogTexts();
  EXPECT_EQ(testsupport::CountOf(log, "Receive:Said Again"), 20u) << "the rest of the burst is only counted";
  EXPECT_EQ(testsupport::CountOf(log, "two\\x0Alines"), 1u);
}

}  // namespace
