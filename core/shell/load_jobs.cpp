// The Task thread's two jobs: the start-up load and the level load.
#include "core/lang_ids.h"
#include "core/log.h"
#include "core/menu_ids.h"
#include "core/settings.h"
#include "core/shell/shell_internal.h"
#include "core/utils.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace shell {

using namespace internal;

namespace {

// Opens step k of the start-up load; false when the Task thread is asked to stop.
bool OpenLoadStep(LoadStepId step) {
  // The step number doubles as the language id of its log line, which is why the static_assert
  // below pins the title-screen ids to 1 through 7.
  const int k = static_cast<int>(step);
  LoadStep.store(k);
  Log(0, u"Loading: " + g_Settings.language.GetString(k));
  // The step is published and logged before the stop check, so a stop request ends the load after
  // naming the step but before doing its work.
  return ThreadRunFlag(ThreadId::kTask).load() != kThreadStopRequested;
}

static_assert(LANG("LANG_TITLE_SCREEN_TEXTURES") == 1 && LANG("LANG_TITLE_SCREEN_MODELS") == 2 &&
              LANG("LANG_TITLE_SCREEN_CONTROLLERS") == 3 && LANG("LANG_TITLE_SCREEN_FONTS") == 4 &&
              LANG("LANG_TITLE_SCREEN_MENUS") == 5 && LANG("LANG_TITLE_SCREEN_SONGS") == 6 &&
              LANG("LANG_TITLE_SCREEN_SFX") == 7,
              "the load steps are numbered by their language ids");

// The made flag is set only when Invoke reports success, so Shutdown's exchange(false) destroys
// only objects that were actually created.
template <class Fn>
void Make(const Fn& fn, const char* what, std::atomic<bool>& made) {
  if (Invoke(fn, what)) made.store(true);
}

// With no folder argument the menus open on MUSICPATH; with one, they open on its parent, jump to
// song select and open the folder itself. Without a menu manager, neither path does anything.
void LoadMenusAndCommandLine() {
  const SongFolderArgument arg = ReadSongFolderArgument();
  if (!arg.present) {
    if (g_made.menuManager.load()) Invoke(g_services.menus.initMenus, "Menu screens: InitMenus", g_Settings.MUSICPATH);
    return;
  }
  if (!g_made.menuManager.load()) return;
  Invoke(g_services.menus.initMenus, "Menu screens: InitMenus", arg.parent);
  Invoke(g_services.menus.setCurrentMenu, "Menu screens: current menu", menu::Id::kSongSelect);
  if (arg.practice) Invoke(g_services.gameplay.setPracticeMode, "Gameplay: practice mode", true);
  Invoke(g_services.menus.openSongPath, "Menu screens: SongMenu::OpenPath", arg.folder);
}

}  // namespace

// Example: argument "/music/rock/" keeps its form after ToSlashes, loses the trailing slash to
// give folder "/music/rock", and has parent "/music/".
SongFolderArgument ReadSongFolderArgument() {
  SongFolderArgument a;
  const int count = GetCommandLineArgCount();
  if (count < 2) return a;
  std::u16string folder = platform::ToSlashes(GetCommandLineArg(1));
  if (folder.empty()) return a;
  // Only one trailing slash or quote is dropped, so "a//" becomes "a/".
  if (folder.back() == u'/' || folder.back() == u'"') folder.pop_back();
  // An argument that was only "/" or a quote ends up empty and counts as absent.
  if (folder.empty()) return a;
  a.present = true;
  a.folder = folder;
  const size_t slash = folder.rfind(u'/');
  // A folder with no slash gets an empty parent.
  a.parent = slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
  // A third argument equal to "/p", in any case, turns on practice mode.
  a.practice = count > 2 && EqualsNoCaseW(GetCommandLineArg(2), u"/p");
  return a;
}

