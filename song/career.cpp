/*
 * Loads careers from disk: each career folder's career.ini, then for each instrument a track of
 * tier files read in number order until one is missing. Tiers are parsed from UTF-16 key-value
 * text into fixed song slots. A tier is rewritten only when its last read showed nothing that a
 * rewrite would lose. ResolveSongs rereads a tier, finds moved songs again by chart MD5 and saves
 * when something changed. SelectTrack points selectedTrack at the user's instrument track, and
 * RefreshProgress then copies that user's results into the songs, sums the ratings, sets tier
 * locks and finishes with the orphan check.
 */
#include "song/career.h"

#include <algorithm>
#include <climits>

#include "core/kvfile.h"
#include "core/log.h"
#include "core/md5.h"
#include "core/utils.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

// Career files are hand-made text files of a few kilobytes.
constexpr size_t kMaxCareerFileBytes = size_t(64) << 20;

enum class Utf16Read { kOk, kNoBom };

// The file's code units after the byte-order mark.
Utf16Read DecodeKeyValueBytes(std::string_view bytes, std::u16string& units) {
  units = platform::DecodeUtf16LE(bytes);
  // The decoded text must begin with the byte-order mark; empty input or any other first unit is
  // rejected before parsing.
  if (units.empty() || units[0] != 0xFEFF) return Utf16Read::kNoBom;
  return Utf16Read::kOk;
}

bool PathExistsW(const std::u16string& path) { return platform::PathExists(platform::PathToNative(path)); }

std::u16string TierPath(const std::u16string& folder, int32_t n) {
  // For example, folder "careers/x/drums/" and n = 2 give "careers/x/drums/tier_2.ini".
  return folder + u"tier_" + platform::FormatIntW(n) + u".ini";
}

}  // namespace

std::u16string CareersFolder() { return GetExeFolder() + u"careers/"; }

// ---------------------------------------------------------------------------
// Tiers

void CareerTier::Clear() {
  for (CareerSong& s : songs) s = CareerSong();
  name.clear();
  file.clear();
  unlock = 0;
  songCount = 0;
  locked = false;
  loaded = false;
  holdsMore = false;
}

bool CareerTier::Load(std::u16string path) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes, kMaxCareerFileBytes)) {
    Clear();
    // A missing file is not marked unreadable; only a file that exists but could not be read is
    // flagged, so that a later Save keeps its bytes first.
    unreadableFile_ = PathExistsW(path);
    file = std::move(path);
    return false;
  }
  return LoadFromBytes(bytes, std::move(path));
}

bool CareerTier::LoadFromBytes(std::string_view bytes, std::u16string path) {
  // Clearing first resets all 50 slots, so songs from an earlier read never survive into this one.
  Clear();
  file = std::move(path);
  unreadableFile_ = false;
  std::u16string units;
  if (DecodeKeyValueBytes(bytes, units) != Utf16Read::kOk) {
    Log(0, u"Error:No BOM Found. Please Use UNICODE:" + file);
    unreadableFile_ = true;
    return false;
  }
  const int32_t count = static_cast<int32_t>(units.size());
  // Index 0 holds the byte-order mark, so parsing starts at 1.
  int32_t cursor = 1;
  std::u16string key, value;
  while (cursor < count) {
    std::u16string line = ReadIniLine(units.data(), count, cursor);
    if (!SplitIniLine(line, key, value)) {
      // Blank lines are dropped without harm; any other line that is not key=value would vanish on
      // rewrite, so it blocks Save.
      if (!line.empty()) holdsMore = true;
      continue;
    }
    if (key == u"name") {
      name = ToNarrow(value);
    } else if (key == u"unlock") {
      unlock = platform::AtoI(value);
    } else if (key == u"song") {
      // songCount is below kTierSongSlots here, because the check further down ends the loop as
      // soon as the 50th song is stored.
      CareerSong& song = songs[static_cast<size_t>(songCount)];
      // The split is at the first '|': "songs/a|abc" gives path "songs/a/" once the slash below is
      // added, and hash "abc".
      const size_t bar = value.find(u'|');
      if (bar != std::u16string::npos) {
        song.path = platform::ToSlashes(value.substr(0, bar));
        song.hash = ToNarrow(value.substr(bar + 1));
      } else {
        Log(0, u"Error in:" + file + u" song value not formatted correctly. song = \"PATH|HASH\"");
        Log(0, u"Assuming Value Is Path Only:" + value);
        song.path = platform::ToSlashes(value);
      }
      // The trailing slash lets ResolveSongs append "notes.mid" directly to the path.
      if (!song.path.empty() && song.path.back() != u'/') song.path += u'/';
      ++songCount;
    } else {
      Log(0, u"Unknown tier.ini Variable:" + key + u" In:" + file);
      holdsMore = true;
    }
    if (songCount >= kTierSongSlots) {
      Log(0, u"Too Many Songs In Tier! Max 50:" + file);
      // Whatever follows is not read; remember whether there was any, so that a
      // rewrite cannot cut it off.
      while (cursor < count) {
        if (!ReadIniLine(units.data(), count, cursor).empty()) holdsMore = true;
      }
      break;
    }
  }
  // loaded is set even when holdsMore is set; Save checks both flags separately.
  loaded = true;
  return true;
}

