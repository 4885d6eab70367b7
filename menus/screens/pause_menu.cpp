#include "menus/screens/pause_menu.h"

#include "core/lang_ids.h"
#include "core/utils.h"
#include "game/level/level.h"
#include "game/level/level_session.h"
#include "song/profile.h"

namespace menus {
namespace {

struct PauseRowText {
  int32_t name;
  int32_t description;
};

constexpr std::array<PauseRowText, PauseMenu::kRows> kPauseRows{{
    {LANG("LANG_PAUSE_RESUME"), LANG("LANG_PAUSE_RESUME_DESC")},
    {LANG("LANG_PAUSE_RESTART"), LANG("LANG_PAUSE_RESTART_DESC")},
    {LANG("LANG_PAUSE_MENU"), LANG("LANG_PAUSE_MENU_DESC")},
    {LANG("LANG_PAUSE_OPTIONS_GAME"), LANG("LANG_PAUSE_OPTIONS_GAME_DESC")},
    {LANG("LANG_PAUSE_OPTIONS_PROFILE"), LANG("LANG_PAUSE_OPTIONS_PROFILE_DESC")},
    {LANG("LANG_PAUSE_OPTIONS_SONG"), LANG("LANG_PAUSE_OPTIONS_SONG_DESC")},
    {LANG("LANG_PAUSE_ACHIEVEMENTS"), LANG("LANG_PAUSE_ACHIEVEMENTS_DESC")},
    {LANG("LANG_PAUSE_EXIT"), LANG("LANG_PAUSE_EXIT_DESC")},
}};

}  // namespace

PauseMenu::PauseMenu(ScreenHost& host) : Screen(host) {
  // The row texts are those of the language at start; the list keeps them.
  for (size_t i = 0; i < kPauseRows.size(); ++i) {
    names_[i].text = owner_.settings().Text(kPauseRows[i].name);
    descriptions_[i].text = owner_.settings().Text(kPauseRows[i].description);
  }
}

void PauseMenu::ThemeLoaded() {
  theme_->SetListItems("list_name", names_.data(), &cursor, kRows);
  theme_->SetListItems("list_description", descriptions_.data(), &cursor, kRows);
  // The document's new rows show no row hovered yet.
  hovered_ = -1;
  ShowHover();
}

void PauseMenu::AttachLevel(InGameScreens& screens) {
  screens.openPauseMenu = [this](Player* player) { Open(player); };
  screens.rebuildOptions = [this](Player* player) { Rebind(player); };
}

void PauseMenu::DetachLevel(InGameScreens& screens) {
  screens.openPauseMenu = nullptr;
  screens.rebuildOptions = nullptr;
}

void PauseMenu::Rebind(const Player* player) {
  seat_.Bind(player);
  if (page_ == 0) return;
  // The page on screen is built again for whoever the pause is bound to now (after a
  // seek the song's options are read from the song as it was loaded again). Bound to
  // nobody, the controller that opened it keeps it.
  if (seat_.player()) pageController_ = seat_.CatalogueIndex(owner_);
  if (PausePage* page = FindPage(page_)) page->OpenFromPause(seat_.player(), pageController_);
}

void PauseMenu::Open(const Player* player) {
  open_ = true;
  cursor = 0;
  // A page on screen stays up when the pause is opened again over it (another player
  // pressed pause) and is built again for that player. Sending the list back to the
  // front here would leave the page up under it: both would show and both take presses.
  Rebind(player);
  if (!theme_) return;
  // A pause with nobody behind it keeps the name that was shown.
  if (const Profile* profile = seat_.PlayerProfile()) theme_->SetText("active_player", ToWide(profile->PLAYERNAME));
}

// The hover follows the cursor, on both columns, only when the cursor moved.
void PauseMenu::ShowHover() {
  if (!theme_ || hovered_ == cursor) return;
  for (const char* list : {"list_name", "list_description"}) {
    if (hovered_ >= 0) theme_->TriggerEvent(list, RowName(hovered_), "hover_off");
    theme_->TriggerEvent(list, RowName(cursor), "hover_on");
  }
  hovered_ = cursor;
}

// The list shows while the song is held by a pause, not counting down to its resume
// and not over.
bool PauseMenu::Shown() const {
  const LevelSession& session = owner_.session().Level();
  const InGameState& ui = session.ingame;
  return open_ && ui.paused && !session.practice && !ui.countDownShown && !ui.songFailed && !ui.songFinished;
}

bool PauseMenu::SongHeld(MenuContext& ctx) {
  const LevelSession& session = ctx.session().Level();
  const InGameState& ui = session.ingame;
  return ui.paused && !session.practice && !ui.countDownShown && !ui.songFailed && !ui.songFinished;
}

PausePage* PauseMenu::FindPage(int32_t row) const {
  auto* inGame = dynamic_cast<InGameMenus*>(&host_);
  if (!inGame) return nullptr;
  // A page registered later for the same row takes the place of the earlier one, as a
  // later screen registration does.
  PausePage* found = nullptr;
  for (PausePage* page : inGame->PausePages())
    if (page->PauseRow() == row) found = page;
  return found;
}

void PauseMenu::UpdatePage() {
  PausePage* page = FindPage(page_);
  if (auto* screen = dynamic_cast<Screen*>(page)) screen->Update();
  if (!page || page->PauseDone()) page_ = 0;
}

void PauseMenu::Update() {
  LevelSession& session = owner_.session().Level();
  const InGameState& ui = session.ingame;
  if (!ui.paused || session.practice) {
    // The page up when the pause ended learns it in its update, which takes it down.
    if (page_ != 0) UpdatePage();
    open_ = false;
    page_ = 0;
    return;
  }
  // Paused by the level with no player's request behind it (a spectator's pause, a
  // seek that kept the pause): the list is open for nobody.
  if (!open_) Open(nullptr);
  // A page left in this update gives the list back at once: the next frame's presses
  // are the list's.
  if (page_ != 0) {
    UpdatePage();
    return;
  }
  if (!Shown() || ui.actionPending) return;
  ShowHover();
  // Opened for nobody, the list waits until a player opens it.
  // FAULT-FIX: when every player of the level plays on another machine (a spectator's
  // pause) nobody here can open it for a player; it answers every joined controller,
  // or the pause would stay with no way to resume or leave it.
  if (!seat_.player() && !Level().allRemote) return;
  // Every press of the frame acts, in order; the last request raised is the one
  // carried out. Once a page shows in place of the list, the list's presses are over.
  std::optional<InGameAction> request;
  seat_.ForEachPress(owner_, events_, [&](int32_t controller, uint32_t id, const MenuActions& a) {
    if (page_ != 0) return true;
    if (a.up && cursor > 0) {
      --cursor;
    } else if (a.down && cursor < kRows - 1) {
      ++cursor;
    }
    if (a.confirm || id == button::kStart) {
      owner_.presentation().PlaySound(Sound::kConfirm);
      if (std::optional<InGameAction> asked = Confirm(controller)) request = asked;
    } else if (a.back || id == button::kBack) {
      // Back resumes as the first row does, with the back sound.
      owner_.presentation().PlaySound(Sound::kBack);
      request = InGameAction::kResume;
    }
    return true;
  });
  if (!request) return;
  if (*request == InGameAction::kResume) Resume();
  else RaiseAction(*request);
}

void PauseMenu::RaiseAction(InGameAction action) {
  InGameState& ui = owner_.session().Level().ingame;
  ui.action = action;
  ui.actionPending = true;
}

void PauseMenu::Resume() {
  LevelSession& session = owner_.session().Level();
  if (session.Online()) {
    // The song never stopped online: the level lets it go on at once.
    RaiseAction(InGameAction::kResume);
    return;
  }
  // What was held while the list was open must not reach the board as a press.
  if (session.resetHeld) {
    session.resetHeld(true);
  } else {
    owner_.devices().ResetHeld(true);
  }
  InGameState& ui = session.ingame;
  ui.countDownShown = true;
  ui.countDownEnd = owner_.presentation().Now() + kResumeCountDownMs;
}

std::optional<InGameAction> PauseMenu::Confirm(int32_t controller) {
  switch (cursor) {
    case kResume:
      return InGameAction::kResume;
    case kRestart:
      return InGameAction::kRestart;
    case kMenu:
      return InGameAction::kQuit;
    case kExit:
      return InGameAction::kExit;
    case kProfileOptions: {
      // A read-only profile is not changed (nor saved) from here.
      const Profile* profile = seat_.PlayerProfile();
      if (!profile || profile->READONLY) break;
      [[fallthrough]];
    }
    case kGameOptions:
    case kSongOptions:
    case kAchievements: {
      PausePage* page = FindPage(cursor);
      if (!page) break;  // no page registered for the row: the row does nothing
      // The press's controller steers the page: in a pause with nobody behind it, the
      // one that chose the row.
      pageController_ = controller;
      page->OpenFromPause(seat_.player(), controller);
      page_ = cursor;
      break;
    }
    default:
      break;
  }
  return std::nullopt;
}

void PauseMenu::Render(float screenWidth, float screenHeight) {
  (void)screenWidth, (void)screenHeight;
  // The display clears the depth buffer before it draws the list.
  if (!theme_ || !Shown() || page_ != 0) return;
  theme_->Render(0, 0, 1);
}

}  // namespace menus
