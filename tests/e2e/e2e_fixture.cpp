// The files an end-to-end run puts into its private run folder, written and read with
// the game's own writers and readers so the test never guesses at a file format:
//
//   velorin_e2e_fixture song <folder>            a short guitar song (see below)
//   velorin_e2e_fixture tap <folder>             a short song of one tap note
//   velorin_e2e_fixture chords <folder>          a song of real-keys chords of fifty keys
//   velorin_e2e_fixture long <folder>            a song of twenty minutes without audio
//   velorin_e2e_fixture profile <file> <name>    a player profile with that name
//   velorin_e2e_fixture profile <file> <name> assisted
//                                                the same, its guitar and keys parts played
//                                                by the game's own flawless assist
//   velorin_e2e_fixture scores <song folder>     prints the song's stored results,
//                                                one "name,players,score,rating,
//                                                percent,difficulty,instrument" a line
//   velorin_e2e_fixture career <folder> <song folder> [<instrument>]
//                                                a career of one tier holding the song, on
//                                                the instrument's track ("guitar" unless
//                                                named: "drums", "bass", "keys" ...)
//   velorin_e2e_fixture saves <career folder>    prints each save, one "name,instrument,
//                                                skill,progress,score,results" a line
//   velorin_e2e_fixture achievements <file>      prints the numbers of the achievements the
//                                                profile holds, one a line
//
// The song is built so that a keyboard player driven by xdotool on a loaded machine
// finishes it with the meter up: its notes come in four short runs of green notes,
// each run close enough together that a strum anywhere within half a second of the
// run's centre lands inside some note's hit window. Even a run of presses that all
// miss leaves the meter above empty (four runs of six notes).
//
// The tap song is for a run that must hit every note: its whole part is one green tap
// note, on every difficulty, so one judgement decides it. A tap note is played with the
// fret alone, and a fret press that finds no note costs nothing, so a short burst of
// presses around the note's time hits it however late the loaded machine delivers the
// burst, and no press is punished. (A strum that finds no note drains the meter, so
// strum bursts would not do.) A frame long enough to step over the note's hit window
// costs that one play; the run plays the song again.
//
// The chord song is for a run that must reach a streak of fifty however long the loaded
// machine's frames are: its one part is the real keys' (all 88) at expert, and each of
// its chords is fifty keys struck at once. A chord is judged in one frame, so one chord
// hit is a streak of fifty; a frame too long for a chord's hit window costs that chord
// alone, and the next chord hit makes a streak of fifty again.
//
// The long song is for a run that needs the song still playing while it looks at the
// board: without audio its clock runs on the wall clock to its chart's end, a green
// note every ten seconds for twenty minutes, longer than any run's time bound, however
// slowly the loaded machine draws its frames.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/utils.h"
#include "platform/file.h"
#include "core/md5.h"
#include "platform/paths.h"
#include "song/career.h"
#include "song/profile.h"
#include "song/score_table.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/midi_builder.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr int kTicksPerBeat = 480;
constexpr double kBeatSeconds = 0.5;   // 120 beats per minute
constexpr int kRuns = 4;
constexpr int kNotesPerRun = 6;
constexpr int kNoteSpacingTicks = 144;  // 150 ms: closer than two 85 ms hit windows
constexpr double kFirstRunCentre = 4.0;  // seconds; late enough for no count-in
constexpr double kRunGap = 2.5;          // seconds between run centres
constexpr double kSeconds = 14.0;

// The centre of run r in ticks; its notes sit around it.
uint32_t RunCentreTick(int r) {
  return static_cast<uint32_t>(std::lround((kFirstRunCentre + r * kRunGap) / kBeatSeconds * kTicksPerBeat));
}
uint32_t NoteTick(int r, int n) {
  const int32_t offset = (2 * n - (kNotesPerRun - 1)) * kNoteSpacingTicks / 2;
  return static_cast<uint32_t>(static_cast<int32_t>(RunCentreTick(r)) + offset);
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  return platform::WriteFileAtomic(path.string(), bytes);
}