bool CareerTier::Save() {
  if (!loaded) {
    Log(0, u"Unable To Save. File Must Be Loaded First");
    return false;
  }
  if (holdsMore) {
    Log(0, u"Unable To Save. File Holds Lines That Would Be Lost:" + file);
    return false;
  }
  // An unreadable file is overwritten only after its damaged copy has been kept.
  if (unreadableFile_ && !platform::KeepDamagedCopy(file)) {
    Log(0, u"Unable To Save. The Unreadable File Could Not Be Kept:" + file);
    return false;
  }
  KeyValueWriter writer;
  if (!writer.Open(file)) {
    Log(0, u"Error Opening File For Writing:" + file);
    return false;
  }
  writer.Line(u"name", ToWide(name));
  writer.Int(u"unlock", unlock);
  for (int32_t i = 0; i < songCount; ++i) {
    const CareerSong& s = songs[static_cast<size_t>(i)];
    // An empty hash writes "path|", which reads back as the same path with an empty hash.
    writer.Line(u"song", s.path + u"|" + ToWide(s.hash));
  }
  if (!writer.Close()) {
    Log(0, u"Error Opening File For Writing:" + file);
    return false;
  }
  unreadableFile_ = false;  // its bytes are kept; the file is ours now
  return true;
}

bool CareerTier::ResolveSongs(const SongList& list) {
  // The reread resets every song's missing, locked and result fields, so the caller must refresh
  // progress afterwards.
  if (!Load(file)) return false;
  bool changed = false;
  for (int32_t i = 0; i < songCount; ++i) {
    CareerSong& song = songs[static_cast<size_t>(i)];
    const std::u16string chart = song.path + u"notes.mid";
    if (song.path.empty() || !PathExistsW(chart)) {
      // Only a 32-character hash, the length of a hex MD5, is looked up; anything else cannot name
      // a song.
      if (song.hash.size() == 32) {
        Log(0, u"Atempting To Locate Missing Career Song From Hash:" + song.path);
        if (const SongRecord* found = list.FindByHash(song.hash)) {
          song.path = found->folder;
          changed = true;
        } else {
          Log(0, u"No Matching Hash Found!");
          song.missing = true;
        }
      } else {
        Log(0, u"ERROR:Missing Career Song With No Valid Hash Value:" + song.path);
        song.missing = true;
      }
      // A relocated song is not rehashed in this pass; its stored hash is the one that found it.
      continue;
    }
    const std::string md5 = GetFileMD5(chart);
    // FAULT-FIX: a chart that is there but cannot be read gives no digest ("-1");
    // keeping the stored hash keeps the players' results for this song attached to it.
    if (!IsValidChartHash(md5)) {
      Log(0, u"Unable To Read Career Song Chart:" + chart);
      continue;
    }
    if (md5 != song.hash) {
      song.hash = md5;
      changed = true;
    }
  }
  // Save's result is ignored. A tier with holdsMore keeps its old file while memory holds the
  // repaired paths and hashes.
  if (changed) Save();
  return true;
}

