/*
 * Builds the message box's five rows from the alert showing now. Row 0 stays empty, row 1 holds
 * the caption, and rows 2 to 4 hold the first three wrapped lines of at most 44 characters. Render
 * rebinds these rows to the theme list on each call and draws only while an alert shows.
 */
#include "menus/screens/alert_box.h"

#include "core/utils.h"

namespace menus {

std::vector<std::u16string> AlertBox::Rows() const {
  const std::u16string text = owner_.alerts.Showing(owner_.presentation().Now());
  if (text.empty()) return {};
  std::vector<std::u16string> rows(kRows);
  rows[1] = AlertBoard::kCaption;
  const std::string narrow = ToNarrow(text);
  for (int line = 0; line + 2 < kRows; ++line) rows[static_cast<size_t>(line + 2)] = ToWide(GetWrappedLine(narrow, kRowLength, line));
  return rows;
}

void AlertBox::Render(float, float) {
  if (!theme_) return;
  const std::vector<std::u16string> shown = Rows();
  if (shown.empty()) return;
  for (size_t i = 0; i < rows_.size(); ++i) rows_[i].text = shown[i];
  selected_ = 0;
  theme_->SetListItems("list_message", rows_.data(), &selected_, kRows);
  // What was drawn before lies under the box, whatever its depth.
  owner_.presentation().ClearDepth();
  theme_->Render(0, 0, 1);
}

}  // namespace menus
