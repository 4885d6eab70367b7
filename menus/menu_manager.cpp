#include "menus/menu_manager.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "core/lang_ids.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/utils.h"
#include "devices/input/device_files.h"
#include "game/level/level_session.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "song/song_list.h"
#include "song/song_info.h"
#include "song/song_record.h"
#include "menus/screen_input.h"
#include "menus/screens/ingame_menus.h"
#include "menus/screens/pause_menu.h"

namespace menus {
namespace {

constexpr std::array<const char*, MenuManager::kLegendElements> kLegendNames{
    "button_green", "button_red", "button_orange", "button_start", "button_select", "button_leftright"};
constexpr std::array<const char*, 5> kKeyboardNames{"keyboard_green", "keyboard_red", "keyboard_orange",
                                                    "keyboard_start", "keyboard_select"};
constexpr std::array<uint32_t, 5> kLegendButtons{button::kGreen, button::kRed, button::kOrange, button::kStart,
                                                 button::kBack};

}  // namespace

bool MenuManager::InitMenus(const std::u16string& musicFolder, const std::u16string& themeFolder) {
  LogNarrow("Initializing Menus");
  current = Menu::kMain;
  previous.reset();
  exitRequest.store(false);
  exitCode.store(0);
  musicFolder_ = musicFolder;
  hand_ = HandOff();
  ctx_.presentation().ResetFreeLookCamera();
  MakeScreens();
  LogNarrow("Loading Menu Themes");
  LoadMenuThemes(themeFolder);
  ForEachScreen([](Screen& s) { s.MenusStarted(); });
  // The settings file the start refused: the game runs on the defaults, and the player
  // hears of it once, over the first menu.
  if (ctx_.settings().Record().LoadRefused())
    ctx_.session().ShowAlert(platform::Utf16ToUtf8(ctx_.settings().Text(LANG("LANG_GENERAL_SETTINGS_UNREADABLE"))));
  // The tenth start opens on the donate screen, entered like any other screen.
  if (ctx_.settings().Record().PLAYCOUNT == 10) SwitchTo(Menu::kDonate);
  jukeboxIndex = 0;
  return true;
}

MenuManager::MenuManager(MenuContext& context, const ScreenRegistry& registry) : ctx_(context), registry_(registry) {}

MenuManager::~MenuManager() { DestroyMenus(); }

// The start-up order is the log's; the overlays still update and draw in the order
// they were registered in (an overlay answers in the same frame a request of one
// registered before it), whatever order they were made in.
void MenuManager::MakeScreens() {
  const std::vector<ScreenEntry>& overlayEntries = registry_.Overlays();
  std::vector<std::unique_ptr<Screen>> overlays(overlayEntries.size());
  std::vector<bool> overlayMade(overlayEntries.size(), false);
  std::map<menu::Id, bool> menuMade;
  // The screens made before are gone with what they published.
  {
    std::lock_guard<std::mutex> lock(videoMutex_);
    videoDocuments_.clear();
  }
  auto make = [this](const ScreenEntry& entry) { return entry.make ? entry.make(*this) : nullptr; };
  auto makeMenu = [&](menu::Id id, const ScreenEntry& entry) {
    menuMade[id] = true;
    if (std::unique_ptr<Screen> screen = make(entry)) screens_[id] = std::move(screen);
  };
  auto makeOverlay = [&](size_t i) {
    overlayMade[i] = true;
    overlays[i] = make(overlayEntries[i]);
  };
  inGame_.reset();
  for (const std::string& name : registry_.StartOrder()) {
    if (name == InGameMenus::kStartName) {
      if (inGame_) continue;
      LogNarrow("Initializing: " + name);
      inGame_ = std::make_unique<InGameMenus>(ctx_, &registry_);
      continue;
    }
    // A name with no screen registered under it (a program without that layer) makes
    // nothing and says nothing.
    auto menu = std::find_if(registry_.Menus().begin(), registry_.Menus().end(),
                             [&](const auto& m) { return m.second.name == name && !menuMade[m.first]; });
    if (menu != registry_.Menus().end()) {
      LogNarrow("Initializing: " + name);
      makeMenu(menu->first, menu->second);
      continue;
    }
    for (size_t i = 0; i < overlayEntries.size(); ++i) {
      if (overlayMade[i] || overlayEntries[i].name != name) continue;
      LogNarrow("Initializing: " + name);
      makeOverlay(i);
      break;
    }
  }
  for (const auto& [id, entry] : registry_.Menus())
    if (!menuMade[id]) makeMenu(id, entry);
  for (size_t i = 0; i < overlayEntries.size(); ++i)
    if (!overlayMade[i]) makeOverlay(i);
  if (!inGame_) inGame_ = std::make_unique<InGameMenus>(ctx_, &registry_);
  // A menu screen that is a page of the pause list too (the achievements) is the pause
  // list's page itself: one screen, one document, one cursor.
  for (auto& [id, screen] : screens_)
    if (auto* page = dynamic_cast<PausePage*>(screen.get())) inGame_->AddPausePage(page);
  overlays_.clear();
  overlayNames_.clear();
  for (size_t i = 0; i < overlays.size(); ++i) {
    if (!overlays[i]) continue;
    overlays_.push_back(std::move(overlays[i]));
    overlayNames_.push_back(overlayEntries[i].name);
  }
}

void MenuManager::LoadMenuThemes(const std::u16string& themeFolder) {
  themeFolder_ = themeFolder;
  std::u16string dynamic = themeFolder;
  if (!dynamic.empty() && dynamic.back() != u'/') dynamic += u'/';
  dynamic += u"dynamic/";
  // A reload counts afresh: the three shared documents, one a screen (the display over
  // the boards as one), then the fonts.
  themesLoaded.store(0);
  themeDocuments.store(static_cast<int32_t>(3 + screens_.size() + overlays_.size() + (inGame_ ? 1 : 0) + 1));
  Presentation& look = ctx_.presentation();
  // Each document is withdrawn from the video commands while it is read again, and
  // published once it is in (the container and the legend first, the message box last).
  const int32_t messageBoxRank = static_cast<int32_t>(registry_.VideoOrder().size()) + 2;
  WithdrawVideos(&container_);
  container_ = look.LoadTheme("menu_container", dynamic);
  PublishVideos(&container_, 0, [this](int32_t c) { if (container_) container_->ControlVideo(c); });
  themesLoaded.fetch_add(1);
  WithdrawVideos(&overlay_);
  overlay_ = look.LoadTheme("menu_overlay", dynamic);
  PublishVideos(&overlay_, 1, [this](int32_t c) { if (overlay_) overlay_->ControlVideo(c); });
  themesLoaded.fetch_add(1);
  // The screens that show the message box take this copy when they load theirs.
  WithdrawVideos(&messageBox_);
  messageBox_ = look.LoadTheme(kMessageBoxDocument, dynamic);
  PublishVideos(&messageBox_, messageBoxRank, [this](int32_t c) { if (messageBox_) messageBox_->ControlVideo(c); });
  themesLoaded.fetch_add(1);
  // The registered name of each screen made, for its place among the video commands.
  std::map<const Screen*, std::string> names;
  for (const auto& [id, entry] : registry_.Menus())
    if (const Screen* screen = ScreenAt(id)) names[screen] = entry.name;
  for (size_t i = 0; i < overlays_.size(); ++i) names[overlays_[i].get()] = overlayNames_[i];
  std::set<const Screen*> loaded;
  bool inGameLoaded = false;
  auto load = [&](Screen& screen) {
    if (!loaded.insert(&screen).second) return;
    WithdrawVideos(&screen);
    screen.LoadTheme(dynamic);
    PublishVideos(&screen, VideoRank(names[&screen]), [&screen](int32_t c) {
      if (ScreenTheme* theme = screen.theme()) theme->ControlVideo(c);
    });
    themesLoaded.fetch_add(1);
  };
  auto loadInGame = [&] {
    if (!inGame_ || inGameLoaded) return;
    inGameLoaded = true;
    InGameMenus* inGame = inGame_.get();
    WithdrawVideos(inGame);
    inGame->LoadTheme(dynamic);
    PublishVideos(inGame, VideoRank(InGameMenus::kStartName), [inGame](int32_t c) { inGame->ControlVideo(c); });
    themesLoaded.fetch_add(1);
  };
  for (const std::string& name : registry_.ThemeOrder()) {
    if (name == InGameMenus::kStartName) {
      loadInGame();
      continue;
    }
    for (const auto& [id, entry] : registry_.Menus())
      if (entry.name == name)
        if (Screen* screen = ScreenAt(id)) load(*screen);
    for (size_t i = 0; i < overlays_.size(); ++i)
      if (overlayNames_[i] == name) load(*overlays_[i]);
  }
  ForEachScreen(load);
  loadInGame();
  // The fonts come last: every document is in when the texts are measured again.
  if (!look.LoadFonts(dynamic)) LogEx(0, "Font Load Failed!");
  themesLoaded.fetch_add(1);
}

int32_t MenuManager::ThemesLoadedOf(int32_t total) const {
  const int32_t documents = themeDocuments.load();
  if (documents <= 0) return 0;
  const int64_t loaded = std::min(themesLoaded.load(), documents);
  return static_cast<int32_t>(loaded * total / documents);
}

void MenuManager::DestroyMenus() {
  {
    std::lock_guard<std::mutex> lock(videoMutex_);
    videoDocuments_.clear();
  }
  inGame_.reset();
  // Screens that run threads of their own (the song preview) end them as they go.
  screens_.clear();
  overlays_.clear();
  container_.reset();
  overlay_.reset();
  messageBox_.reset();
  std::lock_guard<std::mutex> lock(musicMutex_);
  music_.reset();
}

// ---- Video commands --------------------------------------------------------------

std::optional<int32_t> MenuManager::VideoRank(const std::string& name) const {
  const std::vector<std::string>& order = registry_.VideoOrder();
  auto it = std::find(order.begin(), order.end(), name);
  if (it == order.end()) return std::nullopt;
  return static_cast<int32_t>(it - order.begin()) + 2;  // after the container and the legend
}

void MenuManager::WithdrawVideos(const void* holder) {
  std::lock_guard<std::mutex> lock(videoMutex_);
  videoDocuments_.erase(holder);
}

void MenuManager::PublishVideos(const void* holder, std::optional<int32_t> rank, std::function<void(int32_t)> send) {
  if (!rank) return;
  std::lock_guard<std::mutex> lock(videoMutex_);
  videoDocuments_[holder] = VideoDocument{*rank, std::move(send)};
}

void MenuManager::ControlAllVideos(int32_t command) {
  // The lock is held while the commands run: no document is read again or freed
  // under one.
  std::lock_guard<std::mutex> lock(videoMutex_);
  std::vector<const VideoDocument*> inOrder;
  inOrder.reserve(videoDocuments_.size());
  for (const auto& entry : videoDocuments_) inOrder.push_back(&entry.second);
  std::stable_sort(inOrder.begin(), inOrder.end(),
                   [](const VideoDocument* a, const VideoDocument* b) { return a->rank < b->rank; });
  for (const VideoDocument* document : inOrder) document->send(command);
}

Screen* MenuManager::ScreenAt(menu::Id id) const {
  auto it = screens_.find(id);
  return it == screens_.end() ? nullptr : it->second.get();
}

// ---- Switching -------------------------------------------------------------------

void MenuManager::SwitchTo(menu::Id menu) {
  if (menu == current) return;
  const menu::Id from = current;
  if (Screen* leaving = ScreenAt(from)) leaving->Leave(menu);
  current = menu;
  if (Screen* entering = ScreenAt(menu)) entering->Enter(from);
}

void MenuManager::Carry(menu::Id request) {
  switch (request) {
    case Menu::kQuit:
      // The options' restart question answered yes: the game starts again as it quits.
      if (hand_.restart) restartRequested = true;
      LeaveMenus(menu::ExitCode::kQuit);
      break;
    case Menu::kApplyOptions: StartApply(); break;
    case Menu::kJukeboxPrevious: JukeboxPrevious(); break;
    case Menu::kJukeboxNext: JukeboxNext(); break;
    case Menu::kShowJukeboxSong: ShowJukeboxSong(); break;
    default: SwitchTo(request); break;
  }
}

void MenuManager::LeaveMenus(menu::ExitCode code) {
  exitCode.store(static_cast<int32_t>(code));
  exitRequest.store(true);
  if (code != menu::ExitCode::kPlaySong) return;
  ctx_.devices().ResetHeld(false);
  // The menus' background videos hold still under the song.
  ctx_.session().ControlAllVideos(static_cast<int32_t>(menu::VideoCommand::kPause));
}

void MenuManager::MenuMusicChanged() {
  PauseJukebox();
  JukeboxNext();
}

void MenuManager::StartApply() {
  applying_ = true;
  applyFolder_ = ctx_.settings().Record().MUSICPATH;
  // The same folder written in other letters is another folder here.
  rescanning_ = applyFolder_ != musicFolder_;
  if (rescanning_) {
    LogNarrow("Scanning Song Folder:" + ToNarrow(applyFolder_));
    ctx_.session().StartLibraryScan(applyFolder_);
  }
  // Nothing to wait for: applied in this frame.
  FinishApply();
}

bool MenuManager::FinishApply() {
  if (rescanning_ && !ctx_.session().LibraryScanFinished()) return false;
  if (rescanning_) {
    musicFolder_ = applyFolder_;
    rescanning_ = false;
    LogNarrow("Gathered " + std::to_string(ctx_.session().Library().count) + " Songs");
    // The jukebox's history named songs of the old folder: "previous" must not go
    // back to them, and an empty new folder leaves nothing of the old one playing.
    ClearJukebox();
    JukeboxNext();
    // Song select opens over the new folder when next entered; the studio's browser
    // is reopened there now.
    ForEachScreen([this](Screen& screen) { screen.MusicFolderChanged(musicFolder_); });
  }
  if (hand_.reloadThemes) {
    hand_.reloadThemes = false;
    // Every document and then the fonts, on the thread that draws with them.
    LoadMenuThemes(ctx_.settings().Record().themeFolder);
  }
  applying_ = false;
  ctx_.devices().ClearAllEvents();
  // The main menu follows one frame later: the options screen runs once more with its
  // request for it raised, and the common rule then takes whatever request stands.
  if (Screen* options = ScreenAt(current))
    options->KeepRequest(Menu::kMain);
  else
    SwitchTo(Menu::kMain);
  return true;
}

void MenuManager::FadeMenuMusic() {
  if (!MusicAllowsRestart()) return;
  std::lock_guard<std::mutex> lock(musicMutex_);
  if (music_) music_->FadeOut(1000);
}

void MenuManager::RestartMenuMusic() {
  if (!MusicAllowsRestart()) return;
  std::lock_guard<std::mutex> lock(musicMutex_);
  if (!music_) return;
  // Where it stopped, not from its start: a song's preview faded it out and the fade
  // paused it there.
  music_->FadeIn();
  music_->Start();
}

void MenuManager::UpdateUnbuilt() {
  // Screens this build does not have: nothing is updated or drawn, and a back press
  // returns to the main menu so the player is never stranded.
  std::array<InputEvent, kMaxFetchEvents> events{};
  bool back = false;
  ForEachPress(ctx_, events, [&](int32_t, uint32_t, const MenuActions& a) {
    back = back || a.back;
    return true;
  });
  if (back) SwitchTo(Menu::kMain);
}

void MenuManager::Update() {
  bool finished = false;
  {
    std::lock_guard<std::mutex> lock(musicMutex_);
    finished = music_ && music_->IsFinished();
  }
  if (finished && !applying_) JukeboxNext();
  if (applying_) {
    // The apply box stays up over the options and nothing takes input meanwhile. The
    // frame in which the step ends is its own as well: the options are left by the
    // next one, as when nothing had to be waited for.
    if (!FinishApply()) ctx_.devices().ClearAllEvents();
    return;
  }
  JoinControllers();
  // The newer-version box holds the menus: its own frame alone, no screen's and no
  // legend's.
  for (const auto& o : overlays_) {
    if (!o->HoldsMenus()) continue;
    o->Update();
    return;
  }
  // The profile editor or the MIDI link has the players' input alone.
  if (Screen* taker = InputTaker()) {
    taker->Update();
    // Closed in this frame: what it leaves the players (the profile read back, the
    // boxes shown again) is taken up at once, before any box runs again.
    if (!taker->TakesInput()) ApplyPlayerRequests();
    return;
  }
  if (Screen* screen = ScreenAt(current)) {
    screen->Update();
    if (std::optional<menu::Id> request = screen->TakeRequest()) Carry(*request);
  } else {
    UpdateUnbuilt();
  }
  UpdateControlsLegend(ScreenAt(current));
  if (!previous || current != *previous) {
    ctx_.devices().ClearHeld();
    previous = current;
  }
}

void MenuManager::Render(float screenWidth, float screenHeight) {
  Presentation& look = ctx_.presentation();
  // The container is the backdrop: drawn whole, under everything, leaving the depth
  // buffer to the screen.
  look.SetDepthTest(false);
  if (container_) container_->Render(0, 0, 1);
  look.SetDepthTest(true);
  if (Screen* screen = ScreenAt(current)) screen->Render(screenWidth, screenHeight);
  Screen* holder = nullptr;
  for (auto& o : overlays_) {
    if (!holder && o->HoldsMenus()) {
      holder = o.get();
      continue;
    }
    o->Render(screenWidth, screenHeight);
  }
  // The box that holds the menus and the legend lie over all of it.
  look.ClearDepth();
  if (holder) {
    look.SetDepthTest(false);
    holder->Render(screenWidth, screenHeight);
    look.SetDepthTest(true);
  }
  look.SetDepthTest(false);
  if (overlay_) overlay_->Render(0, 0, 1);
  look.SetDepthTest(true);
}

void MenuManager::ResetAfterSong() {
  // The legend's animations ran on during the song: back to how the menus first showed it.
  if (overlay_) {
    overlay_->StopAnimations();
    overlay_->ResetElements();
  }
  exitRequest.store(false);
  exitCode.store(0);
  // The play is over: an alert that waited through the result shows now.
  ctx_.alerts.EndPlay(ctx_.presentation().Now());
  ctx_.devices().ResetHeld(true);
  ctx_.session().ControlAllVideos(0);
  for (int32_t c = 0; c < std::min(ctx_.devices().Count(), kMaxControllers); ++c) {
    ctx_.devices().ClearEvents(c);
    // The song set the swap for the part each player played; the menus go by the profile.
    if (ctx_.seats[static_cast<size_t>(c)].inPlay) FollowLefty(c);
  }
  ForEachScreen([](Screen& screen) { screen.AfterSong(); });
}

// ---- Joining ---------------------------------------------------------------------

void MenuManager::JoinControllers() {
  const int32_t count = std::min(ctx_.devices().Count(), kMaxControllers);
  for (int32_t c = 0; c < count; ++c) {
    Seat& seat = ctx_.seats[static_cast<size_t>(c)];
    if (seat.inPlay || !ctx_.devices().AnyButtonDown(c)) continue;
    if (!ctx_.devices().Identify(c)) {
      if (ctx_.settings().Record().SHOWPROFILEMESSAGE)
        ctx_.session().ShowAlert("Unknown Controller (Please Profile Your Device)");
      continue;
    }
    seat.inPlay = true;
    seat.defaultKind = ctx_.devices().Kind(c);
    // Held navigation repeats from the first menu on, not only after a song.
    ctx_.devices().WaitForRelease(c);
    ctx_.presentation().PlaySound(Sound::kJoined);
    int32_t inPlay = 0;
    for (int32_t k = 0; k < count; ++k) inPlay += ctx_.seats[static_cast<size_t>(k)].inPlay && ctx_.devices().Present(k);
    const std::u16string guest = GuestPath();
    if (inPlay == 1) {
      const std::u16string path = ctx_.settings().Record().DEFAULTPROFILE;
      // A default edited by hand to a file outside the profiles' folder is not read:
      // the player's saves would go there.
      const bool outside = !path.empty() && !ctx_.profiles().Holds(path);
      if (path.empty() || outside || !ctx_.profiles().Load(path, seat.profile)) {
        // Every failed load says so in the same line first; why it failed follows.
        LogNarrow("Could Not Find Default Profile:" + ToNarrow(path) + " Reverting To Guest");
        if (outside) {
          LogNarrow("Default Profile Is Outside The Profiles Folder:" + ToNarrow(path));
        } else if (!path.empty() && platform::PathExists(platform::PathToNative(path))) {
          // A file that is there but cannot be read is kept as it is, and said so.
          LogNarrow("Default Profile Is Damaged:" + ToNarrow(path));
          TellUnreadableProfile(path);
        }
        ctx_.settings().Record().DEFAULTPROFILE = guest;
        ctx_.settings().Save();
        LoadGuest(seat.profile);
      }
    } else {
      LoadGuest(seat.profile);
    }
    FollowLefty(c);
    ForEachScreen([c](Screen& screen) { screen.PlayerJoined(c); });
    ctx_.devices().ClearEvents(c);
  }
  // The drop-down boxes and the players' requests wait while an overlay has the input.
  if (InputTaker()) return;
  for (auto& o : overlays_) {
    // The holding box runs on its own, after the others.
    if (o->HoldsMenus()) continue;
    o->Update();
    // Opened by a request of this frame: it has the input from now on. A request of
    // another player in the same frame is not taken (and is dropped below), so two
    // such overlays are never open at once.
    if (o->TakesInput()) break;
  }
  ApplyPlayerRequests();
}

Screen* MenuManager::InputTaker() const {
  for (const auto& o : overlays_)
    if (o->TakesInput()) return o.get();
  return nullptr;
}

std::u16string MenuManager::GuestPath() const { return ctx_.profiles().PathFor("Guest"); }

void MenuManager::LoadGuest(Profile& profile) {
  const std::u16string guest = GuestPath();
  if (ctx_.profiles().Load(guest, profile)) return;
  if (platform::PathExists(platform::ResolvePath(platform::PathToNative(guest)))) {
    // A guest file that cannot be read is kept as it is, and said so; the player plays
    // as the guest on the defaults the failed read left (which keep the file's bytes
    // aside before anything is saved over it).
    LogNarrow("Guest Profile Is Damaged:" + ToNarrow(guest));
    TellUnreadableProfile(guest);
    profile.path = guest;
    profile.PLAYERNAME = "Guest";
  }
  // A guest file that is not there (renamed away in the profile editor, or deleted)
  // leaves the defaults the load set and the guest's path: the player's first save
  // writes the file there.
}

void MenuManager::TellUnreadableProfile(const std::u16string& path) {
  // The profile's name is its file's name.
  std::u16string name = platform::ToSlashes(path);
  name.erase(0, name.rfind(u'/') + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, u".dat") == 0) name.resize(name.size() - 4);
  ctx_.session().ShowAlert(platform::Utf16ToUtf8(ctx_.settings().Text(LANG("LANG_MENU_DDBOX_PROFILE_UNREADABLE")) +
                                                 u" " + name));
}

