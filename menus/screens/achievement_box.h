// The pop-ups of achievements won during a song: at the left edge of the screen, one
// row per achievement (its name beside the player's), each shown for eight seconds,
// up to twenty at once; the rows close up as the older ones leave. A pop-up that
// finds all twenty rows taken is dropped rather than pushing one out early.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "menus/screen.h"

namespace menus {

class AchievementBox : public Screen {
 public:
  static constexpr int32_t kSlots = 20;
  static constexpr uint32_t kShowMs = 8000;
  // The height of the box's corner above the screen's middle, in menu units.
  static constexpr float kTop = 500.0f;

  explicit AchievementBox(ScreenHost& host) : Screen(host) {}

  std::string DocumentName() const override { return "achievement_box"; }
  void Update() override;
  void Render(float screenWidth, float screenHeight) override;

  // Player `player` won the achievement named `achievement` (of that kind); false
  // when it was dropped because every row is taken.
  bool Push(int32_t kind, const std::u16string& achievement, const std::u16string& player);
  int32_t Count() const { return count_; }

 protected:
  void ThemeLoaded() override;

 private:
  struct Popup {
    std::u16string player = u"No Player";
    std::u16string achievement = u"No Name";
    int32_t kind = -1;
    uint32_t since = 0;
    bool inUse = false;
  };
  void Refresh();

  std::array<Popup, kSlots> slots_{};
  std::array<ListRow, kSlots> names_{};
  std::array<ListRow, kSlots> players_{};
  int32_t count_ = 0;
  int32_t selected_ = 0;
};

}  // namespace menus
