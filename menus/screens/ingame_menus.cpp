#include "menus/screens/ingame_menus.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "core/lang_ids.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/shell/shell_state.h"
#include "core/utils.h"
#include "game/game_type.h"
#include "game/level/elimination.h"
#include "game/level/level.h"
#include "game/level/level_session.h"
#include "game/lyrics.h"
#include "game/score_rating.h"
#include "graphics/board_geometry.h"
#include "menus/screens/achievement_box.h"
#include "menus/screens/pause_menu.h"
#include "menus/screens/player_alerts.h"
#include "menus/screens/practice_menu.h"
#include "song/song.h"

namespace menus {
namespace {

constexpr const char* kDocumentNames[] = {
    "game_osd",          "game_osd_main",  "game_osd_calibration", "game_osd_practice", "game_osd_remote_wait",
    "game_osd_lyrics",   "game_osd_alert", "game_fail_holder",     "game_pass_holder",
};
static_assert(std::size(kDocumentNames) == static_cast<size_t>(InGameMenus::Doc::kCount));

constexpr int32_t kLyricLines = 2;

// A wrapping millisecond time has been reached (signed difference).
bool Reached(uint32_t now, uint32_t at) { return static_cast<int32_t>(now - at) >= 0; }

std::u16string Number(int64_t value) { return ToWide(std::to_string(value)); }

// The UTF-16 index of the character that holds byte `byte` of the UTF-8 text.
int32_t WideIndex(const std::string& text, int32_t byte) {
  if (byte < 0) return -1;
  const size_t end = std::min(text.size(), static_cast<size_t>(byte) + 1);
  return static_cast<int32_t>(ToWide(text.substr(0, end)).size()) - 1;
}

}  // namespace

InGameMenus::InGameMenus(MenuContext& owner, const ScreenRegistry* registry) : owner_(owner) {
  for (auto& box : boxes_) box = std::make_unique<PlayerBox>(owner_);
  for (auto& solo : solos_) solo = std::make_unique<SoloBox>(owner_);
  if (!registry) return;
  for (const ScreenEntry& entry : registry->InGame())
    if (std::unique_ptr<Screen> screen = entry.make ? entry.make(*this) : nullptr) hosted_.push_back(std::move(screen));
  boardScreens_ = AllHosted<BoardScreen>();
  alerts_ = Hosted<PlayerAlerts>();
  for (const auto& hosted : hosted_)
    if (hosted.get() != alerts_ && !dynamic_cast<PausePage*>(hosted.get())) updated_.push_back(hosted.get());
  for (const auto& hosted : hosted_) {
    Screen* screen = hosted.get();
    if (dynamic_cast<PracticeMenu*>(screen)) practiceScreens_.push_back(screen);
    else if (dynamic_cast<PauseMenu*>(screen) || dynamic_cast<PausePage*>(screen)) pauseScreens_.push_back(screen);
    else if (dynamic_cast<AchievementBox*>(screen)) popUpScreens_.push_back(screen);
    else if (!dynamic_cast<BoardScreen*>(screen)) topScreens_.push_back(screen);
  }
}

InGameMenus::~InGameMenus() = default;

const char* InGameMenus::DocumentName(Doc doc) { return kDocumentNames[static_cast<size_t>(doc)]; }

void InGameMenus::AddPausePage(PausePage* page) {
  if (page && std::find(menuPages_.begin(), menuPages_.end(), page) == menuPages_.end()) menuPages_.push_back(page);
}

std::vector<PausePage*> InGameMenus::PausePages() const {
  std::vector<PausePage*> pages = menuPages_;
  const std::vector<PausePage*> hosted = AllHosted<PausePage>();
  pages.insert(pages.end(), hosted.begin(), hosted.end());
  return pages;
}

bool InGameMenus::LoadTheme(const std::u16string& folder) {
  // A loaded box writes its texts from its player at once. Between songs (a theme
  // reloaded from the options) the players the boxes were bound to are gone with
  // their level: the boxes are bound again to what the level holds now.
  BindSlots();
  std::set<Screen*> loaded;
  auto load = [&](Screen* screen) {
    if (screen && loaded.insert(screen).second) screen->LoadTheme(folder);
  };
  // The achievement pop-ups; the pause list after its options pages (game, profile,
  // song); the practice menu; each slot's box, solo box and streak pop-up; then the
  // display's own documents and whatever else is hosted.
  for (Screen* screen : popUpScreens_) load(screen);
  std::vector<std::pair<int32_t, Screen*>> pages;
  for (Screen* screen : pauseScreens_)
    if (auto* page = dynamic_cast<PausePage*>(screen)) pages.emplace_back(page->PauseRow(), screen);
  std::stable_sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& page : pages) load(page.second);
  for (Screen* screen : pauseScreens_)
    if (dynamic_cast<PauseMenu*>(screen)) load(screen);
  for (Screen* screen : practiceScreens_) load(screen);
  if (alerts_) loaded.insert(alerts_);
  for (size_t i = 0; i < boxes_.size(); ++i) {
    boxes_[i]->LoadTheme(folder);
    solos_[i]->LoadTheme(folder);
    if (alerts_) alerts_->LoadSlot(static_cast<int32_t>(i), folder);
  }
  for (size_t i = 0; i < themes_.size(); ++i) {
    themes_[i].reset();
    themes_[i] = owner_.presentation().LoadTheme(kDocumentNames[i], folder);
  }
  for (auto& screen : hosted_) load(screen.get());
  RebuildRankRows();
  return true;
}