// ---------------------------------------------------------------------------
// Tracks

void CareerTrack::Clear() {
  tiers.clear();
  folder.clear();
  tierCount = 0;
  instrument = 0;
  loaded = false;
  // -1 tells "no tier files" apart from tiers that hold zero songs.
  songTotal = -1;
  ratingTotal = 0;
}

bool CareerTrack::Load(int32_t instrumentIndex, std::u16string trackFolder) {
  Clear();
  instrument = instrumentIndex;
  folder = std::move(trackFolder);
  int32_t n = 0;
  while (PathExistsW(TierPath(folder, n))) ++n;
  if (n == 0) return false;
  tiers.resize(static_cast<size_t>(n));
  tierCount = n;
  songTotal = 0;
  for (int32_t i = 0; i < n; ++i) {
    // A tier that fails to load stays unloaded with no songs, which makes Complete false and so
    // stops the orphan check from dropping results.
    tiers[static_cast<size_t>(i)].Load(TierPath(folder, i));
    songTotal += tiers[static_cast<size_t>(i)].songCount;
  }
  loaded = true;
  return true;
}

// With tiers of 3 and 5 songs, index 4 skips the first tier and returns slot 1 of the second.
CareerSong* CareerTrack::SongAtIndex(int32_t index) {
  if (index < 0) return nullptr;
  for (CareerTier& tier : tiers) {
    if (index < tier.songCount) return &tier.songs[static_cast<size_t>(index)];
    index -= tier.songCount;
  }
  return nullptr;
}