// Every object is created before the seven steps, and each flag is set only on success; later
// steps skip work whose owner failed. A false return leaves what was made for Shutdown to destroy.
bool LoadAll() {
  LoadStep.store(static_cast<int>(LoadStepId::kNone));
  Make(g_services.devices.createSoundPlayer, "Devices: SoundPlayer", g_made.soundPlayer);
  Make(g_services.song.createSongSlots, "Song data: SongSlots", g_made.songSlots);
  Make(g_services.graphics.createGameAssets, "Graphics: GameAssets", g_made.gameAssets);
  if (Invoke(g_services.devices.createCtrlMain, "Devices: CtrlMain", g_Settings.XINPUT)) g_made.ctrlMain.store(true);
  if (Invoke(g_services.graphics.createSharedQuad, "Graphics: shared quad", g_framework ? g_framework->GetDevice() : nullptr))
    g_made.sharedQuad.store(true);
  SceneContextInit init;
  init.backBufferWidth = &BackBufferWidth;
  init.backBufferHeight = &BackBufferHeight;
  init.settings = &g_Settings;
  init.device = g_framework ? g_framework->GetDevice() : nullptr;
  if (Invoke(g_services.graphics.createSceneContext, "Graphics: SceneContext", init)) g_made.sceneContext.store(true);
  Make(g_services.menus.createMenuManager, "Menu screens: MenuManager", g_made.menuManager);
  // From here the main thread's UpdateStartupLoading turns the load counters into the progress
  // bar.
  LoadProgressActive.store(true);

  if (!OpenLoadStep(LoadStepId::kTextures)) return false;
  if (g_made.gameAssets.load())
    Invoke(g_services.graphics.loadTextures, "Graphics: GameAssets::LoadTextures", g_Settings.themeFolder);

  if (!OpenLoadStep(LoadStepId::kModels)) return false;
  if (g_made.gameAssets.load())
    Invoke(g_services.graphics.loadModels, "Graphics: GameAssets::LoadModels", g_Settings.themeFolder);
  // The Ctrl thread is started from this thread, and only when XINPUT is set.
  if (g_Settings.XINPUT) StartThread(ThreadId::kCtrl);

  if (!OpenLoadStep(LoadStepId::kControllers)) return false;
  if (g_made.ctrlMain.load())
    Invoke(g_services.devices.scanDevices, "Devices: CtrlMain::ScanDevices", WindowActive.load());
  NoteDeviceChange();

  if (!OpenLoadStep(LoadStepId::kFonts)) return false;
  if (g_made.gameAssets.load()) Invoke(g_services.graphics.createQuads, "Graphics: GameAssets::CreateQuads");
  // Fonts load even when GameAssets failed, since they do not depend on it.
  Invoke(g_services.graphics.loadFonts, "Graphics: FontManager::LoadAll", std::u16string(u"data/fonts/"));

  if (!OpenLoadStep(LoadStepId::kMenus)) return false;
  LoadMenusAndCommandLine();

  if (!OpenLoadStep(LoadStepId::kSongs)) return false;
  if (g_made.menuManager.load()) Invoke(g_services.menus.scanSongFolder, "Menu screens: ScanSongFolder");

  if (!OpenLoadStep(LoadStepId::kSounds)) return false;
  if (g_made.soundPlayer.load()) Invoke(g_services.devices.loadInstrumentSounds, "Devices: LoadInstrumentSounds");

  Log(0, u"Loading: Complete");
  return true;
}

// Always returns true. The song-load menu moves through started, level set up and finished only
// when the menu manager exists.
bool LoadLevelJob() {
  Log(0, u"Loading Song");
  const bool menus = g_made.menuManager.load();
  if (menus) Invoke(g_services.menus.setLoadState, "Menu screens: SongLoadMenu::SetLoadState", menu::kLoadStarted);
  Invoke(g_services.gameplay.setupLevel, "Gameplay: SetupLevel", true);
  if (menus) Invoke(g_services.menus.setLoadState, "Menu screens: SongLoadMenu::SetLoadState", menu::kLevelSetUp);
  if (g_made.songSlots.load() && g_made.sceneContext.load()) {
    const int slot = Query(g_services.graphics.currentSongIndex, "Graphics: SceneContext song index", -1);
    // A calibration song resets both delays to 45 and 0 and saves them before the load is reported
    // finished.
    if (slot >= 0 && Query(g_services.song.isCalibrationSong, "Song data: calibration flag", false, slot)) {
      // The calibration starts from the default delays.
      g_Settings.AUDIOCALIBRATION = 45;
      g_Settings.VIDEOCALIBRATION = 0;
      g_Settings.Save();
    }
  }
  if (menus) Invoke(g_services.menus.setLoadState, "Menu screens: SongLoadMenu::SetLoadState", menu::kLoadFinished);
  Log(0, u"Load Complete");
  return true;
}

}  // namespace shell