void InGameMenus::ControlVideo(int32_t command) {
  auto send = [command](ScreenTheme* theme) {
    if (theme) theme->ControlVideo(command);
  };
  for (const auto& theme : themes_) send(theme.get());
  // The pause list and its options pages (its achievements page is the menus', which
  // hear the commands as menus), the practice menu, the achievement pop-ups.
  for (const std::vector<Screen*>* screens : {&pauseScreens_, &practiceScreens_, &popUpScreens_})
    for (Screen* screen : *screens) send(screen->theme());
  const PlayerAlerts* alerts = Hosted<PlayerAlerts>();
  for (int32_t i = 0; i < std::min(playerCount_, kSlots); ++i) {
    const size_t slot = static_cast<size_t>(i);
    send(boxes_[slot]->theme());
    send(solos_[slot]->theme());
    if (alerts) send(alerts->SlotTheme(i));
  }
  // The alert box's own copy of the message box, which the menus' copy does not share.
  for (Screen* screen : topScreens_) send(screen->theme());
}

void InGameMenus::Start(int32_t playerCount) {
  pendingStart_.store(std::clamp(playerCount, 0, static_cast<int32_t>(kMaxLevelPlayers)));
  pendingRestart_.store(true);
}

void InGameMenus::Restart() { pendingRestart_.store(true); }

void InGameMenus::ApplyPending() {
  const int32_t count = pendingStart_.exchange(-1);
  if (count >= 0) playerCount_ = count;
  BindSlots();
  if (!pendingRestart_.exchange(false)) return;
  for (auto& box : boxes_) box->Reset();
  LevelState& level = Level();
  elimination_.Reset(level.players.get(), std::min(level.playerCount, playerCount_));
  totalScore_ = 0.0f;
  ratingLevel_ = 0.0f;
  rankRowCount_ = 1;
  rankSelected_ = 0;
  if (endShown_) owner_.alerts.Release(owner_.presentation().Now());
  endShown_ = false;
  countDownShown_ = false;
  bannerOn_ = true;
  bannerUntil_ = owner_.presentation().Now() + kBannerMs;
  if (ScreenTheme* osd = Theme(Doc::kOsd)) osd->SetText("countdown_timer", u"");
  // A warning still blinking from the play before would go on over the new one.
  if (ScreenTheme* alert = Theme(Doc::kAlert)) {
    alert->StopAnimations();
    alert->ResetElements();
  }
  RebuildRankRows();
}

