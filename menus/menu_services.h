// The services a menu screen reaches outside itself, one small interface for each
// subsystem behind them. Every method has a harmless default, written beside it, so a
// screen never checks whether a service is there and a test's fake overrides only
// what the test watches. The game's implementations sit over the real subsystems in
// menus/shell_services.cpp; the menus' test harness has one fake of each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devices/input_event.h"

class Settings;
struct MixerSettings;
class SongList;
class Profile;
struct LevelSession;
class LevelController;

namespace menus {

class ScreenTheme;
class PreviewStream;
class MenuMusic;
struct Picture;
struct NetOut;
class StudioAudio;

// What the keyboard's text field takes besides letters, digits and spaces: the
// period, and the symbols (the shifted digits, the punctuation keys and the keypad's
// operators). A name that becomes a file name takes neither.
struct TextCharacters {
  bool period = false;
  bool symbols = false;
};

// The maximum length that leaves the keyboard's text field at the maximum it holds now
// (15 until the program's first entry ends, 12 after).
inline constexpr int32_t kFieldMaxLength = -1;

// Menu sounds, played at frequency ratio and volume 1.0.
enum class Sound : uint32_t {
  kPlayerFailed = 98,  // over the boards, as a failed player's box shows the player out
  kBack = 104,
  kConfirm = 105,
  kJoined = 106,
  kGameType = 107,
  kRefused = 109,
  kEffectProbe = 2,  // the audio screen plays it at each step of the effect volume
  kSecret = 110,  // the credits' hidden sequence
  kMidiRelinked = 111,  // a profile's MIDI device linked again on its own
};

// The settings record the menus read and change, and the language they speak.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The game's settings. Default: a record of its own holding the defaults, kept
  // nowhere.
  virtual Settings& Record();
  // Language text by LANG_ id. Default: empty.
  virtual std::u16string Text(int32_t id) const {
    (void)id;
    return {};
  }
  // Writes the record where the game keeps it. Default: nothing is written.
  virtual void Save() {}
};

// A controller's link to a MIDI-in device: the device and the MIDI profile that turns
// its notes into buttons (-1: none).
struct MidiLink {
  bool linked = false;
  int32_t device = -1;
  int32_t profile = -1;
  // Unlinked by the devices layer: the device was unplugged. Setting a link clears it.
  bool dropped = false;
};

// The controllers: what they pressed, whether one asks to join, what kind each is.
// A controller index out of range reads as a controller that is absent.
class DeviceCatalogue {
 public:
  virtual ~DeviceCatalogue() = default;
  // Default: none.
  virtual int32_t Count() const { return 0; }
  // The controller's events since the last fetch into `events` (at most
  // kMaxFetchEvents); their count. Default: none.
  virtual int32_t GetEvents(int32_t controller, InputEvent* events) {
    (void)controller, (void)events;
    return 0;
  }
  // A controller not yet in play has a button down (the join probe: its layout is not
  // known before it is identified). Default: no.
  virtual bool AnyButtonDown(int32_t controller) {
    (void)controller;
    return false;
  }
  // Identifies the controller's layout; false when it has none known. Default: false.
  virtual bool Identify(int32_t controller) {
    (void)controller;
    return false;
  }
  // Still connected. Default: yes.
  virtual bool Present(int32_t controller) const {
    (void)controller;
    return true;
  }
  // The controller's kind (0 guitar .. 13). Default: 3.
  virtual int32_t Kind(int32_t controller) const {
    (void)controller;
    return 3;
  }
  // Default: ignored.
  virtual void SetKind(int32_t controller, int32_t kind) { (void)controller, (void)kind; }
  // Whether the controller swaps a drum kit's green and blue pads for a left-handed
  // drummer (the profile the player carries says so). Default: ignored.
  virtual void SetLefty(int32_t controller, bool on) { (void)controller, (void)on; }
  // The keyboard. Default: no.
  virtual bool IsKeyboard(int32_t controller) const {
    (void)controller;
    return false;
  }
  // A drum kit's pad count. Default: 4.
  virtual int32_t DrumLanes(int32_t controller) const {
    (void)controller;
    return 4;
  }
  // Drops one controller's pending events, or every controller's. Default: nothing.
  virtual void ClearEvents(int32_t controller) { (void)controller; }
  virtual void ClearAllEvents() {}
  // Forgets which buttons are held, or keeps the held state from now on (on) or not.
  // Default: nothing.
  virtual void ClearHeld() {}
  virtual void ResetHeld(bool on) { (void)on; }
  // Sets one controller's six wait-for-release flags as ResetHeld(true) sets every
  // controller's; the others' held state is left alone. Default: nothing.
  virtual void WaitForRelease(int32_t controller) { (void)controller; }
  // The keyboard key's display name bound to a button id. Default: empty.
  virtual std::u16string KeyName(uint32_t button) const {
    (void)button;
    return {};
  }
  // The level's view of a controller, owned by the catalogue. Default: null (the
  // level then plays that seat without a controller).
  virtual LevelController* ControllerFor(int32_t controller) {
    (void)controller;
    return nullptr;
  }
  // The keyboard's text entry over `text`: typing edits it in place (at most
  // `maxLength` characters, or the field's own maximum for kFieldMaxLength, of letters,
  // digits, spaces and what `characters` allows),
  // Enter keeps it, Esc restores it, and the keyboard's buttons do nothing meanwhile.
  // Default: refused (false), `text` kept.
  virtual bool BeginTextEntry(std::string* text, int32_t maxLength, TextCharacters characters) {
    (void)text, (void)maxLength, (void)characters;
    return false;
  }
  // Whether the entry begun last has finished; the answer that reports it gives the
  // keyboard's buttons back. Default: yes.
  virtual bool TextEntryFinished() { return true; }
  // Ends the entry where it stands (its screen is going away) and gives the keyboard's
  // buttons back. Default: nothing.
  virtual void CancelTextEntry() {}

