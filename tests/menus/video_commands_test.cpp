// The menus' video commands: the manager sends each to every document it has loaded,
// in the commands' order, and the display over the boards passes it to each of its
// documents; a document whose background is a real video follows the command. While
// the Task thread still reads the documents, a command reaches only those already in.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "graphics/scene_context.h"
#include "graphics/video_texture.h"
#include "menus/menu_manager.h"
#include "menus/screens/ingame_menus.h"
#include "tests/menus/ingame_fixture.h"
#include "tests/menus/menu_harness.h"
#include "theme/menu_theme.h"
#include "video_writer.h"

namespace {

using graphics::VideoState;
using menustest::MenuHarness;

constexpr int32_t kRun = static_cast<int32_t>(menu::VideoCommand::kRunMuted);
constexpr int32_t kPause = static_cast<int32_t>(menu::VideoCommand::kPause);

// A document read by the theme engine whose background is a muted looping video (menu
// videos switched on), as a screen sees it; its video commands also go into the
// presentation's journal under the document's name.
class VideoDocument : public menus::ScreenTheme {
 public:
  VideoDocument(std::unique_ptr<theme::MenuTheme> document, std::string name, std::vector<std::string>* journal)
      : document_(std::move(document)), name_(std::move(name)), journal_(journal) {}
  void SetListItems(const std::string&, const menus::ListRow*, const int32_t*, int32_t) override {}
  void TriggerEvent(const std::string&, const std::string&, const std::string&) override {}
  void SetText(const std::string&, const std::u16string&) override {}
  std::u16string GetText(const std::string&) const override { return {}; }
  void SetImage(const std::string&, std::shared_ptr<const menus::Picture>) override {}
  void Render(float, float, float) override {}
  void ControlVideo(int32_t command) override {
    document_->ControlVideo(command);
    journal_->push_back(name_);
  }
  graphics::VideoTexture* Video() const {
    const auto& backgrounds = document_->Backgrounds();
    return backgrounds.empty() ? nullptr : backgrounds[0]->video.get();
  }

 private:
  std::unique_ptr<theme::MenuTheme> document_;
  std::string name_;
  std::vector<std::string>* journal_;
};

// A theme folder (absolute, in the test's folder) whose one document shows a short
// clip as its video background.
class VideoTheme {
 public:
  explicit VideoTheme(const testsupport::TempDir& dir) : folder_(dir.WPath("videotheme/dynamic/")) {
    settings_.MENUVIDEOBG = true;
    scene_.settings = &settings_;
    dir.MakeDir("videotheme/dynamic/video");
    videotest::ClipLayout layout;
    layout.frames = 20;
    written = videotest::WriteVideo(dir.Path("videotheme/dynamic/video/loop.avi"), layout,
                                    videotest::SolidColours([](int) { return 0x3366CCu; }));
    dir.WriteUtf16("videotheme/dynamic/video_background.ini",
                   "<background><bg_type>video</bg_type><path>video\\loop.avi</path></background>");
  }
  // The document, told apart in the journal by `name`.
  std::unique_ptr<VideoDocument> Make(const std::string& name, std::vector<std::string>* journal) {
    auto document = std::make_unique<theme::MenuTheme>(&scene_);
    if (!document->Load(folder_, u"video_background")) return nullptr;
    return std::make_unique<VideoDocument>(std::move(document), name, journal);
  }

  bool written = false;