void MenuManager::ApplyPlayerRequests() {
  const int32_t count = std::min(ctx_.devices().Count(), kMaxControllers);
  for (int32_t c = 0; c < count; ++c) {
    Seat& seat = ctx_.seats[static_cast<size_t>(c)];
    if (!seat.inPlay) continue;
    // A player who left (the controller unplugged) takes the swap along: whatever is
    // plugged in on this slot next starts unswapped.
    if (!ctx_.devices().Present(c)) ctx_.devices().SetLefty(c, false);
    if (seat.kindChanged) {
      seat.kindChanged = false;
      ctx_.devices().SetKind(c, seat.defaultKind);
      ForEachScreen([c](Screen& screen) { screen.PlayerChanged(c, Screen::PlayerChange::kKind); });
    }
    if (!seat.profileToLoad.empty()) {
      // The chosen file becomes the player's profile once it reads. One that does not
      // leaves the player on the profile they held (the guest when they held none): no
      // result goes under a profile that was never read, and no save of the player's
      // reaches the file that could not be read.
      const std::u16string path = std::exchange(seat.profileToLoad, std::u16string());
      Profile chosen;
      if (seat.profile.path.empty() && path == GuestPath()) {
        // A seat left with no profile (its own was deleted) takes the guest: the
        // defaults on its path when it is gone, told when it cannot be read.
        LoadGuest(seat.profile);
      } else if (ctx_.profiles().Load(path, chosen)) {
        seat.profile = std::move(chosen);
      } else {
        LogNarrow("Could not load the chosen profile: " + ToNarrow(path));
        TellUnreadableProfile(path);
        if (seat.profile.path.empty()) LoadGuest(seat.profile);
      }
      FollowLefty(c);
      ForEachScreen([c](Screen& screen) { screen.PlayerChanged(c, Screen::PlayerChange::kProfile); });
    }
    if (seat.profileEditorClosed) {
      seat.profileEditorClosed = false;
      FollowLefty(c);
      ForEachScreen([c](Screen& screen) { screen.PlayerChanged(c, Screen::PlayerChange::kEditorClosed); });
    }
    // Requests no registered overlay took this frame (the profile editor and the MIDI
    // link answer them while they are registered) are dropped, so they cannot pile up.
    seat.editProfileRequest = false;
    seat.midiLinkRequest = false;
  }
}

