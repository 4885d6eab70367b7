// The game's one connection to a game server (its own, over the loopback address,
// or another machine's). It has no thread: the frame step calls Receive once a
// frame and the screens and the level send through Send, all on the main thread. It
// answers the server's handshake itself, keeps its id, its limbo state and its last
// status lines, and hands every game message to the installed handler once the
// server has let it in. Nothing here waits on the network except Connect, whose
// wait is bounded; a server that accepts but does not let the client in within the
// handshake's time is given up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/text_lines.h"
#include "net/protocol/net_message.h"
#include "net/server/client_slot.h"

namespace net {

class GameClient {
 public:
  using MessageHandler = std::function<void(const NetMessage&)>;

  GameClient();
  ~GameClient();
  GameClient(const GameClient&) = delete;
  GameClient& operator=(const GameClient&) = delete;

  // The caller sets the name and the password first.
  bool Connect(uint16_t port, const std::string& host);
  void Send(const NetMessage& message);
  void Receive();
  bool Disconnect();

  void SetMessageHandler(MessageHandler handler) { handler_ = std::move(handler); }
  void SetName(const std::string* name) { name_ = name; }
  void SetPassword(std::string password) { password_ = std::move(password); }
  // How long a connection may wait for the server to let it in (tests shorten it).
  void SetHandshakeTimeout(uint32_t ms) { handshakeTimeoutMs_ = ms; }

  bool Connected() const { return slot_.connected; }
  bool Authenticated() const { return slot_.connected && slot_.state == SlotState::kAuthenticated; }
  int32_t OwnId() const { return ownId_; }
  bool InLimbo() const { return limbo_; }
  bool BackToLobby() const { return backToLobby_; }
  void ClearBackToLobby() { backToLobby_ = false; }
  float LastGameScore() const { return lastScore_; }
  float LastGameTime() const { return lastTime_; }
  const TextLines& Status() const { return status_; }
  const ClientSlot& Slot() const { return slot_; }
  // The record the screens fill before Send.
  NetMessage outgoing;

 private:
  void AddStatus(const std::string& line) { status_.AddLine(line); }
  // A status line the server's message caused.
  void AddServerStatus(const std::string& line) { status_.AddLine(line, true); }
  void Lost(const std::string& why);
  void ReceiveMessages();
  void HandleControl(const NetMessage& m);

  ClientSlot slot_;
  TextLines status_;
  std::string password_;
  const std::string* name_ = nullptr;
  MessageHandler handler_;
  bool backToLobby_ = false;
  int32_t ownId_ = -1;
  bool limbo_ = false;
  float lastScore_ = 0.0f, lastTime_ = 0.0f;
  int connectTimeoutMs_ = 5000;
  // FAULT-FIX: a peer that takes the connection and never answers would hold the
  // client connected but never let in for the rest of the run, and every screen that
  // asks whether the game is connected would treat the player's next game as a network
  // one: song select would send its song to that peer and go to a lobby no server fills.
  // The server's own limit (kHandshakeTimeoutMs) is the bound: a server of this game
  // lets a client in at once or has dropped it by then.
  uint32_t handshakeTimeoutMs_ = kHandshakeTimeoutMs;
  uint32_t connectedAt_ = 0;
  std::vector<NetMessage> received_;
};

}  // namespace net
