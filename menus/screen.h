// One screen of the front end as the menu manager runs it: it loads its theme
// document, is entered from one screen and left for another, takes its players' input
// and draws once a frame, names the controls legend's hints, and asks for another
// screen by its menu number. Screens never call each other: what one hands the next
// (the controller that chose, a song folder to open) goes through the host, and every
// switch goes through the manager, so the leave and enter hooks run whoever asked.
//
// The same base serves the screens without a menu number: the overlays drawn over
// every screen (the drop-down boxes, the message box, later the profile editor and
// the MIDI link) and the screens over the boards while a song plays (hosted by
// InGameMenus). docs/SEAMS.md says how each kind registers and who draws it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/menu_ids.h"
#include "menus/menu_context.h"

namespace menus {

// The six hints of the controls legend, in the order of the overlay's elements
// (green, red, orange, start, select, left/right). An empty hint hides its element.
struct LegendHints {
  static constexpr size_t kCount = 6;
  enum Slot : size_t { kSelect = 0, kBack = 1, kSearch = 2, kProfile = 3, kFunction = 4, kLeftRight = 5 };
  std::array<std::u16string, kCount> text{};
  std::u16string& operator[](size_t i) { return text[i]; }
  const std::u16string& operator[](size_t i) const { return text[i]; }
};

// What the screens hand one another, kept by the manager between switches.
struct HandOff {
  int32_t chooser = 0;          // the controller whose confirm chose the song menu
  std::u16string songFolder;    // song select opens this folder and chooses its song at entry
  std::u16string showPath;      // song select opens at this song (the jukebox's song)
  // The career screen was left for the main menu: song select lists the music folder
  // afresh, on its first entry, in place of the career track it showed last.
  bool reopenMusicFolder = false;
  bool reloadThemes = false;    // the options' apply step reloads every theme
  bool restart = false;         // the options' quit starts the game again
  std::u16string editSong;      // the song options screen edits this song folder's "song.ini"
  // The network screens began joining a game: the lobby lets go of the last game's
  // chosen song before it takes the new game's (which may come in the very frame it
  // opens) or opens.
  bool newNetGame = false;
};

class Screen;

// The side of the seam a screen's host offers: the menu manager for the menu screens
// and overlays, InGameMenus for the screens over the boards (which have no jukebox,
// no current menu and nothing to hand over: the defaults).
class ScreenHost {
 public:
  virtual ~ScreenHost() = default;
  virtual MenuContext& Context() = 0;
  // The current menu screen; null while the current number has none.
  virtual Screen* Current() { return nullptr; }
  // The music folder the menus were made over.
  virtual const std::u16string& MusicFolder() const { return noText_; }
  HandOff& Hand() { return hand_; }
  // A document the host reads once for every screen that names it (the menus' message
  // box): the host's copy, null while it has none loaded; a null pointer when the
  // host keeps no such document and the screen reads its own.
  virtual const std::shared_ptr<ScreenTheme>* SharedTheme(const std::string& document) const {
    (void)document;
    return nullptr;
  }
  // "artist - name" of the song the jukebox plays.
  virtual const std::string& JukeboxLine() const { return noLine_; }
  // The jukebox behind the menus: faded out (a preview starts), faded in and started
  // again where it stopped (a screen that previewed is left), only where the settings
  // allow both.
  virtual void FadeMenuMusic() {}
  virtual void RestartMenuMusic() {}
  // The audio screen changed the menu-music choice: the jukebox moves on.
  virtual void MenuMusicChanged() {}
  // The options' apply step is running (the library rescan, the theme reload).
  virtual bool Applying() const { return false; }
  // The menus end their part of the game: a chosen song, or quit.
  virtual void LeaveMenus(menu::ExitCode code) { (void)code; }

 protected:
  HandOff hand_;