std::string Chart() {
  testsupport::MidiFileBuilder midi(kTicksPerBeat);
  midi.Track("tempo").Tempo(0, 500000).TimeSignature(0, 4, 2);
  // The parts of a demo song, so that player select offers its usual instruments;
  // the keyboard plays the guitar.
  for (const char* name : {"PART GUITAR", "PART BASS", "PART DRUMS", "PART KEYS"}) {
    testsupport::MidiTrackBuilder& t = midi.Track(name);
    for (int r = 0; r < kRuns; ++r) {
      for (int n = 0; n < kNotesPerRun; ++n) {
        // The first lane at every difficulty, so whichever skill is picked has the runs.
        for (int base : {60, 72, 84, 96}) t.Note(NoteTick(r, n), base, 60);
      }
    }
  }
  return midi.Build();
}

enum class SongKind { kRuns, kTap, kChords };

constexpr int kTapNotes = 1;
constexpr double kFirstTap = 4.0;  // seconds
constexpr double kTapSeconds = 8.0;
constexpr int kTapSysExType = 4;   // the chart's span of tap notes

uint32_t TapTick(int n) {
  return static_cast<uint32_t>(std::lround((kFirstTap + n) / kBeatSeconds * kTicksPerBeat));
}

std::string TapChart() {
  testsupport::MidiFileBuilder midi(kTicksPerBeat);
  midi.Track("tempo").Tempo(0, 500000).TimeSignature(0, 4, 2);
  for (const char* name : {"PART GUITAR", "PART BASS", "PART DRUMS", "PART KEYS"}) {
    testsupport::MidiTrackBuilder& t = midi.Track(name);
    // One span for every difficulty (255) from the start to past the last note.
    t.ChartSysEx(0, 255, kTapSysExType, 1);
    for (int n = 0; n < kTapNotes; ++n) {
      for (int base : {60, 72, 84, 96}) t.Note(TapTick(n), base, 60);
    }
    t.ChartSysEx(TapTick(kTapNotes), 255, kTapSysExType, 0);
  }
  return midi.Build();
}

// A plucked string on every note and a soft drone under it, so the song sounds like
// something is being played along to.
double Pluck(double since, int n) {
  if (since < 0.0 || since > 0.4) return 0.0;
  const double freq = 329.63 * (n % 2 == 0 ? 1.0 : 1.5);
  return 0.3 * std::exp(-since * 9.0) * (std::sin(2.0 * M_PI * freq * since) + 0.4 * std::sin(4.0 * M_PI * freq * since));
}

constexpr int kChords = 30;
constexpr int kKeysPerChord = 50;
constexpr double kFirstChord = 4.0;  // seconds
constexpr double kChordGap = 2.0;    // seconds: a chord's keys have left the board before the next's are due
constexpr double kChordSeconds = kFirstChord + kChords * kChordGap + 1.0;

uint32_t ChordTick(int c) {
  return static_cast<uint32_t>(std::lround((kFirstChord + c * kChordGap) / kBeatSeconds * kTicksPerBeat));
}

std::string ChordChart() {
  testsupport::MidiFileBuilder midi(kTicksPerBeat);
  midi.Track("tempo").Tempo(0, 500000).TimeSignature(0, 4, 2);
  testsupport::MidiTrackBuilder& keys = midi.Track("PART REAL_KEYS_VL_X");
  // Fifty keys around the middle of the keyboard, from D2 (38) to D#6 (87).
  for (int c = 0; c < kChords; ++c)
    for (int k = 0; k < kKeysPerChord; ++k) keys.Note(ChordTick(c), 38 + k, 60);
  return midi.Build();
}

// The song's own seconds and whether a note's pluck starts at a time.
double SongSeconds(SongKind kind) {
  return kind == SongKind::kChords ? kChordSeconds : kind == SongKind::kTap ? kTapSeconds : kSeconds;
}

