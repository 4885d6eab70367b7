/*
 * Loads a song folder's Ogg stems into fourteen CAudio slots that share the engine created by slot
 * 0, then drives them as one song. Loads open the files under a shared time budget, choose the
 * drum split, and take the longest ready stem as the clock and the song length. The mix joins the
 * mixer settings with player counts: AddPlayer and MarkAudible count, and UpdateMix turns the
 * counts into per-stem volumes. Fades run on the shared mastering gain and are ended in the pump.
 * Seeks reopen every stem, so a load always comes before SeekSeconds, the pump and Start; every
 * public method takes the recursive lock, so the nested calls re-enter it.
 */
#include "devices/audio/song_audio.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/log.h"
#include "song/instrument.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Stem files of slots 0..12, and the second choice of the vocal slots.
const char16_t* const kStemFiles[13] = {
    u"drums.ogg",   u"rhythm.ogg",  u"guitar.ogg",  u"keys.ogg",    u"vocals.ogg",
    u"vocals_1.ogg", u"vocals_2.ogg", u"drums_1.ogg", u"drums_2.ogg", u"drums_3.ogg",
    u"drums_4.ogg", u"song.ogg",    u"crowd.ogg",
};
// Indexed by slot minus kVocalSlot: slot 4 tries "vocalsx.ogg", slot 5 "vocals_1x.ogg" and slot 6
// "vocals_2x.ogg".
const char16_t* const kVocalFallbacks[3] = {u"vocalsx.ogg", u"vocals_1x.ogg", u"vocals_2x.ogg"};

// With kDrumPartSlot at 7 the parts are slots 7 to 10, which match "drums_1.ogg" to "drums_4.ogg"
// in kStemFiles.
constexpr int kDrumPart1 = SongAudio::kDrumPartSlot, kDrumPart2 = kDrumPart1 + 1, kDrumPart3 = kDrumPart1 + 2,
              kDrumPart4 = kDrumPart1 + 3;
// The slots a song's own files fill (the crowd and the preview come apart).
constexpr int kSongStemSlots = SongAudio::kSongSlot + 1;

// True for slot 0 and slots 7 to 10; ApplyMixerLocked uses it to silence every drum stem for a
// play-along drummer.
bool IsDrumSlot(int slot) { return slot == SongAudio::kDrumSlot || (slot >= kDrumPart1 && slot <= kDrumPart4); }

enum class Part { kDrums, kBass, kGuitar, kKeys, kNone };

// Maps an instrument to the stem group it follows; rhythm guitar counts with bass on the rhythm
// stem, and any other instrument gives kNone and changes no count.
Part PartOf(int32_t instrument) {
  if (IsDrumKind(instrument)) return Part::kDrums;
  if (instrument == Instrument::bass || instrument == Instrument::bass_real || instrument == Instrument::guitar_rhythm)
    return Part::kBass;
  if (instrument == Instrument::guitar || instrument == Instrument::guitar_real ||
      instrument == Instrument::guitar_coop)
    return Part::kGuitar;
  if (IsKeysKind(instrument)) return Part::kKeys;
  return Part::kNone;
}

}  // namespace

SongAudio::~SongAudio() { ReleaseVoices(); }

void SongAudio::Delete(SongAudio* audio) { delete audio; }

// Without a mixer of its own the object reads the global settings.
const MixerSettings& SongAudio::Mix() const { return mixer ? *mixer : g_Settings.mixer; }

// The game level applies only when this is neither menu music nor a preview; a setting of 80 gives
// 0.8.
float SongAudio::MusicVolume() const {
  const MixerSettings& m = Mix();
  const int32_t percent = (!menuMusic && !preview) ? m.GAMEMUSICVOL : m.MENUMUSICVOL;
  return static_cast<float>(percent) / 100.0f;
}

// Voices are stopped before the array is freed; with nothing loaded only the playing flag is
// cleared.
bool SongAudio::ReleaseVoices() {
  Lock lock(mutex);
  if (stems) {
    for (int i = 0; i < kStemCount; ++i) {
      CAudio& stem = stems[i];
      if (stem.sourceVoice) stem.sourceVoice->Stop();
      stem.playing = false;
      stem.paused = false;
    }
    // Array destruction runs from the last stem to the first, so the stem that owns
    // the engine goes last.
    stems.reset();
  }
  playing = false;
  return true;
}