const Player* InGameMenus::PlayerAt(int32_t slot) const {
  const LevelState& level = Level();
  if (slot < 0 || slot >= playerCount_ || slot >= level.playerCount || !level.players) return nullptr;
  return &level.players[static_cast<size_t>(slot)];
}

void InGameMenus::BindSlots() {
  for (int32_t i = 0; i < kSlots; ++i) {
    const Player* p = PlayerAt(i);
    boxes_[static_cast<size_t>(i)]->player = p;
    solos_[static_cast<size_t>(i)]->Bind(p);
  }
}

// A player who has just failed is marked dead at this moment of the chart, with the
// failure's sound (heard here as well as where the player's meter ran out).
void InGameMenus::CheckNewFailures() {
  for (int32_t i = 0; i < playerCount_; ++i) {
    PlayerBox& box = Box(i);
    const Player* p = box.player;
    if (!p || box.dead || box.failed || !p->failed()) continue;
    box.MarkDeath(chartTime_);
    box.dead = true;
    owner_.presentation().PlaySound(Sound::kPlayerFailed);
    box.Update();
  }
}

// A box showing an end state while its player is back in with the meter up again and
// the song goes on: the player came back without the revive step having reset the
// box.
// FAULT-FIX: a player put out by weakest link stays failed with the meter it had, far
// above 1. Were failed players not skipped, that box would be cleared here every frame
// and marked out again by the failure check the next, with the failure's sound and a
// "Revived Player" line every frame for the rest of the song.
void InGameMenus::CheckRevivedPlayers() {
  if (Passed() || Failed()) return;
  for (int32_t i = 0; i < playerCount_; ++i) {
    PlayerBox& box = Box(i);
    if (!box.player || !box.AnyState() || box.player->failed() || box.player->score().rockMeter <= 1.0f) continue;
    box.Reset();
    LogNarrow("Possible Error:Revived Player");
  }
}

// In the head-to-head types the song ends as soon as one player is left: the one left
// won, the others lost.
void InGameMenus::CheckLastStanding() {
  std::array<const Player*, kSlots> players{};
  for (int32_t i = 0; i < playerCount_; ++i) players[static_cast<size_t>(i)] = PlayerAt(i);
  if (!EliminationRules::LastStanding(owner_.session().Level(), players.data(), playerCount_)) return;
  for (int32_t i = 0; i < playerCount_; ++i) {
    PlayerBox& box = Box(i);
    box.MarkDeath(chartTime_);
    if (box.player->failed()) {
      box.loser = true;
    } else {
      box.winner = true;
      Level().players[static_cast<size_t>(i)].survivor = true;
    }
    box.Update();
  }
  owner_.session().Level().Screens().ShowSongEnd();
}

// Weakest link puts a player out: the box shows it from this moment of the chart.
void InGameMenus::WeakestLink() {
  LevelSession* session = &owner_.session().Level();
  LevelState& level = Level();
  if (!session || !level.players || level.playerCount < playerCount_) return;
  for (int32_t i : elimination_.WeakestLink(*session, level.players.get(), playerCount_, chartTime_)) {
    PlayerBox& box = Box(i);
    box.MarkDeath(chartTime_);
    box.dead = true;
    box.Update();
  }
}

bool InGameMenus::Passed() const { return owner_.session().Level().ingame.songPassed; }
bool InGameMenus::Failed() const { return owner_.session().Level().ingame.songFailed; }
bool InGameMenus::Practice() const { return owner_.session().Level().practice; }

bool InGameMenus::HeadToHead() const { return IsHeadToHead(owner_.session().Level().gameType); }

bool InGameMenus::IsCalibrationSong() const {
  const Song* song = owner_.session().Level().CurrentSong();
  return song && song->info && song->info->vl_calibrator;
}

