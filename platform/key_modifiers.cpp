#include "platform/key_modifiers.h"

namespace platform {

namespace {
// Messages are handled on the thread that runs the window's loop; each thread has its own.
thread_local int t_modifiers = kModifiersUnknown;
}  // namespace

int MessageModifiers() { return t_modifiers; }

MessageModifiersScope::MessageModifiersScope(int modifiers) : previous_(t_modifiers) { t_modifiers = modifiers; }

MessageModifiersScope::~MessageModifiersScope() { t_modifiers = previous_; }

}  // namespace platform
