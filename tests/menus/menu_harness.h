// The menus' test harness: one fake of each menu service (a theme that records what
// the screens tell it, controllers fed from per-frame scripts, a clock the test moves,
// recorded sounds, network sends and alerts) and a music folder of small songs in a
// temporary folder.
#pragma once

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/language.h"
#include "devices/input/text_field.h"
#include "game/level/level_session.h"
#include "menus/keyboard_entry.h"
#include "menus/menu_context.h"
#include "menus/menu_manager.h"
#include "menus/midi_devices.h"
#include "menus/screen_registry.h"
#include "menus/studio_audio.h"
#include "menus/screens/calibration_menu.h"
#include "menus/screens/drop_down_menu.h"
#include "menus/screens/main_menu.h"
#include "menus/screens/player_menu.h"
#include "menus/screens/song_load_menu.h"
#include "menus/screens/song_menu.h"
#include "song/song.h"
#include "song/song_list.h"
#include "tests/support/test_support.h"

namespace theme {
class MenuTheme;
}

namespace menustest {

class ShippedColumns;

struct ThemeEvent {
  std::string element, row, event;
  bool operator==(const ThemeEvent&) const = default;
};

class RecordingTheme : public menus::ScreenTheme {
 public:
  explicit RecordingTheme(std::string doc) : document(std::move(doc)) {}
  void SetListItems(const std::string& list, const menus::ListRow* rows, const int32_t* selected,
                    int32_t count) override {
    lists[list] = {rows, selected, count, events.size()};
  }
  void TriggerEvent(const std::string& element, const std::string& row, const std::string& event) override {
    events.push_back({element, row, event});
  }
  void SetText(const std::string& element, const std::u16string& text) override { texts[element] = text; }
  std::u16string GetText(const std::string& element) const override {
    auto it = texts.find(element);
    return it == texts.end() ? std::u16string() : it->second;
  }
  void SetImage(const std::string& element, std::shared_ptr<const menus::Picture> picture) override {
    images[element] = std::move(picture);
  }
  void SetTextHighlight(const std::string& element, int32_t first, int32_t last) override {
    highlights[element] = {first, last};
  }
  void Render(float x, float y, float scale) override {
    ++renders;
    lastRender = {x, y, scale};
    if (drawn) drawn->push_back(document);
  }
  void StopAnimations() override { ++animationStops; }
  void ResetElements() override { ++elementResets; }
  void ControlVideo(int32_t command) override {
    videoCommands.push_back(command);
    if (videoJournal) videoJournal->push_back(document);
  }
  // A path as a list shows it: a list given a max_length of n characters (fitChars)
  // shows a longer one as theme::PathTail gives it. With a shipped document, its lists'
  // own max_length.
  std::u16string FitListTail(const std::string& list, const std::u16string& path) const override;

  int Count(const ThemeEvent& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
  std::u16string Row(const std::string& list, int32_t i) const {
    auto it = lists.find(list);
    if (it == lists.end() || i < 0 || i >= it->second.count) return u"<none>";
    return it->second.rows[i].text;
  }
  // The last of `of` that row `row` of the list received since the list was last bound:
  // a theme makes a list's rows when it is bound, so no earlier event reaches them.
  // Empty when none did.
  std::string LastRowEvent(const std::string& list, int32_t row, std::initializer_list<std::string> of) const {
    auto it = lists.find(list);
    std::string last;
    for (size_t i = it == lists.end() ? events.size() : it->second.boundAt; i < events.size(); ++i) {
      const ThemeEvent& e = events[i];
      if (e.element != list || e.row != std::to_string(row)) continue;
      if (std::find(of.begin(), of.end(), e.event) != of.end()) last = e.event;
    }
    return last;
  }
  int32_t Selected(const std::string& list) const {
    auto it = lists.find(list);
    return it == lists.end() || !it->second.selected ? -1 : *it->second.selected;
  }

  struct Bound {
    const menus::ListRow* rows = nullptr;
    const int32_t* selected = nullptr;
    int32_t count = 0;
    size_t boundAt = 0;  // events recorded before the binding
  };
  std::string document;
  std::vector<ThemeEvent> events;
  std::map<std::string, std::u16string> texts;
  std::map<std::string, Bound> lists;
  std::map<std::string, std::shared_ptr<const menus::Picture>> images;
  std::map<std::string, std::pair<int32_t, int32_t>> highlights;
  int renders = 0;
  // The presentation's journal of what was drawn, in order (null: none).
  std::vector<std::string>* drawn = nullptr;
  int animationStops = 0, elementResets = 0;
  std::vector<int32_t> videoCommands;
  // The presentation's journal of the documents video commands reached, in order.
  std::vector<std::string>* videoJournal = nullptr;
  std::map<std::string, size_t> fitChars;  // the max_length of each list, in characters
  const theme::MenuTheme* shipped = nullptr;  // the shipped document whose lists cut paths, if any
  struct Placement {
    float x = 0.0f, y = 0.0f, scale = 0.0f;
  } lastRender;
};

// One scripted controller.
struct FakeController {
  int32_t kind = 3;
  bool identifies = true;
  bool keyboard = false;
  std::deque<std::vector<InputEvent>> frames;  // one batch per fetch
  int anyDown = 0;  // frames with a button held that is not yet a player
  int32_t ownKind = 3;  // the kind it was identified as, whatever it plays as now
  bool present = true;  // false: unplugged
  bool lefty = false;   // a drum kit's green and blue pads swapped
  bool waitsForRelease = false;  // its wait-for-release flags set
};

// The settings: one record of defaults for the whole test program (the level session
// keeps a pointer to it past a harness), language texts "T<id>", saves counted.
class FakeSettings : public menus::SettingsStore {
 public:
  FakeSettings();
  Settings& Record() override { return record; }
  std::u16string Text(int32_t id) const override;
  void Save() override;

