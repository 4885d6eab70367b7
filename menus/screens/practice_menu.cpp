#include "menus/screens/practice_menu.h"

#include <algorithm>
#include <cmath>

#include "core/lang_ids.h"
#include "core/utils.h"
#include "game/level/level.h"
#include "game/level/level_session.h"
#include "song/song.h"

namespace menus {
namespace {

struct PracticeRowText {
  int32_t name;  // -1: the row's name is its own letter
  int32_t description;
  const char16_t* letter;
};

const std::array<PracticeRowText, PracticeMenu::kRows> kPracticeRows{{
    {LANG("LANG_PRACTICE_PLAY_PAUSE"), LANG("LANG_PRACTICE_PLAY_PAUSE_DESC"), nullptr},
    {LANG("LANG_PRACTICE_BACKWARDS"), LANG("LANG_PRACTICE_BACKWARDS_DESC"), nullptr},
    {LANG("LANG_PRACTICE_FORWARD"), LANG("LANG_PRACTICE_FORWARD_DESC"), nullptr},
    {LANG("LANG_PRACTICE_RESTART"), LANG("LANG_PRACTICE_RESTART_DESC"), nullptr},
    {LANG("LANG_PRACTICE_SECTIONS"), LANG("LANG_PRACTICE_SECTIONS_DESC"), nullptr},
    {LANG("LANG_PRACTICE_SECTION_ACTIVE"), LANG("LANG_PRACTICE_SECTION_ACTIVE_DESC"), nullptr},
    {-1, LANG("LANG_PRACTICE_A_DESC"), u"A"},
    {-1, LANG("LANG_PRACTICE_B_DESC"), u"B"},
    {LANG("LANG_PRACTICE_EXIT"), LANG("LANG_PRACTICE_EXIT_DESC"), nullptr},
}};

std::u16string TwoDigits(int64_t value) {
  std::u16string text = ToWide(std::to_string(value));
  return text.size() < 2 ? u"0" + text : text;
}

// "mm:ss", and with hundredths "mm:ss:hh"; a time before the start reads as 0.
std::u16string Clock(double ms, bool hundredths) {
  const int64_t total = static_cast<int64_t>(std::max(0.0, std::isfinite(ms) ? ms : 0.0));
  std::u16string text = TwoDigits(total / 60000) + u":" + TwoDigits(total / 1000 % 60);
  if (hundredths) text += u":" + TwoDigits(total / 10 % 100);
  return text;
}

}  // namespace

PracticeMenu::PracticeMenu(ScreenHost& host) : Screen(host) {
  for (size_t i = 0; i < kPracticeRows.size(); ++i) {
    const PracticeRowText& row = kPracticeRows[i];
    names_[i].text = row.letter ? std::u16string(row.letter) : owner_.settings().Text(row.name);
    descriptions_[i].text = owner_.settings().Text(row.description);
  }
  names_[kLoop].selected = loopOn_ ? 1 : 0;
}

void PracticeMenu::ThemeLoaded() { BindLists(); }

void PracticeMenu::AttachLevel(InGameScreens& screens) {
  screens.bindPracticeProfile = [this](Player* player) { Open(player); };
  screens.buildPracticeLists = [this] { BuildLists(); };
}

void PracticeMenu::DetachLevel(InGameScreens& screens) {
  screens.bindPracticeProfile = nullptr;
  screens.buildPracticeLists = nullptr;
}

double PracticeMenu::SongPosition() const {
  if (const auto* inGame = dynamic_cast<const InGameMenus*>(&host_)) return inGame->SongPosition();
  return LevelSongTime();
}

double PracticeMenu::SongEndMs() const { return std::max(0.0, LevelSongLengthSeconds() * 1000.0); }

double PracticeMenu::SongDelayMs() const {
  const Song* song = owner_.session().Level().CurrentSong();
  return song && song->info ? static_cast<double>(song->info->delay) : 0.0;
}

void PracticeMenu::ReadSections() {
  const InGameState& ui = owner_.session().Level().ingame;
  sectionCount_ = std::clamp(ui.sectionCount, 0, std::min<int32_t>(kMaxSections, static_cast<int32_t>(ui.sections.size())));
  const double delay = SongDelayMs();
  sectionNames_.assign(static_cast<size_t>(sectionCount_), ListRow());
  sectionTimes_.assign(static_cast<size_t>(sectionCount_), ListRow());
  sectionPoints_.assign(static_cast<size_t>(sectionCount_), ListRow());
  sectionStart_.assign(static_cast<size_t>(sectionCount_), 0.0);
  for (int32_t i = 0; i < sectionCount_; ++i) {
    const size_t s = static_cast<size_t>(i);
    sectionStart_[s] = delay + ui.sections[s].timeMs;
    sectionNames_[s].text = ToWide(ui.sections[s].name);
    sectionTimes_[s].text = Clock(sectionStart_[s], false);
  }
}

void PracticeMenu::BuildLists() {
  ReadSections();
  const InGameState& ui = owner_.session().Level().ingame;
  owner_.session().Level().ingame.practiceMode = PracticeMode::kRows;
  // A new song opens the menu on its first row, not on the row the last song left.
  cursor = 0;
  sectionCursor = 0;
  startCursor_ = endCursor_ = chosenStart_ = chosenEnd_ = -1;
  // The level starts each song with the loop over the whole song.
  loopOn_ = ui.rangeFlag;
  names_[kLoop].selected = loopOn_ ? 1 : 0;
  pointA_ = ui.rangeStart;
  pointB_ = ui.rangeEnd;
  passes_ = Passes();
  seenA_ = pointA_;
  seenB_ = pointB_;
  BindLists();
}

void PracticeMenu::BindLists() {
  if (!theme_) return;
  // The theme makes new rows for the lists, which show no hover, lock or selection
  // yet: what the rows show is signalled to them afresh.
  hovered_ = hoveredSection_ = -1;
  shownLocked_.fill(0);
  shownSelected_.fill(0);
  shownSectionSelected_.assign(static_cast<size_t>(sectionCount_), 0);
  theme_->SetListItems("list_name", names_.data(), &cursor, kRows);
  theme_->SetListItems("list_description", descriptions_.data(), &cursor, kRows);
  theme_->SetListItems("list_section_name", sectionNames_.data(), &sectionCursor, sectionCount_);
  theme_->SetListItems("list_section_time", sectionTimes_.data(), &sectionCursor, sectionCount_);
  theme_->SetListItems("list_section_point", sectionPoints_.data(), &sectionCursor, sectionCount_);
  RefreshStates();
}

void PracticeMenu::Open(const Player* player) {
  seat_.Bind(player);
  SetMode(PracticeMode::kRows);
}

void PracticeMenu::AddPass(int32_t hits, int32_t misses) {
  if (passes_.count == 0 || (misses < passes_.bestMisses && hits > passes_.bestHits)) {
    passes_.bestHits = hits;
    passes_.bestMisses = misses;
  }
  passes_.totalHits += hits;
  passes_.totalMisses += misses;
  ++passes_.count;
}

void PracticeMenu::Raise(InGameAction action) {
  InGameState& ui = owner_.session().Level().ingame;
  ui.action = action;
  ui.actionPending = true;
}

void PracticeMenu::RequestResets(bool freshPass) {
  resetCounters_ = true;
  freshPass_ = freshPass_ || freshPass;
}

// A may lie before the song's start and B past its end: the level's jump to A lands
// on the start, and past the end the practice clock runs on until the song passes B.
void PracticeMenu::SetRange(double a, double b) {
  pointA_ = a;
  pointB_ = b;
  InGameState& ui = owner_.session().Level().ingame;
  ui.rangeStart = pointA_;
  ui.rangeEnd = pointB_;
}

// The level left the loop's span this frame (its jump back to A is pending): the
// first player's counts since the last jump are one pass.
void PracticeMenu::CountPass() {
  const InGameState& ui = owner_.session().Level().ingame;
  if (!ui.actionPending || ui.action != InGameAction::kJump || !loopOn_) return;
  const LevelState& level = Level();
  if (level.playerCount <= 0 || !level.players) return;
  const PlayerScore& s = level.players[0].score();
  AddPass(s.hits, s.misses);
}

void PracticeMenu::ApplyRequests() {
  if (resetCounters_ || pointA_ != seenA_ || pointB_ != seenB_) {
    passes_ = Passes();
    seenA_ = pointA_;
    seenB_ = pointB_;
  }
  if (freshPass_) {
    LevelState& level = Level();
    for (int32_t i = 0; level.players && i < level.playerCount; ++i) {
      PlayerScore& s = level.players[static_cast<size_t>(i)].score();
      s.hits = s.misses = s.overhits = 0;
    }
  }
  resetCounters_ = freshPass_ = false;
}

void PracticeMenu::Update() {
  LevelSession& session = owner_.session().Level();
  const InGameState& ui = session.ingame;
  if (!session.practice) return;
  CountPass();
  ApplyRequests();
  // The read-out's pass figures, over what the display wrote this frame.
  auto* inGame = dynamic_cast<InGameMenus*>(&host_);
  if (ScreenTheme* readout = inGame ? inGame->Theme(InGameMenus::Doc::kPractice) : nullptr) {
    const bool any = passes_.count > 0;
    auto number = [](int64_t v) { return ToWide(std::to_string(v)); };
    readout->SetText("best_hit_count", any ? number(passes_.bestHits) : u"");
    readout->SetText("best_miss_count", any ? number(passes_.bestMisses) : u"");
    readout->SetText("average_hit_count", any ? number(passes_.totalHits / passes_.count) : u"");
    readout->SetText("average_miss_count", any ? number(passes_.totalMisses / passes_.count) : u"");
  }
  if (!ui.practiceMenuOpen) return;
  rowLocked_ = sectionCount_ == 0;
  // FAULT-FIX: in the frame the level jumps back to A the presses wait for the next
  // frame. The pass was counted above; a press's request taking the jump's place would
  // leave the song past B with the players' counts kept, and the next frame's jump
  // would count the same pass again.
  if (!ui.actionPending) {
    // Every press of the frame acts, in order; the last request raised is the one the
    // level carries out.
    seat_.ForEachPress(owner_, events_, [&](int32_t, uint32_t id, const MenuActions& a) {
      MenuActions act = a;
      // Start closes the rows as back does.
      if (id == button::kStart && Mode() == PracticeMode::kRows) act.back = true;
      if (id == button::kBack) act.back = true;
      HandlePress(act);
      return true;
    });
  }
  ApplyRequests();
  RefreshStates();
}

void PracticeMenu::HandlePress(const MenuActions& a) {
  const int32_t last = sectionCount_ - 1;
  // Left steps as up does and right as down, in every mode.
  const bool earlier = a.up || a.left;
  if (earlier || a.down || a.right) {
    const int32_t step = earlier ? -1 : 1;
    if (Mode() == PracticeMode::kRows) {
      cursor = std::clamp(cursor + step, 0, kRows - 1);
    } else if (sectionCount_ > 0) {
      sectionCursor = sectionCursor + step < 0 ? last : sectionCursor + step > last ? 0 : sectionCursor + step;
      if (Mode() == PracticeMode::kChooseStart) {
        startCursor_ = sectionCursor;
        if (chosenEnd_ < 0) endCursor_ = sectionCursor;
      } else {
        endCursor_ = sectionCursor;
      }
    }
  }
  if (a.confirm) {
    owner_.presentation().PlaySound(Sound::kConfirm);
    if (Mode() == PracticeMode::kRows) {
      ConfirmRow();
    } else if (Mode() == PracticeMode::kChooseStart) {
      sectionCursor = chosenEnd_ >= 0 ? chosenEnd_ : startCursor_;
      endCursor_ = sectionCursor;
      SetMode(PracticeMode::kChooseEnd);
    } else {
      ChooseSections();
    }
  } else if (a.back) {
    owner_.presentation().PlaySound(Sound::kBack);
    if (Mode() == PracticeMode::kChooseEnd) {
      SetMode(PracticeMode::kChooseStart);
    } else if (Mode() == PracticeMode::kChooseStart) {
      SetMode(PracticeMode::kRows);
    } else {
      Raise(InGameAction::kClosePractice);
    }
  }
}

void PracticeMenu::ConfirmRow() {
  InGameState& ui = owner_.session().Level().ingame;
  const double position = SongPosition();
  switch (cursor) {
    case kPlayPause:
      Raise(InGameAction::kTogglePause);
      break;
    case kBackwards:
      RequestResets(true);
      Raise(InGameAction::kSkipBack);
      break;
    case kForward:
      RequestResets(true);
      Raise(InGameAction::kSkipForward);
      break;
    case kRestart:
      // A new pass from the start; the passes counted so far stay.
      freshPass_ = true;
      Raise(InGameAction::kRestart);
      break;
    case kSections:
      RequestResets(true);
      if (rowLocked_ || sectionCount_ == 0) break;
      startCursor_ = std::max(chosenStart_, 0);
      endCursor_ = std::max(chosenEnd_, 0);
      sectionCursor = startCursor_;
      SetMode(PracticeMode::kChooseStart);
      break;
    case kLoop:
      RequestResets(true);
      loopOn_ = !loopOn_;
      names_[kLoop].selected = loopOn_ ? 1 : 0;
      ui.rangeFlag = loopOn_;
      break;
    case kPointA:
      RequestResets(true);
      SetRange(position - kMarginMs, pointB_);
      if (theme_) theme_->TriggerEvent("section", "", "change_a");
      break;
    case kPointB:
      RequestResets(true);
      SetRange(pointA_, position + kMarginMs);
      if (theme_) theme_->TriggerEvent("section", "", "change_b");
      break;
    case kExit:
      Raise(InGameAction::kQuit);
      break;
    default:
      break;
  }
}

// The loop from the earlier of the two chosen sections to the start of the section
// after the later one (the song's end after the last), a second wider each side.
void PracticeMenu::ChooseSections() {
  chosenStart_ = startCursor_;
  chosenEnd_ = endCursor_;
  const int32_t lo = std::clamp(std::min(chosenStart_, chosenEnd_), 0, sectionCount_ - 1);
  const int32_t hi = std::clamp(std::max(chosenStart_, chosenEnd_), 0, sectionCount_ - 1);
  const double a = sectionStart_[static_cast<size_t>(lo)] - kMarginMs;
  const double b = hi == sectionCount_ - 1 ? SongEndMs() : sectionStart_[static_cast<size_t>(hi + 1)] + kMarginMs;
  SetRange(a, b);
  SetMode(PracticeMode::kRows);
  if (loopOn_) {
    owner_.session().Level().ingame.jumpPoint = pointA_;
    Raise(InGameAction::kJump);
  }
}

void PracticeMenu::SetMode(PracticeMode mode) {
  if (mode == Mode()) return;
  if (theme_) {
    theme_->TriggerEvent("state", std::to_string(static_cast<int32_t>(Mode())), "active_off");
    theme_->TriggerEvent("state", std::to_string(static_cast<int32_t>(mode)), "active_on");
  }
  owner_.session().Level().ingame.practiceMode = mode;
}

void PracticeMenu::RefreshStates() {
  if (!theme_) return;
  // Each event goes out only when the state it shows changes.
  names_[kSections].disabled = sectionCount_ == 0 ? 1 : 0;
  names_[kLoop].selected = loopOn_ ? 1 : 0;
  for (int32_t row = 0; row < kRows; ++row) {
    const size_t r = static_cast<size_t>(row);
    if (names_[r].disabled != shownLocked_[r]) {
      theme_->TriggerEvent("list_name", RowName(row), names_[r].disabled ? "disable_on" : "disable_off");
      shownLocked_[r] = names_[r].disabled;
    }
    if (names_[r].selected != shownSelected_[r]) {
      theme_->TriggerEvent("list_name", RowName(row), names_[r].selected ? "select_on" : "select_off");
      shownSelected_[r] = names_[r].selected;
    }
  }
  if (hovered_ != cursor) {
    if (hovered_ >= 0) theme_->TriggerEvent("list_name", RowName(hovered_), "hover_off");
    theme_->TriggerEvent("list_name", RowName(cursor), "hover_on");
    hovered_ = cursor;
  }
  const int32_t lo = std::min(startCursor_, endCursor_), hi = std::max(startCursor_, endCursor_);
  shownSectionSelected_.resize(static_cast<size_t>(sectionCount_), 0);
  for (int32_t i = 0; i < sectionCount_; ++i) {
    const size_t s = static_cast<size_t>(i);
    const bool isA = i == startCursor_, isB = i == endCursor_;
    sectionPoints_[s].text = isA && isB ? u"A+B" : isA ? u"A" : isB ? u"B" : u"";
    const uint8_t selected = startCursor_ >= 0 && i >= lo && i <= hi ? 1 : 0;
    sectionNames_[s].selected = selected;
    if (shownSectionSelected_[s] != selected) {
      theme_->TriggerEvent("list_section_name", RowName(i), selected ? "select_on" : "select_off");
      shownSectionSelected_[s] = selected;
    }
  }
  // The section list's hover goes with its cursor, in every mode; an empty list has no
  // row to light.
  const int32_t hoverSection = sectionCursor < sectionCount_ ? sectionCursor : -1;
  if (hoverSection != hoveredSection_) {
    if (hoveredSection_ >= 0) theme_->TriggerEvent("list_section_name", RowName(hoveredSection_), "hover_off");
    if (hoverSection >= 0) theme_->TriggerEvent("list_section_name", RowName(hoverSection), "hover_on");
    hoveredSection_ = hoverSection;
  }
  theme_->SetText("point_a", Clock(pointA_, true));
  theme_->SetText("point_b", Clock(pointB_, true));
  theme_->SetText("point_c", Clock(SongPosition(), true));
}

void PracticeMenu::Render(float screenWidth, float screenHeight) {
  (void)screenWidth, (void)screenHeight;
  const LevelSession& session = owner_.session().Level();
  if (theme_ && session.practice && session.ingame.practiceMenuOpen) theme_->Render(0, 0, 1);
}

}  // namespace menus
