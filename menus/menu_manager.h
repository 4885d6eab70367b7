// The menu manager: makes every screen registered with it (menus/screen_registry.h),
// and the display over the boards that hosts the in-game screens, and loads their
// themes, keeps the current menu number and switches it when a screen asks, joins the
// controllers as players, runs the jukebox behind the menus and the controls legend.
// It names no concrete screen: each one plugs in through the screen base, and every
// switch goes through SwitchTo, so the hooks of leaving and entering a screen run
// whoever asked for the change.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "menus/menu_context.h"
#include "menus/screen.h"
#include "menus/screen_registry.h"
#include "theme/menu_records.h"

namespace menus {

class InGameMenus;

class MenuManager : public ScreenHost {
 public:
  static constexpr int32_t kJukeboxSlots = 5;
  static constexpr int32_t kLegendElements = static_cast<int32_t>(LegendHints::kCount);

  // The screens come from `registry`, read when the menus are made.
  MenuManager(MenuContext& context, const ScreenRegistry& registry);
  ~MenuManager() override;

  // Task thread at start-up: creates the screens, and the display over the boards, in
  // the registry's start-up order, each after its "Initializing: <name>" line (those
  // the order does not name after them, without one), and loads the themes.
  bool InitMenus(const std::u16string& musicFolder, const std::u16string& themeFolder);
  // The display over the boards with its hosted screens (null before InitMenus). It
  // joins the level apart from the menus' screens.
  InGameMenus* InGame() const { return inGame_.get(); }
  // Reads the container, the legend and the message box, then every screen's document
  // in the registry's theme order (the display over the boards among them), then the
  // theme's bitmap fonts ("Font Load Failed!" when none loads).
  void LoadMenuThemes(const std::u16string& themeFolder);
  void Update();
  void Render(float screenWidth, float screenHeight);
  void ResetAfterSong();
  void DestroyMenus();
  // A video command (menu::VideoCommand) to every document the menus have published as
  // loaded, in the registry's video order: the container, the legend, the screens (the
  // display over the boards through its own ControlVideo), the message box. Any thread:
  // the Task thread loads the documents at start-up while the window's messages may
  // already send commands, so a document is withdrawn while it is read again and
  // published once it is in.
  void ControlAllVideos(int32_t command);
  // Makes `menu` current with the hooks a screen's own request would run.
  void SwitchTo(menu::Id menu);

  bool JukeboxNext();
  bool JukeboxPrevious();
  // Stops the jukebox and forgets its history (the music folder changed).
  void ClearJukebox();
  void JukeboxPlay();
  bool PauseJukebox();
  // Back from a song: the jukebox's song goes on where the song's start paused it
  // (when the settings play menu music and the library has songs). False when nothing
  // plays.
  bool ResumeJukebox();
  bool ShowJukeboxSong();
  // The Music thread's pump: false when there is no jukebox audio.
  bool UpdateJukeboxAudio();

  void JoinControllers();
  void ApplyPlayerRequests();
  // The guest profile every player after the first gets, and the first when the
  // default is missing: read from its file; with the file gone, the defaults on the
  // guest's path.
  std::u16string GuestPath() const;
  void LoadGuest(Profile& profile);
  // Alerts that the profile file at `path` could not be read, naming the profile.
  void TellUnreadableProfile(const std::u16string& path);
  // The legend's hints for `source`, the current screen; null shows the common hints
  // alone.
  void UpdateControlsLegend(const Screen* source);

  // The screen made for `id`, or null (not registered, or the menus not made).
  Screen* ScreenAt(menu::Id id) const;
  template <class T>
  T* Find(menu::Id id) const { return dynamic_cast<T*>(ScreenAt(id)); }
  // The overlay made from the registration of that name, or null.
  template <class T>
  T* FindOverlay() const {
    for (const auto& o : overlays_)
      if (T* t = dynamic_cast<T*>(o.get())) return t;
    return nullptr;
  }