  // The MIDI link. The MIDI-in devices: how many, each one's name and state (0
  // disconnected, 1 connected, 2 active). Default: none.
  virtual int32_t MidiDeviceCount() const { return 0; }
  virtual std::u16string MidiDeviceName(int32_t device) const {
    (void)device;
    return {};
  }
  virtual int32_t MidiDeviceState(int32_t device) const {
    (void)device;
    return 0;
  }
  // The MIDI profiles: how many, each one's name, description and the kind it plays
  // as. Default: none.
  virtual int32_t MidiProfileCount() const { return 0; }
  virtual std::string MidiProfileName(int32_t profile) const {
    (void)profile;
    return {};
  }
  virtual std::string MidiProfileDescription(int32_t profile) const {
    (void)profile;
    return {};
  }
  virtual int32_t MidiProfileKind(int32_t profile) const {
    (void)profile;
    return 3;
  }
  // The controller's live link. Default: unlinked, and a new link is dropped.
  virtual MidiLink GetMidiLink(int32_t controller) const {
    (void)controller;
    return {};
  }
  virtual void SetMidiLink(int32_t controller, const MidiLink& link) { (void)controller, (void)link; }
  // The kind the controller was identified as, whatever it plays as now. Default: its
  // kind.
  virtual int32_t OwnKind(int32_t controller) const { return Kind(controller); }
};

// The players' profiles: the folder they live in, the names there, reading one.
class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  // The folder, ending in a slash. Default: "profiles/".
  virtual std::u16string Folder() const { return u"profiles/"; }
  // The profile names in the folder (file names without ".dat"). A file whose name holds
  // a backslash, which a path reads as a folder's end, is left out: the game could not
  // open it by that name. Default: none.
  virtual std::vector<std::u16string> List() const { return {}; }
  // Reads the profile file at `path` into `profile`. Default: false, `profile` kept.
  virtual bool Load(const std::u16string& path, Profile& profile) {
    (void)path, (void)profile;
    return false;
  }

  // The file of the profile a player named so, in the folder (ProfilePathForName): a
  // name never leads outside it.
  std::u16string PathFor(std::string_view playerName) const;
  // The file of a name List gave.
  std::u16string ListedPath(std::u16string_view listed) const;
  // Whether a path kept elsewhere (config.ini's default profile) names a file in the
  // folder or one below it, the folders taken as the system opens them.
  bool Holds(std::u16string_view path) const;
};

// The profiles as files in a folder on disk: what the game keeps.
class ProfileFolder : public ProfileStore {
 public:
  explicit ProfileFolder(std::u16string folder = u"profiles/") : folder_(std::move(folder)) {}
  std::u16string Folder() const override { return folder_; }
  std::vector<std::u16string> List() const override;
  bool Load(const std::u16string& path, Profile& profile) override;

 private:
  std::u16string folder_;
};

// What the menus set going outside themselves: the level session they fill, the song
// library, the game client, the song audio, web pages, alerts and the theme videos.
class SessionActions {
 public:
  virtual ~SessionActions() = default;
  // The set list, the players, the mode flags. Default: a session of its own.
  virtual LevelSession& Level();
  // The whole library, for the jukebox. Default: an empty list of its own.
  virtual SongList& Library();

  // The game client. Default: offline, no own id (-1), sends dropped.
  virtual bool Connected() const { return false; }
  virtual int32_t OwnId() const { return -1; }
  virtual void Send(const NetOut& message) { (void)message; }

