// Which game types set the players against each other: they play without revives or
// the rating and end with a winner.
#include "game/game_type.h"

#include <gtest/gtest.h>

namespace {

TEST(GameTypes, HeadToHeadAreVersusAndTheEliminationTypes) {
  struct Case {
    int32_t type;
    bool headToHead;
  } cases[] = {
      {GameTypeIndex(GameType::kCoop), false},          {GameTypeIndex(GameType::kVersus), true},
      {GameTypeIndex(GameType::kSpeedy120), false},     {GameTypeIndex(GameType::kSpeedy140), false},
      {GameTypeIndex(GameType::kSpeedy160), false},     {GameTypeIndex(GameType::kLastManStanding), true},
      {GameTypeIndex(GameType::kWeakestLink), true},    {7, true},
      {8, false},                                       {-1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHeadToHead(c.type), c.headToHead) << c.type;
}

}  // namespace