  Settings& record;
  int saves = 0;
};

// Controllers fed from per-frame scripts; key names "K<button>".
class FakeDevices : public menus::DeviceCatalogue {
 public:
  explicit FakeDevices(int count) : controllers(static_cast<size_t>(count)) {}
  int32_t Count() const override { return static_cast<int32_t>(controllers.size()); }
  int32_t GetEvents(int32_t controller, InputEvent* events) override;
  bool AnyButtonDown(int32_t controller) override;
  bool Identify(int32_t controller) override { return At(controller).identifies; }
  bool Present(int32_t controller) const override {
    return controller >= 0 && controller < Count() && controllers[static_cast<size_t>(controller)].present;
  }
  int32_t Kind(int32_t controller) const override;
  void SetKind(int32_t controller, int32_t kind) override { At(controller).kind = kind; }
  void SetLefty(int32_t controller, bool on) override { At(controller).lefty = on; }
  bool IsKeyboard(int32_t controller) const override {
    return controller >= 0 && controllers[static_cast<size_t>(controller)].keyboard;
  }
  void ClearEvents(int32_t controller) override { At(controller).frames.clear(); }
  void ResetHeld(bool on) override {
    for (FakeController& c : controllers) c.waitsForRelease = on;
  }
  void WaitForRelease(int32_t controller) override { At(controller).waitsForRelease = true; }
  std::u16string KeyName(uint32_t button) const override;
  // The keyboard's text entry is the devices layer's own field, bound as the game binds
  // it; a test types key by key with field.OnKey, or sets the whole text with Type.
  bool BeginTextEntry(std::string* text, int32_t maxLength, menus::TextCharacters characters) override {
    if (!menus::BindTextField(field, text, maxLength, characters)) return false;
    typing = text;
    inputEnabled = false;
    return true;
  }
  bool TextEntryFinished() override {
    if (field.active && !field.done) return false;
    field.done = 0;
    typing = nullptr;
    inputEnabled = true;
    return true;
  }
  void CancelTextEntry() override {
    field.Clear();
    typing = nullptr;
    inputEnabled = true;
  }
  // Types `text` over the entry's target and presses Enter.
  void Type(const std::string& text) {
    if (!typing) return;
    *typing = text;
    field.OnKey(0x0D);
  }

  // The MIDI side reads a real controller manager when a test gives one (over the
  // scripted MIDI back end); without one there are no MIDI devices.
  int32_t MidiDeviceCount() const override { return menus::CtrlMidiView(midi).DeviceCount(); }
  std::u16string MidiDeviceName(int32_t d) const override { return menus::CtrlMidiView(midi).DeviceName(d); }
  int32_t MidiDeviceState(int32_t d) const override { return menus::CtrlMidiView(midi).DeviceState(d); }
  int32_t MidiProfileCount() const override { return menus::CtrlMidiView(midi).ProfileCount(); }
  std::string MidiProfileName(int32_t p) const override { return menus::CtrlMidiView(midi).ProfileName(p); }
  std::string MidiProfileDescription(int32_t p) const override {
    return menus::CtrlMidiView(midi).ProfileDescription(p);
  }
  int32_t MidiProfileKind(int32_t p) const override { return menus::CtrlMidiView(midi).ProfileKind(p); }
  menus::MidiLink GetMidiLink(int32_t c) const override { return menus::CtrlMidiView(midi).Link(c); }
  void SetMidiLink(int32_t c, const menus::MidiLink& link) override { menus::CtrlMidiView(midi).SetLink(c, link); }
  int32_t OwnKind(int32_t c) const override {
    return c >= 0 && c < Count() ? controllers[static_cast<size_t>(c)].ownKind : 3;
  }
  CtrlMain* midi = nullptr;

