// One song's audio: up to fourteen Ogg Vorbis stems from the song's folder, started
// and stopped together, mixed per stem from the mixer settings and from which
// players are hitting their notes, faded through the set's mastering gain, and the
// play position the song clock can follow.
//
// Four owners each have an object of their own: the song being played, the menus'
// jukebox, the song-list preview and the music studio. The pumping thread calls
// Update while the main thread mixes, fades and reads the position; every operation
// holds the object's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/settings.h"
#include "devices/audio/ogg_stem.h"

// How a song's drums are split over "drums_1.ogg" to "drums_4.ogg".
enum class DrumSplit : int32_t {
  kNone = 0,        // "drums.ogg" (with a lone "drums_1.ogg" beside it)
  kFourParts = 1,   // "drums_1.ogg" to "drums_4.ogg"
  kThreeParts = 2,  // "drums_1.ogg" to "drums_3.ogg"
  kTwoParts = 3,    // "drums_1.ogg" and "drums_2.ogg"
};

class SongAudio {
 public:
  static constexpr int kStemCount = 14;
  // The stem slots (the files are listed in song_audio.cpp).
  static constexpr int kDrumSlot = 0;
  static constexpr int kRhythmSlot = 1;
  static constexpr int kGuitarSlot = 2;
  static constexpr int kKeysSlot = 3;
  static constexpr int kVocalSlot = 4;      // and the two harmony slots after it
  static constexpr int kDrumPartSlot = 7;   // "drums_1.ogg"; the other parts follow
  static constexpr int kSongSlot = 11;
  static constexpr int kPreviewSlot = 13;
  static constexpr int kCrowdSlot = 12;

  SongAudio() = default;
  ~SongAudio();
  SongAudio(const SongAudio&) = delete;
  SongAudio& operator=(const SongAudio&) = delete;

  // Releases the voices and streams and frees the object.
  static void Delete(SongAudio* audio);

  bool LoadStems(std::u16string_view folder);
  bool LoadPreview(const MixerSettings* mix, std::u16string_view folder, double previewStartMs);
  bool ReleaseVoices();
  bool Update();
  bool Start();
  bool Stop();
  bool Pause();
  bool Resume();
  // A one-second rise of the mastering gain on the silenced stems (every stem when
  // forced); the menus start play with Start afterwards.
  void FadeIn(bool force);
  // A one-second fall of the mastering gain; the pump then pauses the voices.
  void FadeOut();
  bool ApplyMixer(const MixerSettings* mix);
  bool AddPlayer(int32_t instrument);
  bool MarkAudible(int32_t instrument, const uint8_t flags[7]);
  bool UpdateMix();
  bool SetSpeed(double ratio);
  bool IsFinished();
  double GetPositionMs(bool average);
  bool SeekMs(double ms);
  bool SeekToPreviewStart();
  // Whether the loaded preview starts with the one-second fade-in: a preview of the
  // song's stems does; the song's own "preview.ogg" starts at its level.
  bool PreviewFadesIn();

  std::unique_ptr<CAudio[]> stems;  // null while nothing is loaded
  float songLength = 0.0f;          // seconds: the longest ready stem
  bool guitarOnly = false;
  DrumSplit drumSplitMode = DrumSplit::kNone;
  const MixerSettings* mixer = nullptr;  // not owned
  bool menuMusic = false;
  bool mixerHold = false;
  bool preview = false;
  bool previewFile = false;
  double previewStart = -1.0;  // ms; -1 = not given
  std::u16string folder;       // ends in '/'
  bool playing = false;
  int32_t clockStem = 0;
  // The time a load may spend opening all its stems. A stem with a long damaged tail
  // makes the decoder search all of it for the stream's end; the load's time bounds
  // that search, and once it is spent each further stem still has openGrace, time
  // enough for a whole file, so six such stems hold a song no longer than one.
  std::chrono::milliseconds openBudget{5000};
  std::chrono::milliseconds openGrace{100};

  std::recursive_mutex mutex;

 private:
  bool UpdateLocked(bool allowReload);
  bool ApplyMixerLocked(const MixerSettings* mix);
  const MixerSettings& Mix() const;
  float MusicVolume() const;

  // The averaged clock's last good value, given while running stems have no position
  // to average (see GetPositionMs).
  double lastAveragedMs_ = 0.0;
};
