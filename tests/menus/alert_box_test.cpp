// An alert the player must see, shown in the message box over whatever is on screen:
// over any menu (the screen beneath keeps its input) and over the boards, said once
// however often its cause repeats, and gone by itself.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/language.h"
#include "core/utils.h"
#include "platform/file.h"

#include "menus/alert_board.h"
#include "menus/menu_manager.h"
#include "menus/screens/alert_box.h"
#include "menus/screens/main_menu.h"
#include "tests/menus/ingame_fixture.h"
#include "tests/menus/menu_harness.h"

namespace menustest {
namespace {

using menus::AlertBoard;

TEST(AlertBoard, AnAlertIsSaidOnceWhileItShowsAndGoesByItself) {
  AlertBoard board;
  EXPECT_FALSE(board.Post(u"", 1000)) << "nothing to say";
  EXPECT_TRUE(board.Post(u"Disk full, not saved", 1000));
  EXPECT_FALSE(board.Post(u"Disk full, not saved", 1500)) << "the same cause again, every frame";
  EXPECT_EQ(board.Showing(1500 + AlertBoard::kShowMs - 1), u"Disk full, not saved") << "kept up while it repeats";
  EXPECT_EQ(board.Showing(1500 + AlertBoard::kShowMs), u"");
  EXPECT_TRUE(board.Post(u"Disk full, not saved", 1500 + AlertBoard::kShowMs)) << "said again once it went";
  EXPECT_EQ(board.Showing(1500 + AlertBoard::kShowMs + 10), u"Disk full, not saved");
  EXPECT_EQ(board.Showing(1500 + 2 * AlertBoard::kShowMs), u"");
  EXPECT_TRUE(board.Post(u"Folder is read-only", 1500 + 2 * AlertBoard::kShowMs + 10)) << "another alert, alone";
  EXPECT_EQ(board.Showing(1500 + 2 * AlertBoard::kShowMs + 20), u"Folder is read-only");
  // Across the wrap of the millisecond clock.
  AlertBoard wrapped;
  EXPECT_TRUE(wrapped.Post(u"late", 0xFFFFFF00u));
  EXPECT_TRUE(wrapped.Post(u"later", 0xFFFFFF00u));
  EXPECT_EQ(wrapped.Showing(0x100u), u"late");
  EXPECT_EQ(wrapped.Showing(0xFFFFFF00u + AlertBoard::kShowMs), u"later");
}

// Alerts said while one shows wait their turn, each for its full time, in the order
// said; a repeat of a waiting one makes no second, and a cause that repeats every frame
// cannot keep the others from their turn.
TEST(AlertBoard, AlertsOfOneInstantShowInTurn) {
  AlertBoard board;
  const uint32_t t = 10000;
  EXPECT_TRUE(board.Post(u"Disk full, not saved: songs/a/vl.dat", t));
  EXPECT_TRUE(board.Post(u"Disk full, not saved: songs/a/song.ini", t));
  EXPECT_FALSE(board.Post(u"Disk full, not saved: songs/a/song.ini", t + 5)) << "waiting already";
  EXPECT_TRUE(board.Post(u"Unknown Controller (Please Profile Your Device)", t + 10));
  // The first repeats every frame while it shows: not kept up past its time.
  for (uint32_t at = t; at < t + AlertBoard::kShowMs; at += 16) {
    ASSERT_FALSE(board.Post(u"Disk full, not saved: songs/a/vl.dat", at));
    ASSERT_EQ(board.Showing(at), u"Disk full, not saved: songs/a/vl.dat");
  }
  // The second's full time runs from the moment the first went, looked at late or not.
  const uint32_t second = t + AlertBoard::kShowMs + 500;
  EXPECT_EQ(board.Showing(second), u"Disk full, not saved: songs/a/song.ini");
  EXPECT_EQ(board.Showing(second + AlertBoard::kShowMs - 1), u"Disk full, not saved: songs/a/song.ini");
  EXPECT_EQ(board.Showing(second + AlertBoard::kShowMs), u"Unknown Controller (Please Profile Your Device)");
  EXPECT_EQ(board.Showing(second + 2 * AlertBoard::kShowMs), u"");
}

// An alert taken down goes at once, showing or waiting; the next one then shows for
// its full time, and a text that was never said changes nothing.
TEST(AlertBoard, AWithdrawnAlertGoesAndTheNextTakesItsFullTime) {
  AlertBoard board;
  const uint32_t t = 5000;
  ASSERT_TRUE(board.Post(u"No game hosted: port 27961", t));
  ASSERT_TRUE(board.Post(u"Disk full, not saved", t + 10));
  ASSERT_TRUE(board.Post(u"Not saved: a.ini", t + 20));
  board.Withdraw(u"never said", t + 30);
  EXPECT_EQ(board.Showing(t + 40), u"No game hosted: port 27961");
  board.Withdraw(u"Not saved: a.ini", t + 50);
  board.Withdraw(u"No game hosted: port 27961", t + 1000);
  EXPECT_EQ(board.Showing(t + 1000), u"Disk full, not saved");
  EXPECT_EQ(board.Showing(t + 1000 + AlertBoard::kShowMs - 1), u"Disk full, not saved");
  EXPECT_EQ(board.Showing(t + 1000 + AlertBoard::kShowMs), u"") << "the waiting one withdrawn never shows";
  board.Withdraw(u"Disk full, not saved", t + 1000 + AlertBoard::kShowMs);
  EXPECT_TRUE(board.Post(u"No game hosted: port 27961", t + 20000)) << "said again once it went";
}

// A save the file layer could not make is said in the player's language, naming the
// file or folder as it is; each kind of failure in each language has its words, and a
// refusal a layer words itself is said as it was.
TEST(SaveFailureAlerts, AFailedSaveIsSaidInThePlayersLanguage) {
  SaidSaveFailures sink;
  ASSERT_TRUE(SaidSaveFailures::LanguagesLoaded());
  Language& languages = SaidSaveFailures::Languages();
  std::vector<std::string>& said = SaidSaveFailures::Said();
  testsupport::TempDir dir;
  dir.MakeDir("game/locked");
  languages.index = 1;  // French
  said.clear();
  ASSERT_EQ(::chmod(dir.Path("game/locked").c_str(), 0555), 0);
  EXPECT_FALSE(platform::WriteFileAtomic(dir.Path("game/locked/a.dat"), "x"));
  ASSERT_EQ(::chmod(dir.Path("game/locked").c_str(), 0755), 0);
  EXPECT_EQ(said, std::vector<std::string>{"Dossier en lecture seule, rien n'y est enregistr\u00e9 : game/locked"});

  // Every kind in every language: its own words, never the English ones elsewhere.
  const platform::SaveFailure kinds[] = {platform::SaveFailure::kFolderReadOnly, platform::SaveFailure::kFileReadOnly,
                                         platform::SaveFailure::kDiskFull, platform::SaveFailure::kNotSaved};
  for (int l = 0; l < Language::kLanguageCount; ++l) {
    languages.index = l;
    for (platform::SaveFailure kind : kinds) {
      said.clear();
      platform::TellSaveFailure(kind, "profiles/rita.dat");
      ASSERT_EQ(said.size(), 1u);
      const std::string english = std::string(platform::SaveFailureWords(kind)) + " profiles/rita.dat";
      SCOPED_TRACE(said[0]);
      EXPECT_EQ(said[0].size() > 18 && said[0].substr(said[0].size() - 18) == " profiles/rita.dat", true);
      if (l == 0) EXPECT_EQ(said[0], english);
      else EXPECT_NE(said[0], english);
    }
  }
  said.clear();
  platform::TellSaveFailure("Career save damaged, not saved: careers/x.dat");
  EXPECT_EQ(said, std::vector<std::string>{"Career save damaged, not saved: careers/x.dat"});
}

// A flood of different alerts keeps the one showing and the newest ones; nothing
// grows without bound.
TEST(AlertBoard, AFloodKeepsTheNewest) {
  AlertBoard board;
  const int said = static_cast<int>(AlertBoard::kMaxWaiting) + 5;
  for (int i = 0; i < said; ++i) EXPECT_TRUE(board.Post(u"alert " + ToWide(std::to_string(i)), 100));
  std::vector<std::u16string> seen;
  for (uint32_t at = 100;; at += AlertBoard::kShowMs) {
    const std::u16string shown = board.Showing(at);
    if (shown.empty()) break;
    seen.push_back(shown);
  }
  ASSERT_EQ(seen.size(), AlertBoard::kMaxWaiting + 1);
  EXPECT_EQ(seen.front(), u"alert 0");
  EXPECT_EQ(seen[1], u"alert " + ToWide(std::to_string(said - static_cast<int>(AlertBoard::kMaxWaiting))));
  EXPECT_EQ(seen.back(), u"alert " + ToWide(std::to_string(said - 1)));
}

// A play says each alert once: the saves of a song in a folder that cannot be written
// fail at its choice, at its load and at its result, and make one alert. Nothing shows
// over the result: an alert said there waits, however long the result shows, and
// shows back in the menus for its full time. The play over, an alert is said again.
TEST(AlertBoard, APlaySaysEachAlertOnceAndNothingShowsOverItsResult) {
  AlertBoard board;
  const std::u16string folder = u"Folder is read-only, nothing is saved in it: music/song";
  const std::u16string profile = u"Not saved: profiles/Ada.dat";
  uint32_t t = 1000;
  board.BeginPlay(t);
  EXPECT_TRUE(board.Post(folder, t)) << "the choice's save";
  t += AlertBoard::kShowMs;
  EXPECT_EQ(board.Showing(t), u"");
  EXPECT_FALSE(board.Post(folder, t + 10)) << "the load's save";
  board.BeginPlay(t + 20);  // another song of the set list chosen
  EXPECT_FALSE(board.Post(folder, t + 30));
  EXPECT_EQ(board.Showing(t + 30), u"");
  t += 60000;
  EXPECT_TRUE(board.Post(profile, t)) << "a new cause, late in the song";
  board.HoldForResult();
  EXPECT_FALSE(board.Post(folder, t + 1)) << "the result's save";
  EXPECT_EQ(board.Showing(t + 2), u"") << "nothing over the result";
  EXPECT_EQ(board.Showing(t + 5 * AlertBoard::kShowMs), u"") << "however long the result shows";
  const uint32_t back = t + 6 * AlertBoard::kShowMs;
  board.EndPlay(back);
  EXPECT_EQ(board.Showing(back), profile);
  EXPECT_EQ(board.Showing(back + AlertBoard::kShowMs - 1), profile) << "its full time, from the menus";
  EXPECT_EQ(board.Showing(back + AlertBoard::kShowMs), u"");
  EXPECT_TRUE(board.Post(folder, back + AlertBoard::kShowMs + 10)) << "said again once the play is over";
  // The result gone without the menus (the song played again): what waited shows.
  AlertBoard again;
  again.BeginPlay(0);
  again.HoldForResult();
  EXPECT_TRUE(again.Post(profile, 100));
  EXPECT_EQ(again.Showing(200), u"");
  again.Release(20000);
  EXPECT_EQ(again.Showing(20000 + AlertBoard::kShowMs - 1), profile);
  EXPECT_FALSE(again.Post(profile, 30000 + AlertBoard::kShowMs)) << "still the same play";
}

// The open practice menu holds the alerts as the result does: one showing when it opens
// and one said while it is open wait, then show in turn from its closing, each for its
// full time; a play's end lets go of a menu left open.
TEST(AlertBoard, AlertsWaitForThePracticeMenuToClose) {
  AlertBoard board;
  const std::u16string first = u"Not saved: profiles/Ada.dat", second = u"Not saved: music/song/song.ini";
  board.BeginPlay(0);
  ASSERT_TRUE(board.Post(first, 1000));
  board.HoldUnderMenu(true, 2000);
  EXPECT_TRUE(board.Post(second, 3000));
  EXPECT_EQ(board.Showing(3000), u"");
  EXPECT_EQ(board.Showing(60000), u"") << "however long the menu stays open";
  board.HoldUnderMenu(false, 70000);
  EXPECT_EQ(board.Showing(70000 + AlertBoard::kShowMs - 1), first);
  EXPECT_EQ(board.Showing(70000 + AlertBoard::kShowMs), second);
  EXPECT_EQ(board.Showing(70000 + 2 * AlertBoard::kShowMs), u"");
  // The song left with the menu open: back in the menus the alert shows.
  const std::u16string third = u"Folder is read-only, nothing is saved in it: music/song";
  board.HoldUnderMenu(true, 100000);
  EXPECT_TRUE(board.Post(third, 100001));
  EXPECT_EQ(board.Showing(100002), u"");
  board.EndPlay(110000);
  EXPECT_EQ(board.Showing(110000 + AlertBoard::kShowMs - 1), third);
}

class AlertInTheMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    h.presentation.now = [this] { return now; };
    h.Init();
    box = h.manager->FindOverlay<menus::AlertBox>();
    ASSERT_NE(box, nullptr);
    theme = static_cast<RecordingTheme*>(box->theme());
    ASSERT_NE(theme, nullptr);
  }
  int Drawn() {
    const int before = theme->renders;
    h.manager->Render(1280.0f, 720.0f);
    return theme->renders - before;
  }

