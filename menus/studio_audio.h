// The music studio's song: its stems played together and mixed per stem (levels,
// mute, solo) from a mixer the studio owns, with a meter per stem read from what
// its voice plays. The game's is a SongAudio (MakeSongStudioAudio); the menus'
// harness may give a fake. Every call may come from the main thread while the
// studio's player thread pumps (Update): the implementation locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct MixerSettings;

namespace menus {

class StudioAudio {
 public:
  static constexpr int32_t kStems = 13;
  virtual ~StudioAudio() = default;
  // Whether the song has this stem (0..12, the mixer's order).
  virtual bool HasStem(int32_t stem) const = 0;
  virtual bool AnyStem() const = 0;
  // The stream service: refills the stems' buffers and applies the mixer.
  virtual void Update() = 0;
  virtual bool Start() = 0;
  virtual bool Pause() = 0;
  virtual bool Stop() = 0;
  virtual bool Playing() const = 0;
  virtual double PositionMs() = 0;
  // A time inside the song (the caller clamps it).
  virtual bool SeekMs(double ms) = 0;
  virtual double LengthMs() const = 0;
  // Runs `change` on the mixer under the stream service's lock (the player thread reads
  // the mixer as it refills), then applies its levels, mutes and solos to the voices.
  virtual void ChangeMix(const std::function<void()>& change) = 0;
  // The stem's peak level as its voice plays it, 0..1; 0 for a stem it does not have.
  virtual float Meter(int32_t stem) = 0;
};

// The stems of `folder` in a SongAudio of their own, mixed by `mixer` (which must
// outlive it), buffers filled; null when the folder has no stem.
std::unique_ptr<StudioAudio> MakeSongStudioAudio(const std::u16string& folder, const MixerSettings* mixer);

}  // namespace menus
