// The front end's own screens, one registration each. A new screen of the menus adds
// its line here; another layer registers its screens from its own
// RegisterShellServices through the same calls.
#include <memory>

#include "menus/screen_registry.h"
#include "menus/screens/achievement_box.h"
#include "menus/screens/achievements_menu.h"
#include "menus/screens/alert_box.h"
#include "menus/screens/audio_menu.h"
#include "menus/screens/calibration_menu.h"
#include "menus/screens/career_menu.h"
#include "menus/screens/career_profile_menu.h"
#include "menus/screens/credits_menu.h"
#include "menus/screens/display_menu.h"
#include "menus/screens/donate_menu.h"
#include "menus/screens/drop_down_menu.h"
#include "menus/screens/edit_profile_menu.h"
#include "menus/screens/extras_menu.h"
#include "menus/screens/ingame_menus.h"
#include "menus/screens/main_menu.h"
#include "menus/screens/message_box.h"
#include "menus/screens/midi_link_menu.h"
#include "menus/screens/music_studio_menu.h"
#include "menus/screens/options_menu.h"
#include "menus/screens/osd_menu.h"
#include "menus/screens/pause_menu.h"
#include "menus/screens/paused_game_options.h"
#include "menus/screens/player_alerts.h"
#include "menus/screens/player_menu.h"
#include "menus/screens/paused_song_options.h"
#include "menus/screens/profile_options_menu.h"
#include "menus/screens/practice_menu.h"
#include "menus/screens/search_menu.h"
#include "menus/screens/song_load_menu.h"
#include "menus/screens/song_menu.h"
#include "menus/screens/song_options_menu.h"

namespace menus {

void RegisterMenuScreens(ScreenRegistry& registry) {
  registry.Add(Menu::kMain, "Main Menu", MakeScreen<MainMenu>());
  registry.Add(Menu::kCalibration, "Calibration Menu", MakeScreen<CalibrationMenu>());
  registry.Add(Menu::kOptions, "Options Menu", MakeScreen<OptionsMenu>());
  registry.Add(Menu::kDisplay, "Display Menu", MakeScreen<DisplayMenu>());
  registry.Add(Menu::kAudio, "Audio Menu", MakeScreen<AudioMenu>());
  registry.Add(Menu::kOsd, "OSD Menu", MakeScreen<OsdMenu>());
  registry.Add(Menu::kSongOptions, "Song Options Menu", MakeScreen<GameOptionsSongMenu>());
  registry.Add(Menu::kSongSelect, "Song Menu", MakeScreen<SongMenu>());
  registry.Add(Menu::kPlayerSelect, "Player Menu", MakeScreen<PlayerMenu>());
  registry.Add(Menu::kStartSong, "Song Load Menu", MakeScreen<SongLoadMenu>());
  registry.Add(Menu::kExtras, "Extras Menu", MakeScreen<ExtrasMenu>());
  registry.Add(Menu::kCredits, "Credits Menu", MakeScreen<CreditsMenu>());
  registry.Add(Menu::kDonate, "Donate Menu", MakeScreen<DonateMenu>());
  registry.Add(Menu::kMusicStudio, "Music Studio Menu", MakeScreen<MusicStudioMenu>());
  registry.Add(Menu::kSearch, "Search Menu", MakeScreen<SearchMenu>());
  registry.AddOverlay("Message Box", MakeScreen<MessageBoxOverlay>());
  registry.AddOverlay("Drop Down Holder Menu", MakeScreen<DropDownHolderMenu>());
  registry.AddInGame("Pause Menu", MakeScreen<PauseMenu>());
  registry.AddInGame("Paused Game Options", MakeScreen<PausedGameOptions>());
  registry.AddInGame("Practice Menu", MakeScreen<PracticeMenu>());
  registry.AddInGame("Player Alerts", MakeScreen<PlayerAlerts>());
  registry.AddInGame("Achievement Box", MakeScreen<AchievementBox>());
  // After the drop-down boxes: it answers their edit request in the frame it is raised.
  registry.AddOverlay("Edit Profile Menu", MakeScreen<EditProfileMenu>());
  // After the drop-down boxes too: it answers their MIDI-link request in the same frame.
  registry.AddOverlay("MIDI Link Menu", MakeScreen<MidiLinkMenu>());
  registry.Add(Menu::kAchievements, "Achievements Menu", MakeScreen<AchievementsMenu>());
  registry.Add(Menu::kCareer, "Career Menu", MakeScreen<CareerMenu>());
  registry.Add(Menu::kCareerProfile, "Career Profile Menu", MakeScreen<CareerProfileMenu>());
  // The pause list's other pages, over the boards like it. Its achievements page is
  // the achievements menu itself, which the menus hand to the display.
  registry.AddInGame("Paused Profile Options", MakeScreen<ProfileOptionsMenu>());
  registry.AddInGame("Paused Song Options", MakeScreen<PausedSongOptions>());
  // An alert shows over everything of the menus, and over the boards while a song plays.
  registry.AddOverlay("Alert Box", MakeScreen<AlertBox>());
  registry.AddInGame("Alert Box", MakeScreen<AlertBox>());
  // The order the start-up makes and logs the screens in (the network screens are
  // registered by their own layer). The song options, the message, alert and version
  // boxes are made after these, without a line.
  registry.SetStartOrder({"Main Menu", "Options Menu", "Calibration Menu", "OSD Menu", "Display Menu", "Song Menu",
                          "Player Menu", "Network Menu", "Lobby Menu", "Audio Menu", "Server List Menu",
                          "Edit Profile Menu", InGameMenus::kStartName, "Song Load Menu", "MIDI Link Menu",
                          "Drop Down Holder Menu", "Extras Menu", "Achievements Menu", "Credits Menu", "Donate Menu",
                          "Career Menu", "Career Profile Menu", "Music Studio Menu", "Search Menu"});
  // The order their documents are read in, after the container, the legend and the
  // message box (the song options are a screen of the display over the boards).
  registry.SetThemeOrder({"Main Menu", "Calibration Menu", "Options Menu", "OSD Menu", "Display Menu", "Audio Menu",
                          "Server List Menu", "Song Menu", "Player Menu", "Network Menu", "Lobby Menu",
                          "Edit Profile Menu", "Song Load Menu", InGameMenus::kStartName, "Song Options Menu",
                          "MIDI Link Menu", "Drop Down Holder Menu", "Extras Menu", "Achievements Menu",
                          "Career Menu", "Career Profile Menu", "Music Studio Menu", "Search Menu"});
  // The screens the video commands reach, in the order they are sent (after the
  // container and the legend, before the message box). The song options screen is the
  // display's in the commands' order, beside the pause list's own pages.
  registry.SetVideoOrder({"Main Menu", "Options Menu", "Calibration Menu", "OSD Menu", "Display Menu", "Audio Menu",
                          "Server List Menu", "Song Menu", "Player Menu", "Network Menu", "Lobby Menu",
                          "Edit Profile Menu", "Song Load Menu", InGameMenus::kStartName, "Song Options Menu",
                          "MIDI Link Menu", "Extras Menu", "Achievements Menu", "Career Menu", "Career Profile Menu",
                          "Music Studio Menu", "Search Menu"});
}

}  // namespace menus
