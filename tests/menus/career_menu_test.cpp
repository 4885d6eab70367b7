// The career road through the menus: the career screen lists the careers on disk, the
// career profile screen begins a save through the real progress files, the song list
// shows that save's track, and each career song's result opens the next tier.
#include <gtest/gtest.h>

#include "core/lang_ids.h"
#include "core/md5.h"
#include "core/utils.h"
#include "menus/screens/career_menu.h"
#include "menus/screens/career_profile_menu.h"
#include "platform/paths.h"
#include "song/career.h"
#include "tests/menus/menu_harness.h"

namespace {

using menus::Menu;
using menustest::MenuHarness;
using menustest::ThemeEvent;

std::u16string T(int32_t id) { return u"T" + ToWide(std::to_string(id)); }

// Key-value lines as a UTF-16 file with its byte-order mark.
void WriteLines(MenuHarness& h, const std::string& relative, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  h.dir.WriteUtf16(relative, text);
}

struct CareerRoad : ::testing::Test {
  void SetUp() override {
    // Tier 0 ("Opening", open from the start) holds two songs, tier 1 ("Encore")
    // opens at 8 rating points.
    for (const char* name : {"One", "Two", "Three"}) {
      const std::u16string folder = h.AddSong(std::string("career/") + name, name, "Band");
      songs.push_back(ToNarrow(folder));
      hashes.push_back(GetFileMD5(folder + u"notes.mid"));
    }
    WriteLines(h, "careers/Road/career.ini", {"name = \"Road Trip\"", "comment = \"Three songs\""});
    WriteLines(h, "careers/Road/guitar/tier_0.ini",
               {"name = \"Opening\"", "unlock = \"0\"", "song = \"" + songs[0] + "|" + hashes[0] + "\"",
                "song = \"" + songs[1] + "|" + hashes[1] + "\""});
    WriteLines(h, "careers/Road/guitar/tier_1.ini",
               {"name = \"Encore\"", "unlock = \"8\"", "song = \"" + songs[2] + "|" + hashes[2] + "\""});
    MoreFiles();
    h.Init();
    h.ctx.seats[0].inPlay = true;
    h.ctx.seats[0].profile.PLAYERNAME = "Rider";
  }

  // Presses one button on controller 0 and runs a frame.
  void Press(uint32_t id) {
    h.Press(0, id);
    h.Frame();
  }

  menus::CareerProfileMenu* Saves() { return h.Screen<menus::CareerProfileMenu>(Menu::kCareerProfile); }
  menus::SongMenu* Songs() { return h.Screen<menus::SongMenu>(Menu::kSongSelect); }

  // From the main menu to the career's saves.
  void OpenRoad() {
    h.manager->SwitchTo(Menu::kCareer);
    Press(button::kGreen);
    ASSERT_EQ(h.manager->current, Menu::kCareerProfile);
  }

  // A new save begun from the form with the band name typed.
  void BeginNewCareer(const std::string& band) {
    ASSERT_EQ(Saves()->saveRow, 0);
    Press(button::kGreen);  // the form
    ASSERT_EQ(Saves()->pageState, menus::CareerProfileMenu::kNewGame);
    Press(button::kGreen);  // type the band name
    ASSERT_NE(h.devices.typing, nullptr);
    h.devices.Type(band);
    h.Frame();
    for (int i = 0; i < 3; ++i) Press(button::kDown);
    Press(button::kGreen);  // begin
  }

  // What the level records at the end of a career song, then the way back.
  void PlayCareerSong(int32_t song, int32_t rating) {
    Career* career = h.session.careerData;
    ASSERT_NE(career, nullptr);
    ASSERT_NE(career->selectedUser, nullptr);
    UserData::Save(*career->selectedUser, 1000 * (song + 1), rating, 90, 1, career->selectedTrack->songTotal,
                   hashes[static_cast<size_t>(song)]);
    h.manager->ResetAfterSong();
    h.Frame();
  }

  // Files a case adds before the menus read the careers.
  virtual void MoreFiles() {}

  MenuHarness h;
  std::vector<std::string> songs, hashes;
};

TEST_F(CareerRoad, ListsTheCareersWithTheirTrackTotals) {
  h.manager->SwitchTo(Menu::kCareer);
  auto* theme = h.Theme("menu_career");
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->Row("list_name", 0), u"Road Trip");
  EXPECT_EQ(theme->Row("list_description", 0), u"Three songs");
  EXPECT_EQ(theme->Row("list_career_guitar", 0), u"3");
  EXPECT_EQ(theme->Row("list_career_drums", 0), u"0");
  EXPECT_GE(theme->Count({"list_name", "0", "hover_on"}), 1);
}

