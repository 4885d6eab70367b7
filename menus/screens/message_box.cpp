/*
 * Copies the current screen's message rows into the five-row list, fills unused rows with empty
 * text and keeps the cursor on the first. Rows past five are not shown, and a screen without rows
 * draws nothing.
 */
#include "menus/screens/message_box.h"

namespace menus {

void MessageBoxOverlay::Render(float, float) {
  Screen* current = host_.Current();
  if (!theme_ || !current) return;
  const std::vector<std::u16string> shown = current->MessageRows();
  if (shown.empty()) return;
  for (size_t i = 0; i < rows_.size(); ++i) rows_[i].text = i < shown.size() ? shown[i] : u"";
  selected_ = 0;
  theme_->SetListItems("list_message", rows_.data(), &selected_, kRows);
  // Drawn flat over the screen, in its document's order.
  owner_.presentation().SetDepthTest(false);
  theme_->Render(0, 0, 1);
  owner_.presentation().SetDepthTest(true);
}

}  // namespace menus
