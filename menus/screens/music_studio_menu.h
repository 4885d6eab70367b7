// The music studio: a song's stems played outside the game and mixed by the player:
// a level (0..150), mute and solo per stem with a live meter, play/pause, jumps of
// ten seconds and an A-B loop, and a browser over the music folder that picks the
// song. The studio owns its song audio and a player thread that streams it every
// 50 ms; every operation that seeks, starts or stops first holds that thread.
//
// Focus moves between five columns: 0 the controls, 1 the levels, 2 the mute
// buttons, 3 the solo buttons (up and down cycle 0..3, left and right move inside
// one) and 4 the song browser (in by the song-list control, out by Back or its exit
// row).
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "menus/screen.h"
#include "menus/screen_input.h"
#include "menus/studio_audio.h"
#include "song/song_library.h"

namespace menus {

class MusicStudioMenu : public Screen {
 public:
  static constexpr int32_t kStems = StudioAudio::kStems;
  static constexpr int32_t kControls = 9;
  enum Control : int32_t {
    kPlayPause = 0, kBackTen, kForwardTen, kToA, kLoop, kSetA, kSetB, kResetFaders, kSongList
  };
  enum Column : int32_t { kControlsColumn = 0, kLevelsColumn, kMuteColumn, kSoloColumn, kBrowserColumn };
  // The player thread's control word.
  enum Word : int32_t { kNoThread = 0, kRunning = 1, kStopAsked = 2, kPauseAsked = 4, kPaused = 5 };
  static constexpr int32_t kLevelStep = 5;
  static constexpr int32_t kLevelMax = 150;
  static constexpr double kJumpMs = 10000.0;

  explicit MusicStudioMenu(ScreenHost& host);
  ~MusicStudioMenu() override;

  std::string DocumentName() const override { return "menu_musicstudio"; }
  void Enter(menu::Id from) override;
  void Leave(menu::Id to) override;
  void Update() override;

  // The browser at `folder` (ending in '/'), its first entry the way out.
  void OpenSongBrowser(const std::u16string& folder);
  // The options chose another music folder: the browser opens there.
  void MusicFolderChanged(const std::u16string& folder) override;
  // Stops the old song's thread, loads the folder's stems, starts a new thread and
  // plays from the start with the loop over the whole song.
  bool LoadSong(const std::u16string& folder);
  bool TogglePlay();
  bool SeekBy(double ms);
  bool SeekToA();
  bool StopPlayback();
  // The loop check of a frame: at or past B (when B lies after A), back to A.
  void CheckLoop();

  // The stem's meter as shown: 0..100, from the latest reading of what played.
  int32_t ShownMeter(int32_t stem);
  bool StemLocked(int32_t stem) const;
  StudioAudio* Audio() const { return audio_.get(); }
  int32_t ControlWord() const { return control_.load(); }
  const SongLibrary& Browser() const { return browser_; }
  // Every change of `mixer` goes through here while a song is loaded: the player thread
  // reads the mixer as it refills the stems.
  void ChangeMix(const std::function<void()>& change);

  MixerSettings mixer;
  int32_t column = kControlsColumn;
  int32_t controlCursor = 0;
  int32_t levelCursor = -1, muteCursor = -1, soloCursor = -1;
  int32_t browserSelection = 0;
  bool levelEdit = false;
  double pointA = 0.0, pointB = 0.0;
  bool loop = true;
  std::string songName, songArtist;
  std::u16string browserFolder;

 protected:
  void ThemeLoaded() override;

 private:
  void BuildLists();
  void Refresh();
  void ChangeColumn(bool forwards);
  void Up();
  void Down();
  void Left();
  void Right();
  void Confirm();
  void Back();
  void Act(int32_t control);
  void LeaveStudio();
  void ReadMeters();
  std::u16string Root() const;

  // The player thread and its word: the main thread holds it (PausePlayer) around
  // every operation on the audio and lets it go on (ResumePlayer) after.
  void StartPlayer();
  void StopPlayer();
  void PausePlayer();
  void ResumePlayer();
  void PlayerLoop();
  void WaitFor(int32_t word);

  EventBuffer events_{};
  std::unique_ptr<StudioAudio> audio_;
  std::thread player_;
  std::atomic<int32_t> control_{kNoThread};
  std::mutex playerMutex_;
  std::condition_variable playerWake_;

  SongLibrary browser_;
  std::u16string lastFolderName_;
  int32_t rememberedControl_ = 0;
  int32_t rememberedStem_ = 0;

  std::array<ListRow, kControls> controlNames_{}, controlDescriptions_{};
  std::array<ListRow, kStems> stemNames_{}, stemValues_{}, stemMeters_{}, stemMutes_{}, stemSolos_{};
  std::vector<ListRow> browserRows_;
  std::vector<std::u16string> browserNames_;  // each browser row's name as last written
  // What the theme was last told (-1 before anything).
  int32_t shownControl_ = -1, shownLevel_ = -1, shownMute_ = -1, shownSolo_ = -1, shownBrowser_ = -1;
  int32_t shownColumn_ = -1, shownLoop_ = -1, shownEdit_ = -1;
  std::array<int8_t, kStems> shownLocked_{};
  // The stems' meter readings (0..1) and the play position read just after them.
  std::array<float, kStems> meterReadings_{};
  double meterPosition_ = -1.0;
};

}  // namespace menus
