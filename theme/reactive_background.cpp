// The reactive background: its theme, the song's events and its place in the level.
#include "theme/reactive_background.h"

#include <mutex>

#include "game/level/level.h"
#include "game/level/level_session.h"
#include "game/player.h"
#include "graphics/render_layers.h"
#include "graphics/shell_services.h"

namespace theme {

namespace {

constexpr std::array<int, 4> kBeatSteps = {1, 2, 4, 8};
constexpr const char* kBeatTriggers[] = {"1", "2", "4", "8"};

std::unique_ptr<ReactiveBackground>& Current() {
  static std::unique_ptr<ReactiveBackground> current;
  return current;
}

// The level's set-up makes the background on the Task thread while the main thread
// draws it, feeds it the song's events, resets it, reloads it after a device reset and
// sends its videos commands: it is put in place, or taken away, under this lock, and
// every use holds the lock while it runs, so none meets a background half replaced or
// freed under it.
std::mutex& CurrentMutex() {
  static std::mutex mutex;
  return mutex;
}

// Runs `use` on the current background, if there is one, under the lock.
template <typename Use>
void WithCurrent(Use use) {
  std::lock_guard<std::mutex> lock(CurrentMutex());
  if (Current()) use(*Current());
}

void Replace(std::unique_ptr<ReactiveBackground> next) {
  std::unique_ptr<ReactiveBackground> old;
  {
    std::lock_guard<std::mutex> lock(CurrentMutex());
    old = std::move(Current());
    Current() = std::move(next);
  }
}

}  // namespace

ReactiveBackground::ReactiveBackground(graphics::SceneContext* owner) : owner_(owner) {}

ReactiveBackground::~ReactiveBackground() = default;

bool ReactiveBackground::Load(const std::u16string& name, const std::u16string& folder) {
  theme_.reset();
  auto theme = std::make_unique<MenuTheme>(owner_);
  if (!theme->Load(folder, name)) return false;
  theme_ = std::move(theme);
  name_ = name;
  folder_ = folder;
  return true;
}

bool ReactiveBackground::Reload() {
  const std::u16string name = name_, folder = folder_;
  Load(name, folder);
  return true;
}

float ReactiveBackground::NextBeat(int step) const {
  for (size_t i = 0; i < kBeatSteps.size(); ++i)
    if (kBeatSteps[i] == step) return nextBeat_[i];
  return 0.0f;
}

void ReactiveBackground::Send(std::string_view id, std::string_view row, std::string_view trigger) {
  if (!theme_) return;
  theme_->TriggerEvent(id, row, trigger);
}

void ReactiveBackground::SendSongEvents(const Player* players, int32_t count) {
  if (!players || count <= 0) return;
  // Beats: each step fires at most once a frame, so a jump catches up frame by frame.
  const float beat = static_cast<float>(players[0].track.currentBeat);
  for (size_t i = 0; i < kBeatSteps.size(); ++i) {
    if (nextBeat_[i] <= beat) {
      Send("beat_event", "", kBeatTriggers[i]);
      nextBeat_[i] += static_cast<float>(kBeatSteps[i]);
    }
  }
  bool energy = false;
  for (int32_t p = 0; p < count && !energy; ++p) energy = players[p].score().energyActive;
  if (energy) {
    if (!energyShown_) {
      energyShown_ = true;
      Send("state_event", "", "vl_on");
    }
  } else if (energyShown_) {
    energyShown_ = false;
    Send("state_event", "", "vl_off");
  }
  for (int32_t lane = 0; lane < kLaneSlots; ++lane) {
    for (int32_t p = 0; p < count; ++p) {
      if (!players[p].laneHit[lane]) continue;
      const int32_t kind = players[p].kind;
      NoteEvent(IsRealKeysKind(kind) ? lane % 7 + 1 : lane);
      break;
    }
  }
  // FAULT-FIX: the score's broken flag stays set from the first break on, so following it
  // would send "combo_break" on every frame after the first break; each break is a
  // step of the player's count of them instead. A count that went down is a song
  // started again.
  bool broke = false;
  for (int32_t p = 0; p < count && p < kMaxLevelPlayers; ++p) {
    const int32_t breaks = players[p].score().comboBreaks;
    broke = broke || breaks > breaksSeen_[size_t(p)];
    breaksSeen_[size_t(p)] = breaks;
  }
  if (broke) ComboBreak();
}

void ReactiveBackground::NoteEvent(int32_t value) {
  const std::string row = std::to_string(value);
  Send("note_event", row, "hit");
  Send("note_event", "", "hit");
}

void ReactiveBackground::ComboBreak() { Send("state_event", "", "combo_break"); }

void RegisterReactiveBackground(LevelVisuals& visuals, graphics::RenderLayers& layers) {
  visuals.loadReactive = [](const std::string& name, const std::u16string& folder) {
    Replace(nullptr);
    auto background = std::make_unique<ReactiveBackground>(graphics::CurrentSceneContext());
    background->Load(std::u16string(name.begin(), name.end()), folder);
    Replace(std::move(background));
  };
  visuals.hasReactive = [] {
    std::lock_guard<std::mutex> lock(CurrentMutex());
    return Current() != nullptr;
  };
  visuals.sendReactiveEvents = [] {
    WithCurrent([](ReactiveBackground& b) { b.SendSongEvents(Level().players.get(), Level().playerCount); });
  };
  // Play starts: the theme's elements back to their first state.
  visuals.resetReactiveTheme = [] {
    WithCurrent([](ReactiveBackground& b) {
      if (b.Theme()) b.Theme()->ResetElements();
    });
  };
  visuals.deleteReactive = [] { Replace(nullptr); };
  layers.drawReactiveBackground = [](int32_t) {
    WithCurrent([](ReactiveBackground& b) {
      if (b.Theme()) b.Theme()->Render();
    });
  };
  layers.reloadReactiveBackground = [] {
    WithCurrent([](ReactiveBackground& b) { b.Reload(); });
  };
  layers.destroyReactiveBackground = [] { Replace(nullptr); };
  layers.controlReactiveVideos = [](int32_t command) {
    WithCurrent([command](ReactiveBackground& b) {
      if (b.Theme()) b.Theme()->ControlVideo(command);
    });
  };
}

}  // namespace theme
