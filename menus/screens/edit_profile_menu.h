// The profile editor: an overlay over every screen that answers a drop-down box's
// request to edit its player's profile. It is a settings list over that profile (name,
// board image, left-handed modes, speeds, favourite parts and skills, assists and the
// pro-instrument options); while it is open it takes every joined player's input, so
// the screen below stands still. Every change but the name goes straight into the
// profile the player carries; the name is typed on the keyboard and checked when the
// typing ends. Back writes the profile under its name and closes the editor.
//
// Names are file names ("profiles/<name>.dat"): a name that is blank, that holds a
// character a file name cannot hold on every disk the profiles may be copied to, or
// that already belongs to another profile file is refused, and the profile keeps the
// name it had. Renaming writes the new file first and removes the old one only once
// the new one is written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "menus/screens/settings_menu.h"

namespace menus {

// Why a profile name cannot be taken.
enum class ProfileNameCheck { kOk, kRefused, kTaken };

// Checks `name` as the new name of the profile stored at `currentPath` in `folder`
// (ending in a slash). A name is refused when it is blank, starts or ends with a space,
// is "." or "..", is longer than kMaxProfileName characters, or holds a control
// character or one of / \ : * ? " < > |. It is taken when another profile's file has
// that name: the disk tells "Bob" from "bob", but the game opens a missing name in
// whatever case it finds it, so a name that differs from another only in case is taken.
inline constexpr int32_t kMaxProfileName = 20;
ProfileNameCheck CheckProfileName(std::string_view name, const std::u16string& folder,
                                  const std::u16string& currentPath);

class EditProfileMenu : public SettingsMenu {
 public:
  static constexpr int32_t kRows = 43;
  static constexpr int32_t kMaxNecks = 79;

  explicit EditProfileMenu(ScreenHost& host);

  std::string DocumentName() const override { return "menu_profile"; }
  void Update() override;
  void Render(float screenWidth, float screenHeight) override;

  // Opens the editor on controller `controller`'s profile.
  void Open(int32_t controller);
  void BuildSettings();
  bool IsOpen() const { return controllerIndex >= 0; }
  bool TakesInput() const override { return IsOpen(); }

  // Confirm and Back as the players press them.
  void OnConfirm();
  void OnBack();

  int32_t controllerIndex = -1;
  bool typing = false;
  std::string nameDraft;  // the name as typed, taken only once it passes the check
  ProfileNameCheck lastCheck = ProfileNameCheck::kOk;
  std::vector<std::u16string> necks;

 protected:
  menu::Id BackMenu() const override { return menu::Id::kMain; }
  void HandleInput() override;

 private:
  Profile* Edited();
  void BuildNeckList();
  void FinishTyping();
  void SaveAndClose();
  void ShowStatus(int32_t textId);

  EventBuffer events_{};
  // The left-handed switches are flags in the profile; the list edits bytes.
  std::array<uint8_t, 3> lefty_{};
};

}  // namespace menus