// A career whose "career.ini" gives no name, because it cannot be read or has no name
// line, is listed under its folder's name; the careers around it keep their own.
TEST(CareerList, ACareerWithoutANameIsListedUnderItsFolder) {
  MenuHarness h;
  // Bytes with no byte-order mark, as a file damaged or of another kind holds.
  std::string noise;
  for (int i = 0; i < 512; ++i) noise.push_back(static_cast<char>((i * 97 + 13) % 251));
  h.dir.WriteBytes("careers/Garbled/career.ini", noise);
  WriteLines(h, "careers/Nameless/career.ini", {"comment = \"No name given\""});
  WriteLines(h, "careers/Road/career.ini", {"name = \"Road Trip\"", "comment = \"Three songs\""});
  h.Init();
  h.manager->SwitchTo(Menu::kCareer);
  auto* theme = h.Theme("menu_career");
  ASSERT_NE(theme, nullptr);
  ASSERT_EQ(theme->lists["list_name"].count, 3);
  const std::u16string rows[][2] = {
      {u"Garbled", u""}, {u"Nameless", u"No name given"}, {u"Road Trip", u"Three songs"}};
  for (int32_t r = 0; r < 3; ++r) {
    EXPECT_EQ(theme->Row("list_name", r), rows[r][0]) << "row " << r;
    EXPECT_EQ(theme->Row("list_description", r), rows[r][1]) << "row " << r;
  }
}

TEST_F(CareerRoad, FromANewCareerThroughATierToTheEnd) {
  OpenRoad();
  auto* saves = h.Theme("menu_career_profile");
  ASSERT_NE(saves, nullptr);
  EXPECT_EQ(saves->Row("list_name", 0), T(LANG("LANG_CAREER_PROFILE_NEW_GAME")));
  EXPECT_EQ(saves->lists["list_name"].count, 1);
  // The form is hidden as its document starts it: nothing is said of it until it opens.
  h.Frame();
  EXPECT_EQ(saves->Count({"new_career", "", "active_off"}), 0);

  BeginNewCareer("The Rollers");
  EXPECT_EQ(saves->Count({"new_career", "", "active_on"}), 1);
  // The new save is on disk and chosen, and the song list opened on its track.
  Career* career = h.session.careerData;
  ASSERT_NE(career, nullptr);
  ASSERT_EQ(career->users.size(), 1u);
  EXPECT_EQ(career->users[0].name, "The Rollers");
  EXPECT_EQ(career->users[0].instrument, 2);  // the only track the career has
  EXPECT_TRUE(platform::PathExists(platform::PathToNative(career->users[0].file)));
  EXPECT_EQ(h.manager->current, Menu::kSongSelect);
  EXPECT_TRUE(h.session.career);
  EXPECT_EQ(h.session.careerSlot.kind, 2);
  EXPECT_EQ(h.session.careerSlot.difficulty, 0);
  EXPECT_EQ(h.session.careerSlot.profile, &h.ctx.seats[0].profile);
  EXPECT_EQ(career->selectedTrack, &career->tracks[2]);

  auto* list = h.Theme("menu_songselect");
  ASSERT_NE(list, nullptr);
  // Two option rows, then "Opening" with its two songs and "Encore" with its one.
  EXPECT_EQ(list->lists["list_name"].count, 7);
  EXPECT_TRUE(career->tracks[2].tiers[1].locked);
  EXPECT_TRUE(Songs()->State(6).disabled);

  h.Frame();
  const std::u16string filter = list->GetText("current_filter");
  const std::u16string guitar = T(LANG("LANG_INSTRUMENT_GUITAR"));
  ASSERT_GE(filter.size(), guitar.size());
  EXPECT_EQ(filter.substr(filter.size() - guitar.size()), guitar);  // the track's own instrument
  EXPECT_EQ(list->Row("list_filetype", 2), u"tier");
  EXPECT_EQ(list->Row("list_tierstars", 5), u"8");
  EXPECT_EQ(list->Row("list_filetype", 3), u"song");

  // The first tier's songs: the second tier opens once their ratings reach 8.
  PlayCareerSong(0, 4);
  EXPECT_TRUE(career->tracks[2].tiers[1].locked);
  EXPECT_EQ(career->users[0].progress, 33);
  // The track shows the song done with the save's own result, and the stars earned.
  EXPECT_EQ(list->Row("list_filetype", 3), u"song_complete");
  EXPECT_EQ(list->Row("list_topscore_score", 3), u"1000");
  EXPECT_EQ(list->Row("list_topscore_rank", 3), u"4");
  EXPECT_EQ(list->Row("list_topscore_accuracy", 3), u"90%");
  EXPECT_EQ(list->Row("list_filetype", 4), u"song");
  EXPECT_EQ(list->GetText("career_stars"), u"4");
  PlayCareerSong(1, 5);
  EXPECT_FALSE(career->tracks[2].tiers[1].locked);
  EXPECT_FALSE(Songs()->State(6).disabled);
  EXPECT_EQ(career->tracks[2].ratingTotal, 9);
  PlayCareerSong(2, 6);
  EXPECT_EQ(career->users[0].progress, 100);
  EXPECT_EQ(career->users[0].score, 1000 + 2000 + 3000);

  // The progress file holds all of it: read again from disk, the save says the same.
  CareerUser again;
  UserData::Read(again, career->users[0].file);
  EXPECT_EQ(again.progress, 100);
  EXPECT_EQ(again.results.size(), 3u);

  // Back from the track: the saves show the finished career.
  Press(button::kRed);
  ASSERT_EQ(h.manager->current, Menu::kCareerProfile);
  EXPECT_FALSE(h.session.career);
  EXPECT_EQ(saves->Row("list_progress", 1), u"100%");
  EXPECT_EQ(saves->Row("list_name", 1), u"The Rollers");
}