bool SongAudio::LoadStems(std::u16string_view folderIn) {
  Lock lock(mutex);
  const std::u16string where(folderIn);  // the argument may be our own folder field
  // The folder is assigned only after the release, from the copy made above.
  ReleaseVoices();
  folder = where;
  stems = std::make_unique<CAudio[]>(kStemCount);
  // The deadline is the counter plus the budget counted in nanoseconds, so the counter is read in
  // nanoseconds.
  const int64_t openBy = platform::PerformanceCounter() + std::chrono::nanoseconds(openBudget).count();
  auto open = [&](int slot, const char16_t* file) {
    const std::chrono::nanoseconds left(openBy - platform::PerformanceCounter());
    // Each open gets what is left of the budget, but never less than openGrace: with 5000 ms and
    // 4800 ms spent a stem gets 200 ms; once the budget is spent it gets 100 ms.
    stems[slot].maxOpenTime = std::max(openGrace, std::chrono::duration_cast<std::chrono::milliseconds>(left));
    return stems[slot].Open(folder + file);
  };
  // If the engine cannot be made, no stem opens, none is ready, and the load still returns true
  // with a song length of 0.
  if (stems[0].CreateEngine()) {
    // The other stems borrow the engine with ownsEngine cleared, so only stem 0 deletes it.
    for (int i = 1; i < kStemCount; ++i) {
      stems[i].engine = stems[0].engine;
      stems[i].ownsEngine = false;
    }
    // Only slots 0 to 11 come from the song's files here; the crowd slot is opened below, and the
    // preview slot only by LoadPreview.
    for (int slot = 0; slot < kSongStemSlots; ++slot) {
      const bool opened = open(slot, kStemFiles[slot]);
      // The second-choice vocal file is tried only when the first failed, and never for menu
      // music.
      if (!opened && slot >= kVocalSlot && slot <= kVocalSlot + 2 && !menuMusic)
        open(slot, kVocalFallbacks[slot - kVocalSlot]);
    }
    if (!preview && !menuMusic && Mix().CROWD) open(kCrowdSlot, kStemFiles[kCrowdSlot]);
  }

  int readyCount = 0;
  for (int slot = 0; slot < kSongStemSlots; ++slot) readyCount += stems[slot].ready ? 1 : 0;
  // When guitar is the only ready stem, AddPlayer and MarkAudible leave it uncounted, so UpdateMix
  // skips it and the song's only audio never drops with misses.
  guitarOnly = readyCount == 1 && stems[kGuitarSlot].ready;

  drumSplitMode = DrumSplit::kNone;
  // A split needs parts ready in a row from "drums_1.ogg": parts 1, 2 and 4 give kTwoParts, and
  // part 1 alone gives kNone.
  if (stems[kDrumPart1].ready) {
    if (stems[kDrumPart2].ready && stems[kDrumPart3].ready && stems[kDrumPart4].ready) {
      drumSplitMode = DrumSplit::kFourParts;
    } else if (stems[kDrumPart2].ready && stems[kDrumPart3].ready) {
      drumSplitMode = DrumSplit::kThreeParts;
    } else if (stems[kDrumPart2].ready) {
      drumSplitMode = DrumSplit::kTwoParts;
    }
  }
  if (drumSplitMode != DrumSplit::kNone) {
    // Closing clears ready, so the dropped stem also leaves the clock choice below.
    stems[kDrumSlot].Close();  // split drums replace the single drum stem
  }

  songLength = 0.0f;
  clockStem = 0;
  double longest = 0.0;
  // A strict comparison keeps the lower slot on a tie; with no ready stem the clock is slot 0 and
  // the length 0.
  for (int slot = 0; slot < kStemCount; ++slot) {
    if (stems[slot].ready && stems[slot].totalLength > longest) {
      longest = stems[slot].totalLength;
      clockStem = slot;
    }
  }
  songLength = static_cast<float>(longest);
  lastAveragedMs_ = 0.0;
  // A held mixer is not applied here; LoadPreview applies it itself.
  if (mixer && !mixerHold) ApplyMixerLocked(mixer);
  playing = false;
  return true;
}

