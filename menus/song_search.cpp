#include "menus/song_search.h"

#include <algorithm>
#include <numeric>

#include "core/utils.h"
#include "song/song_list.h"

namespace menus {

std::string SongSearch::Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

namespace {

// A song whose "song.ini" names none goes by its folder's name, as song select shows
// it.
std::string ShownName(const SongRecord& r) { return r.name.empty() ? ToNarrow(FolderName(r.folder)) : r.name; }

}  // namespace

void SongSearch::Load(const SongList& library) {
  songs_.clear();
  songs_.reserve(static_cast<size_t>(std::max(library.count, 0)));
  for (const SongRecord* r = library.head; r; r = r->next) {
    Entry e;
    e.record = SearchHit{ShownName(*r), r->artist, r->album, r->rating, std::max(r->playCount, 0), r->lastPlay,
                         r->folder};
    e.name = Upper(e.record.name);
    e.artist = Upper(r->artist);
    e.album = Upper(r->album);
    songs_.push_back(std::move(e));
  }
  for (auto& o : orders_) o.clear();
  sorted_.fill(false);
}

const std::vector<uint32_t>& SongSearch::Order(int32_t order) {
  const size_t k = static_cast<size_t>(order);
  if (sorted_[k]) return orders_[k];
  std::vector<uint32_t>& o = orders_[k];
  o.resize(songs_.size());
  std::iota(o.begin(), o.end(), 0u);
  // The library's own orders: text fields ascending byte by byte, rating and play
  // count highest first, last play ascending; ties keep the library's order.
  auto before = [&](uint32_t ia, uint32_t ib) {
    const SearchHit& a = songs_[ia].record;
    const SearchHit& b = songs_[ib].record;
    switch (order) {
      case 1: return a.artist < b.artist;
      case 2: return a.album < b.album;
      case 3: return a.rating > b.rating;
      case 4: return a.playCount > b.playCount;
      case 5: return a.lastPlay < b.lastPlay;
      default: return a.name < b.name;
    }
  };
  std::stable_sort(o.begin(), o.end(), before);
  sorted_[k] = true;
  return o;
}

bool SongSearch::Find(std::string_view text, int32_t order, std::vector<SearchHit>& hits, size_t maxHits) {
  hits.clear();
  if (order < 0 || order >= kOrders) order = 0;
  const std::string query = Upper(text);
  for (uint32_t i : Order(order)) {
    const Entry& e = songs_[i];
    const bool hit = e.name.find(query) != std::string::npos || e.artist.find(query) != std::string::npos ||
                     e.album.find(query) != std::string::npos;
    if (!hit) continue;
    hits.push_back(e.record);
    // The list shows the cap and says there were more; reaching it counts as more.
    if (hits.size() >= maxHits) return true;
  }
  return false;
}

}  // namespace menus