bool CareerTrack::Complete() const {
  for (const CareerTier& tier : tiers) {
    if (!tier.loaded || tier.holdsMore) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Careers

void Career::ScanFolders(CareerList& list) {
  Log(0, u"Finding Career Files");
  const std::u16string root = CareersFolder();
  std::vector<std::string> names;
  for (const platform::DirEntry& e : platform::ListDirectory(platform::PathToNative(root), "*.*")) {
    if (e.isDirectory) names.push_back(e.name);
  }
  Log(0, u"Found " + platform::FormatIntW(static_cast<long long>(names.size())) + u" Career Folders");
  list.careers.clear();
  // count includes every folder, even one whose career.ini fails, because every career is pushed
  // below.
  list.count = static_cast<int32_t>(names.size());
  for (const std::string& n : names) {
    const std::u16string wide = platform::PathFromNative(n);
    Log(0, u"Loading " + wide);
    auto career = std::make_unique<Career>();
    career->Clear();
    career->folder = root + wide + u"/";
    // Load's result is ignored, so a career without a readable career.ini is still listed, with
    // empty tracks and its users.
    career->Load();
    career->LoadUserFiles();
    list.careers.push_back(std::move(career));
  }
}

void Career::Clear() {
  name.clear();
  comment.clear();
  users.clear();
  // Tracks are not reset here; only Load refills them.
  selectedUser = nullptr;
  userCount = 0;
  loaded = false;
  selectedTrack = nullptr;
}

bool Career::ParseIni(std::string_view bytes) {
  std::u16string units;
  if (DecodeKeyValueBytes(bytes, units) != Utf16Read::kOk) {
    Log(0, u"Error:No BOM Found. Please Use UNICODE:" + folder + u"career.ini");
    return false;
  }
  const int32_t count = static_cast<int32_t>(units.size());
  int32_t cursor = 1;
  std::u16string key, value;
  while (cursor < count) {
    if (!SplitIniLine(ReadIniLine(units.data(), count, cursor), key, value)) continue;
    if (key == u"name") name = ToNarrow(value);
    else if (key == u"comment") comment = ToNarrow(value);
    else Log(0, u"Unknown career.dat Variable:" + key + u" In:" + folder);
  }
  return true;
}

bool Career::Load() {
  std::string bytes;
  if (!platform::ReadWholeFile(folder + u"career.ini", bytes, kMaxCareerFileBytes)) return false;
  if (!ParseIni(bytes)) return false;
  loaded = true;
  for (int32_t i = 0; i < kInstrumentCount; ++i) {
    // Each instrument's folder is tried; a missing one leaves that track unloaded with no tiers.
    tracks[static_cast<size_t>(i)].Load(i, folder + ToWide(InstrumentName(i)) + u"/");
  }
  // Until a user is selected, the first instrument's track is shown.
  selectedTrack = &tracks[0];
  return true;
}

bool Career::ResolveMissingSongs(const SongList& list) {
  for (CareerTrack& track : tracks) {
    // ResolveSongs rereads each tier, which clears the results and locks copied in earlier, so
    // RefreshProgress has to run again.
    for (CareerTier& tier : track.tiers) tier.ResolveSongs(list);
    // The files were read again; keep the total in step with what is in memory.
    if (!track.tiers.empty()) {
      track.songTotal = 0;
      for (const CareerTier& tier : track.tiers) track.songTotal += tier.songCount;
    }
  }
  return true;
}

std::u16string Career::ShownName() const { return name.empty() ? FolderName(folder) : ToWide(name); }

CareerSong* Career::SongAtIndex(int32_t index) { return selectedTrack ? selectedTrack->SongAtIndex(index) : nullptr; }

bool Career::SelectTrack(int32_t userIndex) {
  if (userIndex < 0 || userIndex >= static_cast<int32_t>(users.size())) return false;
  // The pointer is into users and becomes invalid when LoadUserFiles rebuilds the vector.
  selectedUser = &users[static_cast<size_t>(userIndex)];
  if (!IsInstrumentIndex(selectedUser->instrument)) {
    selectedTrack = nullptr;
    return false;
  }
  selectedTrack = &tracks[static_cast<size_t>(selectedUser->instrument)];
  return RefreshProgress();
}

CareerResult* Career::FindResult(const CareerSong& song) {
  // FAULT-FIX: a song without a real hash matches no result, or it would take the
  // result of any other such song.
  if (!selectedUser || !IsValidChartHash(song.hash)) return nullptr;
  // If two results share a hash, the first one wins.
  for (CareerResult& r : selectedUser->results) {
    if (r.hash == song.hash) return &r;
  }
  return nullptr;
}

bool Career::RefreshProgress() {
  if (!selectedUser || !selectedTrack) return false;
  CareerTrack& track = *selectedTrack;
  long long total = 0;  // ratings come from a file; keep a damaged one from overflowing
  for (CareerTier& tier : track.tiers) {
    for (int32_t i = 0; i < tier.songCount; ++i) {
      CareerSong& song = tier.songs[static_cast<size_t>(i)];
      if (const CareerResult* r = FindResult(song)) {
        total += r->rating;
        song.result = *r;
      } else {
        song.result = CareerResult();
      }
    }
  }
  // Clamping keeps an overflowing sum in range; for example, a total of 3,000,000,000 is stored as
  // 2147483647.
  track.ratingTotal = static_cast<int32_t>(std::clamp<long long>(total, INT32_MIN, INT32_MAX));
  for (CareerTier& tier : track.tiers) {
    // A tier with no songs keeps whatever locked value it had before.
    if (tier.songCount == 0) continue;
    // A tier with unlock 0 is open for any total of zero or more; only a negative total locks it.
    tier.locked = track.ratingTotal < tier.unlock;
    for (int32_t i = 0; i < tier.songCount; ++i) tier.songs[static_cast<size_t>(i)].locked = tier.locked;
  }
  // OrphanCheck rewrites the user's file on every refresh whenever the user's instrument has a
  // track, and its result is ignored here.
  OrphanCheck();
  return true;
}
