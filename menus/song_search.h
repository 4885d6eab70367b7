// Finding songs of the library by a typed text: the text, upper-cased, anywhere in a
// song's upper-cased name, artist or album, walked in one of the six library orders,
// at most a capped number of hits.
//
// The search runs again at every key the player types, so the work that does not
// depend on the text is done once: Load copies the library and upper-cases its
// strings, and each order is sorted the first time it is asked for and kept. A
// keystroke then only walks the prepared order and compares.
#pragma once

#include <array>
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

class SongSearch {
 public:
  static constexpr int32_t kOrders = 6;  // name, artist, album, rating, play count, last play
  static constexpr size_t kMaxHits = 100;

  // Takes a copy of the library in its current order (the order ties keep).
  void Load(const SongList& library);
  size_t Size() const { return songs_.size(); }

  // Fills `hits` with the songs matching `text` in `order` (0..5; others read as 0),
  // at most `maxHits`; true when the walk stopped at the cap (the screen then shows
  // "> 100").
  bool Find(std::string_view text, int32_t order, std::vector<SearchHit>& hits, size_t maxHits = kMaxHits);

  // ASCII letters upper-cased, every other byte kept (UTF-8 stays whole).
  static std::string Upper(std::string_view text);

 private:
  struct Entry {
    SearchHit record;
    std::string name, artist, album;  // upper-cased
  };
  const std::vector<uint32_t>& Order(int32_t order);

  std::vector<Entry> songs_;
  std::array<std::vector<uint32_t>, kOrders> orders_{};
  std::array<bool, kOrders> sorted_{};
};

}  // namespace menus
