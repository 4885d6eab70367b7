// The search screen over a library of 5,000 songs. The figures:
// - one keystroke: the typed text changes and SearchMenu::Update searches again and
//   refills the list (the goal is 10 ms), for a text that finds many songs and for one
//   that finds none (the whole library walked);
// - beside it, in the same run, a plain scan of the same 5,000 titles: each upper-cased
//   and searched for the text, nothing prepared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/mean_time.h"
#include "core/log.h"
#include "core/settings.h"
#include "menus/menu_context.h"
#include "menus/screens/search_menu.h"
#include "platform/paths.h"
#include "song/song_list.h"
#include "song/song_record.h"

namespace {

constexpr int kSongs = 5000;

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

struct BenchSession : menus::SessionActions {
  SongList& Library() override { return library; }
  SongList library;
};

struct BenchPresentation : menus::Presentation {
  std::unique_ptr<menus::ScreenTheme> LoadTheme(const std::string&, const std::u16string&) override {
    return std::make_unique<QuietTheme>();
  }
};

struct Screen {
  Screen() : ctx(menus::MenuServices{.session = &session, .presentation = &presentation}) {
    for (int i = 0; i < kSongs; ++i) {
      SongRecord* r = session.library.Append();
      r->name = "Song " + std::to_string((i * 7919) % kSongs) + " of the long night";
      r->artist = "Artist " + std::to_string(i % 97);
      r->album = "Album " + std::to_string(i % 31) + " live";
      r->rating = i % 6;
      r->playCount = i % 13;
      r->lastPlay = "2026-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10);
      r->folder = u"/music/song" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"/";
    }
    host = std::make_unique<menus::StandaloneHost>(ctx, u"/music/");
    menu = std::make_unique<menus::SearchMenu>(*host);
    menu->LoadTheme(u"themes/default/dynamic/");
    menu->Enter(menu::Id::kSongSelect);
    menu->Update();
  }
  BenchSession session;
  BenchPresentation presentation;
  menus::MenuContext ctx;
  std::unique_ptr<menus::StandaloneHost> host;
  std::unique_ptr<menus::SearchMenu> menu;
};

Screen& TheScreen() {
  static Screen s;
  return s;
}

// The letters of `word` typed one by one, then removed one by one, each a frame.
void TypeAndErase(Screen& s, const std::string& word) {
  for (char c : word) {
    s.menu->typedText.push_back(c);
    s.menu->Update();
  }
  while (!s.menu->typedText.empty()) {
    s.menu->typedText.pop_back();
    s.menu->Update();
  }
}

void BM_SearchKeystrokeManyHits(benchmark::State& state) {
  Screen& s = TheScreen();
  const std::string word = "night";
  for (auto _ : state) TypeAndErase(s, word);
  state.counters["per_key_us"] = benchmark::Counter(static_cast<double>(state.iterations() * word.size() * 2),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SearchKeystrokeManyHits)->Unit(benchmark::kMillisecond);

void BM_SearchKeystrokeNoHit(benchmark::State& state) {
  Screen& s = TheScreen();
  const std::string word = "xqzwv";
  for (auto _ : state) TypeAndErase(s, word);
  state.counters["per_key_us"] = benchmark::Counter(static_cast<double>(state.iterations() * word.size() * 2),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SearchKeystrokeNoHit)->Unit(benchmark::kMillisecond);

// Reference: the 5,000 titles scanned plainly for one text, each upper-cased afresh.
int PlainScan(const std::vector<std::string>& titles, const std::string& text) {
  std::string query = text;
  for (char& c : query) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int hits = 0;
  for (const std::string& t : titles) {
    std::string upper = t;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find(query) != std::string::npos) ++hits;
  }
  return hits;
}

std::vector<std::string> Titles() {
  std::vector<std::string> titles;
  for (const SongRecord* r = TheScreen().session.library.head; r; r = r->next) titles.push_back(r->name);
  return titles;
}

void BM_ReferencePlainScanOfTitles(benchmark::State& state) {
  const std::vector<std::string> titles = Titles();
  for (auto _ : state) benchmark::DoNotOptimize(PlainScan(titles, "xqzwv"));
}
BENCHMARK(BM_ReferencePlainScanOfTitles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  SetLogFolder(platform::PathFromNative(std::filesystem::temp_directory_path().string() + "/"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The figures side by side: one keystroke's search and list refill against one
  // plain scan of the titles.
  using benchtime::MeanTime;
  Screen& s = TheScreen();
  const double many = MeanTime(40, [&] { TypeAndErase(s, "night"); }) / 10.0;
  const double none = MeanTime(40, [&] { TypeAndErase(s, "xqzwv"); }) / 10.0;
  const std::vector<std::string> titles = Titles();
  const double plain = MeanTime(200, [&] { benchmark::DoNotOptimize(PlainScan(titles, "xqzwv")); });
  std::printf("\nSearch over %d songs, one keystroke (goal <= 10 ms): %.3f ms with hits, %.3f ms with none; "
              "plain scan of the titles: %.3f ms\n",
              kSongs, many, none, plain);
  return 0;
}
