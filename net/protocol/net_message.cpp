/*
 * Packs and unpacks NetMessages using kTable, which names, for each (type, code) pair, the fields
 * that follow the two header bytes. FieldsOf looks a pair up, PackedSize and Pack walk that list
 * to size and write a message, and UnpackMessages walks it to read one. Integers travel as four
 * little-endian bytes, and texts as a four-byte length followed by their bytes. UnpackMessages
 * returns where the first incomplete message begins, so a caller can keep those bytes and try
 * again once more arrive.
 */
#include "net/protocol/net_message.h"

#include <array>
#include <bit>
#include <cstring>

#include "core/log.h"
#include "platform/text.h"

namespace net {
namespace {

using F = Field;

// Only the first `count` entries of `fields` are used; FieldsOf returns a span of that length.
struct PairFields {
  uint32_t type;
  uint32_t code;
  std::array<Field, 5> fields;
  uint8_t count;
};

// Every pair that carries fields; any other pair is the header alone.
constexpr PairFields kTable[] = {
    {kControlMessage, control::kAuthenticated, {F::kA3}, 1},
    {kControlMessage, control::kVersion, {F::kA6}, 1},
    {kControlMessage, control::kPassword, {F::kStr1}, 1},
    {kControlMessage, 15, {F::kA3}, 1},  // a code nothing here sends; its a3 still travels
    {kControlMessage, control::kNetName, {F::kStr1}, 1},
    {kControlMessage, control::kPlayerInfo, {F::kA2, F::kA3, F::kA4, F::kA5, F::kStr1}, 5},
    {kControlMessage, control::kJoinPlayer, {F::kA3}, 1},
    {kControlMessage, control::kLeavePlayer, {F::kA2}, 1},
    {kControlMessage, control::kChooseSong, {F::kA3, F::kStr1, F::kStr2}, 3},
    {kControlMessage, control::kRosterState, {F::kA3}, 1},
    {kControlMessage, control::kGameType, {F::kA3}, 1},
    {kControlMessage, control::kSongListHash, {F::kStr1}, 1},
    {kControlMessage, control::kSessionStatus, {F::kA6, F::kA7}, 2},
    {kGameMessage, Code(GameCode::kNoteHit), {F::kA2, F::kA3}, 2},
    {kGameMessage, Code(GameCode::kPress), {F::kA2, F::kA3, F::kA4}, 3},
    {kGameMessage, Code(GameCode::kFretState), {F::kA2, F::kA3}, 2},
    {kGameMessage, Code(GameCode::kEnergy), {F::kA2}, 1},
    {kGameMessage, Code(GameCode::kMiss), {F::kA2, F::kA3}, 2},
    {kGameMessage, Code(GameCode::kReserved), {F::kA2, F::kA3}, 2},
    {kGameMessage, Code(GameCode::kOtherPlayerLeft), {F::kA2}, 1},
    {kGameMessage, Code(GameCode::kYourPlayerJoined), {F::kA2, F::kA3}, 2},
    {kGameMessage, Code(GameCode::kYourPlayerLeft), {F::kA2}, 1},
    {kGameMessage, Code(GameCode::kSlotState), {F::kA2, F::kA3, F::kA4, F::kA5}, 4},
    {kGameMessage, Code(GameCode::kChat), {F::kStr1}, 1},
    {kGameMessage, Code(GameCode::kLeader), {F::kA3}, 1},
    {kGameMessage, Code(GameCode::kOtherPlayerJoined), {F::kA2}, 1},
    {kGameMessage, Code(GameCode::kCurrentSong), {F::kA3, F::kStr1, F::kStr2}, 3},
    {kGameMessage, Code(GameCode::kRosterEntry), {F::kA3, F::kA4, F::kStr1}, 3},
    {kGameMessage, Code(GameCode::kPlayerInfo), {F::kA2, F::kA3, F::kA4, F::kA5, F::kStr1}, 5},
    {kGameMessage, Code(GameCode::kScoreState), {F::kA2, F::kA3, F::kA4, F::kA6, F::kA7}, 5},
    {kGameMessage, Code(GameCode::kEnergyFlag), {F::kA2, F::kA3}, 2},
    {kGameMessage, Code(GameCode::kGameType), {F::kA3}, 1},
    {kGameMessage, Code(GameCode::kCommonListHash), {F::kStr1}, 1},
};

int32_t& IntField(NetMessage& m, Field f) {
  switch (f) {
    case F::kA2: return m.a2;
    case F::kA3: return m.a3;
    case F::kA4: return m.a4;
    case F::kA5: return m.a5;
    case F::kA6: return m.a6;
    // String fields never reach here: Pack and UnpackMessages test IsString first, so the default
    // serves kA7 alone.
    default: return m.a7;
  }
}

// Casts away const only to reuse the switch; the value is read, never written.
int32_t IntField(const NetMessage& m, Field f) { return IntField(const_cast<NetMessage&>(m), f); }

bool IsString(Field f) { return f == F::kStr1 || f == F::kStr2; }

std::string& StringField(NetMessage& m, Field f) { return f == F::kStr1 ? m.str1 : m.str2; }
const std::string& StringField(const NetMessage& m, Field f) { return f == F::kStr1 ? m.str1 : m.str2; }

// Low byte first: 0x01020304 is written as 04 03 02 01. No bound is checked here; Pack checks the
// whole size first.
void WriteU32(uint8_t* buffer, size_t& pos, uint32_t v) {
  for (int i = 0; i < 4; ++i) buffer[pos++] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t ReadU32(const uint8_t* buffer, size_t pos) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(buffer[pos + static_cast<size_t>(i)]) << (8 * i);
  return v;
}

}  // namespace

std::span<const Field> FieldsOf(uint32_t type, uint32_t code) {
  // Only the low byte of type and code goes on the wire, so a type of 0x101 finds the same entry
  // as 1, matching what Pack writes.
  type &= 0xFFu;
  code &= 0xFFu;
  for (const PairFields& p : kTable)
    if (p.type == type && p.code == code) return {p.fields.data(), p.count};
  return {};
}

void NetMessage::Clear() { *this = NetMessage(); }

size_t NetMessage::PackedSize() const {
  // Two header bytes, four per integer, four plus the length per text. For kChooseSong with str1
  // "ab" and str2 empty, that is 2 + 4 + 6 + 4 = 16.
  size_t size = 2;
  for (Field f : FieldsOf(type, code)) size += IsString(f) ? 4 + StringField(*this, f).size() : 4;
  return size;
}

bool NetMessage::Pack(uint8_t* buffer, size_t capacity, size_t& pos) const {
  // Testing pos > capacity first keeps capacity - pos from wrapping round.
  if (pos > capacity || PackedSize() > capacity - pos) return false;
  buffer[pos++] = static_cast<uint8_t>(type);
  buffer[pos++] = static_cast<uint8_t>(code);
  for (Field f : FieldsOf(type, code)) {
    if (IsString(f)) {
      WriteStringField(buffer, pos, StringField(*this, f));
    } else {
      WriteU32(buffer, pos, static_cast<uint32_t>(IntField(*this, f)));
    }
  }
  return true;
}

// The bits are kept exactly: 1.0f stored through SetA6Float makes a6 0x3F800000.
float NetMessage::A6AsFloat() const { return std::bit_cast<float>(a6); }
float NetMessage::A7AsFloat() const { return std::bit_cast<float>(a7); }
void NetMessage::SetA6Float(float value) { a6 = std::bit_cast<int32_t>(value); }
void NetMessage::SetA7Float(float value) { a7 = std::bit_cast<int32_t>(value); }

void WriteStringField(uint8_t* buffer, size_t& pos, const std::string& text) {
  WriteU32(buffer, pos, static_cast<uint32_t>(text.size()));
  if (!text.empty()) std::memcpy(buffer + pos, text.data(), text.size());
  pos += text.size();
}

int32_t PortNumber(const std::string& text) {
  const int32_t value = platform::AtoI(text);
  // "70000" and "-5" both give 0.
  return value >= 0 && value <= 65535 ? value : 0;
}

bool ReadStringField(const uint8_t* buffer, size_t& pos, size_t n, std::string& target) {
  target.clear();
  // pos > n is tested first so that n - pos cannot wrap; after it, n - pos - 4 below is at least
  // 0.
  if (pos > n || n - pos < 4) return false;
  const uint32_t length = ReadU32(buffer, pos);
  if (length > n - pos - 4) return false;
  target.assign(reinterpret_cast<const char*>(buffer + pos + 4), length);
  // pos advances only on success, but the target is already emptied on failure.
  pos += 4 + length;
  return true;
}

size_t UnpackMessages(const uint8_t* buffer, size_t n, NetMessage* out, size_t capacity, int32_t& count,
                      bool* badType) {
  count = 0;
  if (badType) *badType = false;
  size_t pos = 0;
  while (pos < n) {
    const size_t start = pos;
    // A full `out` stops before this message, so its bytes count as unconsumed and can be read by
    // a later call.
    if (static_cast<size_t>(count) >= capacity) return start;
    if (n - pos < 2) return start;
    NetMessage& m = out[count];
    // Clear resets the fields of the previous record in this slot, so any field not on the wire
    // for this pair reads as zero or empty.
    m.Clear();
    m.type = buffer[pos];
    m.code = buffer[pos + 1];
    pos += 2;
    if (m.type != kControlMessage && m.type != kGameMessage) {
      LogFromPeer("Error Unpacking Data!");
      if (badType) *badType = true;
      // With no length marker there is no way to find the next message, so the whole run is
      // consumed.
      return n;
    }
    for (Field f : FieldsOf(m.type, m.code)) {
      if (IsString(f)) {
        // A declared length that makes the message larger than any receive buffer can
        // never complete: refused as soon as it is read, not once the buffer is full.
        if (n - pos >= 4 && (pos - start) + 4 + static_cast<size_t>(ReadU32(buffer, pos)) > kNetBufferSize) {
          LogFromPeer("Error Unpacking Data!");
          if (badType) *badType = true;
          return n;
        }
        // A text whose bytes have not all arrived returns start without counting the message; the
        // whole message is read again later.
        if (!ReadStringField(buffer, pos, n, StringField(m, f))) return start;
      } else {
        // A partial integer also rewinds to the start of the message.
        if (n - pos < 4) return start;
        IntField(m, f) = static_cast<int32_t>(ReadU32(buffer, pos));
        pos += 4;
      }
    }
    ++count;
  }
  // Every byte formed a whole message.
  return n;
}

}  // namespace net
