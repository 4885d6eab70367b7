// The careers of the built run folder, read the way the game reads them: each loads,
// its folders are instrument tracks, a track's tiers open in order (the first from the
// start), and every song a tier file names is a song folder of the run folder, named
// by a path that holds wherever the run folder is installed, with the MD5 of its chart
// as it is now (so choosing the career rewrites nothing) and a chart part for the
// track's instrument.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/md5.h"
#include "core/utils.h"
#include "song/career.h"
#include "song/instrument.h"
#include "song/score_table.h"
#include "song/song.h"
#include "song/song_info.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kRunDir = VELORIN_TEST_RUN_DIR;

// The chart's parts, as the game works them out when it loads the song: read from a
// copy, so that nothing is written into the run folder.
class Charts {
 public:
  const ScoreTable* Of(const std::string& songFolder) {
    auto found = songs_.find(songFolder);
    if (found != songs_.end()) return found->second->scores.get();
    const std::string copy = dir_.Path(std::to_string(songs_.size()) + "/");
    fs::create_directories(copy);
    for (const char* file : {"notes.mid", "song.ini"}) fs::copy_file(songFolder + file, copy + file);
    auto song = std::make_unique<Song>();
    if (!song->Load(ToWide(copy))) return nullptr;
    return songs_.emplace(songFolder, std::move(song)).first->second->scores.get();
  }

 private:
  testsupport::TempDir dir_;
  std::map<std::string, std::unique_ptr<Song>> songs_;
};

TEST(ShippedCareers, TierFilesNameTheRunFoldersSongsAndTheirInstrumentsParts) {
  const fs::path careers = kRunDir + "/careers";
  ASSERT_TRUE(fs::is_directory(careers)) << careers << " (build velorin_content first)";
  Charts charts;
  int careerCount = 0;
  for (const auto& entry : fs::directory_iterator(careers)) {
    if (!entry.is_directory()) continue;
    ++careerCount;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    Career career;
    career.folder = ToWide(entry.path().string() + "/");
    ASSERT_TRUE(career.Load());
    EXPECT_FALSE(career.name.empty());
    EXPECT_FALSE(career.comment.empty());
    EXPECT_TRUE(fs::exists(entry.path() / "label.png"));
    for (const auto& sub : fs::directory_iterator(entry.path())) {
      if (sub.is_directory()) {
        EXPECT_GE(InstrumentFromName(sub.path().filename().string()), 0) << sub.path() << " is no instrument's track";
      }
    }

    int tracks = 0;
    for (int32_t instrument = 0; instrument < kInstrumentCount; ++instrument) {
      const CareerTrack& track = career.tracks[static_cast<size_t>(instrument)];
      if (!track.loaded) continue;
      ++tracks;
      SCOPED_TRACE(InstrumentName(instrument));
      EXPECT_TRUE(track.Complete());
      EXPECT_EQ(track.tiers.front().unlock, 0) << "the first tier must be open from the start";
      for (size_t t = 0; t < track.tiers.size(); ++t) {
        const CareerTier& tier = track.tiers[t];
        EXPECT_FALSE(tier.name.empty());
        EXPECT_GT(tier.songCount, 0) << "tier " << t;
        if (t > 0) {
          EXPECT_GT(tier.unlock, track.tiers[t - 1].unlock) << "tier " << t;
        }
        for (int32_t i = 0; i < tier.songCount; ++i) {
          const CareerSong& song = tier.songs[static_cast<size_t>(i)];
          const std::string path = ToNarrow(song.path);
          SCOPED_TRACE(path);
          // Relative to the run folder, which is the game's working folder wherever it is.
          ASSERT_FALSE(path.empty());
          EXPECT_NE(path.front(), '/');
          const std::string folder = kRunDir + "/" + path;
          ASSERT_TRUE(fs::exists(folder + "notes.mid"));
          EXPECT_EQ(song.hash, GetFileMD5(ToWide(folder + "notes.mid")));
          const ScoreTable* scores = charts.Of(folder);
          ASSERT_NE(scores, nullptr);
          EXPECT_TRUE(scores->availability[static_cast<size_t>(instrument)].present) << "the chart has no such part";
          SongInfo info;
          info.ReadIni(ToWide(folder));
          EXPECT_GE(info.InstrumentDifficulty(instrument), 0);
        }
      }
    }
    EXPECT_GT(tracks, 0);
  }
  EXPECT_GT(careerCount, 0) << "no career in " << careers;
}

}  // namespace
