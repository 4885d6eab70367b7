// The game types the players choose before a song: together, against each other, or
// faster. The session, the recorder's header and the network message that changes it
// carry the type as its number.
#pragma once

#include <cstdint>

enum class GameType : int32_t {
  kCoop = 0,
  kVersus = 1,
  kSpeedy120 = 2,  // the song at 1.2 times its speed
  kSpeedy140 = 3,
  kSpeedy160 = 4,
  kLastManStanding = 5,  // the speed steps up while the song plays
  kWeakestLink = 6,      // the lowest gain of each round is eliminated
};

inline constexpr int32_t kGameTypeCount = 7;

constexpr int32_t GameTypeIndex(GameType type) { return static_cast<int32_t>(type); }
// A type stored as its number compares with a type by name: `gameType == GameType::kVersus`.
constexpr bool operator==(int32_t index, GameType type) { return index == GameTypeIndex(type); }

// A type number no menu offers but a peer's message may set.
inline constexpr int32_t kUnofferedGameType = kGameTypeCount;

// The players play against each other (versus, last man standing, weakest link):
// no revives, no rating, and the best survivor wins. The unoffered type counts with them.
constexpr bool IsHeadToHead(int32_t type) {
  return type == GameType::kVersus ||
         (type >= GameTypeIndex(GameType::kLastManStanding) && type <= kUnofferedGameType);
}