void InGameMenus::Update(double chartTime, double songPosition, double speed) {
  ApplyPending();
  // An alert said while the practice menu is open, which nothing is drawn over, waits
  // until it closes rather than running out its time unseen.
  owner_.alerts.HoldUnderMenu(owner_.session().Level().ingame.practiceMenuOpen, owner_.presentation().Now());
  chartTime_ = chartTime;
  songPosition_ = songPosition;
  speed_ = speed;
  // Each bound slot's solo box, then its streak pop-up.
  if (alerts_) alerts_->BeginFrame();
  for (int32_t i = 0; i < playerCount_; ++i) {
    Solo(i).Update();
    if (alerts_) alerts_->UpdateSlot(i);
  }
  UpdateOsd(true);
  if (Practice()) UpdateOsd(false);
  // The open practice menu takes the rest of the frame: nothing it covers (the pause
  // list, the count-down, the banner, the pop-ups) is updated while it is open.
  if (owner_.session().Level().ingame.practiceMenuOpen) {
    for (Screen* screen : practiceScreens_) screen->Update();
    return;
  }
  if (shell::CurrentState() == shell::State::kOnlineStart || IsCalibrationSong()) UpdateOsd(false);
  // The song's end is also noticed here, so the art follows a failure that came while
  // the level's rules ran without this object bound.
  if ((Passed() || Failed()) && !endShown_) ShowSongEnd();
  if (!Practice()) {
    CheckNewFailures();
    CheckRevivedPlayers();
    WeakestLink();
    CheckLastStanding();
  }
  UpdateCountDown();
  if (bannerOn_ && Reached(owner_.presentation().Now(), bannerUntil_)) bannerOn_ = false;
  for (Screen* screen : updated_) screen->Update();
}

// The count-in before the first note and the count-down of a resume: the whole seconds
// left, rounded up (3, 2, 1); emptied when it ends.
void InGameMenus::UpdateCountDown() {
  const InGameState* ui = &owner_.session().Level().ingame;
  ScreenTheme* osd = Theme(Doc::kOsd);
  const bool shown = ui && ui->countDownShown && !Reached(owner_.presentation().Now(), ui->countDownEnd);
  if (shown && osd) {
    const uint32_t left = ui->countDownEnd - owner_.presentation().Now();
    osd->SetText("countdown_timer", Number(left / 1000 + 1));
  } else if (countDownShown_ && osd) {
    osd->SetText("countdown_timer", u"");
  }
  countDownShown_ = shown;
}

void InGameMenus::ShowSongEnd() {
  ApplyPending();
  endShown_ = true;
  // The result is read with nothing over it; an alert said now waits for what follows.
  owner_.alerts.HoldForResult();
  // The level's rules may end the song before this frame's values reach Update.
  chartTime_ = owner_.session().Level().ingame.chartTime;
  const bool failed = Failed();
  // The players whose failure failed the song are seen out first, as every failure is.
  if (failed && !Practice()) CheckNewFailures();
  // Who won: in the head-to-head types the best score of those still in; a player out,
  // or below it, lost (so players tied at the best all win).
  float best = 0.0f;
  bool anyIn = false;
  for (int32_t i = 0; i < playerCount_; ++i) {
    const Player* p = Box(i).player;
    if (!p || p->failed()) continue;
    best = anyIn ? std::max(best, p->score().score) : p->score().score;
    anyIn = true;
  }
  const std::array<std::u16string, kMaxLevelPlayers>* results =
      &owner_.session().Level().ingame.resultText;
  for (int32_t i = 0; i < playerCount_; ++i) {
    PlayerBox& box = Box(i);
    if (!box.player) continue;
    box.MarkDeath(chartTime_);
    if (failed) {
      box.failed = true;
    } else if (HeadToHead()) {
      if (box.player->failed() || box.player->score().score < best) box.loser = true;
      else box.winner = true;
    } else {
      box.finished = true;
    }
    if (results) box.scoreInfo = (*results)[static_cast<size_t>(i)];
    box.Update();
  }
  UpdateOsd(false);
}