// On a career's track Left and Right change no function, but the player who pressed
// them acts from then on: the score columns follow that player.
TEST_F(CareerRoad, LeftOrRightOnATrackMakesThatPlayerTheActingOne) {
  h.ctx.seats[1].inPlay = true;
  h.ctx.seats[1].profile.PLAYERNAME = "Second";
  OpenRoad();
  BeginNewCareer("Pair");
  ASSERT_EQ(h.manager->current, Menu::kSongSelect);
  auto* list = h.Theme("menu_songselect");
  ASSERT_NE(list, nullptr);
  for (const auto& [controller, press, name] :
       {std::tuple{1, button::kLeft, u"Second"}, std::tuple{0, button::kRight, u"Rider"}}) {
    SCOPED_TRACE(controller);
    h.Press(controller, press);
    h.Frame();
    EXPECT_EQ(Songs()->actingController, controller);
    EXPECT_EQ(Songs()->functionIndex, 0);
    EXPECT_NE(list->GetText("current_filter").find(name), std::u16string::npos) << ToNarrow(list->GetText("current_filter"));
  }
}

// Choosing a save lists its track but hands the song screen no player: the one that
// acted there last goes on acting until another presses a button on it.
TEST_F(CareerRoad, ChoosingASaveKeepsTheSongScreensActingPlayer) {
  h.ctx.seats[1].inPlay = true;
  h.ctx.seats[1].profile.PLAYERNAME = "Second";
  Songs()->actingController = 1;
  OpenRoad();
  BeginNewCareer("Pair");
  ASSERT_EQ(h.manager->current, Menu::kSongSelect);
  h.Frame();
  EXPECT_EQ(Songs()->actingController, 1);
  auto* list = h.Theme("menu_songselect");
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list->GetText("current_filter").find(u"Second"), std::u16string::npos) << ToNarrow(list->GetText("current_filter"));
  h.Press(0, button::kDown);
  h.Frame();
  EXPECT_EQ(Songs()->actingController, 0);
}

// After a career song the track is listed again with the cursor on the row it was on,
// and that row, not the first tier's, is the one highlighted.
TEST_F(CareerRoad, AfterACareerSongTheRowItWasOnIsHighlighted) {
  OpenRoad();
  BeginNewCareer("Lights");
  ASSERT_EQ(h.manager->current, Menu::kSongSelect);
  Press(button::kDown);
  Press(button::kDown);
  ASSERT_EQ(Songs()->selectedRow, 4);
  PlayCareerSong(1, 4);
  EXPECT_EQ(Songs()->selectedRow, 4);
  auto* list = h.Theme("menu_songselect");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->LastRowEvent("list_name", 4, {"hover_on", "hover_off"}), "hover_on");
  const std::string first = list->LastRowEvent("list_name", 2, {"hover_on", "hover_off"});
  EXPECT_NE(first, "hover_on");
}

