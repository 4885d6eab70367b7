/*
 * Builds the main menu's seven localized rows from a fixed table, moves a hover highlight between
 * them, and turns a confirmed row into a screen request. Each frame, Update feeds every
 * controller's presses into movement, selection, the profile box and the jukebox requests, then
 * refreshes the jukebox line.
 */
#include "menus/screens/main_menu.h"

#include "core/lang_ids.h"
#include "core/settings.h"
#include "core/utils.h"
#include "game/level/level_session.h"

namespace menus {
namespace {

struct MainRow {
  int32_t text;
  Menu request;
};

// The row order here is the on-screen order; quick play and practice both request song select, and
// only the practice flag set in Select tells them apart.
constexpr std::array<MainRow, MainMenu::kRows> kMainRows{{
    {LANG("LANG_MENU_MAIN_QUICKPLAY"), Menu::kSongSelect},
    {LANG("LANG_MENU_MAIN_CAREER"), Menu::kCareer},
    {LANG("LANG_MENU_MAIN_PRACTICE"), Menu::kSongSelect},
    {LANG("LANG_MENU_MAIN_NETWORK"), Menu::kNetwork},
    {LANG("LANG_MENU_MAIN_OPTIONS"), Menu::kOptions},
    {LANG("LANG_MENU_MAIN_EXTRAS"), Menu::kExtras},
    {LANG("LANG_MENU_MAIN_QUIT"), Menu::kQuit},
}};

// Must stay the index of the practice row in kMainRows.
constexpr int32_t kPracticeRow = 2;

}  // namespace

void MainMenu::BuildList() {
  if (!theme_) return;
  for (int32_t i = 0; i < kRows; ++i) rows_[static_cast<size_t>(i)] = ListRow{0, 0, 0, owner_.settings().Text(kMainRows[static_cast<size_t>(i)].text)};
  theme_->SetListItems("list_name", rows_.data(), &selectedRow, kRows);
  theme_->TriggerEvent("list_name", RowName(selectedRow), "hover_on");
}

void MainMenu::MoveUp() {
  // The cursor stops at the first row instead of wrapping; hover_off on the old row comes before
  // hover_on on the new, so only one row is lit.
  if (selectedRow <= 0) return;
  if (theme_) theme_->TriggerEvent("list_name", RowName(selectedRow), "hover_off");
  --selectedRow;
  if (theme_) theme_->TriggerEvent("list_name", RowName(selectedRow), "hover_on");
}

void MainMenu::MoveDown() {
  if (selectedRow >= kRows - 1) return;
  if (theme_) theme_->TriggerEvent("list_name", RowName(selectedRow), "hover_off");
  ++selectedRow;
  if (theme_) theme_->TriggerEvent("list_name", RowName(selectedRow), "hover_on");
}

void MainMenu::Select(int32_t controller) {
  owner_.presentation().PlaySound(Sound::kConfirm);
  const MainRow& row = kMainRows[static_cast<size_t>(selectedRow)];
  Request(row.request);
  // Song select and career record the controller that confirmed as the one that chooses next.
  if (row.request == Menu::kSongSelect || row.request == Menu::kCareer) host_.Hand().chooser = controller;
  if (selectedRow == kPracticeRow) owner_.session().Level().practice = true;
}

void MainMenu::Update() {
  ForEachPress(owner_, events_, [&](int32_t c, uint32_t, const MenuActions& a) {
    if (a.up) MoveUp();
    if (a.down) MoveDown();
    if (a.confirm) Select(c);
    if (a.profileBox) owner_.seats[static_cast<size_t>(c)].RequestBox();
    if (a.extra) Request(Menu::kShowJukeboxSong);
    if (a.right) Request(Menu::kJukeboxNext);
    if (a.left) Request(Menu::kJukeboxPrevious);
    return true;
  });
  if (theme_) theme_->SetText("jukebox_name", ToWide(host_.JukeboxLine()));
}

void MainMenu::Legend(LegendHints& hints) const {
  // With menu music off, the function and left-right hints are left blank.
  const bool music = owner_.settings().Record().mixer.MENUMUSIC != 0;
  hints[LegendHints::kFunction] = music ? owner_.settings().Text(LANG("LANG_BUTTONS_PLAY_SONG")) : u"";
  hints[LegendHints::kLeftRight] = music ? owner_.settings().Text(LANG("LANG_BUTTONS_CHANGE_SONG")) : u"";
}

}  // namespace menus