  MenuHarness h{1};
  uint32_t now = 5000;
  menus::AlertBox* box = nullptr;
  RecordingTheme* theme = nullptr;
};

TEST_F(AlertInTheMenus, TheBoxShowsTheCaptionAndTheTextOverTheScreenWhichKeepsItsInput) {
  EXPECT_EQ(Drawn(), 0) << "no alert, no box";
  h.ctx.alerts.Post(u"Unknown Controller (Please Profile Your Device)", now);
  const int clears = h.presentation.depthClears;
  EXPECT_EQ(Drawn(), 1);
  EXPECT_GT(h.presentation.depthClears, clears) << "drawn over what is beneath it";
  EXPECT_EQ(theme->Row("list_message", 1), u"Alert!");
  EXPECT_EQ(theme->Row("list_message", 2), u"Unknown Controller (Please Profile Your");
  EXPECT_EQ(theme->Row("list_message", 3), u"Device)");
  EXPECT_EQ(theme->Row("list_message", 4), u"");

  // The main menu beneath still moves.
  h.Join(0);
  h.Frame();
  h.Press(0, button::kDown);
  h.Frame();
  EXPECT_EQ(h.Screen<menus::MainMenu>(menus::Menu::kMain)->selectedRow, 1);

  // On every screen: song select's own rows do not hide it.
  h.manager->SwitchTo(menus::Menu::kSongSelect);
  EXPECT_EQ(Drawn(), 1);
  now += AlertBoard::kShowMs;
  EXPECT_EQ(Drawn(), 0) << "gone by itself";
}

