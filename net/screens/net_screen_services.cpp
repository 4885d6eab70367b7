#include "net/screens/net_screen_services.h"

#include "core/lang_ids.h"
#include "menus/menu_services.h"

namespace net {

// The country texts are one run of ids in alphabetical order of their keys.
static_assert(LANG("LANG_COUNTRY_ZIMBABWE") - LANG("LANG_COUNTRY_AFGHANISTAN") == kLocationCount - 2);

std::unique_ptr<online::ServerPinger> NetScreenServices::MakePinger() {
  return std::make_unique<online::ServerPinger>(
      [](const std::string&, const std::atomic<bool>&) { return int32_t{-1}; });
}

NetScreenServices& DefaultNetScreenServices() {
  static NetScreenServices services;
  return services;
}

std::u16string LocationName(const menus::SettingsStore& texts, int32_t index) {
  if (index < 1 || index >= kLocationCount) return texts.Text(LANG("LANG_GENERAL_UNKNOWN"));
  return texts.Text(LANG("LANG_COUNTRY_AFGHANISTAN") + index - 1);
}

}  // namespace net
