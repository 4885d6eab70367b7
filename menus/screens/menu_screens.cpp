// The front end's own screens, one registration each. A new screen of the menus adds
// its line here; another layer registers its screens from its own
// RegisterShellServices through the same calls.
#include <memory>

#include "menus/screen_registry.h"
#include "menus/screens/calibration_menu.h"
#include "menus/screens/drop_down_menu.h"
#include "menus/screens/main_menu.h"
#include "menus/screens/message_box.h"
#include "menus/screens/player_menu.h"
#include "menus/screens/song_load_menu.h"
#include "menus/screens/song_menu.h"
// Extras, credits, donate, search and the music studio.
#include "menus/screens/credits_menu.h"
#include "menus/screens/donate_menu.h"
#include "menus/screens/extras_menu.h"
#include "menus/screens/music_studio_menu.h"
#include "menus/screens/search_menu.h"

namespace menus {

void RegisterMenuScreens(ScreenRegistry& registry) {
  registry.Add(Menu::kMain, "Main Menu", MakeScreen<MainMenu>());
  registry.Add(Menu::kCalibration, "Calibration Menu", MakeScreen<CalibrationMenu>());
  registry.Add(Menu::kSongSelect, "Song Menu", MakeScreen<SongMenu>());
  registry.Add(Menu::kPlayerSelect, "Player Menu", MakeScreen<PlayerMenu>());
  registry.Add(Menu::kStartSong, "Song Load Menu", MakeScreen<SongLoadMenu>());
  // Extras, credits, donate, search and the music studio.
  registry.Add(Menu::kExtras, "Extras Menu", MakeScreen<ExtrasMenu>());
  registry.Add(Menu::kCredits, "Credits Menu", MakeScreen<CreditsMenu>());
  registry.Add(Menu::kDonate, "Donate Menu", MakeScreen<DonateMenu>());
  registry.Add(Menu::kMusicStudio, "Music Studio Menu", MakeScreen<MusicStudioMenu>());
  registry.Add(Menu::kSearch, "Search Menu", MakeScreen<SearchMenu>());
  registry.AddOverlay("Message Box", MakeScreen<MessageBoxOverlay>());
  registry.AddOverlay("Drop Down Holder Menu", MakeScreen<DropDownHolderMenu>());
}

}  // namespace menus
