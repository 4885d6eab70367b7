#include "menus/menu_services.h"

#include <set>

#include "core/log.h"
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

std::u16string ProfileStore::PathFor(std::string_view playerName) const {
  return ProfilePathForName(Folder(), playerName);
}

std::u16string ProfileStore::ListedPath(std::u16string_view listed) const {
  return platform::ToSlashes(Folder()) + std::u16string(listed) + u".dat";
}

bool ProfileStore::Holds(std::u16string_view path) const {
  // The folder the file lies in, as the system finds it; the file itself may be a link
  // that leads elsewhere (a player's profile kept in a folder of their own), since a
  // save replaces the link, never what it leads to.
  const std::u16string p = platform::ToSlashes(path);
  const size_t slash = p.rfind(u'/');
  const std::u16string name = slash == std::u16string::npos ? p : p.substr(slash + 1);
  if (name.empty() || name == u"." || name == u"..") return false;
  const std::u16string folder = slash == std::u16string::npos ? u"." : p.substr(0, slash + 1);
  return platform::PathInside(platform::PathToNative(Folder()), platform::PathToNative(folder));
}

std::vector<std::u16string> ProfileFolder::List() const {
  std::vector<std::u16string> names;
  const std::string folder = platform::ResolvePath(platform::PathToNative(folder_));
  for (const platform::DirEntry& e : platform::ListDirectory(folder, "*.dat")) {
    if (e.isDirectory || e.name.size() < 4) continue;
    if (!platform::NameFitsPaths(e.name)) {
      // Read as a path, a name such as "..\x" would lead outside the folder. Every box
      // lists the folder again and again: the log names such a file once.
      static std::set<std::string> told;
      if (told.insert(folder + "/" + e.name).second)
        LogNarrow("Profile left out, its file name holds a backslash: " + e.name);
      continue;
    }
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