void InGameMenus::UpdateLyrics(double time) {
  LevelState& level = Level();
  VocalTrack* track = level.lyrics.get();
  lyricsPresent_ = track && track->first;
  if (!track) return;
  track->Advance(static_cast<float>(time));
  ScreenTheme* theme = Theme(Doc::kLyrics);
  if (!theme) return;
  int32_t line = 0;
  const LyricPhrase* phrase = track->current;
  for (int32_t n = 0; n < kLyricLines && phrase; ++n, phrase = phrase->next.get()) {
    int32_t first = -1, last = -1;
    const std::string text = VocalTrack::PhraseText(phrase, first, last);
    if (text.empty()) continue;
    const std::string id = "lyrics_" + std::to_string(line);
    theme->SetText(id, ToWide(text));
    theme->SetTextHighlight(id, WideIndex(text, first), WideIndex(text, last));
    ++line;
  }
  for (; line < kLyricLines; ++line) {
    const std::string id = "lyrics_" + std::to_string(line);
    theme->SetText(id, u"");
    theme->SetTextHighlight(id, -1, -1);
  }
  if (track->changed) theme->TriggerEvent("lyrics", "", "change");
}

void InGameMenus::ShowRankAlert(uint32_t flags, float totalScore, float ratingLevel) {
  ApplyPending();
  const float previous = ratingLevel_;
  totalScore_ = totalScore;
  ratingLevel_ = std::isfinite(ratingLevel) ? std::max(0.0f, ratingLevel) : 0.0f;
  const int32_t whole = static_cast<int32_t>(std::floor(ratingLevel_));
  const int32_t rows = std::clamp(whole < kMaxRankRows ? whole + 1 : whole, 1, kMaxRankRows);
  const bool rose = whole > static_cast<int32_t>(std::floor(previous));
  if (rose || rows != rankRowCount_) {
    rankRowCount_ = rows;
    RebuildRankRows();
    if (rose) {
      if (ScreenTheme* main = Theme(Doc::kOsdMain)) main->TriggerEvent("list_rank", "", "rank_up");
    }
  }
  if (ScreenTheme* alert = Theme(Doc::kAlert)) {
    if (flags & 1u) alert->TriggerEvent("alert_speed_change", "", "warning_off");
    if (flags & 2u) alert->TriggerEvent("alert_speed_change", "", "warning_on");
  }
}

void InGameMenus::RebuildRankRows() {
  ScreenTheme* main = Theme(Doc::kOsdMain);
  if (!main) return;
  for (ListRow& row : rankRows_) row = ListRow();
  rankSelected_ = std::clamp(rankSelected_, 0, rankRowCount_ - 1);
  main->SetListItems("list_rank", rankRows_.data(), &rankSelected_, rankRowCount_);
  UpdateOsd(false);
}