void MenuManager::FollowLefty(int32_t c) {
  // The left-handed drums flag, as the song's set-up takes it. The drum lanes of the
  // game (the hi-hat pedal's lane, the rimshot's colour) follow that flag; a swap
  // that followed the guitar's left-hand flag instead would swap a left-handed
  // guitarist's pads on a kit played right-handed, and leave a left-handed drummer's
  // pads unswapped under lanes that are: a hit scored in the other lane.
  ctx_.devices().SetLefty(c, ctx_.seats[static_cast<size_t>(c)].profile.LEFTYDRUMS);
}

// ---- Controls legend -------------------------------------------------------------

void MenuManager::UpdateControlsLegend(const Screen* source) {
  if (!overlay_) return;
  const bool donate = current == Menu::kDonate && source == ScreenAt(current);
  LegendHints t;
  t[LegendHints::kSelect] = ctx_.settings().Text(donate ? LANG("LANG_BUTTONS_MORE_INFO") : LANG("LANG_BUTTONS_SELECT"));
  t[LegendHints::kBack] = ctx_.settings().Text(donate ? LANG("LANG_BUTTONS_DISMISS") : LANG("LANG_BUTTONS_BACK"));
  t[LegendHints::kProfile] = ctx_.settings().Text(LANG("LANG_BUTTONS_PROFILE"));
  if (source) source->Legend(t);
  for (int32_t i = 0; i < kLegendElements; ++i) overlay_->SetText(kLegendNames[static_cast<size_t>(i)], t[static_cast<size_t>(i)]);
  for (int32_t i = 0; i < kLegendElements; ++i) {
    const std::u16string shown = overlay_->GetText(kLegendNames[static_cast<size_t>(i)]);
    if (shown == legend_[static_cast<size_t>(i)]) continue;
    legend_[static_cast<size_t>(i)] = shown;
    overlay_->TriggerEvent(kLegendNames[static_cast<size_t>(i)], "", "change");
  }
  // The keys the keyboard player presses for each hint shown.
  for (size_t i = 0; i < kKeyboardNames.size(); ++i)
    overlay_->SetText(kKeyboardNames[i], t[i].empty() ? u"" : ctx_.devices().KeyName(kLegendButtons[i]));
  overlay_->SetText("keyboard_left", t[LegendHints::kLeftRight].empty() ? u"" : ctx_.devices().KeyName(button::kLeft));
  overlay_->SetText("keyboard_right", t[LegendHints::kLeftRight].empty() ? u"" : ctx_.devices().KeyName(button::kRight));
}