 private:
  Settings settings_;
  graphics::SceneContext scene_;
  std::u16string folder_;
};

// The menus' documents in the commands' order: the container and the legend, the
// screens (the display over the boards with its documents where it stands, then the
// song options), the message box last. The drop-down boxes, the message box's overlay,
// credits and donate get none.
TEST(MenuVideoCommands, ReachEveryLoadedDocumentInTheirOrder) {
  MenuHarness h;
  VideoTheme videos(h.dir);
  ASSERT_TRUE(videos.written);
  VideoDocument* mainMenu = nullptr;
  h.presentation.loadTheme = [&](const std::string& document, const std::u16string&) -> std::unique_ptr<menus::ScreenTheme> {
    if (document != "menu_main") return h.presentation.Record(document);
    auto video = videos.Make(document, &h.presentation.videoJournal);
    mainMenu = video.get();
    return video;
  };
  h.Init();
  ASSERT_NE(mainMenu, nullptr);
  ASSERT_NE(mainMenu->Video(), nullptr);
  EXPECT_EQ(mainMenu->Video()->GetState(), VideoState::kRunning);
  h.presentation.videoJournal.clear();

  h.manager->ControlAllVideos(kPause);
  EXPECT_EQ(mainMenu->Video()->GetState(), VideoState::kPaused) << "the main menu's video background";
  const std::vector<std::string> inGame = {
      "game_osd",          "game_osd_main",     "game_osd_calibration", "game_osd_practice",  "game_osd_remote_wait",
      "game_osd_lyrics",   "game_osd_alert",    "game_fail_holder",     "game_pass_holder",   "game_pause",
      "game_options_game", "game_options_profile", "game_options_song", "game_practice_menu", "achievement_box",
      "message_box"};
  std::vector<std::string> expected = {"menu_container", "menu_overlay", "menu_main",     "menu_options",
                                       "menu_calibration", "menu_osd",   "menu_display",  "menu_audio",
                                       "menu_songselect", "menu_playerselect", "menu_profile", "menu_songload"};
  expected.insert(expected.end(), inGame.begin(), inGame.end());
  for (const char* document : {"game_options_song", "menu_midilink", "menu_extras", "menu_achievements", "menu_career",
                               "menu_career_profile", "menu_musicstudio", "menu_search", "message_box"})
    expected.push_back(document);
  EXPECT_EQ(h.presentation.videoJournal, expected);

  // A document read again (the options' apply, the reload key) is the one commanded.
  mainMenu = nullptr;
  h.manager->LoadMenuThemes(u"themes/default/");
  ASSERT_NE(mainMenu, nullptr);
  h.manager->ControlAllVideos(kPause);
  EXPECT_EQ(mainMenu->Video()->GetState(), VideoState::kPaused);
  h.manager->ControlAllVideos(kRun);
  EXPECT_EQ(mainMenu->Video()->GetState(), VideoState::kRunning);

  // Gone with the menus: nothing left to command.
  h.manager->DestroyMenus();
  h.presentation.videoJournal.clear();
  h.manager->ControlAllVideos(kPause);
  EXPECT_TRUE(h.presentation.videoJournal.empty());
}

// The window's messages may send commands while the Task thread still makes the menus
// and reads their documents: each reaches only the documents already in, none of them
// twice at once or after it was replaced (the ThreadSanitizer stage runs this), and
// once the menus are up every document hears the next one.
TEST(MenuVideoCommands, CommandsDuringTheStartUpReachOnlyDocumentsAlreadyRead) {
  MenuHarness h;
  std::atomic<bool> started{false};
  std::thread task([&] {
    h.Init();
    started.store(true);
  });
  int sent = 0;
  while (!started.load()) {
    h.manager->ControlAllVideos(kRun);
    ++sent;
    std::this_thread::yield();
  }
  task.join();
  h.presentation.videoJournal.clear();
  h.manager->ControlAllVideos(kPause);
  ASSERT_EQ(h.presentation.videoJournal.size(), 37u);
  std::lock_guard<std::mutex> lock(h.presentation.themesMutex);
  for (const char* document : {"menu_container", "menu_main", "menu_search", "message_box", "game_pause"}) {
    SCOPED_TRACE(document);
    ASSERT_FALSE(h.presentation.themes[document].empty());
    const std::vector<int32_t>& heard = h.presentation.themes[document].front()->videoCommands;
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), kPause);
    EXPECT_LE(static_cast<int>(heard.size()), sent + 1);
  }
}

// The display over the boards: its nine documents, the pause list and its three
// option pages (its achievements page is the menus' own screen, which hears the
// commands as a menu, once), the practice menu, the achievement pop-ups,
// then the box, solo box and streak alert of each slot in play, then the alert box. A
// pause list whose background is a video follows the command.
class InGameVideoCommands : public menustest::InGameFixture {};

TEST_F(InGameVideoCommands, ReachTheHostedScreensAndEachSlotsAlert) {
  VideoTheme videos(h.dir);
  ASSERT_TRUE(videos.written);
  VideoDocument* pause = nullptr;
  h.presentation.loadTheme = [&](const std::string& document, const std::u16string&) -> std::unique_ptr<menus::ScreenTheme> {
    if (document != "game_pause") return h.presentation.Record(document);
    auto video = videos.Make(document, &h.presentation.videoJournal);
    pause = video.get();
    return video;
  };
  display->LoadTheme(u"dynamic/");
  ASSERT_NE(pause, nullptr);
  ASSERT_NE(pause->Video(), nullptr);
  StartLevel(2);
  h.presentation.videoJournal.clear();

  display->ControlVideo(kPause);
  EXPECT_EQ(pause->Video()->GetState(), VideoState::kPaused);
  EXPECT_EQ(h.presentation.videoJournal,
            (std::vector<std::string>{"game_osd", "game_osd_main", "game_osd_calibration", "game_osd_practice",
                                      "game_osd_remote_wait", "game_osd_lyrics", "game_osd_alert", "game_fail_holder",
                                      "game_pass_holder", "game_pause", "game_options_game", "game_options_profile",
                                      "game_options_song", "game_practice_menu", "achievement_box", "game_playerbox", "game_player_solo", "game_player_alert",
                                      "game_playerbox", "game_player_solo", "game_player_alert", "message_box"}));
  display->ControlVideo(kRun);
  EXPECT_EQ(pause->Video()->GetState(), VideoState::kRunning);
}

}  // namespace