bool SongAudio::LoadPreview(const MixerSettings* mix, std::u16string_view folderIn, double previewStartMs) {
  Lock lock(mutex);
  const std::u16string where(folderIn);
  ReleaseVoices();
  folder = where;
  mixer = mix;
  preview = true;
  previewFile = false;
  previewStart = previewStartMs;

  const std::u16string previewPath = folder + u"preview.ogg";
  // The song's own preview file is used only when the settings ask for it and it exists;
  // otherwise, or if the engine fails, the preview plays the stems from their preview start.
  if (Mix().SONGPREVIEWTYPE == PreviewType::kPreviewFile && platform::IsRegularFile(platform::PathToNative(previewPath))) {
    stems = std::make_unique<CAudio[]>(kStemCount);
    if (stems[0].CreateEngine()) {
      for (int i = 1; i < kStemCount; ++i) {
        stems[i].engine = stems[0].engine;
        stems[i].ownsEngine = false;
      }
      // A failed "preview.ogg" does not fall back to the stems: everything is released and the
      // load fails.
      if (!stems[kPreviewSlot].Open(previewPath)) {
        Log(0, u"Tried but FAILED to Load:" + previewPath);
        ReleaseVoices();
        return false;
      }
      previewFile = true;
      songLength = 0.0f;
      clockStem = 0;
      lastAveragedMs_ = 0.0;
      if (mixer) ApplyMixerLocked(mixer);
      return true;
    }
  }
  LoadStems(folder);
  SeekToPreviewStart();
  // The hold keeps the pump from setting the mastering gain until FadeIn clears it.
  mixerHold = true;
  if (mixer) ApplyMixerLocked(mixer);
  return true;
}

bool SongAudio::SeekToPreviewStart() {
  Lock lock(mutex);
  if (!stems) return false;
  // An unset start (-1) means a fifth of the song: a 180 s song previews from 36 s.
  const double seconds = previewStart == -1.0 ? static_cast<double>(songLength) * 200.0 / 1000.0 : previewStart / 1000.0;
  for (int slot = 0; slot < kStemCount; ++slot) {
    // The stems were just opened, as SeekSeconds needs, and none has been pumped yet.
    if (stems[slot].sourceVoice) stems[slot].SeekSeconds(seconds);
  }
  // The averaged clock reports the seek point until the stems have played a sample.
  lastAveragedMs_ = seconds > 0.0 ? seconds * 1000.0 : 0.0;
  return true;
}

bool SongAudio::PreviewFadesIn() {
  Lock lock(mutex);
  return preview && !previewFile;
}

bool SongAudio::Update() {
  Lock lock(mutex);
  return UpdateLocked(true);
}

bool SongAudio::UpdateLocked(bool allowReload) {
  if (!stems) return false;
  // The mixer is applied again at each pump, so the stems' Update that follows overwrites the
  // mastering gain with any running fade's level.
  if (mixer && !mixerHold) ApplyMixerLocked(mixer);
  for (int slot = 0; slot < kStemCount; ++slot) stems[slot].Update();

  bool fadeEnded = false;
  // The engine and its gain are shared, so one stem ending its fade ends it for all: fading voices
  // are paused, the gain is held at 0, and each stem is marked silenced so FadeIn(false) takes it
  // up again.
  for (int slot = 0; slot < kStemCount; ++slot) fadeEnded = fadeEnded || stems[slot].fadeOutDone;
  if (fadeEnded) {
    for (int slot = 0; slot < kStemCount; ++slot) {
      CAudio& stem = stems[slot];
      if (!stem.HasMastering() || !stem.sourceVoice) continue;
      if (stem.fadeOutActive && !stem.paused) {
        stem.sourceVoice->Stop();
        stem.paused = true;
      }
      stem.fadeOutDone = false;
      stem.fadeOutActive = false;
      stem.fadeInActive = false;
      stem.engine->SetMasterVolume(0.0f);
      stem.silenced = true;
    }
  }

  // A finished preview starts over. FAULT-FIX: the reload pumps once itself, but never
  // reloads again from inside: a folder with nothing playable would otherwise recurse
  // until the stack runs out. A preview that had no stem to play (each missing or
  // refused) is not started over at all: its files would be opened again at every
  // pump, and a file a bound refuses would cost up to its time bound and add its line
  // to the log each time, without end.
  bool anyReady = false;
  for (int slot = 0; slot < kStemCount; ++slot) anyReady = anyReady || stems[slot].ready;
  // IsFinished is also true when no stem is ready, so anyReady keeps an empty preview from
  // reloading.
  if (allowReload && preview && anyReady && IsFinished()) {
    // Captured before the reload rewrites these fields.
    const MixerSettings* mix = mixer;
    const std::u16string where = folder;
    const double start = previewStart;
    if (LoadPreview(mix, where, start)) {
      // One pump without a reload queues buffers, so Start below finds them and marks the stems
      // playing.
      UpdateLocked(false);
      if (PreviewFadesIn()) FadeIn(true);
      Start();
    }
  }
  return true;
}

