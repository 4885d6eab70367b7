#include "menus/shell_services.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/lang_ids.h"
#include "core/log.h"
#include "core/utils.h"
#include "core/settings.h"
#include "core/shell/shell.h"
#include "core/shell/shell_state.h"
#include "devices/audio/song_audio.h"
#include "devices/audio/sound_player.h"
#include "devices/input/ctrl.h"
#include "game/level/level_session.h"
#include "graphics/scene_context.h"
#include "graphics/shell_services.h"
#include "graphics/render_layers.h"
#include "menus/keyboard_entry.h"
#include "menus/menu_manager.h"
#include "menus/midi_devices.h"
#include "menus/scene_drawing.h"
#include "menus/screen_registry.h"
#include "menus/screens/achievement_box.h"
#include "menus/screens/ingame_menus.h"
#include "menus/screens/player_menu.h"
#include "menus/screens/song_load_menu.h"
#include "menus/screens/song_menu.h"
#include "menus/studio_audio.h"
#include "menus/theme_screen.h"
#include "theme/theme_set.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/gfx/device.h"
#include "platform/gfx/framework.h"
#include "platform/gfx/render_device.h"
#include "platform/online/http.h"
#include "platform/online/web_page.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "song/song_list.h"

namespace menus {
namespace {

std::unique_ptr<MenuContext> g_context;
std::unique_ptr<MenuManager> g_manager;
// What is drawn over the boards while a song plays: the manager's, made with the
// menus, its themes loaded with theirs, and reached by the level through its in-game
// screens table.
std::atomic<InGameMenus*> g_inGameReady{nullptr};
// The manager as the main thread's frame sees it: the Task thread makes and initialises
// it while the loading screen draws, so it is handed over once its menus are ready.
std::atomic<MenuManager*> g_ready{nullptr};
// The manager from the moment it is made: the window's messages send their video
// commands to whatever documents its start-up has published so far.
std::atomic<MenuManager*> g_madeManager{nullptr};
// The library's song count for the loading screen, once the scan has gathered it.
std::atomic<int32_t> g_gathered{-1};
SongList g_songList;

// The library of a music folder, at start-up and after the options change the folder:
// every song folder's record, with what its "song.ini" says of it.
void ScanLibrary(std::u16string_view folder, SongList& list) {
  ScanSongFolders(folder, list, true);
  ReadSongInis(list);
}

// The game's alerts, said from any thread. Nothing shows an alert before the menus
// draw their first frame (the start-up's own saves come earlier, and the loading may
// outlast an alert's few seconds): those said before then wait, each once, and show
// in turn from that frame on. The context is made and dropped under the same lock.
std::mutex g_alertMutex;
bool g_alertsShown = false;  // the menus have drawn a frame
std::vector<std::string> g_heldAlerts;

void SayAlert(const std::string& text) {
  if (text.empty()) return;
  {
    std::lock_guard<std::mutex> lock(g_alertMutex);
    if (!g_alertsShown || !g_context) {
      if (std::find(g_heldAlerts.begin(), g_heldAlerts.end(), text) != g_heldAlerts.end()) return;
      // As many as the board lets wait: an older one beyond that is let go.
      if (g_heldAlerts.size() > AlertBoard::kMaxWaiting) g_heldAlerts.erase(g_heldAlerts.begin());
      g_heldAlerts.push_back(text);
    } else if (!g_context->alerts.Post(ToWide(text), platform::TimeGetTime())) {
      return;  // showing or waiting already: said once
    }
  }
  LogNarrow("Alert! " + text);
}

// An alert said before that no longer holds: taken down, or never shown if it waits
// for the menus' first frame.
void UnsayAlert(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_alertMutex);
  g_heldAlerts.erase(std::remove(g_heldAlerts.begin(), g_heldAlerts.end(), text), g_heldAlerts.end());
  if (g_context) g_context->alerts.Withdraw(ToWide(text), platform::TimeGetTime());
}

// The menus' frame: the alerts held until now show from here (they were logged when
// said).
void ShowHeldAlert() {
  std::lock_guard<std::mutex> lock(g_alertMutex);
  if (g_alertsShown || !g_context) return;
  g_alertsShown = true;
  const uint32_t now = platform::TimeGetTime();
  for (const std::string& text : g_heldAlerts) g_context->alerts.Post(ToWide(text), now);
  g_heldAlerts.clear();
}

// The screens the level and the shell reach by name, while the menus are made.
SongLoadMenu* SongLoad() { return g_manager ? g_manager->Find<SongLoadMenu>(Menu::kStartSong) : nullptr; }
PlayerMenu* Players() { return g_manager ? g_manager->Find<PlayerMenu>(Menu::kPlayerSelect) : nullptr; }
SongMenu* Songs() { return g_manager ? g_manager->Find<SongMenu>(Menu::kSongSelect) : nullptr; }

// Every web address the menus open goes through here: only http and https, started
// by the desktop's opener without waiting for it; a machine without one is logged.
void OpenWebAddress(const std::string& url) {
  if (!IsSafeWebAddress(url)) {
    LogNarrow("Web address refused: " + url.substr(0, 80));
    return;
  }
  if (!platform::online::OpenWebPage(url)) LogNarrow("No web browser to open: " + url.substr(0, 200));
}

CtrlDevice* Device(int32_t i) {
  if (!g_CtrlMain || i < 0 || i >= g_CtrlMain->count || i >= CtrlMain::kMaxDevices) return nullptr;
  return &g_CtrlMain->devices[i];
}

// The preview's stream: the song's "preview.ogg" or its stems, faded in.
class SongAudioPreview : public PreviewStream {
 public:
  explicit SongAudioPreview(std::unique_ptr<SongAudio> audio) : audio_(std::move(audio)) {}
  void Update() override { audio_->Update(); }
  void Stop() override { audio_->Stop(); }

