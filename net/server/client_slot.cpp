/*
 * Sends go through a per-slot byte queue. SendAll appends to outbox, and Flush pushes as much as
 * the socket takes, leaving the rest at the front for the next Flush. lastSendProgress is stamped
 * each time the queue moves, so a caller can tell when a peer has stalled. Close drains the queue
 * once, adds the farewell and resets the slot.
 */
#include "net/server/client_slot.h"

namespace net {

bool ClientSlot::SendAll(const uint8_t* data, size_t length, uint32_t nowMs) {
  if (socket == platform::net::kNoSocket) return false;
  // The message is refused whole, with nothing appended: with 62000 bytes queued, a 4000-byte
  // message makes 66000, past the 65536 limit.
  if (outbox.size() + length > kSendQueueLimit) {
    lastError = 10055;
    return false;
  }
  if (outbox.empty()) lastSendProgress = nowMs;
  outbox.append(reinterpret_cast<const char*>(data), length);
  return Flush(nowMs);
}

bool ClientSlot::Flush(uint32_t nowMs) {
  while (!outbox.empty()) {
    const platform::net::IoResult r = platform::net::Send(socket, outbox.data(), outbox.size());
    if (r.kind == platform::net::IoResult::kWouldBlock) return true;
    if (r.kind != platform::net::IoResult::kDone) {
      lastError = r.error;
      return false;
    }
    bytesSent += static_cast<uint32_t>(r.bytes);
    outbox.erase(0, r.bytes);
    lastSendProgress = nowMs;
  }
  lastSendProgress = nowMs;
  return true;
}

bool ClientSlot::Close() {
  if (connected && socket != platform::net::kNoSocket) {
    // What is queued goes first when the socket takes it; the farewell only when
    // nothing is left in front of it, so it never lands inside another message.
    const platform::net::IoResult r = platform::net::Send(socket, outbox.data(), outbox.size());
    // The farewell is sent only when one send took the whole queue.
    if (r.kind == platform::net::IoResult::kDone && r.bytes == outbox.size()) {
      const uint8_t farewell[2] = {1, 2};
      platform::net::Send(socket, farewell, sizeof farewell);
    }
  }
  platform::net::Close(socket);
  ResetAsNew();
  return true;
}

void ClientSlot::ResetAsNew() {
  socket = platform::net::kNoSocket;
  connected = false;
  state = SlotState::kNew;
  ready = false;
  name = "NO NAME";
  rosterState = 0;
  inGame = false;
  bytesSent = 0;
  bytesReceived = 0;
  songList.clear();
  kept = 0;
  outbox.clear();
  lastSendProgress = 0;
  lastError = 0;
}

}  // namespace net
