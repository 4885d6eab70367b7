#include "net/screens/lobby_menu.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "core/lang_ids.h"
#include "core/settings.h"
#include "core/utils.h"
#include "game/game_message.h"
#include "game/level/level_session.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/text.h"
#include "song/song.h"
#include "song/song_list.h"

namespace net {
namespace {

bool SameHashIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The score file knows which parts the chart `hash` has.
bool HasChartRecord(const ScoreTable* scores, const std::string& hash) {
  return scores && scores->hasAvailability && scores->version >= 2 && SameHashIgnoringCase(scores->chartHash, hash);
}

constexpr int32_t kStartGame = 29;
constexpr int32_t kResignLead = 31;
constexpr int32_t kCrowdRequest = 33;

std::u16string Widen(const std::string& s) { return platform::Utf8ToUtf16(s); }

struct Crowd {
  int32_t firstSound;
  int32_t label;
};

// The crowd button's sound and label of a holiday.
Crowd CrowdOf(int holiday) {
  switch (holiday) {
    case 1: return {309, LANG("LANG_BUTTONS_SCREAM")};
    case 2: case 5: case 7: return {306, LANG("LANG_BUTTONS_FIREWORK")};
    case 3: return {312, LANG("LANG_BUTTONS_TURKEY")};
    case 4: return {303, LANG("LANG_BUTTONS_SLEIGH_BELLS")};
    case 9: return {315, LANG("LANG_BUTTONS_HARP")};
    default: return {300, LANG("LANG_BUTTONS_COWBELL")};
  }
}

}  // namespace

LobbyMenu::LobbyMenu(menus::ScreenHost& host, NetScreenServices& net) : SettingsMenu(host), net_(net) {
  chat_.Reset();
  chat_.limit = kChatLines;
  BuildSettings();
  net_.lobby = this;
}

LobbyMenu::~LobbyMenu() {
  if (net_.lobby == this) net_.lobby = nullptr;
}

void LobbyMenu::BuildSettings() {
  const menus::SettingsStore& texts = owner_.settings();
  const int32_t names[kRows][2] = {{LANG("LANG_LOBBY_START"), LANG("LANG_LOBBY_START_DESC")},
                                   {LANG("LANG_LOBBY_RESIGN"), LANG("LANG_LOBBY_RESIGN_DESC")},
                                   {LANG("LANG_LOBBY_CHOOSE"), LANG("LANG_LOBBY_CHOOSE_DESC")},
                                   {LANG("LANG_LOBBY_SEND"), LANG("LANG_LOBBY_SEND_DESC")}};
  for (int32_t i = 0; i < kRows; ++i) {
    theme::MenuSetting& s = settings.settings[i];
    s.name = texts.Text(names[i][0]);
    s.description = texts.Text(names[i][1]);
    s.kind = theme::SettingKind::kDisplay;
    s.groupId = 0;
  }
  settings.settings[kSend].boundNarrow = &chatEntry;
  settings.count = kRows;
}

void LobbyMenu::ThemeLoaded() {
  BuildLists();
  BuildChatList();
  BuildRoster();
}

void LobbyMenu::Enter(menu::Id) {
  // A game joined from the network settings or the server list starts without the
  // song of the last one; back from a song the lobby keeps the one chosen.
  ForgetLastGamesSong();
}

// The server tells a joining client its song in the same breath as it lets it in, so
// the song of the new game may come before the lobby opens: the last game's is let go
// as the new one begins (the network screens say so when they join), never after.
void LobbyMenu::ForgetLastGamesSong() {
  if (!host_.Hand().newNetGame) return;
  host_.Hand().newNetGame = false;
  songName_.clear();
}

bool LobbyMenu::IsLeader() const { return owner_.session().Level().leaderId == owner_.session().OwnId(); }

bool LobbyMenu::IsMajorityReady() const {
  if (rosterCount_ <= 0) return false;
  int32_t ready = 0;
  for (int32_t i = 0; i < rosterCount_; ++i)
    ready += roster_[static_cast<size_t>(i)].state == RosterStateIndex(RosterState::kSongLoaded) ? 1 : 0;
  return static_cast<float>(ready) / static_cast<float>(rosterCount_) > 0.5f;
}

void LobbyMenu::AddChatLine(const std::string& line) {
  chat_.AppendQuiet(line);
  owner_.presentation().PlaySound(static_cast<menus::Sound>(102));
  BuildChatList();
}

void LobbyMenu::BuildChatList() {
  // One row per line; the newest is the selected one, so the window shows the latest.
  chatRows_.assign(static_cast<size_t>(std::max(chat_.count, 0)), menus::ListRow{});
  for (size_t i = 0; i < chatRows_.size(); ++i) chatRows_[i].text = Widen(chat_.lines[i]);
  chatSelected_ = static_cast<int32_t>(chatRows_.size()) - 1;
  if (theme_) theme_->SetListItems("list_chat", chatRows_.data(), &chatSelected_, static_cast<int32_t>(chatRows_.size()));
}

void LobbyMenu::ClearRoster() {
  roster_.fill(theme::RosterSlot{});
  rosterCount_ = 0;
  BuildRoster();
}

void LobbyMenu::AddRosterPlayer(int32_t id, int32_t state, const std::string& name) {
  // The server never announces more than its slots; a further entry is dropped.
  if (rosterCount_ >= kRosterSize) return;
  roster_[static_cast<size_t>(rosterCount_)] = theme::RosterSlot{name, id, state};
  ++rosterCount_;
  BuildRoster();
}

void LobbyMenu::BuildRoster() {
  const menus::SettingsStore& texts = owner_.settings();
  const size_t n = static_cast<size_t>(rosterCount_);
  rosterNames_.assign(n, menus::ListRow{});
  rosterStates_.assign(n, menus::ListRow{});
  rosterLeaders_.assign(n, menus::ListRow{});
  const int32_t leader = owner_.session().Level().leaderId;
  for (size_t i = 0; i < n; ++i) {
    const theme::RosterSlot& e = roster_[i];
    rosterNames_[i].text = Widen(e.name);
    switch (static_cast<RosterState>(e.state)) {
      case RosterState::kChoosing: rosterStates_[i].text = texts.Text(LANG("LANG_LOBBY_WAITING")); break;
      case RosterState::kSongNotFound: rosterStates_[i].text = texts.Text(LANG("LANG_GENERAL_ERROR")); break;
      case RosterState::kSongLoaded: rosterStates_[i].text = texts.Text(LANG("LANG_GENERAL_READY")); break;
      case RosterState::kInGame: rosterStates_[i].text = texts.Text(LANG("LANG_LOBBY_IN_GAME")); break;
      default: break;
    }
    rosterLeaders_[i].text = texts.Text(e.id == leader ? LANG("LANG_LOBBY_LEADER") : LANG("LANG_LOBBY_FOLLOWER"));
  }
  rosterSelected_ = rosterCount_ - 1;
  if (!theme_) return;
  theme_->SetListItems("list_roster_name", rosterNames_.data(), &rosterSelected_, rosterCount_);
  theme_->SetListItems("list_roster_state", rosterStates_.data(), &rosterSelected_, rosterCount_);
  theme_->SetListItems("list_roster_leader", rosterLeaders_.data(), &rosterSelected_, rosterCount_);
}

void LobbyMenu::SendState(RosterState state) {
  if (!owner_.session().Connected()) return;
  menus::NetOut m;
  m.Set(SessionCode::kRosterState);
  m.a3() = RosterStateIndex(state);
  owner_.session().Send(m);
}

void LobbyMenu::SendSession(int32_t code) {
  if (!owner_.session().Connected()) return;
  menus::NetOut m;
  m.type = static_cast<int32_t>(MessageType::kSession);
  m.code = code;
  owner_.session().Send(m);
}

void LobbyMenu::SetChosenSong(int32_t, const std::string& name, const std::string& hash) {
  ForgetLastGamesSong();
  songHash_ = hash;
  songName_ = name;
  // The leader chose it and has it.
  if (IsLeader()) return;
  waitState_ = kCheckAsked;
  SendState(RosterState::kChoosing);
}

void LobbyMenu::CheckChosenSong() {
  SongRecord* record = owner_.session().Library().FindByHash(songHash_);
  if (!record) {
    waitState_ = kNotFound;
    SendState(RosterState::kSongNotFound);
    return;
  }
  LevelSession& level = owner_.session().Level();
  if (Song* slots = level.Slots()) {
    Song& song = slots[0];
    song.folder = record->folder;
    song.LoadInfo();
    song.LoadScores();
    // Player select offers the parts the score file's chart record names. A song this
    // machine has never chosen or played has no such record yet (or one of an older
    // chart), and every box would be dropped at once: read the chart now, as the song
    // screen does for the leader, which writes the record.
    if (!HasChartRecord(song.scores.get(), songHash_)) {
      Song analysed;
      analysed.Load(record->folder);
      song.LoadScores();
    }
    level.songCount = 1;
    level.songIndex = 0;
  }
  waitState_ = kIdle;
  SendState(RosterState::kSongLoaded);
}

void LobbyMenu::EndChatEntry() {
  if (typing_) net_.EndTextEntry();
  typing_ = false;
  settings.editing = 0;
  chatEntry.clear();
}

void LobbyMenu::Update() {
  settings.SyncFromBindings();
  if (waitState_ == kCheckAsked) {
    waitState_ = kCheckDue;  // one frame shows the searching box first
  } else if (waitState_ == kCheckDue) {
    CheckChosenSong();
  }
  if (typing_ && net_.TakeTextEntryDone()) {
    typing_ = false;
    settings.editing = 0;
    if (settings.cursor == kSend && !chatEntry.empty()) {
      const std::string line = owner_.settings().Record().NETNAME + ": " + chatEntry;
      AddChatLine(line);
      if (owner_.session().Connected()) {
        menus::NetOut m;
        m.Set(GameCode::kChat);
        m.str1 = line;
        owner_.session().Send(m);
      }
    }
    chatEntry.clear();
  }
  const bool leader = IsLeader();
  settings.settings[kStart].locked = leader && IsMajorityReady() ? 0 : 1;
  settings.settings[kResign].locked = leader ? 0 : 1;
  settings.settings[kChoose].locked = leader ? 0 : 1;
  settings.settings[kSend].locked = 0;
  UpdateListStates();
  RefreshTexts();
  HandleInput();
}

void LobbyMenu::RefreshTexts() {
  if (!theme_) return;
  theme_->SetText("current_song", Widen(songName_));
  theme_->SetText("self_leader", IsLeader() ? u"True" : u"False");
  theme_->SetText("limbo_state", net_.InLimbo() ? u"True" : u"False");
  theme_->SetText("jukebox_name", Widen(host_.JukeboxLine()));
  const float time = net_.LastGameTime();
  std::u16string minutes, seconds;
  FormatMinutesSeconds(time, &minutes, &seconds);
  theme_->SetText("game_time", (time > 0 ? u"-" : u"") + minutes + u":" + seconds);
  // HARDENING: the score is a peer's float, any value; it is held to what an int32_t
  // holds before it is truncated (a conversion out of range is undefined).
  const double score = net_.LastGameScore();
  const double bounded = std::clamp(score, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                    static_cast<double>(std::numeric_limits<int32_t>::max()));
  theme_->SetText("game_score", std::isfinite(score) ? platform::FormatIntW(static_cast<int32_t>(bounded)) : u"0");
}

void LobbyMenu::Legend(menus::LegendHints& hints) const {
  menus::SettingsStore& texts = owner_.settings();
  const Crowd crowd = CrowdOf(texts.Record().SEASONALTHEMES ? GetHolidayId() : 0);
  hints[menus::LegendHints::kFunction] = texts.Text(crowd.label);
  if (texts.Record().mixer.MENUMUSIC != 0) hints[menus::LegendHints::kLeftRight] = texts.Text(LANG("LANG_BUTTONS_CHANGE_SONG"));
}

void LobbyMenu::PlayCrowdSound() {
  const Crowd crowd = CrowdOf(owner_.settings().Record().SEASONALTHEMES ? GetHolidayId() : 0);
  // Seeded from the millisecond clock at every press, so presses of one millisecond
  // ring alike.
  platform::SRand(platform::TimeGetTime());
  owner_.presentation().PlaySound(static_cast<menus::Sound>(crowd.firstSound + platform::Rand() % 3));
}

void LobbyMenu::Select() {
  switch (waitState_) {
    case kIdle: break;
    case kNotFound: waitState_ = kIdle; return;
    case kLeaveConfirm:
      owner_.presentation().PlaySound(menus::Sound::kBack);
      waitState_ = kIdle;
      EndChatEntry();
      net_.Disconnect();
      if (net_.Hosting()) net_.StopHosting();
      Request(menu::Id::kNetwork);
      return;
    default: return;
  }
  owner_.presentation().PlaySound(menus::Sound::kConfirm);
  const bool leader = IsLeader();
  switch (settings.cursor) {
    case kStart:
      if (!leader || !IsMajorityReady()) return;
      owner_.presentation().PlaySound(menus::Sound::kConfirm);
      SendSession(kStartGame);
      Request(menu::Id::kPlayerSelect);
      break;
    case kResign:
      if (!leader) return;
      owner_.presentation().PlaySound(menus::Sound::kConfirm);
      SendSession(kResignLead);
      break;
    case kChoose:
      if (!leader) return;
      owner_.presentation().PlaySound(menus::Sound::kConfirm);
      Request(menu::Id::kSongSelect);
      break;
    case kSend:
      owner_.presentation().PlaySound(menus::Sound::kConfirm);
      net_.BeginTextEntry(&chatEntry, TextLimits{kChatLength, true, false, false, true});
      settings.editing = 1;
      typing_ = true;
      break;
    default: break;
  }
}

void LobbyMenu::HandleInput() {
  menus::ForEachPress(owner_, events_, [&](int32_t c, uint32_t, const menus::MenuActions& a) {
    if (waitState_ == kIdle) {
      // One row at a time, locked rows too: confirming one only sounds. While the chat
      // line is typed in edit mode they step nothing; after another controller's Back
      // they move the cursor, and the keyboard's Enter then sends only from the chat row.
      if (a.up) settings.Up();
      if (a.down) settings.Down();
    }
    // FAULT-FIX: while the chat line is typed, a controller's Confirm on the row would
    // bind the field again, and binding makes the line typed so far the text Esc
    // restores: Esc would then send the half-typed line instead of dropping it. The
    // press is ignored there; the message boxes still take it.
    if (a.confirm && !(typing_ && waitState_ == kIdle)) Select();
    if (a.back) {
      if (waitState_ == kIdle) {
        owner_.presentation().PlaySound(menus::Sound::kBack);
        if (settings.editing) {
          // Only the row leaves edit mode: the field keeps the line, and the
          // keyboard's Enter still sends it.
          settings.editing = 0;
        } else {
          waitState_ = kLeaveConfirm;
        }
      } else if (waitState_ == kNotFound || waitState_ == kLeaveConfirm) {
        waitState_ = kIdle;
      }
    }
    if (a.extra) {
      SendSession(kCrowdRequest);
      PlayCrowdSound();
    }
    // Left and right walk the menu music while the players wait, as on the main menu.
    if (a.left) Request(menu::Id::kJukeboxPrevious);
    if (a.right) Request(menu::Id::kJukeboxNext);
    if (a.profileBox) owner_.seats[static_cast<size_t>(c)].RequestBox();
    return true;
  });
}

std::vector<std::u16string> LobbyMenu::MessageRows() const {
  const menus::SettingsStore& texts = owner_.settings();
  switch (waitState_) {
    case kCheckAsked:
    case kCheckDue:
      return {u"", texts.Text(LANG("LANG_LOBBY_SEARCH_1")), Widen(songName_), texts.Text(LANG("LANG_LOBBY_SEARCH_2")), u""};
    case kNotFound:
      return {u"", texts.Text(LANG("LANG_LOBBY_NOT_FOUND_1")), Widen(songName_),
              texts.Text(LANG("LANG_LOBBY_NOT_FOUND_2")), u""};
    case kLeaveConfirm:
      return {u"", texts.Text(LANG("LANG_LOBBY_QUIT_CONFIRM_1")), texts.Text(LANG("LANG_LOBBY_QUIT_CONFIRM_2")),
              texts.Text(LANG("LANG_LOBBY_QUIT_CONFIRM_3")), u""};
    default: return {};
  }
}

}  // namespace net