// All voices start in one engine call so that the stems begin together; the flags are cleared so
// the next pumps feed and end each stem afresh.
bool SongAudio::Start() {
  Lock lock(mutex);
  if (!stems) return false;
  std::vector<platform::audio::SourceVoice*> voices;
  for (int slot = 0; slot < kStemCount; ++slot) {
    if (stems[slot].sourceVoice) voices.push_back(stems[slot].sourceVoice.get());
  }
  if (!voices.empty() && stems[0].engine) stems[0].engine->StartVoices(voices);
  for (int slot = 0; slot < kStemCount; ++slot) {
    CAudio& stem = stems[slot];
    if (!stem.sourceVoice) continue;
    stem.playing = stem.sourceVoice->GetState().buffersQueued > 0;
    stem.paused = false;
    stem.endOfStreamSubmitted = false;
    stem.finished = false;
    stem.ended = false;
  }
  playing = true;
  return true;
}

bool SongAudio::Stop() {
  Lock lock(mutex);
  if (!stems) return false;
  std::vector<platform::audio::SourceVoice*> voices;
  for (int slot = 0; slot < kStemCount; ++slot) {
    CAudio& stem = stems[slot];
    if (stem.sourceVoice) voices.push_back(stem.sourceVoice.get());
    stem.playing = false;
    stem.paused = false;
  }
  if (!voices.empty() && stems[0].engine) stems[0].engine->StopVoices(voices);
  playing = false;
  return true;
}

// Only stems not already paused are stopped and marked.
bool SongAudio::Pause() {
  Lock lock(mutex);
  if (!stems) return false;
  std::vector<platform::audio::SourceVoice*> voices;
  for (int slot = 0; slot < kStemCount; ++slot) {
    CAudio& stem = stems[slot];
    if (stem.sourceVoice && !stem.paused) {
      voices.push_back(stem.sourceVoice.get());
      stem.paused = true;
    }
  }
  if (!voices.empty() && stems[0].engine) stems[0].engine->StopVoices(voices);
  playing = false;
  return true;
}

// Stems paused by a finished fade are resumed here too.
bool SongAudio::Resume() {
  Lock lock(mutex);
  if (!stems) return false;
  std::vector<platform::audio::SourceVoice*> voices;
  for (int slot = 0; slot < kStemCount; ++slot) {
    CAudio& stem = stems[slot];
    if (stem.sourceVoice && stem.paused) {
      voices.push_back(stem.sourceVoice.get());
      stem.paused = false;
    }
  }
  if (!voices.empty() && stems[0].engine) stems[0].engine->StartVoices(voices);
  playing = true;
  return true;
}

// The gain drops to 0 and CAudio::Update raises it to MusicVolume over 1000 ms; clearing the hold
// lets the pump apply the mixer again.
void SongAudio::FadeIn(bool force) {
  Lock lock(mutex);
  if (stems) {
    const uint32_t now = platform::TimeGetTime();
    for (int slot = 0; slot < kStemCount; ++slot) {
      CAudio& stem = stems[slot];
      if (!(stem.silenced || force) || !stem.HasMastering() || !stem.sourceVoice) continue;
      stem.engine->SetMasterVolume(0.0f);
      stem.fadeInTarget = MusicVolume();
      stem.silenced = false;
      stem.fadeInActive = true;
      stem.fadeOutActive = false;
      stem.fadeDuration = 1000;
      stem.fadeStart = now;
    }
  }
  mixerHold = false;
}

