// The display screen: vertical sync, buffering, window or full screen, multisampling,
// texture filtering, particles, the window's and the full screen's sizes (the sizes
// the display offers), displays, window style and the stereoscopic method and depth.
// Leaving it saves the settings; after any confirm it first asks whether to apply the
// video mode now.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "menus/screens/settings_menu.h"

namespace menus {

class DisplayMenu : public SettingsMenu {
 public:
  enum Row : int32_t {
    kVsync, kTripleBuffer, kDisplayMode, kAntialiasing, kTextureFiltering, kParticles, kWindowedSize,
    kFullScreenSize, kMultiDisplay, kWindowStyle, kStereoMethod, kStereoDepth, kRows
  };
  static constexpr int32_t kMaxSizes = 79;
  enum Mode : int32_t { kList = 0, kPrompt = 1 };

  explicit DisplayMenu(ScreenHost& host);
  std::string DocumentName() const override { return "menu_display"; }
  // The display's sizes are asked for at the first entry, on the main thread, where
  // the window system may be called (the screens are made on the loading thread).
  void Enter(menu::Id from) override;
  std::vector<std::u16string> MessageRows() const override;

  // The distinct sizes among the display's modes, at most kMaxSizes, by width then
  // height.
  static std::vector<std::pair<int32_t, int32_t>> DistinctSizes(const std::vector<std::pair<int32_t, int32_t>>& modes);

  int32_t mode = kList;
  bool changed = false;

 protected:
  menu::Id BackMenu() const override { return Menu::kOptions; }
  void HandleInput() override;
  void Confirmed() override { changed = true; }
  void LeaveList() override;

 private:
  void BuildSettings();
  void BuildSizeRows(const std::vector<std::pair<int32_t, int32_t>>& modes);

  bool sizesBuilt_ = false;
};

}  // namespace menus
