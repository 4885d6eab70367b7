// The alert of the menus' context (AlertBoard) in the shared message box: the caption
// and the text on the box's rows, drawn over everything else while it shows, in the
// menus (an overlay) and over the boards (a screen of the in-game display). It takes
// no input: the alert goes by itself, and the screen under it goes on working.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "menus/screen.h"

namespace menus {

class AlertBox : public Screen {
 public:
  static constexpr int32_t kRows = 5;
  // The box's rows hold this many characters; a longer text goes on the next rows.
  static constexpr int kRowLength = 44;

  explicit AlertBox(ScreenHost& host) : Screen(host) {}
  std::string DocumentName() const override { return "message_box"; }
  void Update() override {}
  void Render(float screenWidth, float screenHeight) override;

  // The rows shown now: empty while no alert shows.
  std::vector<std::u16string> Rows() const;

 private:
  std::array<ListRow, kRows> rows_{};
  int32_t selected_ = 0;
};

}  // namespace menus