TEST_F(CareerRoad, ChoosingASaveContinuesItsTrack) {
  OpenRoad();
  BeginNewCareer("First");
  Press(button::kRed);  // back to the saves
  ASSERT_EQ(h.manager->current, Menu::kCareerProfile);
  ASSERT_EQ(Saves()->saveRow, 1);
  Press(button::kGreen);
  EXPECT_EQ(h.manager->current, Menu::kSongSelect);
  EXPECT_TRUE(h.session.career);
  EXPECT_EQ(h.session.careerData->selectedUser, &h.session.careerData->users[0]);
}

// Leaving the careers for the main menu hands song select back its music folder:
// Quick Play then lists that folder from its first entry, not on the row last chosen
// there nor on the career's track.
struct CareerThenQuickPlay : CareerRoad {
  void MoreFiles() override { h.AddSong("Loose", "Loose", "Solo"); }
};

TEST_F(CareerThenQuickPlay, QuickPlayAfterTheCareersOpensTheMusicFolderAtItsFirstEntry) {
  auto* list = h.Theme("menu_songselect");
  ASSERT_NE(list, nullptr);
  Press(button::kGreen);  // Quick Play
  ASSERT_EQ(h.manager->current, Menu::kSongSelect);
  Press(button::kDown);
  ASSERT_EQ(Songs()->selectedRow, 3);
  Press(button::kRed);
  ASSERT_EQ(h.manager->current, Menu::kMain);

  for (bool played : {false, true}) {
    SCOPED_TRACE(played ? "a career's track shown" : "the careers only looked at");
    Press(button::kDown);
    Press(button::kGreen);  // Career
    ASSERT_EQ(h.manager->current, Menu::kCareer);
    if (played) {
      Press(button::kGreen);
      BeginNewCareer("Detour");
      ASSERT_EQ(h.manager->current, Menu::kSongSelect);
      Press(button::kDown);
      Press(button::kDown);
      ASSERT_EQ(Songs()->selectedRow, 4);
      Press(button::kRed);  // the saves
      Press(button::kRed);  // the careers
      ASSERT_EQ(h.manager->current, Menu::kCareer);
    }
    Press(button::kRed);
    ASSERT_EQ(h.manager->current, Menu::kMain);
    Press(button::kUp);
    Press(button::kGreen);  // Quick Play
    ASSERT_EQ(h.manager->current, Menu::kSongSelect);
    EXPECT_EQ(Songs()->currentFolder, h.music);
    EXPECT_EQ(Songs()->selectedRow, 2);
    EXPECT_EQ(list->lists["list_name"].count, 4) << "the two option rows, \"career\" and \"Loose\"";
    EXPECT_EQ(list->LastRowEvent("list_name", 2, {"hover_on", "hover_off"}), "hover_on");
    Press(button::kDown);
    Press(button::kRed);
    ASSERT_EQ(h.manager->current, Menu::kMain);
  }
}

TEST_F(CareerRoad, DeletingASaveAsksFirstAndBackKeepsIt) {
  OpenRoad();
  BeginNewCareer("Doomed");
  Press(button::kRed);
  ASSERT_EQ(h.manager->current, Menu::kCareerProfile);
  const std::u16string file = h.session.careerData->users[0].file;
  const std::string native = platform::PathToNative(file);

  // The select button asks; nothing is deleted until the question is answered.
  Press(button::kBack);
  EXPECT_EQ(Saves()->pageState, menus::CareerProfileMenu::kConfirmDelete);
  const std::vector<std::u16string> question = Saves()->MessageRows();
  ASSERT_EQ(question.size(), 5u);
  EXPECT_EQ(question[0], T(LANG("LANG_CAREER_PROFILE_DELETE_1")));
  EXPECT_TRUE(platform::PathExists(native));
  Press(button::kRed);
  EXPECT_EQ(Saves()->pageState, menus::CareerProfileMenu::kChoosing);
  EXPECT_TRUE(Saves()->MessageRows().empty());
  EXPECT_TRUE(platform::PathExists(native));
  EXPECT_EQ(h.manager->current, Menu::kCareerProfile);

  // Asked again and confirmed: the file goes and the list is read again.
  Press(button::kBack);
  Press(button::kGreen);
  EXPECT_FALSE(platform::PathExists(native));
  EXPECT_TRUE(h.session.careerData->users.empty());
  EXPECT_EQ(Saves()->saveRow, 0);
  EXPECT_EQ(h.Theme("menu_career_profile")->lists["list_name"].count, 1);
}

