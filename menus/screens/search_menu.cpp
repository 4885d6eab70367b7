#include "menus/screens/search_menu.h"

#include <algorithm>

#include "core/lang_ids.h"
#include "core/settings.h"
#include "core/utils.h"
#include "menus/menu_services.h"
#include "song/song_list.h"

namespace menus {
namespace {

constexpr std::array<const char*, SearchMenu::kColumns> kColumnNames{
    "list_name", "list_artist", "list_album", "list_rating", "list_play_count", "list_last_play", "list_directory"};

constexpr std::array<int32_t, SearchMenu::kOrders> kSortNames{
    LANG("LANG_SONG_SELECT_SORT_NAME"),   LANG("LANG_SONG_SELECT_SORT_ARTIST"),
    LANG("LANG_SONG_SELECT_SORT_ALBUM"),  LANG("LANG_SONG_SELECT_SORT_RATING"),
    LANG("LANG_SONG_SELECT_SORT_PLAY_COUNT"), LANG("LANG_SONG_SELECT_SORT_LAST_PLAY")};

std::u16string Number(int32_t n) { return ToWide(std::to_string(n)); }

}  // namespace

void SearchMenu::ThemeLoaded() {
  previousRow_ = -1;
  shownEditing_ = false;
  BindColumns();
}

void SearchMenu::Enter(menu::Id from) {
  (void)from;
  // A rescan or a play since the last visit is seen at once.
  searchedText = typedText;
  Search();
}

void SearchMenu::Leave(menu::Id to) {
  (void)to;
  // The keyboard must not stay bound to this screen's text, nor the controllers off.
  if (editing) SetEditing(false);
}

void SearchMenu::Search() {
  // The library itself is put in the order, stably: songs that tie keep the order the
  // last search left them in.
  SongList& library = owner_.session().Library();
  library.Sort(searchSort);
  moreResults = FindSongs(library, typedText, results_);
  selectedRow = 0;
  BindColumns();
}

void SearchMenu::BindColumns() {
  for (auto& column : columns_) column.assign(results_.size(), ListRow{});
  if (!theme_) return;
  const int32_t count = static_cast<int32_t>(results_.size());
  for (size_t c = 0; c < columns_.size(); ++c)
    theme_->SetListItems(kColumnNames[c], columns_[c].data(), &selectedRow, count);
  RefreshList(true);
}

std::u16string SearchMenu::Relative(const std::u16string& folder) const {
  // Mends a fault: the music folder's length cut off a folder that lies elsewhere would
  // show a path cut mid-name. Only a folder that really lies under the music folder
  // loses that prefix; any other shows whole.
  const std::u16string& music = host_.MusicFolder();
  if (!music.empty() && folder.size() >= music.size() && folder.compare(0, music.size(), music) == 0)
    return folder.substr(music.size());
  return folder;
}

void SearchMenu::RefreshList(bool refill) {
  if (!theme_) return;
  if (refill) {
    for (size_t i = 0; i < results_.size(); ++i) {
      const SearchHit& h = results_[i];
      // A folder too long for its column shows its own name, the part that tells songs
      // apart, as song select shows one.
      columns_[0][i].text = ToWide(h.name);
      columns_[1][i].text = ToWide(h.artist);
      columns_[2][i].text = ToWide(h.album);
      columns_[3][i].text = Number(h.rating);
      columns_[4][i].text = Number(h.playCount);
      columns_[5][i].text = ToWide(h.lastPlay);
      columns_[6][i].text = theme_->FitListTail(kColumnNames[6], Relative(h.folder));
    }
  }
  theme_->SetText("search_input", ToWide(typedText));
  theme_->SetText("search_count", moreResults ? u"> 100" : Number(static_cast<int32_t>(results_.size())));
  if (selectedRow != previousRow_) {
    if (previousRow_ >= 0) theme_->TriggerEvent("list_name", RowName(previousRow_), "hover_off");
    theme_->TriggerEvent("list_name", RowName(selectedRow), "hover_on");
    previousRow_ = selectedRow;
  }
  if (editing != shownEditing_) {
    theme_->TriggerEvent("search_input", "", editing ? "edit_on" : "edit_off");
    shownEditing_ = editing;
  }
  theme_->SetText("current_sorting", owner_.settings().Text(LANG("LANG_SONG_SELECT_SORTING")) + u": " +
                                         owner_.settings().Text(kSortNames[static_cast<size_t>(searchSort)]));
}

void SearchMenu::SetEditing(bool open) {
  if (open) {
    owner_.presentation().PlaySound(Sound::kConfirm);
    // The keyboard types now instead of steering.
    editing = owner_.devices().BeginTextEntry(&typedText, kMaxTyped, TextCharacters{true, true});
  } else {
    // FAULT-FIX: closing also lets the field go. Bound, it would go on taking the
    // keyboard's keys while the same keys steer the screen again, so every move
    // would also change the search text and the results under the cursor.
    owner_.devices().CancelTextEntry();
    editing = false;
  }
}

void SearchMenu::Update() {
  bool toResult = false;
  ForEachPress(owner_, events_, [&](int32_t c, uint32_t, const MenuActions& a) {
    const int32_t last = static_cast<int32_t>(results_.size()) - 1;
    if (a.up && selectedRow > 0) --selectedRow;
    if (a.down && selectedRow < last) ++selectedRow;
    if (a.left || a.right) {
      searchSort = a.left ? (searchSort == 0 ? kOrders - 1 : searchSort - 1)
                          : (searchSort == kOrders - 1 ? 0 : searchSort + 1);
      Search();
    }
    if (a.confirm && !results_.empty()) {
      toResult = true;
      Request(menu::Id::kSongSelect);
    }
    if (a.back) {
      owner_.presentation().PlaySound(Sound::kBack);
      toResult = false;
      Request(menu::Id::kSongSelect);
    }
    if (a.profileBox) owner_.seats[static_cast<size_t>(c)].RequestBox();
    if (a.extra) {
      SetEditing(!editing);
      // Mends a fault: starting the entry switched the keyboards off and emptied every
      // controller's events, so that the keys type. The rest of this controller's
      // presses, fetched before, would still steer: a Back among them would leave the
      // screen in the middle of the typing, with the field bound and the keyboard off
      // but for the leave step. Typing ends this frame's presses.
      if (editing) return false;
    }
    return true;
  });
  // Song select opens on the result under the cursor once the frame's presses are
  // done, as if the song had been found there; a later Back opens it as it was.
  if (toResult && PendingRequest() == menu::Id::kSongSelect && !results_.empty())
    host_.Hand().showPath =
        results_[static_cast<size_t>(std::clamp(selectedRow, 0, static_cast<int32_t>(results_.size()) - 1))].folder;
  if (typedText != searchedText) {
    searchedText = typedText;
    Search();
  }
  if (editing && owner_.devices().TextEntryFinished()) editing = false;
  RefreshList(false);
}

void SearchMenu::Legend(LegendHints& hints) const {
  hints[LegendHints::kFunction] = owner_.settings().Text(LANG("LANG_BUTTONS_SEARCH"));
  hints[LegendHints::kLeftRight] = owner_.settings().Text(LANG("LANG_BUTTONS_CHANGE_SORTING"));
}

}  // namespace menus