void InGameMenus::UpdateOsd(bool perFrame) {
  if (playerCount_ <= 0) return;
  LevelSession* session = &owner_.session().Level();
  if (ScreenTheme* main = Theme(Doc::kOsdMain)) {
    const double length = LevelSongLengthSeconds();
    if (length > 0.0) {
      const double position = songPosition_;
      const double left = std::max(0.0, length - position / 1000.0);
      const int64_t minutes = static_cast<int64_t>(std::floor(left / 60.0));
      const int64_t seconds = static_cast<int64_t>(std::floor(std::fmod(left, 60.0)));
      std::u16string time = Number(minutes) + u":";
      if (seconds < 10) time += u"0";
      main->SetText("game_time", time + Number(seconds));
      const double progress = std::clamp(position / 1000.0 / length * 100.0, 0.0, 100.0);
      main->SetText("game_time_progress", Number(static_cast<int64_t>(progress)));
    }
    const double score = std::isfinite(totalScore_) ? std::max(0.0, static_cast<double>(totalScore_)) : 0.0;
    main->SetText("game_score", GroupDigits(static_cast<int64_t>(score)));
    for (int32_t i = 0; i < rankRowCount_; ++i) {
      const bool lastRow = i == rankRowCount_ - 1;
      int64_t value = 100;
      // A level handed in as 2.37f is 2.3699999: the hundredths are read with a margin
      // far below one, so the row shows 37 and not 36.
      if (lastRow && ratingLevel_ < static_cast<float>(kMaxRankRows)) {
        const double level = ratingLevel_;
        value = std::min<int64_t>(99, static_cast<int64_t>((level - std::floor(level)) * 100.0 + 1e-3));
      }
      rankRows_[static_cast<size_t>(i)].text = Number(value);
    }
  }
  if (perFrame) return;

  const LevelState& level = Level();
  if (IsCalibrationSong()) {
    ScreenTheme* cal = Theme(Doc::kCalibration);
    if (!cal || !session) return;
    int32_t measured = 0;
    const bool heard = level.playerCount > 0 && level.players && level.players[0].hitDelayCount > 0;
    if (heard) {
      const Player& p = level.players[0];
      measured = static_cast<int32_t>(
          std::clamp(std::floor(p.hitDelaySum / p.hitDelayCount), -100000.0, 100000.0));
    }
    const bool audioPass = session->ingame.calibrationStep == CalibrationPass::kAudio;
    const Settings* settings = session->settings;
    const int32_t audioSetting = settings ? settings->AUDIOCALIBRATION : 0;
    auto delayText = [this](int lang, int32_t value) { return owner_.settings().Text(lang) + u":" + Number(value); };
    cal->SetText("state", owner_.settings().Text(audioPass ? LANG("LANG_GAME_CALIBRATE_AUDIO") : LANG("LANG_GAME_CALIBRATE_VIDEO")));
    if (!Passed()) {
      for (const char* id : {"audio_delay", "video_delay", "button_helper_a", "button_helper_b"}) cal->SetText(id, u"");
      return;
    }
    if (!heard) {
      // FAULT-FIX: a pass without one judged hit measured nothing (its mean would divide
      // by 0), so the level keeps both delays and plays the pass again on either button.
      // Its end screen says so, in place of offering to keep a delay, and shows the
      // delays that stay where a measured one would stand.
      cal->SetText("audio_delay", delayText(LANG("LANG_GAME_AUDIO_DELAY"), audioSetting));
      if (!audioPass)
        cal->SetText("video_delay", delayText(LANG("LANG_GAME_VIDEO_DELAY"), settings ? settings->VIDEOCALIBRATION : 0));
      cal->SetText("button_helper_a", owner_.settings().Text(LANG("LANG_GAME_CALIBRATE_NO_HITS")));
      cal->SetText("button_helper_b", owner_.settings().Text(audioPass ? LANG("LANG_GAME_CALIBRATE_HELPER_1B")
                                                                       : LANG("LANG_GAME_CALIBRATE_HELPER_2B")));
    } else if (audioPass) {
      cal->SetText("audio_delay", delayText(LANG("LANG_GAME_AUDIO_DELAY"), measured));
      cal->SetText("button_helper_a", owner_.settings().Text(LANG("LANG_GAME_CALIBRATE_HELPER_1A")));
      cal->SetText("button_helper_b", owner_.settings().Text(LANG("LANG_GAME_CALIBRATE_HELPER_1B")));
    } else {
      // The audio delay shown beside the video one is the stored setting the video
      // delay is measured against.
      cal->SetText("audio_delay", delayText(LANG("LANG_GAME_AUDIO_DELAY"), audioSetting));
      cal->SetText("video_delay", delayText(LANG("LANG_GAME_VIDEO_DELAY"), measured - audioSetting));
      cal->SetText("button_helper_a", owner_.settings().Text(LANG("LANG_GAME_CALIBRATE_HELPER_2A")));
      cal->SetText("button_helper_b", owner_.settings().Text(LANG("LANG_GAME_CALIBRATE_HELPER_2B")));
    }
    return;
  }
  if (Practice()) {
    ScreenTheme* practice = Theme(Doc::kPractice);
    if (!practice) return;
    practice->SetText("current_speed", Number(static_cast<int64_t>(std::ceil(speed_ * 100.0 - 1e-9))) + u"%");
    std::u16string section;
    if (session) {
      const InGameState& ui = session->ingame;
      for (int32_t i = 0; i < ui.sectionCount && i < static_cast<int32_t>(ui.sections.size()); ++i) {
        if (ui.sections[static_cast<size_t>(i)].timeMs <= songPosition_) section = ToWide(ui.sections[static_cast<size_t>(i)].name);
      }
    }
    practice->SetText("current_section", section);
    if (level.playerCount > 0 && level.players) {
      const PlayerScore& s = level.players[0].score();
      practice->SetText("current_hit_count", Number(s.hits));
      practice->SetText("current_miss_count", Number(s.misses));
    }
    // The pass figures are the practice menu's (a screen hosted here) to write.
    return;
  }
  if (shell::CurrentState() == shell::State::kOnlineStart) {
    if (ScreenTheme* wait = Theme(Doc::kRemoteWait)) {
      wait->SetText("button_helper_a", owner_.settings().Text(LANG("LANG_GAME_REMOTE_HELPER_1A")));
      wait->SetText("button_helper_b", owner_.settings().Text(LANG("LANG_GAME_REMOTE_HELPER_1B")));
    }
    return;
  }
  ScreenTheme* osd = Theme(Doc::kOsd);
  const bool lyricsOn = owner_.settings().Record().LYRICS != 0;
  if (!osd || (lyricsOn && !Theme(Doc::kLyrics))) return;
  std::u16string hint;
  if (Passed()) hint = owner_.settings().Text(LANG("LANG_GAME_INFO_HELPER_1A"));
  if (Failed()) hint = owner_.settings().Text(LANG("LANG_GAME_INFO_HELPER_1B"));
  osd->SetText("button_helper", hint);
  const Song* song = session ? session->CurrentSong() : nullptr;
  osd->SetText("song_artist", song && song->info ? ToWide(song->info->artist) : std::u16string());
  osd->SetText("song_name", song && song->info ? song->info->ShownName() : std::u16string());
}

