/*
 * Test doubles for a shell's service table. Recorder is a log of call strings, guarded by one
 * mutex, whose condition variable wakes WaitFor on every Add. MakeServices fills a shell::Services
 * with lambdas that either append a descriptive string to the world's recorder or read and write
 * FakeWorld fields, so a test can drive the shell and then check which calls happened, in what
 * order and with what arguments. The lambdas capture the FakeWorld and its recorder by reference,
 * so the world must outlive the returned Services.
 */
#include "tests/shell/fake_services.h"

#include <algorithm>
#include <chrono>

#include "core/utils.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace shelltest {

// The entry is appended under the lock, and waiters are notified after the lock is released so
// they can take the mutex at once. The hook runs last and outside the lock, so a hook may call
// other Recorder methods without deadlocking on the non-recursive mutex.
void Recorder::Add(std::string call) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
  }
  cv_.notify_all();
  if (hook) hook(call);
}

// Returns a copy made under the lock, so a caller can iterate over it while other threads keep
// adding.
std::vector<std::string> Recorder::Calls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

// Holds no lock itself because IndexOf takes the mutex; locking here too would lock the same mutex
// twice.
bool Recorder::Has(const std::string& call) { return IndexOf(call) >= 0; }

int Recorder::Count(const std::string& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}

// Gives the position of the first match, or -1 if there is none. For calls {"a","b","a"},
// IndexOf("a") is 0 and IndexOf("b") is 1, so comparing two indices checks call order.
int Recorder::IndexOf(const std::string& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find(calls_.begin(), calls_.end(), call);
  return it == calls_.end() ? -1 : static_cast<int>(it - calls_.begin());
}

// The predicate is checked before waiting, so a call already logged returns true at once and a
// timeout of 0 only checks the current log. Otherwise it wakes on each Add and returns false if
// timeoutMs passes with no match.
bool Recorder::WaitFor(const std::string& call, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [&] { return std::find(calls_.begin(), calls_.end(), call) != calls_.end(); });
}

// Empties the log only; the hook stays installed.
void Recorder::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}

namespace {

// Logs "<name>.lost", "<name>.reset" and, when destroyed, "<name>.release", so tests see the
// device-loss callbacks and the moment the shell frees the object. It holds the recorder by
// reference, so the recorder must outlive it.
class FakeDeviceObject : public shell::DeviceObject {
 public:
  FakeDeviceObject(Recorder& rec, std::string name) : rec_(rec), name_(std::move(name)) {}
  ~FakeDeviceObject() override { rec_.Add(name_ + ".release"); }
  void OnLostDevice() override { rec_.Add(name_ + ".lost"); }
  void OnResetDevice() override { rec_.Add(name_ + ".reset"); }

 private:
  Recorder& rec_;
  std::string name_;
};

}  // namespace

