// The song library as the game's own session services fill it, at start-up and again
// when the options change the music folder: every record carries its "song.ini"'s
// name, artist, album, rating, play count and last play, so the search finds a song by
// its text and the rating and play-count orders sort real values.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "menus/menu_context.h"
#include "menus/shell_services.h"
#include "menus/song_search.h"
#include "song/song_list.h"
#include "tests/app/composed_game.h"

namespace {

struct IniSong {
  const char* folder;
  const char* name;
  const char* artist;
  const char* album;
  int rating;
  int count;
  const char* lastPlay;
};

// Songs under `root`, each only its "song.ini" (a folder needs no more to be listed).
void WriteSongs(const testsupport::TempDir& dir, const std::string& root, const std::vector<IniSong>& songs) {
  for (const IniSong& s : songs) {
    dir.WriteBytes(root + "/" + s.folder + "/song.ini",
                   std::string("[song]\nname = ") + s.name + "\nartist = " + s.artist + "\nalbum = " + s.album +
                       "\nrating = " + std::to_string(s.rating) + "\ncount = " + std::to_string(s.count) +
                       "\nlast_play = " + s.lastPlay + "\n");
  }
}

void ExpectRecordsFromIni(const SongList& library, const testsupport::TempDir& dir, const std::string& root,
                          const std::vector<IniSong>& songs) {
  ASSERT_EQ(library.count, static_cast<int32_t>(songs.size()));
  for (const IniSong& s : songs) {
    SCOPED_TRACE(s.folder);
    const SongRecord* r = library.FindByPath(dir.WPath(root + "/" + s.folder + "/"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, s.name);
    EXPECT_EQ(r->artist, s.artist);
    EXPECT_EQ(r->album, s.album);
    EXPECT_EQ(r->rating, s.rating);
    EXPECT_EQ(r->playCount, s.count);
    EXPECT_EQ(r->lastPlay, s.lastPlay);
  }
}

// What the search screen finds for `text` in `order`: the names of its hits.
std::vector<std::string> Search(SongList& library, const std::string& text, int32_t order) {
  library.Sort(order);
  std::vector<menus::SearchHit> hits;
  menus::FindSongs(library, text, hits);
  std::vector<std::string> names;
  for (const menus::SearchHit& hit : hits) names.push_back(hit.name);
  return names;
}

TEST(LibraryScan, BothScansReadEverySongsIniAndTheSearchFindsASongByItsText) {
  composedgame::ComposedGame& game = composedgame::Game();
  menus::SessionActions& session = menus::Context()->session();
  const std::u16string savedFolder = g_Settings.MUSICPATH;

  const std::vector<IniSong> first{
      {"harbour", "Harbour Lights", "The Tide", "Coastline", 2, 9, "2024-03-01"},
      {"ember", "Ember Waltz", "Cinder Row", "Slow Fires", 5, 1, "2024-05-17"},
  };
  const std::vector<IniSong> second{
      {"glass", "Glass Orchard", "Northern Kites", "Paper Sky", 1, 40, "2023-11-30"},
      {"quarry", "Quarry Song", "Stone Choir", "Deep Cuts", 4, 3, "2024-01-02"},
      {"lantern", "Lantern Road", "Stone Choir", "Late Hours", 3, 12, "2022-08-08"},
  };
  WriteSongs(game.dir, "music", first);
  WriteSongs(game.dir, "more_music", second);

  // Start-up: the loading thread's scan of the music folder.
  g_Settings.MUSICPATH = game.dir.WPath("music/");
  game.services.menus.scanSongFolder();
  ExpectRecordsFromIni(session.Library(), game.dir, "music", first);
  EXPECT_EQ(Search(session.Library(), "waltz", 0), std::vector<std::string>{"Ember Waltz"});

  // The options changed the folder: the rescan runs on its own thread and its list
  // takes the library's place once finished.
  session.StartLibraryScan(game.dir.WPath("more_music/"));
  while (!session.LibraryScanFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ExpectRecordsFromIni(session.Library(), game.dir, "more_music", second);
  EXPECT_EQ(Search(session.Library(), "orchard", 0), std::vector<std::string>{"Glass Orchard"});
  EXPECT_EQ(Search(session.Library(), "stone choir", 0), (std::vector<std::string>{"Lantern Road", "Quarry Song"}));
  EXPECT_EQ(Search(session.Library(), "cuts", 0), std::vector<std::string>{"Quarry Song"});
  // Rating and play count, highest first.
  EXPECT_EQ(Search(session.Library(), "", 3), (std::vector<std::string>{"Quarry Song", "Lantern Road", "Glass Orchard"}));
  EXPECT_EQ(Search(session.Library(), "", 4), (std::vector<std::string>{"Glass Orchard", "Lantern Road", "Quarry Song"}));

  session.Library().Clear();
  g_Settings.MUSICPATH = savedFolder;
}

}  // namespace
