// The lobby (menu 10): where the players of one network game meet between songs. It
// shows who is connected with their song state and who leads, the last chat lines,
// the song the leader chose, and while a game runs that this player is not in, its
// time and score. Only the leader starts, gives up the lead or chooses the song;
// everyone chats and may leave. What the server tells the lobby arrives through the
// operations below (the level's network handler calls them); the lobby answers
// through the game client.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text_lines.h"
#include "menus/screens/settings_menu.h"
#include "net/screens/net_screen_services.h"
#include "theme/menu_records.h"

namespace net {

class LobbyMenu : public menus::SettingsMenu {
 public:
  enum Row : int32_t { kStart = 0, kResign, kChoose, kSend, kRows };
  enum Wait : int32_t { kIdle = 0, kCheckAsked, kCheckDue, kNotFound, kLeaveConfirm };
  static constexpr int32_t kChatLines = 15;
  static constexpr int32_t kRosterSize = 50;
  static constexpr int32_t kChatLength = 70;

  LobbyMenu(menus::ScreenHost& host, NetScreenServices& net);
  ~LobbyMenu() override;
  std::string DocumentName() const override { return "menu_lobby"; }
  void Update() override;
  std::vector<std::u16string> MessageRows() const override;
  // Today's crowd button, and the music's change-song buttons while menu music plays.
  void Legend(menus::LegendHints& hints) const override;

  // The server's messages.
  void AddChatLine(const std::string& line);
  void SetChosenSong(int32_t value, const std::string& name, const std::string& hash);
  void ClearRoster();
  void AddRosterPlayer(int32_t id, int32_t state, const std::string& name);
  void BuildRoster();
  // A crowd sound of today's holiday (or the cowbell when the seasons are off).
  void PlayCrowdSound();
  // The chat entry ends when the game moves on to player select.
  void EndChatEntry();

  bool IsLeader() const;
  bool IsMajorityReady() const;

  // The last kChatLines lines, oldest first.
  const TextLines& Chat() const { return chat_; }
  int32_t RosterCount() const { return rosterCount_; }
  const theme::RosterSlot& Roster(int32_t i) const { return roster_[static_cast<size_t>(i)]; }
  int32_t WaitState() const { return waitState_; }
  const std::string& SongName() const { return songName_; }
  std::string chatEntry;

 protected:
  menu::Id BackMenu() const override { return menu::Id::kNetwork; }
  void HandleInput() override;
  void ThemeLoaded() override;
  void Enter(menu::Id from) override;

 private:
  void BuildSettings();
  void Select();
  void CheckChosenSong();
  void ForgetLastGamesSong();
  void SendState(RosterState state);
  void SendSession(int32_t code);
  void RefreshTexts();
  void BuildChatList();

  NetScreenServices& net_;
  menus::EventBuffer events_{};
  TextLines chat_;
  std::vector<menus::ListRow> chatRows_, rosterNames_, rosterStates_, rosterLeaders_;
  int32_t chatSelected_ = 0, rosterSelected_ = 0;
  std::array<theme::RosterSlot, kRosterSize> roster_{};
  int32_t rosterCount_ = 0;
  int32_t waitState_ = kIdle;
  bool typing_ = false;
  std::string songName_, songHash_;
};

}  // namespace net
