/*
 * Builds one player box's lists: from the current song's part availability and the device kind it
 * collects the playable instruments, then the skills of the chosen one, starting each list on the
 * profile's favourite. It writes the rows' texts and signals the theme only where hover, state or
 * the Expert Plus lock changed. While connected, it sends the box's choice and the player's
 * details to the server. CollectSkills reads ChosenInstrument, so it must follow
 * CollectInstruments. The shown* fields hold what the theme last showed, with -1 meaning nothing
 * yet.
 */
#include "menus/screens/player_slot.h"

#include <algorithm>

#include "core/lang_ids.h"
#include "core/settings.h"
#include "core/utils.h"
#include "game/lane_map.h"
#include "game/level/level_session.h"
#include "menus/screen_input.h"
#include "song/instrument.h"
#include "song/song.h"

namespace menus {
namespace {

// The instruments' names are consecutive texts in `Instrument` order.
static_assert(LANG("LANG_INSTRUMENT_KEYS_REAL") - LANG("LANG_INSTRUMENT_DRUMS") == kInstrumentCount - 1);

// Indexed by skill value 0 to 4, the range RefreshTexts clamps into.
constexpr std::array<int32_t, 5> kSkillNames{LANG("LANG_SKILL_EASY"), LANG("LANG_SKILL_MEDIUM"), LANG("LANG_SKILL_HARD"),
                                             LANG("LANG_SKILL_EXPERT"), LANG("LANG_SKILL_EXPERT_PLUS")};

// The profile's favourite skill for an instrument kind.
int32_t FavouriteSkill(const Profile& p, int32_t kind) {
  // Any kind not listed, kNoInstrument included, falls back to 3, the Expert entry of kSkillNames.
  switch (static_cast<Instrument>(kind)) {
    case Instrument::drums: return p.FAVOURITEDRUMSSKILL;
    case Instrument::bass: return p.FAVOURITEBASSSKILL;
    case Instrument::guitar: return p.FAVOURITEGUITARSKILL;
    case Instrument::keys: return p.FAVOURITEKEYSSKILL;
    case Instrument::drums_adv: case Instrument::drums_real: return p.FAVOURITEREALDRUMSSKILL;
    case Instrument::bass_real: return p.FAVOURITEREALBASSSKILL;
    case Instrument::keys_adv: case Instrument::keys_real: return p.FAVOURITEREALKEYSSKILL;
    default: return 3;
  }
}

}  // namespace

// Leaves one unknown instrument row and one skill 0, so neither list is ever empty. The -1 shown
// values make RefreshStates send every hover and state again. Before a theme is loaded, BuildLists
// returns at once.
void PlayerSlot::Reset() {
  instrumentRow = 0;
  shownInstrumentRow = -1;
  instruments.fill(kNoInstrument);
  instrumentCount = 1;
  skillRow = 0;
  shownSkillRow = -1;
  skills.fill(0);
  skillCount = 1;
  state = SlotState::kEmpty;
  shownState = -1;
  ready = leaving = remote = hasController = false;
  playerId = -1;
  controllerIndex = -1;
  remoteProfile.drumLaneSwitch = 0;
  BuildLists();
}

bool PlayerSlot::LoadTheme(const std::u16string& dynamicFolder) {
  // A fresh theme has no state lit, so the -1 forces RefreshStates to clear all four state rows
  // and light the current one.
  shownState = -1;
  theme_ = owner_.presentation().LoadTheme("menu_playerslot", dynamicFolder);
  if (!theme_) return false;
  return BuildLists();
}

const Song* PlayerSlot::CurrentSong() const { return owner_.session().Level().CurrentSong(); }

Profile* PlayerSlot::PlayerProfile() {
  if (remote) return &remoteProfile;
  if (controllerIndex < 0 || controllerIndex >= kMaxControllers) return nullptr;
  return &owner_.seats[static_cast<size_t>(controllerIndex)].profile;
}

int32_t PlayerSlot::DeviceKind() const { return remote ? remoteKind : owner_.devices().Kind(controllerIndex); }

bool PlayerSlot::BuildLists() {
  if (!theme_) return false;
  theme_->SetListItems("list_instrument", instrumentRows_.data(), &instrumentRow, instrumentCount);
  // The difficulty list shares instrumentRow as its cursor, so it moves together with the
  // instrument list.
  theme_->SetListItems("list_difficulty", difficultyRows_.data(), &instrumentRow, instrumentCount);
  theme_->SetListItems("list_skill", skillRows_.data(), &skillRow, skillCount);
  RefreshTexts();
  return true;
}

void PlayerSlot::RefreshTexts() {
  const Song* song = CurrentSong();
  for (int32_t i = 0; i < instrumentCount; ++i) {
    const int32_t k = instruments[static_cast<size_t>(i)];
    // kNoInstrument shows the unknown text with difficulty "-1". A value outside 0..14 other than
    // that leaves the row's text as it was.
    if (k == kNoInstrument) {
      instrumentRows_[static_cast<size_t>(i)].text = owner_.settings().Text(LANG("LANG_GENERAL_UNKNOWN"));
      difficultyRows_[static_cast<size_t>(i)].text = u"-1";
    } else if (k >= 0 && k < 15) {
      instrumentRows_[static_cast<size_t>(i)].text = owner_.settings().Text(LANG("LANG_INSTRUMENT_DRUMS") + k);
      // Without a song or its info, the difficulty reads 0.
      const int32_t rating = song && song->info ? song->info->InstrumentDifficulty(k) : 0;
      difficultyRows_[static_cast<size_t>(i)].text = ToWide(std::to_string(rating));
    }
  }
  const int32_t chosen = ChosenInstrument();
  // For these four kinds the Expert Plus row (value 4) is disabled and the theme told. Other rows
  // are always enabled.
  const bool fiveFret = chosen == 1 || chosen == 2 || chosen == 10 || chosen == 11;
  for (int32_t j = 0; j < skillCount; ++j) {
    ListRow& row = skillRows_[static_cast<size_t>(j)];
    const int32_t value = std::clamp(skills[static_cast<size_t>(j)], 0, 4);
    row.text = owner_.settings().Text(kSkillNames[static_cast<size_t>(value)]);
    if (value == 4) {
      row.disabled = fiveFret;
      if (theme_) theme_->TriggerEvent("list_skill", RowName(j), fiveFret ? "disable_on" : "disable_off");
    } else {
      row.disabled = 0;
    }
  }
  RefreshStates();
}

void PlayerSlot::RefreshStates() {
  if (!theme_) return;
  if (instrumentRow != shownInstrumentRow) {
    if (shownInstrumentRow >= 0) {
      theme_->TriggerEvent("list_instrument", RowName(shownInstrumentRow), "hover_off");
      theme_->TriggerEvent("list_difficulty", RowName(shownInstrumentRow), "hover_off");
    }
    theme_->TriggerEvent("list_instrument", RowName(instrumentRow), "hover_on");
    theme_->TriggerEvent("list_difficulty", RowName(instrumentRow), "hover_on");
    shownInstrumentRow = instrumentRow;
  }
  if (skillRow != shownSkillRow) {
    if (shownSkillRow >= 0) theme_->TriggerEvent("list_skill", RowName(shownSkillRow), "hover_off");
    theme_->TriggerEvent("list_skill", RowName(skillRow), "hover_on");
    shownSkillRow = skillRow;
  }
  const int32_t st = static_cast<int32_t>(state);
  if (st != shownState) {
    // After a reset or a new theme, every state row is switched off, since the theme's earlier
    // state is unknown.
    if (shownState < 0) {
      for (int32_t r = 0; r < 4; ++r) theme_->TriggerEvent("state", RowName(r), "active_off");
    } else {
      theme_->TriggerEvent("state", RowName(shownState), "active_off");
    }
    theme_->TriggerEvent("state", RowName(st), "active_on");
    shownState = st;
  }
  // A box with neither a controller nor a remote player shows the join prompt and no name.
  const Profile* p = (hasController || remote) ? PlayerProfile() : nullptr;
  if (!p) {
    theme_->SetText("player_name", u"");
    theme_->SetText("player_ready", owner_.settings().Text(LANG("LANG_PLAYER_PRESS_GREEN")));
    theme_->SetText("player_type", u"Human");
    theme_->SetText("player_location", u"Local");
    return;
  }
  theme_->SetText("player_name", ToWide(p->PLAYERNAME));
  theme_->SetText("player_ready", owner_.settings().Text(ready ? LANG("LANG_GENERAL_READY") : LANG("LANG_PLAYER_NOT_READY")));
  // Any assist flag in the profile makes the player read as a bot.
  const bool bot = p->DRUMSASSIST || p->GUITARASSIST || p->KEYSASSIST || p->DANCEASSIST;
  theme_->SetText("player_type", bot ? u"Bot" : u"Human");
  theme_->SetText("player_location", remote ? u"Remote" : u"Local");
}

bool PlayerSlot::CollectInstruments() {
  instrumentRow = 0;
  instrumentCount = 0;
  const Song* song = CurrentSong();
  const int32_t device = DeviceKind();
  for (int32_t k = 0; k < 15; ++k) {
    // avail[0] is whether the part exists, and avail[1..5] are its five difficulties. Without song
    // scores all stay false, so no part is offered.
    bool avail[6] = {false, false, false, false, false, false};
    if (song && song->scores) {
      const Availability& a = song->scores->availability[static_cast<size_t>(k)];
      avail[0] = a.present != 0;
      for (int32_t d = 0; d < 5; ++d) avail[d + 1] = a.difficulty[static_cast<size_t>(d)] != 0;
    }
    if (LaneMap::CanPlayPart(device, k, avail)) instruments[static_cast<size_t>(instrumentCount++)] = k;
  }
  // No playable part leaves one unknown row and marks the box as leaving, with its state
  // unchanged.
  if (instrumentCount == 0) {
    instruments.fill(kNoInstrument);
    instrumentCount = 1;
    leaving = true;
    BuildLists();
    return true;
  }
  state = SlotState::kInstrument;
  const Profile* p = PlayerProfile();
  // A pad, the keyboard or a dance mat has no favourite of its own: it starts on the
  // drums where the song has them, else on the first part it can play. Song select's
  // automatic score filter shows that part's scores for it.
  int32_t favourite = InstrumentIndex(Instrument::drums);
  if (p) {
    switch (device) {
      case 0: case 5: favourite = p->FAVOURITEDRUMS; break;
      case 1: favourite = p->FAVOURITEGUITAR; break;
      case 4: favourite = p->FAVOURITEKEYS; break;
      case 6: favourite = p->FAVOURITEREALGUITAR; break;
      default: break;
    }
  }
  // A favourite that is not among the collected parts leaves the first row chosen.
  for (int32_t i = 0; i < instrumentCount; ++i)
    if (instruments[static_cast<size_t>(i)] == favourite) { instrumentRow = i; break; }
  BuildLists();
  return true;
}

bool PlayerSlot::CollectSkills() {
  const int32_t kind = ChosenInstrument();
  const Song* song = CurrentSong();
  skillCount = 0;
  // A chosen kind that is not an instrument index, such as kNoInstrument, collects nothing, so the
  // box is marked as leaving.
  for (int32_t d = 0; d < 5 && IsInstrumentIndex(kind); ++d) {
    if (song && song->scores && song->scores->availability[static_cast<size_t>(kind)].difficulty[static_cast<size_t>(d)])
      skills[static_cast<size_t>(skillCount++)] = d;
  }
  if (skillCount == 0) {
    skillCount = 1;
    skills.fill(0);
    leaving = true;
    BuildLists();
    return true;
  }
  const Profile* p = PlayerProfile();
  const int32_t favourite = p ? FavouriteSkill(*p, kind) : 3;
  skillRow = 0;
  // below tracks the last skill under the favourite, and -2 marks an exact match. The collected
  // skills ascend. Examples: skills {0,1,2} with favourite 3 gives row 2; {2,3,4} gives row 1, the
  // match; {3,4} with favourite 1 has none lower and keeps row 0.
  int32_t below = -1;
  for (int32_t j = 0; j < skillCount; ++j) {
    if (skills[static_cast<size_t>(j)] == favourite) { below = -2; skillRow = j; break; }
    if (skills[static_cast<size_t>(j)] < favourite) below = j;
  }
  if (below >= 0) skillRow = below;
  BuildLists();
  return true;
}

// Sends the row indices and the state, not the instrument or skill values; nothing is sent
// offline.
void PlayerSlot::SendSelection() {
  if (!owner_.session().Connected()) return;
  NetOut m;
  m.Set(GameCode::kSlotState);
  m.a2() = playerId;
  m.a3() = static_cast<int32_t>(state);
  m.a4() = instrumentRow;
  m.a5() = skillRow;
  owner_.session().Send(m);
}

bool PlayerSlot::SendPlayerInfo() {
  if (!owner_.session().Connected()) return true;
  const Profile* p = PlayerProfile();
  if (!p) return true;
  NetOut m;
  m.Set(SessionCode::kPlayerInfo);
  m.a2() = playerId;
  m.str1 = p->PLAYERNAME;
  // b keeps a value's low byte. a3 packs the four assist flags one per byte, drums lowest: guitar
  // assist 1 alone gives 0x100.
  const auto b = [](int32_t v) { return static_cast<uint32_t>(v) & 0xffu; };
  m.a3() = static_cast<int32_t>(b(p->DRUMSASSIST) | b(p->GUITARASSIST) << 8 | b(p->KEYSASSIST) << 16 | b(p->DANCEASSIST) << 24);
  const bool keyboard = owner_.devices().IsKeyboard(controllerIndex);
  // The keyboard's lane count comes from the settings and any other device's from the device. Five
  // lanes are flagged only for kind 0.
  const int32_t lanes = keyboard ? (owner_.settings().Record().KEYBOARDDRUMLANECOUNT) : owner_.devices().DrumLanes(controllerIndex);
  const bool fiveLane = ChosenInstrument() == 0 && (lanes == 5 || p->LEGACYDRUMLANECOUNT == 5);
  // Top-byte flags: 1 five lanes, 2 lefty, 4 lefty drums, 8 freestyle type 1.
  const uint32_t flags = (fiveLane ? 1u : 0u) | (p->LEFTY ? 2u : 0u) | (p->LEFTYDRUMS ? 4u : 0u) |
                         (p->FOURLANEFREESTYLETYPE == 1 ? 8u : 0u);
  // a4 bytes from low to high: device kind, neck angle, whammy effect, then the flags. The result
  // is true on every path.
  m.a4() = static_cast<int32_t>(b(DeviceKind()) | b(p->NECKANGLE) << 8 | b(p->WHAMMYFX) << 16 | flags << 24);
  m.a5() = p->NECKSPEED;
  owner_.session().Send(m);
  return true;
}

}  // namespace menus
