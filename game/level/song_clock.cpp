/*
 * Keeps a level's song time in milliseconds from a raw timer, either the performance counter or
 * the millisecond clock. Tick adds the raw time since the last read twice: scaled by speed into
 * song time and unscaled into real time. Each speed change ticks first, so time already passed is
 * charged at the old speed, and only then switches. Restart rebases the raw marks, and the ramp
 * game type raises speed by 0.1 every 25 seconds of real time.
 */
#include "game/level/song_clock.h"

#include <cmath>

#include "devices/audio/song_audio.h"
#include "game/game_type.h"
#include "game/level/level_session.h"
#include "platform/clock.h"

namespace {

constexpr double kRampStepMs = 25000.0;
constexpr double kRampWarningMs = 2000.0;
constexpr double kRampIncrement = 0.1;
constexpr int32_t kRampWarningSound = 101;
constexpr GameType kRampGameType = GameType::kLastManStanding;

double SpeedOfGameType(int32_t type) {
  switch (static_cast<GameType>(type)) {
    case GameType::kSpeedy120: return 1.2;
    case GameType::kSpeedy140: return 1.4;
    case GameType::kSpeedy160: return 1.6;
    default: return 1.0;
  }
}

}  // namespace

double SnapSpeed(double speed) { return std::round(speed * 1000.0) / 1000.0; }

SongClock::SongClock(LevelSession* sessionValue) : session(sessionValue) {
  // The millisecond clock here always has 1 ms resolution: nothing to raise.
  const Settings* s = session ? session->settings : nullptr;
  // A sync method of 1 selects the performance counter.
  timer.Start(s && s->SYNCMETHOD == 1);
}

double SongClock::RawTime() const {
  if (timer.usesCounter) {
    const uint64_t counts = static_cast<uint64_t>(platform::PerformanceCounter() - timer.startCount);
    return static_cast<double>(counts) * timer.secondsPerTick * 1000.0;
  }
  // Unsigned difference: correct across the wrap of the 32-bit clock.
  const uint32_t elapsed = platform::TimeGetTime() - timer.startMs;
  return static_cast<double>(elapsed);
}

double SongClock::Tick() {
  const double raw = RawTime();
  // Example: 100 raw ms at speed 1.5 add 150 ms of song time and 100 ms of real time.
  songTime += (raw - lastSongRaw) * speed;
  realTime += raw - lastRealRaw;
  lastSongRaw = raw;
  lastRealRaw = raw;
  return songTime;
}

double SongClock::GetSongTime() const {
  const Settings* s = session ? session->settings : nullptr;
  // Sync method 2 follows the audio stream's position instead of the accumulated time.
  if (s && s->SYNCMETHOD == 2) {
    // FAULT-FIX: a song without audio has no position to follow (there is no stream
    // to ask); the clock's own time stands in rather than no time at all.
    if (SongAudio* audio = session->CurrentAudio()) return audio->GetPositionMs(s->averageStemClock);
  }
  return songTime;
}

void SongClock::Restart(bool keep) {
  const double raw = RawTime();
  lastSongRaw = raw;
  lastRealRaw = raw;
  if (!keep) {
    songTime = 0.0;
    realTime = 0.0;
  }
}

void SongClock::SetSongTime(double songMs) {
  Restart(true);
  songTime = songMs;
}

void SongClock::ApplyGameSpeed() {
  const int32_t type = session ? session->gameType : 0;
  const double newSpeed = SpeedOfGameType(type);
  if (type == kRampGameType) {
    rampStart = 0.0;
    rampLength = kRampStepMs;
    rampIncrement = kRampIncrement;
  }
  // The ramp values above are set even when there are no slots, but then the speed stays
  // unchanged.
  if (!session || !session->Slots()) return;
  if (SongAudio* audio = session->CurrentAudio()) audio->SetSpeed(newSpeed);
  Tick();
  speed = newSpeed;
}

void SongClock::UpdateSpeedRamp() {
  eventBits = 0;
  if (!session || session->gameType != kRampGameType) return;
  if (rampWarningArmed && realTime >= rampStart + rampLength - kRampWarningMs && speed < kMaxSpeed) {
    session->PlaySound(kRampWarningSound);
    eventBits |= kSpeedWarningBit;
    rampWarningArmed = false;
  }
  // Example: from rampStart 0 at speed 1.0, the warning sounds at 23000 ms of real time and the
  // step to 1.1 comes at 25000, which becomes the new rampStart; the step bit is set and the
  // warning rearmed even if the new speed is refused.
  if (realTime >= rampStart + rampLength && speed < kMaxSpeed) {
    rampStart = realTime;
    const double newSpeed = SnapSpeed(speed + rampIncrement);
    if (newSpeed >= kMinSpeed && newSpeed <= kMaxSpeed && session->Slots()) {
      if (SongAudio* audio = session->CurrentAudio()) audio->SetSpeed(newSpeed);
      Tick();
      speed = newSpeed;
    }
    eventBits |= kSpeedStepBit;
    rampWarningArmed = true;
  }
}

bool SongClock::ChangeSpeed(double newSpeed) {
  if (!(newSpeed >= kMinSpeed && newSpeed <= kMaxSpeed)) return false;
  if (session) {
    if (SongAudio* audio = session->CurrentAudio()) audio->SetSpeed(newSpeed);
  }
  Tick();
  speed = newSpeed;
  return true;
}