 private:
  std::unique_ptr<SongAudio> audio_;
};

class SongAudioMusic : public MenuMusic {
 public:
  explicit SongAudioMusic(std::unique_ptr<SongAudio> audio) : audio_(std::move(audio)) {}
  bool IsFinished() override { return audio_->IsFinished(); }
  void Start() override { audio_->Start(); }
  void Stop() override { audio_->Stop(); }
  void Pause() override { audio_->Pause(); }
  // A song's preview faded the jukebox out to silence: going on, it fades in again.
  bool Resume() override {
    audio_->FadeIn(false);
    return audio_->Resume();
  }
  void FadeIn() override { audio_->FadeIn(false); }
  void FadeOut(uint32_t) override { audio_->FadeOut(); }
  void Update() override { audio_->Update(); }

 private:
  std::unique_ptr<SongAudio> audio_;
};

std::shared_ptr<const Picture> DecodePicture(const std::u16string& path) {
  platform::gfx::ImageData image;
  if (!platform::gfx::DecodeImageFile(platform::PathToNative(path), image)) return nullptr;
  auto picture = std::make_shared<Picture>();
  picture->width = image.width;
  picture->height = image.height;
  // Screens keep their pictures (a banner, album art) for as long as they show: on the
  // general heap, not in the decode arena whose chunks a load hands back whole.
  picture->rgba.assign(image.rgba.begin(), image.rgba.end());
  return picture;
}

// Every loaded menu document's background video, those over the boards among them.
void ControlAllVideos(int32_t command) {
  if (MenuManager* manager = g_madeManager.load()) manager->ControlAllVideos(command);
}

// An achievement won: its pop-up over the boards.
void PushAchievement(int32_t kind, const std::u16string& title, const std::u16string& name) {
  InGameMenus* inGame = g_inGameReady.load();
  if (AchievementBox* box = inGame ? inGame->Hosted<AchievementBox>() : nullptr) box->Push(kind, title, name);
}

// The menus' services over the game's subsystems.
class GameSettings : public SettingsStore {
 public:
  Settings& Record() override { return g_Settings; }
  std::u16string Text(int32_t id) const override { return g_Settings.language.GetString(id); }
  void Save() override {
    // The writer replaces the file only when the new one is whole, so a failed save
    // keeps the old file; the player hears of it in the log.
    if (!g_Settings.Save()) LogNarrow("Could not save the settings: " + ToNarrow(g_Settings.configPath));
  }
};

class GameDevices : public DeviceCatalogue {
 public:
  int32_t Count() const override { return g_CtrlMain ? std::min(g_CtrlMain->count, kMaxControllers) : 0; }
  int32_t GetEvents(int32_t i, InputEvent* events) override {
    CtrlDevice* d = Device(i);
    int32_t n = 0;
    if (d) d->GetEvents(events, &n);
    return n;
  }
  // A controller not yet in play joins on a press. It is not identified yet, so its
  // raw input is probed: its button layout is only known after the join.
  bool AnyButtonDown(int32_t i) override {
    CtrlDevice* d = Device(i);
    return d && d->AnyButtonDown();
  }
  bool Identify(int32_t i) override {
    CtrlDevice* d = Device(i);
    if (!d) return false;
    if (d->xinputThread) return d->DetectXInput();
    return g_CtrlMain->DetectSettings(*d);
  }
  bool Present(int32_t i) const override {
    CtrlDevice* d = Device(i);
    return d && d->connected.load() != 0;
  }
  int32_t Kind(int32_t i) const override {
    CtrlDevice* d = Device(i);
    return d ? d->desc.kind : 3;
  }
  void SetKind(int32_t i, int32_t k) override {
    if (CtrlDevice* d = Device(i)) d->desc.kind = k;
  }
  void SetLefty(int32_t i, bool on) override {
    if (CtrlDevice* d = Device(i)) d->lefty = on ? 1 : 0;
  }
  bool IsKeyboard(int32_t i) const override {
    CtrlDevice* d = Device(i);
    return d && d->keyboardMarker == 1;
  }
  int32_t DrumLanes(int32_t i) const override {
    CtrlDevice* d = Device(i);
    return d ? d->desc.drumLanes : 4;
  }
  // The legend names the keys of the keyboard layout in use.
  std::u16string KeyName(uint32_t button) const override {
    return g_CtrlMain ? BoundKeyName(g_CtrlMain->keyboard, button) : std::u16string();
  }
  void ClearEvents(int32_t i) override {
    if (CtrlDevice* d = Device(i)) d->ClearEvents();
  }
  void ClearAllEvents() override {
    if (g_CtrlMain) g_CtrlMain->ClearAllEvents();
  }
  void ClearHeld() override {
    if (g_CtrlMain) g_CtrlMain->ClearHeld();
  }
  void ResetHeld(bool on) override {
    if (g_CtrlMain) g_CtrlMain->ResetHeld(on);
  }
  void WaitForRelease(int32_t i) override {
    if (CtrlDevice* d = Device(i)) d->WaitForRelease();
  }
  LevelController* ControllerFor(int32_t i) override {
    CtrlDevice* d = Device(i);
    if (!d) return nullptr;
    const size_t at = static_cast<size_t>(i);
    // A controller manager made anew has devices of its own: a wrapper of the old
    // manager's device would read freed memory.
    auto& slot = levelControllers_[at];
    if (!slot || levelControllerDevices_[at] != d) {
      slot = std::make_unique<CtrlDeviceController>(d);
      levelControllerDevices_[at] = d;
    }
    return slot.get();
  }
  bool BeginTextEntry(std::string* text, int32_t maxLength, TextCharacters characters) override {
    return BeginKeyboardEntry(text, maxLength, characters);
  }
  bool TextEntryFinished() override { return KeyboardEntryFinished(); }
  void CancelTextEntry() override { CancelKeyboardEntry(); }
  // The MIDI link reads and sets the controller manager's MIDI side.
  int32_t MidiDeviceCount() const override { return CtrlMidiView(g_CtrlMain).DeviceCount(); }
  std::u16string MidiDeviceName(int32_t d) const override { return CtrlMidiView(g_CtrlMain).DeviceName(d); }
  int32_t MidiDeviceState(int32_t d) const override { return CtrlMidiView(g_CtrlMain).DeviceState(d); }
  int32_t MidiProfileCount() const override { return CtrlMidiView(g_CtrlMain).ProfileCount(); }
  std::string MidiProfileName(int32_t p) const override { return CtrlMidiView(g_CtrlMain).ProfileName(p); }
  std::string MidiProfileDescription(int32_t p) const override { return CtrlMidiView(g_CtrlMain).ProfileDescription(p); }
  int32_t MidiProfileKind(int32_t p) const override { return CtrlMidiView(g_CtrlMain).ProfileKind(p); }
  MidiLink GetMidiLink(int32_t i) const override { return CtrlMidiView(g_CtrlMain).Link(i); }
  void SetMidiLink(int32_t i, const MidiLink& link) override { CtrlMidiView(g_CtrlMain).SetLink(i, link); }
  int32_t OwnKind(int32_t i) const override { return CtrlMidiView(g_CtrlMain).OwnKind(i); }