float Signal(int64_t frame, SongKind kind) {
  const double t = static_cast<double>(frame) / kRate;
  const double length = SongSeconds(kind);
  double v = 0.08 * std::sin(2.0 * M_PI * 110.0 * t) * std::min(1.0, t) * std::min(1.0, length - t);
  auto at = [&](uint32_t tick, int n) { v += Pluck(t - tick * kBeatSeconds / kTicksPerBeat, n); };
  switch (kind) {
    case SongKind::kTap:
      for (int n = 0; n < kTapNotes; ++n) at(TapTick(n), n);
      break;
    case SongKind::kChords:
      for (int c = 0; c < kChords; ++c) at(ChordTick(c), c);
      break;
    case SongKind::kRuns:
      for (int r = 0; r < kRuns; ++r)
        for (int n = 0; n < kNotesPerRun; ++n) at(NoteTick(r, n), n);
      break;
  }
  return static_cast<float>(std::clamp(v, -0.95, 0.95));
}

int WriteSong(const fs::path& folder, SongKind kind) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  testsupport::OggSpec ogg;
  ogg.channels = 2;
  ogg.rate = kRate;
  ogg.frames = static_cast<int64_t>(SongSeconds(kind) * kRate);
  ogg.signal = [kind](int64_t frame, int) { return Signal(frame, kind); };
  const std::string audio = testsupport::MakeOgg(ogg);
  // The tap spans count only in a song that says it uses them.
  const bool chords = kind == SongKind::kChords;
  const std::string parts =
      chords ? "diff_keys_real_vl = 0\n" : "diff_guitar = 0\ndiff_bass = 0\ndiff_drums = 0\ndiff_keys = 0\n";
  const std::string ini = "[song]\nname = " + std::string(chords ? "A Chord Of Fifty" : "A Short Rehearsal") +
                          "\nartist = The Test Bench\ncharter = Velorin\ndelay = 0\n"
                          "song_length = " + std::to_string(static_cast<int>(SongSeconds(kind) * 1000.0)) + "\n" +
                          parts + (kind == SongKind::kTap ? "sysex_slider = True\n" : "");
  const std::string chart = kind == SongKind::kTap ? TapChart() : kind == SongKind::kChords ? ChordChart() : Chart();
  if (audio.empty() || !WriteFile(folder / "notes.mid", chart) || !WriteFile(folder / "song.ogg", audio) ||
      !WriteFile(folder / "song.ini", ini)) {
    std::fprintf(stderr, "velorin_e2e_fixture: cannot write the song into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}

constexpr double kLongSeconds = 1200.0;
constexpr double kLongNoteGap = 10.0;

std::string LongChart() {
  testsupport::MidiFileBuilder midi(kTicksPerBeat);
  midi.Track("tempo").Tempo(0, 500000).TimeSignature(0, 4, 2);
  for (const char* name : {"PART GUITAR", "PART BASS", "PART DRUMS", "PART KEYS"}) {
    testsupport::MidiTrackBuilder& t = midi.Track(name);
    for (double at = kFirstRunCentre; at <= kLongSeconds; at += kLongNoteGap) {
      const auto tick = static_cast<uint32_t>(std::lround(at / kBeatSeconds * kTicksPerBeat));
      for (int base : {60, 72, 84, 96}) t.Note(tick, base, 60);
    }
  }
  return midi.Build();
}

int WriteLongSong(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string ini = "[song]\nname = A Long Rehearsal\nartist = The Test Bench\ncharter = Velorin\ndelay = 0\n"
                          "song_length = " + std::to_string(static_cast<int>(kLongSeconds * 1000.0) + 3000) + "\n"
                          "diff_guitar = 0\ndiff_bass = 0\ndiff_drums = 0\ndiff_keys = 0\n";
  if (!WriteFile(folder / "notes.mid", LongChart()) || !WriteFile(folder / "song.ini", ini)) {
    std::fprintf(stderr, "velorin_e2e_fixture: cannot write the song into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}

int WriteProfile(const std::string& file, const std::string& name, bool assisted = false) {
  Profile p;
  p.SetDefaults();
  p.PLAYERNAME = name;
  if (assisted) {
    p.GUITARASSIST = 1;
    p.KEYSASSIST = 1;  // every key
    p.BOTSKILL = 0;    // no fumbles, no reaction delay
  }
  p.path = ToWide(file);
  if (!p.Save()) {
    std::fprintf(stderr, "velorin_e2e_fixture: cannot write the profile %s\n", file.c_str());
    return 1;
  }
  return 0;
}

int PrintScores(const std::string& songFolder) {
  std::string folder = songFolder;
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  ScoreTable table;
  if (!table.Load(ToWide(folder))) {
    std::fprintf(stderr, "velorin_e2e_fixture: no readable score file in %s\n", folder.c_str());
    return 1;
  }
  for (int32_t i = 0; i < table.count && i < ScoreTable::kSlots; ++i)
    std::printf("%s\n", table.entries[static_cast<size_t>(i)].Text().c_str());
  return 0;
}

// Key-value lines as the career reader wants them: UTF-16 with its byte-order mark.
bool WriteKeyValues(const fs::path& file, const std::string& lines) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  return WriteFile(file, testsupport::Utf16Bytes(ToWide(lines)));
}

int WriteCareer(const fs::path& folder, std::string song, const std::string& instrument) {
  if (song.empty() || song.back() != '/') song.push_back('/');
  const std::string hash = GetFileMD5(ToWide(song + "notes.mid"));
  if (!WriteKeyValues(folder / "career.ini", "name = \"Rehearsal Road\"\r\ncomment = \"One song to begin\"\r\n") ||
      !WriteKeyValues(folder / instrument / "tier_0.ini",
                      "name = \"Warm Up\"\r\nunlock = \"0\"\r\nsong = \"" + song + "|" + hash + "\"\r\n")) {
    std::fprintf(stderr, "velorin_e2e_fixture: cannot write the career into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}

int PrintAchievements(const std::string& file) {
  Profile p;
  if (!p.Load(ToWide(file))) {
    std::fprintf(stderr, "velorin_e2e_fixture: cannot read the profile %s\n", file.c_str());
    return 1;
  }
  for (size_t k = 0; k < p.achievements.size(); ++k)
    if (p.achievements[k]) std::printf("%zu\n", k);
  return 0;
}

int PrintSaves(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  for (const platform::DirEntry& e : platform::ListDirectory(folder, "*.dat")) {
    CareerUser user;
    UserData::Read(user, ToWide(folder + e.name));
    std::printf("%s,%d,%d,%d,%d,%zu\n", user.name.c_str(), user.instrument, user.skill, user.progress, user.score,
                user.results.size());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "song" && argc == 3) return WriteSong(argv[2], SongKind::kRuns);
  if (mode == "tap" && argc == 3) return WriteSong(argv[2], SongKind::kTap);
  if (mode == "chords" && argc == 3) return WriteSong(argv[2], SongKind::kChords);
  if (mode == "long" && argc == 3) return WriteLongSong(argv[2]);
  if (mode == "achievements" && argc == 3) return PrintAchievements(argv[2]);
  if (mode == "profile" && argc == 4) return WriteProfile(argv[2], argv[3]);
  if (mode == "profile" && argc == 5 && std::string(argv[4]) == "assisted") return WriteProfile(argv[2], argv[3], true);
  if (mode == "scores" && argc == 3) return PrintScores(argv[2]);
  if (mode == "career" && argc == 4) return WriteCareer(argv[2], argv[3], "guitar");
  if (mode == "career" && argc == 5) return WriteCareer(argv[2], argv[3], argv[4]);
  if (mode == "saves" && argc == 3) return PrintSaves(argv[2]);
  std::fprintf(stderr,
               "usage: velorin_e2e_fixture song <folder> | tap <folder> | chords <folder> | long <folder> | "
               "profile <file> <name> [assisted] | "
               "scores <song folder> | career <folder> <song folder> [<instrument>] | saves <career folder> | "
               "achievements <profile file>\n");
  return 2;
}
