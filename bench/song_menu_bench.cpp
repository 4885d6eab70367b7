// Song select over a folder of 5,000 songs, each with stored results. The figures:
// - one SongMenu::Update with nothing pressed, and one with a move down, beside the
//   reference of filling the four top-score columns of every row once (what a frame
//   would cost without the row cache); the goal is 2 ms a frame;
// - a change of sort order (the library re-sorted and every column rebuilt) beside a
//   plain stable sort of the 5,000 names; the goal is under 50 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/mean_time.h"
#include "core/log.h"
#include "core/settings.h"
#include "game/level/level_session.h"
#include "menus/menu_context.h"
#include "menus/screens/song_menu.h"
#include "platform/paths.h"
#include "song/score_table.h"
#include "song/song.h"

namespace {

constexpr int kSongs = 5000;

// A theme that only keeps what it is told, as cheaply as a real one would.
class QuietTheme : public menus::ScreenTheme {
 public:
  void SetListItems(const std::string&, const menus::ListRow*, const int32_t*, int32_t) override {}
  void TriggerEvent(const std::string&, const std::string&, const std::string&) override {}
  void SetText(const std::string& e, const std::u16string& t) override { texts[e] = t; }
  std::u16string GetText(const std::string& e) const override {
    auto it = texts.find(e);
    return it == texts.end() ? std::u16string() : it->second;
  }
  void SetImage(const std::string&, std::shared_ptr<const menus::Picture>) override {}
  void Render(float, float, float) override {}
  std::map<std::string, std::u16string> texts;
};

const std::string& Root() {
  static const std::string root = [] {
    const std::string base =
        (std::filesystem::temp_directory_path() / ("velorin_song_menu_bench_" + std::to_string(::getpid()))).string();
    for (int i = 0; i < kSongs; ++i) {
      const std::string folder = base + "/music/song" + std::to_string(100000 + i);
      std::filesystem::create_directories(folder);
      std::ofstream(folder + "/song.ini") << "[song]\nname = Song " << (i * 7919) % kSongs << "\nartist = Artist "
                                          << i % 97 << "\nalbum = Album " << i % 31 << "\nrating = " << i % 6
                                          << "\ndiff_band = " << i % 7 << "\nsong_length = 200000\n";
      ScoreTable t;
      t.folder = platform::PathFromNative(folder + "/");
      for (int k = 0; k < 12; ++k) t.entries[static_cast<size_t>(k)] = {k % 3 ? "Guest" : "Ada", 1000 * k + i, 4, 90, 3, k % 4, 1};
      t.count = 12;
      std::ofstream(folder + "/vl.dat", std::ios::binary) << t.Serialize();
    }
    return base;
  }();
  return root;
}

// The services the song screen reaches: quiet themes, one text for every id, the
// bench's settings and session, and one controller that scrolls down while asked.
struct BenchSettings : menus::SettingsStore {
  Settings& Record() override { return settings; }
  std::u16string Text(int32_t) const override { return u"text"; }
  Settings settings;
};

struct BenchSession : menus::SessionActions {
  LevelSession& Level() override { return session; }
  LevelSession session;
};

struct BenchPresentation : menus::Presentation {
  std::unique_ptr<menus::ScreenTheme> LoadTheme(const std::string&, const std::u16string&) override {
    return std::make_unique<QuietTheme>();
  }
};

struct BenchDevices : menus::DeviceCatalogue {
  int32_t Count() const override { return 1; }
  int32_t GetEvents(int32_t, InputEvent* out) override {
    if (!pressDown) return 0;
    out[0] = InputEvent();
    out[0].id = 15;
    out[0].pressed = true;
    return 1;
  }
  bool pressDown = false;
};

struct Screen {
  Screen() : ctx(menus::MenuServices{.settings = &settings, .devices = &devices, .session = &session,
                                     .presentation = &presentation}) {
    settings.settings.SetDefaults();
    settings.settings.mixer.SONGPREVIEWTYPE = 0;
    session.session.songs = slots.data();
    ctx.seats[0].inPlay = true;
    ctx.seats[0].profile.PLAYERNAME = "Ada";
    host = std::make_unique<menus::StandaloneHost>(ctx, platform::PathFromNative(Root() + "/music/"));
    menu = std::make_unique<menus::SongMenu>(*host);
    menu->LoadTheme(u"themes/default/dynamic/");
    // Let the background score refresh finish, as it does in the first frames.
    for (int i = 0; i < kSongs / menus::SongMenu::kScoreRowsPerFrame + 2; ++i) menu->Update();
  }
  BenchSettings settings;
  BenchDevices devices;
  BenchSession session;
  BenchPresentation presentation;
  std::array<Song, kSongSlotCount> slots;
  menus::MenuContext ctx;
  std::unique_ptr<menus::StandaloneHost> host;
  std::unique_ptr<menus::SongMenu> menu;
};

Screen& TheScreen() {
  static Screen s;
  return s;
}

void BM_SongMenuUpdate(benchmark::State& state) {
  Screen& s = TheScreen();
  s.devices.pressDown = false;
  for (auto _ : state) s.menu->Update();
}
BENCHMARK(BM_SongMenuUpdate)->Unit(benchmark::kMicrosecond);

void BM_SongMenuScroll(benchmark::State& state) {
  Screen& s = TheScreen();
  s.devices.pressDown = true;
  for (auto _ : state) s.menu->Update();
  s.devices.pressDown = false;
}
BENCHMARK(BM_SongMenuScroll)->Unit(benchmark::kMicrosecond);

// Reference: every row's four score queries, the refill a frame would do uncached.
void BM_ReferenceAllScoreQueries(benchmark::State& state) {
  Screen& s = TheScreen();
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t i = 2; i < s.menu->EntryCount(); ++i) {
      const ScoreTable& t = s.menu->Entry(i).scores;
      sum += t.BestRating("Ada", 0, 1) + t.BestScore("Ada", 0, 1) + t.BestPercent("Ada", 0, 1) +
             t.BestDifficulty("Ada", 0, 1);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ReferenceAllScoreQueries)->Unit(benchmark::kMicrosecond);

void BM_SongMenuSortOrder(benchmark::State& state) {
  Screen& s = TheScreen();
  int32_t order = 0;
  for (auto _ : state) {
    order = (order + 1) % 9;
    s.menu->SetSortOrder(order);
  }
}
BENCHMARK(BM_SongMenuSortOrder)->Unit(benchmark::kMillisecond);

// Reference: a stable sort of the 5,000 names alone.
void BM_ReferenceSortNames(benchmark::State& state) {
  Screen& s = TheScreen();
  std::vector<std::string> names;
  for (int32_t i = 2; i < s.menu->EntryCount(); ++i) names.push_back(s.menu->Entry(i).info.name);
  for (auto _ : state) {
    std::vector<std::string> copy = names;
    std::stable_sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_ReferenceSortNames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  SetLogFolder(platform::PathFromNative(std::filesystem::temp_directory_path().string() + "/"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The figures side by side: a frame's update against the uncached refill, a sort
  // change against the bare sort of the names.
  const auto timeOf = [](int n, auto&& f) { return benchtime::MeanTime<std::micro>(n, f); };
  Screen& s = TheScreen();
  s.devices.pressDown = true;
  const double frame = timeOf(2000, [&] { s.menu->Update(); });
  s.devices.pressDown = false;
  const double refill = timeOf(50, [&] {
    int64_t sum = 0;
    for (int32_t i = 2; i < s.menu->EntryCount(); ++i) sum += s.menu->Entry(i).scores.BestScore("Ada", 0, 1);
    benchmark::DoNotOptimize(sum);
  });
  int32_t order = 0;
  const double sort = timeOf(18, [&] { s.menu->SetSortOrder(order = (order + 1) % 9); });
  std::printf("SongMenu::Update while scrolling %d songs: %.1f us a frame (goal 2000 us); one uncached score column: "
              "%.1f us; ratio %.3f\n", kSongs, frame, refill, frame / refill);
  std::printf("Sort order change: %.1f ms (goal under 50 ms)\n", sort / 1000.0);
  benchmark::Shutdown();
  std::filesystem::remove_all(Root());
  return 0;
}