 private:
  std::array<std::unique_ptr<CtrlDeviceController>, kMaxControllers> levelControllers_;
  std::array<CtrlDevice*, kMaxControllers> levelControllerDevices_{};
};

class GameSession : public SessionActions {
 private:
  void JoinScan() {
    if (scan_.joinable()) scan_.join();
  }
  std::thread scan_;
  std::atomic<bool> scanDone_{false};
  std::unique_ptr<SongList> scanned_;

 public:
  LevelSession& Level() override { return Session(); }
  SongList& Library() override { return g_songList; }
  // The game client, through the level's link to it (set once the network layer has
  // installed its handler).
  bool Connected() const override { return Session().Online(); }
  int32_t OwnId() const override { return Session().net ? Session().net->OwnId() : -1; }
  void Send(const NetOut& out) override {
    LevelSession& session = Session();
    if (!session.Online()) return;
    GameMessage m;
    m.type = out.type;
    m.code = out.code;
    m.a2 = out.args[0];
    m.a3 = out.args[1];
    m.a4 = out.args[2];
    m.a5 = out.args[3];
    m.a6 = out.args[4];
    m.a7 = out.args[5];
    m.str1 = out.str1;
    m.str2 = out.str2;
    session.net->Send(m);
  }
  std::unique_ptr<PreviewStream> LoadPreview(const std::u16string& folder, double startMs, int32_t) override {
    auto audio = std::make_unique<SongAudio>();
    if (!audio->LoadPreview(&g_Settings.mixer, folder, startMs)) return nullptr;
    audio->Update();
    // The first start rises from silence as each restart at the preview's end does.
    if (audio->PreviewFadesIn()) audio->FadeIn(true);
    audio->Start();
    return std::make_unique<SongAudioPreview>(std::move(audio));
  }
  void ApplyResolution() override {
    if (graphics::SceneContext* scene = graphics::CurrentSceneContext()) scene->resolutionChangeRequested = true;
  }
  void StartLibraryScan(const std::u16string& folder) override {
    JoinScan();
    scanDone_.store(false);
    scanned_ = std::make_unique<SongList>();
    scan_ = std::thread([this, folder] {
      platform::RunAtOrdinaryPriority();
      ScanLibrary(folder, *scanned_);
      scanDone_.store(true);
    });
  }
  bool LibraryScanFinished() override {
    if (!scan_.joinable()) return true;
    if (!scanDone_.load()) return false;
    JoinScan();
    // The new list takes the library's place on the main thread, where it is read.
    g_songList.Swap(*scanned_);
    scanned_.reset();
    g_gathered.store(g_songList.count);
    return true;
  }
  ~GameSession() override { JoinScan(); }
  std::unique_ptr<MenuMusic> LoadMusic(const std::u16string& folder) override {
    auto audio = std::make_unique<SongAudio>();
    // Menu music: the menu music's volume, and no stand-in for a missing vocal stem.
    audio->menuMusic = true;
    if (!audio->LoadStems(folder)) return nullptr;
    audio->ApplyMixer(&g_Settings.mixer);
    return std::make_unique<SongAudioMusic>(std::move(audio));
  }
  bool PauseMusicThread() override {
    // A thread that does not run would never answer: it is not asked.
    if (shell::ThreadRunFlag(shell::ThreadId::kMusic).load() != shell::kThreadRunning) return false;
    // The wait has no time limit; it ends on the pause, or on a stop written meanwhile
    // (the game is closing), which the thread answers by ending.
    return shell::PauseMusicThread();
  }
  void ResumeMusicThread() override {
    shell::ThreadRunFlag(shell::ThreadId::kMusic).store(shell::kThreadRunning);
  }
  void ControlAllVideos(int32_t command) override { menus::ControlAllVideos(command); }
  std::unique_ptr<StudioAudio> LoadStudioAudio(const std::u16string& folder, const MixerSettings* mixer) override {
    return MakeSongStudioAudio(folder, mixer);
  }
  void OpenUrl(const std::string& url) override { OpenWebAddress(url); }
  // On the screen the player is looking at, and in the log; an alert that is showing
  // already is not said again.
  void ShowAlert(const std::string& text) override { SayAlert(text); }
  void WithdrawAlert(const std::string& text) override { UnsayAlert(text); }
  // The boards draw upside down while the level's flag says so, and its results read
  // the same flag: a song passed upside down earns its award.
  void ToggleBoardFlip() override { Session().boardRolled = !Session().boardRolled; }
  std::string ServiceAddress(const std::string& path) const override {
    return "http://" + platform::online::ServiceHost() + path;
  }
};

class GamePresentation : public Presentation {
 public:
  std::unique_ptr<ScreenTheme> LoadTheme(const std::string& document, const std::u16string& folder) override {
    return LoadMenuTheme(graphics::CurrentSceneContext(), document, folder);
  }
  void PlaySound(Sound s) override {
    if (g_SoundPlayer) g_SoundPlayer->Play(static_cast<uint32_t>(s), 1.0f, 1.0f);
  }
  std::vector<std::pair<int32_t, int32_t>> DisplayModes() const override {
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (const platform::gfx::DisplayMode& m : platform::gfx::ListDisplayModes(0)) sizes.emplace_back(m.width, m.height);
    return sizes;
  }
  void SetEffectVolume(float volume) override {
    if (!g_SoundPlayer) return;
    g_SoundPlayer->masterVolume = volume;
    if (volume != g_SoundPlayer->appliedMasterVolume) g_SoundPlayer->ApplyMasterVolume();
  }
  std::shared_ptr<const Picture> DecodePicture(const std::u16string& path) override {
    return menus::DecodePicture(path);
  }
  bool LoadFonts(const std::u16string& dynamicFolder) override {
    graphics::SceneContext* scene = graphics::CurrentSceneContext();
    // Without a scene there is no font list to fill, and nothing failed.
    if (!scene) return true;
    return scene->fonts.LoadAll(dynamicFolder + u"fonts/");
  }
  void ClearDepth() override {
    graphics::SceneContext* scene = graphics::CurrentSceneContext();
    if (scene && scene->device) scene->device->Clear(platform::gfx::clear::kZBuffer, 0, 1.0f, 0);
  }
  void SetDepthTest(bool on) override {
    graphics::SceneContext* scene = graphics::CurrentSceneContext();
    if (!scene || !scene->device) return;
    scene->device->SetRenderState(platform::gfx::RenderState::kZEnable, on ? 1 : 0);
    scene->device->SetRenderState(platform::gfx::RenderState::kZWriteEnable, on ? 1 : 0);
  }
  void DrawText(const std::u16string& font, const std::u16string& text, const DrawPlace& at) override {
    drawing_.Text(graphics::CurrentSceneContext(), font, text, at);
  }
  void DrawPicture(const std::shared_ptr<const Picture>& picture, const DrawPlace& at) override {
    drawing_.Picture(graphics::CurrentSceneContext(), picture, at);
  }
  uint32_t Now() const override { return platform::TimeGetTime(); }
  uint32_t Random() override { return static_cast<uint32_t>(rng_()); }
  void ResetFreeLookCamera() override { graphics::ResetFreeLookCamera(); }