// ---- Jukebox ---------------------------------------------------------------------

bool MenuManager::JukeboxAllowed() const {
  return ctx_.session().Library().count > 0 && ctx_.settings().Record().mixer.MENUMUSIC != 0;
}

bool MenuManager::MusicAllowsRestart() const {
  return ctx_.settings().Record().mixer.MENUMUSIC != 0 &&
         ctx_.settings().Record().mixer.SONGPREVIEWTYPE != PreviewType::kOff;
}

bool MenuManager::JukeboxNext() {
  if (!JukeboxAllowed()) return false;
  theme::JukeboxSlot& slot = jukebox[static_cast<size_t>(jukeboxIndex)];
  if (!slot.filled || slot.newest) {
    slot.newest = 0;
    if (slot.filled) jukeboxIndex = (jukeboxIndex + 1) % kJukeboxSlots;
    theme::JukeboxSlot& next = jukebox[static_cast<size_t>(jukeboxIndex)];
    next.newest = next.filled = 1;
    const SongList& library = ctx_.session().Library();
    const uint32_t pick = ctx_.presentation().Random() % static_cast<uint32_t>(library.count);
    const SongRecord* rec = library.GetAt(static_cast<int32_t>(pick));
    next.songPath = rec ? rec->folder : std::u16string();
  } else {
    jukeboxIndex = (jukeboxIndex + 1) % kJukeboxSlots;
  }
  JukeboxPlay();
  return true;
}

