// The players' drop-down boxes: one per joined controller, opened with its menu
// button over whatever screen shows. A box lists the profile files and the MIDI-link
// and new-profile rows, offers the chosen profile's options, and changes the
// controller's kind. It never loads a profile itself: it raises requests on the
// player's seat, which the menu manager answers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "menus/menu_context.h"
#include "menus/screen.h"
#include "menus/screen_input.h"

namespace menus {

class DropDownBox {
 public:
  static constexpr int32_t kOptions = 4;
  static constexpr int32_t kKinds = 8;
  // What the box shows; the number is also the theme's "state" row it lights.
  enum class State : int32_t { kNotOpened = 0, kProfiles = 1, kOptions = 2 };

  explicit DropDownBox(MenuContext& owner) : owner_(owner) {}
  bool LoadTheme(const std::u16string& dynamicFolder);
  void Bind(int32_t controller);
  void Release();
  void BuildLists();
  bool SelectProfileByName(const std::string& name);
  void Opened();
  void Close();
  // Opens the box again as it was (the profile editor had hidden it).
  void Show();
  void HandleInput();
  void UpdateListStates();

  int32_t controller = -1;  // -1: free
  int32_t chosenProfile = 0, profileCursor = 0, optionCursor = 0;
  State state = State::kNotOpened;
  std::vector<std::u16string> profileNames;  // without ".dat"
  ScreenTheme* theme() const { return theme_.get(); }

 private:
  void Select();
  Seat& SeatOf() { return owner_.seats[static_cast<size_t>(controller)]; }

  MenuContext& owner_;
  EventBuffer events_{};
  std::unique_ptr<ScreenTheme> theme_;
  std::vector<ListRow> profileRows_;
  std::array<ListRow, kOptions> optionRows_{};
  std::array<ListRow, kKinds> kindRows_{};
  int32_t previousProfileCursor_ = -1, previousOptionCursor_ = -1, previousState_ = -1;
  std::u16string shownDefault_;
};

// The overlay that holds the boxes: a joining player gets one, and a profile loaded
// for any player is shown in every open box.
class DropDownHolderMenu : public Screen {
 public:
  static constexpr int32_t kBoxes = 15;

  explicit DropDownHolderMenu(ScreenHost& host);
  bool LoadTheme(const std::u16string& dynamicFolder) override;
  bool Open(int32_t controller);
  void Update() override;
  void Render(float screenWidth, float screenHeight) override;
  void PlayerJoined(int32_t controller) override { Open(controller); }
  void PlayerChanged(int32_t controller, PlayerChange what) override;
  void ReloadProfiles();
  // Every bound controller's box is open again.
  void Invalidate();
  DropDownBox& Box(int32_t i) { return *boxes_[static_cast<size_t>(i)]; }
  DropDownBox* BoxOf(int32_t controller);

 private:
  std::array<std::unique_ptr<DropDownBox>, kBoxes> boxes_;
  // The controllers whose box was given back when they were unplugged.
  std::array<bool, kMaxControllers> unplugged_{};
};

}  // namespace menus
