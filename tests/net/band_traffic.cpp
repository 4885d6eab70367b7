/*
 * Builds a chart of two-key chords every 50 ms and runs fifteen real Player boards through it,
 * each fed by a KeysBot, on a faked clock at 60 frames a second. The link's send callback stamps
 * each GameMessage, converted by ToWire, with the current frame's time. Half-way through, every
 * player is asked to pause, and that frame's message count is kept. Afterwards, PlayBand sums the
 * hits and the notes, finds the most messages in any sliding second and works out the mean rate
 * over the played span.
 */
#include "tests/net/band_traffic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "core/settings.h"
#include "devices/input_event.h"
#include "game/game_services.h"
#include "game/player.h"
#include "platform/clock.h"
#include "song/midi_file.h"
#include "tests/support/midi_builder.h"

namespace nettest {
namespace {

constexpr int32_t kPlayers = 15;
constexpr int32_t kRealKeys = 14;
// About 16.67 ms a frame.
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kChordMs = 50.0;
constexpr double kFirstChordMs = 1000.0;
constexpr uint32_t kTicksPerChord = 48;  // 50 ms at 120 beats a minute, 480 ticks a beat
// Key pairs in turn, so that no key is asked for twice in a row.
constexpr std::array<std::array<int32_t, 2>, 3> kChords = {{{60, 64}, {62, 65}, {59, 67}}};

// A chord's time from the start of the song and its two keys.
struct Chord {
  double ms;
  std::array<int32_t, 2> keys;
};

// One player's controller: the keys of every chord due by the frame, let go in the
// frame after.
class KeysBot : public PlayerInput {
 public:
  // `chords_` is held by reference; in PlayBand, `chords` is declared before `bots`, so it
  // outlives every bot.
  explicit KeysBot(const std::vector<Chord>& chords) : chords_(chords) {
    getEvents = [this](InputEvent* events, int32_t& count) { return Fetch(events, count); };
  }
  double now = 0;

