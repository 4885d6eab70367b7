#include "menus/screens/achievements_menu.h"

#include "core/lang_ids.h"
#include "core/utils.h"

namespace menus {
namespace {

static_assert(LANG("LANG_MENU_ACHIEVEMENTS_BAT_HERO") - LANG("LANG_MENU_ACHIEVEMENTS_PERFECTION_DENIED") ==
                  AchievementsMenu::kRows - 1,
              "the achievement names follow the achievement numbers");
static_assert(LANG("LANG_MENU_ACHIEVEMENTS_BAT_HERO_DESC") - LANG("LANG_MENU_ACHIEVEMENTS_PERFECTION_DENIED_DESC") ==
                  AchievementsMenu::kRows - 1,
              "the achievement descriptions follow the achievement numbers");

}  // namespace

void AchievementsMenu::ThemeLoaded() {
  previousCursor = -1;
  theme_->SetListItems("list_name", names_.data(), &cursor, kRows);
  theme_->SetListItems("list_status", statuses_.data(), &cursor, kRows);
  theme_->SetListItems("list_description", descriptions_.data(), &cursor, kRows);
  RefreshList(true);
}

void AchievementsMenu::Enter(menu::Id from) {
  (void)from;
  // Made current as a menu: whatever a pause left of it is over.
  inGame = false;
  shown_ = false;
  leave_ = false;
  // The player whose controller chose the screen, else the first player in play.
  int32_t chooser = host_.Hand().chooser;
  if (chooser < 0 || chooser >= kMaxControllers || !owner_.seats[static_cast<size_t>(chooser)].inPlay) {
    chooser = -1;
    for (int32_t c = 0; c < kMaxControllers && chooser < 0; ++c)
      if (owner_.seats[static_cast<size_t>(c)].inPlay) chooser = c;
  }
  BuildList(chooser);
}

void AchievementsMenu::PlayerChanged(int32_t controller, PlayerChange what) {
  if (what == PlayerChange::kProfile && controller == shownController) BuildList(controller);
}

void AchievementsMenu::AfterSong() {
  inGame = false;
  shown_ = false;
  leave_ = false;
  // A song may have earned achievements for the player shown.
  if (shownController >= 0) BuildList(shownController);
}

void AchievementsMenu::BuildList(int32_t controller) {
  if (controller < 0 || controller >= kMaxControllers) return;
  shownController = controller;
  const Profile& profile = owner_.seats[static_cast<size_t>(controller)].profile;
  unlockedCount = 0;
  for (int32_t i = 0; i < kRows; ++i) {
    unlocked[static_cast<size_t>(i)] = profile.achievements[static_cast<size_t>(i)];
    unlockedCount += unlocked[static_cast<size_t>(i)] ? 1 : 0;
  }
  RefreshList(true);
}

void AchievementsMenu::RefreshList(bool rewrite) {
  if (!theme_ || shownController < 0) return;
  if (rewrite) {
    // The status is the same two words in every language.
    const std::u16string on = u"Unlocked";
    const std::u16string off = u"Locked";
    for (int32_t i = 0; i < kRows; ++i) {
      const size_t at = static_cast<size_t>(i);
      names_[at].text = owner_.settings().Text(LANG("LANG_MENU_ACHIEVEMENTS_PERFECTION_DENIED") + i);
      descriptions_[at].text = owner_.settings().Text(LANG("LANG_MENU_ACHIEVEMENTS_PERFECTION_DENIED_DESC") + i);
      statuses_[at].text = unlocked[at] ? on : off;
    }
  }
  if (cursor != previousCursor) {
    if (previousCursor >= 0) theme_->TriggerEvent("list_name", RowName(previousCursor), "hover_off");
    theme_->TriggerEvent("list_name", RowName(cursor), "hover_on");
    previousCursor = cursor;
  }
  theme_->SetText("active_player", ToWide(owner_.seats[static_cast<size_t>(shownController)].profile.PLAYERNAME));
  theme_->SetText("totals", ToWide(std::to_string(unlockedCount) + "/" + std::to_string(kRows)));
}

void AchievementsMenu::Update() {
  if (!inGame) {
    HandleInput();
    return;
  }
  if (!StillShown(owner_) || leave_) return;
  // Over the boards Start opens no drop-down box, and the Back that asks for the extras
  // from the menu hands back to the pause list.
  WithoutProfileBoxes(owner_, [this] { HandleInput(); });
  if (TakeRequest()) leave_ = true;
}

void AchievementsMenu::HandleInput() {
  RefreshList(false);
  ForEachPress(owner_, events_, [&](int32_t c, uint32_t, const MenuActions& a) {
    if ((a.up || a.down || a.confirm) && c != shownController) BuildList(c);
    if (a.up && cursor > 0) --cursor;
    if (a.down && cursor < kRows - 1) ++cursor;
    if (a.back) Request(menu::Id::kExtras);
    if (a.profileBox) owner_.seats[static_cast<size_t>(c)].RequestBox();
    RefreshList(false);
    return true;
  });
}

void AchievementsMenu::OpenFromPause(const Player* player, int32_t controller) {
  (void)player;
  // The pausing player's controller, else (a controller the catalogue does not know)
  // the first player in play, as the menu's own entry does. The cursor stays where the
  // screen last had it.
  if (controller < 0 || controller >= kMaxControllers || !owner_.seats[static_cast<size_t>(controller)].inPlay) {
    controller = -1;
    for (int32_t c = 0; c < kMaxControllers && controller < 0; ++c)
      if (owner_.seats[static_cast<size_t>(c)].inPlay) controller = c;
  }
  TakeRequest();
  leave_ = false;
  // Nobody's achievements to show: the list stays.
  shown_ = controller >= 0;
  inGame = shown_;
  if (shown_) BuildList(controller);
}

bool AchievementsMenu::PauseDone() {
  if (!CloseOn(leave_)) return false;
  inGame = false;
  return true;
}

}  // namespace menus