void MenuManager::ClearJukebox() {
  // The stream goes as JukeboxPlay replaces one: between the Music thread's pause and
  // its resumption.
  const bool paused = PauseMusicThread();
  {
    std::lock_guard<std::mutex> lock(musicMutex_);
    if (music_) music_->Stop();
    music_.reset();
  }
  if (paused) ResumeMusicThread();
  jukebox = {};
  jukeboxIndex = 0;
  jukeboxFolder = u"NO PATH";
  jukeboxLine_.clear();
}

bool MenuManager::JukeboxPrevious() {
  if (!JukeboxAllowed()) return false;
  const int32_t before = jukeboxIndex;
  jukeboxIndex = (jukeboxIndex + kJukeboxSlots - 1) % kJukeboxSlots;
  const theme::JukeboxSlot& slot = jukebox[static_cast<size_t>(jukeboxIndex)];
  if (slot.filled && !slot.newest) JukeboxPlay();
  else jukeboxIndex = before;
  return true;
}

bool MenuManager::PauseMusicThread() {
  return ctx_.session().PauseMusicThread();
}

void MenuManager::ResumeMusicThread() {
  ctx_.session().ResumeMusicThread();
}

void MenuManager::JukeboxPlay() {
  if (!JukeboxAllowed()) return;
  const bool paused = PauseMusicThread();
  {
    std::lock_guard<std::mutex> lock(musicMutex_);
    if (music_) music_->Stop();
    jukeboxFolder = jukebox[static_cast<size_t>(jukeboxIndex)].songPath;
    music_ = ctx_.session().LoadMusic(jukeboxFolder);
    if (music_) {
      music_->Update();
      music_->Start();
    }
  }
  if (paused) ResumeMusicThread();
  SongInfo info;
  info.ReadIni(jukeboxFolder);
  jukeboxLine_ = info.artist + " - " + info.name;
}

bool MenuManager::PauseJukebox() {
  std::lock_guard<std::mutex> lock(musicMutex_);
  if (!music_) return false;
  music_->Pause();
  return true;
}

bool MenuManager::ResumeJukebox() {
  if (!JukeboxAllowed()) return false;
  {
    std::lock_guard<std::mutex> lock(musicMutex_);
    if (!music_ || !music_->Resume()) return false;
  }
  return true;
}

bool MenuManager::ShowJukeboxSong() {
  if (!JukeboxAllowed() || !ScreenAt(Menu::kSongSelect)) return false;
  {
    std::lock_guard<std::mutex> lock(musicMutex_);
    if (!music_) return false;
  }
  hand_.showPath = jukeboxFolder;
  SwitchTo(Menu::kSongSelect);
  return true;
}

bool MenuManager::UpdateJukeboxAudio() {
  std::lock_guard<std::mutex> lock(musicMutex_);
  if (!music_) return false;
  music_->Update();
  return true;
}

}  // namespace menus