shell::Services MakeServices(FakeWorld& w) {
  Recorder& r = w.rec;
  // Builds a no-argument callback that logs a fixed name. Only the pointer is captured, so name
  // must be storage as long-lived as the Services; the string literals used here are.
  auto rec = [&r](const char* name) { return [&r, name] { r.Add(name); }; };
  shell::Services s;

  s.song.createSongSlots = rec("createSongSlots");
  s.song.destroySongSlots = rec("destroySongSlots");
  // Logs the slot, for example "updateSongAudio(2)", and always reports success.
  s.song.updateSongAudio = [&r](int slot) {
    r.Add("updateSongAudio(" + std::to_string(slot) + ")");
    return true;
  };
  s.song.longestStemSeconds = [&w](int) { return w.stemSeconds; };
  s.song.isCalibrationSong = [&w](int) { return w.calibrationSong; };

  s.devices.createSoundPlayer = rec("createSoundPlayer");
  s.devices.destroySoundPlayer = rec("destroySoundPlayer");
  s.devices.soundsLoaded = [] { return 298; };
  s.devices.loadInstrumentSounds = rec("loadInstrumentSounds");
  s.devices.createCtrlMain = [&r](bool x) { r.Add(std::string("createCtrlMain(") + (x ? "1" : "0") + ")"); };
  s.devices.scanDevices = [&r](bool a) { r.Add(std::string("scanDevices(") + (a ? "1" : "0") + ")"); };
  // Every poll is counted in polls, but "xinputPoll" is logged only once. exchange(true) returns
  // false only on the first call, so a per-frame poll does not flood the log.
  s.devices.xinputPoll = [&w] {
    w.polls.fetch_add(1);
    if (!w.pollRecorded.exchange(true)) w.rec.Add("xinputPoll");
  };
  // These flags are read with load(), so a test thread can change them while the shell runs.
  s.devices.xinputPadsConnected = [&w] { return w.padsConnected.load(); };
  s.devices.clearAllEvents = rec("clearAllEvents");
  s.devices.deviceChange = rec("deviceChange");
  s.devices.midiDevicesChanged = [] { return false; };
  s.devices.destroyCtrlMain = rec("destroyCtrlMain");
  s.devices.xinputEnable = [&r](bool e) { r.Add(std::string("xinputEnable(") + (e ? "1" : "0") + ")"); };
  s.devices.textEntryOnKey = [&r](uint32_t vk) { r.Add("textEntryOnKey(" + std::to_string(vk) + ")"); };

  s.gameplay.updateSongLoad = rec("updateSongLoad");
  s.gameplay.updateOnlineStart = rec("updateOnlineStart");
  s.gameplay.updateGameplay = rec("updateGameplay");
  s.gameplay.checkAchievements = rec("checkAchievements");
  s.gameplay.setupLevel = [&r](bool b) { r.Add(std::string("setupLevel(") + (b ? "1" : "0") + ")"); };
  s.gameplay.setPracticeMode = [&r](bool b) { r.Add(std::string("setPracticeMode(") + (b ? "1" : "0") + ")"); };
  s.gameplay.quitToMenus = [&r](bool b) { r.Add(std::string("quitToMenus(") + (b ? "1" : "0") + ")"); };
  s.gameplay.hasLevelPlayers = [&w] { return w.levelPlayers.load(); };
  s.gameplay.requestPause = rec("requestPause");
  s.gameplay.hasSongClock = [&w] { return w.songClock; };
  s.gameplay.songTime = [&w] { return w.songTime; };
  s.gameplay.ratingValue = [&w] { return w.rating; };
  s.gameplay.destroyScoreRating = rec("destroyScoreRating");
  s.gameplay.destroySongClock = rec("destroySongClock");
  s.gameplay.destroyPlayers = rec("destroyPlayers");
  s.gameplay.destroyVocalTrack = rec("destroyVocalTrack");

  auto& g = s.graphics;
  g.renderFrame = [] {};
  g.createCameras = rec("createCameras");
  g.destroyCameras = rec("destroyCameras");
  g.createGameAssets = rec("createGameAssets");
  g.loadTextures = [&r](const std::u16string&) { r.Add("loadTextures"); };
  g.loadModels = [&r](const std::u16string&) { r.Add("loadModels"); };
  g.texturesLoaded = [] { return 294; };
  g.modelsLoaded = [] { return 77; };
  g.createQuads = rec("createQuads");
  g.loadFonts = [&r](const std::u16string& f) { r.Add("loadFonts(" + ToNarrow(f) + ")"); };
  g.destroyGameAssets = rec("destroyGameAssets");
  g.createSharedQuad = [&r](platform::gfx::Device*) { r.Add("createSharedQuad"); };
  g.destroySharedQuad = rec("destroySharedQuad");
  g.createSceneContext = [&r](const shell::SceneContextInit& init) {
    // Logs "createSceneContext(incomplete)" when the width is zero or settings is null, so a test
    // can catch a context made before its inputs were set.
    r.Add(init.backBufferWidth && init.settings ? "createSceneContext" : "createSceneContext(incomplete)");
  };
  g.destroySceneContext = rec("destroySceneContext");
  // Acts as a one-shot request: it returns the pending flag and clears it, so the next call
  // returns false until the test sets resolutionRequest again.
  g.takeResolutionChangeRequest = [&w] {
    const bool b = w.resolutionRequest;
    w.resolutionRequest = false;
    return b;
  };
  g.sceneScale = [&w] { return &w.scale; };
  g.currentSongIndex = [&w] { return w.songIndex; };
  g.leaderId = [&w] { return w.leaderId; };
  g.boardCamera = [&w] { return &w.board; };
  g.freeLookCamera = [&w] { return &w.freeLook; };
  // Returns null unless noteModelLoaded is set, letting tests exercise the shell's path without a
  // note model.
  g.noteViewModel = [&w] { return w.noteModelLoaded ? &w.noteModel : nullptr; };
  g.destroyNoteViewModel = rec("destroyNoteViewModel");
  g.videoEvent = rec("videoEvent");
  g.reactiveVideoEvent = rec("reactiveVideoEvent");
  g.videosDeviceLost = rec("videosDeviceLost");
  g.videosDeviceReset = rec("videosDeviceReset");
  g.setupStageLight = rec("setupStageLight");
  g.reloadReactiveBackground = rec("reloadReactiveBackground");
  g.createSprite = [&r](platform::gfx::Device&) -> std::unique_ptr<shell::DeviceObject> {
    return std::make_unique<FakeDeviceObject>(r, "sprite");
  };
  g.createFont = [&r](platform::gfx::Device&, int h, int weight, const std::u16string& face)
      -> std::unique_ptr<shell::DeviceObject> {
    // The name encodes the arguments. Height 16, weight 700 and face u"Sans" give
    // "font16/700/Sans", and later ".lost" or ".release" entries carry that name.
    return std::make_unique<FakeDeviceObject>(r, "font" + std::to_string(h) + "/" + std::to_string(weight) + "/" +
                                                     ToNarrow(face));
  };
  g.destroyVideoBackground = rec("destroyVideoBackground");
  g.destroyStage = rec("destroyStage");
  g.destroyReactiveBackground = rec("destroyReactiveBackground");
  g.releasePlayBackgroundTexture = rec("releasePlayBackgroundTexture");

  auto& m = s.menus;
  m.createMenuManager = rec("createMenuManager");
  m.destroyMenus = rec("destroyMenus");
  m.initMenus = [&r](const std::u16string& f) { r.Add("initMenus(" + ToNarrow(f) + ")"); };
  // As with xinputPoll, only the first per-frame update is logged.
  m.update = [&w] {
    if (!w.updateRecorded.exchange(true)) w.rec.Add("menus.update");
  };
  m.exitRequested = [&w] { return w.menuExit; };
  m.exitCode = [&w] { return w.menuExitCode; };
  m.restartRequested = [&w] { return w.restart; };
  // Stores the menu number in the world and also logs it, so a test can assert both the resulting
  // state and the call itself.
  m.setCurrentMenu = [&w](menu::Id id) {
    const int n = menu::Number(id);
    w.currentMenu = n;
    w.rec.Add("setCurrentMenu(" + std::to_string(n) + ")");
  };
  m.updateJukebox = [] { return true; };
  m.themesLoaded = [] { return 26; };
  m.setLoadState = [&r](int st) { r.Add("setLoadState(" + std::to_string(st) + ")"); };
  m.jukeboxNext = rec("jukeboxNext");
  m.pauseJukebox = rec("pauseJukebox");
  m.scanSongFolder = rec("scanSongFolder");
  m.loadMenuThemes = [&r](const std::u16string& f) { r.Add("loadMenuThemes(" + ToNarrow(f) + ")"); };
  m.controlAllVideos = [&r](int c) { r.Add("controlAllVideos(" + std::to_string(c) + ")"); };
  m.openSongPath = [&r](const std::u16string& f) { r.Add("openSongPath(" + ToNarrow(f) + ")"); };
  m.resetPlayerSlots = rec("resetPlayerSlots");
  m.pushAchievement = [&r](int kind, const std::u16string&, const std::u16string&) {
    r.Add("pushAchievement(" + std::to_string(kind) + ")");
  };

  auto& n = s.net;
  n.installMessageHandler = rec("installMessageHandler");
  n.stopVersionCheck = rec("stopVersionCheck");
  n.receive = [] {};
  n.isConnected = [&w] { return w.connected.load(); };
  n.ownId = [&w] { return w.ownId; };
  n.backToLobbyRequested = [&w] { return w.backToLobby; };
  n.clearBackToLobby = [&w] {
    w.backToLobby = false;
    w.rec.Add("clearBackToLobby");
  };
  // Whole messages go to w.sent rather than the recorder, so tests can inspect their contents.
  n.send = [&w](const shell::OutgoingMessage& msg) { w.sent.push_back(msg); };
  n.serverTick = [&w] { w.serverTicks.fetch_add(1); };
  // serverWait is assigned only when withServerWait is set; otherwise the field keeps the value a
  // default Services has, which lets tests cover both shell paths.
  if (w.withServerWait) {
    n.serverWait = [&w](int maxMs) {
      // Keeps the latest limit the shell passed and counts the calls.
      w.lastServerWaitMs.store(maxMs);
      w.serverWaits.fetch_add(1);
      platform::SleepMs(1);  // as a wait that found data at once
    };
  }
  n.serverCloseListener = rec("serverCloseListener");
  n.serverRegistrationRunning = [] { return false; };
  n.serverReset = rec("serverReset");
  return s;
}

}  // namespace shelltest
