// The modifier keys held when the key message now being handled was made. The window
// back end reads them from each of its key events and holds them here while the
// message is handled, so a handler sees Ctrl+V or Shift+A as they were typed even when
// the whole press and release reached the program within one frame (by then the live
// keyboard state says the modifier is up). Outside a key message nothing is held and
// the live state answers.
#pragma once

#include <cstdint>

namespace platform {

// Bits of a modifier set.
constexpr int kModLShift = 1, kModRShift = 2, kModLControl = 4, kModRControl = 8;
constexpr int kModifiersUnknown = -1;

// The set of the key message being handled on this thread, or kModifiersUnknown.
int MessageModifiers();

// Holds a message's set for a scope (kModifiersUnknown holds nothing), then restores
// what was held before.
class MessageModifiersScope {
 public:
  explicit MessageModifiersScope(int modifiers);
  ~MessageModifiersScope();
  MessageModifiersScope(const MessageModifiersScope&) = delete;
  MessageModifiersScope& operator=(const MessageModifiersScope&) = delete;

 private:
  int previous_;
};

}  // namespace platform