// Over the boards the same box stands over the display while the song goes on.
class AlertOverTheBoards : public InGameFixture {};

TEST_F(AlertOverTheBoards, TheBoxShowsOverTheBoards) {
  auto* box = display->Hosted<menus::AlertBox>();
  ASSERT_NE(box, nullptr);
  auto* theme = static_cast<RecordingTheme*>(box->theme());
  ASSERT_NE(theme, nullptr);
  StartLevel(1, {"Alice"});
  h.ctx.alerts.Post(u"Disk full, not saved", clock.clock.ms);
  const int before = theme->renders;
  display->Render();
  EXPECT_EQ(theme->renders, before + 1);
  EXPECT_EQ(theme->Row("list_message", 2), u"Disk full, not saved");
  EXPECT_EQ(box->Rows().size(), static_cast<size_t>(menus::AlertBox::kRows));
  Advance(AlertBoard::kShowMs);
  EXPECT_TRUE(box->Rows().empty());
}

// The song's result shows with no alert over it; an alert of its save waits for the
// menus, where it shows; one said before in the play is not said again.
TEST_F(AlertOverTheBoards, NoAlertShowsOverTheResultAndOneSaidThereShowsInTheMenus) {
  auto* box = display->Hosted<menus::AlertBox>();
  ASSERT_NE(box, nullptr);
  auto* theme = static_cast<RecordingTheme*>(box->theme());
  ASSERT_NE(theme, nullptr);
  const std::u16string folder = u"Folder is read-only, nothing is saved in it: music/song";
  h.ctx.alerts.BeginPlay(clock.clock.ms);  // the song chosen
  EXPECT_TRUE(h.ctx.alerts.Post(folder, clock.clock.ms));
  StartLevel(1, {"Alice"});
  Advance(AlertBoard::kShowMs);
  EXPECT_TRUE(box->Rows().empty());
  // The song ends: its result's saves fail.
  EXPECT_FALSE(h.ctx.alerts.Post(folder, clock.clock.ms));
  EXPECT_TRUE(h.ctx.alerts.Post(u"Not saved: profiles/Alice.dat", clock.clock.ms));
  screens.ShowSongEnd();
  const int before = theme->renders;
  display->Render();
  EXPECT_EQ(theme->renders, before) << "drawn over the result";
  EXPECT_TRUE(box->Rows().empty());
  Advance(3 * AlertBoard::kShowMs);
  display->Render();
  EXPECT_EQ(theme->renders, before);
  // Back in the menus the alert shows.
  h.Init();
  h.manager->ResetAfterSong();
  auto* menuBox = h.manager->FindOverlay<menus::AlertBox>();
  ASSERT_NE(menuBox, nullptr);
  const auto rows = menuBox->Rows();
  ASSERT_EQ(rows.size(), static_cast<size_t>(menus::AlertBox::kRows));
  EXPECT_EQ(rows[2], u"Not saved: profiles/Alice.dat");
  Advance(AlertBoard::kShowMs - 1);
  EXPECT_FALSE(menuBox->Rows().empty()) << "for its full time";
}

}  // namespace
}  // namespace menustest
