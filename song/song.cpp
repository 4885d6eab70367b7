/*
 * Song's methods load each part of a song folder into its own owned pointer, replacing whatever
 * that pointer held. Load runs the steps in a fixed order (info, scores, chart, availability) and
 * stops at the first one that returns false. LoadChart writes the chart's MD5 into the score table
 * only when scores are already loaded, so scores must come before the chart. ComputeAvailability
 * needs both the table and the chart: it builds each instrument's availability from the chart's
 * tracks, applies per-instrument rules, then saves the table.
 */
#include "song/song.h"

#include "core/log.h"
#include "core/md5.h"
#include "platform/paths.h"

namespace {

std::u16string WithSlash(std::u16string folder) {
  folder = platform::ToSlashes(folder);
  // An empty folder stays empty; any other folder ends in exactly one '/', so file names can be
  // appended to it directly.
  if (!folder.empty() && folder.back() != u'/') folder.push_back(u'/');
  return folder;
}

// Difficulty letters of the per-difficulty tracks of keys_adv and keys_real.
constexpr int32_t kPerDifficultyTracks = 4;

}  // namespace

Song::~Song() { FreeParts(); }

bool Song::FreeParts() {
  if (info) info->Clear();
  info.reset();
  scores.reset();
  if (chart) MidiFile::Delete(chart.release());
  audio.reset();
  return true;
}

bool Song::LoadInfo() {
  if (info) info->Clear();
  info = std::make_unique<SongInfo>();
  info->ReadIni(folder);
  return true;
}

bool Song::LoadScores() {
  scores = std::make_unique<ScoreTable>();
  scores->Load(folder);
  return true;
}

bool Song::LoadChart(bool stopWhenComplete) {
  if (chart) MidiFile::Delete(chart.release());
  auto fresh = std::make_unique<MidiFile>();
  const std::u16string path = WithSlash(folder) + u"notes.mid";
  if (!fresh->Load(stopWhenComplete, path)) {
    LogEx(0, "Could not locate 'notes.mid' in song folder");
    MidiFile::Delete(fresh.release());
    // The table must not keep the hash of an older chart once no chart is loaded.
    if (scores) scores->chartHash.clear();
    return false;
  }
  if (scores) {
    const std::string md5 = GetFileMD5(path);
    // Any MD5 result that is not 32 characters long is stored as empty.
    scores->chartHash = md5.size() == 32 ? md5 : std::string();
  }
  chart = std::move(fresh);
  return true;
}

bool Song::LoadAudio(const MixerSettings* mix, bool preview) {
  audio.reset();
  std::unique_ptr<SongStems> stems = MakeSongStems();
  if (!stems) {
    LogEx(0, "No audio back end for song stems");
    return false;
  }
  if (mix) stems->ApplyMixer(mix);
  stems->SetPreview(preview);
  if (!stems->LoadStems(WithSlash(folder))) return false;
  audio = std::move(stems);
  return true;
}

bool Song::ComputeAvailability() {
  if (!scores || !chart) return false;
  auto& av = scores->availability;
  for (int32_t i = 0; i < kInstrumentCount; ++i) {
    Availability& a = av[static_cast<size_t>(i)];
    const int32_t track = chart->FindTrack(i, 0);
    // This loop runs for every instrument, so entries the later steps do not touch still reflect
    // this chart alone.
    if (track < 0) {
      // FAULT-FIX: the record is a cache of this chart alone; difficulties of an older
      // chart that lacks the part now would be offered for a part that is not there.
      a = Availability();
      continue;
    }
    a.present = 1;
    const auto& flags = chart->tracks[static_cast<size_t>(track)].difficultyPresent;
    for (size_t d = 0; d < 5; ++d) a.difficulty[d] = flags[d] ? 1 : 0;
  }

  for (Instrument i : {Instrument::bass, Instrument::guitar, Instrument::guitar_rhythm, Instrument::guitar_coop}) {
    Availability& a = av[static_cast<size_t>(InstrumentIndex(i))];
    // When a guitar-like part has difficulty 3, difficulty 4 is also marked; keys and dance with
    // difficulty 3 have difficulty 4 cleared instead.
    if (a.difficulty[3]) a.difficulty[4] = 1;
  }
  for (Instrument i : {Instrument::keys, Instrument::dance}) {
    Availability& a = av[static_cast<size_t>(InstrumentIndex(i))];
    if (a.difficulty[3]) a.difficulty[4] = 0;
  }

  const Availability& drums = av[static_cast<size_t>(InstrumentIndex(Instrument::drums))];
  // drums_adv takes its presence from drums but keeps its own difficulty flags from the first
  // loop.
  if (drums.present) av[static_cast<size_t>(InstrumentIndex(Instrument::drums_adv))].present = 1;

  for (Instrument i : {Instrument::keys_adv, Instrument::keys_real}) {
    Availability& a = av[static_cast<size_t>(InstrumentIndex(i))];
    // Tracks 0-3 each carry one difficulty; every track found marks that difficulty and clears
    // difficulty 4.
    for (int32_t d = 0; d < kPerDifficultyTracks; ++d) {
      if (chart->FindTrack(i, d) < 0) continue;
      a.present = 1;
      a.difficulty[static_cast<size_t>(d)] = 1;
      a.difficulty[4] = 0;
    }
  }

  auto allButExtra = [](Availability& a) {
    a.present = 1;
    for (size_t d = 0; d < 4; ++d) a.difficulty[d] = 1;
    a.difficulty[4] = 0;
  };
  // Any vocal track offers difficulties 0-3 but never 4; for harmonies, the first part found among
  // 0-2 is enough.
  if (chart->FindTrack(Instrument::vocals, 0) >= 0) allButExtra(av[static_cast<size_t>(InstrumentIndex(Instrument::vocals))]);
  for (int32_t part = 0; part < 3; ++part) {
    if (chart->FindTrack(Instrument::vocals_harm, part) >= 0) {
      allButExtra(av[static_cast<size_t>(InstrumentIndex(Instrument::vocals_harm))]);
      break;
    }
  }

  // The table holds availability now, whether or not the save below reaches the disk.
  scores->hasAvailability = 1;
  // The save's result is ignored, so this method returns true even when the file was not written.
  scores->Save();
  return true;
}

bool Song::Load(std::u16string songFolder) {
  folder = WithSlash(std::move(songFolder));
  return LoadInfo() && LoadScores() && LoadChart(true) && ComputeAvailability();
}
