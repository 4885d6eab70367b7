// What one game sends with the most any honest client carries: fifteen local players
// (the player limit) on pro keys, each playing a part that asks for a chord of two
// keys every 50 ms (sixteenth notes at 300 beats a minute, 40 notes a second) and
// hitting every note, the game's frames at 60 a second; half-way through, all of them
// pause at once (the game's own pause when its window loses the focus), which lets go
// of every key lane of every board. The players are the game's own, judging as in
// play; what each frame sends is kept with the frame's time.
#pragma once

#include <cstdint>
#include <vector>

#include "net/protocol/net_message.h"

namespace nettest {

struct TimedMessage {
  double ms = 0;  // the frame's time from the start of the song
  net::NetMessage message;
};

struct BandTraffic {
  std::vector<TimedMessage> messages;
  int64_t hits = 0;             // notes the players hit, summed
  int64_t notes = 0;            // notes the parts hold, summed
  int32_t peakPerSecond = 0;    // the most messages in any one second
  double meanPerSecond = 0;     // from the first note to the last, the pause left out
  int32_t pauseBurst = 0;       // messages of the pause's frame
};

// The band for `seconds` of song (notes from the second second on).
BandTraffic PlayBand(double seconds);

}  // namespace nettest
