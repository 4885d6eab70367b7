// What every menu screen reaches outside itself: the services of menus/menu_services.h
// (settings, controllers, profiles, the session's actions, presentation) and the seats
// of the players joined on the controllers. A service not given is its default object,
// so a screen never checks for one. The game fills it over the real subsystems
// (menus/shell_services.cpp); the tests with one fake of each.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/menu_ids.h"
#include "devices/input_event.h"
#include "game/game_message.h"
#include "menus/alert_board.h"
#include "menus/menu_services.h"
#include "song/profile.h"
#include "theme/theme_element.h"

namespace menus {

// Menu numbers: the manager's current screen and every screen's request.
using Menu = menu::Id;

// One row of a theme list: its three state bytes and its text. The list element reads
// the rows through the pointer it was given at every draw.
using ListRow = theme::MenuListEntry;

// A decoded picture (RGBA, top row first) handed to a theme's image element.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;
};

// One screen's theme document as the screen speaks to it: by element name only.
// Rows are addressed by their index as decimal text; an empty row is the whole element.
class ScreenTheme {
 public:
  virtual ~ScreenTheme() = default;
  // The list element shows `count` rows and follows *selected from now on.
  virtual void SetListItems(const std::string& list, const ListRow* rows, const int32_t* selected,
                            int32_t count) = 0;
  virtual void TriggerEvent(const std::string& element, const std::string& row, const std::string& event) = 0;
  virtual void SetText(const std::string& element, const std::u16string& text) = 0;
  virtual std::u16string GetText(const std::string& element) const = 0;
  // The characters first..last (inclusive, UTF-16 indices) of a text drawn in its
  // highlight colour; -1, -1 for none.
  virtual void SetTextHighlight(const std::string& element, int32_t first, int32_t last) {
    (void)element, (void)first, (void)last;
  }
  // A path (a folder's, a file's) as the list shows it: longer than the list's
  // max_length, "..." and its last name from its start (theme::PathTail).
  virtual std::u16string FitListTail(const std::string& list, const std::u16string& path) const {
    (void)list;
    return path;
  }
  // Null gives the element its own image back. The theme keeps its own reference.
  virtual void SetImage(const std::string& element, std::shared_ptr<const Picture> picture) = 0;
  virtual void Render(float x, float y, float scale) = 0;
  // Every running animation stopped, and every element back at its loaded state, so
  // a screen shown again starts as it did the first time.
  virtual void StopAnimations() {}
  virtual void ResetElements() {}
  // A command to the document's background video, when it plays one.
  virtual void ControlVideo(int32_t command) { (void)command; }
};

// A stream the preview thread plays: made and ended on that thread.
class PreviewStream {
 public:
  virtual ~PreviewStream() = default;
  virtual void Update() = 0;
  virtual void Stop() = 0;
};

// The jukebox's song audio, pumped by the Music thread.
class MenuMusic {
 public:
  virtual ~MenuMusic() = default;
  virtual bool IsFinished() = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void Pause() = 0;
  // Goes on from where Pause held it; false when it has nothing to play.
  virtual bool Resume() = 0;
  // The fade-in a start begins with: the stems a fade-out silenced rise back to their
  // level over a second; stems at their level are left as they are.
  virtual void FadeIn() = 0;
  virtual void FadeOut(uint32_t ms) = 0;
  virtual void Update() = 0;
};

// The network message the screens send (type, code, a2..a7, two strings).
struct NetOut {
  int32_t type = 0;  // a MessageType number
  int32_t code = 0;  // a SessionCode or GameCode number
  void Set(SessionCode c) {
    type = static_cast<int32_t>(MessageType::kSession);
    code = static_cast<int32_t>(c);
  }
  void Set(GameCode c) {
    type = static_cast<int32_t>(MessageType::kGame);
    code = static_cast<int32_t>(c);
  }
  std::array<int32_t, 6> args{};  // a2..a7
  std::string str1, str2;
  int32_t& a2() { return args[0]; }
  int32_t& a3() { return args[1]; }
  int32_t& a4() { return args[2]; }
  int32_t& a5() { return args[3]; }
};

constexpr int32_t kMaxControllers = 20;

// What the menus keep per controller: whether a player joined on it, the player's
// profile and the requests the drop-down box raises for the manager.
struct Seat {
  bool inPlay = false;
  Profile profile;
  bool boxOpen = false;          // the drop-down box is shown
  bool boxOpenEvent = false;     // the box was opened or closed this frame
  bool editProfileRequest = false;
  bool midiLinkRequest = false;
  // A profile file chosen for the player in the box: the manager makes it the player's
  // profile once it reads, empty when none waits.
  std::u16string profileToLoad;
  bool profileEditorClosed = false;  // the editor closed over this player's profile
  bool kindChanged = false;
  int32_t defaultKind = 3;       // the kind the drop-down sets; copied to the device

  bool hasBox = false;           // a drop-down box is bound to the player

  // The menu button asks for the player's box: it is marked open however often the
  // button is pressed, and the holder opens it at its next update. A player without a
  // box (all of them were taken) is never marked: the screens would keep their presses
  // from a box that is not there.
  void RequestBox() {
    if (!hasBox) return;
    boxOpen = true;
    boxOpenEvent = true;
  }
};

// The services a context is made over; any left null is its default object.
struct MenuServices {
  SettingsStore* settings = nullptr;
  DeviceCatalogue* devices = nullptr;
  ProfileStore* profiles = nullptr;
  SessionActions* session = nullptr;
  Presentation* presentation = nullptr;
};

class MenuContext {
 public:
  MenuContext() : MenuContext(MenuServices{}) {}
  explicit MenuContext(const MenuServices& services);
  MenuContext(const MenuContext&) = delete;
  MenuContext& operator=(const MenuContext&) = delete;

  SettingsStore& settings() const { return *settings_; }
  DeviceCatalogue& devices() const { return *devices_; }
  ProfileStore& profiles() const { return *profiles_; }
  SessionActions& session() const { return *session_; }
  Presentation& presentation() const { return *presentation_; }

  std::array<Seat, kMaxControllers> seats{};
  // The alert over every screen (SessionActions::ShowAlert posts the game's).
  AlertBoard alerts;

 private:
  SettingsStore* settings_;
  DeviceCatalogue* devices_;
  ProfileStore* profiles_;
  SessionActions* session_;
  Presentation* presentation_;
};

}  // namespace menus