  // A song's preview, made on the preview thread (type: the settings' preview type).
  // Default: none.
  virtual std::unique_ptr<PreviewStream> LoadPreview(const std::u16string& folder, double startMs, int32_t type);
  // The jukebox's song audio. Default: none.
  virtual std::unique_ptr<MenuMusic> LoadMusic(const std::u16string& folder);
  // The jukebox's hold on the Music thread: asks it to stop streaming and waits for its
  // answer; false when the thread was not running or answered by ending. Default: false
  // (no thread).
  virtual bool PauseMusicThread() { return false; }
  // Default: nothing.
  virtual void ResumeMusicThread() {}

  // Opens a web address (only http and https ever reach it). Default: nothing.
  virtual void OpenUrl(const std::string& url) { (void)url; }
  // A message the player must see. Default: dropped.
  virtual void ShowAlert(const std::string& text) { (void)text; }
  // Takes an alert said before down again, showing or waiting, when what it said no
  // longer holds. Default: nothing.
  virtual void WithdrawAlert(const std::string& text) { (void)text; }
  // A video command (0 run muted .. 5 restore after a device reset) to every theme's
  // background video, the screens over the boards included. Default: nothing.
  virtual void ControlAllVideos(int32_t command) { (void)command; }

  // The settings screens.
  // Moves the window or screen to the settings' video mode at the next frame.
  // Default: nothing.
  virtual void ApplyResolution() {}
  // Scans `folder` into a new song list off the main thread. Default: nothing.
  virtual void StartLibraryScan(const std::u16string& folder) { (void)folder; }
  // Main thread: true once the scan started last has ended and its list has become
  // the library (at once when none runs). Default: true.
  virtual bool LibraryScanFinished() { return true; }
  // A song's stems for the music studio, mixed by `mixer` (levels, mute, solo; it
  // must outlive the audio). Default: none.
  virtual std::unique_ptr<StudioAudio> LoadStudioAudio(const std::u16string& folder, const MixerSettings* mixer);
  // Turns every board upside down, or back. Default: nothing.
  virtual void ToggleBoardFlip() {}
  // "http://" + the game's web service host + path (the donation page). Default: empty.
  virtual std::string ServiceAddress(const std::string& path) const {
    (void)path;
    return {};
  }
};

// Where a screen that draws itself puts a text or a picture in the menus' space (the
// plane of the menus at z 0, the viewer on the side of negative z): a position, one
// scale on every axis and an opacity.
struct DrawPlace {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float scale = 1.0f;
  float alpha = 1.0f;
};

// How the menus look and sound: theme documents, sounds, pictures, the depth buffer,
// the clock and chance.
class Presentation {
 public:
  virtual ~Presentation() = default;
  // A screen's theme document from `folder`. Default: null (the screen draws nothing).
  virtual std::unique_ptr<ScreenTheme> LoadTheme(const std::string& document, const std::u16string& folder);
  // Default: silent.
  virtual void PlaySound(Sound sound) { (void)sound; }
  // A picture decoded off the main thread (any thread may call it); null when the
  // file is missing or bad. Default: null.
  virtual std::shared_ptr<const Picture> DecodePicture(const std::u16string& path);
  // A fresh depth buffer, so what is drawn next lies over what was drawn before.
  // Default: nothing.
  virtual void ClearDepth() {}
  // Depth reads and writes for what is drawn next: on, as every frame starts, or off,
  // so a flat layer is drawn in its own order, over whatever is there, and leaves the
  // depth buffer as it found it. Default: nothing.
  virtual void SetDepthTest(bool on) { (void)on; }
  // The theme's bitmap fonts, read again from "fonts/" in its dynamic folder into the
  // fonts the documents draw with; false when no font loads from there. Default: true,
  // nothing read.
  virtual bool LoadFonts(const std::u16string& dynamicFolder) {
    (void)dynamicFolder;
    return true;
  }
  // For the screens without a theme document: one line in the bitmap font of that name,
  // its letters at their pictures' own size times the scale, the line starting at the
  // place; a decoded picture at its own size times the scale, centred on the place.
  // Default: nothing.
  virtual void DrawText(const std::u16string& font, const std::u16string& text, const DrawPlace& at) {
    (void)font, (void)text, (void)at;
  }
  virtual void DrawPicture(const std::shared_ptr<const Picture>& picture, const DrawPlace& at) {
    (void)picture, (void)at;
  }
  // Milliseconds since an arbitrary start. Default: 0.
  virtual uint32_t Now() const { return 0; }
  // Default: 0.
  virtual uint32_t Random() { return 0; }
  // The scene's free-look camera (the one the note-model and stage views move) back
  // where the menus start it, with the view keys' copy of it. Default: nothing.
  virtual void ResetFreeLookCamera() {}

  // The settings screens.
  // The primary display's modes as width and height, repeats included. Default: none.
  virtual std::vector<std::pair<int32_t, int32_t>> DisplayModes() const { return {}; }
  // The sound effects' volume (1 = as recorded). Default: nothing.
  virtual void SetEffectVolume(float volume) { (void)volume; }
};

}  // namespace menus