  // ScreenHost.
  MenuContext& Context() override { return ctx_; }
  Screen* Current() override { return ScreenAt(current); }
  const std::u16string& MusicFolder() const override { return musicFolder_; }
  const std::string& JukeboxLine() const override { return jukeboxLine_; }
  void FadeMenuMusic() override;
  void RestartMenuMusic() override;
  void LeaveMenus(menu::ExitCode code) override;
  void MenuMusicChanged() override;
  // The message box is one document for every screen that shows it.
  const std::shared_ptr<ScreenTheme>* SharedTheme(const std::string& document) const override {
    return document == kMessageBoxDocument ? &messageBox_ : nullptr;
  }
  static constexpr const char* kMessageBoxDocument = "message_box";

  bool Applying() const override { return applying_; }

  menu::Id current = menu::Id::kMain;
  std::optional<menu::Id> previous;
  std::atomic<bool> exitRequest{false};
  std::atomic<int32_t> exitCode{0};
  // Theme documents read by the running or last LoadMenuThemes, out of themeDocuments.
  std::atomic<int32_t> themesLoaded{0};
  std::atomic<int32_t> themeDocuments{0};
  // themesLoaded on a scale of `total` documents: the shell reports the menus' themes
  // against a fixed count, which need not be how many documents the screens registered.
  int32_t ThemesLoadedOf(int32_t total) const;
  bool restartRequested = false;
  std::array<theme::JukeboxSlot, kJukeboxSlots> jukebox{};
  int32_t jukeboxIndex = 0;
  std::u16string jukeboxFolder = u"NO PATH";

  ScreenTheme* overlay() const { return overlay_.get(); }
  MenuContext& context() { return ctx_; }

 private:
  // The overlay that has the players' input alone (TakesInput), or null.
  Screen* InputTaker() const;
  bool JukeboxAllowed() const;
  bool MusicAllowsRestart() const;
  // A request a screen raised: a screen of its own, or one the manager carries out.
  void MakeScreens();
  void Carry(menu::Id request);
  void UpdateUnbuilt();
  // The options' apply step: started by their request, finished by the frame that
  // finds the rescan ended; until then no screen takes input.
  void StartApply();
  bool FinishApply();
  bool PauseMusicThread();
  void ResumeMusicThread();
  // The controller swaps a drum kit's pads as the profile its player carries asks.
  void FollowLefty(int32_t controller);
  // Where a screen of that registered name stands in the video commands' order, or
  // none.
  std::optional<int32_t> VideoRank(const std::string& name) const;
  void WithdrawVideos(const void* holder);
  void PublishVideos(const void* holder, std::optional<int32_t> rank, std::function<void(int32_t)> send);
  template <class Fn>
  void ForEachScreen(Fn&& fn) {
    for (auto& [id, screen] : screens_) fn(*screen);
    for (auto& o : overlays_) fn(*o);
  }

  MenuContext& ctx_;
  const ScreenRegistry& registry_;
  std::u16string themeFolder_;
  std::u16string musicFolder_;
  std::map<menu::Id, std::unique_ptr<Screen>> screens_;
  std::vector<std::unique_ptr<Screen>> overlays_;
  std::vector<std::string> overlayNames_;  // the registry's name of each overlay made
  std::unique_ptr<InGameMenus> inGame_;
  std::string jukeboxLine_;
  std::unique_ptr<ScreenTheme> container_, overlay_;
  std::shared_ptr<ScreenTheme> messageBox_;
  std::array<std::u16string, kLegendElements> legend_{};
  std::unique_ptr<MenuMusic> music_;
  std::mutex musicMutex_;  // the Music thread's pump against the jukebox's replacement
  // The documents published for the video commands, by what holds them (a shared
  // document's slot, a screen, the display over the boards): where each stands in the
  // order and how it is sent a command.
  struct VideoDocument {
    int32_t rank = 0;
    std::function<void(int32_t)> send;
  };
  std::mutex videoMutex_;
  std::map<const void*, VideoDocument> videoDocuments_;
  bool applying_ = false;
  bool rescanning_ = false;
  std::u16string applyFolder_;
};

}  // namespace menus
