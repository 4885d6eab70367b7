// Finding songs of the library by a typed text: the text, upper-cased, anywhere in a
// song's upper-cased name, artist or album, walked in the library's own order (the
// search screen sorts the library first), at most a capped number of hits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SongList;

namespace menus {

// A hit: the record's fields the search screen shows, copied, so a rescan of the
// library does not pull them away from under the list.
struct SearchHit {
  std::string name, artist, album;
  int32_t rating = 0;
  int32_t playCount = 0;
  std::string lastPlay;
  std::u16string folder;
};

inline constexpr size_t kMaxSearchHits = 100;

// Fills `hits` with the songs of `library` matching `text`, in the library's order, at
// most `maxHits`; true when the walk stopped at the cap (the screen then shows
// "> 100"). The empty text matches every song.
bool FindSongs(const SongList& library, std::string_view text, std::vector<SearchHit>& hits,
               size_t maxHits = kMaxSearchHits);

}  // namespace menus