// The fall starts from the current master gain, and the hold keeps the pump from setting the gain
// while it runs; stems already silenced are skipped.
void SongAudio::FadeOut() {
  Lock lock(mutex);
  if (stems) {
    const uint32_t now = platform::TimeGetTime();
    for (int slot = 0; slot < kStemCount; ++slot) {
      CAudio& stem = stems[slot];
      if (stem.silenced || !stem.HasMastering() || !stem.sourceVoice) continue;
      stem.fadeOutStartVolume = stem.engine->GetMasterVolume();
      stem.fadeStart = now;
      stem.fadeDuration = 1000;
      stem.fadeOutActive = true;
      stem.fadeInActive = false;
      stem.silenced = true;
    }
  }
  mixerHold = true;
}

bool SongAudio::ApplyMixer(const MixerSettings* mix) {
  Lock lock(mutex);
  return ApplyMixerLocked(mix);
}

bool SongAudio::ApplyMixerLocked(const MixerSettings* mix) {
  // The mixer is kept even with nothing loaded, so a later load applies it.
  mixer = mix;
  if (!stems || !mix) return false;
  const MixerSettings& m = *mix;
  if (stems[0].HasMastering()) stems[0].engine->SetMasterVolume(MusicVolume());

  bool anySolo = false;
  for (int slot = 0; slot < kMixerStemCount; ++slot) anySolo = anySolo || m.stemSolo[slot];
  for (int slot = 0; slot < kMixerStemCount; ++slot) {
    CAudio& stem = stems[slot];
    // Mute, the drums of a play-along drummer and solo are folded into one level
    // before it is sent, so a voice never gets two levels in one pass.
    const bool silent = m.stemMute[slot] || (IsDrumSlot(slot) && m.DRUMPLAYALONG && m.drumPlayer) ||
                        (anySolo && !m.stemSolo[slot]);
    // A stem volume of 80 with a mix factor of 0.5 gives the voice 0.4.
    stem.baseVolume = silent ? 0.0f : static_cast<float>(m.stemVolume[slot]) / 100.0f;
    const float volume = stem.mixFactor * stem.baseVolume;
    // A voice gets a new level only when it differs from the one last sent.
    if (stem.sourceVoice && volume != stem.appliedVolume) {
      stem.sourceVoice->SetVolume(volume);
      stem.appliedVolume = volume;
    }
  }
  return true;
}

bool SongAudio::AddPlayer(int32_t instrument) {
  Lock lock(mutex);
  if (!stems) return false;
  switch (PartOf(instrument)) {
    case Part::kDrums:
      // Every drum slot counts the drummer, whichever of them the song loaded.
      for (int slot : {kDrumSlot, kDrumPart1, kDrumPart2, kDrumPart3, kDrumPart4}) ++stems[slot].playerCount;
      break;
    case Part::kBass:
      ++stems[kRhythmSlot].playerCount;
      break;
    case Part::kGuitar:
      if (guitarOnly) return false;
      ++stems[kGuitarSlot].playerCount;
      break;
    case Part::kKeys:
      ++stems[kKeysSlot].playerCount;
      break;
    case Part::kNone:
      break;
  }
  return true;
}

// Each flag index stands for one stem: flag 0 serves unsplit drums and the other parts, and each
// drum split reads its own indices, e.g. part 3 of three reads flag 5. Counts only grow here;
// UpdateMix turns them into levels.
bool SongAudio::MarkAudible(int32_t instrument, const uint8_t flags[7]) {
  Lock lock(mutex);
  if (!stems || !flags) return false;
  auto mark = [&](int slot, int flag) {
    if (flags[flag]) ++stems[slot].audibleCount;
  };
  switch (PartOf(instrument)) {
    case Part::kDrums:
      switch (drumSplitMode) {
        case DrumSplit::kNone:
          // FAULT-FIX: without a split a lone "drums_1.ogg" plays beside (or instead
          // of) "drums.ogg"; it follows the drummer like the drum stem does. Left
          // unmarked, it would count the drummer as a player but never as heard,
          // and a song whose drums are in that file would play without them.
          mark(kDrumSlot, 0);
          mark(kDrumPart1, 0);
          break;
        case DrumSplit::kFourParts:
          mark(kDrumPart1, 1), mark(kDrumPart2, 2), mark(kDrumPart3, 3), mark(kDrumPart4, 4);
          break;
        case DrumSplit::kThreeParts:
          mark(kDrumPart1, 1), mark(kDrumPart2, 2), mark(kDrumPart3, 5);
          break;
        case DrumSplit::kTwoParts:
          mark(kDrumPart1, 1), mark(kDrumPart2, 6);
          break;
      }
      break;
    case Part::kBass:
      mark(kRhythmSlot, 0);
      break;
    case Part::kGuitar:
      if (guitarOnly) return false;
      mark(kGuitarSlot, 0);
      break;
    case Part::kKeys:
      mark(kKeysSlot, 0);
      break;
    case Part::kNone:
      break;
  }
  return true;
}