  std::vector<FakeController> controllers;
  TextField field;
  std::string* typing = nullptr;
  bool inputEnabled = true;

 private:
  FakeController& At(int32_t controller) { return controllers[static_cast<size_t>(controller)]; }
};

// The profiles in the test folder's "profiles/", each load recorded.
class FakeProfiles : public menus::ProfileFolder {
 public:
  FakeProfiles() : ProfileFolder(u"profiles/") {}
  bool Load(const std::u16string& path, Profile& profile) override {
    loads.push_back(path);
    return ProfileFolder::Load(path, profile);
  }
  std::vector<std::u16string> loads;
};

// The session's actions: the harness's level session, a song library, the network
// sends, alerts, opened addresses and video commands recorded; audio from the hooks a
// test sets (none when empty).
class FakeSession : public menus::SessionActions {
 public:
  LevelSession& Level() override { return *level; }
  SongList& Library() override { return *library; }
  bool Connected() const override { return online; }
  int32_t OwnId() const override { return 0; }
  void Send(const menus::NetOut& message) override { sent.push_back(message); }
  std::unique_ptr<menus::PreviewStream> LoadPreview(const std::u16string& folder, double startMs,
                                                    int32_t type) override {
    return loadPreview ? loadPreview(folder, startMs, type) : nullptr;
  }
  std::unique_ptr<menus::MenuMusic> LoadMusic(const std::u16string& folder) override {
    return loadMusic ? loadMusic(folder) : nullptr;
  }
  void OpenUrl(const std::string& url) override { urls.push_back(url); }
  void ShowAlert(const std::string& text) override { alerts.push_back(text); }
  void WithdrawAlert(const std::string& text) override { withdrawnAlerts.push_back(text); }
  void ControlAllVideos(int32_t command) override { videoCommands.push_back(command); }
  void ApplyResolution() override { ++resolutionRequests; }
  void StartLibraryScan(const std::u16string& folder) override { scans.push_back(folder); }
  bool LibraryScanFinished() override { return scanFinished; }
  std::unique_ptr<menus::StudioAudio> LoadStudioAudio(const std::u16string& folder,
                                                      const MixerSettings* mixer) override {
    return loadStudio ? loadStudio(folder, mixer) : nullptr;
  }
  std::function<std::unique_ptr<menus::StudioAudio>(const std::u16string&, const MixerSettings*)> loadStudio;
  void ToggleBoardFlip() override { boardFlipped = !boardFlipped; }
  std::string ServiceAddress(const std::string& path) const override { return "http://service.test" + path; }
  bool boardFlipped = false;

  LevelSession* level = nullptr;
  SongList* library = &emptyLibrary;
  bool online = false;
  std::vector<menus::NetOut> sent;
  std::vector<std::string> alerts;
  std::vector<std::string> withdrawnAlerts;
  std::vector<std::string> urls;
  std::vector<int32_t> videoCommands;  // sent to every theme at once
  int resolutionRequests = 0;
  std::vector<std::u16string> scans;  // library scans started, by folder
  bool scanFinished = true;           // what LibraryScanFinished answers
  std::function<std::unique_ptr<menus::PreviewStream>(const std::u16string&, double, int32_t)> loadPreview;
  std::function<std::unique_ptr<menus::MenuMusic>(const std::u16string&)> loadMusic;

 private:
  SongList emptyLibrary;
};

// Recording themes, recorded sounds, a clock the test moves, chance at 0; a test may
// put its own theme loader, clock, chance or picture decoder in place.
class FakePresentation : public menus::Presentation {
 public:
  std::unique_ptr<menus::ScreenTheme> LoadTheme(const std::string& document, const std::u16string& folder) override;
  // The recording theme LoadTheme gives a document when no loader of the test's is set
  // (a test's loader may hand the other documents on to it).
  std::unique_ptr<menus::ScreenTheme> Record(const std::string& document);
  void PlaySound(menus::Sound sound) override { sounds.push_back(sound); }
  void ClearDepth() override {
    ++depthClears;
    drawn.push_back("<depth clear>");
  }
  // Recorded (and journalled), then handed to the test's hooks (which may draw them
  // on a scene).
  void DrawText(const std::u16string& font, const std::u16string& text, const menus::DrawPlace& at) override {
    drawnTexts.push_back({font, text, at});
    drawn.push_back("<text>");
    if (drawText) drawText(font, text, at);
  }
  void DrawPicture(const std::shared_ptr<const menus::Picture>& picture, const menus::DrawPlace& at) override {
    drawnPictures.push_back({picture, at});
    drawn.push_back("<picture>");
    if (drawPicture) drawPicture(picture, at);
  }
  void SetDepthTest(bool on) override { drawn.push_back(on ? "<depth on>" : "<depth off>"); }
  bool LoadFonts(const std::u16string& dynamicFolder) override {
    std::lock_guard<std::mutex> lock(themesMutex);
    loads.push_back("<fonts>");
    fontLoads.push_back({dynamicFolder, std::this_thread::get_id()});
    return fontsLoad;
  }
  std::shared_ptr<const menus::Picture> DecodePicture(const std::u16string& path) override {
    return decodePicture ? decodePicture(path) : nullptr;
  }
  uint32_t Now() const override { return now ? now() : clock.load(); }
  uint32_t Random() override { return random ? random() : 0u; }
  std::vector<std::pair<int32_t, int32_t>> DisplayModes() const override { return displayModes; }
  void SetEffectVolume(float volume) override { effectVolumes.push_back(volume); }

