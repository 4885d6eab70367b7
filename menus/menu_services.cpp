#include "menus/menu_services.h"

#include "core/settings.h"
#include "game/level/level_session.h"
#include "menus/menu_context.h"
#include "menus/studio_audio.h"
#include "platform/paths.h"
#include "song/profile.h"
#include "song/song_list.h"

namespace menus {

Settings& SettingsStore::Record() {
  static Settings defaults;
  return defaults;
}

LevelSession& SessionActions::Level() {
  static LevelSession session;
  return session;
}

SongList& SessionActions::Library() {
  static SongList empty;
  return empty;
}

std::unique_ptr<PreviewStream> SessionActions::LoadPreview(const std::u16string& folder, double startMs,
                                                           int32_t type) {
  (void)folder, (void)startMs, (void)type;
  return nullptr;
}

std::unique_ptr<MenuMusic> SessionActions::LoadMusic(const std::u16string& folder) {
  (void)folder;
  return nullptr;
}

std::unique_ptr<StudioAudio> SessionActions::LoadStudioAudio(const std::u16string& folder, const MixerSettings* mixer) {
  (void)folder, (void)mixer;
  return nullptr;
}

std::unique_ptr<ScreenTheme> Presentation::LoadTheme(const std::string& document, const std::u16string& folder) {
  (void)document, (void)folder;
  return nullptr;
}

std::shared_ptr<const Picture> Presentation::DecodePicture(const std::u16string& path) {
  (void)path;
  return nullptr;
}

std::vector<std::u16string> ProfileFolder::List() const {
  std::vector<std::u16string> names;
  const std::string folder = platform::ResolvePath(platform::PathToNative(folder_));
  for (const platform::DirEntry& e : platform::ListDirectory(folder, "*.dat")) {
    if (e.isDirectory || e.name.size() < 4) continue;
    names.push_back(platform::PathFromNative(e.name.substr(0, e.name.size() - 4)));
  }
  return names;
}

MenuContext::MenuContext(const MenuServices& services) {
  static SettingsStore noSettings;
  static DeviceCatalogue noDevices;
  static ProfileStore noProfiles;
  static SessionActions noSession;
  static Presentation noPresentation;
  settings_ = services.settings ? services.settings : &noSettings;
  devices_ = services.devices ? services.devices : &noDevices;
  profiles_ = services.profiles ? services.profiles : &noProfiles;
  session_ = services.session ? services.session : &noSession;
  presentation_ = services.presentation ? services.presentation : &noPresentation;
}

bool ProfileFolder::Load(const std::u16string& path, Profile& profile) { return profile.Load(path); }

}  // namespace menus