bool SongAudio::UpdateMix() {
  Lock lock(mutex);
  if (!stems) return false;
  for (int slot = 0; slot < kStemCount; ++slot) {
    CAudio& stem = stems[slot];
    if (stem.playerCount <= 0) continue;
    // With two players and one marked audible the factor is 0.5; slots with no player keep their
    // last factor.
    stem.mixFactor = static_cast<float>(stem.audibleCount) / static_cast<float>(stem.playerCount);
    const float volume = stem.baseVolume * stem.mixFactor;
    if (stem.sourceVoice && volume != stem.appliedVolume) {
      stem.sourceVoice->SetVolume(volume);
      stem.appliedVolume = volume;
    }
  }
  return true;
}

bool SongAudio::SetSpeed(double ratio) {
  Lock lock(mutex);
  if (!stems) return false;
  std::vector<platform::audio::SourceVoice*> voices;
  for (int slot = 0; slot < kStemCount; ++slot) {
    if (stems[slot].sourceVoice) voices.push_back(stems[slot].sourceVoice.get());
  }
  // One speed ratio goes to every voice in a single engine call.
  if (!voices.empty() && stems[0].engine) stems[0].engine->SetFrequencyRatios(voices, static_cast<float>(ratio));
  return true;
}

bool SongAudio::IsFinished() {
  Lock lock(mutex);
  if (!stems) return false;
  for (int slot = 0; slot < kStemCount; ++slot) {
    // A stem that is not ready never holds up the end.
    if (stems[slot].ready && !stems[slot].ended) return false;
  }
  return true;
}

double SongAudio::GetPositionMs(bool average) {
  Lock lock(mutex);
  if (!stems) return 0.0;
  if (!average) {
    CAudio& clock = stems[clockStem];
    // An ended clock stem reports its whole length.
    if (clock.ended) return clock.totalLength * 1000.0;
    if (!clock.sourceVoice) return 0.0;
    return clock.GetPositionMs();
  }
  double sum = 0.0;
  int count = 0;
  bool anyRunning = false;
  for (int slot = 0; slot < kStemCount; ++slot) {
    CAudio& stem = stems[slot];
    if (!stem.ready || stem.ended) continue;
    anyRunning = true;
    const double ms = stem.GetPositionMs();
    // Only positions inside (0, kPositionLimitMs] are averaged: stems at 1000 ms and 1010 ms give
    // 1005 ms.
    if (ms > 0.0 && ms <= CAudio::kPositionLimitMs) {
      sum += ms;
      ++count;
    }
  }
  if (count > 0) {
    lastAveragedMs_ = sum / count;
    return lastAveragedMs_;
  }
  // FAULT-FIX: only when every stem has ended is the answer the song length. Stems
  // that still run but have not played a sample yet (loaded, or just started) keep the
  // last mean (0, or the point a seek went to): the song length there would put the
  // song clock at the song's end before its first note.
  if (!anyRunning) return static_cast<double>(songLength) * 1000.0;
  return lastAveragedMs_;
}

bool SongAudio::SeekMs(double ms) {
  Lock lock(mutex);
  if (!stems) return false;
  const std::u16string where = folder;
  // Stems can be moved only while freshly opened, so a seek reloads the whole set; the reload
  // resets the averaged clock, which is set to the target afterwards.
  LoadStems(where);
  const double seconds = ms > 0.0 ? ms / 1000.0 : 0.0;
  for (int slot = 0; slot < kStemCount; ++slot) {
    if (stems[slot].ready && stems[slot].sourceVoice) stems[slot].SeekSeconds(seconds);
  }
  lastAveragedMs_ = seconds * 1000.0;
  // Pumping before Start fills the rings from the new point.
  UpdateLocked(true);
  Start();
  return true;
}
