/*
 * Keeps the newer-version box: the check starts once the menus are up, Update reads presses only
 * while the box is shown, and Render rebuilds the five rows from the service's reply. Confirm
 * opens the download page and dismisses the reply; Back only dismisses it.
 */
#include "net/screens/version_box.h"

#include "core/lang_ids.h"
#include "core/settings.h"
#include "platform/text.h"

namespace net {

void VersionBox::MenusStarted() {
  if (owner_.settings().Record().UPDATECHECK) net_.StartVersionCheck();
}

void VersionBox::Update() {
  if (!Shown()) return;
  menus::ForEachPress(owner_, events_, [&](int32_t, uint32_t, const menus::MenuActions& a) {
    if (!net_.NewerVersionFound()) return false;
    if (a.confirm) {
      net_.OpenDownloadPage();
      net_.DismissVersion();
      return false;
    }
    if (a.back) {
      net_.DismissVersion();
      return false;
    }
    return true;
  });
}

std::array<std::u16string, VersionBox::kRows> VersionBox::Rows() const {
  const online::VersionReply reply = net_.VersionResult();
  const menus::SettingsStore& texts = owner_.settings();
  return {platform::Utf8ToUtf16(reply.info1), platform::Utf8ToUtf16(reply.info2), platform::Utf8ToUtf16(reply.info3),
          texts.Text(LANG("LANG_VERSION_CHECK_1")), texts.Text(LANG("LANG_VERSION_CHECK_2"))};
}

void VersionBox::Render(float, float) {
  if (!Shown()) return;
  const std::array<std::u16string, kRows> shown = Rows();
  // The rows are refilled and handed to the theme on every frame, with the selection held on the
  // first row, so a reply that changes shows at once.
  for (size_t i = 0; i < rows_.size(); ++i) rows_[i].text = shown[i];
  selected_ = 0;
  theme_->SetListItems("list_message", rows_.data(), &selected_, kRows);
  theme_->Render(0, 0, 1);
}

}  // namespace net