TEST_F(CareerRoad, TheNewCareerRowCannotBeDeletedAndExpertPlusIsKeptOnlyWhereOffered) {
  OpenRoad();
  Press(button::kBack);  // on the new-career row
  EXPECT_EQ(Saves()->pageState, menus::CareerProfileMenu::kChoosing);

  Press(button::kGreen);  // the form; guitar is the only track
  menus::CareerProfileMenu* s = Saves();
  s->form.settings[menus::CareerProfileMenu::kSkillRow].current = 4;
  s->form.settings[menus::CareerProfileMenu::kSkillRow].Apply();
  h.Frame();
  EXPECT_EQ(s->newSkill, 4);  // guitar keeps Expert+
  s->newInstrument = 3;        // keys do not
  h.Frame();
  EXPECT_EQ(s->newSkill, 3);
}

// Every press of a frame acts, in the order pressed: a Confirm and then a Back in one
// frame choose the career and then leave for the main menu, the later request standing.
TEST_F(CareerRoad, EveryPressOfAFrameActsAndTheLastRequestStands) {
  h.manager->SwitchTo(Menu::kCareer);
  h.PressTogether(0, {button::kGreen, button::kRed});
  h.Frame();
  EXPECT_NE(h.Screen<menus::CareerMenu>(Menu::kCareer)->Chosen(), nullptr) << "the confirm chose the career";
  EXPECT_EQ(h.manager->current, Menu::kMain);
}

// On the saves' page a press that raises a request ends the frame's presses, the
// other controllers' too: a second player's Confirm after the first one's Back opens
// no form on the page being left.
TEST_F(CareerRoad, OnTheSavesPageTheFirstRequestEndsTheFramesPresses) {
  OpenRoad();
  h.ctx.seats[1].inPlay = true;
  InputEvent back, confirm;
  back.id = button::kRed;
  confirm.id = button::kGreen;
  back.pressed = confirm.pressed = true;
  h.devices.controllers[0].frames.push_back({back});
  h.devices.controllers[1].frames.push_back({confirm});
  h.Frame();
  EXPECT_EQ(h.manager->current, Menu::kCareer);
  EXPECT_EQ(Saves()->pageState, menus::CareerProfileMenu::kChoosing) << "the second player's Confirm did not act";
}

TEST_F(CareerRoad, ACareerWithoutTracksCannotBegin) {
  WriteLines(h, "careers/Empty/career.ini", {"name = \"AAA Empty\""});
  auto* careers = h.Screen<menus::CareerMenu>(Menu::kCareer);
  careers->ScanCareers();  // as the next start reads them
  h.manager->SwitchTo(Menu::kCareer);
  ASSERT_EQ(careers->CareerCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    if (careers->careers.careers[static_cast<size_t>(i)]->name == "AAA Empty") careers->selectedRow = i;
  }
  Press(button::kGreen);
  ASSERT_EQ(h.manager->current, Menu::kCareerProfile);
  Press(button::kGreen);  // the form
  for (int i = 0; i < 3; ++i) Press(button::kDown);
  Press(button::kGreen);  // begin is locked: no save is made
  EXPECT_TRUE(h.session.careerData->users.empty());
  EXPECT_EQ(h.manager->current, Menu::kCareerProfile);
}

}  // namespace

namespace {

// The careers are read once, when the screen is made: a career added on disk while the
// game runs is not listed when the player comes back from the main menu, and the career
// chosen before is still the one the saves page shows.
TEST_F(CareerRoad, TheCareersAreReadOnce) {
  OpenRoad();
  Career* chosen = Saves()->career;
  ASSERT_NE(chosen, nullptr);
  Press(button::kRed);  // the career screen
  ASSERT_EQ(h.manager->current, Menu::kCareer);
  Press(button::kRed);  // the main menu
  WriteLines(h, "careers/Later/career.ini", {"name = \"AAA Later\""});
  h.manager->SwitchTo(Menu::kCareer);
  EXPECT_EQ(h.Screen<menus::CareerMenu>(Menu::kCareer)->CareerCount(), 1);
  Press(button::kGreen);
  ASSERT_EQ(h.manager->current, Menu::kCareerProfile);
  EXPECT_EQ(Saves()->career, chosen);
}

}  // namespace