 private:
  // First releases every key pressed in the previous fetch, then presses the keys of each chord
  // due by `now`. Returns true only if it wrote an event.
  bool Fetch(InputEvent* events, int32_t& count) {
    count = 0;
    auto push = [&](int32_t key, bool pressed) {
      InputEvent& e = events[count++];
      e = InputEvent();
      e.id = button::kMidiNoteBase + static_cast<uint32_t>(key);
      e.pressed = pressed;
      e.value = pressed ? 100 : 0;
    };
    for (int32_t key : held_) push(key, false);
    held_.clear();
    // `next_` only moves forward, so each chord is pressed once; the 1e-6 margin lets a frame time
    // such as 60 × 16.67 that lands just under 1000 still press the chord due at 1000 ms.
    for (; next_ < chords_.size() && chords_[next_].ms <= now + 1e-6; ++next_) {
      for (int32_t key : chords_[next_].keys) {
        push(key, true);
        held_.push_back(key);
      }
    }
    return count > 0;
  }
  const std::vector<Chord>& chords_;
  size_t next_ = 0;
  std::vector<int32_t> held_;
};

// Copies the type and code, cast to unsigned, along with the six arguments and the two strings.
net::NetMessage ToWire(const GameMessage& g) {
  net::NetMessage m;
  m.type = static_cast<uint32_t>(g.type);
  m.code = static_cast<uint32_t>(g.code);
  m.a2 = g.a2, m.a3 = g.a3, m.a4 = g.a4, m.a5 = g.a5, m.a6 = g.a6, m.a7 = g.a7;
  m.str1 = g.str1, m.str2 = g.str2;
  return m;
}

}  // namespace

BandTraffic PlayBand(double seconds) {
  BandTraffic out;
  const double endMs = seconds * 1000.0;
  std::vector<Chord> chords;
  testsupport::MidiFileBuilder midi(480);
  midi.Track("tempo").Tempo(0, 500000).TimeSignature(0, 4, 2);
  testsupport::MidiTrackBuilder& part = midi.Track("PART REAL_KEYS_VL_X");
  // Chords stop 200 ms before the end; for 10 s, 1000 + 50k < 9800 holds up to k = 175, which
  // gives 176 chords.
  for (uint32_t k = 0; kFirstChordMs + kChordMs * k < endMs - 200.0; ++k) {
    const auto& keys = kChords[k % kChords.size()];
    // Tick 960 is two beats, or 1000 ms at 120 beats a minute, matching kFirstChordMs; each note
    // is 10 ticks long.
    for (int32_t key : keys) part.Note(960 + kTicksPerChord * k, key, 10);
    chords.push_back({kFirstChordMs + kChordMs * k, keys});
  }
  MidiFile chart;
  chart.LoadFromBytes(false, midi.Build());
  int32_t track = -1;
  for (int32_t i = 0; i < kMidiTrackSlots; ++i)
    if (chart.tracks[static_cast<size_t>(i)].name == "PART REAL_KEYS_VL_X") track = i;

  platform::ScopedFakeClock clock;
  clock.clock.ms = 100000;
  Settings settings;
  settings.AUDIOCALIBRATION = 0;
  settings.VIDEOCALIBRATION = 0;
  settings.RECORDGAMEPLAY = false;
  // The send lambda reads `frameMs`, so each message carries the time of the frame being updated.
  double frameMs = 0;
  GameNetLink link;
  link.isConnected = [] { return true; };
  link.send = [&](const GameMessage& m) { out.messages.push_back({frameMs, ToWire(m)}); };
  GameContext context;
  context.settings = &settings;
  context.net = &link;
  context.practice = true;  // no neck picture to look for
  context.playerCount = kPlayers;

  std::vector<std::unique_ptr<KeysBot>> bots;
  std::vector<std::unique_ptr<Player>> players;
  for (int32_t i = 0; i < kPlayers; ++i) {
    bots.push_back(std::make_unique<KeysBot>(chords));
    players.push_back(std::make_unique<Player>());
    Player& p = *players.back();
    p.context = &context;
    p.input = bots.back().get();
    p.kind = kRealKeys;
    p.difficulty = 3;
    p.laneCount = 88;
    p.netSlot = i;
    p.SetupBoard(&chart, track);
  }

  // For 10 s, 5000 / 16.67 gives frame 300.
  const int64_t pauseFrame = std::llround(endMs / 2.0 / kFrameMs);
  for (int64_t f = 0; f * kFrameMs <= endMs; ++f) {
    frameMs = static_cast<double>(f) * kFrameMs;
    clock.clock.ms = 100000 + static_cast<uint32_t>(frameMs);
    // Counting before the pause request and the updates makes pauseBurst only that frame's
    // messages.
    const size_t before = out.messages.size();
    if (f == pauseFrame) {
      for (auto& p : players) p->RequestPause();
    }
    for (int32_t i = 0; i < kPlayers; ++i) {
      bots[static_cast<size_t>(i)]->now = frameMs;
      players[static_cast<size_t>(i)]->Update(true, false, frameMs, 1.0f);
    }
    if (f == pauseFrame) out.pauseBurst = static_cast<int32_t>(out.messages.size() - before);
  }

  for (const auto& p : players) out.hits += p->score().hits;
  out.notes = static_cast<int64_t>(chords.size()) * 2 * kPlayers;
  // Messages are in time order, so `end` only moves forward; each window runs from one message's
  // time to 1000 ms later, and end − first is its count.
  for (size_t first = 0, end = 0; first < out.messages.size(); ++first) {
    while (end < out.messages.size() && out.messages[end].ms < out.messages[first].ms + 1000.0) ++end;
    out.peakPerSecond = std::max(out.peakPerSecond, static_cast<int32_t>(end - first));
  }
  if (!chords.empty()) {
    const double from = chords.front().ms, to = chords.back().ms + kChordMs;
    const auto inPlay = std::count_if(out.messages.begin(), out.messages.end(),
                                      [&](const TimedMessage& m) { return m.ms >= from && m.ms < to; });
    // For 10 s, the span runs from 1000 to 9800 ms, or 8.8 s; the pause frame's messages are
    // subtracted from the count in it.
    out.meanPerSecond = static_cast<double>(inPlay - out.pauseBurst) / ((to - from) / 1000.0);
  }
  return out;
}

}  // namespace nettest
