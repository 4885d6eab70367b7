// Writes a career into the run folder from its description (content/careers/<name>.txt,
// key-value lines): "careers/<name>/career.ini" with the career's name and comment, and
// for every instrument the songs have a part for, the tier files
// "careers/<name>/<instrument>/tier_<n>.ini". Each tier file names its songs by their
// folder under the run folder and the MD5 of their "notes.mid", the way the game reads
// and repairs them. A track's songs go into the tiers easiest first by that
// instrument's own rating, as many in each tier (the earlier tiers take one fewer when
// they do not share out evenly). The songs must be written first.
//
//   velorin_career_files <description file> <run folder>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/kvfile.h"
#include "core/md5.h"
#include "core/utils.h"
#include "song/instrument.h"
#include "song/song_info.h"
#include "song/song_record.h"

namespace fs = std::filesystem;

namespace {

struct Tier {
  int32_t unlock = 0;
  std::string name;
};

struct CareerDescription {
  std::string name, comment;
  std::vector<Tier> tiers;
  std::vector<std::string> songs;  // folders under "music/"
};

struct SongEntry {
  std::string folder;  // "music/<song>/", as the tier files name it
  std::string hash;
  SongInfo info;
};

int Fail(const std::string& what) {
  std::fprintf(stderr, "velorin_career_files: %s\n", what.c_str());
  return 1;
}

bool ReadDescription(const std::string& path, CareerDescription& described, std::string& error) {
  const KeyValueRead read = ReadKeyValueFile(ToWide(path), [&](const std::u16string& key, const std::u16string& value) {
    const std::string text = ToNarrow(value);
    if (key == u"name") {
      described.name = text;
    } else if (key == u"comment") {
      described.comment = text;
    } else if (key == u"tier") {
      const size_t bar = text.find('|');
      if (bar == std::string::npos || bar == 0 || bar + 1 == text.size()) {
        error = "a tier is not \"<unlock>|<name>\": " + text;
        return;
      }
      const std::string unlock = text.substr(0, bar);
      if (unlock.find_first_not_of("0123456789") != std::string::npos || unlock.size() > 6) {
        error = "a tier's unlock is not a number of points: " + text;
        return;
      }
      described.tiers.push_back({std::stoi(unlock), text.substr(bar + 1)});
    } else if (key == u"song") {
      described.songs.push_back(text);
    } else {
      error = "unknown key " + ToNarrow(key);
    }
  }, KeyValueText::kMarkedUtf16OrUtf8);
  if (read != KeyValueRead::kOk) error = "cannot read " + path;
  if (error.empty() && (described.name.empty() || described.tiers.empty() || described.songs.empty()))
    error = path + " needs a name, a tier and a song";
  if (error.empty() && described.tiers.front().unlock != 0) error = "the first tier must be open from the start (unlock 0)";
  return error.empty();
}

bool WriteKeyValues(const fs::path& file, const std::vector<std::pair<std::u16string, std::u16string>>& lines) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  KeyValueWriter writer;
  if (!writer.Open(ToWide(file.string()))) return false;
  for (const auto& [key, value] : lines) writer.Line(key, value);
  return writer.Close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velorin_career_files <description file> <run folder>\n");
    return 2;
  }
  const fs::path description = argv[1];
  const fs::path run = argv[2];
  CareerDescription described;
  std::string error;
  if (!ReadDescription(description.string(), described, error)) return Fail(error);

  std::vector<SongEntry> songs;
  for (const std::string& song : described.songs) {
    SongEntry entry;
    entry.folder = "music/" + song + "/";
    const fs::path folder = run / "music" / song;
    entry.info.ReadIni(ToWide(folder.string() + "/"));
    if (!entry.info.iniRead) return Fail("no song.ini in " + folder.string());
    entry.hash = GetFileMD5(ToWide((folder / "notes.mid").string()));
    if (!IsValidChartHash(entry.hash)) return Fail("cannot read " + (folder / "notes.mid").string());
    songs.push_back(std::move(entry));
  }

  const fs::path career = run / "careers" / description.stem();
  // No tier of an older description stays behind; the label and any saves do.
  for (int32_t instrument = 0; instrument < kInstrumentCount; ++instrument) {
    std::error_code ec;
    fs::remove_all(career / InstrumentName(instrument), ec);
  }
  if (!WriteKeyValues(career / "career.ini", {{u"name", ToWide(described.name)}, {u"comment", ToWide(described.comment)}}))
    return Fail("cannot write " + (career / "career.ini").string());

  int tracks = 0;
  for (int32_t instrument = 0; instrument < kInstrumentCount; ++instrument) {
    // A rating below 0 marks a song without the part.
    std::vector<const SongEntry*> track;
    for (const SongEntry& s : songs) {
      if (s.info.InstrumentDifficulty(instrument) >= 0) track.push_back(&s);
    }
    if (track.empty()) continue;
    std::stable_sort(track.begin(), track.end(), [instrument](const SongEntry* a, const SongEntry* b) {
      return a->info.InstrumentDifficulty(instrument) < b->info.InstrumentDifficulty(instrument);
    });
    const size_t tierCount = described.tiers.size();
    for (size_t t = 0; t < tierCount; ++t) {
      std::vector<std::pair<std::u16string, std::u16string>> lines = {
          {u"name", ToWide(described.tiers[t].name)}, {u"unlock", ToWide(std::to_string(described.tiers[t].unlock))}};
      for (size_t i = t * track.size() / tierCount; i < (t + 1) * track.size() / tierCount; ++i)
        lines.push_back({u"song", ToWide(track[i]->folder + "|" + track[i]->hash)});
      const fs::path tier = career / InstrumentName(instrument) / ("tier_" + std::to_string(t) + ".ini");
      if (!WriteKeyValues(tier, lines)) return Fail("cannot write " + tier.string());
    }
    ++tracks;
  }
  if (tracks == 0) return Fail("no song of " + description.string() + " has a part for any instrument");
  return 0;
}