InGameMenus::BoxPlacement InGameMenus::PlaceBoxes(int32_t slot, float screenWidth, float screenHeight) const {
  graphics::BoardLayout layout;
  layout.Allocate();
  for (int32_t i = 0; i < playerCount_; ++i) {
    const Player* p = PlayerAt(i);
    layout.Append(p && p->kind == Instrument::keys_real, p && p->remote);
  }
  layout.Order();
  // Remote boards are drawn smaller by the remote board size setting; the boxes
  // shrink with them.
  const Settings& settings = owner_.settings().Record();
  const float percent = static_cast<float>(std::clamp(settings.REMOTEBOARDSIZE, 10, 100));
  const float remoteScale = 1.0f - (1.0f - percent / 100.0f) * settings.remoteBoardFactor;
  glm::vec2 position(0.0f), scale(0.0f);
  layout.Arrange(screenWidth, screenHeight, kBoxBaseWidth, position, scale, kBoxFill, slot, remoteScale);
  BoxPlacement placement;
  placement.x = position.x;
  placement.y = position.y;
  placement.scale = scale.x;
  return placement;
}

void InGameMenus::Render(float screenWidth, float screenHeight) {
  ApplyPending();
  // Nothing is drawn over the open practice menu.
  if (playerCount_ > 0 && !RenderDisplay(screenWidth, screenHeight)) return;
  // The other hosted screens (the alert box) over everything.
  for (Screen* screen : topScreens_) screen->Render(screenWidth, screenHeight);
}

