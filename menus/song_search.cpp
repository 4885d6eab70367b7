#include "menus/song_search.h"

#include <algorithm>

#include "core/utils.h"
#include "platform/text.h"
#include "song/song_list.h"

namespace menus {

namespace {

// Whether `upperQuery` occurs in `text` with its ASCII letters upper-cased (every other
// byte as it is, so UTF-8 stays whole). The search runs at every key the player types,
// over every song: the comparison upper-cases as it goes instead of copying each text.
bool ContainsUpper(std::string_view text, std::string_view upperQuery) {
  if (text.size() < upperQuery.size()) return false;
  for (size_t at = 0; at + upperQuery.size() <= text.size(); ++at) {
    size_t k = 0;
    while (k < upperQuery.size() && platform::ToUpperAscii(text[at + k]) == upperQuery[k]) ++k;
    if (k == upperQuery.size()) return true;
  }
  return false;
}

}  // namespace

bool FindSongs(const SongList& library, std::string_view text, std::vector<SearchHit>& hits, size_t maxHits) {
  hits.clear();
  std::string query(text);
  for (char& c : query) c = platform::ToUpperAscii(c);
  for (const SongRecord* r = library.head; r; r = r->next) {
    // A song whose "song.ini" names none goes by its folder's name, as song select
    // shows it.
    const std::string folderName = r->name.empty() ? ToNarrow(FolderName(r->folder)) : std::string();
    const std::string& name = r->name.empty() ? folderName : r->name;
    if (!ContainsUpper(name, query) && !ContainsUpper(r->artist, query) && !ContainsUpper(r->album, query)) continue;
    // HARDENING: the count comes from a hand-editable "song.ini"; a negative one is
    // no count of plays and shows as none.
    hits.push_back(SearchHit{name, r->artist, r->album, r->rating, std::max(r->playCount, 0), r->lastPlay, r->folder});
    // The list shows the cap and says there were more; reaching it counts as more.
    if (hits.size() >= maxHits) return true;
  }
  return false;
}

}  // namespace menus