namespace {

// Whoever confirms the career's songs plays them: the career's slot takes that
// player's controller and profile when the songs start.
TEST_F(CareerRoad, TheChoosingPlayerPlaysTheCareerSong) {
  h.ctx.seats[1].inPlay = true;
  h.ctx.seats[1].profile.PLAYERNAME = "Second";
  OpenRoad();
  BeginNewCareer("Duo");
  ASSERT_EQ(h.manager->current, Menu::kSongSelect);
  EXPECT_EQ(h.session.careerSlot.profile, &h.ctx.seats[0].profile);
  // The second player chooses the first tier (the row the list opens on).
  h.Press(1, button::kGreen);
  h.Frame();
  h.Frames(2);
  EXPECT_EQ(h.manager->current, Menu::kStartSong);
  EXPECT_EQ(h.session.careerSlot.profile, &h.ctx.seats[1].profile);
  EXPECT_EQ(h.session.songCount, 2);  // the tier's two songs
  EXPECT_EQ(h.session.careerSlot.kind, 2);
}

}  // namespace

namespace {

// A career is played on its track's instrument: a controller with no such part gets
// the message instead of the songs, cannot move under it, and loses it to Back or
// Confirm; one that has the part starts the tier.
TEST_F(CareerRoad, AControllerThatCannotPlayTheTracksInstrumentIsToldSoAndStartsNothing) {
  h.ctx.seats[1].inPlay = true;
  OpenRoad();
  BeginNewCareer("Kinds");
  ASSERT_EQ(h.manager->current, Menu::kSongSelect);
  menus::SongMenu* songs = Songs();
  const struct {
    int32_t kind;
    bool plays;  // the guitar track
  } cases[] = {{0, false}, {5, false}, {4, false}, {7, false}, {1, true}, {3, true}, {2, true}, {6, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    h.devices.controllers[1].kind = c.kind;
    h.Press(1, button::kGreen);
    h.Frame();
    if (c.plays) {
      EXPECT_FALSE(songs->controllerMismatch);
      EXPECT_EQ(h.manager->current, Menu::kStartSong);
      EXPECT_EQ(h.session.careerSlot.profile, &h.ctx.seats[1].profile);
      h.manager->SwitchTo(Menu::kSongSelect);
      continue;
    }
    ASSERT_TRUE(songs->controllerMismatch);
    EXPECT_EQ(h.manager->current, Menu::kSongSelect);
    const std::vector<std::u16string> rows = songs->MessageRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1], T(LANG("LANG_SONG_SELECT_CONTROLLER_MATCH_1")));
    EXPECT_EQ(rows[2], T(LANG("LANG_SONG_SELECT_CONTROLLER_MATCH_2")));
    EXPECT_EQ(rows[3], T(LANG("LANG_SONG_SELECT_CONTROLLER_MATCH_3")));
    const int32_t row = songs->selectedRow;
    h.Press(1, button::kDown);
    h.Frame();
    EXPECT_EQ(songs->selectedRow, row) << "the message holds the list still";
    // Back takes the message away and stays on the track; so does Confirm, which
    // starts nothing either.
    h.Press(1, c.kind == 0 ? button::kGreen : button::kRed);
    h.Frame();
    EXPECT_FALSE(songs->controllerMismatch);
    EXPECT_TRUE(songs->MessageRows().empty());
    EXPECT_EQ(h.manager->current, Menu::kSongSelect);
    EXPECT_TRUE(h.session.career);
  }
}

}  // namespace