bool InGameMenus::RenderDisplay(float screenWidth, float screenHeight) {
  std::array<BoxPlacement, kSlots> places{};
  for (int32_t i = 0; i < playerCount_; ++i) places[static_cast<size_t>(i)] = PlaceBoxes(i, screenWidth, screenHeight);
  owner_.presentation().ClearDepth();
  for (int32_t i = 0; i < playerCount_; ++i) {
    SoloBox& solo = Solo(i);
    const BoxPlacement& at = places[static_cast<size_t>(i)];
    if (at.scale <= 0.0f) continue;
    if (solo.theme() && solo.player() && solo.InSolo()) solo.theme()->Render(at.x, at.y, at.scale);
    for (BoardScreen* screen : boardScreens_) screen->RenderOnBoard(i, at);
  }
  const bool practice = Practice();
  const bool passed = Passed(), failed = Failed();
  const InGameState* ui = &owner_.session().Level().ingame;
  const bool paused = ui && ui->paused;
  const bool countDown = ui && ui->countDownShown;
  auto draw = [this](Doc doc) {
    if (ScreenTheme* t = Theme(doc)) t->Render(0, 0, 1);
  };
  if (practice) {
    draw(Doc::kPractice);
  } else if (!HeadToHead()) {
    draw(Doc::kOsdMain);
  }
  if (passed) draw(Doc::kPassHolder);
  if (failed) draw(Doc::kFailHolder);
  // The open practice menu is all that shows over the song's display.
  if (ui && ui->practiceMenuOpen) {
    for (Screen* screen : practiceScreens_) screen->Render(screenWidth, screenHeight);
    return false;
  }
  const bool calibration = IsCalibrationSong();
  if (calibration) draw(Doc::kCalibration);
  if (shell::CurrentState() == shell::State::kOnlineStart) {
    draw(Doc::kRemoteWait);
  } else {
    owner_.presentation().ClearDepth();
    for (int32_t i = 0; i < playerCount_; ++i) {
      PlayerBox& box = Box(i);
      const BoxPlacement& at = places[static_cast<size_t>(i)];
      if (box.theme() && box.player && box.AnyState() && at.scale > 0.0f) box.theme()->Render(at.x, at.y, at.scale);
    }
  }
  const bool lyricsOn = owner_.settings().Record().LYRICS != 0;
  if (lyricsOn && lyricsPresent_ && !passed && !failed && !practice && !paused && !countDown) draw(Doc::kLyrics);
  draw(Doc::kAlert);
  // The pause list, or the page it shows in its place, on a fresh depth buffer; each
  // draws only while it is the one shown.
  owner_.presentation().ClearDepth();
  if (paused && !countDown) {
    for (Screen* screen : pauseScreens_) screen->Render(screenWidth, screenHeight);
    for (PausePage* page : menuPages_)
      if (auto* screen = dynamic_cast<Screen*>(page); screen && page->ShownOverBoards(owner_))
        screen->Render(screenWidth, screenHeight);
  }
  if (!calibration && !practice && (failed || passed || countDown || bannerOn_)) draw(Doc::kOsd);
  for (Screen* screen : popUpScreens_) screen->Render(screenWidth, screenHeight);
  return true;
}

void InGameMenus::Attach(InGameScreens& screens) {
  screens.startDisplay = [this](int32_t count) { Start(count); };
  screens.restartDisplay = [this] { Restart(); };
  screens.updateDisplay = [this](double chart, double position, double speed) { Update(chart, position, speed); };
  screens.songEndDisplay = [this] { ShowSongEnd(); };
  screens.updateLyricsDisplay = [this](double time) { UpdateLyrics(time); };
  screens.updatePlayerBox = [this](int32_t slot) {
    if (slot < 0 || slot >= kSlots) return;
    ApplyPending();
    Box(slot).Reset();
  };
  screens.showRankAlert = [this](uint32_t flags) {
    const ScoreRating* rating = Level().rating.get();
    ShowRankAlert(flags, rating ? rating->totalScore : 0.0f, rating ? rating->level : 0.0f);
  };
  for (auto& screen : hosted_)
    if (auto* answers = dynamic_cast<LevelScreen*>(screen.get())) answers->AttachLevel(screens);
}

void InGameMenus::Detach(InGameScreens& screens) {
  screens.startDisplay = nullptr;
  screens.restartDisplay = nullptr;
  screens.updateDisplay = nullptr;
  screens.songEndDisplay = nullptr;
  screens.updateLyricsDisplay = nullptr;
  screens.showRankAlert = nullptr;
  screens.updatePlayerBox = nullptr;
  for (auto& screen : hosted_)
    if (auto* answers = dynamic_cast<LevelScreen*>(screen.get())) answers->DetachLevel(screens);
}

}  // namespace menus