  std::vector<menus::Sound> sounds;
  int depthClears = 0;
  // Every theme's render (its document's name), depth clear and depth test switch, and
  // text and picture drawn straight, in the order made.
  std::vector<std::string> drawn;
  // The document of every video command a theme received, in order.
  std::vector<std::string> videoJournal;
  std::vector<std::pair<int32_t, int32_t>> displayModes;
  std::vector<float> effectVolumes;
  // Each font load's folder and the thread it ran on.
  std::vector<std::pair<std::u16string, std::thread::id>> fontLoads;
  std::atomic<uint32_t> clock{1000};
  std::mutex themesMutex;
  std::map<std::string, std::vector<RecordingTheme*>> themes;  // by document, newest last
  // Every document read and every font load ("<fonts>"), in order; what LoadFonts answers.
  std::vector<std::string> loads;
  bool fontsLoad = true;
  std::function<std::unique_ptr<menus::ScreenTheme>(const std::string&, const std::u16string&)> loadTheme;
  // When set, each recording theme fits texts to its shipped document's columns.
  ShippedColumns* shippedColumns = nullptr;
  std::function<uint32_t()> now;
  std::function<uint32_t()> random;
  std::function<std::shared_ptr<const menus::Picture>(const std::u16string&)> decodePicture;
  struct DrawnText {
    std::u16string font, text;
    menus::DrawPlace at;
  };
  struct DrawnPicture {
    std::shared_ptr<const menus::Picture> picture;
    menus::DrawPlace at;
  };
  std::vector<DrawnText> drawnTexts;
  std::vector<DrawnPicture> drawnPictures;
  std::function<void(const std::u16string&, const std::u16string&, const menus::DrawPlace&)> drawText;
  std::function<void(const std::shared_ptr<const menus::Picture>&, const menus::DrawPlace&)> drawPicture;
};

// Failed saves as the game says them to the player, in the shipped language files'
// words, recorded while one of these lives (the file layer's sink holds one function,
// so the record and the languages are the process's).
class SaidSaveFailures {
 public:
  SaidSaveFailures();
  ~SaidSaveFailures();
  SaidSaveFailures(const SaidSaveFailures&) = delete;
  SaidSaveFailures& operator=(const SaidSaveFailures&) = delete;
  // The run folder's languages, read at the first use; `index` picks the one said in
  // (0, English, at the start).
  static Language& Languages();
  static bool LanguagesLoaded();
  static std::vector<std::string>& Said();
};

class MenuHarness {
 public:
  explicit MenuHarness(int controllers = 2);
  ~MenuHarness();

  // A song folder under the music folder ("Music/<rel>/") with its "song.ini", a chart
  // and a score file whose availability offers the given instruments at every level.
  std::u16string AddSong(const std::string& rel, const std::string& name, const std::string& artist,
                         std::vector<int32_t> instruments = {0, 1, 2}, int32_t rating = 0);
  void AddProfile(const std::string& name);

  void Press(int32_t controller, uint32_t id);      // one press in the next fetch
  void PressTogether(int32_t controller, std::initializer_list<uint32_t> ids);  // all in the next fetch
  void Join(int32_t controller);                    // the joining press
  void Frame() { manager->Update(); }
  void Frames(int n) { for (int i = 0; i < n; ++i) Frame(); }
  void Init();  // InitMenus over the music folder

  RecordingTheme* Theme(const std::string& document) const;
  // The screens the manager made.
  template <class T>
  T* Screen(menus::Menu id) const { return manager->Find<T>(id); }


  testsupport::TempDir dir;
  std::u16string music;
  LevelSession session;
  std::array<Song, kSongSlotCount> slots;
  FakeSettings settings;
  FakeDevices devices;
  FakeProfiles profiles;
  FakeSession actions;
  FakePresentation presentation;
  menus::MenuContext ctx;
  // The menus' own screens; a test adds its own before Init.
  menus::ScreenRegistry registry;
  std::unique_ptr<menus::MenuManager> manager;
};

}  // namespace menustest