 private:
  std::u16string noText_;
  std::string noLine_;
};

// The host of a screen made on its own, outside the manager (benchmarks, tests of one
// screen): the context and the music folder, the defaults for the rest.
class StandaloneHost : public ScreenHost {
 public:
  explicit StandaloneHost(MenuContext& context, std::u16string musicFolder = {})
      : context_(context), musicFolder_(std::move(musicFolder)) {}
  MenuContext& Context() override { return context_; }
  const std::u16string& MusicFolder() const override { return musicFolder_; }

 private:
  MenuContext& context_;
  std::u16string musicFolder_;
};

class Screen {
 public:
  explicit Screen(ScreenHost& host) : host_(host), owner_(host.Context()) {}
  virtual ~Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // The screen's theme document; empty for a screen that draws none of its own.
  virtual std::string DocumentName() const { return {}; }
  // Loads DocumentName from the theme's dynamic folder (or takes the host's copy of a
  // shared one), then ThemeLoaded. A failed load leaves the screen without a theme: it
  // still takes input and draws nothing.
  virtual bool LoadTheme(const std::u16string& dynamicFolder);
  // The manager makes this screen current (from the one before) or leaves it.
  virtual void Enter(menu::Id from) { (void)from; }
  virtual void Leave(menu::Id to) { (void)to; }
  // Once a frame while current (an overlay: every frame the menus' holds allow).
  virtual void Update() = 0;
  // Once a frame while current, after the menus' container.
  virtual void Render(float screenWidth, float screenHeight);
  // The legend's hints while current; `hints` holds the common ones on entry.
  virtual void Legend(LegendHints& hints) const { (void)hints; }
  // Rows the shared message box shows over this screen this frame; empty for none.
  virtual std::vector<std::u16string> MessageRows() const { return {}; }
  // An overlay that, while it shows, holds the menus (the newer-version box): once new
  // players have joined and the drop-down boxes have run, only its own update runs in
  // the frame; no screen and no controls legend is updated.
  virtual bool HoldsMenus() const { return false; }
  // An overlay that, while open, has the players' input alone (the profile editor, the
  // MIDI link): once new players have joined, only its own update runs in the frame;
  // the other overlays, the players' requests, the screen and the legend wait. Until
  // it is open, its update (with the others') only looks for the request that opens it.
  virtual bool TakesInput() const { return false; }

  // Broadcasts of the manager, to every screen made.
  // A joined player's controller kind or profile changed, or the profile editor closed
  // over the player's profile (the editor took the player's drop-down box away).
  enum class PlayerChange { kKind, kProfile, kEditorClosed };
  virtual void PlayerChanged(int32_t controller, PlayerChange what) { (void)controller, (void)what; }
  // A controller joined as a player (overlays open the player's box).
  virtual void PlayerJoined(int32_t controller) { (void)controller; }
  // Back from a song, before the level's menu is made current.
  virtual void AfterSong() {}
  // The options' apply step scanned a new music folder (ending in '/').
  virtual void MusicFolderChanged(const std::u16string& folder) { (void)folder; }
  // The menus have made every screen and loaded every document at start-up (once per
  // run; a reload of the documents does not call it again).
  virtual void MenusStarted() {}

  // The screen's request for another screen, raised by Request and taken once by the
  // manager after the frame's Update.
  std::optional<menu::Id> PendingRequest() const { return request_; }
  std::optional<menu::Id> TakeRequest() {
    std::optional<menu::Id> r = request_;
    request_.reset();
    return r;
  }
  // The manager leaves a request raised for the screen's next frame (the options'
  // apply step asks for the main menu so); that frame's presses may still raise
  // another, which then stands instead.
  void KeepRequest(menu::Id menu) { request_ = menu; }
  ScreenTheme* theme() const { return theme_.get(); }

 protected:
  void Request(menu::Id menu) { request_ = menu; }
  // Called after a successful theme load (the lists are bound to the new document).
  virtual void ThemeLoaded() {}

  ScreenHost& host_;
  MenuContext& owner_;
  // The screen's own theme, or the host's copy of a shared document.
  std::shared_ptr<ScreenTheme> theme_;

 private:
  std::optional<menu::Id> request_;
};

}  // namespace menus