namespace {

// The band name is typed into the keyboard field with the maximum the field holds: 15
// characters while no entry has ended since the program started, 12 once one has.
TEST_F(CareerRoad, TheBandNameTakesTheFieldsOwnMaximum) {
  OpenRoad();
  Press(button::kGreen);  // the form
  ASSERT_EQ(Saves()->pageState, menus::CareerProfileMenu::kNewGame);
  for (size_t max : {15u, 12u}) {
    SCOPED_TRACE(max);
    Press(button::kGreen);  // the band name
    ASSERT_NE(h.devices.typing, nullptr);
    for (int i = 0; i < 20; ++i) h.devices.field.OnKey(0x08);
    for (int i = 0; i < 20; ++i) h.devices.field.OnKey('B');
    h.devices.field.OnKey(0x0D);
    h.Frame();
    EXPECT_EQ(Saves()->newBandName, std::string(max, 'b'));
  }
}

// A tier starts its songs without a sound of song select's own, all of them: a song
// whose chart has gone empty is taken into the set list like the others (its load
// tells the player), and no message holds the tier back.
TEST_F(CareerRoad, ATierStartsAllItsSongsWithoutASoundAnEmptyChartIncluded) {
  OpenRoad();
  BeginNewCareer("The Rollers");
  ASSERT_EQ(h.manager->current, Menu::kSongSelect);
  h.dir.WriteBytes("Music/career/Two/notes.mid", "");
  Songs()->selectedRow = 2;  // the first tier
  h.presentation.sounds.clear();
  h.Press(0, button::kGreen);
  h.Frame();
  EXPECT_TRUE(h.presentation.sounds.empty());
  EXPECT_TRUE(Songs()->MessageRows().empty());
  EXPECT_EQ(Songs()->PlaylistCount(), 2);
  EXPECT_EQ(Songs()->PlaylistFolder(1), h.dir.WPath("Music/career/Two") + u"/");
  EXPECT_EQ(h.session.songCount, 2);
  h.Frames(2);
  EXPECT_EQ(h.manager->current, Menu::kStartSong);
}

// A first tier of 27 songs: the play list holds 25, so the tier starts with its first 25
// and the rest are left out.
struct CareerLongTier : CareerRoad {
  // The tier's last song is one whose folder is gone (listed missing, and locked).
  virtual bool LastSongGone() const { return false; }
  void MoreFiles() override {
    std::vector<std::string> lines = {"name = \"Marathon\"", "unlock = \"0\""};
    for (int i = 0; i < 27; ++i) {
      if (i == 26 && LastSongGone()) {
        lines.push_back("song = \"" + ToNarrow(h.dir.WPath("Music/long/Gone")) + "/|" + std::string(32, '0') + "\"");
        continue;
      }
      const std::u16string folder = h.AddSong("long/Song" + std::to_string(100 + i), "Song" + std::to_string(i), "Band");
      lines.push_back("song = \"" + ToNarrow(folder) + "|" + GetFileMD5(folder + u"notes.mid") + "\"");
    }
    WriteLines(h, "careers/Road/guitar/tier_0.ini", lines);
  }
};

struct CareerLongTierGoneLast : CareerLongTier {
  bool LastSongGone() const override { return true; }
};

// A locked song holds its tier back wherever it stands, past the songs a play list can
// hold too: the tier is refused and nothing is kept of it.
TEST_F(CareerLongTierGoneLast, ALockedSongPastTheFirst25RefusesTheTier) {
  OpenRoad();
  BeginNewCareer("The Long Road");
  ASSERT_EQ(h.manager->current, Menu::kSongSelect);
  ASSERT_TRUE(Songs()->State(Songs()->EntryCount() - 1).disabled);
  Songs()->selectedRow = 2;  // the first tier
  h.presentation.sounds.clear();
  h.Press(0, button::kGreen);
  h.Frames(2);
  EXPECT_EQ(h.presentation.sounds, std::vector<menus::Sound>{menus::Sound::kRefused});
  EXPECT_EQ(Songs()->PlaylistCount(), 0);
  EXPECT_FALSE(Songs()->playlistMode);
  EXPECT_EQ(Songs()->selectedRow, 2);
  EXPECT_EQ(h.manager->current, Menu::kSongSelect);
}

TEST_F(CareerLongTier, ATierLongerThanThePlayListStartsWithTheFirst25) {
  OpenRoad();
  BeginNewCareer("The Long Road");
  ASSERT_EQ(h.manager->current, Menu::kSongSelect);
  Songs()->selectedRow = 2;  // the first tier
  h.Press(0, button::kGreen);
  h.Frame();
  EXPECT_EQ(Songs()->PlaylistCount(), 25);
  EXPECT_EQ(Songs()->PlaylistFolder(24), h.dir.WPath("Music/long/Song124") + u"/");
  EXPECT_EQ(h.session.songCount, 25);
  h.Frames(2);
  EXPECT_EQ(h.manager->current, Menu::kStartSong);
}

}  // namespace
