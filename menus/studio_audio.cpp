/*
 * Plays a song's stems for the music studio through a SongAudio of its own, behind the StudioAudio
 * interface. MakeSongStudioAudio builds one, loads the folder and hands it out only when a stem
 * loaded. Every state read locks the SongAudio's recursive mutex.
 */
#include "menus/studio_audio.h"

#include "core/settings.h"
#include "devices/audio/song_audio.h"

namespace menus {
namespace {

class SongStudioAudio : public StudioAudio {
 public:
  explicit SongStudioAudio(const MixerSettings* mixer) { audio_.ApplyMixer(mixer); }
  ~SongStudioAudio() override { audio_.ReleaseVoices(); }

  // Loads the stems, applies the held mixer to the new voices and runs one Update so buffers are
  // filled before Start; false when no stem got a voice.
  bool Load(const std::u16string& folder) {
    if (!audio_.LoadStems(folder)) return false;
    audio_.ApplyMixer(audio_.mixer);
    audio_.Update();
    return AnyStem();
  }
  bool HasStem(int32_t stem) const override {
    std::lock_guard<std::recursive_mutex> lock(audio_.mutex);
    return audio_.stems && stem >= 0 && stem < kStems && audio_.stems[stem].sourceVoice != nullptr;
  }
  bool AnyStem() const override {
    for (int32_t i = 0; i < kStems; ++i)
      if (HasStem(i)) return true;
    return false;
  }
  void Update() override { audio_.Update(); }
  bool Start() override { return audio_.Start(); }
  bool Pause() override { return audio_.Pause(); }
  bool Stop() override { return audio_.Stop(); }
  bool Playing() const override {
    std::lock_guard<std::recursive_mutex> lock(audio_.mutex);
    return audio_.playing;
  }
  double PositionMs() override { return audio_.GetPositionMs(false); }
  bool SeekMs(double ms) override { return audio_.SeekMs(ms); }
  double LengthMs() const override {
    std::lock_guard<std::recursive_mutex> lock(audio_.mutex);
    return static_cast<double>(audio_.songLength) * 1000.0;
  }
  void ChangeMix(const std::function<void()>& change) override {
    std::lock_guard<std::recursive_mutex> lock(audio_.mutex);
    change();
    audio_.ApplyMixer(audio_.mixer);
  }
  float Meter(int32_t stem) override {
    std::lock_guard<std::recursive_mutex> lock(audio_.mutex);
    // HasStem locks the same mutex again; the mutex is recursive, so this nesting does not block.
    return HasStem(stem) ? audio_.stems[stem].ReadMeter() : 0.0f;
  }

 private:
  // Mutable so the const queries can lock its mutex.
  mutable SongAudio audio_;
};

}  // namespace

std::unique_ptr<StudioAudio> MakeSongStudioAudio(const std::u16string& folder, const MixerSettings* mixer) {
  auto audio = std::make_unique<SongStudioAudio>(mixer);
  if (!audio->Load(folder)) return nullptr;
  return audio;
}

}  // namespace menus
