#include "menus/screens/template_screen.h"

#include "core/lang_ids.h"

namespace menus {
namespace {

// What each row shows and the screen its Confirm asks for.
struct TemplateRow {
  int32_t text;
  menu::Id request;
};

constexpr std::array<TemplateRow, TemplateScreen::kRows> kTemplateRows{{
    {LANG("LANG_MENU_MAIN_QUICKPLAY"), menu::Id::kSongSelect},
    {LANG("LANG_MENU_MAIN_OPTIONS"), menu::Id::kOptions},
    {LANG("LANG_MENU_MAIN_QUIT"), menu::Id::kQuit},
}};

}  // namespace

void TemplateScreen::ThemeLoaded() {
  // The rows are bound once per document: the list reads them at every draw.
  for (size_t i = 0; i < rows_.size(); ++i) rows_[i] = ListRow{0, 0, 0, owner_.settings().Text(kTemplateRows[i].text)};
  theme_->SetListItems("list_name", rows_.data(), &selectedRow, kRows);
  Hover(selectedRow, true);
}

void TemplateScreen::Enter(menu::Id from) {
  ++entries;
  cameFrom = from;
}

void TemplateScreen::Leave(menu::Id to) {
  (void)to;
  // Whatever runs while the screen shows (a preview, a thread) stops here.
}

void TemplateScreen::Hover(int32_t row, bool on) {
  if (theme_) theme_->TriggerEvent("list_name", RowName(row), on ? "hover_on" : "hover_off");
}

void TemplateScreen::Update() {
  ForEachPress(owner_, events_, [&](int32_t, uint32_t, const MenuActions& a) {
    if ((a.up && selectedRow > 0) || (a.down && selectedRow < kRows - 1)) {
      Hover(selectedRow, false);
      selectedRow += a.up ? -1 : 1;
      Hover(selectedRow, true);
    }
    if (a.confirm) {
      owner_.presentation().PlaySound(Sound::kConfirm);
      Request(kTemplateRows[static_cast<size_t>(selectedRow)].request);
    }
    if (a.back) {
      owner_.presentation().PlaySound(Sound::kBack);
      Request(menu::Id::kMain);
    }
    // The first request of a frame wins: the rest of this controller's events wait.
    return !PendingRequest().has_value();
  });
}

void TemplateScreen::Legend(LegendHints& hints) const {
  // Select, Back and Profile are filled in already; a screen adds hints or empties
  // them. This one opens no profile box, so it does not offer one.
  hints[LegendHints::kProfile].clear();
}

}  // namespace menus
