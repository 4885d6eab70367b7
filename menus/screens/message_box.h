// The shared message box: up to five rows over the current screen, which says what
// they are (song select's chart check and its prompts). An overlay: it draws over
// whichever screen is current and only while that screen has rows to show.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "menus/screen.h"

namespace menus {

class MessageBoxOverlay : public Screen {
 public:
  static constexpr int32_t kRows = 5;

  explicit MessageBoxOverlay(ScreenHost& host) : Screen(host) {}
  std::string DocumentName() const override { return "message_box"; }
  void Update() override {}
  void Render(float screenWidth, float screenHeight) override;

 private:
  std::array<ListRow, kRows> rows_{};
  int32_t selected_ = 0;
};

}  // namespace menus