 private:
  std::mt19937 rng_{platform::TimeGetTime()};
  SceneDrawing drawing_;
};

// The services live as long as the game; the context over them is made with the menus.
struct GameServices {
  GameSettings settings;
  GameDevices devices;
  ProfileFolder profiles;
  GameSession session;
  GamePresentation presentation;
};

GameServices& Backends() {
  static GameServices services;
  return services;
}

void FillLevelMenus(LevelMenus& m) {
  m.loadBanner = [] { if (SongLoadMenu* load = SongLoad()) load->LoadBanner(); };
  m.refreshSongLoad = [] { if (SongLoadMenu* load = SongLoad()) load->Refresh(); };
  m.songLoadInput = [] {
    SongLoadMenu* load = SongLoad();
    if (!load) return;
    load->Input();
    if (load->TakeStart()) Session().songLoadStart = true;
  };
  // The load stopped because the chart went or cannot be read since it was chosen: the
  // player is told why nothing plays, on whatever screen the menus come back to.
  m.refuseSong = [](const std::u16string& name) {
    SayAlert(ToNarrow(g_Settings.language.GetString(LANG("LANG_ALERT_CHART_UNREADABLE")) + u" \"" +
                      (name.empty() ? u"?" : name) + u"\""));
  };
  m.resetAfterSong = [] { if (g_manager) g_manager->ResetAfterSong(); };
  m.resumeMenuMusic = [] { if (g_manager) g_manager->ResumeJukebox(); };
  m.pauseMenuMusic = [] { if (g_manager) g_manager->PauseJukebox(); };
  // The pause list's Exit Game ends the program as the main menu's quit does.
  m.quitProgram = [] { shell::QuitGame(0); };
  m.setCurrentMenu = [](menu::Id menu) { if (g_manager) g_manager->SwitchTo(menu); };
  m.controlAllVideos = &ControlAllVideos;
  m.pushAchievement = &PushAchievement;
  FillPlayerSelectEntries(m, &Players);
}

// The frame's drawing entries of the menus, where the renderer offers them.
// The screen size the boxes are laid out across; 16:9 until the scene knows better.
void ScreenSize(float* w, float* h) {
  *w = 1920.0f;
  *h = 1080.0f;
  if (graphics::SceneContext* scene = graphics::CurrentSceneContext()) {
    if (scene->screenWidth && scene->screenHeight && *scene->screenHeight > 0) {
      *w = static_cast<float>(*scene->screenWidth);
      *h = static_cast<float>(*scene->screenHeight);
    }
  }
}


void FillRenderLayers() {
  graphics::RenderLayers& layers = graphics::Layers();
  layers.renderMenus = [](int32_t) {
    MenuManager* manager = g_ready.load();
    if (!manager) return;
    float w = 0, h = 0;
    ScreenSize(&w, &h);
    manager->Render(w, h);
  };
  layers.renderSongLoadTheme = [](int32_t) {
    MenuManager* manager = g_ready.load();
    SongLoadMenu* load = manager ? manager->Find<SongLoadMenu>(Menu::kStartSong) : nullptr;
    if (load && load->theme()) load->theme()->Render(0, 0, 1);
  };
  layers.songListCount = [] { return g_gathered.load(); };
  layers.renderInGameMenus = [] {
    InGameMenus* inGame = g_inGameReady.load();
    if (!inGame) return;
    float w = 0, h = 0;
    ScreenSize(&w, &h);
    inGame->Render(w, h);
  };
}

// The level's in-game screens: its rules, with the display of InGameMenus attached
// once the menus are made. Until then (and in a run without menus) the entries are
// empty and the rules run alone.
InGameScreens& LevelScreens() {
  static InGameScreens screens;
  return screens;
}

}  // namespace

