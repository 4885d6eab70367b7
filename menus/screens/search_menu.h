// The search screen: songs of the whole library found by a text typed on the
// computer keyboard, matched anywhere in the name, artist or album, listed in one of
// the six library orders, at most 100. Confirming a hit opens song select on it;
// Back returns to song select. The typed text, the hits and the order outlast a
// visit, so coming back shows the last search.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "menus/screen.h"
#include "menus/screen_input.h"
#include "menus/song_search.h"

namespace menus {

class SearchMenu : public Screen {
 public:
  static constexpr int32_t kColumns = 7;
  static constexpr int32_t kOrders = 6;  // name, artist, album, rating, play count, last play
  static constexpr int32_t kMaxTyped = 30;

  explicit SearchMenu(ScreenHost& host) : Screen(host) {}

  std::string DocumentName() const override { return "menu_search"; }
  void Enter(menu::Id from) override;
  void Leave(menu::Id to) override;
  void Update() override;
  void Legend(LegendHints& hints) const override;

  // Sorts the game's library by the order, in place, and searches it again with the
  // typed text.
  void Search();
  // Opens or closes the keyboard's text entry.
  void SetEditing(bool open);

  const std::vector<SearchHit>& Results() const { return results_; }
  bool editing = false;
  bool moreResults = false;
  int32_t selectedRow = 0;
  int32_t searchSort = 0;  // 0 name .. 5 last play
  std::string typedText;

 protected:
  void ThemeLoaded() override;

 private:
  void BindColumns();
  void RefreshList(bool refill);
  std::u16string Relative(const std::u16string& folder) const;

  EventBuffer events_{};
  std::vector<SearchHit> results_;
  // "Hello" cannot equal the empty text, so the first update lists the whole library.
  std::string searchedText = "Hello";
  int32_t previousRow_ = -1;
  bool shownEditing_ = false;
  std::array<std::vector<ListRow>, kColumns> columns_{};
};

}  // namespace menus