MenuManager* Manager() { return g_manager.get(); }
MenuContext* Context() { return g_context.get(); }

void RegisterShellServices(shell::Services& services) {
  RegisterMenuScreens(Screens());
  FillRenderLayers();
  static LevelMenus levelMenus;
  FillLevelMenus(levelMenus);
  Session().menus = &levelMenus;
  Session().screens = &LevelScreens();
  // The level writes a song's play count and last play into its record here. A rescan
  // swaps the list's contents in place, so the level's pointer stays good.
  Session().library = &g_songList;
  shell::MenuServices& m = services.menus;
  // A save the file layer could not make is said on screen: the log may be as
  // unwritable as the file was.
  platform::SetSaveFailureSink(
      [](const platform::SaveFailureNote& note) { SayAlert(SaveFailureAlert(note, g_Settings.language)); });
  m.createMenuManager = [] {
    GameServices& game = Backends();
    {
      std::lock_guard<std::mutex> lock(g_alertMutex);
      g_context = std::make_unique<MenuContext>(
          MenuServices{&game.settings, &game.devices, &game.profiles, &game.session, &game.presentation});
    }
    g_manager = std::make_unique<MenuManager>(*g_context, Screens());
    g_madeManager.store(g_manager.get());
  };
  m.destroyMenus = [] {
    g_madeManager.store(nullptr);
    g_ready.store(nullptr);
    g_inGameReady.store(nullptr);
    if (InGameMenus* inGame = g_manager ? g_manager->InGame() : nullptr) inGame->Detach(LevelScreens());
    if (g_manager) g_manager->DestroyMenus();
    g_manager.reset();
    std::lock_guard<std::mutex> lock(g_alertMutex);
    g_alertsShown = false;
    g_context.reset();
  };
  m.initMenus = [](const std::u16string& musicFolder) {
    if (!g_manager) return;
    // The menus read their documents, those over the boards among them, and then the
    // theme's bitmap fonts.
    g_manager->InitMenus(musicFolder, g_Settings.themeFolder);
    InGameMenus* inGame = g_manager->InGame();
    if (inGame) inGame->Attach(LevelScreens());
    g_inGameReady.store(inGame);
    g_ready.store(g_manager.get());
  };
  // A reload of the themes (the reload key) is the menus' own once they are made: the
  // documents, those over the boards among them, then the fonts, as at start-up.
  m.loadMenuThemes = [](const std::u16string& themeFolder) {
    if (MenuManager* manager = g_ready.load())
      manager->LoadMenuThemes(themeFolder);
    else
      theme::MenuThemes().LoadAll(graphics::CurrentSceneContext(), themeFolder);
  };
  m.update = [] {
    MenuManager* manager = g_ready.load();
    if (!manager) return;
    ShowHeldAlert();
    manager->Update();
  };
  m.controlAllVideos = [](int command) { ControlAllVideos(command); };
  m.pushAchievement = [](int kind, const std::u16string& title, const std::u16string& text) {
    PushAchievement(kind, title, text);
  };
  m.exitRequested = [] { MenuManager* manager = g_ready.load(); return manager && manager->exitRequest.load(); };
  m.exitCode = [] { MenuManager* manager = g_ready.load(); return manager ? manager->exitCode.load() : 0; };
  // The menu manager's count of its theme documents, on the shell's scale of 26.
  m.themesLoaded = [] { return g_manager ? g_manager->ThemesLoadedOf(26) : 0; };
  m.restartRequested = [] { return g_manager && g_manager->restartRequested; };
  m.setCurrentMenu = [](menu::Id menu) { if (g_manager) g_manager->SwitchTo(menu); };
  m.updateJukebox = [] { return g_manager && g_manager->UpdateJukeboxAudio(); };
  m.setLoadState = [](int32_t state) {
    if (SongLoadMenu* load = SongLoad()) load->SetLoadState(state);
  };
  m.jukeboxNext = [] { if (g_manager) g_manager->JukeboxNext(); };
  m.pauseJukebox = [] { if (g_manager) g_manager->PauseJukebox(); };
  m.scanSongFolder = [] {
    g_songList.Clear();
    LogNarrow("Scanning Song Folder:" + ToNarrow(g_Settings.MUSICPATH));
    ScanLibrary(g_Settings.MUSICPATH, g_songList);
    g_gathered.store(g_songList.count);
    LogNarrow("Gathered " + std::to_string(g_songList.count) + " Songs");
  };
  m.openSongPath = [](const std::u16string& folder) {
    if (SongMenu* songs = Songs()) songs->OpenPath(folder);
  };
  m.resetPlayerSlots = [] { if (PlayerMenu* players = Players()) players->ResetSlots(); };
}

}  // namespace menus
